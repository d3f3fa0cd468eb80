// A responder whose actions are closures: controls and menu items reach the
// closures, a selector added again replaces its closure, an empty one does nothing.

#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "kit/ActionTarget.h"
#include "kit/Button.h"
#include "kit/Menu.h"

using namespace kit;

namespace {

using ActionTargetTest = kittest::KitTest;

TEST_F(ActionTargetTest, ControlsAndMenuItemsRunTheClosureOfTheirAction) {
    ActionTarget target;
    std::vector<std::pair<std::string, Object*>> calls;
    // addAction hands back the selector it registered, so the result can go straight to setAction.
    // Both closures write to calls by reference, so the vector has to be alive whenever an action
    // is sent.
    const Selector pressed = target.addAction("pressed:", [&](Object* s) { calls.push_back({"pressed", s}); });
    target.addAction("chosen:", [&](Object* s) { calls.push_back({"chosen", s}); });
    EXPECT_EQ(pressed, Selector("pressed:"));
    EXPECT_TRUE(target.respondsTo("pressed:"));
    EXPECT_TRUE(target.respondsTo("chosen:"));
    EXPECT_FALSE(target.respondsTo("copy:"));
    // A default-made selector names no action, so a target that has some must still refuse it.
    EXPECT_FALSE(target.respondsTo(Selector()));

    Button button({0, 0, 80, 24}, "Go");
    button.setTarget(&target);
    button.setAction(pressed);
    button.performClick();
    Menu menu("");
    MenuItem* item = menu.addItem("Choose", "chosen:", "");
    item->setTarget(&target);
    // No menu is opened here: the item's action is sent by hand with the item as sender, which is
    // why calls[1] must hold item.
    EXPECT_TRUE(item->target()->tryToPerform(item->action(), item));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::pair<std::string, Object*>{"pressed", &button}));
    EXPECT_EQ(calls[1], (std::pair<std::string, Object*>{"chosen", item}));
}

TEST_F(ActionTargetTest, ASelectorAddedAgainReplacesItsClosureAndAnEmptyOneDoesNothing) {
    ActionTarget target, next;
    std::vector<std::string> calls;
    target.addAction("go:", [&](Object*) { calls.push_back("first"); });
    target.addAction("go:", [&](Object*) { calls.push_back("second"); });
    next.addAction("other:", [&](Object*) { calls.push_back("next"); });
    // next is only asked for what target lacks: "go:" ends at target, "other:" is passed on to
    // next.
    target.setNextResponder(&next);
    EXPECT_TRUE(target.tryToPerform("go:", nullptr));
    // One it lacks goes along the chain; one nobody has is refused.
    EXPECT_TRUE(target.tryToPerform("other:", nullptr));
    EXPECT_FALSE(target.tryToPerform("missing:", nullptr));
    // An empty closure still registers its selector, so respondsTo and perform both answer true
    // and calls stays at its two entries.
    target.addAction("empty:", nullptr);
    EXPECT_TRUE(target.respondsTo("empty:"));
    EXPECT_TRUE(target.perform("empty:", nullptr));
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "next"}));
}

}  // namespace
