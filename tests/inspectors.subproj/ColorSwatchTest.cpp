/*
 * Checks the inspector's colour swatch: the defaults behind its names, storing and undoing
 * colours, taking them from a pasteboard, and drawing. A swatch reaches its stored value through
 * the name given to setPreferenceName, so swatches with the same name share one value and a swatch
 * without a name writes nothing. Dropped colours arrive through a fake drag that must enter the
 * swatch before it is performed or exits. Stored values and the undo manager are shared by all
 * swatches, so the fixture resets both before each test. The drawing tests read back pixels from a
 * cairo image or a window.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include "draw/Context.h"

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/StyleElements.h"
#include "ZorvFoundation/ZFPreference.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/framework/ZDIColorSwatchButton.h"
#include "kit/DragAndDrop.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"

namespace {

// A drag reduced to its pasteboard: it sits at the origin, has no source view and offers only
// copying. The board is borrowed and must outlive the drag.
struct FakeDrag : kit::DraggingInfo {
    explicit FakeDrag(kit::Pasteboard& b) : board(&b) {}
    draw::Point draggingLocation() const override { return {}; }
    kit::Pasteboard* draggingPasteboard() const override { return board; }
    kit::DragOperation draggingSourceOperationMask() const override { return kit::DragOperationCopy; }
    kit::View* draggingSource() const override { return nullptr; }
    kit::Pasteboard* board;
};

// Flattens a menu into strings, with "-" for a separator, so that a whole menu compares in one go.
// A null menu gives an empty list.
std::vector<std::string> titles(kit::Menu* menu) {
    std::vector<std::string> out;
    if (!menu) return out;
    for (const auto& item : menu->items()) out.push_back(item->isSeparatorItem() ? "-" : item->title());
    return out;
}

// The type is declared before the data is set, so the board offers this style and not what an
// earlier row put there. The style must be a value that can be written as a property list.
void putStyle(kit::Pasteboard& board, const fnd::Value& style) {
    board.declareTypes({GraphicStyleType}, nullptr);
    board.setData(*fnd::writeBinaryPropertyList(style), GraphicStyleType);
}

// Builds a valid style with a fill and no other element, the counterpart of the malformed
// dictionaries written by hand further down.
fnd::Value fillStyle(const draw::Color& c) {
    StyleDictionary d;
    addStyle(FillStyleElement::fillWithColor(c), d);
    return styleDictionaryPropertyList(d);
}

class ColorSwatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Restoring an empty set of values puts the swatches back to their defaults. The undo
        // steps are dropped second, so that anything the restore registers goes too.
        ZDIColorSwatchButton::SwatchPaletteManager::sharedManager().restoreSwatchValues({});
        ZDIColorSwatchButton::swatchUndoManager().removeAllActions();
    }
    // A uniquely named board keeps the tests away from the general pasteboard.
    kit::Pasteboard& board = kit::Pasteboard::withUniqueName();
    kit::Event event{};
};

TEST_F(ColorSwatchTest, DefaultColoursFollowTheNameTable) {
    // "Large" names run through greys of brightness (n - 1) / 5, so "Large 3" is 0.4. In "Small"
    // names the letter picks the hue and the digit the saturation, from 1 down in steps of 0.25,
    // so "Small D2" is 0.75. Names are case-sensitive, and one outside the table gives the clear
    // colour.
    struct Row {
        const char* name;
        draw::Color color;
    } rows[] = {
        {"Large 1", draw::Color::calibratedHSB(0, 0, 0)},     {"Large 3", draw::Color::calibratedHSB(0, 0, 0.4)},
        {"Large 6", draw::Color::calibratedHSB(0, 0, 1)},     {"Small A1", draw::Color::calibratedHSB(2.0 / 3, 1, 1)},
        {"Small A4", draw::Color::calibratedHSB(2.0 / 3, 0.25, 1)}, {"Small D2", draw::Color::calibratedHSB(1.0 / 3, 0.75, 1)},
        {"Small F3", draw::Color::calibratedHSB(1.0 / 6, 0.5, 1)},  {"small a1", draw::Color::clearColor()},
        {"Large 7", draw::Color::clearColor()},
    };
    for (const auto& row : rows) {
        auto c = ZDIColorSwatchButton::defaultColorForSwatchName(row.name);
        EXPECT_NEAR(c.red(), row.color.red(), 1e-6) << row.name;
        EXPECT_NEAR(c.green(), row.color.green(), 1e-6) << row.name;
        EXPECT_NEAR(c.blue(), row.color.blue(), 1e-6) << row.name;
        // Alpha is what tells an unknown name from "Large 1", since clear and black have the same
        // red, green and blue.
        EXPECT_NEAR(c.alpha(), row.color.alpha(), 1e-6) << row.name;
    }
}

TEST_F(ColorSwatchTest, AnUnboundSwatchShowsRedHasNoMenuAndWritesNothing) {
    ZDIColorSwatchButton swatch({0, 0, 20, 20});
    EXPECT_EQ(swatch.color(), draw::Color::redColor());
    EXPECT_EQ(swatch.menuForEvent(event), nullptr);
    // Comparing the whole key list catches a preference registered under any name, not just an
    // expected one.
    auto keys = ZFPreference::registeredKeys();
    swatch.setColor(draw::Color::blueColor());
    EXPECT_EQ(ZFPreference::registeredKeys(), keys);
    EXPECT_FALSE(ZDIColorSwatchButton::swatchUndoManager().canUndo());
}

TEST_F(ColorSwatchTest, DroppingAColourStoresItAndUndoPutsTheOldValueBack) {
    ZDIColorSwatchButton swatch({0, 0, 20, 20});
    swatch.setPreferenceName("Large 3");
    EXPECT_NEAR(swatch.color().brightness(), 0.4, 1e-6);
    // At its default value the swatch offers neither Undo nor Restore Default Color; both appear
    // once a colour is stored.
    EXPECT_EQ(titles(swatch.menuForEvent(event)), std::vector<std::string>{"Restore All Default Colors"});

    board.declareTypes({kit::PasteboardTypeColor}, nullptr);
    board.setColorComponents({0, 0, 1, 1});
    FakeDrag drag(board);
    EXPECT_EQ(swatch.draggingEntered(drag), kit::DragOperationCopy);
    // Entering keeps the board's colour as a preview, and performing the drop clears it again.
    ASSERT_TRUE(swatch.dragColor());
    EXPECT_TRUE(swatch.performDragOperation(drag));
    EXPECT_FALSE(swatch.dragColor());
    EXPECT_NEAR(swatch.color().blue(), 1, 1e-6);
    // The defaults key is the class name, a colon and the preference name, and the colour is
    // stored as a dictionary.
    EXPECT_TRUE(fnd::UserDefaults::standardUserDefaults().objectForKey("ZDIColorSwatchButton:Large 3").isDictionary());
    EXPECT_EQ(titles(swatch.menuForEvent(event)),
              (std::vector<std::string>{"Undo", "-", "Restore Default Color", "Restore All Default Colors"}));

    swatch.undoSwatch(nullptr);
    EXPECT_NEAR(swatch.color().brightness(), 0.4, 1e-6);
    // The default is a grey, so its blue component is 0.4 as well, where the drop had made it 1.
    EXPECT_NEAR(swatch.color().blue(), 0.4, 1e-6);
    EXPECT_EQ(titles(swatch.menuForEvent(event)).front(), "Redo");
    swatch.redoSwatch(nullptr);
    EXPECT_NEAR(swatch.color().blue(), 1, 1e-6);
}

TEST_F(ColorSwatchTest, TwoSwatchesOfOneNameChangeTogether) {
    ZDIColorSwatchButton a({0, 0, 20, 20}), b({0, 0, 20, 20});
    a.setPreferenceName("Small B2");
    b.setPreferenceName("Small B2");
    // Nothing is called on b after its binding; it has to show the new colour through the shared
    // name alone.
    a.setColor(draw::Color::calibratedRGB(0, 1, 0));
    EXPECT_EQ(b.color(), a.color());
}

TEST_F(ColorSwatchTest, CopiedStylesGiveTheirFillOrWhiteAndMalformedOnesAreRefused) {
    fnd::Dictionary badFill;
    badFill[FillElementName] = fnd::Value("blue");
    fnd::Dictionary badColor;
    fnd::Dictionary fill;
    fill["Element"] = fnd::Value(FillElementName);
    fnd::Dictionary colour;
    // This style has the right nesting all the way down, and only the red component is a string
    // instead of a number.
    colour["r"] = fnd::Value("x");
    fill["Color"] = fnd::Value(colour);
    badColor[FillElementName] = fnd::Value(fill);
    struct Row {
        const char* what;
        fnd::Value style;
        std::optional<draw::Color> expected;
    } rows[] = {
        {"blue fill", fillStyle(draw::Color::calibratedRGB(0, 0, 1)), draw::Color::calibratedRGB(0, 0, 1)},
        {"no fill", fnd::Value(fnd::Dictionary{}), draw::Color::whiteColor()},
        {"fill not a dictionary", fnd::Value(badFill), std::nullopt},
        {"colour of the wrong type", fnd::Value(badColor), std::nullopt},
        {"not a dictionary", fnd::Value("Fill"), std::nullopt},
    };
    for (const auto& row : rows) {
        ZDIColorSwatchButton swatch({0, 0, 20, 20});
        swatch.setPreferenceName("Large 2");
        // The swatch is new in each row but the name is the same, so a stored colour carries over.
        // After the "no fill" row this is white, and the malformed rows must leave it white.
        draw::Color before = swatch.color();
        putStyle(board, row.style);
        bool pasted = swatch.pasteColorFromPasteboard(board);
        EXPECT_EQ(pasted, row.expected.has_value()) << row.what;
        if (row.expected) {
            EXPECT_NEAR(swatch.color().blue(), row.expected->blue(), 1e-6) << row.what;
        } else {
            EXPECT_EQ(swatch.color(), before) << row.what;
        }
        // The same board is offered again as a drag, since a drop must refuse what a paste
        // refuses.
        FakeDrag drag(board);
        swatch.draggingEntered(drag);
        if (!row.expected) {
            EXPECT_FALSE(swatch.performDragOperation(drag)) << row.what;
        }
        // Rows with a valid style are entered but never dropped, so the drag ends by leaving.
        swatch.draggingExited(&drag);
    }
}

TEST_F(ColorSwatchTest, DraggedGraphicsGiveTheFirstGraphicsFill) {
    fnd::Dictionary graphic;
    // Copied graphics are a dictionary whose "GraphicsList" array holds one dictionary per
    // graphic, each with its style under "Style".
    graphic["Style"] = fillStyle(draw::Color::calibratedRGB(1, 0, 0));
    fnd::Dictionary plist;
    plist["GraphicsList"] = fnd::Value(fnd::Array{fnd::Value(graphic)});
    board.declareTypes({GraphicsPasteboardType}, nullptr);
    board.setPropertyList(fnd::Value(plist), GraphicsPasteboardType);
    auto c = ZDIColorSwatchButton::colorFromPasteboard(board);
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->red(), 1, 1e-6);
    board.declareTypes({GraphicsPasteboardType}, nullptr);
    // An empty list gives no colour at all, unlike a style without a fill, which gives white.
    board.setPropertyList(fnd::Value(fnd::Dictionary{{"GraphicsList", fnd::Value(fnd::Array{})}}), GraphicsPasteboardType);
    EXPECT_FALSE(ZDIColorSwatchButton::colorFromPasteboard(board));
}

TEST_F(ColorSwatchTest, CornerRadiusDependsOnTheWidth) {
    // The radius is not proportional to the width: at the ratio of 9 to 20, a width of 16 would
    // get 7.2 and not 4.
    EXPECT_EQ(ZDIColorSwatchButton::cornerRadiusForWidth(20), 9);
    EXPECT_EQ(ZDIColorSwatchButton::cornerRadiusForWidth(16), 4);
}

TEST_F(ColorSwatchTest, ATranslucentColourIsDrawnOverWhiteWithABlackTriangleAtTheOriginCorner) {
    ZDIColorSwatchButton swatch({0, 0, 40, 40});
    swatch.setPreferenceName("Large 5");
    swatch.setColor(draw::Color::calibratedRGB(1, 0, 0, 0.5));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
    cairo_t* cr = cairo_create(surface);
    {
        // The drawing context lives in its own block, so it is gone before the pixels are read and
        // the cairo context is destroyed.
        draw::Context ctx(cr);
        swatch.drawRect(swatch.bounds(), ctx);
    }
    // Cairo may hold back drawing, so the surface must be flushed before its memory is read
    // directly.
    cairo_surface_flush(surface);
    auto pixel = [&](int x, int y) {
        // Rows are found by the stride, which is in bytes and may exceed the visible width. Each
        // ARGB32 pixel is a native 32-bit value with alpha in the top byte, then red, green and
        // blue.
        auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<std::uint32_t*>(row)[x];
    };
    auto green = [](std::uint32_t p) { return int((p >> 8) & 0xff); };
    auto red = [](std::uint32_t p) { return int((p >> 16) & 0xff); };
    auto alpha = [](std::uint32_t p) { return int(p >> 24); };
    // Over black at (minX, minY): half red on black; over white at the far corner: half red on white.
    EXPECT_NEAR(red(pixel(6, 6)), 128, 3);
    EXPECT_NEAR(green(pixel(6, 6)), 0, 3);
    // Half of the white ground's green comes through the red: 0.5 × 255 is about 128. Over black
    // nothing is added, so green stays near 0 there.
    EXPECT_NEAR(green(pixel(34, 34)), 128, 3);
    EXPECT_EQ(alpha(pixel(34, 34)), 255);
    EXPECT_EQ(alpha(pixel(0, 0)), 0) << "outside the rounded corner stays clear";
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// The window's pixels where swatches draw stay opaque, each redraw as the
// first: a swatch that wiped its ground left its corners and the soft edge of
// its border see-through, so the desktop laid each redraw over the last one
// and the row darkened at every edit of the inspector's fill.
TEST_F(ColorSwatchTest, ARowOfSwatchesRedrawnLeavesTheWindowOpaqueAndUnchanged) {
    kit::Window window(draw::Rect{100, 100, 200, 60});
    std::vector<ZDIColorSwatchButton*> row;
    const draw::Color colours[] = {draw::Color::blackColor(), draw::Color::calibratedGray(0.6, 1),
                                   draw::Color::whiteColor(), draw::Color::calibratedRGB(1, 0, 0, 0.5)};
    // Swatches 40 wide with gaps of 6 start at 8, 54, 100 and 146, so the last ends at 186, inside
    // the window's 200.
    double x = 8;
    for (const draw::Color& c : colours) {
        auto swatch = std::make_unique<ZDIColorSwatchButton>(draw::Rect{x, 10, 40, 40});
        swatch->setColor(c);
        row.push_back(window.contentView()->addSubview(std::move(swatch)));
        x += 46;
    }
    window.orderFront(nullptr);
    window.display();
    // The first full drawing is the reference for each later pass.
    const std::vector<std::uint32_t> first = kit::testing::backingStorePixels(window);
    ASSERT_FALSE(first.empty());
    // Several passes make a small shift that adds up from one redraw to the next show.
    for (int pass = 0; pass < 3; ++pass) {
        for (ZDIColorSwatchButton* s : row) s->setNeedsDisplay(true);
        window.displayIfNeeded();
        const std::vector<std::uint32_t> now = kit::testing::backingStorePixels(window);
        // The loop below indexes both pictures with one counter, so a difference in size has to
        // end the test here.
        ASSERT_EQ(now.size(), first.size());
        std::size_t seeThrough = 0, changed = 0;
        for (std::size_t i = 0; i < now.size(); ++i) {
            // The top byte is alpha; each comparison adds 1 for a pixel that is not fully opaque.
            seeThrough += (now[i] >> 24) != 0xff;
            changed += now[i] != first[i];
        }
        EXPECT_EQ(seeThrough, 0u) << "pass " << pass << ": pixels the window shows see-through";
        EXPECT_EQ(changed, 0u) << "pass " << pass << ": pixels other than the first drawing's";
    }
}

TEST_F(ColorSwatchTest, RestoreAllThenUndoRestoresEverySwatch) {
    ZDIColorSwatchButton a({0, 0, 20, 20}), b({0, 0, 20, 20});
    a.setPreferenceName("Small C1");
    b.setPreferenceName("Small E4");
    a.setColor(draw::Color::blackColor());
    b.setColor(draw::Color::whiteColor());
    // Called on one swatch, the restore also resets the other, which has a different name.
    a.restoreAllDefaultColorsWithSender(nullptr);
    EXPECT_FALSE(a.preference()->hasNonDefaultValue());
    EXPECT_FALSE(b.preference()->hasNonDefaultValue());
    // The restore is a single undo step: one undo brings back both colours, not just that of the
    // swatch it is called on.
    a.undoSwatch(nullptr);
    EXPECT_EQ(a.color(), draw::Color::blackColor());
    EXPECT_EQ(b.color(), draw::Color::whiteColor());
}

TEST_F(ColorSwatchTest, AStoredValueThatIsNoColourShowsRed) {
    ZDIColorSwatchButton swatch({0, 0, 20, 20});
    swatch.setPreferenceName("Large 4");
    // Writing to the preference directly gets round setColor and leaves a string where a colour
    // belongs. Reading it falls back to the same red that an unbound swatch shows.
    swatch.preference()->setObjectValue(fnd::Value("green"));
    EXPECT_EQ(swatch.color(), draw::Color::redColor());
}

}  // namespace
