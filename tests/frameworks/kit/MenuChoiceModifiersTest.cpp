// An item chosen in a window's menu bar runs with the modifiers held as it
// was chosen: its action reads them from the current event (Shift for a
// tenfold step), whatever event came before it.
#include <optional>
#include <string>

#include "KitTestEnvironment.h"
#include "kit/ActionTarget.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/Window.h"

using namespace kit;
using draw::Rect;

namespace {

struct MenuChoiceModifiers : kittest::KitTest {
    void SetUp() override {
        KitTest::SetUp();
        target.addAction("loosen:", [this](Object*) {
            const Event* e = Application::shared().currentEvent();
            seen = e ? std::optional<unsigned>(e->modifiers()) : std::optional<unsigned>(0u);
            ++performed;
        });
        auto bar = std::make_shared<Menu>("Main");
        auto format = std::make_shared<Menu>("Format");
        format->addItem("Bold", "bold:");
        format->addItem("Loosen", "loosen:")->setTarget(&target);
        bar->addItem("Format", {})->setSubmenu(format);
        app->setMainMenu(bar);
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        window->makeKeyAndOrderFront();
        app->processEvents();
    }
    void TearDown() override {
        window.reset();
        app->setMainMenu(nullptr);
        KitTest::TearDown();
    }
    ActionTarget target;
    std::unique_ptr<Window> window;
    std::optional<unsigned> seen;
    int performed = 0;
};

TEST_F(MenuChoiceModifiers, TheActionSeesTheModifiersHeldAsTheItemIsChosen) {
    ASSERT_TRUE(kit::testing::windowHasMenuBar(*window));
    const unsigned relevant = EventModifierFlags::Shift | EventModifierFlags::Command | EventModifierFlags::Option;
    struct Case {
        const char* name;
        unsigned before;  // the modifiers of a key typed just before
        unsigned held;    // held while choosing (Qt's bits)
        unsigned expected;
    } cases[] = {
        {"Shift held", 0, 1, EventModifierFlags::Shift},
        {"nothing held, after a capital typed with Shift", EventModifierFlags::Shift, 0, 0},
        {"Alt held", 0, 4, EventModifierFlags::Option},
        {"Shift and Alt held", 0, 1 | 4, EventModifierFlags::Shift | EventModifierFlags::Option},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.reset();
        performed = 0;
        // A key handled before the menu opens: the last event dispatched.
        app->postEvent(Event::key(EventType::KeyDown, "A", "a", c.before, 0, false, window.get()));
        app->processEvents();
        ASSERT_TRUE(kit::testing::chooseFromMenuBarWithKeys(*window, 0, 1, c.held));
        app->processEvents();
        ASSERT_EQ(performed, 1);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(*seen & relevant, c.expected);
    }
}

}  // namespace
