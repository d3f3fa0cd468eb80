#include "ZorvFoundation/ZFXMLParser.h"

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
    if (!error || first->set || error->level < XML_ERR_ERROR) return;
    first->set = true;
    first->code = error->code;
    first->line = error->line;
    first->message = error->message ? error->message : "";
    while (!first->message.empty() && (first->message.back() == '\n' || first->message.back() == ' '))
        first->message.pop_back();
}


std::string str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }

bool isWhitespaceOnly(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

// One parse: libxml2's SAX2 parser calls in, and the target hears of
// elements and of whole runs of text (text is gathered until the next
// element, end, comment, processing instruction or entity reference, as a
// tree would hold it).
class SAXParse {
public:
    SAXParse(const ZFXMLWhitespaceBehavior& whitespace, ZFXMLParserTarget& target)
        : whitespace_(whitespace), target_(target) {}

    fnd::Status run(std::string_view data);

private:
    // Callbacks for the document itself; the parser also runs them on a
    // context of its own while it checks a declared entity's content, which
    // is never delivered (entities other than the predefined ones are not
    // substituted).
    static SAXParse* self(void* ctx) {
        auto* c = static_cast<xmlParserCtxtPtr>(ctx);
        auto* me = c ? static_cast<SAXParse*>(c->_private) : nullptr;
        return me && me->ctxt_ == c ? me : nullptr;
    }
    // Attributes a DTD gives by default come last; the document's model has
    // only those written.
    static void onStart(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**,
                        int nbAttributes, int nbDefaulted, const xmlChar** attributes) {
        if (SAXParse* me = self(ctx)) me->start(localname, nbAttributes - nbDefaulted, attributes);
    }
    static void onEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        if (SAXParse* me = self(ctx)) me->end();
    }
    static void onCharacters(void* ctx, const xmlChar* ch, int len) {
        if (SAXParse* me = self(ctx)) me->characters(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
    }
    static void onBreak(void* ctx, const xmlChar*) {
        if (SAXParse* me = self(ctx)) me->breakText();
    }
    static void onInstruction(void* ctx, const xmlChar*, const xmlChar*) { onBreak(ctx, nullptr); }
    static xmlParserInputPtr onResolveEntity(void*, const xmlChar*, const xmlChar*) { return nullptr; }
    static void onError(void* ctx, xmlErrorPtr error) {
        auto* c = static_cast<xmlParserCtxtPtr>(ctx);
        auto* me = c ? static_cast<SAXParse*>(c->_private) : nullptr;
        if (me) recordError(&me->first_, error);
    }

    void start(const xmlChar* localname, int nbAttributes, const xmlChar** attributes) {
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return;
        }
        if (unparsedDepth_ > 0) {
            ++unparsedDepth_;
            return;
        }
        breakText();
        std::string name = str(localname);
        // Attributes come as (localname, prefix, URI, value, end) quintuples;
        // namespace declarations come apart from them.
        ZFXMLAttributes list;
        list.reserve(static_cast<std::size_t>(nbAttributes));
        for (int i = 0; i < nbAttributes; ++i) {
            const xmlChar** a = attributes + 5 * i;
            list.emplace_back(str(a[0]), attributeValue(reinterpret_cast<const char*>(a[3]),
                                                        reinterpret_cast<const char*>(a[4])));
        }
        const ZFXMLElementBehavior behavior = target_.behaviorForElement(name, list);
        if (behavior == ZFXMLElementBehavior::Skip) {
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
    // Without substitution the parser leaves "&#38;" for an ampersand and
    // "&name;" for a declared entity in attribute values; a tree's reading
    // of the value has the ampersand and the entity's own text, which the
    // document's size bounds (beyond it, references read as nothing).
    std::string attributeValue(const char* begin, const char* end) {
        std::string_view raw(begin, static_cast<std::size_t>(end - begin));
        if (raw.find('&') == std::string_view::npos) return std::string(raw);
        std::string out;
        std::size_t i = 0;
        while (i < raw.size()) {
            const std::size_t amp = raw.find('&', i);
            const std::size_t semi = amp == std::string_view::npos ? amp : raw.find(';', amp);
            if (semi == std::string_view::npos) {
                out.append(raw.substr(i));
                break;
            }
            out.append(raw.substr(i, amp - i));
            const std::string name(raw.substr(amp + 1, semi - amp - 1));
            if (name == "#38") {
                out += '&';
            } else if (xmlEntityPtr e = ctxt_->myDoc ? xmlGetDocEntity(ctxt_->myDoc, reinterpret_cast<const xmlChar*>(name.c_str())) : nullptr;
                       e && e->etype == XML_INTERNAL_GENERAL_ENTITY && e->content) {
                const std::string_view content(reinterpret_cast<const char*>(e->content));
                if (content.size() <= entityBudget_) {
                    entityBudget_ -= content.size();
                    out.append(content);
                }
            }
            i = semi + 1;
        }
        return out;
    }
    void end() {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return;
        }
        if (unparsedDepth_ > 0) {
            if (--unparsedDepth_ == 0) target_.endUnparsedElement(unparsedName_, contents_);
            return;
        }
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
        if (!open_.empty()) text_.append(s, n);
    }
    void breakText() {
        if (text_.empty() || skipDepth_ > 0 || unparsedDepth_ > 0) return;
        if (!isWhitespaceOnly(text_))
            target_.addString(text_);
        else if (whitespace_.behaviorForElementName(open_.back()) == ZFXMLWhitespaceBehavior::Keep)
            target_.addWhitespace(text_);
        text_.clear();
    }

    const ZFXMLWhitespaceBehavior& whitespace_;
    ZFXMLParserTarget& target_;
    xmlParserCtxtPtr ctxt_ = nullptr;
    FirstError first_;
    std::vector<std::string> open_;  // names of the open, parsed elements
    int skipDepth_ = 0;              // inside a skipped element: elements open in it
    int unparsedDepth_ = 0;          // inside an element delivered unparsed: the same
    std::string unparsedName_, contents_;
    std::string text_;  // the run of text under way
    std::size_t entityBudget_ = 0;  // entity text attribute values may still take
};

fnd::Status SAXParse::run(std::string_view data) {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    xmlSAXVersion(&sax, 2);  // keeps the handlers that record the document's own entity declarations
    sax.startElementNs = &SAXParse::onStart;
    sax.endElementNs = &SAXParse::onEnd;
    sax.characters = &SAXParse::onCharacters;
    sax.ignorableWhitespace = &SAXParse::onCharacters;
    sax.cdataBlock = &SAXParse::onCharacters;
    sax.reference = &SAXParse::onBreak;
    sax.comment = &SAXParse::onBreak;
    sax.processingInstruction = &SAXParse::onInstruction;
    sax.resolveEntity = &SAXParse::onResolveEntity;
    sax.externalSubset = nullptr;
    sax.warning = nullptr;
    sax.error = nullptr;
    sax.fatalError = nullptr;
    sax.serror = &SAXParse::onError;
    entityBudget_ = data.size();
    ctxt_ = xmlCreateMemoryParserCtxt(data.data(), static_cast<int>(data.size()));
    if (!ctxt_) {
        if (data.empty()) return fnd::Error(ZFXMLParserErrorDomain, XML_ERR_DOCUMENT_EMPTY, "line 1: the document is empty");
        return fnd::Error(ZFXMLParserErrorDomain, XML_ERR_NO_MEMORY, "line 0: the XML parser could not start");
    }
    std::memcpy(ctxt_->sax, &sax, sizeof sax);
    ctxt_->_private = this;
    ctxt_->userData = ctxt_;
    // No DTD loading, no entity substitution, no network; the default limits
    // (no XML_PARSE_HUGE) stay on.
    xmlCtxtUseOptions(ctxt_, XML_PARSE_NONET | XML_PARSE_NOCDATA);
    xmlParseDocument(ctxt_);
    const bool wellFormed = ctxt_->wellFormed != 0;
    if (ctxt_->myDoc) xmlFreeDoc(ctxt_->myDoc);
    ctxt_->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt_);
    ctxt_ = nullptr;
    if (!wellFormed || first_.set) {
        if (!first_.set) first_.message = "the document is not well-formed";
        return fnd::Error(ZFXMLParserErrorDomain, first_.code,
                          "line " + std::to_string(first_.line) + ": " + first_.message);
    }
    return {};
}

}  // namespace

ZFXMLParser::ZFXMLParser(ZFXMLWhitespaceBehavior whitespace, ZFXMLParserTarget& target)
    : whitespace_(std::move(whitespace)), target_(target) {}

fnd::Status ZFXMLParser::parseData(std::string_view data) {
    if (data.size() > static_cast<std::size_t>(INT_MAX))
        return fnd::Error(ZFXMLParserErrorDomain, XML_ERR_NO_MEMORY, "line 0: document too large");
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
        stack_.push_back(element.get());
    }
    void endElement(const std::string&) override {
        if (!stack_.empty()) stack_.pop_back();
    }
    void addString(std::string_view text) override {
        if (!stack_.empty()) stack_.back()->appendText(text);
    }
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
    if (fnd::Status status = parser.parseData(data); !status) return status.error();
    if (!builder.root_) return fnd::Error(ZFXMLParserErrorDomain, XML_ERR_DOCUMENT_EMPTY, "line 0: the document is empty");
    return builder.root_;
}
