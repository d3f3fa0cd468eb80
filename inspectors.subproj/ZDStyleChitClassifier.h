#pragma once
// The style widget's classification: which chits a list of graphics shows.
// The main thread takes a snapshot of what the decision reads from each
// graphic (its class, style elements, shape, line type, whether its text is
// empty, a table's members); the worker compares only snapshots, so the
// document can change or lose the graphics meanwhile. Style elements and
// shapes are immutable values shared with the graphics, so taking one is a
// reference count, not a copy.

#include <memory>
#include <string>
#include <utility>
#include <vector>

class FillStyleElement;
class FontStyleElement;
class Graphic;
class ImageFill;
class LineEnd;
class ShadowStyleElement;
class Shape;
class StrokeStyleElement;
class StyleElement;
class TextPositionStyle;

struct ZDStyleChitSnapshot {
    enum class Kind { Other, Solid, Line, Table, Group };
    Kind kind = Kind::Other;
    bool shaped = false;
    std::string className;
    std::shared_ptr<const FillStyleElement> fill;
    std::shared_ptr<const StrokeStyleElement> stroke;
    std::shared_ptr<const ShadowStyleElement> shadow;
    std::shared_ptr<const FontStyleElement> font;
    std::shared_ptr<const TextPositionStyle> textPosition;
    std::shared_ptr<const ImageFill> image;
    std::shared_ptr<const Shape> shape;
    int lineType = 0;
    int headArrow = 0, tailArrow = 0;
    bool textEmpty = true;
    std::vector<ZDStyleChitSnapshot> members;  // groups and tables

    // Main thread only.
    static ZDStyleChitSnapshot of(const Graphic& graphic);
    // The kind and whether it is shaped, as of() takes them (any graphic,
    // without reading its styles).
    static std::pair<Kind, bool> kindOf(const Graphic& graphic);
};

// The chits in showing order (codes of ZDStyleKind), without the all-styles one.
inline constexpr unsigned ZDStyleChitOrder[] = {1, 2, 16, 4, 32, 8, 256, 64, 128};

// The kinds a representative offers (before any comparison).
unsigned ZDStyleChitCandidates(const ZDStyleChitSnapshot& representative, bool isCanvasBackground);
// Whether g matches r in the aspects of filter (0xFFFFFF: every style,
// the class too).
bool ZDStyleChitSimilar(const ZDStyleChitSnapshot& g, const ZDStyleChitSnapshot& r, unsigned filter);

struct ZDStyleChitClassification {
    bool allStyles = false;
    std::vector<unsigned> kinds;  // in ZDStyleChitOrder
};
// Compares every snapshot with the first (the representative), which is
// the canvas background when isCanvasBackground: what ZDStyleChitSimilar
// answers graphic by graphic, with each distinct element compared once (a
// graphic of another kind than the representative's, anywhere in the list,
// leaves nothing to compare). Any thread.
ZDStyleChitClassification ZDClassifyStyleChits(const std::vector<ZDStyleChitSnapshot>& graphics,
                                               bool isCanvasBackground);
