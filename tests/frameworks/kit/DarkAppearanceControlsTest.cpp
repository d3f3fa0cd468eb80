// Controls drawn by Qt widgets follow the dark appearance however they come
// on the screen: made before the switch or after, shown then or later,
// enabled or not. Read from what the widgets paint on the offscreen platform.
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <memory>
#include <string>

#include "KitTestEnvironment.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "kit/Button.h"
#include "kit/Matrix.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/QtBridge.h"
#include "kit/SegmentedControl.h"
#include "kit/ShortcutRecorder.h"
#include "kit/SystemColors.h"
#include "kit/TableView.h"
#include "kit/TextField.h"
#include "kit/TextView.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
namespace kt = kit::testing;
using draw::Rect;

namespace {

// Each test builds its controls, flips setDarkAppearance and then measures painted pixels against
// loose lightness limits. The appearance is not held by any window or by the fixture, so the
// fixture's own duty is to put it back to light after each test.
struct DarkControls : kittest::KitTest {
    // Runs even when an ASSERT ended the test early, so a test may stop while dark. The windows
    // are locals of the test body and are already gone by now; the light appearance returns before
    // the base class takes down the rest.
    void TearDown() override {
        setDarkAppearance(false);
        kittest::KitTest::TearDown();
    }
    // The caller owns the window. Views added to its content view live as long as it does, so the
    // raw pointers that addSubview returns must not be used once it goes.
    static std::unique_ptr<Window> shownWindow() {
        auto w = std::make_unique<Window>(Rect(100, 100, 300, 200));
        w->makeKeyAndOrderFront();
        return w;
    }
    // A label's text over mid grey: light text reads well above it, dark text well below.
    static double textLightness(const View& label) { return kt::nativeWidgetInkColor(label, 128).lightness(); }
};

}  // namespace

TEST_F(DarkControls, LabelsMadeBeforeTheSwitchTurnLightWhereverTheyAre) {
    auto window = shownWindow();
    auto* pane = window->contentView()->addSubview(std::make_unique<View>(Rect(0, 0, 300, 100)));
    // Hidden before its label is added, so that label has never been on the screen when the
    // appearance changes.
    pane->setHidden(true);
    auto* inHiddenPane = pane->addSubview(TextField::labelWithString({10, 10, 120, 20}, "Padding"));
    auto* shown = window->contentView()->addSubview(TextField::labelWithString({10, 150, 120, 20}, "Opacity"));
    // Not ordered front until after the switch, which makes its label the case of a whole window
    // that was off the screen at that moment.
    Window unshown(Rect(100, 100, 300, 200));
    auto* inUnshownWindow = unshown.contentView()->addSubview(TextField::labelWithString({10, 120, 120, 20}, "Size"));
    // The baseline: without it a label that was light from the start would pass the checks after
    // the switch.
    EXPECT_LT(textLightness(*shown), 80) << "light appearance: dark text";

    setDarkAppearance(true);
    // The pane and the second window appear only now, so their labels must either have taken the
    // change while out of sight or take it on being shown.
    pane->setHidden(false);
    unshown.makeKeyAndOrderFront();
    window->displayIfNeeded();
    kt::processNativeEvents();
    // Only the first entry spells out its type; the braced entries after it are converted to the
    // same pair, which also turns the label pointers into View pointers.
    for (auto [what, label] : {std::pair<std::string, View*>{"shown when the pane is", inHiddenPane},
                               {"shown all along", shown},
                               {"in a window shown after", inUnshownWindow}}) {
        EXPECT_GT(textLightness(*label), 170) << what;
        // Checked apart from the colour, so a label that reads light but stayed hidden still
        // fails.
        EXPECT_TRUE(kt::nativeWidgetState(*label).visible) << what;
    }

    setDarkAppearance(false);
    EXPECT_LT(textLightness(*inHiddenPane), 80) << "and dark again in the light appearance";
}

TEST_F(DarkControls, LabelsMadeAfterTheSwitchAreLightOnTheirFirstShow) {
    // Set before the window exists, so no control here has ever had light appearance colours to
    // replace.
    setDarkAppearance(true);
    auto window = shownWindow();
    auto* label = window->contentView()->addSubview(TextField::labelWithString({10, 150, 120, 20}, "Padding"));
    auto* pane = window->contentView()->addSubview(std::make_unique<View>(Rect(0, 0, 300, 100)));
    pane->setHidden(true);
    auto* later = pane->addSubview(TextField::labelWithString({10, 10, 160, 20}, "1024 x 768 pixels"));
    // No display call or event processing follows before the reading, so the label must already
    // have its light text when its pane is revealed.
    pane->setHidden(false);
    EXPECT_GT(textLightness(*label), 170);
    EXPECT_GT(textLightness(*later), 170);
}

TEST_F(DarkControls, ADisabledLabelTakesTheDarkDisabledColour) {
    auto window = shownWindow();
    auto* label = window->contentView()->addSubview(TextField::labelWithString({10, 150, 120, 20}, "Padding"));
    // Disabled before the switch: the new colour has to reach a label that is already in the
    // disabled state, not one that picks it up on being disabled.
    label->setEnabled(false);
    // Read over white (255) here and over a dark 45 below, so that each reading is taken against a
    // ground like the one its appearance has.
    const double light = kt::nativeWidgetInkColor(*label, 255).lightness();
    setDarkAppearance(true);
    // Over the dark window's ground: dimmer than enabled text, still readable.
    const double dark = kt::nativeWidgetInkColor(*label, 45).lightness();
    // The same label in the same appearance gives the enabled reading, so the comparison below
    // differs in nothing but the enabled state.
    label->setEnabled(true);
    const double enabled = kt::nativeWidgetInkColor(*label, 45).lightness();
    EXPECT_GT(light, 120) << "light appearance: a pale grey";
    EXPECT_GT(dark, 90);
    // Taken with the check above, enabled text must read over 130: a disabled reading of 100, for
    // example, needs an enabled one above 140.
    EXPECT_LT(dark, enabled - 40);
}

TEST_F(DarkControls, AFieldsOwnTextColourIsDrawnUntilItGivesWayToThePalettesAgain) {
    auto window = shownWindow();
    auto* field = static_cast<TextField*>(
        window->contentView()->addSubview(std::make_unique<TextField>(Rect(10, 150, 120, 22), "8.5 in")));
    // Over the field's own white ground only the frame and the text differ.
    const double normal = kt::nativeWidgetInkColor(*field, 255).lightness();
    field->setTextColor(draw::Color::disabledControlTextColor());
    const double greyed = kt::nativeWidgetInkColor(*field, 255).lightness();
    EXPECT_GT(greyed, normal + 20) << "the disabled text colour is drawn while the field is enabled";
    EXPECT_TRUE(field->isEnabled());
    field->setTextColor(std::nullopt);
    EXPECT_NEAR(kt::nativeWidgetInkColor(*field, 255).lightness(), normal, 2) << "back to the palette's colour";
}

TEST_F(DarkControls, ALabelMadeEditableGetsItsFieldGroundBack) {
    auto window = shownWindow();
    auto* label = static_cast<TextField*>(
        window->contentView()->addSubview(TextField::labelWithString({10, 150, 120, 20}, "Name")));
    // With no bezel and no ground of its own, the label leaves only its dark text as ink over the
    // grey.
    const double clearGround = kt::nativeWidgetInkColor(*label, 128).lightness();
    // Bezel and editing are turned on while still light, so the field ground that comes with them
    // also has to follow the switch.
    label->setBezeled(true);
    label->setEditable(true);
    setDarkAppearance(true);
    // The field's own dark ground (and frame) now covers the grey around the text.
    const kt::InkColor field = kt::nativeWidgetInkColor(*label, 128);
    EXPECT_LT(clearGround, 80);
    // A negative lightness has to be ruled out first, because it would slip through the upper
    // limit on the next line.
    EXPECT_GE(field.lightness(), 0) << "something other than the grey is painted";
    EXPECT_LT(field.lightness(), 100) << "mostly the dark field ground";
}

namespace {

// The mean colour Qt shows in the middle of a segment (its ground, its
// label mostly left out).
struct Mean {
    // Channel means on the 0 to 255 scale. They stay zero when no picture could be taken or no
    // pixel fell in the band.
    double r = 0, g = 0, b = 0;
};
Mean segmentGround(Window& window, const SegmentedControl& control, int segment) {
    // Pending drawing is finished first, so the grabbed picture shows the selection and labels set
    // just before.
    window.displayIfNeeded();
    auto img = qtbridge::grabContentWidget(window.nativeWindow());
    Mean m;
    // Zero means for all segments give a difference of 0 between them, so a missing picture fails
    // the caller's check that the selected one stands out.
    if (!img) return m;
    const Rect r = control.convertRectToView(control.rectForSegment(segment), nullptr);
    const double s = window.backingScaleFactor();
    // Window y runs up and picture rows run down, hence the flip by the content height. With a
    // height of 200 and a scale of 2, a segment whose top is at y 104 starts at row (200 - 104) *
    // 2 = 192; skipping 3 units and taking 3 gives rows 198 to 203.
    const double h = window.contentView()->frame().size.height;
    // A band near the segment's top, inside its edges, above its label.
    const int top = int(std::lround((h - r.maxY()) * s)) + int(3 * s), rows = int(3 * s);
    int n = 0;
    for (int y = top; y < top + rows; ++y)
        for (int x = int((r.minX() + 6) * s); x < int((r.maxX() - 6) * s); ++x) {
            const draw::Rgba8 c = img->bitmap().colorAt(x, y);
            m.r += c.r;
            m.g += c.g;
            m.b += c.b;
            ++n;
        }
    // The division is skipped when the band is empty, as for a segment no more than 12 units wide,
    // which the 6 unit margins use up.
    if (n) m = {m.r / n, m.g / n, m.b / n};
    return m;
}
// Sums the three channel gaps, from 0 for equal colours to 765 for black against white. Two greys
// of 200 and 170 are 30 apart in each channel and so differ by 90.
double difference(const Mean& a, const Mean& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

}  // namespace

TEST_F(DarkControls, TheSelectedSegmentStandsOutInBothAppearances) {
    for (bool dark : {false, true}) {
        // Set before the control is made, so each round tests a control born in its appearance
        // rather than one that lived through a switch.
        setDarkAppearance(dark);
        auto window = shownWindow();
        auto* control = static_cast<SegmentedControl*>(
            window->contentView()->addSubview(std::make_unique<SegmentedControl>(Rect(20, 80, 240, 24), 3)));
        control->setLabel("Natural", 0);
        control->setLabel("Stretch", 1);
        control->setLabel("Tile", 2);
        control->setSelectedSegment(1);
        // The selected segment sits between two unselected ones. Comparing those two first shows
        // that the gap to the middle one comes from the selection and not from the position.
        const Mean off0 = segmentGround(*window, *control, 0), on = segmentGround(*window, *control, 1),
                   off2 = segmentGround(*window, *control, 2);
        EXPECT_LT(difference(off0, off2), 15) << "dark " << dark << ": the unselected segments look alike";
        EXPECT_GT(difference(on, off0), 90) << "dark " << dark << ": the selected segment is clearly marked";
    }
}

namespace {

// How far the label's ink in the middle of a segment lies from the segment's
// ground: the largest difference of any pixel of its middle band from the
// ground above the label.
double labelContrast(Window& window, const SegmentedControl& control, int segment) {
    const Mean ground = segmentGround(window, control, segment);
    auto img = qtbridge::grabContentWidget(window.nativeWindow());
    if (!img) return 0;
    const Rect r = control.convertRectToView(control.rectForSegment(segment), nullptr);
    const double s = window.backingScaleFactor();
    const double h = window.contentView()->frame().size.height;
    const int mid = int(std::lround((h - r.midY()) * s));
    double most = 0;
    for (int y = mid - int(3 * s); y <= mid + int(3 * s); ++y)
        for (int x = int((r.minX() + 6) * s); x < int((r.maxX() - 6) * s); ++x) {
            const draw::Rgba8 c = img->bitmap().colorAt(x, y);
            most = std::max(most, difference(ground, Mean{double(c.r), double(c.g), double(c.b)}));
        }
    return most;
}

}  // namespace

TEST_F(DarkControls, TheSelectedSegmentOfADisabledControlKeepsAReadableLabel) {
    for (bool dark : {false, true}) {
        setDarkAppearance(dark);
        auto window = shownWindow();
        auto* control = static_cast<SegmentedControl*>(
            window->contentView()->addSubview(std::make_unique<SegmentedControl>(Rect(20, 80, 240, 24), 3)));
        control->setLabel("Clip", 0);
        control->setLabel("Fit", 1);
        control->setLabel("Path", 2);
        control->setSelectedSegment(1);
        control->setEnabled(false);
        const double unselected = labelContrast(*window, *control, 0), selected = labelContrast(*window, *control, 1);
        EXPECT_GT(unselected, 60) << "dark " << dark << ": a disabled label shows";
        // On its marked ground it reads at least as well as the others do.
        EXPECT_GT(selected, 220) << "dark " << dark << ": the selected segment's label shows on its marked ground";
        EXPECT_GT(selected, unselected) << "dark " << dark;
    }
}

namespace {

// The lightest and darkest grey kit draws inside r (window coordinates).
std::pair<int, int> greyRange(Window& window, const Rect& r) {
    window.displayIfNeeded();
    // Taken at 1 so that the loops below can use window units as pixel positions with no scale
    // factor.
    auto shot = window.snapshot(1);
    // The limits start crossed, so the first pixel read sets both. With no picture or an empty
    // rectangle they are returned as they are, with the low value above the high one.
    int lo = 255, hi = 0;
    if (!shot) return {lo, hi};
    const double h = window.contentView()->frame().size.height;
    // Flips y as segmentGround does. With a content height of 200, a rectangle from y 20 to 80 is
    // read as rows 120 to 179.
    for (int y = int(h - r.maxY()); y < int(h - r.minY()); ++y)
        for (int x = int(r.minX()); x < int(r.maxX()); ++x) {
            const draw::Rgba8 c = shot->colorAt(x, y);
            const int g = (c.r + c.g + c.b) / 3;
            lo = std::min(lo, g);
            hi = std::max(hi, g);
        }
    return {lo, hi};
}

}  // namespace

TEST_F(DarkControls, ATextViewMadeInTheLightTakesTheDarkGroundAndInk) {
    auto window = shownWindow();
    auto* text = static_cast<TextView*>(
        window->contentView()->addSubview(std::make_unique<TextView>(Rect(20, 20, 200, 60))));
    text->setString("on alert, beep twice");
    // The text view sits directly in the content view, so its frame is used as window coordinates
    // without converting it.
    const Rect r = text->frame();
    const auto light = greyRange(*window, r);
    EXPECT_GT(light.second, 240) << "a white ground";
    EXPECT_LT(light.first, 60) << "dark text";
    // Nothing here marks the view for redrawing, so the switch and the reading in greyRange have
    // to bring the new colours by themselves.
    setDarkAppearance(true);
    const auto dark = greyRange(*window, r);
    // The roles swap: in the dark the lowest grey is the ground and the highest is the ink, the
    // reverse of the light reading.
    EXPECT_LT(dark.first, 50) << "a dark ground";
    EXPECT_GT(dark.second, 180) << "light text on it";
    setDarkAppearance(false);
    // Compared exactly, with no tolerance: both the ground and the ink must return to the very
    // greys read before.
    EXPECT_EQ(greyRange(*window, r), light) << "and back";
}

TEST_F(DarkControls, TextOverACanvasKeepsItsInk) {
    // A text view drawing no ground of its own (an editor over a white
    // canvas) keeps black text in the dark appearance.
    struct Paper : View {
        using View::View;
        // A fixed white, whatever the appearance, so the ground under the text stays light when
        // the rest turns dark.
        void drawRect(const Rect&, draw::Context& ctx) override { ctx.fillRect(bounds(), draw::Color::whiteColor()); }
    };
    auto window = shownWindow();
    auto* paper = window->contentView()->addSubview(std::make_unique<Paper>(Rect(20, 20, 200, 60)));
    auto text = std::make_unique<TextView>(Rect(0, 0, 200, 60));
    // This is what sets the case apart from the test above: with light ink the text would vanish
    // on the white paper.
    text->setDrawsBackground(false);
    text->setString("Shape");
    paper->addSubview(std::move(text));
    setDarkAppearance(true);
    const auto shown = greyRange(*window, paper->frame());
    EXPECT_GT(shown.second, 240) << "the canvas";
    EXPECT_LT(shown.first, 60) << "black text on it";
}

TEST_F(DarkControls, KitDrawnFacesTakeDarkGrounds) {
    // Controls kit draws itself, made in the light appearance: the ground in
    // the middle of each (a mark that is off), light before the switch, dark
    // after it.
    struct Case {
        const char* what;
        // Adds the control to the given view, which then owns it; the pointer handed back is only
        // for reach.
        std::function<View*(View&)> make;
        Rect probe;  // in the window
    };
    const Case cases[] = {
        {"radio mark",
         [](View& content) {
             auto* m = content.addSubview(
                 std::make_unique<Matrix>(Rect(20, 100, 120, 20), MatrixMode::Highlight, nullptr, 1, 1));
             // One cell as large as the matrix, so the mark lies at its left end. The probe covers
             // x 25 to 29 and y 108 to 112, the middle of the height from 100 to 120.
             static_cast<Matrix*>(m)->setCellSize({120, 20});
             static_cast<Matrix*>(m)->putCell(std::make_shared<ButtonCell>("", ButtonType::Radio), 0, 0);
             return m;
         },
         Rect(25, 108, 4, 4)},
        {"check box mark",
         [](View& content) {
             auto* m = content.addSubview(
                 std::make_unique<Matrix>(Rect(20, 100, 120, 20), MatrixMode::Highlight, nullptr, 1, 1));
             static_cast<Matrix*>(m)->setCellSize({120, 20});
             static_cast<Matrix*>(m)->putCell(std::make_shared<ButtonCell>("", ButtonType::Switch), 0, 0);
             return m;
         },
         Rect(25, 108, 4, 4)},
        {"shortcut recorder",
         [](View& content) { return content.addSubview(std::make_unique<ShortcutRecorder>(Rect(20, 100, 160, 24))); },
         Rect(30, 104, 6, 4)},
    };
    for (const Case& c : cases) {
        // The round before ended dark, so the light appearance has to return before the next
        // control is made.
        setDarkAppearance(false);
        auto window = shownWindow();
        c.make(*window->contentView());
        const auto light = greyRange(*window, c.probe);
        setDarkAppearance(true);
        // Redrawing is asked for outright, so this test is about the colours the controls choose
        // and not about what the switch repaints.
        window->contentView()->setNeedsDisplay(true);
        const auto dark = greyRange(*window, c.probe);
        // The darkest pixel must pass the light limit and the lightest one the dark limit below,
        // so the whole probe has to change and not just part of it.
        EXPECT_GT(light.first, 200) << c.what << ": a light face in the light appearance";
        EXPECT_LT(dark.second, 110) << c.what << ": a dark face in the dark appearance";
    }
}

TEST_F(DarkControls, ATableCellsTextIsLightInTheDarkAppearance) {
    // A list's own cells (labels and section titles), made in the light
    // appearance: dark text there, light text once the appearance is dark.
    for (bool bold : {false, true}) {
        setDarkAppearance(false);
        auto window = shownWindow();
        auto* cell = static_cast<TableCellView*>(
            window->contentView()->addSubview(std::make_unique<TableCellView>(Rect(20, 100, 160, 20))));
        cell->setObjectValue(fnd::Value(std::string("Favorite Styles")));
        cell->setBold(bold);
        // Lies inside the cell, 2 units in from its left and bottom edges, so that window ground
        // around the cell stays out of the reading.
        const Rect text(22, 102, 90, 16);
        const auto light = greyRange(*window, text);
        setDarkAppearance(true);
        window->contentView()->setNeedsDisplay(true);
        const auto dark = greyRange(*window, text);
        EXPECT_LT(light.first, 80) << "bold " << bold << ": dark text in the light appearance";
        EXPECT_GT(dark.second, 170) << "bold " << bold << ": light text in the dark appearance";
    }
    // A group row's ground turns dark with it, under the light title.
    setDarkAppearance(false);
    // Asked for again after the switch below, since a colour already held in a variable is
    // compared as it was when taken.
    const draw::Color lightGround = TableView::groupRowColor();
    setDarkAppearance(true);
    const draw::Color darkGround = TableView::groupRowColor();
    EXPECT_GT(lightGround.brightness(), 0.8);
    EXPECT_LT(darkGround.brightness(), 0.4);
}

#include "kit/Alert.h"
#include "kit/DialogSupport.h"

TEST_F(DarkControls, AlertsFollowTheAppearanceOverAWindowOrOnTheirOwn) {
    // An alert as File > Revert to Saved asks it: dark with light text in the dark
    // appearance, over a document window or with none, and light again after.
    auto window = shownWindow();
    // One alert serves all four probes, so nothing about the appearance may stick to it from an
    // earlier one.
    Alert alert;
    alert.setMessageText("Do you want to revert to the most recently saved version?");
    alert.addButtonWithTitle("Revert");
    alert.addButtonWithTitle("Cancel");
    // Dark comes first, so the light round also proves the way back.
    for (bool dark : {true, false}) {
        setDarkAppearance(dark);
        // The cast gives both list entries the type Window*, which the loop needs to deduce its
        // list.
        for (Window* parent : {window.get(), static_cast<Window*>(nullptr)}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (parent ? ", over a window" : ", on its own"));
            const auto probe = dialogs::probeAlertBox(alert, parent);
            // Stops here on a negative reading, which would otherwise pass the upper limits below.
            // These values run from 0 to 1, unlike the 0 to 255 readings of the widget tests.
            ASSERT_GE(probe.backgroundLightness, 0);
            ASSERT_GE(probe.textLightness, 0);
            if (dark) {
                EXPECT_LT(probe.backgroundLightness, 0.35);
                EXPECT_GT(probe.textLightness, 0.65);
            } else {
                EXPECT_GT(probe.backgroundLightness, 0.65);
                EXPECT_LT(probe.textLightness, 0.35);
            }
        }
    }
}
