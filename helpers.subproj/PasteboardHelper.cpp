/*
 * Turns graphics, canvases and layers into property lists on a pasteboard and reads them back,
 * filling a helper's result fields. Writing goes from entries to an envelope with scale, origin
 * and images, then to the pasteboard, for graphics also inside a live-link record. Reading takes
 * images first, then builds objects, puts them in place, and only then restores the references
 * between them. Damaged parts are skipped, mostly with a line in the problem list, so one bad
 * entry does not lose the rest. Copying in steps gives the same results without holding the whole
 * list, and a pasteboard owner renders image types on request.
 */
#include "helpers.subproj/PasteboardHelper.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unistd.h>

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelDocument/GraphDocument.h"
#include "DravelScale/ZDScale.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/GraphicCopier.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "kit/LiveLink.h"
#include "kit/Pasteboard.h"

namespace {

constexpr const char* ScaleKey = "Scale";
constexpr const char* OriginKey = "Origin";
constexpr const char* VersionKey = "Version";
constexpr const char* ColorKey = "Color";
constexpr const char* ZoomLevelKey = "ZoomLevel";
constexpr const char* DocumentSettingsKey = "DocumentSettings";
constexpr const char* ModelsKey = "Models";
constexpr const char* SheetsKey = "Sheets";
constexpr const char* LayerKey = "Layer";
constexpr const char* DocumentIdentifierKey = "DocumentIdentifier";
constexpr const char* ModelCountKey = "ModelCount";
constexpr const char* ModelIndexKey = "ModelIndex";

// The two identity strings live in function statics, so they are built at first use and do not
// depend on the order in which other files' globals are initialised. The values here stand until
// setApplicationIdentity replaces them.
std::string& identifierSlot() {
    static std::string s = "com.zorvworks.zorvdravel";
    return s;
}
std::string& nameSlot() {
    static std::string s = "ZorvDravel";
    return s;
}

// Images of a list into the context (and the portfolio when there is one);
// entries of the wrong kind are noted.
// One entry (the index-th) of a list's images.
void readImage(const fnd::Value& entry, std::size_t index, PropertyListImportContext& context, ZDPortfolio* portfolio,
               std::vector<std::string>& problems) {
    // Without an integer identifier the image would be useless even if its data were good:
    // graphics name their image by that number, and there would be nothing to file it under in the
    // context.
    const fnd::Value* id = entry.isDictionary() ? entry.find(ImageReferenceIDKey) : nullptr;
    if (!entry.isDictionary() || !id || !id->isInteger()) {
        problems.push_back("Image " + std::to_string(index) + " of the list is damaged and was skipped.");
        return;
    }
    auto ref = ImageReference::fromPropertyList(entry, context.propertyListVersion());
    if (!ref) {
        problems.push_back("Image " + std::to_string(index) + " of the list could not be read.");
        return;
    }
    // The number in the list belongs to the source document, so it is taken off the image and kept
    // only as the context's key. An image numbered 7 in the list is filed under 7 for the graphics
    // being read, whatever images the receiving portfolio already has.
    ref->setIdentifier(0);
    // The portfolio's answer is used from here on, not the image just read, so that the graphics
    // refer to the object the portfolio gave back. Without a portfolio the image is held through
    // the context.
    auto held = portfolio ? portfolio->addImageReference(ref) : ref;
    context.setImageReference(held, static_cast<long>(id->integerValue(0)));
}

// A list without images is normal and passes silently; an image list of the wrong kind is noted,
// and the graphics are still read after it. This must run before the graphics entries are read,
// since they look up their images in the context.
void readImages(const fnd::Value& plist, PropertyListImportContext& context, ZDPortfolio* portfolio,
                std::vector<std::string>& problems) {
    const fnd::Value* list = plist.find(ImageListKey);
    if (!list) return;
    if (!list->isArray()) {
        problems.push_back("The image list is not a list; no images were read.");
        return;
    }
    std::size_t index = 0;
    // The index is raised before the call, so messages count from 1, and damaged entries are
    // counted too: the number in a message is the entry's place in the list.
    for (const fnd::Value& entry : list->arrayValue()) readImage(entry, ++index, context, portfolio, problems);
}

// The rescaling of a list for canvas: factor and the two origins.
struct Rescaling {
    bool on = false;
    double factor = 1.0;
    draw::Point from;
    draw::Point to;
};

// Works out how lengths and positions of the list translate to the canvas. Rescaling stays off
// when there is no canvas, when its scale is missing or disabled, or when the list's scale is
// missing or cannot be parsed. A missing or unreadable origin does not stop it: the source origin
// is then zero.
Rescaling rescalingFor(const fnd::Value& plist, const ZDModel* model) {
    Rescaling r;
    if (!model || !model->displayScale() || !model->displayScale()->scaleEnabled()) return r;
    const fnd::Value* scale = plist.find(ScaleKey);
    if (!scale || !scale->isString()) return r;
    ZDScale source;
    if (!source.setScaleString(scale->stringValue(), nullptr)) return r;
    fnd::PointValue origin;
    if (const fnd::Value* o = plist.find(OriginKey); o && o->isString() && fnd::pointFromString(o->stringValue(), origin))
        r.from = draw::pointFromValue(origin);
    // The factor keeps the real-world size: a source fraction of 0.5 on a canvas with 0.25 gives
    // 2, so a graphic is drawn twice as large and still measures the same.
    r.factor = source.representativeFraction() / model->displayScale()->representativeFraction();
    r.to = model->rulerOrigin();
    // A factor that is no number counts as different.
    r.on = !(r.factor == 1.0) || r.from.x != 0 || r.from.y != 0;
    // A zero fraction on the canvas gives an infinite factor or none at all, and a zero one in the
    // source gives 0. Such a factor would collapse the graphics or put them nowhere, so they keep
    // the size they have in the list.
    if (!std::isfinite(r.factor) || r.factor <= 0) {
        r.on = false;
        r.factor = 1.0;
    }
    return r;
}

// Changes the graphic in place, without undo. The origin is part of the sum: with factor 2, source
// origin 4 and canvas origin 1, a graphic at x 10 and 30 wide goes to (10 - 4) * 2 + 1 = 13 and
// becomes 60 wide.
void rescale(Graphic& g, const Rescaling& r) {
    if (!r.on) return;
    const draw::Rect b = g.geometricBounds();
    g.setBounds({(b.origin.x - r.from.x) * r.factor + r.to.x, (b.origin.y - r.from.y) * r.factor + r.to.y,
                 b.size.width * r.factor, b.size.height * r.factor},
                nullptr);
    // Bounds alone do not carry text size and line width, so both are scaled by the same factor;
    // otherwise a doubled shape would keep its thin outline and small text.
    g.scaleText(r.factor, nullptr);
    g.scaleStroke(r.factor, nullptr);
}

// A layer index of an entry: none when absent, -1 when of the wrong kind.
std::optional<long> layerIndexOf(const fnd::Value& entry, const char* key) {
    // The two failures are kept apart so that the caller can report one of them: no key gives
    // nothing and is normal, while a text value or a negative number gives -1. A plain 3 gives 3.
    // The upper end is not checked here, because the layer count is known only to the callers.
    const fnd::Value* v = entry.find(key);
    if (!v) return std::nullopt;
    if (!v->isInteger() || v->integerValue(-1) < 0) return -1;
    return static_cast<long>(v->integerValue(0));
}

// One graphic of a list, read from its entry: unlocked, rescaled, its
// notifications held until the list is in; with its entry's layer index
// (none when it names no layer). Null when it cannot be read, the problem
// said (number counts the list's entries from 1).
std::shared_ptr<Graphic> readGraphicEntry(const fnd::Value& entry, std::size_t number, PropertyListImportContext& context,
                                          const Rescaling& scaling, std::vector<std::string>& problems,
                                          std::optional<long>& layerIndex) {
    // The number of errors before the read shows whether the context itself recorded a reason for
    // a failure. Only when it did not is the general message added, so a failed graphic is not
    // reported twice.
    const std::size_t errorsBefore = context.errors().size();
    auto g = Graphic::graphicWithPropertyListRepresentation(entry, &context, false);
    if (!g) {
        // The context says why, when it knows.
        if (context.errors().size() == errorsBefore)
            problems.push_back("Graphic " + std::to_string(number) + " of the list could not be read.");
        return nullptr;
    }
    // Held before the changes below, so that they announce nothing for a half-read graphic.
    // Whoever calls this must call allowNotifications on the graphic once the whole list is in, as
    // unloadFromPropertyList and copyGraphicsStep do at their end.
    g->disallowNotifications();
    rescale(*g, scaling);
    g->setIsLocked(false, nullptr);
    layerIndex = layerIndexOf(entry, LayerIndexKey);
    if (layerIndex && *layerIndex < 0) {
        problems.push_back("Graphic " + std::to_string(number) + " names no layer; it goes to the active layer.");
        layerIndex = std::nullopt;
    }
    return g;
}

// What readGraphicEntry gives for the entry of `original` that copyGraphics
// writes, made without the entry; null (nothing done) when the graphic is
// not copied directly.
std::shared_ptr<Graphic> copyGraphicEntry(Graphic& original, GraphicCopier& copier, PropertyListExportContext& out,
                                          PropertyListImportContext& context, const Rescaling& scaling,
                                          std::optional<long>& layerIndex) {
    // The steps from here mirror readGraphicEntry: notifications held, rescaled, unlocked, layer
    // index answered. A step added to one belongs in the other too, or a copy would differ by
    // whether its graphic was copied directly or through an entry.
    if (!original.copiesDirectly()) return nullptr;
    auto g = original.copiedDirectly(copier, &context);
    g->disallowNotifications();
    rescale(*g, scaling);
    g->setIsLocked(false, nullptr);
    // The entry's layer index is its layer's combined index, never negative.
    layerIndex.reset();
    if (auto id = out.identifierForLayer(original.layer())) layerIndex = *id;
    return g;
}

}  // namespace

PasteboardHelper::PasteboardHelper() = default;
PasteboardHelper::~PasteboardHelper() = default;

std::unique_ptr<PasteboardHelper> PasteboardHelper::pasteboardHelper() { return std::make_unique<PasteboardHelper>(); }

// Affects the live-link records written from now on; those already on a pasteboard keep the
// identity they were written with.
void PasteboardHelper::setApplicationIdentity(std::string bundleIdentifier, std::string applicationName) {
    identifierSlot() = std::move(bundleIdentifier);
    nameSlot() = std::move(applicationName);
}
const std::string& PasteboardHelper::applicationBundleIdentifier() { return identifierSlot(); }
const std::string& PasteboardHelper::applicationName() { return nameSlot(); }

// ---- writing graphics -------------------------------------------------------------------------------

fnd::Value PasteboardHelper::propertyListForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                     ZDModel* model) const {
    // Layers get their place among the canvas's combined layers as identifier before a graphic is
    // exported, because the entries' layer index is looked up from these. A graphic on the third
    // combined layer is written with index 2; one whose layer is unknown to the context gets no
    // index.
    PropertyListExportContext context(model, true, true);
    if (model)
        for (std::size_t i = 0; i < model->combinedLayers().size(); ++i)
            context.setIdentifierForLayer(model->combinedLayers()[i].get(), static_cast<long>(i));
    fnd::Array list;
    list.reserve(graphics.size());
    for (const auto& g : graphics) {
        if (!g) continue;
        (void)g->getUID();
        fnd::Value entry = g->propertyListRepresentation(&context);
        if (auto id = context.identifierForLayer(g->layer())) entry.set(LayerIndexKey, static_cast<long long>(*id));
        list.push_back(std::move(entry));
    }
    fnd::Value envelope = fnd::Value(fnd::Dictionary{});
    envelope.set(VersionKey, PropertyListImportContext::CurrentPropertyListVersion);
    envelope.set(ZDModel::GraphicsListKey, fnd::Value(std::move(list)));
    // Comes after the graphics, because the context gathers what it adds to the envelope while the
    // entries are written. The same holds for the images below: the context's image list is
    // complete only once the last graphic has been exported.
    context.finishModelExport(envelope);
    // Scale and origin are what rescalingFor needs at the other end. Without a canvas they are
    // left out, and the reader then takes the graphics at the size they have.
    if (model) {
        if (model->displayScale()) envelope.set(ScaleKey, model->displayScale()->scaleString());
        envelope.set(OriginKey, fnd::stringFromPoint(draw::toValue(model->rulerOrigin())));
    }
    fnd::Array images;
    for (const auto& ref : context.imageReferences())
        if (ref) images.push_back(ref->propertyListRepresentation(true));
    if (!images.empty()) envelope.set(ImageListKey, fnd::Value(std::move(images)));
    return envelope;
}

// Describes the canvas's place in its document: the count of canvases, its index, its title and a
// mark for the document. Without a portfolio the dictionary is empty. A model that is not among
// the portfolio's canvases is given index 0.
fnd::Value PasteboardHelper::pasteboardDictionary(const ZDModel& model) {
    fnd::Value settings = fnd::Value(fnd::Dictionary{});
    const ZDPortfolio* portfolio = model.portfolio();
    if (!portfolio) return settings;
    const auto& models = portfolio->models();
    long index = 0;
    for (std::size_t i = 0; i < models.size(); ++i)
        if (models[i].get() == &model) index = static_cast<long>(i);
    settings.set(ModelCountKey, static_cast<long long>(models.size()));
    settings.set(ModelIndexKey, static_cast<long long>(index));
    settings.set(SheetTitleKey, model.sheetTitle());
    char identity[64];
    // The process number together with the portfolio's address tells open documents apart. The
    // mark has meaning only while this process runs and the portfolio exists: the same drawing
    // opened again gets another one, and its layer indexes then count as foreign in
    // unloadFromPropertyList.
    std::snprintf(identity, sizeof identity, "%ld:%p", static_cast<long>(::getpid()), static_cast<const void*>(portfolio));
    settings.set(DocumentIdentifierKey, std::string(identity));
    return settings;
}

// Extends the plain list with what a paste or a rendering elsewhere wants to know: background,
// zoom and the document settings. The colour is left out when none is given, which the reader
// takes as no background, not as white.
fnd::Value PasteboardHelper::propertyListDictionaryForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                               ZDModel* model,
                                                               const std::optional<draw::Color>& backgroundColor,
                                                               double pixelsPerPoint) const {
    fnd::Value plist = propertyListForGraphics(graphics, model);
    if (backgroundColor) plist.set(ColorKey, colorPropertyList(*backgroundColor));
    plist.set(ZoomLevelKey, pixelsPerPoint);
    if (model && model->portfolio()) plist.set(DocumentSettingsKey, pasteboardDictionary(*model));
    return plist;
}

// Adds a type by declaring all types anew. The data must be taken off the pasteboard first and put
// back after, since a new declaration replaces what was there. A type that yields no data at this
// moment is not declared again. With types A and B present, adding L declares A, B, L in that
// order.
void PasteboardHelper::forceAddType(const std::string& type, kit::Pasteboard& pasteboard) {
    std::vector<std::string> types;
    std::map<std::string, std::string> kept;
    for (const std::string& t : pasteboard.types()) {
        auto data = pasteboard.dataForType(t);
        if (!data) continue;
        types.push_back(t);
        kept[t] = std::move(*data);
    }
    types.push_back(type);
    pasteboard.declareTypes(types, nullptr);
    for (auto& [t, data] : kept) pasteboard.setData(std::move(data), t);
}

namespace {

void writeLinkBack(const fnd::Value& plist, kit::Pasteboard& pasteboard) {
    // An answer below 1 means that the type was not added, and the slower redeclaration is used
    // instead. The type has to be declared before the record is set at the end.
    if (pasteboard.addTypes({kit::LiveLinkPasteboardType}, nullptr) < 1)
        PasteboardHelper::forceAddType(kit::LiveLinkPasteboardType, pasteboard);
    fnd::Value linkData = fnd::Value(fnd::Dictionary{});
    linkData.set(kit::LiveLinkBundleIdentifierKey, PasteboardHelper::applicationBundleIdentifier());
    linkData.set(kit::LiveLinkApplicationNameKey, PasteboardHelper::applicationName());
    // The whole graphics list travels inside the record as the server's data. It is what the
    // client keeps and hands back when it asks for an edit, so the drawing can be opened without
    // the original document.
    linkData.set(kit::LiveLinkServerDataKey, plist);
    pasteboard.setPropertyList(linkData, kit::LiveLinkPasteboardType, true);
}

// An empty list or a null first graphic gives no canvas. The list is then written without scale,
// origin, layer indexes and document settings.
ZDModel* modelOfFirst(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    return graphics.empty() || !graphics.front() ? nullptr : graphics.front()->model();
}

}  // namespace

// The same list goes out twice: under the graphics type for a paste here, and within the live-link
// record for applications that embed the drawing. The graphics type has to be declared by the
// caller; only the link type is added here.
void PasteboardHelper::loadGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, ZDModel* model,
                                    const std::optional<draw::Color>& backgroundColor, double pixelsPerPoint,
                                    kit::Pasteboard& pasteboard) const {
    fnd::Value plist = propertyListDictionaryForGraphics(graphics, model, backgroundColor, pixelsPerPoint);
    pasteboard.setPropertyList(plist, GraphicsPasteboardType, true);
    writeLinkBack(plist, pasteboard);
}

void PasteboardHelper::loadGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                    const std::optional<draw::Color>& backgroundColor, double pixelsPerPoint,
                                    kit::Pasteboard& pasteboard) const {
    loadGraphics(graphics, modelOfFirst(graphics), backgroundColor, pixelsPerPoint, pasteboard);
}

std::vector<std::pair<std::string, std::string>> PasteboardHelper::dragDataForGraphics(
    const std::vector<std::shared_ptr<Graphic>>& graphics, ZDModel* model,
    const std::optional<draw::Color>& backgroundColor, const std::vector<std::string>& moreTypes,
    kit::PasteboardOwner* owner) const {
    // The drag's data is composed on a private pasteboard, so the general one and the drag's own
    // stay untouched. It is released at the end, after the data has been copied out as plain
    // strings.
    kit::Pasteboard& scratch = kit::Pasteboard::withUniqueName();
    std::vector<std::string> types{GraphicsPasteboardType};
    types.insert(types.end(), moreTypes.begin(), moreTypes.end());
    scratch.declareTypes(types, owner);
    loadGraphics(graphics, model, backgroundColor, 1.0, scratch);
    std::vector<std::pair<std::string, std::string>> out;
    // Asking for the data makes the owner render the types it left open, so everything returned is
    // finished data and the owner is not needed for it later. A type that yields nothing is
    // dropped. The link type appears too, since loadGraphics added it.
    for (const std::string& type : scratch.types())
        if (auto data = scratch.dataForType(type)) out.emplace_back(type, std::move(*data));
    scratch.releaseGlobally();
    return out;
}

void PasteboardHelper::loadLinkBackForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                               const std::optional<draw::Color>& backgroundColor,
                                               double pixelsPerPoint, kit::Pasteboard& pasteboard) const {
    writeLinkBack(propertyListDictionaryForGraphics(graphics, modelOfFirst(graphics), backgroundColor, pixelsPerPoint),
                  pasteboard);
}

// ---- reading graphics -------------------------------------------------------------------------------

namespace {

// A list from elsewhere may ask for any number of canvases.
constexpr long kMostCanvasesFromSettings = 64;

// The source document's place of the canvas, for a scratch document that
// draws the graphics as they were (the canvas count, its index and title
// seen by text variables): the document gets as many canvases as the
// source had and the canvas its index and title. Unusable entries are
// skipped and noted.
void applyDocumentSettings(const fnd::Value& plist, ZDModel& model, std::vector<std::string>& problems) {
    const fnd::Value* settings = plist.find(DocumentSettingsKey);
    ZDPortfolio* portfolio = model.portfolio();
    if (!settings || !portfolio) return;
    if (!settings->isDictionary()) {
        problems.push_back("The document settings are damaged and were left out.");
        return;
    }
    // The count is applied before the index, because the index is limited to the canvases there
    // are by then. For a count of 3 and an index of 2 in a document with one canvas, two canvases
    // are added and this one moves to place 2; the other way round it would stay at 0.
    fnd::UndoManager* um = portfolio->undoManager();
    if (const fnd::Value* count = settings->find(ModelCountKey)) {
        if (count->isInteger()) {
            // Canvases are only added: a document that has more than the count keeps them. A
            // negative count adds none, and a count of 1000 stops at 64.
            const long n = std::clamp<long>(static_cast<long>(count->integerValue()), 0, kMostCanvasesFromSettings);
            while (static_cast<long>(portfolio->models().size()) < n) portfolio->addModelWithUndoManager(um);
        } else {
            problems.push_back("The canvas count of the document settings is not a number.");
        }
    }
    if (const fnd::Value* index = settings->find(ModelIndexKey)) {
        if (index->isInteger()) {
            const long last = static_cast<long>(portfolio->models().size()) - 1;
            const long i = std::clamp<long>(static_cast<long>(index->integerValue()), 0, std::max(0L, last));
            if (portfolio->indexOfModel(&model) >= 0 && portfolio->indexOfModel(&model) != i)
                portfolio->moveModel(&model, static_cast<std::size_t>(i), um);
        } else {
            problems.push_back("The canvas index of the document settings is not a number.");
        }
    }
    if (const fnd::Value* title = settings->find(SheetTitleKey)) {
        if (title->isString()) model.setSheetTitle(title->stringValue(), nullptr);
        else problems.push_back("The canvas title of the document settings is not text.");
    }
}


// The shared layers a list brings ("MasterSheets"), shown in model from
// combined index `at` on, each at `at` plus the place of its title among the
// list's combined layer names. Without `duplicate` a master of the document
// with the same identifier is shown again instead of a new one. Answers the
// shared layers added; damaged entries are skipped and noted.
std::vector<std::shared_ptr<ZDLayer>> addSharedLayers(const fnd::Value& plist, ZDModel& model, std::size_t at,
                                                      bool duplicate, PropertyListImportContext& context,
                                                      std::vector<std::string>& problems) {
    std::vector<std::shared_ptr<ZDLayer>> added;
    const fnd::Value* masters = plist.find(ZDPortfolio::MasterModelsKey);
    ZDPortfolio* portfolio = model.portfolio();
    if (!masters || !portfolio) return added;
    if (!masters->isArray()) {
        problems.push_back("The shared layer list is not a list; no shared layers were read.");
        return added;
    }
    // Names that are not text are kept as empty strings instead of being dropped, so that the
    // places of the names after them stay right.
    std::vector<std::string> combined;
    if (const fnd::Value* names = plist.find(CombinedLayersKey); names && names->isArray())
        for (const fnd::Value& n : names->arrayValue()) combined.push_back(n.isString() ? n.stringValue() : std::string());
    fnd::UndoManager* um = model.undoManager();
    std::size_t number = 0;
    for (const fnd::Value& entry : masters->arrayValue()) {
        ++number;
        if (!entry.isDictionary()) {
            problems.push_back("Shared layer " + std::to_string(number) + " of the list is damaged and was skipped.");
            continue;
        }
        const fnd::Value* title = entry.find(SheetTitleKey);
        const std::string copiedTitle = title && title->isString() ? title->stringValue() : std::string();
        std::shared_ptr<ZDModel> master;
        // Zero counts as no identifier. When the document has no master with the identifier, a new
        // one is made below, just as when duplicating.
        if (!duplicate)
            if (const fnd::Value* id = entry.find(ZDModel::UniqueIDKey); id && id->isInteger() && id->integerValue(0) != 0)
                master = portfolio->masterModelWithUniqueID(static_cast<long>(id->integerValue(0)));
        if (!master) {
            master = portfolio->addMasterModelWithUndoManager(um);
            if (!master) continue;
            // A master whose entry fails to load is taken out again, through the same undo manager
            // that recorded its adding, so no empty shared layer is left in the document.
            if (fnd::Status loaded = master->loadPropertyListRepresentation(entry, &context, true); !loaded) {
                problems.push_back("Shared layer " + std::to_string(number) + ": " + loaded.error().localizedDescription);
                portfolio->deleteModels({}, {master.get()}, um);
                continue;
            }
            // The title may have to change to be unique in this document. The copied title is kept
            // apart for that reason: the search below compares with the names in the list, where
            // the changed title does not occur.
            if (!copiedTitle.empty()) master->setSheetTitle(portfolio->uniqueSheetTitle(copiedTitle, master.get()), um);
        }
        std::size_t position = at;
        const std::string& lookFor = copiedTitle.empty() ? master->sheetTitle() : copiedTitle;
        // With `at` 2 and the names A, S, B in the list, the shared layer S goes to 2 + 1 = 3. If
        // A and B were already added at 2 and 3, this puts S between them and moves B to 4. A name
        // that is not found goes to `at`, and the insertion is limited to the end of the layers.
        if (auto it = std::find(combined.begin(), combined.end(), lookFor); it != combined.end())
            position += static_cast<std::size_t>(it - combined.begin());
        auto clone = model.addMasterModel(master, std::min(position, model.combinedLayers().size()), um);
        if (!clone) continue;
        // Adding the master may give its layer another name than the master's title. The name is
        // written back so that the two agree.
        if (clone->name() != master->sheetTitle()) master->setSheetTitle(clone->name(), um);
        added.push_back(clone);
    }
    return added;
}
}  // namespace

void PasteboardHelper::unloadFromPropertyList(const fnd::Value& plist, GraphDocument* document, ZDModel* model,
                                              bool useDocumentInformation, bool forceLayerImport,
                                              bool preserveLayerInformation) {
    // The results of an earlier read are dropped first, so an early return leaves no old graphics
    // to be taken for new ones. A null list is treated as nothing to read and noted nowhere; any
    // other value that is not a dictionary is noted.
    graphics_.clear();
    entryLayerIndexes_.clear();
    problems_.clear();
    pixelsPerPoint_ = 1.0;
    backgroundColor_.reset();
    if (!plist.isDictionary()) {
        if (!plist.isNull()) problems_.push_back("The data holds no graphics.");
        return;
    }
    ZDPortfolio* portfolio = model ? model->portfolio() : nullptr;
    if (!portfolio && document) portfolio = document->portfolio().get();
    fnd::UndoManager* um = model ? model->undoManager() : nullptr;

    PropertyListImportContext context(plist);
    context.setModel(model);
    readImages(plist, context, portfolio, problems_);

    std::size_t active = 0;
    if (model && model->activeLayer())
        active = static_cast<std::size_t>(std::max<long>(0, model->indexOfLayer(model->activeLayer())));

    // Layers the list brings (forced in, or kept aside without a canvas).
    const fnd::Value* layerList = plist.find(LayersKey);
    if (layerList && !layerList->isArray()) {
        problems_.push_back("The layer list is not a list; no layers were read.");
        layerList = nullptr;
    }
    // Layers are read when there is no canvas, where they stand on their own, or when the caller
    // forces them in, where they are added to the canvas. For an ordinary paste onto a canvas the
    // layer list is ignored.
    if (layerList && (!model || forceLayerImport)) {
        copiedLayers_.emplace();
        for (const fnd::Value& entry : layerList->arrayValue()) {
            if (!entry.isDictionary()) {
                problems_.push_back("A layer of the list is damaged and was skipped.");
                continue;
            }
            std::shared_ptr<ZDLayer> layer;
            if (!model) {
                layer = ZDLayer::create();
                layer->loadPropertyListRepresentation(entry);
            } else {
                layer = model->addLayerAtCombinedIndex(std::min(active, model->combinedLayers().size()), um);
                if (!layer) continue;
                layer->loadPropertyListRepresentation(entry);
                std::string unique = model->uniqueName(layer->name(), layer.get());
                if (unique != layer->name()) layer->setName(unique, nullptr);
            }
            copiedLayers_->push_back(layer);
        }
    }

    // Computed before the document information is taken over near the end of this method, so the
    // factor compares the list with the canvas's scale as it was before the read.
    const Rescaling scaling = rescalingFor(plist, model);
    context.beginModelImport(plist, model);

    // Layer indexes name this canvas's layers when the list comes from this
    // document; a list that does not say where it comes from is trusted.
    bool sameDocument = true;
    // The check matters only when layer information is kept: index 2 from another document would
    // name some unrelated layer here. In that case, and for an index beyond the canvas's layers,
    // the active layer's index is used.
    if (model && preserveLayerInformation)
        if (const fnd::Value* settings = plist.find(DocumentSettingsKey))
            sameDocument = settings->isDictionary() && model->portfolio() &&
                           (*settings)[DocumentIdentifierKey] == pasteboardDictionary(*model)[DocumentIdentifierKey];

    const fnd::Value* list = plist.find(ZDModel::GraphicsListKey);
    if (list && !list->isArray()) {
        problems_.push_back("The graphics list is not a list; no graphics were read.");
        list = nullptr;
    }
    struct Made {
        std::shared_ptr<Graphic> graphic;
        std::optional<long> layerIndex;  // of the entry
        long placeIndex = -1;            // combined layer index to place on (preserved), -1 none
    };
    std::vector<Made> made;
    std::size_t number = 0;
    if (list)
        for (const fnd::Value& entry : list->arrayValue()) {
            ++number;
            if (!entry.isDictionary()) {
                problems_.push_back("Graphic " + std::to_string(number) + " of the list is damaged and was skipped.");
                continue;
            }
            Made m;
            m.graphic = readGraphicEntry(entry, number, context, scaling, problems_, m.layerIndex);
            if (!m.graphic) continue;
            if (preserveLayerInformation && model) {
                long index = m.layerIndex.value_or(0);
                if (!sameDocument || index >= static_cast<long>(model->combinedLayers().size()))
                    index = static_cast<long>(active);
                m.placeIndex = index;
            }
            made.push_back(std::move(m));
        }

    // The graphics go onto the canvas before their references are restored.
    std::vector<std::shared_ptr<Graphic>> newGraphics;
    for (auto& m : made) newGraphics.push_back(m.graphic);
    if (model) {
        if (copiedLayers_ && forceLayerImport && !copiedLayers_->empty()) {
            // Going from the last to the first and inserting at 0 keeps the list's order: for a,
            // b, c the insertions c, b, a leave a in front. An entry whose index is beyond the
            // layers brought goes to the first of them.
            for (auto it = made.rbegin(); it != made.rend(); ++it) {
                long index = it->layerIndex.value_or(0);
                if (index >= static_cast<long>(copiedLayers_->size())) index = 0;
                (*copiedLayers_)[static_cast<std::size_t>(index)]->insertGraphic(it->graphic, 0, um);
            }
        } else {
            for (auto it = made.rbegin(); it != made.rend(); ++it) {
                ZDLayer* layer = nullptr;
                if (it->placeIndex >= 0) {
                    layer = model->combinedLayers()[static_cast<std::size_t>(it->placeIndex)].get();
                    // A shared layer's clone, a hidden or a locked layer does not take the
                    // graphic. It then goes wherever the canvas's addGraphic puts it, or, when
                    // this helper does not place graphics, stays off the canvas and is only
                    // returned.
                    if (layer && (layer->isLayerClone() || !layer->isVisible() || layer->isLocked())) layer = nullptr;
                }
                if (placesGraphics_) {
                    if (layer) layer->insertGraphic(it->graphic, 0, nullptr);
                    else model->addGraphic(it->graphic, nullptr);
                } else if (layer) {
                    layer->insertGraphic(it->graphic, 0, um);
                }
            }
        }
    }
    // Separate passes, because a graphic may refer to one that comes later in the list. First the
    // references of all are restored, then the label offsets are corrected, then the connections
    // are set up again on graphics that are complete.
    for (auto& g : newGraphics) g->restoreFromArchiveWithContext(&context);
    context.fixReversedLabelOffsets();
    for (auto& g : newGraphics) g->resetConnectionsWithUndoManager(nullptr);
    // graphics_ and entryLayerIndexes_ run in parallel: the same place in both belongs to the same
    // graphic, with -1 where the entry named no usable layer. Entries that could not be read are
    // in neither.
    for (auto& g : newGraphics) graphics_.push_back(g);
    for (auto& m : made) entryLayerIndexes_.push_back(m.layerIndex.value_or(-1));

    if (const fnd::Value* zoom = plist.find(ZoomLevelKey)) {
        // Zero, negative, infinite and non-numeric zoom levels leave the 1.0 set at the start,
        // since the value is used as a drawing scale.
        if (zoom->isNumber() && std::isfinite(zoom->realValue(1.0)) && zoom->realValue(1.0) > 0)
            pixelsPerPoint_ = zoom->realValue(1.0);
        else
            problems_.push_back("The zoom level is not a number; 1 is used.");
    }
    if (const fnd::Value* color = plist.find(ColorKey)) {
        if (color->isDictionary() || color->isString())
            backgroundColor_ = colorFromPropertyList(*color, draw::Color::whiteColor());
        else
            problems_.push_back("The background colour is damaged and was left out.");
    }
    // Ends the hold begun in readGraphicEntry, now that the graphics are placed and connected.
    for (auto& g : newGraphics) g->allowNotifications();
    context.finishModelImport();
    for (const std::string& e : context.errors()) problems_.push_back(e);

    if (useDocumentInformation && model) {
        if (const fnd::Value* scale = plist.find(ScaleKey); scale && scale->isString() && model->displayScale() &&
                                                            ZDScale::validateScaleString(scale->stringValue()))
            (void)model->displayScale()->setScaleString(scale->stringValue(), nullptr);
        fnd::PointValue origin;
        if (const fnd::Value* o = plist.find(OriginKey); o && o->isString() && fnd::pointFromString(o->stringValue(), origin))
            model->setRulerOrigin(draw::pointFromValue(origin), nullptr);
        applyDocumentSettings(plist, *model, problems_);
    }
    if (model) addSharedLayers(plist, *model, active, true, context, problems_);
    if (!problems_.empty()) {
        std::string joined;
        for (const auto& p : problems_) joined += (joined.empty() ? "" : "; ") + p;
        fnd::logLine("unloadFromPropertyList: " + joined);
    }
}

void PasteboardHelper::unloadFromPasteboard(kit::Pasteboard& pasteboard, ZDModel* model, bool useDocumentInformation,
                                            bool preserveLayerInformation) {
    std::string type = pasteboard.availableTypeFromArray({GraphicsPasteboardType, PreUTIGraphicType});
    // With no graphics type on the pasteboard the list stays null, and the read below just clears
    // the results. A type that is there but gives no list is a different case and is reported as
    // unreadable.
    fnd::Value plist = type.empty() ? fnd::Value() : pasteboard.propertyListForType(type);
    if (!type.empty() && plist.isNull()) {
        problems_.assign({"The graphics on the pasteboard could not be read."});
        pixelsPerPoint_ = 1.0;
        return;
    }
    unloadFromPropertyList(plist, nullptr, model, useDocumentInformation, false, preserveLayerInformation);
}

// What a copy over several calls keeps between them.
struct PasteboardHelper::CopyInSteps {
    // The writing side is bound to the canvas copied from, the reading side to the envelope. Both
    // live as long as the copy, because layer numbers, images and references gathered in one step
    // are needed in later ones.
    CopyInSteps(ZDModel* source, const fnd::Value& envelope) : out(source, true, true), in(envelope) {}
    std::vector<std::shared_ptr<Graphic>> graphics;  // the originals
    std::size_t next = 0;                            // the next to copy
    ZDModel* model = nullptr;
    PropertyListExportContext out;
    PropertyListImportContext in;
    Rescaling scaling;
    GraphicCopier copier;
    std::size_t number = 0;
    // The entries from the first that brought an image on, read once every image is.
    std::vector<fnd::Value> rest;
};

// The struct is complete only in this source file, so its deletion has to be written here.
// Elsewhere the holder of copying_ could not run its destructor.
void PasteboardHelper::CopyInStepsDeleter::operator()(CopyInSteps* c) const { delete c; }

void PasteboardHelper::copyGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, ZDModel& model) {
    beginCopyGraphics(graphics, model);
    // One more than the number of graphics lets the first call go through the whole list and
    // finish. It is also above zero for an empty list.
    while (!copyGraphicsStep(graphics.size() + 1)) {
    }
}

void PasteboardHelper::beginCopyGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, ZDModel& model) {
    // The list propertyListDictionaryForGraphics writes, read back as
    // unloadFromPropertyList reads it onto no layer, one entry at a time:
    // each graphic's entry is written, read and let go before the next is
    // written, so the list is never held whole. Once a graphic brings an
    // image, the rest of the list is written first and every image read
    // before the rest of the graphics, as the whole list is read.
    ZDModel* source = graphics.empty() || !graphics.back() ? nullptr : graphics.back()->model();
    graphics_.clear();
    entryLayerIndexes_.clear();
    problems_.clear();
    backgroundColor_.reset();
    copiedAllDirectly_ = true;
    // The envelope's keys that the reading asks for.
    fnd::Value envelope = fnd::Value(fnd::Dictionary{});
    envelope.set(VersionKey, PropertyListImportContext::CurrentPropertyListVersion);
    if (source) {
        if (source->displayScale()) envelope.set(ScaleKey, source->displayScale()->scaleString());
        envelope.set(OriginKey, fnd::stringFromPoint(draw::toValue(source->rulerOrigin())));
    }
    // Replaces a copy still under way, whose unfinished state is discarded. The results were
    // cleared above, so nothing of it remains.
    copying_.reset(new CopyInSteps(source, envelope));
    CopyInSteps& c = *copying_;
    // The originals are held by shared pointers and stay alive between steps. The target canvas is
    // kept as a bare pointer, so it has to outlive the copy.
    c.graphics = graphics;
    c.model = &model;
    if (source)
        for (std::size_t i = 0; i < source->combinedLayers().size(); ++i)
            c.out.setIdentifierForLayer(source->combinedLayers()[i].get(), static_cast<long>(i));
    c.in.setModel(&model);
    c.scaling = rescalingFor(envelope, &model);
    c.in.beginModelImport(envelope, &model);
    // Graphics whose kind and contents allow it are copied directly, to what
    // reading their entries gives; the others go through their entries.
    c.copier.makeCopiesInBlocks();
    c.copier.expectCopies(graphics.size());
    graphics_.reserve(graphics.size());
    entryLayerIndexes_.reserve(graphics.size());
}

// Handles up to `count` graphics, null ones included, and answers whether the copy is finished;
// without a copy under way it is true at once. Until then graphics_ holds copies whose
// notifications are held and whose references are not restored, so they are not ready for use.
bool PasteboardHelper::copyGraphicsStep(std::size_t count) {
    if (!copying_) return true;
    CopyInSteps& c = *copying_;
    // The copies name the few fonts of their originals, each many times.
    const TextArea::FontLookupsKept fonts;
    auto entryOf = [&c](Graphic& g) {
        (void)g.getUID();
        fnd::Value entry = g.propertyListRepresentation(&c.out);
        if (auto id = c.out.identifierForLayer(g.layer())) entry.set(LayerIndexKey, static_cast<long long>(*id));
        return entry;
    };
    auto read = [&](const fnd::Value& entry) {
        std::optional<long> layerIndex;
        auto g = readGraphicEntry(entry, ++c.number, c.in, c.scaling, problems_, layerIndex);
        if (!g) return;
        graphics_.push_back(std::move(g));
        entryLayerIndexes_.push_back(layerIndex.value_or(-1));
    };
    auto copied = [&](Graphic& g) {
        std::optional<long> layerIndex;
        auto copy = copyGraphicEntry(g, c.copier, c.out, c.in, c.scaling, layerIndex);
        if (!copy) return false;
        ++c.number;
        graphics_.push_back(std::move(copy));
        entryLayerIndexes_.push_back(layerIndex.value_or(-1));
        return true;
    };
    for (std::size_t done = 0; c.next < c.graphics.size() && done < count; ++done) {
        const auto& g = c.graphics[c.next++];
        if (!g) continue;
        // True until the first image turns up. Example for a, b, c where b has an image: a is
        // copied at once, b is written and set aside, and c is set aside too although it has none.
        // At the end the image is read, then b and c, so the order stays a, b, c.
        const bool inTurn = c.rest.empty() && c.out.imageReferences().empty();
        if (inTurn) {
            (void)g->getUID();
            if (copied(*g)) continue;
        }
        copiedAllDirectly_ = false;
        fnd::Value entry = entryOf(*g);
        // The image list is looked at again because writing the entry may just have added to it.
        // If it did, this entry has to wait as well, since its image is not yet known to the
        // reading side.
        if (inTurn && c.out.imageReferences().empty()) read(entry);
        else c.rest.push_back(std::move(entry));
    }
    // Everything after this runs once, in the step that takes the last graphic. That step can
    // therefore take longer than the count suggests, as it reads the images and the entries set
    // aside.
    if (c.next < c.graphics.size()) return false;
    if (!c.rest.empty()) {
        std::size_t index = 0;
        for (const auto& ref : c.out.imageReferences())
            if (ref) readImage(ref->propertyListRepresentation(true), ++index, c.in, c.model->portfolio(), problems_);
        for (const fnd::Value& entry : c.rest) read(entry);
    }
    // The same closing order as in unloadFromPropertyList: references, label offsets, connections,
    // and only then notifications. It waits for the last graphic because copies may refer to one
    // another.
    for (auto& g : graphics_) g->restoreFromArchiveWithContext(&c.in);
    c.in.fixReversedLabelOffsets();
    for (auto& g : graphics_) g->resetConnectionsWithUndoManager(nullptr);
    pixelsPerPoint_ = 1.0;
    for (auto& g : graphics_) g->allowNotifications();
    c.in.finishModelImport();
    for (const std::string& e : c.in.errors()) problems_.push_back(e);
    if (!problems_.empty()) {
        std::string joined;
        for (const auto& p : problems_) joined += (joined.empty() ? "" : "; ") + p;
        fnd::logLine("unloadFromPropertyList: " + joined);
    }
    // Lets go of the originals and both contexts, and makes further step calls answer true without
    // doing anything.
    copying_.reset();
    return true;
}

std::optional<std::vector<std::shared_ptr<Graphic>>> PasteboardHelper::pasteboardGraphics(kit::Pasteboard& pasteboard,
                                                                                         ZDModel& model) {
    // No graphics type gives no value at all, while a type whose data is not a dictionary gives an
    // empty list. A caller can thus tell a foreign pasteboard from one that holds nothing usable.
    if (pasteboard.availableTypeFromArray({GraphicsPasteboardType}).empty()) return std::nullopt;
    fnd::Value plist = pasteboard.propertyListForType(GraphicsPasteboardType);
    std::vector<std::shared_ptr<Graphic>> out;
    if (!plist.isDictionary()) return out;
    PropertyListImportContext context(plist);
    context.setModel(&model);
    context.beginModelImport(plist, &model);
    // Images are shared with the drop that may follow: only their identifiers matter here.
    std::vector<std::string> ignored;
    readImages(plist, context, nullptr, ignored);
    const Rescaling scaling = rescalingFor(plist, &model);
    const fnd::Value& list = plist[ZDModel::GraphicsListKey];
    // The result is in the reverse of the list's order, the last entry first. The graphics are not
    // put on a layer, nor unlocked as unloadFromPropertyList does; the canvas serves for scale and
    // context.
    if (list.isArray())
        for (auto it = list.arrayValue().rbegin(); it != list.arrayValue().rend(); ++it) {
            if (!it->isDictionary()) continue;
            auto g = Graphic::graphicWithPropertyListRepresentation(*it, &context, false);
            if (!g) continue;
            rescale(*g, scaling);
            out.push_back(std::move(g));
        }
    for (auto& g : out) g->restoreFromArchiveWithContext(&context);
    context.fixReversedLabelOffsets();
    for (auto& g : out) g->resetConnectionsWithUndoManager(nullptr);
    context.finishModelImport();
    return out;
}

// ---- canvases and layers ----------------------------------------------------------------------------

fnd::Value PasteboardHelper::propertyListForModels(const std::vector<ZDModel*>& models) const {
    // An empty selection or a null first canvas gives an empty dictionary, which
    // unloadModelsFromPasteboard takes as nothing to read. Null canvases further on are skipped.
    fnd::Value plist = fnd::Value(fnd::Dictionary{});
    if (models.empty() || !models.front()) return plist;
    PropertyListExportContext context(models.front(), true, true);
    fnd::Array list;
    for (ZDModel* m : models)
        if (m) list.push_back(m->propertyListRepresentation(&context));
    plist.set(VersionKey, PropertyListImportContext::CurrentPropertyListVersion);
    plist.set(ModelsKey, fnd::Value(std::move(list)));
    fnd::Array images;
    for (const auto& ref : context.imageReferences())
        if (ref) images.push_back(ref->propertyListRepresentation(true));
    if (!images.empty()) plist.set(ImageListKey, fnd::Value(std::move(images)));
    return plist;
}

void PasteboardHelper::loadModels(const std::vector<ZDModel*>& models, kit::Pasteboard& pasteboard) const {
    fnd::Value plist = propertyListForModels(models);
    if (pasteboard.addTypes({ModelPasteboardType}, nullptr) < 1) forceAddType(ModelPasteboardType, pasteboard);
    pasteboard.setPropertyList(plist, ModelPasteboardType, true);
    // An empty dictionary under the layer type replaces layers copied earlier:
    // unloadLayersFromPasteboard finds no sheets in it and adds nothing. loadLayers does the same
    // the other way round, so only the latest copy can be pasted.
    pasteboard.setPropertyList(fnd::Value(fnd::Dictionary{}), LayerPasteboardType, true);
}

void PasteboardHelper::unloadModelsFromPasteboard(kit::Pasteboard& pasteboard, ZDPortfolio& portfolio,
                                                  fnd::UndoManager* undoManager) {
    problems_.clear();
    fnd::Value plist = pasteboard.propertyListForType(ModelPasteboardType);
    const fnd::Value* list = plist.isDictionary() ? plist.find(ModelsKey) : nullptr;
    if (!list || !list->isArray()) return;
    copiedModels_.clear();
    PropertyListImportContext context(plist);
    readImages(plist, context, &portfolio, problems_);
    std::size_t number = 0;
    for (const fnd::Value& entry : list->arrayValue()) {
        ++number;
        if (!entry.isDictionary()) {
            problems_.push_back("Canvas " + std::to_string(number) + " of the list is damaged and was skipped.");
            continue;
        }
        auto canvas = portfolio.addModelWithUndoManager(undoManager);
        if (!canvas) continue;
        // The canvas has to be in the portfolio before it can load its entry. If loading fails, it
        // is deleted through the same undo manager and the next entry is tried.
        if (fnd::Status loaded = canvas->loadPropertyListRepresentation(entry, &context, false); !loaded) {
            problems_.push_back("Canvas " + std::to_string(number) + ": " + loaded.error().localizedDescription);
            portfolio.deleteModels({canvas.get()}, {}, undoManager);
            continue;
        }
        // Done after loading, because the title to be checked comes from the entry.
        portfolio.checkSheetTitleForInsertedModel(canvas.get());
        copiedModels_.push_back(canvas);
    }
    for (const std::string& e : context.errors()) problems_.push_back(e);
}

fnd::Value PasteboardHelper::propertyListForLayers(const std::vector<ZDLayer*>& layers) const {
    fnd::Value plist = fnd::Value(fnd::Dictionary{});
    if (layers.empty() || !layers.front()) return plist;
    PropertyListExportContext context(layers.front()->model(), true, true);
    // Layers are gathered one by one and written together by finishLayerExport. Those without a
    // canvas are skipped, and the first layer's canvas serves as the context's source.
    for (ZDLayer* l : layers)
        if (l && l->model()) context.beginLayerExport(l);
    context.finishLayerExport(plist);
    return plist;
}

void PasteboardHelper::loadLayers(const std::vector<ZDLayer*>& layers, kit::Pasteboard& pasteboard) const {
    fnd::Value plist = propertyListForLayers(layers);
    if (pasteboard.addTypes({LayerPasteboardType}, nullptr) < 1) forceAddType(LayerPasteboardType, pasteboard);
    pasteboard.setPropertyList(plist, LayerPasteboardType, true);
    pasteboard.setPropertyList(fnd::Value(fnd::Dictionary{}), ModelPasteboardType, true);
}

std::vector<std::shared_ptr<ZDLayer>> PasteboardHelper::unloadLayersFromPasteboard(kit::Pasteboard& pasteboard,
                                                                                   ZDModel& model,
                                                                                   std::optional<std::size_t> index,
                                                                                   bool duplicateMasters) {
    problems_.clear();
    std::vector<std::shared_ptr<ZDLayer>> added;
    fnd::Value plist = pasteboard.propertyListForType(LayerPasteboardType);
    const fnd::Value* sheets = plist.isDictionary() ? plist.find(SheetsKey) : nullptr;
    if (!sheets || !sheets->isArray()) return added;
    fnd::UndoManager* um = model.undoManager();
    // Without an index the active layer's place is used, or 0 when there is no active layer or it
    // is not found. The limit below allows the place after the last layer.
    std::size_t at = index.value_or(model.activeLayer() ? static_cast<std::size_t>(std::max<long>(
                                                              0, model.indexOfLayer(model.activeLayer())))
                                                        : 0);
    at = std::min(at, model.combinedLayers().size());
    PropertyListImportContext context(plist);
    context.setupLayerImport(plist);
    context.setModel(&model);
    readImages(plist, context, model.portfolio(), problems_);
    for (const fnd::Value& sheet : sheets->arrayValue()) {
        const fnd::Value* layerList = sheet.isDictionary() ? sheet.find(LayersKey) : nullptr;
        if (!layerList || !layerList->isArray()) {
            problems_.push_back("A sheet of the layer list is damaged and was skipped.");
            continue;
        }
        context.beginModelImport(sheet, &model);
        std::vector<std::shared_ptr<ZDLayer>> sheetLayers;
        for (const fnd::Value& entry : layerList->arrayValue()) {
            if (!entry.isDictionary()) {
                problems_.push_back("A layer of the list is damaged and was skipped.");
                continue;
            }
            // The count of layers added so far moves the place on, across sheets too, so they keep
            // the list's order: starting at 2, three layers go to 2, 3 and 4.
            auto layer = model.addLayerAtCombinedIndex(at + added.size(), um);
            if (!layer) continue;
            layer->loadPropertyListRepresentation(entry);
            std::string unique = model.uniqueName(layer->name(), layer.get());
            if (unique != layer->name()) layer->setName(unique, nullptr);
            sheetLayers.push_back(layer);
            added.push_back(layer);
        }
        std::vector<ZDLayer*> byIndex;
        for (const auto& l : sheetLayers) byIndex.push_back(l.get());
        // Layer indexes in the entries count within their own sheet, so the table is replaced for
        // each sheet before its graphics are read. Index 0 in the second sheet means that sheet's
        // first layer, not the first one pasted.
        context.setLayersByIndex(byIndex, nullptr);
        std::vector<std::shared_ptr<Graphic>> graphics;
        const fnd::Value& list = sheet[ZDModel::GraphicsListKey];
        // From the last to the first, each in front of what its layer holds.
        for (auto it = list.arrayValue().rbegin(); it != list.arrayValue().rend(); ++it) {
            if (!it->isDictionary()) {
                problems_.push_back("A graphic of the layer list is damaged and was skipped.");
                continue;
            }
            auto g = Graphic::graphicWithPropertyListRepresentation(*it, &context, false);
            if (!g) continue;
            // An index that names no layer of the sheet means its first.
            ZDLayer* layer = context.layerFromIdentifier(layerIndexOf(*it, LayerKey).value_or(0), nullptr);
            if (!layer) layer = context.layerFromIdentifier(0, nullptr);
            if (!layer) continue;
            // The graphics go in without an undo manager, while the layers were added with the
            // canvas's own. What undo sees of this paste is the layers, not the single graphics in
            // them.
            layer->insertGraphic(g, 0, nullptr);
            graphics.push_back(g);
        }
        for (auto& g : graphics) g->restoreFromArchiveWithContext(&context);
        context.fixReversedLabelOffsets();
        for (auto& g : graphics) g->resetConnectionsWithUndoManager(nullptr);
        context.finishModelImport();
    }
    // Comes after the ordinary layers, because the position of a shared layer counts from `at`
    // through the combined names and assumes that the layers named before it are already there.
    for (auto& shared : addSharedLayers(plist, model, at, duplicateMasters, context, problems_))
        added.push_back(std::move(shared));
    for (const std::string& e : context.errors()) problems_.push_back(e);
    return added;
}

// ---- images -----------------------------------------------------------------------------------------

draw::Image::Ptr PasteboardHelper::newImageFromPasteboard(kit::Pasteboard& pasteboard) {
    // The order is a preference: bitmap types come before PDF, which is used only when none of
    // them gives an image. Data that is empty or cannot be decoded does not end the search; the
    // next type is tried, and null means that none worked.
    for (const char* type : {kit::PasteboardTypePNG, kit::PasteboardTypeTIFF, kit::PasteboardTypeJPEG,
                             kit::PasteboardTypeGIF, kit::PasteboardTypeBMP, kit::PasteboardTypePDF}) {
        if (pasteboard.availableTypeFromArray({type}).empty()) continue;
        auto data = pasteboard.dataForType(type);
        if (!data || data->empty()) continue;
        fnd::Bytes bytes(data->begin(), data->end());
        auto image = draw::Image::fromData(bytes);
        if (image && *image) return *image;
    }
    return nullptr;
}

// ---- the image types left to be rendered

namespace {

// Renders a pasteboard's left-out image types from its graphics.
class PasteboardImageRenderer : public kit::PasteboardOwner {
public:
    // Called when someone asks for a type that was declared without data. The picture is made from
    // the graphics list on the same pasteboard, so that list must have been set by then. Unknown
    // types and a missing list leave the request unanswered.
    void provideDataForType(kit::Pasteboard& pasteboard, const std::string& type) override {
        int exportType;
        if (type == kit::PasteboardTypePDF) exportType = ExportTypePDF;
        else if (type == kit::PasteboardTypePNG) exportType = ExportTypePNG;
        else if (type == kit::PasteboardTypeTIFF) exportType = ExportTypeTIFF;
        else return;
        fnd::Value plist = pasteboard.propertyListForType(GraphicsPasteboardType);
        if (plist.isNull()) return;
        // A scratch document takes the source's canvas count, index and title
        // from the list, so text variables draw as they did where copied.
        GraphDocument scratch;
        const auto& portfolio = scratch.portfolio();
        if (!portfolio || portfolio->models().empty()) return;
        auto canvas = portfolio->models().front();
        // The scratch document gets canvases, graphics and a title only to be drawn, so its
        // notifications are held meanwhile and let go again at the end.
        portfolio->disallowNotifications();
        auto helper = PasteboardHelper::pasteboardHelper();
        // Document information is taken, while layers are neither forced in nor kept: only the
        // drawing counts here. The scale is set after the graphics were read, as in other reads.
        helper->unloadFromPropertyList(plist, &scratch, canvas.get(), true, false, false);
        if (!helper->graphics().empty()) {
            ZDGraphic2Image renderer(helper->graphics(), canvas.get());
            // Only TIFF carries the pasteboard's background; PNG and PDF stay transparent.
            renderer.setBackgroundColor(type == kit::PasteboardTypeTIFF ? helper->backgroundColor() : std::nullopt);
            // The zoom level written at copy time becomes the rendering scale: a list copied at 2
            // pixels a point is rendered at 2, one without a usable zoom level at 1.
            renderer.setScale(helper->pixelsPerPoint());
            if (auto data = renderer.dataRepresentationOfType(exportType))
                pasteboard.setData(std::string(data->begin(), data->end()), type);
        }
        portfolio->allowNotifications();
    }
};

}  // namespace

kit::PasteboardOwner* PasteboardHelper::imageTypesRenderer() {
    // One renderer serves all pasteboards, as it keeps no state between requests. It is static
    // because a pasteboard may ask long after the copy; callers get a bare pointer and must not
    // delete it.
    static PasteboardImageRenderer renderer;
    return &renderer;
}
