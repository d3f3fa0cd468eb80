// The read side of ZFXMLDocument: whatever bytes it is given, reading never
// crashes or runs away, and a document that reads walks to its end with a
// cursor (every element opened and closed again), its text as written.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "ZorvFoundation/ZFXMLDocument.h"
#include "ZorvFoundation/ZFXMLParser.h"

namespace {

// Walks the open element's children; answers the number of elements met.
std::size_t walk(ZFXMLCursor& cursor, std::size_t depth) {
    std::size_t elements = 0;
    while (const ZFXMLNode* child = cursor.nextChild()) {
        if (!child->isElement()) {
            zdfuzz::check(!cursor.openElement(), "text is never opened");
            continue;
        }
        zdfuzz::check(cursor.openElement(), "an element opens");
        zdfuzz::check(cursor.depth() == depth + 1, "the depth follows the walk");
        zdfuzz::check(&cursor.currentElement() == child->element.get(), "the element opened is the child");
        for (const auto& [name, value] : cursor.currentElement().attributes()) {
            const std::string* found = cursor.attributeNamed(name);
            zdfuzz::check(found != nullptr, "every attribute is found by its name");
        }
        elements += 1 + walk(cursor, depth + 1);
        zdfuzz::check(cursor.closeElement(), "an opened element closes");
    }
    return elements;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    ZFXMLWhitespaceBehavior whitespace(size % 2 ? ZFXMLWhitespaceBehavior::Keep : ZFXMLWhitespaceBehavior::Drop);
    whitespace.setBehaviorForElementName("lit", ZFXMLWhitespaceBehavior::Keep);
    auto document = ZFXMLDocument::documentWithData(xml, whitespace);
    if (!document.ok()) return 0;
    ZFXMLCursor cursor(*document);
    walk(cursor, 0);
    zdfuzz::check(cursor.depth() == 0 && !cursor.closeElement(), "the walk ends where it started");
    zdfuzz::check(cursor.nextChild() == nullptr, "a finished walk stays finished");
    (void)ZFCharacterDataFromElement(document->get());
    return 0;
}
