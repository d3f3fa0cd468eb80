#pragma once
// kit::Event: one input event as a value.
//
// Locations are in the window's base coordinates: origin at the bottom left of
// the window's content area, y growing upwards. Timestamps are seconds on the
// main run loop's clock, so synthetic events in tests line up with the manual
// clock.
//
// Modifier keys on Linux: the Command flag is the Ctrl key, Option is the Alt
// key and Control is the Super (Meta/"Windows") key. Caps Lock, Shift and the
// numeric keypad flags keep their meaning; Function is set for the keys that
// carry a function-key character (arrows, F1..F35, Home, End, Page Up/Down,
// forward delete, Help).

#include <cstdint>
#include <string>

#include "draw/Geometry.h"

namespace kit {

class Window;

enum class EventType : int {
    None = 0,
    LeftMouseDown = 1,
    LeftMouseUp = 2,
    RightMouseDown = 3,
    RightMouseUp = 4,
    MouseMoved = 5,
    LeftMouseDragged = 6,
    RightMouseDragged = 7,
    MouseEntered = 8,
    MouseExited = 9,
    KeyDown = 10,
    KeyUp = 11,
    FlagsChanged = 12,
    ApplicationDefined = 15,
    Periodic = 16,
    CursorUpdate = 17,
    Rotate = 18,
    BeginGesture = 19,
    EndGesture = 20,
    ScrollWheel = 22,
    OtherMouseDown = 25,
    OtherMouseUp = 26,
    OtherMouseDragged = 27,
    Magnify = 30,
    Swipe = 31,
};

using EventMask = std::uint64_t;
constexpr EventMask eventMaskFromType(EventType t) { return EventMask(1) << static_cast<int>(t); }

namespace EventMasks {
inline constexpr EventMask LeftMouseDown = eventMaskFromType(EventType::LeftMouseDown);
inline constexpr EventMask LeftMouseUp = eventMaskFromType(EventType::LeftMouseUp);
inline constexpr EventMask RightMouseDown = eventMaskFromType(EventType::RightMouseDown);
inline constexpr EventMask RightMouseUp = eventMaskFromType(EventType::RightMouseUp);
inline constexpr EventMask MouseMoved = eventMaskFromType(EventType::MouseMoved);
inline constexpr EventMask LeftMouseDragged = eventMaskFromType(EventType::LeftMouseDragged);
inline constexpr EventMask RightMouseDragged = eventMaskFromType(EventType::RightMouseDragged);
inline constexpr EventMask MouseEntered = eventMaskFromType(EventType::MouseEntered);
inline constexpr EventMask MouseExited = eventMaskFromType(EventType::MouseExited);
inline constexpr EventMask KeyDown = eventMaskFromType(EventType::KeyDown);
inline constexpr EventMask KeyUp = eventMaskFromType(EventType::KeyUp);
inline constexpr EventMask FlagsChanged = eventMaskFromType(EventType::FlagsChanged);
inline constexpr EventMask ApplicationDefined = eventMaskFromType(EventType::ApplicationDefined);
inline constexpr EventMask Periodic = eventMaskFromType(EventType::Periodic);
inline constexpr EventMask CursorUpdate = eventMaskFromType(EventType::CursorUpdate);
inline constexpr EventMask Rotate = eventMaskFromType(EventType::Rotate);
inline constexpr EventMask BeginGesture = eventMaskFromType(EventType::BeginGesture);
inline constexpr EventMask EndGesture = eventMaskFromType(EventType::EndGesture);
inline constexpr EventMask ScrollWheel = eventMaskFromType(EventType::ScrollWheel);
inline constexpr EventMask OtherMouseDown = eventMaskFromType(EventType::OtherMouseDown);
inline constexpr EventMask OtherMouseUp = eventMaskFromType(EventType::OtherMouseUp);
inline constexpr EventMask OtherMouseDragged = eventMaskFromType(EventType::OtherMouseDragged);
inline constexpr EventMask Magnify = eventMaskFromType(EventType::Magnify);
inline constexpr EventMask Swipe = eventMaskFromType(EventType::Swipe);
inline constexpr EventMask Any = ~EventMask(0);
}  // namespace EventMasks

// Modifier flags (the device-independent part of the flags word).
namespace EventModifierFlags {
inline constexpr unsigned CapsLock = 0x10000;
inline constexpr unsigned Shift = 0x20000;
inline constexpr unsigned Control = 0x40000;   // the Super key
inline constexpr unsigned Option = 0x80000;    // the Alt key
inline constexpr unsigned Command = 0x100000;  // the Ctrl key
inline constexpr unsigned NumericPad = 0x200000;
inline constexpr unsigned Help = 0x400000;
inline constexpr unsigned Function = 0x800000;
inline constexpr unsigned DeviceIndependentMask = 0xffff0000;
}  // namespace EventModifierFlags

// Phases of a scroll or gesture.
namespace EventPhase {
inline constexpr unsigned None = 0;
inline constexpr unsigned Began = 0x1;
inline constexpr unsigned Stationary = 0x2;
inline constexpr unsigned Changed = 0x4;
inline constexpr unsigned Ended = 0x8;
inline constexpr unsigned Cancelled = 0x10;
inline constexpr unsigned MayBegin = 0x20;
}  // namespace EventPhase

// Function-key characters as they appear in an event's characters (UTF-8 of
// these code points).
namespace FunctionKey {
inline constexpr char32_t UpArrow = 0xF700;
inline constexpr char32_t DownArrow = 0xF701;
inline constexpr char32_t LeftArrow = 0xF702;
inline constexpr char32_t RightArrow = 0xF703;
inline constexpr char32_t F1 = 0xF704;
inline constexpr char32_t Insert = 0xF727;
inline constexpr char32_t Delete = 0xF728;  // forward delete
inline constexpr char32_t Home = 0xF729;
inline constexpr char32_t End = 0xF72B;
inline constexpr char32_t PageUp = 0xF72C;
inline constexpr char32_t PageDown = 0xF72D;
inline constexpr char32_t Help = 0xF746;
}  // namespace FunctionKey

struct Event {
    EventType type = EventType::None;
    double timestamp = 0;               // run loop clock seconds
    draw::Point locationInWindow;       // window base coordinates (y up)
    Window* window = nullptr;           // non-owning; null for events of no window
    int windowNumber = 0;
    unsigned modifierFlags = 0;
    int clickCount = 0;
    int buttonNumber = 0;               // 0 primary, 1 secondary, 2 middle, 3.. others
    double pressure = 0;

    // Keys: characters as UTF-8 (function keys as the FunctionKey code points).
    std::string characters;
    std::string charactersIgnoringModifiers;
    unsigned short keyCode = 0;         // the X11 key code (or Qt's native scan code)
    bool isARepeat = false;

    // Scroll wheel: deltas in lines (or points when precise), positive deltaY scrolls up.
    double deltaX = 0, deltaY = 0, deltaZ = 0;
    double scrollingDeltaX = 0, scrollingDeltaY = 0;
    bool hasPreciseScrollingDeltas = false;
    unsigned phase = EventPhase::None;
    unsigned momentumPhase = EventPhase::None;

    double magnification = 0;           // magnify: the change in scale (0.1 = 10% larger)
    double rotation = 0;                // rotate: degrees, counter-clockwise positive
                                        // swipe: deltaX/deltaY are -1, 0 or 1

    // Periodic and application-defined events.
    short subtype = 0;
    long data1 = 0, data2 = 0;

    // Tracking-area events (entered/exited): the area's user data.
    const void* trackingUserData = nullptr;
    long trackingNumber = 0;

    EventMask mask() const { return eventMaskFromType(type); }
    bool matches(EventMask m) const { return (m & mask()) != 0; }
    bool isMouseEvent() const;
    bool isKeyEvent() const { return type == EventType::KeyDown || type == EventType::KeyUp; }
    unsigned modifiers() const { return modifierFlags & EventModifierFlags::DeviceIndependentMask; }
    bool has(unsigned flag) const { return (modifierFlags & flag) != 0; }

    // The first character (code point) of charactersIgnoringModifiers, 0 when empty.
    char32_t firstCharacterIgnoringModifiers() const;

    // Factories for synthetic events (tests and re-posted events). The
    // timestamp is the run loop clock's now when not given.
    static Event mouse(EventType type, draw::Point locationInWindow, Window* window,
                       unsigned modifierFlags = 0, int clickCount = 1, double timestamp = -1);
    static Event key(EventType type, std::string characters, std::string charactersIgnoringModifiers,
                     unsigned modifierFlags = 0, unsigned short keyCode = 0, bool isARepeat = false,
                     Window* window = nullptr, double timestamp = -1);
    static Event other(EventType type, short subtype = 0, long data1 = 0, long data2 = 0,
                       Window* window = nullptr, double timestamp = -1);
};

// UTF-8 of one code point (for building key characters).
std::string utf8FromCodePoint(char32_t c);

}  // namespace kit
