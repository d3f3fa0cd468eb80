/*
 * Checks the pasteboard's contract: data that an owner supplies on request, the change count, the
 * sharing of pasteboards by name, and the mapping between type names and MIME types. A counting
 * owner tallies requests and losses, so the tests can tell a cached answer from a fresh request.
 * The first two tests each take a uniquely named pasteboard, which keeps their types and counts
 * apart from other tests. The last one calls static functions alone.
 */
#include "KitTestEnvironment.h"
#include "kit/Pasteboard.h"

using namespace kit;

namespace {

class CountingOwner : public PasteboardOwner {
public:
    int provided = 0, lost = 0;
    void provideDataForType(Pasteboard& pb, const std::string& type) override {
        ++provided;
        // The callback returns nothing: data reaches the reader only by being set on the
        // pasteboard passed in, under the type that was asked for.
        if (type == "com.example.shapes") pb.setPropertyList(fnd::dict({{"count", 3}}), type);
        // Other types are declared but never given.
    }
    void pasteboardChangedOwner(Pasteboard&) override { ++lost; }
};

}  // namespace

TEST(Pasteboards, LazyDataIsAskedOnceAndCached) {
    Pasteboard& pb = Pasteboard::withUniqueName();
    CountingOwner owner;
    // Later counts are compared with this one, so no starting value is assumed.
    const long c0 = pb.changeCount();
    // The three types cover three cases: given on request, set at once by the test, and declared
    // but not supplied.
    const long c1 = pb.declareTypes({"com.example.shapes", PasteboardTypeString, "com.example.never"}, &owner);
    EXPECT_EQ(c1, c0 + 1);
    EXPECT_TRUE(pb.setString("three shapes"));
    EXPECT_EQ(owner.provided, 0);  // nothing asked yet
    EXPECT_EQ(*pb.stringForType(), "three shapes");
    EXPECT_EQ(owner.provided, 0);  // given eagerly: the owner is not asked

    EXPECT_EQ(pb.propertyListForType("com.example.shapes")["count"].integerValue(), 3);
    EXPECT_EQ(pb.propertyListForType("com.example.shapes")["count"].integerValue(), 3);
    EXPECT_EQ(owner.provided, 1);
    // A type the owner does not give is asked once too, then reads as absent.
    EXPECT_FALSE(pb.dataForType("com.example.never"));
    EXPECT_FALSE(pb.dataForType("com.example.never"));
    // One request for the shapes and one for the type that stays empty; the undeclared type below
    // must add none.
    EXPECT_EQ(owner.provided, 2);
    EXPECT_FALSE(pb.dataForType("com.example.undeclared"));
    EXPECT_EQ(owner.provided, 2);
}

TEST(Pasteboards, ChangeCountOwnersAndTypes) {
    Pasteboard& pb = Pasteboard::withUniqueName();
    CountingOwner a, b;
    long c = pb.declareTypes({"t.one"}, &a);
    // "t.one" is already declared, so it is neither listed twice nor moved: only "t.two" is
    // appended.
    EXPECT_EQ(pb.addTypes({"t.two", "t.one"}, &a), c);  // adding keeps the count
    EXPECT_EQ(pb.types(), (std::vector<std::string>{"t.one", "t.two"}));
    // The caller's order decides, not the pasteboard's: "t.two" wins because it is asked for
    // before "t.one".
    EXPECT_EQ(pb.availableTypeFromArray({"t.zero", "t.two", "t.one"}), "t.two");
    EXPECT_EQ(pb.availableTypeFromArray({"t.zero"}), "");
    EXPECT_EQ(pb.declareTypes({"t.three"}, &b), c + 1);
    EXPECT_EQ(a.lost, 1);
    EXPECT_EQ(pb.types(), (std::vector<std::string>{"t.three"}));
    EXPECT_EQ(pb.clearContents(), c + 2);
    EXPECT_EQ(b.lost, 1);
    EXPECT_TRUE(pb.types().empty());
    // A forgotten owner is never called.
    pb.declareTypes({"com.example.shapes"}, &a);
    // This owner could supply the type, so without this call the read below would ask it and
    // provided would become 1.
    Pasteboard::forgetOwner(&a);
    EXPECT_FALSE(pb.dataForType("com.example.shapes"));
    EXPECT_EQ(a.provided, 0);
}

TEST(Pasteboards, NamesAreSharedUntilReleasedAndPropertyListsRoundTrip) {
    Pasteboard& g1 = Pasteboard::general();
    Pasteboard& g2 = Pasteboard::withName(PasteboardNameGeneral);
    EXPECT_EQ(&g1, &g2);
    Pasteboard& find = Pasteboard::withName(PasteboardNameFind);
    EXPECT_NE(&find, &g1);
    EXPECT_NE(&Pasteboard::withUniqueName(), &Pasteboard::withUniqueName());

    Pasteboard& priv = Pasteboard::withName("com.example.private");
    fnd::Value v = fnd::dict({{"name", "box"}, {"sizes", fnd::array({1, 2.5, "x"})}});
    for (bool binary : {false, true}) {
        priv.declareTypes({"com.example.plist"}, nullptr);
        // The read is not told which encoding was written, so it has to cope with both.
        ASSERT_TRUE(priv.setPropertyList(v, "com.example.plist", binary));
        EXPECT_EQ(priv.propertyListForType("com.example.plist"), v);
    }
    priv.setData("not a property list", "com.example.junk");
    EXPECT_TRUE(priv.propertyListForType("com.example.junk").isNull());
    priv.releaseGlobally();
    Pasteboard& again = Pasteboard::withName("com.example.private");
    EXPECT_NE(&again, &priv);
    EXPECT_TRUE(again.types().empty());
}

TEST(Pasteboards, TypeToMimeTable) {
    struct Case {
        const char* type;
        const char* mime;
    };
    for (const Case& c : {Case{"public.utf8-plain-text", "text/plain;charset=utf-8"}, Case{"public.png", "image/png"},
                          Case{"public.tiff", "image/tiff"}, Case{"com.adobe.pdf", "application/pdf"},
                          Case{"public.svg-image", "image/svg+xml"}, Case{"public.rtf", "text/rtf"},
                          Case{"public.html", "text/html"}, Case{"public.file-url", "text/uri-list"},
                          Case{"com.zorvworks.zorvdravel.graphics", "application/x-zorvdravel-com.zorvworks.zorvdravel.graphics"}}) {
        EXPECT_EQ(Pasteboard::mimeTypeForType(c.type), c.mime);
        EXPECT_EQ(Pasteboard::typeForMimeType(c.mime), c.type);
    }
    // Without its charset the MIME type still finds the text type, though the type itself maps to
    // the longer form.
    EXPECT_EQ(Pasteboard::typeForMimeType("text/plain"), "public.utf8-plain-text");
    EXPECT_EQ(Pasteboard::typeForMimeType("application/x-unknown"), "");
}
