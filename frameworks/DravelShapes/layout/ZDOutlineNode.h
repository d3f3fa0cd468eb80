#pragma once
// The outline of a canvas: a tree of topics, each standing for one graphic,
// its children the graphics that lines lead to from it. ZDOutlineTree has a
// root node without a graphic whose children are the top-level topics.

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class Graphic;
class ZDModel;
namespace fnd {
class UndoManager;
}

class ZDOutlineNode : public std::enable_shared_from_this<ZDOutlineNode> {
public:
    explicit ZDOutlineNode(std::shared_ptr<Graphic> graphic = nullptr) : graphic_(std::move(graphic)) {}

    const std::shared_ptr<Graphic>& graphic() const { return graphic_; }
    void setGraphic(std::shared_ptr<Graphic> graphic) { graphic_ = std::move(graphic); }
    // Null for a root.
    ZDOutlineNode* parentNode() const { return parent_; }
    const std::vector<std::shared_ptr<ZDOutlineNode>>& children() const { return children_; }
    void setChildren(std::vector<std::shared_ptr<ZDOutlineNode>> children);
    ZDOutlineNode* childAt(std::size_t index) const;
    // Inserts (index clamped to the end), taking the child from its former parent.
    void insertChild(const std::shared_ptr<ZDOutlineNode>& child, std::size_t index);
    void removeChild(ZDOutlineNode* child);
    // A tree being built: the receiver takes these nodes, which have no
    // parent and are none of its ancestors, as its children (appended).
    void adoptNewChildren(std::vector<std::shared_ptr<ZDOutlineNode>> children);
    long indexOfChild(const ZDOutlineNode* child) const;

    ZDOutlineNode* descendantNodeForGraphic(const Graphic* graphic) const;
    ZDOutlineNode* descendantNodeForGraphicID(long uniqueID) const;
    // The receiver and every node below it, depth first.
    std::vector<ZDOutlineNode*> subtreeNodes() const;
    std::vector<Graphic*> subtreeGraphics() const;
    std::set<Graphic*> nodeTreeGraphicsSet() const;
    // Adds every node below the receiver (not itself).
    void addAllDescendantsTo(std::vector<ZDOutlineNode*>& nodes) const;
    bool isDescendantOf(const ZDOutlineNode* node) const;
    // The nodes of the list that have no ancestor in the list, in list order.
    static std::vector<ZDOutlineNode*> subtreeRoots(const std::vector<ZDOutlineNode*>& nodes);

private:
    std::shared_ptr<Graphic> graphic_;
    ZDOutlineNode* parent_ = nullptr;
    std::vector<std::shared_ptr<ZDOutlineNode>> children_;
};

class ZDOutlineTree {
public:
    explicit ZDOutlineTree(std::shared_ptr<ZDOutlineNode> root);
    const std::shared_ptr<ZDOutlineNode>& rootNode() const { return root_; }
    std::size_t count() const { return root_->children().size(); }
    // Calls fn once per node below the root, depth first, parents first.
    void walk(const std::function<void(ZDOutlineNode& node)>& fn) const;
    // Child indexes from the root down to the node (empty for the root or a
    // node not in the tree).
    std::vector<std::size_t> styleLookupPath(const ZDOutlineNode& node) const;

    // A new node without a graphic as the child of parent at index (clamped);
    // the neighbour is the sibling it was put beside: the one before it, or
    // the one after it when it is first (null when it has no sibling).
    std::pair<std::shared_ptr<ZDOutlineNode>, ZDOutlineNode*> insertChild(ZDOutlineNode& parent, std::size_t index);
    // The same under a subgraph topic.
    std::pair<std::shared_ptr<ZDOutlineNode>, ZDOutlineNode*> insertSubgraphChild(ZDOutlineNode& parent, std::size_t index);
    // A new node takes node's place and node becomes its child at childIndex.
    std::shared_ptr<ZDOutlineNode> insertParent(ZDOutlineNode& node, std::size_t childIndex);
    // A new node right after node among node's siblings, without children.
    std::shared_ptr<ZDOutlineNode> insertSpouse(ZDOutlineNode& node);

    // Copies the graphics of the nodes' subtrees (and the lines among them)
    // onto the canvas (its active layer, recorded with the undo manager) and
    // answers the copies' top-level topics (ZDOutlineEditing.cpp).
    static std::vector<std::shared_ptr<ZDOutlineNode>> rootNodesAfterDuplicating(
        const std::vector<ZDOutlineNode*>& nodes, ZDModel& into, fnd::UndoManager* undoManager);

private:
    std::shared_ptr<ZDOutlineNode> root_;
};
