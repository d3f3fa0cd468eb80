// The move loop: graphics dragged on the canvas with slop, grid snapping,
// the Shift axis lock, smart guides, autoscroll, the ruler echo and the
// position tip; one "Move" undo step when anything moved.

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/GraphicTextTransform.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelManipulation.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewDragging.h"
#include "canvas/GraphicViewInteraction.h"
#include "canvas/GraphicViewRestorePicture.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

// The hysteresis of the Shift axis lock, kept across moves like the
// platform's process-wide statics (every move starts them at 0).
double xBias = 0, yBias = 0;

}  // namespace

namespace canvasinteraction {

// Lists what a drag of this selection may move, in the selection's order and without locked
// graphics or those on locked or no layer. A label and a shape give the shape alone, two labels
// give an empty list, and a single label gives itself.
std::vector<std::shared_ptr<Graphic>> movableGraphics(const ZDSelection& selection) {
    std::vector<std::shared_ptr<Graphic>> out;
    // A label moves only alone: with other graphics it follows its line,
    // and of two labels neither moves.
    std::shared_ptr<Graphic> label;
    // Once two labels were met, later ones are skipped. Without this flag a third label would be
    // taken for the first, because the remembered one has been cleared.
    bool labelsLeftOut = false;
    auto drop = [&out](const std::shared_ptr<Graphic>& g) { out.erase(std::remove(out.begin(), out.end(), g), out.end()); };
    for (const auto& g : selection.orderedSelectedGraphics()) {
        if (g->isLineLabel()) {
            if (labelsLeftOut) continue;
            if (label) {
                drop(label);
                label.reset();
                labelsLeftOut = true;
                continue;
            }
            label = g;
        }
        if (!g->isLocked() && g->layer() && !(g->layer()->isLocked())) out.push_back(g);
    }
    if (label && out.size() >= 2) drop(label);
    return out;
}

std::vector<std::shared_ptr<Graphic>> artboardContents(const ZDModel& model,
                                                      const std::vector<std::shared_ptr<Graphic>>& movables) {
    std::vector<std::shared_ptr<Graphic>> out;
    std::set<const Graphic*> taken;
    for (auto& board : movables) {
        if (!board->layer() || !board->layer()->isArtboardLayer()) continue;
        // The movables are set apart at the first artboard among them (a
        // selection of thousands without one is not walked twice).
        if (taken.empty())
            for (auto& g : movables) taken.insert(g.get());
        const draw::Rect area = board->frame();
        for (const auto& layer : model.layers()) {
            if (layer->isArtboardLayer() || layer->isLocked()) continue;
            for (const auto& g : layer->graphics())
                if (!g->isLocked() && !taken.count(g.get()) && draw::containsRect(area, g->frame())) {
                    taken.insert(g.get());
                    out.push_back(g);
                }
        }
    }
    return out;
}

// Registers the given place as what undo puts back; call it with the old position and offset. When
// it runs it first registers the current place the same way, which gives redo. It does nothing
// without an undo manager or a label connection.
void registerLabelPlace(fnd::UndoManager* undo, const std::shared_ptr<Graphic>& label, double position, double offset) {
    if (!undo || !label || !label->labelConnection()) return;
    std::weak_ptr<Graphic> weak = label;
    std::shared_ptr<Connection> connection = label->labelConnection();
    // The label is held weakly, so the undo step doesn't keep it alive, while the connection is
    // held strongly. The label is laid out again only if it still uses that connection.
    undo->registerUndo(label.get(), [undo, weak, connection, position, offset]() {
        auto g = weak.lock();
        if (!g) return;
        // Undoing this puts back the place of now.
        registerLabelPlace(undo, g, connection->position(), connection->offset());
        connection->setPosition(position);
        connection->setOffset(offset);
        if (g->labelConnection() == connection) g->computeLabelLocation();
    });
}

// Works out one step of the drag from the total pointer travel less what the graphics have already
// moved, so travel held back by the grid isn't lost. With a grid of 10, an origin now at 110 after
// a total move of 10 and a pointer travel of 13, the wanted origin is 113, which snaps to 110 and
// gives no step. At a travel of 16 it is 116, which snaps to 120 and gives a step of 10.
draw::Point deltaForStep(const MoveStepInput& in, MoveStepState& state) {
    const draw::Rect b = in.movableBounds;
    const draw::Point origin = b.origin;
    const draw::Size size = b.size;
    const draw::Point centre{origin.x + size.width / 2, origin.y + size.height / 2};
    const draw::Point raw{in.currentPoint.x - in.startPoint.x, in.currentPoint.y - in.startPoint.y};
    const draw::Point d{raw.x - in.totalMove.x, raw.y - in.totalMove.y};
    const draw::Point newOrigin{origin.x + d.x, origin.y + d.y};
    auto grid = [&](draw::Point p) { return in.gridPoint ? in.gridPoint(p) : p; };
    draw::Point snapped;
    // The move loop sets this for several graphics and for a shape that sizes to its text; those
    // snap by their top-left origin alone.
    if (in.gridMixed) {
        snapped = grid(newOrigin);
    } else if (in.gridEdges) {
        if (size.width == 1.0 || size.height == 1.0) {
            snapped = grid(newOrigin);
        } else {
            const draw::Point nearP = grid(newOrigin);
            const draw::Point farP = grid({newOrigin.x + size.width, newOrigin.y + size.height});
            const double farX = newOrigin.x + size.width, farY = newOrigin.y + size.height;
            // The edge closer to its grid line wins, separately on each axis. With a grid of 10, x
            // at 104 and a width of 35, the near edge is 4 from 100 and the far edge at 139 is 1
            // from 140, so x becomes 140 - 35 = 105. A tie keeps the near edge.
            snapped.x = std::fabs(farP.x - farX) < std::fabs(nearP.x - newOrigin.x) ? farP.x - size.width : nearP.x;
            snapped.y = std::fabs(farP.y - farY) < std::fabs(nearP.y - newOrigin.y) ? farP.y - size.height : nearP.y;
        }
    } else {
        const draw::Point c = grid({centre.x + d.x, centre.y + d.y});
        snapped = {c.x - size.width / 2, c.y - size.height / 2};
    }
    draw::Point delta{snapped.x - origin.x, snapped.y - origin.y};
    state.axisConstraint = 0;
    if (in.shift) {
        // The axis is chosen from the whole travel, and the chosen one gets a head start of 50.
        // After a travel of (30, 20) has locked to horizontal, (30, 70) compares 80 with 70 and
        // stays; at (30, 80) the two are equal and the lock turns vertical.
        const double ax = std::fabs(raw.x) + state.xBias, ay = std::fabs(raw.y) + state.yBias;
        if (ax > ay) {
            // Takes back what the graphics had already moved on the locked axis, so they return to
            // the starting row and don't just stop drifting.
            delta.y = -in.totalMove.y;
            state.axisConstraint = 2;
            state.xBias = 50;
            state.yBias = 0;
        } else {
            delta.x = -in.totalMove.x;
            state.axisConstraint = 1;
            state.yBias = 50;
            state.xBias = 0;
        }
    }
    return delta;
}

}  // namespace canvasinteraction

bool GraphicViewDirectEditing::moveLineLabel(Graphic& label, draw::Point point, bool shift, draw::Point offsetToStartingCenter) {
    const std::shared_ptr<Connection>& connection = label.labelConnection();
    auto* line = dynamic_cast<LineGraphic*>(label.labelConnectionLine());
    if (!connection || !line) return false;
    const double position = connection->position();
    if (!shift) {
        // Along the line, to the place nearest where the centre should go;
        // beyond 79 points of it the label leaves the line.
        const draw::Point target{point.x + offsetToStartingCenter.x, point.y + offsetToStartingCenter.y};
        const double t = line->getPositionForPoint(target);
        const draw::Point on = line->getPointForPosition(t, 0);
        if (std::hypot(on.x - target.x, on.y - target.y) > 79) return false;
        if (t != position) connection->setPosition(t);
    } else {
        // Shift: only the distance from the line, within 40 points either side.
        const draw::Point here = line->getPointForPosition(position, 0);
        const draw::Point side = line->getPointForPosition(position, 1);
        const draw::Point normal{side.x - here.x, side.y - here.y};
        const double offset = std::clamp((point.x - here.x) * normal.x + (point.y - here.y) * normal.y, -40.0, 40.0);
        if (offset != connection->offset()) connection->setOffset(offset);
    }
    label.computeLabelLocation();
    return true;
}

draw::Point GraphicViewDirectEditing::slopAdjustedStartPoint(draw::Point down, draw::Point current) {
    auto axis = [](double d, double c) {
        if (d > c) return std::max(d - 1, c);
        if (d < c) return std::min(d + 1, c);
        return d;
    };
    return {axis(down.x, current.x), axis(down.y, current.y)};
}

draw::Point GraphicViewDirectEditing::currentPointForMouseEvent(const kit::Event& e) const {
    draw::Point p = view_.convertPointFromView(e.locationInWindow, nullptr);
    if (e.type != kit::EventType::LeftMouseDown && e.type != kit::EventType::LeftMouseUp &&
        !draw::pointInRect(p, view_.visibleRect()) && view_.window())
        p = view_.convertPointFromView(view_.window()->mouseLocationOutsideOfEventStream(), nullptr);
    return p;
}

void GraphicViewDirectEditing::showMoveTip(draw::Point position, bool forEditingX, bool forEditingY) {
    ZDModel* m = view_.graphModel();
    if (!m || !view_.window()) return;
    const double smallest = 1 / std::max(view_.pixelsPerPoint(), 1e-9);
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    tip.showText(canvasinteraction::mouseTipForPosition(position, smallest, forEditingX, forEditingY,
                                                        canvasinteraction::unitFormatterForCanvas(*m)));
    tip.setOwner(&view_);
}

void GraphicViewDirectEditing::moveSelectedGraphicsWithCurrentEvent(const kit::Event& currentEvent,
                                                                    const kit::Event& down, Graphic* onto) {
    using namespace canvasinteraction;
    ZDModel* m = view_.graphModel();
    ZDSelection* sel = view_.selection();
    if (!m || !sel || !view_.window()) return;
    std::vector<std::shared_ptr<Graphic>> movables = movableGraphics(*sel);
    if (movables.empty()) return;
    kit::Application& app = kit::Application::shared();
    ZDPortfolio* portfolio = m->portfolio();
    fnd::UndoManager* undo = view_.undoManager();
    xBias = yBias = 0;
    std::shared_ptr<Graphic> ontoKeep = onto ? onto->shared_from_this() : movables.front();
    onto = ontoKeep.get();

    const draw::Point downPoint = view_.convertPointFromView(down.locationInWindow, nullptr);
    draw::Point currentPoint = currentPointForMouseEvent(currentEvent);
    const draw::Point startPoint = slopAdjustedStartPoint(downPoint, currentPoint);
    draw::Rect movableBounds = m->boundsForGraphics(movables);
    const Graphic* single = movables.size() == 1 ? movables.front().get() : nullptr;
    bool gridEdges = true, gridMixed = true;
    if (single) {
        gridEdges = true;
        gridMixed = single->isSolidGraphic() && static_cast<const SolidGraphic*>(single)->sizesToFitText();
    }
    const bool echo = view_.enclosingScrollView() && view_.enclosingScrollView()->rulersVisible();
    if (echo) view_.beginEchoingMoveToRulers(movableBounds);

    // The moving graphics as a set, made once at the press for the guides
    // and for the check of the lines attached to them.
    auto movingSet = [](const std::vector<std::shared_ptr<Graphic>>& graphics) {
        std::unordered_set<const Graphic*> set;
        set.reserve(graphics.size());
        for (auto& g : graphics) set.insert(g.get());
        return set;
    };
    const std::unordered_set<const Graphic*> movingAtPress = movingSet(movables);
    auto makeCache = [&](const std::unordered_set<const Graphic*>& moving) {
        std::vector<std::shared_ptr<Graphic>> applicable;
        for (auto& g : applicableGraphicsForGuides())
            if (!moving.count(g.get())) applicable.push_back(g);
        auto c = ZDGuideCache::withApplicableGraphics(applicable, m, portfolio ? portfolio->smartGuidesEnabled() : true);
        if (m->gridInfo().snapsToGrid) c->setGrid(m->gridInfo().gridSpacing);
        return c;
    };
    std::unique_ptr<ZDGuideCache> cache = makeCache(movingAtPress);
    // A press on text that runs along a lone shape's outline slides the text
    // along it; the shape stays.
    const std::shared_ptr<SolidGraphic> curveText =
        single && single->isSolidGraphic() && static_cast<const SolidGraphic*>(single)->isTextOnCurveHitAtPoint(downPoint)
            ? std::static_pointer_cast<SolidGraphic>(movables.front())
            : nullptr;
    const std::optional<double> curveTextStart = curveText ? curveText->textOnCurvePosition() : std::nullopt;
    const bool lineLabelAtStart = single && single->isLineLabel();
    // The tip shows where the pressed graphic stands, as the rulers measure;
    // a coordinate still where it started is shown for editing.
    draw::Point startDisplayPosition = displayPosition(*onto, m);
    // Showing the tip's window waits on the display server (a mapped window
    // is asked for its state and the connection synced), so the tip is held
    // until the drag's first frame is on the screen, then shown as it is by
    // then, before the next event is taken.
    struct HeldTip {
        bool held = true, wanted = false;
        draw::Point position;
        bool forEditingX = true, forEditingY = true;
    } heldTip;
    auto moveTip = [&](draw::Point position, bool forEditingX, bool forEditingY) {
        if (!heldTip.held) {
            showMoveTip(position, forEditingX, forEditingY);
            return;
        }
        heldTip = {true, true, position, forEditingX, forEditingY};
    };
    if (!curveText && !lineLabelAtStart) moveTip(startDisplayPosition, true, true);

    // One undo step for the whole move, changes recorded once at the end.
    const std::shared_ptr<restorepicture::Link> shownBefore = restorepicture::Kept::keepBeforeChange(view_, undo);
    if (undo) undo->beginUndoGrouping();
    if (portfolio) portfolio->setIsAccumulatingGraphicChanges(true);
    // Artboards carry the unlocked graphics lying on them; Control leaves
    // them behind (releasing it brings them back).
    const std::vector<std::shared_ptr<Graphic>> contents = canvasinteraction::artboardContents(*m, movables);
    bool carrying = !contents.empty() && !currentEvent.has(kit::EventModifierFlags::Control);
    std::vector<std::shared_ptr<Graphic>> base = movables;
    base.insert(base.end(), contents.begin(), contents.end());
    if (carrying) movables = base;
    // With their dependents: as made ahead while the selection rested, when nothing changed since.
    std::vector<std::shared_ptr<Graphic>> prepared = contents.empty() ? view_.movePreparedAhead(base)
                                                                      : std::vector<std::shared_ptr<Graphic>>{};
    if (prepared.empty()) prepared = prepareToEfficientlyMoveBaseGraphics(base);
    // Lines attached from outside stretch at every step, so the notifications
    // are held back (and the moving rectangle alone redrawn) only when every
    // attached line moves too: selected, or with both of its ends on moving
    // graphics, so that it only translates.
    bool efficient = !(single && (single->isLineGraphic() || single->isLineLabel())) && contents.empty() && !curveText;
    if (efficient) {
        // No artboard carries anything: the graphics that move are those of the press.
        const std::unordered_set<const Graphic*>& moving = movingAtPress;
        auto carried = [&](const Graphic* g) {
            for (; g; g = g->group())
                if (moving.count(g)) return true;
            return false;
        };
        std::vector<Graphic*> lines;
        for (auto& g : movables) {
            if (!efficient) break;
            lines.clear();
            g->addConnectedLinesToSet(lines, true);
            g->addConnectedLinesToSet(lines, false);
            for (Graphic* l : lines) {
                if (moving.count(l)) continue;
                auto* line = dynamic_cast<LineGraphic*>(l);
                if (!line || !carried(line->tailGraphic()) || !carried(line->headGraphic())) efficient = false;
            }
        }
    }
    UndoableModelManipulationController::beginChangeType(0, prepared);
    const draw::Rect fixedRect = m->boundsForGraphics(prepared);
    draw::Rect runningRect = fixedRect;
    if (efficient && portfolio) portfolio->disallowNotifications();
    // The canvas's index moves the boxes of graphics that only translate by
    // the step's offset, and places them exactly once the drag ends.
    struct TranslatingIndex {
        ZDModel* model;
        void end() {
            if (model) model->spatialIndex().endTranslatingGraphics();
            model = nullptr;
        }
        ~TranslatingIndex() { end(); }
    } translatingIndex{m};
    m->spatialIndex().beginTranslatingGraphics();
    bool wasHighlighting = view_.shouldDrawSelectionHighlights();
    // What does not move is drawn from kept pictures until the release.
    // The prepared graphics hold every one of base, and what follows them.
    view_.beginDrawingMovingGraphics(prepared);
    // Graphics that only translate may be shown slid from a picture of them.
    if (efficient) view_.slideMovingGraphicsWhileTheyTranslate(shownBefore);
    struct EndPictures {
        GraphicView* view;
        ~EndPictures() { view->endDrawingMovingGraphics(); }
    } endPictures{&view_};

    // A single shape may be dropped onto a line as its label; a label alone
    // slides along its line (Shift: its distance from it) until it leaves it.
    Graphic* possibleLabel = sel->count() == 1 && onto->isSolidGraphic() && !onto->isLineLabel() ? onto : nullptr;
    const std::shared_ptr<Graphic> labelKeep = single && single->isLineLabel() ? movables.front() : nullptr;
    bool lineLabelMove = labelKeep != nullptr;
    const draw::Point startingLabelCenter = labelKeep ? labelKeep->center() : draw::Point{};
    const draw::Point offsetToStartingCenter{startingLabelCenter.x - startPoint.x, startingLabelCenter.y - startPoint.y};
    std::shared_ptr<Graphic> labelTarget;
    bool labelMoved = false;
    const std::pair<double, double> labelStart =
        labelKeep ? std::make_pair(labelKeep->labelConnection()->position(), labelKeep->labelConnection()->offset())
                  : std::make_pair(0.0, 0.0);
    PeriodicRestart periodic(0.1, 0.1);
    MoveStepState state;
    draw::Point totalMove{0, 0}, lastPoint = startPoint;
    bool moved = false;
    bool abandoned = false;  // the graphics or the view went away meanwhile
    kit::Event current = currentEvent;
    bool shiftDown = current.has(kit::EventModifierFlags::Shift);
    int stillEvents = 0;  // passes with the pointer where the graphics followed it
    const double margin = 5 / std::max(view_.pixelsPerPoint(), 1e-9);
    for (;;) {
        // A graphic a script removed meanwhile ends the move.
        bool gone = false;
        for (auto& g : movables)
            if (!g->layer()) gone = true;
        if (gone || !view_.window() || view_.graphModel() != m) {
            abandoned = true;
            break;
        }
        // A change of the modifiers (the axis lock, the guides' reverse) shows
        // the moving graphics exactly.
        if (current.type == kit::EventType::FlagsChanged) view_.settleMovingGraphics();
        if (!contents.empty() && carrying == current.has(kit::EventModifierFlags::Control)) {
            // Control changed: the contents go back to where they were, or join the artboards again.
            carrying = !carrying;
            const double sign = carrying ? 1 : -1;
            for (auto& g : contents) g->moveBy(sign * totalMove.x, sign * totalMove.y, nullptr);
            movables = carrying ? base : std::vector<std::shared_ptr<Graphic>>(base.begin(), base.end() - contents.size());
        }
        if (curveText) {
            if (current.type == kit::EventType::FlagsChanged || !(currentPoint == lastPoint)) {
                lastPoint = currentPoint;
                const draw::Point l = curveText->constrainedLocationForPossibleTextOnCurveLocation(currentPoint);
                // Into the outline's space as the text is drawn there: never mirrored.
                const auto toOutline = draw::concat(flipTransformOfGraphic(*curveText), curveText->transform()).inverted();
                if (toOutline) curveText->setTextOnCurveLocation(toOutline->transformPoint(l), nullptr);
            }
        } else if (lineLabelMove && (current.type == kit::EventType::FlagsChanged || !(currentPoint == lastPoint))) {
            lastPoint = currentPoint;
            if (moveLineLabel(*labelKeep, currentPoint, current.has(kit::EventModifierFlags::Shift),
                              offsetToStartingCenter)) {
                labelMoved = true;
            } else {
                // The label left its line: an ordinary move from here on.
                lineLabelMove = false;
                totalMove = {labelKeep->center().x - startingLabelCenter.x, labelKeep->center().y - startingLabelCenter.y};
                lastPoint = {startPoint.x + totalMove.x, startPoint.y + totalMove.y};
                movableBounds = m->boundsForGraphics(movables);
                canvasinteraction::registerLabelPlace(undo, labelKeep, labelStart.first, labelStart.second);
                labelKeep->setLabelConnection(nullptr, undo);
                labelMoved = true;
            }
        } else if (current.type == kit::EventType::FlagsChanged || !(currentPoint == lastPoint)) {
            MoveStepInput in;
            in.movableBounds = movableBounds;
            in.currentPoint = currentPoint;
            in.startPoint = startPoint;
            in.totalMove = totalMove;
            in.gridMixed = gridMixed;
            in.gridEdges = gridEdges;
            in.shift = current.has(kit::EventModifierFlags::Shift);
            in.gridPoint = [m](draw::Point p) { return m->gridPoint(p); };
            state.xBias = xBias;
            state.yBias = yBias;
            draw::Point delta = deltaForStep(in, state);
            xBias = state.xBias;
            yBias = state.yBias;
            cache->setAxisConstraint(state.axisConstraint);
            cache->setReverseModifier(current.has(kit::EventModifierFlags::Command));
            // Over a line that takes labels, the shape's centre snaps onto it.
            labelTarget.reset();
            const unsigned noLabel = kit::EventModifierFlags::Shift | kit::EventModifierFlags::Option | kit::EventModifierFlags::Command;
            if (possibleLabel && !(current.modifierFlags & noLabel)) {
                const draw::Point c{movableBounds.midX() + delta.x, movableBounds.midY() + delta.y};
                auto line = std::dynamic_pointer_cast<LineGraphic>(view_.graphicUnderPoint(c, view_.HitLinesOnly));
                if (line && !line->isLocked() && line->allowShapesToBecomeLabels()) {
                    const auto attached = possibleLabel->connectedLinelikeGraphics();
                    if (std::find(attached.begin(), attached.end(), line.get()) == attached.end()) {
                        labelTarget = line;
                        const draw::Point q = line->getPointForPosition(line->getPositionForPoint(c), 0);
                        delta = {delta.x + q.x - c.x, delta.y + q.y - c.y};
                        removeActiveGuides();
                    }
                }
            }
            setTargetGraphicForLine(labelTarget.get());
            const draw::Rect moving = draw::offsetRect(movableBounds, delta.x, delta.y);
            if (!labelTarget)
                delta = useGuidesToAdjustDelta(delta, moving, *cache, 4.0, single ? single : view_.virtualGroup());
            view_.redrawWhereStillGraphicsChanged();
            if (delta.x != 0 || delta.y != 0) {
                // Every window's selection group is redrawn where it was and
                // where it goes, step by step (the move holds the notices).
                view_.invalidateVirtualGroups();
                for (auto& g : movables) g->moveBy(delta.x, delta.y, nullptr);
                view_.movingGraphicsMovedBy(delta);
                view_.invalidateVirtualGroups();
                movableBounds = draw::offsetRect(movableBounds, delta.x, delta.y);
                const draw::Rect shifted = draw::offsetRect(runningRect, delta.x, delta.y);
                if (efficient)
                    view_.invalidateMovedRect(draw::unionRect(draw::unionRect(runningRect, shifted), fixedRect));
                // Otherwise the lines attached from outside stretch: the step's
                // changes are posted now, so that the views redraw what they
                // changed while the move goes on (the bracket would hold them
                // to the mouse-up, and nothing would follow the pointer).
                else if (portfolio) portfolio->flushGraphicChanges();
                runningRect = shifted;
                if (echo) view_.continueEchoingMoveToRulers(movableBounds);
                const draw::Point p = displayPosition(*onto, m);
                moveTip(p, p.x == startDisplayPosition.x, p.y == startDisplayPosition.y);
                moved = true;
            } else if (view_.shouldDrawSelectionHighlights() != wasHighlighting) {
                // Nothing moves, but the highlights came or went (an animation).
                wasHighlighting = !wasHighlighting;
                view_.invalidateVirtualGroups();
            }
            totalMove = {totalMove.x + delta.x, totalMove.y + delta.y};
            lastPoint = {lastPoint.x + delta.x, lastPoint.y + delta.y};
            // After a snapped step the pointer stays off lastPoint: every
            // event recomputes a zero step, and the tip is not refreshed.
            stillEvents = 0;
        } else if (!lineLabelMove && current.type != kit::EventType::FlagsChanged) {
            // Held still: every fourth event (about 0.4 s) the tip shows the
            // position again, for editing, and measures changes from there.
            if (stillEvents == 3) {
                startDisplayPosition = displayPosition(*onto, m);
                moveTip(startDisplayPosition, true, true);
                stillEvents = 0;
            } else {
                ++stillEvents;
            }
        }
        // Autoscroll while the pointer is near or beyond the visible edge.
        const draw::Rect r{currentPoint.x - margin, currentPoint.y - margin, 2 * margin, 2 * margin};
        const draw::Rect visible = view_.visibleRect();
        if (!draw::containsRect(visible, r)) {
            if (echo) view_.stopEchoingMoveToRulers();
            view_.scrollRectToVisible(r);
            if (!(view_.visibleRect() == visible)) cache = makeCache(movingSet(movables));
            if (echo) view_.beginEchoingMoveToRulers(movableBounds);
        }
        if (current.type == kit::EventType::LeftMouseUp) break;
        // The step's damage is done: shadows it cuts are drawn whole.
        view_.takeWholeShadowedGraphicsIntoDamageBeforeDisplay();
        if (heldTip.held) {
            heldTip.held = false;
            if (heldTip.wanted) {
                if (kit::Window* w = view_.window(); w && w->isVisible()) {
                    w->displayIfNeeded();
                    w->sendDisplayToScreen();
                }
                showMoveTip(heldTip.position, heldTip.forEditingX, heldTip.forEditingY);
            }
        }
        // Fetch, then drain: the last queued position wins.
        const kit::EventMask mask = kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged |
                                    kit::EventMasks::FlagsChanged | kit::EventMasks::Periodic | kit::EventMasks::Rotate |
                                    kit::EventMasks::BeginGesture | kit::EventMasks::EndGesture | kit::EventMasks::Magnify;
        // The wait displays only when no event is queued: with one queued
        // already (a pointer moving faster than the steps) the step is shown
        // in this window now (other windows follow when the loop is idle).
        if (kit::Window* w = view_.window(); w && w->isVisible() &&
            app.nextEventMatchingMask(mask, fnd::RunLoop::main().now() - 1, fnd::EventTrackingRunLoopMode, false))
            w->displayIfNeeded();
        auto next = app.nextEventMatchingMask(mask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!next) {
            abandoned = true;
            break;
        }
        bool taken = false;
        while (next) {
            const kit::Event& n = *next;
            if (n.type == kit::EventType::LeftMouseUp || n.type == kit::EventType::LeftMouseDragged) {
                currentPoint = view_.convertPointFromView(n.locationInWindow, nullptr);
                current = n;
                taken = true;
                shiftDown = n.has(kit::EventModifierFlags::Shift);
                if (n.type == kit::EventType::LeftMouseUp) break;
            } else if (n.type == kit::EventType::BeginGesture) {
                view_.beginGesture(n);
            } else if (n.type == kit::EventType::EndGesture) {
                view_.endGesture(n);
            } else if (n.type == kit::EventType::Magnify) {
                view_.magnify(n);
            } else if (n.type == kit::EventType::Rotate) {
                view_.rotate(n);
            } else {
                const bool shiftNow = n.has(kit::EventModifierFlags::Shift) ||
                                      (n.type == kit::EventType::Periodic && (app.currentModifierFlags() & kit::EventModifierFlags::Shift));
                const draw::Point outside =
                    view_.window()
                        ? view_.convertPointFromView(view_.window()->mouseLocationOutsideOfEventStream(), nullptr)
                        : currentPoint;
                if (n.type == kit::EventType::FlagsChanged && shiftNow != shiftDown) {
                    currentPoint = outside;
                    current = n;
                    shiftDown = shiftNow;
                    taken = true;
                } else if (n.type == kit::EventType::FlagsChanged && !taken) {
                    current = n;  // Command and the others make a pass at once
                } else if (!taken && !draw::pointInRect(outside, view_.visibleRect())) {
                    current = n;
                    currentPoint = outside;
                }
            }
            next = app.nextEventMatchingMask(mask, fnd::RunLoop::main().now() - 1, fnd::EventTrackingRunLoopMode, true);
        }
        if (current.type == kit::EventType::FlagsChanged)
            current.modifierFlags = current.modifierFlags;  // the pass below uses the flags as they are now
    }
    periodic.stop();
    translatingIndex.end();
    view_.endDrawingMovingGraphics();
    setTargetGraphicForLine(nullptr);
    // Ending.
    if (efficient && portfolio) portfolio->allowNotifications();
    finishEfficientMoveOfModifiableGraphics(prepared, nullptr);
    // Everything that moved went by one vector: its undo and redo may slide the canvas.
    std::vector<std::shared_ptr<Graphic>> slid;
    if (efficient && moved && !abandoned && undo && (totalMove.x != 0 || totalMove.y != 0)) {
        slid = prepared;
        slid.insert(slid.end(), base.begin(), base.end());
        registerMoveSlideEnd(undo, slid, {-totalMove.x, -totalMove.y});
    }
    if (moved && !abandoned) restorepicture::Kept::registerBefore(view_, undo, shownBefore);
    UndoableModelManipulationController::endChangeWithAppropriateUndoManager(prepared);
    if (!slid.empty()) registerMoveSlideStart(undo, slid, {-totalMove.x, -totalMove.y});
    if (portfolio) portfolio->setIsAccumulatingGraphicChanges(false);
    // The steps' changes were held from the canvas's listeners (the
    // sidebar's pictures, the inspectors, the outline): they hear of the
    // move once, as one change of everything it moved.
    if (efficient && portfolio && moved && !abandoned) {
        std::vector<Graphic*> changed;
        changed.reserve(prepared.size());
        for (const auto& g : prepared)
            if (g && g->layer()) changed.push_back(g.get());
        if (!changed.empty())
            portfolio->noteGraphicsChange(m, changed, {fixedRect, runningRect}, GraphicChangeGeometry,
                                          m->dependentModels());
    }
    ZAMouseTipWindow::sharedMouseTipWindow().hideMouseTipForOwner(&view_);
    if (echo) view_.stopEchoingMoveToRulers();
    removeActiveGuides();
    if (labelTarget && possibleLabel && !abandoned && possibleLabel->layer()) {
        // Dropped on the line: the shape becomes its label where it lies.
        auto* line = static_cast<LineGraphic*>(labelTarget.get());
        auto connection = std::make_shared<Connection>(labelTarget, 0);
        connection->setPosition(line->getPositionForPoint(possibleLabel->center()));
        connection->setOffset(0);
        if (possibleLabel->rotation() != 0) connection->setRotationType(4);
        possibleLabel->setLabelConnection(connection, undo);
    }
    if (labelMoved && lineLabelMove && undo && !abandoned)
        canvasinteraction::registerLabelPlace(undo, labelKeep, labelStart.first, labelStart.second);
    if (labelMoved && !moved && undo && !abandoned) {
        registerSelectionRestorer(undo, pressSelection_.empty() ? sel->selectedGraphics() : pressSelection_);
        undo->setActionName(fnd::localizedString("Move", "UndoStrings", nullptr, "Move"));
    }
    if (curveText && !abandoned && curveText->layer() && curveText->textOnCurvePosition() != curveTextStart) {
        // One undoable change from where the text was to where it went.
        const std::optional<double> end = curveText->textOnCurvePosition();
        curveText->setTextOnCurvePosition(curveTextStart, nullptr);
        curveText->setTextOnCurvePosition(end, undo);
        if (undo) {
            registerSelectionRestorer(undo, pressSelection_.empty() ? sel->selectedGraphics() : pressSelection_);
            undo->setActionName(fnd::localizedString("Move", "UndoStrings", nullptr, "Move"));
        }
    }
    if (moved && !abandoned) {
        // A following paste or duplicate cascades from where the graphics went.
        GraphicViewDragging::PasteState& ps = view_.dragging_->pasteState();
        ps.pasteCascadeDelta = {ps.pasteCascadeDelta.x + totalMove.x, ps.pasteCascadeDelta.y + totalMove.y};
        ps.lastPasteLocation = {ps.lastPasteLocation.x + totalMove.x, ps.lastPasteLocation.y + totalMove.y};
        ps.duplicateCascadeDelta = {ps.duplicateCascadeDelta.x + totalMove.x, ps.duplicateCascadeDelta.y + totalMove.y};
    }
    if (moved && undo && !abandoned) {
        registerSelectionRestorer(undo, pressSelection_.empty() ? sel->selectedGraphics() : pressSelection_);
        undo->setActionName(fnd::localizedString("Move", "UndoStrings", nullptr, "Move"));
    }
    if (moved && !abandoned) restorepicture::Kept::registerAfter(view_, undo, shownBefore);
    else restorepicture::Kept::forget(view_, shownBefore);
    if (undo) undo->endUndoGrouping();
    view_.setNeedsDisplay(true);
    if (moved && !abandoned && fnd::UserDefaults::standardUserDefaults().boolForKey("ScrollGraphicToVisibleAfterMove"))
        view_.scrollSelectionToVisible(nullptr);
}
