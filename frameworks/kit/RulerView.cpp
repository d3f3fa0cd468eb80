/*
 * Draws a measuring scale beside a scrolled view and lets the user drag markers along it. Nothing
 * about the scale is cached: each draw looks the unit up by name, derives label and mark steps
 * from the current magnification, and maps the marks through the view hierarchy, so a change only
 * has to request a redraw. Three coordinate kinds meet here: unit values, client coordinates
 * (value times unit size plus the origin offset) and ruler locations. Markers store client
 * coordinates and so follow scrolling, while ruler lines store ruler locations and do not. Markers
 * and their ruler point at each other, and the add, remove and set methods keep both sides in
 * step.
 */
#include "kit/RulerView.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <map>

#include "draw/AttributedString.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/Image.h"
#include "draw/TextLayout.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"

namespace kit {

using draw::Point;
using draw::Rect;
using draw::Size;

namespace {

// The table is built on first use, so units can be registered during static initialisation.
// Entries are replaced but not erased, and map nodes stay put, so a pointer from unitNamed
// survives later registrations and sees a replacement's new values.
std::map<std::string, RulerUnit>& units() {
    static std::map<std::string, RulerUnit> u = [] {
        std::map<std::string, RulerUnit> m;
        m["Points"] = {"Points", "pt", 1.0, {10.0}, {0.5}};
        m["Inches"] = {"Inches", "in", 72.0, {2.0}, {0.5}};
        m["Centimeters"] = {"Centimeters", "cm", 72.0 / 2.54, {2.0}, {0.5, 0.2}};
        m["Picas"] = {"Picas", "pc", 12.0, {10.0}, {0.5}};
        return m;
    }();
    return u;
}

// Factors that do not grow (or shrink) would never end a step loop.
std::vector<double> sane(std::vector<double> cycle, bool up) {
    // A step-up list of {1, 2, 0.5} becomes {2}; a step-down list keeps just the factors strictly
    // between 0 and 1.
    cycle.erase(std::remove_if(cycle.begin(), cycle.end(),
                               [up](double f) { return !std::isfinite(f) || (up ? f <= 1 : (f <= 0 || f >= 1)); }),
                cycle.end());
    // spacing() takes indices modulo the cycle's size, so a registered cycle must not be empty.
    if (cycle.empty()) cycle.push_back(up ? 10.0 : 0.5);
    return cycle;
}

// The tolerance applies to the quotient, so it is relative to the step: 0.6 / 0.2 may come out a
// hair off 3 and still counts as a multiple.
bool isMultiple(double value, double step) {
    double r = value / step;
    return std::fabs(r - std::round(r)) < 1e-6;
}

// Hairlines on whole device pixels: a line one device pixel wide through the
// middle of the pixel column (or row) that holds a coordinate, so a tick stays
// one crisp column at 1x, 1.5x and 2x instead of smearing over two.
class PixelGrid {
public:
    // A scale or zoom that is zero, negative or not finite leaves the default of 1, which keeps
    // hairline() and centre() from dividing by zero. The surface's x scale serves rows as well as
    // columns.
    explicit PixelGrid(draw::Context& ctx) : ctx_(ctx) {
        if (cairo_t* cr = ctx.cairo()) {
            double sx = 1, sy = 1;
            cairo_surface_get_device_scale(cairo_get_group_target(cr), &sx, &sy);
            if (sx > 0 && std::isfinite(sx)) scale_ = sx;
        }
        const double zoom = ctx.userToDeviceScale();
        if (zoom > 0 && std::isfinite(zoom)) zoom_ = zoom;
    }
    // The width of one device pixel in view units.
    double hairline() const { return 1 / (scale_ * zoom_); }
    // The middle of the device pixel column holding x (view coordinates): the
    // pixel from x towards larger x when x lies on a pixel edge.
    double column(double x) const {
        Point d = ctx_.convertPointToDevice(Point(x, 0));
        // Mapping a second point one unit further on shows whether the view's axis runs against
        // the device's, which decides the side of a pixel edge that counts as "towards larger x".
        d.x = centre(d.x, ctx_.convertPointToDevice(Point(x + 1, 0)).x < d.x);
        return ctx_.convertPointFromDevice(d).x;
    }
    // The middle of the device pixel row holding y.
    double row(double y) const {
        Point d = ctx_.convertPointToDevice(Point(0, y));
        d.y = centre(d.y, ctx_.convertPointToDevice(Point(0, y + 1)).y < d.y);
        return ctx_.convertPointFromDevice(d).y;
    }

private:
    // cairo's device space is in points here; the surface's scale makes
    // pixels. reversed: the view's axis runs against the device's (y up).
    double centre(double points, bool reversed) const {
        // At scale 2, 10.0 points is pixel edge 20: the forward case gives 20.5, or 10.25 points,
        // and the reversed case 19.5, or 9.75 points. The 1e-6 keeps an edge that rounding left at
        // 19.9999999 from falling into the neighbouring pixel.
        const double p = points * scale_;
        return (reversed ? std::ceil(p - 1e-6) - 0.5 : std::floor(p + 1e-6) + 0.5) / scale_;
    }
    draw::Context& ctx_;
    double scale_ = 1, zoom_ = 1;
};

}  // namespace

void RulerView::registerUnit(const std::string& name, const std::string& abbreviation, double unitToPoints,
                             std::vector<double> stepUpCycle, std::vector<double> stepDownCycle) {
    // Bad input is ignored without a report. Writing the test as !(x > 0) also rejects NaN, which
    // x <= 0 would let through.
    if (name.empty() || !(unitToPoints > 0) || !std::isfinite(unitToPoints)) return;
    units()[name] = {name, abbreviation, unitToPoints, sane(std::move(stepUpCycle), true),
                     sane(std::move(stepDownCycle), false)};
}

const RulerUnit* RulerView::unitNamed(const std::string& name) {
    auto it = units().find(name);
    return it == units().end() ? nullptr : &it->second;
}

RulerView::RulerView(ScrollView* scrollView, RulerOrientation orientation)
    : scrollView_(scrollView), orientation_(orientation) {}

RulerView::~RulerView() = default;

bool RulerView::setMeasurementUnits(const std::string& name) {
    if (!unitNamed(name)) return false;
    // Only the name is kept, so re-registering the unit changes what this ruler shows at its next
    // redraw.
    units_ = name;
    invalidateHashMarks();
    return true;
}

void RulerView::setScrollView(ScrollView* s) {
    scrollView_ = s;
    invalidateHashMarks();
}

void RulerView::setOrientation(RulerOrientation o) {
    if (o == orientation_) return;
    orientation_ = o;
    layoutAccessory();
    if (scrollView_) scrollView_->tile();
    invalidateHashMarks();
}

void RulerView::setRuleThickness(double t) {
    // A negative thickness becomes 0, and so does NaN, because std::max returns its first argument
    // when the comparison is false. The scroll view is then tiled again, since requiredThickness()
    // depends on this value.
    ruleThickness_ = std::max(0.0, t);
    layoutAccessory();
    if (scrollView_) scrollView_->tile();
    setNeedsDisplay(true);
}
void RulerView::setReservedThicknessForMarkers(double t) {
    markerThickness_ = std::max(0.0, t);
    layoutAccessory();
    if (scrollView_) scrollView_->tile();
    setNeedsDisplay(true);
}
void RulerView::setReservedThicknessForAccessoryView(double t) {
    accessoryThickness_ = std::max(0.0, t);
    layoutAccessory();
    if (scrollView_) scrollView_->tile();
    setNeedsDisplay(true);
}

double RulerView::requiredThickness() const { return ruleThickness_ + markerThickness_ + accessoryThickness_; }

double RulerView::baselineLocation() const {
    // Where the rule band begins, after the accessory and marker areas.
    return accessoryThickness_ + markerThickness_;
}

bool RulerView::isFlipped() const {
    // A vertical ruler without a client counts as unflipped. Marker placement and label rotation
    // both branch on this result.
    if (orientation_ == RulerOrientation::Horizontal) return true;
    View* client = clientView();
    return client && client->isFlipped();
}

void RulerView::setOriginOffset(double offset) {
    originOffset_ = offset;
    invalidateHashMarks();
}

View* RulerView::clientView() const {
    // The document view is looked up on each call rather than stored, so a replaced document is
    // picked up without telling the ruler.
    if (client_) return client_;
    return scrollView_ ? scrollView_->documentView() : nullptr;
}

void RulerView::setAccessoryView(std::unique_ptr<View> view) {
    // The old view leaves before the new one is added. Ownership goes to addSubview and accessory_
    // is only a plain pointer to the result. The reserved thickness is not changed here and starts
    // at 0, so the view has no extent across the ruler until setReservedThicknessForAccessoryView
    // is called.
    if (accessory_) accessory_->removeFromSuperview();
    accessory_ = view ? addSubview(std::move(view)) : nullptr;
    layoutAccessory();
}

void RulerView::layoutAccessory() {
    if (!accessory_) return;
    const Rect b = bounds();
    // The accessory area is the outer part of the thickness (the top of a
    // horizontal ruler, which is flipped).
    if (orientation_ == RulerOrientation::Horizontal)
        accessory_->setFrame(Rect(0, 0, b.size.width, accessoryThickness_));
    else
        accessory_->setFrame(Rect(0, 0, accessoryThickness_, b.size.height));
}

void RulerView::setFrame(const Rect& frame) {
    // The base class goes first because layoutAccessory reads bounds(), which must already reflect
    // the new frame.
    View::setFrame(frame);
    layoutAccessory();
}

// ---- mapping ---------------------------------------------------------------------------

double RulerView::locationForClientCoordinate(double c) const {
    // Without a client, ruler and client coordinates are treated as the same, here and in the
    // inverse below, so the two still undo each other.
    View* client = clientView();
    if (!client) return c;
    const bool h = orientation_ == RulerOrientation::Horizontal;
    Point p = client->convertPointToView(h ? Point(c, 0) : Point(0, c), this);
    return h ? p.x : p.y;
}

double RulerView::clientCoordinateForLocation(double location) const {
    View* client = clientView();
    if (!client) return location;
    const bool h = orientation_ == RulerOrientation::Horizontal;
    Point p = client->convertPointFromView(h ? Point(location, 0) : Point(0, location), this);
    return h ? p.x : p.y;
}

double RulerView::clientScale() const {
    View* client = clientView();
    if (!client) return 1;
    Size s = client->convertSizeToView(Size(1, 1), this);
    return orientation_ == RulerOrientation::Horizontal ? s.width : s.height;
}

void RulerView::invalidateHashMarks() { setNeedsDisplay(true); }

// Chooses the label step first and then up to five finer steps, all in units, by comparing their
// on-screen size with the minimum distances. Inches at scale 1 are 72 points: halving the label
// would give 36, below 40, so labels stay at 1. Marks follow at 0.5, 0.25 and 0.125 (9 points),
// and 0.0625 would be 4.5, below 5, so it stops there.
RulerView::Spacing RulerView::spacing() const {
    Spacing sp;
    const RulerUnit* unit = unitNamed(units_);
    const double unitPx = (unit ? unit->unitToPoints : 72.0) * clientScale();
    // levelUnits has an entry even on the early return, because callers take its back() without
    // checking.
    sp.levelUnits.push_back(1);
    if (!(unitPx > 0) || !std::isfinite(unitPx)) return sp;
    const std::vector<double> up = unit ? unit->stepUpCycle : std::vector<double>{2.0};
    const std::vector<double> down = unit ? unit->stepDownCycle : std::vector<double>{0.5};
    double label = 1;
    // Labels grow apart through the step-up cycle until they no longer crowd;
    // when one unit is already wide enough they subdivide through the
    // step-down cycle while they stay apart.
    std::size_t i = 0, j = 0;
    // Centimeters at scale 1 are about 28.3 points, so one factor of 2 gives labels every 2 cm.
    // The cap of 200 rounds bounds the loop when factors are barely above 1 or the scale is tiny.
    for (int n = 0; label * unitPx < MinimumLabelDistance && n < 200; ++n) label *= up[i++ % up.size()];
    // Runs only if the loop above did not (i is still 0); otherwise a label step that was just
    // enlarged could be divided again.
    for (int n = 0; i == 0 && n < 200; ++n) {
        double next = label * down[j % down.size()];
        if (next * unitPx < MinimumLabelDistance) break;
        label = next;
        ++j;
    }
    sp.labelUnits = label;
    sp.levelUnits.assign(1, label);
    // Finer marks continue the step-down cycle while they stay apart.
    double step = label;
    // j carries on from the label loop, so the cycle is not restarted. For 2 cm labels it gives 1
    // cm (0.5), then 0.2 cm (0.2, about 5.7 points), and the next 0.5 would be too tight. Six
    // levels in all match the six tick lengths used in drawing.
    for (int level = 1; level < 6; ++level) {
        double next = step * down[j % down.size()];
        if (next * unitPx < MinimumMarkDistance) break;
        step = next;
        ++j;
        sp.levelUnits.push_back(step);
    }
    return sp;
}

double RulerView::labelSpacingInUnits() const { return spacing().labelUnits; }
double RulerView::markSpacingInUnits() const { return spacing().levelUnits.back(); }

std::string RulerView::labelFor(double value, double labelStep) const {
    // As many decimals as the label step needs, at most six.
    int decimals = 0;
    // A step of 0.25 goes 0.25, 2.5, 25 and so needs two decimals; a step of 10 needs none.
    for (double s = labelStep; decimals < 6 && !isMultiple(s, 1.0); s *= 10) ++decimals;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string text = buf;
    // Zeros are stripped only after a decimal point, so 1.50 becomes 1.5 while 100 keeps its
    // zeros.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // A mark just above a negative bound can be computed as negative zero, which prints with its
    // sign.
    if (text == "-0") text = "0";
    return text;
}

std::vector<RulerHashMark> RulerView::hashMarksInRange(double from, double to) const {
    std::vector<RulerHashMark> marks;
    const RulerUnit* unit = unitNamed(units_);
    const double factor = unit ? unit->unitToPoints : 72.0;
    double c0 = clientCoordinateForLocation(from), c1 = clientCoordinateForLocation(to);
    // The client's axis may run against the ruler's, so the converted ends can arrive in reverse
    // order.
    if (c0 > c1) std::swap(c0, c1);
    const double v0 = (c0 - originOffset_) / factor, v1 = (c1 - originOffset_) / factor;
    if (!std::isfinite(v0) || !std::isfinite(v1)) return marks;
    const Spacing sp = spacing();
    const double finest = sp.levelUnits.back();
    // Marks are whole multiples k of the finest step. With a step of 0.125, a span of 0.3 to 1.1
    // units gives k from 3 to 8, that is 0.375 to 1. The 1e-9 keeps a mark lying exactly on either
    // end from being lost to rounding.
    const double k0 = std::ceil(v0 / finest - 1e-9), k1 = std::floor(v1 / finest + 1e-9);
    if (k1 - k0 > 100000) return marks;  // nothing sensible to draw at this scale
    for (double k = k0; k <= k1; ++k) {
        // Multiplying instead of adding the step repeatedly keeps errors from building up, which
        // the multiple test below relies on.
        const double value = k * finest;
        int level = int(sp.levelUnits.size()) - 1;
        // The coarsest matching level wins: with steps 1, 0.5, 0.25 and 0.125, value 0.5 is level
        // 1 and value 1 is level 0, which gets the label.
        for (int l = 0; l < int(sp.levelUnits.size()); ++l)
            if (isMultiple(value, sp.levelUnits[l])) {
                level = l;
                break;
            }
        RulerHashMark m;
        m.location = locationForClientCoordinate(value * factor + originOffset_);
        m.level = level;
        if (level == 0) m.label = labelFor(value, sp.labelUnits);
        marks.push_back(std::move(m));
    }
    // Values ascend, but locations descend when the client's axis is reversed.
    std::sort(marks.begin(), marks.end(), [](const RulerHashMark& a, const RulerHashMark& b) { return a.location < b.location; });
    return marks;
}

// ---- markers ---------------------------------------------------------------------------

RulerMarker::RulerMarker(RulerView* ruler, double location, std::shared_ptr<const draw::Image> image, Point imageOrigin)
    : ruler_(ruler), location_(location), image_(std::move(image)), imageOrigin_(imageOrigin) {}

void RulerMarker::setMarkerLocation(double location) {
    if (location == location_) return;
    // The rectangle is computed from location_, so the old place must be marked for redraw before
    // the assignment and the new one after it.
    if (ruler_) ruler_->setNeedsDisplayInRect(imageRectInRuler());
    location_ = location;
    if (ruler_) ruler_->setNeedsDisplayInRect(imageRectInRuler());
}

Rect RulerMarker::imageRectInRuler() const {
    // A detached marker has no place, so its rectangle is empty. That is why addMarker sets ruler_
    // before asking for it and removeMarker asks before clearing it.
    if (!ruler_) return {};
    const draw::Size size = image_ ? image_->size() : draw::Size(8, 8);
    const double at = ruler_->locationForClientCoordinate(location_);
    const double base = ruler_->baselineLocation();
    // With the baseline at 15, a location of 100 and an 8 by 8 image whose origin is (4, 0), the
    // result is x 96, y 7, so the image's bottom edge rests on the baseline.
    if (ruler_->orientation() == RulerOrientation::Horizontal)  // flipped: above the baseline is smaller y
        return Rect(at - imageOrigin_.x, base - size.height + imageOrigin_.y, size.width, size.height);
    const double y = ruler_->isFlipped() ? at - (size.height - imageOrigin_.y) : at - imageOrigin_.y;
    return Rect(base - size.width + imageOrigin_.x, y, size.width, size.height);
}

// Runs its own event loop until the button goes up, moving the marker as it goes. Adding mode
// skips the movable and should-move checks, and the marker joins the ruler's list only if it is
// dropped inside.
bool RulerMarker::trackMouse(const Event& down, bool adding) {
    RulerView* ruler = ruler_;
    if (!ruler) return false;
    RulerClient* client = ruler->rulerClient();
    if (!movable_ && !adding) return false;
    if (client && !adding && !client->rulerViewShouldMoveMarker(*ruler, *this)) return false;
    const bool h = ruler->orientation() == RulerOrientation::Horizontal;
    auto along = [&](const Event& e) {
        Point p = ruler->convertPointFromView(e.locationInWindow, nullptr);
        return std::pair<double, bool>(ruler->clientCoordinateForLocation(h ? p.x : p.y),
                                       ruler->mouseInRect(p, ruler->bounds()));
    };
    // Remembering where the marker was grabbed stops it jumping to the pointer: grabbed at 103
    // with the marker at 100, a drag to 123 asks for 120.
    const double start = location_, grab = along(down).first;
    bool inside = true;
    while (auto e = Application::shared().nextEventMatchingMask(EventMasks::LeftMouseDragged | EventMasks::LeftMouseUp,
                                                                std::nullopt)) {
        auto [c, in] = along(*e);
        inside = in;
        double wanted = start + (c - grab);
        // The client's answer replaces the wanted location, so it can snap or limit the drag. Each
        // step starts again from start and grab, so such corrections do not accumulate.
        if (client) wanted = client->rulerViewWillMoveMarker(*ruler, *this, wanted);
        setMarkerLocation(wanted);
        // Tested after the move, so the release position counts too.
        if (e->type == EventType::LeftMouseUp) break;
    }
    // The client is asked only when the marker is neither being added nor removable by itself. An
    // added marker dropped outside gives false and no removal callback.
    if (!inside && (adding || removable_ || (client && client->rulerViewShouldRemoveMarker(*ruler, *this)))) {
        auto keep = weak_from_this().lock();  // stays alive through the callbacks
        ruler->removeMarker(this);
        if (client && !adding) client->rulerViewDidRemoveMarker(*ruler, *this);
        return !adding;
    }
    // addMarker ignores a marker that is already listed, and also the null that lock() yields for
    // a marker not held by a shared_ptr.
    if (adding) ruler->addMarker(weak_from_this().lock());
    if (client) client->rulerViewDidMoveMarker(*ruler, *this);
    return location_ != start || adding;
}

// The cast gives null both for a missing client and for one that does not implement the interface.
RulerClient* RulerView::rulerClient() const { return dynamic_cast<RulerClient*>(clientView()); }

void RulerView::setMarkers(std::vector<std::shared_ptr<RulerMarker>> markers) {
    if (markers.empty() && markers_.empty()) return;
    // Old markers are detached before the new ones are attached, so a marker present in both lists
    // ends up attached. The new pointers must not be null.
    for (auto& m : markers_) m->ruler_ = nullptr;
    markers_ = std::move(markers);
    for (auto& m : markers_) m->ruler_ = this;
    setNeedsDisplay(true);
}

void RulerView::addMarker(std::shared_ptr<RulerMarker> marker) {
    if (!marker || std::find(markers_.begin(), markers_.end(), marker) != markers_.end()) return;
    marker->ruler_ = this;
    markers_.push_back(marker);
    setNeedsDisplayInRect(marker->imageRectInRuler());
}

void RulerView::removeMarker(RulerMarker* marker) {
    auto it = std::find_if(markers_.begin(), markers_.end(), [&](auto& m) { return m.get() == marker; });
    if (it == markers_.end()) return;
    setNeedsDisplayInRect(marker->imageRectInRuler());
    marker->ruler_ = nullptr;
    // Erasing may drop the last reference and destroy the marker, so it comes last, and a caller
    // that still needs the marker must hold its own reference.
    markers_.erase(it);
}

void RulerView::mouseDown(const Event& e) {
    const Point p = convertPointFromView(e.locationInWindow, nullptr);
    // The copy also holds references, keeping the clicked marker alive while it is tracked.
    auto markers = markers_;  // tracking may change the list
    // Later markers are drawn over earlier ones, so searching backwards finds the one on top. A
    // hit ends the click even if the marker refuses to move, and the client then gets no
    // mouse-down call.
    for (auto it = markers.rbegin(); it != markers.rend(); ++it)
        if (mouseInRect(p, (*it)->imageRectInRuler())) {
            (*it)->trackMouse(e, false);
            return;
        }
    if (RulerClient* client = rulerClient()) {
        if (client->rulerViewUsurpMouseDown(*this, e)) return;
        client->rulerViewHandleMouseDown(*this, e);
    }
}

// ---- ruler lines -----------------------------------------------------------------------

Rect RulerView::lineRect(double location) const {
    // The hairline is centred in the pixel holding the location, not on the location itself. One
    // point on each side covers that pixel as long as a pixel is no wider than a point.
    const Rect b = bounds();
    if (orientation_ == RulerOrientation::Horizontal) return Rect(location - 1, b.origin.y, 2, b.size.height);
    return Rect(b.origin.x, location - 1, b.size.width, 2);
}

void RulerView::moveRulerlineFromLocation(double oldLocation, double newLocation) {
    // Any negative location means none, not just -1. A line is shown with (-1, 50), moved with
    // (50, 60) and removed with (60, -1); one call erases at most one stored line, even if several
    // share a location.
    if (oldLocation >= 0) {
        auto it = std::find_if(rulerlines_.begin(), rulerlines_.end(),
                               [&](double l) { return std::fabs(l - oldLocation) < 1e-9; });
        if (it != rulerlines_.end()) rulerlines_.erase(it);
        setNeedsDisplayInRect(lineRect(oldLocation));
    }
    if (newLocation >= 0) {
        rulerlines_.push_back(newLocation);
        setNeedsDisplayInRect(lineRect(newLocation));
    }
}

// ---- drawing ---------------------------------------------------------------------------

draw::Color RulerView::backgroundColor() const { return draw::Color::deviceRGB(0.96, 0.96, 0.96); }

// Later steps paint over earlier ones: background, marks and labels, the edge line, markers, then
// ruler lines on top.
void RulerView::drawRect(const Rect& dirty, draw::Context& ctx) {
    const Rect b = bounds();
    ctx.fillRect(draw::intersectionRect(dirty, b), backgroundColor());
    drawHashMarksAndLabelsInRect(dirty, ctx);
    // The edge beside the content: the last pixel row (or column) inside the ruler.
    const PixelGrid grid(ctx);
    ctx.setLineWidth(grid.hairline());
    ctx.setStrokeColor(draw::Color::deviceRGB(0.6, 0.6, 0.6));
    if (orientation_ == RulerOrientation::Horizontal) {
        // The maximum edge itself belongs to the pixel beyond the ruler, so the grid is asked
        // about a point half a pixel inside.
        const double y = grid.row(b.maxY() - grid.hairline() / 2);
        ctx.strokeLine(Point(b.minX(), y), Point(b.maxX(), y));
    } else {
        const double x = grid.column(b.maxX() - grid.hairline() / 2);
        ctx.strokeLine(Point(x, b.minY()), Point(x, b.maxY()));
    }
    for (auto& m : markers_) {
        const Rect r = m->imageRectInRuler();
        if (!draw::intersectsRect(r, dirty)) continue;
        if (m->image()) ctx.drawImage(*m->image(), r);
        else ctx.fillRect(r, draw::Color::deviceGray(0.3));
    }
    ctx.setStrokeColor(draw::Color::blackColor());
    ctx.setLineWidth(grid.hairline());
    for (double l : rulerlines_) {
        if (orientation_ == RulerOrientation::Horizontal)
            ctx.strokeLine(Point(grid.column(l), b.minY()), Point(grid.column(l), b.maxY()));
        else
            ctx.strokeLine(Point(b.minX(), grid.row(l)), Point(b.maxX(), grid.row(l)));
    }
}

void RulerView::drawHashMarksAndLabelsInRect(const Rect& rect, draw::Context& ctx) {
    const bool h = orientation_ == RulerOrientation::Horizontal;
    const Rect b = bounds();
    // A label starts just past its mark and may reach into the dirty area from before it.
    const double from = (h ? rect.minX() : rect.minY()) - MinimumLabelDistance;
    // Vertical labels read upwards, which is towards smaller y in a flipped ruler. A mark past the
    // end of the dirty area can therefore reach back into it, so only vertical rulers widen this
    // end.
    const double to = h ? rect.maxX() : rect.maxY() + MinimumLabelDistance;
    const bool flipped = isFlipped();
    static const double lengths[] = {1.0, 0.5, 0.375, 0.25, 0.2, 0.15};
    draw::TextAttributes attrs;
    attrs.font = draw::Font::systemFont(9);
    attrs.foregroundColor = draw::Color::deviceRGB(0.25, 0.25, 0.25);
    const PixelGrid grid(ctx);
    ctx.setLineWidth(grid.hairline());
    ctx.setStrokeColor(draw::Color::deviceRGB(0.35, 0.35, 0.35));
    for (const RulerHashMark& m : hashMarksInRange(from, to)) {
        // With the default thickness of 16, labelled marks are 16 long, the next level 8 and the
        // one after 6.
        const double len = ruleThickness_ * lengths[std::min(m.level, 5)];
        const double at = h ? grid.column(m.location) : grid.row(m.location);
        // Marks rise from the edge beside the content: the bottom of a
        // horizontal ruler (its maximum y), the right of a vertical one.
        if (h) ctx.strokeLine(Point(at, b.maxY()), Point(at, b.maxY() - len));
        else ctx.strokeLine(Point(b.maxX(), at), Point(b.maxX() - len, at));
        if (!m.label.empty()) {
            draw::TextLayout text(draw::AttributedString(m.label, attrs));
            if (h) {
                text.draw(ctx, Point(at + 2, b.maxY() - ruleThickness_));
            } else {
                // Along the ruler, reading upwards on screen, just past the mark.
                ctx.saveGState();
                // Moves the origin to the outer edge of the rule band, two points past the mark,
                // then turns the axes so that text drawn at (0, 0) runs up the screen. The sign of
                // both depends on the direction of y, and the saved state keeps the turn from
                // affecting the next mark.
                ctx.translate(b.maxX() - ruleThickness_, flipped ? at - 2 : at + 2);
                ctx.rotateDegrees(flipped ? -90 : 90);
                text.draw(ctx, Point(0, 0));
                ctx.restoreGState();
            }
        }
    }
}

}  // namespace kit
