// The header scanner: what each kind of declaration yields, and what the
// comments, literals and preprocessor lines around it must not.

#include <gtest/gtest.h>

#include "ZorvObjCParser/ObjCHeaderScanner.h"

namespace {

using ObjCHeaderScanner::scan;

TEST(ObjCHeaderScanner, AClassWithSuperclassProtocolsIvarsAndMethods) {
    // The instance variables mix declarators whose name is not simply the last word: arrays, a
    // bit-field, a function pointer, and a struct with members of its own.
    auto d = scan(R"(
#import <Foundation/Foundation.h>
@class Other;
@protocol Forward;
@interface Shape : NSObject <NSCopying, NSCoding> {
@private
    int width, *heights, grid[3][4];
    id <Forward> delegate;
    unsigned flag : 1;
    void (*callback)(int, char *);
    struct { int x; int y; } origin;
}
@property (nonatomic) int ignored;
- (id)initWithWidth:(int)w height:(int)h;
+ (Shape *)shape;
- (void)drawIn:(id)a :(id)b;
- (void)log:(NSString *)format, ...;
@end
)", nullptr);
    ASSERT_EQ(d.interfaces.size(), 1u);
    EXPECT_TRUE(d.protocols.empty());  // forward declarations declare nothing
    const ObjCInterface& i = *d.interfaces[0];
    EXPECT_EQ(i.className, "Shape");
    EXPECT_EQ(i.superclassName, "NSObject");
    EXPECT_FALSE(i.isCategory());
    EXPECT_EQ(i.conformsToProtocols, (std::vector<std::string>{"NSCopying", "NSCoding"}));
    std::vector<std::string> names;
    for (const auto& decl : i.instanceVariables)
        for (const auto& v : decl.variables) names.push_back(v.name);
    // Names come in declaration order. callback is found inside its parentheses, and the struct
    // yields origin but not its inner x and y.
    EXPECT_EQ(names, (std::vector<std::string>{"width", "heights", "grid", "delegate", "flag", "callback", "origin"}));
    // Seven variables in five declarations, since the first declares three at once. @private is
    // not counted as one.
    ASSERT_EQ(i.instanceVariables.size(), 5u);
    EXPECT_EQ(i.instanceVariables[0].text, "int width, *heights, grid[3][4]");
    // The @property adds no method, neither a getter nor a setter.
    ASSERT_EQ(i.methods.size(), 4u);
    EXPECT_EQ(i.methods[0].name, "initWithWidth:height:");
    EXPECT_EQ(i.methods[0].text, "- (id)initWithWidth:(int)w height:(int)h");
    EXPECT_EQ(i.methods[1].name, "shape");
    // The second parameter has no label, only a bare colon, and that colon still belongs to the
    // name.
    EXPECT_EQ(i.methods[2].name, "drawIn::");
    // The ", ..." of a variadic method adds nothing to its name.
    EXPECT_EQ(i.methods[3].name, "log:");
}

TEST(ObjCHeaderScanner, CategoriesExtensionsProtocolsAndGenerics) {
    // Angle brackets appear here in two roles, protocol lists and type parameters, and the scanner
    // has to tell them apart by what surrounds them.
    auto d = scan(R"(
@interface NSString (Drawing) <NSObject>
- (void)drawAtPoint:(NSPoint)p;
@end
@interface Shape ()
@end
@protocol Drawable <NSObject, NSCopying>
@optional
- (void)draw;
@required
- (BOOL)isOpaque;
@end
@interface Box<ObjectType> : NSObject
@end
@interface Root <NSObject>
@end
)", nullptr);
    ASSERT_EQ(d.interfaces.size(), 4u);
    EXPECT_EQ(d.interfaces[0]->className, "NSString");
    EXPECT_EQ(d.interfaces[0]->categoryName, "Drawing");
    EXPECT_EQ(d.interfaces[0]->conformsToProtocols, std::vector<std::string>{"NSObject"});
    EXPECT_TRUE(d.interfaces[1]->isCategory());
    // A class extension is a category with an empty name, so an empty categoryName alone does not
    // show that something is a plain class; isCategory() has to be asked.
    EXPECT_EQ(d.interfaces[1]->categoryName, "");
    EXPECT_EQ(d.interfaces[2]->className, "Box");
    EXPECT_EQ(d.interfaces[2]->superclassName, "NSObject");
    // ObjectType is followed by a colon and a superclass, so it is a type parameter and must not
    // be listed as a protocol.
    EXPECT_TRUE(d.interfaces[2]->conformsToProtocols.empty());
    EXPECT_EQ(d.interfaces[3]->className, "Root");
    // Root has no superclass after its brackets, so here the same syntax is a protocol list.
    EXPECT_EQ(d.interfaces[3]->conformsToProtocols, std::vector<std::string>{"NSObject"});
    ASSERT_EQ(d.protocols.size(), 1u);
    EXPECT_EQ(d.protocols[0]->name, "Drawable");
    EXPECT_EQ(d.protocols[0]->conformsToProtocols, (std::vector<std::string>{"NSObject", "NSCopying"}));
    // @optional and @required do not split the list: methods from both sections end up in it, in
    // source order.
    ASSERT_EQ(d.protocols[0]->methods.size(), 2u);
    EXPECT_EQ(d.protocols[0]->methods[1].name, "isOpaque");
}

TEST(ObjCHeaderScanner, CommentsStringsAndPreprocessorLinesHideCode) {
    // Every hiding place holds an @interface that would add a class if it leaked out. The macro
    // runs on through a backslash, and the comment opened on the #if line continues past the end
    // of that directive, so neither may be cut off at the first line end.
    auto d = scan(R"(
// @interface InLineComment : NSObject @end
/* @interface InBlockComment : NSObject
   @end */
#define MACRO @interface InMacro : NSObject \
    @end
#if 0 /* a comment
@interface InDirectiveComment : NSObject @end */
#endif
static NSString *s = @"@interface InString : NSObject @end";
char c = '@';
@interface Real : NSObject // trailing comment
- (void)run; /* - (void)hidden; */
@end
)", nullptr);
    ASSERT_EQ(d.interfaces.size(), 1u);
    EXPECT_EQ(d.interfaces[0]->className, "Real");
    ASSERT_EQ(d.interfaces[0]->methods.size(), 1u);
    // hidden stands after run on the same line, so scanning has to resume properly once the
    // comment closes.
    EXPECT_EQ(d.interfaces[0]->methods[0].name, "run");
}

TEST(ObjCHeaderScanner, MethodNames) {
    // The block type needs nested parentheses matched to find where the return type ends. Trailing
    // macros must not join the name, with arguments or without, and a declaration with nothing
    // after its type gives an empty name.
    struct Case {
        const char* declaration;
        const char* name;
    } cases[] = {
        {"- (void)run", "run"},
        {"+ alloc", "alloc"},
        {"- (id)objectForKey:(id)key", "objectForKey:"},
        {"- (void)setValue:(id)v forKey:(NSString *)k", "setValue:forKey:"},
        {"- (void (^)(int))blockFor:(int)x", "blockFor:"},
        {"- (void)", ""},
        {"-", ""},
        {"- (id)initWithFormat:(NSString *)f, ... NS_FORMAT_FUNCTION(1,2)", "initWithFormat:"},
        {"- (void)dealloc DEPRECATED_ATTRIBUTE", "dealloc"},
    };
    for (const auto& c : cases) EXPECT_EQ(ObjCHeaderScanner::methodName(c.declaration), c.name) << c.declaration;
}

TEST(ObjCHeaderScanner, MalformedTextEndsQuietly) {
    // Unclosed blocks, comments and literals, stray keywords: whatever was read is kept.
    const char* texts[] = {"@interface", "@interface A : ", "@interface A {", "@interface A (", "@protocol",
                           "@protocol P <", "/* @interface A", "\"", "@interface A - (void)x", "@end @end",
                           "@interface A\n@interface B : A\n@end"};
    for (const char* t : texts) {
        auto d = scan(t, nullptr);
        // What each fragment yields is left open, except that an interface without a class name
        // must not be reported; a bare @interface is the plainest case.
        for (const auto& i : d.interfaces) EXPECT_FALSE(i->className.empty()) << t;
    }
    // The second @interface ends the unclosed first one: both are kept, in order, and B still gets
    // its superclass.
    auto d = scan("@interface A\n@interface B : A\n@end", nullptr);
    ASSERT_EQ(d.interfaces.size(), 2u);
    EXPECT_EQ(d.interfaces[1]->superclassName, "A");
}

}  // namespace
