/*
 * Finds the window interface of a document: its own implementation first, then whatever the one
 * installed resolver answers, else null.
 */
#include "control.subproj/core/ZDWindowDocument.h"

#include "kit/Document.h"

namespace {
ZDWindowDocumentResolver resolver = nullptr;
}

void setWindowDocumentResolver(ZDWindowDocumentResolver r) { resolver = r; }
ZDWindowDocumentResolver windowDocumentResolver() { return resolver; }

ZDWindowDocument* windowDocumentFor(kit::Document* document) {
    if (!document) return nullptr;
    if (auto* own = dynamic_cast<ZDWindowDocument*>(document)) return own;
    return resolver ? resolver(document) : nullptr;
}
