#pragma once
// ZDWindowDocument: what a document window reads and writes of its document
// (contents, current canvas, stored window information, read-only state and
// kind). The model framework's document answers it through an adapter the
// window finds by itself (windowDocumentFor); another document class may
// implement the interface directly.

#include <memory>

#include "foundation/Value.h"

namespace kit {
class Document;
}
class ZDModel;
class ZDPortfolio;

class ZDWindowDocument {
public:
    virtual ~ZDWindowDocument() = default;
    virtual ZDPortfolio* windowPortfolio() const = 0;
    // The canvas the document last showed (its first canvas when none).
    virtual std::shared_ptr<ZDModel> windowCurrentModel() const = 0;
    virtual fnd::Value windowInfo() const = 0;
    virtual void setWindowInfo(const fnd::Value& info) = 0;
    virtual bool windowReadOnly() const = 0;
    virtual bool windowIsPalette() const { return false; }
    virtual bool windowIsTemplate() const { return false; }
    virtual bool windowIsDiagramStyle() const { return false; }
};

// The window's view of document (null for a null document or one that
// offers no window contents).
ZDWindowDocument* windowDocumentFor(kit::Document* document);

// How documents that do not implement ZDWindowDocument themselves are
// answered (the model framework's document class registers this at start-up).
using ZDWindowDocumentResolver = ZDWindowDocument* (*)(kit::Document* document);
void setWindowDocumentResolver(ZDWindowDocumentResolver resolver);
// The installed resolver (null when none).
ZDWindowDocumentResolver windowDocumentResolver();
