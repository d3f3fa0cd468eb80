#pragma once
// OutliningSidebarLogicProvider: the sidebar's Outline view. Each canvas is
// shown as an outline of topics (one per shape, children being the shapes
// that lines lead to). The provider keeps one outline tree per canvas, answers
// the rows' child counts, turns graphics into topics and back, remembers which
// topics to select after the next reload, and carries out outline mode's
// edits: new topics by relationship or at a place, and topics moved with
// their children.
//
// Trees stay alive after they leave the cache until the sidebar has reloaded
// (retireTrees), since the rows still hold their nodes until then.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "draw/Geometry.h"
#include "sidebar/SidebarLogicProvider.h"

class Graphic;
class ZDModel;
class ZDOutlineNode;
class ZDOutlineTree;
class ZDCanvasOutlineView;
class ZDPortfolio;
class ZDSelection;
namespace fnd {
class UndoManager;
}
namespace kit {
class OutlineView;
}

class OutliningSidebarLogicProvider : public SidebarLogicProvider {
public:
    // Where a new topic goes relative to a given one.
    enum Relationship : int { Child = 0, Sibling = 1, Parent = 2, Spouse = 3, Aunt = 4 };
    // The relationship of a raw value; nothing outside 0 to 4.
    static std::optional<Relationship> relationshipFromRawValue(long value);

    explicit OutliningSidebarLogicProvider(std::vector<ZDModel*> models = {});
    ~OutliningSidebarLogicProvider() override;
    std::string description() const override { return "OutliningSidebarLogicProvider"; }
    static constexpr draw::Size defaultNewGraphicSize{100, 50};

    // ---- rows
    // The rows' counts: canvases at the root, a canvas's top-level topics
    // (its placeholder when none), a topic's children; 0 for anything else.
    long numberOfChildrenOfItem(ZDCanvasOutlineView& outline, kit::OutlineItem item) override;
    // The root: one row per canvas.
    long numberOfChildrenOfRoot() const { return static_cast<long>(models().size()); }
    // A canvas: its top-level topics, at least one (the placeholder row).
    long numberOfChildrenOfModel(ZDModel& model);
    static long numberOfChildrenOfNode(const ZDOutlineNode& node);

    // ---- the cache
    // The canvas's outline: the cached tree, or one built from the canvas
    // (cached only when it has topics). Never null.
    std::shared_ptr<ZDOutlineTree> outlineForModel(ZDModel& model);
    bool isCached(const ZDModel& model) const { return outlines_.count(&model) > 0; }
    // Forgets the canvas's outline.
    void didDelete(const ZDModel* model);
    // Forgets it and, with an outline view, reloads the canvas's row with its children.
    void structuralChange(ZDModel* model, kit::OutlineView* outlineView);
    // The trees forgotten since the last call, handed over to be let go
    // (after a reload, once nothing shows their nodes).
    std::vector<std::shared_ptr<ZDOutlineTree>> takeRetiredTrees() { return std::move(retired_); }

    // ---- selection after reload
    bool hasSelectionToApplyAfterReload() const { return itemsToSelectOnNextReload_.has_value(); }
    const std::optional<std::vector<std::shared_ptr<ZDOutlineNode>>>& itemsToSelectOnNextReload() const {
        return itemsToSelectOnNextReload_;
    }
    void setItemsToSelectOnNextReload(std::vector<std::shared_ptr<ZDOutlineNode>> nodes) {
        itemsToSelectOnNextReload_ = std::move(nodes);
    }
    // Selects the graphics of the nodes that lie on model (clearing the selection first).
    static void updateSelectionStateWithNodesToSelect(const std::vector<ZDOutlineNode*>& nodes,
                                                      ZDSelection& selection, const ZDModel* model);
    // Applies the pending nodes and clears them; nothing when none are pending.
    void updateSelectionAfterReload(ZDSelection& selection, const ZDModel* model);

    // ---- graphics and nodes
    // The node of each graphic (on a canvas, with a node), in the graphics' order.
    std::vector<ZDOutlineNode*> nodesFor(const std::vector<Graphic*>& graphics);
    static std::vector<std::shared_ptr<Graphic>> existingGraphicsForNodes(const std::vector<ZDOutlineNode*>& nodes);

    // ---- creating topics (all recorded with undoManager)
    std::vector<std::shared_ptr<ZDOutlineNode>> createWithRelationship(int relationship,
                                                                      const std::vector<ZDOutlineNode*>& nodes,
                                                                      ZDModel& model, fnd::UndoManager* undoManager);
    // A new topic at index among parent's children (null: the top level).
    std::shared_ptr<ZDOutlineNode> createNewItemAsChildAtIndex(long index, ZDOutlineNode* parent, ZDModel& model,
                                                               bool preferSubgraph, fnd::UndoManager* undoManager);

    // ---- moving topics
    // A parent given as a row: a topic or a canvas (its top level).
    struct Item {
        ZDOutlineNode* node = nullptr;
        ZDModel* model = nullptr;
    };
    // Moves the topics with their children, undoable by snapshots of the
    // canvases involved; nothing when either parent resolves to no canvas.
    void moveWithChildren(const std::vector<ZDOutlineNode*>& nodes, Item from, Item to, long beforeIndex);
    // The move itself, recorded with undoManager (none: nothing recorded).
    void moveWithChildren(const std::vector<ZDOutlineNode*>& nodes, ZDOutlineNode* oldParent, ZDModel* oldModel,
                          ZDOutlineNode* newParent, ZDModel& newModel, long beforeIndex,
                          fnd::UndoManager* undoManager);

    // The tree a node belongs to (a wrapper of its root).
    static std::shared_ptr<ZDOutlineTree> treeOfNode(ZDOutlineNode& node);

    // ---- drops (ZDOutlineDrops.cpp)
    // Topics onto a topic or canvas (moved within the document when allowed,
    // else copied; never into their own subtree or onto a locked layer's
    // topic), canvases between canvases, outliner items onto a canvas.
    kit::DragOperation validateDrop(ZDCanvasOutlineView& outline, kit::DraggingInfo& info, kit::OutlineItem item,
                                    long childIndex, ZDPortfolio* targetPortfolio) override;
    bool acceptDrop(ZDCanvasOutlineView& outline, kit::DraggingInfo& info, kit::OutlineItem item, long childIndex,
                    ZDPortfolio* targetPortfolio) override;
    // Moves (or copies) the topics with their subtrees under the item (a
    // topic or a canvas) before its child at childIndex.
    bool dropTopics(ZDCanvasOutlineView& outline, const std::vector<ZDOutlineNode*>& nodes, kit::OutlineItem item,
                    long childIndex, bool move);

private:
    void forget(const ZDModel* model);
    void notePending(const std::vector<ZDOutlineNode*>& nodes);
    std::map<const ZDModel*, std::shared_ptr<ZDOutlineTree>> outlines_;
    std::vector<std::shared_ptr<ZDOutlineTree>> retired_;
    std::optional<std::vector<std::shared_ptr<ZDOutlineNode>>> itemsToSelectOnNextReload_;
};
