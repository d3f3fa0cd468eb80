/*
 * Turns XML text into calls on a target, or into an element tree. parseData runs one SAXParse,
 * which libxml2 drives through the reader base class; it joins pieces of text into runs and keeps
 * the names of the open elements. The target's answer for each element it is asked about selects
 * parsing, unparsed delivery or skipping, and two depth counters, at most one of them above zero,
 * remember the last two. parseElementTree takes the same path with TreeBuilder as the target.
 * Copying a tree and collecting its text use explicit stacks instead of recursion.
 */
#include "ZorvFoundation/ZFXMLParser.h"

#include "ZorvFoundation/ZFXMLSAXReading.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstring>

// ---- elements ----------------------------------------------------------------------------------

ZFXMLElement::ZFXMLElement(std::string name, ZFXMLAttributes attributes)
    : name_(std::move(name)), attributes_(std::move(attributes)) {}

// Searches in document order, so the first of two equal names wins. The pointer leads into this
// element's own list and must not outlive the element.
const std::string* ZFXMLElement::attributeNamed(std::string_view name) const {
    for (const auto& [key, value] : attributes_)
        if (key == name) return &value;
    return nullptr;
}

// An attribute that is present but empty gives "", not the fallback.
std::string ZFXMLElement::attribute(std::string_view name, std::string_view fallback) const {
    const std::string* value = attributeNamed(name);
    return value ? *value : std::string(fallback);
}

// A null child is ignored: a node with a null element would read as text.
void ZFXMLElement::appendChild(std::shared_ptr<ZFXMLElement> child) {
    if (child) children_.push_back({std::move(child), {}});
}

// "ab" followed by "cd" leaves one child "abcd"; after an element child, a new text child starts.
void ZFXMLElement::appendText(std::string_view text) {
    if (!children_.empty() && !children_.back().isElement()) {
        children_.back().text.append(text);
        return;
    }
    children_.push_back({nullptr, std::string(text)});
}

const ZFXMLElement* ZFXMLElement::firstChildNamed(std::string_view name) const {
    for (const auto& child : children_)
        if (child.isElement() && child.element->name() == name) return child.element.get();
    return nullptr;
}

// The pointers are borrowed: they stay valid while the tree holds the elements.
std::vector<const ZFXMLElement*> ZFXMLElement::childElements() const {
    std::vector<const ZFXMLElement*> out;
    for (const auto& child : children_)
        if (child.isElement()) out.push_back(child.element.get());
    return out;
}

std::vector<const ZFXMLElement*> ZFXMLElement::childElementsNamed(std::string_view name) const {
    std::vector<const ZFXMLElement*> out;
    for (const auto& child : children_)
        if (child.isElement() && child.element->name() == name) out.push_back(child.element.get());
    return out;
}

std::shared_ptr<ZFXMLElement> ZFXMLElement::deepCopy() const {
    // Iterative, so a deep tree cannot exhaust the stack.
    auto root = std::make_shared<ZFXMLElement>(name_, attributes_);
    // Each pair is a source element and its copy, whose children are still to be filled in. Pairs
    // are taken last first, but child order holds because one pass appends all children of an
    // element.
    std::vector<std::pair<const ZFXMLElement*, ZFXMLElement*>> work{{this, root.get()}};
    while (!work.empty()) {
        auto [from, to] = work.back();
        work.pop_back();
        for (const auto& child : from->children_) {
            if (!child.isElement()) {
                to->children_.push_back({nullptr, child.text});
                continue;
            }
            auto copy = std::make_shared<ZFXMLElement>(child.element->name_, child.element->attributes_);
            // The copy joins the tree before it is filled, so the tree owns it while the work list
            // keeps a bare pointer.
            to->children_.push_back({copy, {}});
            work.emplace_back(child.element.get(), copy.get());
        }
    }
    return root;
}

std::string ZFCharacterDataFromElement(const ZFXMLElement* element) {
    std::string out;
    if (!element) return out;
    // Depth first, in document order, without recursion.
    std::vector<std::pair<const ZFXMLElement*, std::size_t>> stack{{element, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next >= node->children().size()) {
            stack.pop_back();
            continue;
        }
        // The index must advance before emplace_back, which may move the stack's storage and leave
        // node and next dangling. The child itself lives in the tree and is unaffected. For
        // <a>x<b>y</b>z</a> the result is "xyz".
        const ZFXMLNode& child = node->children()[next++];
        if (child.isElement())
            stack.emplace_back(child.element.get(), 0);
        else
            out += child.text;
    }
    return out;
}

ZFXMLWhitespaceBehavior::Behavior ZFXMLWhitespaceBehavior::behaviorForElementName(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? default_ : it->second;
}

// ---- target defaults ----------------------------------------------------------------------------

ZFXMLParserTarget::~ZFXMLParserTarget() = default;
ZFXMLElementBehavior ZFXMLParserTarget::behaviorForElement(const std::string&, const ZFXMLAttributes&) {
    return ZFXMLElementBehavior::Parse;
}
void ZFXMLParserTarget::startElement(const std::string&, const ZFXMLAttributes&) {}
void ZFXMLParserTarget::endElement(const std::string&) {}
void ZFXMLParserTarget::addString(std::string_view) {}
void ZFXMLParserTarget::addWhitespace(std::string_view) {}
void ZFXMLParserTarget::endUnparsedElement(const std::string&, std::string_view) {}

// ---- the parser -----------------------------------------------------------------------------------

namespace {

std::string str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }

// Tests for XML's four white space characters; a no-break space counts as text, and empty text as
// white space.
bool isWhitespaceOnly(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

// One parse: libxml2's SAX2 parser calls in, and the target hears of
// elements and of whole runs of text (text is gathered until the next
// element, end, comment, processing instruction or entity reference, as a
// tree would hold it).
class SAXParse final : public ZFXMLSAXReader<SAXParse> {
public:
    SAXParse(const ZFXMLWhitespaceBehavior& whitespace, ZFXMLParserTarget& target)
        : whitespace_(whitespace), target_(target) {}

    fnd::Status run(std::string_view data) { return parse(data); }

private:
    friend class ZFXMLSAXReader<SAXParse>;

    void start(const xmlChar* localname, int nbAttributes, const xmlChar** attributes) {
        // Inside a skipped element tags are merely counted, so that its own end tag can be told
        // from those nested in it.
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return;
        }
        if (unparsedDepth_ > 0) {
            ++unparsedDepth_;
            return;
        }
        // Text gathered so far belongs to the parent and has to reach the target before it hears
        // of this element.
        breakText();
        std::string name = str(localname);
        // Attributes come as (localname, prefix, URI, value, end) quintuples;
        // namespace declarations come apart from them.
        ZFXMLAttributes list;
        list.reserve(static_cast<std::size_t>(nbAttributes > 0 ? nbAttributes : 0));
        for (int i = 0; i < nbAttributes; ++i) {
            // The second attribute starts at index 5, the third at 10. The value has no
            // terminating null, hence both its begin and end pointers are passed on.
            const xmlChar** a = attributes + 5 * i;
            std::string value;
            attributeValue(reinterpret_cast<const char*>(a[3]), reinterpret_cast<const char*>(a[4]), value);
            list.emplace_back(str(a[0]), std::move(value));
        }
        const ZFXMLElementBehavior behavior = target_.behaviorForElement(name, list);
        if (behavior == ZFXMLElementBehavior::Skip) {
            // The count starts at 1 for the element itself, and its name is not pushed on open_.
            // <s><t/></s> runs 1, 2, 1, 0, and no endElement follows.
            skipDepth_ = 1;
            return;
        }
        target_.startElement(name, list);
        if (behavior == ZFXMLElementBehavior::Unparsed) {
            unparsedDepth_ = 1;
            unparsedName_ = std::move(name);
            contents_.clear();
            return;
        }
        open_.push_back(std::move(name));
    }
    void end() {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return;
        }
        if (unparsedDepth_ > 0) {
            // Nested tags leave no trace in the contents: <u>a<b>c</b>d</u> ends in a single call
            // with "acd".
            if (--unparsedDepth_ == 0) target_.endUnparsedElement(unparsedName_, contents_);
            return;
        }
        // Must come before the pop, because breakText looks up the whitespace behaviour of the
        // innermost open element.
        breakText();
        if (open_.empty()) return;
        std::string name = std::move(open_.back());
        open_.pop_back();
        target_.endElement(name);
    }
    void characters(const char* s, std::size_t n) {
        if (skipDepth_ > 0) return;
        if (unparsedDepth_ > 0) {
            contents_.append(s, n);
            return;
        }
        // libxml2 may deliver one run in several pieces, so they are collected here. Gathering
        // nothing while no element is open also guarantees breakText a name in open_.back().
        if (!open_.empty()) text_.append(s, n);
    }
    void breakText() {
        if (text_.empty() || skipDepth_ > 0 || unparsedDepth_ > 0) return;
        // A run with any other character goes out whole, so " a " keeps its spaces. A run of white
        // space alone is passed on under Keep and otherwise just cleared.
        if (!isWhitespaceOnly(text_))
            target_.addString(text_);
        else if (whitespace_.behaviorForElementName(open_.back()) == ZFXMLWhitespaceBehavior::Keep)
            target_.addWhitespace(text_);
        text_.clear();
    }

    const ZFXMLWhitespaceBehavior& whitespace_;
    // Held by reference, like the whitespace rules: both must outlive the parse.
    ZFXMLParserTarget& target_;
    std::vector<std::string> open_;  // names of the open, parsed elements
    int skipDepth_ = 0;              // inside a skipped element: elements open in it
    int unparsedDepth_ = 0;          // inside an element delivered unparsed: the same
    std::string unparsedName_, contents_;
    std::string text_;  // the run of text under way
};

}  // namespace

ZFXMLParser::ZFXMLParser(ZFXMLWhitespaceBehavior whitespace, ZFXMLParserTarget& target)
    : whitespace_(std::move(whitespace)), target_(target) {}

// Each call gets a fresh SAXParse, so no depth, open name or text carries over from an earlier
// input, even one that failed. What the target has gathered is its own to reset.
fnd::Status ZFXMLParser::parseData(std::string_view data) {
    SAXParse parse(whitespace_, target_);
    return parse.run(data);
}

namespace {

// Builds the element tree of a whole document.
class TreeBuilder final : public ZFXMLParserTarget {
public:
    void startElement(const std::string& name, const ZFXMLAttributes& attributes) override {
        auto element = std::make_shared<ZFXMLElement>(name, attributes);
        if (stack_.empty()) {
            if (!root_) root_ = element;
        } else {
            stack_.back()->appendChild(element);
        }
        // Bare pointers are enough here, since root_ owns the first element and each parent owns
        // its children.
        stack_.push_back(element.get());
    }
    void endElement(const std::string&) override {
        if (!stack_.empty()) stack_.pop_back();
    }
    void addString(std::string_view text) override {
        if (!stack_.empty()) stack_.back()->appendText(text);
    }
    // SAXParse has already applied the whitespace behaviour, so what arrives here is to be kept.
    void addWhitespace(std::string_view text) override { addString(text); }
    void endUnparsedElement(const std::string& name, std::string_view contents) override {
        addString(contents);
        endElement(name);
    }
    std::shared_ptr<ZFXMLElement> root_;

private:
    std::vector<ZFXMLElement*> stack_;
};

}  // namespace

fnd::Result<std::shared_ptr<ZFXMLElement>> ZFXMLParser::parseElementTree(std::string_view data,
                                                                          ZFXMLWhitespaceBehavior whitespace) {
    TreeBuilder builder;
    ZFXMLParser parser(std::move(whitespace), builder);
    // On an error the partly built tree goes away with the builder and the caller gets no root.
    if (fnd::Status status = parser.parseData(data); !status) return status.error();
    if (!builder.root_) return fnd::Error(ZFXMLParserErrorDomain, XML_ERR_DOCUMENT_EMPTY, "line 0: the document is empty");
    return builder.root_;
}
