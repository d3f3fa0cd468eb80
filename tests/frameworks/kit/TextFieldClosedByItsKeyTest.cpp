// A key a text field turns into a command (Escape, Return, Tab) may close
// what holds the field, as Escape in a sheet's field cancels the sheet: the
// field, its line edit and everything of theirs go while the key is being
// handled, and the key ends there.
#include <memory>

#include "KitTestEnvironment.h"
#include "kit/KeyboardTesting.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Rect;

namespace {

// Stands for a sheet's content: each of the field's commands closes it, the
// field and all, at once.
class Closing : public View {
public:
    using View::View;
    const ActionTable& actionTable() const override {
        static const ActionTable table = ActionTable::of<Closing>(
            View::actionTable(), {{"cancelOperation:", &Closing::close}});
        return table;
    }
    void close(Object*) {
        ++closed;
        if (field) field->removeFromSuperview();  // the field goes here
        field = nullptr;
    }
    TextField* field = nullptr;
    int closed = 0;
};

struct TextFieldClosedByItsKey : kittest::KitTest {};

TEST_F(TextFieldClosedByItsKey, EscapeThatClosesTheFieldsHolderEndsThere) {
    for (int turn = 0; turn < 3; ++turn) {
        auto window = std::make_unique<Window>(Rect(0, 0, 300, 200));
        auto* holder = window->contentView()->addSubview(std::make_unique<Closing>(Rect(0, 0, 300, 200)));
        holder->field = holder->addSubview(std::make_unique<TextField>(Rect(10, 10, 200, 24), "Suffix"));
        window->makeKeyAndOrderFront();
        window->makeFirstResponder(holder->field);
        keyboard::testing::giveQtFocus(*holder->field);
        keyboard::testing::typeKey(*window, keyboard::testing::Key::Escape);
        app->processEvents();
        EXPECT_EQ(holder->closed, 1) << turn;
        EXPECT_EQ(holder->field, nullptr) << turn;
        // The window goes on: its keys still arrive.
        keyboard::testing::typeKey(*window, keyboard::testing::Key::Escape);
        app->processEvents();
        EXPECT_EQ(holder->closed, 1) << turn;
    }
}

}  // namespace
