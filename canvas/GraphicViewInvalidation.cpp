// The canvas view's part of redisplay: what it draws around graphics beyond
// their own bounds (the points of a selected shape, the control points of a
// selected Bézier line), the selection's virtual group, the selection kept
// clear of removed graphics, and the area of a graphic while it turns.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_set>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewInteraction.h"
#include "canvas/OverlayView.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "kit/Window.h"

namespace {

bool isVirtualGroup(const Graphic& g) { return g.isGroup() && static_cast<const Group&>(g).isVirtual(); }

// A group moved by nudges is refitted once the keys have rested this long.
constexpr double kVirtualGroupRefitAfterRest = 0.25;

}  // namespace

draw::Rect GraphicViewDirectEditing::rotatingInvalidationRect(const draw::Rect& r) {
    // A square of the rect's diagonal, centred on it: the graphic fits it at
    // every angle; the margin takes its handles and rotation knob.
    const double d = static_cast<float>(std::hypot(static_cast<float>(r.width()), static_cast<float>(r.height())));
    return draw::insetRect(r, -48 - (d - r.width()) / 2, -48 - (d - r.height()) / 2);
}

void GraphicViewDirectEditing::invalidateRotatingGraphic(const Graphic& graphic) {
    const Graphic& shown = graphic.group() ? *graphic.group() : graphic;
    view_.invalidateRect(rotatingInvalidationRect(view_.invalidationRectForGraphic(shown)));
}

std::vector<draw::Rect> GraphicView::shapePointSquares(const Graphic& graphic) const {
    std::vector<draw::Rect> out;
    if (!dynamic_cast<const ShapedGraphic*>(&graphic)) return out;
    ZDSelection* sel = selection();
    const bool onlySelected = sel && sel->count() == 1 && sel->graphicIsSelected(&graphic);
    if (!onlySelected && directEditing_->creatingGraphic_ != &graphic) return out;
    const draw::BezierPath outline = graphic.untransformedPath().transformed(graphic.transform());
    // A closed outline names its first point again at its end, and points
    // close together share a square: each square once, in the points' order.
    // The window squares are whole pixels: kept by their edges, a shape of
    // thousands of points is not searched once per point.
    struct SquareKey {
        double x, y, w, h;
        bool operator==(const SquareKey&) const = default;
    };
    struct SquareHash {
        std::size_t operator()(const SquareKey& k) const {
            const std::hash<double> h;
            std::size_t v = h(k.x);
            for (double d : {k.y, k.w, k.h}) v = v * 1000003u ^ h(d);
            return v;
        }
    };
    std::unordered_set<SquareKey, SquareHash> seen;
    out.reserve(outline.elements().size());
    seen.reserve(outline.elements().size());
    // The conversions to the window and back, made once for all the points
    // as convertPointToView and convertRectFromView make them for each: the
    // chain of superviews up, and its inverse.
    draw::AffineTransform toWindow;
    for (const kit::View* v = this; v; v = v->superview()) toWindow = draw::concat(toWindow, v->transformToSuperview());
    const std::optional<draw::AffineTransform> down = toWindow.inverted();
    const draw::AffineTransform fromWindow = down ? *down : draw::AffineTransform();
    for (const draw::PathElement& e : outline.elements()) {
        if (e.type == draw::PathElementType::ClosePath) continue;
        const draw::Point p = toWindow.transformPoint(e.endPoint());
        const draw::Rect square{std::floor(p.x - 6), std::floor(p.y - 6), std::ceil(p.x + 6) - std::floor(p.x - 6),
                                std::ceil(p.y + 6) - std::floor(p.y - 6)};
        const draw::Rect inView = fromWindow.transformRect(square);
        if (seen.insert({inView.origin.x, inView.origin.y, inView.size.width, inView.size.height}).second)
            out.push_back(inView);
    }
    return out;
}

std::vector<Graphic*> GraphicView::heldGraphicsNamedIn(const fnd::Notification& n) const {
    // A sorted list: a move of thousands of selected graphics names them all.
    std::vector<long long> named;  // in the notice's order
    auto name = [&](const fnd::Value& v) {
        if (v.isNumber()) named.push_back(v.integerValue());
    };
    name(n.info(GraphicKey));
    const fnd::Array& list = n.info(GraphicsKey).arrayValue();
    named.reserve(named.size() + list.size());
    for (const auto& v : list) name(v);
    std::vector<Graphic*> out;
    if (named.empty()) return out;
    // A move of the selection names it first, in its order: taken as it
    // stands, without sorting thousands of names to find each in them; the
    // few other graphics the view holds are looked for among the names.
    if (ZDSelection* sel = selection()) {
        const auto& selected = sel->selectedGraphics();
        bool inOrder = selected.size() >= 2 && named.size() >= selected.size();
        for (std::size_t i = 0; inOrder && i < selected.size(); ++i)
            inOrder = selected[i] && identityValue(selected[i].get()) == named[i];
        if (inOrder) {
            out.reserve(selected.size());
            for (const auto& g : selected) out.push_back(g.get());
            auto other = [&](Graphic* g) {
                if (!g || sel->graphicIsSelected(g) || std::find(out.begin() + static_cast<long>(selected.size()), out.end(), g) != out.end())
                    return;
                if (std::find(named.begin(), named.end(), identityValue(g)) != named.end()) out.push_back(g);
            };
            for (const auto& weak : openGroups_) other(weak.lock().get());
            other(directEditing_->creatingGraphic_);
            other(targetGraphic());
            return out;
        }
    }
    std::vector<long long> ids = named;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<char> taken(ids.size(), 0);
    // Each graphic named goes out once, where it is first considered.
    auto consider = [&](Graphic* g) {
        if (!g) return;
        const auto it = std::lower_bound(ids.begin(), ids.end(), identityValue(g));
        if (it == ids.end() || *it != identityValue(g)) return;
        char& t = taken[static_cast<std::size_t>(it - ids.begin())];
        if (t) return;
        t = 1;
        out.push_back(g);
    };
    if (ZDSelection* sel = selection()) {
        if (ids.size() < sel->count()) {
            // Fewer named than selected: each looked up in the selection's
            // set of addresses, not the selection walked for every notice
            // (undoing a large move outside a turn posts one per graphic).
            for (long long id : named) {
                auto* g = reinterpret_cast<Graphic*>(static_cast<std::intptr_t>(id));
                if (sel->graphicIsSelected(g)) consider(g);
            }
        } else {
            for (const auto& g : sel->selectedGraphics()) consider(g.get());
        }
    }
    for (const auto& weak : openGroups_) consider(weak.lock().get());
    consider(directEditing_->creatingGraphic_);
    consider(targetGraphic());
    return out;
}

void GraphicView::invalidateGraphic(const Graphic* graphic) {
    if (!animatingGraphics_.empty()) return;
    OverlayView* overlay = overlayView();
    if (SolidGraphic* crop = directEditing_->cropEditingGraphic()) {
        setNeedsDisplay(true);
        if (overlay) overlay->invalidateWithGraphics({crop});
        return;
    }
    if (!graphic) return;
    const bool isVirtual = isVirtualGroup(*graphic);
    ZDSelection* sel = selection();
    if (!graphic->layer() && !isVirtual) {
        if (sel) sel->deselectGraphic(graphic);
        // A removed open group closes; the innermost remaining one stays open.
        const bool wasOpen = std::any_of(openGroups_.begin(), openGroups_.end(),
                                         [&](const std::weak_ptr<Graphic>& w) { return w.lock().get() == graphic; });
        if (wasOpen) {
            const Group* before = openGroup();
            openGroups_.erase(std::remove_if(openGroups_.begin(), openGroups_.end(),
                                             [](const std::weak_ptr<Graphic>& w) {
                                                 auto g = w.lock();
                                                 return !g || !g->layer();
                                             }),
                              openGroups_.end());
            setNeedsDisplay(true);
            directEditing_->noteOpenGroupChange(before);
        }
    }
    if (sel && !sel->doingSelectionChange()) {
        const bool qualifies = sel->count() < 2 ? isVirtual : (isVirtual || sel->graphicIsSelected(graphic));
        ZDModel* m = graphic->model() ? graphic->model() : graphModel();
        ZDPortfolio* portfolio = m ? m->portfolio() : nullptr;
        if (qualifies) {
            const bool accumulating = portfolio && portfolio->isAccumulatingGraphicChanges();
            if (!accumulating) {
                haveAlreadyInvalidatedVirtualGroup_ = false;
                refitVirtualGroupNowAndBeforeDisplay();
            } else if (!haveAlreadyInvalidatedVirtualGroup_) {
                invalidateVirtualGroup();
                // The virtual group's area covers this graphic for the rest
                // of the accumulation.
                if (portfolio->isAccumulatingGraphicChanges()) {
                    haveAlreadyInvalidatedVirtualGroup_ = true;
                    return;
                }
            }
        }
    }
    ZDAbstractDrawingView::invalidateGraphic(graphic);
    if (overlay) overlay->invalidateWithGraphics({graphic});
}

void GraphicView::invalidateGraphics(const std::vector<Graphic*>& graphics) { invalidateGraphicsMeasured(graphics, std::nullopt); }

bool GraphicView::invalidationIsGraphicsOwnBounds() const {
    // What rawInvalidationRectForGraphic adds to a graphic's invalidation
    // bounds, each ruled out for every graphic at once.
    if (areLinksVisible() || areNotesVisible()) return false;
    if (const Graphic* target = targetGraphic(); target && target->link()) return false;
    ZDSelection* sel = selection();
    if (sel && sel->count() == 1) return false;  // its point knobs and control points
    return !directEditing_->creatingGraphic() && !directEditing_->lineTarget();
}

void GraphicView::invalidateGraphicsMeasured(const std::vector<Graphic*>& graphics, const std::optional<draw::Rect>& known) {
    OverlayView* overlay = overlayView();
    if (directEditing_->cropEditingGraphic()) {
        setNeedsDisplay(true);
        if (overlay) overlay->invalidateWithGraphics(std::vector<const Graphic*>(graphics.begin(), graphics.end()));
        return;
    }
    if (graphics.empty()) return;
    if (ZDSelection* sel = selection())
        for (Graphic* g : graphics)
            if (g && !g->layer() && g != virtualGroup_.get() && g != directEditing_->temporaryActionGroup_.get()) sel->deselectGraphic(g);
    Graphic* first = graphics.front();
    ZDModel* m = first && first->model() ? first->model() : graphModel();
    ZDPortfolio* portfolio = m ? m->portfolio() : nullptr;
    const bool accumulating = portfolio && portfolio->isAccumulatingGraphicChanges();
    if (!accumulating) {
        haveAlreadyInvalidatedVirtualGroup_ = false;
        if (!shiftVirtualGroupFit()) refitVirtualGroupNowAndBeforeDisplay();
    } else if (!haveAlreadyInvalidatedVirtualGroup_) {
        invalidateVirtualGroup();
        haveAlreadyInvalidatedVirtualGroup_ = true;
    }
    const Graphic* turning = directEditing_->temporaryActionGroup_.get();
    if (!overlay || graphics.size() < 2 || !fnd::RunLoop::isMainThread() ||
        std::find(graphics.begin(), graphics.end(), turning) != graphics.end()) {
        ZDAbstractDrawingView::invalidateGraphics(graphics);
        if (overlay) overlay->invalidateWithGraphics(std::vector<const Graphic*>(graphics.begin(), graphics.end()));
        return;
    }
    // Each graphic measured once for both: the view redraws the union of
    // their rectangles, and the overlay the same union with its margin,
    // which holds each graphic's own rectangle (a move of thousands of
    // graphics would otherwise measure each again, and add each to the
    // overlay's rectangles one by one, only to merge them).
    // A notice's rectangles hold them already: not measured again.
    draw::Rect u = known ? *known : draw::Rect{};
    bool none = !known;
    if (!known)
        for (Graphic* g : graphics) {
            if (!g) continue;
            const draw::Rect r = rawInvalidationRectForGraphic(*g);
            u = none ? r : draw::unionRect(u, r);
            none = false;
        }
    if (none) {
        ZDAbstractDrawingView::invalidateGraphics(graphics);
        return;
    }
    setNeedsDisplayInRect(outsetInWindow(u, kInvalidationMargin));
    overlay->setNeedsDisplayInRect(overlay->convertRectFromView(invalidationRectForGraphicRect(u), this));
}

void GraphicView::refitVirtualGroupNowAndBeforeDisplay() {
    if (virtualGroupRefitQueued_ || !window()) return;
    // Where the group is drawn before these changes, then where they leave it.
    invalidateVirtualGroup();
    virtualGroupRefitQueued_ = true;
    fnd::RunLoop::main().performBeforeNextDisplay([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        virtualGroupRefitQueued_ = false;
        invalidateVirtualGroup();
    });
}

Group* GraphicView::virtualGroup() const {
    settleVirtualGroup();
    return virtualGroup_.get();
}

void GraphicView::noteVirtualGroupTranslated(draw::Point d) {
    VirtualGroupShift& shift = virtualGroupShift_;
    // Two moves before one notice: the group refitted as for any change.
    if (shift.pending) {
        shift.pending = false;
        shift.changeStamp = 0;
        return;
    }
    shift = {true, d, ZDModel::changeStamp()};
    if (virtualGroupRestTimer_) virtualGroupRestTimer_->invalidate();
    virtualGroupRestTimer_ = fnd::RunLoop::main().scheduleTimer(
        kVirtualGroupRefitAfterRest, false,
        [this, alive = std::weak_ptr<bool>(alive_)](fnd::Timer&) {
            if (!alive.lock()) return;
            virtualGroupRestTimer_.reset();
            settleVirtualGroup();
        },
        fnd::CommonModes);
}

bool GraphicView::shiftVirtualGroupFit() {
    VirtualGroupShift& shift = virtualGroupShift_;
    if (!shift.pending) return false;
    shift.pending = false;
    VirtualGroupFit& fit = virtualGroupFit_;
    ZDSelection* sel = selection();
    // Only the moves since the refit, and this one the last of them.
    if (!window() || !fit.valid || !virtualGroup_ || !sel || fit.graphics.empty() || fit.model != graphModel() ||
        fit.open != openGroup() || fit.selected != sel->count() || fit.besidesMoves != ZDModel::changeStampBesidesMoves() ||
        fit.groupChangeCount != virtualGroup_->drawingChangeCount() || shift.changeStamp != ZDModel::changeStamp())
        return false;
    // Where the group was, and where the move took it: every graphic of it
    // moved by d, so the union of their rectangles did, but for the last
    // bit of each sum (a pixel more each way holds that).
    invalidateVirtualGroupRect(fit.rect);
    fit.rect = draw::offsetRect(fit.rect, shift.d.x, shift.d.y);
    const double pixel = 1 / std::max(pixelsPerPoint(), 1e-9);
    fit.rect = draw::insetRect(fit.rect, -pixel, -pixel);
    fit.changeStamp = ZDModel::changeStamp();
    fit.shifted = true;
    invalidateVirtualGroupRect(fit.rect);
    return true;
}

void GraphicView::settleVirtualGroup() const {
    if (!virtualGroupFit_.shifted) return;
    auto* self = const_cast<GraphicView*>(this);
    VirtualGroupFit& fit = self->virtualGroupFit_;
    fit.valid = false;
    fit.shifted = false;
    // The moved rectangle was redrawn with the moves: a refit within it
    // redraws nothing more (the whole selection's area drawn again once the
    // keys rest would cost a pass over everything it shows).
    self->refitQuietlyWithin_ = fit.rect;
    self->invalidateVirtualGroup();
    self->refitQuietlyWithin_.reset();
}

void GraphicView::invalidateVirtualGroup() {
    if (!window()) return;
    const auto groupable = groupableSelectedGraphics();
    if (groupable.empty()) return;
    VirtualGroupFit& fit = virtualGroupFit_;
    bool same = fit.valid && virtualGroup_ && fit.changeStamp == ZDModel::changeStamp() &&
                fit.groupChangeCount == virtualGroup_->drawingChangeCount() && fit.model == graphModel() &&
                fit.open == openGroup() && fit.graphics.size() == groupable.size();
    for (std::size_t i = 0; same && i < groupable.size(); ++i) same = fit.graphics[i] == groupable[i].get();
    if (same) {
        invalidateVirtualGroupRect(fit.rect);
        return;
    }
    ++virtualGroupRefits_;
    if (!virtualGroup_) {
        virtualGroup_ = std::make_shared<Group>();
        virtualGroup_->setIsVirtual(true);
    }
    // A group of this model keeps no angle of its own: its knobs are turned
    // as far as its graphics all are (a turning temporary group turns the
    // graphics, which this follows).
    virtualGroup_->setVirtualModel(graphModel());
    virtualGroup_->setGraphics(groupable, nullptr);
    virtualGroup_->recomputeBounds();
    // Its frame, and the handles of the selected graphics around it.
    draw::Rect r = virtualGroup_->frame();
    // Graphics all turned alike: the corners of their turned frame as well
    // (unturned graphics have no frame beyond the group's own).
    const double rotation = canvasinteraction::commonRotation(groupable);
    if (rotation != 0 && std::isfinite(rotation)) {
        const canvasinteraction::SelectionFrame turned = canvasinteraction::selectionFrame(groupable);
        const draw::Rect& f = turned.frame;
        double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
        for (draw::Point corner : {draw::Point{f.minX(), f.minY()}, draw::Point{f.maxX(), f.minY()},
                                   draw::Point{f.minX(), f.maxY()}, draw::Point{f.maxX(), f.maxY()}}) {
            const draw::Point p = turned.turned(corner);
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        r = {x0, y0, x1 - x0, y1 - y0};
    }
    // Every selected graphic is of the group (no label among them): their extents as measured for the selection.
    if (const std::vector<draw::Rect>& extents = selectedExtents(); extents.size() == groupable.size())
        for (const draw::Rect& e : extents) r = draw::unionRect(r, e);
    else
        for (const auto& g : groupable) r = draw::unionRect(r, draw::unionRect(g->frame(), g->invalidationBounds()));
    if (Group* open = openGroup()) r = draw::unionRect(r, open->invalidationBounds());
    fit.valid = true;
    fit.changeStamp = ZDModel::changeStamp();
    fit.groupChangeCount = virtualGroup_->drawingChangeCount();
    fit.model = graphModel();
    fit.open = openGroup();
    fit.graphics.resize(groupable.size());
    for (std::size_t i = 0; i < groupable.size(); ++i) fit.graphics[i] = groupable[i].get();
    fit.rect = r;
    fit.besidesMoves = ZDModel::changeStampBesidesMoves();
    fit.selected = selection() ? selection()->count() : 0;
    fit.shifted = false;
    if (refitQuietlyWithin_ && draw::containsRect(*refitQuietlyWithin_, r)) return;
    invalidateVirtualGroupRect(r);
}

void GraphicView::invalidateVirtualGroupRect(const draw::Rect& r) {
    draw::Rect w = convertRectToView(r, nullptr);
    w = draw::insetRect(w, -7, -7);
    w = {std::floor(w.x()), std::floor(w.y()), std::floor(w.width() + 1), std::floor(w.height() + 1)};
    const draw::Rect dirty = convertRectFromView(w, nullptr);
    kit::View::setNeedsDisplayInRect(dirty);
    if (OverlayView* overlay = overlayView()) overlay->setNeedsDisplayInRect(overlay->convertRectFromView(dirty, this));
}

void GraphicView::invalidateVirtualGroups() {
    const auto& canvasViews = windowServices_.documentCanvasViews;
    const std::vector<GraphicView*> views = window() && canvasViews ? canvasViews() : std::vector<GraphicView*>{};
    if (views.empty()) {
        invalidateVirtualGroup();
        return;
    }
    for (GraphicView* gv : views)
        if (gv) gv->invalidateVirtualGroup();
}

void GraphicView::defaultKnobSizeChanged() { invalidateVirtualGroup(); }
