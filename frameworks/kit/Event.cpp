/*
 * Builds input events and answers simple questions about them. The mouse, key and other factories
 * start from eventOf, which fills in type, window and time, and then add the fields of their kind.
 * Two helpers convert between UTF-8 text and code points.
 */
#include "kit/Event.h"

#include "foundation/RunLoop.h"
#include "kit/Window.h"

namespace kit {

// Entering, leaving and scrolling count as mouse events along with buttons and movement.
bool Event::isMouseEvent() const {
    switch (type) {
    case EventType::LeftMouseDown: case EventType::LeftMouseUp: case EventType::RightMouseDown:
    case EventType::RightMouseUp: case EventType::MouseMoved: case EventType::LeftMouseDragged:
    case EventType::RightMouseDragged: case EventType::MouseEntered: case EventType::MouseExited:
    case EventType::OtherMouseDown: case EventType::OtherMouseUp: case EventType::OtherMouseDragged:
    case EventType::ScrollWheel:
        return true;
    default:
        return false;
    }
}

// Decodes the first UTF-8 sequence by its lead byte: C3 A9 gives 3 << 6 | 29 hex, which is E9.
// Empty text gives 0, and a stray or cut-off sequence gives the replacement character FFFD.
// Continuation bytes are masked without checking their marker bits, so the text is expected to be
// valid UTF-8.
char32_t Event::firstCharacterIgnoringModifiers() const {
    const std::string& s = charactersIgnoringModifiers;
    if (s.empty()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    if (p[0] < 0x80) return p[0];
    if ((p[0] & 0xE0) == 0xC0 && n >= 2) return char32_t((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
    if ((p[0] & 0xF0) == 0xE0 && n >= 3) return char32_t((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
    if ((p[0] & 0xF8) == 0xF0 && n >= 4)
        return char32_t((p[0] & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F));
    return 0xFFFD;
}

// The encoding direction, with one to four bytes chosen by size: 20AC hex becomes E2 82 AC.
// Surrogates and values above 10FFFF are not filtered out.
std::string utf8FromCodePoint(char32_t c) {
    std::string s;
    if (c < 0x80) s += char(c);
    else if (c < 0x800) { s += char(0xC0 | (c >> 6)); s += char(0x80 | (c & 0x3F)); }
    else if (c < 0x10000) { s += char(0xE0 | (c >> 12)); s += char(0x80 | ((c >> 6) & 0x3F)); s += char(0x80 | (c & 0x3F)); }
    else { s += char(0xF0 | (c >> 18)); s += char(0x80 | ((c >> 12) & 0x3F)); s += char(0x80 | ((c >> 6) & 0x3F)); s += char(0x80 | (c & 0x3F)); }
    return s;
}

// Zero is a real time; a negative value asks for the main run loop's current time.
static double stamp(double t) { return t >= 0 ? t : fnd::RunLoop::main().now(); }

// An event of type in window (with its number) at timestamp (now when negative).
static Event eventOf(EventType type, Window* window, double timestamp) {
    Event e;
    e.type = type;
    e.window = window;
    // Events without a window carry number 0.
    e.windowNumber = window ? window->windowNumber() : 0;
    e.timestamp = stamp(timestamp);
    return e;
}

Event Event::mouse(EventType type, draw::Point location, Window* window, unsigned flags, int clickCount, double timestamp) {
    Event e = eventOf(type, window, timestamp);
    e.locationInWindow = location;
    e.modifierFlags = flags;
    e.clickCount = clickCount;
    // Right button events get 1 and other buttons 2. The rest get 0, which covers the left button
    // as well as moves and scrolling.
    e.buttonNumber = (type == EventType::RightMouseDown || type == EventType::RightMouseUp ||
                      type == EventType::RightMouseDragged) ? 1
                     : (type == EventType::OtherMouseDown || type == EventType::OtherMouseUp ||
                        type == EventType::OtherMouseDragged) ? 2 : 0;
    // Full pressure while the left button is down or dragging; the right and other buttons report
    // 0.
    e.pressure = (type == EventType::LeftMouseDown || type == EventType::LeftMouseDragged) ? 1.0 : 0.0;
    return e;
}

Event Event::key(EventType type, std::string characters, std::string ignoring, unsigned flags, unsigned short keyCode,
                 bool isARepeat, Window* window, double timestamp) {
    Event e = eventOf(type, window, timestamp);
    e.characters = std::move(characters);
    e.charactersIgnoringModifiers = std::move(ignoring);
    e.modifierFlags = flags;
    e.keyCode = keyCode;
    e.isARepeat = isARepeat;
    return e;
}

Event Event::other(EventType type, short subtype, long data1, long data2, Window* window, double timestamp) {
    Event e = eventOf(type, window, timestamp);
    e.subtype = subtype;
    e.data1 = data1;
    e.data2 = data2;
    return e;
}

}  // namespace kit
