#pragma once
// ZDWindowDocumentAdapter: answers ZDWindowDocument for a document class
// that offers the usual document accessors (portfolio() as a shared pointer,
// windowInfo(), setWindowInfo(), readOnly(), isPalette(), isTemplate(),
// isDiagramStyle()), so the application installs its document class with one
// call at start-up:
//
//   installWindowDocumentAdapter<ZDAbstractDocument>();
//
// and makes each document's window with DravelWindowController::makeFromStoryboard().
//
// The current canvas is the portfolio's active canvas, else its first.

#include <map>
#include <memory>

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/core/ZDWindowDocument.h"
#include "kit/Document.h"

template <class Doc>
class ZDWindowDocumentAdapter final : public ZDWindowDocument {
public:
    explicit ZDWindowDocumentAdapter(Doc& document) : document_(&document) {}

    ZDPortfolio* windowPortfolio() const override { return document_->portfolio().get(); }
    std::shared_ptr<ZDModel> windowCurrentModel() const override {
        ZDPortfolio* p = windowPortfolio();
        if (!p || p->models().empty()) return nullptr;
        for (auto& m : p->models())
            if (m.get() == p->activeModel()) return m;
        return p->models().front();
    }
    fnd::Value windowInfo() const override { return document_->windowInfo(); }
    void setWindowInfo(const fnd::Value& info) override { document_->setWindowInfo(info); }
    bool windowReadOnly() const override { return document_->readOnly(); }
    bool windowIsPalette() const override { return document_->isPalette(); }
    bool windowIsTemplate() const override { return document_->isTemplate(); }
    bool windowIsDiagramStyle() const override { return document_->isDiagramStyle(); }

private:
    Doc* document_;
};

template <class Doc>
void installWindowDocumentAdapter() {
    setWindowDocumentResolver([](kit::Document* document) -> ZDWindowDocument* {
        auto* doc = dynamic_cast<Doc*>(document);
        if (!doc) return nullptr;
        // One adapter per live document; an entry whose document is gone is
        // replaced (a new document may reuse the address).
        struct Entry {
            std::weak_ptr<kit::Document> owner;
            std::unique_ptr<ZDWindowDocumentAdapter<Doc>> adapter;
        };
        static std::map<const kit::Document*, Entry> adapters;
        auto& entry = adapters[document];
        auto owner = entry.owner.lock();
        if (!entry.adapter || owner.get() != document) {
            entry.owner = document->weak_from_this();
            entry.adapter = std::make_unique<ZDWindowDocumentAdapter<Doc>>(*doc);
        }
        return entry.adapter.get();
    });
}
