#include "DravelShapes/PropertyListContext.h"

#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"

#include "DravelShapes/ImageReference.h"

PropertyListExportContext::PropertyListExportContext() = default;
PropertyListExportContext::PropertyListExportContext(ZDModel* model, bool includeLayers, bool includeMasters)
    : model_(model), includeLayers_(includeLayers), includeMasters_(includeMasters) {}
PropertyListExportContext::~PropertyListExportContext() = default;

void PropertyListExportContext::setIdentifierForLayer(const ZDLayer* layer, long identifier) { layerIDs_[layer] = identifier; }

std::optional<long> PropertyListExportContext::identifierForLayer(const ZDLayer* layer) const {
    auto it = layerIDs_.find(layer);
    // A null layer has no identifier, even if one was stored under null.
    if (!layer || it == layerIDs_.end()) return std::nullopt;
    return it->second;
}

// Gives one reference the same number however often it is asked for, and two references different
// numbers. A null reference gives 0, which is never handed out.
long PropertyListExportContext::identifierForImageReference(const std::shared_ptr<ImageReference>& reference) {
    if (!reference) return 0;
    if (auto it = imageIDs_.find(reference.get()); it != imageIDs_.end()) return it->second;
    long id = reference->identifier();
    if (id <= 0 || images_.count(id)) {
        // No identifier yet, or one that another reference of this write holds.
        while (images_.count(nextImageID_)) ++nextImageID_;
        id = nextImageID_++;
        // A reference that already has an identifier keeps it even when the file uses another. If
        // A and B both carry 3 and A comes first, A is written as 3 and B as 1, while B itself
        // still says 3.
        if (reference->identifier() <= 0) reference->setIdentifier(id);
    }
    // Holding the shared pointer keeps the object alive, so its address stays a valid key in
    // imageIDs_.
    images_[id] = reference;
    imageIDs_[reference.get()] = id;
    return id;
}

std::vector<std::shared_ptr<ImageReference>> PropertyListExportContext::imageReferences() const {
    std::vector<std::shared_ptr<ImageReference>> out;
    for (const auto& [id, ref] : images_) out.push_back(ref);
    return out;
}

// Answers -1 when no index function was set.
long PropertyListExportContext::indexOfModel(const ZDModel* model) const { return modelIndex_ ? modelIndex_(model) : -1; }

void PropertyListExportContext::finishModelExport(fnd::Value& envelope) {
    if (finish_) finish_(*this, envelope);
}

PropertyListImportContext::PropertyListImportContext() = default;
PropertyListImportContext::PropertyListImportContext(const fnd::Value& plist) {
    // An envelope without a version is taken to be of the current one.
    version_ = static_cast<int>(plist["Version"].integerValue(CurrentPropertyListVersion));
}
PropertyListImportContext::~PropertyListImportContext() = default;

void PropertyListImportContext::setImageReference(std::shared_ptr<ImageReference> reference, long identifier) {
    images_[identifier] = std::move(reference);
}

std::shared_ptr<ImageReference> PropertyListImportContext::imageReferenceForIdentifier(long identifier) const {
    auto it = images_.find(identifier);
    return it == images_.end() ? nullptr : it->second;
}

void PropertyListImportContext::setLayerForIdentifier(ZDLayer* layer, long identifier) { layers_[identifier] = layer; }

ZDLayer* PropertyListImportContext::layerForIdentifier(long identifier) const {
    auto it = layers_.find(identifier);
    return it == layers_.end() ? nullptr : it->second;
}

void PropertyListImportContext::registerGraphic(Graphic* graphic, long archivedUniqueID) {
    // Zero means the graphic had no archived identifier. If an identifier repeats within one
    // canvas, the graphic registered last is the one found.
    if (archivedUniqueID != 0) graphics_[model_][archivedUniqueID] = graphic;
}

Graphic* PropertyListImportContext::graphicForArchivedUniqueID(const ZDModel* model, long archivedUniqueID) const {
    auto m = graphics_.find(model);
    if (m == graphics_.end()) return nullptr;
    auto it = m->second.find(archivedUniqueID);
    return it == m->second.end() ? nullptr : it->second;
}

Graphic* PropertyListImportContext::graphicForArchivedUniqueID(long archivedUniqueID) const {
    // The canvas's own graphics come first: if both it and a master hold identifier 5, its own
    // graphic is answered. Otherwise the masters are tried in layer order and the first match
    // wins.
    if (Graphic* g = graphicForArchivedUniqueID(model_, archivedUniqueID)) return g;
    if (!model_) return nullptr;
    for (const auto& layer : model_->layers())
        if (layer->isLayerClone())
            if (Graphic* g = graphicForArchivedUniqueID(static_cast<ZDLayerClone*>(layer.get())->masterModel().get(), archivedUniqueID))
                return g;
    return nullptr;
}

void PropertyListImportContext::takeReadOf(PropertyListImportContext& later) {
    for (auto& [model, graphics] : later.graphics_) {
        auto& mine = graphics_[model];
        if (mine.empty()) {
            mine.swap(graphics);
        } else {
            // The identifiers new here move over as they are (no entry made
            // again); those registered here already stand for the later
            // graphic. A file's identifiers mostly grow from one run to the
            // next: one beyond every identifier here goes in at the end
            // without a search (likewise one before them all at the start).
            for (auto it = graphics.begin(); it != graphics.end();) {
                auto next = std::next(it);
                const long id = it->first;
                if (id > mine.rbegin()->first) mine.insert(mine.end(), graphics.extract(it));
                else if (id < mine.begin()->first) mine.insert(mine.begin(), graphics.extract(it));
                else mine.insert_or_assign(id, it->second);
                it = next;
            }
        }
    }
    later.graphics_.clear();
    if (fixups_.empty()) fixups_.swap(later.fixups_);
    else
        for (auto& f : later.fixups_) fixups_.push_back(std::move(f));
    later.fixups_.clear();
    for (auto& e : later.errors_) errors_.push_back(std::move(e));
    later.errors_.clear();
}

void PropertyListImportContext::addFixup(std::function<void(PropertyListImportContext&)> fixup) {
    // The model is stored at the time of adding, so a later setModel does not move the fix-up to
    // another canvas.
    if (fixup) fixups_.emplace_back(model_, std::move(fixup));
}

void PropertyListImportContext::beginModelImport(const fnd::Value& plist, ZDModel* model) {
    // A list without its own version leaves the one already in force.
    if (plist.contains("Version")) version_ = static_cast<int>(plist["Version"].integerValue(CurrentPropertyListVersion));
    model_ = model;
}

void PropertyListImportContext::finishModelImport() {
    // A fix-up may add further fix-ups; run until none are left. Those of
    // other canvases (made ahead while a file streamed in) wait for theirs.
    const ZDModel* current = model_;
    // Entries added while no model was set belong to no canvas and run with whichever import
    // finishes first.
    auto mine = [current](const auto& entry) { return entry.first == current || entry.first == nullptr; };
    // Goes by index and rereads the size on each turn, because a fix-up may append to the vector;
    // iterators would be invalidated.
    for (std::size_t i = 0; i < fixups_.size(); ++i) {
        if (!mine(fixups_[i])) continue;
        // The closure is copied out before it runs: appending may reallocate the vector and
        // destroy the one being executed.
        auto f = fixups_[i].second;
        f(*this);
    }
    // Removal waits until the loop is over so that indexes stay put; entries of other canvases
    // keep their order.
    std::erase_if(fixups_, mine);
}

namespace {
// A key no XML property list can hold (XML 1.0 has no U+0001), so no file
// can hold a stand-in.
constexpr const char* kStreamedImageKey = "\x01image";

// The token of a stand-in under key, or -1.
long long standInToken(const fnd::Value& entry, const char* key, std::size_t count) {
    // With nothing streamed the count is 0 and every entry is turned down at once, as in an
    // ordinary read.
    if (!count || !entry.isDictionary() || entry.size() != 1) return -1;
    const fnd::Value* token = entry.find(key);
    if (!token || !token->isNumber()) return -1;
    long long t = token->integerValue(-1);
    // The token is an index and must lie below count: with 3 objects parked, 2 is accepted and 3
    // gives -1.
    return t >= 0 && static_cast<std::size_t>(t) < count ? t : -1;
}
}  // namespace

fnd::Value PropertyListImportContext::addStreamedImage(std::shared_ptr<ImageReference> reference) {
    streamedImages_.push_back(std::move(reference));
    // The token is the position just filled. Taking an object empties its slot but does not remove
    // it, so earlier tokens stay valid.
    return fnd::dict({{kStreamedImageKey, static_cast<long long>(streamedImages_.size() - 1)}});
}

std::shared_ptr<ImageReference> PropertyListImportContext::takeStreamedImage(const fnd::Value& entry) {
    long long t = standInToken(entry, kStreamedImageKey, streamedImages_.size());
    return t < 0 ? nullptr : std::move(streamedImages_[static_cast<std::size_t>(t)]);
}

PropertyListImportContext::StreamedCanvas* PropertyListImportContext::streamedCanvas(const ZDModel* canvas) {
    // A read takes one canvas's graphics after another: the last one asked
    // for is mostly the one.
    if (lastStreamed_ < streamed_.size() && streamed_[lastStreamed_].canvas == canvas) return &streamed_[lastStreamed_];
    for (std::size_t i = 0; i < streamed_.size(); ++i)
        if (streamed_[i].canvas == canvas) {
            lastStreamed_ = i;
            return &streamed_[i];
        }
    return nullptr;
}

bool PropertyListImportContext::addStreamedGraphic(const ZDModel* canvas, std::size_t index, StreamedGraphic graphic) {
    StreamedCanvas* kept = streamedCanvas(canvas);
    if (!kept) {
        streamed_.push_back({canvas, {}});
        lastStreamed_ = streamed_.size() - 1;
        kept = &streamed_.back();
    }
    auto& graphics = kept->graphics;
    if (index >= graphics.size()) graphics.resize(index + 1);
    if (graphics[index].graphic) return false;
    graphics[index] = std::move(graphic);
    return true;
}

namespace {
constexpr std::size_t kTakenAhead = 8, kGraphicLines = 8;
}  // namespace

PropertyListImportContext::StreamedGraphic PropertyListImportContext::takeStreamedGraphic(const ZDModel* canvas,
                                                                                         std::size_t index) {
    StreamedCanvas* kept = streamedCanvas(canvas);
    if (!kept || index >= kept->graphics.size()) return {};
    auto& slot = kept->graphics[index];
    if (!slot.graphic) return {};
    // The canvas takes its graphics in the order they were read, each first
    // touched by this thread since another one built it: the start of the
    // one a few places on is asked of memory meanwhile.
    if (const std::size_t ahead = index + kTakenAhead; ahead < kept->graphics.size())
        if (const Graphic* g = kept->graphics[ahead].graphic.get())
            for (std::size_t line = 0; line < kGraphicLines; ++line)
                __builtin_prefetch(reinterpret_cast<const char*>(g) + 64 * line, 1);
    return std::move(slot);
}

void PropertyListImportContext::fixReversedLabelOffsets() {}

void PropertyListImportContext::addError(std::string message) { errors_.push_back(std::move(message)); }

std::string PropertyListImportContext::errorsDescription() const {
    std::string out;
    // Joins the messages in the order they were added: "a" and "b" give "a; b", and no errors give
    // an empty string.
    for (const auto& e : errors_) {
        if (!out.empty()) out += "; ";
        out += e;
    }
    return out;
}
