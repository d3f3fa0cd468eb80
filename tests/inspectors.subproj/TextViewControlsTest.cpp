// The script and notes text views of the inspectors.
#include "InspectorTestSupport.h"
#include "draw/Font.h"
#include "inspectors.subproj/controls/ZDActionTextView.h"
#include "inspectors.subproj/controls/ZDNotesTextView.h"
#include "kit/Event.h"

using namespace inspectortest;

namespace {

TEST_F(RegistryTest, TheScriptFieldChecksOnEnterAndAltReturnIsALineBreak) {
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
    view->setCheckTarget(&checker);
    window.makeFirstResponder(view);
    view->insertText("tell");
    view->keyDown(kit::Event::key(kit::EventType::KeyDown, "\r", "\r", kit::EventModifierFlags::Option, 36, false, &window));
    EXPECT_EQ(view->string(), "tell\n") << "no continuation character in JavaScript";
    view->keyDown(kit::Event::key(kit::EventType::KeyDown, "\r", "\r", kit::EventModifierFlags::NumericPad, 76, false, &window));
    EXPECT_EQ(checker.checks, 1);
    EXPECT_EQ(view->string(), "tell\n") << "Enter inserts nothing";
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
    window.makeFirstResponder(nullptr);
    notes->viewWillDraw();
    EXPECT_FALSE(notes->isShowingClickString());
    notes->setEditable(false);
    notes->viewWillDraw();
    EXPECT_TRUE(notes->isShowingClickString()) << "not editable: always";
}

}  // namespace
