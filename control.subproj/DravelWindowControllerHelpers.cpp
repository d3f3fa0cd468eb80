// The window's entry points that hand on to its owned helpers: the actions
// the responder chain sends, the find panel's requests and the services the
// window's interfaces offer the folders below it.

#include "control.subproj/DravelWindowController.h"
#include "control.subproj/ZDWindowFind.h"
#include "control.subproj/ZDWindowInspectorCoordinator.h"
#include "control.subproj/ZDWindowLayoutCommands.h"
#include "control.subproj/ZDWindowPresentation.h"
#include "control.subproj/ZDWindowToolbar.h"
#include "canvas/GraphicView.h"

// ---- presentation mode

bool DravelWindowController::isPresenting() const { return graphicView() && graphicView()->presentationMode(); }

// The sender is dropped, so the presentation helper cannot tell which control asked.
void DravelWindowController::showPresentation(kit::Object*) { presentation_->showPresentation(); }

// Each full-screen transition runs its step only while presenting.
void DravelWindowController::windowWillEnterFullScreen(kit::Window&) {
    // A window can also go full screen without presenting. The test then fails and the helper is
    // left alone, as it is when there is no graphic view, because isPresenting() is false in that
    // case too.
    if (isPresenting()) presentation_->prepareForPresentationMode();
}

// The mode is asked for again here instead of being remembered from windowWillEnterFullScreen, so
// it has to stay set across the whole transition for both halves to run.
void DravelWindowController::windowDidEnterFullScreen(kit::Window&) {
    if (isPresenting()) presentation_->didStartPresentation();
}

// Presentation mode must still be on when this step returns: windowDidExitFullScreen makes the
// same test, and clearing the mode in between would skip didExitPresentation.
void DravelWindowController::windowWillExitFullScreen(kit::Window&) {
    if (isPresenting()) presentation_->willExitPresentation();
}

void DravelWindowController::windowDidExitFullScreen(kit::Window&) {
    if (isPresenting()) presentation_->didExitPresentation();
}

// ---- find, replace and spelling

bool DravelWindowController::findPattern(ZAFindPattern& pattern, bool backwards, bool) {
    // The unnamed last argument goes no further: the finder gets only the pattern and the
    // direction, so both values of that flag search alike.
    return finder_->findPattern(pattern, backwards);
}

bool DravelWindowController::replaceAllPattern(ZAFindPattern& pattern, std::string_view replacement) {
    return finder_->replaceAllPattern(pattern, replacement);
}

// Unlike replaceAllPattern, this leaves the pattern out. The finder works from the replacement
// text alone, so nothing set in the pattern can affect the result.
bool DravelWindowController::replaceSelection(ZAFindPattern&, std::string_view replacement) {
    return finder_->replaceSelection(replacement);
}

void DravelWindowController::checkSpelling(kit::Object*) { finder_->checkSpelling(); }
void DravelWindowController::showGuessPanel(kit::Object*) { finder_->showGuessPanel(); }
void DravelWindowController::performFindPanelAction(kit::Object* sender) { finder_->performFindPanelAction(sender); }
// Takes the query as text, for callers that already have it; startSearchAction passes on the
// sending control instead.
void DravelWindowController::startSearch(const std::string& query) { finder_->startSearch(query); }
void DravelWindowController::startSearchAction(kit::Object* sender) { finder_->startSearchAction(sender); }
void DravelWindowController::changeSearchParameters(kit::Object* sender) { finder_->changeSearchParameters(sender); }

// ---- automatic layout and the layout commands

void DravelWindowController::cancelModalLayout(kit::Object*) { layoutCommands_->cancelModalLayout(); }
// The layout commands take no sender, so these actions do the same whichever menu item or button
// sends them.
void DravelWindowController::autoLayout(kit::Object*) { layoutCommands_->autoLayout(); }
void DravelWindowController::autoLayoutSelection(kit::Object*) { layoutCommands_->autoLayoutSelection(); }
void DravelWindowController::toggleAutomaticLayout(kit::Object*) { layoutCommands_->toggleAutomaticLayout(); }
void DravelWindowController::toggleLayoutAnimation(kit::Object*) { layoutCommands_->toggleLayoutAnimation(); }

// The result is a shared pointer, so a caller that keeps it also keeps the manager alive, even if
// another one becomes current meanwhile.
std::shared_ptr<LayoutManager> DravelWindowController::currentLayoutManager() const {
    return layoutCommands_->currentLayoutManager();
}

// ---- inspectors and stencils

void DravelWindowController::addInspectedObjects(ZDShownObjectSet& set) {
    inspectorCoordinator_->addInspectedObjects(set);
}
void DravelWindowController::updateInspectorSidebar() { inspectorCoordinator_->updateInspectorSidebar(); }
// Outside a presentation this answer is what propertyListRepresentation stores as "ShowInfo", and
// applyStoredInspectorState gives it back through setIsShowingInspectorSidebar.
bool DravelWindowController::isShowingInspectorSidebar() const {
    return inspectorCoordinator_->isShowingInspectorSidebar();
}
void DravelWindowController::setIsShowingInspectorSidebar(bool on) {
    inspectorCoordinator_->setIsShowingInspectorSidebar(on);
}
void DravelWindowController::toggleInspectorVisibility(kit::Object*) {
    inspectorCoordinator_->toggleInspectorVisibility();
}
// The sender is passed on here, whereas toggleInspectorVisibility drops it; keep it when rerouting
// this action.
void DravelWindowController::switchToZDInspector(kit::Object* sender) {
    inspectorCoordinator_->switchToZDInspector(sender);
}
void DravelWindowController::toggleFloatingInspector(kit::Object* sender) {
    inspectorCoordinator_->toggleFloatingInspector(sender);
}
void DravelWindowController::toggleStencilWindows(bool popover) {
    inspectorCoordinator_->toggleStencilWindows(popover);
}
void DravelWindowController::showStencilsInOutlineSidebar() { inspectorCoordinator_->showStencilsInOutlineSidebar(); }
void DravelWindowController::showStencilsInInspectorSidebar() {
    inspectorCoordinator_->showStencilsInInspectorSidebar();
}
kit::Popover* DravelWindowController::currentStencilPopover() const {
    return inspectorCoordinator_->currentStencilPopover();
}

// ---- toolbar

std::shared_ptr<kit::ToolbarItem> DravelWindowController::toolbarItemForItemIdentifier(kit::Toolbar& toolbar,
                                                                                       const std::string& identifier,
                                                                                       bool willBeInserted) {
    // The base class makes the item and the toolbar helper then prepares it, so the order is
    // fixed. When the base class returns null for an identifier, the preparation is skipped and
    // the null goes back to the caller.
    auto item = ZDAbstractWindowController::toolbarItemForItemIdentifier(toolbar, identifier, willBeInserted);
    if (item) toolbar_->prepareItem(item, toolbar, identifier, willBeInserted);
    return item;
}

bool DravelWindowController::isToolbarShown() const { return toolbar_->isToolbarShown(); }
void DravelWindowController::setToolbarShown(bool on) { toolbar_->setToolbarShown(on); }
// Works from the state the toolbar helper reports, not from a flag kept here: if it says shown,
// setToolbarShown(false) follows. The state therefore has one owner and cannot drift from this
// controller.
void DravelWindowController::toggleToolbarShown(kit::Object*) { setToolbarShown(!isToolbarShown()); }
void DravelWindowController::inspectCurrentTool(kit::Object* sender) { toolbar_->inspectCurrentTool(sender); }
void DravelWindowController::closePopover() { toolbar_->closePopover(); }
void DravelWindowController::combineShapesToolbarAction(kit::Object* sender) {
    toolbar_->combineShapesToolbarAction(sender);
}
