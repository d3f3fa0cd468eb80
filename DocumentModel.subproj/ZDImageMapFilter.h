#pragma once
// ZDImageMapFilter: an HTML client-side image map ("DravelExport") of the
// linked graphics of one canvas: an area per graphic with a web link or a
// jump to a canvas, in pixel coordinates of the bitmap exported of the same
// area. Groups hand their link to their members. Reads the live graphics:
// run it where the document lives.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "foundation/Value.h"

class Graphic;
class Link;
class ZDModel;

class ZDImageMapFilter {
public:
    // The extension of the files that links to other canvases point to.
    void setHTMLExtension(const std::string& extension) { extension_ = extension; }
    // The canvas's file name with the extension, encoded as an IRI; none for no canvas.
    std::optional<std::string> hrefForModel(const ZDModel* model) const;

    // The map of the graphics (in their order) for a bitmap of `region`
    // (canvas points) at pixelsPerPoint x scale: ASCII, none when the text
    // is not.
    std::optional<fnd::Bytes> imageMapRepresentation(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                     const ZDModel& model, const draw::Rect& region,
                                                     double pixelsPerPoint, double scale) const;
    // The map followed by an image element showing imageFile through it (UTF-8).
    fnd::Bytes HTMLRepresentation(const std::vector<std::shared_ptr<Graphic>>& graphics, const ZDModel& model,
                                  const std::string& imageFile, const draw::Rect& region, double pixelsPerPoint,
                                  double scale) const;
    // The map as text.
    std::string mapText(const std::vector<std::shared_ptr<Graphic>>& graphics, const ZDModel& model,
                        const draw::Rect& region, double pixelsPerPoint, double scale) const;

    // A canvas title as a file name: "/" and ":" become "-".
    static std::string sheetTitleFilename(const std::string& title, const std::string& extension);

private:
    struct Transform {
        draw::Point origin;
        double factor;
        draw::Point operator()(draw::Point p) const { return {(p.x - origin.x) * factor, (p.y - origin.y) * factor}; }
    };
    void appendGraphic(std::string& out, const Graphic& graphic, const ZDModel& model, const Transform& transform,
                       const std::shared_ptr<const Link>& inherited) const;

    std::string extension_;
};
