// Observers that change the list they are told from while they are told:
// the notification centre, the run loop's turn observers and the user
// defaults' key observers. One that is removed is not told afterwards, one
// that is added waits for the next time, and the others are told once.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"

using namespace fnd;
namespace fs = std::filesystem;

namespace {

// What the first observer does to the list when it is told for the first time.
enum class Change { RemovesItself, RemovesAnother, AddsOne, ClearsAll };

// One mechanism: add an observer (its token), and tell them all once.
struct Mechanism {
    const char* name;
    // Takes a callback without arguments, so that exercise can treat the three mechanisms alike;
    // the adapters drop whatever the mechanism passes.
    std::function<ObserverToken(std::function<void()>)> add;
    std::function<void()> tell;
};

// Registers four observers, lets the first one make the change during the first round, then tells
// them again to see that the change lasts. The counters in told show who was called and how often.
void exercise(const Mechanism& m, Change change) {
    std::vector<ObserverToken> tokens(4);
    // Slots 0 to 3 belong to the initial observers, slot 4 to the one added during the round.
    std::vector<int> told(5, 0);
    bool changed = false;
    for (int i = 0; i < 4; ++i)
        tokens[i] = m.add([&, i] {
            ++told[i];
            // Only observer 0 makes the change, and only once. Without the flag AddsOne would add
            // another observer in the second round.
            if (i != 0 || changed) return;
            changed = true;
            switch (change) {
                case Change::RemovesItself: tokens[0].reset(); break;
                case Change::RemovesAnother: tokens[1].reset(); break;
                case Change::AddsOne: tokens.push_back(m.add([&] { ++told[4]; })); break;
                case Change::ClearsAll:
                    for (auto& t : tokens) t.reset();
                    break;
            }
        });
    m.tell();
    // Observers 1 to 3 come after the one making the change, so a removed one must have a count of
    // 0, not 1.
    const bool secondGone = change == Change::RemovesAnother || change == Change::ClearsAll;
    const bool restGone = change == Change::ClearsAll;
    EXPECT_EQ(told[0], 1) << m.name;
    EXPECT_EQ(told[1], secondGone ? 0 : 1) << m.name;
    EXPECT_EQ(told[2], restGone ? 0 : 1) << m.name;
    EXPECT_EQ(told[3], restGone ? 0 : 1) << m.name;
    EXPECT_EQ(told[4], 0) << m.name << ": an observer added meanwhile was told at once";
    m.tell();
    // An observer 0 that is gone stays at 1, otherwise it reaches 2. The one added in round one is
    // first told here, which gives 1.
    EXPECT_EQ(told[0], change == Change::RemovesItself || restGone ? 1 : 2) << m.name;
    EXPECT_EQ(told[4], change == Change::AddsOne ? 1 : 0) << m.name;
}

// Gives each change a fresh temporary folder, which holds the defaults file.
class ObserverListChanges : public ::testing::TestWithParam<Change> {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "observers-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer, and
        // dir is set from it afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

}  // namespace

TEST_P(ObserverListChanges, TheOthersAreToldOnceAndNothingGoneIsCalled) {
    NotificationCenter center;
    RunLoop loop{std::make_shared<ManualClock>()};
    UserDefaults defaults((dir / "defaults.plist").string());
    // Goes up with each write, 1 then 2, so that each round really changes the stored value.
    int value = 0;
    const std::vector<Mechanism> mechanisms = {
        {"notification centre",
         [&](std::function<void()> fn) {
             return center.addObserver("N", nullptr, [fn](const Notification&) { fn(); });
         },
         [&] { center.post("N"); }},
        {"turn observers",
         [&](std::function<void()> fn) {
             return loop.addTurnObserver(TurnPhase::TurnEnd, [fn](std::string_view) { fn(); });
         },
         [&] { loop.processPending(); }},
        {"user defaults",
         [&](std::function<void()> fn) { return defaults.addObserver("K", [fn](const std::string&) { fn(); }); },
         [&] { defaults.setInteger("K", ++value); }},
    };
    // The tokens are local to exercise, so the observers of one mechanism are unregistered before
    // the next one starts.
    for (const auto& m : mechanisms) exercise(m, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Observers, ObserverListChanges,
                         ::testing::Values(Change::RemovesItself, Change::RemovesAnother, Change::AddsOne,
                                           Change::ClearsAll));
