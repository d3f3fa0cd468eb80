// The press that gives a document window's canvas the focus: the window
// forgets its last key view when the focus moves to another of its views,
// and the canvas then swallows a press that falls on the selection.

#include "CanvasInteractionSupport.h"

#include "kit/TextField.h"
#include "kit/Window.h"

using namespace controltest;
using namespace interactiontest;

namespace {

using SelectionState = InteractionTest;
using Tracking = InteractionTest;

// A press that brings the focus to the canvas from another view only
// focuses it when it falls on the selection; focus that comes back from
// inside the canvas is no such press. Either way the canvas is the window's
// last key view afterwards.
TEST_F(SelectionState, OnlyAPressBringingTheFocusFromElsewhereIsSwallowed) {
    auto a = addBox(canvas, 100, 100);
    kit::Window* w = wc->window();
    auto* field = w->contentView()->addSubview(std::make_unique<kit::TextField>(draw::Rect{0, 0, 100, 22}));
    struct Case {
        const char* focusBefore;
        bool fromElsewhere;
    };
    for (const Case c : {Case{"a text field beside the canvas", true}, Case{"the window, from inside the canvas", false}}) {
        SCOPED_TRACE(c.focusBefore);
        sel->clearAndSelectGraphic(a);
        ASSERT_TRUE(w->makeFirstResponder(gv));
        EXPECT_EQ(wc->lastKeyView(), gv);
        if (c.fromElsewhere) { ASSERT_TRUE(w->makeFirstResponder(field)); }
        else w->makeFirstResponder(nullptr);
        endTurn();
        const draw::Point before = a->frame().origin;
        gv->setNeedsDisplay(false);
        dragPath({120, 120}, {{140, 130}, {160, 140}});
        EXPECT_EQ(w->firstResponder(), gv);
        EXPECT_EQ(wc->lastKeyView(), gv);
        if (c.fromElsewhere) { EXPECT_EQ(a->frame().origin, before) << "the focusing press moved the selection"; }
        else EXPECT_NE(a->frame().origin, before) << "a press on a focused canvas was swallowed";
    }
    field->removeFromSuperview();
}

TEST_F(Tracking, TheClickThatFocusesTheViewIsSwallowedInsideTheSelection) {
    auto a = addBox(canvas, 20, 20);
    auto b = addBox(canvas, 200, 20);
    sel->selectGraphics({a, b});
    // The focus is in another view of the window.
    auto* field = wc->window()->contentView()->addSubview(std::make_unique<kit::TextField>(draw::Rect{0, 0, 100, 22}));
    ASSERT_TRUE(wc->window()->makeFirstResponder(field));
    // Between the two graphics, inside the frame of the whole selection.
    click({150, 40});
    EXPECT_EQ(sel->count(), 2u);
    field->removeFromSuperview();
    // Now focused: the same click is a click on empty space.
    click({150, 40});
    EXPECT_TRUE(sel->isEmpty());
}

}  // namespace
