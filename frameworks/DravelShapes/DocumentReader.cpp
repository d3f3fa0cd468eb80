/*
 * Loads a document file into a portfolio and then answers questions about its contents by walking
 * the portfolio's models afresh on each call, with nothing cached. Work starts in
 * readDocumentAtPath, which fills the reader's members in one read. The query methods dereference
 * portfolio_ unchecked, so they need a reader obtained from there.
 */
#include "DravelShapes/DocumentReader.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"

fnd::Result<std::shared_ptr<DocumentReader>> DocumentReader::readDocumentAtPath(const std::string& path) {
    auto reader = std::make_shared<DocumentReader>();
    reader->portfolio_ = std::make_shared<ZDPortfolio>();
    fnd::Status st = readPortfolio(*reader->portfolio_, path, &reader->info_, &reader->readInfo_, &reader->plist_);
    // On failure the half-filled reader is dropped with the shared pointer and the caller gets the
    // error alone.
    if (!st) return st.error();
    return reader;
}

std::vector<DocumentReader::CanvasSummary> DocumentReader::canvases() const {
    std::vector<CanvasSummary> out;
    for (const auto& m : portfolio_->models()) {
        CanvasSummary s;
        s.title = m->sheetTitle();
        for (const auto& l : m->combinedLayers()) s.layerNames.push_back(l->name());
        s.graphicCount = m->graphics().size();
        s.allGraphicCount = m->allGraphics().size();
        s.size = m->finiteCanvasRect().size;
        out.push_back(std::move(s));
    }
    return out;
}

std::size_t DocumentReader::graphicCount() const {
    std::size_t n = 0;
    for (const auto& m : portfolio_->models()) n += m->allGraphics().size();
    return n;
}

// Graphics with no text area or an empty one add no entry, so positions here do not match
// positions in allGraphics().
std::vector<std::string> DocumentReader::textContent() const {
    std::vector<std::string> out;
    for (const auto& m : portfolio_->models())
        for (Graphic* g : m->allGraphics())
            if (TextArea* t = g->textArea(); t && !t->isEmpty()) out.push_back(t->contents().string());
    return out;
}

std::vector<std::string> DocumentReader::notes() const {
    std::vector<std::string> out;
    for (const auto& m : portfolio_->models())
        for (Graphic* g : m->allGraphics())
            if (std::string n = g->notesString(); !n.empty()) out.push_back(std::move(n));
    return out;
}
