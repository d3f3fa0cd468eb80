#include "sidebar/ZDOutlineTopicCellView.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDGraphicDescriptions.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "sidebar/ZDCanvasController.h"

std::string ZDOutlineTopicCellView::titleOfNode(const ZDOutlineNode& node) {
    const Graphic* g = node.graphic().get();
    if (!g) return {};
    if (const TextArea* text = LayoutManager::firstTextAreaWithContents(*g); text && !text->string().empty())
        return text->string();
    return !g->graphicName().empty() ? g->graphicName() : shortHumanReadableDescription(*g);
}

void ZDOutlineTopicCellView::setTitleOfNode(ZDOutlineNode& node, const std::string& text) {
    Graphic* g = node.graphic().get();
    TextArea* area = g ? LayoutManager::firstTextAreaWithContents(*g) : nullptr;
    if (!area || area->string() == text) return;
    fnd::UndoManager* um = g->model() ? g->model()->undoManager() : nullptr;
    if (um) um->beginUndoGrouping();
    area->setTextContents(text, um);
    if (um) {
        um->setActionName(fnd::localizedString("Typing", "UndoStrings", nullptr, "Typing"));
        um->endUndoGrouping();
    }
}

std::string ZDOutlineTopicCellView::displayName() const {
    if (!outline_ || !outline_->isLiveItem(item_) || outline_->kindOfItem(item_) != ZDSidebarItemKind::Topic) return {};
    return titleOfNode(*kit::itemAs<ZDOutlineNode>(item_));
}

std::string ZDOutlinePlaceholderCellView::displayName() const {
    return fnd::localizedString("No Topics", {}, nullptr, "No Topics");
}
