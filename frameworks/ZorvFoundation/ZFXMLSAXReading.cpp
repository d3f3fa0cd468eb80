/*
 * Runs one libxml2 parse over a block of memory and turns its outcome into a status or a rethrown
 * exception. parse stores the reader in the context's _private field, through which onError and
 * the callbacks find it again. stop records an exception and halts the parser; parse throws it
 * once the context is freed. attributeValue works during a parse, as it looks up entities in the
 * document under construction.
 */
#include "ZorvFoundation/ZFXMLSAXReading.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstring>
#include <utility>

#include "ZorvFoundation/ZFXMLParser.h"

namespace {
xmlParserInputPtr noExternalEntity(void*, const xmlChar*, const xmlChar*) { return nullptr; }
}  // namespace

void ZFXMLSAXReading::onError(void* ctx, xmlErrorPtr error) {
    auto* c = static_cast<xmlParserCtxtPtr>(ctx);
    auto* me = c ? static_cast<ZFXMLSAXReading*>(c->_private) : nullptr;
    // The first error is kept, since later ones are often its consequences; warnings fall below
    // the level and do not count.
    if (!me || !error || me->first_.set || error->level < XML_ERR_ERROR) return;
    FirstError& first = me->first_;
    first.set = true;
    first.code = error->code;
    first.line = error->line;
    // Copying the message can throw, and no exception may pass through the C parser that called
    // this.
    try {
        first.message = error->message ? error->message : "";
    } catch (...) {
        first.message.clear();
    }
    while (!first.message.empty() && (first.message.back() == '\n' || first.message.back() == ' '))
        first.message.pop_back();
}

void ZFXMLSAXReading::stop(std::exception_ptr thrown) {
    if (!thrown_) thrown_ = std::move(thrown);
    if (ctxt_) xmlStopParser(ctxt_);
}

fnd::Status ZFXMLSAXReading::parse(std::string_view data, xmlSAXHandler sax) {
    if (data.size() > static_cast<std::size_t>(INT_MAX))
        return fnd::Error(ZFXMLParserErrorDomain, XML_ERR_NO_MEMORY, "line 0: document too large");
    sax.resolveEntity = &noExternalEntity;
    sax.externalSubset = nullptr;
    sax.warning = nullptr;
    sax.error = nullptr;
    sax.fatalError = nullptr;
    sax.serror = &ZFXMLSAXReading::onError;
    first_ = {};
    thrown_ = nullptr;
    entityBudget_ = data.size();
    ctxt_ = xmlCreateMemoryParserCtxt(data.data(), static_cast<int>(data.size()));
    if (!ctxt_) {
        // libxml2 creates no context for zero bytes, so empty input is told apart from a failed
        // start here.
        if (data.empty()) return fnd::Error(ZFXMLParserErrorDomain, XML_ERR_DOCUMENT_EMPTY, "line 1: the document is empty");
        return fnd::Error(ZFXMLParserErrorDomain, XML_ERR_NO_MEMORY, "line 0: the XML parser could not start");
    }
    std::memcpy(ctxt_->sax, &sax, sizeof sax);
    ctxt_->_private = this;
    ctxt_->userData = ctxt_;
    xmlCtxtUseOptions(ctxt_, XML_PARSE_NONET | XML_PARSE_NOCDATA);
    xmlParseDocument(ctxt_);
    const bool wellFormed = ctxt_->wellFormed != 0;
    // xmlFreeParserCtxt does not free the document, so it is released first.
    if (ctxt_->myDoc) xmlFreeDoc(ctxt_->myDoc);
    ctxt_->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt_);
    ctxt_ = nullptr;
    if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
    // A recorded error fails the parse even if wellFormed is still set, as with an undeclared
    // namespace prefix.
    if (!wellFormed || first_.set) {
        if (!first_.set) first_.message = "the document is not well-formed";
        return fnd::Error(ZFXMLParserErrorDomain, first_.code,
                          "line " + std::to_string(first_.line) + ": " + first_.message);
    }
    return {};
}

void ZFXMLSAXReading::attributeValue(const char* begin, const char* end, std::string& out) {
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
            // With no complete reference left, the rest is copied as it stands.
            out.append(raw.substr(i));
            break;
        }
        out.append(raw.substr(i, amp - i));
        const std::string entity(raw.substr(amp + 1, semi - amp - 1));
        if (entity == "#38") {
            out += '&';
        } else if (xmlEntityPtr e = ctxt_ && ctxt_->myDoc
                                        ? xmlGetDocEntity(ctxt_->myDoc, reinterpret_cast<const xmlChar*>(entity.c_str()))
                                        : nullptr;
                   e && e->etype == XML_INTERNAL_GENERAL_ENTITY && e->content) {
            const std::string_view content(reinterpret_cast<const char*>(e->content));
            // The budget is shared by all attributes of one parse. In a 1000-byte document, a
            // 300-byte entity is taken three times, leaving 100; the fourth reference adds
            // nothing. Appended text is not searched for further references.
            if (content.size() <= entityBudget_) {
                entityBudget_ -= content.size();
                out.append(content);
            }
        }
        i = semi + 1;
    }
}
