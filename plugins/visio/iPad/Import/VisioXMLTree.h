#pragma once
// VisioXMLTree: the element trees the Visio reader builds from the parser's
// callbacks (a print set-up, style sheet, master, page or page shape each),
// read as ZFXMLElement trees read. Its elements, child nodes and attribute
// lists live in blocks the tree owns and are made again in place when the
// tree is cleared: one tree read shape after shape allocates about nothing
// once it has held the largest. A tree is always held by a shared_ptr; an
// element kept beyond its tree's reading (a shape's text) shares the tree.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ZorvFoundation/ZFXMLParser.h"

class VisioXMLElement;
class VisioXMLTree;

// A name's length, first and last bytes in one word: two names whose words
// differ differ, so most names are told apart without comparing their bytes
// (cells of one section mostly differ in length or in their last letter).
inline std::uint64_t visioNameKey(std::string_view name) {
    if (name.empty()) return 0;
    return std::uint64_t(name.size()) << 16 | std::uint64_t(static_cast<unsigned char>(name.front())) << 8 |
           static_cast<unsigned char>(name.back());
}

// Whether two names whose words agree are one name: their lengths, first and
// last bytes agree already, so only the bytes between are compared (names are
// short: a loop in place costs less than a call to memcmp).
[[gnu::always_inline]] inline bool visioSameNameOfKey(std::string_view a, std::string_view b) {
    for (std::size_t i = 1; i + 1 < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// One child of an element: an element or a run of text. An element's node
// holds its name's word too, so a walk for a name reads the nodes only.
struct VisioXMLNode {
    const VisioXMLElement* element = nullptr;  // null for text
    std::uint64_t nameKey = 0;                  // the element's visioNameKey; 0 for text
    const VisioXMLNode* next = nullptr;
    std::string text;
    bool isElement() const { return element != nullptr; }
};

// An element's children in document order.
class VisioXMLNodes {
public:
    class iterator {
    public:
        explicit iterator(const VisioXMLNode* node) : node_(node) {}
        const VisioXMLNode& operator*() const { return *node_; }
        const VisioXMLNode* operator->() const { return node_; }
        iterator& operator++() {
            node_ = node_->next;
            return *this;
        }
        bool operator==(const iterator& other) const { return node_ == other.node_; }

    private:
        const VisioXMLNode* node_;
    };
    explicit VisioXMLNodes(const VisioXMLNode* first) : first_(first) {}
    iterator begin() const { return iterator(first_); }
    iterator end() const { return iterator(nullptr); }
    bool empty() const { return first_ == nullptr; }
    const VisioXMLNode& front() const { return *first_; }

private:
    const VisioXMLNode* first_;
};

// An element's child elements in document order, all or those of one name
// (the name is not copied: it must outlast the range).
class VisioXMLElements {
public:
    class iterator {
    public:
        iterator(const VisioXMLNode* node, const VisioXMLElements* range) : node_(node), range_(range) { skip(); }
        const VisioXMLElement* operator*() const { return node_->element; }
        iterator& operator++() {
            node_ = node_->next;
            skip();
            return *this;
        }
        bool operator==(const iterator& other) const { return node_ == other.node_; }

    private:
        void skip();
        const VisioXMLNode* node_;
        const VisioXMLElements* range_;
    };
    VisioXMLElements(const VisioXMLNode* first, std::string_view name, bool named)
        : first_(first), name_(name), key_(named ? visioNameKey(name) : 0), named_(named) {}
    iterator begin() const { return iterator(first_, this); }
    iterator end() const { return iterator(nullptr, this); }
    bool empty() const { return begin() == end(); }

private:
    const VisioXMLNode* first_;
    std::string_view name_;
    std::uint64_t key_;
    bool named_;
};

class VisioXMLElement {
public:
    const std::string& name() const { return name_; }
    std::uint64_t nameKey() const { return nameKey_; }
    // The attributes in document order.
    const ZFXMLAttributes& attributes() const;
    // The value of the attribute, or null when the element has none of that name.
    const std::string* attributeNamed(std::string_view name) const;
    // The value, or `fallback` when the attribute is missing.
    std::string attribute(std::string_view name, std::string_view fallback = {}) const;

    VisioXMLNodes children() const { return VisioXMLNodes(first_); }
    // The text of the element when its one child is a run of text, else null.
    const std::string* onlyText() const {
        return first_ && first_ == last_ && !first_->element ? &first_->text : nullptr;
    }
    // The first child element of that name, or null.
    const VisioXMLElement* firstChildNamed(std::string_view name) const;
    VisioXMLElements childElements() const { return VisioXMLElements(first_, {}, false); }
    VisioXMLElements childElementsNamed(std::string_view name) const { return VisioXMLElements(first_, name, true); }

    // The element, sharing its tree.
    std::shared_ptr<const VisioXMLElement> shared() const;

private:
    friend class VisioXMLTree;
    std::string name_;
    std::uint64_t nameKey_ = 0;  // visioNameKey(name_)
    const char* nameFrom_ = nullptr;  // where name_ was copied from, when that place keeps it; else null
    const ZFXMLAttributes* attributes_ = nullptr;  // null for none
    VisioXMLNode* first_ = nullptr;
    VisioXMLNode* last_ = nullptr;
    VisioXMLTree* tree_ = nullptr;
};

[[gnu::always_inline]] inline void VisioXMLElements::iterator::skip() {
    while (node_ && (!node_->element || (range_->named_ && (node_->nameKey != range_->key_ ||
                                                             !visioSameNameOfKey(node_->element->name(), range_->name_)))))
        node_ = node_->next;
}

// Inline at every call: the records look up several cells in each section,
// a walk of a few nodes each, and a call costs about as much as the walk.
[[gnu::always_inline]] inline const VisioXMLElement* VisioXMLElement::firstChildNamed(std::string_view name) const {
    const std::uint64_t key = visioNameKey(name);
    for (const VisioXMLNode* n = first_; n; n = n->next)
        if (n->nameKey == key && n->element && visioSameNameOfKey(n->element->name_, name)) return n->element;
    return nullptr;
}

// The concatenated text of the element and all its descendants; "" for null.
std::string VisioCharacterData(const VisioXMLElement* element);

class VisioXMLTree : public std::enable_shared_from_this<VisioXMLTree> {
public:
    static std::shared_ptr<VisioXMLTree> make();
    // A new tree with a copy of the element and everything below it.
    static std::shared_ptr<const VisioXMLElement> copyOf(const ZFXMLElement& element);
    static std::shared_ptr<const VisioXMLElement> copyOf(const VisioXMLElement& element);

    // A new element of this tree, in no parent yet.
    VisioXMLElement* newElement(std::string_view name, const ZFXMLAttributes& attributes);
    // The same, taking the attributes' contents: the list is left with
    // what the tree's own list held (to be assigned again). With
    // `nameStaysAtItsAddress` the name's bytes stay where they are, unchanged,
    // for as long as the tree is read into (a parser's dictionary, which
    // holds each name once for the whole parse: the same address is the same
    // name): a slot used again that was given the name from the same place
    // keeps it instead of copying it again.
    VisioXMLElement* newElementTaking(std::string_view name, ZFXMLAttributes& attributes,
                                      bool nameStaysAtItsAddress = false);
    // Appends a child element (made by this tree) or text; text following
    // text joins it into one child.
    void appendChild(VisioXMLElement& parent, const VisioXMLElement& child) {
        VisioXMLNode* node = nodes_.next();
        node->element = &child;
        node->nameKey = child.nameKey_;
        node->text.clear();
        node->next = nullptr;
        if (parent.last_) parent.last_->next = node;
        else parent.first_ = node;
        parent.last_ = node;
    }
    void appendText(VisioXMLElement& parent, std::string_view text) {
        if (parent.last_ && !parent.last_->element) parent.last_->text.append(text);
        else appendTextNode(parent, text);
    }
    // Forgets every element made so far; their storage is used again.
    void clear();
    // Makes the slot hold a cleared tree: its own when no one else shares it, else a new one.
    static VisioXMLTree& reuse(std::shared_ptr<VisioXMLTree>& slot);

    VisioXMLTree(const VisioXMLTree&) = delete;
    VisioXMLTree& operator=(const VisioXMLTree&) = delete;

private:
    VisioXMLTree() = default;
    friend class VisioXMLElement;

    // Objects made in blocks that double up to a limit, used again after clear().
    template <class T>
    class Pool {
    public:
        T* next() {
            if (block_ < blocks_.size() && used_ < sizes_[block_]) return &blocks_[block_][used_++];
            return nextBlock();
        }
        void reset() { block_ = used_ = 0; }

    private:
        T* nextBlock();
        std::vector<std::unique_ptr<T[]>> blocks_;
        std::vector<std::size_t> sizes_;
        std::size_t block_ = 0, used_ = 0;
    };

    void appendTextNode(VisioXMLElement& parent, std::string_view text);
    const VisioXMLElement* copyInto(const VisioXMLElement& from);
    const VisioXMLElement* copyInto(const ZFXMLElement& from);

    Pool<VisioXMLElement> elements_;
    Pool<VisioXMLNode> nodes_;
    Pool<ZFXMLAttributes> attributes_;
};
