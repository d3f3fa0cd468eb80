/*
 * Checks preferences that lay a stored value over a registered default, both kept behind one
 * UserDefaults object. The wrapper hands out one shared preference per key, so a write through the
 * preference and a write through the wrapper reach the same value and the same observers.
 * Observers are registered on the preference class, either under an owner's address or through a
 * returned token, and they are told of restored defaults as well as of new values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZorvFoundation/ZFPreference.h"
#include "foundation/UserDefaults.h"

using namespace fnd;

namespace {

struct PreferenceFixture : ::testing::Test {
    // Declared before the wrapper, which is built on it. Members are constructed in this order and
    // destroyed in reverse, so the defaults outlive the wrapper.
    UserDefaults defaults{""};
    ZFPreferenceWrapper wrapper{defaults};
};

}  // namespace

TEST_F(PreferenceFixture, OnePreferencePerKeyWithTypedValues) {
    auto p = wrapper.preferenceForKey("Sticky Behavior", Value(1));
    EXPECT_EQ(p, wrapper.preferenceForKey("Sticky Behavior"));
    EXPECT_EQ(p->integerValue(), 1);
    EXPECT_FALSE(p->hasNonDefaultValue());
    p->setIntegerValue(2);
    EXPECT_EQ(defaults.integerForKey("Sticky Behavior"), 2);
    EXPECT_EQ(p->objectValue().integerValue(), 2);
    EXPECT_EQ(p->defaultObjectValue().integerValue(), 1);
    EXPECT_TRUE(p->hasNonDefaultValue());
    p->setIntegerValue(1);  // stored, but equal to the default
    EXPECT_FALSE(p->hasNonDefaultValue());
    p->restoreDefaultValue();
    // Restoring removes the stored entry rather than writing 1 into it, so the read below falls
    // back to the registered default.
    EXPECT_FALSE(defaults.hasApplicationValue("Sticky Behavior"));
    EXPECT_EQ(p->integerValue(), 1);

    auto colors = wrapper.preferenceForKey("GuidesColor", Value("blue"));
    EXPECT_EQ(colors->stringValue(), "blue");
    EXPECT_EQ(wrapper.registeredKeys(), (std::set<std::string>{"GuidesColor", "Sticky Behavior"}));
}

TEST_F(PreferenceFixture, ObserversAreCalledOnEveryChange) {
    auto p = wrapper.preferenceForKey("GuidesColor", Value("blue"));
    // Only the address matters: it identifies the registration for removeObserver, and the value
    // is not read.
    int owner;
    std::vector<std::string> seen;
    ZFPreference::addObserver(&owner, [&] { seen.push_back("cache:" + p->stringValue()); }, p);
    auto token = ZFPreference::addObserverForPreference(p, [&](ZFPreference& pref) { seen.push_back("block:" + pref.stringValue()); });

    p->setStringValue("red");
    wrapper.setString("GuidesColor", "green");  // through the wrapper
    // Observers run after the stored entry is gone, so they already read the default "blue".
    p->restoreDefaultValue();
    wrapper.setString("Other", "x");            // another key: nobody
    EXPECT_EQ(seen, (std::vector<std::string>{"cache:red", "block:red", "cache:green", "block:green", "cache:blue",
                                              "block:blue"}));
    seen.clear();
    ZFPreference::removeObserver(&owner, p);
    token.reset();
    p->setStringValue("black");
    EXPECT_TRUE(seen.empty());
}

TEST_F(PreferenceFixture, ObserverRemovingAnotherDuringAChange) {
    auto p = wrapper.preferenceForKey("k");
    int a, b;
    int bCalls = 0;
    // This observer was added first and so runs first. It removes the second one in the middle of
    // the notification, and the removal must hold for the round in progress.
    ZFPreference::addObserver(&a, [&] { ZFPreference::removeObserver(&b, p); }, p);
    ZFPreference::addObserver(&b, [&] { ++bCalls; }, p);
    p->setBoolValue(true);
    EXPECT_EQ(bCalls, 0);
}

TEST_F(PreferenceFixture, WrapperTypedAccess) {
    wrapper.setBool("SaveWithCustomIcons", true);
    wrapper.setDouble("LMGraphVizLayoutDelay", 0.5);
    wrapper.setObject("Tool Ordering", array({"SelectTool", "LineTool"}));
    EXPECT_TRUE(wrapper.boolForKey("SaveWithCustomIcons"));
    EXPECT_DOUBLE_EQ(wrapper.doubleForKey("LMGraphVizLayoutDelay"), 0.5);
    EXPECT_EQ(wrapper.arrayForKey("Tool Ordering")[1].stringValue(), "LineTool");
    wrapper.restoreDefaultValue("SaveWithCustomIcons");
    // No default was registered for this key, so once the stored true is gone the read gives
    // false.
    EXPECT_FALSE(wrapper.boolForKey("SaveWithCustomIcons"));
}
