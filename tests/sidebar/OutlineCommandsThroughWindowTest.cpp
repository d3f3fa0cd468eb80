// The canvas view's outline commands go to the canvas sidebar of the view's
// own window, which the window handed the view: here a view of its own, in a
// window of its own, with a fake document window and sidebar.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "sidebar/ZDOutlineCommands.h"
#include "support/FakeDocumentWindow.h"

namespace {

TEST(OutlineCommandsThroughWindow, TheCanvasViewHandsEachCommandToItsWindowsSidebar) {
    kit::Application::shared();
    std::vector<std::string> forwarded;
    installOutlineModeCommands([&](kit::Selector action) { forwarded.push_back(action.name()); });
    // Every command is handed on for the windows to send to their canvas view.
    for (const ZDOutlineCommand& c : outlineCommands())
        EXPECT_NE(std::find(forwarded.begin(), forwarded.end(), c.action), forwarded.end()) << c.action;
    EXPECT_NE(std::find(forwarded.begin(), forwarded.end(), "newItemBeforeSelection:"), forwarded.end());

    ZDPortfolio portfolio;
    portfolio.addModelAtIndex(0, nullptr);
    FakeDocumentWindow host;
    host.model.setPortfolio(&portfolio);
    host.model.setCurrentModel(portfolio.models()[0]);
    auto* scroll = host.window()->contentView()->addSubview(std::make_unique<ZoomScrollView>(draw::Rect{0, 0, 600, 400}));
    auto owned = std::make_unique<GraphicView>();
    GraphicView* gv = owned.get();
    scroll->setDocumentView(std::move(owned));
    gv->setViewModel(&host.model);
    gv->setDocumentWindow(&host, nullptr);

    struct Case {
        const char* action;
        const char* call;
    };
    const Case cases[] = {
        {"addChildren:", "addChildren"},       {"addSiblings:", "addSiblings"},
        {"addParents:", "addParents"},         {"addSpouses:", "addSpouses"},
        {"addAunts:", "addAunts"},             {"newItem:", "newItem"},
        {"newItemBeforeSelection:", "newItemBeforeSelection"},
        {"indentTopics:", "insertTabAndEdit"}, {"outdentTopics:", "insertBacktabAndEdit"},
    };
    for (const Case& c : cases) {
        host.sidebar.calls.clear();
        host.sidebar.validated.clear();
        kit::MenuItem item(c.action, kit::Selector(c.action));
        ASSERT_TRUE(gv->respondsTo(item.action())) << c.action;
        // The sidebar's answer is the item's.
        host.sidebar.commandsValid = false;
        EXPECT_FALSE(gv->validateMenuItem(item)) << c.action;
        host.sidebar.commandsValid = true;
        EXPECT_TRUE(gv->validateMenuItem(item)) << c.action;
        EXPECT_EQ(host.sidebar.validated, (std::vector<std::string>{c.action, c.action})) << c.action;
        gv->perform(kit::Selector(c.action), nullptr);
        EXPECT_EQ(host.sidebar.calls, std::vector<std::string>{c.call}) << c.action;
    }

    // A window without a sidebar, or a view out of its window: the commands
    // are off and ask nothing.
    host.hasSidebar = false;
    host.sidebar.calls.clear();
    host.sidebar.validated.clear();
    kit::MenuItem item("Add Child", kit::Selector("addChildren:"));
    EXPECT_FALSE(gv->validateMenuItem(item));
    gv->perform(kit::Selector("addChildren:"), nullptr);
    host.hasSidebar = true;
    gv->setDocumentWindow(nullptr, nullptr);
    EXPECT_FALSE(gv->validateMenuItem(item));
    gv->perform(kit::Selector("addChildren:"), nullptr);
    EXPECT_TRUE(host.sidebar.calls.empty());
    EXPECT_TRUE(host.sidebar.validated.empty());
}

}  // namespace
