/*
 * Reads XML through libxml2's pull reader and turns its nodes into calls on a target, and holds
 * the element tree such calls can build. parseData is the loop: it asks the target how to treat an
 * element, then parses, gathers or skips it, and keeps the names of open elements so that ends and
 * whitespace can be matched to them. libxml2 errors arrive through a callback that stores the
 * first one, which becomes the returned error after the loop. parseElementTree runs this loop with
 * a TreeBuilder as target and hands back its root.
 */
#include "ZorvFoundation/ZFXMLParser.h"

#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <climits>

// ---- elements ----------------------------------------------------------------------------------

ZFXMLElement::ZFXMLElement(std::string name, ZFXMLAttributes attributes)
    : name_(std::move(name)), attributes_(std::move(attributes)) {}

const std::string* ZFXMLElement::attributeNamed(std::string_view name) const {
    for (const auto& [key, value] : attributes_)
        if (key == name) return &value;
    return nullptr;
}

std::string ZFXMLElement::attribute(std::string_view name, std::string_view fallback) const {
    const std::string* value = attributeNamed(name);
    return value ? *value : std::string(fallback);
}

void ZFXMLElement::appendChild(std::shared_ptr<ZFXMLElement> child) {
    if (child) children_.push_back({std::move(child), {}});
}

void ZFXMLElement::appendText(std::string_view text) {
    // Text may come in pieces, for example around a comment: "ab" and then "cd" become one child
    // "abcd".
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
    // Pairs of a source element and its copy whose children are still to be made. Copies are
    // attached to their parent before their own children are handled, so the last-in, first-out
    // order does not alter the child order.
    std::vector<std::pair<const ZFXMLElement*, ZFXMLElement*>> work{{this, root.get()}};
    while (!work.empty()) {
        // Copied out, not referenced, as pop_back and emplace_back would invalidate a reference
        // into work.
        auto [from, to] = work.back();
        work.pop_back();
        for (const auto& child : from->children_) {
            if (!child.isElement()) {
                to->children_.push_back({nullptr, child.text});
                continue;
            }
            auto copy = std::make_shared<ZFXMLElement>(child.element->name_, child.element->attributes_);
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
        // node and next refer into the stack, so the index is advanced before emplace_back, which
        // may move the entries. child lies in the tree and is not affected.
        auto& [node, next] = stack.back();
        if (next >= node->children().size()) {
            stack.pop_back();
            continue;
        }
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

struct FirstError {
    bool set = false;
    int code = 0;
    int line = 0;
    std::string message;
};

void recordError(void* context, const xmlError* error) {
    auto* first = static_cast<FirstError*>(context);
    // Warnings do not fail the parse, and later errors are dropped because they often follow from
    // the first.
    if (!error || first->set || error->level < XML_ERR_ERROR) return;
    first->set = true;
    first->code = error->code;
    first->line = error->line;
    first->message = error->message ? error->message : "";
    // libxml2 ends its messages with a newline, which would break the one-line description.
    while (!first->message.empty() && (first->message.back() == '\n' || first->message.back() == ' '))
        first->message.pop_back();
}

// libxml2 declares the handler's error argument non-const before 2.12.
void recordErrorShim(void* context, xmlErrorPtr error) { recordError(context, error); }

std::string str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }

bool isWhitespaceOnly(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

// Walks the reader over the attributes of the current element and copies them by local name, so a
// prefix is lost: x:id becomes id.
ZFXMLAttributes readAttributes(xmlTextReaderPtr reader) {
    ZFXMLAttributes attributes;
    if (xmlTextReaderHasAttributes(reader) != 1) return attributes;
    while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
        // Namespace declarations are not attributes of the document's model.
        if (xmlTextReaderIsNamespaceDecl(reader) == 1) continue;
        attributes.emplace_back(str(xmlTextReaderConstLocalName(reader)), str(xmlTextReaderConstValue(reader)));
    }
    // Back to the element: parseData may ask for its depth next, and on an attribute the reader
    // would answer one more.
    xmlTextReaderMoveToElement(reader);
    return attributes;
}

struct ReaderCloser {
    void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
};

}  // namespace

ZFXMLParser::ZFXMLParser(ZFXMLWhitespaceBehavior whitespace, ZFXMLParserTarget& target)
    : whitespace_(std::move(whitespace)), target_(target) {}

fnd::Status ZFXMLParser::parseData(std::string_view data) {
    // The reader takes the size as an int, so a larger one would not survive the cast.
    if (data.size() > static_cast<std::size_t>(INT_MAX))
        return fnd::Error(ZFXMLParserErrorDomain, XML_ERR_NO_MEMORY, "line 0: document too large");
    // No DTD loading, no entity substitution, no network; the default limits
    // (no XML_PARSE_HUGE) stay on.
    const int options = XML_PARSE_NONET | XML_PARSE_NOCDATA;
    std::unique_ptr<xmlTextReader, ReaderCloser> reader(
        xmlReaderForMemory(data.data(), static_cast<int>(data.size()), nullptr, nullptr, options));
    if (!reader) return fnd::Error(ZFXMLParserErrorDomain, XML_ERR_NO_MEMORY, "line 0: the XML reader could not start");
    FirstError first;
    xmlTextReaderSetStructuredErrorHandler(reader.get(), recordErrorShim, &first);

    std::vector<std::string> open;  // names of the open, parsed elements
    int rc = xmlTextReaderRead(reader.get());
    while (rc == 1) {
        xmlTextReaderPtr r = reader.get();
        const int type = xmlTextReaderNodeType(r);
        // Set when the reader already stands on a node not handled yet, so the read at the end of
        // the loop must be left out.
        bool advanced = false;
        switch (type) {
            case XML_READER_TYPE_ELEMENT: {
                std::string name = str(xmlTextReaderConstLocalName(r));
                const bool empty = xmlTextReaderIsEmptyElement(r) == 1;
                ZFXMLAttributes attributes = readAttributes(r);
                const ZFXMLElementBehavior behavior = target_.behaviorForElement(name, attributes);
                if (behavior == ZFXMLElementBehavior::Skip) {
                    if (!empty) {
                        // This jumps over the whole subtree and lands on the node after it; one
                        // more read would lose that node. An empty element has no subtree, so the
                        // ordinary read is enough.
                        rc = xmlTextReaderNext(r);
                        advanced = true;
                    }
                    break;
                }
                target_.startElement(name, attributes);
                if (behavior == ZFXMLElementBehavior::Unparsed) {
                    std::string contents;
                    if (!empty) {
                        // The depth tells the element's own end tag from those of nested elements,
                        // even ones with the same name. If p holds the text a and then b with c
                        // inside, contents becomes "ac".
                        const int depth = xmlTextReaderDepth(r);
                        while ((rc = xmlTextReaderRead(r)) == 1) {
                            const int t = xmlTextReaderNodeType(r);
                            // The reader stays on the end tag and the read at the end of the loop
                            // moves past it, so the END_ELEMENT case does not see it; that case
                            // would pop a name this element never pushed.
                            if (t == XML_READER_TYPE_END_ELEMENT && xmlTextReaderDepth(r) == depth) break;
                            if (t == XML_READER_TYPE_TEXT || t == XML_READER_TYPE_CDATA ||
                                t == XML_READER_TYPE_WHITESPACE || t == XML_READER_TYPE_SIGNIFICANT_WHITESPACE)
                                contents += str(xmlTextReaderConstValue(r));
                        }
                        if (rc != 1) break;  // the fault ends the parse below
                    }
                    target_.endUnparsedElement(name, contents);
                    break;
                }
                // The reader reports no end node for an empty element, so its end is announced
                // here and its name is not pushed.
                if (empty)
                    target_.endElement(name);
                else
                    open.push_back(std::move(name));
                break;
            }
            case XML_READER_TYPE_END_ELEMENT:
                if (!open.empty()) {
                    std::string name = std::move(open.back());
                    open.pop_back();
                    target_.endElement(name);
                }
                break;
            case XML_READER_TYPE_TEXT:
            case XML_READER_TYPE_CDATA:
            case XML_READER_TYPE_WHITESPACE:
            case XML_READER_TYPE_SIGNIFICANT_WHITESPACE: {
                if (open.empty()) break;
                const xmlChar* value = xmlTextReaderConstValue(r);
                // The view is valid only until the reader moves on; a target that keeps the text
                // must copy it.
                std::string_view text = value ? reinterpret_cast<const char*>(value) : "";
                // Text with some other character goes out whole, with the blanks around it; the
                // whitespace behaviour decides only over runs of nothing but blanks.
                if (!isWhitespaceOnly(text))
                    target_.addString(text);
                else if (whitespace_.behaviorForElementName(open.back()) == ZFXMLWhitespaceBehavior::Keep)
                    target_.addWhitespace(text);
                break;
            }
            default:
                break;  // comments, processing instructions, entity references, the DTD
        }
        // A break inside the switch leaves only the switch, so a failed read or the end of input
        // met there is caught here.
        if (rc != 1) break;
        if (!advanced) rc = xmlTextReaderRead(r);
    }
    // A recorded error fails the parse even when the reader got to the end. Without one, code and
    // line stay 0 and a general message is used.
    if (rc < 0 || first.set) {
        if (!first.set) first.message = "the document is not well-formed";
        return fnd::Error(ZFXMLParserErrorDomain, first.code,
                          "line " + std::to_string(first.line) + ": " + first.message);
    }
    return {};
}

namespace {

// Builds the element tree of a whole document.
class TreeBuilder final : public ZFXMLParserTarget {
public:
    // The new element is owned by its parent, or by root_ if it is the first; stack_ holds plain
    // pointers, so the element must be linked in before the local shared_ptr goes away.
    void startElement(const std::string& name, const ZFXMLAttributes& attributes) override {
        auto element = std::make_shared<ZFXMLElement>(name, attributes);
        if (stack_.empty()) {
            if (!root_) root_ = element;
        } else {
            stack_.back()->appendChild(element);
        }
        stack_.push_back(element.get());
    }
    void endElement(const std::string&) override {
        if (!stack_.empty()) stack_.pop_back();
    }
    void addString(std::string_view text) override {
        if (!stack_.empty()) stack_.back()->appendText(text);
    }
    // parseData drops unwanted whitespace before this call, so what arrives is kept as ordinary
    // text.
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
    // On failure the partly built tree goes away with builder.
    if (fnd::Status status = parser.parseData(data); !status) return status.error();
    if (!builder.root_) return fnd::Error(ZFXMLParserErrorDomain, XML_ERR_DOCUMENT_EMPTY, "line 0: the document is empty");
    return builder.root_;
}
