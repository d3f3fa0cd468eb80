/*
 * Builds two compound controls for numbers: a slider paired with a text field, and a square picker
 * paired with fields for x and y. Input from the mouse or the keyboard stores the value, brings
 * the paired controls into line and then calls the observer, if one is set. The setFilterValue
 * methods do the same without calling the observer, so an owner can load a value without hearing
 * it back. The picker turns mouse points into fractions of its own size, whereas typed numbers
 * pass through unclamped.
 */
#include "inspectors.subproj/object/ZDImageFilterControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Slider.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace {

std::unique_ptr<kit::TextField> smallLabel(const draw::Rect& r) {
    auto l = kit::TextField::labelWithString(r, "");
    l->setControlSize(kit::ControlSize::Small);
    return l;
}

std::string numberText(double v) {
    char buf[32];
    // %g keeps six significant digits, so 0.123456789 shows as 0.123457 and 0.50 as 0.5. The text
    // can thus be coarser than the stored value.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// A typed number, none for text that is not one.
bool parseNumber(const std::string& s, double& out) {
    // The whole text has to be a number: "12px" stops at the p and an empty string does not
    // advance at all, so both fail, and "inf" parses but is not finite. out is overwritten even on
    // failure, which is why the callers pass a local.
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && end != s.c_str() && *end == '\0' && std::isfinite(out);
}

}  // namespace

// ---- slider control

ZDIImageFiltersSliderControl::ZDIImageFiltersSliderControl(const draw::Rect& frame) : kit::View(frame) {
    const double w = frame.size.width;
    label_ = static_cast<kit::TextField*>(addSubview(smallLabel({0, 0, labelWidth, height})));
    auto input = std::make_unique<kit::TextField>(draw::Rect{w - inputWidth, 0, inputWidth, height});
    input->setControlSize(kit::ControlSize::Small);
    input->setTarget(this);
    input->setAction(kit::Selector("inputTyped:"));
    input_ = static_cast<kit::TextField*>(addSubview(std::move(input)));
    // The slider takes what the label, the input and two gaps leave of the frame's width, as it is
    // at construction.
    auto slider = std::make_unique<kit::Slider>(
        draw::Rect{labelWidth + spacing, 0, w - inputWidth - labelWidth - 2 * spacing, height}, 0, 0, 1);
    slider->setControlSize(kit::ControlSize::Small);
    slider->setContinuous(true);
    slider->setTarget(this);
    slider->setAction(kit::Selector("sliderMoved:"));
    slider_ = static_cast<kit::Slider*>(addSubview(std::move(slider)));
    // Comes last because it writes to both the slider and the input, which must exist by then.
    setFilterValue(0);
}

const kit::ActionTable& ZDIImageFiltersSliderControl::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDIImageFiltersSliderControl>(
        kit::View::actionTable(), {{"sliderMoved:", &ZDIImageFiltersSliderControl::sliderMoved},
                                   {"inputTyped:", &ZDIImageFiltersSliderControl::inputTyped}});
    return table;
}

void ZDIImageFiltersSliderControl::setSliderMax(double v) { slider_->setMaxValue(v); }
void ZDIImageFiltersSliderControl::setSliderMin(double v) { slider_->setMinValue(v); }

// Neither the stored value nor the text is held to the slider's range: if 150 is typed while the
// maximum is 100, the observer still gets 150.
void ZDIImageFiltersSliderControl::setFilterValue(double v) {
    value_ = v;
    slider_->setDoubleValue(v);
    input_->setStringValue(numberText(v));
}

void ZDIImageFiltersSliderControl::takeValue(double v) {
    setFilterValue(v);
    if (observer_) observer_(value_);
}

void ZDIImageFiltersSliderControl::sliderMoved(kit::Object*) { takeValue(slider_->doubleValue()); }

void ZDIImageFiltersSliderControl::inputTyped(kit::Object*) {
    double v = 0;
    if (!parseNumber(input_->stringValue(), v)) {
        // The rejected text is replaced by the last accepted value, and the observer is not
        // called.
        kit::Application::shared().beep();
        input_->setStringValue(numberText(value_));
        return;
    }
    takeValue(v);
}

// ---- the picker

ZDPositionControl::ZDPositionControl(const draw::Rect& frame) : kit::View(frame) {}

void ZDPositionControl::setPosition(draw::Point p) {
    // Stored before the observer runs, because the owning control reads the position back from
    // here to fill its fields. setX and setY go the other way: they redraw but do not notify.
    position_ = p;
    if (observer_) observer_(p);
}

void ZDPositionControl::setX(double x) {
    position_.x = x;
    setNeedsDisplay(true);
}

void ZDPositionControl::setY(double y) {
    position_.y = y;
    setNeedsDisplay(true);
}

draw::Point ZDPositionControl::normalized(draw::Point p) const {
    const draw::Rect b = bounds();
    // Clamping keeps a drag that leaves the control on its edge: with bounds of 50 by 50 at the
    // origin, the point (60, 25) becomes (1, 0.5).
    const double x = std::clamp(p.x, b.origin.x, b.origin.x + b.size.width);
    const double y = std::clamp(p.y, b.origin.y, b.origin.y + b.size.height);
    return {x / (b.origin.x + b.size.width), y / (b.origin.y + b.size.height)};
}

void ZDPositionControl::mouseDown(const kit::Event& down) {
    // Takes the keyboard focus away from a field being edited before the drag starts to rewrite
    // the field texts.
    if (kit::Window* w = window()) w->makeFirstResponder(nullptr);
    std::optional<draw::Point> previous;
    auto track = [&](const kit::Event& e) {
        setNeedsDisplay(true);
        const draw::Point p = normalized(convertPointFromView(e.locationInWindow, nullptr));
        // The first event is always reported; after that, only a changed position is. Moving
        // further out past a corner, for instance, clamps to the same point and sends nothing.
        if (previous && *previous == p) return;
        setPosition(p);
        previous = p;
    };
    track(down);
    auto& app = kit::Application::shared();
    // The method keeps fetching events itself until the button is released, so the observer is
    // called from inside this loop. The release only ends it; its location is not used.
    for (;;) {
        auto e = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::eventMaskFromType(kit::EventType::LeftMouseDragged),
                                           std::nullopt);
        if (!e || e->type == kit::EventType::LeftMouseUp) break;
        track(*e);
    }
}

void ZDPositionControl::drawRect(const draw::Rect&, draw::Context& c) {
    const draw::Rect b = bounds();
    c.setFillColor(draw::Color::gridColor());
    c.fillRect(b);
    c.setFillColor(draw::Color::deviceGray(1.0 / 3.0));
    c.fillRect({b.origin.x, b.origin.y, b.size.width, 1});
    c.fillRect({b.origin.x, b.origin.y + b.size.height - 1, b.size.width, 1});
    c.fillRect({b.origin.x, b.origin.y, 1, b.size.height});
    c.fillRect({b.origin.x + b.size.width - 1, b.origin.y, 1, b.size.height});
    auto cross = [&](double cx, double cy) {
        c.fillRect({cx - 4, cy, 9, 1});
        c.fillRect({cx, cy - 4, 1, 9});
    };
    c.setFillColor(draw::Color::deviceGray(0.5));
    // Reverses normalized: with bounds of 100 by 100 at the origin, (0.25, 0.5) is drawn at (25,
    // 50). The black centre mark is drawn afterwards and covers this one when the two coincide.
    cross(b.origin.x + (b.origin.x + b.size.width) * position_.x, b.origin.y + (b.origin.y + b.size.height) * position_.y);
    c.setFillColor(draw::Color::blackColor());
    cross(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2);
}

// ---- position control

ZDIImageFiltersPositionControl::ZDIImageFiltersPositionControl(const draw::Rect& frame) : kit::View(frame) {
    const double y0 = positionSize / 2 - positionInputHeight / 2;
    label_ = static_cast<kit::TextField*>(addSubview(smallLabel({0, y0 - 2, positionLabelWidth, positionInputHeight})));
    auto picker = std::make_unique<ZDPositionControl>(
        draw::Rect{positionLabelWidth + positionSpacing, 0, positionSize, positionSize});
    picker->setPositionObserver([this](draw::Point p) { positionChanged(p); });
    position_ = static_cast<ZDPositionControl*>(addSubview(std::move(picker)));
    const double xLeft = positionLabelWidth + positionSpacing + positionSize + positionSpacing;
    auto field = [&](double x, const char* action) {
        auto f = std::make_unique<kit::TextField>(draw::Rect{x, y0, positionInputWidth, positionInputHeight});
        f->setControlSize(kit::ControlSize::Small);
        f->setTarget(this);
        f->setAction(kit::Selector(action));
        return static_cast<kit::TextField*>(addSubview(std::move(f)));
    };
    x_ = field(xLeft, "xTyped:");
    y_ = field(xLeft + positionInputWidth + positionSpacing, "yTyped:");
    // Reads the picker and writes to both fields, so all three must have been created.
    showFields();
}

const kit::ActionTable& ZDIImageFiltersPositionControl::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDIImageFiltersPositionControl>(
        kit::View::actionTable(),
        {{"xTyped:", &ZDIImageFiltersPositionControl::xTyped}, {"yTyped:", &ZDIImageFiltersPositionControl::yTyped}});
    return table;
}

double ZDIImageFiltersPositionControl::positionX() const { return position_->position().x; }
double ZDIImageFiltersPositionControl::positionY() const { return position_->position().y; }

void ZDIImageFiltersPositionControl::showFields() {
    // The texts come from the picker, not from value_, so the picker has to hold the new position
    // before this is called.
    x_->setStringValue(numberText(positionX()));
    y_->setStringValue(numberText(positionY()));
}

void ZDIImageFiltersPositionControl::positionChanged(draw::Point p) {
    showFields();
    value_ = p;
    if (observer_) observer_(value_);
}

void ZDIImageFiltersPositionControl::setPositionX(double x) {
    // setX does not notify, so the observer is called once, by the last line here, and gets the
    // new x together with the unchanged y.
    position_->setX(x);
    value_ = position_->position();
    showFields();
    if (observer_) observer_(value_);
}

void ZDIImageFiltersPositionControl::setPositionY(double y) {
    position_->setY(y);
    value_ = position_->position();
    showFields();
    if (observer_) observer_(value_);
}

void ZDIImageFiltersPositionControl::setFilterValue(draw::Point p) {
    value_ = p;
    position_->setX(p.x);
    position_->setY(p.y);
    showFields();
}

void ZDIImageFiltersPositionControl::xTyped(kit::Object*) {
    double v = 0;
    // After the beep, showFields puts the picker's current numbers back in place of the rejected
    // text.
    if (!parseNumber(x_->stringValue(), v)) return kit::Application::shared().beep(), showFields();
    setPositionX(v);
}

void ZDIImageFiltersPositionControl::yTyped(kit::Object*) {
    double v = 0;
    if (!parseNumber(y_->stringValue(), v)) return kit::Application::shared().beep(), showFields();
    setPositionY(v);
}
