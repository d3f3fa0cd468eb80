// A tool bar laid out again (shown with its window, its display mode changed)
// settles its own geometry and the window's before anything is drawn: the
// display pass the run loop has waiting runs afterwards, once, at the size
// the views end with, not in the middle of the bar's layout at the size
// they are about to leave.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "draw/Context.h"
#include "foundation/RunLoop.h"
#include "kit/Toolbar.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;

namespace {

struct Items : ToolbarDelegate {
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override { return {"Sidebar", "Export"}; }
    std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar&) override { return {"Sidebar", "Export"}; }
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& id, bool) override {
        auto item = std::make_shared<ToolbarItem>(id);
        item->setLabel(id);
        return item;
    }
};

// Fills its window's content and notes the size of every drawing.
struct Recorder : View {
    using View::View;
    std::vector<draw::Size> drawnAt;
    void drawRect(const draw::Rect&, draw::Context&) override { drawnAt.push_back(bounds().size); }
};

// The target of a bar item's action: notes, at each validation of the
// item, how many drawings its view had made by then.
struct DrawingTarget : View {
    using View::View;
    int draws = 0;
    std::vector<int> drawsAtValidation;
    void drawRect(const draw::Rect&, draw::Context&) override { ++draws; }
    bool respondsTo(Selector sel) const override { return sel == Selector("act:") || View::respondsTo(sel); }
    bool validateUserInterfaceItem(const UserInterfaceItem&) override {
        drawsAtValidation.push_back(draws);
        return true;
    }
};

struct ActingItems : Items {
    DrawingTarget* target = nullptr;
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar& t, const std::string& id, bool b) override {
        auto item = Items::toolbarItemForItemIdentifier(t, id, b);
        item->setAction(Selector("act:"));
        item->setTarget(target);
        return item;
    }
};

using ToolbarLayoutBeforeDisplay = kittest::KitTest;

}  // namespace

TEST_F(ToolbarLayoutBeforeDisplay, TheWaitingDisplayRunsAfterTheBarsLayoutAtTheFinalSize) {
    struct Case {
        const char* name;
        ToolbarDisplayMode mode;
    };
    const Case cases[] = {
        {"labels only", ToolbarDisplayMode::LabelOnly},
        {"icons only", ToolbarDisplayMode::IconOnly},
        {"icons and labels", ToolbarDisplayMode::IconAndLabel},
    };
    auto window = std::make_unique<Window>(draw::Rect(100, 100, 600, 400));
    auto* recorder = window->contentView()->addSubview(std::make_unique<Recorder>(window->contentView()->bounds()));
    recorder->setAutoresizingMask(View::WidthSizable | View::HeightSizable);
    window->makeKeyAndOrderFront();
    Items items;
    auto bar = std::make_shared<Toolbar>("Layout");
    bar->setDelegate(&items);
    setWindowToolbar(*window, bar);
    app->processEvents();
    fnd::RunLoop::main().processPending();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->drawnAt.clear();
        // A change waits for the display pass, which the run loop asks Qt to run soon.
        recorder->setNeedsDisplay(true);
        fnd::RunLoop::main().performOnNextTurn([] {});
        bar->setDisplayMode(c.mode);
        EXPECT_TRUE(recorder->drawnAt.empty()) << "drawn while the bar was laid out";
        app->processEvents();
        fnd::RunLoop::main().processPending();
        ASSERT_FALSE(recorder->drawnAt.empty()) << "the waiting display never ran";
        const draw::Size final = recorder->bounds().size;
        for (const draw::Size& s : recorder->drawnAt) {
            EXPECT_EQ(s.width, final.width);
            EXPECT_EQ(s.height, final.height);
        }
    }
    setWindowToolbar(*window, nullptr);
}

// A turn that draws a change of the window shows it before the bar's items
// are validated (a validation may walk a large selection): they are
// validated after its display pass, in the same turn, and in a turn that
// draws nothing as before.
TEST_F(ToolbarLayoutBeforeDisplay, ATurnThatDrawsAChangeValidatesTheItemsAfterTheDrawing) {
    auto window = std::make_unique<Window>(draw::Rect(100, 100, 600, 400));
    auto* view = window->contentView()->addSubview(std::make_unique<DrawingTarget>(window->contentView()->bounds()));
    window->makeKeyAndOrderFront();
    ActingItems items;
    items.target = view;
    auto bar = std::make_shared<Toolbar>("Validation");
    bar->setDelegate(&items);
    setWindowToolbar(*window, bar);
    app->processEvents();
    fnd::RunLoop::main().processPending();
    for (int change = 0; change < 3; ++change) {
        SCOPED_TRACE(change);
        const int drawsBefore = view->draws;
        view->drawsAtValidation.clear();
        fnd::RunLoop::main().performOnNextTurn([view] { view->setNeedsDisplay(true); });
        fnd::RunLoop::main().processPending();  // the turn of the change
        ASSERT_EQ(view->draws, drawsBefore + 1);
        ASSERT_FALSE(view->drawsAtValidation.empty()) << "the items were not validated in the turn of the change";
        // Validated once drawn: never before the drawing.
        EXPECT_EQ(view->drawsAtValidation.front(), drawsBefore + 1);
    }
    // A turn with nothing to draw validates at once.
    view->drawsAtValidation.clear();
    fnd::RunLoop::main().performOnNextTurn([] {});
    fnd::RunLoop::main().processPending();
    EXPECT_EQ(view->drawsAtValidation.size(), 2u);  // both items, in that turn
    setWindowToolbar(*window, nullptr);
}
