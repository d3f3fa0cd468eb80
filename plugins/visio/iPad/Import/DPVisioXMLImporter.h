#pragma once
// DPVisioXMLImporter: reads one Visio 2003 XML document (drawing, stencil or
// template) into new document contents. It streams the file through
// VisioXMLReader, builds a small element tree for each print set-up, style
// sheet, master and page, and imports each tree when it closes, so style
// sheets, masters and background pages take effect in document order. A
// page whose sheet comes before its shapes has each shape imported when it
// ends instead, its elements never held in the page's tree.
// Everything one import needs (tables, the spline being read, the custom
// shape counter, the picture cache) lives in the importer.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "DPVisioXMLMaster.h"
#include "DPVisioXMLShape.h"
#include "DPVisioXMLStyleSheet.h"
#include "VisioXMLReader.h"
#include "VisioXMLTree.h"
#include "DravelShapes/ZDImportGeometry.h"
#include "ZorvFoundation/ZFXMLParser.h"
#include "draw/AttributedString.h"
#include "draw/Color.h"
#include "draw/Font.h"
#include "foundation/Result.h"

class Graphic;
class ConnectedGraphic;
class FillStyleElement;
class StrokeStyleElement;
class TextPositionStyle;
class Group;
class LineGraphic;
class Shape;
namespace draw {
class AttributedString;
}
class ZDModel;
class ZDPortfolio;

// Diagnostics: 1 or more logs text-holding shapes, 3 or more normalised outlines.
extern unsigned ZDVisioLogLevel;

inline constexpr const char* DravelErrorDomain = "DravelErrorDomain";

// The last fill pattern index drawn from a pattern picture (2 is the first).
inline constexpr std::int64_t lastVisioPatternIndex = 24;

class DPVisioXMLImporter final : private VisioXMLReaderTarget {
public:
    // Where the plug-in's resources (VisioDefaultColors.plist,
    // VisioDefaultStyleSheet.xml) are; set by the filter from its bundle.
    static void setResourceFolder(std::string folder);
    static const std::string& resourceFolder();
    // How metafiles (EMF, WMF) become PDF (set by the filters to run the
    // plug-in's helper); unset, metafile pictures take the failure road.
    using MetafileConverter = std::function<fnd::Bytes(const fnd::Bytes& emf, std::string& reason)>;
    static void setMetafileConverter(MetafileConverter converter);

    // The print set-up a file carries: the paper (as it lies, in points) and
    // whether pages are centred across and down. The document's print info
    // takes it, without margins.
    struct PrintSettings {
        draw::Size paperSize;
        bool centeredHorizontally = true;
        bool centeredVertically = true;
    };
    struct Outcome {
        std::shared_ptr<ZDPortfolio> portfolio;
        bool imageReadError = false;
        // The parse fault, when the file is not well-formed XML or cannot be read.
        std::optional<fnd::Error> parseError;
        draw::Size paperSize;
        // Set when the file has a print set-up or print properties (the last one read).
        std::optional<PrintSettings> printSettings;
    };
    // Reads the file at path; fileType is its type identifier (stencils lay
    // out their masters). Throws std::runtime_error when style sheet "0" is
    // needed and missing.
    static Outcome portfolioFromVisioXMLDocumentAtPath(const std::string& path, const std::string& fileType);
    static Outcome portfolioFromVisioXMLData(std::string_view data, const std::string& fileType);

    // Whether an imported graphic shows anything (clean-up of invisible leftovers).
    static bool graphicWillDrawAnything(const Graphic& graphic);

    explicit DPVisioXMLImporter(std::shared_ptr<ZDPortfolio> portfolio);
    ~DPVisioXMLImporter() override;

    // ---- tables other steps read --------------------------------------------------------------
    const std::map<std::string, draw::Color>& colorTable() const { return colorTable_; }
    const std::map<std::string, std::string>& fontTable() const { return fontTable_; }

    // A FaceName element's family and weight, from its name, character sets
    // and PANOSE numbers (none: no Panos attribute).
    struct FaceName {
        std::string family = "Helvetica";
        int weight = 400;
    };
    static FaceName faceNameFor(const std::string& name, long long charSets, const std::string* panos);
    const std::map<std::string, std::shared_ptr<const DPVisioXMLStyleSheet>>& styleSheetsDictionary() const {
        return styleSheets_;
    }
    const std::map<std::string, std::unique_ptr<DPVisioXMLMaster>>& mastersDictionary() const { return masters_; }
    const std::string& documentVersion() const { return documentVersion_; }
    const std::vector<std::string>& log() const { return log_; }

private:
    // ---- parser callbacks ------------------------------------------------------------------------
    ZFXMLElementBehavior behaviorForElement(std::string_view name) override;
    void startElement(std::string_view name, ZFXMLAttributes& attributes) override;
    void endElement() override;
    void addString(std::string_view text) override;
    // The tree the innermost open element is in.
    VisioXMLTree& treeOfOpenElement() {
        return elementStack_.size() >= 3 && elementStack_[1] == streamedShapes_ ? *shapeTree_ : *rootTree_;
    }
    void endUnparsedElement(std::string_view contents) override;

    // Writes a picture's Base64 text to the import's private folder; "" when it cannot.
    std::string writeForeignFile(std::string_view contents, const std::string& extension);
    void addColorEntry(const ZFXMLAttributes& attributes);
    void addFaceName(const ZFXMLAttributes& attributes);
    void importPrintSetup(const VisioXMLElement& element);
    void importPrintProps(const VisioXMLElement& element);
    void importStyleSheet(const VisioXMLElement& element);
    void importMaster(const VisioXMLElement& element);
    // A page: its canvas set up (beginPage), its shapes, its connections and
    // the clean-up. canvas is the page's when its shapes were imported as
    // they came (they are then no longer in its tree).
    void importPage(const VisioXMLElement& element, std::shared_ptr<ZDModel> canvas);
    std::shared_ptr<ZDModel> beginPage(const VisioXMLElement& page);
    void importPageShape(const VisioXMLElement& shape, ZDModel& canvas);
    void addPageGraphics(ZDModel& canvas);
    void attachBackgroundPage(const VisioXMLElement& page, const std::shared_ptr<ZDModel>& canvas);

    // ---- style resolution -----------------------------------------------------------------------
    enum class Section { Fill, Line, TextXForm, TextBlock };
    const DPVisioXMLStyleSheet& sectionStyleSheet(const DPVisioXMLShape& shape, Section section) const;
    const DPVisioXMLStyleSheet& defaultStyleSheet() const;
    DPVisioXMLShape* masterShapeFor(const DPVisioXMLShape& shape) const;
    const DPVisioXMLChar& charStyle(const std::string& ix, const DPVisioXMLShape& shape) const;
    const DPVisioXMLPara& paragraphStyle(const std::string& ix, const DPVisioXMLShape& shape) const;
    std::optional<std::vector<draw::TabStop>> tabStops(const std::string& ix, const DPVisioXMLShape& shape) const;
    draw::TextAttributes characterAttributes(const DPVisioXMLChar& ch) const;
    const DPVisioXMLShape* drawingShapeForShape(const DPVisioXMLShape& shape) const;
    const DPVisioXMLShape* textShapeForShape(const DPVisioXMLShape& shape) const;

    // ---- shapes ----------------------------------------------------------------------------------
    std::vector<std::shared_ptr<Graphic>> importShape(DPVisioXMLShape& shape, DPVisioXMLShape* group, ZDModel& model);
    std::shared_ptr<Graphic> makeLine(const DPVisioXMLShape& shape, const draw::BezierPath& strokeS,
                                      const draw::AffineTransform& transform);
    void importShapeLine(const DPVisioXMLShape& shape, Graphic& graphic);
    // What a graphic's stroke is made from: its stroke before and the line
    // section's values (arrows and the connector's routing for lines only).
    struct LineStyleInputs {
        std::shared_ptr<const StrokeStyleElement> current;
        std::optional<draw::Color> color;
        double weight = 0;
        std::int64_t linePattern = 0, lineCap = 0;
        double radius = 0;
        bool rounds = false, isLine = false;
        std::int64_t beginArrow = 0;
        double beginArrowSize = 0;
        std::int64_t endArrow = 0;
        double endArrowSize = 0;
        int lineType = 0, hopType = -1;
        bool operator==(const LineStyleInputs&) const = default;
    };
    std::shared_ptr<const StrokeStyleElement> lineStyleFor(const LineStyleInputs& inputs) const;
    // What a graphic's fill is made from: its fill before, the colours, the
    // pattern and whether its outline has an inside.
    struct FillStyleInputs {
        std::shared_ptr<const FillStyleElement> current;
        std::optional<draw::Color> foreground, background;
        std::int64_t pattern = 0;
        bool fillPathIsEmpty = false;
        bool operator==(const FillStyleInputs&) const = default;
    };
    std::shared_ptr<const FillStyleElement> fillStyleFor(const FillStyleInputs& inputs);
    void importShapeFill(const DPVisioXMLShape& shape, Graphic& graphic, bool fillPathIsEmpty);
    void importShapeShadow(const DPVisioXMLStyleSheet& sheet, Graphic& graphic);
    void importShapeImage(const DPVisioXMLShape& shape, Graphic& graphic);
    void importShapeNotesAndCustomData(const DPVisioXMLShape& shape, Graphic& graphic);
    void importShapeConnections(const DPVisioXMLShape& shape, Graphic& graphic, const draw::Rect& localBounds);
    // Fills the graphic's text; a line or group answers a separate label carrying
    // it. group is the record of the enclosing group shape, or null.
    std::shared_ptr<Graphic> importShapeText(const DPVisioXMLShape& shape, Graphic& graphic, const DPVisioXMLShape* group);
    // Puts the text in the graphic, or in a text-holding shape over the text
    // block (a line's label, when it can sit on the line).
    std::shared_ptr<Graphic> placeText(const DPVisioXMLShape& shape, Graphic& graphic, const draw::AttributedString& text,
                                       const DPVisioXMLShape* group);
    void importConnect(const VisioXMLElement& connect);
    // Puts a connected graphic made from the sheet's shape in its place (its
    // group or canvas layer) and in the graphics table; null when the sheet's
    // graphic is no plain shape.
    std::shared_ptr<ConnectedGraphic> connectedGraphicReplacing(const std::string& sheet);
    void setGraphic(std::shared_ptr<Graphic> graphic, const std::string& key);
    std::optional<draw::Color> patternColor(std::int64_t pattern, const std::optional<draw::Color>& foreground,
                                            const std::optional<draw::Color>& background);
    std::optional<draw::Color> colorForCell(const std::optional<std::string>& text, double transparency) const;
    std::shared_ptr<const Shape> customShapeForOutline(const draw::BezierPath& unitPath);
    // The outline's counted segments (as countedSetOfEncodedStrokeSegments).
    std::shared_ptr<const ZDEncodedSegmentSet> segmentSetFor(const draw::BezierPath& unitPath);

    std::shared_ptr<ZDPortfolio> portfolio_;
    std::map<std::string, draw::Color> colorTable_;
    std::map<std::string, std::string> fontTable_;
    std::map<std::string, int> fontWeights_;  // face-name ID -> weight (100..900)
    // The stroke and the fill made last, with what they were made from.
    std::optional<std::pair<LineStyleInputs, std::shared_ptr<const StrokeStyleElement>>> lastLine_;
    std::optional<std::pair<FillStyleInputs, std::shared_ptr<const FillStyleElement>>> lastFill_;
    // The text position made last for a text block filling its shape, with
    // what it was made from (the graphic's position before, the block's values).
    struct LastTextPosition {
        std::shared_ptr<const TextPositionStyle> before, made;
        int placement = 0;
        double padding = 0;
        bool bothMargins = false;
        std::uint64_t verticalAlign = 0;
        double topMargin = 0, bottomMargin = 0, height = 0;
        bool sameInputs(const LastTextPosition& o) const {
            return before == o.before && placement == o.placement && padding == o.padding &&
                   bothMargins == o.bothMargins && verticalAlign == o.verticalAlign && topMargin == o.topMargin &&
                   bottomMargin == o.bottomMargin && height == o.height;
        }
    };
    std::optional<LastTextPosition> lastTextPosition_;
    // Fonts of the texts by family, size, weight and italic.
    mutable std::map<std::tuple<std::string, double, int, bool>, draw::Font> fonts_;
    // The character row whose attributes were made last, and those attributes
    // (forgotten when a face name or colour entry is read).
    mutable std::optional<std::pair<DPVisioXMLChar, draw::TextAttributes>> lastCharacter_;
    std::map<std::string, draw::Color> patternColors_;  // fill patterns made so far  // face-name ID -> family
    std::map<std::string, std::shared_ptr<const DPVisioXMLStyleSheet>> styleSheets_;
    std::map<std::string, std::unique_ptr<DPVisioXMLMaster>> masters_;
    std::map<std::string, std::shared_ptr<const VisioXMLElement>> layers_;
    std::unordered_map<std::string, std::shared_ptr<Graphic>> graphicsTable_;
    std::map<std::string, std::shared_ptr<ZDModel>> backgroundPageModels_;
    std::map<std::string, std::shared_ptr<ZDModel>> pageIDsToModels_;
    // A connector's routing and line jumps, by its sheet's ID (0 for a value it was not given).
    struct ConnectorProperties {
        std::int64_t conLineJumpCode = 0, conLineJumpStyle = 0, shapeRouteStyle = 0, conLineRouteExt = 0;
    };
    std::unordered_map<std::string, ConnectorProperties> connectorProperties_;
    double currentPageHeight_ = 0;
    double currentDrawingScale_ = 1;
    draw::Point currentPageShadowVector_{9, -9};
    std::uint64_t currentDefaultJumpCode_ = 0, currentDefaultJumpStyle_ = 0, currentDefaultRouteStyle_ = 0,
                  currentDefaultConRouteStyle_ = 0;
    std::vector<std::pair<std::string, std::pair<ZDEncodedSegmentSet, ZDEncodedSegmentSet>>> builtInShapes_;
    draw::Size paperSize_;
    std::optional<PrintSettings> printSettings_;
    std::string documentVersion_;
    // The open elements, outermost first, and the trees they are in: the
    // element being read (a print set-up, style sheet, master or page) and
    // the page shape being read on its own. The trees are read into during
    // this importer's one read only: they keep names where the reader holds them.
    std::vector<VisioXMLElement*> elementStack_;
    std::shared_ptr<VisioXMLTree> rootTree_, shapeTree_;
    // The open page's Shapes element when its shapes are imported one by one
    // as they end, and the page's canvas once the first has.
    const VisioXMLElement* streamedShapes_ = nullptr;
    std::shared_ptr<ZDModel> streamedCanvas_;
    // The open page's graphics, in the order its shapes came.
    std::vector<std::shared_ptr<Graphic>> pageGraphics_;
    std::vector<std::pair<draw::BezierPath, std::shared_ptr<const Shape>>> newLoadableShapes_;
    std::vector<std::pair<draw::BezierPath, std::shared_ptr<const ZDEncodedSegmentSet>>> segmentSets_;
    int customShapeCounter_ = 0;
    // The line type and hop type the line being made takes with its stroke.
    int pendingLineType_ = 0, pendingHopType_ = -1;
    bool imageReadError_ = false;
    std::string fileType_;
    bool isStencil_ = false;
    DPVisioXMLShapeContext shapeContext_;
    std::vector<std::string> log_;
    std::string foreignFolder_;
    int foreignFileCounter_ = 0;
    std::vector<std::string> pendingForeignFiles_;
};
