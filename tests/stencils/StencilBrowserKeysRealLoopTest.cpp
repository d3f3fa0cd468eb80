// Keys typed into the stencil browser on the real event loop and clock, in
// each of its hosts (a window's sidebar, the popover, the floating window):
// what the source list or the detail pane does not use goes up the window's
// chain once and never back down into the browser. An alarm bounds a run
// that spins.
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "StencilTestSupport.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "kit/Event.h"
#include "kit/Popover.h"
#include "kit/Window.h"
#include "stencils/ZDFloatingStencilWindowController.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDStencilDetailView.h"
#include "stencils/ZDStencilLibrary.h"
#include "stencils/ZDStencilNavigationController.h"
#include "stencils/ZDStencilSourceListView.h"
#include "support/RealLoopSteps.h"

using namespace stenciltest;

namespace {

// The floating stencil windows, made as the application has them made.
ZDFloatingStencilWindows stencilWindows;

// Stands at the end of a window's chain and counts what reaches it.
struct ChainEnd : kit::Responder {
    // Does not call the base, so a key that arrives is counted and goes no further.
    void keyDown(const kit::Event&) override { ++keys; }
    void cancelOperation(kit::Object*) { ++cancels; }
    // cancelOperation overrides nothing and is found by name through this table. The base
    // responder's table is passed in as the parent, so the inherited actions still resolve.
    const kit::ActionTable& actionTable() const override {
        static const kit::ActionTable t = kit::ActionTable::of<ChainEnd>(
            kit::Responder::actionTable(), {{"cancelOperation:", &ChainEnd::cancelOperation}});
        return t;
    }
    int keys = 0, cancels = 0;
};

class StencilBrowserKeysRealLoop : public StencilTest {
protected:
    void SetUp() override {
        StencilTest::SetUp();
        // The main run loop is shared by the process. Setting the clock after the base SetUp makes
        // this one the clock in force, whatever the base chose.
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(30);
        fs::create_directories(root / "Stencils" / "Network");
        writeStencil(root / "Stencils" / "Arrows.dvstencil", {{"Arrows", {{"Left"}, {"Right"}}}});
        writeStencil(root / "Stencils" / "Network" / "Racks.dvstencil", {{"Racks", {{"Server"}}}});
        ZDStencilLibrary::setStencilFolders({(root / "Stencils").string()});
    }
    void TearDown() override {
        // Floating windows belong to the registry and outlive the test body, so they are closed
        // here, before the stencil folders are reset. The alarm is cancelled afterwards, or it
        // would kill a later test in the same process.
        ZDInspectorRegistry::inspectorRegistryForMainWindow()->removeAllFloatingWindows();
        ZDStencilLibrary::setStencilFolders({});
        ::alarm(0);
        StencilTest::TearDown();
    }

    // Where the browser shows; show() (again) puts it on screen.
    struct Host {
        const char* name;
        std::function<void()> show;
        // Asked again in each step rather than stored, because the popover's window can go away
        // when Escape closes it between two steps.
        std::function<kit::Window*()> window;
        std::function<ZDIAllStencils*()> browser;
        // Whether Escape closed the host (a popover); none: Escape goes up the chain.
        std::function<bool()> closedByEscape = nullptr;
    };

    // The keys, to each view of the browser that takes them, in one host:
    // the steps that type them and check what came of each.
    void typeInto(Host& host, std::vector<testsupport::RealLoopSteps::Step>& steps) {
        // Three focus targets times three keys give 9 pairs of steps, so 18 steps for each host.
        // The steps hold the host by reference and run later, so the host must live until the loop
        // has ended. The loop's own variables are captured by copy because they are gone by then.
        const std::string down = kit::utf8FromCodePoint(kit::FunctionKey::DownArrow);
        enum Focus { List, Detail, Browser };
        for (Focus focus : {List, Detail, Browser})
            for (const std::string& key : {down, std::string("a"), std::string("\x1b")}) {
                const bool arrow = key == down;
                const std::string what = std::string(host.name) + ", " +
                                         (focus == List ? "source list" : focus == Detail ? "detail pane" : "browser") +
                                         ", key " + (arrow ? std::string("Down") : key == "a" ? key : "Escape");
                // The typing half of a pair. The key is posted to the application's queue and not
                // handled in this call, which is why the checks have to wait for the next step.
                steps.push_back([&, focus, key] {
                    host.show();
                    kit::Window* w = host.window();
                    ZDIAllStencils* b = host.browser();
                    ASSERT_TRUE(w && b);
                    // The end of the window's chain.
                    kit::Responder* last = w;
                    while (last->nextResponder() && last->nextResponder() != &end) last = last->nextResponder();
                    // The walk above also stops at a responder that already points to the end.
                    // Without that, it would step onto the end itself and link it to itself, and a
                    // key passed up the chain could then circle forever.
                    last->setNextResponder(&end);
                    // A known starting row: from row 0, one Down must give row 1 in the check.
                    b->navigationController().selectRows({0});
                    kit::Responder* r = focus == List     ? static_cast<kit::Responder*>(b->sourceListView())
                                        : focus == Detail ? static_cast<kit::Responder*>(b->detailView())
                                                          : static_cast<kit::Responder*>(b->view());
                    ASSERT_TRUE(w->makeFirstResponder(r));
                    // The counts only ever grow over the whole run, so they are noted just before
                    // the key is posted and the checks compare against them.
                    keys = end.keys;
                    cancels = end.cancels;
                    kit::Application::shared().postEvent(kit::Event::key(kit::EventType::KeyDown, key, key, 0, 0, false, w));
                });
                steps.push_back([&, focus, key, arrow, what] {
                    SCOPED_TRACE(what);
                    // Counted before the first assertion, so a check that fails early is still
                    // counted as having run.
                    ++checked;
                    ZDIAllStencils* b = host.browser();
                    ASSERT_TRUE(b);
                    const auto& selected = b->navigationController().selectedRows();
                    const long row = selected.empty() ? -1 : selected.back();
                    if (arrow) {
                        EXPECT_EQ(end.keys, keys) << "the browser used the arrow";
                        // With the browser's own view focused, the arrow is still expected to move
                        // the source list. In the detail pane it only has to be used up, so the
                        // row is not looked at.
                        if (focus != Detail) {
                            EXPECT_EQ(row, 1) << "the arrow moved the source list's selection";
                        }
                    } else if (key == "a") {
                        // Exactly one more: no change would mean the letter was swallowed, and two
                        // would mean it came round again.
                        EXPECT_EQ(end.keys, keys + 1) << "the letter went up the chain once";
                    } else if (host.closedByEscape) {
                        // A popover uses Escape to close itself, so the cancel count must stay as
                        // it was. The other hosts leave closedByEscape unset and take the branch
                        // below.
                        EXPECT_TRUE(host.closedByEscape()) << "Escape closed the popover";
                        EXPECT_EQ(end.cancels, cancels) << "and went no further";
                    } else {
                        EXPECT_EQ(end.cancels, cancels + 1) << "Escape went up the chain once";
                    }
                    // The chain leaves this test's responder behind.
                    if (kit::Window* w = host.window())
                        for (kit::Responder* r = w; r; r = r->nextResponder())
                            if (r->nextResponder() == &end) {
                                // Cuts the link the typing step made, so that a window does not
                                // keep pointing at a member of this fixture. The next typing step
                                // links it again.
                                r->setNextResponder(nullptr);
                                break;
                            }
                });
            }
    }

    // A member rather than a local, so it outlives the windows declared in the test body.
    ChainEnd end;
    // The first two are the counts noted before each key; checked is the number of checking steps
    // that ran.
    int keys = 0, cancels = 0, checked = 0;
};

TEST_F(StencilBrowserKeysRealLoop, KeysTheBrowserDoesNotUseGoUpOnceInEachHost) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    std::vector<testsupport::RealLoopSteps::Step> steps;
    // In a window's sidebar, as the canvas sidebar's Stencils view.
    auto inSidebar = std::make_shared<ZDIAllStencils>();
    kit::Window window({100, 100, 760, 520});
    kit::View* pane = window.contentView()->addSubview(std::make_unique<kit::View>(draw::Rect{0, 0, 300, 520}));
    std::unique_ptr<kit::View> v = inSidebar->takeView();
    v->setFrame(pane->bounds());
    pane->addSubview(std::move(v));
    Host sidebar{"sidebar", [&] { window.makeKeyAndOrderFront(); }, [&] { return &window; },
                 [&] { return inSidebar.get(); }};
    typeInto(sidebar, steps);

    // In the stencils popover.
    auto inPopover = std::make_shared<ZDIAllStencils>();
    auto popover = std::make_shared<kit::Popover>();
    popover->setBehavior(kit::PopoverBehavior::Transient);
    popover->setContentViewController(inPopover);
    popover->setDelegate(inPopover.get());
    inPopover->setEnclosingPopover(popover.get());
    Host popped{"popover",
                [&] {
                    window.makeKeyAndOrderFront();
                    if (popover->isShown()) return;
                    inPopover->setEnclosingPopover(popover.get());
                    popover->showRelativeToRect({300, 480, 40, 40}, window.contentView(), draw::RectEdge::MinY);
                },
                [&] { return popover->popoverWindow(); }, [&] { return inPopover.get(); },
                [&] { return !popover->isShown(); }};
    typeInto(popped, steps);

    // In the floating browser window.
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    registry->setStencilWindows(&stencilWindows);
    ZDFloatingStencilWindow* floating = registry->openStencilBrowserWindowAtPoint({100, 600});
    ASSERT_TRUE(floating);
    Host floats{"floating window", [&] { floating->window()->makeKeyAndOrderFront(nullptr); },
                [&] { return floating->window(); }, [&] { return floating->stencilBrowser(); }};
    typeInto(floats, steps);

    const int expected = int(steps.size() / 2);
    testsupport::runRealLoopSteps(&kit::Application::shared(), std::move(steps));
    EXPECT_TRUE(kit::Application::shared().hasTerminated());
    EXPECT_EQ(checked, expected) << "every key was typed and checked";
    popover->close();
}

}  // namespace
