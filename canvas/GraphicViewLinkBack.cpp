// Sending selected images with live-link data back to the applications that
// made them for editing.

#include <utility>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "kit/LiveLink.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "kit/WindowController.h"

namespace {

// Hands images that carry live-link data to an editor callback, from the menu command or from a
// double click. The callback is one process-wide slot that has to be set before editing can do
// anything. Menu validation, the command and the double click share the same test for link data,
// and each refuses a read-only view.
GraphicView::LinkBackEditor& linkBackEditor() {
    static GraphicView::LinkBackEditor editor;
    return editor;
}

}  // namespace

void GraphicView::setLinkBackEditor(LinkBackEditor editor) { linkBackEditor() = std::move(editor); }

// Only a non-empty dictionary counts as link data; a graphic without an image fill or image
// reference gives false.
bool GraphicView::hasLinkBack(const Graphic& graphic) {
    auto fill = graphic.imageFill();
    const auto& reference = fill ? fill->imageReference() : nullptr;
    return reference && reference->linkBackProperties().isDictionary() &&
           !reference->linkBackProperties().dictionaryValue().empty();
}

void GraphicView::editLinkBack(kit::Object*) {
    ZDModel* m = graphModel();
    ZDSelection* sel = selection();
    auto& editor = linkBackEditor();
    if (!m || !sel || !editor || isReadOnly()) return;
    kit::Document* document = window() && window()->windowController() ? window()->windowController()->document() : nullptr;
    // A copy: the edit may change the selection.
    const auto graphics = sel->selectedGraphics();
    // Runs from the last selected graphic to the first, the order that validation also uses, and
    // skips those without link data.
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        if (!hasLinkBack(**it)) continue;
        (void)editor(document, *m, (*it)->imageFill()->imageReference());
    }
}

std::optional<bool> GraphicView::validateLinkBackItem(const kit::UserInterfaceItem& item, kit::MenuItem* menuItem) const {
    // An empty result means the item is some other command, so the caller can ask elsewhere. False
    // means it is this command, but disabled.
    if (item.action() != kit::Selector("editLinkBack:")) return std::nullopt;
    if (window() && window()->attachedSheet()) return false;
    if (isReadOnly() || presentationMode()) return false;
    // The last selected first; two are enough to know the title.
    const Graphic* only = nullptr;
    int found = 0;
    if (ZDSelection* sel = selection()) {
        const auto& graphics = sel->selectedGraphics();
        for (auto it = graphics.rbegin(); it != graphics.rend() && found < 2; ++it)
            if (hasLinkBack(**it)) {
                only = it->get();
                ++found;
            }
    }
    std::string title;
    if (found == 0)
        title = kit::LiveLinkService::editNoneMenuTitle();
    else if (found >= 2)
        title = kit::LiveLinkService::editMultipleMenuTitle();
    else
        title = kit::LiveLinkService::editMenuTitle(only->imageFill()->imageReference()->linkBackProperties());
    // The title is written only when it differs. The early refusals above leave it as it was.
    if (menuItem && menuItem->title() != title) menuItem->setTitle(title);
    return found > 0;
}

std::optional<bool> GraphicView::doubleClickLinkBack(Graphic& graphic) {
    ZDModel* m = graphModel();
    auto& editor = linkBackEditor();
    // Empty tells the caller that the double click is not a link edit; a linked image without an
    // editor gives false instead, and otherwise the editor's own answer is returned.
    if (!m || !hasLinkBack(graphic) || isReadOnly()) return std::nullopt;
    if (!editor) return false;
    kit::Document* document = window() && window()->windowController() ? window()->windowController()->document() : nullptr;
    return editor(document, *m, graphic.imageFill()->imageReference());
}
