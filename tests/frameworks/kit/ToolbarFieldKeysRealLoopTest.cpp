// A text field in a window's tool bar, on the real event loop: the tool bar
// sits outside the window's content, so the keys the field leaves unused must
// still reach the main menu (application-wide shortcuts), while the keys a
// field edits with stay in the field. An alarm bounds a run that stalls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/QtInputTesting.h"
#include "kit/TextField.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

using namespace kit;
using namespace kit::qtinput::testing;

namespace {

struct Commands : Responder {
    std::vector<std::string> done;
    const ActionTable& actionTable() const override {
        static const ActionTable t = ActionTable::of<Commands>(Responder::actionTable(),
                                                               {{"newDocument:", &Commands::newDocument},
                                                                {"jump:", &Commands::jump},
                                                                {"selectEverything:", &Commands::selectEverything}});
        return t;
    }
    void newDocument(Object*) { done.push_back("new"); }
    void jump(Object*) { done.push_back("jump"); }
    void selectEverything(Object*) { done.push_back("select all"); }
};

struct SearchItems : ToolbarDelegate {
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override { return {"Search"}; }
    std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar&) override { return {"Search"}; }
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& id, bool) override {
        auto item = std::make_shared<ToolbarItem>(id);
        item->setView(std::make_unique<SearchField>(draw::Rect{0, 0, 160, 24}));
        return item;
    }
};

class ToolbarFieldKeysRealLoop : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        app->setMainMenu(nullptr);
        ::alarm(0);
        KitTest::TearDown();
    }
};

struct KeyCase {
    const char* name;
    QtKey key;
    unsigned modifiers;
    char letter;
    std::vector<std::string> menuDoes;  // what the main menu runs for the key
};

TEST_F(ToolbarFieldKeysRealLoop, MenuKeysActFromTheFieldAndEditingKeysStayInIt) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    const std::vector<KeyCase> cases = {
        {"Ctrl+N", QtKey::Character, QtModifier::Ctrl, 'n', {"new"}},
        {"Ctrl+Alt+J", QtKey::Character, QtModifier::Ctrl | QtModifier::Alt, 'j', {"jump"}},
        // Select All of the field, not of the window.
        {"Ctrl+A", QtKey::Character, QtModifier::Ctrl, 'a', {}},
        // Escape clears the search; a menu key then still acts.
        {"Escape, then Ctrl+N", QtKey::Escape, 0, 0, {"new"}},
    };
    Commands commands;
    auto menu = std::make_shared<Menu>("Main");
    auto file = std::make_shared<Menu>("File");
    file->addItem("New", Selector("newDocument:"), "n")->setTarget(&commands);
    MenuItem* jump = file->addItem("Jump", Selector("jump:"), "j");
    jump->setKeyEquivalentModifierMask(EventModifierFlags::Command | EventModifierFlags::Option);
    jump->setTarget(&commands);
    file->addItem("Select All", Selector("selectEverything:"), "a")->setTarget(&commands);
    menu->addItem("File", Selector(), "")->setSubmenu(file);
    app->setMainMenu(menu);

    SearchItems items;
    auto window = std::make_unique<Window>(draw::Rect(100, 100, 500, 300));
    auto bar = std::make_shared<Toolbar>("Keys");
    bar->setDelegate(&items);
    setWindowToolbar(*window, bar);
    auto* field = dynamic_cast<SearchField*>(bar->itemWithIdentifier("Search")->view());
    ASSERT_TRUE(field);
    // One run of the loop: each case focuses the field, presses its key and
    // reads what the menu did.
    std::vector<std::vector<std::string>> seen(cases.size());
    std::vector<testsupport::RealLoopSteps::Step> steps = {[&] { window->makeKeyAndOrderFront(); }};
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const KeyCase& c = cases[k];
        steps.push_back([&, k] {
            commands.done.clear();
            field->setStringValue("abc");
            window->makeFirstResponder(field);
        });
        steps.push_back([&] { sendKeyToNativeWidget(*field, c.key, c.modifiers, {}, c.letter); });
        if (c.key == QtKey::Escape)
            steps.push_back([&] { sendKeyToNativeWidget(*field, QtKey::Character, QtModifier::Ctrl, {}, 'n'); });
        steps.push_back([&, k] { seen[k] = commands.done; });
    }
    testsupport::runRealLoopSteps(app, std::move(steps));
    for (std::size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(seen[k], cases[k].menuDoes) << cases[k].name;
    window->close();
}

}  // namespace
