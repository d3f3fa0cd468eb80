// A floating panel and the document window's menu bar, on Qt's real event
// loop: only document windows carry the menu bar, so a user typing in a panel
// clicks the document window's bar, and the window system activates that
// window with the click. The menus still act on the panel's first responder
// (the field being typed in), and the panel takes the focus back once they
// close. A click on the bar of a window that was active already changes
// nothing. Every wait is bounded by a few seconds.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Pasteboard.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Rect;

namespace {

const char* const CanvasCommands[] = {"pasteInPlace:", "pasteAsOutline:", "duplicate:"};

// Stands for a canvas: it takes the canvas's pastes and Duplicate.
class Canvas : public View {
public:
    using View::View;
    bool acceptsFirstResponder() const override { return true; }
    const ActionTable& actionTable() const override {
        static const ActionTable table = [this] {
            ActionTable t = ActionTable::of<Canvas>(View::actionTable(), {});
            for (const char* s : CanvasCommands)
                t.add(Selector(s), [s](Responder& r, Object*) { static_cast<Canvas&>(r).received.push_back(s); });
            return t;
        }();
        return table;
    }
    std::vector<std::string> received;
};

class MenuBarPanel : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        TextField::setCommandsKeptFromTheViewsBehind({Selector("duplicate:")});
        bar = std::make_shared<Menu>("Main Menu");
        auto edit = std::make_shared<Menu>("Edit");
        edit->addItem("Paste in Place", Selector("pasteInPlace:"));
        edit->addItem("Paste as Outline", Selector("pasteAsOutline:"));
        edit->addItem("Duplicate", Selector("duplicate:"));
        bar->addItem("Edit", Selector())->setSubmenu(edit);
        app->setMainMenu(bar);
        // Graphics on the pasteboard, no text.
        Pasteboard::general().clearContents();
        Pasteboard::general().setString("<graphics/>", "com.zorvworks.test.graphics");

        document = std::make_unique<Window>(Rect(50, 50, 400, 300));
        canvas = document->contentView()->addSubview(std::make_unique<Canvas>(Rect(0, 0, 400, 300)));
        panel = std::make_unique<Window>(Rect(500, 50, 260, 120), WindowStyle::Titled | WindowStyle::UtilityWindow);
        field = panel->contentView()->addSubview(std::make_unique<TextField>(Rect(10, 10, 200, 24)));
        document->makeKeyAndOrderFront();
        document->makeFirstResponder(canvas);
        panel->makeKeyAndOrderFront();
        panel->makeFirstResponder(field);
        field->replaceEditedText("net");
    }
    void TearDown() override {
        kit::testing::closeShownMenus();
        panel.reset();
        document.reset();
        app->setMainMenu(nullptr);
        TextField::setCommandsKeptFromTheViewsBehind({});
        KitTest::TearDown();
    }
    bool runUntil(const std::function<bool()>& done, double seconds = 3.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            app->processEvents();
            kit::testing::processNativeEvents();
            if (done()) return true;
        }
        return done();
    }
    // Kit's own requests to activate are taken as echoes for a second.
    void waitPastEchoes() { runUntil([] { return false; }, 1.2); }

    std::shared_ptr<Menu> bar;
    std::unique_ptr<Window> document, panel;
    Canvas* canvas = nullptr;
    TextField* field = nullptr;
};

TEST_F(MenuBarPanel, TheMenusOfTheBarClickedFromAPanelActOnThePanelsField) {
    waitPastEchoes();
    ASSERT_EQ(app->keyWindow(), panel.get());
    ASSERT_TRUE(kit::testing::windowHasMenuBar(*document));
    ASSERT_FALSE(kit::testing::windowHasMenuBar(*panel));

    // The click on the bar: the window system activates the document window, then the bar opens its menu.
    kit::testing::activateFromWindowSystem(*document);
    ASSERT_TRUE(runUntil([&] { return app->keyWindow() == document.get(); }));
    ASSERT_TRUE(kit::testing::clickMenuBarMenu(*document, 0));
    EXPECT_EQ(app->keyWindow(), panel.get());
    EXPECT_EQ(app->mainWindow(), document.get());
    // The field's: no text to paste, no outline in a line, no Duplicate.
    EXPECT_EQ(kit::testing::shownMenuItemEnabled("Paste in Place"), 0);
    EXPECT_EQ(kit::testing::shownMenuItemEnabled("Paste as Outline"), 0);
    EXPECT_EQ(kit::testing::shownMenuItemEnabled("Duplicate"), 0);
    EXPECT_EQ(app->targetForAction(Selector("pasteInPlace:")), field);
    EXPECT_EQ(app->targetForAction(Selector("duplicate:")), field);

    // The menus close: the panel has the focus again, and the typing goes on there.
    kit::testing::closeShownMenus();
    EXPECT_TRUE(runUntil([&] { return kit::testing::isNativelyActive(*panel); }));
    EXPECT_EQ(app->keyWindow(), panel.get());
    EXPECT_EQ(panel->firstResponder(), field);
    EXPECT_TRUE(canvas->received.empty());
}

TEST_F(MenuBarPanel, TheBarOfTheWindowTheUserIsInActsOnThatWindow) {
    waitPastEchoes();
    // The user went to the document window some time ago (a click on its canvas).
    kit::testing::activateFromWindowSystem(*document);
    ASSERT_TRUE(runUntil([&] { return app->keyWindow() == document.get(); }));
    document->makeFirstResponder(canvas);
    runUntil([] { return false; }, double(Window::ActivatingClickMilliseconds) / 1000 + 0.2);

    ASSERT_TRUE(kit::testing::clickMenuBarMenu(*document, 0));
    EXPECT_EQ(app->keyWindow(), document.get());
    EXPECT_EQ(kit::testing::shownMenuItemEnabled("Paste in Place"), 1);
    EXPECT_EQ(kit::testing::shownMenuItemEnabled("Duplicate"), 1);
    EXPECT_EQ(app->targetForAction(Selector("pasteInPlace:")), canvas);
    kit::testing::closeShownMenus();
    runUntil([] { return false; }, 0.3);
    EXPECT_EQ(app->keyWindow(), document.get());
    EXPECT_TRUE(kit::testing::isNativelyActive(*document));
}

// The menus' command puts another window in front (Help > Welcome to
// ZorvDravel opens the Welcome window): that window keeps the front and the
// focus; the panel the menus acted for does not take it back afterwards.
TEST_F(MenuBarPanel, AWindowTheMenusCommandOpensKeepsTheFocus) {
    waitPastEchoes();
    ASSERT_EQ(app->keyWindow(), panel.get());
    kit::testing::activateFromWindowSystem(*document);
    ASSERT_TRUE(runUntil([&] { return app->keyWindow() == document.get(); }));
    ASSERT_TRUE(kit::testing::clickMenuBarMenu(*document, 0));
    ASSERT_EQ(app->keyWindow(), panel.get());
    // The menu closes, then its command shows the new window.
    kit::testing::closeShownMenus();
    auto opened = std::make_unique<Window>(Rect(300, 200, 300, 200));
    opened->makeKeyAndOrderFront();
    runUntil([] { return false; }, 0.8);
    EXPECT_EQ(app->keyWindow(), opened.get()) << "the panel took the focus back";
    EXPECT_TRUE(kit::testing::isNativelyActive(*opened));
    EXPECT_FALSE(kit::testing::isNativelyActive(*panel));
    opened.reset();
}

}  // namespace
