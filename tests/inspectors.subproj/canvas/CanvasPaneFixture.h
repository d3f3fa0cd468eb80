#pragma once
// A document with canvases, and one pane of the canvas or document tab made
// through the registered classes in a group that inspects those canvases.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "foundation/Value.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "kit/Application.h"

namespace canvaspanetest {

// A document that keeps print information, as the program's documents do.
class PrintingDocument : public GraphDocument {
public:
    kit::PrintInfo* documentPrintInfo() override { return &info; }
    kit::PrintInfo info;
};

class CanvasPaneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
        app = &kit::Application::shared();
        registerInspectorPanes();
        doc = std::make_shared<PrintingDocument>();
        portfolio = doc->portfolio();
        for (int i = 0; i < 2; ++i) canvases.push_back(portfolio->addModelAtIndex(std::size_t(i), nullptr).get());
        undo()->removeAllActions();
    }
    void TearDown() override {
        group.reset();
        fnd::RunLoop::main().removeAllPending();
    }
    fnd::UndoManager* undo() const { return doc->undoManager(); }
    // Closes the step the last action made, as the end of an event does.
    void endStep() { undo()->endAutomaticGroupIfOpen(); }

    template <class Pane>
    Pane* makePane(const std::string& className, const std::string& name, const std::string& groupName) {
        fnd::Value pane = fnd::dict({{"class", className}, {"identifier", "com.zorvworks.ZorvDravel." + name}});
        fnd::Value g = fnd::dict({{"class", "ZDContainingInspector"},
                                  {"identifier", "com.zorvworks.ZorvDravel.inspectorGroup." + groupName},
                                  {"subInspectors", fnd::Value(fnd::Array{pane})}});
        group = ZDContainingInspector::fromDictionary(g);
        EXPECT_TRUE(group);
        if (!group || group->inspectors().empty()) return nullptr;
        return dynamic_cast<Pane*>(group->inspectors().front().get());
    }
    // Inspects the canvases (the first one current) of the document.
    void inspect(std::vector<ZDModel*> models) {
        ZDShownObjectSet s;
        for (ZDModel* m : models) s.addCanvas(m);
        s.addDocument(static_cast<kit::Document*>(doc.get()));
        group->inspectObjects(s);
    }
    void inspect() { inspect(canvases); }

    std::shared_ptr<fnd::ManualClock> clock;
    kit::Application* app = nullptr;
    std::shared_ptr<PrintingDocument> doc;
    std::shared_ptr<ZDPortfolio> portfolio;
    std::vector<ZDModel*> canvases;
    std::unique_ptr<ZDContainingInspector> group;
};

}  // namespace canvaspanetest
