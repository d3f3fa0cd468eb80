#pragma once
// ZDPDFFixup: adds to PDF data drawn from canvases what the drawing cannot
// carry: page boxes (when several canvases were drawn), a link over every
// graphic that opens a URL or a file or jumps within the document, a note
// over every graphic with notes (when the export settings ask for notes),
// an outline of the pages and the document's metadata.
//
// What the annotations need is read from the canvases when the fix-up is
// made (on the thread that owns them); fixup() and fixedPDF() read only
// that copy and the PDF, so they may run on any thread while the document
// changes. Page i of the PDF shows canvas i.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "foundation/Value.h"

class Graphic;
class ZDModel;
namespace kit {
class View;
}
class ZDPortfolio;

class ZDPDFFixup {
public:
    // The document's metadata.
    struct Metadata {
        std::string creator;       // the program that made the document
        std::string lastModifier;  // the program that saved it last
        std::optional<fnd::Date> creationDate;
        std::optional<fnd::Date> modificationDate;
        std::string title;     // set only for a saved document
        std::string application;  // this program's name and version (the PDF's Creator)
    };

    // The canvases in page order (null entries are pages without canvas).
    ZDPDFFixup(fnd::Bytes pdf, const std::vector<const ZDModel*>& models);
    ~ZDPDFFixup();
    ZDPDFFixup(const ZDPDFFixup&) = delete;
    ZDPDFFixup& operator=(const ZDPDFFixup&) = delete;

    // The data to fix (replacing what was given).
    void setPDF(fnd::Bytes pdf) {
        input_ = std::move(pdf);
        output_.reset();
    }
    // The document's metadata comes from whoever holds the document (the
    // application registers it at start-up); none without a provider.
    using MetadataProvider = std::optional<Metadata> (*)(const ZDPortfolio* portfolio);
    static void setMetadataProvider(MetadataProvider provider);
    static std::optional<Metadata> metadataFor(const ZDPortfolio* portfolio);

    // Only these graphics (and members of groups that are in the set) get
    // annotations; the first call starts the set.
    void restrictToGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    // The canvas region every page shows; unset, each canvas's own rectangle.
    void setExportRegion(const draw::Rect& region) { exportRegion_ = region; }
    // Each page its own region (a joined document of several areas); the
    // page's media box is then the region's size at the scale.
    void setPageRegions(std::vector<draw::Rect> regions) { pageRegions_ = std::move(regions); }
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale > 0 ? scale : 1.0; }
    // Notes become note annotations (the document's export setting).
    void setExportNotes(bool on) { exportNotes_ = on; }
    void setMetadata(Metadata metadata) { metadata_ = std::move(metadata); }
    // One outline entry per page, titled as given (empty: no outline).
    void setOutlineTitles(std::vector<std::string> titles) { outline_ = std::move(titles); }

    // The view the pages were laid out in (the multi-page export's empty
    // pagination view). It has no note indicators of its own, so notes
    // take their graphics' frames.
    void setView(std::shared_ptr<const kit::View> view) { view_ = std::move(view); }
    const kit::View* view() const { return view_.get(); }

    // Applies every step; false when the data is no PDF.
    bool fixup();
    // The changed PDF, or none when it could not be read or written.
    std::optional<fnd::Bytes> fixedPDF() const;

    // What a graphic contributes, as read from the model.
    struct Item;
    struct Canvas;

    // The canvas-to-page transform of a jump's target point: canvas point p
    // (already scaled) on a page with media box b showing canvas rectangle
    // k (already scaled).
    static draw::Point pagePoint(draw::Point p, const draw::Rect& mediaBox, const draw::Rect& k);
    // Annotation bounds (PDF space, y up) of a canvas rectangle f on a page
    // that shows canvas region r at the scale.
    static draw::Rect annotationBounds(const draw::Rect& f, const draw::Rect& r, double scale);
    // The target page of a jump of the type from page source (-1 unknown)
    // to the canvas at index target (-1 not exported), of count pages; -1 none.
    static int jumpTargetPage(int type, int source, int target, int count);
    // D:YYYYMMDDHHmmSSZ.
    static std::string pdfDate(const fnd::Date& date);

private:
    draw::Rect exportBoundsForPage(std::size_t index) const;

    fnd::Bytes input_;
    std::shared_ptr<const kit::View> view_;
    std::vector<std::unique_ptr<Canvas>> canvases_;
    std::vector<const Graphic*> only_;
    bool restricted_ = false;
    draw::Rect exportRegion_{-1, -1, -1, -1};
    std::vector<draw::Rect> pageRegions_;
    double scale_ = 1.0;
    bool exportNotes_ = false;
    std::optional<Metadata> metadata_;
    std::vector<std::string> outline_;
    std::optional<fnd::Bytes> output_;
};
