#include "helpers.subproj/LinkBackHelper.h"

#include <algorithm>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvBase/ZBAssertions.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Application.h"
#include "kit/DocumentController.h"
#include "kit/WindowController.h"

LiveLinkServerDocument::~LiveLinkServerDocument() = default;

namespace {

constexpr const char* LiveLinkErrorDomain = "DravelErrorDomain";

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

void LinkBackHelper::registerServer() {
    kit::LiveLinkService::shared().registerServer(PasteboardHelper::applicationBundleIdentifier(),
                                                  PasteboardHelper::applicationName(), sharedHelper());
    static bool observing = false;
    if (observing) return;
    observing = true;
    fnd::NotificationCenter::defaultCenter().addObserver(
        sharedHelper().get(), kit::ApplicationWillTerminateNotification, nullptr,
        [](const fnd::Notification&) { sharedHelper()->sendPendingEdits(); });
}

void LinkBackHelper::sendPendingEdits() {
    std::vector<std::weak_ptr<kit::Document>> documents;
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
    if (canvas && drawing.isDictionary()) {
        auto helper = PasteboardHelper::pasteboardHelper();
        helper->unloadFromPropertyList(drawing, graph, canvas, true, false, true);
        for (const std::string& problem : helper->loadProblems())
            warnings.emplace_back(LiveLinkErrorDomain, 1, problem, problem);
    } else if (!drawing.isNull()) {
        std::string problem = "The live link's drawing could not be read.";
        warnings.emplace_back(LiveLinkErrorDomain, 1, problem, problem);
    }
    linked->possiblyCreateLoadWarning(warnings);
    showDocument(*document);
    return true;
}

void LinkBackHelper::liveLinkDidClose(kit::LiveLink& link) {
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
