#pragma once
// A shown document window whose canvas view has the focus, and scripted
// presses, drags, releases and keys posted into the application's queue
// (canvas coordinates in, window coordinates out) on the manual clock.

#include <vector>

#include "tests/control.subproj/ControlTestSupport.h"

#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace interactiontest {

class InteractionTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        wc = open();
        wc->showWindow(nullptr);
        // The window fits the 800 x 600 test screen: without the inspector
        // pane the canvas area has room for the points the tests use.
        wc->setIsShowingInspectorSidebar(false);
        display();
        gv = wc->graphicView();
        ASSERT_NE(gv, nullptr);
        wc->window()->makeFirstResponder(gv);
        gv->directEditing().clearResponderFlag();
        canvas = doc->canvas(0);
        sel = gv->selection();
        undo = doc->undoManager();
    }
    void TearDown() override {
        app->stopPeriodicEvents();
        app->setIdleHandler(nullptr);
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        if (wc && wc->window()) wc->window()->orderOut();
        ControlTest::TearDown();
    }
    draw::Point win(draw::Point canvasPoint) const { return gv->convertPointToView(canvasPoint, nullptr); }
    void post(kit::EventType type, draw::Point canvasPoint, unsigned flags = 0, int clicks = 1) {
        app->postEvent(kit::Event::mouse(type, win(canvasPoint), wc->window(), flags, clicks));
    }
    void postAtWindow(kit::EventType type, draw::Point windowPoint, unsigned flags = 0, int clicks = 1) {
        app->postEvent(kit::Event::mouse(type, windowPoint, wc->window(), flags, clicks));
    }
    // A press, drags through the points and the release at the last point.
    void dragPath(draw::Point from, std::vector<draw::Point> path, unsigned flags = 0) {
        post(kit::EventType::LeftMouseDown, from, flags);
        draw::Point last = from;
        for (draw::Point p : path) {
            post(kit::EventType::LeftMouseDragged, p, flags);
            last = p;
        }
        post(kit::EventType::LeftMouseUp, last, flags);
        app->processEvents();
    }
    void click(draw::Point at, unsigned flags = 0, int clicks = 1) {
        post(kit::EventType::LeftMouseDown, at, flags, clicks);
        post(kit::EventType::LeftMouseUp, at, flags, clicks);
        app->processEvents();
    }
    void key(char32_t c, unsigned flags = 0, bool repeat = false) {
        const std::string s = kit::utf8FromCodePoint(c);
        if (c >= 0xF700) flags |= kit::EventModifierFlags::Function;
        app->postEvent(kit::Event::key(kit::EventType::KeyDown, s, s, flags, 0, repeat, wc->window()));
        app->postEvent(kit::Event::key(kit::EventType::KeyUp, s, s, flags, 0, false, wc->window()));
        app->processEvents();
    }
    void endTurn() { app->processEvents(); }
    ZDModeController* modes() const { return wc->modeController(); }
    std::string toolLabel() const { return modes()->currentTool() ? modes()->currentTool()->localizedLabel() : ""; }

    DravelWindowController* wc = nullptr;
    GraphicView* gv = nullptr;
    ZDModel* canvas = nullptr;
    ZDSelection* sel = nullptr;
    fnd::UndoManager* undo = nullptr;
};

}  // namespace interactiontest
