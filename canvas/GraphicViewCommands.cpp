// The three-valued validation the canvas commands install.
#include "canvas/GraphicView.h"

namespace {

// One validator serves all views: the function-local static is built on first use and lives until
// exit.
GraphicView::SelectorValidator& selectorValidator() {
    static GraphicView::SelectorValidator validator;
    return validator;
}

}  // namespace

void GraphicView::setSelectorValidator(SelectorValidator validator) { selectorValidator() = std::move(validator); }

unsigned GraphicView::validateSelector(kit::Selector action, kit::UserInterfaceItem* item) {
    // While no validator is installed, the answer is 2.
    return selectorValidator() ? selectorValidator()(*this, action, item) : 2;
}
