/*
 * Fills in text tags from the open document that owns the text area. Once installed as TextArea's
 * resolver, ZDDocumentTextTagValue checks the tag name and thread first, then has documentOf
 * search the open documents. The search runs on each call, so nothing goes stale. A false return
 * leaves value untouched.
 */
#include "app/ZDDocumentTextTags.h"

#include <ctime>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "foundation/RunLoop.h"
#include "kit/DocumentController.h"

namespace {

// The open document whose portfolio holds the text area's canvas.
const GraphDocument* documentOf(const TextArea& area) {
    const SolidGraphic* graphic = area.graphic();
    ZDModel* model = graphic ? graphic->model() : nullptr;
    ZDPortfolio* portfolio = model ? model->portfolio() : nullptr;
    if (!portfolio) return nullptr;
    for (const auto& document : kit::DocumentController::shared().documents()) {
        auto* graph = dynamic_cast<const GraphDocument*>(document.get());
        // Matched by identity: an area in a copied portfolio finds no document.
        if (graph && graph->portfolio().get() == portfolio) return graph;
    }
    return nullptr;
}

std::string localDate(const fnd::Date& date) {
    std::time_t t = static_cast<std::time_t>(date.unixTime());
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    // "%x" is the locale's date form. strftime returns 0 when the text does not fit, giving an
    // empty string instead of undefined buffer contents.
    std::size_t n = std::strftime(buf, sizeof buf, "%x", &local);
    return std::string(buf, n);
}

}  // namespace

bool ZDDocumentTextTagValue(const TextArea& area, const std::string& name, std::string& value) {
    if (name != "Document Name" && name != "File Path" && name != "Modification Date") return false;
    // The document controller belongs to the main thread; a worker drawing a
    // snapshot shows the tag as the model answers it.
    if (!fnd::RunLoop::isMainThread()) return false;
    const GraphDocument* document = documentOf(area);
    if (!document) return false;
    if (name == "Document Name") {
        // Answered before the file check below, so an untitled document still has a name here.
        value = document->displayName();
        return true;
    }
    if (document->fileURL().empty()) return false;  // untitled: the tag stays as written
    if (name == "File Path") {
        value = document->fileURL();
        return true;
    }
    std::optional<fnd::Date> modified = document->fileModificationDate();
    if (!modified) return false;
    value = localDate(*modified);
    return true;
}

void ZDInstallDocumentTextTagResolver() { TextArea::setTagResolver(&ZDDocumentTextTagValue); }
