#include "VisioXMLReader.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

VisioXMLReaderTarget::~VisioXMLReaderTarget() = default;

namespace {

struct FirstError {
    bool set = false;
    int code = 0;
    int line = 0;
    std::string message;
};

void recordError(FirstError& first, const xmlError* error) {
    if (!error || first.set || error->level < XML_ERR_ERROR) return;
    first.set = true;
    first.code = error->code;
    first.line = error->line;
    first.message = error->message ? error->message : "";
    while (!first.message.empty() && (first.message.back() == '\n' || first.message.back() == ' '))
        first.message.pop_back();
}

bool isWhitespaceOnly(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

std::string_view viewOf(const xmlChar* s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// One read: text is gathered until the next element, end, comment,
// processing instruction or entity reference, as a tree would hold it.
class Read {
public:
    explicit Read(VisioXMLReaderTarget& target) : target_(target) {}

    fnd::Status run(std::string_view data);

private:
    // The parser also calls back on a context of its own while it checks a
    // declared entity's content, which is never delivered.
    static Read* self(void* ctx) {
        auto* c = static_cast<xmlParserCtxtPtr>(ctx);
        auto* me = c ? static_cast<Read*>(c->_private) : nullptr;
        return me && me->ctxt_ == c ? me : nullptr;
    }
    // Attributes a DTD gives by default come last and are left out.
    static void onStart(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**,
                        int nbAttributes, int nbDefaulted, const xmlChar** attributes) {
        if (Read* me = self(ctx)) me->start(localname, nbAttributes - nbDefaulted, attributes);
    }
    static void onEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        if (Read* me = self(ctx)) me->end();
    }
    static void onCharacters(void* ctx, const xmlChar* ch, int len) {
        if (Read* me = self(ctx)) me->characters(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
    }
    static void onBreak(void* ctx, const xmlChar*) {
        if (Read* me = self(ctx)) me->breakText();
    }
    static void onInstruction(void* ctx, const xmlChar*, const xmlChar*) { onBreak(ctx, nullptr); }
    static xmlParserInputPtr onResolveEntity(void*, const xmlChar*, const xmlChar*) { return nullptr; }
    static void onError(void* ctx, xmlErrorPtr error) {
        auto* c = static_cast<xmlParserCtxtPtr>(ctx);
        auto* me = c ? static_cast<Read*>(c->_private) : nullptr;
        if (me) recordError(me->first_, error);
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
        const std::string_view name = viewOf(localname);
        // (localname, prefix, URI, value, end) for each attribute; the
        // strings of the list are assigned again, so they keep their room
        // (whatever list the target swapped in).
        const std::size_t count = nbAttributes > 0 ? static_cast<std::size_t>(nbAttributes) : 0;
        attributes_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const xmlChar** a = attributes + 5 * i;
            attributes_[i].first.assign(viewOf(a[0]));
            attributeValue(reinterpret_cast<const char*>(a[3]), reinterpret_cast<const char*>(a[4]),
                           attributes_[i].second);
        }
        const ZFXMLElementBehavior behavior = target_.behaviorForElement(name);
        if (behavior == ZFXMLElementBehavior::Skip) {
            skipDepth_ = 1;
            return;
        }
        target_.startElement(name, attributes_);
        if (behavior == ZFXMLElementBehavior::Unparsed) {
            unparsedDepth_ = 1;
            contents_.clear();
            return;
        }
        openKeepsWhitespace_.push_back(name == std::string_view("Text"));
    }
    // Without substitution the parser leaves "&#38;" for an ampersand and
    // "&name;" for a declared entity in attribute values: the value takes the
    // ampersand and the entity's own text, which the document's size bounds
    // (beyond it, references read as nothing).
    void attributeValue(const char* begin, const char* end, std::string& out) {
        const std::string_view raw(begin, static_cast<std::size_t>(end - begin));
        if (raw.find('&') == std::string_view::npos) {
            out.assign(raw);
            return;
        }
        out.clear();
        std::size_t i = 0;
        while (i < raw.size()) {
            const std::size_t amp = raw.find('&', i);
            const std::size_t semi = amp == std::string_view::npos ? amp : raw.find(';', amp);
            if (semi == std::string_view::npos) {
                out.append(raw.substr(i));
                break;
            }
            out.append(raw.substr(i, amp - i));
            const std::string entity(raw.substr(amp + 1, semi - amp - 1));
            if (entity == "#38") {
                out += '&';
            } else if (xmlEntityPtr e = ctxt_->myDoc ? xmlGetDocEntity(ctxt_->myDoc, reinterpret_cast<const xmlChar*>(entity.c_str()))
                                                     : nullptr;
                       e && e->etype == XML_INTERNAL_GENERAL_ENTITY && e->content) {
                const std::string_view content(reinterpret_cast<const char*>(e->content));
                if (content.size() <= entityBudget_) {
                    entityBudget_ -= content.size();
                    out.append(content);
                }
            }
            i = semi + 1;
        }
    }
    void end() {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return;
        }
        if (unparsedDepth_ > 0) {
            if (--unparsedDepth_ == 0) target_.endUnparsedElement(contents_);
            return;
        }
        breakText();
        if (openKeepsWhitespace_.empty()) return;
        openKeepsWhitespace_.pop_back();
        target_.endElement();
    }
    void characters(const char* s, std::size_t n) {
        if (skipDepth_ > 0) return;
        if (unparsedDepth_ > 0) {
            contents_.append(s, n);
            return;
        }
        if (!openKeepsWhitespace_.empty()) text_.append(s, n);
    }
    void breakText() {
        if (text_.empty() || skipDepth_ > 0 || unparsedDepth_ > 0) return;
        if (openKeepsWhitespace_.back() || !isWhitespaceOnly(text_)) target_.addString(text_);
        text_.clear();
    }

    VisioXMLReaderTarget& target_;
    xmlParserCtxtPtr ctxt_ = nullptr;
    FirstError first_;
    // For each open, parsed element: whether it keeps whitespace-only text (a Text element).
    std::vector<bool> openKeepsWhitespace_;
    ZFXMLAttributes attributes_;  // the element being started's
    int skipDepth_ = 0;           // inside a skipped element: elements open in it
    int unparsedDepth_ = 0;       // inside an element delivered unparsed: the same
    std::string contents_;
    std::string text_;  // the run of text under way
    std::size_t entityBudget_ = 0;  // entity text attribute values may still take
};

fnd::Status Read::run(std::string_view data) {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    xmlSAXVersion(&sax, 2);  // keeps the handlers that record the document's own entity declarations
    sax.startElementNs = &Read::onStart;
    sax.endElementNs = &Read::onEnd;
    sax.characters = &Read::onCharacters;
    sax.ignorableWhitespace = &Read::onCharacters;
    sax.cdataBlock = &Read::onCharacters;
    sax.reference = &Read::onBreak;
    sax.comment = &Read::onBreak;
    sax.processingInstruction = &Read::onInstruction;
    sax.resolveEntity = &Read::onResolveEntity;
    sax.externalSubset = nullptr;
    sax.warning = nullptr;
    sax.error = nullptr;
    sax.fatalError = nullptr;
    sax.serror = &Read::onError;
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

fnd::Status readVisioXML(std::string_view data, VisioXMLReaderTarget& target) {
    if (data.size() > static_cast<std::size_t>(INT_MAX))
        return fnd::Error(ZFXMLParserErrorDomain, XML_ERR_NO_MEMORY, "line 0: document too large");
    Read read(target);
    return read.run(data);
}
