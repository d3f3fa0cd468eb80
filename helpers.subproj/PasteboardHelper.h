#pragma once
// PasteboardHelper: graphics to and from their pasteboard property list, and
// images from pasteboards.
//
// The graphics property list: "GraphicsList" (each graphic's property list,
// with "LayerIndex", its layer's index in the canvas, when the graphic is on
// a layer of that canvas), "Scale" (the canvas's display scale as a string)
// and "Origin" (the ruler origin as a point string) when a canvas is given,
// "ImageList" (the images the graphics use, with their bytes) when there are
// any, and "Version". The full list written to pasteboards adds "Color" (the
// canvas colour), "ZoomLevel" (pixels per point) and "DocumentSettings" (the
// source document's pasteboard dictionary).
//
// The canvases list (ModelPasteboardType): "Models" (each canvas's property
// list) and "ImageList". The layers list (LayerPasteboardType): "Sheets", one
// sheet per source canvas with its "Layers" and "GraphicsList" (each graphic
// with "Layer", the index of its layer among the sheet's layers), and
// "ImageList". Writing either puts an empty dictionary under the other type.
//
// Lists from pasteboards and live links come from other programs: every
// entry is checked for its type, and one of the wrong type is skipped and
// noted in loadProblems().
//
// A helper reads once: graphics() answers what the last read made. Make a
// new helper for each use (pasteboardHelper()).

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "draw/Color.h"
#include "draw/Image.h"
#include "foundation/Value.h"

namespace fnd {
class UndoManager;
}

class GraphDocument;
class Graphic;
class ZDLayer;
class ZDModel;
class ZDPortfolio;

namespace kit {
class Pasteboard;
class PasteboardOwner;
}  // namespace kit

class PasteboardHelper {
public:
    PasteboardHelper();
    ~PasteboardHelper();
    // A new helper each time (not a shared one).
    static std::unique_ptr<PasteboardHelper> pasteboardHelper();

    // The graphics property list of graphics of model (model may be null).
    fnd::Value propertyListForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, ZDModel* model) const;

    // The full list: the above with "Color" (when given), "ZoomLevel" and
    // "DocumentSettings" (when the canvas belongs to a portfolio).
    fnd::Value propertyListDictionaryForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, ZDModel* model,
                                                 const std::optional<draw::Color>& backgroundColor,
                                                 double pixelsPerPoint) const;
    // What identifies a document on the pasteboard: its canvas count, the
    // canvas's index and title, and an identifier of the document within
    // this process (so two documents never compare equal).
    static fnd::Value pasteboardDictionary(const ZDModel& model);

    // Writes the graphics onto the pasteboard: the model's graphics type with
    // their full property list and the live-link type with the live-link
    // data of this application (its identifier, its name and the same list).
    // Types already declared stay; the owner is kept. A pasteboard that
    // refuses the live-link type is declared anew with it (forceAddType).
    void loadGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, ZDModel* model,
                      const std::optional<draw::Color>& backgroundColor, double pixelsPerPoint,
                      kit::Pasteboard& pasteboard) const;
    // The same with the canvas of the first graphic.
    void loadGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                      const std::optional<draw::Color>& backgroundColor, double pixelsPerPoint,
                      kit::Pasteboard& pasteboard) const;
    // What a drag of the graphics carries: each type with its data, as
    // loadGraphics writes them at 1 pixel per point onto a scratch
    // pasteboard declared with the graphics type and the further types
    // (whose data their owner gives when read).
    std::vector<std::pair<std::string, std::string>> dragDataForGraphics(
        const std::vector<std::shared_ptr<Graphic>>& graphics, ZDModel* model,
        const std::optional<draw::Color>& backgroundColor, const std::vector<std::string>& moreTypes = {},
        kit::PasteboardOwner* owner = nullptr) const;
    // Only the live-link data (for copies of other types than the graphics').
    void loadLinkBackForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                 const std::optional<draw::Color>& backgroundColor, double pixelsPerPoint,
                                 kit::Pasteboard& pasteboard) const;
    // Adds a type the pasteboard refused: every type's data is read (lazy
    // data rendered now), the pasteboard is declared anew with those types
    // and the new one, and the data put back. The caller writes the new type.
    static void forceAddType(const std::string& type, kit::Pasteboard& pasteboard);

    // ---- canvases and layers
    fnd::Value propertyListForModels(const std::vector<ZDModel*>& models) const;
    void loadModels(const std::vector<ZDModel*>& models, kit::Pasteboard& pasteboard) const;
    // Adds the pasteboard's canvases to the portfolio (undoable with
    // undoManager); they are then in copiedModels(). Nothing changes without
    // a canvases list.
    void unloadModelsFromPasteboard(kit::Pasteboard& pasteboard, ZDPortfolio& portfolio, fnd::UndoManager* undoManager);
    const std::vector<std::shared_ptr<ZDModel>>& copiedModels() const { return copiedModels_; }
    // The layers (of one document) with their graphics.
    fnd::Value propertyListForLayers(const std::vector<ZDLayer*>& layers) const;
    void loadLayers(const std::vector<ZDLayer*>& layers, kit::Pasteboard& pasteboard) const;
    // Adds the pasteboard's layers with their graphics to the canvas at the
    // combined index (at the active layer's place when index is none), with
    // names made unique in the canvas, undoable with the canvas's undo
    // manager; answers the layers added. Shared layers follow: with
    // duplicateMasters each gets a new master canvas, without it a master of
    // the document with the same identifier is shown again.
    std::vector<std::shared_ptr<ZDLayer>> unloadLayersFromPasteboard(kit::Pasteboard& pasteboard, ZDModel& model,
                                                                     std::optional<std::size_t> index,
                                                                     bool duplicateMasters);

    // Makes the graphics of a graphics property list for model (on its active
    // layer, or on the layer of their "LayerIndex" when preserveLayerInformation
    // and that layer exists), with their images added to the document's
    // portfolio. With useDocumentInformation the list's scale and ruler
    // origin are applied to the canvas, and its document settings give the
    // canvas's portfolio as many canvases as the source document had (at
    // most 64) and the canvas its index and title there (for the scratch
    // document of a renderer). Nothing is recorded for undo; the new
    // graphics are answered by graphics(), unlocked, with fresh identifiers.
    // When the canvas keeps graphics to scale (its scale is on) and the list
    // has another scale or an origin, the graphics are rescaled about the two
    // ruler origins. With forceLayerImport the list's layers are added at the
    // active layer's place (undoable) and the graphics go onto them. Layer
    // indexes are kept only for lists of this document (its
    // "DocumentSettings") or lists that name no document; others go to the
    // active layer. Each read replaces what graphics() answered.
    void unloadFromPropertyList(const fnd::Value& plist, GraphDocument* document, ZDModel* model,
                                bool useDocumentInformation, bool forceLayerImport, bool preserveLayerInformation);
    // The same for the graphics on the pasteboard (its graphics type, else
    // the older type name).
    void unloadFromPasteboard(kit::Pasteboard& pasteboard, ZDModel* model, bool useDocumentInformation,
                              bool preserveLayerInformation = false);
    // Whether reads put the graphics onto the canvas (on by default). Off,
    // the graphics stay on no layer, except those preserveLayerInformation
    // places on their own visible, unlocked layer of the same document
    // (undoable), and the caller adds the rest.
    void setPlacesGraphics(bool on) { placesGraphics_ = on; }
    // Copies of the graphics for model through their property list (no
    // pasteboard), on no layer.
    void copyGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, ZDModel& model);
    // The same copy over several calls: begun, then made at most count
    // graphics a step until a step answers true (all copied and the copy
    // finished as copyGraphics finishes it). Neither the graphics nor the
    // canvases may change between the calls.
    void beginCopyGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, ZDModel& model);
    bool copyGraphicsStep(std::size_t count);
    // Whether the last copyGraphics made every copy directly (shapes, free
    // lines and groups of them): then no copy is attached to another.
    bool copiedAllDirectly() const { return copiedAllDirectly_; }
    // New graphics of the pasteboard's graphics type for a drag over model,
    // in reverse list order, rescaled like a paste, on no canvas; none when
    // the pasteboard has no graphics type. graphics() is not touched.
    std::optional<std::vector<std::shared_ptr<Graphic>>> pasteboardGraphics(kit::Pasteboard& pasteboard,
                                                                            ZDModel& model);
    const std::vector<std::shared_ptr<Graphic>>& graphics() const { return graphics_; }
    // For each of graphics(): its entry's "LayerIndex" (-1 when it has none).
    const std::vector<long>& entryLayerIndexes() const { return entryLayerIndexes_; }
    // The list's "Color" and "ZoomLevel" (1 when absent) of the last read.
    const std::optional<draw::Color>& backgroundColor() const { return backgroundColor_; }
    double pixelsPerPoint() const { return pixelsPerPoint_; }
    // The layers made by the last read that made layers (forceLayerImport,
    // or a list with layers read without a canvas); none otherwise.
    const std::optional<std::vector<std::shared_ptr<ZDLayer>>>& layers() const { return copiedLayers_; }
    // The problems met by the last read (one line each; the read goes on).
    const std::vector<std::string>& loadProblems() const { return problems_; }

    // A new image from the first image type on the pasteboard that can be
    // decoded (PNG, TIFF, JPEG, GIF, BMP), else from its PDF data; null when
    // there is none.
    static draw::Image::Ptr newImageFromPasteboard(kit::Pasteboard& pasteboard);

    // The owner that renders a pasteboard's left-out PNG, TIFF and PDF data,
    // when first asked for, from the graphics of its graphics type: declared
    // with it as their owner, the types are drawn by the renderer of graphics
    // from the graphics read back into a scratch document.
    static kit::PasteboardOwner* imageTypesRenderer();

    // The identifier and name written with the live-link data (this
    // application's unless set).
    static void setApplicationIdentity(std::string bundleIdentifier, std::string applicationName);
    static const std::string& applicationBundleIdentifier();
    static const std::string& applicationName();

private:
    std::vector<std::shared_ptr<Graphic>> graphics_;
    std::vector<long> entryLayerIndexes_;
    std::optional<draw::Color> backgroundColor_;
    double pixelsPerPoint_ = 0;
    std::optional<std::vector<std::shared_ptr<ZDLayer>>> copiedLayers_;
    std::vector<std::shared_ptr<ZDModel>> copiedModels_;
    std::vector<std::string> problems_;
    bool placesGraphics_ = true;
    bool copiedAllDirectly_ = false;
    struct CopyInSteps;
    struct CopyInStepsDeleter {
        void operator()(CopyInSteps* c) const;
    };
    std::unique_ptr<CopyInSteps, CopyInStepsDeleter> copying_;
};
