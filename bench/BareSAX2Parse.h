// The bare baseline of the XML property-list reads: libxml2's SAX2 parse of
// a document's bytes with callbacks that do nothing (the parse the
// foundation's reader is built on, without building any value).
#pragma once

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace bench {

inline void saxStart(void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                     const xmlChar**) {}
inline void saxEnd(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
inline void saxCharacters(void*, const xmlChar*, int) {}

// glibc keeps small freed blocks aside and sorts them out at the next large
// allocation, whoever makes it: a read run after one that freed a large
// value pays for that freeing. Each side of a comparison calls this at the
// end of its timed work, so each pays for what it freed itself. The block
// is larger than glibc ever serves from its heap (it is mapped, never
// touched, and unmapped again), so asking for it sorts the freed blocks out
// and changes nothing else: the heap is neither grown nor trimmed.
inline void settleHeap() {
    void* volatile block = std::malloc(std::size_t(64) << 20);
    std::free(block);
}

// True when the bytes parse as well-formed XML.
inline bool bareSAX2Parse(std::string_view bytes) {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    xmlSAXVersion(&sax, 2);
    sax.startElementNs = saxStart;
    sax.endElementNs = saxEnd;
    sax.characters = saxCharacters;
    sax.ignorableWhitespace = saxCharacters;
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
    if (!ctxt) return false;
    std::memcpy(ctxt->sax, &sax, sizeof sax);
    ctxt->userData = ctxt;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOWARNING);
    xmlParseDocument(ctxt);
    bool ok = ctxt->wellFormed != 0;
    if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
    xmlFreeParserCtxt(ctxt);
    return ok;
}

}  // namespace bench
