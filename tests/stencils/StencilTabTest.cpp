/*
 * Checks how a stencil tab gets its identifier and configuration, and how a floating window gets
 * its title and hands its state to another window. The first test calls static functions on
 * made-up paths; the window test uses the scratch folder and application set up by the fixture.
 */
#include <gtest/gtest.h>

#include "StencilTestSupport.h"
#include "kit/Window.h"
#include "stencils/ZDFloatingStencilWindowController.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDIStencil.h"
#include "stencils/ZDStencilDetailController.h"

using namespace stenciltest;

namespace {

TEST(StencilTab, IdentifiersEncodeTheNameAndStayFree) {
    // Letters and the slash become percent escapes of their bytes, while spaces and tabs stay as
    // they are. "M" gives %4D, and "é" gives two escapes for its two UTF-8 bytes.
    EXPECT_EQ(ZDIStencil::encodedName("My Shapes"), "%4D%79 %53%68%61%70%65%73");
    EXPECT_EQ(ZDIStencil::encodedName("a/b\tc"), "%61%2F%62\t%63");
    EXPECT_EQ(ZDIStencil::encodedName("é"), "%C3%A9");
    const std::string base = std::string(ZDIStencil::StencilInspectorIdentifier) + ".%4D%79 %53%68%61%70%65%73";
    struct Case {
        // Suffixes start at 2 and the first free one is taken: with the base and ".2" in use, the
        // result ends in ".3".
        std::vector<std::string> inUse;
        std::string expected;
    } cases[] = {{{}, base}, {{base}, base + ".2"}, {{base, base + ".2"}, base + ".3"}};
    for (const Case& c : cases)
        EXPECT_EQ(ZDIStencil::identifierForStencils({"/s/My Shapes.dvstencil"}, c.inUse), c.expected);
    EXPECT_EQ(ZDIStencil::identifierForStencils({}, {}), ZDIStencil::StencilInspectorIdentifier);
    const fnd::Value c = ZDIStencil::configurationForStencils({"/s/My Shapes.dvstencil"}, {});
    EXPECT_EQ(c["filterString"].stringValue(), "");
    EXPECT_EQ(c["tabImage"].stringValue(), "TabStencils");
    EXPECT_EQ(ZDIStencil::stencilsOfConfiguration(c), std::vector<std::string>{"/s/My Shapes.dvstencil"});
}

class FloatingWindowTest : public StencilTest {};

TEST_F(FloatingWindowTest, TitlesAndWindowStatesComeBack) {
    auto a = writeStencil(root / "Arrows.dvstencil", {{"One", shapes(2)}});
    ZDFloatingStencilWindowController browser;
    EXPECT_EQ(browser.windowTitle(), "Stencils");
    browser.window()->setFrame({120, 100, 620, 480}, false);
    browser.stencilBrowser()->setFilterString("arr");
    // Captured after the frame and filter are set, so both must reappear in the second window.
    const fnd::Value c = browser.configuration();
    ZDFloatingStencilWindowController again;
    again.loadConfiguration(c);
    EXPECT_EQ(again.window()->frame(), (draw::Rect{120, 100, 620, 480}));
    EXPECT_EQ(again.stencilBrowser()->detailController().filterString(), "arr");
    ZDFloatingStencilWindowController one(a);
    EXPECT_EQ(one.windowTitle(), "Stencils: Arrows");
    EXPECT_TRUE(one.stencilBrowser()->isNavigationCollapsed());
}

}  // namespace
