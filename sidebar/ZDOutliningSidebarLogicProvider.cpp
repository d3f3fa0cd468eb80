/*
 * Presents each canvas as a tree of topics and passes outline edits on to ZDOutlineEditing. Trees
 * are built on demand and cached per canvas; before an edit, adoptOutline is given the tree that
 * the nodes in hand belong to, so the edit acts on those nodes and not on copies. A change of
 * structure drops the tree from the cache but parks it in retired_, because rows may still point
 * at its nodes until the sidebar reloads. Moved topics are also kept as pending, and
 * updateSelectionAfterReload turns them into selected graphics once the rows are rebuilt.
 */
#include "sidebar/ZDOutliningSidebarLogicProvider.h"

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelOutlining.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/ZDOutlineEditing.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "foundation/UndoManager.h"
#include "kit/OutlineView.h"
#include "sidebar/ZDCanvasController.h"

std::optional<OutliningSidebarLogicProvider::Relationship> OutliningSidebarLogicProvider::relationshipFromRawValue(
    long value) {
    // The range test relies on Child and Aunt being the lowest and highest values with no gaps
    // between: 4 gives Aunt, while 5 and -1 give nothing. A relationship added after Aunt needs
    // this bound moved.
    if (value < Child || value > Aunt) return std::nullopt;
    return static_cast<Relationship>(value);
}

OutliningSidebarLogicProvider::OutliningSidebarLogicProvider(std::vector<ZDModel*> models)
    : SidebarLogicProvider(std::move(models)) {}

OutliningSidebarLogicProvider::~OutliningSidebarLogicProvider() = default;

// ---- the cache ------------------------------------------------------------------------

std::shared_ptr<ZDOutlineTree> OutliningSidebarLogicProvider::outlineForModel(ZDModel& model) {
    // The key is the canvas's address, so a deleted canvas must be reported through didDelete;
    // otherwise a new canvas at the same address would be given the old tree.
    if (auto it = outlines_.find(&model); it != outlines_.end()) return it->second;
    auto root = std::make_shared<ZDOutlineNode>();
    root->setChildren(LayoutManager::outlineForGraphics(model.graphics(), model, true));
    auto tree = std::make_shared<ZDOutlineTree>(root);
    // An empty tree is handed out but not cached, so the next call builds again and finds shapes
    // added in the meantime without anyone having to call forget.
    if (!root->children().empty()) outlines_[&model] = tree;
    return tree;
}

// Moves the tree from the cache to retired_, which keeps its nodes alive for rows that still refer
// to them. A null or uncached canvas changes nothing, so calling it twice is harmless.
void OutliningSidebarLogicProvider::forget(const ZDModel* model) {
    auto it = outlines_.find(model);
    if (it == outlines_.end()) return;
    retired_.push_back(std::move(it->second));
    outlines_.erase(it);
}

void OutliningSidebarLogicProvider::didDelete(const ZDModel* model) { forget(model); }

void OutliningSidebarLogicProvider::structuralChange(ZDModel* model, kit::OutlineView* outlineView) {
    // The tree is dropped before the reload, so that the row counts asked for during the reload
    // come from a newly built one.
    forget(model);
    if (outlineView && model) outlineView->reloadItem(model, true);
}

// ---- rows -----------------------------------------------------------------------------

long OutliningSidebarLogicProvider::numberOfChildrenOfItem(ZDCanvasOutlineView& outline, kit::OutlineItem item) {
    if (!item) return numberOfChildrenOfRoot();
    switch (outline.kindOfItem(item)) {
    case ZDSidebarItemKind::Canvas:
        return numberOfChildrenOfModel(*const_cast<ZDModel*>(kit::itemAs<ZDModel>(item)));
    case ZDSidebarItemKind::Topic:
        return numberOfChildrenOfNode(*kit::itemAs<ZDOutlineNode>(item));
    default:
        return 0;
    }
}

long OutliningSidebarLogicProvider::numberOfChildrenOfModel(ZDModel& model) {
    const long n = static_cast<long>(outlineForModel(model)->count());
    return n < 1 ? 1 : n;
}

long OutliningSidebarLogicProvider::numberOfChildrenOfNode(const ZDOutlineNode& node) {
    return static_cast<long>(node.children().size());
}

// ---- selection ------------------------------------------------------------------------

void OutliningSidebarLogicProvider::updateSelectionStateWithNodesToSelect(const std::vector<ZDOutlineNode*>& nodes,
                                                                          ZDSelection& selection,
                                                                          const ZDModel* model) {
    // Nodes on another canvas are skipped. If none remain, the call below still clears the
    // selection.
    std::vector<std::shared_ptr<Graphic>> graphics;
    for (ZDOutlineNode* n : nodes)
        if (n && n->graphic() && n->graphic()->model() == model) graphics.push_back(n->graphic());
    selection.clearAndSelectGraphics(graphics);
}

void OutliningSidebarLogicProvider::updateSelectionAfterReload(ZDSelection& selection, const ZDModel* model) {
    // No pending list and an empty one differ: without a list the selection stays as it is, while
    // an empty list clears it.
    if (!itemsToSelectOnNextReload_) return;
    std::vector<ZDOutlineNode*> nodes;
    for (const auto& n : *itemsToSelectOnNextReload_) nodes.push_back(n.get());
    updateSelectionStateWithNodesToSelect(nodes, selection, model);
    itemsToSelectOnNextReload_.reset();
}

void OutliningSidebarLogicProvider::notePending(const std::vector<ZDOutlineNode*>& nodes) {
    // Adds to a list already pending, so two moves before one reload select the topics of both.
    // Shared pointers are stored because the nodes must outlive the trees that the move forgets.
    if (!itemsToSelectOnNextReload_) itemsToSelectOnNextReload_.emplace();
    for (ZDOutlineNode* n : nodes)
        if (n) itemsToSelectOnNextReload_->push_back(n->shared_from_this());
}

// ---- graphics and nodes ---------------------------------------------------------------

std::vector<ZDOutlineNode*> OutliningSidebarLogicProvider::nodesFor(const std::vector<Graphic*>& graphics) {
    // The result can be shorter than the input, since graphics without a canvas or a node are
    // dropped; don't pair the two by index. Looking up a graphic may also build and cache its
    // canvas's tree.
    std::vector<ZDOutlineNode*> out;
    for (Graphic* g : graphics) {
        ZDModel* m = g ? g->model() : nullptr;
        if (!m) continue;
        if (ZDOutlineNode* n = outlineForModel(*m)->rootNode()->descendantNodeForGraphic(g)) out.push_back(n);
    }
    return out;
}

std::vector<std::shared_ptr<Graphic>> OutliningSidebarLogicProvider::existingGraphicsForNodes(
    const std::vector<ZDOutlineNode*>& nodes) {
    std::vector<std::shared_ptr<Graphic>> out;
    for (ZDOutlineNode* n : nodes)
        if (n && n->graphic()) out.push_back(n->graphic());
    return out;
}

std::shared_ptr<ZDOutlineTree> OutliningSidebarLogicProvider::treeOfNode(ZDOutlineNode& node) {
    ZDOutlineNode* root = &node;
    while (root->parentNode()) root = root->parentNode();
    // Each call makes a new wrapper around the same root, so two results for one tree are
    // different objects; compare their roots instead. The root must be owned by a shared_ptr for
    // shared_from_this to work.
    return std::make_shared<ZDOutlineTree>(root->shared_from_this());
}

// ---- creating topics ------------------------------------------------------------------

std::vector<std::shared_ptr<ZDOutlineNode>> OutliningSidebarLogicProvider::createWithRelationship(
    int relationship, const std::vector<ZDOutlineNode*>& nodes, ZDModel& model, fnd::UndoManager* undoManager) {
    // An unknown relationship leaves before the undo group is opened, so begin and end stay
    // paired.
    if (!relationshipFromRawValue(relationship)) return {};
    if (undoManager) undoManager->beginUndoGrouping();
    ensureActiveLayerIsAvailableForOutlining(model, undoManager);
    // The edits work on the nodes the rows show: the cached tree.
    std::shared_ptr<ZDOutlineTree> tree = outlineForModel(model);
    ZDOutlineEditing::adoptOutline(model, tree);
    auto made = ZDOutlineEditing::createWithRelationship(relationship, nodes, model, undoManager);
    if (undoManager) undoManager->endUndoGrouping();
    return made;
}

std::shared_ptr<ZDOutlineNode> OutliningSidebarLogicProvider::createNewItemAsChildAtIndex(
    long index, ZDOutlineNode* parent, ZDModel& model, bool preferSubgraph, fnd::UndoManager* undoManager) {
    if (undoManager) undoManager->beginUndoGrouping();
    ensureActiveLayerIsAvailableForOutlining(model, undoManager);
    // A given parent decides the tree, not the cache, which may have dropped or rebuilt its own
    // since the parent was obtained.
    std::shared_ptr<ZDOutlineTree> tree = parent ? treeOfNode(*parent) : outlineForModel(model);
    ZDOutlineEditing::adoptOutline(model, tree);
    // A negative index becomes 0, the first place; cast directly to std::size_t, -1 would turn
    // into a huge index.
    auto made = ZDOutlineEditing::createNewItemAsChildAtIndex(static_cast<std::size_t>(std::max(0L, index)), parent,
                                                              model, preferSubgraph, undoManager);
    if (undoManager) undoManager->endUndoGrouping();
    return made;
}

// ---- moving topics --------------------------------------------------------------------

void OutliningSidebarLogicProvider::moveWithChildren(const std::vector<ZDOutlineNode*>& nodes, Item from, Item to,
                                                     long beforeIndex) {
    // A node wins when an Item carries both. A canvas stands for the root node of its outline, and
    // a node without a graphic resolves to no canvas, which ends the move below.
    auto resolve = [this](Item item) -> std::pair<ZDOutlineNode*, ZDModel*> {
        if (item.node) return {item.node, item.node->graphic() ? item.node->graphic()->model() : nullptr};
        if (item.model) return {outlineForModel(*item.model)->rootNode().get(), item.model};
        return {nullptr, nullptr};
    };
    auto [oldNode, oldModel] = resolve(from);
    auto [newNode, newModel] = resolve(to);
    if (!oldModel || !newModel || nodes.empty() || !nodes.front()) return;
    fnd::UndoManager* um = oldModel->undoManager();
    if (um) um->beginUndoGrouping();
    leaveSharedActiveLayer(*newModel, newModel->undoManager());
    // The trees the given nodes and parents live in are the ones edited.
    ZDOutlineEditing::adoptOutline(*newModel, treeOfNode(*newNode));
    // Within one canvas the tree has already been adopted above, so the second adoption is only
    // for a move between canvases.
    if (oldModel != newModel) ZDOutlineEditing::adoptOutline(*oldModel, treeOfNode(*oldNode));
    ZDOutlineEditing::moveWithChildren(nodes, ZDOutlineEditing::Item{oldNode, oldModel},
                                       ZDOutlineEditing::Item{newNode, newModel}, beforeIndex);
    if (um) um->endUndoGrouping();
    notePending(nodes);
    forget(newModel);
    forget(oldModel);
}

// Opens no undo group itself, so a caller that wants the layer change and the move undone together
// must group them around this call.
void OutliningSidebarLogicProvider::moveWithChildren(const std::vector<ZDOutlineNode*>& nodes,
                                                     ZDOutlineNode* oldParent, ZDModel* oldModel,
                                                     ZDOutlineNode* newParent, ZDModel& newModel, long beforeIndex,
                                                     fnd::UndoManager* undoManager) {
    if (nodes.empty() || !nodes.front()) return;
    leaveSharedActiveLayer(newModel, undoManager);
    ZDOutlineEditing::adoptOutline(newModel, newParent ? treeOfNode(*newParent) : outlineForModel(newModel));
    if (oldModel && oldModel != &newModel && oldParent) ZDOutlineEditing::adoptOutline(*oldModel, treeOfNode(*oldParent));
    // An old parent without a graphic, such as an outline's root, is passed as null.
    ZDOutlineEditing::moveWithChildren(nodes, oldParent && oldParent->graphic() ? oldParent : nullptr, oldModel,
                                       newParent, newModel, beforeIndex, undoManager);
    notePending(nodes);
    forget(&newModel);
    if (oldModel) forget(oldModel);
}
