// The graphic tools' stored favourites: images as numbered files in the
// favourites folder, the selected entry, moving entries, and entries that
// hold only what differs from the tool's default prototype.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "draw/Targets.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDFavoriteStyles.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDPenTool.h"

namespace fs = std::filesystem;

namespace {

// A shape tool of its own label, so its keys and folder are this test's alone.
class TestShapeTool : public ZDShapeTool {
public:
    // Without a prototype the tool's default is a plain 72 by 72 rectangle. A test that needs
    // another default, such as one carrying text, passes its own, and must pass it again to each
    // tool that is to read the same stored entries.
    explicit TestShapeTool(std::shared_ptr<Graphic> prototype = nullptr)
        : ZDShapeTool("Favourites Test",
                      prototype ? std::move(prototype) : ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 72, 72})) {}
};

// The same with the graphic tools' own loader, which keeps what was stored
// (a shape tool's loader makes every prototype 32 points square with no
// text): for the tests of what the store itself keeps.
class StoreTestTool : public TestShapeTool {
public:
    using TestShapeTool::TestShapeTool;
    std::shared_ptr<Graphic> loadPrototypeUsingPropertyList(const fnd::Value& plist,
                                                            PropertyListImportContext& context) const override {
        return ZDGraphicTool::loadPrototypeUsingPropertyList(plist, context);
    }
};

// Makes a rectangle told apart from the others only by its stroke width, so the tests use the
// width as a name for a favourite and read list orders from widths alone. The style is replaced by
// a changed one, not edited in place.
std::shared_ptr<SolidGraphic> box(double strokeWidth) {
    auto g = std::dynamic_pointer_cast<SolidGraphic>(ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 40, 30}));
    g->setStrokeStyle(g->strokeStyle()->styleWithLineWidth(strokeWidth), nullptr);
    return g;
}

// The side length sets the pixel size of the bitmap, so that pictures of different sides are
// different images and get files of their own.
std::shared_ptr<ImageReference> image(double side) {
    auto bitmap = draw::BitmapTarget::create({side, side}, draw::BitmapOptions{});
    EXPECT_TRUE(bitmap);
    return ImageReference::referenceWithImage(*(*bitmap)->makeImage());
}

// The stroke width is 1 whatever the side, so such boxes differ in their image and not in their
// style.
std::shared_ptr<SolidGraphic> boxWithImage(double side) {
    auto g = box(1);
    g->setImageReference(image(side), nullptr);
    return g;
}

// Binary mode keeps the bytes as they are on disk, which the comparison with an image's original
// data needs. A file that can't be opened gives an empty result, not an error.
fnd::Bytes fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return fnd::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Answers null both for a graphic that is not a SolidGraphic and for one without an image fill, so
// callers can count or compare without checking the type first.
std::shared_ptr<ImageReference> imageOf(const std::shared_ptr<Graphic>& g) {
    auto* solid = dynamic_cast<SolidGraphic*>(g.get());
    return solid && solid->imageFill() ? solid->imageFill()->imageReference() : nullptr;
}

// Gives each test a temporary favourites folder and a stored list of known content. The tools in
// the tests talk to each other only through the user defaults and that folder: one tool writes,
// and another made later reads, which stands for a new launch.
class FavoriteStyles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zd-favourites-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        auto& d = fnd::UserDefaults::standardUserDefaults();
        // Set before the probe is made, so that whatever a tool looks up while it is constructed
        // is already looked up under the temporary folder.
        d.setString(favoritestyles::DirectoryDefaultsKey, root.string());
        TestShapeTool probe;
        // A stored list of the current style alone: no presets, no favourites.
        d.setObject(probe.prototypesDefaultsKey(), fnd::Value(fnd::Array{probe.reducedPropertyList(*probe.prototype())}));
        // The key is the same for all tests here, so an index left by an earlier one would
        // otherwise select an entry this test never chose.
        d.removeObjectForKey(probe.selectionDefaultsKey());
        folder = root / probe.label();
    }
    // Only the directory key is taken back here. The stored list and the selection stay until the
    // next SetUp replaces them. The error code keeps a failed removal from throwing out of the
    // teardown.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(favoritestyles::DirectoryDefaultsKey);
    }
    // A folder that does not exist sets the error code and gives an empty list, so a test may ask
    // before anything was written. Sorting is needed because directory order is unspecified; it
    // goes by text, so 10.png would come before 2.png.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            out.push_back(it->path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path root, folder;
};

// Follows one image from a document into the tool, onto disk and into a second tool. The bytes are
// compared at both ends, so a picture that was encoded anew on the way would fail even if it
// looked the same.
TEST_F(FavoriteStyles, AFavouritesImageIsWrittenAsANumberedFileAndReadBackByTheNextLaunch) {
    auto document = boxWithImage(3);
    const auto documentImage = imageOf(document);
    {
        // The inner scope ends the first tool before the second is made, so the second can have
        // the favourite only from the defaults and the folder.
        TestShapeTool tool;
        // Entry 0 of the list is the current style, so index 1 is the first place for a favourite.
        // The same graphic is then favorites()[0], one lower than its index in the list.
        tool.addPrototypeFromGraphic(*document, 1);
        ASSERT_EQ(files(), std::vector<std::string>{"1.png"});
        EXPECT_EQ(fileBytes(folder / "1.png"), *documentImage->originalData());
        // The favourite holds the tool's own reference, the document keeps its own.
        const auto stored = imageOf(tool.favorites().at(0));
        ASSERT_TRUE(stored);
        EXPECT_NE(stored, documentImage);
        // The identifier is the number in the file name: 1 belongs to 1.png.
        EXPECT_EQ(stored->identifier(), 1);
        EXPECT_EQ(imageOf(document), documentImage);
    }
    TestShapeTool next;  // a new process reads the folder again
    ASSERT_EQ(next.favorites().size(), 1u);
    const auto read = imageOf(next.favorites()[0]);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->image());
    EXPECT_EQ(*read->originalData(), *documentImage->originalData());
    // The tool's list of images and the favourite have to share one reference object, not two
    // equal ones.
    ASSERT_EQ(next.prototypeImageReferences().size(), 1u);
    EXPECT_EQ(next.prototypeImageReferences()[0], read);
}

// The list goes through these states, entry 0 left out: images 1 and 2 and a plain box; then image
// 2 and the plain box; then image 3 in front of them. Moving entry 1 to 3 puts image 3 behind
// image 2, so three favourites are left and two of them have images.
TEST_F(FavoriteStyles, NewImagesTakeTheNextNumbersAndUnusedOnesAreDeletedBeforeWriting) {
    TestShapeTool tool;
    tool.addPrototypeFromGraphic(*boxWithImage(2), 1);
    tool.addPrototypeFromGraphic(*boxWithImage(3), 2);
    tool.addPrototypeFromGraphic(*box(5), 3);  // no image: no file
    EXPECT_EQ(files(), (std::vector<std::string>{"1.png", "2.png"}));
    // A file of someone else's without a number stays.
    std::ofstream(folder / "notes.txt") << "mine";
    // Removing the first image's favourite deletes its file at once.
    tool.removePrototypeAtIndex(1);
    EXPECT_EQ(files(), (std::vector<std::string>{"2.png", "notes.txt"}));
    // The next image is numbered after the highest one still used; the
    // freed number 1 is not reused while 2 is in use.
    tool.addPrototypeFromGraphic(*boxWithImage(4), 1);
    EXPECT_EQ(files(), (std::vector<std::string>{"2.png", "3.png", "notes.txt"}));
    // A favourite moved or an edit without images writes no files again.
    tool.movePrototypeFromIndex(1, 3);
    EXPECT_EQ(files(), (std::vector<std::string>{"2.png", "3.png", "notes.txt"}));
    // Read back, every favourite finds its image.
    TestShapeTool next;
    ASSERT_EQ(next.favorites().size(), 3u);
    int withImages = 0;
    for (const auto& g : next.favorites()) withImages += imageOf(g) != nullptr;
    EXPECT_EQ(withImages, 2);
}

// A damaged image costs the favourite its picture but not its place in the list, and the entries
// after it are read as usual.
TEST_F(FavoriteStyles, AnImageFileThatIsNoImageIsLoggedAndItsFavouriteKeptWithoutIt) {
    {
        TestShapeTool tool;
        tool.addPrototypeFromGraphic(*boxWithImage(3), 1);
        tool.addPrototypeFromGraphic(*box(6), 2);
    }
    // Truncating keeps the name 1.png that the stored entry refers to and changes only what is
    // inside, so the file is found but can't be decoded.
    std::ofstream(folder / "1.png", std::ios::trunc) << "not an image";
    // The capture has to start before the tool is made, since the files and entries are read, and
    // the messages logged, during construction.
    fnd::LogCapture log;
    TestShapeTool next;
    ASSERT_EQ(next.favorites().size(), 2u);
    // Two messages are expected: one for the file that fails to load, and one for the entry that
    // asks for image 1 and finds none.
    EXPECT_TRUE(log.contains("could not be read"));
    EXPECT_TRUE(log.contains("missing image 1"));
    EXPECT_EQ(imageOf(next.favorites()[0]), nullptr);
    EXPECT_DOUBLE_EQ(next.favorites()[1]->strokeStyle()->lineWidth(), 6);
}

// The second box is given the very reference the first one holds. Adding it must find the image
// already stored under number 1 and not write a 2.png.
TEST_F(FavoriteStyles, TwoFavouritesOfOneDocumentImageShareOneFile) {
    TestShapeTool tool;
    auto a = boxWithImage(3);
    auto b = box(6);
    b->setImageReference(imageOf(a), nullptr);
    tool.addPrototypeFromGraphic(*a, 1);
    tool.addPrototypeFromGraphic(*b, 2);
    EXPECT_EQ(files(), std::vector<std::string>{"1.png"});
}

// Both cases make it impossible to create the folder, once at its own path and once further up.
// The write must then give up before the stored list changes, or the list would name an image that
// has no file.
TEST_F(FavoriteStyles, AFileWhereTheFolderBelongsIsLeftAloneAndTheStoredListKept) {
    struct Case {
        const char* name;
        bool fileAtFolder;  // else a file where a parent folder would go
    };
    for (const Case c : {Case{"a file at the folder", true}, Case{"a file at a parent", false}}) {
        SCOPED_TRACE(c.name);
        auto& d = fnd::UserDefaults::standardUserDefaults();
        // In the second case the favourites directory becomes parent/deeper while parent is a
        // regular file, so no folder can be made below it.
        fs::path blocked = c.fileAtFolder ? folder : root / "parent";
        if (!c.fileAtFolder) d.setString(favoritestyles::DirectoryDefaultsKey, (blocked / "deeper").string());
        std::ofstream(blocked) << "keep me";
        TestShapeTool tool;
        // Read after the tool is made, so that only the failed write could account for a
        // difference.
        const fnd::Value before = d.objectForKey(tool.prototypesDefaultsKey());
        fnd::LogCapture log;
        tool.addPrototypeFromGraphic(*boxWithImage(3), 1);
        EXPECT_TRUE(log.contains("_writePrototypesArray]: error creating"));
        EXPECT_TRUE(fs::is_regular_file(blocked));
        // The seven bytes are those of "keep me": the file was neither emptied nor replaced.
        EXPECT_EQ(fileBytes(blocked).size(), 7u);
        EXPECT_EQ(d.objectForKey(tool.prototypesDefaultsKey()), before);
        // Once the way is clear the next write stores the list and the image.
        fs::remove(blocked);
        tool.addPrototypeFromGraphic(*box(8), 1);
        // Three entries: the current style, the box just added, and the image favourite whose
        // write failed. The tool kept that one in memory, so the next successful write stores it
        // together with its image.
        EXPECT_EQ(d.objectForKey(tool.prototypesDefaultsKey()).arrayValue().size(), 3u);
        EXPECT_TRUE(fs::is_regular_file(fs::path(favoritestyles::folderForLabel(tool.label())) / "1.png"));
        // Puts back the directory, the list and the empty place of the folder, so that the second
        // case starts from the same state as the first.
        d.setString(favoritestyles::DirectoryDefaultsKey, root.string());
        d.setObject(tool.prototypesDefaultsKey(), before);
        fs::remove_all(folder);
    }
}

TEST_F(FavoriteStyles, TheFolderIsTheUserDefaultWithItsTildeExpandedElseTheDataFolders) {
    auto& d = fnd::UserDefaults::standardUserDefaults();
    d.setString(favoritestyles::DirectoryDefaultsKey, "~/Styles");
    EXPECT_EQ(favoritestyles::folderForLabel("Line"), std::string(std::getenv("HOME")) + "/Styles/Line");
    d.removeObjectForKey(favoritestyles::DirectoryDefaultsKey);
    ASSERT_EQ(setenv("XDG_DATA_HOME", "/data/x", 1), 0);
    EXPECT_EQ(favoritestyles::folderForLabel("Text"), "/data/x/The Zorv Group/ZorvDravel/Favorite Styles/Text");
    // 0 means that a name holds no number. It can't be mistaken for an image, because numbering
    // starts at 1.
    EXPECT_EQ(favoritestyles::numberOfFileName("12.png"), 12u);
    EXPECT_EQ(favoritestyles::numberOfFileName("notes.txt"), 0u);
}

// The stored widths are 1, 2 and 3, so the width of the selected prototype is its index plus one.
// A stored 9 is clamped to the last index, 2, and gives width 3; a stored -3 is clamped to 0 and
// gives width 1.
TEST_F(FavoriteStyles, TheStoredSelectionPicksThePrototypeTheToolCreatesFromClampedToTheList) {
    auto& d = fnd::UserDefaults::standardUserDefaults();
    struct Case {
        long long stored;
        std::size_t selected;
    };
    for (const Case c : {Case{0, 0}, Case{2, 2}, Case{9, 2}, Case{-3, 0}}) {
        SCOPED_TRACE(c.stored);
        // This tool only supplies keys and reduced entries. The stored list and index are read
        // when a tool is made, so a second one is needed to see them.
        TestShapeTool writer;
        d.setObject(writer.prototypesDefaultsKey(),
                    fnd::Value(fnd::Array{writer.reducedPropertyList(*box(1)), writer.reducedPropertyList(*box(2)),
                                          writer.reducedPropertyList(*box(3))}));
        d.setInteger(writer.selectionDefaultsKey(), c.stored);
        TestShapeTool tool;
        EXPECT_EQ(tool.selectedPrototypeIndex(), c.selected);
        EXPECT_DOUBLE_EQ(tool.prototype()->strokeStyle()->lineWidth(), static_cast<double>(c.selected + 1));
    }
    // Picking a style makes it entry 0 and stores that index.
    d.setInteger(TestShapeTool().selectionDefaultsKey(), 2);
    TestShapeTool tool;
    ASSERT_EQ(tool.selectedPrototypeIndex(), 2u);
    // The selection was on entry 2, with width 3. Afterwards entry 0 holds width 7 and is the one
    // the tool creates from.
    tool.setCurrentPrototype(*box(7));
    EXPECT_EQ(tool.selectedPrototypeIndex(), 0u);
    EXPECT_EQ(d.integerForKey(tool.selectionDefaultsKey()), 0);
    EXPECT_DOUBLE_EQ(tool.prototype()->strokeStyle()->lineWidth(), 7);
}

// The destination counts positions before the entry is taken out. For 1 to 3, taking width 2 out
// of 1, 2, 3, 4 leaves 1, 3, 4; the destination drops to 2, and the result is 1, 3, 2, 4. For 3 to
// 1 nothing is lowered. A destination of 9 appends, and a source of 9 changes nothing.
TEST_F(FavoriteStyles, MovingAnEntryLowersADestinationPastTheSourceAndAppendsPastTheEnd) {
    struct Case {
        std::size_t from, to;
        std::vector<double> order;  // stroke widths, entry 0 first
    };
    const Case cases[] = {
        {1, 3, {1, 3, 2, 4}}, {3, 1, {1, 4, 2, 3}}, {1, 9, {1, 3, 4, 2}},
        {2, 0, {3, 1, 2, 4}}, {2, 2, {1, 2, 3, 4}}, {9, 1, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        TestShapeTool writer;
        // Each case stores its own order, so the list is set back to a single entry before the
        // next one.
        fnd::UserDefaults::standardUserDefaults().setObject(writer.prototypesDefaultsKey(),
                                                            fnd::Value(fnd::Array{writer.reducedPropertyList(*box(1))}));
        TestShapeTool tool;
        // Inserting at the current size appends, which gives the widths 1, 2, 3, 4 from entry 0
        // on.
        for (double w : {2.0, 3.0, 4.0}) tool.addPrototypeFromGraphic(*box(w), tool.prototypes().size());
        tool.movePrototypeFromIndex(c.from, c.to);
        auto widths = [](const ZDGraphicTool& t) {
            std::vector<double> out;
            for (const auto& g : t.prototypes()) out.push_back(g->strokeStyle()->lineWidth());
            return out;
        };
        EXPECT_EQ(widths(tool), c.order);
        TestShapeTool next;  // and stored so
        EXPECT_EQ(widths(next), c.order);
    }
}

// The selection follows the graphic, not the index. In widths, 1, 2, 3 with 3 selected becomes 1,
// 3, 2 and the index goes to 1; adding 9 at entry 1 gives 1, 9, 3, 2 and the index goes to 2.
TEST_F(FavoriteStyles, TheSelectedPrototypeStaysSelectedWhenEntriesMoveOrGo) {
    auto& d = fnd::UserDefaults::standardUserDefaults();
    TestShapeTool writer;
    d.setObject(writer.prototypesDefaultsKey(),
                fnd::Value(fnd::Array{writer.reducedPropertyList(*box(1)), writer.reducedPropertyList(*box(2)),
                                      writer.reducedPropertyList(*box(3))}));
    d.setInteger(writer.selectionDefaultsKey(), 2);
    TestShapeTool tool;
    tool.movePrototypeFromIndex(2, 1);
    EXPECT_EQ(tool.selectedPrototypeIndex(), 1u);
    EXPECT_EQ(d.integerForKey(tool.selectionDefaultsKey()), 1);
    EXPECT_DOUBLE_EQ(tool.prototype()->strokeStyle()->lineWidth(), 3);
    tool.addPrototypeFromGraphic(*box(9), 1);
    EXPECT_EQ(tool.selectedPrototypeIndex(), 2u);
    // The selected favourite removed: the tool creates from the current style.
    tool.removePrototypeAtIndex(2);
    EXPECT_EQ(tool.selectedPrototypeIndex(), 0u);
    EXPECT_EQ(d.integerForKey(tool.selectionDefaultsKey()), 0);
    EXPECT_DOUBLE_EQ(tool.prototype()->strokeStyle()->lineWidth(), 1);
}

TEST_F(FavoriteStyles, StoredEntriesHoldOnlyWhatDiffersFromTheDefaultAndReadBackWhole) {
    auto textDefault = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 72, 72});
    dynamic_cast<SolidGraphic&>(*textDefault).setTextContents("Hello", nullptr);
    StoreTestTool tool(textDefault);
    auto favourite = box(4);
    tool.addPrototypeFromGraphic(*favourite, 1);
    const fnd::Value stored =
        fnd::UserDefaults::standardUserDefaults().objectForKey(tool.prototypesDefaultsKey()).arrayValue().at(1);
    const fnd::Value whole = favourite->propertyListRepresentation(nullptr);
    ASSERT_TRUE(stored.isDictionary());
    EXPECT_LT(stored.dictionaryValue().size(), whole.dictionaryValue().size());
    EXPECT_FALSE(stored.contains("Class"));  // the same as the default's
    EXPECT_FALSE(stored.contains("Text"));
    StoreTestTool next(textDefault);
    ASSERT_EQ(next.favorites().size(), 1u);
    const auto& read = next.favorites()[0];
    EXPECT_TRUE(read->isSimilarToGraphic(*favourite, true));
    EXPECT_EQ(read->geometricBounds(), favourite->geometricBounds());
    // The default's text is not given to a favourite that had none.
    EXPECT_TRUE(!read->textArea() || read->textArea()->isEmpty());
    EXPECT_FALSE(next.prototype()->textArea()->isEmpty());
}

TEST_F(FavoriteStyles, WholeEntriesAsStoredBeforeAreStillReadAndPenCurvesAreStoredWhole) {
    auto circle = ShapedGraphic::graphicWithShapeName("Circle", {5, 6, 30, 40});
    StoreTestTool writer;
    fnd::UserDefaults::standardUserDefaults().setObject(
        writer.prototypesDefaultsKey(),
        fnd::Value(fnd::Array{writer.prototype()->propertyListRepresentation(nullptr),
                              circle->propertyListRepresentation(nullptr)}));
    StoreTestTool tool;
    ASSERT_EQ(tool.favorites().size(), 1u);
    // The same graphic but for its identifier.
    fnd::Value read = tool.favorites()[0]->propertyListRepresentation(nullptr), written = circle->propertyListRepresentation(nullptr);
    read.set("ID", 0LL);
    written.set("ID", 0LL);
    EXPECT_EQ(read, written);
    EXPECT_EQ(tool.favorites()[0]->geometricBounds(), circle->geometricBounds());

    ZDPenTool pen;
    EXPECT_EQ(pen.defaultPrototype(), nullptr);
    EXPECT_TRUE(pen.reducedPropertyList(*pen.prototype()).contains("Class"));
}

}  // namespace

namespace {

// Which graphics of a canvas count as styles of the shape tool and of the line tool.
TEST_F(FavoriteStyles, TheShapeToolTakesShapesThatShowSomethingAndTheLineToolLinesAndConnectedShapes) {
    TestShapeTool shapes;
    ZDLineTool lines;
    auto bare = [](bool fill, bool stroke, bool withImage) {
        auto g = withImage ? boxWithImage(8) : box(1);
        g->setFillStyleDraws(fill, nullptr);
        g->setStrokeStyleDraws(stroke, nullptr);
        return std::shared_ptr<Graphic>(g);
    };
    struct Case {
        const char* name;
        std::shared_ptr<Graphic> graphic;
        bool shapeTool, lineTool;
    };
    const Case cases[] = {
        {"filled and stroked", bare(true, true, false), true, false},
        {"fill only", bare(true, false, false), true, false},
        {"stroke only", bare(false, true, false), true, false},
        {"neither, with an image", bare(false, false, true), true, false},
        {"neither, no image", bare(false, false, false), false, false},
        {"a line", LineGraphic::lineWithPoints({{0, 0}, {50, 50}}), false, true},
        {"a connected shape", std::make_shared<ConnectedGraphic>(), false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shapes.graphicAppliesToTool(*c.graphic), c.shapeTool) << c.name;
        EXPECT_EQ(lines.graphicAppliesToTool(*c.graphic), c.lineTool) << c.name;
    }
}


// A stored shape prototype comes back 32 points square at the origin with no
// text, whatever size and text it was stored with; its style stays.
TEST_F(FavoriteStyles, TheShapeToolLoadsEveryPrototypeThirtyTwoPointsSquareWithoutText) {
    auto labelled = box(3);
    labelled->setTextContents("Hello", nullptr);
    ASSERT_NE(labelled->geometricBounds(), (draw::Rect{0, 0, 32, 32}));
    {
        TestShapeTool writer;
        writer.addPrototypeFromGraphic(*labelled, 1);
        writer.replacePrototypeAtIndex(0, *labelled);
        // Taken from a drawing, a style is made by the same loader.
        for (const auto& p : writer.prototypes()) {
            EXPECT_EQ(p->geometricBounds(), (draw::Rect{0, 0, 32, 32})) << "taken from a drawing";
            EXPECT_TRUE(!p->textArea() || p->textArea()->isEmpty()) << "taken from a drawing";
        }
    }
    TestShapeTool tool;
    ASSERT_EQ(tool.favorites().size(), 1u);
    for (const auto& p : tool.prototypes()) {
        ASSERT_TRUE(p);
        EXPECT_EQ(p->geometricBounds(), (draw::Rect{0, 0, 32, 32}));
        EXPECT_TRUE(!p->textArea() || p->textArea()->isEmpty());
        EXPECT_DOUBLE_EQ(p->strokeStyle()->lineWidth(), 3);
    }
}

// The popover names a shape prototype by its shape, then its style; only a
// prototype with no style to tell of is named by its image fill.
TEST_F(FavoriteStyles, TheShapeToolsDescriptionIsTheShapeThenItsStyleElseItsImage) {
    TestShapeTool tool;
    auto bare = [](std::shared_ptr<SolidGraphic> g) {
        g->setFillStyle(nullptr, nullptr);
        g->setStrokeStyle(nullptr, nullptr);
        g->setShadowStyle(nullptr, nullptr);
        return g;
    };
    struct Case {
        const char* what;
        std::shared_ptr<SolidGraphic> prototype;
        std::string expected;
    } cases[] = {
        {"styled", box(1), "Rectangle, Fill, 1 pt Line"},
        {"styled with an image", boxWithImage(8), "Rectangle, Fill, 1 pt Line"},
        {"image only", bare(boxWithImage(8)), "Rectangle, Image"},
        {"neither", bare(box(1)), "Rectangle"},
    };
    for (const auto& c : cases) {
        const std::string base = tool.ZDGraphicTool::descriptionForPrototype(*c.prototype);
        ASSERT_FALSE(base.empty()) << c.what;
        EXPECT_EQ(tool.descriptionForPrototype(*c.prototype), c.expected) << c.what << " (base: " << base << ")";
    }
}

// The shape tool's own default is the plain rectangle 32 points square: a
// style that differs from it only in what the loader sets (size, place,
// text) is stored as an entry that holds nothing and loads as the default.
TEST_F(FavoriteStyles, AShapeStyleThatDiffersOnlyInSizeAndTextIsStoredEmptyAndLoadsAsTheDefault) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    ZDShapeTool tool;
    defaults.removeObjectForKey(tool.prototypesDefaultsKey());
    tool.resetDefaults();  // the shipped presets
    const std::size_t presets = tool.prototypes().size();
    ASSERT_GT(presets, 1u);
    auto drawn = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 50, 120, 80});
    drawn->setTextContents("Label", nullptr);
    tool.setCurrentPrototype(*drawn);
    const fnd::Value stored = defaults.objectForKey(tool.prototypesDefaultsKey());
    ASSERT_TRUE(stored.isArray());
    const fnd::Array& list = stored.arrayValue();
    ASSERT_EQ(list.size(), presets);
    // Every entry is made by the loader, so none keeps a size or a text.
    std::string sized, texts;
    for (std::size_t i = 0; i < list.size(); ++i) {
        ASSERT_TRUE(list[i].isDictionary()) << i;
        if (list[i].contains("Bounds")) sized += std::to_string(i) + " ";
        if (list[i].contains("Text")) texts += std::to_string(i) + " ";
    }
    EXPECT_EQ(sized, "") << "entries stored with a size of their own";
    EXPECT_EQ(texts, "") << "entries stored with a text";
    std::string kept;
    for (const auto& [key, value] : list[0].dictionaryValue())
        if (key != "OmittedDefaultKeys") kept += key + " ";
    EXPECT_EQ(kept, "") << "the drawn rectangle's entry holds nothing of its own";
    tool.resetDefaults();  // the next launch
    ASSERT_EQ(tool.prototypes().size(), presets);
    const auto fallback = tool.defaultPrototype();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->geometricBounds(), (draw::Rect{0, 0, 32, 32}));
    EXPECT_EQ(tool.prototype()->geometricBounds(), fallback->geometricBounds());
    EXPECT_TRUE(tool.prototype()->isSimilarToGraphic(*fallback, true));
    defaults.removeObjectForKey(tool.prototypesDefaultsKey());
    defaults.removeObjectForKey(tool.selectionDefaultsKey());
}

}  // namespace
