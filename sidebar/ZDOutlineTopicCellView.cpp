/*
 * Supplies the titles of the outline sidebar's rows and writes an edited title back into its
 * shape. Reading and writing share one lookup of the text area, so a row titled by its kind, such
 * as "Group", offers nothing to edit and setTitleOfNode leaves it alone. The inherited row drawing
 * asks displayName for the text, and shows its blank placeholder when that is empty.
 */
#include "sidebar/ZDOutlineTopicCellView.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "sidebar/ZDCanvasController.h"

namespace {
// The text a topic's row shows and edits: a shape's own text area; a group
// (a table and a subgraph too) has none, its members keep theirs.
TextArea* topicTextArea(Graphic& g) {
    if (dynamic_cast<Group*>(&g)) return nullptr;
    auto* solid = dynamic_cast<SolidGraphic*>(&g);
    return solid ? solid->textArea() : nullptr;
}
}  // namespace

std::string ZDOutlineTopicCellView::titleOfNode(const ZDOutlineNode& node) {
    Graphic* g = node.graphic().get();
    if (!g) return {};
    // Subgraph and TableGroup are tested before Group because the cast to Group succeeds for them
    // too.
    if (dynamic_cast<const Subgraph*>(g)) return fnd::localizedString("Subgraph");
    if (dynamic_cast<const TableGroup*>(g)) return fnd::localizedString("Table");
    if (dynamic_cast<const Group*>(g)) return fnd::localizedString("Group");
    const TextArea* text = topicTextArea(*g);
    return text ? text->string() : std::string();
}

void ZDOutlineTopicCellView::setTitleOfNode(ZDOutlineNode& node, const std::string& text) {
    Graphic* g = node.graphic().get();
    TextArea* area = g ? topicTextArea(*g) : nullptr;
    // Unchanged text returns before an undo group is opened, so it leaves no "Typing" step behind.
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
