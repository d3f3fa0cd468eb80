// Knobs of graphics: finding them, flipping their numbers, bracketing a
// drag into one undo step, and the resize step of a knob drag.

#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/UndoManager.h"

// Finds the knob under a point, resizes a graphic as a knob is dragged, and folds the drag into
// one undoable bounds change. A snapshot must be taken before the first resize step and closed
// after the last, because the steps themselves set bounds without an undo manager. Knobs run 1 to
// 8 around the frame, starting at the min-x, min-y corner and going down the min-x side. When the
// pointer crosses the opposite edge the knob is mirrored: 1 becomes 7 horizontally, 3 vertically.
int Graphic::flipKnob(int knob, bool horizontal) {
    if (horizontal) {
        switch (knob) {
        case 1: return 7;
        case 2: return 6;
        case 3: return 5;
        case 5: return 3;
        case 6: return 2;
        case 7: return 1;
        default: return knob;
        }
    }
    switch (knob) {
    case 1: return 3;
    case 3: return 1;
    case 4: return 8;
    case 8: return 4;
    case 5: return 7;
    case 7: return 5;
    default: return knob;
    }
}

std::optional<ZDKnob> Graphic::knobUnderPoint(draw::Point p, double knobScale, bool selected) const {
    double half = 4.0 * (knobScale > 0 ? knobScale : 1);
    auto near = [&](draw::Point k) { return std::fabs(p.x - k.x) <= half && std::fabs(p.y - k.y) <= half; };
    // The graphic's own handles sit over its resize knobs.
    for (const auto& [knob, point] : handleKnobs())
        if (near(point)) return knob;
    if (!selected) return std::nullopt;
    int k = knobUnderPoint(p, knobScale);
    if (k >= 0) return ZDKnob::knobWithNumber(k, ZDKnob::ResizeKnob);
    // The movement handle in the middle, under the knobs.
    const ZDModel* canvas = model();
    const ZDPortfolio* portfolio = canvas ? canvas->portfolio() : nullptr;
    if (portfolio && portfolio->movementHandleVisible()) {
        const draw::Point c = frame().center();
        const double r = ZDKnob::MovementHandleRadius * (knobScale > 0 ? knobScale : 1);
        if (std::hypot(p.x - c.x, p.y - c.y) <= r) return ZDKnob::knobWithNumber(0, ZDKnob::MoveKnob);
    }
    return std::nullopt;
}

std::optional<ZDKnob> Graphic::knobUnderPoint(draw::Point p, double knobScale, const ZDSelection* selection) const {
    return knobUnderPoint(p, knobScale, selection != nullptr && selection->graphicIsSelected(this));
}

void Graphic::moveKnob(const ZDKnob&, draw::Point, fnd::UndoManager*) {}

// ---- bracketing a drag ----------------------------------------------------------------

Graphic::SavedGeometry Graphic::saveGeometry() const { return {bounds_, rotation_, flippedH_, flippedV_, {}}; }

// Puts back the bounds only; the saved rotation and flips are left for the caller to apply.
void Graphic::restoreGeometry(const SavedGeometry& saved, fnd::UndoManager* undoManager) {
    // Flips and rotations made during a drag record their own undo.
    setBounds(saved.bounds, undoManager);
}

// Call this before the first resize step, since the snapshot must hold the starting bounds; a
// second call replaces it.
void Graphic::beginTrackingKnob(const ZDKnob&) { trackingKnob_ = saveGeometry(); }

void Graphic::endTrackingKnob() { endTrackingKnobWithUndoManager(undoManager()); }

void Graphic::endTrackingKnobWithUndoManager(fnd::UndoManager* undoManager) {
    if (!trackingKnob_) return;
    SavedGeometry before = *trackingKnob_;
    // Clearing the snapshot before the comparison closes the bracket even when nothing moved, so a
    // repeated end call does nothing.
    trackingKnob_.reset();
    SavedGeometry after = saveGeometry();
    if (after.bounds == before.bounds && after.extra == before.extra) return;
    if (undoManager) {
        // One undo step for the whole drag: put the start geometry back,
        // registering the end geometry for redo.
        registerUndo(undoManager, [before, after, undoManager](Graphic& g) {
            g.restoreGeometry(before, undoManager);
        });
    }
    // The connected lines follow once more, recording their change too.
    resetConnectionsWithUndoManager(undoManager);
}

void Graphic::saveGeometricBoundsStateForImpendingManipulation() { savedGeometry_ = saveGeometry(); }

void Graphic::finishGeometricManipulationWithUndoManager(fnd::UndoManager* undoManager) {
    if (!savedGeometry_) return;
    SavedGeometry before = *savedGeometry_;
    savedGeometry_.reset();
    SavedGeometry after = saveGeometry();
    // Here a changed rotation or flip alone is enough to register undo, unlike at the end of a
    // knob drag.
    if (!undoManager || (after.bounds == before.bounds && after.extra == before.extra && after.rotation == before.rotation &&
                         after.flippedH == before.flippedH && after.flippedV == before.flippedV))
        return;
    // A manipulation may also have turned or flipped the graphic: all of it goes back.
    registerUndo(undoManager, [before, undoManager](Graphic& g) {
        g.restoreGeometry(before, undoManager);
        if (!g.isGroup()) {
            g.setRotation(before.rotation, undoManager);
            g.setFlippedHorizontally(before.flippedH, undoManager);
            g.setFlippedVertically(before.flippedV, undoManager);
        }
    });
}

// ---- the resize step ---------------------------------------------------------------------

namespace {
bool movesMinX(int k) { return k == 1 || k == 2 || k == 3; }
bool movesMaxX(int k) { return k == 5 || k == 6 || k == 7; }
bool movesMinY(int k) { return k == 1 || k == 7 || k == 8; }
bool movesMaxY(int k) { return k == 3 || k == 4 || k == 5; }
// Positive degrees turn +x towards +y: (10, 0) about the origin by 90 gives (0, 10). Zero returns
// the point untouched, free of rounding.
draw::Point rotateAbout(draw::Point p, draw::Point c, double degrees) {
    if (degrees == 0) return p;
    double r = draw::degreesToRadians(degrees);
    double cs = std::cos(r), sn = std::sin(r);
    draw::Point d = p - c;
    return {c.x + d.x * cs - d.y * sn, c.y + d.x * sn + d.y * cs};
}
}  // namespace

void Graphic::updateGraphicByTrackingKnob(ZDKnobTrackingState& state, draw::Point point, fnd::UndoManager* undoManager) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return;
    const draw::Rect gb = bounds_;
    double x = gb.x(), y = gb.y(), w = gb.width(), h = gb.height();
    draw::Size m = minimumSize();
    int k = state.knob();
    auto* solid = isSolidGraphic() ? static_cast<SolidGraphic*>(this) : nullptr;
    const draw::Point c = center();
    const double theta = rotation_;
    const draw::Size O = state.originalSize();
    const draw::Point C = state.centerPoint();
    const bool centring = state.shouldCenter();

    // The pointer in the graphic's own axes.
    draw::Point p = rotateAbout(point, c, -theta);

    willChange();
    // Width.
    if (movesMinX(k) || movesMaxX(k)) {
        bool minSide = movesMinX(k);
        double d = minSide ? (centring ? 2 * (C.x - p.x) : (x + w) - p.x) : (centring ? 2 * (p.x - C.x) : p.x - x);
        double ox = x, ow = w;
        if (d >= 0) {
            // A text that fits itself to its text wraps at the width it is given.
            if (solid && solid->sizesToFitText() && !solid->textPositionStyle()->autoWrap()) {
                solid->setAutoWrap(true, undoManager);
                m = minimumSize();
            }
            w = std::fmax(m.width, d);
            if (minSide) x = (ox + ow) - w;
        } else {
            w = std::fmax(m.width, -d);
            x = minSide ? ox + ow : ox - w;
            k = flipKnob(k, true);
            flipHorizontallyWithUndoManager(undoManager);
        }
    }
    // Height, with the knob after a horizontal flip.
    if (movesMinY(k) || movesMaxY(k)) {
        bool minSide = movesMinY(k);
        double d = minSide ? (centring ? 2 * (C.y - p.y) : (y + h) - p.y) : (centring ? 2 * (p.y - C.y) : p.y - y);
        double oy = y, oh = h;
        if (d >= 0) {
            h = std::fmax(m.height, d);
            if (minSide) y = (oy + oh) - h;
        } else {
            h = std::fmax(m.height, -d);
            y = minSide ? oy + oh : oy - h;
            k = flipKnob(k, false);
            flipVerticallyWithUndoManager(undoManager);
        }
    }
    // Aspect ratio of the original size.
    bool snapWidths = true, snapHeights = true;
    if (state.maintainAspectRatio() && O.width > 0 && O.height > 0) {
        if (k == 4 || k == 8) {
            w = O.width * h / O.height;
            snapWidths = false;
        } else if (k == 2 || k == 6) {
            h = O.height * w / O.width;
            snapHeights = false;
        } else {
            double w2 = O.width * h / O.height;
            if (k == 1 || k == 3) x = (x + w) - w2;
            w = w2;
        }
    }
    // Smart guides: sizes of other graphics, then their edges.
    if (ZDGuideCache* cache = state.guideCache(); cache && cache->useSmartGuides()) {
        double w2 = w, h2 = h;
        bool xGuide = false;
        if (snapWidths && k != 4 && k != 8 && (movesMinX(k) || movesMaxX(k))) {
            double tx = 4.0;
            if (auto s = cache->findSizeMatchForProposedWidth(w)) {
                w2 = s->guidedSize().width;
                tx = std::fabs(w - w2);
                xGuide = true;
            }
            if (movesMinX(k)) {
                if (auto g = cache->positionMatchInArray(ZDGuideEdge::MinX, x, true, tx)) {
                    w2 = w - g->delta().x;
                    xGuide = true;
                }
            } else if (auto g = cache->positionMatchInArray(ZDGuideEdge::MaxX, x + w, true, tx)) {
                w2 = w + g->delta().x;
                xGuide = true;
            }
            if (xGuide && state.maintainAspectRatio() && O.width > 0) h2 = O.height * w2 / O.width;
        }
        if (snapHeights && k != 2 && k != 6 && (movesMinY(k) || movesMaxY(k)) && !(xGuide && state.maintainAspectRatio())) {
            double ty = 4.0;
            bool yGuide = false;
            if (auto s = cache->findSizeMatchForProposedHeight(h2)) {
                h2 = s->guidedSize().height;
                ty = std::fabs(h - h2);
                yGuide = true;
            }
            if (movesMaxY(k)) {
                if (auto g = cache->positionMatchInArray(ZDGuideEdge::MaxY, y + h, false, ty)) {
                    h2 = h + g->delta().y;
                    yGuide = true;
                }
            } else if (auto g = cache->positionMatchInArray(ZDGuideEdge::MinY, y, false, ty)) {
                h2 = h - g->delta().y;
                yGuide = true;
            }
            if (yGuide && !xGuide && state.maintainAspectRatio() && O.height > 0) w2 = O.width * h2 / O.height;
        }
        if (movesMinX(k)) x += w - w2;
        if (movesMinY(k)) y += h - h2;
        w = std::fmax(m.width, w2);
        h = std::fmax(m.height, h2);
    }
    state.setKnob(k);

    draw::Rect nb{x, y, w, h};
    if (!(nb == bounds_)) {
        setBounds(nb, nullptr);
        nb = bounds_;
        draw::Point nc;
        if (centring) {
            nc = C;
        } else {
            // On a rotated graphic the edges that did not move stay put on the screen.
            nc = rotateAbout(nb.center(), c, theta);
        }
        setBounds({nc.x - nb.width() / 2, nc.y - nb.height() / 2, nb.width(), nb.height()}, nullptr);
    }
    // A size the user gives a text whose box follows its text stays through
    // later changes of the text: a new width is kept and only the height
    // follows the text; a new height keeps the whole box. A graphic being
    // created keeps its fitting.
    if (solid && !state.creating() && solid->autosizing() != 0) {
        if (bounds_.height() != gb.height()) solid->setAutosizing(0, undoManager);
        else if (bounds_.width() != gb.width() && solid->autosizing() == 1) solid->setAutosizing(2, undoManager);
    }
    didChange(GraphicChangeGeometry);
}
