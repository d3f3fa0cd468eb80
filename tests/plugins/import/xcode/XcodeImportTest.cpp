// The Xcode import: the class diagram made from projects and headers
// directories under each combination of the seven flags, the subgraphs of
// the project's groups, the projects' colours and the failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <fstream>
#include <unistd.h>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "ZorvFoundation/ZFPreference.h"
#include "foundation/FileTypes.h"
#include "plugins/import/xcode/XcodeReader/ZDPBFilter.h"

namespace fs = std::filesystem;

namespace {

// The seven switches of an import, all off unless a test turns one on, so a test names only what
// it is about. settings() writes all seven keys, the false ones too. The filter therefore finds
// its settings complete and takes no flag from the stored preferences, which another test may have
// changed.
struct Flags {
    bool categories = false, protocols = false, outside = false, methods = false, ivars = false, methodTypes = false,
         ivarTypes = false;
    fnd::Value settings() const {
        fnd::Value v;
        // The values are paired with the filter's keys by position alone. This order must stay
        // that of ZDPBFilter::flagKeys(), since two swapped entries would still compile and
        // quietly turn on the wrong feature. A further flag needs a field, an entry here and a
        // higher bound in the loop.
        const bool values[] = {categories, protocols, outside, methods, ivars, methodTypes, ivarTypes};
        for (std::size_t i = 0; i < 7; ++i) v.set(ZDPBFilter::flagKeys()[i], values[i]);
        return v;
    }
};

// A scratch directory that lives as long as its object. The process id in its name keeps test
// programs running side by side apart. Within one process the path is the same for every Folder,
// so only one may exist at a time.
struct Folder {
    fs::path root = fs::temp_directory_path() / ("zd-xcode-" + std::to_string(::getpid()));
    Folder() {
        // Files left by an earlier run that ended before its destructor would otherwise be read as
        // headers and change the counts of shapes and lines.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~Folder() { fs::remove_all(root); }
    // The name may hold directories, as in "Sources/Model/Box.h", and those not yet there are
    // created. Writing a name again replaces the file's text.
    std::string write(const std::string& name, const std::string& text) const {
        fs::create_directories((root / name).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before an import can read the file.
        std::ofstream(root / name) << text;
        return (root / name).string();
    }
};

// Each test writes headers into the folder, imports them onto the canvas and then looks up what
// was made, through the filter by name or through the canvas. The folder stays for the whole test,
// while SetUp can be called again for a fresh canvas.
class XcodeImport : public ::testing::Test {
protected:
    // Besides the framework, tests that import several times call this before each pass. Otherwise
    // the shapes and lines of one pass would be counted in the next.
    void SetUp() override {
        portfolio = std::make_shared<ZDPortfolio>();
        canvas = portfolio->addModelAtIndex(0, nullptr);
    }
    // Imports the headers directories (the first the main project) with the flags.
    fnd::Status import(ZDPBFilter& filter, const Flags& flags, const std::vector<std::string>& directories) {
        // The order is kept, because the filter gives the first project white shapes and the
        // further ones a hue each.
        std::vector<std::shared_ptr<ObjCProject>> projects;
        for (const auto& d : directories) projects.push_back(ObjCProject::initWithDirectory(d));
        return importProjects(filter, flags, projects);
    }
    // Sets the canvas, then the URL with the flags, and only then imports. The projects arrive
    // already read, so App.xcodeproj need not exist on disk, and the tests that import plain
    // header directories never write it.
    fnd::Status importProjects(ZDPBFilter& filter, const Flags& flags, std::vector<std::shared_ptr<ObjCProject>> projects) {
        filter.setModel(canvas);
        // An ASSERT would not compile here, since it returns without a value from a function that
        // must return a status.
        EXPECT_TRUE(filter.setupForURL((folder.root / "App.xcodeproj").string(), flags.settings()));
        return filter.importProjects(std::move(projects), false);
    }
    // Looks only at the direct members of the first layer. A line that was moved into a subgraph
    // is not found here; tests with subgraphs go through the subgraph or through allGraphics().
    std::vector<LineGraphic*> lines() const {
        std::vector<LineGraphic*> out;
        for (const auto& g : canvas->layers()[0]->graphics())
            if (auto* l = dynamic_cast<LineGraphic*>(g.get())) out.push_back(l);
        return out;
    }
    // Gives an empty string for null, for a graphic that is not solid and for one without a text
    // area, so a failed lookup shows as a text mismatch and not as a crash.
    static std::string text(Graphic* g) {
        auto* s = dynamic_cast<SolidGraphic*>(g);
        return s && s->textArea() ? s->textArea()->string() : "";
    }
    std::shared_ptr<ZDPortfolio> portfolio;
    std::shared_ptr<ZDModel> canvas;
    Folder folder;
};


// Several cases in one header: a superclass declared nowhere in the folder, two protocols in a
// known order, two variables in one declaration, a method without a name and a category. The
// expected rows and line counts of the tests below follow from this text, so a change here must be
// carried through to them.
const char* ShapeHeader = R"(
@interface Shape : NSObject <Drawable, Named> {
    int width, height;
    id owner;
}
- (void)drawInContext:(id)context;
- (void);
+ (Shape *)shape;
@end
@protocol Drawable
- (void)draw;
@end
@protocol Named
- (NSString *)name;
@end
@interface Shape (Sizing)
- (void)sizeToFit;
@end
)";

// Adds two subclasses of Shape in one file. Circle names Drawable again although its superclass
// already conforms, which gives it a red line of its own.
const char* BoxHeader = R"(
@interface Box : Shape
@end
@interface Circle : Shape <Drawable>
@end
)";

TEST_F(XcodeImport, ClassesGetShapesAndInheritanceLines) {
    folder.write("H/Shape.h", ShapeHeader);
    folder.write("H/Box.h", BoxHeader);
    ZDPBFilter filter;
    ASSERT_TRUE(import(filter, Flags{}, {(folder.root / "H").string()}));
    // Shape's superclass lies outside the project: no line for it.
    ASSERT_EQ(lines().size(), 2u);
    for (LineGraphic* l : lines()) {
        EXPECT_EQ(l->tailGraphic(), filter.graphicNamed("Shape"));  // from the superclass ...
        EXPECT_EQ(l->strokeStyle()->color(), StrokeStyleElement::defaultStroke()->color());
    }
    // Compared as a set, because the order of the two lines is not what is tested here.
    std::set<Graphic*> heads{lines()[0]->headGraphic(), lines()[1]->headGraphic()};
    EXPECT_EQ(heads, (std::set<Graphic*>{filter.graphicNamed("Box"), filter.graphicNamed("Circle")}));  // ... to the subclass
    // Without methods and instance variables: rounded shapes, no tables, no categories or protocols.
    for (const char* name : {"Shape", "Box", "Circle"}) {
        auto* shape = dynamic_cast<ShapedGraphic*>(filter.graphicNamed(name));
        ASSERT_TRUE(shape) << name;
        EXPECT_EQ(text(shape), name);
        EXPECT_EQ(shape->strokeStyle()->cornerRadius(), 7);
        EXPECT_EQ(shape->magnets(), (std::vector<draw::Point>{{0.5, 0}, {-0.5, 0}}));
        ASSERT_TRUE(shape->link());
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(shape->link()->url().rfind("file://", 0), 0u);
        // The link leads to the declaring header, not to a file named after the class: Circle is
        // declared in Box.h and must link there.
        EXPECT_NE(shape->link()->url().find(std::string(name) == "Shape" ? "/H/Shape.h" : "/H/Box.h"), std::string::npos);
        EXPECT_EQ(shape->fillStyle()->color(), draw::Color::whiteColor());
    }
    // A category is registered under the class name and its own name joined, here Shape and
    // Sizing.
    EXPECT_FALSE(filter.graphicNamed("ShapeSizing"));
    EXPECT_FALSE(filter.protocolGraphicNamed("Drawable"));
    // Every shape as wide as the widest.
    double width = filter.graphicNamed("Shape")->geometricBounds().size.width;
    for (const char* name : {"Box", "Circle"}) EXPECT_EQ(filter.graphicNamed(name)->geometricBounds().size.width, width);
    // The canvas is set up for the layout.
    EXPECT_EQ(canvas->layoutInfo().engine, "dot");
    EXPECT_DOUBLE_EQ(canvas->layoutInfo().dotRankSep, 0.25);
    EXPECT_DOUBLE_EQ(canvas->layoutInfo().dotNodeSep, 0.125);
    EXPECT_EQ(canvas->autosizingBehavior(), 15);
}

// Six lines are expected in all: two for inheritance, which keep the default colour and match
// neither branch of the loop, one blue for the category and three red for the conformances.
TEST_F(XcodeImport, CategoriesAndProtocols) {
    folder.write("H/Shape.h", ShapeHeader);
    folder.write("H/Box.h", BoxHeader);
    ZDPBFilter filter;
    Flags flags;
    flags.categories = flags.protocols = true;
    ASSERT_TRUE(import(filter, flags, {(folder.root / "H").string()}));
    auto* category = dynamic_cast<ShapedGraphic*>(filter.graphicNamed("ShapeSizing"));
    ASSERT_TRUE(category);
    EXPECT_EQ(text(category), "Shape\nSizing");
    const auto& contents = category->textArea()->contents();
    // In "Shape\nSizing" index 0 lies in the class name, the line break is index 5 and index 7 is
    // the second letter of Sizing. The category's name is thus set two points smaller than the
    // class's.
    EXPECT_DOUBLE_EQ(contents.attributesAtIndex(0).font->pointSize() - 2, contents.attributesAtIndex(7).font->pointSize());
    EXPECT_EQ(category->strokeStyle()->color(), draw::Color::deviceRGB(0, 0, 1));
    auto* drawable = dynamic_cast<ShapedGraphic*>(filter.protocolGraphicNamed("Drawable"));
    ASSERT_TRUE(drawable);
    EXPECT_TRUE(drawable->textArea()->contents().attributesAtIndex(0).font->isItalic());
    EXPECT_EQ(drawable->strokeStyle()->color(), draw::Color::deviceRGB(1, 0, 0));
    ASSERT_TRUE(drawable->link());
    int blue = 0, red = 0;
    std::vector<std::string> shapeProtocols;
    // The canvas holds the lines front first: the last made first.
    auto made = lines();
    // Back in the order of making, so that the order of the conformance lines can be checked
    // below.
    std::reverse(made.begin(), made.end());
    for (LineGraphic* l : made) {
        if (l->strokeStyle()->color() == draw::Color::deviceRGB(0, 0, 1)) {
            ++blue;
            EXPECT_EQ(l->tailGraphic(), filter.graphicNamed("Shape"));
            EXPECT_EQ(l->headGraphic(), category);
        } else if (l->strokeStyle()->color() == draw::Color::deviceRGB(1, 0, 0)) {
            ++red;
            // A red line runs from the protocol to the class. Circle's line is counted above but
            // left out of this list, which holds Shape's protocols only.
            if (l->headGraphic() == filter.graphicNamed("Shape")) shapeProtocols.push_back(text(l->tailGraphic()));
        }
    }
    EXPECT_EQ(blue, 1);
    EXPECT_EQ(red, 3);  // Shape to both, Circle to Drawable
    // Conformances are drawn from the last protocol named to the first.
    EXPECT_EQ(shapeProtocols, (std::vector<std::string>{"Named", "Drawable"}));
}

// Each case gives the lists expected below the class name. Without types a list holds bare names,
// one to a line; with types it holds the declarations as written. So "int width, height" makes two
// lines in the first form and one in the second, and the nameless method appears only in the
// second. Variables come above methods, and sizeToFit is missing throughout because it belongs to
// a category.
TEST_F(XcodeImport, MethodAndVariableLists) {
    folder.write("H/Shape.h", ShapeHeader);
    struct Case {
        bool methods, ivars, methodTypes, ivarTypes;
        std::vector<std::string> rows;  // the table's rows after the class shape
    } cases[] = {
        {true, false, false, false, {"drawInContext:\nshape"}},
        {true, false, true, false, {"- (void)drawInContext:(id)context\n- (void)\n+ (Shape *)shape"}},
        {false, true, false, false, {"width\nheight\nowner"}},
        {false, true, false, true, {"int width, height\nid owner"}},
        {true, true, false, false, {"width\nheight\nowner", "drawInContext:\nshape"}},
    };
    for (const auto& c : cases) {
        SetUp();
        ZDPBFilter filter;
        Flags flags;
        flags.methods = c.methods;
        flags.ivars = c.ivars;
        flags.methodTypes = c.methodTypes;
        flags.ivarTypes = c.ivarTypes;
        ASSERT_TRUE(import(filter, flags, {(folder.root / "H").string()}));
        auto* table = dynamic_cast<TableGroup*>(filter.graphicNamed("Shape"));
        ASSERT_TRUE(table);
        EXPECT_TRUE(table->onlyConnectToTheGroup());
        // One row more than the lists, for the class name on top: the last case has two lists and
        // so three rows.
        ASSERT_EQ(table->rows(), static_cast<int>(c.rows.size()) + 1);
        EXPECT_EQ(table->columns(), 1);
        EXPECT_EQ(text(table->graphicAtRow(0, 0)), "Shape");
        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            auto* list = dynamic_cast<SolidGraphic*>(table->graphicAtRow(static_cast<int>(r) + 1, 0));
            ASSERT_TRUE(list);
            EXPECT_EQ(text(list), c.rows[r]);
            EXPECT_EQ(list->horizontalAlignment(), 0);
        }
        // Protocol tables come with methods only.
        flags.protocols = true;
    }
}

// With methods on, a protocol becomes a table as a class does. Named declares one method, which
// gives a title row and a list row.
TEST_F(XcodeImport, ProtocolTablesWithMethods) {
    folder.write("H/Shape.h", ShapeHeader);
    ZDPBFilter filter;
    Flags flags;
    flags.protocols = flags.methods = true;
    ASSERT_TRUE(import(filter, flags, {(folder.root / "H").string()}));
    auto* table = dynamic_cast<TableGroup*>(filter.protocolGraphicNamed("Named"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(text(table->graphicAtRow(1, 0)), "name");
    // Lines meet the tables, never their cells.
    for (LineGraphic* l : lines()) {
        EXPECT_TRUE(dynamic_cast<TableGroup*>(l->headGraphic()));
        EXPECT_TRUE(dynamic_cast<TableGroup*>(l->tailGraphic()));
    }
}

// A inherits from B and B from C, each in a directory of its own, so both lines cross from one
// project to another. C's superclass is declared in none of them and gets no line.
TEST_F(XcodeImport, FurtherProjectsGetTheirOwnHues) {
    folder.write("A/A.h", "@interface A : B\n@end\n");
    folder.write("B/B.h", "@interface B : C\n@end\n");
    folder.write("C/C.h", "@interface C : NSObject\n@end\n");
    ZDPBFilter filter;
    ASSERT_TRUE(import(filter, Flags{}, {(folder.root / "A").string(), (folder.root / "B").string(), (folder.root / "C").string()}));
    auto fill = [&](const char* name) { return dynamic_cast<SolidGraphic*>(filter.graphicNamed(name))->fillStyle()->color(); };
    EXPECT_EQ(fill("A"), draw::Color::whiteColor());
    EXPECT_NEAR(fill("B").hue(), 0.5, 1e-6);
    EXPECT_NEAR(fill("C").hue(), 0.75, 1e-6);
    // A's superclass is found in a further project, once every project was read.
    EXPECT_EQ(lines().size(), 2u);
}

// The directory exists and its header can be read; it is the lack of any interface in it that
// makes the import fail.
TEST_F(XcodeImport, AnEmptyProjectIsAnError) {
    folder.write("E/notes.h", "// nothing declared\nint x;\n");
    ZDPBFilter filter;
    fnd::Status status = import(filter, Flags{}, {(folder.root / "E").string()});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().domain, "DravelErrorDomain");
    EXPECT_EQ(status.error().code, 2);
    EXPECT_EQ(status.error().localizedDescription, "Empty project");
    EXPECT_NE(status.error().failureReason.find("does not contain any Objective-C interfaces"), std::string::npos);
}

TEST_F(XcodeImport, GroupsBelowTheSecondLevelBecomeSubgraphs) {
    folder.write("Sources/Model/Shape.h", "@interface Shape : NSObject\n@end\n");
    folder.write("Sources/Model/Box.h", "@interface Box : Shape\n@end\n");
    folder.write("Sources/Lone/Lone.h", "@interface Lone : NSObject\n@end\n");
    // The main group M is the first level, Sources the second, and Model and Lone lie below it.
    // Each group's path is added to that of its parent, so SH leads to Sources/Model/Shape.h
    // beside the project. The files written above must match these paths.
    folder.write("App.xcodeproj/project.pbxproj", R"({
        objects = {
            R = { isa = PBXProject; mainGroup = M; };
            M = { isa = PBXGroup; children = (S); sourceTree = "<group>"; };
            S = { isa = PBXGroup; path = Sources; children = (MODEL, LONE); sourceTree = "<group>"; };
            MODEL = { isa = PBXGroup; name = "Model"; path = Model; children = (SH, BH); sourceTree = "<group>"; };
            SH = { isa = PBXFileReference; path = Shape.h; sourceTree = "<group>"; };
            BH = { isa = PBXFileReference; path = Box.h; sourceTree = "<group>"; };
            LONE = { isa = PBXGroup; path = Lone; children = (LH); sourceTree = "<group>"; };
            LH = { isa = PBXFileReference; path = Lone.h; sourceTree = "<group>"; };
        };
        rootObject = R;
    })");
    auto project = ObjCProject::initWithProject((folder.root / "App.xcodeproj").string());
    ASSERT_TRUE(project);
    ZDPBFilter filter;
    ASSERT_TRUE(importProjects(filter, Flags{}, {*project}));
    // Model's two classes and their line form a subgraph titled by the group;
    // Lone's single class stays on the canvas by itself.
    std::vector<Subgraph*> subgraphs;
    // Only direct members of the layer are searched, so this also shows that the subgraph itself
    // lies in no other group.
    for (const auto& g : canvas->layers()[0]->graphics())
        if (auto* s = dynamic_cast<Subgraph*>(g.get())) subgraphs.push_back(s);
    ASSERT_EQ(subgraphs.size(), 1u);
    EXPECT_EQ(filter.graphicNamed("Shape")->group(), subgraphs[0]);
    EXPECT_EQ(filter.graphicNamed("Box")->group(), subgraphs[0]);
    EXPECT_EQ(filter.graphicNamed("Lone")->group(), nullptr);
    EXPECT_EQ(subgraphs[0]->graphics().size(), 4u);  // two shapes, the line, the background
    EXPECT_EQ(text(subgraphs[0]->backgroundGraphic()), "Model");
    auto* background = dynamic_cast<SolidGraphic*>(subgraphs[0]->backgroundGraphic());
    EXPECT_EQ(background->fillStyle()->fillType(), 2);
    EXPECT_EQ(background->fillStyle()->color(), draw::Color::deviceRGB(0, 0, 1, 0.35));
    // The subgraph lies at the back of its layer.
    EXPECT_EQ(canvas->layers()[0]->graphics().back().get(), subgraphs[0]);
}

TEST_F(XcodeImport, FlagsComeFromTheImportThenTheDefaults) {
    // The preferences are shared by the whole process, and what this test stores stays after it.
    // Other tests are not affected as long as they pass all seven flags.
    auto& prefs = ZFPreferenceWrapper::sharedPreferenceWrapper();
    ZDPBFilter filter;
    fnd::Value some;
    some.set(ShowMethodsKey, true);
    ASSERT_TRUE(filter.setupForURL("/tmp/x.xcodeproj", some));
    EXPECT_FALSE(filter.settingsAreComplete());  // six flags missing, no panel offered yet
    // Stored only after setupForURL, and still seen below: a flag missing from the import's
    // settings is not fixed at setup but taken from the preferences later.
    prefs.setObject(ShowCategoriesKey, fnd::Value(true));
    EXPECT_TRUE(filter.flagForKey(ShowMethodsKey));
    EXPECT_TRUE(filter.flagForKey(ShowCategoriesKey));  // from the defaults
    filter.setFlag(false, ShowCategoriesKey);            // the panel's choice, for this import and later ones
    EXPECT_FALSE(filter.flagForKey(ShowCategoriesKey));
    EXPECT_FALSE(prefs.boolForKey(ShowCategoriesKey));
    ASSERT_TRUE(filter.setupForURL("/tmp/x.xcodeproj", Flags{}.settings()));
    // Complete means that every key is present, not that a flag is on; all seven are false here.
    EXPECT_TRUE(filter.settingsAreComplete());
    // A URL of another scheme is refused.
    EXPECT_FALSE(filter.setupForURL("http://example.com/App.xcodeproj", some));
    // Script arguments land under their keys.
    fnd::Value arguments;
    arguments.set("includeMethods", true);
    arguments.set("includeIvarTypes", false);
    arguments.set("unrelated", true);
    fnd::Value settings = ZDPBFilter::copySettingsFromCommand(fnd::Value(), arguments);
    // Two of the three arguments are known. The unrelated one is dropped and does not pass into
    // the settings.
    EXPECT_EQ(settings.size(), 2u);
    EXPECT_TRUE(settings[ShowMethodsKey].boolValue());
    // With true as the fallback, a missing key would fail here, so the false must really have been
    // stored.
    EXPECT_FALSE(settings[AttributeTypeKey].boolValue(true));
    // The same through the filter (as a scripting command asks), keeping the settings it had.
    fnd::Value before;
    before.set("kept", true);
    const fnd::Value copied = filter.copySettings(before, arguments);
    // The setting that was there before plus the two known arguments.
    EXPECT_EQ(copied.size(), 3u);
    EXPECT_TRUE(copied["kept"].boolValue());
    EXPECT_TRUE(copied[ShowMethodsKey].boolValue());
}

TEST_F(XcodeImport, AFrameworkIsReadFromItsHeadersAndOtherTypesAreRefused) {
    folder.write("Kit.framework/Headers/Kit.h", "@interface KitView : NSObject\n@end\n");
    // A header beside the Headers directory, there to show that it is not picked up.
    folder.write("Kit.framework/Kit.h", "@interface Outside : NSObject\n@end\n");
    ZDPBFilter filter;
    filter.setFileType(fnd::TypeFramework);
    filter.setSettings(Flags{}.settings());
    filter.setModel(canvas);
    ASSERT_TRUE(filter.readFromLocation((folder.root / "Kit.framework").string(), nullptr));
    EXPECT_TRUE(filter.graphicNamed("KitView"));
    EXPECT_FALSE(filter.graphicNamed("Outside"));

    ZDPBFilter other;
    // The same location and complete settings as above, so the file type alone can be the cause of
    // the refusal.
    other.setFileType(fnd::TypePlainText);
    other.setSettings(Flags{}.settings());
    other.setModel(canvas);
    fnd::Status status = other.readFromLocation((folder.root / "Kit.framework").string(), nullptr);
    ASSERT_FALSE(status);
}

// Each pass has a new canvas and a new filter, yet both must place the three shapes at the same
// points. Random numbers that simply ran on from one import to the next would break this.
TEST_F(XcodeImport, RandomOriginsRepeatForTheSameSeed) {
    folder.write("H/Box.h", BoxHeader);
    folder.write("H/Shape.h", ShapeHeader);
    auto origins = [&] {
        SetUp();
        ZDPBFilter filter;
        Flags flags;
        EXPECT_TRUE(import(filter, flags, {(folder.root / "H").string()}));
        std::vector<draw::Point> out;
        for (const char* n : {"Shape", "Box", "Circle"}) {
            draw::Point p = filter.graphicNamed(n)->geometricBounds().origin;
            EXPECT_GE(p.x, 0);
            EXPECT_LE(p.x, 999);
            out.push_back(p);
        }
        return out;
    };
    EXPECT_EQ(origins(), origins());
}

}  // namespace

// The protocol is declared in Model's own Box.h, and still its graphic is not taken into the
// subgraph. The line therefore crosses the subgraph's border.
TEST_F(XcodeImport, ALineFromOutsideASubgraphStaysOnItsMember) {
    // Box, in the Model group, conforms to a protocol whose table stays
    // outside the group's subgraph; the red line must still reach Box.
    folder.write("Sources/Model/Shape.h", "@interface Shape : NSObject\n{ int sides; }\n- (void)draw;\n@end\n");
    folder.write("Sources/Model/Box.h", "@protocol Drawable\n- (void)render;\n@end\n@interface Box : Shape <Drawable>\n@end\n");
    folder.write("Sources/Lone/Lone.h", "@interface Lone : NSObject\n@end\n");
    folder.write("App.xcodeproj/project.pbxproj", R"({
        objects = {
            R = { isa = PBXProject; mainGroup = M; };
            M = { isa = PBXGroup; children = (S); sourceTree = "<group>"; };
            S = { isa = PBXGroup; path = Sources; children = (MODEL, LONE); sourceTree = "<group>"; };
            MODEL = { isa = PBXGroup; name = "Model"; path = Model; children = (SH, BH); sourceTree = "<group>"; };
            SH = { isa = PBXFileReference; path = Shape.h; sourceTree = "<group>"; };
            BH = { isa = PBXFileReference; path = Box.h; sourceTree = "<group>"; };
            LONE = { isa = PBXGroup; path = Lone; children = (LH); sourceTree = "<group>"; };
            LH = { isa = PBXFileReference; path = Lone.h; sourceTree = "<group>"; };
        };
        rootObject = R;
    })");
    auto project = ObjCProject::initWithProject((folder.root / "App.xcodeproj").string());
    ASSERT_TRUE(project);
    // The first pass makes plain shapes, the second tables. A table is itself a group, so in the
    // second pass the line's end lies inside one group within another. Both passes import the same
    // project object, read once above.
    for (bool methods : {false, true}) {
        SetUp();
        ZDPBFilter filter;
        Flags flags;
        flags.protocols = true;
        flags.methods = flags.ivars = methods;
        ASSERT_TRUE(importProjects(filter, flags, {*project}));
        Graphic* box = filter.graphicNamed("Box");
        Graphic* drawable = filter.protocolGraphicNamed("Drawable");
        ASSERT_TRUE(box && drawable);
        ASSERT_TRUE(dynamic_cast<Subgraph*>(box->group())) << "Box lies in the Model subgraph";
        LineGraphic* protocolLine = nullptr;
        // allGraphics() is used because the line need not be a direct member of the layer. Only
        // Box conforms to Drawable, so one line at most can start there.
        for (Graphic* g : canvas->allGraphics())
            if (auto* l = dynamic_cast<LineGraphic*>(g); l && l->tailGraphic() == drawable) protocolLine = l;
        ASSERT_TRUE(protocolLine) << "methods " << methods;
        EXPECT_EQ(protocolLine->headGraphic(), box) << "methods " << methods;
        // Laid out, the line still ends on Box.
        LayoutManager::layoutManagerForModel(*canvas)->layoutGraphicsNow(canvas->graphics(), true);
        // A negative inset enlarges the rectangle by 2 on each side, so an end lying on the border
        // or just outside it still counts: a span from 0 to 100 becomes -2 to 102.
        const draw::Rect bounds = draw::insetRect(box->geometricBounds(), -2, -2);
        EXPECT_TRUE(draw::pointInRect(protocolLine->headPoint(), bounds))
            << "methods " << methods << ": the line ends at " << protocolLine->headPoint().x << ", "
            << protocolLine->headPoint().y;
    }
}
