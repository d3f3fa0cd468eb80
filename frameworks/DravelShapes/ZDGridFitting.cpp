/*
 * Rounds the positions, sizes or centres of graphics to multiples of a canvas's grid spacing. Both
 * commands run inside the model's multi-graphic manipulation, pass over graphics that fits
 * refuses, and report a change only if some graphic really had to move or resize. A spacing of 0
 * from step stands for no usable grid, and then nothing is altered.
 */
#include "DravelShapes/ZDGridFitting.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"

namespace {

double step(const ZDModel& model) {
    double s = model.gridInfo().gridSpacing;
    return std::isfinite(s) && s > 0 ? s : 0;
}

// std::round takes halves away from zero: with a step of 10, 14 goes to 10, 15 to 20 and -15 to
// -20.
double snap(double v, double s) { return s > 0 ? std::round(v / s) * s : v; }

bool fits(const Graphic& g) { return !g.isLocked() && g.isMovable() && !g.isCanvasBackgroundGraphic(); }

}  // namespace

draw::Point forceGridPoint(const ZDModel& model, draw::Point p) {
    double s = step(model);
    return {snap(p.x, s), snap(p.y, s)};
}

bool adjustGraphicsToGrid(ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& graphics, bool position,
                          bool size, fnd::UndoManager* undoManager) {
    const double s = step(model);
    if (!(s > 0) || (!position && !size)) return false;
    bool changed = false;
    model.performMultiGraphicManipulationOnBaseGraphics(graphics, [&](Graphic& g) {
        if (!fits(g)) return;
        // The standardized rectangle has no negative width or height, so its origin is the
        // top-left corner and the sizes can be rounded as they are.
        draw::Rect r = g.geometricBounds().standardized();
        draw::Rect to = r;
        if (position) to.origin = {snap(r.origin.x, s), snap(r.origin.y, s)};
        if (size) {
            // A width of 4 on a step of 10 would round to 0; the lower bound makes it 10 so the
            // graphic does not collapse.
            to.size.width = std::max(s, snap(r.size.width, s));
            to.size.height = std::max(s, snap(r.size.height, s));
        }
        // Graphics already on the grid are not touched, so they neither count as a change nor
        // reach setBounds with the undo manager.
        if (to == r) return;
        g.setBounds(to, undoManager);
        changed = true;
    }, undoManager);
    return changed;
}

bool centerGraphicsOnGrid(ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& graphics,
                          fnd::UndoManager* undoManager) {
    if (!(step(model) > 0)) return false;
    bool changed = false;
    model.performMultiGraphicManipulationOnBaseGraphics(graphics, [&](Graphic& g) {
        if (!fits(g)) return;
        draw::Point c = g.center(), p = forceGridPoint(model, c);
        if (p.x == c.x && p.y == c.y) return;
        g.moveBy(p.x - c.x, p.y - c.y, undoManager);
        changed = true;
    }, undoManager);
    return changed;
}
