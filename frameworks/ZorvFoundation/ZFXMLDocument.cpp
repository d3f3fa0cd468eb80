/*
 * Builds an XML tree in libxml2 and writes it out, and gives a cursor over trees that ZFXMLParser
 * has read. The writing calls act on the innermost open element, kept at the back of a stack whose
 * bottom entry is the root. Output is made by indenting a copy of the tree, serialising it, then
 * swapping placeholders for the raw attribute values. The cursor keeps its own stack, with a child
 * position per level, so a walk can resume in a parent after a child is closed.
 */
#include "ZorvFoundation/ZFXMLDocument.h"

#include "ZorvFoundation/ZFXMLParser.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>

namespace {

// The pointer reaches into s, so s must outlive its use; a temporary made in a call's arguments
// lasts until that full expression ends.
const xmlChar* x(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// Whether any ancestor-or-self keeps its white space.
bool keepsWhitespace(xmlNodePtr node, const std::set<std::string>& names) {
    // The climb ends at the document node, the root's parent, as its type is not element.
    for (; node && node->type == XML_ELEMENT_NODE; node = node->parent)
        if (names.count(reinterpret_cast<const char*>(node->name))) return true;
    return false;
}

// Indentation text nodes, added everywhere but inside elements that keep
// their white space or hold text of their own (mixed content).
void indent(xmlDocPtr doc, xmlNodePtr element, int level, const std::set<std::string>& names) {
    if (keepsWhitespace(element, names)) return;
    bool hasText = false, hasElements = false;
    for (xmlNodePtr c = element->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE) hasText = true;
        if (c->type == XML_ELEMENT_NODE) hasElements = true;
    }
    // Line breaks would become part of mixed content, and an element without child elements stays
    // on one line.
    if (hasText || !hasElements) return;
    std::string inner(1, '\n'), outer(1, '\n');
    // For the root, at level 0, a child goes after a newline and two spaces, and the closing tag
    // after a newline alone.
    inner.append(static_cast<std::size_t>(level + 1) * 2, ' ');
    outer.append(static_cast<std::size_t>(level) * 2, ' ');
    for (xmlNodePtr c = element->children; c;) {
        xmlNodePtr next = c->next;
        if (c->type == XML_ELEMENT_NODE) indent(doc, c, level + 1, names);
        xmlAddPrevSibling(c, xmlNewDocText(doc, x(inner)));
        c = next;
    }
    xmlAddChild(element, xmlNewDocText(doc, x(outer)));
}

}  // namespace

struct ZFXMLDocument::Impl {
    xmlDocPtr doc = nullptr;
    // The nodes belong to doc; these pointers only mark the path from the root to the innermost
    // open element.
    std::vector<xmlNodePtr> open;
};

ZFXMLDocument::ZFXMLDocument(const std::string& rootName, const std::string& dtdPublicID,
                             const std::string& dtdSystemID)
    : d_(std::make_unique<Impl>()) {
    d_->doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (!dtdPublicID.empty() || !dtdSystemID.empty())
        xmlCreateIntSubset(d_->doc, x(rootName), dtdPublicID.empty() ? nullptr : x(dtdPublicID),
                           dtdSystemID.empty() ? nullptr : x(dtdSystemID));
    xmlNodePtr root = xmlNewDocNode(d_->doc, nullptr, x(rootName), nullptr);
    xmlDocSetRootElement(d_->doc, root);
    // popElement leaves this entry in place, so back() has an element in the other methods.
    d_->open.push_back(root);
}

ZFXMLDocument::~ZFXMLDocument() {
    if (d_->doc) xmlFreeDoc(d_->doc);
}

std::size_t ZFXMLDocument::depth() const { return d_->open.size(); }

void ZFXMLDocument::pushElement(std::string_view name, const Attributes& attributes) {
    xmlNodePtr node = xmlNewDocNode(d_->doc, nullptr, x(std::string(name)), nullptr);
    xmlAddChild(d_->open.back(), node);
    d_->open.push_back(node);
    for (const auto& [key, value] : attributes) setAttribute(key, value);
}

void ZFXMLDocument::popElement() {
    // The root stays open.
    if (d_->open.size() > 1) d_->open.pop_back();
}

void ZFXMLDocument::setAttribute(std::string_view name, std::string_view value) {
    xmlSetProp(d_->open.back(), x(std::string(name)), x(std::string(value)));
}

void ZFXMLDocument::setRawAttribute(std::string_view name, std::string_view escapedValue) {
    // A placeholder of plain characters stands in until the text is written.
    raw_.emplace_back(escapedValue);
    // The first raw value gets @@ZFRAW0@@; the number is its index in raw_, which xmlData uses to
    // find it again.
    setAttribute(name, "@@ZFRAW" + std::to_string(raw_.size() - 1) + "@@");
}

void ZFXMLDocument::appendString(std::string_view text) {
    // An empty text node would still count as text in indent and stop the element's children from
    // being indented.
    if (text.empty()) return;
    xmlAddChild(d_->open.back(), xmlNewDocTextLen(d_->doc, reinterpret_cast<const xmlChar*>(text.data()),
                                                  static_cast<int>(text.size())));
}

void ZFXMLDocument::appendElement(std::string_view name, const Attributes& attributes) {
    pushElement(name, attributes);
    popElement();
}

void ZFXMLDocument::appendElement(std::string_view name, std::string_view text, const Attributes& attributes) {
    pushElement(name, attributes);
    appendString(text);
    popElement();
}

std::string ZFXMLDocument::numberString(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

void ZFXMLDocument::appendElementInteger(std::string_view name, long long value) {
    appendElement(name, std::to_string(value));
}
void ZFXMLDocument::appendElementFloat(std::string_view name, float value) {
    appendElement(name, numberString(static_cast<double>(value)));
}
void ZFXMLDocument::appendElementDouble(std::string_view name, double value) { appendElement(name, numberString(value)); }

fnd::Result<fnd::Bytes> ZFXMLDocument::xmlData() const {
    // Indent a copy, so the document itself keeps its content as built.
    xmlDocPtr copy = xmlCopyDoc(d_->doc, 1);
    if (!copy) return fnd::Error(fnd::PlatformErrorDomain, 1, "The XML document could not be copied.");
    indent(copy, xmlDocGetRootElement(copy), 0, preserving_);
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(copy, &text, &size, "UTF-8");
    xmlFreeDoc(copy);
    if (!text) return fnd::Error(fnd::PlatformErrorDomain, 2, "The XML document could not be written.");
    std::string written(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
    xmlFree(text);
    // Replacing after serialisation keeps libxml2 from escaping the values again. The search goes
    // on behind the inserted text, so a value that contains its own token cannot loop forever.
    for (std::size_t i = raw_.size(); i-- > 0;) {
        const std::string token = "@@ZFRAW" + std::to_string(i) + "@@";
        for (auto at = written.find(token); at != std::string::npos; at = written.find(token, at + raw_[i].size()))
            written.replace(at, token.size(), raw_[i]);
    }
    return fnd::Bytes(written.begin(), written.end());
}

// ---- reading -----------------------------------------------------------------------------

fnd::Result<std::shared_ptr<const ZFXMLElement>> ZFXMLDocument::documentWithData(
    std::string_view data, const ZFXMLWhitespaceBehavior& whitespace) {
    auto tree = ZFXMLParser::parseElementTree(data, whitespace);
    if (!tree) return tree.error();
    if (!*tree) return fnd::Error(ZFXMLParserErrorDomain, 1, "The data holds no element.");
    return std::shared_ptr<const ZFXMLElement>(std::move(*tree));
}

ZFXMLCursor::ZFXMLCursor(std::shared_ptr<const ZFXMLElement> element) : root_(std::move(element)) {
    // A null element is replaced by a shared childless one, so currentElement has something to
    // refer to.
    static const ZFXMLElement empty("");
    stack_.push_back({root_ ? root_.get() : &empty});
}

const ZFXMLNode* ZFXMLCursor::nextChild() {
    Level& level = stack_.back();
    const auto& children = level.element->children();
    // last_ points into the tree's child vector, so the tree must not change during the walk.
    last_ = level.next < children.size() ? &children[level.next++] : nullptr;
    return last_;
}

bool ZFXMLCursor::openElement() {
    if (!last_ || !last_->isElement()) return false;
    stack_.push_back({last_->element.get()});
    // Cleared because the new level has met no child yet; openElement fails until nextChild is
    // called.
    last_ = nullptr;
    return true;
}

bool ZFXMLCursor::closeElement() {
    if (stack_.size() <= 1) return false;
    stack_.pop_back();
    // The parent's position already lies behind the closed element, so nextChild goes on with its
    // following sibling.
    last_ = nullptr;
    return true;
}

const std::string* ZFXMLCursor::attributeNamed(std::string_view name) const {
    return currentElement().attributeNamed(name);
}
