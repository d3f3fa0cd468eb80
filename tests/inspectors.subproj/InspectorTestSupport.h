#pragma once
// A registry of its own per test, over the shipped configuration lists, with
// the workspaces in the test's own defaults and a fixed screen.
#include <gtest/gtest.h>

#include <memory>

#include "ZorvAppKit/ZAWindowCascade.h"
#include "ZorvInspector/ZIWorkspace.h"
#include "foundation/Bundle.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "kit/Application.h"
#include "kit/ColorPanel.h"
#include "kit/FontManager.h"
#include "kit/Window.h"
#include "stencils/ZDFloatingStencilWindowController.h"

namespace inspectortest {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
        app = &kit::Application::shared();
        fnd::Bundle::setMainBundlePath(ZD_SOURCE_DIR);
        ZIWorkspace::setUserDefaults(&defaults);
        registry = std::make_unique<ZDInspectorRegistry>();
        registry->setStencilWindows(&stencilWindows);
    }
    void TearDown() override {
        registry->removeAllFloatingWindows();
        registry.reset();
        kit::FontManager::shared().resetForTesting();
        if (kit::ColorPanel::sharedColorPanelExists()) kit::ColorPanel::shared().resetForTesting();
        ZIWorkspace::setUserDefaults(nullptr);
        fnd::Bundle::setMainBundlePath("");
        fnd::RunLoop::main().removeAllPending();
    }
    // The windows of the controllers that are on screen.
    std::size_t visibleControllers() const {
        std::size_t n = 0;
        for (const auto& c : registry->controllers()) n += c->isVisible();
        return n;
    }
    static draw::Point topLeft(const draw::Rect& r) { return {r.origin.x, r.origin.y + r.size.height}; }

    std::shared_ptr<fnd::ManualClock> clock;
    kit::Application* app = nullptr;
    fnd::UserDefaults defaults{""};
    // The floating stencil windows the registries make (as the application hands them).
    ZDFloatingStencilWindows stencilWindows;
    std::unique_ptr<ZDInspectorRegistry> registry;
};

}  // namespace inspectortest
