/*
 * Keeps one image offset in step between a mouse drag, two percentage fields and an outside
 * target. Drawing and dragging both start from geometry(), which turns the image and shape sizes
 * into view coordinates, so the picture follows the pointer at the scale it is drawn. User edits
 * are reported through offsetTarget_, while values set from outside only refresh the view and its
 * fields. File drops take a separate path: they record a filename and a link flag, then send the
 * control's own action.
 */
#include "inspectors.subproj/controls/ZDOffsetImageView.h"

#include <algorithm>
#include <cmath>

#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "foundation/Files.h"
#include "foundation/RunLoop.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/controls/ZDRoundedClip.h"
#include "kit/Accessibility.h"
#include "kit/Application.h"
#include "kit/DragAndDrop.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"

ZDOffsetImageView::ZDOffsetImageView(const draw::Rect& frame) : kit::Control(frame) {
    registerForDraggedTypes({kit::PasteboardTypeFileURL});
}

ZDOffsetImageView::~ZDOffsetImageView() = default;

const kit::ActionTable& ZDOffsetImageView::actionTable() const {
    // The name here has to match the selector that setFields gives the fields, or their edits find
    // no method. Passing the base table keeps the inherited actions.
    static const kit::ActionTable table = kit::ActionTable::of<ZDOffsetImageView>(
        kit::Control::actionTable(), {{"offsetTextFieldAction:", &ZDOffsetImageView::offsetTextFieldAction}});
    return table;
}

void ZDOffsetImageView::setImage(std::shared_ptr<const draw::Image> image) {
    image_ = std::move(image);
    setNeedsDisplay(true);
}

// Does not notify offsetTarget_, so the target can call this without starting a loop. The fields
// are refreshed even when the offset is unchanged, since their text may differ from it.
void ZDOffsetImageView::setImageOffset(draw::Point offset) {
    if (offset.x != offset_.x || offset.y != offset_.y) {
        offset_ = offset;
        setNeedsDisplay(true);
    }
    updateTextFields();
}

void ZDOffsetImageView::setImageSize(draw::Size imageSize, draw::Size shapeSize) {
    if (imageSize == imageSize_ && shapeSize == shapeSize_) return;
    imageSize_ = imageSize;
    shapeSize_ = shapeSize;
    setNeedsDisplay(true);
}

void ZDOffsetImageView::setOffsetEnabled(bool on) {
    if (on == offsetEnabled_) return;
    offsetEnabled_ = on;
    if (xField_) xField_->setEnabled(on);
    if (yField_) yField_->setEnabled(on);
    updateTextFields();
    setNeedsDisplay(true);
}

void ZDOffsetImageView::setIsMultiple(bool on) {
    if (on == multiple_) return;
    multiple_ = on;
    updateTextFields();
    setNeedsDisplay(true);
}

void ZDOffsetImageView::setFields(ZDTextField* x, ZDTextField* y) {
    xField_ = x;
    yField_ = y;
    // Either field may be null. The limits match the clamp to [-1, 1] in offsetTextFieldAction.
    for (ZDTextField* f : {x, y}) {
        if (!f) continue;
        f->setMinimumValue(-100);
        f->setMaximumValue(100);
        f->setTarget(this);
        f->setAction(kit::Selector("offsetTextFieldAction:"));
    }
}

void ZDOffsetImageView::awakeFromNib() {
    // Both setters take their change path, so the fields are cleared and disabled.
    offsetEnabled_ = true;
    setOffsetEnabled(false);
    multiple_ = true;
    setIsMultiple(false);
}

namespace {
// The field's percentage of an offset, to a tenth, so that the whole of it
// fits the narrow field; adding 0 turns a negative zero into 0, so a centred
// image never shows "-0".
float fieldPercent(double offset, double sign) { return float(std::round(offset * 1000 * sign) / 10) + 0.0f; }
}  // namespace

// The order of the tests matters: disabling clears a field even during an edit, but otherwise text
// still being typed is left alone, and only then does the mark for several values or the number go
// in. An offset of (0.12345, 0.25) shows as 12.3 and -25.
void ZDOffsetImageView::updateTextFields() {
    for (ZDTextField* f : {xField_, yField_}) {
        if (!f) continue;
        if (!offsetEnabled_) f->setStringValue("");
        else if (f->hasUncommittedEdits()) continue;
        else if (multiple_) f->setStringValue("--");
        else f->setFloatValue(f == xField_ ? fieldPercent(offset_.x, 1) : fieldPercent(offset_.y, -1));
    }
}

void ZDOffsetImageView::offsetTextFieldAction(kit::Object* sender) {
    auto* field = dynamic_cast<ZDTextField*>(sender);
    if (!field || field->isInspectingMultipleValues()) return;
    const double v = field->floatValue();
    // Typing 25 gives 0.25 in x but -0.25 in y, because the y field counts downwards. Adding 0.0
    // turns the negative zero that a typed 0 yields in y into a plain zero.
    if (field == xField_) offset_.x = std::clamp(v / 100, -1.0, 1.0) + 0.0;
    else if (field == yField_) offset_.y = std::clamp(-v / 100, -1.0, 1.0) + 0.0;
    else return;
    if (offsetTarget_) offsetTarget_->setImageOffset(offset_, field);
    setNeedsDisplay(true);
}

// Drawing, dragging and geometry() measure from this same rounded point; a 121-point width gives
// 61, not 60.5.
draw::Point ZDOffsetImageView::pixelAlignedCenter() const {
    const draw::Rect b = bounds();
    return {std::round(b.origin.x + b.size.width / 2), std::round(b.origin.y + b.size.height / 2)};
}

// In a 120 by 120 view the area is 100 by 100. A 200 by 100 shape with a 100 by 100 image gives k
// = 0.5, image 50 by 50, shape 100 by 50 and travel 150 by 100. Offset (0.5, 0.5) then puts the
// centre at (97.5, 35). Half the travel is half the shape plus half the image, so at an offset of
// 1 the image just touches the shape from outside. Zero sizes give zeros instead of a division by
// zero.
ZDOffsetImageView::Geometry ZDOffsetImageView::geometry() const {
    Geometry g;
    g.frame = draw::insetRect(bounds(), 4.0, 4.0);
    g.area = draw::insetRect(bounds(), 10.0, 10.0);
    const double aw = g.area.size.width, ah = g.area.size.height;
    const double larger = std::max(shapeSize_.width, shapeSize_.height);
    const double k = larger > 0 ? aw / larger : 0;
    g.image = {k * imageSize_.width, k * imageSize_.height};
    if (shapeSize_.width > shapeSize_.height) g.shape = {aw, shapeSize_.width > 0 ? ah * shapeSize_.height / shapeSize_.width : 0};
    else g.shape = {shapeSize_.height > 0 ? aw * shapeSize_.width / shapeSize_.height : 0, ah};
    g.travel = {g.shape.width + g.image.width, g.shape.height + g.image.height};
    const draw::Point c = pixelAlignedCenter();
    g.centre = {c.x + offset_.x * g.travel.width / 2, c.y - offset_.y * g.travel.height / 2};
    return g;
}

void ZDOffsetImageView::mouseDown(const kit::Event& down) {
    if (!isEnabled() || !offsetEnabled_) return;
    // Taken once for the whole drag: the travel does not depend on the offset, and each position
    // is worked out from the press, so rounding does not add up.
    const Geometry g = geometry();
    const draw::Point c0 = g.centre, centre = pixelAlignedCenter();
    draw::Point last = offset_;
    const draw::Point p0 = convertPointFromView(down.locationInWindow, nullptr);
    kit::Event e = down;
    for (;;) {
        setNeedsDisplay(true);
        const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
        // Distance of the image's centre from the view's centre, not the pointer's movement. The
        // first pass handles the press itself, so pressing on an image within 3 points of a centre
        // line already snaps it.
        double dx = p.x - p0.x + c0.x - centre.x, dy = p.y - p0.y + c0.y - centre.y;
        // The image snaps onto the centre lines within 3 points.
        if (std::fabs(dx) <= 3.0) dx = 0;
        if (std::fabs(dy) <= 3.0) dy = 0;
        // With a travel of 150, a dx of 30 becomes 60 / 150 = 0.4. The y sign flips because the
        // view's y runs down while a positive offset moves the image up. No travel gives 0.
        const draw::Point v{g.travel.width > 0 ? std::clamp(2 * dx / g.travel.width, -1.0, 1.0) + 0.0 : 0,
                            g.travel.height > 0 ? std::clamp(-2 * dy / g.travel.height, -1.0, 1.0) + 0.0 : 0};
        if (v.x != last.x || v.y != last.y) {
            if (offsetTarget_) offsetTarget_->setImageOffset(v, nullptr);
            // Written directly, not through updateTextFields, so the drag's numbers also replace
            // the "--" mark and half-typed text.
            if (xField_) xField_->setFloatValue(fieldPercent(v.x, 1));
            if (yField_) yField_->setFloatValue(fieldPercent(v.y, -1));
            offset_ = v;
            last = v;
        }
        auto next = kit::Application::shared().nextEventMatchingMask(
            kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp, std::nullopt,
            fnd::EventTrackingRunLoopMode, true);
        // The release ends the drag before its position is read; the last dragged position stands.
        if (!next || next->type == kit::EventType::LeftMouseUp) return;
        e = *next;
    }
}

void ZDOffsetImageView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    const Geometry g = geometry();
    const draw::Color separator = draw::Color::gridColor();
    const draw::Color background = draw::Color::controlBackgroundColor();
    context.setLineWidth(4.0);
    context.stroke(draw::BezierPath::roundedRect(g.frame, 3.0, 3.0), separator);
    // The picture and the shape over it stay inside the rounded well, however
    // large the image or far its offset.
    context.saveGState();
    // The fill that follows covers the inner half of the 4-point stroke, leaving 2 points of it
    // visible outside the clip.
    clipRoundedRect(context, g.frame, 3.0);
    context.setFillColor(background);
    context.fillRect(dirty);
    const draw::Point c = pixelAlignedCenter();
    if (image_) {
        draw::Rect r;
        if (scaleEnabled_ && shapeSize_.width > 0 && shapeSize_.height > 0) {
            const draw::Point at = offsetEnabled_ ? g.centre : c;
            r = {at.x - g.image.width / 2, at.y - g.image.height / 2, g.image.width, g.image.height};
        } else {
            draw::Size s = image_->size();
            const double larger = std::max(s.width, s.height);
            // Without usable scaling the image is centred at its own size and only ever shrunk: in
            // a frame 112 wide, 224 by 100 becomes 112 by 50.
            if (larger > g.frame.size.width && larger > 0) s = {s.width * g.frame.size.width / larger, s.height * g.frame.size.width / larger};
            r = {c.x - s.width / 2, c.y - s.height / 2, s.width, s.height};
        }
        context.drawImage(*image_, r);
    }
    if (offsetEnabled_ && isEnabled() && !multiple_ && imageSize_.width > 0 && imageSize_.height > 0) {
        const draw::Rect shape{c.x - g.shape.width / 2, c.y - g.shape.height / 2, g.shape.width, g.shape.height};
        draw::BezierPath outside = draw::BezierPath::rect(g.frame);
        outside.appendRect(shape);
        context.setFillColor(draw::Color::selectedControlColor().withAlpha(0.5));
        // The even-odd rule leaves the inner rectangle unfilled, so the tint covers just the parts
        // of the image beyond the shape.
        context.fill(outside, draw::WindingRule::EvenOdd);
        context.setLineWidth(0.5);
        context.stroke(draw::BezierPath::rect(shape), draw::Color::blackColor());
    }
    context.restoreGState();
}

// Runs at each stage of the drag and rewrites the filename and link flag, so they follow the
// modifier keys as held now. The source must allow copying even when the result is a link.
kit::DragOperation ZDOffsetImageView::dragOperationFor(kit::DraggingInfo& info) {
    kit::Pasteboard* pb = info.draggingPasteboard();
    const auto url = pb ? pb->stringForType(kit::PasteboardTypeFileURL) : std::nullopt;
    if (!url) return 0;
    imageFilename_ = fnd::pathOfFileURL(*url);
    // Linking is Ctrl+Shift (the platform's Control key).
    const unsigned flags = kit::Application::shared().currentModifierFlags();
    alias_ = (flags & kit::EventModifierFlags::Command) && (flags & kit::EventModifierFlags::Shift);
    if (!(info.draggingSourceOperationMask() & kit::DragOperationCopy)) return 0;
    return alias_ ? kit::DragOperationLink : kit::DragOperationCopy;
}

kit::DragOperation ZDOffsetImageView::draggingEntered(kit::DraggingInfo& info) { return dragOperationFor(info); }
kit::DragOperation ZDOffsetImageView::draggingUpdated(kit::DraggingInfo& info) { return dragOperationFor(info); }

bool ZDOffsetImageView::prepareForDragOperation(kit::DraggingInfo& info) { return dragOperationFor(info) != 0; }

bool ZDOffsetImageView::performDragOperation(kit::DraggingInfo& info) {
    if (dragOperationFor(info) == 0 || imageFilename_.empty()) return false;
    // The checks above refresh both values first, because the action's receiver reads them from
    // this view.
    sendAction();
    return true;
}

kit::AccessibilityRole ZDOffsetImageView::accessibilityRole() const { return kit::AccessibilityRole::Image; }
