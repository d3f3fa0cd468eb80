// View toggles, sidebars, layer icons, link jumps and artboard steps of the
// document window.
#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "ZorvAppKit/ZAFindPattern.h"
#include "ZorvFoundation/ZFScheduler.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/core/ZDStringFormat.h"
#include "control.subproj/core/ZDWindowDocument.h"
#include "draw/AttributedString.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Document.h"
#include "kit/Application.h"
#include "kit/Cursor.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/SegmentedControl.h"
#include "kit/Storyboard.h"
#include "kit/Toolbar.h"
#include "kit/SpellChecker.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/selection/ZDSelectionViewController.h"

// ---- rulers, status bar, sidebars

void DravelWindowController::toggleRulers(kit::Object*) {
    // Every handler here starts by returning quietly when an object it depends on is absent, so an
    // action sent early or late does nothing.
    if (!viewModel_) return;
    // The setter registers the undo step, so the name has to be set after this call to land on
    // that step.
    setRulersShouldBeVisible(!viewModel_->rulersVisible());
    // The step is named, never a bare "Undo".
    if (fnd::UndoManager* um = undoManager())
        um->setActionName(fnd::localizedString("Show Rulers Change", "UndoStrings", nullptr, "Show Rulers Change"));
}

// An unchanged value returns before anything is registered, so no empty undo step appears. The
// view model holds the state and the canvas area is told to follow. Undo runs this same method
// with the old value, which registers the opposite step and so provides redo: going from hidden to
// shown stores false, and undoing that stores true.
void DravelWindowController::setRulersShouldBeVisible(bool on) {
    if (!viewModel_ || viewModel_->rulersVisible() == on) return;
    bool old = viewModel_->rulersVisible();
    viewModel_->setRulersVisible(on);
    if (auto* gvc = graphicViewController()) gvc->setRulersShouldBeVisible(on);
    if (fnd::UndoManager* um = undoManager()) {
        // The closure keeps a raw this and can stay in the undo manager for long, so it also
        // carries a weak pointer and does nothing once that has expired.
        std::weak_ptr<bool> alive = d_->alive;
        // Undoable, but a view setting: the document is not edited by it.
        um->registerViewStateUndo(this, [this, alive, old] {
            if (alive.lock()) setRulersShouldBeVisible(old);
        });
    }
}

void DravelWindowController::magnetPosition(kit::Object* sender) {
    if (refusesDocumentChanges()) return;
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    ZDSelection* sel = currentSelection();
    if (!item || !sel) return;
    // Tags below 8 pick a magnet set from the tag alone, the same for each graphic. From 8 up the
    // set is worked out by the graphic itself, so results can differ within one selection.
    int tag = static_cast<int>(item->tag());
    // A mixed selection is allowed: graphics that carry no magnets are passed over.
    for (auto& g : sel->selectedGraphics())
        if (auto* m = dynamic_cast<ZDMagneticGraphic*>(g.get()))
            m->setNewMagnets(tag < 8 ? ZDMagneticGraphic::cardinalMagnetsForTag(tag) : m->magnetsWithTag(tag), false,
                             false, undoManager());
}

void DravelWindowController::objectRank(kit::Object* sender) {
    if (refusesDocumentChanges()) return;
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    ZDSelection* sel = currentSelection();
    ZDModel* m = currentModel();
    if (!item || !sel || !m) return;
    std::vector<Graphic*> graphics;
    // Only magnetic graphics that are unlocked, and whose layer is unlocked, take a rank. A
    // graphic without a layer is judged by its own lock alone.
    for (auto& g : sel->selectedGraphics()) {
        const ZDLayer* layer = g->layer();
        if (dynamic_cast<ZDMagneticGraphic*>(g.get()) && !g->isLocked() && !(layer && layer->isLocked()))
            graphics.push_back(g.get());
    }
    LayoutSettings settings(*m);
    // The menu item's tag carries the rank. A tag that matches none of the three named ranks means
    // that the graphics share one rank.
    switch (item->tag()) {
    case LayoutInfo::MaxRank: settings.makeGraphicsMaxRank(graphics, undoManager()); break;
    case LayoutInfo::MinRank: settings.makeGraphicsMinRank(graphics, undoManager()); break;
    case LayoutInfo::AnyRank: settings.makeGraphicsAnyRank(graphics, undoManager()); break;
    default: settings.makeGraphicsSameRank(graphics, undoManager()); break;
    }
    // A rank matters to the arrangement of the whole canvas, so with automatic layout on all of
    // its graphics are laid out again, not just the ranked ones. With it off, this method moves
    // nothing.
    if (m->layoutInfo().autoLayout() == LayoutInfo::AutoLayoutOn)
        LayoutManager::layoutManagerForModel(*m)->layoutGraphics(m->graphics(), true);
}

// The three areas each flip a state of their own; no common value is passed to them.
void DravelWindowController::toggleStatusBar(kit::Object*) {
    if (auto* cc = canvasController()) cc->toggleStatusBar();
    if (auto* gvc = graphicViewController()) gvc->toggleStatusBar();
    if (auto* ivc = inspectorViewController()) ivc->toggleStatusBar();
}

// The canvas area answers for the whole window. Without one the status bar counts as hidden.
bool DravelWindowController::isShowingStatusBar() const {
    auto* gvc = graphicViewController();
    return gvc && gvc->isShowingStatusBar();
}

void DravelWindowController::toggleOutlineSidebar(kit::Object*) { setIsShowingOutlineSidebar(!isShowingOutlineSidebar()); }

namespace {
// Shows the canvas sidebar on one of its views (0 layers, 1 guides,
// 2 outline, 3 selection).
void showSidebarView(DravelWindowController& wc, int viewType) {
    // The sidebar is uncollapsed before its view is chosen, so a view picked from the menu is
    // never left behind a collapsed pane.
    wc.setIsShowingOutlineSidebar(true);
    if (auto* cc = wc.canvasController()) cc->setViewType(viewType);
}
}  // namespace

void DravelWindowController::showList(kit::Object*) { showSidebarView(*this, 0); }
void DravelWindowController::showGuideList(kit::Object*) { showSidebarView(*this, 1); }
void DravelWindowController::showOutline(kit::Object*) {
    // This has to come before the focus change below. The outline gets the keys only if it now
    // sits in this very window, since a window's first responder must be one of its own views.
    showSidebarView(*this, 2);
    // The outline takes the keys at once: Return makes a topic, Tab indents.
    if (auto* cc = canvasController(); cc && window() && cc->canvasOutlineView() && cc->canvasOutlineView()->window() == window())
        window()->makeFirstResponder(cc->canvasOutlineView());
}
void DravelWindowController::showSelection(kit::Object*) { showSidebarView(*this, 3); }

// The document's display flags change as named steps, never a bare "Undo".
static void nameDisplayFlagStep(fnd::UndoManager* um, const char* name) {
    // The English name serves both as the lookup key and as the fallback text when no translation
    // is found.
    if (um) um->setActionName(fnd::localizedString(name, "UndoStrings", nullptr, name));
}

// Reads a flag through one member pointer and writes its opposite through the other, so the
// toggles below differ only in their arguments. False means that nothing was changed, either
// because the document refuses changes or because there is no portfolio.
bool DravelWindowController::toggleDisplayFlag(bool (ZDPortfolio::*flag)() const,
                                               void (ZDPortfolio::*setFlag)(bool, fnd::UndoManager*), const char* name) {
    if (refusesDocumentChanges()) return false;
    ZDPortfolio* p = portfolio();
    if (!p) return false;
    (p->*setFlag)(!(p->*flag)(), undoManager());
    // Named after the setter has run, so that the name goes to the step just made and not to an
    // earlier one.
    nameDisplayFlagStep(undoManager(), name);
    return true;
}

void DravelWindowController::toggleMagnetsVisible(kit::Object*) {
    // A refused toggle stops here, so the canvas is redrawn only after a real change.
    if (!toggleDisplayFlag(&ZDPortfolio::magnetsVisible, &ZDPortfolio::setMagnetsVisible, "Show Magnets Change")) return;
    if (GraphicView* gv = graphicView()) gv->setNeedsDisplay(true);
}
void DravelWindowController::toggleLinksVisible(kit::Object*) {
    toggleDisplayFlag(&ZDPortfolio::linksVisible, &ZDPortfolio::setLinksVisible, "Show Links Change");
}
void DravelWindowController::toggleNotesVisible(kit::Object*) {
    toggleDisplayFlag(&ZDPortfolio::notesVisible, &ZDPortfolio::setNotesVisible, "Show Notes Change");
}
void DravelWindowController::toggleOriginVisible(kit::Object*) {
    toggleDisplayFlag(&ZDPortfolio::originVisible, &ZDPortfolio::setOriginVisible, "Show Canvas Origin Change");
}
void DravelWindowController::toggleMovementHandleVisible(kit::Object*) {
    toggleDisplayFlag(&ZDPortfolio::movementHandleVisible, &ZDPortfolio::setMovementHandleVisible,
                      "Show Movement Handles Change");
}

void DravelWindowController::toggleExtras(kit::Object*) {
    ZDPortfolio* p = portfolio();
    if (!p || refusesDocumentChanges()) return;
    // One visible kind among these four is enough to turn everything off. With only links shown,
    // the first call hides all six flags and the second shows all six. The origin and the movement
    // handles follow the result but have no say in it.
    bool shown = p->magnetsVisible() || p->linksVisible() || p->showGuides() || p->notesVisible();
    bool on = !shown;
    fnd::UndoManager* um = p->undoManager();
    p->setNotesVisible(on, um);
    // Guides are passed no undo manager, unlike the other five flags.
    p->setShowGuides(on, nullptr);
    p->setMagnetsVisible(on, um);
    p->setLinksVisible(on, um);
    p->setOriginVisible(on, um);
    p->setMovementHandleVisible(on, um);
    // One name is set after all the setters, covering the changes as a single user action.
    nameDisplayFlagStep(um, "Show Extras Change");
    if (GraphicView* gv = graphicView()) gv->setNeedsDisplay(true);
}

// Paging moves by whole canvases, not by screenfuls of the current one.
void DravelWindowController::scrollPageUp(kit::Object* sender) { previousWorksheet(sender); }
void DravelWindowController::scrollPageDown(kit::Object* sender) { nextWorksheet(sender); }

void DravelWindowController::scrollToBeginningOfDocument(kit::Object*) {
    // Beginning and end mean the first and last canvas of the current list. An empty list leaves
    // the display alone.
    auto list = currentModelArray();
    if (!list.empty()) displayModel(list.front().get());
}

void DravelWindowController::scrollToEndOfDocument(kit::Object*) {
    auto list = currentModelArray();
    if (!list.empty()) displayModel(list.back().get());
}

void DravelWindowController::newEditorWindow(kit::Object*) {
    kit::Document* doc = document();
    // The window must be loaded because its frame is read further down without another check.
    if (!doc || !isWindowLoaded()) return;
    auto made = kit::Storyboard::instantiate<DravelWindowController>(StoryboardName, StoryboardIdentifier);
    if (!made) return;
    // The raw pointer is taken before ownership moves to the document, as the owning pointer is
    // empty after that.
    DravelWindowController* other = made.get();
    fnd::Value info = propertyListRepresentation();
    doc->addWindowController(std::move(made));
    // The new window starts from this window's information, cascaded from it.
    other->setInitialPropertyListRepresentation(info);
    // Setup runs after the initial information has been handed over, and before the frame is read,
    // so the cascade works with the size the window has by then.
    other->setupWindowAfterDocumentIsLoaded();
    draw::Rect f = window()->frame();
    draw::Rect g = other->window()->frame();
    // The top edges are compared, not the origins, because the windows may differ in height. With
    // this frame at (100, 200) and 800 by 600, its top is at 800. A new window 500 high goes to x
    // 122 and y 278, which puts its top at 778, 22 lower.
    other->window()->setFrameOrigin({f.origin.x + 22, f.origin.y + f.size.height - 22 - g.size.height});
    other->showWindow(this);
}

// ---- the canvas sidebar (shown or collapsed)

namespace {
// The canvas sidebar's item, found by its controller's class; -1 when none.
long canvasSidebarItem(ZDSplitView* sv) {
    // A missing split view gives the same answer as a missing sidebar, so callers test only the
    // index before they use the pointer.
    if (!sv) return -1;
    const auto& items = sv->splitViewItems();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (dynamic_cast<ZDCanvasController*>(items[i].viewController.get())) return static_cast<long>(i);
    return -1;
}
}  // namespace

bool DravelWindowController::isShowingOutlineSidebar() const {
    ZDSplitView* sv = splitView();
    long i = canvasSidebarItem(sv);
    // Without a canvas sidebar it counts as shown.
    return i < 0 || !sv->splitViewItems()[static_cast<std::size_t>(i)].collapsed;
}

void DravelWindowController::setIsShowingOutlineSidebar(bool on) {
    ZDSplitView* sv = splitView();
    // Collapsing keeps the pane's width, so showing it again restores the
    // width it had when it was hidden.
    if (long i = canvasSidebarItem(sv); i >= 0) sv->setItemCollapsed(static_cast<std::size_t>(i), !on);
    // The canvas area has to adapt to the width it gained or lost. This is left out while
    // presenting.
    if (!isPresenting())
        if (auto* gvc = graphicViewController()) gvc->updateForResize();
}

// ---- layer icons, style pasteboard, zoom of the selected canvases

void DravelWindowController::layerIconsDidChange(kit::Object* sender) {
    auto* control = dynamic_cast<kit::SegmentedControl*>(sender);
    // Segments 0, 1 and 2 are read below, so a control with fewer is ignored.
    if (!control || control->segmentCount() < 3) return;
    layerIconsDidChange({control->isSelectedForSegment(0), control->isSelectedForSegment(1),
                         control->isSelectedForSegment(2)});
}

void DravelWindowController::layerIconsDidChange(const std::vector<bool>& cells) {
    GraphicView* gv = graphicView();
    ZDLayer* layer = gv ? gv->activeLayer() : nullptr;
    // Extra cells are ignored, but a list shorter than three changes nothing at all, so a layer is
    // never half updated.
    if (!layer || cells.size() < 3) return;
    // The order matches the segments: visible, printable, locked. The cells true, false, true give
    // a layer that is shown, not printed and locked. No undo manager is passed for any of them.
    layer->setIsVisible(cells[0], nullptr);
    layer->setIsPrintable(cells[1], nullptr);
    layer->setIsLocked(cells[2], nullptr);
}

bool DravelWindowController::pasteStyleEnabled() const {
    auto types = kit::Pasteboard::general().types();
    // Only the list of types is searched; the style data itself is not read to decide this.
    return std::find(types.begin(), types.end(), GraphicStyleType) != types.end();
}

void DravelWindowController::zoomChanged(GraphicViewController* source) {
    auto* cc = canvasController();
    if (!cc || !source || !source->viewModel()) return;
    auto selected = cc->canvasOutlineView()->selectedCanvases();
    // A zoom change spreads only when several canvases are selected in the sidebar. With A, B and
    // C selected and A current at 1.5, B and C are set to 1.5 as well, while A is skipped because
    // it already has that zoom.
    if (selected.size() < 2) return;
    DravelViewModel* vm = source->viewModel();
    const double zoom = vm->zoomLevel();
    for (ZDModel* m : selected)
        if (m != vm->currentModel().get()) vm->setZoomLevel(zoom, m);
}

// ---- link jumps

void DravelWindowController::performJump(const DocumentJump& jump) {
    GraphicView* gv = graphicView();
    if (!gv || !viewModel_ || !jump.isValid()) return;
    // Measured before any canvas switch. Cases 2 and 3 use only its size, not its position.
    const draw::Rect v = gv->visibleRect();
    switch (jump.type()) {
        case 1: {
            displayModel(jump.model());
            Graphic* g = jump.graphic();
            ZDModel* m = jump.model();
            // The canvas has already been shown by now, so a jump without a graphic still ends on
            // the right canvas.
            if (!g || !m) return;
            while (g->group()) g = g->group();
            // The search covers top-level graphics only, which is why the target was first
            // replaced by its outermost group. Matching by address also yields the shared pointer
            // that the selection needs.
            for (auto& top : m->graphics())
                if (top.get() == g) {
                    viewModel_->currentSelection()->clearSelection();
                    viewModel_->currentSelection()->selectGraphic(top);
                    graphicView()->scrollRectToVisible(top->frame());
                }
            return;
        }
        case 2: {
            displayModel(jump.model());
            // The rectangle is centred on this point and one unit larger than the view on each
            // side, so it can never already be wholly visible. For a 400 by 300 view and centre
            // (1000, 500) it starts at (799, 349) and measures 402 by 302.
            draw::Point c = jump.centerPoint();
            graphicView()->scrollRectToVisible(
                {c.x - v.size.width / 2 - 1, c.y - v.size.height / 2 - 1, v.size.width + 2, v.size.height + 2});
            return;
        }
        case 3: {
            displayModel(jump.model());
            draw::Rect r = jump.zoomRect();
            // Empty sizes would lead to a division by zero below. The canvas stays displayed,
            // without zoom or scrolling.
            if (r.size.width <= 0 || r.size.height <= 0 || v.size.width <= 0 || v.size.height <= 0) return;
            // Takes the smaller of the two scale factors, comparing by cross multiplication, so
            // the whole rectangle fits. In an 800 by 600 view, a 400 by 200 rectangle compares
            // 240000 with 160000, so width decides and the factor is 2. It multiplies the current
            // zoom: 1.5 becomes 3.
            double f = r.size.width * v.size.height > r.size.height * v.size.width ? v.size.width / r.size.width
                                                                                  : v.size.height / r.size.height;
            if (auto* sv = dynamic_cast<ZoomScrollView*>(graphicView()->enclosingScrollView())) sv->setZoom(sv->currentZoom() * f);
            // Scrolling comes after zooming, because the new zoom changes which part of the canvas
            // is visible.
            graphicView()->scrollRectToVisible(r);
            return;
        }
        case 4: previousWorksheet(nullptr); return;
        case 5: nextWorksheet(nullptr); return;
        case 6:
            if (jump.model()) displayModel(jump.model());
            else kit::Application::shared().beep();
            return;
        default: return;
    }
}

namespace {

// The order of this list, layer by layer and then graphic by graphic, is what next and previous
// mean below. Artboards on hidden layers are left out and so are never stepped to.
std::vector<std::shared_ptr<Graphic>> visibleArtboards(ZDModel* m) {
    std::vector<std::shared_ptr<Graphic>> out;
    if (!m) return out;
    for (auto& l : m->artboardLayers())
        if (l->isVisible())
            for (auto& g : l->graphics()) out.push_back(g);
    return out;
}

long indexOfGraphic(const std::vector<std::shared_ptr<Graphic>>& list, const Graphic* g) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == g) return static_cast<long>(i);
    return -1;
}

// Moves to another canvas and selects one of its artboards, with the canvas
// area ignoring the intermediate model and selection changes and showing no
// zoom tip, then brings the artboard into view.
void selectArtboardOnCanvas(GraphicViewController& gvc, ZDSelection& current, DravelViewModel& viewModel,
                            const std::shared_ptr<ZDModel>& canvas, const std::shared_ptr<Graphic>& artboard) {
    gvc.setIgnoreModelAndSelectionChangeNotifications(true);
    gvc.setDisableZoomToolTip(true);
    // The old canvas's selection is emptied before the switch. Afterwards the selection is asked
    // from the view model again, since the one passed in was fetched for the previous canvas.
    current.clearSelection();
    viewModel.setCurrentModel(canvas);
    viewModel.currentSelection()->clearAndSelectGraphic(artboard);
    // Changes are listened to again before focusing, so the canvas area no longer ignores them
    // when it brings the artboard into view. The zoom tip stays off until focusing is done, as
    // that may alter the zoom.
    gvc.setIgnoreModelAndSelectionChangeNotifications(false);
    gvc.focusOnSelectedGraphics();
    gvc.setDisableZoomToolTip(false);
}

}  // namespace

void DravelWindowController::nextArtboard() {
    ZDSelection* sel = currentSelection();
    auto* gvc = graphicViewController();
    if (!sel || !gvc || !viewModel_) return;
    auto boards = visibleArtboards(currentModel());
    // With several graphics selected, the last one is the starting point. With none selected the
    // index becomes -1.
    const Graphic* last = sel->selectedGraphics().empty() ? nullptr : sel->selectedGraphics().back().get();
    long i = indexOfGraphic(boards, last);
    // An index of -1 conveniently leads to board 0. With three boards, index 1 goes on to 2, while
    // index 2 fails both tests and the search moves to later canvases.
    if ((i >= 0 && static_cast<std::size_t>(i + 1) < boards.size()) || (i < 0 && !boards.empty())) {
        gvc->setDisableZoomToolTip(true);
        sel->clearAndSelectGraphic(boards[static_cast<std::size_t>(i + 1)]);
        gvc->setDisableZoomToolTip(false);
        return;
    }
    auto list = currentModelArray();
    auto it = std::find_if(list.begin(), list.end(), [&](auto& m) { return m.get() == currentModel(); });
    if (it == list.end()) return;
    // Starts after the current canvas, skips canvases without visible artboards and does not wrap
    // round: at the end the selection stays as it was.
    for (++it; it != list.end(); ++it) {
        auto found = visibleArtboards(it->get());
        if (found.empty()) continue;
        selectArtboardOnCanvas(*gvc, *sel, *viewModel_, *it, found.front());
        return;
    }
}

void DravelWindowController::previousArtboard() {
    ZDSelection* sel = currentSelection();
    auto* gvc = graphicViewController();
    if (!sel || !gvc || !viewModel_) return;
    auto boards = visibleArtboards(currentModel());
    const Graphic* last = sel->selectedGraphics().empty() ? nullptr : sel->selectedGraphics().back().get();
    long i = indexOfGraphic(boards, last);
    // Unlike stepping forward, both the first board and a selection that is no visible artboard
    // lead to an earlier canvas. With three boards, index 2 goes to 1, while 0 and -1 leave this
    // canvas.
    if (i > 0) {
        gvc->setDisableZoomToolTip(true);
        sel->clearAndSelectGraphic(boards[static_cast<std::size_t>(i - 1)]);
        gvc->setDisableZoomToolTip(false);
        return;
    }
    auto list = currentModelArray();
    auto it = std::find_if(list.begin(), list.end(), [&](auto& m) { return m.get() == currentModel(); });
    if (it == list.end()) return;
    while (it != list.begin()) {
        // Decrementing first skips the current canvas and lets the loop end after the first canvas
        // has been looked at.
        --it;
        auto found = visibleArtboards(it->get());
        if (found.empty()) continue;
        // Arrives at the last artboard of the earlier canvas, so that stepping back retraces the
        // path of stepping forward.
        selectArtboardOnCanvas(*gvc, *sel, *viewModel_, *it, found.back());
        return;
    }
}
