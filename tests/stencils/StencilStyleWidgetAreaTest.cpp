// The browser's own style widget area: hidden until a host sets the browser
// up as an inspector, then below the panes holding the widget the
// application's factory makes; selections go to that widget while the area
// shows, to the Styles panel's updater while it is hidden.

#include <gtest/gtest.h>

#include "StencilTestSupport.h"
#include "kit/SplitView.h"
#include "kit/View.h"
#include "stencils/ZDFloatingStencilWindowController.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDStencilDetailController.h"

using namespace stenciltest;

namespace {

struct Calls {
    int widget = 0, updater = 0;
    std::size_t lastCount = 0;
    kit::View* area = nullptr;
    int made = 0, destroyed = 0;
};

class FakeWidget : public ZDIAllStencils::StyleWidget {
public:
    FakeWidget(Calls& calls, kit::View& area) : calls_(calls) {
        ++calls_.made;
        calls_.area = &area;
        area.addSubview(std::make_unique<kit::View>(draw::Rect{0, 0, 236, 110}));
    }
    ~FakeWidget() override { ++calls_.destroyed; }
    void updateGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, kit::Window*) override {
        ++calls_.widget;
        calls_.lastCount = graphics.size();
    }

private:
    Calls& calls_;
};

class StyleWidgetAreaTest : public StencilTest {
protected:
    void SetUp() override {
        StencilTest::SetUp();
        ZDIAllStencils::setStyleWidgetFactory(
            [this](kit::View& area) -> std::unique_ptr<ZDIAllStencils::StyleWidget> { return std::make_unique<FakeWidget>(calls, area); });
        ZDIAllStencils::setStyleWidgetUpdater([this](const std::vector<std::shared_ptr<Graphic>>& g, kit::Window*) {
            ++calls.updater;
            calls.lastCount = g.size();
        });
    }
    void TearDown() override {
        ZDIAllStencils::setStyleWidgetFactory(nullptr);
        ZDIAllStencils::setStyleWidgetUpdater(nullptr);
        StencilTest::TearDown();
    }
    Calls calls;
};

TEST_F(StyleWidgetAreaTest, HiddenUntilSetUpAsInspectorThenBelowThePanes) {
    struct Case {
        const char* host;
        bool setUp, asInspector, shown;
    } cases[] = {{"popover", false, false, false}, {"embedded tab area", true, false, false}, {"floating window", true, true, true}};
    for (const Case& c : cases) {
        calls = {};
        ZDIAllStencils browser;
        kit::View* area = browser.styleWidgetView();
        ASSERT_NE(area, nullptr) << c.host;
        if (c.setUp) browser.setupAsInspector(c.asInspector);
        EXPECT_EQ(browser.isStyleWidgetAreaShown(), c.shown) << c.host;
        EXPECT_EQ(browser.styleWidget() != nullptr, c.shown) << c.host;
        EXPECT_EQ(calls.made, c.shown ? 1 : 0) << c.host;
        if (!c.shown) continue;
        EXPECT_EQ(calls.area, area);
        // The area along the bottom, the split view above it, the widget centred in it.
        const draw::Rect a = area->frame(), split = browser.splitView()->frame();
        EXPECT_EQ(a.origin.y, 0);
        EXPECT_EQ(a.size.height, ZDIAllStencils::StyleWidgetAreaHeight);
        EXPECT_EQ(split.origin.y, a.maxY());
        ASSERT_EQ(area->subviews().size(), 1u);
        EXPECT_NEAR(area->subviews()[0]->frame().midX(), a.size.width / 2, 1);
        // Set up again: still one widget.
        browser.setupAsInspector(true);
        EXPECT_EQ(calls.made, 1);
    }
}

TEST_F(StyleWidgetAreaTest, SelectionsGoToTheAreasWidgetWhileItShowsElseToTheUpdater) {
    auto a = writeStencil(root / "Arrows.dvstencil", {{"One", shapes(3)}});
    ZDIAllStencils browser;
    browser.view();
    browser.detailController().setWidth(320);
    browser.showStencil(a);
    ASSERT_TRUE(runUntil([&] { return !browser.detailController().isLoading(); }));
    browser.detailController().selectGraphicAt(2, 1);
    ASSERT_EQ(browser.detailController().selectedGraphics().size(), 1u);
    // Hidden area: the updater hears it.
    const int before = calls.updater;
    browser.stencilSelectionDidChange();
    EXPECT_EQ(calls.updater, before + 1);
    EXPECT_EQ(calls.widget, 0);
    EXPECT_EQ(calls.lastCount, 1u);
    // Shown: the widget, not the updater.
    browser.setupAsInspector(true);
    const int updaterNow = calls.updater, widgetNow = calls.widget;
    browser.stencilSelectionDidChange();
    EXPECT_EQ(calls.widget, widgetNow + 1);
    EXPECT_EQ(calls.updater, updaterNow);
    EXPECT_EQ(calls.lastCount, 1u);
}

TEST_F(StyleWidgetAreaTest, TheWidgetGoesBeforeItsViewWhicheverIsReleasedFirst) {
    {
        // The host releases the view first.
        ZDIAllStencils browser;
        std::unique_ptr<kit::View> view = browser.takeView();
        browser.setupAsInspector(true);
        ASSERT_EQ(calls.made, 1);
        view.reset();
        EXPECT_EQ(calls.destroyed, 1);
        EXPECT_EQ(browser.styleWidget(), nullptr);
        browser.stencilSelectionDidChange();  // no area, no widget: the updater
    }
    {
        // The browser goes first; the view lives on in its host.
        std::unique_ptr<kit::View> view;
        {
            ZDIAllStencils browser;
            view = browser.takeView();
            browser.setupAsInspector(true);
        }
        EXPECT_EQ(calls.destroyed, 2);
        EXPECT_TRUE(view);
    }
}

TEST_F(StyleWidgetAreaTest, FloatingStencilWindowsShowTheArea) {
    ZDFloatingStencilWindowController window;
    ASSERT_NE(window.stencilBrowser(), nullptr);
    EXPECT_TRUE(window.stencilBrowser()->isStyleWidgetAreaShown());
    EXPECT_NE(window.stencilBrowser()->styleWidget(), nullptr);
}

}  // namespace
