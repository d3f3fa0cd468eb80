#pragma once
// Fixtures of the document-window tests: a document with canvases answering
// what the window reads of it, a manual run-loop clock, and a window
// controller made from the storyboard factory and attached to the document.

#include <gtest/gtest.h>
#include <unistd.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/core/ZDWindowDocument.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Window.h"
#include "foundation/NotificationCenter.h"
#include "tests/support/NoticeCounter.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "ZorvInspector/ZIWorkspace.h"
#include "kit/Application.h"
#include "kit/Document.h"
#include "kit/Storyboard.h"

namespace controltest {

class TestDocument : public kit::Document, public ZDWindowDocument {
public:
    explicit TestDocument(int canvases = 1) {
        portfolio.setUndoManager(undoManager());
        for (int i = 0; i < canvases; ++i) {
            auto m = portfolio.addModelAtIndex(static_cast<std::size_t>(i), nullptr);
            m->setSheetTitle("Canvas " + std::to_string(i + 1), nullptr);
        }
        // Drops whatever the set-up recorded, so a test starts with nothing to undo.
        undoManager()->removeAllActions();
    }
    // The interface asks for a changeable portfolio from a const method, hence the cast.
    ZDPortfolio* windowPortfolio() const override { return const_cast<ZDPortfolio*>(&portfolio); }
    // This is the first canvas, or null when there is none; it does not follow the window's
    // paging. Tests therefore start on canvas 0.
    std::shared_ptr<ZDModel> windowCurrentModel() const override {
        return portfolio.models().empty() ? nullptr : portfolio.models().front();
    }
    fnd::Value windowInfo() const override { return info; }
    void setWindowInfo(const fnd::Value& v) override { info = v; }
    bool windowReadOnly() const override { return readOnly; }
    bool windowIsPalette() const override { return palette; }
    bool windowIsTemplate() const override { return isTemplate; }
    fnd::Result<std::string> dataOfType(const std::string&) override { return std::string("document contents"); }

    // An index past the end throws std::out_of_range. Indexes shift when canvases are added or
    // removed, so keep the pointer to follow one canvas.
    ZDModel* canvas(std::size_t i) const { return portfolio.models().at(i).get(); }

    ZDPortfolio portfolio;
    fnd::Value info;
    bool readOnly = false;
    bool palette = false;
    bool isTemplate = false;
};

// A tabbed inspector's configuration with one tab, "Object", holding the
// panes given as (class, identifier) in that order.
inline fnd::Value objectTabConfiguration(std::initializer_list<std::pair<const char*, const char*>> panes) {
    fnd::Array list;
    for (const auto& [cls, id] : panes) list.push_back(fnd::dict({{"class", cls}, {"identifier", id}}));
    return fnd::dict({{"class", "ZDTabbedInspector"},
                      {"tabs", fnd::Array{fnd::dict({{"class", "ZDContainingInspector"},
                                                     {"identifier", "Object"},
                                                     {"subInspectors", list}})}}});
}

// The window's sidebar loaded with objectTabConfiguration(panes): the group
// of its "Object" tab, or none when the sidebar has no tabbed inspector.
inline ZDContainingInspector* loadObjectPanes(DravelWindowController& wc,
                                              std::initializer_list<std::pair<const char*, const char*>> panes) {
    ZDTabbedInspector* tabbed = wc.inspectorViewController()->loadedTabbedInspector();
    if (!tabbed) return nullptr;
    tabbed->loadConfiguration(objectTabConfiguration(panes), true);
    return tabbed->groupWithIdentifier("Object");
}

// The box is 50 by 40 with its origin at x, y. The null undo managers keep it from adding an undo
// step of its own.
inline std::shared_ptr<Graphic> addBox(ZDModel* canvas, double x, double y, const std::string& text = {}) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, 50, 40});
    if (!text.empty() && g->textArea()) g->textArea()->setTextContents(text, nullptr);
    canvas->addGraphic(g, nullptr);
    return g;
}

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
        app = &kit::Application::shared();
        DravelWindowController::registerStoryboardController();
        DravelWindowController::setScreenFramesForTesting({});
        DravelWindowController::setScriptCommandRunning(false);
        // The inspector workspace stays in this test's own defaults.
        ZIWorkspace::setUserDefaults(&workspaceDefaults);
    }
    void TearDown() override {
        if (doc) doc->close();
        doc.reset();
        fnd::RunLoop::main().removeAllPending();
        ZIWorkspace::setUserDefaults(nullptr);
    }
    fnd::UserDefaults workspaceDefaults{""};
    // A document of n canvases with its window controller attached.
    DravelWindowController* open(int canvases = 1, fnd::Value info = {}, bool readOnly = false) {
        doc = std::make_shared<TestDocument>(canvases);
        doc->info = std::move(info);
        doc->readOnly = readOnly;
        return attach();
    }
    // A document of one canvas with its window shown, key and active as the
    // window system makes it (for tests on the real loop).
    DravelWindowController* openShownAndActive() {
        DravelWindowController* wc = open(1);
        wc->showWindow(nullptr);
        wc->window()->makeKeyAndOrderFront(nullptr);
        kit::testing::activateFromWindowSystem(*wc->window());
        return wc;
    }
    DravelWindowController* attach() {
        auto wc = kit::Storyboard::instantiate<DravelWindowController>(DravelWindowController::StoryboardName,
                                                                       DravelWindowController::StoryboardIdentifier);
        EXPECT_NE(wc, nullptr);
        DravelWindowController* raw = wc.get();
        doc->addWindowController(std::move(wc));
        return raw;
    }
    // Runs what waits for the next display (and what that queues in turn).
    void display() {
        for (int i = 0; i < 4 && fnd::RunLoop::main().hasBeforeDisplayBlocks(); ++i)
            fnd::RunLoop::main().runBeforeDisplayBlocks();
    }

    std::shared_ptr<fnd::ManualClock> clock;
    kit::Application* app = nullptr;
    std::shared_ptr<TestDocument> doc;
};

// For tests that run the application's real event loop: the run loop keeps
// real time, and an alarm ends a test that hangs after 30 seconds.
class RealLoopControlTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(30);
    }
    void TearDown() override {
        ::alarm(0);
        ControlTest::TearDown();
    }
};

// Counts the notifications of one name (optionally from one sender).
using NotificationCounter = ::NoticeCounter;

}  // namespace controltest
