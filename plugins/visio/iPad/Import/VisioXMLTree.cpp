/*
 * Builds and copies element trees whose elements, text nodes and attribute lists come from pools
 * owned by one tree and point at each other with raw pointers. An element is made first and then
 * linked under its parent, while text goes straight to the end of the parent's chain. Those
 * pointers are good only while the tree lives and is not cleared, so an element meant to be kept
 * is handed out as a shared_ptr that owns the whole tree. The reuse step relies on that owner
 * count.
 */
#include "VisioXMLTree.h"

#include <algorithm>

namespace {

// Lets attributes() return a reference for elements that hold no list.
const ZFXMLAttributes noAttributes;

}  // namespace

// ---- elements ----------------------------------------------------------------------------------

const ZFXMLAttributes& VisioXMLElement::attributes() const { return attributes_ ? *attributes_ : noAttributes; }

// The pointer leads into the tree's own list, so it must not outlive the tree's current contents.
// The first match wins.
const std::string* VisioXMLElement::attributeNamed(std::string_view name) const {
    if (!attributes_) return nullptr;
    for (const auto& [key, value] : *attributes_)
        if (key == name) return &value;
    return nullptr;
}

std::string VisioXMLElement::attribute(std::string_view name, std::string_view fallback) const {
    const std::string* value = attributeNamed(name);
    return value ? *value : std::string(fallback);
}

// The result points at the element but counts as an owner of the tree, which must itself be held
// by a shared_ptr or shared_from_this throws.
std::shared_ptr<const VisioXMLElement> VisioXMLElement::shared() const {
    return std::shared_ptr<const VisioXMLElement>(tree_->shared_from_this(), this);
}

std::string VisioCharacterData(const VisioXMLElement* element) {
    std::string out;
    // Each entry is the next node to visit at its depth, null when that level is done. For x, an
    // element holding y, then z, the result is "xyz".
    if (!element) return out;
    // Depth first, in document order, without recursion.
    std::vector<const VisioXMLNode*> stack{element->children().empty() ? nullptr : &element->children().front()};
    while (!stack.empty()) {
        const VisioXMLNode* node = stack.back();
        if (!node) {
            stack.pop_back();
            continue;
        }
        // The sibling is stored before the children are pushed, so the walk resumes after this
        // element once they are done.
        stack.back() = node->next;
        if (node->element) {
            if (!node->element->children().empty()) stack.push_back(&node->element->children().front());
        } else {
            out += node->text;
        }
    }
    return out;
}

// ---- the tree ------------------------------------------------------------------------------------

template <class T>
T* VisioXMLTree::Pool<T>::nextBlock() {
    while (block_ < blocks_.size() && used_ == sizes_[block_]) {
        ++block_;
        used_ = 0;
    }
    if (block_ == blocks_.size()) {
        // Blocks hold 16, 32, 64 and so on up to 1024 items. A full block is left in place and a
        // new one added, so items already handed out never move.
        const std::size_t size = sizes_.empty() ? 16 : std::min<std::size_t>(sizes_.back() * 2, 1024);
        blocks_.push_back(std::make_unique<T[]>(size));
        sizes_.push_back(size);
        used_ = 0;
    }
    return &blocks_[block_][used_++];
}

// The nodes' pool grows from appendChild, inline in the header.
template class VisioXMLTree::Pool<VisioXMLNode>;

std::shared_ptr<VisioXMLTree> VisioXMLTree::make() { return std::shared_ptr<VisioXMLTree>(new VisioXMLTree()); }

VisioXMLTree& VisioXMLTree::reuse(std::shared_ptr<VisioXMLTree>& slot) {
    // A count of 1 means the slot is the only owner, so the tree can be emptied and filled again;
    // raw pointers into it are not counted and become stale. Otherwise the other owners keep the
    // old tree and the slot gets a new one.
    if (slot && slot.use_count() == 1) slot->clear();
    else slot = make();
    return *slot;
}

void VisioXMLTree::clear() {
    elements_.reset();
    nodes_.reset();
    attributes_.reset();
}

VisioXMLElement* VisioXMLTree::newElement(std::string_view name, const ZFXMLAttributes& attributes) {
    VisioXMLElement* e = elements_.next();
    e->name_.assign(name);
    e->nameKey_ = visioNameKey(name);
    // Forgets any address an earlier use of this slot recorded, so newElementTaking cannot match
    // it against the name just assigned.
    e->nameFrom_ = nullptr;
    if (attributes.empty()) {
        e->attributes_ = nullptr;
    } else {
        ZFXMLAttributes* list = attributes_.next();
        *list = attributes;
        e->attributes_ = list;
    }
    e->first_ = e->last_ = nullptr;
    e->tree_ = this;
    return e;
}

VisioXMLElement* VisioXMLTree::newElementTaking(std::string_view name, ZFXMLAttributes& attributes,
                                                bool nameStaysAtItsAddress) {
    // The slot may still hold an earlier element, so each field is either set again below or, for
    // the name, checked first.
    VisioXMLElement* e = elements_.next();
    // Shapes mostly repeat the elements of the shape before, slot for slot.
    if (!nameStaysAtItsAddress || e->nameFrom_ != name.data() || e->name_.size() != name.size()) {
        e->name_.assign(name);
        e->nameKey_ = visioNameKey(name);
        e->nameFrom_ = nameStaysAtItsAddress ? name.data() : nullptr;
    }
    if (attributes.empty()) {
        e->attributes_ = nullptr;
    } else {
        ZFXMLAttributes* list = attributes_.next();
        // The caller gets back whatever the pooled list held before, so it must overwrite its list
        // before reading it. With no attributes, nothing is swapped.
        list->swap(attributes);
        e->attributes_ = list;
    }
    e->first_ = e->last_ = nullptr;
    e->tree_ = this;
    return e;
}

void VisioXMLTree::appendTextNode(VisioXMLElement& parent, std::string_view text) {
    VisioXMLNode* node = nodes_.next();
    // A null element is what marks the node as text for VisioCharacterData.
    node->element = nullptr;
    node->nameKey = 0;
    node->text.assign(text);
    node->next = nullptr;
    if (parent.last_) parent.last_->next = node;
    else parent.first_ = node;
    parent.last_ = node;
}

// Both copies keep the source's runs of text as they stand and walk the source depth first without recursion, so a deep tree
// cannot exhaust the stack.
const VisioXMLElement* VisioXMLTree::copyInto(const VisioXMLElement& from) {
    VisioXMLElement* root = newElement(from.name(), from.attributes());
    std::vector<std::pair<const VisioXMLElement*, VisioXMLElement*>> work{{&from, root}};
    while (!work.empty()) {
        // Taken by value, since the entry is popped next and emplace_back may move the others.
        auto [source, to] = work.back();
        work.pop_back();
        for (const VisioXMLNode& child : source->children()) {
            if (!child.isElement()) {
                appendTextNode(*to, child.text);
                continue;
            }
            VisioXMLElement* copy = newElement(child.element->name(), child.element->attributes());
            // Linked before its own children are copied. Siblings therefore keep document order,
            // although the last one pushed is filled first.
            appendChild(*to, *copy);
            work.emplace_back(child.element, copy);
        }
    }
    return root;
}

const VisioXMLElement* VisioXMLTree::copyInto(const ZFXMLElement& from) {
    VisioXMLElement* root = newElement(from.name(), from.attributes());
    std::vector<std::pair<const ZFXMLElement*, VisioXMLElement*>> work{{&from, root}};
    while (!work.empty()) {
        auto [source, to] = work.back();
        work.pop_back();
        for (const ZFXMLNode& child : source->children()) {
            if (!child.isElement()) {
                appendTextNode(*to, child.text);
                continue;
            }
            VisioXMLElement* copy = newElement(child.element->name(), child.element->attributes());
            appendChild(*to, *copy);
            work.emplace_back(child.element.get(), copy);
        }
    }
    return root;
}

std::shared_ptr<const VisioXMLElement> VisioXMLTree::copyOf(const ZFXMLElement& element) {
    std::shared_ptr<VisioXMLTree> tree = make();
    // The result shares ownership of the new tree, so the copy outlives this function's local
    // pointer and does not depend on the source.
    return std::shared_ptr<const VisioXMLElement>(tree, tree->copyInto(element));
}

std::shared_ptr<const VisioXMLElement> VisioXMLTree::copyOf(const VisioXMLElement& element) {
    std::shared_ptr<VisioXMLTree> tree = make();
    return std::shared_ptr<const VisioXMLElement>(tree, tree->copyInto(element));
}
