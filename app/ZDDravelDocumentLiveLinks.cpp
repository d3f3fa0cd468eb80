// The document's part in live links: editing embedded images in the
// applications that made them (client), and editing another application's
// drawing (server).

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvBase/ZBAssertions.h"
#include "ZorvBase/ZBLoadAction.h"
#include "app/ZDCanvasLinkBack.h"
#include "app/ZDDravelDocument.h"
#include "canvas/GraphicView.h"
#include "foundation/Log.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/LinkBackHelper.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "inspectors.subproj/object/ZDImagePlacementInspector.h"
#include "kit/Alert.h"
#include "kit/DocumentController.h"
#include "kit/LiveLink.h"
#include "kit/Pasteboard.h"

ZB_LOAD_ACTION("registerLiveLinkServer") { LinkBackHelper::registerServer(); }

// The canvas view's Edit command reaches the document that holds the canvas:
// the window's document, else the open document whose contents it is.
void installCanvasLinkBackEditor() {
    GraphicView::setLinkBackEditor(
        [](kit::Document* windowDocument, ZDModel& canvas, const std::shared_ptr<ImageReference>& reference) {
            auto holds = [&canvas](kit::Document* d) {
                auto* doc = dynamic_cast<ZDDravelDocument*>(d);
                return doc && doc->portfolio() && doc->portfolio().get() == canvas.portfolio() ? doc : nullptr;
            };
            ZDDravelDocument* document = holds(windowDocument);
            for (const auto& d : kit::DocumentController::shared().documents())
                if (!document) document = holds(d.get());
            return document && document->editLinkBackForImageReference(reference);
        });
}

ZB_LOAD_ACTION("installCanvasLinkBackEditor") { installCanvasLinkBackEditor(); }

namespace {

std::string replacePlaceholders(std::string format, std::initializer_list<std::string> values) {
    std::size_t from = 0;
    for (const std::string& value : values) {
        std::size_t at = format.find("%@", from);
        if (at == std::string::npos) break;
        format.replace(at, 2, value);
        from = at + value.size();
    }
    return format;
}

// The link data to ask with: an image made by this application, or by any
// earlier version of it, is edited here.
fnd::Value requestDataForReference(const ImageReference& reference) {
    fnd::Value data = reference.linkBackProperties();
    if (data.isDictionary() &&
        data[kit::LiveLinkBundleIdentifierKey].stringValue().find("ZorvDravel") != std::string::npos)
        data.set(kit::LiveLinkBundleIdentifierKey, PasteboardHelper::applicationBundleIdentifier());
    return data;
}

// Every graphic of the document that shows the reference, members of
// groups and canvas backgrounds included.
std::vector<Graphic*> graphicsShowing(const ZDPortfolio& portfolio, const ImageReference* reference) {
    std::vector<Graphic*> showing;
    auto visit = [reference, &showing](const std::shared_ptr<ZDModel>& model) {
        if (!model) return;
        std::vector<Graphic*> flat;
        for (const auto& g : model->graphics()) {
            flat.push_back(g.get());
            if (g->isGroup()) g->addFlattenedGraphics(flat);
        }
        if (const auto& background = model->canvasBackgroundGraphic()) flat.push_back(background.get());
        for (Graphic* g : flat) {
            auto fill = g ? g->imageFill() : nullptr;
            if (fill && fill->imageReference().get() == reference) showing.push_back(g);
        }
    };
    for (const auto& m : portfolio.models()) visit(m);
    for (const auto& m : portfolio.masterModels()) visit(m);
    return showing;
}

// Redraws every graphic of the document that shows the reference.
void invalidateGraphicsShowing(const ZDPortfolio& portfolio, const ImageReference* reference) {
    for (Graphic* g : graphicsShowing(portfolio, reference)) {
        g->willChange();
        g->didChange(GraphicChangeStyle);
    }
}

// The size a graphic takes when the image it shows changes from oldImage to
// newImage (points), so the new picture shows as much as the old one did: a
// picture at its natural size keeps its scale and the margins (or crop) the
// graphic had around it; a stretched or fitted one keeps its factor from
// image to graphic. A tiled picture fills any bounds and keeps them.
std::optional<draw::Size> sizeForReplacedImage(const ImageFill& fill, draw::Size bounds, draw::Size oldImage,
                                               draw::Size newImage) {
    if (oldImage.width <= 0 || oldImage.height <= 0 || newImage.width <= 0 || newImage.height <= 0) return std::nullopt;
    if (oldImage == newImage) return std::nullopt;
    switch (fill.imageSizing()) {
    case ImageFill::Tile: return std::nullopt;
    case ImageFill::Natural: {
        const draw::Size scale = fill.computedScalePair();
        auto follow = [](double size, double oldShown, double newShown) {
            const double kept = size + (newShown - oldShown);
            return kept > 0 ? kept : newShown;
        };
        return draw::Size{follow(bounds.width, oldImage.width * scale.width, newImage.width * scale.width),
                          follow(bounds.height, oldImage.height * scale.height, newImage.height * scale.height)};
    }
    default:
        return draw::Size{bounds.width * newImage.width / oldImage.width,
                          bounds.height * newImage.height / oldImage.height};
    }
}

// Gives each graphic showing the reference the size its new image needs,
// keeping its origin (undoable with the image's replacement).
void resizeGraphicsForReplacedImage(const ZDPortfolio& portfolio, const ImageReference* reference, draw::Size oldImage,
                                    draw::Size newImage, fnd::UndoManager* undoManager) {
    for (Graphic* g : graphicsShowing(portfolio, reference)) {
        auto fill = g->imageFill();
        const draw::Rect bounds = g->bounds();
        auto size = sizeForReplacedImage(*fill, bounds.size, oldImage, newImage);
        if (!size || !std::isfinite(size->width) || !std::isfinite(size->height)) continue;
        g->setBounds({bounds.origin, *size}, undoManager);
    }
}

}  // namespace

// ---- client -----------------------------------------------------------------------------------

std::shared_ptr<kit::LiveLink> ZDDravelDocument::activeLinkBackForImageReference(const ImageReference* reference) const {
    if (!reference) return nullptr;
    for (const auto& link : activeLinkBacks())
        if (link && link->representedObject().get() == reference) return link;
    return nullptr;
}

void ZDDravelDocument::editLinkBackRequest(kit::Object* sender) {
    auto* request = dynamic_cast<ZDLinkBackRequest*>(sender);
    if (!request || !request->reference) return;
    // Only images of this document's canvases.
    if (request->canvas && request->canvas->portfolio() != portfolio().get()) return;
    request->started = editLinkBackForImageReference(request->reference);
}

bool ZDDravelDocument::editLinkBackForImageReference(const std::shared_ptr<ImageReference>& reference) {
    if (!reference) return false;
    kit::LiveLinkService& service = kit::LiveLinkService::shared();
    std::weak_ptr<kit::LiveLinkDelegate> delegate;
    if (auto self = weak_from_this().lock())
        delegate = std::shared_ptr<kit::LiveLinkDelegate>(self, static_cast<kit::LiveLinkDelegate*>(this));
    const fnd::Value data = requestDataForReference(*reference);

    // The image is being edited already: ask again for the same item.
    if (auto open = activeLinkBackForImageReference(reference.get())) {
        (void)service.editRequest(data, displayName(), delegate, open->itemKey());
        return true;
    }
    auto link = service.editRequest(data, displayName(), delegate, service.uniqueItemKey());
    if (!link) return false;
    link->setRepresentedObject(reference);
    activeLinkBacks().push_back(link);
    return true;
}

void ZDDravelDocument::liveLinkDidClose(kit::LiveLink& link) {
    auto& links = activeLinkBacks();
    links.erase(std::remove_if(links.begin(), links.end(), [&link](const auto& l) { return l.get() == &link; }),
                links.end());
}

void ZDDravelDocument::liveLinkDidReceiveEdit(kit::LiveLink& link) {
    const auto& links = activeLinkBacks();
    if (std::none_of(links.begin(), links.end(), [&link](const auto& l) { return l.get() == &link; })) {
        NOTREACHED();
        return;
    }
    std::shared_ptr<kit::LiveLink> keep = link.shared_from_this();
    auto reference = std::static_pointer_cast<ImageReference>(link.representedObject());
    if (!reference) return;
    draw::Image::Ptr image = PasteboardHelper::newImageFromPasteboard(link.pasteboard());
    if (!image) {
        // Keep the image there is rather than replace it with nothing.
        fnd::logLine("The edit sent back through the live link holds no image; the image is left as it was.");
        return;
    }
    reference->setStoredSize(reference->originalSize());
    const draw::Size oldImageSize = reference->size();
    referenceWillChange(reference);
    reference->setOriginalData(std::shared_ptr<const fnd::Bytes>(), std::string(), image);
    // The graphics showing the image take the new picture's size, so none of it is cut off.
    if (portfolio()) resizeGraphicsForReplacedImage(*portfolio(), reference.get(), oldImageSize, reference->size(), undoManager());
    fnd::Value properties = link.pasteboard().propertyListForType(kit::LiveLinkPasteboardType);
    // Without new live-link data the image keeps the data it had, so it can still be edited.
    if (properties.isDictionary()) reference->setLinkBackProperties(std::move(properties));
    referenceDidChange(reference);
}

void ZDDravelDocument::referenceWillChange(const std::shared_ptr<ImageReference>& reference) {
    fnd::UndoManager* um = undoManager();
    if (!um || !reference) return;
    std::shared_ptr<ImageReference> ref = reference;
    fnd::Value properties = ref->linkBackProperties();
    std::shared_ptr<const fnd::Bytes> data = ref->originalData();
    std::string extension = ref->extension();
    draw::Image::Ptr image = ref->image();
    // Undo runs these last first: it registers the redo, restores the image
    // and its live-link data, and ends with the change notice.
    um->registerUndo(this, [this, ref] { referenceDidChange(ref); });
    um->registerUndo(ref.get(), [ref, properties] { ref->setLinkBackProperties(properties); });
    um->registerUndo(ref.get(), [ref, data, extension, image] { ref->setOriginalData(data, extension, image); });
    um->registerUndo(this, [this, ref] { referenceWillChange(ref); });
}

void ZDDravelDocument::referenceDidChange(const std::shared_ptr<ImageReference>& reference) {
    if (!reference) return;
    reference->didChange();
    if (portfolio()) invalidateGraphicsShowing(*portfolio(), reference.get());
    fnd::UndoManager* um = undoManager();
    if (!um || !(um->isUndoing() || um->isRedoing())) return;
    // The image shown is no longer the one being edited elsewhere: end that session.
    if (auto link = activeLinkBackForImageReference(reference.get())) {
        liveLinkDidClose(*link);
        link->close();
    }
}

// ---- server ---------------------------------------------------------------------------------------

void ZDDravelDocument::setLinkBack(std::shared_ptr<kit::LiveLink> link) {
    linkBack_ = std::move(link);
    synchronizeWindowTitlesWithDocumentName();
}

std::string ZDDravelDocument::displayName() const {
    if (!linkBack_) return ZDAbstractDocument::displayName();
    return replacePlaceholders(fnd::localizedString("Live Link from %@ (%@)"),
                               {linkBack_->sourceName(), linkBack_->sourceApplicationName()});
}

void ZDDravelDocument::sendLinkEdit() {
    if (!linkBack_) return;
    std::shared_ptr<kit::LiveLink> link = linkBack_;
    // The client went away and the user is being asked what to keep.
    if (!link->isOpen() && !link->representedObject()) return;
    ZDModel* canvas = portfolio() && !portfolio()->models().empty() ? portfolio()->models().front().get() : nullptr;
    kit::Pasteboard& pasteboard = link->pasteboard();
    pasteboard.declareTypes({GraphicsPasteboardType}, nullptr);
    if (canvas) PasteboardHelper::pasteboardHelper()->loadGraphics(canvas->graphics(), std::nullopt, 1.0, pasteboard);
    pasteboard.addTypes({kit::PasteboardTypePDF, kit::PasteboardTypePNG, kit::PasteboardTypeTIFF},
                        PasteboardHelper::imageTypesRenderer());
    if (fnd::Status sent = link->sendEdit(); !sent) {
        // Nothing reached the client: the changes stay, and the document
        // goes the way of a link whose client went away (closed when
        // unchanged, else the user chooses).
        fnd::logLine("Unable to send the live link's edit: " + sent.error().localizedDescription);
        link->close();
        remoteConnectionDidClose(*link);
        return;
    }
    if (fnd::UndoManager* um = undoManager()) um->removeAllActions();
    updateChangeCount(kit::ChangeCleared);
}

void ZDDravelDocument::remoteConnectionDidClose(kit::LiveLink& link) {
    // The link may have held the last reference to the document.
    std::shared_ptr<kit::Document> keep = weak_from_this().lock();
    std::shared_ptr<kit::LiveLink> keepLink = link.shared_from_this();
    link.setRepresentedObject(nullptr);
    if (!isDocumentEdited()) {
        close();
        return;
    }
    const std::string application = link.sourceApplicationName();
    auto alert = std::make_shared<kit::Alert>();
    alert->setMessageText(replacePlaceholders(
        fnd::localizedString("%@ has closed the connection for this live link attachment. Do you want to keep your changes?"),
        {application}));
    alert->setInformativeText(replacePlaceholders(
        fnd::localizedString("This document has modifications that cannot be saved because %@ has closed the connection "
                             "to it or exited.  You may preserve your changes by making this document untitled and "
                             "severing the link, or you may close this window and abandon your changes."),
        {application}));
    alert->addButtonWithTitle(fnd::localizedString("Make Untitled"));
    alert->addButtonWithTitle(fnd::localizedString("Don't Save"));
    alert->beginSheetModalForWindow(windowForSheet(), [this, keep, alert](kit::ModalResponse response) {
        if (!keep) return;
        if (response == kit::AlertFirstButtonReturn) {
            linkBack_.reset();
            kit::DocumentController::shared().addDocument(keep);
            synchronizeWindowTitlesWithDocumentName();
        } else {
            close();
        }
    });
}

void ZDDravelDocument::canCloseDocument(std::function<void(bool shouldClose)> completion) {
    if (linkBack_ && linkBack_->isOpen() && isDocumentEdited()) {
        sendLinkEdit();
        // When the edit could not be sent the changes are still here and the
        // user is asked what to do with them; the document stays until then.
        if (completion) completion(!isDocumentEdited());
        return;
    }
    ZDAbstractDocument::canCloseDocument(std::move(completion));
}

void ZDDravelDocument::close() {
    std::shared_ptr<kit::Document> keep = weak_from_this().lock();
    // Edit sessions of embedded images end with the document.
    std::vector<std::shared_ptr<kit::LiveLink>> links;
    links.swap(activeLinkBacks());
    for (const auto& link : links) link->close();
    if (std::shared_ptr<kit::LiveLink> link = std::move(linkBack_)) {
        linkBack_.reset();
        link->setRepresentedObject(nullptr);
        link->close();
    }
    ZDAbstractDocument::close();
}

void ZDDravelDocument::saveDocument(kit::Object* sender) {
    if (linkBack_) sendLinkEdit();
    else ZDAbstractDocument::saveDocument(sender);
}

void ZDDravelDocument::saveDocumentAs(kit::Object* sender) {
    if (linkBack_) sendLinkEdit();
    else ZDAbstractDocument::saveDocumentAs(sender);
}

const kit::ActionTable& ZDDravelDocument::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDDravelDocument>(
        ZDAbstractDocument::actionTable(), {{"saveDocument:", &ZDDravelDocument::saveDocument},
                                            {"saveDocumentAs:", &ZDDravelDocument::saveDocumentAs},
                                            {"editLinkBackForImageReference:", &ZDDravelDocument::editLinkBackRequest}});
    return table;
}
