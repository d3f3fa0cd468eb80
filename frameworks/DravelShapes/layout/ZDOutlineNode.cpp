/*
 * Keeps the two directions of a topic tree in step: a parent owns its children through shared
 * pointers, and a child points back at its parent with a plain pointer. Insertion detaches a node
 * from its old parent before linking it to the new one, so a node sits in one child list at a
 * time. Searches and graphic lists are built on one depth-first listing of the subtree. The tree
 * class adds nodes through the same insertion and treats a node without a parent as belonging
 * under its root.
 */
#include "DravelShapes/layout/ZDOutlineNode.h"

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"

// The old children lose their back pointer first, so a child that is dropped but still held
// elsewhere does not point here. A node listed twice ends at its last position: A, B, A gives B,
// A.
void ZDOutlineNode::setChildren(std::vector<std::shared_ptr<ZDOutlineNode>> children) {
    for (auto& c : children_)
        if (c->parent_ == this) c->parent_ = nullptr;
    children_.clear();
    for (auto& c : children)
        if (c && c.get() != this) insertChild(c, children_.size());
}

ZDOutlineNode* ZDOutlineNode::childAt(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

void ZDOutlineNode::insertChild(const std::shared_ptr<ZDOutlineNode>& child, std::size_t index) {
    // Taking an ancestor as a child would close a cycle, and the upward and downward walks would
    // not end.
    if (!child || child.get() == this || isDescendantOf(child.get())) return;
    // The reference passed in may be an element of the old parent's own list, which removeChild
    // erases; this copy keeps the node alive and is used from here on.
    std::shared_ptr<ZDOutlineNode> keep = child;
    if (child->parent_) child->parent_->removeChild(child.get());
    // The index is applied after the removal, so within one parent it counts the siblings without
    // the child: moving A to 2 in A, B, C gives B, C, A.
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<long>(index), keep);
    keep->parent_ = this;
}

// Skips the null, cycle and former-parent checks of insertChild, so the caller must guarantee
// them.
void ZDOutlineNode::adoptNewChildren(std::vector<std::shared_ptr<ZDOutlineNode>> children) {
    for (auto& c : children) c->parent_ = this;
    if (children_.empty()) children_ = std::move(children);
    else children_.insert(children_.end(), std::make_move_iterator(children.begin()), std::make_move_iterator(children.end()));
}

// The back pointer is cleared before the erase, which may destroy the node. A node that is not a
// child here is left alone.
void ZDOutlineNode::removeChild(ZDOutlineNode* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return;
    (*it)->parent_ = nullptr;
    children_.erase(it);
}

long ZDOutlineNode::indexOfChild(const ZDOutlineNode* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return static_cast<long>(i);
    return -1;
}

ZDOutlineNode* ZDOutlineNode::descendantNodeForGraphic(const Graphic* graphic) const {
    // Without this test a null argument would match the first node that has no graphic, such as a
    // root.
    if (!graphic) return nullptr;
    for (ZDOutlineNode* n : subtreeNodes())
        if (n->graphic_.get() == graphic) return n;
    return nullptr;
}

ZDOutlineNode* ZDOutlineNode::descendantNodeForGraphicID(long uid) const {
    for (ZDOutlineNode* n : subtreeNodes())
        if (n->graphic_ && n->graphic_->getUID() == uid) return n;
    return nullptr;
}

std::vector<ZDOutlineNode*> ZDOutlineNode::subtreeNodes() const {
    std::vector<ZDOutlineNode*> out{const_cast<ZDOutlineNode*>(this)};
    addAllDescendantsTo(out);
    return out;
}

// A node is listed before its own children, and siblings keep their order. The pointers do not own
// the nodes.
void ZDOutlineNode::addAllDescendantsTo(std::vector<ZDOutlineNode*>& nodes) const {
    for (const auto& c : children_) {
        nodes.push_back(c.get());
        c->addAllDescendantsTo(nodes);
    }
}

std::vector<Graphic*> ZDOutlineNode::subtreeGraphics() const {
    std::vector<Graphic*> out;
    for (ZDOutlineNode* n : subtreeNodes())
        if (n->graphic_) out.push_back(n->graphic_.get());
    return out;
}

std::set<Graphic*> ZDOutlineNode::nodeTreeGraphicsSet() const {
    auto g = subtreeGraphics();
    return {g.begin(), g.end()};
}

bool ZDOutlineNode::isDescendantOf(const ZDOutlineNode* node) const {
    for (ZDOutlineNode* p = parent_; p; p = p->parent_)
        if (p == node) return true;
    return false;
}

// Null entries are skipped and a repeated node is kept once. With C a child of P, the list C, P, P
// gives P alone.
std::vector<ZDOutlineNode*> ZDOutlineNode::subtreeRoots(const std::vector<ZDOutlineNode*>& nodes) {
    std::vector<ZDOutlineNode*> out;
    for (ZDOutlineNode* n : nodes) {
        if (!n) continue;
        bool inner = std::any_of(nodes.begin(), nodes.end(), [&](ZDOutlineNode* o) { return o && o != n && n->isDescendantOf(o); });
        if (!inner && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    }
    return out;
}

// ---- the tree ------------------------------------------------------------------

ZDOutlineTree::ZDOutlineTree(std::shared_ptr<ZDOutlineNode> root)
    : root_(root ? std::move(root) : std::make_shared<ZDOutlineNode>()) {}

// The nodes are listed before the first call, so fn may move them about, but it must not destroy
// one still to be visited.
void ZDOutlineTree::walk(const std::function<void(ZDOutlineNode&)>& fn) const {
    std::vector<ZDOutlineNode*> nodes;
    root_->addAllDescendantsTo(nodes);
    for (ZDOutlineNode* n : nodes) fn(*n);
}

// Climbs from the node to the root collecting indexes, then reverses them: the second child of the
// first top-level topic gives 0, 1.
std::vector<std::size_t> ZDOutlineTree::styleLookupPath(const ZDOutlineNode& node) const {
    std::vector<std::size_t> path;
    const ZDOutlineNode* n = &node;
    while (n && n != root_.get()) {
        ZDOutlineNode* p = n->parentNode();
        if (!p) return {};  // not in this tree
        path.push_back(static_cast<std::size_t>(p->indexOfChild(n)));
        n = p;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

std::pair<std::shared_ptr<ZDOutlineNode>, ZDOutlineNode*> ZDOutlineTree::insertChild(ZDOutlineNode& parent, std::size_t index) {
    auto node = std::make_shared<ZDOutlineNode>();
    index = std::min(index, parent.children().size());
    parent.insertChild(node, index);
    // When the new node is first it occupies index 0, so the sibling after it is at 1.
    ZDOutlineNode* neighbour = index > 0 ? parent.childAt(index - 1) : parent.childAt(index + 1);
    return {node, neighbour};
}

std::pair<std::shared_ptr<ZDOutlineNode>, ZDOutlineNode*> ZDOutlineTree::insertSubgraphChild(ZDOutlineNode& parent, std::size_t index) {
    return insertChild(parent, index);
}

// With B in A, B, C the new node N is put at B's index, giving A, N, B, C; moving B under N then
// leaves A, N, C. N starts empty, so childIndex is clamped to 0. A node without a parent has N
// added at the end of the top level.
std::shared_ptr<ZDOutlineNode> ZDOutlineTree::insertParent(ZDOutlineNode& node, std::size_t childIndex) {
    ZDOutlineNode* parent = node.parentNode() ? node.parentNode() : root_.get();
    long at = parent->indexOfChild(&node);
    auto fresh = std::make_shared<ZDOutlineNode>();
    std::shared_ptr<ZDOutlineNode> keep = node.shared_from_this();
    parent->insertChild(fresh, at < 0 ? parent->children().size() : static_cast<std::size_t>(at));
    fresh->insertChild(keep, childIndex);
    return fresh;
}

std::shared_ptr<ZDOutlineNode> ZDOutlineTree::insertSpouse(ZDOutlineNode& node) {
    ZDOutlineNode* parent = node.parentNode() ? node.parentNode() : root_.get();
    long at = parent->indexOfChild(&node);
    auto fresh = std::make_shared<ZDOutlineNode>();
    parent->insertChild(fresh, at < 0 ? parent->children().size() : static_cast<std::size_t>(at) + 1);
    return fresh;
}
