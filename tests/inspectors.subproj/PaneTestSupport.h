#pragma once
// Test panes standing in for the object panes: each has a body of two
// buttons and counts its updates; the class "ZDITestPane" and its nibs are
// registered while a PaneFixture lives. A canvas of shapes, lines and a
// group on one document undo manager.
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
#include "foundation/RunLoop.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "foundation/Value.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "kit/Button.h"
#include "kit/View.h"

namespace panetest {

class TestPane : public ZDDisclosableInspector {
public:
    explicit TestPane(const fnd::Value& d) : ZDDisclosableInspector(d) {
        // A dictionary without the test keys gives type 0, filter 0, a ruler nib and no skipping.
        setInspectorType(unsigned(d["testType"].intValue(0)));
        setGraphicInspectorFilter(unsigned(d["testFilter"].intValue(0)));
        ruler_ = d["testRuler"].boolValue(true);
        skip_ = d["testSkip"].boolValue(false);
    }
    std::string nibName() const override { return "TestPane-6"; }
    // With testRuler false the name is empty, so the pane names no horizontal nib.
    std::string horizontalNibName() const override { return ruler_ ? "TestPane-Ruler" : std::string(); }
    void update() override {
        lastShown = inspectedGraphics().size();
        // Like every pane, update sets its controls' enabled state itself.
        for (kit::Control* c : subControlsForView(contentView())) c->setEnabled(true);
    }
    bool skipIfNotEnabled() const override { return skip_; }
    // How many graphics the latest update saw, not how many updates ran; 0 until the first one.
    std::size_t lastShown = 0;

private:
    bool ruler_ = true;
    bool skip_ = false;
};

inline fnd::Value paneDictionary(const std::string& name, fnd::Dictionary extra = {}) {
    fnd::Dictionary d{{"class", fnd::Value("ZDITestPane")},
                      {"identifier", fnd::Value("com.zorvworks.ZorvDravel." + name)},
                      {"label", fnd::Value(name)}};
    // Extra entries are written last, so one keyed "label" replaces the default label made from
    // the name.
    for (auto& [k, v] : extra) d[k] = v;
    return fnd::Value(std::move(d));
}

// Unlike in paneDictionary, the identifier is used exactly as given, with no prefix.
inline fnd::Value groupDictionary(const std::string& identifier, std::vector<fnd::Value> panes) {
    return fnd::dict({{"class", "ZDContainingInspector"},
                      {"identifier", identifier},
                      {"subInspectors", fnd::Value(fnd::Array(panes.begin(), panes.end()))}});
}

class PaneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ZIInspector::registerInspectorClass("ZDITestPane",
                                            [](const fnd::Value& d) { return std::make_shared<TestPane>(d); });
        // Each call builds a fresh view, so panes of the same nib never share buttons.
        auto body = [](ZDDisclosableInspector&) {
            auto v = std::make_unique<kit::View>(draw::Rect{0, 0, 296, 80});
            v->addSubview(std::make_unique<kit::Button>(draw::Rect{10, 10, 80, 24}, "One"));
            v->addSubview(std::make_unique<kit::Button>(draw::Rect{100, 10, 80, 24}, "Two"));
            return v;
        };
        ZDDisclosableInspector::registerNib("TestPane-6", body);
        ZDDisclosableInspector::registerNib("TestPane-Ruler", [](ZDDisclosableInspector&) {
            return std::make_unique<kit::View>(draw::Rect{0, 0, 120, 0});
        });
        // The standard defaults are shared by the whole process, so the key is cleared both here
        // and in TearDown to keep one test's setting out of the next.
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(AutoHideInspectorsKey);
        portfolio = std::make_shared<ZDPortfolio>();
        portfolio->setUndoManager(&undo);
        canvas = portfolio->addModelWithUndoManager(nullptr);
        layer = canvas->layers().front();
    }
    void TearDown() override {
        ZIInspector::unregisterInspectorClass("ZDITestPane");
        ZDDisclosableInspector::unregisterNib("TestPane-6");
        ZDDisclosableInspector::unregisterNib("TestPane-Ruler");
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(AutoHideInspectorsKey);
        // Set only if the test called useManualClock. Pending work is dropped so that callbacks
        // left by this test cannot run in a later one.
        if (clock) {
            fnd::RunLoop::main().removeAllPending();
            fnd::RunLoop::main().setClock(nullptr);
        }
    }
    // The main run loop on a manual clock from now on (the steady one again after the test).
    void useManualClock() {
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
    }
    // Runs the main loop over seconds of the manual clock, a frame at a time
    // (pane animations, their report 0.05 s after the end).
    void runFor(double seconds) {
        // Needs useManualClock first, since clock is null before it. Time moves in whole frames
        // and rounds up: 0.04 s takes three steps, advancing 0.05 s.
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            clock->advance(1.0 / 60);
            fnd::RunLoop::main().processPending();
        }
    }
    std::shared_ptr<fnd::ManualClock> clock;
    std::shared_ptr<ShapedGraphic> shape(bool locked = false) {
        auto g = std::make_shared<ShapedGraphic>();
        g->setBounds({0, 0, 20, 20}, nullptr);
        layer->addGraphic(g, nullptr);
        // Locked only after joining the layer, so the layer receives it unlocked.
        if (locked) g->setIsLocked(true, nullptr);
        return g;
    }
    std::shared_ptr<LineGraphic> line() {
        auto l = LineGraphic::lineWithPoints({{0, 0}, {30, 30}});
        layer->addGraphic(l, nullptr);
        return l;
    }
    // The canvas is added even when the list of graphics is empty.
    ZDShownObjectSet setOf(const std::vector<std::shared_ptr<Graphic>>& graphics) {
        ZDShownObjectSet s;
        s.addCanvas(canvas.get());
        s.addGraphics(graphics);
        return s;
    }
    // Null when the inspector at that index is not a TestPane; the group keeps ownership.
    static TestPane* pane(const ZDContainingInspector& g, std::size_t i) {
        return dynamic_cast<TestPane*>(g.inspectors().at(i).get());
    }

    // Declared before the portfolio, which is given its address, so it is destroyed after the
    // fixture's own references to the document objects are released.
    fnd::UndoManager undo;
    std::shared_ptr<ZDPortfolio> portfolio;
    std::shared_ptr<ZDModel> canvas;
    std::shared_ptr<ZDLayer> layer;
};

}  // namespace panetest
