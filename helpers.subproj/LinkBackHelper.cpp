/*
 * Lets other applications edit drawings they embedded, by acting as a live-link server. One shared
 * helper is registered under several bundle identifiers; an edit request makes an untitled
 * document, ties it to the link, fills its first canvas through loadLinkBackData and brings it to
 * the front. The link and the document each refer to the other, and that pairing is what later
 * requests and the closing of the link go by. The helper itself keeps just weak references to the
 * documents, which it walks at termination to send edits before the identifiers are withdrawn.
 */
#include "helpers.subproj/LinkBackHelper.h"

#include <algorithm>

#include "DravelDocument/GraphDocument.h"
#include "DravelScale/ZDScale.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvBase/ZBAssertions.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Application.h"
#include "kit/DocumentController.h"
#include "kit/WindowController.h"

LiveLinkServerDocument::~LiveLinkServerDocument() = default;

namespace {

constexpr const char* LiveLinkErrorDomain = "DravelErrorDomain";

// Window controllers are made on the first call only, so a repeated request brings back the
// existing window instead of opening a second one.
void showDocument(kit::Document& document) {
    if (document.windowControllers().empty()) document.makeWindowControllers();
    if (!document.windowControllers().empty()) document.windowControllers().front()->showWindow(nullptr);
    kit::Application::shared().activate();
}

}  // namespace

const std::shared_ptr<LinkBackHelper>& LinkBackHelper::sharedHelper() {
    static const std::shared_ptr<LinkBackHelper> helper = std::make_shared<LinkBackHelper>();
    return helper;
}

// The list is capped at eight and free of duplicates. If the own identifier is
// com.zorvworks.zorvdravel, its twin in the table is skipped and the other seven fit exactly. An
// own identifier that is not in the table takes one place, so the last entry, the flatpak one,
// drops out.
std::vector<std::string> LinkBackHelper::bundleIdentifiers() {
    std::vector<std::string> ids = {PasteboardHelper::applicationBundleIdentifier()};
    for (const char* other : {"com.zorvworks.zorvdravel", "com.zorvworks.zorvdravel.pro",
                              "com.zorvworks.zorvdravel.standard", "com.zorvworks.zorvdravel6",
                              "com.zorvworks.zorvdravel7", "com.zorvworks.ZorvDravel", "org.zorvworks.zorvdravel",
                              "com.zorvworks.zorvdravel.flatpak"})
        if (ids.size() < 8 && std::find(ids.begin(), ids.end(), other) == ids.end()) ids.push_back(other);
    return ids;
}

void LinkBackHelper::controllerStartRunning() {
    for (const std::string& id : bundleIdentifiers())
        kit::LiveLinkService::shared().registerServer(id, PasteboardHelper::applicationName(), sharedHelper());
}

// The identifiers are worked out afresh here, so the application identity has to be the same as
// when controllerStartRunning ran; otherwise other names are withdrawn than were registered.
void LinkBackHelper::controllerWillEnd() {
    for (const std::string& id : bundleIdentifiers()) kit::LiveLinkService::shared().unregisterServer(id);
}

void LinkBackHelper::registerServer() {
    controllerStartRunning();
    static bool observing = false;
    // A second call registers the server again but must not add a second observer, or pending
    // edits would be sent twice at termination.
    if (observing) return;
    observing = true;
    fnd::NotificationCenter::defaultCenter().addObserver(sharedHelper().get(), kit::ApplicationWillTerminateNotification,
                                                         nullptr, [](const fnd::Notification&) {
                                                             // Edits go out first, while the server is still
                                                             // registered under its identifiers.
                                                             sharedHelper()->sendPendingEdits();
                                                             controllerWillEnd();
                                                         });
}

// Some setters get the undo manager and others nullptr. That mix leaves a partial undo history,
// which liveLinkClientDidRequestEdit clears once the load is done.
std::vector<std::string> LinkBackHelper::loadLinkBackData(const fnd::Value& data, ZDModel& canvas) {
    std::vector<std::string> problems;
    if (!data.isDictionary()) {
        problems.push_back("The live link's drawing could not be read.");
        return problems;
    }
    fnd::UndoManager* um = canvas.undoManager();
    // The list's layers, in order, in place of the untitled canvas's.
    std::vector<std::shared_ptr<ZDLayer>> loaded;
    if (const fnd::Value* layers = data.find(LayersKey)) {
        if (!layers->isArray()) problems.push_back("The layer list is not a list; no layers were read.");
        else
            for (const fnd::Value& entry : layers->arrayValue()) {
                if (!entry.isDictionary()) {
                    problems.push_back("A layer of the list is damaged and was skipped.");
                    continue;
                }
                // The position counts layers actually added, so a skipped entry leaves no gap.
                // With two good entries the new layers take 0 and 1 and push the canvas's own
                // layer to the end, where it is removed below.
                auto layer = canvas.addLayerAtCombinedIndex(loaded.size(), nullptr);
                if (!layer) continue;
                layer->loadPropertyListRepresentation(entry);
                loaded.push_back(layer);
            }
        // If no layer could be read, the canvas keeps its own, so the graphics still have
        // somewhere to go.
        if (!loaded.empty() && canvas.layers().size() > loaded.size()) canvas.removeLayer(canvas.layers().back().get(), nullptr);
    }
    // The scale is taken before the graphics are read, because unloadFromPropertyList rescales
    // them from the list's scale to the one the canvas has at that moment.
    if (const fnd::Value* scale = data.find("Scale"); scale && scale->isString() && canvas.displayScale() &&
                                                      ZDScale::validateScaleString(scale->stringValue()))
        (void)canvas.displayScale()->setScaleString(scale->stringValue(), nullptr);

    // The graphics, on no canvas yet, then each at the back of its layer.
    auto helper = PasteboardHelper::pasteboardHelper();
    // With placing off and no layer information preserved, the helper inserts nothing itself; the
    // loop below does, by way of entryLayerIndexes.
    helper->setPlacesGraphics(false);
    fnd::Value list = data;
    list.remove(LayersKey);  // the layers are read above, the colour below
    // Left in the list, a damaged colour would be reported twice, once by the helper and once
    // here.
    list.remove("Color");
    helper->unloadFromPropertyList(list, nullptr, &canvas, false, false, false);
    for (const auto& p : helper->loadProblems()) problems.push_back(p);
    const auto& graphics = helper->graphics();
    const auto& indexes = helper->entryLayerIndexes();
    const auto layers = canvas.layers();
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        long index = loaded.empty() || i >= indexes.size() ? 0 : indexes[i];
        // An index past the layers (a client's copy of an older write) means the first layer.
        if (index < 0 || index >= static_cast<long>(layers.size())) index = 0;
        if (layers.empty()) break;
        ZDLayer* layer = layers[static_cast<std::size_t>(index)].get();
        // Appending at graphicCount while walking forward keeps the list's order within each
        // layer.
        layer->insertGraphic(graphics[i], layer->graphicCount(), nullptr);
    }
    if (const fnd::Value* color = data.find("Color")) {
        if (color->isDictionary() || color->isString())
            canvas.setBackgroundColor(colorFromPropertyList(*color, draw::Color::whiteColor()), um);
        else
            problems.push_back("The canvas colour is damaged and was left out.");
    }
    // At least a page large, the drawing in the middle.
    const auto all = canvas.graphics();
    if (!all.empty()) {
        const draw::Rect b = ZDModel::integralDrawingBoundsForGraphics(all);
        const draw::Size page = canvas.pageSize();
        const double w = std::max(b.size.width, page.width), h = std::max(b.size.height, page.height);
        // Bounds of 200 by 100 at (50, 30) on a page of 400 by 300 give dx = 100 - 50 = 50 and dy
        // = 100 - 30 = 70, so the drawing lands at (100, 100). A drawing 600 wide makes w 600, and
        // dx then just brings its left edge to 0.
        const double dx = (w - b.size.width) * 0.5 - b.origin.x, dy = (h - b.size.height) * 0.5 - b.origin.y;
        std::vector<std::shared_ptr<Graphic>> base;
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (!(*it)->isLineLabel()) base.push_back(*it);
        canvas.performMultiGraphicManipulationOnBaseGraphics(
            base, [dx, dy](Graphic& g) { g.moveBy(dx, dy, nullptr); }, nullptr);
        if (w != page.width || h != page.height) {
            // w and h are lengths, not page counts, so measuring in pages is switched off before
            // the size is set.
            canvas.setCanvasSizeIsMeasuredInPages(false, um);
            canvas.setCanvasSize({w, h}, um);
        }
        canvas.setAutosizingBehavior(15, um);
    }
    return problems;
}

void LinkBackHelper::sendPendingEdits() {
    std::vector<std::weak_ptr<kit::Document>> documents;
    // The member is emptied first and rebuilt in the loop, which drops expired and unlinked
    // documents and keeps the loop independent of changes to documents_ made during sendLinkEdit.
    documents.swap(documents_);
    for (const auto& weak : documents) {
        auto document = weak.lock();
        auto* linked = dynamic_cast<LiveLinkServerDocument*>(document.get());
        if (!linked || !linked->linkBack()) continue;
        documents_.push_back(weak);
        if (linked->linkBack()->isOpen() && document->isDocumentEdited()) linked->sendLinkEdit();
    }
}

bool LinkBackHelper::liveLinkClientDidRequestEdit(kit::LiveLink& link) {
    // Asked again while the drawing is open: show it again.
    if (auto open = std::static_pointer_cast<kit::Document>(link.representedObject())) {
        showDocument(*open);
        return true;
    }
    auto made = kit::DocumentController::shared().makeUntitledDocumentOfType(LinkedDocumentType);
    if (!made || !*made) {
        fnd::logLine("Unable to open a drawing for the live link: " +
                     (made ? std::string("no document") : made.error().localizedDescription));
        return false;
    }
    std::shared_ptr<kit::Document> document = *made;
    auto* graph = dynamic_cast<GraphDocument*>(document.get());
    auto* linked = dynamic_cast<LiveLinkServerDocument*>(document.get());
    if (!graph || !linked) {
        NOTREACHED();
        return false;
    }
    // shared_from_this requires that the link is already owned by a shared_ptr.
    std::shared_ptr<kit::LiveLink> keep = link.shared_from_this();
    link.setRepresentedObject(document);
    linked->setLinkBack(keep);
    documents_.erase(std::remove_if(documents_.begin(), documents_.end(), [](const auto& w) { return w.expired(); }),
                     documents_.end());
    documents_.push_back(document);

    // The drawing travels as a graphics property list inside the link data.
    std::vector<fnd::Error> warnings;
    ZDModel* canvas = graph->portfolio() && !graph->portfolio()->models().empty()
                          ? graph->portfolio()->models().front().get()
                          : nullptr;
    const fnd::Value& drawing = link.applicationData()[kit::LiveLinkServerDataKey];
    // A null drawing is accepted silently and gives an empty document; other unreadable data, or a
    // document without a canvas, gives a warning but still opens.
    if (canvas && drawing.isDictionary()) {
        for (const std::string& problem : loadLinkBackData(drawing, *canvas))
            warnings.emplace_back(LiveLinkErrorDomain, 1, problem, problem);
    } else if (!drawing.isNull()) {
        std::string problem = "The live link's drawing could not be read.";
        warnings.emplace_back(LiveLinkErrorDomain, 1, problem, problem);
    }
    linked->possiblyCreateLoadWarning(warnings);
    // The freshly loaded drawing counts as unchanged and cannot be undone.
    if (fnd::UndoManager* um = document->undoManager()) um->removeAllActions();
    document->updateChangeCount(kit::ChangeCleared);
    showDocument(*document);
    return true;
}

void LinkBackHelper::liveLinkDidClose(kit::LiveLink& link) {
    // Keeps the link alive to the end of this method, even if the document lets go of its own
    // reference in remoteConnectionDidClose.
    std::shared_ptr<kit::LiveLink> keep = link.shared_from_this();
    auto document = std::static_pointer_cast<kit::Document>(link.representedObject());
    auto* linked = dynamic_cast<LiveLinkServerDocument*>(document.get());
    if (linked && linked->linkBack().get() == &link) {
        linked->remoteConnectionDidClose(link);
        return;
    }
    NOTREACHED();
    link.setRepresentedObject(nullptr);
}
