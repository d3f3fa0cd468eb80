/*
 * Sets up an undo manager, a portfolio, a canvas and its first layer, then hosts one inspector
 * pane over chosen graphics. A test adds graphics with shape or line, calls show to build the
 * group, and may then call inspect again with another list; inspect uses the group, so show must
 * come first. Edits go inside step, and turns lets a sheet's answer arrive before the test reads
 * alerts or the graphics.
 */
#pragma once
// A canvas of shapes and lines on one undo manager, with the Properties
// tab's panes registered; a group of one pane inspects a list of graphics.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "kit/Alert.h"
#include "kit/TestHooks.h"

namespace proptest {

using Graphics = std::vector<std::shared_ptr<Graphic>>;

class PropertyPaneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        registerPropertyInspectorPanes();
        portfolio = std::make_shared<ZDPortfolio>();
        portfolio->setUndoManager(&undo);
        canvas = portfolio->addModelWithUndoManager(nullptr);
        layer = canvas->layers().front();
        // Answers with the first button at once, so a test does not wait for a person, and keeps
        // the text as "message | informative text".
        kit::testing::setAlertResponder([this](const kit::Alert& a) {
            alerts.push_back(a.messageText() + " | " + a.informativeText());
            return kit::AlertFirstButtonReturn;
        });
    }
    // The responder captures this fixture, so it is removed before the fixture is destroyed.
    void TearDown() override { kit::testing::setAlertResponder(nullptr); }

    std::shared_ptr<ShapedGraphic> shape(bool locked = false) {
        auto g = std::make_shared<ShapedGraphic>();
        g->setBounds({0, 0, 20, 20}, nullptr);
        layer->addGraphic(g, nullptr);
        if (locked) g->setIsLocked(true, nullptr);
        return g;
    }
    std::shared_ptr<LineGraphic> line() {
        auto l = LineGraphic::lineWithPoints({{0, 0}, {30, 30}});
        layer->addGraphic(l, nullptr);
        return l;
    }
    // A group showing one pane of the class, inspecting graphics.
    template <class Pane>
    Pane* show(const std::string& className, const Graphics& graphics) {
        fnd::Dictionary pane{{"class", fnd::Value(className)},
                             {"identifier", fnd::Value("com.zorvworks.ZorvDravel.TestedInspector")}};
        group = ZDContainingInspector::fromDictionary(
            fnd::dict({{"class", "ZDContainingInspector"},
                       {"identifier", "com.zorvworks.ZorvDravel.inspectorGroup.properties"},
                       {"subInspectors", fnd::Value(fnd::Array{fnd::Value(pane)})}}));
        inspect(graphics);
        // The group owns the pane: the pointer holds until the next show replaces the group, and
        // is null if the loaded pane is not a Pane.
        return dynamic_cast<Pane*>(group->inspectors().at(0).get());
    }
    void inspect(const Graphics& graphics) {
        ZDShownObjectSet s;
        // The canvas is added even for an empty list, which then means a canvas with nothing
        // selected.
        s.addCanvas(canvas.get());
        s.addGraphics(graphics);
        group->inspectObjects(s);
    }
    // Sheets answer in a later turn of the run loop.
    static void turns() {
        for (int i = 0; i < 3; ++i) fnd::RunLoop::main().processPending(fnd::DefaultRunLoopMode);
    }
    // One user action: an undo group, as the event loop makes.
    template <class F>
    void step(F&& f) {
        undo.beginUndoGrouping();
        f();
        undo.endUndoGrouping();
    }

    // Declared first and so destroyed last: the portfolio is given its address.
    fnd::UndoManager undo;
    std::shared_ptr<ZDPortfolio> portfolio;
    std::shared_ptr<ZDModel> canvas;
    std::shared_ptr<ZDLayer> layer;
    std::unique_ptr<ZDContainingInspector> group;
    std::vector<std::string> alerts;
};

}  // namespace proptest
