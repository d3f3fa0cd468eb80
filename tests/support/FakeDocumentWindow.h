#pragma once
// A document window for tests of the folders below the window: a view model
// and a kit window of its own, the fake tool modes and canvas sidebar, and
// a record of the services asked.

#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "support/FakeCanvasSidebar.h"
#include "support/FakeToolModes.h"

class FakeDocumentWindow : public ZDDocumentWindow {
public:
    FakeDocumentWindow() : window_(std::make_unique<kit::Window>(draw::Rect{100, 100, 600, 400})) {}

    std::shared_ptr<FakeToolModes> modes = std::make_shared<FakeToolModes>();
    DravelViewModel model{modes};
    FakeCanvasSidebar sidebar;
    bool hasSidebar = true;
    GraphicView* canvasView = nullptr;
    bool presenting = false;
    fnd::UndoManager* undo = nullptr;
    std::vector<std::string> calls;
    std::vector<Graphic*> linksFollowed;
    kit::View* keyView = nullptr;  // the last key view set

    DravelViewModel* viewModel() const override { return const_cast<DravelViewModel*>(&model); }
    ZDModel* currentModel() const override { return model.currentModel().get(); }
    ZDPortfolio* portfolio() const override { return model.portfolio(); }
    fnd::UndoManager* undoManager() const override { return undo; }
    kit::Window* window() override { return window_.get(); }
    GraphicView* graphicView() const override { return canvasView; }
    // The view model's tool modes: the fake ones unless a test handed it others.
    ZDToolModes* modeController() const override { return model.modeController().get(); }
    ZDCanvasSidebar* canvasController() const override {
        if (hasSidebar && shownSidebar) return shownSidebar;
        return hasSidebar ? const_cast<FakeCanvasSidebar*>(&sidebar) : nullptr;
    }
    bool presentationMode() const override { return presenting; }
    void closePopover() override { calls.push_back("closePopover"); }
    void setCurrentCursor() override { calls.push_back("setCurrentCursor"); }
    void mouseMoved(const kit::Event&) override { calls.push_back("mouseMoved"); }
    void updateInspectorSidebar() override { calls.push_back("updateInspectorSidebar"); }
    ZDInspectorViewController* inspectorViewController() const override { return nullptr; }
    void setLastKeyView(kit::View* view) override { keyView = view; }
    // As the window does: the last key view set takes the keyboard.
    void resetLastKeyView() override {
        calls.push_back("resetLastKeyView");
        if (keyView) window_->makeFirstResponder(keyView);
    }
    void performLinkOfGraphic(Graphic* graphic) override { linksFollowed.push_back(graphic); }
    bool styleOnPasteboard = false;  // the window's answer to pasteStyleEnabled
    bool pasteStyleEnabled() const override { return styleOnPasteboard; }
    FontHelper& fontHelper() const override { std::abort(); }  // no test of the canvas asks for fonts
    std::shared_ptr<ZDScriptingEnvironment> scriptingEnvironment() const override { return nullptr; }

    // ---- what the canvas view asks of its window
    ZFPreference* defuzz = nullptr;
    kit::View* lastKeyView() const override { return keyView; }
    ZFPreference* defuzzPreference() const override { return defuzz; }

    // ---- used by the canvas sidebar's tests: the canvases shown, in order
    std::vector<ZDModel*> displayed;
    void displayModel(ZDModel* m) override {
        displayed.push_back(m);
        if (!m || m == currentModel() || !model.portfolio()) return;
        for (const auto& owned : model.portfolio()->models())
            if (owned.get() == m) model.setCurrentModel(owned);
    }
    void switchModelsIfNeeded() override { calls.push_back("switchModelsIfNeeded"); }

    // ---- used by the inspector panes
    std::shared_ptr<LayoutManager> layoutManager;
    std::shared_ptr<LayoutManager> currentLayoutManager() const override { return layoutManager; }

    // ---- used by the inspector registry: the fake shows itself
    ZDTabbedInspector* sidebarTabs = nullptr;
    void addInspectedObjects(ZDShownObjectSet& objects) override {
        calls.push_back("addInspectedObjects");
        objects.addResponder(this);
    }
    ZDTabbedInspector* loadedTabbedInspector() const override { return sidebarTabs; }

    // ---- used by the sidebar's tests: a real canvas sidebar shown in the
    // window, answered instead of the fake one (non-owning)
    ZDCanvasSidebar* shownSidebar = nullptr;

private:
    std::unique_ptr<kit::Window> window_;
};
