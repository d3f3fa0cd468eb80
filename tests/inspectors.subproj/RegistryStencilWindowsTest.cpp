// The registry's floating stencil windows are made by the maker it is
// handed: it places, shows and lists them, forgets one the user closes, and
// makes none without a maker.

#include "InspectorTestSupport.h"
#include "support/FakeStencilWindows.h"

using namespace inspectortest;

namespace {

TEST_F(RegistryTest, StencilWindowsAreMadeByTheHandedMakerAndForgottenWhenTheUserClosesThem) {
    FakeStencilWindows maker;
    registry->setStencilWindows(&maker);
    registry->restoreWorkspace();

    // A stencil in the workspace and one outside it: placed, collapsed as
    // asked and shown; only the first is listed.
    ZDFloatingStencilWindow* listed = registry->addFloatingStencil("/stencils/Arrows.dvstencil", {200, 700}, true, true);
    ZDFloatingStencilWindow* aside = registry->addFloatingStencil("/stencils/Network.dvstencil", {400, 600}, false, false);
    ASSERT_EQ(maker.made.size(), 2u);
    EXPECT_EQ(listed, maker.made[0].get());
    EXPECT_EQ(aside, maker.made[1].get());
    const struct {
        const char* path;
        draw::Point at;
        bool collapsed;
    } expected[] = {{"/stencils/Arrows.dvstencil", {200, 700}, true}, {"/stencils/Network.dvstencil", {400, 600}, false}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].path);
        const FakeFloatingStencilWindow& w = *maker.made[i];
        EXPECT_EQ(w.path, expected[i].path);
        ASSERT_EQ(w.placedBelow.size(), 1u);
        EXPECT_EQ(w.placedBelow[0], expected[i].at);
        EXPECT_EQ(w.collapsed, expected[i].collapsed);
        EXPECT_TRUE(w.visible);
        EXPECT_TRUE(w.closed) << "a stencil's window is forgotten when the user closes it";
    }
    ASSERT_EQ(registry->floatingStencilWindows().size(), 1u);
    EXPECT_EQ(registry->floatingStencilWindows()[0].get(), listed);
    EXPECT_TRUE(registry->hasVisibleFloatingStencilWindows());

    // The browser of every stencil: made once, and kept when the user closes it.
    ZDFloatingStencilWindow* browser = registry->openStencilBrowserWindowAtPoint({50, 800});
    ASSERT_EQ(maker.made.size(), 3u);
    EXPECT_EQ(browser, maker.made[2].get());
    EXPECT_TRUE(maker.made[2]->path.empty());
    EXPECT_FALSE(maker.made[2]->closed);
    EXPECT_TRUE(registry->isMainStencilWindowOpen());
    EXPECT_EQ(registry->openStencilBrowserWindowAtPoint({60, 700}), browser);
    EXPECT_EQ(maker.made.size(), 3u);

    // The user closes the listed window: the registry lets it go.
    std::weak_ptr<FakeFloatingStencilWindow> gone = maker.made[0];
    maker.made[0]->closeByTheUser();
    maker.made.erase(maker.made.begin());
    EXPECT_TRUE(registry->floatingStencilWindows().empty());
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(registry->hasVisibleFloatingStencilWindows());
    EXPECT_EQ(registry->stencilBrowserWindow(), browser);
}

TEST_F(RegistryTest, WithoutAMakerNoStencilWindowIsMade) {
    registry->setStencilWindows(nullptr);
    registry->restoreWorkspace();
    EXPECT_EQ(registry->addFloatingStencil("/stencils/Arrows.dvstencil", {200, 700}, true, true), nullptr);
    EXPECT_EQ(registry->openStencilBrowserWindowAtPoint({50, 800}), nullptr);
    EXPECT_TRUE(registry->floatingStencilWindows().empty());
    EXPECT_FALSE(registry->isMainStencilWindowOpen());
    registry->toggleFloatingStencilWindows();
    EXPECT_FALSE(registry->hasVisibleFloatingStencilWindows());
}

}  // namespace
