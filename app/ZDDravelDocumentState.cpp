// The application document's own state around its contents: the colour
// profiles it stores, the sheet of problems met while loading, whether it
// reopens at the next launch, and the undo steps that show the canvas a
// change was made on.

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvAppKit/ZAColorSpaceManager.h"
#include "app/ZDDravelDocument.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Alert.h"
#include "kit/WindowController.h"

namespace {
constexpr const char* ColorProfilesKey = "ColorProfiles";
}

// ---- colour profiles -------------------------------------------------------------------

fnd::Value ZDDravelDocument::documentPropertyListRepresentation() const {
    fnd::Value plist = ZDAbstractDocument::documentPropertyListRepresentation();
    const fnd::Array& profiles = colorSpaceManager_->propertyListRepresentations();
    if (!profiles.empty()) plist.set(ColorProfilesKey, fnd::Value(profiles));
    return plist;
}

fnd::Status ZDDravelDocument::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context) {
    // Every load starts from a new manager holding what this file stores.
    auto manager = std::make_unique<ZAColorSpaceManager>();
    manager->loadPropertyListRepresentations(plist[ColorProfilesKey]);
    colorSpaceManager_ = std::move(manager);
    return ZDAbstractDocument::loadPropertyListRepresentation(plist, context);
}

// ---- load warnings ---------------------------------------------------------------------

void ZDDravelDocument::createLoadWarning() {
    if (loadWarnings_.empty()) return;
    // A later report replaces the sheet waiting to be shown; it lists every warning so far.
    loadWarningPending_ = true;
}

namespace {
std::function<void(ZDModel&)> gImportLayout;
}

void ZDDravelDocument::setImportLayout(std::function<void(ZDModel&)> layout) { gImportLayout = std::move(layout); }

void ZDDravelDocument::showWindows() {
    // An import without positions: its shapes are spread out before the
    // windows show and laid out after, the first time only.
    const bool layOut = shouldScrambleAndLayout();
    ZDPortfolio* contents = portfolio().get();
    ZDModel* first = layOut && !contents->models().empty() ? contents->models().front().get() : nullptr;
    if (first) {
        contents->disallowNotifications();
        double step = 0;
        for (const auto& g : first->graphics()) {
            if (!g || g->isConsideredALine()) continue;
            draw::Rect bounds = g->geometricBounds();
            bounds.origin = {step, 2 * step};
            g->setBounds(bounds, nullptr);
            ++step;
        }
    }
    ZDAbstractDocument::showWindows();
    if (first) {
        if (shouldScrambleAndLayout() && gImportLayout) gImportLayout(*first);
        contents->allowNotifications();
    }
    setShouldScrambleAndLayout(false);
}

std::vector<ZDDocumentDialogProvider::Dialog> ZDDravelDocument::takePendingDialogs() {
    std::vector<Dialog> dialogs;
    auto sheet = [](std::string title, std::string text) -> Dialog {
        return [title = std::move(title), text = std::move(text)](kit::Window& window, std::function<void()> done) {
            auto alert = std::make_shared<kit::Alert>();
            alert->setAlertStyle(kit::AlertStyle::Warning);
            alert->setMessageText(title);
            alert->setInformativeText(text);
            alert->addButtonWithTitle(fnd::localizedString("OK"));
            alert->beginSheetModalForWindow(&window, [alert, done](kit::ModalResponse) {
                if (done) done();
            });
        };
    };
    if (ZDPortfolio* read = portfolio().get(); read && !read->readProblems().empty()) {
        // What the file held that could not be read: told once, the document
        // staying as it was read.
        std::string title = fnd::localizedString("Some parts of \u201c%@\u201d could not be read.");
        if (auto at = title.find("%@"); at != std::string::npos) title.replace(at, 2, displayName());
        std::string text;
        for (const std::string& problem : read->readProblems()) text += (text.empty() ? "" : "\n") + problem;
        read->clearReadProblems();
        dialogs.push_back(sheet(std::move(title), std::move(text)));
    }
    if (loadWarningPending_) {
        loadWarningPending_ = false;
        dialogs.push_back(sheet(loadWarningTitle(), loadWarningText()));  // after the one above, when both are due
    }
    return dialogs;
}

bool ZDDravelDocument::shouldReopenAtNextLaunch() const {
    return std::any_of(windowControllers().begin(), windowControllers().end(), [](const auto& wc) {
        return dynamic_cast<DravelWindowController*>(wc.get()) && wc->isWindowLoaded();
    });
}

// ---- undo steps that show the changed canvas --------------------------------------------

namespace {

// The canvas when it still belongs to the document, else null.
ZDModel* liveModel(const ZDPortfolio& portfolio, ZDModel* model) {
    if (!model) return nullptr;
    for (const auto* list : {&portfolio.models(), &portfolio.masterModels()})
        for (const auto& m : *list)
            if (m.get() == model) return model;
    return nullptr;
}

}  // namespace

void ZDDravelDocument::prepareUndoToDisplayTheActiveDocument() {
    DravelWindowController* front = frontDravelWindowController();
    fnd::UndoManager* um = undoManager();
    if (!front || !um) return;
    ZDModel* shown = front->currentModel();
    um->registerUndo(this, [this, shown] { reallyUndoableSetModel(shown); });
}

void ZDDravelDocument::reallyUndoableSetModel(ZDModel* model) {
    DravelWindowController* front = frontDravelWindowController();
    fnd::UndoManager* um = undoManager();
    if (!front) return;
    if (um) um->registerUndo(this, [this, model] { undoableSetModel(model); });
    if (ZDModel* live = liveModel(*portfolio(), model)) front->displayModel(live);
}

void ZDDravelDocument::undoableSetModel(ZDModel* model) {
    DravelWindowController* front = frontDravelWindowController();
    fnd::UndoManager* um = undoManager();
    if (!front) return;
    ZDModel* shown = front->currentModel();
    if (um) um->registerUndo(this, [this, shown] { undoableSetModel(shown); });
    if (ZDModel* live = liveModel(*portfolio(), model)) front->displayModel(live);
}
