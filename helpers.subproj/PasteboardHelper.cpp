#include "helpers.subproj/PasteboardHelper.h"

#include "DravelDocument/GraphDocument.h"
#include "DravelScale/ZDScale.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/PropertyList.h"
#include "kit/LiveLink.h"
#include "kit/Pasteboard.h"

namespace {

constexpr const char* ScaleKey = "Scale";
constexpr const char* OriginKey = "Origin";
constexpr const char* VersionKey = "Version";

std::string& identifierSlot() {
    static std::string s = "com.zorvworks.zorvdravel";
    return s;
}
std::string& nameSlot() {
    static std::string s = "ZorvDravel";
    return s;
}

}  // namespace

PasteboardHelper::PasteboardHelper() = default;
PasteboardHelper::~PasteboardHelper() = default;

std::unique_ptr<PasteboardHelper> PasteboardHelper::pasteboardHelper() { return std::make_unique<PasteboardHelper>(); }

void PasteboardHelper::setApplicationIdentity(std::string bundleIdentifier, std::string applicationName) {
    identifierSlot() = std::move(bundleIdentifier);
    nameSlot() = std::move(applicationName);
}
const std::string& PasteboardHelper::applicationBundleIdentifier() { return identifierSlot(); }
const std::string& PasteboardHelper::applicationName() { return nameSlot(); }

fnd::Value PasteboardHelper::propertyListForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                     ZDModel* model) const {
    PropertyListExportContext context(model, true, true);
    if (model)
        for (std::size_t i = 0; i < model->combinedLayers().size(); ++i)
            context.setIdentifierForLayer(model->combinedLayers()[i].get(), static_cast<long>(i));
    fnd::Array list;
    for (const auto& g : graphics) {
        if (!g) continue;
        (void)g->uniqueID();
        fnd::Value entry = g->propertyListRepresentation(&context);
        if (auto id = context.identifierForLayer(g->layer())) entry.set(LayerIndexKey, static_cast<long long>(*id));
        list.push_back(std::move(entry));
    }
    fnd::Value envelope = fnd::Value(fnd::Dictionary{});
    envelope.set(VersionKey, PropertyListImportContext::CurrentPropertyListVersion);
    envelope.set(ZDModel::GraphicsListKey, fnd::Value(std::move(list)));
    if (model) {
        if (model->displayScale()) envelope.set(ScaleKey, model->displayScale()->scaleString());
        envelope.set(OriginKey, fnd::stringFromPoint(draw::toValue(model->rulerOrigin())));
    }
    fnd::Array images;
    for (const auto& ref : context.imageReferences())
        if (ref) images.push_back(ref->propertyListRepresentation(true));
    if (!images.empty()) envelope.set(ImageListKey, fnd::Value(std::move(images)));
    context.finishModelExport(envelope);
    return envelope;
}

void PasteboardHelper::loadGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                    const std::optional<draw::Color>&, double, kit::Pasteboard& pasteboard) const {
    ZDModel* model = graphics.empty() || !graphics.front() ? nullptr : graphics.front()->model();
    fnd::Value plist = propertyListForGraphics(graphics, model);
    fnd::Value linkData = fnd::Value(fnd::Dictionary{});
    linkData.set(kit::LiveLinkBundleIdentifierKey, applicationBundleIdentifier());
    linkData.set(kit::LiveLinkApplicationNameKey, applicationName());
    linkData.set(kit::LiveLinkServerDataKey, plist);
    pasteboard.setPropertyList(plist, GraphicsPasteboardType, true);
    pasteboard.setPropertyList(linkData, kit::LiveLinkPasteboardType, true);
}

void PasteboardHelper::unloadFromPropertyList(const fnd::Value& plist, GraphDocument* document, ZDModel* model,
                                              bool useDocumentInformation, bool forceLayerImport,
                                              bool preserveLayerInformation) {
    (void)forceLayerImport;
    graphics_.clear();
    problems_.clear();
    if (!model) return;
    if (!plist.isDictionary() || !plist[ZDModel::GraphicsListKey].isArray()) {
        problems_.push_back("The data holds no graphics.");
        return;
    }
    ZDPortfolio* portfolio = model->portfolio();
    if (!portfolio && document) portfolio = document->portfolio().get();

    PropertyListImportContext context(plist);
    context.setModel(model);
    for (const fnd::Value& entry : plist[ImageListKey].arrayValue()) {
        if (!entry.isDictionary()) continue;
        auto ref = ImageReference::fromPropertyList(entry, context.propertyListVersion());
        if (!ref) continue;
        long id = static_cast<long>(entry[ImageReferenceIDKey].integerValue(0));
        ref->setIdentifier(0);
        auto held = portfolio ? portfolio->addImageReference(ref) : ref;
        context.setImageReference(held, id);
    }
    if (preserveLayerInformation)
        for (std::size_t i = 0; i < model->combinedLayers().size(); ++i)
            context.setLayerForIdentifier(model->combinedLayers()[i].get(), static_cast<long>(i));

    std::vector<std::pair<std::shared_ptr<Graphic>, ZDLayer*>> made;
    for (const fnd::Value& entry : plist[ZDModel::GraphicsListKey].arrayValue()) {
        auto g = Graphic::graphicWithPropertyListRepresentation(entry, &context, false);
        if (!g) continue;
        ZDLayer* layer = nullptr;
        if (preserveLayerInformation && entry.find(LayerIndexKey))
            layer = context.layerForIdentifier(static_cast<long>(entry[LayerIndexKey].integerValue(0)));
        if (layer && (layer->isLayerClone() || layer->model() != model)) layer = nullptr;
        made.emplace_back(std::move(g), layer);
    }
    // Each goes in front of what is there, so the last goes first to keep their order.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        if (it->second) it->second->insertGraphic(it->first, 0, nullptr);
        else model->addGraphic(it->first, nullptr);
    }
    for (auto& [g, layer] : made) graphics_.push_back(g);
    for (auto& [g, layer] : made) g->restoreFromArchiveWithContext(&context);
    context.finishModelImport();
    problems_ = context.errors();
    if (useDocumentInformation) {
        if (plist[ScaleKey].isString() && model->displayScale() &&
            ZDScale::validateScaleString(plist[ScaleKey].stringValue()))
            (void)model->displayScale()->setScaleString(plist[ScaleKey].stringValue(), nullptr);
        fnd::PointValue origin;
        if (fnd::pointFromString(plist[OriginKey].stringValue(), origin))
            model->setRulerOrigin(draw::pointFromValue(origin), nullptr);
    }
}

void PasteboardHelper::unloadFromPasteboard(kit::Pasteboard& pasteboard, ZDModel* model, bool useDocumentInformation) {
    unloadFromPropertyList(pasteboard.propertyListForType(GraphicsPasteboardType), nullptr, model,
                           useDocumentInformation, false, false);
}

draw::Image::Ptr PasteboardHelper::newImageFromPasteboard(kit::Pasteboard& pasteboard) {
    for (const char* type : {kit::PasteboardTypePNG, kit::PasteboardTypeTIFF, "public.jpeg",
                             "com.compuserve.gif", "com.microsoft.bmp", kit::PasteboardTypePDF}) {
        if (pasteboard.availableTypeFromArray({type}).empty()) continue;
        auto data = pasteboard.dataForType(type);
        if (!data || data->empty()) continue;
        fnd::Bytes bytes(data->begin(), data->end());
        auto image = draw::Image::fromData(bytes);
        if (image && *image) return *image;
    }
    return nullptr;
}
