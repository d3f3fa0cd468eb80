// A field whose delegate raises an alert about a refused text, on the real
// event loop and clock: the alert taking the window's focus (a sheet on the
// window) or its activation (a message box of the desktop) commits the field
// again, and that commit is no new request of the user's, so the delegate is
// asked once per user action. A click elsewhere with the refused text
// unchanged gives it up (the value comes back unasked); with a changed text
// it is a new request, however often it asks for the focus. An alarm bounds
// a run that storms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Formatter.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/TestHooks.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

using namespace kit;
using draw::Rect;

namespace {

// Takes the focus from the field at a click, and asks for it once more
// while handling the click, as the canvas does.
struct Canvas : View {
    using View::View;
    bool acceptsFirstResponder() const override { return true; }
    void mouseDown(const Event&) override {
        if (window()) window()->makeFirstResponder(this);
    }
};

enum class Refusal { Formatter, ShouldEnd };
enum class FocusTaken { BySheet, ByDesktop };

// Refuses every text that is not a number and tells the user, as the zoom
// box and the export sizes do.
struct AlertingDelegate : TextFieldDelegate {
    Refusal refusal = Refusal::Formatter;
    FocusTaken taken = FocusTaken::BySheet;
    Window* window = nullptr;
    int asked = 0;
    void tell() {
        ++asked;
        if (taken == FocusTaken::ByDesktop) {
            // A desktop message box: the window loses the activation.
            kit::testing::deactivateFromWindowSystem(*window);
            return;
        }
        Alert alert;
        alert.setMessageText("Type a number.");
        alert.beginSheetModalForWindow(window, nullptr);
    }
    bool controlTextShouldEndEditing(Control& c, Responder*) override {
        if (refusal != Refusal::ShouldEnd) return true;
        const std::string text = static_cast<TextField&>(c).stringValue();
        if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) return true;
        tell();
        return false;
    }
    bool controlDidFailToFormatString(Control&, const std::string&, const std::string&) override {
        tell();
        return false;
    }
};

class FieldRefusalRealLoop : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(30);
        kit::testing::setAlertResponder([this](const Alert&) {
            ++alerts;
            return long(AlertFirstButtonReturn);
        });
    }
    void TearDown() override {
        kit::testing::setAlertResponder(nullptr);
        ::alarm(0);
        KitTest::TearDown();
    }
    void type(Window& w, const std::string& text) {
        for (char c : text) {
            const std::string k(1, c);
            app->postEvent(Event::key(EventType::KeyDown, k, k, 0, 0, false, &w));
        }
    }
    int alerts = 0;
};

TEST_F(FieldRefusalRealLoop, ARefusedTextIsOfferedOncePerUserAction) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    struct Case {
        const char* name;
        Refusal refusal;
        FocusTaken taken;
    } cases[] = {{"formatter, sheet", Refusal::Formatter, FocusTaken::BySheet},
                 {"formatter, desktop", Refusal::Formatter, FocusTaken::ByDesktop},
                 {"should end, sheet", Refusal::ShouldEnd, FocusTaken::BySheet},
                 {"should end, desktop", Refusal::ShouldEnd, FocusTaken::ByDesktop}};
    Window window(Rect(100, 100, 320, 200));
    TextField* field = window.contentView()->addSubview(std::make_unique<TextField>(Rect(20, 150, 200, 22)));
    Canvas* canvas = window.contentView()->addSubview(std::make_unique<Canvas>(Rect(20, 20, 280, 100)));
    auto numbers = std::make_shared<NumberFormatter>();
    AlertingDelegate delegate;
    delegate.window = &window;
    field->setDelegate(&delegate);
    int checked = 0;
    std::vector<testsupport::RealLoopSteps::Step> steps;
    for (const Case& c : cases) {
        steps.push_back([&, c] {
            delegate.refusal = c.refusal;
            delegate.taken = c.taken;
            field->setFormatter(c.refusal == Refusal::Formatter ? numbers : nullptr);
            delegate.asked = alerts = 0;
            window.makeKeyAndOrderFront();
            kit::testing::activateFromWindowSystem(window);
            ASSERT_TRUE(window.makeFirstResponder(field));
            field->selectText();
            type(window, "abc\r");
        });
        steps.push_back([] {});  // turns for what would follow
        steps.push_back([&, c] {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(delegate.asked, 1) << "asked once for the Return";
            EXPECT_EQ(alerts, c.taken == FocusTaken::BySheet ? 1 : 0);
            EXPECT_EQ(window.attachedSheet(), nullptr);
            EXPECT_TRUE(field->isEditing());
            EXPECT_EQ(field->stringValue(), "abc");
            EXPECT_EQ(window.firstResponder(), field);
            // A click elsewhere with the text as it was refused: the user
            // gave up on it, and the value comes back unasked.
            window.makeKeyAndOrderFront();
            app->postEvent(Event::mouse(EventType::LeftMouseDown, {60, 60}, &window));
            app->postEvent(Event::mouse(EventType::LeftMouseUp, {60, 60}, &window));
        });
        steps.push_back([] {});
        steps.push_back([&, c] {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(delegate.asked, 1) << "not asked again for the same text";
            EXPECT_FALSE(field->isEditing());
            EXPECT_EQ(field->stringValue(), "");
            EXPECT_EQ(window.firstResponder(), canvas) << "the click went on";
            // Refused again, then changed: the click offers the new text.
            ASSERT_TRUE(window.makeFirstResponder(field));
            field->selectText();
            type(window, "abc\r");
        });
        steps.push_back([] {});
        steps.push_back([&] {
            window.makeKeyAndOrderFront();
            type(window, "d");
        });
        steps.push_back([&, c] {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(delegate.asked, 2);
            EXPECT_EQ(field->stringValue(), "abcd");
            window.makeKeyAndOrderFront();
            app->postEvent(Event::mouse(EventType::LeftMouseDown, {60, 60}, &window));
            app->postEvent(Event::mouse(EventType::LeftMouseUp, {60, 60}, &window));
        });
        steps.push_back([] {});
        steps.push_back([&, c] {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(delegate.asked, 3) << "asked once for the click";
            EXPECT_EQ(window.firstResponder(), field) << "the refused text keeps the focus";
            window.makeKeyAndOrderFront();
            type(window, "\x7f\x7f\x7f\x7f" "42\r");
        });
        steps.push_back([&, c] {
            SCOPED_TRACE(c.name);
            ++checked;
            EXPECT_EQ(delegate.asked, 3);
            EXPECT_FALSE(field->isEditing());
            EXPECT_EQ(field->stringValue(), "42");
            EXPECT_TRUE(window.makeFirstResponder(canvas));
            field->setStringValue("");
        });
    }
    testsupport::runRealLoopSteps(app, std::move(steps));
    EXPECT_TRUE(app->hasTerminated());
    EXPECT_EQ(checked, int(std::size(cases))) << "every case was typed and checked";
    field->setDelegate(nullptr);
}

}  // namespace
