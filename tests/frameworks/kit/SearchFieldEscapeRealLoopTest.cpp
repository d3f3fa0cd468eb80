// Escape in a panel's search field, on the real event loop with keys as the
// desktop delivers them to the field: a search being typed is cleared and
// the panel stays; in an empty field Escape closes the panel, as it does
// from the panel's other controls. An alarm bounds a run that stalls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/QtInputTesting.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

using namespace kit;
using namespace kit::qtinput::testing;

namespace {

class SearchFieldEscapeRealLoop : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        KitTest::TearDown();
    }
};

TEST_F(SearchFieldEscapeRealLoop, EscapeClearsASearchAndClosesThePanelFromAnEmptyField) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    // The test owns the panel, so it can still be asked whether it is visible after Escape has
    // closed it.
    auto panel = std::make_unique<Window>(draw::Rect(100, 100, 400, 200),
                                          WindowStyle::Titled | WindowStyle::Closable | WindowStyle::UtilityWindow);
    auto* field = panel->contentView()->addSubview(std::make_unique<SearchField>(draw::Rect{20, 150, 200, 24}));
    std::vector<std::string> searches;
    struct Target : Responder {
        std::vector<std::string>* out = nullptr;
        SearchField* field = nullptr;
        const ActionTable& actionTable() const override {
            static const ActionTable t = ActionTable::of<Target>(Responder::actionTable(), {{"search:", &Target::search}});
            return t;
        }
        // Stores the field's text as it is when the action arrives, so the list shows what each
        // search was sent with.
        void search(Object*) { out->push_back(field->stringValue()); }
    } target;
    target.out = &searches;
    target.field = field;
    field->setTarget(&target);
    field->setAction(Selector("search:"));

    // Each result starts as the opposite of what is expected, and the text as a word the field
    // never holds, so a step that does not run fails the test.
    bool visibleAfterFirstEscape = false, focusKept = false, visibleAfterSecondEscape = true;
    std::string textAfterFirstEscape = "unset";
    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back([&] {
        panel->makeKeyAndOrderFront();
        panel->makeFirstResponder(field);
    });
    steps.push_back([&] {
        sendKeyToNativeWidget(*field, QtKey::Character, 0, "s", 's');
        sendKeyToNativeWidget(*field, QtKey::Character, 0, "a", 'a');
    });
    steps.push_back([&] { sendKeyToNativeWidget(*field, QtKey::Escape, 0); });
    // What the first Escape left behind must be read before the second is sent. Keys go out in one
    // step and are judged in a later one, which gives the loop a turn to handle them.
    steps.push_back([&] {
        visibleAfterFirstEscape = panel->isVisible();
        textAfterFirstEscape = field->stringValue();
        focusKept = panel->firstResponder() == field;
        sendKeyToNativeWidget(*field, QtKey::Escape, 0);
    });
    steps.push_back([&] { visibleAfterSecondEscape = panel->isVisible(); });
    // The steps hold references to the locals above, so the whole run has to finish inside this
    // function.
    testsupport::runRealLoopSteps(app, std::move(steps));

    EXPECT_TRUE(visibleAfterFirstEscape) << "the first Escape only clears the search";
    EXPECT_EQ(textAfterFirstEscape, "");
    EXPECT_TRUE(focusKept);
    // Typing sends the action at each key, "s" and then "sa", and the clearing Escape sends the
    // empty text. There is no fourth entry: the Escape that closes the panel sends no search.
    EXPECT_EQ(searches, (std::vector<std::string>{"s", "sa", ""})) << "the cleared search is sent too";
    EXPECT_FALSE(visibleAfterSecondEscape) << "Escape in the empty field closes the panel";
}

}  // namespace
