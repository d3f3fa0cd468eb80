// The script and notes text views of the inspectors.
#include <cstdlib>
#include <utility>

#include "InspectorTestSupport.h"
#include "draw/Font.h"
#include "draw/Image.h"
#include "inspectors.subproj/controls/ZDActionTextView.h"
#include "inspectors.subproj/controls/ZDNotesTextView.h"
#include "kit/Event.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"

using namespace inspectortest;

namespace {

// Drives two text views directly, with synthetic key events and first-responder changes, and reads
// back their text, flags and pixels. The script view sends its check action to a responder that
// counts calls, so a key that adds text can be told from one that triggers the check. The notes
// view settles its placeholder state in viewWillDraw, so the tests call that after each change and
// before asking whether the placeholder shows. The appearance test also repaints the window and
// samples a snapshot in light and then dark mode.
TEST_F(RegistryTest, TheScriptFieldChecksOnEnterAndAltReturnContinuesTheLine) {
    struct Checker : kit::Responder {
        int checks = 0;
        void check(kit::Object*) { ++checks; }
        const kit::ActionTable& actionTable() const override {
            static const kit::ActionTable t =
                kit::ActionTable::of<Checker>(kit::Responder::actionTable(), {{"checkScript:", &Checker::check}});
            return t;
        }
    } checker;
    kit::Window window({100, 100, 300, 200});
    auto* view = window.contentView()->addSubview(std::make_unique<ZDActionTextView>());
    // The checker is declared before the window, so it outlives the view that targets it.
    view->setCheckTarget(&checker);
    window.makeFirstResponder(view);
    view->insertText("tell");
    view->keyDown(kit::Event::key(kit::EventType::KeyDown, "\r", "\r", kit::EventModifierFlags::Option, 36, false, &window));
    EXPECT_EQ(view->string(), "tell\u00AC\n") << "the continuation mark, then a line break";
    EXPECT_EQ(checker.checks, 0);
    view->keyDown(kit::Event::key(kit::EventType::KeyDown, "\r", "\r", 0, 36, false, &window));
    EXPECT_EQ(view->string(), "tell\u00AC\n\n") << "a plain Return breaks the line only";
    // This event carries the same "\r" as the plain Return above; only key code 76 and the keypad
    // flag mark it as Enter. The next one sends "\x03" without the flag, and each must add one
    // check, giving 2.
    view->keyDown(kit::Event::key(kit::EventType::KeyDown, "\r", "\r", kit::EventModifierFlags::NumericPad, 76, false, &window));
    view->keyDown(kit::Event::key(kit::EventType::KeyDown, "\x03", "\x03", 0, 76, false, &window));
    EXPECT_EQ(checker.checks, 2);
    EXPECT_EQ(view->string(), "tell\u00AC\n\n") << "Enter inserts nothing";
    EXPECT_TRUE(view->typingAttributes().font && view->typingAttributes().font->isFixedPitch());
}

TEST_F(RegistryTest, TheNotesViewShowsItsPlaceholderWhileEmptyAndNotEdited) {
    kit::Window window({100, 100, 300, 200});
    auto* notes = window.contentView()->addSubview(std::make_unique<ZDNotesTextView>());
    notes->viewWillDraw();
    EXPECT_TRUE(notes->isShowingClickString());
    window.makeFirstResponder(notes);
    notes->viewWillDraw();
    EXPECT_FALSE(notes->isShowingClickString()) << "being edited";
    notes->insertText("Call back");
    // Giving up first responder ends the editing, so only the typed text can still keep the
    // placeholder away.
    window.makeFirstResponder(nullptr);
    notes->viewWillDraw();
    EXPECT_FALSE(notes->isShowingClickString());
    notes->setEditable(false);
    notes->viewWillDraw();
    EXPECT_TRUE(notes->isShowingClickString()) << "not editable: always";
}

// The placeholder stays readable on the field in both appearances, however
// often it was drawn before the switch.
TEST_F(RegistryTest, TheNotesPlaceholderFollowsTheAppearance) {
    // The appearance outlives this test, so a destructor restores light mode even on an early
    // exit.
    struct Reset {
        ~Reset() { kit::setDarkAppearance(false); }
    } reset;
    kit::Window window({100, 100, 300, 120});
    auto* notes = window.contentView()->addSubview(std::make_unique<ZDNotesTextView>(draw::Rect{0, 0, 300, 120}));
    window.makeKeyAndOrderFront();
    // The field's ground (a corner) and the placeholder pixel furthest from
    // it along the middle row, as greys.
    auto look = [&] {
        notes->viewWillDraw();
        EXPECT_TRUE(notes->isShowingClickString());
        // Without this, displayIfNeeded could skip a view that has nothing pending and leave old
        // pixels in the snapshot.
        notes->setNeedsDisplay(true);
        window.displayIfNeeded();
        auto shot = window.snapshot(1);
        EXPECT_TRUE(shot);
        std::pair<int, int> l{0, 0};
        // EXPECT_TRUE records a missing snapshot but carries on, so this return prevents a null
        // dereference.
        if (!shot) return l;
        // Rows are counted back from the height: 120 gives middle row 60 and corner row 4, while
        // 142 shifts both by 22.
        const int h = shot->pixelHeight(), mid = h - 60;
        l.first = shot->colorAt(4, h - 116).g;
        for (int y = mid - 8; y <= mid + 8; ++y)
            for (int x = 60; x < 240; ++x)
                if (std::abs(shot->colorAt(x, y).g - l.first) > std::abs(l.second - l.first)) l.second = shot->colorAt(x, y).g;
        return l;
    };
    const auto light = look();
    EXPECT_GT(light.first, 180) << "a light field";
    EXPECT_LT(light.second, light.first - 60) << "a darker placeholder on it";

    // The view already drawn in light mode is kept, so colours held over from that drawing would
    // show up here.
    kit::setDarkAppearance(true);
    const auto dark = look();
    EXPECT_LT(dark.first, 90) << "a dark field";
    EXPECT_GT(dark.second, dark.first + 60) << "a lighter placeholder on it";
}

}  // namespace
