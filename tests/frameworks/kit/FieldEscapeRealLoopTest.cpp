// Escape in a field of a panel on the real event loop, the keys typed as the
// desktop delivers them: the first Escape drops what was typed (the value's
// text comes back, nothing is sent, the field keeps the focus, and Tab then
// commits nothing); an Escape with nothing typed closes the panel as before.
// An alarm bounds a run that stalls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "kit/Application.h"
#include "kit/QtInputTesting.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "kit/WindowController.h"
#include "support/OnRealLoop.h"
#include "support/RealLoopSteps.h"

using namespace kit;
using draw::Rect;
namespace qi = kit::qtinput::testing;

namespace {

struct Target : Responder {
    std::vector<std::string> sent;
    const ActionTable& actionTable() const override {
        static const ActionTable t = ActionTable::of<Target>(Responder::actionTable(), {{"changed:", &Target::changed}});
        return t;
    }
    void changed(Object* sender) { sent.push_back(static_cast<TextField*>(sender)->stringValue()); }
};

class FieldEscapeRealLoop : public testsupport::OnRealLoop<kittest::KitTest, 30> {
protected:
    static void press(Window& w, qi::QtKey key) {
        qi::sendKey(w, key, true, 0);
        qi::sendKey(w, key, false, 0);
    }
};

TEST_F(FieldEscapeRealLoop, EscapeDropsTheTypingAndASecondEscapeClosesThePanel) {
    WindowController panelController(
        std::make_unique<Window>(Rect(200, 200, 320, 200), WindowStyle::Titled | WindowStyle::Closable));
    Window* panel = panelController.window();
    Target target;
    TextField* width = panel->contentView()->addSubview(std::make_unique<TextField>(Rect(20, 150, 200, 22), "120"));
    TextField* height = panel->contentView()->addSubview(std::make_unique<TextField>(Rect(20, 110, 200, 22), "80"));
    for (TextField* f : {width, height}) {
        f->setSendsActionOnEndEditing(true);
        f->setTarget(&target);
        f->setAction(Selector("changed:"));
    }
    width->setNextKeyView(height);
    height->setNextKeyView(width);

    std::vector<testsupport::RealLoopSteps::Step> steps = {
        [&] {
            panel->makeKeyAndOrderFront();
            ASSERT_TRUE(panel->makeFirstResponder(width));
            width->selectText();
            qi::typeIntoNativeWidget(*width, "999");
        },
        [&] {
            ASSERT_EQ(width->stringValue(), "999");
            press(*panel, qi::QtKey::Escape);
        },
        [&] {
            EXPECT_TRUE(panel->isVisible()) << "the first Escape only drops the typing";
            EXPECT_EQ(width->stringValue(), "120");
            EXPECT_EQ(panel->firstResponder(), width);
            EXPECT_TRUE(qi::hasKeyboardFocus(*width));
            press(*panel, qi::QtKey::Tab);
        },
        [&] {
            EXPECT_EQ(panel->firstResponder(), height);
            EXPECT_EQ(width->stringValue(), "120");
            EXPECT_EQ(width->objectValue().stringValue(), "120");
            EXPECT_TRUE(target.sent.empty()) << target.sent.size() << " actions, the first " << target.sent.front();
            // Typing dropped by Escape, then a new value typed over the
            // value's selected text, is committed.
            height->selectText();
            qi::typeIntoNativeWidget(*height, "5");
        },
        [&] { press(*panel, qi::QtKey::Escape); },
        [&] {
            EXPECT_EQ(height->stringValue(), "80");
            qi::typeIntoNativeWidget(*height, "60");
        },
        [&] { press(*panel, qi::QtKey::Tab); },
        [&] {
            EXPECT_EQ(height->stringValue(), "60");
            EXPECT_EQ(target.sent, std::vector<std::string>{"60"});
            EXPECT_EQ(panel->firstResponder(), width);
            qi::typeIntoNativeWidget(*width, "7");
        },
        [&] { press(*panel, qi::QtKey::Escape); },
        [&] {
            EXPECT_TRUE(panel->isVisible());
            EXPECT_EQ(width->stringValue(), "120");
            press(*panel, qi::QtKey::Escape);
        },
        [&] {
            EXPECT_FALSE(panel->isVisible()) << "an Escape with nothing typed closes the panel";
            EXPECT_EQ(width->objectValue().stringValue(), "120");
            EXPECT_EQ(target.sent.size(), 1u);
        },
    };
    EXPECT_TRUE(testsupport::runRealLoopSteps(app, std::move(steps)));
}

}  // namespace
