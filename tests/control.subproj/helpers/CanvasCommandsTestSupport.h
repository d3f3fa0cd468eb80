#pragma once
// A document window whose canvas view answers the canvas commands, with
// shapes placed by rectangle and the commands sent as a menu item would.

#include <string>
#include <vector>

#include "DravelShapes/ShapedGraphic.h"
#include "ZorvFoundation/ZFPreference.h"
#include "canvas/GraphicView.h"
#include "control.subproj/ControlTestSupport.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/AlignHelper.h"
#include "helpers.subproj/CanvasCommands.h"
#include "kit/Menu.h"

namespace canvastest {

class CanvasCommandsTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        installCanvasCommands();
        ZFPreference::preferenceForKey(AlignHelper::BehaviorPreferenceKey)->restoreDefaultValue();
    }
    void TearDown() override {
        ZFPreference::preferenceForKey(AlignHelper::BehaviorPreferenceKey)->restoreDefaultValue();
        ControlTest::TearDown();
    }
    GraphicView* openCanvas(bool readOnly = false) {
        wc = open(1, {}, readOnly);
        gv = wc->graphicView();
        canvas = doc->canvas(0);
        um = doc->undoManager();
        return gv;
    }
    std::shared_ptr<Graphic> box(double x, double y, double w = 50, double h = 40) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, w, h});
        canvas->addGraphic(g, nullptr);
        return g;
    }
    std::shared_ptr<Graphic> oval(double x, double y, double w, double h) {
        auto g = ShapedGraphic::graphicWithShapeName("Circle", {x, y, w, h});
        canvas->addGraphic(g, nullptr);
        return g;
    }
    void select(const std::vector<std::shared_ptr<Graphic>>& graphics) {
        wc->viewModel()->currentSelection()->clearAndSelectGraphics(graphics);
    }
    ZDSelection* selection() { return wc->viewModel()->currentSelection().get(); }
    // Sends the action to the canvas view as its menu item would; closes the event's undo group.
    void perform(const char* action, long tag = 0) {
        kit::MenuItem item(action, action);
        item.setTag(tag);
        gv->perform(action, &item);
        um->endAutomaticGroupIfOpen();
    }
    bool enabled(const char* action) {
        kit::MenuItem item(action, action);
        return gv->validateMenuItem(item);
    }
    unsigned validate(const char* action) { return gv->validateSelector(action); }
    // Forget the steps of setting up.
    void settle() {
        um->endAutomaticGroupIfOpen();
        um->removeAllActions();
    }
    static draw::Point origin(const std::shared_ptr<Graphic>& g) { return g->geometricBounds().origin; }

    DravelWindowController* wc = nullptr;
    GraphicView* gv = nullptr;
    ZDModel* canvas = nullptr;
    fnd::UndoManager* um = nullptr;
};

}  // namespace canvastest
