#include "kit/Responder.h"

#include <algorithm>
#include <vector>

#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/DialogSupport.h"
#include "kit/Window.h"

namespace kit {

const ActionTable::Handler* ActionTable::find(Selector sel) const {
    for (const ActionTable* t = this; t; t = t->parent_) {
        auto it = t->entries_.find(sel);
        if (it != t->entries_.end()) return &it->second;
    }
    return nullptr;
}

const ActionTable& Responder::actionTable() const {
    static const ActionTable empty;
    return empty;
}

bool Responder::respondsTo(Selector sel) const { return sel && actionTable().find(sel) != nullptr; }

bool Responder::perform(Selector sel, Object* sender) {
    if (!sel) return false;
    const auto* h = actionTable().find(sel);
    if (!h) return false;
    (*h)(*this, sender);
    return true;
}

// A chain that leads back to a responder already asked (a -> b -> a) would
// be walked for ever: the walk ends there, with a beep, as a chain that
// answers nothing does.
bool Responder::tryToPerform(Selector sel, Object* sender) {
    std::vector<const Responder*> asked;
    for (Responder* r = this; r; r = r->nextResponder()) {
        if (std::find(asked.begin(), asked.end(), r) != asked.end()) {
            Application::shared().beep();
            return false;
        }
        asked.push_back(r);
        if (r->respondsTo(sel)) return r->perform(sel, sender);
    }
    return false;
}

bool Responder::validateMenuItem(MenuItem& item) {
    return validateUserInterfaceItem(static_cast<const UserInterfaceItem&>(item));
}
bool Responder::validateUserInterfaceItem(const UserInterfaceItem&) { return true; }

// The events each responder is passing on right now. An event that comes
// back round to a responder already passing it on (a view that hands its
// keys to a subview whose chain leads back up to it) would go round for
// ever: the round ends there, as at the end of the chain (a key beeps).
namespace {
struct Passing {
    const Responder* responder;
    const Event* event;
};
// Events are handled on the main thread. Plain storage: nothing to destroy
// at exit. A chain deeper than this is taken for a round.
constexpr int MaxPassing = 512;
Passing passing[MaxPassing];
int passingDepth = 0;

void passOn(Responder& self, const Event& e, const char* eventSelector, void (Responder::*handler)(const Event&)) {
    for (int i = 0; i < passingDepth; ++i)
        if (passing[i].responder == &self && passing[i].event == &e) return self.noResponderFor(Selector(eventSelector));
    Responder* next = self.nextResponder();
    if (!next || passingDepth == MaxPassing) return self.noResponderFor(Selector(eventSelector));
    passing[passingDepth++] = {&self, &e};
    struct Done {
        ~Done() { --passingDepth; }
    } done;
    (next->*handler)(e);
}
}  // namespace

#define KIT_FORWARD(name)                                       \
    void Responder::name(const Event& e) { passOn(*this, e, #name ":", &Responder::name); }
KIT_FORWARD(mouseDown)
KIT_FORWARD(mouseDragged)
KIT_FORWARD(mouseUp)
KIT_FORWARD(rightMouseDown)
KIT_FORWARD(rightMouseDragged)
KIT_FORWARD(rightMouseUp)
KIT_FORWARD(otherMouseDown)
KIT_FORWARD(otherMouseDragged)
KIT_FORWARD(otherMouseUp)
KIT_FORWARD(mouseMoved)
KIT_FORWARD(mouseEntered)
KIT_FORWARD(mouseExited)
KIT_FORWARD(keyUp)
KIT_FORWARD(flagsChanged)
KIT_FORWARD(scrollWheel)
KIT_FORWARD(magnify)
KIT_FORWARD(rotate)
KIT_FORWARD(swipe)
KIT_FORWARD(beginGesture)
KIT_FORWARD(endGesture)
KIT_FORWARD(cursorUpdate)
#undef KIT_FORWARD

void Responder::keyDown(const Event& e) { passOn(*this, e, "keyDown:", &Responder::keyDown); }

bool Responder::performKeyEquivalent(const Event&) { return false; }

void Responder::noResponderFor(Selector eventSelector) {
    if (eventSelector == Selector("keyDown:")) Application::shared().beep();
}

void Responder::interpretKeyEvents(const Event& e) {
    const char32_t c = e.firstCharacterIgnoringModifiers();
    const bool shift = e.has(EventModifierFlags::Shift);
    Selector sel;
    switch (c) {
    case FunctionKey::UpArrow: sel = shift ? "moveUpAndModifySelection:" : "moveUp:"; break;
    case FunctionKey::DownArrow: sel = shift ? "moveDownAndModifySelection:" : "moveDown:"; break;
    case FunctionKey::LeftArrow: sel = shift ? "moveLeftAndModifySelection:" : "moveLeft:"; break;
    case FunctionKey::RightArrow: sel = shift ? "moveRightAndModifySelection:" : "moveRight:"; break;
    case FunctionKey::Delete: sel = "deleteForward:"; break;
    case FunctionKey::PageUp: sel = "scrollPageUp:"; break;
    case FunctionKey::PageDown: sel = "scrollPageDown:"; break;
    case FunctionKey::Home: sel = "scrollToBeginningOfDocument:"; break;
    case FunctionKey::End: sel = "scrollToEndOfDocument:"; break;
    case 13: case 3: sel = "insertNewline:"; break;
    case 9: sel = shift ? "insertBacktab:" : "insertTab:"; break;
    case 25: sel = "insertBacktab:"; break;
    case 27: sel = "cancelOperation:"; break;
    case 127: case 8: sel = "deleteBackward:"; break;
    default: break;
    }
    if (sel) doCommandBySelector(sel);
    else if (!e.characters.empty() && c >= 0x20 && (c < 0xF700 || c > 0xF8FF)) insertText(e.characters);
    else Application::shared().beep();
}

void Responder::doCommandBySelector(Selector sel) {
    if (tryToPerform(sel, nullptr)) return;
    // Escape in a panel's field that nobody cancels with closes the panel.
    if (sel == Selector("cancelOperation:"))
        if (Window* key = Application::shared().keyWindow(); key && dialogs::closePanelForEscape(*key)) return;
    Application::shared().beep();
}

void Responder::insertText(const std::string&) { Application::shared().beep(); }

}  // namespace kit
