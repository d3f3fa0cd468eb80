/*
 * Checks which observers a notification center calls for a post, in what order, and when a
 * registration ends. An observer filters by name and by object, with an empty name or a null
 * object matching everything, and its registration is held either by a token or under an owner's
 * address. Handlers run before post returns, so the tests read their results straight after it.
 * Several tests add or remove observers from inside a handler, where a removal counts at once and
 * an addition waits for the next post.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/NotificationCenter.h"

using namespace fnd;

namespace {
// Only the addresses of these two are used, to tell one sender from another.
int senderA, senderB;
}

TEST(Notification, FiltersByNameAndObject) {
    NotificationCenter center;
    std::vector<std::string> got;
    // Each token is kept in a variable because its destruction would unregister the observer
    // before the first post.
    auto any = center.addObserver("", nullptr, [&](const Notification& n) { got.push_back("any:" + n.name); });
    auto byName = center.addObserver("Changed", nullptr, [&](const Notification& n) { got.push_back("name:" + n.name); });
    auto byObject = center.addObserver("", &senderA, [&](const Notification& n) { got.push_back("obj:" + n.name); });
    // Both filters must match: a "Changed" from senderA passes this observer by, and one from
    // senderB reaches it.
    auto both = center.addObserver("Changed", &senderB, [&](const Notification& n) { got.push_back("both:" + n.name); });

    center.post("Changed", &senderA);
    EXPECT_EQ(got, (std::vector<std::string>{"any:Changed", "name:Changed", "obj:Changed"}));
    got.clear();
    center.post("Changed", &senderB);
    EXPECT_EQ(got, (std::vector<std::string>{"any:Changed", "name:Changed", "both:Changed"}));
    got.clear();
    // A post without an object does not match an observer that asked for &senderA, and the name
    // rules out the other two.
    center.post("Other", nullptr);
    EXPECT_EQ(got, (std::vector<std::string>{"any:Other"}));
}

TEST(Notification, CarriesUserInfoAndObject) {
    NotificationCenter center;
    // The notification is copied out of the handler so that it can be examined after the post.
    Notification seen;
    auto t = center.addObserver("N", nullptr, [&](const Notification& n) { seen = n; });
    center.post("N", &senderA, dict({{"count", 3}}));
    EXPECT_EQ(seen.object, &senderA);
    EXPECT_EQ(seen.info("count").integerValue(), 3);
    EXPECT_TRUE(seen.info("missing").isNull());
}

TEST(Notification, TokenUnregistersOnDestructionAndMove) {
    NotificationCenter center;
    int calls = 0;
    {
        auto t = center.addObserver("N", nullptr, [&](const Notification&) { ++calls; });
        // Moving hands the registration over, so there is still one observer and one call, and it
        // ends when moved leaves the block.
        ObserverToken moved = std::move(t);
        EXPECT_FALSE(t.isActive());
        center.post("N");
        EXPECT_EQ(calls, 1);
    }
    center.post("N");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(Notification, TokenOutlivingCentreIsHarmless) {
    // Declared outside the block so that it is still alive when the center has gone.
    ObserverToken t;
    {
        NotificationCenter center;
        t = center.addObserver("N", nullptr, [](const Notification&) {});
    }
    t.reset();  // must not touch the destroyed centre
    EXPECT_FALSE(t.isActive());
}

TEST(Notification, ObserverRemovedDuringPostIsNotCalledAfterwards) {
    NotificationCenter center;
    std::vector<std::string> got;
    // Declared ahead of first, whose closure refers to it, and filled in only after first is
    // registered, so that first is called before it.
    ObserverToken second;
    auto first = center.addObserver("N", nullptr, [&](const Notification&) {
        got.push_back("first");
        second.reset();
    });
    second = center.addObserver("N", nullptr, [&](const Notification&) { got.push_back("second"); });
    center.post("N");
    EXPECT_EQ(got, std::vector<std::string>{"first"});
}

TEST(Notification, ObserverAddedDuringPostWaitsForTheNextPost) {
    NotificationCenter center;
    int lateCalls = 0;
    std::vector<ObserverToken> added;
    auto t = center.addObserver("N", nullptr, [&](const Notification&) {
        // Storing the token keeps the new observer registered after the handler returns.
        added.push_back(center.addObserver("N", nullptr, [&](const Notification&) { ++lateCalls; }));
    });
    center.post("N");
    EXPECT_EQ(lateCalls, 0);
    center.post("N");
    // The second post adds another observer, which waits in its turn, so the count is 1 and not 2.
    EXPECT_EQ(lateCalls, 1);
}

TEST(Notification, ObserverMayRemoveItselfAndPostAgain) {
    NotificationCenter center;
    std::vector<std::string> got;
    ObserverToken self;
    self = center.addObserver("A", nullptr, [&](const Notification& n) {
        got.push_back(n.name);
        self.reset();  // destroys this very closure's registration while it runs
        // The closure still uses its captured references here, so the center has to keep it alive
        // until the call returns, although its registration is gone.
        center.post("B");
    });
    auto b = center.addObserver("B", nullptr, [&](const Notification& n) { got.push_back(n.name); });
    center.post("A");
    // Nobody observes "A" any more, so this adds nothing: the list stays at "A" and the "B" of the
    // nested post.
    center.post("A");
    EXPECT_EQ(got, (std::vector<std::string>{"A", "B"}));
}

TEST(Notification, OwnerFormRemovesByOwnerNameAndObject) {
    NotificationCenter center;
    int owner1, owner2;
    std::vector<std::string> got;
    // This form is undone by naming the owner and not through a token; the owner's address serves
    // as the key.
    center.addObserver(&owner1, "X", nullptr, [&](const Notification&) { got.push_back("1x"); });
    center.addObserver(&owner1, "Y", &senderA, [&](const Notification&) { got.push_back("1y"); });
    center.addObserver(&owner2, "X", nullptr, [&](const Notification&) { got.push_back("2x"); });
    // Only the owner's "X" goes. Its "Y" stays, as does the "X" of owner2, which gives "2x" and
    // then "1y".
    center.removeObserver(&owner1, "X", nullptr);
    center.post("X");
    center.post("Y", &senderA);
    EXPECT_EQ(got, (std::vector<std::string>{"2x", "1y"}));
    got.clear();
    center.removeObserver(&owner1);
    center.post("Y", &senderA);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(center.observerCount(), 1u);
}

// Observers of one name and of every name, added in turns, some removed and
// others added again, hear a notice in the order they were added; an
// observer of one name added during a post waits, one removed is skipped.
TEST(Notification, ObserversOfANameAndOfEveryNameHearInTheOrderTheyWereAdded) {
    NotificationCenter center;
    std::vector<std::string> got;
    std::vector<ObserverToken> tokens;
    auto add = [&](const std::string& name, const std::string& tag) {
        // The tag is captured by value because the parameter is gone by the time the handler runs.
        tokens.push_back(center.addObserver(name, nullptr, [&got, tag](const Notification&) { got.push_back(tag); }));
    };
    add("N", "n1");
    add("", "any1");
    add("M", "m1");
    add("N", "n2");
    add("", "any2");
    add("N", "n3");
    tokens[3].reset();  // n2
    // A new observer joins at the end and does not take the place n2 left, so n4 is heard after
    // any2 and n3.
    add("N", "n4");
    add("", "any3");
    center.post("N");
    EXPECT_EQ(got, (std::vector<std::string>{"n1", "any1", "any2", "n3", "n4", "any3"}));
    got.clear();
    center.post("M");
    // Here m1 falls between any1 and any2, as it was added third: named and unnamed observers
    // share one order.
    EXPECT_EQ(got, (std::vector<std::string>{"any1", "m1", "any2", "any3"}));

    // While a post runs: the first observer of "N" removes the next one of
    // every name and adds another of "N".
    got.clear();
    NotificationCenter during;
    ObserverToken first, everyName, named, late;
    first = during.addObserver("N", nullptr, [&](const Notification&) {
        got.push_back("first");
        everyName.reset();
        // The check keeps a second post from replacing late with a newer observer, which would
        // wait again and leave "late" unheard.
        if (!late) late = during.addObserver("N", nullptr, [&](const Notification&) { got.push_back("late"); });
    });
    everyName = during.addObserver("", nullptr, [&](const Notification&) { got.push_back("every"); });
    named = during.addObserver("N", nullptr, [&](const Notification&) { got.push_back("named"); });
    during.post("N");
    EXPECT_EQ(got, (std::vector<std::string>{"first", "named"}));
    got.clear();
    during.post("N");
    EXPECT_EQ(got, (std::vector<std::string>{"first", "named", "late"}));
}
