// The tools of the expanded set on their own: their tips, a tool standing in
// for a drag, the rounding of a fitted zoom, magnet snapping, the style
// pasteboard, every tool picture and cursor, the palette's pictures, and a
// stored list of favourites that is not of dictionaries.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "draw/Image.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"
#include "foundation/Value.h"
#include "gadgets.subproj/StickyMatrix.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDMagnetTool.h"
#include "gadgets.subproj/ZDRubberStampTool.h"
#include "gadgets.subproj/ZDStyleTool.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "gadgets.subproj/ZDToolPaletteView.h"
#include "gadgets.subproj/ZDZoomTool.h"
#include "kit/Application.h"
#include "kit/Cursor.h"
#include "kit/ImageRegistry.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Pasteboard.h"
#include "kit/SystemColors.h"

namespace {

// Counts pixels of any opacity above zero: each comparison adds 0 or 1, so a faint edge counts as
// much as solid ink. The count is in device pixels, so the same picture at 2x gives roughly four
// times as many; compare counts only between pictures of the same size.
int paintedPixels(const draw::Image& img) {
    int n = 0;
    for (int y = 0; y < img.pixelHeight(); ++y)
        for (int x = 0; x < img.pixelWidth(); ++x) n += img.colorAt(x, y).a > 0;
    return n;
}

// The zoom tool's tip names its modifier as this desktop writes it; the
// brush and the stamp say what they do.
TEST(ToolTips, TheToolsSayWhatTheyDoAndNameAltAsAlt) {
    ZDZoomTool zoom;
    ZDStyleTool brush;
    ZDRubberStampTool stamp;
    // The table holds the tools' addresses, so they are locals declared ahead of it rather than
    // temporaries.
    const std::pair<const ZDTool*, const char*> cases[] = {
        {&zoom, "Zoom Tool: Click or drag to zoom in; Alt-click to zoom out"},
        {&brush, "Style Brush: Replicate an object's styles"},
        {&stamp, "Rubber Stamp: Replicate an object"}};
    for (const auto& [tool, expected] : cases) EXPECT_EQ(tool->toolTip(), expected);
}

// Any tool can stand in for a drag: the base one carries nothing (no window,
// source, image or operation, the zero point, the private pasteboard
// "DravelToolPasteboard"), and its setters leave a diagnostic and change
// nothing. The stamp answers its own pasteboard, place and picture.
TEST(ToolDragInformation, ABaseToolIsADragThatCarriesNothing) {
    ZDZoomTool tool;  // overrides none of it
    // The same object seen through the dragging interface, as the receiver of a drag would see it;
    // the calls on info check that the answers hold there too.
    const kit::DraggingInfo& info = tool;
    EXPECT_EQ(tool.draggingDestinationWindow(), nullptr);
    EXPECT_EQ(info.draggingSourceOperationMask(), 0u);
    EXPECT_EQ(info.draggingLocation(), (draw::Point{0, 0}));
    EXPECT_EQ(tool.draggedImageLocation(), (draw::Point{0, 0}));
    EXPECT_EQ(tool.draggedImage(), nullptr);
    // Compares addresses, so this also needs withName to give the same pasteboard each time it is
    // asked for a name.
    EXPECT_EQ(info.draggingPasteboard(), &kit::Pasteboard::withName("DravelToolPasteboard"));
    EXPECT_EQ(info.draggingSource(), nullptr);
    EXPECT_EQ(info.draggingSequenceNumber(), 0);
    EXPECT_EQ(tool.springLoadingHighlight(), 0);
    int items = 0;
    tool.enumerateDraggingItems([&items](long) { ++items; });
    EXPECT_EQ(items, 0);
    struct Setter {
        const char* name;
        std::function<void()> call;
    };
    // The values passed (2, true, 3) all differ from the 0, false and 0 expected after the loop,
    // so a setter that stored its argument would show.
    const Setter setters[] = {{"setDraggingFormation", [&] { tool.setDraggingFormation(2); }},
                              {"setAnimatesToDestination", [&] { tool.setAnimatesToDestination(true); }},
                              {"setNumberOfValidItemsForDrop", [&] { tool.setNumberOfValidItemsForDrop(3); }}};
    for (const Setter& s : setters) {
        fnd::LogCapture log;
        // The count may already be above zero when the test starts, so each setter is measured
        // against the count just before its call and must add exactly one record.
        const std::size_t before = fnd::backtraceRecordCount();
        s.call();
        EXPECT_EQ(fnd::backtraceRecordCount(), before + 1) << s.name;
        EXPECT_EQ(fnd::lastBacktraceRecord().message, "NOTREACHED") << s.name;
    }
    EXPECT_EQ(tool.draggingFormation(), 0);
    EXPECT_FALSE(tool.animatesToDestination());
    EXPECT_EQ(tool.numberOfValidItemsForDrop(), 0);

    ZDRubberStampTool stamp;
    EXPECT_EQ(stamp.draggingPasteboard(), &kit::Pasteboard::withName(ZDRubberStampTool::PasteboardName));
    EXPECT_EQ(stamp.draggedImage(), nullptr);  // empty: no picture
}

TEST(ZoomTool, AFittedZoomIsRoundedDownToWholePercentWithATenthOfTolerance) {
    // In percent: 1.2389 is 123.89, and with the tenth 123.99, which still rounds down to 123;
    // 1.2391 is 123.91, with the tenth 124.01, which gives 124. The last pair shows that a whole
    // percent stays as it is.
    const std::pair<double, double> rounding[] = {{1.2345, 1.23}, {1.2389, 1.23}, {1.2391, 1.24}, {2.0, 2.0}};
    for (auto [z, expected] : rounding) EXPECT_DOUBLE_EQ(ZDZoomTool::roundedZoom(z), expected) << z;
    struct Case {
        draw::Rect rect;
        double expected;
    };
    // The fitted zoom is the smaller of the two ratios of view to rectangle. For 100 x 100 they
    // are 400/100 = 4 and 200/100 = 2, so 2; for 200 x 10 they are 2 and 20, so 2 again. The tiny
    // rectangle asks for 800 and is held at 64; the huge one asks for 0.01 and is held at 0.05.
    const draw::Size visible{400, 200};
    const Case cases[] = {
        {{0, 0, 100, 100}, 2.0},      // taller than the view's shape: by height
        {{0, 0, 200, 10}, 2.0},       // wide and flat: by width
        {{0, 0, 200, 100}, 2.0},      // a tie takes the width
        {{0, 0, 0.5, 0.25}, 64.0},    // kept in the limits
        {{0, 0, 40000, 20000}, 0.05}, // (the smallest zoom in single precision)
    };
    // A tolerance is needed because 0.05 in single precision is about 7e-10 away from the double
    // written in the table.
    for (const Case& c : cases)
        EXPECT_NEAR(ZDZoomTool::fittedZoom(c.rect, visible, 1.0), c.expected, 1e-6) << c.rect.width();
}

// Each axis is settled by itself: x can come from a magnet while y comes from a quarter line or
// stays put. A quarter line reaches a distance of exactly four, a magnet only less than four, and
// a magnet must be strictly closer than the quarter line to win.
TEST(MagnetSnapping, QuarterLinesAndMagnetsWithinFourPoints) {
    // In the cases where p.y is 9.9, y is 10.1 from the nearest quarter line and about 60 from the
    // magnets, so only x is being tried.
    const draw::Rect f{0, 0, 100, 80};  // quarters at x 25, 50, 75 and y 20, 40, 60
    struct Case {
        const char* what;
        std::vector<draw::Point> magnets;
        // An index into magnets, with -1 for none. With 0 the magnet at x 13, only half a point
        // from 12.5, is passed over and the point stays.
        long excluding;
        draw::Point p, expected;
    } cases[] = {
        {"a quarter line within reach", {}, -1, {52, 37}, {50, 40}},
        {"exactly four away still snaps", {}, -1, {29, 44}, {25, 40}},
        {"further stays", {}, -1, {12.4, 9.9}, {12.4, 9.9}},
        {"a closer magnet wins", {{51, 70}}, -1, {52.5, 9.9}, {51, 9.9}},
        {"a tie goes to the quarter line", {{51, 70}}, -1, {50.5, 9.9}, {50, 9.9}},
        {"a magnet four away does not", {{16.5, 70}}, -1, {12.5, 9.9}, {12.5, 9.9}},
        {"the dragged magnet is skipped", {{13, 70}}, 0, {12.5, 9.9}, {12.5, 9.9}},
        {"of two equally close the later wins", {{14.5, 70}, {10.5, 71}}, -1, {12.5, 9.9}, {10.5, 9.9}},
        {"both axes at once", {{70, 8}}, -1, {71, 39}, {70, 40}},
    };
    for (const Case& c : cases) {
        const draw::Point got = ZDMagnetTool::guidePointForMagnets(c.magnets, c.excluding, c.p, f, nullptr);
        EXPECT_NEAR(got.x, c.expected.x, 1e-9) << c.what;
        EXPECT_NEAR(got.y, c.expected.y, 1e-9) << c.what;
    }
    // The delta is what to add to the point to bring it back to the frame: x 130 is clamped to
    // 100, giving 100 - 130 = -30, and y -5 is clamped to 0, giving 5.
    const draw::Point d = ZDMagnetTool::guideDeltaForFrame(f, {130, -5});  // clamped to the frame's ends
    EXPECT_DOUBLE_EQ(d.x, -30);
    EXPECT_DOUBLE_EQ(d.y, 5);
}

TEST(StylePasteboard, AStyleGoesBothWaysAndDataThatIsNoPropertyListIsLoggedAndSkipped) {
    // A name of the test's own keeps these writes off the general pasteboard.
    kit::Pasteboard& board = kit::Pasteboard::withName("ZDToolsTestStyles");
    StyleDictionary style;
    style[FillElementName] = FillStyleElement::fillWithColor(draw::Color::blueColor());
    ZDWriteStylePropertyList(styleDictionaryPropertyList(style), board);
    auto read = ZDReadStylePropertyList(board);
    ASSERT_TRUE(read);
    const StyleDictionary back = styleDictionaryFromPropertyList(*read);
    // Fatal, because the lookup with at() on the next line needs the entry to be there.
    ASSERT_EQ(back.count(FillElementName), 1u);
    EXPECT_EQ(std::static_pointer_cast<const FillStyleElement>(back.at(FillElementName))->color(), draw::Color::blueColor());
    // The second string looks like a list in the old text notation, yet it is refused with the
    // same message, so resembling a list is not enough for a style.
    for (const char* junk : {"not a property list", "(1, 2, 3)"}) {
        board.declareTypes({GraphicStyleType}, nullptr);
        board.setData(junk, GraphicStyleType);
        // A new capture for each string, so the second cannot pass on the message the first one
        // left.
        fnd::LogCapture log;
        EXPECT_FALSE(ZDReadStylePropertyList(board)) << junk;
        EXPECT_TRUE(log.contains("Data is not a property list: ")) << junk;
    }
}

TEST(ToolPictures, EveryToolPictureAndCursorRendersAt1xAnd2xWithItsHotSpotInside) {
    auto& images = kit::ImageRegistry::shared();
    std::vector<std::string> names = {"DividerArrowLeft", "DividerArrowRight", "PopupArrow", "BiDirectional",
                                      // the handles' cursors
                                      "RotateN", "RotateNE", "RotateE", "RotateSE", "RotateS", "RotateSW", "RotateW",
                                      "RotateNW", "ResizeDiagonallyDownhill", "ResizeDiagonallyUphill",
                                      "ResizeHorizontally", "ResizeVertically"};
    // The names come from the manager's own tools, so a tool added to that set has both its
    // pictures checked here without a change to the test.
    for (ZDTool* t : ZDToolManager::sharedToolManager().floatingTools()) {
        names.push_back(t->imageName());
        names.push_back(t->alternateImageName());
    }
    for (const std::string& name : names)
        for (double scale : {1.0, 2.0}) {
            // The size is in points and the scale turns it into pixels: 16 points at 2x must give
            // a picture 32 pixels wide.
            auto image = images.render(name, {16, 16}, scale);
            ASSERT_TRUE(image) << name;
            EXPECT_EQ(image->pixelWidth(), static_cast<int>(16 * scale)) << name;
            // A picture can have the right size and still be blank; asking for more than ten
            // painted pixels catches that.
            EXPECT_GT(paintedPixels(*image), 10) << name << " at " << scale;
        }
    const kit::Cursor cursors[] = {ZDZoomTool::zoomInCursor(), ZDZoomTool::zoomOutCursor(), ZDZoomTool::zoomNoneCursor(),
                                   ZDStyleTool::plainBrushCursor(), ZDRubberStampTool::stampCursor()};
    for (const kit::Cursor& c : cursors)
        for (double scale : {1.0, 2.0}) {
            auto image = c.imageAtScale(scale);
            ASSERT_TRUE(image) << c.imageName();
            EXPECT_GT(paintedPixels(*image), 10) << c.imageName();
            // The hot spot is compared with the pixel size of the picture at the same scale. The
            // upper bounds are strict because the last pixel lies at width - 1 and height - 1.
            const draw::Point h = c.hotSpotAtScale(scale);
            EXPECT_TRUE(h.x >= 0 && h.y >= 0 && h.x < image->pixelWidth() && h.y < image->pixelHeight()) << c.imageName();
        }
    for (const char* name : {"DiagramSolo", "DiagramChild", "DiagramParent", "DiagramSibling", "ZoomIn"}) {
        auto image = images.render(name, {16, 16}, 2.0);
        ASSERT_TRUE(image) << name;
        EXPECT_GT(paintedPixels(*image), 10) << name;
    }
}

TEST(ToolPictures, PaletteButtonsAreTintedByStateAndAppearance) {
    using S = kit::ControlState;
    // The second argument is true for a dark appearance. On takes the opposite colour to Off and
    // Mixed, since a selected button's picture lies on the sticky background: light on a light
    // palette, dark on a dark one.
    EXPECT_STREQ(ZDToolPaletteView::toolColorName(S::On, false), "LightToolColor");
    EXPECT_STREQ(ZDToolPaletteView::toolColorName(S::On, true), "DarkToolColor");
    EXPECT_STREQ(ZDToolPaletteView::toolColorName(S::Mixed, false), "DarkToolColor");
    EXPECT_STREQ(ZDToolPaletteView::toolColorName(S::Off, true), "LightToolColor");
    ZDMagnetTool magnet;
    StickyMatrix matrix;
    matrix.setTools({&magnet});
    ASSERT_EQ(matrix.buttons().size(), 1u);
    auto off = ZDToolPaletteView::buttonImage(*matrix.buttons().front(), 2, false);
    matrix.selectTool(&magnet, true, false);
    auto on = ZDToolPaletteView::buttonImage(*matrix.buttons().front(), 2, false);
    ASSERT_TRUE(off && on);
    // The button is 28 points wide, drawn here at scale 2.
    EXPECT_EQ(off->pixelWidth(), 56);
    EXPECT_GT(paintedPixels(*on), paintedPixels(*off));  // the sticky background
}

// A change of the palette (a dark appearance) redraws the palette's pictures.
TEST(ToolPictures, ThePaletteFollowsTheAppearance) {
    kit::Application::shared();
    // Declared before the matrix, which is handed only its address: locals are destroyed in
    // reverse order, so the tool outlives the matrix and the palette.
    ZDMagnetTool magnet;
    auto matrix = std::make_shared<StickyMatrix>();
    matrix->setTools({&magnet});
    ZDToolPaletteView palette(matrix);
    auto light = palette.imageForSegment(0);
    ASSERT_TRUE(light);
    kit::setDarkAppearance(true);
    // Gives the change of appearance a turn of event handling to reach the palette before its
    // picture is read again.
    kit::Application::shared().processEvents();
    auto dark = palette.imageForSegment(0);
    // The appearance belongs to the whole application, so it is put back before the next fatal
    // check; a failure there leaves the test at once and would keep later tests dark.
    kit::setDarkAppearance(false);
    kit::Application::shared().processEvents();
    ASSERT_TRUE(dark);
    EXPECT_NE(dark, light);
    // The tool's picture is drawn in the other tool colour: some pixel differs.
    bool differs = false;
    // A new picture could still hold the same ink, so the pixels are compared too. Both loops stop
    // at the first difference, and the light picture's size serves for both because they show the
    // same segment.
    for (int y = 0; y < light->pixelHeight() && !differs; ++y)
        for (int x = 0; x < light->pixelWidth() && !differs; ++x) differs = !(light->colorAt(x, y) == dark->colorAt(x, y));
    EXPECT_TRUE(differs);
    palette.detach();
}

// The divider's arrow is drawn in the tool colour of the appearance: dark
// ink on a light palette, light ink on a dark one.
TEST(ToolPictures, TheDividerArrowShowsInBothAppearances) {
    ZDDividerTool divider;
    StickyMatrix matrix;
    matrix.setTools({&divider});
    ASSERT_EQ(matrix.buttons().size(), 1u);
    // Averages the lightness of the ink, from 0 for black to 1 for white. The dark flag is passed
    // straight to the drawing, so the application's appearance need not change.
    auto inkLightness = [&](bool dark) {
        auto image = ZDToolPaletteView::buttonImage(*matrix.buttons().front(), 2, dark);
        double sum = 0;
        int n = 0;
        for (int y = 0; image && y < image->pixelHeight(); ++y)
            for (int x = 0; x < image->pixelWidth(); ++x) {
                const draw::Rgba8 c = image->colorAt(x, y);
                // Leaves out the clear background and the faint edge pixels, whose colour says
                // little about the ink.
                if (c.a < 128) continue;
                sum += (c.r + c.g + c.b) / (3.0 * 255);
                ++n;
            }
        // The -1 lies outside the range of lightness and means no picture or no ink. The checks
        // for at least 0 below rely on it: without them an arrow that was not drawn would pass as
        // dark ink.
        return n ? sum / n : -1.0;
    };
    const double light = inkLightness(false), dark = inkLightness(true);
    ASSERT_GE(light, 0);
    ASSERT_GE(dark, 0);
    EXPECT_LT(light, 0.5);
    EXPECT_GT(dark, 0.5);
}

// The desktop shows each palette picture at its button's size (28 points),
// not shrunk to the platform's small icon size.
TEST(ToolPictures, ThePaletteShowsItsPicturesAtTheButtonsSize) {
    kit::Application::shared();
    ZDMagnetTool magnet;
    ZDZoomTool zoom;
    auto matrix = std::make_shared<StickyMatrix>();
    matrix->setTools({&magnet, &zoom});
    ZDToolPaletteView palette(matrix);
    for (int i = 0; i < 2; ++i) {
        // Asks the native widget what it really shows, not the palette what it intended. Segment i
        // must match button i, so the two keep the same order.
        const draw::Size shown = kit::testing::nativeSegmentImageSize(palette, i);
        EXPECT_EQ(shown.width, matrix->buttons()[i]->frame().width()) << i;
        EXPECT_EQ(shown.height, matrix->buttons()[i]->frame().height()) << i;
    }
    palette.detach();
}

TEST(Favourites, AStoredListThatIsNotOfDictionariesIsLoggedAndSkippedEntryByEntry) {
    ZDShapeTool tool;
    auto good = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 30, 30});
    // Four entries, each with its own outcome: the empty dictionary holds the place of the current
    // style, the text and the number are skipped with a message each, and the circle is the one
    // favourite. A bad entry does not stop the reading of those after it.
    fnd::Array list{fnd::Value(fnd::Dictionary{}), fnd::Value("junk"), good->propertyListRepresentation(nullptr),
                    fnd::Value(7LL)};
    auto& d = fnd::UserDefaults::standardUserDefaults();
    d.setObject(tool.prototypesDefaultsKey(), fnd::Value(list));
    // Opened before the list is first asked for, since the messages come while it is being read.
    fnd::LogCapture log;
    ASSERT_EQ(tool.favorites().size(), 1u);
    EXPECT_EQ(log.count("Skipping stored prototype"), 2u);
    EXPECT_EQ(tool.prototypes().size(), 2u);  // the current style and the one good favourite
    // Not a list at all: nothing, logged.
    d.setObject(tool.prototypesDefaultsKey(), fnd::Value("nonsense"));
    // The tool has already read the earlier list, so it is reset after the new value is stored;
    // the next call then reads that value and logs it.
    tool.resetDefaults();
    EXPECT_TRUE(tool.favorites().empty());
    EXPECT_TRUE(log.contains("is not a list of prototypes"));
}

}  // namespace
