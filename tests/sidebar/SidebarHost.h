#pragma once
// The canvas sidebar of its own for the sidebar's tests: the canvas host's
// view, fake document window and commands, with a canvas sidebar made and
// handed them as the document window makes its own (the window first, then
// the view model), its pane at the left of the canvas area, and the fake
// window answering it as its canvas sidebar. Nothing is made before the test
// opens it with the number of canvases it needs (open(n)).

#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/NotificationCenter.h"
#include "foundation/ObserverToken.h"
#include "foundation/UndoManager.h"

#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "support/CanvasHost.h"

namespace sidebarhost {

// A portfolio of n canvases with its undo manager, shown nowhere: what the
// sidebar's pictures and providers are asked of without a window.
struct Canvases {
    explicit Canvases(int n = 1) {
        portfolio.setUndoManager(&undo);
        for (int i = 0; i < n; ++i) {
            auto m = portfolio.addModelAtIndex(static_cast<std::size_t>(i), nullptr);
            m->setSheetTitle("Canvas " + std::to_string(i + 1), nullptr);
        }
        undo.removeAllActions();
    }
    ZDModel* canvas(std::size_t i) const { return portfolio.models().at(i).get(); }
    fnd::UndoManager* undoManager() { return &undo; }
    fnd::UndoManager undo;
    ZDPortfolio portfolio;
};

// Counts the notifications of one name (optionally from one sender).
using NotificationCounter = ::NoticeCounter;

// The titles of a menu's items, separators left out.
inline std::vector<std::string> menuTitles(const std::shared_ptr<kit::Menu>& menu) {
    std::vector<std::string> out;
    if (menu)
        for (auto& item : menu->items())
            if (!item->isSeparatorItem()) out.push_back(item->title());
    return out;
}

// Selects the items' rows of an outline view and makes it the first responder.
inline void selectItems(ZDCanvasOutlineView& o, const std::vector<kit::OutlineItem>& items) {
    kit::IndexSet rows;
    for (kit::OutlineItem item : items) rows.insert(o.rowForItem(item));
    o.selectRowIndexes(rows, false);
    o.forceFirstResponder();
}

// Sends the window the Delete key.
inline void pressDelete(kit::Window& window) {
    const std::string s = "\x7f";
    window.sendEvent(kit::Event::key(kit::EventType::KeyDown, s, s, 0, 0, false, &window));
}

// The portfolio's canvases in their order.
inline std::vector<ZDModel*> canvasesOf(const ZDPortfolio& portfolio) {
    std::vector<ZDModel*> out;
    for (auto& m : portfolio.models()) out.push_back(m.get());
    return out;
}

class SidebarHostTest : public canvashost::CanvasHostTest {
public:
    // The pane's width and the window's height, as a document window on the
    // 800 x 600 test screen has them.
    static constexpr double kSidebarWidth = 200;
    static constexpr double kHeight = 560;

    // The manual clock and the application, as before any window.
    void SetUp() override {
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
        app = &kit::Application::shared();
    }
    // The portfolio of n canvases shown in the canvas view and the sidebar,
    // read-only as a read-only document's window shows it.
    void open(int n = 1, bool readOnly = false) {
        ASSERT_FALSE(opened) << "opened once";
        canvases = n;
        opened = true;
        if (readOnly) host.model.setReadOnly(true);
        CanvasHostTest::SetUp();
        window()->setContentSize({kSidebarWidth + kScrollFrame.size.width, kHeight});
        scroll->setFrame({kSidebarWidth, 0, kScrollFrame.size.width, kHeight});
        sidebar = std::make_unique<ZDCanvasController>();
        sidebar->setDocumentWindow(host);
        sidebar->setWindowCommands(&commands);
        std::unique_ptr<kit::View> pane = sidebar->takeView();
        pane->setFrame({0, 0, kSidebarWidth, kHeight});
        paneView = window()->contentView()->addSubview(std::move(pane));
        host.shownSidebar = sidebar.get();
        // The window's undo manager is its document's, as the window's delegate answers.
        undoDelegate.undo = &undoManager;
        window()->setDelegate(&undoDelegate);
        sidebar->setViewModel(&host.model);
        cc = sidebar.get();
        o = cc->canvasOutlineView();
        display();
        // The window system paints the shown window: its rows' pictures wait for that.
        kit::testing::processWindowSystemEvents();
        host.calls.clear();
        commands.sent.clear();
    }
    int canvasCount() const override { return canvases; }
    void TearDown() override {
        if (!opened) {
            fnd::RunLoop::main().removeAllPending();
            return;
        }
        if (sidebar) {
            host.shownSidebar = nullptr;
            window()->setDelegate(nullptr);
            sidebar->setViewModel(nullptr);
            sidebar->invalidate();
            if (paneView) sidebar->restoreView(paneView->removeFromSuperview());
            sidebar.reset();
        }
        CanvasHostTest::TearDown();
    }
    // Runs what the run loop has pending (the sidebar's reload passes).
    void turn(int times = 3) {
        for (int i = 0; i < times; ++i) fnd::RunLoop::main().processPending();
    }

    struct UndoDelegate : kit::WindowDelegate {
        fnd::UndoManager* undo = nullptr;
        fnd::UndoManager* windowWillReturnUndoManager(kit::Window&) override { return undo; }
    } undoDelegate;
    int canvases = 1;
    bool opened = false;
    std::unique_ptr<ZDCanvasController> sidebar;
    kit::View* paneView = nullptr;
    ZDCanvasController* cc = nullptr;
    ZDCanvasOutlineView* o = nullptr;
};

}  // namespace sidebarhost
