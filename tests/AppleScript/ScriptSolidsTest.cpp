// Shapes' text layout, fill, image fill and magnets, and a canvas's grid, through their script properties.

#include <filesystem>
#include <fstream>

#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "ScriptBridgeTestSupport.h"
#include "draw/Image.h"
#include "draw/ImageEncoders.h"

namespace {

using kit::JSValue;

// Each case runs the same cycle: read the property, assign, read back, undo once, and compare with
// the first reading. Values can be given as a name or as a code, but the reading is the name:
// 'ZDa3' comes back as "justified". Magnet coordinates are held between -1 and 1, so [[2, 0.5],
// [-3, -1]] reads 1,0.5,-1,-1, and a colour of three numbers gains an alpha of 1.
TEST_F(ScriptBridgeTest, TextAndFillPropertiesAreReadWrittenAndUndone) {
    const struct {
        const char* property;
        const char* value;
        const char* readBack;
    } cases[] = {
        {"font", "'DejaVuSans-Bold'", "DejaVuSans-Bold"},
        {"alignment", "'right'", "right"},
        {"alignment", "'ZDa3'", "justified"},
        {"textPlacement", "'bottom'", "bottom"},
        {"textPlacement", "'ZDv0'", "top"},
        {"autosizing", "'overflow'", "overflow"},
        {"autosizing", "'ZDt4'", "wrap to shape"},
        {"wrapsText", "false", "false"},
        {"textRotation", "30", "30"},
        {"sidePadding", "7", "7"},
        {"topBottomPadding", "3", "3"},
        {"characterSpacing", "2", "2"},
        {"lineSpacing", "4", "4"},
        {"textScalePosition", "[0.5, -0.5]", "0.5,-0.5"},
        {"textScaleSize", "[0.5, 1.5]", "0.5,1.5"},
        {"fillType", "'linear gradient'", "linear gradient"},
        {"fillType", "'ZDf3'", "radial gradient"},
        {"blendColor", "[0, 1, 0]", "0,1,0,1"},
        {"gradientCenter", "[0.5, 0.25]", "0.5,0.25"},
        {"magnets", "[[2, 0.5], [-3, -1]]", "1,0.5,-1,-1"},
    };
    for (const auto& c : cases) {
        // String() joins an array with commas and turns null into text, so a single string
        // comparison serves numbers, names, points and an absent blend colour.
        const std::string before = run(std::string("String(a.") + c.property + ")").toString();
        run(std::string("a.") + c.property + " = " + c.value);
        EXPECT_EQ(run(std::string("String(a.") + c.property + ")"), JSValue(c.readBack)) << c.property << " = " << c.value;
        // Settling comes before the undo check, so that the assignment is there as a finished
        // step. The check is an ASSERT because the cases share one shape, and a value that could
        // not be undone would carry over into the next case.
        settle();
        ASSERT_TRUE(um.canUndo()) << c.property;
        // A single undo has to bring back the earlier reading, so an assignment that left two
        // steps behind would fail here.
        um.undo();
        EXPECT_EQ(run(std::string("String(a.") + c.property + ")"), JSValue(before)) << c.property;
    }
}

// One script property stands for a pair of stored values. The values are read through their own
// keys, because reading sidePadding back could not show that both left and right were written.
TEST_F(ScriptBridgeTest, PaddingsSetBothSides) {
    run("a.sidePadding = 9; a.topBottomPadding = 4");
    EXPECT_EQ(run("[a.valueForKey('textPaddingLeft'), a.valueForKey('textPaddingRight'), "
                  "a.valueForKey('textPaddingTop'), a.valueForKey('textPaddingBottom')].join()"),
              JSValue("9,9,4,4"));
    // failure() yields the error number and the message joined by a bar, so both are checked in
    // one comparison.
    EXPECT_EQ(failure("a.sidePadding = -1"), "6|A padding cannot be negative.");
}

// The script's fillType merges two facts of the fill style, whether it draws and which kind it is.
// 'ZDf0' changes only the first, so the stored kind is still LinearGradient while the script reads
// "no fill". Naming a real kind switches drawing on again.
TEST_F(ScriptBridgeTest, NoFillSwitchesTheFillOffAndKeepsItsSettings) {
    run("a.fillType = 'linear gradient'; a.fillColor = [1, 0, 0]");
    run("a.fillType = 'ZDf0'");
    EXPECT_FALSE(a->fillStyle()->draws());
    EXPECT_EQ(a->fillStyle()->fillType(), FillStyleElement::LinearGradient);
    EXPECT_EQ(run("a.fillType + ' ' + a.fillColor.join()"), JSValue("no fill 1,0,0,1"));
    run("a.fillType = 'solid'");
    EXPECT_TRUE(a->fillStyle()->draws());
    // A missing blend colour makes a two-colour gradient again.
    run("a.blendColor = [0, 0, 1]");
    // There is no separate script switch for the third colour: giving a blend colour turns the
    // triple blend on, and null turns it off.
    EXPECT_TRUE(a->fillStyle()->tripleBlend());
    run("a.blendFraction = 0.25");
    // 0.25 has an exact binary form, so plain equality is enough here.
    EXPECT_EQ(a->fillStyle()->middleFraction(), 0.25);
    run("a.blendColor = null");
    EXPECT_FALSE(a->fillStyle()->tripleBlend());
    EXPECT_EQ(run("a.blendColor"), JSValue::null());
    // Two numbers make no colour. Three are accepted, as with [0, 0, 1] above.
    EXPECT_EQ(failure("a.blendColor = [1, 2]"), "6|Not correct number of color elements");
    // An unknown code is a value of the wrong kind and changes nothing.
    EXPECT_EQ(failure("a.textPlacement = 'ZDv7'"),
              "6|Attempted to set textPlacement to a value of type text (must be one of top, middle, bottom)");
    // This test has not set the placement before, so "middle" is the value the shape started with.
    EXPECT_EQ(run("a.textPlacement"), JSValue("middle"));
}

// Adds a small PNG on disk to the script fixture, so that an image can be set by its path. The
// directory name carries the process id, which keeps test processes running at the same time out
// of each other's files.
class ImageFillTest : public ScriptBridgeTest {
protected:
    void SetUp() override {
        // The base fixture goes first, and this one only adds the directory and the picture to it.
        ScriptBridgeTest::SetUp();
        dir = std::filesystem::temp_directory_path() / ("zd-imagefill-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // 4 by 3 pixels of 4 bytes make 48 bytes, and one row takes 16, the stride below. With
        // every byte 0xff the picture is the same whatever the channel order. The view is given
        // only a pointer, so the vector has to live until the encoding is done.
        std::vector<std::uint8_t> pixels(4 * 3 * 4, 0xff);
        draw::BitmapView view;
        view.width = 4;
        view.height = 3;
        view.stride = 16;
        view.data = pixels.data();
        auto encoded = draw::encodePNG(view);
        // Checked before value() is taken. A fatal failure in SetUp also keeps GoogleTest from
        // running the test body, so no test starts without its picture.
        ASSERT_TRUE(encoded.ok());
        const fnd::Bytes& png = encoded.value();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a script opens it. Binary mode keeps bytes that look like line ends unchanged.
        std::ofstream(dir / "dot.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

// Follows one property through its three kinds of value: a file path, the bytes as text in angle
// brackets, and null. The state carries on from step to step, so the order of the blocks matters.
TEST_F(ImageFillTest, AFileOrItsBytesSetTheImageAndNullRemovesIt) {
    EXPECT_EQ(run("a.imageFill"), JSValue::null());
    EXPECT_EQ(run("a.imageSizing"), JSValue("no image"));
    EXPECT_EQ(run("a.tiledImage"), JSValue(false));
    // Without an image the image settings change nothing.
    run("a.tiledImage = true");
    EXPECT_EQ(a->imageFill(), nullptr);

    const std::string path = (dir / "dot.png").string();
    run("a.imageFill = '" + path + "'");
    ASSERT_NE(a->imageFill(), nullptr);
    // The 4 by 3 size shows that the picture was really decoded and not just its path remembered.
    EXPECT_EQ(a->imageFill()->imageReference()->image()->size(), draw::Size(4, 3));
    EXPECT_EQ(run("a.imageFill"), JSValue(path));
    // The document keeps a list of its image references, and setting the fill has entered this one
    // there once.
    EXPECT_EQ(portfolio->imageReferences().size(), 1u);

    run("a.tiledImage = true");
    // tiledImage and imageSizing are two views of one setting: switching tiling on makes the
    // sizing read "tiled".
    EXPECT_EQ(run("a.imageSizing + ' ' + a.tiledImage"), JSValue("tiled true"));
    run("a.imageSizing = 'ZDI1'; a.imageScale = 2; a.imageOffset = [3, 4]");
    EXPECT_EQ(a->imageFill()->imageSizing(), ImageFill::Natural);
    EXPECT_EQ(run("a.imageScale + ' ' + a.imageOffset.join()"), JSValue("2 3,4"));

    // An embedded image reads as its bytes, and those bytes written back give the same image.
    auto bytes = a->imageFill()->imageReference()->originalData();
    // A reference made from data has no file behind it, which is what makes the script read bytes
    // instead of a path. The fill is set on the model directly, because the bridge has not yet
    // been shown to accept bytes.
    b->setImageFill(std::make_shared<const ImageFill>(ImageReference::referenceWithData(*bytes, "png").value()), nullptr);
    const std::string hex = run("b.imageFill").toString();
    EXPECT_EQ(hex.front(), '<');
    run("a.imageFill = b.imageFill");
    // The bytes are compared, not the objects, since the two shapes may hold separate references.
    EXPECT_EQ(*a->imageFill()->imageReference()->originalData(), *bytes);

    run("a.imageFill = null");
    EXPECT_EQ(a->imageFill(), nullptr);
    // A path with no file and bytes that are no picture give the same error. The fill was removed
    // just before, so it has to be null still after both.
    EXPECT_EQ(failure("a.imageFill = '/no/such/file.png'"),
              "-10024|No such image: File didn't exist or couldn't be read as image");
    EXPECT_EQ(failure("a.imageFill = '<00 01 02>'"), "-10024|No such image: File didn't exist or couldn't be read as image");
    EXPECT_EQ(a->imageFill(), nullptr);
    undoAll();
    EXPECT_EQ(a->imageFill(), nullptr);
}

// A colour may be given as numbers or as a name such as 'blue', and both read back as four
// numbers. After the undo the grid is compared with the model's own default colours, not with
// figures copied into the test.
TEST_F(ScriptBridgeTest, TheGridTakesItsColoursUndoably) {
    run("c.grid.gridColor = [1, 0, 0]; c.grid.majorGridColor = 'blue'");
    EXPECT_EQ(run("c.grid.gridColor.join() + ' ' + c.grid.majorGridColor.join()"), JSValue("1,0,0,1 0,0,1,1"));
    EXPECT_EQ(failure("c.grid.gridColor = [1]"), "6|Not correct number of color elements");
    undoAll();
    EXPECT_EQ(first->gridInfo().gridColor, GridInfo::defaultGridColor());
    EXPECT_EQ(first->gridInfo().majorGridColor, GridInfo::defaultMajorGridColor());
}

}  // namespace

namespace {

// In the record given to makeShape, a value of the wrong kind is passed over and the shape's own
// value stays. The expected fill colour is taken from a shape made with an empty record, so the
// test does not depend on what the default colour is.
TEST_F(ScriptBridgeTest, AShapeKeepsItsOwnValueWhereAGivenOneIsOfTheWrongKind) {
    const std::size_t before = first->graphics().size();
    EXPECT_EQ(run("var k = c.makeShape({origin: [700, 50], size: [50, 40], text: 'kept', fillColor: true}); "
                  "[k.text, k.origin.join(), k.size.join(), k.fillColor.join()].join(' ')"),
              run("var plain = c.makeShape({}); ['kept', '700,50', '50,40', plain.fillColor.join()].join(' ')"));
    EXPECT_EQ(run("var o = c.makeShape({origin: 'here', size: [30, 20], shapeName: 7}); "
                  "[o.origin.join(), o.size.join(), o.shapeName].join(' ')"),
              JSValue("0,0 30,20 Rectangle"));
    // The same two-number colour that is an error when assigned to a.fillColor is skipped in a
    // record, and the text beside it still arrives.
    EXPECT_EQ(run("c.makeShape({fillColor: [1, 2], text: 'two'}).text"), JSValue("two"));
    // The four are k, plain, o and the shape with the text "two".
    EXPECT_EQ(first->graphics().size(), before + 4);
}

// Even assigning the list to itself is refused, so the refusal does not depend on what is given.
TEST_F(ScriptBridgeTest, TheLayerListIsNotAssignedAsAWhole) {
    const std::size_t layers = first->combinedLayers().size();
    EXPECT_EQ(failure("c.layers = c.layers"), "6|Cannot directly assign to layers array.");
    EXPECT_EQ(failure("c.layers = []"), "6|Cannot directly assign to layers array.");
    EXPECT_EQ(first->combinedLayers().size(), layers);
}

// The counterpart of the wrong-kind case: a font name is text, the right kind, but no such font
// exists. That fails the whole call, and the shape leaves no trace on the canvas although its
// other values were good.
TEST_F(ScriptBridgeTest, AShapeWhosePropertiesFailIsNotMade) {
    const std::size_t before = first->graphics().size();
    EXPECT_EQ(failure("c.makeShape({text: 'x', fillColor: [1, 0, 0], font: 'NoSuchFontAnywhere-Zz'})"),
              "6|The Shape's font cannot take that value.");
    EXPECT_EQ(first->graphics().size(), before);
    // Only the error number is compared for a line. The unchanged count then shows that no line
    // was left behind either.
    EXPECT_EQ(failure("a.connect(b, {font: 'NoSuchFontAnywhere-Zz'})").substr(0, 2), "6|");
    EXPECT_EQ(first->graphics().size(), before);
}

}  // namespace

#include "DravelShapes/TextArea.h"

namespace {

TEST_F(ScriptBridgeTest, AlignmentReachesTheTextThereIs) {
    run("a.alignment = 'right'");
    // The property table hands the alignment out as a real number, so the enum value goes through
    // int to double before the comparison.
    EXPECT_EQ(valueForKey(*a, ZDPropertyKey::TextAlignment).value.realValue(), double(int(draw::TextAlignment::Right)));
    EXPECT_EQ(run("a.alignment"), JSValue("right"));
    run("b.alignment = 'left'");  // no text yet: the alignment new text gets
    EXPECT_EQ(run("b.alignment"), JSValue("left"));
}

}  // namespace

namespace {

// The text comes last in the record, after the alignment and the size, yet it has to show both.
// Settings that were dropped for want of text to style would fail here.
TEST_F(ScriptBridgeTest, ARecordsTextPropertiesStyleItsText) {
    run("var m = c.makeShape({alignment: 'right', textSize: 20, text: 'made'})");
    EXPECT_EQ(run("m.alignment + ' ' + m.textSize + ' ' + m.text"), JSValue("right 20 made"));
}

}  // namespace

namespace {

// One value is given as a code and one as a name. Both are checked in the stroke style itself,
// then read back as names.
TEST_F(ScriptBridgeTest, LineJoinsAndCapsTravelAsCodes) {
    run("a.lineJoin = 'ZDro'; a.lineCap = 'square'");
    EXPECT_EQ(a->strokeStyle()->lineJoin(), draw::LineJoinStyle::Round);
    EXPECT_EQ(a->strokeStyle()->lineCap(), draw::LineCapStyle::Square);
    EXPECT_EQ(run("a.lineJoin + ' ' + a.lineCap"), JSValue("round square"));
    run("a.lineJoin = 'ZDbe'");
    EXPECT_EQ(run("a.lineJoin"), JSValue("bevel"));
    // Both line join changes and the cap are taken back, down to the miter and butt the shape
    // began with.
    undoAll();
    EXPECT_EQ(run("a.lineJoin + ' ' + a.lineCap"), JSValue("miter butt"));
}

TEST_F(ScriptBridgeTest, BezierPointsAreReplacedOneAtATimeButNeverAddedOrRemoved) {
    run("a.bezierPoints = [[0, 0], [10, 0], [20, 0], [30, 30], [30, 40], [0, 40]]");
    // Indices count from 0, so this is the fourth point. The shape still has six points
    // afterwards.
    run("a.replaceBezierPoint(3, [60, 30])");
    EXPECT_EQ(run("a.bezierPoints[3].join() + ' ' + a.bezierPoints.length"), JSValue("60,30 6"));
    run("a.replaceBezierPoint(2, [-1, 5])");
    // [-1, 5] was not taken: the point reads 20,0 as before.
    EXPECT_EQ(run("a.bezierPoints[2].join()"), JSValue("20,0"));
    const std::string refused =
        "-10024|Points must be in multiples of three (end point plus two bezier control points), and there must be at "
        "least 6 points.";
    // Adding one point to six would make 7 and removing one would leave 5. Neither is a multiple
    // of three, so both calls meet the same refusal.
    EXPECT_EQ(failure("a.insertBezierPoint(1, [5, 5])"), refused);
    EXPECT_EQ(failure("a.removeBezierPoint(1)"), refused);
    // Six points have the indices 0 to 5, so 6 is the first one out of range.
    EXPECT_EQ(failure("a.replaceBezierPoint(6, [1, 1])"), "3|The shape has no point 6.");
    // Another shape is left alone.
    run("b.replaceBezierPoint(0, [1, 1])");
    // b has been given no points, and a replacement must not turn it into a Bezier shape.
    EXPECT_EQ(run("b.shapeName"), JSValue("Rectangle"));
}

}  // namespace
