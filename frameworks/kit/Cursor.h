#pragma once
// kit::Cursor: a pointer shape, and the application's cursor stack.
//
// The window sets the cursor of the rectangle under the pointer; push/pop
// put a cursor above that for the length of a gesture (a tracking loop
// showing a closed hand while it drags).
//
// Image cursors show a picture with a hot spot: a registry image by name
// (drawn afresh at the screen's scale) or a draw::Image (a bitmap is
// resampled, a PDF page drawn as vectors). The hot spot is in the image's
// points from its top-left corner; at scale 2 it lies at twice those pixels.

#include <memory>
#include <string>
#include <vector>

#include "draw/Geometry.h"

namespace draw {
class Image;
}

namespace kit {

class Cursor {
public:
    enum class Kind {
        Arrow, IBeam, Crosshair, OpenHand, ClosedHand, PointingHand,
        ResizeLeft, ResizeRight, ResizeLeftRight, ResizeUp, ResizeDown, ResizeUpDown,
        OperationNotAllowed, DragCopy, DragLink, ContextualMenu, DisappearingItem, Wait,
        Hidden,  // no pointer at all (presentations hide it until the mouse moves)
        Image,   // a picture with a hot spot
    };

    Cursor() = default;
    explicit Cursor(Kind k) : kind_(k) {}
    // An image cursor; size is the cursor's size in points (the image's when empty).
    Cursor(std::shared_ptr<const draw::Image> image, draw::Point hotSpot, draw::Size size = {});
    // An image cursor of a registry image (kit/ImageRegistry.h).
    static Cursor named(const std::string& imageName, draw::Point hotSpot, draw::Size size = {});
    Kind kind() const { return kind_; }
    // Image cursors are equal when they show the same picture (the same
    // registry name, or the same draw::Image) with the same hot spot and size.
    bool operator==(const Cursor& other) const;

    // ---- image cursors
    bool isImageCursor() const { return kind_ == Kind::Image && image_; }
    draw::Point hotSpot() const;
    draw::Size size() const;
    const std::string& imageName() const;
    // The picture at scale pixels per point (size * scale pixels), or null.
    std::shared_ptr<const draw::Image> imageAtScale(double scale) const;
    // The hot spot in those pixels, kept inside the picture.
    draw::Point hotSpotAtScale(double scale) const;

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
    struct ImageSource;
    Kind kind_ = Kind::Arrow;
    std::shared_ptr<const ImageSource> image_;
};

}  // namespace kit
