#pragma once
// Properties by key: what inspectors and scripts read and set on graphics,
// layers and the portfolio, by name, as fnd::Value.
//
// Each class has a descriptor table (key, value type, getter, undoable
// setter, change code, archive key); a class's table holds its parent's
// entries and its own. The table is the one place that maps a key to the
// typed accessors; the setters are the classes' own undoable setters.
//
// Values: rectangles and points are their property-list strings
// ("{{x, y}, {w, h}}", "{x, y}"), colours colour dictionaries, line ends
// their names ("" for none), links their property lists (null: no link),
// notes plain strings.
//
// Every change made through setValueForKey names its key in the change
// notices (ChangedKeysKey of GraphicsDidChangeNotification). A write over
// several graphics is one undo group and one notice per canvas.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "draw/Color.h"
#include "draw/Geometry.h"
#include "foundation/Value.h"

class Graphic;
class ZDLayer;
class ZDModel;
class ZDPortfolio;
class ZDSelection;

namespace fnd {
class UndoManager;
}

// ---- keys ---------------------------------------------------------------------
namespace ZDPropertyKey {
// geometry
inline constexpr const char* Bounds = "bounds";
inline constexpr const char* Rotation = "rotation";
inline constexpr const char* FlippedHorizontally = "flippedHorizontally";
inline constexpr const char* FlippedVertically = "flippedVertically";
// shape (shaped graphics): the registered shape of that name, fitted to the graphic
inline constexpr const char* ShapeName = "shapeName";
// the shape itself as its property list (a custom or Bezier shape carries its path), fitted the same way
inline constexpr const char* Shape = "shape";
// stroke
inline constexpr const char* StrokeColor = "strokeColor";
inline constexpr const char* StrokeWidth = "strokeWidth";
inline constexpr const char* StrokePattern = "strokePattern";
inline constexpr const char* DrawsStroke = "drawsStroke";
inline constexpr const char* CornerRadius = "cornerRadius";
inline constexpr const char* LineJoin = "lineJoin";  // 0 miter, 1 round, 2 bevel
inline constexpr const char* LineCap = "lineCap";    // 0 butt, 1 round, 2 square
inline constexpr const char* StrokeType = "strokeType";  // the kind code 0..6
inline constexpr const char* StrokeGapColor = "strokeGapColor";
inline constexpr const char* StrokeGapWidth = "strokeGapWidth";
inline constexpr const char* StrokeFreeHand = "strokeFreeHand";
inline constexpr const char* StrokePlastic = "strokePlastic";
inline constexpr const char* StrokePlasticCurve = "strokePlasticCurve";
inline constexpr const char* StrokePlasticHighlightAngle = "strokePlasticHighlightAngle";
inline constexpr const char* StrokePlasticHighlightColor = "strokePlasticHighlightColor";
// fill
inline constexpr const char* FillColor = "fillColor";
inline constexpr const char* DrawsFill = "drawsFill";
inline constexpr const char* FillType = "fillType";
inline constexpr const char* GradientColor = "gradientColor";
inline constexpr const char* GradientAngle = "gradientAngle";
inline constexpr const char* BlurRadius = "blurRadius";
inline constexpr const char* PixelateWidth = "pixelateWidth";
inline constexpr const char* MagnificationLevel = "magnificationLevel";
inline constexpr const char* BlendMode = "blendMode";
inline constexpr const char* FilterMode = "filterMode";
inline constexpr const char* MiddleColor = "middleColor";     // the middle of a three-colour gradient
inline constexpr const char* TripleBlend = "tripleBlend";     // a gradient through the middle colour
inline constexpr const char* GradientCenter = "gradientCenter";                  // point string, -1..1 of the half size
inline constexpr const char* GradientMiddleFraction = "gradientMiddleFraction";  // 0..1
inline constexpr const char* StippleWidth = "stippleWidth";                      // 0..1
inline constexpr const char* StippleDensity = "stippleDensity";                  // 0..1
inline constexpr const char* SquiggleWidth = "squiggleWidth";                    // points
inline constexpr const char* SquiggleSpacing = "squiggleSpacing";                // above 0
inline constexpr const char* MarkerWidth = "markerWidth";                        // points
inline constexpr const char* MarkerOverlap = "markerOverlap";                    // above 0, around 1
inline constexpr const char* CrossHatchSize = "crossHatchSize";                  // 0: no crossing strokes
inline constexpr const char* FillPlasticCurve = "fillPlasticCurve";              // 0..1 drawn
inline constexpr const char* FillPlasticHighlightAngle = "fillPlasticHighlightAngle";
// shadow
inline constexpr const char* DrawsShadow = "drawsShadow";
inline constexpr const char* ShadowColor = "shadowColor";
inline constexpr const char* ShadowOffset = "shadowOffset";
inline constexpr const char* ShadowRadius = "shadowRadius";
inline constexpr const char* ShadowType = "shadowType";  // the level 0..2
// text
inline constexpr const char* Text = "text";
inline constexpr const char* FontName = "fontName";
inline constexpr const char* FontSize = "fontSize";
inline constexpr const char* TextColor = "textColor";
inline constexpr const char* TextAlignment = "textAlignment";
inline constexpr const char* TextPlacement = "textPlacement";
inline constexpr const char* HorizontalAlignment = "horizontalAlignment";  // 0 left .. 3 justified
inline constexpr const char* TextFlow = "textFlow";
inline constexpr const char* AutoWrap = "autoWrap";
inline constexpr const char* TextPaddingLeft = "textPaddingLeft";
inline constexpr const char* TextPaddingTop = "textPaddingTop";
inline constexpr const char* TextPaddingRight = "textPaddingRight";
inline constexpr const char* TextPaddingBottom = "textPaddingBottom";
inline constexpr const char* TextUseDefaultScale = "textUseDefaultScale";
inline constexpr const char* TextOffset = "textOffset";            // point string, -1..1 of the half size
inline constexpr const char* TextScaleFactor = "textScaleFactor";  // size string, 0.2..2 of the size
inline constexpr const char* TextRotation = "textRotation";
inline constexpr const char* TextUseRelativeRotation = "textUseRelativeRotation";
inline constexpr const char* TextKerning = "textKerning";    // points after each character
inline constexpr const char* TextTracking = "textTracking";  // thousandths of an em after each character
inline constexpr const char* TextLineSpacing = "textLineSpacing";
inline constexpr const char* FitToTextIsPossible = "fitToTextIsPossible";  // read only
// line
inline constexpr const char* LineType = "lineType";
inline constexpr const char* HeadArrow = "headArrow";
inline constexpr const char* TailArrow = "tailArrow";
inline constexpr const char* HeadScale = "headScale";
inline constexpr const char* TailScale = "tailScale";
inline constexpr const char* HopType = "hopType";
inline constexpr const char* LabelsClipDrawing = "labelsClipDrawing";  // labels cut the line's drawing
// connections
inline constexpr const char* AllowsConnections = "allowsConnections";
inline constexpr const char* AllowsConnectionsToBeMade = "allowsConnectionsToBeMade";
inline constexpr const char* AllowsShapesToBecomeLabels = "allowsShapesToBecomeLabels";
inline constexpr const char* LabelPosition = "labelPosition";
inline constexpr const char* LabelOffset = "labelOffset";
inline constexpr const char* LabelRotationType = "labelRotationType";
// groups
inline constexpr const char* DrawMerged = "drawMerged";
inline constexpr const char* DrawMergedType = "drawMergedType";
inline constexpr const char* Collapsed = "collapsed";
inline constexpr const char* CollapsedSize = "collapsedSize";  // size string
// image fills (graphics that show an image)
inline constexpr const char* ImageSizing = "imageSizing";    // the image fill's sizing code
inline constexpr const char* ImageOpacity = "imageOpacity";  // 0..1
inline constexpr const char* ImageOffset = "imageOffset";    // point string
inline constexpr const char* ImageScale = "imageScale";      // size string, each side above 0
// content
inline constexpr const char* Link = "link";
inline constexpr const char* Notes = "notes";
inline constexpr const char* UserData = "userData";
inline constexpr const char* Name = "name";
inline constexpr const char* Locked = "locked";
inline constexpr const char* MaintainAspectRatio = "maintainAspectRatio";
inline constexpr const char* ScalingOptions = "scalingOptions";  // 0 free .. 4; above 0 keeps the aspect ratio
// layers
inline constexpr const char* Visible = "visible";
inline constexpr const char* Printable = "printable";
// canvases
inline constexpr const char* Title = "title";
inline constexpr const char* BackgroundColor = "backgroundColor";
inline constexpr const char* CanvasSizingMode = "canvasSizingMode";
inline constexpr const char* AutoLayout = "autoLayout";  // 0 off, 2 on
// portfolio
inline constexpr const char* MagnetsVisible = "magnetsVisible";
inline constexpr const char* LinksVisible = "linksVisible";
inline constexpr const char* NotesVisible = "notesVisible";
}  // namespace ZDPropertyKey

// ---- descriptors ----------------------------------------------------------------
template <class Object>
struct ZDPropertyDescriptor {
    const char* key;
    fnd::ValueType type;
    fnd::Value (*get)(const Object&);
    // Undoable; false when the value is of the wrong kind or out of range
    // (nothing is then changed).
    bool (*set)(Object&, const fnd::Value&, fnd::UndoManager*);
    int changeCode;          // the Graphic::didChange code the setter posts (graphics)
    const char* archiveKey;  // the entry of the object's property list that holds the value
    // Null: every object of the class has the key; else whether this one has it.
    bool (*applies)(const Object&) = nullptr;
};

using ZDGraphicPropertyDescriptor = ZDPropertyDescriptor<Graphic>;

// A class's table (its parent's entries, then its own; an own entry with a
// parent's key replaces it).
class ZDGraphicPropertyTable {
public:
    const ZDGraphicPropertyDescriptor* descriptorForKey(std::string_view key) const;
    const std::vector<ZDGraphicPropertyDescriptor>& descriptors() const { return descriptors_; }
    const std::string& className() const { return className_; }

    // The table of a graphic's class (its nearest registered class: a
    // plug-in class without its own table uses its base class's).
    static const ZDGraphicPropertyTable& tableForGraphic(const Graphic& graphic);
    static const ZDGraphicPropertyTable* tableForClassName(std::string_view className);
    // Registers a class's own entries over its parent's (parent: a class
    // registered before; empty for none). Replaces an earlier registration.
    static void registerClass(const std::string& className, const std::string& parentClassName,
                              std::vector<ZDGraphicPropertyDescriptor> own);

private:
    friend struct ZDPropertyRegistry;
    std::string className_;
    std::vector<ZDGraphicPropertyDescriptor> descriptors_;
};

// ---- reading and writing ---------------------------------------------------------
// What a read answers: a value, several different values, or no object that
// has the key. `first` is the first object's value (the value itself when
// common), which displays show beside the mixed mark; null when not applicable.
struct ZDPropertyValue {
    enum class State { NotApplicable, Value, Mixed };
    State state = State::NotApplicable;
    fnd::Value value;
    fnd::Value first;
    bool isApplicable() const { return state != State::NotApplicable; }
    bool isMixed() const { return state == State::Mixed; }
    static ZDPropertyValue notApplicable() { return {}; }
};

// Typed views of the values read and written by key: false (leaving `out`
// alone) for a value of another kind or out of range.
namespace ZDPropertyValues {
bool realFrom(const fnd::Value& v, double& out);
bool intFrom(const fnd::Value& v, int& out);
bool boolFrom(const fnd::Value& v, bool& out);
bool colorFrom(const fnd::Value& v, draw::Color& out);
bool pointFrom(const fnd::Value& v, draw::Point& out);
bool sizeFrom(const fnd::Value& v, draw::Size& out);
bool rectFrom(const fnd::Value& v, draw::Rect& out);
fnd::Value colorValue(const draw::Color& c);
fnd::Value pointValue(draw::Point p);
fnd::Value sizeValue(draw::Size s);
}  // namespace ZDPropertyValues

// One graphic. A group answers its own keys, and for the keys of its members
// (styles, text, lines) their common value; setting such a key sets the
// members that have it.
ZDPropertyValue valueForKey(const Graphic& graphic, std::string_view key);
// Undoable through undoManager (null records nothing). False when neither
// the graphic (nor, for a group, a member) has the key or the value does not fit.
bool setValueForKey(Graphic& graphic, const fnd::Value& value, std::string_view key, fnd::UndoManager* undoManager);

// Several graphics: the common value of those that have the key (Mixed when
// they differ), NotApplicable when none has it.
ZDPropertyValue valueForKey(const std::vector<std::shared_ptr<Graphic>>& graphics, std::string_view key);
// Sets every graphic that has the key, in one undo group named actionName
// (when not empty) and one change notice per canvas. Answers how many were set.
std::size_t setValueForKey(const std::vector<std::shared_ptr<Graphic>>& graphics, const fnd::Value& value,
                           std::string_view key, fnd::UndoManager* undoManager, std::string_view actionName);
ZDPropertyValue valueForKey(const ZDSelection& selection, std::string_view key);
std::size_t setValueForKey(const ZDSelection& selection, const fnd::Value& value, std::string_view key,
                           fnd::UndoManager* undoManager, std::string_view actionName);

// Layers (name, visible, printable, locked), canvases (title, background
// colour, sizing mode, user data) and the portfolio (display switches, user data).
const std::vector<ZDPropertyDescriptor<ZDLayer>>& layerPropertyDescriptors();
const std::vector<ZDPropertyDescriptor<ZDModel>>& modelPropertyDescriptors();
const std::vector<ZDPropertyDescriptor<ZDPortfolio>>& portfolioPropertyDescriptors();
ZDPropertyValue valueForKey(const ZDLayer& layer, std::string_view key);
bool setValueForKey(ZDLayer& layer, const fnd::Value& value, std::string_view key, fnd::UndoManager* undoManager);
ZDPropertyValue valueForKey(const ZDModel& model, std::string_view key);
bool setValueForKey(ZDModel& model, const fnd::Value& value, std::string_view key, fnd::UndoManager* undoManager);
ZDPropertyValue valueForKey(const ZDPortfolio& portfolio, std::string_view key);
bool setValueForKey(ZDPortfolio& portfolio, const fnd::Value& value, std::string_view key,
                    fnd::UndoManager* undoManager);
