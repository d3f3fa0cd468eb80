#pragma once
// ZorvPDFParser: the painted content of PDF pages, for importers. A page is
// walked once; its delegate receives every filled or stroked path, clip, text
// run (glyphs shown together on one line merged) and image, with the graphics
// state at that moment, in page coordinates: points, origin at the top left
// of the media box, y down.
//
// Poppler does the reading; none of its types appear here.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Color.h"
#include "draw/Geometry.h"
#include "draw/Image.h"
#include "draw/BezierPath.h"
#include "foundation/Result.h"

class PDFDoc;

namespace zpdf {

struct PathElement {
    enum Kind { MoveTo, LineTo, CurveTo, ClosePath } kind = MoveTo;
    // MoveTo, LineTo: points[0]; CurveTo: control 1, control 2, end.
    draw::Point points[3];
};

struct GraphicsState {
    std::vector<PathElement> path;
    // RGB colours; none when the colour could not be converted.
    std::optional<draw::Color> fillColor, strokeColor;
    double fillAlpha = 1, strokeAlpha = 1;
    // The stroke's width on the page (the line width scaled by the transform's area scale).
    double lineWidth = 1;
    draw::LineJoinStyle lineJoin = draw::LineJoinStyle::Miter;
    draw::LineCapStyle lineCap = draw::LineCapStyle::Butt;
    // Text runs: UTF-8 text, the font's PostScript name (subset prefix removed),
    // its size on the page, the run's baseline start and advance, and the
    // character spacing and leading on the page.
    std::string text;
    std::string fontName;
    double fontSize = 0;
    draw::Point baselineStart;
    double advance = 0;
    double characterSpacing = 0;
    double leading = 0;
};

class PageParserDelegate {
public:
    virtual ~PageParserDelegate() = default;
    virtual void fillPath(const GraphicsState&) {}
    virtual void strokePath(const GraphicsState&) {}
    virtual void strokeAndFillPath(const GraphicsState&) {}
    virtual void clip(const GraphicsState&) {}
    virtual void drawText(const GraphicsState&) {}
    // The image and the rectangle its unit square covers on the page (a
    // flipped one with a negative width or height).
    virtual void drawImage(const draw::Image::Ptr&, const draw::Rect&, const GraphicsState&) {}
};

class Document {
public:
    // Opens a PDF file or PDF bytes. Fails, naming the file, for data that is
    // no PDF, for a PDF without one readable page and for encrypted documents.
    static fnd::Result<std::unique_ptr<Document>> open(const std::string& path);
    static fnd::Result<std::unique_ptr<Document>> openData(std::string bytes, const std::string& name);
    ~Document();

    int pageCount() const;
    // The media box's size of a page (1-based), in points.
    draw::Size mediaBoxSize(int page) const;
    // Walks the page's content once, calling the delegate.
    void scanPage(int page, PageParserDelegate& delegate) const;

    // Images larger than this many pixels are left out (a bound on memory).
    static constexpr long long MaximumImagePixels = 64LL << 20;

private:
    Document();
    static fnd::Result<std::unique_ptr<Document>> checked(std::unique_ptr<::PDFDoc> doc, const std::string& name,
                                                          std::unique_ptr<Document> made);
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace zpdf
