#pragma once
// ZFXMLSAXReading: what the readers on libxml2's SAX2 parser share. One
// parse of a document held in memory, with no network, no DTD loading, no
// entity substitution and the parser's default limits; the first error it
// reports; attribute values read as a tree would hold them; and the
// callbacks, which come to the reader only for the document's own context.
//
// A reader derives from ZFXMLSAXReader<Reader> and has
//   void start(const xmlChar* localname, int nbAttributes, const xmlChar** attributes);
//   void end();
//   void characters(const char* s, std::size_t n);
//   void breakText();  // a comment, a processing instruction or an entity reference
// For the readers' sources only: it brings in libxml2's headers.

#include <libxml/parser.h>

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include "foundation/Result.h"

class ZFXMLSAXReading {
protected:
    ZFXMLSAXReading() = default;
    ZFXMLSAXReading(const ZFXMLSAXReading&) = delete;
    ZFXMLSAXReading& operator=(const ZFXMLSAXReading&) = delete;

    // Parses data with handlers (their context is the parser's); the error
    // is the parser's first, else "the document is not well-formed". An
    // exception a callback caught with stop() is thrown again once the
    // parser has let go of everything it holds.
    fnd::Status parse(std::string_view data, xmlSAXHandler handlers);
    // Ends the parse from within a callback with the exception being
    // handled; no callback follows. Exceptions never unwind through the
    // parser's own frames, which would leave its context and document.
    void stop(std::exception_ptr thrown);
    // Without substitution the parser leaves "&#38;" for an ampersand and
    // "&name;" for a declared entity in attribute values: the value takes
    // the ampersand and the entity's own text, which the document's size
    // bounds (beyond it, references read as nothing).
    void attributeValue(const char* begin, const char* end, std::string& out);
    // The reading whose parse ctx is, or null: the parser also calls back on
    // a context of its own while it checks a declared entity's content,
    // which is never delivered. Inline: every callback asks.
    static ZFXMLSAXReading* readingOf(void* ctx) {
        auto* c = static_cast<xmlParserCtxtPtr>(ctx);
        auto* me = c ? static_cast<ZFXMLSAXReading*>(c->_private) : nullptr;
        return me && me->ctxt_ == c ? me : nullptr;
    }

private:
    static void onError(void* ctx, xmlErrorPtr error);

    struct FirstError {
        bool set = false;
        int code = 0;
        int line = 0;
        std::string message;
    };
    xmlParserCtxtPtr ctxt_ = nullptr;
    FirstError first_;
    std::exception_ptr thrown_;
    std::size_t entityBudget_ = 0;  // entity text attribute values may still take
};

template <class Reader>
class ZFXMLSAXReader : public ZFXMLSAXReading {
protected:
    fnd::Status parse(std::string_view data) {
        xmlSAXHandler sax{};
        xmlSAXVersion(&sax, 2);  // keeps the handlers that record the document's own entity declarations
        sax.startElementNs = &onStart;
        sax.endElementNs = &onEnd;
        sax.characters = &onCharacters;
        sax.ignorableWhitespace = &onCharacters;
        sax.cdataBlock = &onCharacters;
        sax.reference = &onBreak;
        sax.comment = &onBreak;
        sax.processingInstruction = &onInstruction;
        return ZFXMLSAXReading::parse(data, sax);
    }

private:
    static Reader* self(void* ctx) { return static_cast<Reader*>(readingOf(ctx)); }
    // Attributes a DTD gives by default come last and are left out: the
    // document's model has only those written.
    template <class Call>
    static void deliver(void* ctx, Call&& call) {
        Reader* me = self(ctx);
        if (!me) return;
        try {
            call(*me);
        } catch (...) {
            me->stop(std::current_exception());
        }
    }
    static void onStart(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**,
                        int nbAttributes, int nbDefaulted, const xmlChar** attributes) {
        deliver(ctx, [&](Reader& me) { me.start(localname, nbAttributes - nbDefaulted, attributes); });
    }
    static void onEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        deliver(ctx, [](Reader& me) { me.end(); });
    }
    static void onCharacters(void* ctx, const xmlChar* ch, int len) {
        deliver(ctx, [&](Reader& me) {
            me.characters(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
        });
    }
    static void onBreak(void* ctx, const xmlChar*) {
        deliver(ctx, [](Reader& me) { me.breakText(); });
    }
    static void onInstruction(void* ctx, const xmlChar*, const xmlChar*) { onBreak(ctx, nullptr); }
};
