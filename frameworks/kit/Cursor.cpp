/*
 * Keeps one current cursor and one cursor stack for the process, and passes each change to the
 * windows' native widgets. Setting a cursor leaves the stack alone; popping shows the entry
 * beneath, or the arrow once the stack is empty.
 */
#include "kit/Cursor.h"

#include "kit/Application.h"
#include "kit/QtBridge.h"
#include "kit/Window.h"

namespace kit {

namespace {
Cursor currentCursor;
std::vector<Cursor>& cursorStack() {
    static std::vector<Cursor> s;
    return s;
}
void apply(Cursor c) {
    currentCursor = c;
    // Without an application the cursor is only remembered.
    if (!Application::exists()) return;
    for (Window* w : Application::shared().windows())
        if (void* widget = w->nativeWindow()) qtbridge::setWidgetCursor(widget, c);
}
}  // namespace

void Cursor::set() const { apply(*this); }
void Cursor::push() const {
    cursorStack().push_back(*this);
    apply(*this);
}
void Cursor::pop() {
    if (cursorStack().empty()) return;
    cursorStack().pop_back();
    apply(cursorStack().empty() ? Cursor::arrow() : cursorStack().back());
}
Cursor Cursor::current() { return currentCursor; }
const std::vector<Cursor>& Cursor::stack() { return cursorStack(); }

}  // namespace kit
