#pragma once
// PasteboardHelper: graphics to and from their pasteboard property list, and
// images from pasteboards.
//
// The graphics property list: "GraphicsList" (each graphic's property list,
// with "LayerIndex", its layer's index in the canvas, when the graphic is on
// a layer of that canvas), "Scale" (the canvas's display scale as a string)
// and "Origin" (the ruler origin as a point string) when a canvas is given,
// "ImageList" (the images the graphics use, with their bytes) when there are
// any, and "Version".
//
// A helper reads once: graphics() answers what the last read made. Make a
// new helper for each use (pasteboardHelper()).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Color.h"
#include "draw/Image.h"
#include "foundation/Value.h"

class GraphDocument;
class Graphic;
class ZDModel;

namespace kit {
class Pasteboard;
}

class PasteboardHelper {
public:
    PasteboardHelper();
    ~PasteboardHelper();
    // A new helper each time (not a shared one).
    static std::unique_ptr<PasteboardHelper> pasteboardHelper();

    // The graphics property list of graphics of model (model may be null).
    fnd::Value propertyListForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, ZDModel* model) const;

    // Writes the graphics, with the canvas of the first of them as their
    // canvas, onto the pasteboard: the model's graphics type with their
    // property list and the live-link type with the live-link data of this
    // application (its identifier, its name and the same property list).
    // Types already declared stay; the owner is kept.
    void loadGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                      const std::optional<draw::Color>& backgroundColor, double pixelsPerPoint,
                      kit::Pasteboard& pasteboard) const;

    // Makes the graphics of a graphics property list for model (on its active
    // layer, or on the layer of their "LayerIndex" when preserveLayerInformation
    // and that layer exists), with their images added to the document's
    // portfolio. With useDocumentInformation the list's scale and ruler
    // origin are applied to the canvas. Nothing is recorded for undo; the new
    // graphics are answered by graphics().
    void unloadFromPropertyList(const fnd::Value& plist, GraphDocument* document, ZDModel* model,
                                bool useDocumentInformation, bool forceLayerImport, bool preserveLayerInformation);
    // The same for the graphics on the pasteboard (layer information not kept).
    void unloadFromPasteboard(kit::Pasteboard& pasteboard, ZDModel* model, bool useDocumentInformation);
    const std::vector<std::shared_ptr<Graphic>>& graphics() const { return graphics_; }
    // The problems met by the last read (one line each; the read goes on).
    const std::vector<std::string>& loadProblems() const { return problems_; }

    // A new image from the first image type on the pasteboard that can be
    // decoded (PNG, TIFF, JPEG, GIF, BMP), else from its PDF data; null when
    // there is none.
    static draw::Image::Ptr newImageFromPasteboard(kit::Pasteboard& pasteboard);

    // The identifier and name written with the live-link data (this
    // application's unless set).
    static void setApplicationIdentity(std::string bundleIdentifier, std::string applicationName);
    static const std::string& applicationBundleIdentifier();
    static const std::string& applicationName();

private:
    std::vector<std::shared_ptr<Graphic>> graphics_;
    std::vector<std::string> problems_;
};
