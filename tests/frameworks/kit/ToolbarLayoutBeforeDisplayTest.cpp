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
