// Printing of the application's documents: all canvases or the canvases
// selected in the window's canvas sidebar, after the check that something
// will print; the page set-up of the document's prints.

#include <algorithm>

#include "DocumentModel.subproj/PrintingView.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDAbstractDocument.h"
#include "control.subproj/DravelWindowController.h"
#include "kit/Application.h"
#include "kit/PageLayout.h"
#include "kit/PrintOperation.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

// Runs the document's print commands in steps: choose the canvases, check that something will
// print, then build and run the operation in a later call. printingCanvases_ carries the choice
// between these steps, and an empty list means all canvases. It must be set before the check,
// which looks at the same list, and printOperationWithSettings empties it once the view has its
// canvases. Page set-up works on printInfo_, from which each operation starts.
std::vector<ZDModel*> ZDAbstractDocument::sidebarSelectedCanvases() const {
    DravelWindowController* wc = currentlyActiveController();
    if (!wc) return {};
    ZDCanvasController* canvases = wc->canvasController();
    if (!canvases || !canvases->canvasOutlineView()) return {};
    return canvases->canvasOutlineView()->selectedCanvases();
}

void ZDAbstractDocument::printDocument(kit::Object* sender) {
    // Canvases may be left here from a canvas print that was cancelled at the alert; they would
    // limit this print to them.
    printingCanvases_.clear();
    std::weak_ptr<kit::Document> weak = shared_from_this();
    checkForNoPrintingLayers(false, [weak, sender] {
        kit::performLater([weak, sender] {
            // Only a weak pointer crosses the delay, so a document closed in the meantime is not
            // printed.
            if (auto doc = std::dynamic_pointer_cast<ZDAbstractDocument>(weak.lock())) doc->delayedPrintDocument(sender);
        });
    });
}

void ZDAbstractDocument::printCanvases(kit::Object* sender) {
    // With nothing selected in the sidebar, or no sidebar, the list is empty and the whole
    // document prints.
    printingCanvases_ = sidebarSelectedCanvases();
    std::weak_ptr<kit::Document> weak = shared_from_this();
    checkForNoPrintingLayers(false, [weak, sender] {
        kit::performLater([weak, sender] {
            if (auto doc = std::dynamic_pointer_cast<ZDAbstractDocument>(weak.lock())) doc->delayedPrintDocument(sender);
        });
    });
}

void ZDAbstractDocument::delayedPrintDocument(kit::Object*) {
    fnd::Error error;
    // The empty dictionary means no settings beyond those in printInfo_.
    std::unique_ptr<kit::PrintOperation> operation = printOperationWithSettings(fnd::Value(fnd::Dictionary{}), &error);
    lastPrintStatus_ = operation->run();
    // The status is kept either way, but a cancel by the user is not shown as an error.
    if (!lastPrintStatus_ && !lastPrintStatus_.error().isUserCancelled()) presentError(lastPrintStatus_.error());
}

void ZDAbstractDocument::runPageLayout(kit::Object*) { kit::PageLayout::runModalWithPrintInfo(printInfo_); }

std::unique_ptr<kit::PrintOperation> ZDAbstractDocument::printOperationWithSettings(const fnd::Value& settings,
                                                                                    fnd::Error*) {
    auto view = std::make_shared<PrintingView>(portfolio());
    if (!printingCanvases_.empty()) {
        std::vector<std::shared_ptr<ZDModel>> chosen;
        // The stored pointers are compared by address and not followed, so a canvas removed from
        // the portfolio since it was chosen is skipped.
        for (ZDModel* canvas : printingCanvases_) {
            const auto& models = portfolio()->models();
            auto it = std::find_if(models.begin(), models.end(), [canvas](const auto& m) { return m.get() == canvas; });
            if (it != models.end()) chosen.push_back(*it);
        }
        view->setSelectedCanvases(std::move(chosen));
        // The choice serves one operation; the next one starts from all canvases again.
        printingCanvases_.clear();
    }
    view->setIsPrinting(true);
    const ZDModel* current = currentModel();
    bool currentPrints = false;
    if (current)
        for (const auto& layer : current->combinedLayers())
            if (layer && layer->isPrintable()) currentPrints = true;
    // The setting from the alert's checkbox reaches the view only when the current canvas has no
    // printable layer. If it has one, the view keeps its default.
    if (!currentPrints) view->setIgnorePrintableSetting(portfolio()->exportSettings()->exportNonPrintingLayers());

    kit::PrintInfo info = printInfo_;
    // Entries passed by the caller are set last, so they replace entries with the same key from
    // the page set-up.
    for (const auto& [key, value] : settings.dictionaryValue()) info.dictionary().set(key, value);
    auto operation = std::make_unique<kit::PrintOperation>(view, std::move(info));
    operation->setJobTitle(displayName());
    return operation;
}
