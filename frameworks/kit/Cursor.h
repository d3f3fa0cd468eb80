#pragma once
// kit::Cursor: a pointer shape, and the application's cursor stack.
//
// The window sets the cursor of the rectangle under the pointer; push/pop
// put a cursor above that for the length of a gesture (a tracking loop
// showing a closed hand while it drags).

#include <vector>

namespace kit {

class Cursor {
public:
    enum class Kind {
        Arrow, IBeam, Crosshair, OpenHand, ClosedHand, PointingHand,
        ResizeLeft, ResizeRight, ResizeLeftRight, ResizeUp, ResizeDown, ResizeUpDown,
        OperationNotAllowed, DragCopy, DragLink, ContextualMenu, DisappearingItem, Wait,
        Hidden,  // no pointer at all (presentations hide it until the mouse moves)
    };

    constexpr Cursor() = default;
    constexpr explicit Cursor(Kind k) : kind_(k) {}
    Kind kind() const { return kind_; }
    bool operator==(const Cursor&) const = default;

    static Cursor arrow() { return Cursor(Kind::Arrow); }
    static Cursor IBeam() { return Cursor(Kind::IBeam); }
    static Cursor crosshair() { return Cursor(Kind::Crosshair); }
    static Cursor openHand() { return Cursor(Kind::OpenHand); }
    static Cursor closedHand() { return Cursor(Kind::ClosedHand); }
    static Cursor pointingHand() { return Cursor(Kind::PointingHand); }
    static Cursor resizeLeftRight() { return Cursor(Kind::ResizeLeftRight); }
    static Cursor resizeUpDown() { return Cursor(Kind::ResizeUpDown); }
    static Cursor operationNotAllowed() { return Cursor(Kind::OperationNotAllowed); }
    static Cursor hidden() { return Cursor(Kind::Hidden); }

    // Makes this the current cursor (until the pointer moves to another cursor rect).
    void set() const;
    // The cursor stack.
    void push() const;
    static void pop();
    static Cursor current();
    static const std::vector<Cursor>& stack();

private:
    Kind kind_ = Kind::Arrow;
};

}  // namespace kit
