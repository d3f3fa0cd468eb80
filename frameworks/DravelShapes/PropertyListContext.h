#pragma once
// The contexts that carry the references between objects while graphics,
// layers and canvases are written to or read from property lists: layers and
// image references by identifier, graphics by unique identifier (connections
// and jumps), and the fix-ups that run once every object of a read exists.
//
// The graphics fill in what they refer to; the containers (canvases, layers,
// the portfolio) register their layers and images and run the fix-ups.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Value.h"

class Graphic;
class ImageReference;
class ZDLayer;
class ZDModel;

class PropertyListExportContext {
public:
    PropertyListExportContext();
    // A context for writing graphics of `model`: with layers and masters
    // included the containers may add them to the envelope in finishModelExport.
    PropertyListExportContext(ZDModel* model, bool includeLayers, bool includeMasters);
    virtual ~PropertyListExportContext();

    ZDModel* model() const { return model_; }
    bool includeLayers() const { return includeLayers_; }
    bool includeMasters() const { return includeMasters_; }

    // Layers: the identifier a layer is written under (its combined index),
    // registered by the canvas; none for a layer not registered.
    void setIdentifierForLayer(const ZDLayer* layer, long identifier);
    std::optional<long> identifierForLayer(const ZDLayer* layer) const;

    // Images: graphics register the references they use and write the
    // answered identifier. The identifier is the reference's own when it has
    // one, else a fresh one (the reference keeps it).
    long identifierForImageReference(const std::shared_ptr<ImageReference>& reference);
    // Every reference registered, ordered by identifier.
    std::vector<std::shared_ptr<ImageReference>> imageReferences() const;
    // Images are written inside the list (single file and pasteboard) or
    // beside it (package): the writer of a package clears this.
    bool embedImageData() const { return embedImageData_; }
    void setEmbedImageData(bool on) { embedImageData_ = on; }

    // Canvases by index within the document (for jumps); set by the portfolio.
    void setModelIndexFunction(std::function<long(const ZDModel*)> f) { modelIndex_ = std::move(f); }
    long indexOfModel(const ZDModel* model) const;

    // The document's folder, so file links are also written relative to it.
    const std::string& documentFolder() const { return documentFolder_; }
    void setDocumentFolder(std::string folder) { documentFolder_ = std::move(folder); }

    // Lets the containers add their own entries (layers, master canvases) to
    // a finished envelope. The base runs the function set with setFinishFunction.
    virtual void finishModelExport(fnd::Value& envelope);
    void setFinishFunction(std::function<void(PropertyListExportContext&, fnd::Value&)> f) { finish_ = std::move(f); }

    // A solid's text list worked out already by the writer (the very list of
    // an equal text written before): the solid `of` writes it under "Text"
    // in place of writing its text again. Null `of`: none.
    void setWrittenText(const Graphic* of, fnd::Value text) {
        writtenTextOf_ = of;
        writtenText_ = std::move(text);
    }
    const fnd::Value* writtenTextOf(const Graphic* graphic) const {
        return graphic && graphic == writtenTextOf_ ? &writtenText_ : nullptr;
    }

    // ---- layers lists (PropertyListLayerContext.cpp)
    // Records a layer to write, in order; a shared layer records its master.
    void beginLayerExport(ZDLayer* layer);
    // Writes the recorded layers into envelope: "Sheets", one per canvas in
    // the order the canvases first appear, each with its "Layers" and
    // "GraphicsList" (every graphic with "Layer", its layer's index among
    // the sheet's layers), "Version", and "ImageList" when images are used.
    // Shared layers go under "MasterSheets" (each master's canvas dictionary
    // with its "UniqueID"), and "CombinedLayers" lists the names of all
    // recorded layers (a shared layer's is its master's title) in the
    // canvases' combined order.
    void finishLayerExport(fnd::Value& envelope);

private:
    std::vector<ZDLayer*> exportedLayers_;
    std::vector<ZDLayer*> exportedShared_;
    ZDModel* model_ = nullptr;
    bool includeLayers_ = false;
    bool includeMasters_ = false;
    bool embedImageData_ = true;
    std::map<const ZDLayer*, long> layerIDs_;
    std::map<long, std::shared_ptr<ImageReference>> images_;
    std::map<const ImageReference*, long> imageIDs_;
    long nextImageID_ = 1;
    std::function<long(const ZDModel*)> modelIndex_;
    std::string documentFolder_;
    std::function<void(PropertyListExportContext&, fnd::Value&)> finish_;
    const Graphic* writtenTextOf_ = nullptr;
    fnd::Value writtenText_;
};

class PropertyListImportContext {
public:
    // The current version of the graphics property lists (written under
    // "Version" by the envelopes).
    static constexpr int CurrentPropertyListVersion = 1;

    PropertyListImportContext();
    // A context for reading the envelope `plist` (its "Version" is taken).
    explicit PropertyListImportContext(const fnd::Value& plist);
    virtual ~PropertyListImportContext();

    int propertyListVersion() const { return version_; }
    void setPropertyListVersion(int v) { version_ = v; }

    // Images by identifier, registered by the reader of the envelope.
    void setImageReference(std::shared_ptr<ImageReference> reference, long identifier);
    std::shared_ptr<ImageReference> imageReferenceForIdentifier(long identifier) const;

    // Layers by identifier (combined index), registered by the canvas reader.
    void setLayerForIdentifier(ZDLayer* layer, long identifier);
    ZDLayer* layerForIdentifier(long identifier) const;
    // ---- layers lists (PropertyListLayerContext.cpp)
    // Starts reading a layers list: its version, no layers known yet.
    void setupLayerImport(const fnd::Value& plist);
    // The layers of a sheet, known by their index in the list; the shared
    // layers (shown from masters) by the index after them when given.
    void setLayersByIndex(const std::vector<ZDLayer*>& layers, const std::vector<ZDLayer*>* shared);
    // The layer of a graphic's "Layer" entry, or null.
    ZDLayer* layerFromIdentifier(long identifier, const std::vector<ZDLayer*>* shared) const;

    // Graphics by the unique identifier they were written with; every graphic
    // read registers itself (groups their members too) under the canvas being
    // read. Identifiers are looked up in the canvas being read, then in the
    // master canvases of its shared layers: files may repeat identifiers
    // across canvases, and a connection never reaches another canvas.
    void registerGraphic(Graphic* graphic, long archivedUniqueID);
    Graphic* graphicForArchivedUniqueID(long archivedUniqueID) const;
    // A graphic of a given canvas of this read (jumps to other canvases).
    Graphic* graphicForArchivedUniqueID(const ZDModel* model, long archivedUniqueID) const;
    // The registrations taken out, for the reader to free where it likes
    // once nothing is looked up any more (a large drawing's take a while).
    using GraphicRegistrations = std::map<const ZDModel*, std::map<long, Graphic*>>;
    GraphicRegistrations takeGraphicRegistrations() { return std::exchange(graphics_, {}); }

    // The canvas being read into and the canvases of the document (for jumps).
    ZDModel* model() const { return model_; }
    void setModel(ZDModel* m) { model_ = m; }
    const std::vector<ZDModel*>& models() const { return models_; }
    void setModels(std::vector<ZDModel*> models) { models_ = std::move(models); }
    const std::string& documentFolder() const { return documentFolder_; }
    void setDocumentFolder(std::string folder) { documentFolder_ = std::move(folder); }

    // Fix-ups: closures that run in finishModelImport, in order of
    // registration (connections, labels, jumps that need other objects).
    // Each belongs to the canvas being read when it was added and runs when
    // that canvas's import finishes.
    void addFixup(std::function<void(PropertyListImportContext&)> fixup);
    virtual void beginModelImport(const fnd::Value& plist, ZDModel* model);
    virtual void finishModelImport();
    // Labels written with offsets from the old reversed convention are
    // turned around here (lines do that in their own fix-up; nothing to do
    // for graphics of this version).
    void fixReversedLabelOffsets();

    // Graphics made while their file streamed in, before their canvas was
    // read: each kept by its canvas (the one made ahead for it) and its
    // entry's index in the canvas's graphics list, and taken (with the layer
    // index of its entry) by the canvas in that entry's place. False, and
    // nothing kept, when one is kept at that place already (a file listing a
    // canvas's graphics twice).
    // A graphic built as the file streamed in, with the layer index of its
    // entry. Its builder has reset its path (and so its outlines and text
    // layout) after building it, as restoring it does, and tells whether
    // restoring it after its canvas is read does anything more (a link to
    // bind, members to restore).
    struct StreamedGraphic {
        std::shared_ptr<Graphic> graphic;
        long layerIndex = 0;
        bool needsRestoring = true;
    };
    bool addStreamedGraphic(const ZDModel* canvas, std::size_t index, StreamedGraphic graphic);
    // The graphic kept for the entry at index of canvas's list, or none
    // (each is taken once).
    StreamedGraphic takeStreamedGraphic(const ZDModel* canvas, std::size_t index);
    bool hasStreamedGraphics() const { return !streamed_.empty(); }
    // The same for the image list's entries: the reference read (and
    // registered) while the file streamed in.
    fnd::Value addStreamedImage(std::shared_ptr<ImageReference> reference);
    std::shared_ptr<ImageReference> takeStreamedImage(const fnd::Value& entry);

    // What another context read after everything this one read: its
    // graphics' registrations (an identifier it registered again stands for
    // its graphic from now on), its fix-ups and its problems, each after
    // this context's own, in the order it had them. A read split into runs
    // of entries read apart gives, taken in file order, the context of one
    // read of them all. `later` is left without them.
    void takeReadOf(PropertyListImportContext& later);

    // The graphics read into canvases with this context that hold a link,
    // members of groups included, in the order they were read: those whose
    // jumps and layer actions are bound again once every canvas is read.
    void noteLinkedGraphic(Graphic* graphic) { linked_.push_back(graphic); }
    std::vector<Graphic*> takeLinkedGraphics() { return std::exchange(linked_, {}); }

    // Problems met while reading (the read goes on): one line each.
    void addError(std::string message);
    const std::vector<std::string>& errors() const { return errors_; }
    std::string errorsDescription() const;

private:
    int version_ = CurrentPropertyListVersion;
    std::map<long, std::shared_ptr<ImageReference>> images_;
    std::map<long, ZDLayer*> layers_;
    std::map<const ZDModel*, std::map<long, Graphic*>> graphics_;
    ZDModel* model_ = nullptr;
    std::vector<ZDModel*> models_;
    std::string documentFolder_;
    std::vector<std::pair<const ZDModel*, std::function<void(PropertyListImportContext&)>>> fixups_;
    // By canvas, in the order first met; each canvas's by entry index.
    struct StreamedCanvas {
        const ZDModel* canvas = nullptr;
        std::vector<StreamedGraphic> graphics;
    };
    StreamedCanvas* streamedCanvas(const ZDModel* canvas);
    std::vector<StreamedCanvas> streamed_;
    std::size_t lastStreamed_ = 0;  // the one asked for last
    std::vector<std::shared_ptr<ImageReference>> streamedImages_;
    std::vector<Graphic*> linked_;
    std::vector<std::string> errors_;
};
