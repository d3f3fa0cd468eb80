/*
 * Lines graphics up by moving each one relative to the first of an ordered list or to the page.
 * makeColumn and makeRow differ only in the axis they hand to makeLine, which filters and sorts
 * the graphics, puts a single locked one in front, works out the gap and then moves them one after
 * another. Each placed graphic becomes the reference for the next, so the order of the list
 * decides the result. The stored preference and the option flag together decide whether that order
 * comes from position or from the caller.
 */
#include "helpers.subproj/AlignHelper.h"

#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDGraphicOrdering.h"
#include "DravelShapes/ZDModel.h"
#include "ZorvFoundation/ZFPreference.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"

namespace {

// One axis of a frame: the place and the extent along it.
struct Span {
    double at, length;
};

// The extent is made positive, so a frame with a negative size still adds its real length to sums
// and gaps.
Span along(const draw::Rect& r, bool vertical) {
    return vertical ? Span{r.minY(), std::fabs(r.size.height)} : Span{r.minX(), std::fabs(r.size.width)};
}

}  // namespace

std::shared_ptr<ZFPreference> AlignHelper::alignBehaviorPreference() {
    if (!behaviorPreference_)
        behaviorPreference_ = ZFPreference::preferenceForKey(BehaviorPreferenceKey, fnd::Value(FirstSelectedObject));
    return behaviorPreference_;
}

int AlignHelper::alignBehavior() { return alignBehaviorPreference()->stringValue() == Selection ? 1 : 0; }

bool AlignHelper::alignBySelection() { return (alignBehavior() == 1) != optionFlag_; }

AlignHelper::Graphics AlignHelper::lockedGraphics(const Graphics& graphics) {
    Graphics out;
    for (const auto& g : graphics)
        if (g && g->isLocked()) out.push_back(g);
    return out;
}

AlignHelper::Graphics AlignHelper::alignableGraphics(const Graphics& graphics) {
    Graphics out;
    for (const auto& g : graphics)
        if (g && !g->isLineLabel() && !g->isCanvasBackgroundGraphic() && g->isMovable()) out.push_back(g);
    return out;
}

// The background is recognised by comparing with the one its own model holds, so a movable graphic
// without a model is kept.
AlignHelper::Graphics AlignHelper::moveableGraphics(const Graphics& graphics) {
    Graphics out;
    for (const auto& g : graphics) {
        if (!g || !g->isMovable()) continue;
        ZDModel* m = g->model();
        if (m && m->canvasBackgroundGraphic().get() == g.get()) continue;
        out.push_back(g);
    }
    return out;
}

bool AlignHelper::makeColumn(int alignment, int spacing, const Graphics& graphics, ZDModel* model, bool toPage,
                             fnd::UndoManager* undoManager) {
    return makeLine(true, alignment, spacing, graphics, model, toPage, undoManager);
}

bool AlignHelper::makeRow(int alignment, int spacing, const Graphics& graphics, ZDModel* model, bool toPage,
                          fnd::UndoManager* undoManager) {
    return makeLine(false, alignment, spacing, graphics, model, toPage, undoManager);
}

// A column stacks along y and aligns along x; a row the other way round.
bool AlignHelper::makeLine(bool column, int alignment, int spacing, const Graphics& graphics, ZDModel* model,
                           bool toPage, fnd::UndoManager* undoManager) {
    Graphics list = alignableGraphics(graphics);
    if (list.size() >= 2) {
        // With spacing the graphics must be in reading order whatever the preference says, or they
        // would be stacked across each other. Without it, sorting only serves to bring the
        // outermost graphic in the alignment's direction to the front, where it becomes the
        // reference.
        if (spacing == 1 || spacing == 2)
            list = column ? orderGraphicsTopToBottom(list) : orderGraphicsLeftToRight(list);
        else if (alignBySelection()) {
            if (column) list = alignment == 0 ? orderGraphicsLeftToRight(list) : orderGraphicsRightToLeft(list);
            else list = alignment == 2 ? orderGraphicsBottomToTop(list) : orderGraphicsTopToBottom(list);
        }
    }
    // Exactly one locked graphic stays put as the reference.
    if (!toPage) {
        // Inserted after the sorting so that it is the front graphic, whose offsets come out as
        // zero when not aligning to the page.
        Graphics locked = lockedGraphics(graphics);
        if (locked.size() == 1) list.insert(list.begin(), locked.front());
    }
    const std::size_t n = list.size();
    // A lone graphic has nothing to line up with except the page.
    if (n < 2 && !(n == 1 && toPage)) return false;

    const draw::Rect page = model ? model->finiteCanvasRect() : draw::Rect{};
    const Span pageAlong = along(page, column), pageAcross = along(page, !column);
    const draw::Rect first = list.front()->trueFrame();

    double gap = model ? (column ? model->spaceBetweenObjectsInColumn() : model->spaceBetweenObjectsInRow()) : 0;
    // Spreading shares out the free length. Three graphics with 200 in total on a page of 500
    // leave 300 for four gaps of 75, edges included. Between outer graphics spanning the same 500
    // there are two gaps of 150. Overlapping graphics can give a negative gap.
    if (spacing == 2) {
        double total = 0;
        for (const auto& g : list) total += along(g->trueFrame(), column).length;
        if (toPage) gap = (pageAlong.length - total) / double(n + 1);
        else {
            Span last = along(list.back()->trueFrame(), column);
            gap = n > 1 ? (last.at + last.length - along(first, column).at - total) / double(n - 1) : 0;
        }
    }
    // The start: the first frame, or the page's edge (with no extent along the line).
    Span startAcross = toPage ? pageAcross : along(first, !column);
    // The page reference has no length, so the first graphic lands one gap inside the page's edge.
    Span reference = toPage ? Span{pageAlong.at, 0} : along(first, column);
    // Graphics whose place along the line stays as it is: all without spacing, the first with the
    // canvas's spacing, and both ends when spreading without the page.
    auto skipped = [&](std::size_t i) {
        if (spacing == 0) return true;
        if (spacing == 1) return i == 0;
        if (spacing == 2 && !toPage) return i == 0 || i == n - 1;
        return false;
    };

    bool moved = false;
    std::size_t index = 0;
    // Must be called once for each graphic in list order, because reference and index carry over
    // from one call to the next.
    auto place = [&](Graphic& g) {
        draw::Rect f = g.trueFrame();
        Span across = along(f, !column), at = along(f, column);
        double cross = 0;
        switch (alignment) {
            case 0: cross = startAcross.at - across.at; break;
            // A reference at 100 with length 50 has its centre at 125; a graphic at 200 with
            // length 30 has it at 215 and moves by -90.
            case 1: cross = (startAcross.at + startAcross.length * 0.5) - (across.at + across.length * 0.5); break;
            case 2: cross = (startAcross.at + startAcross.length) - (across.at + across.length); break;
            default: break;
        }
        double step = skipped(index) ? 0 : (reference.at + reference.length + gap) - at.at;
        // An infinite or undefined frame or page value results in no move on that axis.
        if (!std::isfinite(cross)) cross = 0;
        if (!std::isfinite(step)) step = 0;
        if (cross != 0 || step != 0) {
            if (column) g.moveBy(cross, step, undoManager);
            else g.moveBy(step, cross, undoManager);
            moved = true;
        }
        // Read again after the move, so the next graphic follows the place this one really has.
        reference = along(g.trueFrame(), column);
        ++index;
    };
    auto run = [&](const std::function<void(Graphic&)>& block) {
        if (model) model->performMultiGraphicManipulationOnBaseGraphics(list, block, undoManager);
        else {
            // Without a model to carry out the manipulation, the moves are grouped here so that
            // they undo together.
            if (undoManager) undoManager->beginUndoGrouping();
            for (const auto& g : list) block(*g);
            if (undoManager) undoManager->endUndoGrouping();
        }
    };
    run(place);

    // Stacked past the canvas's far edge: back inside, no further than its origin.
    if (spacing == 1 && toPage && reference.at + reference.length > pageAlong.length && pageAlong.at > 0) {
        double back = std::max(std::floor(pageAlong.length - (reference.at + reference.length)), -pageAlong.at);
        if (back != 0)
            run([&](Graphic& g) {
                if (column) g.moveBy(0, back, undoManager);
                else g.moveBy(back, 0, undoManager);
                moved = true;
            });
    }
    if (moved && undoManager) {
        const char* name = alignment != -1 ? (column ? "Align Column" : "Align Row")
                                           : (spacing == 2 ? "Distribute" : "Spacing");
        undoManager->setActionName(fnd::localizedString(name));
    }
    // A line that was carried out uses up the option flag, even if nothing moved.
    optionFlag_ = false;
    return moved;
}
