// Menu and toolbar validation of the document window, its action table, and
// the canvas actions it forwards to the canvas view.
#include <algorithm>
#include <any>
#include <functional>
#include <optional>

#include "AppleScript/javascript/ZDScriptConsole.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDApplicationServices.h"
#include "foundation/Strings.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDLayoutFlags.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDWindowDocument.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/ZDWindowFind.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/core/ZDStringFormat.h"
#include "inspectors.subproj/canvas/ZDIConnections.h"
#include "inspectors.subproj/framework/ZDInspectorController.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDToolInspectorButton.h"
#include "gadgets.subproj/ZDToolbarShapeButton.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Button.h"
#include "kit/Control.h"
#include "kit/Document.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

// Built on first use and kept for the life of the program. actionTable() walks it and gives the
// names that have no handler yet one that calls graphicViewAction(), so adding a name here is
// enough to make the window respond to it. The three names "reapplyStyle:", "autoLayout:" and
// "autoLayoutSelection:" also stand in the window's own table, where its methods keep them.
const std::vector<kit::Selector>& DravelWindowController::forwardedActions() {
    static const std::vector<kit::Selector> list = [] {
        std::vector<kit::Selector> out;
        for (const char* name : {
                 // pasteboard
                 "cut:", "copy:", "paste:", "delete:", "duplicate:", "copyAsPDF:", "copyAsTIFF:", "copyAsEPS:",
                 "copyAsSVG:", "copyAsAppleScript:", "copyAsJavaScript:",
                 // selecting
                 "selectAll:", "selectSimilar:", "selectRelated:", "selectAncestors:", "selectDescendents:",
                 "selectRelatedGraphicsToTarget:", "selectAncestorGraphicsToTarget:",
                 "selectDescendentGraphicsToTarget:", "selectGraphicAbove:", "selectGraphicBelow:",
                 "selectGraphicLeft:", "selectGraphicRight:", "selectRow:", "selectColumn:",
                 // new graphics beside the selection
                 "newGraphicAbove:", "newGraphicBelow:", "newGraphicLeft:", "newGraphicRight:",
                 "newConnectedGraphicAbove:", "newConnectedGraphicBelow:", "newConnectedGraphicLeft:",
                 "newConnectedGraphicRight:",
                 // grouping, locking and order
                 "group:", "ungroup:", "smartGroup:", "smartUngroup:", "groupAsSubgraph:", "collapseSubgraph:",
                 "expandSubgraph:", "lock:", "unlock:", "smartLock:", "smartUnlock:", "bringToFront:",
                 "bringForward:", "sendBackward:", "sendToBack:",
                 // tables
                 "makeTable:", "insertTableRow:", "insertTableColumn:",
                 // aligning, distributing and sizing
                 "alignLeftEdges:", "alignRightEdges:", "alignTopEdges:", "alignBottomEdges:",
                 "alignHorizontalCenters:", "alignVerticalCenters:", "distributeRow:", "distributeColumn:",
                 "makeSameWidth:", "makeSameHeight:", "makeSameSize:", "makeNaturalSize:", "sizeToFitImage:",
                 "gridSelectedGraphicsAction:", "sizeToGridSelectedGraphicsAction:",
                 "alignLeftEdgeToCanvas:", "alignRightEdgeToCanvas:", "alignTopEdgeToCanvas:",
                 "alignBottomEdgeToCanvas:", "alignVerticalCentersToCanvas:", "alignHorizontalCentersToCanvas:",
                 "distributeRowAlongCanvas:", "distributeColumnAlongCanvas:", "offsetVertically:",
                 "offsetHorizontally:", "spreadRow:", "spreadColumn:", "alignEdgeToGrid:", "alignCenterToGrid:",
                 "gridCenters:", "flipSelectionHorizontally:", "flipSelectionVertically:", "deselectAll:",
                 "newHorizontalGuide:", "newVerticalGuide:", "makeArtboardForSelectedGraphics:",
                 // text alignment
                 "alignLeft:", "alignCenter:", "alignRight:", "alignJustified:", "alignTop:", "alignMiddle:",
                 "alignBottom:", "alignMiddleCenter:", "toggleHyphenation:",
                 // shapes, lines and images
                 "unionShapes:", "intersectShapes:", "subtractShapes:", "uncombineShapes:",
                 "toggleShapePointsEditable:", "removePointsAction:", "convertTextToPaths:", "convertLineToShape:",
                 "editCropping:", "editLinkBack:", "placeImage:",
                 // styles and automatic layout
                 "synchronizeStyle:", "reapplyStyle:", "autoLayout:", "autoLayoutSelection:",
                 // guides, grid and page breaks
                 "showGuides:", "lockGuides:", "clearGuides:", "toggleSmartGuides:", "toggleDistanceGuides:",
                 "toggleSmartAndDistanceGuides:", "toggleSnapsToGrid:", "snapsToGridMenuAction:",
                 "showsGridMenuAction:", "togglePageBreaks:",
                 // zoom and scrolling
                 "zoomIn:", "zoomOut:", "zoomTo100Percent:", "previousZoom:", "toggleFitInWindow:",
                 "zoomToSelection:", "scrollSelectionToVisible:"})
            out.emplace_back(name);
        return out;
    }();
    return list;
}

// Actions that validateMenuItem() and validateToolbarItem() switch off while the view model is
// read-only. Both look here before their other rules, because several of these names, such as
// "newCanvas:" and "pickDiagramStyle:", are simply answered with true further down. A document
// that is read-only while the view model is not does not trigger this list; the cases in
// validateWindowAction() test that themselves.
const std::vector<kit::Selector>& DravelWindowController::readOnlyActions() {
    static const std::vector<kit::Selector> list = {
        "removeLayers:",      "newLayer:",        "newArtboardLayer:",  "newCanvas:",         "duplicateLayer:",
        "newSharedLayer:",    "mergeLayerDown:",  "removeLayersAction:", "deleteLayer:",      "selectAllInLayer:",
        "newWorksheet:",      "duplicateWorksheet:", "deleteWorksheet:", "removeCanvasesAction:",
        "pickDiagramStyle:", "checkSpelling:"};
    return list;
}

// Runs a forwarded action on the canvas view if that responds to it, else on the scroll view
// around it. With no canvas view, or when neither responds, the action is dropped without a sign.
// validateMenuItem() asks the two in the same order, so a change to the order here has to be made
// there too, or an item would be validated by one object and carried out by another.
void DravelWindowController::graphicViewAction(kit::Selector action, kit::Object* sender) {
    GraphicView* gv = graphicView();
    if (!gv) return;
    if (gv->respondsTo(action)) {
        gv->perform(action, sender);
        return;
    }
    if (kit::ScrollView* sv = gv->enclosingScrollView(); sv && sv->respondsTo(action)) sv->perform(action, sender);
}

namespace {

// Actions forwarded besides the list: kept until the table is made, then added to it.
struct ExtraForwarding {
    // Null until actionTable() has run once. From then on it points at that function's static
    // table, which is how forwardAction() tells whether to queue a selector or add it directly.
    kit::ActionTable* table = nullptr;
    // Selectors registered before the table existed. It may hold duplicates, as they are sorted
    // out when actionTable() merges the queue and empties it.
    std::vector<kit::Selector> pending;
};
// One instance shared by all window controllers, like the table it feeds. Being a local static, it
// is constructed on first use, so forwardAction() may be called during static initialisation of
// another unit.
ExtraForwarding& extraForwarding() {
    static ExtraForwarding extra;
    return extra;
}
// The selector is captured by value because the handler lives on in the table after this call. The
// downcast is unchecked: it holds only for a responder that is a DravelWindowController, so these
// handlers must not be put into another class's table.
kit::ActionTable::Handler forwarder(kit::Selector sel) {
    return [sel](kit::Responder& r, kit::Object* sender) {
        static_cast<DravelWindowController&>(r).graphicViewAction(sel, sender);
    };
}

}  // namespace

// Works both before and after the table is made. Early calls only queue the selector; later ones
// add a forwarder at once. An action that already has a handler keeps it, so this can't replace
// one of the window's own commands.
void DravelWindowController::forwardAction(kit::Selector action) {
    auto& extra = extraForwarding();
    if (!extra.table) extra.pending.push_back(action);
    else if (!extra.table->find(action)) extra.table->add(action, forwarder(action));
}

// One table serves all windows: it is built on the first call, and `this` is used only to reach
// the base class's table at that moment. Handlers therefore get their window as the responder
// argument and must not capture one. Entries go in by precedence: the window's own methods, then
// forwardedActions(), then the queue from forwardAction(), with the later two skipping names
// already found.
const kit::ActionTable& DravelWindowController::actionTable() const {
    static kit::ActionTable table = [this] {
        (void)this;
        using C = DravelWindowController;
        // The selector name and the method need not match: "export:" runs exportDocument() and
        // "startSearch:" runs startSearchAction(). The casts pick the overload taking a sender
        // where the method name is overloaded, as with editCanvasTitle(), which also exists for a
        // ZDModel*.
        kit::ActionTable t = kit::ActionTable::of<C>(
            ZDAbstractWindowController::actionTable(),
            {{"newCanvas:", &C::newCanvas},
             {"newWorksheet:", &C::newWorksheet},
             {"duplicateWorksheet:", static_cast<void (C::*)(kit::Object*)>(&C::duplicateWorksheet)},
             {"deleteWorksheet:", &C::deleteWorksheet},
             {"removeCanvasesAction:", &C::removeCanvasesAction},
             {"previousWorksheet:", &C::previousWorksheet},
             {"nextWorksheet:", &C::nextWorksheet},
             {"moveToCanvas:", &C::moveToCanvas},
             {"editCanvasTitle:", static_cast<void (C::*)(kit::Object*)>(&C::editCanvasTitle)},
             {"newLayer:", &C::newLayer},
             {"newSharedLayer:", &C::newSharedLayer},
             {"newArtboardLayer:", &C::newArtboardLayer},
             {"deleteAllClones:", &C::deleteAllClones},
             {"magnetPosition:", &C::magnetPosition},
             {"objectRank:", &C::objectRank},
             {"combineShapesToolbarAction:", &C::combineShapesToolbarAction},
             {"inspectCurrentTool:", &C::inspectCurrentTool},
             {"autoStylingMenuTitleNoOp:", &C::autoStylingMenuTitleNoOp},
             {"toggleAutostyling:", &C::toggleAutostyling},
             {"reapplyStyle:", &C::reapplyStyle},
             {"autoLayout:", &C::autoLayout},
             {"autoLayoutSelection:", &C::autoLayoutSelection},
             {"toggleAutomaticLayout:", &C::toggleAutomaticLayout},
             {"toggleLayoutAnimation:", &C::toggleLayoutAnimation},
             {"addChild:", &C::addChild},
             {"addSibling:", &C::addSibling},
             {"addParent:", &C::addParent},
             {"addSpouse:", &C::addSpouse},
             {"addAunt:", &C::addAunt},
             {"indentItem:", &C::indentItem},
             {"outdentItem:", &C::outdentItem},
             {"pickDiagramStyle:", &C::pickDiagramStyle},
             {"selectLayerAction:", &C::selectLayerAction},
             {"removeGraphicsAction:", &C::removeGraphicsAction},
             {"convertLayer:", &C::convertLayer},
             {"convertLayerToArtboards:", &C::convertLayerToArtboards},
             {"duplicateLayer:", &C::duplicateLayer},
             {"mergeLayerDown:", &C::mergeLayerDown},
             {"deleteLayer:", &C::deleteLayer},
             {"removeLayersAction:", &C::removeLayersAction},
             {"selectLayer:", &C::selectLayer},
             {"selectAllInLayer:", &C::selectAllInLayer},
             {"moveToLayerAction:", &C::moveToLayerAction},
             {"setLayerVisible:", &C::setLayerVisible},
             {"setLayerPrintable:", &C::setLayerPrintable},
             {"setLayerUnlocked:", &C::setLayerUnlocked},
             {"toggleRulers:", &C::toggleRulers},
             {"toggleStatusBar:", &C::toggleStatusBar},
             {"toggleOutlineSidebar:", &C::toggleOutlineSidebar},
             {"toggleInspectorVisibility:", &C::toggleInspectorVisibility},
             {"showList:", &C::showList},
             {"showGuideList:", &C::showGuideList},
             {"showOutline:", &C::showOutline},
             {"showSelection:", &C::showSelection},
             {"switchToZDInspector:", &C::switchToZDInspector},
             {"toggleMagnetsVisible:", &C::toggleMagnetsVisible},
             {"toggleLinksVisible:", &C::toggleLinksVisible},
             {"toggleNotesVisible:", &C::toggleNotesVisible},
             {"toggleOriginVisible:", &C::toggleOriginVisible},
             {"toggleMovementHandleVisible:", &C::toggleMovementHandleVisible},
             {"toggleExtras:", &C::toggleExtras},
             {"scrollPageUp:", &C::scrollPageUp},
             {"scrollPageDown:", &C::scrollPageDown},
             {"scrollToBeginningOfDocument:", &C::scrollToBeginningOfDocument},
             {"scrollToEndOfDocument:", &C::scrollToEndOfDocument},
             {"newEditorWindow:", &C::newEditorWindow},
             {"showPresentation:", &C::showPresentation},
             {"changeSearchParameters:", &C::changeSearchParameters},
             {"startSearch:", &C::startSearchAction},
             {"performFindPanelAction:", &C::performFindPanelAction},
             {"checkSpelling:", &C::checkSpelling},
             {"toggleFontPanel:", &C::toggleFontPanel},
             {"toggleFrontColorPanel:", &C::toggleFrontColorPanel},
             {"showGuessPanel:", &C::showGuessPanel},
             {"sendFeedback:", &C::sendFeedback},
             {"toggleToolbarShown:", &C::toggleToolbarShown},
             {"toggleFloatingInspector:", &C::toggleFloatingInspector},
             {"export:", &C::exportDocument},
             {"showScriptConsole:", &C::showScriptConsole},
             {"stopScriptConsoleEntry:", &C::stopScriptConsoleEntry},
             {"performAutomationPlugInAction:", &C::performAutomationPlugInAction},
             {"closeAllMainWindows:", &C::closeAllMainWindows},
             {"cancelModalLayout:", &C::cancelModalLayout},
             {"layerIconsDidChange:", static_cast<void (C::*)(kit::Object*)>(&C::layerIconsDidChange)}});
        // For "reapplyStyle:" the lookup finds the method entered above and the loop moves on. A
        // name without an entry gets a handler that passes the action to the canvas view of
        // whichever window receives it.
        for (const kit::Selector& sel : forwardedActions()) {
            // The window's own implementation wins (restyling, automatic layout).
            if (t.find(sel)) continue;
            t.add(sel, [sel](kit::Responder& r, kit::Object* sender) {
                static_cast<C&>(r).graphicViewAction(sel, sender);
            });
        }
        return t;
    }();
    // Done outside the initialiser because the pointer must refer to the static table, not to the
    // local `t` that was returned from it. The null test lets the merge run once; later calls only
    // return the table.
    auto& extra = extraForwarding();
    if (!extra.table) {
        extra.table = &table;
        // The lookup before each add also drops repeats inside the queue: if "foo:" was queued
        // twice, the second pass finds the entry made by the first.
        for (kit::Selector sel : extra.pending)
            if (!table.find(sel)) table.add(sel, forwarder(sel));
        extra.pending.clear();
    }
    return table;
}

// Answers from the table alone, so the first question builds it. A forwarded action counts as
// answered even when there is no canvas view at the moment; whether it can run now is left to
// validation.
bool DravelWindowController::respondsTo(kit::Selector sel) const { return actionTable().find(sel) != nullptr; }


namespace {

// Shared by all windows and empty until setStencilDisplayPreferenceSource() is called. Calling an
// empty std::function throws, so the source has to be tested before it is called, as
// validateToolbarItem() does.
std::function<long()>& stencilDisplayPreferenceSource() {
    static std::function<long()> source;
    return source;
}

bool contains(const std::vector<kit::Selector>& list, kit::Selector s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Returns a pointer into the menu item's own value, or null for a null item or one that carries
// nothing. The pointer must not be kept past a change of the represented object. Callers pass it
// to the pointer form of std::any_cast, which gives null unless the stored type matches exactly: a
// value stored as a pointer to a derived class isn't found as a ZDModel*.
const std::any* represented(kit::MenuItem* item) {
    return item && item->representedObject().has_value() ? &item->representedObject() : nullptr;
}

}  // namespace

void DravelWindowController::setStencilDisplayPreferenceSource(std::function<long()> source) {
    stencilDisplayPreferenceSource() = std::move(source);
}

// Does nothing when sent; its entry in the table only makes the window respond to the selector.
// validateWindowAction() has no case for it, so an item with this action ends at that method's
// final false and is off unless the canvas view, its scroll view or the view's controller answers
// for it first.
void DravelWindowController::autoStylingMenuTitleNoOp(kit::Object*) {}

// The checks run from the broadest refusal to the narrowest rule: an attached sheet, the search
// options, the read-only list, the canvas view and its neighbours, presentation mode, and last the
// window's own commands. The first that applies gives the final answer. Besides that answer,
// validation also updates the item's check mark, title or image.
bool DravelWindowController::validateMenuItem(kit::MenuItem& item) {
    const kit::Selector action = item.action();
    // A sheet switches off whatever is validated here. The loaded test comes first so that
    // window() isn't asked before there is one.
    if (isWindowLoaded() && window()->attachedSheet()) return false;
    if (action == kit::Selector("changeSearchParameters:")) {
        bool state;
        // Tags 1 to 4 pick one search option each, and the check mark shows whether it is on.
        // Another tag leaves the mark as it is and the item enabled. This stands ahead of the
        // read-only test because the options belong to the search, not to the document.
        switch (item.tag()) {
            case 1: state = finder_->searchName(); break;
            case 2: state = finder_->searchNotes(); break;
            case 3: state = finder_->searchData(); break;
            case 4: state = finder_->searchText(); break;
            default: return true;
        }
        item.setState(state ? kit::ControlState::On : kit::ControlState::Off);
        return true;
    }
    if (viewModel_ && viewModel_->isReadOnly() && contains(readOnlyActions(), action)) return false;
    // The line above has already refused "checkSpelling:" in a read-only view, since that name is
    // in readOnlyActions(). "showGuessPanel:" isn't, so it stays available there.
    if (action == kit::Selector("showGuessPanel:") || action == kit::Selector("checkSpelling:")) return true;
    // Whoever responds to the action first also decides, and a false from it is final: the
    // window's own rules below are then not consulted.
    if (GraphicView* gv = graphicView()) {
        if (gv->respondsTo(action)) return gv->validateMenuItem(item);
        if (kit::ScrollView* sv = gv->enclosingScrollView(); sv && sv->respondsTo(action))
            return sv->validateMenuItem(item);
        if (auto* gvc = graphicViewController(); gvc && gvc->respondsTo(action)) return gvc->validateMenuItem(item);
    }
    // While presenting, only these four window commands are still judged on their merits and the
    // rest are off. Actions that the canvas view, its scroll view or the view's controller answers
    // for have returned above and aren't limited by this list.
    if (isPresenting()) {
        for (const char* allowed : {"previousWorksheet:", "nextWorksheet:", "moveToCanvas:", "showPresentation:"})
            if (action == kit::Selector(allowed)) return validateWindowAction(&item, action, item);
        return false;
    }
    // The item goes in twice: as a pointer whose title, mark and image may be changed, and as the
    // plain interface item.
    return validateWindowAction(&item, action, item);
}

// The const is cast away because validating a menu item also writes to it. Anything that isn't a
// menu item is taken for a toolbar item.
bool DravelWindowController::validateUserInterfaceItem(const kit::UserInterfaceItem& item) {
    if (auto* menuItem = dynamic_cast<kit::MenuItem*>(const_cast<kit::UserInterfaceItem*>(&item)))
        return validateMenuItem(*menuItem);
    return validateToolbarItem(item);
}

bool DravelWindowController::validateToolbarItem(const kit::UserInterfaceItem& item) {
    const kit::Selector action = item.action();
    // Must stay above the list of names that are otherwise on. "newCanvas:", "newLayer:",
    // "newArtboardLayer:" and "pickDiagramStyle:" stand in both lists, and with the order swapped
    // they would be on in a read-only view.
    if (viewModel_ && viewModel_->isReadOnly() && contains(readOnlyActions(), action)) return false;
    if (action == kit::Selector("toggleExtras:")) return !refusesDocumentChanges();
    if (action == kit::Selector("toggleRulers:")) {
        // The button's face says whether the rulers show.
        if (auto* ti = dynamic_cast<kit::ToolbarItem*>(const_cast<kit::UserInterfaceItem*>(&item)))
            ti->setImageName(viewModel_ && viewModel_->rulersVisible() ? "ShowRulers" : "HideRulers");
        return true;
    }
    for (const char* always : {"toggleInspectorVisibility:", "showPresentation:",
                               "toggleFrontColorPanel:", "toggleFontPanel:", "newCanvas:", "toggleOutlineSidebar:",
                               "pickDiagramStyle:", "newLayer:", "newArtboardLayer:", "startSearch:"})
        if (action == kit::Selector(always)) return true;
    if (action == kit::Selector("showStencils:")) {
        // The button only shows the stencils where they cannot also be hidden
        // from it: in the inspector sidebar (mode 2) with no floating stencil
        // windows. In the canvas sidebar a second press returns to its list.
        long mode = stencilDisplayPreferenceSource() ? stencilDisplayPreferenceSource()() : 0;
        // Without a preference source the mode is 0, so the tip reads "Show/Hide Stencils". Mode 2
        // with no cached stencil windows gives "Show Stencils", and mode 2 with such windows gives
        // "Show/Hide Stencils" again. The registry is asked only in mode 2.
        bool toggles = mode != 2 || ZDInspectorRegistry::inspectorRegistryForMainWindow()->hasCachedStencilWindows();
        if (auto* ti = dynamic_cast<kit::ToolbarItem*>(const_cast<kit::UserInterfaceItem*>(&item)))
            ti->setToolTip(ZDLocalized(toggles ? "Show/Hide Stencils" : "Show Stencils"));
        return true;
    }
    if (action == kit::Selector("inspectCurrentTool:")) {
        // Only a tool that creates graphics has an inspector to open.
        ZDTool* tool = modeController_ ? modeController_->currentTool() : nullptr;
        // With no mode controller or no current tool the item is off.
        bool on = tool && tool->isInspectable();
        // The item shows the current tool's prototype; no picture while off.
        if (auto* ti = dynamic_cast<const kit::ToolbarItem*>(&item))
            if (auto* control = dynamic_cast<kit::Control*>(ti->view())) {
                control->setEnabled(on);
                if (auto* button = dynamic_cast<ZDToolInspectorButton*>(control)) {
                    // Being inspectable and having a picture are separate matters: an inspectable
                    // tool that isn't a ZDGraphicTool leaves the button enabled but clears its
                    // image.
                    auto* graphicTool = on ? dynamic_cast<ZDGraphicTool*>(tool) : nullptr;
                    button->setToolImage(graphicTool ? graphicTool->prototypeToolbarImage() : nullptr);
                }
            }
        return on;
    }
    if (action == kit::Selector("combineShapesToolbarAction:")) {
        // Two shapes to combine (or one made of combined shapes), none inside a group.
        // Every turn asks again: the answer is kept while the selection and
        // the graphics stay as they were, wherever they moved.
        ZDSelection* sel = currentSelection();
        // The key of the kept answer: if all five fields equal those of the last computation, the
        // loop over the selection is skipped. The pointers are only compared and never followed,
        // so they may outlive what they pointed at. A new selection at a reused address is told
        // apart as soon as a count, a stamp or the first graphic differs. Anything new that the
        // answer comes to depend on must be reflected here too.
        struct Kept {
            const ZDSelection* selection = nullptr;
            // changeStampBesidesMoves() is asked of the class, not of one canvas, so an edit in
            // another document may cost a recomputation.
            unsigned long selectionChanges = 0, modelChanges = 0;
            std::size_t count = 0;
            const Graphic* first = nullptr;
            bool operator==(const Kept&) const = default;
        };
        enum Answer { Off, On, InGroup };
        // One kept answer for all windows. Moving between windows with different selections
        // changes the key and computes afresh. The initial key has a null selection while `now` is
        // built only from a real one, so the first comparison fails and the initial answer is
        // never reused.
        static Kept kept;
        static Answer keptAnswer = Off;
        Answer answer = Off;
        if (sel) {
            const Kept now{sel, sel->changeCount(), ZDModel::changeStampBesidesMoves(), sel->count(),
                           sel->isEmpty() ? nullptr : sel->selectedGraphics().front().get()};
            if (now == kept) {
                answer = keptAnswer;
            } else {
                int shaped = 0;
                for (auto& g : sel->selectedGraphics()) {
                    // Locked graphics, and those on a locked layer, are passed over before the
                    // group test, so a locked graphic inside a group neither counts as a shape nor
                    // forces the InGroup answer.
                    if (g->isLocked() || (g->layer() && g->layer()->isLocked())) continue;
                    if (g->group()) {
                        // A single unlocked graphic inside a group settles the matter, whatever
                        // was counted before it.
                        answer = InGroup;
                        break;
                    }
                    if (g->isShapedGraphic()) ++shaped;
                }
                // The guard keeps InGroup from being overwritten by the partial count. Otherwise
                // two shaped graphics are needed: a selection of two shapes and a line gives 2 and
                // On, while one shape with two lines gives 1 and Off.
                if (answer != InGroup) answer = shaped >= 2 ? On : Off;
                // Key and answer must be stored together; a key saved without its answer would
                // hand out the previous selection's result on the next turn.
                kept = now;
                keptAnswer = answer;
            }
        }
        if (answer == InGroup) return false;
        const bool on = answer == On;
        // The button in the tool bar shows the state.
        if (auto* ti = dynamic_cast<const kit::ToolbarItem*>(&item))
            if (auto* control = dynamic_cast<kit::Control*>(ti->view())) {
                control->setEnabled(on);
                if (auto* button = dynamic_cast<ZDToolbarShapeButton*>(control)) button->setWindow(window());
            }
        return on;
    }
    // These share the rules of the menu commands. The null item tells validateWindowAction() that
    // there is no title or check mark to set.
    if (action == kit::Selector("autoLayout:") || action == kit::Selector("autoLayoutSelection:") ||
        action == kit::Selector("export:"))
        return validateWindowAction(nullptr, action, item);
    // Names without a rule above are left to the canvas view alone; its scroll view and controller
    // aren't asked here. If it doesn't respond, the item is off.
    if (GraphicView* gv = graphicView(); gv && gv->respondsTo(action)) return gv->validateUserInterfaceItem(item);
    return false;
}

// Holds the window's own rules for menu items and for a few toolbar actions. The item is null for
// the latter, so whatever is changed on it has to be guarded. Cases are tried from top to bottom
// and an action nobody claims is off, so a new command needs a case here as well as an entry in
// actionTable(). A case may set a mark or title and still return false.
bool DravelWindowController::validateWindowAction(kit::MenuItem* item, kit::Selector action,
                                                  const kit::UserInterfaceItem&) {
    auto is = [&](const char* name) { return action == kit::Selector(name); };
    ZDModel* current = currentModel();
    // May be null. The tests written as `p && p->readOnly()` therefore treat a missing portfolio
    // as writable.
    ZDPortfolio* p = portfolio();
    // The widest test, covering view model, portfolio and window document. Cases below that ask
    // p->readOnly() look at the portfolio's flag alone, so the two can't be swapped without
    // changing when a command is on.
    const bool readOnly = refusesDocumentChanges();
    auto setState = [&](bool on) {
        if (item) item->setState(on ? kit::ControlState::On : kit::ControlState::Off);
    };

    // On without further conditions here, but the creating commands among them, such as
    // "newWorksheet:", have already been refused in validateMenuItem() when the view model is
    // read-only.
    if (is("newSharedLayer:") || is("newArtboardLayer:") || is("newWorksheet:") || is("duplicateWorksheet:") ||
        is("pickDiagramStyle:") || is("newCanvas:") || is("showOutline:") || is("showList:") ||
        is("showSelection:") || is("showGuideList:") || is("showStencils:") ||
        is("toggleFontPanel:") || is("toggleFrontColorPanel:") || is("export:") || is("closeAllMainWindows:"))
        return true;
    if (is("showScriptConsole:") || is("performAutomationPlugInAction:")) return ZDScriptingEnvironment::enabled();
    if (is("stopScriptConsoleEntry:")) {
        // No document, or one of another class, gives no console and so a disabled item.
        auto* doc = dynamic_cast<GraphDocument*>(document());
        auto console = doc ? ZDScriptConsole::existingConsole(doc->portfolio().get()) : nullptr;
        return console && console->isRunning();
    }
    // Validating this one item is also what sets up the layer list in its menu. It happens before
    // the enabled test below, so the list is set up even when the item itself ends up off.
    if (is("newLayer:") && item && item->menu()) setupLayerListInMenu(*item->menu());
    // The canvas list hangs on the "previousWorksheet:" item in the same way. This line doesn't
    // return; the command's own answer comes further down.
    if (is("previousWorksheet:") && item && item->menu()) setupCanvasListInMenu(*item->menu());
    if (is("newLayer:") || is("duplicateLayer:")) {
        ZDLayer* layer = layerForAction(item);
        ZDModel* canvas = modelForAction(item);
        return layer && canvas && !canvas->isMasterModel() && !(p && p->readOnly());
    }
    // Two canvases are the least, so that one remains after the deletion.
    if (is("deleteWorksheet:")) return currentModelArray().size() >= 2;
    if (is("selectLayerAction:")) {
        ZDLayer* l = layerForAction(item);
        return l && l->isVisible() && !l->isLocked() && l->graphicCount() > 0;
    }
    if (is("moveToLayerAction:")) {
        ZDLayer* l = layerForAction(item);
        ZDSelection* sel = currentSelection();
        if (!l || l->isLocked() || !l->model() || l->model()->isMasterModel() || !sel) return false;
        // Both portfolios are tested: the one the target layer belongs to and the one of this
        // window. Either being read-only refuses the move.
        if (ZDPortfolio* lp = l->model()->portfolio(); (lp && lp->readOnly()) || (p && p->readOnly())) return false;
        // For a shared layer, graphics on the master canvas's layer are already there.
        ZDLayer* home = l;
        if (auto* clone = dynamic_cast<ZDLayerClone*>(l)) {
            auto own = clone->masterModel() ? clone->masterModel()->layers() : std::vector<std::shared_ptr<ZDLayer>>{};
            home = own.empty() ? nullptr : own.front().get();
        }
        // One graphic that would really move is enough. With A locked, B already on the target and
        // C on another layer, A and B are passed over and C gives true. With only A and B the
        // command is off. When `home` is null, the first unlocked graphic outside a group counts.
        for (auto& g : sel->selectedGraphics()) {
            if (g->isLocked() || g->group()) continue;
            if (!home || g->layer() != home) return true;
        }
        return false;
    }
    if (is("toggleRulers:")) {
        // The rulers' flag belongs to the view model and not to the portfolio, so this command
        // stays on in a read-only document, unlike the five toggles that follow.
        setState(viewModel_ && viewModel_->rulersVisible());
        if (item) item->setIndentationLevel(2);
        return true;
    }
    // Pairs each command with the portfolio getter that drives its check mark. The mark is set
    // before the read-only answer, so a disabled item still shows the true state. Another flag of
    // this kind needs a row here and a handler in actionTable().
    for (auto [name, flag] : std::initializer_list<std::pair<const char*, bool (ZDPortfolio::*)() const>>{
             {"toggleMagnetsVisible:", &ZDPortfolio::magnetsVisible},
             {"toggleLinksVisible:", &ZDPortfolio::linksVisible},
             {"toggleNotesVisible:", &ZDPortfolio::notesVisible},
             {"toggleOriginVisible:", &ZDPortfolio::originVisible},
             {"toggleMovementHandleVisible:", &ZDPortfolio::movementHandleVisible}}) {
        if (!is(name)) continue;
        setState(p && (p->*flag)());
        if (item) item->setIndentationLevel(2);
        // The flags are the document's, changed with undo: not in a read-only one.
        return !readOnly;
    }
    if (is("toggleExtras:")) return !readOnly;
    if (is("reapplyStyle:")) {
        const bool styled = current && ZDApplicationServices::shared().canvasHasDiagramStyle(*current);
        // The tip is written in both cases: an empty string removes the explanation left by an
        // earlier validation once the canvas has a style.
        if (item) item->setToolTip(styled ? std::string() : fnd::localizedString(ZDNoDiagramStyleToolTip));
        return styled && !(p && p->readOnly());
    }
    if (is("autoLayout:")) return current && !(p && p->readOnly());
    if (is("autoLayoutSelection:")) {
        ZDSelection* sel = currentSelection();
        if (!current || !sel || sel->selectedGraphics().empty() || (p && p->readOnly())) return false;
        // Locked graphics stay put, and a layout inside an open group has nothing to arrange.
        if (GraphicView* gv = graphicView(); gv && gv->openGroup()) return false;
        // One unlocked graphic is enough; the locked ones in the same selection don't switch the
        // command off.
        const auto& selected = sel->selectedGraphics();
        return std::any_of(selected.begin(), selected.end(), [](const auto& g) { return g && !g->isLocked(); });
    }
    if (is("addChild:") || is("addSibling:") || is("addParent:") || is("addSpouse:") || is("addAunt:") ||
        is("indentItem:") || is("outdentItem:"))
        return canEditOutlineOfSelection();
    if (is("toggleLayoutAnimation:")) {
        setState(LayoutManager::animationType() == 1);
        return true;
    }
    if (is("toggleAutomaticLayout:")) {
        // Set before the test for a canvas, so that without one the item is unchecked as well as
        // disabled.
        setState(current && ZDLayoutIsAutomatic(current->layoutInfo()));
        return current && !(p && p->readOnly());
    }
    if (is("toggleAutostyling:")) {
        // Checked while the current canvas styles itself; nothing to switch
        // without a canvas or in a read-only document.
        setState(current && current->layoutInfo().autoStyle);
        return current && !(p && p->readOnly());
    }
    if (is("newEditorWindow:")) {
        // The name goes into the quoted placeholder: a document called Plan gives New Window on
        // "Plan". Without a document the name is empty.
        if (item) item->setTitle(ZDFormat(ZDLocalized("New Window on \"%@\""), {document() ? document()->displayName() : ""}));
        return true;
    }
    if (is("scrollPageUp:") || is("scrollPageDown:") || is("scrollToBeginningOfDocument:") ||
        is("scrollToEndOfDocument:"))
        return true;
    if (is("nextWorksheet:")) return hasWorksheetsAfterCurrentOne();
    if (is("previousWorksheet:")) return hasWorksheetsBeforeCurrentOne();
    if (is("editCanvasTitle:")) return validateEditCanvasTitle(item);
    if (is("moveToCanvas:")) {
        const std::any* any = represented(item);
        // This is null if the item carries nothing or a value of another type; the item is then
        // unchecked but still enabled.
        auto* m = any ? std::any_cast<ZDModel*>(any) : nullptr;
        // The stored canvas is compared by address only and isn't followed, so an item left over
        // from a canvas that has gone does no more than fail to match.
        setState(m && *m == current);
        return true;
    }
    if (is("mergeLayerDown:")) {
        ZDLayer* l = layerForAction(item);
        if (!l || l->isLayerClone() || !l->model()) return false;
        const auto& combined = l->model()->combinedLayers();
        long at = l->model()->indexOfLayer(l);
        // Down means the next higher index. With layers A, B and a clone C, A at 0 may merge into
        // B, B at 1 may not because C is a clone, and the last layer has nothing below it. An
        // index of -1 is refused before the cast to an unsigned type could turn it into a huge
        // one. The test relies on indexOfLayer() counting in the order of combinedLayers().
        return at >= 0 && static_cast<std::size_t>(at + 1) < combined.size() &&
               !combined[static_cast<std::size_t>(at + 1)]->isLayerClone();
    }
    if (is("deleteLayer:")) {
        // Counted as the command counts: every target layer, shared ones included.
        auto targets = deletableTargetLayers();
        // With three layers, two targets pass because 2 < 3, while three targets are refused, as
        // they would leave the canvas without a layer.
        return current && !targets.empty() && targets.size() < current->layers().size();
    }
    if (is("selectAllInLayer:")) {
        // Looks at the active layer only and doesn't ask whether it is visible, whereas
        // "selectLayerAction:" takes the layer its sender stands for and requires it to be
        // visible.
        ZDLayer* l = current ? current->activeLayer() : nullptr;
        return l && !l->isLocked() && l->graphicCount() > 0;
    }
    if (is("removeCanvasesAction:")) {
        const std::any* any = represented(item);
        auto* list = any ? std::any_cast<std::vector<ZDModel*>>(any) : nullptr;
        // Strictly fewer than the document has, so that a canvas remains. Entries are counted, not
        // told apart, so the list should name each canvas once.
        return list && !list->empty() && list->size() < currentModelArray().size();
    }
    if (is("removeLayersAction:")) {
        const std::any* any = represented(item);
        auto* list = any ? std::any_cast<std::vector<ZDLayer*>>(any) : nullptr;
        if (!list) return false;
        // On as soon as one listed layer can go: a clone, or a layer whose canvas has others. If
        // the list holds the sole layer of one canvas and one of three layers of another, the
        // second gives true. The list must hold live, non-null layers, since they are followed
        // here.
        for (ZDLayer* l : *list) {
            ZDModel* m = l->model();
            if (!m || (m->portfolio() && m->portfolio()->readOnly())) continue;
            if (l->isLayerClone() || m->layers().size() > 1) return true;
        }
        return false;
    }
    if (is("showPresentation:")) {
        if (item) item->setTitle(ZDLocalized(isPresenting() ? "End Presentation" : "Start Presentation"));
        return true;
    }
    if (is("deleteAllClones:")) {
        // The cast gives null for an ordinary layer and for no layer alike. The item then gets the
        // general title, so a canvas name from an earlier validation doesn't linger.
        auto* clone = dynamic_cast<ZDLayerClone*>(layerForAction(item));
        if (item)
            item->setTitle(clone && clone->masterModel()
                               ? ZDFormat(ZDLocalized("Delete %@ from All Canvases"), {clone->masterModel()->sheetTitle()})
                               : ZDLocalized("Delete from All Canvases"));
        return clone != nullptr && !readOnly;
    }
    if (is("magnetPosition:")) {
        if (item && ZDImageForMagnets(int(item->tag())))
            item->setImage(kit::ImageRegistry::shared().render(ZDImageNameForMagnets(int(item->tag())), {16, 16}, 2.0));
        ZDSelection* sel = currentSelection();
        bool on = false;
        if (sel)
            for (auto& g : sel->selectedGraphics())
                if (auto* m = dynamic_cast<ZDMagneticGraphic*>(g.get()); m && item && m->magnetTag() == item->tag()) on = true;
        setState(on);
        return item && item->tag() != -1 && sel && !sel->isEmpty() && !readOnly;
    }
    if (is("objectRank:")) {
        if (item) {
            // The image depends on the tag alone and is set before the tests below, so the item
            // shows it even when disabled. A tag without a case keeps the image it had.
            const char* image = nullptr;
            switch (item->tag()) {
            case LayoutInfo::AnyRank: image = "rankDefaultTemplate"; break;
            case LayoutInfo::MinRank: image = "rankMinTemplate"; break;
            case LayoutInfo::MaxRank: image = "rankMaxTemplate"; break;
            case 0: image = "rankSameTemplate"; break;
            default: break;
            }
            if (image) item->setImage(kit::ImageRegistry::shared().render(image, {16, 16}, 2.0));
        }
        ZDSelection* sel = currentSelection();
        // Ranks are offered only when the canvas is laid out by the "dot" engine. For another
        // engine this returns before the check mark is touched.
        if (!current || !sel || current->layoutInfo().layoutEngine() != "dot") return false;
        LayoutSettings settings(*current);
        // Empty until the first magnetic graphic has been seen; later ones are compared with it.
        // Ranks 0, 0 and 2 stop the loop at the third graphic with `same` false, and the command
        // stays enabled because `magnetic` is already true.
        std::optional<int> rank;
        bool same = true, magnetic = false;
        for (auto& g : sel->selectedGraphics()) {
            if (!dynamic_cast<ZDMagneticGraphic*>(g.get())) continue;
            magnetic = true;
            const int r = settings.rankForGraphic(*g);
            if (rank && *rank != r) {
                same = false;
                break;
            }
            rank = r;
        }
        // Mixed ranks leave the check marks as they are.
        if (item && magnetic && same) setState(item->tag() == *rank);
        return magnetic && !readOnly;
    }
    if (is("removeGraphicsAction:")) {
        const std::any* any = represented(item);
        // Only the type of the carried value is tested. The pointer form of any_cast returns null
        // on a mismatch where the other form would throw.
        return any && std::any_cast<std::vector<std::shared_ptr<Graphic>>>(any) && !readOnly;
    }
    if (is("setLayerVisible:") || is("setLayerPrintable:") || is("setLayerUnlocked:") || is("convertLayer:") ||
        is("convertLayerToArtboards:")) {
        // The layers this item speaks for: those selected in the canvas outline, else the active
        // layer, else the first of the combined layers. Each fallback is used only if the list is
        // still empty.
        std::vector<ZDLayer*> layers;
        if (auto* cc = canvasController()) layers = cc->canvasOutlineView()->selectedLayers();
        if (layers.empty() && current && current->activeLayer()) layers = {current->activeLayer()};
        if (layers.empty() && current && !current->combinedLayers().empty())
            layers = {current->combinedLayers().front().get()};
        // One getter for all five commands. The final return serves "setLayerUnlocked:", where a
        // check means unlocked, hence the negation.
        auto flag = [&](ZDLayer* l) {
            if (is("setLayerVisible:")) return l->isVisible();
            if (is("setLayerPrintable:")) return l->isPrintable();
            if (is("convertLayer:")) return l->isLayerClone();
            if (is("convertLayerToArtboards:")) return l->isArtboardLayer();
            return !l->isLocked();
        };
        kit::ControlState state = kit::ControlState::Off;
        if (!layers.empty()) {
            state = flag(layers.front()) ? kit::ControlState::On : kit::ControlState::Off;
            // The first layer sets the state and the others are compared with it: visible and
            // visible stays On, visible and hidden becomes Mixed.
            for (ZDLayer* l : layers)
                if (flag(l) != flag(layers.front())) state = kit::ControlState::Mixed;
        }
        if (item) {
            // The item carries the very layers its mark was computed from, as raw pointers renewed
            // at each validation. This has to come before the read-only return for the item to
            // show its state there.
            item->setRepresentedObject(layers);
            item->setState(state);
        }
        // A read-only document shows its layers' flags but keeps them.
        if (readOnly) return false;
        bool converting = is("convertLayer:") || is("convertLayerToArtboards:");
        // A mixed selection can't be converted in a single direction, so that is refused. The
        // visible, printable and unlocked commands accept a mixed state.
        return !(converting && state == kit::ControlState::Mixed);
    }
    if (is("switchToZDInspector:")) {
        auto* ivc = inspectorViewController();
        ZDTabbedInspector* tabbed = ivc ? ivc->loadedTabbedInspector() : nullptr;
        const std::any* any = represented(item);
        const std::string* id = any ? std::any_cast<std::string>(any) : nullptr;
        // Returns whether this inspector has the tab, not whether the tab is showing; that goes
        // into the check mark. It dereferences `id`, so callers must test it first.
        auto decides = [&](const ZDTabbedInspector* t) {
            const auto& tabs = t->tabIdentifiers();
            if (std::find(tabs.begin(), tabs.end(), *id) == tabs.end()) return false;
            const auto& sel = t->selectedTabIdentifiers();
            const auto& pin = t->pinnedTabIdentifiers();
            setState(std::find(sel.begin(), sel.end(), *id) != sel.end() ||
                     std::find(pin.begin(), pin.end(), *id) != pin.end());
            return true;
        };
        // The sidebar's tabs decide, else the first floating inspector that has the tab.
        if (id && !(tabbed && decides(tabbed)))
            for (const auto& c : ZDInspectorRegistry::inspectorRegistryForMainWindow()->controllers())
                if (decides(c->inspector())) break;
        return true;
    }
    if (is("selectLayer:")) {
        const std::any* any = represented(item);
        auto* l = any ? std::any_cast<ZDLayer*>(any) : nullptr;
        setState(l && current && *l == current->activeLayer());
        return true;
    }
    if (is("toggleOutlineSidebar:")) {
        if (item) item->setTitle(ZDLocalized(isShowingOutlineSidebar() ? "Hide Sidebar" : "Show Sidebar"));
        return true;
    }
    if (is("toggleInspectorVisibility:")) {
        auto* ivc = inspectorViewController();
        ZDTabbedInspector* tabbed = ivc ? ivc->loadedTabbedInspector() : nullptr;
        // A sidebar that is open but has no tabs counts as hidden, so with no floating inspector
        // visible the title offers to show the inspectors.
        bool shown = ZDInspectorRegistry::inspectorRegistryForMainWindow()->isAnyFloatingInspectorVisible() ||
                     (isShowingInspectorSidebar() && tabbed && !tabbed->tabIdentifiers().empty());
        if (item) item->setTitle(ZDLocalized(shown ? "Hide Inspectors" : "Show Inspectors"));
        return true;
    }
    if (is("toggleFloatingInspector:")) {
        const std::any* any = represented(item);
        auto* c = any ? std::any_cast<std::shared_ptr<ZDInspectorController>>(any) : nullptr;
        // Two null tests are needed: `c` is null when the item carries no such value, and *c is
        // null when it carries an empty shared pointer. In either case the title is left alone.
        if (item && c && *c)
            item->setTitle(ZDFormat(ZDLocalized((*c)->isVisible() ? "Hide \"%@\"" : "Show \"%@\""), {(*c)->menuName()}));
        return true;
    }
    if (is("toggleStatusBar:")) {
        if (item) item->setTitle(ZDLocalized(isShowingStatusBar() ? "Hide Status Bar" : "Show Status Bar"));
        return true;
    }
    if (is("toggleToolbarShown:") || is("sendFeedback:") || is("startSearch:")) return true;
    if (is("performFindPanelAction:")) return item && finder_->validateFindPanelItem(*item);
    return false;
}

// ---- read-only windows and documents

bool DravelWindowController::isWindowReadOnly() const {
    // A window without such a document counts as writable.
    ZDWindowDocument* wd = dravelDocument();
    return wd && wd->windowReadOnly();
}

// Any one of three sources is enough: the view model, the portfolio or the window document. A
// source that is absent refuses nothing. validateWindowAction() and the toolbar's "toggleExtras:"
// rule both rely on this, so a further reason to refuse changes belongs here.
bool DravelWindowController::refusesDocumentChanges() const {
    if (viewModel_ && viewModel_->isReadOnly()) return true;
    if (ZDPortfolio* p = portfolio(); p && p->readOnly()) return true;
    return isWindowReadOnly();
}
