/*
 * Ties a document window to the canvas command sender. openCanvas opens a window and stores its
 * controller, canvas view, first canvas and undo manager in fields, and the three overrides hand
 * these to the sender. SetUp leaves the fields null, so a test calls openCanvas or fills them
 * itself before it selects graphics or sends a command.
 */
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
#include "tests/helpers.subproj/CanvasCommandSender.h"
#include "kit/Menu.h"

namespace canvastest {

class CanvasCommandsTest : public controltest::ControlTest, public helperstest::CanvasCommandSender {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        installCanvasCommands();
        // The preference is restored before and after each test, so a value changed by one test
        // doesn't decide how the next one aligns.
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
    void select(const std::vector<std::shared_ptr<Graphic>>& graphics) {
        wc->viewModel()->currentSelection()->clearAndSelectGraphics(graphics);
    }
    ZDSelection* selection() { return wc->viewModel()->currentSelection().get(); }
    GraphicView* commandView() override { return gv; }
    ZDModel* commandCanvas() override { return canvas; }
    fnd::UndoManager* commandUndoManager() override { return um; }

    // Borrowed pointers that this fixture never deletes.
    DravelWindowController* wc = nullptr;
    GraphicView* gv = nullptr;
    ZDModel* canvas = nullptr;
    fnd::UndoManager* um = nullptr;
};

}  // namespace canvastest
