// The selection tool's press on the canvas: what the press is about (a
// knob, a guide, the ruler origin, a link badge, a double click, a graphic,
// empty space), the selection it makes, and which loop takes the drag.

#include <algorithm>
#include <cmath>
#include <set>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPreferenceKeys.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewDragging.h"
#include "canvas/GraphicViewInteraction.h"
#include "canvas/GraphicViewLinePointHandles.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDToolModes.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/EventLocation.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace {

// Tested as a mask, so either key alone makes a press or a band extend the selection.
constexpr unsigned kExtend = kit::EventModifierFlags::Shift | kit::EventModifierFlags::Command;
constexpr unsigned kHitDeep = GraphicView::HitMasterCanvasLayers | GraphicView::HitLockedGraphics |
                              GraphicView::HitDeepestInGroups;  // 21
constexpr unsigned kHitPlain = GraphicView::HitMasterCanvasLayers | GraphicView::HitLockedGraphics;  // 5
// The fallback for a double click that kHitPlain finds nothing for. It leaves out
// HitLockedGraphics.
constexpr unsigned kHitText = GraphicView::HitMasterCanvasLayers | GraphicView::HitTextAreasFirst;  // 65

// Gives the press point in window coordinates. Callers convert it to canvas coordinates
// themselves.
draw::Point integralLocation(const kit::Event& e) { return kit::integralLocationInWindow(e); }

// Whether a graphic still lies on a canvas (a script may remove it meanwhile).
bool isOnCanvas(const Graphic* g) { return g && g->layer(); }

}  // namespace

// Tries the possible meanings of a press in a fixed order, and the first that takes it returns.
// The order is the priority: a knob wins over a guide beneath it, and a guide over a graphic.
// Drags run in nested event loops inside this call, so the selection, the window or the pressed
// graphic may have changed when such a loop yields an event.
void GraphicViewDirectEditing::selectAndTrackMouseWithEvent(const kit::Event& e) {
    ZDModel* m = view_.graphModel();
    ZDSelection* sel = view_.selection();
    if (!m || !sel || !view_.window()) return;
    kit::Application& app = kit::Application::shared();
    const draw::Point P = view_.convertPointFromView(integralLocation(e), nullptr);
    // A copy with shared ownership, taken before this press changes anything. The shift-click in a
    // table far below still needs the selection as it was at the press.
    const std::vector<std::shared_ptr<Graphic>> S = sel->selectedGraphics();
    pressSelection_ = S;
    // Empties pressSelection_ on whichever return is taken, so the strong references it holds do
    // not outlast the press.
    struct Forget {
        std::vector<std::shared_ptr<Graphic>>& s;
        ~Forget() { s.clear(); }
    } forget{pressSelection_};
    // Canvas units per screen pixel: at 2 pixels per point this is 0.5, which keeps knob hit areas
    // the same size on screen at any zoom. The lower bound prevents a division by zero.
    const double knobScale = 1 / std::max(view_.pixelsPerPoint(), 1e-9);
    const unsigned F = e.modifierFlags;
    const bool extend = (F & kExtend) != 0;
    ZDToolModes* mc = view_.documentWindow() ? view_.documentWindow()->modeController() : nullptr;

    // 1. A crop being edited takes presses on its image first.
    endCropEditingUnlessSelectionFits();
    // Asked after the call above, which may already have ended the crop. For the canvas
    // background, a press on some graphic, or one the crop does not take, ends the crop and goes
    // on as an ordinary press. For another graphic, an untaken press goes on without ending the
    // crop here.
    if (SolidGraphic* C = cropEditingGraphic()) {
        if (C == m->canvasBackgroundGraphic().get()) {
            if (!view_.graphicUnderPoint(P, kHitDeep) && trackCropEditingPress(e, P)) return;
            setCropEditingGraphic(nullptr);
        } else if (trackCropEditingPress(e, P)) {
            return;
        }
    }
    // 2. Knobs.
    std::optional<ZDKnob> K;
    // Knobs of a single graphic are tried in the order rotation knob, point handles of a line,
    // then its own knobs. Locked graphics offer none of them.
    if (S.size() == 1) {
        Graphic& G = *S.front();
        if (!G.isLocked() && view_.rotationKnobHit(G, P)) {
            // The rotation knob turns the graphic (one "Rotation").
            rotateKnob(G, 0, e);
            return;
        }
        // The handles of a Bézier line's selected point come before its knobs.
        if (auto* L = dynamic_cast<LineGraphic*>(&G); L && !G.isLocked() && !view_.isReadOnly()) {
            // The handle belongs to a point selected in the selection, so both the line and the
            // selection are asked.
            if (auto h = canvasinteraction::selectedPointHandleAtPoint(*L, *sel, P, knobScale)) {
                canvasinteraction::trackLinePointHandle(view_, *L, *h);
                return;
            }
        }
        if (!G.isLocked()) {
            K = G.knobUnderPoint(P, knobScale, sel);
            const bool pointKnob = K && (K->knobType == 1 || K->knobType == 2 || K->knobType == 3);
            // With no tool modes or no current tool, the press counts as one of the selection
            // tool.
            const bool selectionTool = !mc || !mc->currentTool() || mc->currentToolIs(ZDToolModes::ToolKind::Selection);
            // Two kinds of knob are not tracked here. The move knob stays in K and later stands
            // for a press on the graphic itself. Point knobs of a shaped graphic are passed over
            // under the selection tool, so the press goes on to the hit test.
            const bool tracked = K && K->knobType != ZDKnob::MoveKnob && !(G.isShapedGraphic() && selectionTool && pointKnob);
            if (tracked) {
                const ZDKnobRef pressed{K->knobNumber, K->knobType};
                // Set before tracking begins, so the selection knows the pressed knob for the
                // whole drag; it is taken back once trackKnob returns.
                sel->setPressedKnob(&pressed);
                G.beginTrackingKnob(*K);
                trackKnob(G, *K, e);
                // Tables end their tracking through the variant that takes the undo manager, so
                // they have to be told apart before the general call.
                if (dynamic_cast<TableGroup*>(&G)) G.endTrackingKnobWithUndoManager(view_.undoManager());
                else G.endTrackingKnob();
                // After an adjust knob the whole knob selection goes; after other knobs just the
                // pressed mark is removed.
                if (K->knobType == ZDKnob::AdjustKnob) sel->clearKnobSelection();
                else sel->setPressedKnob(nullptr);
                return;
            }
            if (!(K && K->knobType == ZDKnob::MoveKnob) && G.isLineGraphic() && extend && !sel->selectedKnobs().empty())
                return;  // the line's selected points stay selected
            // From here K is either empty or the move knob, which the later steps rely on.
            if (K && K->knobType != ZDKnob::MoveKnob) K.reset();
        }
    }

    // Two or more: the knobs of the selection's frame resize all of it.
    if (S.size() >= 2 && !view_.isReadOnly()) {
        // The frame is built from the unlocked graphics alone, so a locked one neither widens the
        // frame nor is resized with it.
        std::vector<std::shared_ptr<Graphic>> groupable;
        for (const auto& g : S)
            if (!g->isLocked()) groupable.push_back(g);
        if (!groupable.empty()) {
            const canvasinteraction::SelectionFrame frame = canvasinteraction::selectionFrame(groupable);
            const int knob = canvasinteraction::knobOfSelectionFrame(frame, P, knobScale);
            // Zero or less means that no frame knob was hit, and the movement handle is tried
            // next.
            if (knob > 0) {
                trackSelectionKnob(groupable, frame.frame, knob, e);
                return;
            }
            // The movement handle in the middle of them all.
            const ZDPortfolio* shown = m->portfolio();
            const draw::Point c = frame.frame.center();
            // The radius is in screen pixels and scaled to canvas units. A hit makes up a move
            // knob in K, so step 6 takes the first selected graphic as the one pressed, even if
            // the point lies on empty canvas between the graphics.
            if (shown && shown->movementHandleVisible() &&
                std::hypot(P.x - c.x, P.y - c.y) <= ZDKnob::MovementHandleRadius * knobScale)
                K = ZDKnob::knobWithNumber(0, ZDKnob::MoveKnob);
        }
    }

    // 3. Guides before graphics.
    ZDPortfolio* portfolio = m->portfolio();
    // Hidden or locked guides let the press through to whatever lies beneath them.
    if (portfolio && portfolio->showGuides() && !portfolio->lockGuides()) {
        const draw::Size tol =
            view_.superview() ? view_.convertSizeFromView({2, 2}, view_.superview()) : draw::Size{2, 2};
        // The tolerance is 2 units of the superview converted to the canvas, so it follows the
        // zoom; fabs covers a conversion that flips the sign. Horizontal guides are asked first,
        // so where two guides cross the horizontal one is dragged.
        if (auto h = ZDPositionGuide::nearestGuideInArray(m->horizontalGuides(), P.y);
            h && std::fabs(h->position() - P.y) <= std::fabs(tol.height)) {
            dragGuide(h, e, false);
            return;
        }
        if (auto v = ZDPositionGuide::nearestGuideInArray(m->verticalGuides(), P.x);
            v && std::fabs(v->position() - P.x) <= std::fabs(tol.width)) {
            dragGuide(v, e, false);
            return;
        }
    }
    // 4. The ruler origin.
    if (portfolio && portfolio->originVisible() && !portfolio->lockGuides()) {
        const draw::Point o = m->rulerOrigin();
        // Unlike the tolerance for guides, these 2 units are canvas units and grow on screen with
        // the zoom.
        if (std::fabs(o.x - P.x) <= 2 && std::fabs(o.y - P.y) <= 2) {
            dragOriginWithEvent(e);
            return;
        }
    }
    // 5. A link badge: followed when the button goes up on it.
    if (view_.areLinksVisible()) {
        // A member without a link answers with that of the nearest enclosing group that has one.
        // The climb ends with null at the top level.
        std::shared_ptr<Graphic> L = view_.graphicUnderPoint(P, kHitPlain);
        while (L && !L->link()) L = L->group() ? L->group()->shared_from_this() : nullptr;
        // Hitting the linked graphic is not enough: the point has to lie in the badge. Elsewhere
        // on the graphic the press goes on as usual.
        if (L && draw::pointInRect(P, view_.linkDrawingBoundsInView(*L))) {
            const draw::Rect R = view_.linkDrawingBoundsInView(*L);
            draw::Point last = P;
            // The badge shows pressed while the pointer is over it.
            auto showPressed = [&](bool on) {
                // Returns when the state is unchanged, so a drag that stays inside or outside the
                // badge causes no redraw.
                if (on == (linkPressedGraphic() == L.get())) return;
                linkPressed_ = on ? L : std::weak_ptr<Graphic>();
                view_.setNeedsDisplayInRect(R);
            };
            showPressed(true);
            for (;;) {
                auto next = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged,
                                                      std::nullopt, fnd::EventTrackingRunLoopMode, true);
                // With no event or no window the loop ends, and the badge is still put back to its
                // normal look below.
                if (!next || !view_.window()) break;
                if (next->type == kit::EventType::LeftMouseDragged) {
                    last = view_.convertPointFromView(next->locationInWindow, nullptr);
                    showPressed(draw::pointInRect(last, R));
                }
                if (next->type == kit::EventType::LeftMouseUp) break;
            }
            showPressed(false);
            // The last tracked position decides. It starts as the press point, so a release
            // without any drag follows the link, while dragging off the badge cancels it. The
            // graphic may have left the canvas during the loop, hence the second check.
            if (draw::pointInRect(last, R) && isOnCanvas(L.get()))
                if (ZDDocumentWindow* wc = view_.documentWindow()) wc->performLinkOfGraphic(L.get());
            view_.setNeedsDisplayInRect(R);
            return;
        }
    }
    // 6. The hit graphic.
    std::shared_ptr<Graphic> H =
        (K && K->knobType == ZDKnob::MoveKnob && !S.empty()) ? S.front() : view_.graphicUnderPoint(P, kHitPlain);
    // 7. Double click: the graphic's own handling, text first.
    if (e.clickCount == 2) {
        // A second, wider look that also finds text areas first; H may still be null afterwards.
        if (!H) H = view_.graphicUnderPoint(P, kHitText);
        // A double click on a shape's outline with the point editor (current,
        // or current before a tool that gave way) makes the shape editable
        // point by point.
        const bool pointEditor = mc && (mc->currentToolIs(ZDToolModes::ToolKind::BezierPoints) ||
                                        mc->lastToolIs(ZDToolModes::ToolKind::BezierPoints));
        // The stroke itself has to be hit, within the view's padding. A double click in the
        // shape's interior goes on to the text handling.
        if (H && pointEditor && H->isShapedGraphic() && !H->isLocked() && !view_.isReadOnly() &&
            H->solidPath().isStrokeHitByPoint(P, view_.hitPadding())) {
            static_cast<ShapedGraphic&>(*H).convertToBezierShapeWithUndoManager(view_.undoManager());
            return;
        }
        // When the double click is refused, for instance on a locked graphic, the press is treated
        // as a single one from here on.
        if (H && doubleClickGraphic(*H, e)) return;
    }
    // 8. Empty space.
    if (!H) {
        // An extending press keeps the selection, because the band inverts against it.
        if (!extend) sel->clearSelection();
        rubberbandSelectWithEvent(e);
        return;
    }
    // 9. Option drags out of the view: the selection when the graphic is
    // selected, else the graphic alone.
    const bool mayDragOut = !(K && K->knobType != ZDKnob::MoveKnob) && !H->isLocked();
    if ((F & kit::EventModifierFlags::Option) && mayDragOut) {
        if (sel->graphicIsSelected(H.get())) view_.dragging_->dragGraphicsOut(sel->orderedSelectedGraphics(), e);
        else view_.dragging_->dragGraphicsOut({H}, e);
        return;
    }
    // 10. Prepare the wait for a drag.
    canvasinteraction::PeriodicRestart periodic;
    // The timer serves the alignment guides shown while the pointer rests; an extending press
    // shows none.
    if (!extend) periodic.start(0.5, 0.5);
    // In window coordinates, so the zoom does not matter. A press at (100, 100) gives a zone from
    // x 99 to 102 and y 98 to 101; drag events inside it do not start a drag.
    draw::Rect deadZone{e.locationInWindow.x - 1, e.locationInWindow.y - 2, 3, 3};
    // Goes down one level per open group, so with nested open groups H ends as the innermost
    // member under the point. If no member is hit, H stays the open group itself.
    while (openGroupContains(H.get()) && H->isGroup()) {
        Graphic* member = static_cast<Group&>(*H).firstLevelHitGraphic(P, view_.hitPadding());
        if (!member) break;
        H = member->shared_from_this();
    }
    // Read before the press-time selection below. Afterwards H could count as selected merely
    // because of this press, and a first click would be handled as a second one.
    const bool wasSelected = sel->graphicIsSelected(H.get());
    Group* Pg = H->group();
    Group* O = view_.openGroup();
    auto* table = dynamic_cast<TableGroup*>(O);
    bool clicked = false;
    // Extending within the open group changes the selection on the press itself, without waiting
    // for a drag or the release.
    if (extend && O && Pg == O) {
        clicked = true;
    } else {
        // 11. Press-time selection, then wait for a drag or the release.
        if (!extend && !H->isLocked() && !wasSelected) {
            // With a table open, pressing an unselected graphic selects the table, so the table is
            // what is selected when a drag begins. A click without a drag selects the graphic
            // itself further down.
            if (table) sel->clearAndSelectGraphic(table->shared_from_this());
            else sel->clearAndSelectGraphic(H);
            view_.setNeedsDisplayInRect(H->drawingBounds());
        }
        // Leaves by a return for each kind of drag, and by the break at the release, which leads
        // to the click handling. Gesture events are fetched as well, but match no case and are
        // dropped.
        for (;;) {
            auto next = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged |
                                                      kit::EventMasks::FlagsChanged |
                                                      kit::EventMasks::Periodic | kit::EventMasks::Rotate |
                                                      kit::EventMasks::BeginGesture | kit::EventMasks::EndGesture |
                                                      kit::EventMasks::Magnify | kit::EventMasks::Swipe,
                                                  std::nullopt, fnd::EventTrackingRunLoopMode, true);
            // The press-time selection stays as it is here; what is cleaned up are the guides.
            if (!next || !view_.window() || !isOnCanvas(H.get())) {
                removeActiveGuides();
                return;  // the press ended without an answer or its graphic went away
            }
            if (next->type == kit::EventType::Periodic) {
                // Holding still shows, once, where the pressed graphic already aligns.
                std::vector<std::shared_ptr<Graphic>> applicable;
                // The pressed graphic is left out, since it would align with itself.
                for (auto& g : applicableGraphicsForGuides())
                    if (g != H) applicable.push_back(g);
                auto cache = ZDGuideCache::withApplicableGraphics(applicable, m, portfolio ? portfolio->smartGuidesEnabled() : true);
                // Several selected graphics are compared by their common bounds, with the virtual
                // group standing for them; a single one by the frame of H.
                const draw::Rect frame = sel->count() >= 2 ? Group::computeBoundsWithGraphics(sel->selectedGraphics()) : H->frame();
                displayExistingGuides(frame, *cache, sel->count() >= 2 ? view_.virtualGroup() : H.get());
                // Stopping the timer is what makes the guides appear just once per press.
                periodic.stop();
                continue;
            }
            if (next->type == kit::EventType::LeftMouseUp) {
                clicked = true;
                break;
            }
            // Option pressed after the button, the pointer still in the dead
            // zone, drags out as an Option-press does (window managers take
            // Option with the press itself, not after it).
            if (next->type == kit::EventType::FlagsChanged) {
                // Other modifier changes, and Option over a locked graphic, leave the wait
                // running.
                if (!(next->modifierFlags & kit::EventModifierFlags::Option) || !mayDragOut) continue;
                periodic.stop();
                removeActiveGuides();
                // The decision uses the state before the press: a graphic selected by this press
                // goes out alone, one selected earlier takes the selection along. The press event
                // is handed on, so the drag counts from where the button went down.
                if (wasSelected) view_.dragging_->dragGraphicsOut(sel->orderedSelectedGraphics(), e);
                else view_.dragging_->dragGraphicsOut({H}, e);
                return;
            }
            if (next->type != kit::EventType::LeftMouseDragged) continue;
            if (draw::mouseInRect(next->locationInWindow, deadZone, false)) continue;
            periodic.stop();
            removeActiveGuides();
            // With Shift or Command a drag draws a band even when it starts on a graphic. The
            // press event is passed so that the band is anchored at the press point, not at the
            // edge of the dead zone.
            if (extend) {
                rubberbandSelectWithEvent(e);
            } else if (H->isLocked()) {
                // Locked graphics cannot be moved, so dragging from one acts like dragging from
                // empty space.
                sel->clearSelection();
                rubberbandSelectWithEvent(e);
            } else {
                moveSelectedGraphicsWithCurrentEvent(*next, e, H.get());
            }
            return;
        }
    }
    if (!clicked) return;
    // 12. A click without a drag.
    if (!extend) periodic.stop();
    removeActiveGuides();
    // A click on a graphic that was already selected. Three cases return here; the rest, such as a
    // plain click on one of several selected graphics, go on below and narrow the selection to H.
    if (wasSelected) {
        if (extend && Pg) {
            // Begin and end bracket the steps in between, so the member's removal and the group's
            // selection belong to one change. Each path out has to reach the matching end.
            sel->beginSelectionChange();
            sel->deselectGraphic(H.get());
            bool otherSelected = false;
            for (auto it = Pg->graphics().rbegin(); it != Pg->graphics().rend(); ++it)
                if (sel->graphicIsSelected(it->get())) otherSelected = true;
            if (!otherSelected) {
                // The last selected member: its group closes and is selected.
                closeOpenGroup(Pg);
                sel->selectGraphic(Pg->shared_from_this());
                view_.setNeedsDisplay(true);
            }
            sel->endSelectionChange();
            return;
        }
        // A second click on a selected group goes one level in: the member under the point is
        // selected and the open groups are set for it. If no member is hit, the group stays the
        // clicked graphic.
        if (!extend && H->isGroup()) {
            if (Graphic* member = static_cast<Group&>(*H).firstLevelHitGraphic(P, view_.hitPadding())) {
                sel->clearAndSelectGraphic(member->shared_from_this());
                view_.resetOpenGroups(member);
                return;
            }
        }
    }
    std::vector<std::shared_ptr<Graphic>> previous;
    bool hasPrevious = false;
    sel->beginSelectionChange();
    if (!extend) {
        sel->clearSelection();
        sel->selectGraphic(H);
    } else if (sel->graphicIsSelected(H.get())) {
        // Reached for a selected graphic outside any group, since members of a group were handled
        // above.
        sel->deselectGraphic(H.get());
    } else {
        // The last graphic of the press-time selection is the fixed corner of the range; H is the
        // opposite one.
        Graphic* lastOfS = S.empty() ? nullptr : S.back().get();
        if (!S.empty() && (F & kit::EventModifierFlags::Shift) && table && lastOfS && lastOfS->group() == table &&
            Pg == table) {
            // Shift-click in an open table: the rectangle of cells between the two.
            int r0 = 0, c0 = 0, r1 = 0, c1 = 0;
            table->rowAndColumnOfGraphic(lastOfS, r0, c0);
            table->rowAndColumnOfGraphic(H.get(), r1, c1);
            // The steps may run backwards. From row 2, column 1 to row 0, column 3, dr is -1 and
            // dc is 1, giving rows 2, 1, 0 and columns 1, 2, 3: nine positions. The loops test for
            // the end after the work, so both ends are included in either direction, and a range
            // of one row or column works too.
            const int dr = r1 >= r0 ? 1 : -1, dc = c1 >= c0 ? 1 : -1;
            std::vector<std::shared_ptr<Graphic>> cells;
            for (int r = r0;; r += dr) {
                for (int c = c0;; c += dc) {
                    // Positions without a graphic are skipped.
                    if (Graphic* cell = table->graphicAtRow(r, c)) cells.push_back(cell->shared_from_this());
                    if (c == c1) break;
                }
                if (r == r1) break;
            }
            sel->selectGraphics(cells);
        } else {
            sel->selectGraphic(H);
            // The clicked graphic lies in another group than the open one. The selection, H
            // included, is set aside and rebuilt once the open groups are known. Say a is selected
            // in open group G and h is clicked at the top level: if G closes, a is replaced by G,
            // and G and h end up selected.
            if (Pg != O) {
                previous = sel->selectedGraphics();
                hasPrevious = true;
                sel->clearSelection();
            }
        }
    }
    // Has to come before the next call, which looks at the open groups to decide how far up each
    // graphic climbs.
    view_.resetOpenGroups(H.get());
    selectOpenGroupsForPreviousSelection(hasPrevious ? &previous : nullptr);
    sel->endSelectionChange();
}

// Answers whether the double click was dealt with; on false the caller goes on with the press as a
// click. Closed groups are handled by recursion, one hit member at a time.
bool GraphicViewDirectEditing::doubleClickGraphic(Graphic& graphic, const kit::Event& e) {
    // The text of the graphic (or of the member hit inside it) opens in place.
    const draw::Point P = view_.convertPointFromView(e.locationInWindow, nullptr);
    if (view_.isReadOnly() || view_.presentationMode()) return false;
    // A closed group hands the double click to the member under the point,
    // which answers it as it would on its own (a live-linked image opens in
    // its source, a text opens for editing, a nested group hands it on).
    if (graphic.isGroup()) {
        // A locked group shields its members: they are not even looked up.
        if (graphic.isLocked()) return false;
        const bool clickThrough = fnd::UserDefaults::standardUserDefaults().boolForKey(ZDClickThroughUnfilledPreferenceKey);
        Graphic* member = static_cast<Group&>(graphic).hitGraphic(P, 1.0, clickThrough);
        return member && doubleClickGraphic(*member, e);
    }
    // An empty optional means the graphic has no say here and the text handling goes on. A value
    // is final, even false.
    if (std::optional<bool> edited = view_.doubleClickLinkBack(graphic)) return *edited;
    if (e.modifierFlags & kExtend) return false;  // Shift or Command: no text editing
    if (auto* line = dynamic_cast<LineGraphic*>(&graphic)) return doubleClickLine(*line, e);
    // The text under the point is preferred; otherwise the graphic's own text opens, wherever in
    // the graphic the click fell.
    TextArea* text = graphic.textAreaAtPoint(P);
    if (!text) text = graphic.textArea();
    if (!text || graphic.isLocked()) return false;
    // Selected before the editor opens, so the edited graphic is also the selected one.
    if (ZDSelection* sel = view_.selection()) sel->clearAndSelectGraphic(graphic.shared_from_this());
    return view_.startEditingText(text) != nullptr;
}

// Compares by address. An expired entry yields null, so g must not be null, or it would match such
// an entry.
bool GraphicViewDirectEditing::openGroupContains(const Graphic* g) const {
    for (const auto& w : view_.openGroups_)
        if (w.lock().get() == g) return true;
    return false;
}

// Removes the group from the open ones and drops entries whose graphic no longer exists. The open
// group is read before the removal, because noteOpenGroupChange needs the former one to compare
// with.
void GraphicViewDirectEditing::closeOpenGroup(Group* group) {
    const Group* before = view_.openGroup();
    view_.openGroups_.erase(std::remove_if(view_.openGroups_.begin(), view_.openGroups_.end(),
                                           [&](const std::weak_ptr<Graphic>& w) {
                                               auto g = w.lock();
                                               return !g || g.get() == group;
                                           }),
                            view_.openGroups_.end());
    noteOpenGroupChange(before);
}

// Selects the graphics again after the open groups have changed. A null list means there is
// nothing to bring back. Several members of one closed group climb to the same group.
void GraphicViewDirectEditing::selectOpenGroupsForPreviousSelection(
    const std::vector<std::shared_ptr<Graphic>>* previous) {
    ZDSelection* sel = view_.selection();
    if (!sel || !previous) return;
    // Each graphic selected before counts by the outermost graphic that is
    // not inside an open group.
    for (const auto& g : *previous) {
        Graphic* top = g.get();
        while (top->group() && !openGroupContains(top->group())) top = top->group();
        sel->selectGraphic(top->shared_from_this());
    }
}

// ---- the rubber band

void GraphicViewDirectEditing::rubberbandSelectWithEvent(const kit::Event& e) {
    ZDSelection* sel = view_.selection();
    if (!sel || !view_.window()) return;
    kit::Application& app = kit::Application::shared();
    // A band that extends starts from whole top-level graphics.
    std::vector<std::shared_ptr<Graphic>> before = sel->selectedGraphics();
    // Open groups are closed before the selection is rebuilt, as the band works on top-level
    // graphics. The copy above keeps the graphics alive while the selection is cleared.
    view_.resetOpenGroups(nullptr);
    // Stays open for the whole drag, so the changes made while the band moves belong to one
    // selection change. The loop below leaves by break, never by return, so that the matching end
    // is reached.
    sel->beginSelectionChange();
    sel->clearSelection();
    for (const auto& g : before) {
        Graphic* top = g.get();
        while (top->group()) top = top->group();
        sel->selectGraphic(top->shared_from_this());
    }
    const std::vector<std::shared_ptr<Graphic>> S0v = sel->selectedGraphics();
    std::set<Graphic*> S0;
    for (auto& g : S0v) S0.insert(g.get());
    // S0 stays fixed as the selection at the start; A follows what is selected now, so each pass
    // applies just the difference.
    std::set<Graphic*> A = S0;
    // Taken from the press, so letting go of Shift or Command during the drag does not alter how
    // the band selects.
    const unsigned M0 = e.modifierFlags;
    view_.setRubberbandRect({}, {});
    // The anchor is kept in canvas coordinates and so stays on the content when the view scrolls,
    // while L below is kept in window coordinates.
    const draw::Point P0 = view_.convertPointFromView(integralLocation(e), nullptr);
    draw::Point L = integralLocation(e);
    canvasinteraction::PeriodicRestart periodic;
    // Ticks ten times a second, so scrolling and selecting go on while the pointer rests near an
    // edge.
    periodic.start(0.1, 0.1);
    draw::Rect band;
    std::optional<kit::Event> current = e;
    if (e.type != kit::EventType::LeftMouseUp) {
        for (;;) {
            // E refers into current, which is replaced at the end of the pass; nothing may use E
            // after that.
            const kit::Event& E = *current;
            // Modifier changes and timer ticks keep the last pointer position. It is still
            // converted anew below, since scrolling moves the canvas under a resting pointer.
            if (E.type != kit::EventType::FlagsChanged && E.type != kit::EventType::Periodic) L = integralLocation(E);
            const draw::Point P = view_.convertPointFromView(L, nullptr);
            // Works for any drag direction: anchor (50, 40) and pointer (20, 70) give origin (20,
            // 40) and size 30 by 30.
            band = {std::min(P0.x, P.x), std::min(P0.y, P.y), std::fabs(P0.x - P.x), std::fabs(P0.y - P.y)};
            view_.setRubberbandRect(band, {});
            std::set<Graphic*> N;
            // Read from the current event, so pressing Option during the drag switches at once
            // from graphics the band touches to those it encloses.
            if (E.has(kit::EventModifierFlags::Option)) {
                N = view_.graphicsEnclosedByRect(band);
            } else if (band.width() == 0 && band.height() == 0) {
                if (auto g = view_.graphicUnderPoint(band.origin, GraphicView::HitLockedGraphics)) N.insert(g.get());
            } else {
                // A band drawn straight across has no height; the tiny minimum gives it an area
                // that can intersect graphics.
                N = view_.graphicsIntersectingRect({band.x(), band.y(), std::max(band.width(), 1e-5), std::max(band.height(), 1e-5)});
            }
            // An extending band inverts what it covers. With a and b selected at the start and b
            // and c in the band, the result is a and c. Because it is worked out from S0 each
            // time, a graphic the band leaves again returns to its first state.
            if (M0 & kExtend) {
                std::set<Graphic*> t;
                for (Graphic* g : N)
                    if (!S0.count(g)) t.insert(g);
                for (Graphic* g : S0)
                    if (!N.count(g)) t.insert(g);
                N = std::move(t);
            }
            if (N != A) {
                // Invalidated before and after the change, so both the old and the new selection
                // marks are redrawn.
                view_.invalidateSelectedDrawingBounds();
                std::vector<std::shared_ptr<Graphic>> add, remove;
                for (Graphic* g : N)
                    if (!A.count(g)) add.push_back(g->shared_from_this());
                for (Graphic* g : A)
                    if (!N.count(g)) remove.push_back(g->shared_from_this());
                sel->selectGraphics(add);
                sel->deselectGraphics(remove);
                view_.invalidateSelectedDrawingBounds();
                A = N;
            }
            // Keeps 10 screen pixels around the pointer visible. At 2 pixels per point half is 5,
            // a square of 10 by 10 canvas units.
            const double half = 10 / std::max(view_.pixelsPerPoint(), 1e-9);
            view_.scrollRectToVisible({P.x - half, P.y - half, 2 * half, 2 * half});
            current = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged |
                                                    kit::EventMasks::FlagsChanged | kit::EventMasks::Periodic,
                                                std::nullopt, fnd::EventTrackingRunLoopMode, true);
            // Even without an event or a window the cleanup after the loop runs.
            if (!current || !view_.window()) break;
            if (current->type == kit::EventType::LeftMouseUp) break;
        }
    }
    periodic.stop();
    view_.setRubberbandRect({}, {});
    sel->endSelectionChange();
    // A band smaller than 5 x 5 window units was a click into empty space:
    // a following paste may go there.
    const draw::Size inWindow = view_.convertSizeToView(band.size, nullptr);
    // Both sides have to be small: a band of 3 by 40 is a real band. The size is measured in
    // window units, so the zoom does not change what counts as a click.
    if (std::fabs(inWindow.width) < 5 && std::fabs(inWindow.height) < 5) view_.dragging_->saveMouseClickPoint(P0);
}

// Applies the style of the outline's label prototype if the canvas has automatic styling on.
// Without a prototype for the label's line the label keeps its look.
void GraphicViewDirectEditing::autostyleLabel(Graphic& label) {
    ZDModel* m = label.model();
    if (!m || !m->layoutInfo().autoStyle) return;
    if (Graphic* prototype = OutlineStyler::labelPrototypeFor(dynamic_cast<LineGraphic*>(label.labelConnectionLine())))
        OutlineStyler::updateWithGraphic(label, *prototype, nullptr, view_.undoManager());
}

// Creates the label, places and styles it, selects it and opens its text. Answers null if the line
// yields no label; the pointer returned does not own the label.
Graphic* GraphicViewDirectEditing::addLabelToLine(LineGraphic& line, std::optional<draw::Point> at) {
    fnd::UndoManager* undo = view_.undoManager();
    // Taken before the label is created and selected, so that undoing can bring this selection
    // back.
    const std::vector<std::shared_ptr<Graphic>> before =
        view_.selection() ? view_.selection()->selectedGraphics() : std::vector<std::shared_ptr<Graphic>>{};
    std::shared_ptr<ShapedGraphic> label = line.createLabel(undo);
    if (!label) return nullptr;
    // Where the click met the line, in the text tool's font.
    if (at && label->labelConnection()) {
        // The position along the line is set first, because computeLabelLocation works out the
        // label's place after it. Without a point the label stays where createLabel put it.
        label->labelConnection()->setPosition(line.getPositionForPoint(*at));
        label->computeLabelLocation();
    }
    // Filled with the canvas's colour, so the line stops short of the text.
    const ZDModel* canvas = line.model();
    // White stands in when the canvas is missing or has no background colour.
    const draw::Color fill = canvas && canvas->backgroundColor() ? *canvas->backgroundColor() : draw::Color::whiteColor();
    label->setFillStyle(FillStyleElement::fillWithColor(fill)->styleWithDraws(true), nullptr);
    setDefaultLabelFont(*label);
    // Comes after the default fill and font, so the prototype's style is applied over them.
    autostyleLabel(*label);
    if (ZDSelection* sel = view_.selection()) sel->clearAndSelectGraphic(label);
    registerSelectionRestorer(undo, before);
    if (undo) undo->setActionName(fnd::localizedString("Label", "UndoStrings", nullptr, "Label"));
    // Comes last, when the label already has its place, style and selection.
    if (label->textArea()) view_.startEditingText(label->textArea());
    return label.get();
}
