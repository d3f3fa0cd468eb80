// Text tags from the Insert menu, in the canvas view and in its text editor,
// and the canvas view's way of adding new graphics.

#include <any>
#include <utility>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextTagCatalog.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDToolModes.h"
#include "canvas/GraphicViewInteraction.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

// The tag a menu item carries as its represented object, or none.
const TextTagDefinition* textTagOfSender(const kit::Object* sender) {
    const auto* item = dynamic_cast<const kit::MenuItem*>(sender);
    return item ? std::any_cast<TextTagDefinition>(&item->representedObject()) : nullptr;
}

const TextTagDefinition* textTagOfItem(const kit::UserInterfaceItem& item) {
    return textTagOfSender(dynamic_cast<const kit::MenuItem*>(&item));
}

// A borderless, unfilled text shape that grows to fit its text: the form of
// the text tool's prototypes, used while no tool set supplies one.
std::shared_ptr<Graphic> plainTextPrototype() {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 72, 36});
    g->setFillStyleDraws(false, nullptr);
    g->setStrokeStyleDraws(false, nullptr);
    g->setTextFlow(TextPositionStyle::FlowResizeToFit, nullptr);
    return g;
}

}  // namespace

// ---- adding graphics

fnd::UndoManager* GraphicView::undoManager() const {
    if (ZDModel* m = graphModel())
        if (fnd::UndoManager* um = m->undoManager()) return um;
    return window() ? window()->undoManager() : nullptr;
}

ZDLayer* GraphicView::layerToAddGraphics() {
    ZDModel* m = graphModel();
    if (!m) return nullptr;
    auto usable = [](const ZDLayer* l) { return l && l->isVisible() && !l->isLocked(); };
    ZDLayer* active = m->activeLayer();
    if (usable(active)) return active;
    for (const auto& layer : m->layers())
        if (usable(layer.get())) {
            setActiveLayer(layer.get());
            return layer.get();
        }
    fnd::UndoManager* um = undoManager();
    if (m->isMasterModel() && active) {
        active->setIsVisible(true, um);
        active->setIsLocked(false, um);
        return active;
    }
    const long at = active ? m->indexOfLayer(active) : 0;
    auto layer = m->addLayerAtCombinedIndex(at < 0 ? 0 : static_cast<std::size_t>(at), um);
    if (!layer) return nullptr;
    setActiveLayer(layer.get());
    return layer.get();
}

void GraphicView::addGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    if (graphics.empty()) return;
    // A shared layer's graphics live on its master canvas's layer.
    if (ZDLayer* layer = canvasinteraction::layerHoldingGraphicsAddedTo(layerToAddGraphics()))
        layer->addGraphics(graphics, undoManager());
}

void GraphicView::addGraphic(const std::shared_ptr<Graphic>& graphic) {
    if (graphic) addGraphics({graphic});
}

draw::Point GraphicView::centerOfVisibleRect() const {
    kit::ScrollView* sv = enclosingScrollView();
    if (!sv) return {};
    const draw::Rect b = sv->bounds();
    const draw::Point mid{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
    return convertPointFromView(mid, sv);
}

// ---- text tags in the canvas view

std::shared_ptr<Graphic> GraphicView::textToolPrototype() {
    if (ZDDocumentWindow* window = documentWindow())
        if (ZDToolModes* modes = window->modeController())
            if (auto prototype = modes->textToolPrototype()) return prototype;
    return plainTextPrototype();
}

void GraphicView::insertTextTag(kit::Object* sender) {
    const TextTagDefinition* tag = textTagOfSender(sender);
    ZDModel* m = graphModel();
    if (!tag || !m || isReadOnly() || !tag->appliesToGraphic(nullptr)) return;
    auto graphic = textToolPrototype()->copy();
    TextArea* text = graphic ? graphic->textArea() : nullptr;
    if (!text) return;
    fnd::UndoManager* um = undoManager();
    // tagString() is already the whole "<%name%>".
    text->setTextContents(tag->tagString(), um);
    addGraphic(graphic);
    // The new graphic's bottom-right corner lies on the middle of the visible area.
    const draw::Point centre = centerOfVisibleRect();
    const draw::Size size = graphic->geometricBounds().size;
    graphic->setBounds({{centre.x - size.width, centre.y - size.height}, size}, um);
    if (ZDSelection* sel = selection()) sel->clearAndSelectGraphic(graphic);
    setNeedsDisplay(true);
}

std::optional<bool> GraphicView::validateTextTagItem(const kit::UserInterfaceItem& item) const {
    if (item.action() != kit::Selector("insertTextTag:")) return std::nullopt;
    if (window() && window()->attachedSheet()) return false;
    // Inserting adds a graphic: nothing for a read-only document.
    if (presentationMode() || isReadOnly() || !graphModel()) return false;
    const TextTagDefinition* tag = textTagOfItem(item);
    return tag && tag->appliesToGraphic(nullptr);
}

// ---- text tags in the text editor

void GraphTextView::insertTextTag(kit::Object* sender) {
    const TextTagDefinition* tag = textTagOfSender(sender);
    TextArea* text = delegate();
    if (!tag || !text || !tag->appliesToGraphic(text->graphic())) return;
    fnd::UndoManager* um = canvasView_ ? canvasView_->undoManager() : nullptr;
    // One undo step of its own, apart from any typing around it.
    if (um) um->beginUndoGrouping();
    replaceSelectionWithString(tag->tagString(), um);
    if (um) {
        um->setActionName(fnd::localizedString("Typing", "UndoStrings"));
        um->endUndoGrouping();
    }
}

bool GraphTextView::validateUserInterfaceItem(const kit::UserInterfaceItem& item) {
    if (item.action() != kit::Selector("insertTextTag:")) return kit::TextView::validateUserInterfaceItem(item);
    TextArea* text = delegate();
    const TextTagDefinition* tag = textTagOfItem(item);
    return text && tag && tag->appliesToGraphic(text->graphic());
}
