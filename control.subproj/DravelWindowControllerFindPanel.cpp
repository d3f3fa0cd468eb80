// The window's part in Edit > Find and the toolbar's search field: the find
// panel's commands aimed at this window, and the search field's action.

#include "ZorvAppKit/ZAFindController.h"
#include "control.subproj/DravelWindowController.h"
#include "kit/Control.h"
#include "kit/Menu.h"

// Passes find commands to the shared find controller together with this window's target and
// selected text, where a sender without a tag, null included, counts as a request to show the
// panel.
void DravelWindowController::performFindPanelAction(kit::Object* sender) {
    auto* item = dynamic_cast<kit::UserInterfaceItem*>(sender);
    const long tag = item ? item->tag() : ZAFindController::ShowFindPanel;
    ZAFindController::sharedController().performFindPanelAction(tag, zorvFindControllerTarget(), selectedString());
}

bool DravelWindowController::validateFindPanelItem(const kit::MenuItem& item) const {
    auto* self = const_cast<DravelWindowController*>(this);
    // Needs an open editor in a writable window, as selectedString gives no value otherwise; the
    // controller is not asked.
    if (item.tag() == ZAFindController::SetFindString) return selectedString().has_value();
    if ((item.tag() == ZAFindController::Replace || item.tag() == ZAFindController::ReplaceAndFind ||
         item.tag() == ZAFindController::ReplaceAll) &&
        isWindowReadOnly())
        return false;
    return ZAFindController::sharedController().validateFindPanelAction(item.tag(), self->zorvFindControllerTarget());
}

void DravelWindowController::startSearchAction(kit::Object* sender) {
    auto* control = dynamic_cast<kit::Control*>(sender);
    // A sender that is not a control repeats the search with the string kept in searchString_.
    startSearch(control ? control->stringValue() : searchString_);
}
