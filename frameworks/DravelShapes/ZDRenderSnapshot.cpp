#include "DravelShapes/ZDRenderSnapshot.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include <zlib.h>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/GraphicCopier.h"
#include "DravelShapes/GridDrawing.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDDocumentThread.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelIconGraphics.h"
#include "draw/Context.h"
#include "draw/FontMap.h"
#include "foundation/PropertyList.h"
#include "foundation/Value.h"

namespace {

// A graphic under a device pixel in an icon of a dense canvas, drawn as the
// ink it leaves there instead of being built: its fill over its shape's
// share of its box, its stroke as a veil of its colour over the box the
// stroke reaches, at the share of that box the stroke covers, its text as
// one bar. Taken from the live graphic's bounds and styles alone (canvas
// points), so the icon holds neither its list nor a built graphic.
struct IconInk {
    // The fill's box: a curved outline's share of its bounds, centred on
    // them; the bounds of an outline of straight segments, which is drawn
    // with its corners on device pixel centres (as such outlines are).
    float x, y, w, h;
    float fill[4];  // red, green, blue, alpha; alpha 0 for none
    float stroke[4];
    float strokeWidth;
    float length;  // a line's length (its box is that of its points); 0 for an outline
    float text[4];
    float tx, ty, tw, th;
    float share;  // of a straight outline's box, the part it encloses
    std::uint32_t snapped;
    std::uint32_t before;  // drawn before the graphic of this list (after the last: the list count)
    std::uint32_t layer;
};
static_assert(sizeof(IconInk) == 26 * 4, "IconInk compares by its bytes");

struct IconInks {
    std::vector<IconInk> inks;
    bool operator==(const IconInks& o) const {
        return inks.size() == o.inks.size() &&
               (inks.empty() || std::memcmp(inks.data(), o.inks.data(), inks.size() * sizeof(IconInk)) == 0);
    }
};

// Icons of canvases and layers with more graphics under a device pixel
// than this draw those graphics as their ink.
constexpr std::size_t IconInkFrom = 5000;
// Beyond this many, a canvas's icon leaves them out: its scale is then so
// small that their ink all but vanishes, while taking it would cost the
// main thread about 0.1 s an edit.
constexpr std::size_t IconInkUpTo = 60000;

void setRgba(float* to, const draw::Color& c) {
    double r = 0, g = 0, b = 0, a = 0;
    c.getRGBA(r, g, b, a);
    to[0] = float(r), to[1] = float(g), to[2] = float(b), to[3] = float(a);
}

// The share of its box a shape's outline encloses, and whether the outline
// is of straight segments alone.
double shapeShare(const Graphic& g, bool& straight) {
    const auto stroke = g.strokeStyle();
    const bool rounded = stroke && stroke->cornerRadius() > 0;
    const auto* shaped = dynamic_cast<const ShapedGraphic*>(&g);
    straight = !rounded;
    if (!shaped || !shaped->shape()) return 1;
    const std::string& name = shaped->shape()->shapeName();
    if (name == "Rectangle") return 1;
    if (name == "Diamond") return 0.5;
    if (name == "Hexagon") return 0.75;
    straight = false;
    // What cairo leaves of curves flattened at a fraction of a pixel:
    // about two thirds of their area (measured at 0.3 device pixels).
    if (name == "RoundedRectangle") return 0.95;
    if (name == "Circle") return 0.7854 * 0.7;
    return 0.8 * 0.65;
}

// The ink of a graphic (and of the graphics it holds) appended to out;
// false, with out as it was, for one drawn otherwise (images, patterns,
// turned, texts that are not ink at this scale).
bool inkOf(const Graphic& g, double deviceScale, std::uint32_t before, std::uint32_t layer, std::vector<IconInk>& out) {
    const std::size_t was = out.size();
    auto fail = [&] {
        out.resize(was);
        return false;
    };
    if (g.rotation() != 0 || g.imageFill()) return fail();
    if (g.isGroup()) {
        for (const auto& inside : static_cast<const Group&>(g).graphics())
            if (inside && !inkOf(*inside, deviceScale, before, layer, out)) return fail();
        return true;
    }
    IconInk k{};
    k.before = before;
    k.layer = layer;
    const draw::Rect b = g.geometricBounds().standardized();
    if (g.isLineGraphic()) {
        const auto& points = static_cast<const LineGraphic&>(g).points();
        if (points.empty()) return true;
        double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0, length = 0;
        for (std::size_t i = 1; i < points.size(); ++i) {
            x0 = std::min(x0, points[i].x), y0 = std::min(y0, points[i].y);
            x1 = std::max(x1, points[i].x), y1 = std::max(y1, points[i].y);
            length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
        }
        k.x = float(x0), k.y = float(y0), k.w = float(x1 - x0), k.h = float(y1 - y0);
        k.length = float(length);
    } else {
        bool straight = false;
        const double share = shapeShare(g, straight);
        if (straight) {
            k.x = float(b.origin.x), k.y = float(b.origin.y), k.w = float(b.size.width), k.h = float(b.size.height);
            k.share = float(share);
            // Outlines are put on the pixels for strokes of some width.
            const auto stroke = g.strokeStyle();
            // Other outlines than the box with mitred corners are drawn
            // unsnapped under a few device pixels (Graphic::pathOfType).
            k.snapped = stroke && stroke->lineWidth() > 0 &&
                        (share == 1 || !stroke->draws() || stroke->lineJoin() != draw::LineJoinStyle::Miter);
        } else {
            const double side = std::sqrt(share);
            k.w = float(b.size.width * side), k.h = float(b.size.height * side);
            k.x = float(b.origin.x + (b.size.width - k.w) / 2), k.y = float(b.origin.y + (b.size.height - k.h) / 2);
            k.share = 1;
        }
        if (const auto fill = g.fillStyle(); fill && fill->draws()) {
            if (fill->color().isPattern()) return fail();
            setRgba(k.fill, fill->color());
        }
    }
    if (const auto stroke = g.strokeStyle(); stroke && stroke->draws()) {
        if (stroke->color().isPattern()) return fail();
        setRgba(k.stroke, stroke->color());
        k.strokeWidth = float(stroke->drawnLineWidth());
    }
    if (const TextArea* text = g.textArea(); text && !text->isEmpty()) {
        draw::Rect bar;
        draw::Color colour;
        if (!text->estimatedInk(deviceScale, bar, colour)) return fail();
        if (bar.size.width > 0 && bar.size.height > 0) {
            setRgba(k.text, colour);
            k.tx = float(bar.origin.x), k.ty = float(bar.origin.y), k.tw = float(bar.size.width), k.th = float(bar.size.height);
        }
    }
    out.push_back(k);
    return true;
}

// The box an ink reaches (canvas points).
draw::Rect inkReach(const IconInk& k) {
    const double half = k.strokeWidth / 2;
    draw::Rect r{k.x - half, k.y - half, k.w + 2 * half, k.h + 2 * half};
    if (k.tw > 0) r = draw::unionRect(r, {k.tx, k.ty, k.tw, k.th});
    return r;
}

void drawInk(draw::Context& context, const IconInk& k, const ZDDrawingViewProperties& p) {
    const bool defuzz = p.defuzz;
    auto colour = [](const float* c, double share) {
        return draw::Color::calibratedRGB(c[0], c[1], c[2], std::min(1.0, c[3] * share));
    };
    double x = k.x, y = k.y, w = k.w, h = k.h;
    if (k.snapped && defuzz) {
        // The corners on device pixel centres (or edges, for strokes an even
        // number of pixels wide), as the outline is drawn.
        const draw::AffineTransform t = context.userToPixelTransform();
        const double sx = t.a, sy = t.d;
        if (!(sx > 0) || !(sy > 0) || t.b != 0 || t.c != 0) return;
        const draw::StrokeOnPixels snap = context.strokeOnPixels(k.strokeWidth);
        const double x0 = snap(x * sx + t.tx), x1 = snap((x + w) * sx + t.tx);
        const double y0 = snap(y * sy + t.ty), y1 = snap((y + h) * sy + t.ty);
        x = (x0 - t.tx) / sx, w = (x1 - x0) / sx, y = (y0 - t.ty) / sy, h = (y1 - y0) / sy;
    }
    if (k.fill[3] > 0 && w > 0 && h > 0) context.fillRect({x, y, w, h}, colour(k.fill, k.share));
    // The text goes over the fill and under the stroke.
    if (k.text[3] > 0 && k.tw > 0 && k.th > 0) context.fillRect({k.tx, k.ty, k.tw, k.th}, colour(k.text, 1));
    // A straight outline put on the pixels as a point strokes nothing.
    if (k.stroke[3] > 0 && k.strokeWidth > 0 && (w > 0 || h > 0 || !k.snapped)) {
        const double sw = p.strokeWidth(k.strokeWidth);
        // Strokes much under a device pixel wide leave nothing (cairo's
        // coverage of such thin bands rounds away), lines about 0.7 of
        // their area (measured from 0.1 to 0.4 device pixels).
        if (sw * context.userToDeviceScale() < 0.08) return;
        const double lineShare = k.length > 0 ? 0.72 : 1;
        const double reachW = w + sw, reachH = h + sw, reach = reachW * reachH;
        // An outline put on the pixels as a line is stroked there and back,
        // its ends bevelled.
        const double covered = k.length > 0           ? std::min(reach, k.length * sw + sw * sw)
                               : !(w > 0 && h > 0) ? std::max(w, h) * sw
                                                     : reach - std::max(0.0, w - sw) * std::max(0.0, h - sw);
        if (reach > 0 && covered > 0)
            context.fillRect({x - sw / 2, y - sw / 2, reachW, reachH}, colour(k.stroke, lineShare * covered / reach));
    }
}

// What a snapshot was taken from (the graphics' property lists, resolved
// texts, background and images) and the graphics built from it, with the
// font map their layouts were made with. A snapshot taken from the same
// lists as a finished one takes its graphics over instead of building its
// own: the graphics, their paths and text layouts come out the same, and
// are warm. Each entry is held by one snapshot at a time (taken out while it
// draws, put back when the snapshot goes), so no two threads share one.
// What the areas of a live graphic draw, by the area's index among the
// graphic's (addEditableText).
using SharedTexts = std::vector<std::pair<std::size_t, std::shared_ptr<const TextArea::SharedText>>>;

// Offers the built graphic's text areas what the live graphic's draw.
void offerSharedTexts(Graphic& g, const std::vector<SharedTexts>& shared, std::size_t i) {
    if (i >= shared.size() || shared[i].empty()) return;
    std::vector<TextArea*> areas;
    g.addEditableText(areas);
    for (const auto& [k, text] : shared[i])
        if (k < areas.size() && areas[k]) areas[k]->offerSharedText(text);
}

// The style elements live graphics hold (Graphic::heldStyles), the
// graphic's own first and then its members', each group's members in order
// after it: of list i those from ends[i - 1] (0 for the first) to ends[i].
struct SharedStyles {
    std::vector<std::uint32_t> ends;
    std::vector<Graphic::HeldStyles> held;
};

// Notes the elements of the graphic and its members.
void noteStyles(const Graphic& g, std::vector<Graphic::HeldStyles>& held) {
    held.push_back(g.heldStyles());
    if (g.isGroup())
        for (const auto& inside : static_cast<const Group&>(g).graphics())
            if (inside) noteStyles(*inside, held);
}
// Has the graphic and its members hold those of held from k on that are
// equal to theirs, as noteStyles noted them (a graphic that is not built as
// it was noted takes at most elements equal to its own).
void adoptStyles(Graphic& g, const std::vector<Graphic::HeldStyles>& held, std::size_t& k, std::size_t end) {
    if (k >= end) return;
    g.adoptEqualStyles(held[k++]);
    if (g.isGroup())
        for (const auto& inside : static_cast<const Group&>(g).graphics())
            if (inside) adoptStyles(*inside, held, k, end);
}
// Offers the graphic built of list i the live graphic's elements.
void offerSharedStyles(Graphic& g, const SharedStyles& shared, std::size_t i) {
    if (i >= shared.ends.size()) return;
    std::size_t k = i == 0 ? 0 : shared.ends[i - 1];
    const std::size_t end = std::min<std::size_t>(shared.ends[i], shared.held.size());
    adoptStyles(g, shared.held, k, end);
}

struct BuiltGraphics {
    struct Inputs {
        fnd::Array lists;
        std::vector<std::size_t> sources;
        // The layer of each list (counted back to front): a layer's
        // level-2 shadows lie beneath all of its graphics.
        std::vector<std::size_t> layers;
        std::vector<std::vector<std::pair<std::size_t, fnd::Value>>> texts;
        fnd::Value backgroundList;
        std::vector<std::pair<long, std::shared_ptr<ImageReference>>> images;
        // The canvas taken (compared, never followed): a later snapshot of
        // it that differs takes over the text layouts that still fit.
        const void* origin = nullptr;
        // The live graphic each list was taken of (compared, never
        // followed): a later snapshot of the same graphics whose lists
        // differ only by where they lie moves these graphics instead of
        // building new ones.
        std::vector<const void*> keys;
        // The earlier list each list was made from by setting its bounds
        // alone (null for the others), held so that its dictionary stays
        // where it is, and compared by that dictionary's address only: a
        // graphic built from that very list has only moved. Not part of
        // what is drawn; dropped once the graphics are built.
        std::vector<fnd::Value> movedFrom;
        // Of each list made from the list of the graphic it is a direct copy
        // of (a Duplicate's copy that has only moved since it was made), the
        // index of that list (npos for the others) and the offset between
        // their places: the two differ in their identifiers, locks and
        // places (bounds, a line's points) alone. Not part of what is
        // drawn; dropped once the graphics are built.
        std::vector<std::size_t> copyOf;
        std::vector<draw::Point> copyOffsets;
        // The bounds each list holds, as read from it, where a snapshot
        // that moved its graphics over read them (empty, or listedKnown[i]
        // false, where not): the next one moved over reads only its own.
        // Not part of what is drawn.
        std::vector<draw::Rect> listedBounds;
        std::vector<char> listedKnown;
        // Of each list new to the snapshot, what the live graphic's texts
        // draw (by the index of the text area among the graphic's), offered
        // to the areas built of it. Not part of what is drawn; dropped once
        // the graphics are built.
        std::vector<SharedTexts> sharedTexts;
        // Of each list new to the snapshot, the live graphic's style
        // elements, held by the graphics built of it in place of those they
        // read where equal. Not part of what is drawn; dropped once the
        // graphics are built.
        SharedStyles sharedStyles;

        bool operator==(const Inputs& o) const {
            if (lists.size() != o.lists.size() || sources != o.sources || layers != o.layers || !sameImages(o))
                return false;
            return texts == o.texts && backgroundList == o.backgroundList && lists == o.lists;
        }
        bool sameImages(const Inputs& o) const {
            if (images.size() != o.images.size()) return false;
            for (std::size_t i = 0; i < images.size(); ++i) {
                const auto& a = images[i];
                const auto& b = o.images[i];
                if (a.first != b.first || a.second->extension() != b.second->extension()) return false;
                const auto& da = a.second->originalData();
                const auto& db = b.second->originalData();
                if (da != db && (!da || !db || *da != *db)) return false;
            }
            return true;
        }
    };
    Inputs inputs;
    std::size_t graphicCount = 0;
    // The graphics go before the font map they were laid out with.
    std::unique_ptr<draw::FontMap> fontMap;
    std::vector<std::shared_ptr<Graphic>> graphics;
    std::vector<std::size_t> graphicLayers;
    std::shared_ptr<Graphic> background;
    // The graphics' drawing bounds, where a snapshot drawing them worked
    // them out (empty where none did).
    std::vector<draw::Rect> drawnBounds;
    // Copies drawn as their originals (see Impl::standIns).
    std::vector<std::size_t> standIns;
    std::vector<draw::Point> standInOffsets;

    ~BuiltGraphics() {
        graphics.clear();
        background.reset();
    }
};

// The last few finished snapshots' graphics, newest last, within a total.
class BuiltGraphicsCache {
public:
    static BuiltGraphicsCache& shared() {
        static BuiltGraphicsCache* cache = new BuiltGraphicsCache;
        return *cache;
    }
    std::unique_ptr<BuiltGraphics> take(const BuiltGraphics::Inputs& inputs) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if ((*it)->inputs == inputs) {
                auto found = std::move(*it);
                entries_.erase(it);
                return found;
            }
        return nullptr;
    }
    // The newest set taken from the same canvas, whatever its lists; one
    // taken of the same graphics (keys) first.
    std::unique_ptr<BuiltGraphics> takeRelated(const void* origin, const std::vector<const void*>& keys) {
        if (!origin) return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if ((*it)->inputs.origin == origin && (*it)->inputs.keys == keys) {
                auto found = std::move(*it);
                entries_.erase(std::next(it).base());
                return found;
            }
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if ((*it)->inputs.origin == origin) {
                auto found = std::move(*it);
                entries_.erase(std::next(it).base());
                return found;
            }
        return nullptr;
    }
    void put(std::unique_ptr<BuiltGraphics> built) {
        std::vector<std::unique_ptr<BuiltGraphics>> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            entries_.push_back(std::move(built));
            std::size_t total = 0;
            for (const auto& e : entries_) total += e->graphicCount;
            while (entries_.size() > 1 && (entries_.size() > MaximumEntries || total > MaximumGraphics)) {
                total -= entries_.front()->graphicCount;
                dropped.push_back(std::move(entries_.front()));
                entries_.erase(entries_.begin());
            }
        }
        // Released outside the lock.
    }

private:
    static constexpr std::size_t MaximumEntries = 4;
    static constexpr std::size_t MaximumGraphics = 60000;
    std::mutex mutex_;
    std::vector<std::unique_ptr<BuiltGraphics>> entries_;
};

// Font maps that export snapshots laid their texts out with, kept for the
// next one: a map's fonts and their glyphs stay warm. A map goes to one
// snapshot at a time, with no layout of it left.
class SpareFontMaps {
public:
    static SpareFontMaps& shared() {
        static SpareFontMaps* spare = new SpareFontMaps;
        return *spare;
    }
    std::unique_ptr<draw::FontMap> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (maps_.empty()) return nullptr;
        auto map = std::move(maps_.back());
        maps_.pop_back();
        return map;
    }
    void put(std::unique_ptr<draw::FontMap> map) {
        if (!map) return;
        std::unique_ptr<draw::FontMap> dropped;
        std::lock_guard<std::mutex> lock(mutex_);
        if (maps_.size() < Maximum) maps_.push_back(std::move(map));
        else dropped = std::move(map);
    }

private:
    static constexpr std::size_t Maximum = 2;
    std::mutex mutex_;
    std::vector<std::unique_ptr<draw::FontMap>> maps_;
};

// The property lists the last snapshots of a few canvases took, by graphic,
// with the graphic's drawing change count when taken: a later snapshot of
// the same canvas takes the list of a graphic that has not changed since
// over (lists are immutable shared values), so taking a snapshot costs what
// changed. A list that registered images is taken afresh each time.
class TakenLists {
public:
    struct Entry {
        std::weak_ptr<const Graphic> graphic;
        unsigned long changeCount = 0;
        fnd::Value list;
        // The snapshot that last took the list (see Impl::taking), and its
        // index among that snapshot's lists.
        unsigned long takenBy = 0;
        std::size_t index = static_cast<std::size_t>(-1);
    };
    using Map = std::unordered_map<const Graphic*, Entry>;

    static TakenLists& shared() {
        static TakenLists* lists = new TakenLists;
        return *lists;
    }
    // Those kept of that canvas and kind of snapshot, taken out (the
    // snapshot puts back what it took).
    Map takeOut(const void* origin, int kind) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->origin == origin && it->kind == kind) {
                Map found = std::move(it->lists);
                entries_.erase(it);
                return found;
            }
        return {};
    }
    void putBack(const void* origin, int kind, Map lists) {
        if (!origin) return;
        std::vector<Kept> dropped;
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back({origin, kind, std::move(lists)});
        while (entries_.size() > MaximumCanvases) {
            dropped.push_back(std::move(entries_.front()));
            entries_.erase(entries_.begin());
        }
    }

private:
    static constexpr std::size_t MaximumCanvases = 4;
    struct Kept {
        const void* origin;
        int kind;
        Map lists;
    };
    std::mutex mutex_;
    std::vector<Kept> entries_;
};

// What a snapshot's picture depends on besides its lists: the canvas
// settings it was taken with.
struct PictureSettings {
    bool ofModel = false;
    draw::Rect canvasRect, area, bounds;
    std::optional<draw::Color> backgroundColor;
    std::optional<ZDGridSettings> grid;
    bool gridAbove = false;
    std::optional<draw::Size> pageBreaks;
    // The graphics drawn as their ink (null: none).
    std::shared_ptr<const IconInks> inks;

    bool operator==(const PictureSettings& o) const {
        return ofModel == o.ofModel && canvasRect == o.canvasRect && area == o.area && bounds == o.bounds &&
               backgroundColor == o.backgroundColor && grid == o.grid && gridAbove == o.gridAbove &&
               pageBreaks == o.pageBreaks && (inks == o.inks || (inks && o.inks && *inks == *o.inks) ||
                                              (!inks && o.inks->inks.empty()) || (!o.inks && inks->inks.empty()));
    }
};

// Of a snapshot's graphics, as built: whether any is or holds a line that
// hops over the lines of its layer, and one past the last that is or holds
// a line (0: none).
struct LinesDrawn {
    bool hopping = false;
    std::size_t lineEnd = 0;
};

// The last pictures callers made of the snapshots of a few canvases, each
// with everything it was drawn from: a later snapshot that draws the same
// under the same key answers it. The kept lists are shared values (the
// lists of an undone edit are most often the very ones kept).
class KeptPictures {
public:
    struct Kept {
        const void* origin = nullptr;
        std::string key;
        PictureSettings settings;
        BuiltGraphics::Inputs inputs;
        draw::Image::Ptr picture;
        // The drawing bounds of the graphics drawn, one a list (empty when
        // some list built no graphic).
        std::vector<draw::Rect> graphicBounds;
        // What its built graphics told of their lines (unknown where some
        // list built no graphic).
        std::optional<LinesDrawn> lines;
    };

    static KeptPictures& shared() {
        static KeptPictures* kept = new KeptPictures;
        return *kept;
    }
    // The picture drawn of the same, made the newest of its canvas.
    draw::Image::Ptr find(const void* origin, const std::string& key, const PictureSettings& settings,
                          const BuiltGraphics::Inputs& inputs) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->origin == origin && it->key == key && it->settings == settings && it->inputs == inputs) {
                Kept found = std::move(*it);
                entries_.erase(it);
                draw::Image::Ptr picture = found.picture;
                entries_.push_back(std::move(found));
                return picture;
            }
        return nullptr;
    }
    // The first answer of start for the kept pictures of the canvas under
    // the key, newest first; start is called with the lock held, so the
    // kept lists it compares stay as they are.
    template <class Start>
    std::optional<ZDRenderSnapshot::PictureStart> findStart(const void* origin, const std::string& key, Start start) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (it->origin == origin && it->key == key)
                if (auto found = start(*it)) return found;
        return std::nullopt;
    }
    void put(Kept kept) {
        std::vector<Kept> dropped;
        std::lock_guard<std::mutex> lock(mutex_);
        const void* origin = kept.origin;
        const std::string key = kept.key;
        entries_.push_back(std::move(kept));
        // Counted by canvas and key: a layer's pictures push none of its
        // canvas's out.
        auto same = [&](const Kept& k) { return k.origin == origin && k.key == key; };
        std::size_t ofOrigin = 0;
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) ofOrigin += same(*it);
        for (auto it = entries_.begin(); it != entries_.end() && (ofOrigin > PerCanvas || entries_.size() > Maximum);) {
            if (same(*it) || entries_.size() > Maximum) {
                ofOrigin -= same(*it);
                dropped.push_back(std::move(*it));
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        // Released outside the lock.
    }

private:
    // The picture shown and the one or two before it (an edit and its undo,
    // or a redo after it) of each of a few canvases and their layers.
    static constexpr std::size_t PerCanvas = 3;
    static constexpr std::size_t Maximum = 12;
    std::mutex mutex_;
    std::vector<Kept> entries_;
};

}  // namespace

struct ZDRenderSnapshot::Impl {
    // Declared first so it goes last: the graphics' layouts were made with it.
    std::unique_ptr<draw::FontMap> fontMap = std::make_unique<draw::FontMap>();

    bool ofModel = false;
    draw::Rect canvasRect;
    draw::Rect area;
    draw::Rect bounds;
    std::size_t count = 0;
    std::optional<draw::Color> backgroundColor;
    std::optional<ZDGridSettings> grid;
    bool gridAbove = false;
    std::optional<draw::Size> pageBreaks;
    // The graphics drawn as their ink, in drawing order among the lists.
    std::shared_ptr<const IconInks> inks;

    // Taken on the main thread; consumed by the first drawing. Each list's
    // source: 0 for the canvas's own graphics, k for the k-th master canvas
    // met (identifiers may repeat across canvases, so each source is read
    // with a context of its own).
    fnd::Array lists;
    std::vector<std::size_t> sources;
    std::vector<std::size_t> layers;
    std::vector<const void*> keys;
    std::vector<fnd::Value> movedFrom;
    std::vector<std::size_t> copyOf;
    std::vector<draw::Point> copyOffsets;
    // Text tags resolve against the document (canvas, layer, file), which
    // the copies do not have: their texts as resolved when taken, by the
    // index of the text area among the graphic's (addEditableText).
    std::vector<std::vector<std::pair<std::size_t, fnd::Value>>> texts;
    std::vector<SharedTexts> sharedTexts;
    SharedStyles sharedStyles;
    // Whether the list listOf answered last is new to this snapshot (not
    // one taken before, nor one taken before with its bounds moved).
    bool listIsNew = false;
    std::size_t sourceCount = 1;
    const void* origin = nullptr;
    fnd::Value backgroundList;
    std::vector<std::pair<long, std::shared_ptr<ImageReference>>> images;

    // An export's snapshot (snapshotOfGraphicsForExport): each list packed
    // as a binary property list (null in lists; where it cannot be written
    // the list itself stands there), the packed lists deflated a run of
    // them at a time (a canvas's lists repeat their keys and styles), the
    // graphic's drawing bounds when taken, whether it may draw a shadow
    // beneath its layer's graphics, and whether it is built with the others
    // that connect, label or jump (which refer to one another through their
    // identifiers).
    bool streamed = false;
    struct PackedRun {
        std::string bytes;
        bool deflated = false;
        // Where each list of the run ends in the inflated run.
        std::vector<std::uint32_t> ends;
    };
    static constexpr std::size_t ListsARun = 256;
    std::vector<PackedRun> runs;
    std::string filling;
    std::vector<std::uint32_t> fillingEnds;
    // The run inflated last (drawing goes through the lists in order).
    std::size_t inflatedRun = static_cast<std::size_t>(-1);
    std::string inflated;
    std::size_t listCount = 0;
    std::vector<draw::Rect> takenBounds;
    std::vector<char> beneath;
    std::vector<char> joined;
    // Streamed: whether each list's graphic is or holds a line that hops.
    std::vector<char> hops, lineAtTop;
    // While taking: the identifiers the lists hold (source, identifier,
    // list) and those they refer to (source, identifier).
    std::vector<std::tuple<std::size_t, long, std::size_t>> heldIdentifiers;
    std::vector<std::pair<std::size_t, long>> referredIdentifiers;
    bool anyJump = false;

    // Everything below belongs to whichever thread holds the mutex.
    std::mutex mutex;
    bool built = false;
    std::vector<std::shared_ptr<Graphic>> graphics;
    std::vector<std::size_t> graphicLayers;  // of each built graphic
    // The built graphics' drawing bounds, one a graphic, worked out when
    // they are first drawn within an area: they belong to this snapshot and
    // do not change once built (a graphic of no canvas keeps none itself).
    mutable std::vector<draw::Rect> drawnBounds;
    const std::vector<draw::Rect>& boundsOfBuilt() const {
        if (drawnBounds.size() != graphics.size()) {
            drawnBounds.clear();
            drawnBounds.reserve(graphics.size());
            for (std::size_t i = 0; i < graphics.size(); ++i) drawnBounds.push_back(builtBounds(i));
        }
        return drawnBounds;
    }
    // Copies of graphics of this set that are those graphics moved by an
    // offset, and whose drawing follows from their own lists alone (a
    // Duplicate's copies of shapes): where standIns[i] names another graphic
    // (an original, never a stand-in itself), graphics[i] is null and is
    // drawn as that original drawn with the canvas moved by standInOffsets[i],
    // which puts every device pixel where the copy puts it. A later
    // snapshot that takes the set over keeps those whose lists and
    // originals' lists are as they were, and makes the others then (see
    // moveOver). Empty: none.
    static constexpr std::size_t NoStandIn = static_cast<std::size_t>(-1);
    std::vector<std::size_t> standIns;
    std::vector<draw::Point> standInOffsets;
    bool isStandIn(std::size_t i) const { return i < standIns.size() && standIns[i] != NoStandIn; }
    draw::Rect builtBounds(std::size_t i) const {
        if (!isStandIn(i)) return graphics[i]->drawingBounds();
        const draw::Rect r = graphics[standIns[i]]->drawingBounds();
        const draw::Point d = standInOffsets[i];
        return {r.origin.x + d.x, r.origin.y + d.y, r.size.width, r.size.height};
    }
    // Graphic i drawn (level: a shadow level to draw alone, 0 for the graphic).
    void drawBuilt(std::size_t i, draw::Context& context, const ZDDrawingViewProperties& p, int level = 0) const {
        const Graphic* g = graphics[i].get();
        const bool standIn = isStandIn(i);
        if (standIn) {
            g = graphics[standIns[i]].get();
            context.saveGState();
            context.translate(standInOffsets[i].x, standInOffsets[i].y);
        }
        if (level) g->drawShadowAtLevel(context, p, level);
        else g->drawWithViewSettings(context, p);
        if (standIn) context.restoreGState();
    }
    std::shared_ptr<Graphic> background;
    // Streamed: the joined graphics, built once by the first drawing (by
    // list, null for the others).
    bool joinedBuilt = false;
    // Streamed: the font map is a spare one of an earlier export's, or kept
    // as one once this snapshot goes.
    bool fontMapTaken = false;
    void takeSpareFontMap() {
        if (fontMapTaken) return;
        fontMapTaken = true;
        if (auto spare = SpareFontMaps::shared().take()) fontMap = std::move(spare);
    }
    std::vector<std::shared_ptr<Graphic>> joinedGraphics;

    // The lists of the last snapshot of the same canvas, updated in place to
    // those of this one: an entry this snapshot did not take is dropped when
    // it ends taking, so the map holds what this one took.
    TakenLists::Map takenLists;
    // This snapshot's mark on the entries it took.
    unsigned long taking = 0;

    // The list of g, the index-th list taken. from: set to the earlier
    // list's dictionary when the list is that one with its bounds moved;
    // copyOf and offset: the index of the list it was made from as a
    // copy's (see copiedList) and the offset between them.
    fnd::Value listOf(const Graphic& g, PropertyListExportContext& context, std::size_t index, fnd::Value& from,
                      std::size_t& copyOf, draw::Point& offset) {
        listIsNew = false;
        auto it = takenLists.find(&g);
        if (it != takenLists.end() && it->second.graphic.lock().get() == &g) {
            TakenLists::Entry& e = it->second;
            if (e.changeCount == g.drawingChangeCount()) {
                mark(e, index);
                return e.list;
            }
            if (e.takenBy != taking) {
                if (auto moved = movedList(g, e)) {
                    from = e.list;
                    e.changeCount = g.drawingChangeCount();
                    e.list = std::move(*moved);
                    mark(e, index);
                    return e.list;
                }
            }
        }
        listIsNew = true;
        if (auto copied = copiedList(g, copyOf, offset)) {
            std::weak_ptr<const Graphic> weak = g.weak_from_this();
            TakenLists::Entry& e = takenLists[&g];
            const bool wasMarked = e.takenBy == taking;
            e = TakenLists::Entry{std::move(weak), g.drawingChangeCount(), std::move(*copied), taking, index};
            marked += !wasMarked;
            return e.list;
        }
        const std::size_t images = context.imageReferences().size();
        fnd::Value text = sharedTextList(g);
        const bool givenText = text.isDictionary();
        if (givenText) context.setWrittenText(&g, std::move(text));
        fnd::Value list = g.propertyListRepresentation(&context);
        if (givenText) context.setWrittenText(nullptr, {});
        std::weak_ptr<const Graphic> weak = g.weak_from_this();
        if (context.imageReferences().size() == images && !weak.expired()) {
            TakenLists::Entry& e = takenLists[&g];
            const bool wasMarked = e.takenBy == taking;
            e = TakenLists::Entry{std::move(weak), g.drawingChangeCount(), list, taking, index};
            marked += !wasMarked;
        } else if (it != takenLists.end()) {
            if (it->second.takenBy == taking) --marked;
            it->second.takenBy = 0;
        }
        return list;
    }
    // The entries marked as taken by this snapshot (endTaking drops the
    // others, and has nothing to look through when every entry is marked).
    std::size_t marked = 0;
    void mark(TakenLists::Entry& e, std::size_t index) {
        if (e.takenBy == taking) return;
        e.takenBy = taking;
        e.index = index;
        ++marked;
    }

    // The list of a shape or straight line copied directly (a Duplicate's
    // copy) that has only moved since, where this snapshot has taken its
    // original's list as it was when the copy was made: the copy held what
    // reading that list gives, so its list is that one with the copy's
    // identifier, lock and bounds (a line's points) set, every other value
    // shared. copyOf and offset: the original list's index and the offset
    // between their bounds (first points) as written. None for the others.
    std::optional<fnd::Value> copiedList(const Graphic& g, std::size_t& copyOf, draw::Point& offset) {
        const GraphicCopier::MadeCopy* made = GraphicCopier::madeCopy(g);
        if (!made || g.isGroup()) return std::nullopt;
        const bool line = g.isLineGraphic();
        if (g.drawingChangeCount() != made->copyCount) {
            const TextArea* text = line ? nullptr : g.textArea();
            if (line ? !static_cast<const LineGraphic&>(g).onlyTranslatedSince(made->copyCount)
                     : !text || !text->graphicOnlyTranslatedSince(made->copyCount))
                return std::nullopt;
        }
        if (g.uniqueID() == 0 && !g.connections().empty()) return std::nullopt;
        const std::shared_ptr<const Graphic> original = made->original.lock();
        if (!original || original->drawingChangeCount() != made->originalCount) return std::nullopt;
        const auto it = takenLists.find(original.get());
        if (it == takenLists.end() || it->second.takenBy != taking || it->second.index >= lists.size() ||
            it->second.changeCount != made->originalCount || it->second.graphic.lock() != original)
            return std::nullopt;
        const fnd::Value& list = it->second.list;
        const char* place = line ? "Points" : "Bounds";
        if (!list.isDictionary() || (line ? !list[place].isArray() || list[place].arrayValue().empty() : !list[place].isString()))
            return std::nullopt;
        for (const char* key : {line ? "Bounds" : "Points", "ControlPoints", "Graphics", "Head", "Tail", "LabelConnection",
                                "ImageFill"})
            if (list.contains(key)) return std::nullopt;
        fnd::Value copied = list;
        if (g.uniqueID() != 0) copied.set("ID", g.uniqueID());
        else copied.remove("ID");
        if (g.isLocked()) copied.set("Locked", true);
        else copied.remove("Locked");
        draw::Point to, from;
        if (line) {
            const auto& points = static_cast<const LineGraphic&>(g).points();
            if (points.size() != list[place].arrayValue().size()) return std::nullopt;
            fnd::Array written;
            written.reserve(points.size());
            for (draw::Point p : points) written.push_back(pointPropertyList(p));
            copied.set(place, fnd::Value(std::move(written)));
            to = pointFromPropertyList(copied[place].arrayValue()[0]);
            from = pointFromPropertyList(list[place].arrayValue()[0]);
        } else {
            copied.set(place, rectPropertyList(g.bounds()));
            to = rectFromPropertyList(copied[place]).origin;
            from = rectFromPropertyList(list[place]).origin;
        }
        offset = {to.x - from.x, to.y - from.y};
        if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return std::nullopt;
        copyOf = it->second.index;
        return copied;
    }
    // The lists taken so far whose solid's text holds runs, by the runs'
    // storage (made at the first new list with a text: a nudge takes none).
    std::unordered_map<const void*, std::size_t> textsByRuns;
    bool textsByRunsMade = false;
    // The text a solid's list holds under "Text" (its own area's contents),
    // where it holds runs.
    static const TextArea* listedText(const Graphic& g) {
        if (!dynamic_cast<const SolidGraphic*>(&g)) return nullptr;
        const TextArea* text = g.textArea();
        return text && !text->isEmpty() && text->contents().runsStorage() ? text : nullptr;
    }
    void noteText(std::size_t i) {
        if (const TextArea* text = listedText(*static_cast<const Graphic*>(keys[i])))
            textsByRuns.emplace(text->contents().runsStorage(), i);
    }
    // A new list whose text is that of a list taken before (a copy's, whose
    // string still shares its runs with its original's, the characters
    // equal) holds that list's very text: the lists then compare by its
    // address, and a worker that tells a copy by its list compares no runs.
    // The text's list, written already, or null where there is none such.
    fnd::Value sharedTextList(const Graphic& g) {
        const TextArea* text = listedText(g);
        if (!text) return {};
        if (!textsByRunsMade) {
            textsByRunsMade = true;
            textsByRuns.reserve(keys.size());
            for (std::size_t i = 0; i < keys.size(); ++i) noteText(i);
        }
        const auto it = textsByRuns.find(text->contents().runsStorage());
        if (it == textsByRuns.end()) return {};
        const TextArea* other = listedText(*static_cast<const Graphic*>(keys[it->second]));
        if (!other || !text->contents().sharesRunsWith(other->contents()) ||
            text->contents().utf16() != other->contents().utf16())
            return {};
        const fnd::Value& theirs = lists[it->second]["Text"];
        return theirs.isDictionary() ? theirs : fnd::Value();
    }

    // The earlier list of a graphic that has only moved since it was taken
    // (a nudge, a drag), with its bounds where they are now: every other
    // value of it is the earlier list's own, shared, so the list costs one
    // dictionary, and a worker comparing the two lists or freeing the
    // earlier one does not go through the rest. Only for a list whose other
    // values do not follow where the graphic lies (no points, no graphics
    // inside, no connections) and whose identifier is still the graphic's.
    static std::optional<fnd::Value> movedList(const Graphic& g, const TakenLists::Entry& earlier) {
        const TextArea* text = g.textArea();
        if (!text || g.isLineGraphic() || g.isGroup() || !text->graphicOnlyTranslatedSince(earlier.changeCount))
            return std::nullopt;
        const fnd::Value& list = earlier.list;
        if (!list.isDictionary() || !list["Bounds"].isString()) return std::nullopt;
        for (const char* key : {"Points", "Graphics", "Head", "Tail", "LabelConnection"})
            if (list.contains(key)) return std::nullopt;
        if (list["ID"].integerValue(0) != g.uniqueID() || (g.uniqueID() == 0 && !g.connections().empty()))
            return std::nullopt;
        fnd::Value moved = list;
        moved.set("Bounds", rectPropertyList(g.geometricBounds()));
        return moved;
    }

    // Lists are kept by what they were taken of (a canvas, a layer).
    void beginTaking(const void* of, int kind) {
        static std::atomic<unsigned long> snapshots{0};
        taking = ++snapshots;
        marked = 0;
        takenLists = TakenLists::shared().takeOut(of, kind);
    }
    void endTaking(const void* of, int kind) {
        if (marked != takenLists.size())
            for (auto it = takenLists.begin(); it != takenLists.end();)
                it = it->second.takenBy == taking ? std::next(it) : takenLists.erase(it);
        TakenLists::shared().putBack(of, kind, std::move(takenLists));
        takenLists.clear();
        textsByRuns = {};
    }

    void take(const Graphic& g, PropertyListExportContext& context, std::size_t source = 0, std::size_t layer = 0) {
        fnd::Value from;
        if (streamed) {
            takePacked(g, context, source);
        } else {
            std::size_t of = static_cast<std::size_t>(-1);
            draw::Point offset;
            lists.push_back(listOf(g, context, lists.size(), from, of, offset));
            movedFrom.push_back(std::move(from));
            copyOf.push_back(of);
            copyOffsets.push_back(offset);
            keys.push_back(&g);
            if (textsByRunsMade) noteText(keys.size() - 1);
            if (listIsNew) noteStyles(g, sharedStyles.held);
            sharedStyles.ends.push_back(static_cast<std::uint32_t>(sharedStyles.held.size()));
        }
        sources.push_back(source);
        layers.push_back(layer);
        std::vector<TextArea*> areas;
        g.addEditableText(areas);
        std::vector<std::pair<std::size_t, fnd::Value>> resolved;
        SharedTexts shared;
        for (std::size_t k = 0; k < areas.size(); ++k) {
            if (areas[k] && areas[k]->holdsTags())
                resolved.emplace_back(k, TextArea::attributedStringPropertyList(areas[k]->contentsWithTagsResolved()));
            else if (areas[k] && (streamed || listIsNew))
                if (auto text = areas[k]->sharedText()) shared.emplace_back(k, std::move(text));
        }
        texts.push_back(std::move(resolved));
        sharedTexts.push_back(std::move(shared));
        const draw::Rect drawn = g.drawingBounds();
        bounds = count++ == 0 ? drawn : draw::unionRect(bounds, drawn);
        if (streamed) {
            takenBounds.push_back(drawn);
            beneath.push_back(mayShadowBeneath(g));
            hops.push_back(holdsHoppingLine(g));
            lineAtTop.push_back(g.isLineGraphic());
        }
    }

    // Whether the graphic is or holds a line that hops over the lines of
    // its layer it crosses.
    static bool holdsHoppingLine(const Graphic& g) {
        if (g.isLineGraphic()) {
            const auto s = g.strokeStyle();
            return s && s->hopType() != 0;
        }
        if (g.isGroup())
            for (const auto& inside : static_cast<const Group&>(g).graphics())
                if (inside && holdsHoppingLine(*inside)) return true;
        return false;
    }

    // The graphic as its ink (icons of dense canvases); false, nothing
    // taken, where it does not draw as ink.
    // drawn: its drawing bounds.
    bool takeInk(const Graphic& g, const draw::Rect& drawn, double deviceScale, std::vector<IconInk>& to,
                 std::size_t layer) {
        if (!inkOf(g, deviceScale, static_cast<std::uint32_t>(lists.size()), static_cast<std::uint32_t>(layer), to))
            return false;
        bounds = count++ == 0 ? drawn : draw::unionRect(bounds, drawn);
        return true;
    }
    // Whether drawing bounds are under a device pixel either way.
    static bool underAPixel(const draw::Rect& r, double deviceScale) {
        return r.size.width * deviceScale < 1 && r.size.height * deviceScale < 1;
    }

    // A streamed snapshot's list: packed at once, so that no more than one
    // list is held whole; what it refers to noted first.
    void takePacked(const Graphic& g, PropertyListExportContext& context, std::size_t source) {
        fnd::Value list = g.propertyListRepresentation(&context);
        const std::size_t index = listCount++;
        bool refers = false;
        std::function<void(const fnd::Value&)> scan = [&](const fnd::Value& l) {
            for (const char* key : {"Head", "Tail", "LabelConnection"})
                if (const fnd::Value* c = l.find(key)) {
                    refers = true;
                    referredIdentifiers.emplace_back(source, (*c)["ID"].integerValue(0));
                }
            const fnd::Value& link = l["Link"];
            if (link.contains("Jump") || link.contains("Layers")) refers = anyJump = true;
            if (const long id = l["ID"].integerValue(0); id != 0) heldIdentifiers.emplace_back(source, id, index);
            for (const auto& inside : l["Graphics"].arrayValue()) scan(inside);
        };
        scan(list);
        joined.push_back(refers);
        if (auto bytes = fnd::writeBinaryPropertyList(list)) {
            filling += *bytes;
            lists.push_back(fnd::Value());
        } else {
            lists.push_back(std::move(list));
        }
        fillingEnds.push_back(static_cast<std::uint32_t>(filling.size()));
        if (fillingEnds.size() == ListsARun) deflateRun();
    }
    void deflateRun() {
        if (fillingEnds.empty()) return;
        PackedRun run;
        uLongf size = compressBound(static_cast<uLong>(filling.size()));
        run.bytes.resize(size);
        if (compress2(reinterpret_cast<Bytef*>(run.bytes.data()), &size, reinterpret_cast<const Bytef*>(filling.data()),
                      static_cast<uLong>(filling.size()), 1) == Z_OK &&
            size < filling.size()) {
            run.bytes.resize(size);
            run.bytes.shrink_to_fit();
            run.deflated = true;
        } else {
            run.bytes = filling;
        }
        run.ends = std::move(fillingEnds);
        runs.push_back(std::move(run));
        filling.clear();
        fillingEnds = {};
    }
    // The packed list i (empty when it stands in lists or cannot be read),
    // its run inflated.
    std::string_view packedList(std::size_t i) {
        const std::size_t r = i / ListsARun, k = i % ListsARun;
        if (r >= runs.size() || k >= runs[r].ends.size()) return {};
        const PackedRun& run = runs[r];
        const std::string* bytes = &run.bytes;
        if (run.deflated) {
            if (inflatedRun != r) {
                inflatedRun = static_cast<std::size_t>(-1);
                const std::size_t whole = run.ends.back();
                inflated.resize(whole);
                uLongf size = static_cast<uLongf>(whole);
                if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                               reinterpret_cast<const Bytef*>(run.bytes.data()), static_cast<uLong>(run.bytes.size())) != Z_OK ||
                    size != whole)
                    return {};
                inflatedRun = r;
            }
            bytes = &inflated;
        }
        const std::size_t from = k == 0 ? 0 : run.ends[k - 1];
        return std::string_view(*bytes).substr(from, run.ends[k] - from);
    }

    // The lists referred to join those that refer; a jump anywhere joins
    // them all (a jump's target is any graphic).
    void endTakingPacked() {
        deflateRun();
        filling = {};
        std::sort(referredIdentifiers.begin(), referredIdentifiers.end());
        for (const auto& [source, id, index] : heldIdentifiers)
            if (std::binary_search(referredIdentifiers.begin(), referredIdentifiers.end(), std::make_pair(source, id)))
                joined[index] = true;
        if (anyJump) std::fill(joined.begin(), joined.end(), char(1));
        // A line that hops is drawn with the lines of its layer: those at
        // the top of a layer with one are built together with it.
        for (std::size_t start = 0; start < listCount;) {
            std::size_t end = start + 1;
            while (end < listCount && layers[end] == layers[start]) ++end;
            if (std::find(hops.begin() + start, hops.begin() + end, char(1)) != hops.begin() + end)
                for (std::size_t i = start; i < end; ++i)
                    if (hops[i] || lineAtTop[i]) joined[i] = true;
            start = end;
        }
        hops = {};
        lineAtTop = {};
        heldIdentifiers = {};
        referredIdentifiers = {};
    }

    // Whether the graphic may draw a shadow beneath all of its layer's
    // graphics (level 2): a group, whose members' or merged shadow it draws,
    // when any of its members has a shadow at all.
    static bool mayShadowBeneath(const Graphic& g) {
        if (hasShadow(g) && (g.isGroup() || g.shadowStyle()->shadowType() == 2)) return true;
        if (g.isGroup())
            for (const auto& inside : static_cast<const Group&>(g).graphics())
                if (inside && (hasShadow(*inside) || mayShadowBeneath(*inside))) return true;
        return false;
    }
    static bool hasShadow(const Graphic& g) {
        const auto s = g.shadowStyle();
        return s && s->draws() && s->shadowType() != 0;
    }

    // A streamed snapshot's graphic of list i, built in the context given.
    std::shared_ptr<Graphic> unpack(std::size_t i, PropertyListImportContext& in) {
        std::shared_ptr<Graphic> g;
        if (!lists[i].isNull()) {
            g = Graphic::graphicWithPropertyListRepresentation(lists[i], &in, true);
        } else {
            const std::string_view bytes = packedList(i);
            if (bytes.empty()) return nullptr;
            auto list = fnd::readBinaryPropertyList(bytes);
            if (!list) return nullptr;
            g = Graphic::graphicWithPropertyListRepresentation(*list, &in, true);
        }
        if (g && !texts[i].empty()) {
            std::vector<TextArea*> areas;
            g->addEditableText(areas);
            for (const auto& [k, text] : texts[i])
                if (k < areas.size() && areas[k]) areas[k]->loadPropertyListRepresentation(text);
        }
        if (g) offerSharedTexts(*g, sharedTexts, i);
        return g;
    }
    void withImages(PropertyListImportContext& in) const {
        for (const auto& [id, ref] : images) in.setImageReference(ref, id);
    }
    // A graphic that refers to none and that none refers to, on its own.
    std::shared_ptr<Graphic> buildAlone(std::size_t i) {
        PropertyListImportContext in;
        withImages(in);
        auto g = unpack(i, in);
        if (!g) return nullptr;
        g->restoreFromArchiveWithContext(&in);
        in.finishModelImport();
        return g;
    }
    // The joined graphics, together, as build builds a snapshot's graphics.
    void buildJoined() {
        joinedBuilt = true;
        if (std::find(joined.begin(), joined.end(), char(1)) == joined.end()) return;
        joinedGraphics.assign(listCount, nullptr);
        std::vector<PropertyListImportContext> in(sourceCount);
        for (auto& context : in) withImages(context);
        for (std::size_t i = 0; i < listCount; ++i)
            if (joined[i]) joinedGraphics[i] = unpack(i, in[sources[i]]);
        for (std::size_t i = 0; i < listCount; ++i)
            if (joinedGraphics[i]) joinedGraphics[i]->restoreFromArchiveWithContext(&in[sources[i]]);
        for (auto& context : in) context.finishModelImport();
    }

    // As drawGraphics, for a streamed snapshot: each graphic that is not
    // joined is built as it comes and let go once drawn (one that may
    // draw a shadow beneath its layer is built for that shadow and kept
    // until it is drawn).
    std::size_t drawStreamed(draw::Context& context, const ZDDrawingViewProperties& p,
                             const std::optional<draw::Rect>& dirtyRect) {
        if (!joinedBuilt) buildJoined();
        // Graphics whose bounds as taken are this far from the area are not
        // built; the others are tested by their built bounds, as
        // drawGraphics tests them.
        constexpr double Slack = 2;
        auto near = [&](std::size_t i) {
            return !dirtyRect || draw::intersectsRect(draw::insetRect(takenBounds[i], -Slack, -Slack), *dirtyRect);
        };
        auto meets = [&](const Graphic& g) { return !dirtyRect || draw::intersectsRect(g.drawingBounds(), *dirtyRect); };
        auto joinedOf = [&](std::size_t i) -> std::shared_ptr<Graphic> {
            return joined[i] && i < joinedGraphics.size() ? joinedGraphics[i] : nullptr;
        };
        std::unordered_map<std::size_t, std::shared_ptr<Graphic>> held;
        std::size_t drawn = 0;
        const std::size_t n = listCount;
        ZDDrawingViewProperties q = p;
        std::vector<const LineGraphic*> lines;
        for (std::size_t start = 0; start < n;) {
            std::size_t end = start + 1;
            while (end < n && layers[end] == layers[start]) ++end;
            // The layer's lines, where a line of it hops (all joined then).
            lines.clear();
            for (std::size_t i = end; i-- > start;)
                if (auto g = joinedOf(i); g && g->isLineGraphic()) lines.push_back(static_cast<const LineGraphic*>(g.get()));
            q.layerLines = &lines;
            if (p.drawShadows)
                for (std::size_t i = start; i < end; ++i) {
                    if (!near(i) || (!joined[i] && !beneath[i])) continue;
                    std::shared_ptr<Graphic> g = joined[i] ? joinedOf(i) : (held[i] = buildAlone(i));
                    if (g && meets(*g)) g->drawShadowAtLevel(context, q, 2);
                }
            for (std::size_t i = start; i < end; ++i) {
                if (!near(i)) continue;
                std::shared_ptr<Graphic> g;
                if (joined[i]) {
                    g = joinedOf(i);
                } else if (auto it = held.find(i); it != held.end()) {
                    g = std::move(it->second);
                    held.erase(it);
                } else {
                    g = buildAlone(i);
                }
                if (!g || !meets(*g)) continue;
                g->drawWithViewSettings(context, q);
                ++drawn;
            }
            start = end;
        }
        return drawn;
    }

    // Copies of the references the lists name: their bytes and decoded
    // images are immutable and shared; nothing else of the live ones is.
    void takeImages(const PropertyListExportContext& context) {
        for (const auto& ref : context.imageReferences()) {
            if (!ref) continue;
            auto copy = std::make_shared<ImageReference>();
            copy->setOriginalData(ref->originalData(), ref->extension(), ref->image());
            copy->setIdentifier(ref->identifier());
            copy->setStoredSize(ref->storedSize());
            images.emplace_back(ref->identifier(), std::move(copy));
        }
    }

    BuiltGraphics::Inputs inputs() {
        BuiltGraphics::Inputs i;
        i.lists = std::move(lists);
        i.sources = std::move(sources);
        i.layers = std::move(layers);
        i.texts = std::move(texts);
        i.sharedTexts = std::move(sharedTexts);
        i.sharedStyles = std::move(sharedStyles);
        i.backgroundList = std::move(backgroundList);
        i.images = std::move(images);
        i.origin = origin;
        i.keys = std::move(keys);
        i.movedFrom = std::move(movedFrom);
        i.copyOf = std::move(copyOf);
        i.copyOffsets = std::move(copyOffsets);
        return i;
    }
    std::unique_ptr<BuiltGraphics> kept;

    PictureSettings pictureSettings() const {
        return {ofModel, canvasRect, area, bounds, backgroundColor, grid, gridAbove, pageBreaks, inks};
    }
    // A copy of what the graphics are built from (shared values), wherever
    // it is held now: taken, or handed to the built graphics.
    BuiltGraphics::Inputs inputsCopy() const {
        BuiltGraphics::Inputs i;
        const bool handed = built && kept;
        i.lists = handed ? kept->inputs.lists : lists;
        i.sources = handed ? kept->inputs.sources : sources;
        i.layers = handed ? kept->inputs.layers : layers;
        i.texts = handed ? kept->inputs.texts : texts;
        i.backgroundList = handed ? kept->inputs.backgroundList : backgroundList;
        i.images = handed ? kept->inputs.images : images;
        i.keys = handed ? kept->inputs.keys : keys;
        i.origin = origin;
        return i;
    }
    // Whether every list built its graphic (so graphic i is of list i).
    bool complete() const {
        if (!built) return false;
        return graphics.size() == (kept ? kept->inputs.lists.size() : lists.size());
    }
    // The built graphics' drawing bounds, one a list; empty unless complete.
    std::vector<draw::Rect> graphicBounds() const {
        std::vector<draw::Rect> r;
        if (!complete()) return r;
        draw::FontMap::Use use(*fontMap);
        r.reserve(graphics.size());
        for (std::size_t i = 0; i < graphics.size(); ++i) r.push_back(builtBounds(i));
        return r;
    }

    // What the built graphics tell of their lines (a copy standing in as
    // its original does); unknown unless complete. Walking the built
    // graphics reaches less memory than reading the lists again.
    std::optional<LinesDrawn> linesDrawn() const {
        if (!complete()) return std::nullopt;
        LinesDrawn l;
        for (std::size_t i = 0; i < graphics.size(); ++i) {
            const Graphic* g = isStandIn(i) ? graphics[standIns[i]].get() : graphics[i].get();
            if (!g) return std::nullopt;
            if (holdsLine(*g)) l.lineEnd = i + 1;
            if (!l.hopping && holdsHoppingLine(*g)) l.hopping = true;
        }
        return l;
    }
    // Whether the graphic is or holds a line (as drawsLine tells of its list).
    static bool holdsLine(const Graphic& g) {
        if (g.isLineGraphic()) return true;
        if (g.isGroup())
            for (const auto& inside : static_cast<const Group&>(g).graphics())
                if (inside && holdsLine(*inside)) return true;
        return false;
    }

    // Whether a list draws a line (or holds one): a line's drawing may
    // depend on the lines it crosses (hops).
    static bool drawsLine(const fnd::Value& list) {
        if (list.contains("Points")) return true;
        for (const auto& inside : list["Graphics"].arrayValue())
            if (drawsLine(inside)) return true;
        return false;
    }

    // Whether a list draws a line that hops over the lines of its layer.
    static bool drawsHoppingLine(const fnd::Value& list) {
        if (list.contains("Points"))
            for (const auto& [key, element] : list["Style"].dictionaryValue())
                if (element.contains("HopType")) return true;
        for (const auto& inside : list["Graphics"].arrayValue())
            if (drawsHoppingLine(inside)) return true;
        return false;
    }

    // What the kept picture of an earlier snapshot leaves to draw for now:
    // the graphics added on top of all it drew, or the area where graphics
    // changed, came or went. Either holds only where each graphic's drawing
    // follows from its own list alone and lies within its drawing bounds:
    // graphics that are lines, connected, labels or jumps are never counted
    // as changed.
    static std::optional<ZDRenderSnapshot::PictureStart> startFrom(const KeptPictures::Kept& then,
                                                                   const PictureSettings& settings,
                                                                   const BuiltGraphics::Inputs& now,
                                                                   const std::vector<draw::Rect>& nowBounds,
                                                                   const std::optional<LinesDrawn>& nowLines) {
        // A canvas's drawing bounds and drawing area (which grows with its
        // graphics) are drawn nowhere but in the area's part of the canvas,
        // where the background and grid go; the key holds the placement.
        // A snapshot of graphics draws neither its bounds nor an area.
        PictureSettings a = then.settings, b = settings;
        a.bounds = b.bounds = {};
        if (settings.ofModel) {
            a.area = draw::intersectionRect(a.canvasRect, a.area);
            b.area = draw::intersectionRect(b.canvasRect, b.area);
        } else {
            a.area = b.area = {};
        }
        // The graphics drawn as their ink: as they were, or those with more
        // added after them (copies of them on top).
        const std::vector<IconInk> noInks;
        const std::vector<IconInk>& inksThen = a.inks ? a.inks->inks : noInks;
        const std::vector<IconInk>& inksNow = b.inks ? b.inks->inks : noInks;
        a.inks = b.inks = nullptr;
        const std::size_t e = inksThen.size();
        const bool inksKept =
            e <= inksNow.size() &&
            (e == 0 || std::memcmp(inksThen.data(), inksNow.data(), e * sizeof(IconInk)) == 0);
        const BuiltGraphics::Inputs& was = then.inputs;
        const std::size_t m = was.lists.size(), n = now.lists.size();
        if (!(a == b) || !inksKept || then.graphicBounds.size() != m || nowBounds.size() != n ||
            was.keys.size() != m || now.keys.size() != n || was.backgroundList != now.backgroundList ||
            !was.sameImages(now)) {
            return std::nullopt;
        }
        const bool inksAdded = e < inksNow.size();
        auto same = [&](std::size_t j, std::size_t i) {
            return was.lists[j] == now.lists[i] && was.texts[j] == now.texts[i] && was.sources[j] == now.sources[i] &&
                   was.layers[j] == now.layers[i];
        };
        // Graphics added on top of the earlier ones, which are as they were
        // (the inks added drawn after all of those).
        if ((m < n || inksAdded) && !(settings.grid && settings.gridAbove) && !settings.pageBreaks &&
            (!inksAdded || inksNow[e].before >= m)) {
            std::size_t i = 0;
            while (i < m && same(i, i)) ++i;
            // Lines added over a line that hops over every line change
            // how it is drawn. The built graphics of either snapshot tell
            // of the first m lists, the same in both, where they are known.
            auto hopsOverAdded = [&] {
                bool linesAdded = false;
                if (nowLines) {
                    linesAdded = nowLines->lineEnd > m;
                } else {
                    for (std::size_t k = m; k < n && !linesAdded; ++k) linesAdded = drawsLine(now.lists[k]);
                }
                if (!linesAdded) return false;
                if (then.lines) return then.lines->hopping;
                for (std::size_t k = 0; k < m; ++k)
                    if (drawsHoppingLine(was.lists[k])) return true;
                return false;
            };
            if (i == m && !hopsOverAdded()) return ZDRenderSnapshot::PictureStart{then.picture, m, e, std::nullopt};
        }
        if (inksAdded) return std::nullopt;
        // A few graphics changed, came or went; those that stayed keep
        // their order (a graphic out of the earlier order counts as
        // changed). The area is drawn again as a dirty rectangle, whose
        // background and grid fill the canvas within it: only where the
        // whole drawing fills all of the canvas.
        if (settings.ofModel && !(b.area == settings.canvasRect)) return std::nullopt;
        constexpr std::size_t MostChanged = 256;
        constexpr std::size_t None = static_cast<std::size_t>(-1);
        std::vector<std::size_t> changedNow, changedThen;
        std::vector<bool> used(m, false);
        std::unordered_map<const void*, std::size_t> at;
        const bool sameKeys = was.keys == now.keys;
        if (!sameKeys) {
            at.reserve(m);
            for (std::size_t j = m; j-- > 0;) at[was.keys[j]] = j;
        }
        std::size_t last = None;
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t j = None;
            if (sameKeys) j = i;
            else if (auto it = at.find(now.keys[i]); it != at.end() && !used[it->second]) j = it->second;
            if (j == None) {
                changedNow.push_back(i);
            } else {
                used[j] = true;
                const bool inOrder = last == None || j > last;
                if (inOrder) last = j;
                if (!inOrder || !same(j, i)) {
                    changedNow.push_back(i);
                    changedThen.push_back(j);
                }
            }
            if (changedNow.size() + changedThen.size() > MostChanged) return std::nullopt;
        }
        for (std::size_t j = 0; j < m; ++j)
            if (!used[j]) {
                changedThen.push_back(j);
                if (changedNow.size() + changedThen.size() > MostChanged) return std::nullopt;
            }
        for (std::size_t i : changedNow)
            if (drawsLine(now.lists[i])) return std::nullopt;
        for (std::size_t j : changedThen)
            if (drawsLine(was.lists[j])) return std::nullopt;
        if (!standAlone(now, changedNow) || !standAlone(was, changedThen)) return std::nullopt;
        // Bounds a graphic's antialiased edges and joins may pass by a little.
        constexpr double Margin = 4;
        bool any = false;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        auto add = [&](const draw::Rect& r0) {
            const draw::Rect r = r0.standardized();
            if (!std::isfinite(r.origin.x) || !std::isfinite(r.origin.y) || !std::isfinite(r.size.width) ||
                !std::isfinite(r.size.height))
                return false;
            const double a0 = r.origin.x - Margin, b0 = r.origin.y - Margin;
            const double a1 = r.origin.x + r.size.width + Margin, b1 = r.origin.y + r.size.height + Margin;
            if (!any) x0 = a0, y0 = b0, x1 = a1, y1 = b1;
            x0 = std::min(x0, a0), y0 = std::min(y0, b0), x1 = std::max(x1, a1), y1 = std::max(y1, b1);
            any = true;
            return true;
        };
        for (std::size_t i : changedNow)
            if (!add(nowBounds[i])) return std::nullopt;
        for (std::size_t j : changedThen)
            if (!add(then.graphicBounds[j])) return std::nullopt;
        return ZDRenderSnapshot::PictureStart{then.picture, 0, 0,
                                              any ? draw::Rect{x0, y0, x1 - x0, y1 - y0} : draw::Rect{}};
    }

    // The graphics of an earlier snapshot of the same lists, else new ones.
    void buildOrReuse() {
        if (lists.empty() && !backgroundList.isDictionary()) {
            built = true;
            return;
        }
        kept = std::make_unique<BuiltGraphics>();
        kept->inputs = inputs();
        kept->graphicCount = kept->inputs.lists.size();
        if (auto earlier = BuiltGraphicsCache::shared().take(kept->inputs)) {
            built = true;
            graphics = std::move(earlier->graphics);
            graphicLayers = std::move(earlier->graphicLayers);
            background = std::move(earlier->background);
            fontMap = std::move(earlier->fontMap);
            drawnBounds = std::move(earlier->drawnBounds);
            standIns = std::move(earlier->standIns);
            standInOffsets = std::move(earlier->standInOffsets);
            kept->inputs.sharedStyles = {};
            return;
        }
        // An earlier snapshot of the same canvas: its font map, and the
        // layouts of the texts that stayed as they were.
        std::unique_ptr<BuiltGraphics> related =
            BuiltGraphicsCache::shared().takeRelated(kept->inputs.origin, kept->inputs.keys);
        if (related && related->fontMap) fontMap = std::move(related->fontMap);
        else related.reset();
        const bool moved = related && moveOver(*related);
        kept->inputs.movedFrom = {};
        kept->inputs.copyOf = {};
        kept->inputs.copyOffsets = {};
        if (moved) {
            kept->inputs.sharedTexts = {};
            kept->inputs.sharedStyles = {};
            return;
        }
        draw::FontMap::Use use(*fontMap);
        build(kept->inputs);
        kept->inputs.sharedTexts = {};
        kept->inputs.sharedStyles = {};
        if (related) takeLayoutsFrom(*related);
    }

    // The graphics of an earlier snapshot of the same canvas: each list
    // taken of a live graphic the earlier one took too, in the same source
    // and layer, that differs from its earlier list only by a translation
    // (a nudge, a drag) has that graphic moved by its own offset, and all
    // of them must then lie where their new lists put them; the others (at
    // most half: changed in other ways, or graphics the earlier snapshot
    // did not take, such as a Duplicate's copies) are built anew where
    // nothing refers to them and they refer to nothing (connections,
    // labels, jumps), their texts sharing the layouts of equal ones; one
    // whose list is that of a graphic moved over but for its identifiers
    // and an offset (a copy of it) is copied from that graphic directly.
    // Graphics the earlier one took and this one does not go. Otherwise
    // nothing is taken and the earlier graphics go.
    bool moveOver(BuiltGraphics& earlier) {
        const BuiltGraphics::Inputs& now = kept->inputs;
        const BuiltGraphics::Inputs& then = earlier.inputs;
        const std::size_t n = now.lists.size(), m = then.lists.size();
        if (then.backgroundList != now.backgroundList || !then.sameImages(now) || earlier.graphics.size() != m ||
            earlier.graphicLayers != then.layers || then.keys.size() != m || now.keys.size() != n)
            return false;
        // The earlier list taken of the same live graphic (none: npos).
        constexpr std::size_t None = static_cast<std::size_t>(-1);
        std::vector<std::size_t> from(n, None);
        if (then.keys == now.keys) {
            for (std::size_t i = 0; i < n; ++i) from[i] = i;
        } else {
            std::unordered_map<const void*, std::size_t> at;
            at.reserve(m);
            for (std::size_t j = 0; j < m; ++j) at.emplace(then.keys[j], j);
            std::vector<bool> used(m, false);
            for (std::size_t i = 0; i < n; ++i)
                if (auto it = at.find(now.keys[i]); it != at.end() && !used[it->second]) {
                    from[i] = it->second;
                    used[it->second] = true;
                }
        }
        // Copies the earlier set drew as their originals (standIns): one
        // whose list and whose original's list are as they were, or made
        // from them by moving their bounds (a nudge, a drag), stands in
        // still, for the original where it is now (stillStanding: its index
        // here), at the offset their moves leave between them; the others
        // are made from their originals where these lay, before anything
        // moves, and go on as the other graphics do.
        std::vector<std::size_t> stillStanding(n, None);
        std::vector<draw::Point> stillOffsets;
        if (!earlier.standIns.empty()) {
            if (earlier.standIns.size() != m || earlier.standInOffsets.size() != m) return false;
            std::vector<std::size_t> nowOf(m, None);
            for (std::size_t i = 0; i < n; ++i)
                if (from[i] != None) nowOf[from[i]] = i;
            // Whether list i is list j as it was or with its bounds moved
            // (by moved).
            auto same = [&](std::size_t j, std::size_t i, draw::Point& moved) {
                moved = {};
                if (then.sources[j] != now.sources[i] || then.layers[j] != now.layers[i] || then.texts[j] != now.texts[i])
                    return false;
                if (then.lists[j] == now.lists[i]) return true;
                draw::Rect read;
                return i < now.movedFrom.size() &&
                       boundsMoved(now.movedFrom[i], then.lists[j], now.lists[i],
                                   j < then.listedKnown.size() && then.listedKnown[j] ? &then.listedBounds[j] : nullptr,
                                   moved, read);
            };
            stillOffsets.assign(n, draw::Point());
            draw::FontMap::Use use(*fontMap);
            GraphicCopier copier(true);
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t j = from[i];
                if (j == None || earlier.standIns[j] == NoStandIn) continue;
                const std::size_t o = earlier.standIns[j];
                if (o >= m || !earlier.graphics[o]) return false;
                draw::Point copyShift, originalShift;
                if (nowOf[o] != None && same(j, i, copyShift) && same(o, nowOf[o], originalShift)) {
                    const draw::Point was = earlier.standInOffsets[j];
                    const draw::Point offset{was.x + copyShift.x - originalShift.x, was.y + copyShift.y - originalShift.y};
                    if (std::isfinite(offset.x) && std::isfinite(offset.y)) {
                        stillStanding[i] = nowOf[o];
                        stillOffsets[i] = offset;
                        continue;
                    }
                }
                auto copy = copyMoved(*earlier.graphics[o], earlier.standInOffsets[j], then.lists[j], copier);
                if (!copy) return false;
                earlier.graphics[j] = std::move(copy);
            }
        }
        std::vector<draw::Point> offsets(n);
        std::vector<std::size_t> anew;
        // The bounds of the lists made from their earlier ones, as read.
        std::vector<draw::Rect> listed(n);
        std::vector<char> known(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = from[i];
            bool found = false;
            if (j == None || then.sources[j] != now.sources[i] || then.layers[j] != now.layers[i] ||
                then.texts[j] != now.texts[i]) {
                anew.push_back(i);
            } else if (stillStanding[i] != None) {
                // As it was, where it was.
            } else if (i < now.movedFrom.size() &&
                       boundsMoved(now.movedFrom[i], then.lists[j], now.lists[i],
                                   j < then.listedKnown.size() && then.listedKnown[j] ? &then.listedBounds[j] : nullptr,
                                   offsets[i], listed[i])) {
                known[i] = 1;
            } else if (!translation(then.lists[j], now.lists[i], offsets[i], found)) {
                anew.push_back(i);
            }
            if (anew.size() * 2 > n) return false;
        }
        std::vector<bool> isNew(n, false);
        for (std::size_t i : anew) isNew[i] = true;
        // Of each graphic built anew, the graphic moved over whose list its
        // list is, moved and with other identifiers (a Duplicate's copy and
        // its original), when that one copies directly: the copy is made
        // from it after the moves instead of from the list.
        std::vector<std::size_t> originals(anew.size(), None);
        std::vector<draw::Point> copyOffsets(anew.size());
        // Whether each list of anew draws a line, where its original was
        // found (told by the walk that found it).
        std::vector<char> copyDrawsLine(anew.size(), 0);
        // A copy standing in is looked at as its original where it draws it.
        auto graphicAt = [&](std::size_t i) -> const Graphic* {
            return earlier.graphics[from[stillStanding[i] != None ? stillStanding[i] : i]].get();
        };
        findOriginals(now, anew, isNew, graphicAt, originals, copyOffsets, copyDrawsLine);
        // A copy's list refers to what its original's refers to: only its
        // own identifiers are looked at.
        if (!anew.empty()) {
            std::vector<std::size_t> referAs(n, None);
            for (std::size_t k = 0; k < anew.size(); ++k) referAs[anew[k]] = originals[k];
            if (!standAlone(now, anew, &referAs)) return false;
        }
        // A copy of a copy standing in is one of its original, the offsets
        // added.
        for (std::size_t k = 0; k < anew.size(); ++k)
            if (const std::size_t j = originals[k]; j != None && stillStanding[j] != None) {
                copyOffsets[k] = {copyOffsets[k].x + stillOffsets[j].x, copyOffsets[k].y + stillOffsets[j].y};
                originals[k] = stillStanding[j];
            }

        std::vector<std::shared_ptr<Graphic>> fresh(anew.size());
        if (!anew.empty()) {
            draw::FontMap::Use use(*fontMap);
            std::vector<PropertyListImportContext> in(sourceCount);
            for (auto& context : in)
                for (const auto& [id, ref] : now.images) context.setImageReference(ref, id);
            for (std::size_t k = 0; k < anew.size(); ++k) {
                if (originals[k] != None) continue;
                const std::size_t i = anew[k];
                auto g = Graphic::graphicWithPropertyListRepresentation(now.lists[i], &in[now.sources[i]], true);
                if (!g) return false;
                if (!now.texts[i].empty()) {
                    std::vector<TextArea*> areas;
                    g->addEditableText(areas);
                    for (const auto& [k, text] : now.texts[i])
                        if (k < areas.size() && areas[k]) areas[k]->loadPropertyListRepresentation(text);
                }
                offerSharedTexts(*g, now.sharedTexts, i);
                offerSharedStyles(*g, now.sharedStyles, i);
                g->restoreFromArchiveWithContext(&in[now.sources[i]]);
                fresh[k] = std::move(g);
            }
            for (auto& context : in) context.finishModelImport();
        }
        auto moved = [&](std::size_t i) { return !isNew[i] && (offsets[i].x != 0 || offsets[i].y != 0); };
        auto earlierOf = [&](std::size_t i) -> Graphic& { return *earlier.graphics[from[i]]; };
        // Lines last, put where their lists say: moving a line's targets
        // has already moved its attached ends.
        for (std::size_t i = 0; i < n; ++i)
            if (moved(i) && !earlierOf(i).isLineGraphic()) earlierOf(i).moveBy(offsets[i].x, offsets[i].y, nullptr);
        for (std::size_t i = 0; i < n; ++i)
            if (moved(i) && earlierOf(i).isLineGraphic()) {
                std::vector<draw::Point> points;
                for (const auto& p : now.lists[i]["Points"].arrayValue()) points.push_back(pointFromPropertyList(p));
                static_cast<LineGraphic&>(earlierOf(i)).setPoints(std::move(points), nullptr);
            }
        // Where nothing moved, a graphic whose list is the very one the
        // earlier snapshot drew it for lies as it did then: as a fresh
        // build of that list lies (only a move, its own or that of what a
        // line is attached to, puts it elsewhere).
        bool anyMoved = false;
        for (std::size_t i = 0; i < n && !anyMoved; ++i) anyMoved = moved(i);
        for (std::size_t i = 0; i < n; ++i) {
            if (isNew[i] || stillStanding[i] != None) continue;
            if (!anyMoved && sameList(then.lists[from[i]], now.lists[i])) continue;
            const Graphic& g = earlierOf(i);
            if (known[i] && !g.isLineGraphic() && !g.isGroup() ? !liesAt(g, listed[i]) : !liesAsListed(g, now.lists[i]))
                return false;
        }
        kept->inputs.listedBounds = std::move(listed);
        kept->inputs.listedKnown = std::move(known);
        // Copies that draw as their originals moved are not made at all.
        std::vector<std::size_t> standInOf(anew.size(), None);
        for (std::size_t k = 0; k < anew.size(); ++k)
            if (originals[k] != None && !earlierOf(originals[k]).isLineGraphic() && !copyDrawsLine[k]) {
                standInOf[k] = originals[k];
                originals[k] = None;
            }
        if (!copyOriginals(now, anew, originals, copyOffsets, earlierOf, fresh)) return false;
        std::vector<std::shared_ptr<Graphic>> taken;
        taken.reserve(n);
        // A graphic built anew takes the layouts of the texts of the one it
        // replaces where they still fit (its text is most often as it was:
        // a fill changed).
        if (!anew.empty()) {
            draw::FontMap::Use use(*fontMap);
            std::vector<TextArea*> to, was;
            for (std::size_t k = 0; k < anew.size(); ++k) {
                const std::size_t j = from[anew[k]];
                if (j == None || !earlier.graphics[j] || !fresh[k]) continue;
                to.clear();
                was.clear();
                fresh[k]->addEditableText(to);
                earlier.graphics[j]->addEditableText(was);
                for (std::size_t t = 0; t < to.size() && t < was.size(); ++t)
                    if (to[t] && was[t] && !to[t]->hasLayout() && was[t]->hasLayout()) to[t]->takeLayoutFrom(*was[t]);
            }
        }
        for (std::size_t i = 0, k = 0; i < n; ++i)
            taken.push_back(isNew[i] ? std::move(fresh[k++]) : std::move(earlier.graphics[from[i]]));
        built = true;
        graphics = std::move(taken);
        graphicLayers = now.layers;
        background = std::move(earlier.background);
        auto standIn = [&](std::size_t i, std::size_t original, draw::Point offset) {
            if (standIns.empty()) {
                standIns.assign(n, NoStandIn);
                standInOffsets.assign(n, draw::Point());
            }
            standIns[i] = original;
            standInOffsets[i] = offset;
        };
        for (std::size_t k = 0; k < anew.size(); ++k)
            if (standInOf[k] != None) standIn(anew[k], standInOf[k], copyOffsets[k]);
        for (std::size_t i = 0; i < n; ++i)
            if (stillStanding[i] != None) standIn(i, stillStanding[i], stillOffsets[i]);
        if (!anew.empty()) {
            draw::FontMap::Use use(*fontMap);
            shareEqualLayouts();
        }
        return true;
    }

    // A copy of original moved by offset with the identifiers of list,
    // sharing its text layouts; null when it does not lie where the list
    // puts it.
    static std::shared_ptr<Graphic> copyMoved(Graphic& original, draw::Point offset, const fnd::Value& list,
                                              GraphicCopier& copier) {
        auto copy = original.copiedDirectly(copier, nullptr);
        if (!copy) return nullptr;
        if (offset.x != 0 || offset.y != 0) copy->moveBy(offset.x, offset.y, nullptr);
        takeIdentifiers(*copy, list);
        if (!liesAsListed(*copy, list)) return nullptr;
        std::vector<TextArea*> to, was;
        copy->addEditableText(to);
        original.addEditableText(was);
        for (std::size_t t = 0; t < to.size() && t < was.size(); ++t)
            if (to[t] && was[t] && was[t]->hasLayout()) to[t]->shareLayoutOf(*was[t]);
        return copy;
    }

    // Where a list puts its graphic: the origin of its bounds, else its
    // first point (a line).
    static std::optional<draw::Point> placeOf(const fnd::Value& list) {
        if (const fnd::Value& bounds = list["Bounds"]; bounds.isString())
            return rectFromPropertyList(bounds).origin;
        const auto& points = list["Points"].arrayValue();
        if (!points.empty() && points[0].isString()) return pointFromPropertyList(points[0]);
        return std::nullopt;
    }
    // A place rounded to a sixteenth of a point, to look places up by.
    static std::uint64_t placeKey(draw::Point p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e12 || std::fabs(p.y) > 1e12) return 0;
        const auto x = static_cast<std::uint64_t>(std::llround(p.x * 16)), y = static_cast<std::uint64_t>(std::llround(p.y * 16));
        return x * 0x9E3779B97F4A7C15ull ^ (y + 0x632BE59BD9B4E019ull + (x << 6) + (x >> 2));
    }

    // For each list of which (built anew), a graphic moved over (not new)
    // whose list it is but for the identifiers and one offset, in the same
    // source and layer, neither with resolved texts, whose graphic (graphicAt)
    // copies directly: its index in originals, the offset in offsets. The
    // copies of a Duplicate follow their originals in the same order, so
    // each is looked for just after the last original found; where that
    // order has a gap (originals or copies not taken: off the canvas, or
    // drawn as their ink), by the place the last copy's offset puts its
    // original at. A list the snapshot made from its original's (copyOf)
    // names it, and is not compared.
    template <class GraphicAt>
    static void findOriginals(const BuiltGraphics::Inputs& now, const std::vector<std::size_t>& which,
                              const std::vector<bool>& isNew, const GraphicAt& graphicAt,
                              std::vector<std::size_t>& originals, std::vector<draw::Point>& offsets,
                              std::vector<char>& drawsLines) {
        constexpr int Tries = 4;
        constexpr std::size_t None = static_cast<std::size_t>(-1);
        const std::size_t n = now.lists.size();
        std::size_t next = 0;
        // Whether list j is one of list i's original, and graphic j copies
        // directly (None: j is no such original; false: it does not copy).
        auto tryOriginal = [&](std::size_t k, std::size_t i, std::size_t j) -> std::optional<bool> {
            bool found = false, lines = false;
            draw::Point offset;
            if (now.sources[j] != now.sources[i] || now.layers[j] != now.layers[i] || !now.texts[j].empty() ||
                !translation(now.lists[j], now.lists[i], offset, found, true, &lines))
                return std::nullopt;
            const Graphic* g = graphicAt(j);
            if (!g || !g->copiesDirectly()) return false;
            originals[k] = j;
            offsets[k] = offset;
            drawsLines[k] = lines;
            next = j + 1;
            return true;
        };
        // The lists moved over by their places, made at the first gap.
        std::unordered_multimap<std::uint64_t, std::size_t> byPlace;
        bool placed = false;
        std::optional<draw::Point> lastOffset;
        for (std::size_t k = 0; k < which.size(); ++k) {
            const std::size_t i = which[k];
            if (!now.texts[i].empty()) continue;
            if (i < now.copyOf.size() && i < now.copyOffsets.size())
                if (const std::size_t j = now.copyOf[i]; j < n && !isNew[j]) {
                    const Graphic* g = graphicAt(j);
                    if (now.sources[j] == now.sources[i] && now.layers[j] == now.layers[i] && now.texts[j].empty() &&
                        g && g->copiesDirectly()) {
                        originals[k] = j;
                        offsets[k] = now.copyOffsets[i];
                        drawsLines[k] = g->isLineGraphic();
                        lastOffset = offsets[k];
                        next = j + 1;
                        continue;
                    }
                }
            int tries = 0;
            bool stop = false;
            for (std::size_t j = next; j < n && tries < Tries; ++j) {
                if (isNew[j]) continue;
                ++tries;
                if (auto r = tryOriginal(k, i, j)) {
                    stop = true;
                    break;
                }
            }
            if (originals[k] != None) {
                lastOffset = offsets[k];
                continue;
            }
            if (stop || !lastOffset) continue;
            const std::optional<draw::Point> at = placeOf(now.lists[i]);
            if (!at) continue;
            if (!placed) {
                placed = true;
                byPlace.reserve(n);
                for (std::size_t j = 0; j < n; ++j)
                    if (!isNew[j])
                        if (auto p = placeOf(now.lists[j])) byPlace.emplace(placeKey(*p), j);
            }
            const auto [from, to] = byPlace.equal_range(placeKey({at->x - lastOffset->x, at->y - lastOffset->y}));
            for (auto it = from; it != to; ++it)
                if (tryOriginal(k, i, it->second)) break;
            if (originals[k] != None) lastOffset = offsets[k];
        }
    }

    // The copies findOriginals found made from their originals where these
    // lie now (earlierOf), moved by their offsets, with their lists'
    // identifiers and sharing their originals' text layouts; false when a
    // copy does not lie where its list puts it.
    template <class EarlierOf>
    bool copyOriginals(const BuiltGraphics::Inputs& now, const std::vector<std::size_t>& which,
                       const std::vector<std::size_t>& originals, const std::vector<draw::Point>& offsets,
                       const EarlierOf& earlierOf, std::vector<std::shared_ptr<Graphic>>& fresh) {
        constexpr std::size_t None = static_cast<std::size_t>(-1);
        if (std::all_of(originals.begin(), originals.end(), [](std::size_t j) { return j == None; })) return true;
        draw::FontMap::Use use(*fontMap);
        // The originals were read from their lists and only moved since.
        GraphicCopier copier(true);
        for (std::size_t k = 0; k < which.size(); ++k) {
            if (originals[k] == None) continue;
            auto copy = copyMoved(earlierOf(originals[k]), offsets[k], now.lists[which[k]], copier);
            if (!copy) return false;
            fresh[k] = std::move(copy);
        }
        return true;
    }

    // The identifiers a graphic read from its list keeps (and so do the
    // graphics it holds).
    static void takeIdentifiers(Graphic& g, const fnd::Value& list) {
        g.setUniqueID(list["ID"].integerValue(0));
        if (!g.isGroup()) return;
        const auto& inside = static_cast<const Group&>(g).graphics();
        const auto& listed = list["Graphics"].arrayValue();
        for (std::size_t k = 0; k < inside.size() && k < listed.size(); ++k)
            if (inside[k]) takeIdentifiers(*inside[k], listed[k]);
    }

    // Whether the graphics of those lists can be built on their own: none
    // of them (nor what they hold) is connected, labels or jumps, and no
    // list of the snapshot refers to them. referAs: for each list, another
    // whose references it holds, all but its own identifiers being that
    // list's (a copy and its original), or npos; those are not walked.
    static bool standAlone(const BuiltGraphics::Inputs& inputs, const std::vector<std::size_t>& which,
                           const std::vector<std::size_t>* referAs = nullptr) {
        using namespace std::string_view_literals;
        // One walk over each list's keys (and those of the graphics it
        // holds): the identifiers it connects to go to referred; answers
        // whether it is connected or links to a place in the document (a
        // jump, layers to show), which sets jumps.
        std::vector<std::pair<std::size_t, long>> referred;
        bool jumps = false;
        std::function<bool(const fnd::Value&, std::size_t)> scan = [&](const fnd::Value& list, std::size_t source) {
            bool refers = false;
            for (const auto& [key, value] : list.dictionaryValue()) {
                const std::string_view k = key;
                if (k == "Head"sv || k == "Tail"sv || k == "LabelConnection"sv) {
                    referred.emplace_back(source, value["ID"].integerValue(0));
                    refers = true;
                } else if (k == "Link"sv) {
                    if (value.contains("Jump") || value.contains("Layers")) jumps = refers = true;
                } else if (k == "Graphics"sv) {
                    for (const auto& inside : value.arrayValue())
                        if (scan(inside, source)) refers = true;
                }
            }
            return refers;
        };
        constexpr std::size_t None = static_cast<std::size_t>(-1);
        auto asOf = [&](std::size_t i) {
            return referAs && i < referAs->size() && (*referAs)[i] < inputs.lists.size() ? (*referAs)[i] : None;
        };
        std::vector<bool> refers(inputs.lists.size(), false);
        for (std::size_t i = 0; i < inputs.lists.size(); ++i)
            if (asOf(i) == None) refers[i] = scan(inputs.lists[i], inputs.sources[i]);
        for (std::size_t i = 0; i < inputs.lists.size(); ++i)
            if (const std::size_t j = asOf(i); j != None) refers[i] = refers[j];
        if (jumps) return false;
        for (std::size_t i : which)
            if (refers[i]) return false;
        if (referred.empty()) return true;
        std::sort(referred.begin(), referred.end());
        std::function<bool(const fnd::Value&, std::size_t)> isReferred = [&](const fnd::Value& list, std::size_t source) {
            const long id = list["ID"].integerValue(0);
            if (id != 0 && std::binary_search(referred.begin(), referred.end(), std::make_pair(source, id))) return true;
            for (const auto& inside : list["Graphics"].arrayValue())
                if (isReferred(inside, source)) return true;
            return false;
        };
        for (std::size_t i : which)
            if (isReferred(inputs.lists[i], inputs.sources[i])) return false;
        return true;
    }

    // Whether list b was made from list a itself (from, holding its very
    // dictionary) with its bounds moved at the same size, and by what: the
    // offset translation finds for it, without comparing the rest. readA:
    // a's bounds as read from it before (null: read now); readB is set to
    // b's bounds as read.
    static bool boundsMoved(const fnd::Value& from, const fnd::Value& a, const fnd::Value& b, const draw::Rect* readA,
                            draw::Point& offset, draw::Rect& readB) {
        if (!from.isDictionary() || !a.isDictionary() || &from.dictionaryValue() != &a.dictionaryValue()) return false;
        const fnd::Value& vb = b["Bounds"];
        if (!vb.isString()) return false;
        draw::Rect ra;
        if (readA) {
            ra = *readA;
        } else {
            const fnd::Value& va = a["Bounds"];
            if (!va.isString()) return false;
            ra = rectFromPropertyList(va);
        }
        const draw::Rect rb = rectFromPropertyList(vb);
        readB = rb;
        if (ra.size.width != rb.size.width || ra.size.height != rb.size.height) return false;
        const draw::Point d{rb.origin.x - ra.origin.x, rb.origin.y - ra.origin.y};
        if (!std::isfinite(d.x) || !std::isfinite(d.y)) return false;
        offset = d;
        return true;
    }

    // Whether list b is list a moved by one offset (offset once found, else
    // set): the two differ at most in their bounds (same size), their points
    // and those of the graphics they hold; with ignoringIDs, in their
    // identifiers too (a copy of a). lines: set where b draws a line (as
    // drawsLine), when given.
    static bool translation(const fnd::Value& a, const fnd::Value& b, draw::Point& offset, bool& found,
                            bool ignoringIDs = false, bool* lines = nullptr) {
        if (a == b) {
            if (lines && drawsLine(b)) *lines = true;
            return true;
        }
        if (!a.isDictionary() || !b.isDictionary() || a.size() != b.size()) return false;
        auto shift = [&](draw::Point from, draw::Point to) {
            const draw::Point d{to.x - from.x, to.y - from.y};
            if (!std::isfinite(d.x) || !std::isfinite(d.y)) return false;
            if (!found) {
                offset = d;
                found = true;
                return true;
            }
            return std::fabs(d.x - offset.x) < 1e-9 && std::fabs(d.y - offset.y) < 1e-9;
        };
        // Both dictionaries hold as many keys in the same order: walked side
        // by side, each key must be the other's.
        const auto& da = a.dictionaryValue();
        auto it = da.begin();
        for (const auto& [key, vb] : b.dictionaryValue()) {
            if (it == da.end() || it->first != key) return false;
            const fnd::Value& va = (it++)->second;
            if (lines && key == "Points") *lines = true;
            if (va == vb) {
                if (lines && !*lines && key == "Graphics")
                    for (const auto& inside : vb.arrayValue())
                        if (drawsLine(inside)) *lines = true;
                continue;
            }
            if (ignoringIDs && key == "ID") continue;
            if (key == "Bounds") {
                if (!va.isString() || !vb.isString()) return false;
                const draw::Rect ra = rectFromPropertyList(va), rb = rectFromPropertyList(vb);
                if (ra.size.width != rb.size.width || ra.size.height != rb.size.height) return false;
                if (!shift(ra.origin, rb.origin)) return false;
            } else if (key == "Points") {
                const auto& pa = va.arrayValue();
                const auto& pb = vb.arrayValue();
                if (pa.size() != pb.size() || pa.empty()) return false;
                for (std::size_t k = 0; k < pa.size(); ++k) {
                    if (!pa[k].isString() || !pb[k].isString()) return false;
                    if (!shift(pointFromPropertyList(pa[k]), pointFromPropertyList(pb[k]))) return false;
                }
            } else if (key == "Graphics") {
                const auto& ga = va.arrayValue();
                const auto& gb = vb.arrayValue();
                if (ga.size() != gb.size() || ga.empty()) return false;
                for (std::size_t k = 0; k < ga.size(); ++k)
                    if (!translation(ga[k], gb[k], offset, found, ignoringIDs, lines)) return false;
            } else {
                return false;
            }
        }
        return true;
    }

    // Whether two lists are one dictionary (not merely equal values).
    static bool sameList(const fnd::Value& a, const fnd::Value& b) {
        return a.isDictionary() && b.isDictionary() && &a.dictionaryValue() == &b.dictionaryValue();
    }

    // Whether a graphic (neither a line nor a group) lies at the bounds its
    // list holds, as read from it.
    static bool liesAt(const Graphic& g, const draw::Rect& listed) {
        constexpr double Tolerance = 1e-6;
        auto near = [](double a, double b) { return std::fabs(a - b) <= Tolerance; };
        const draw::Rect r = listed.standardized();
        const draw::Rect& b = g.geometricBounds();
        return near(r.origin.x, b.origin.x) && near(r.origin.y, b.origin.y) && near(r.size.width, b.size.width) &&
               near(r.size.height, b.size.height);
    }

    // Whether the graphic lies where the list puts it (and so do the
    // graphics it holds).
    static bool liesAsListed(const Graphic& g, const fnd::Value& list) {
        constexpr double Tolerance = 1e-6;
        auto near = [](double a, double b) { return std::fabs(a - b) <= Tolerance; };
        if (g.isLineGraphic()) {
            const auto& pts = static_cast<const LineGraphic&>(g).points();
            const auto& listed = list["Points"].arrayValue();
            if (pts.size() != listed.size()) return false;
            for (std::size_t k = 0; k < pts.size(); ++k) {
                const draw::Point p = pointFromPropertyList(listed[k]);
                if (!near(p.x, pts[k].x) || !near(p.y, pts[k].y)) return false;
            }
        } else if (const fnd::Value* bounds = list.find("Bounds")) {
            if (!liesAt(g, rectFromPropertyList(*bounds))) return false;
        }
        if (g.isGroup()) {
            const auto& inside = static_cast<const Group&>(g).graphics();
            const auto& listed = list["Graphics"].arrayValue();
            if (inside.size() != listed.size()) return false;
            for (std::size_t k = 0; k < inside.size(); ++k)
                if (!inside[k] || !liesAsListed(*inside[k], listed[k])) return false;
        }
        return true;
    }

    // Each text of the new graphics takes the layout of an equal text of
    // the earlier ones, laid out at the same width.
    void takeLayoutsFrom(BuiltGraphics& earlier) {
        std::unordered_multimap<std::size_t, TextArea*> byText;
        std::vector<TextArea*> areas;
        auto collect = [&](const std::shared_ptr<Graphic>& g) {
            if (!g) return;
            areas.clear();
            g->addEditableText(areas);
            for (TextArea* a : areas)
                if (a && a->hasLayout()) byText.emplace(std::hash<std::u16string>()(a->displayedContents().utf16()), a);
        };
        for (const auto& g : earlier.graphics) collect(g);
        collect(earlier.background);
        if (byText.empty()) return;
        auto adopt = [&](const std::shared_ptr<Graphic>& g) {
            if (!g) return;
            areas.clear();
            g->addEditableText(areas);
            for (TextArea* a : areas) {
                if (!a || a->hasLayout()) continue;
                auto [from, to] = byText.equal_range(std::hash<std::u16string>()(a->displayedContents().utf16()));
                for (auto it = from; it != to; ++it)
                    if (a->takeLayoutFrom(*it->second)) {
                        byText.erase(it);
                        break;
                    }
            }
        };
        for (const auto& g : graphics) adopt(g);
        adopt(background);
        shareEqualLayouts();
    }

    // A text left without a layout shares that of an equal text of these
    // graphics laid out at the same width (the copies of a Duplicate share
    // their originals' layouts, which the originals took over): a few of
    // the equal texts are tried.
    void shareEqualLayouts() {
        std::unordered_map<std::size_t, std::vector<TextArea*>> laidOut;
        std::vector<TextArea*> bare, areas;
        auto collect = [&](const std::shared_ptr<Graphic>& g, bool laid) {
            if (!g) return;
            areas.clear();
            g->addEditableText(areas);
            for (TextArea* a : areas) {
                if (!a || a->isEmpty()) continue;
                if (!a->hasLayout()) {
                    if (!laid) bare.push_back(a);
                } else if (laid) {
                    if (auto& v = laidOut[std::hash<std::u16string>()(a->displayedContents().utf16())]; v.size() < 4)
                        v.push_back(a);
                }
            }
        };
        // The texts without a layout first: most often there are none.
        for (const auto& g : graphics) collect(g, false);
        collect(background, false);
        if (bare.empty()) return;
        for (const auto& g : graphics) collect(g, true);
        collect(background, true);
        if (laidOut.empty()) return;
        for (TextArea* a : bare) {
            auto it = laidOut.find(std::hash<std::u16string>()(a->displayedContents().utf16()));
            if (it == laidOut.end()) continue;
            for (TextArea* other : it->second)
                if (a->shareLayoutOf(*other)) break;
        }
    }

    ~Impl() {
        if (streamed) {
            if (!fontMapTaken) return;
            {
                draw::FontMap::Use use(*fontMap);
                joinedGraphics.clear();
            }
            SpareFontMaps::shared().put(std::move(fontMap));
            return;
        }
        if (!kept || !built) return;
        kept->graphics = std::move(graphics);
        kept->graphicLayers = std::move(graphicLayers);
        kept->background = std::move(background);
        kept->fontMap = std::move(fontMap);
        if (drawnBounds.size() == kept->graphics.size()) kept->drawnBounds = std::move(drawnBounds);
        kept->standIns = std::move(standIns);
        kept->standInOffsets = std::move(standInOffsets);
        BuiltGraphicsCache::shared().put(std::move(kept));
    }

    // Layer by layer, back to front, the graphics from index from on:
    // first the level-2 shadows of the layer's graphics (beneath all of
    // them), then the graphics, each with its own level-1 shadow. Only
    // graphics meeting dirtyRect.
    // The graphics drawn as ink go among them where they were taken: those
    // taken before graphic i are drawn before it (from fromInk on: the
    // others are in the picture beneath).
    std::size_t drawGraphics(draw::Context& context, const ZDDrawingViewProperties& p,
                             const std::optional<draw::Rect>& dirtyRect, std::size_t from, std::size_t fromInk) const {
        std::size_t drawn = 0;
        const std::vector<draw::Rect>* bounds = dirtyRect ? &boundsOfBuilt() : nullptr;
        auto meets = [&](std::size_t i) { return !bounds || draw::intersectsRect((*bounds)[i], *dirtyRect); };
        const std::vector<IconInk>* ink = inks && !inks->inks.empty() ? &inks->inks : nullptr;
        std::size_t nextInk = fromInk;
        auto inksBefore = [&](std::size_t i) {
            if (!ink) return;
            for (; nextInk < ink->size() && (*ink)[nextInk].before <= i; ++nextInk) {
                const IconInk& k = (*ink)[nextInk];
                if (dirtyRect && !draw::intersectsRect(draw::insetRect(inkReach(k), -1, -1), *dirtyRect)) continue;
                drawInk(context, k, p);
                ++drawn;
            }
        };
        // The copies belong to no layer: each layer's lines are handed to
        // them (those beneath from too).
        ZDDrawingViewProperties q = p;
        std::vector<const LineGraphic*> lines;
        for (std::size_t start = from; start < graphics.size();) {
            std::size_t end = start + 1;
            while (end < graphics.size() && graphicLayers[end] == graphicLayers[start]) ++end;
            std::size_t first = start;
            while (first > 0 && graphicLayers[first - 1] == graphicLayers[start]) --first;
            lines.clear();
            for (std::size_t i = end; i-- > first;)
                if (!isStandIn(i) && graphics[i] && graphics[i]->isLineGraphic())
                    lines.push_back(static_cast<const LineGraphic*>(graphics[i].get()));
            q.layerLines = &lines;
            inksBefore(start);
            if (p.drawShadows)
                for (std::size_t i = start; i < end; ++i)
                    if (meets(i)) drawBuilt(i, context, q, 2);
            for (std::size_t i = start; i < end; ++i) {
                inksBefore(i);
                if (!meets(i)) continue;
                drawBuilt(i, context, q);
                ++drawn;
            }
            start = end;
        }
        inksBefore(static_cast<std::size_t>(-1));
        return drawn;
    }

    void build(const BuiltGraphics::Inputs& from) {
        built = true;
        std::vector<PropertyListImportContext> in(sourceCount);
        for (auto& context : in)
            for (const auto& [id, ref] : from.images) context.setImageReference(ref, id);
        graphics.reserve(from.lists.size());
        std::vector<std::size_t> of;
        of.reserve(from.lists.size());
        for (std::size_t i = 0; i < from.lists.size(); ++i)
            if (auto g = Graphic::graphicWithPropertyListRepresentation(from.lists[i], &in[from.sources[i]], true)) {
                if (!from.texts[i].empty()) {
                    std::vector<TextArea*> areas;
                    g->addEditableText(areas);
                    for (const auto& [k, text] : from.texts[i])
                        if (k < areas.size() && areas[k]) areas[k]->loadPropertyListRepresentation(text);
                }
                offerSharedTexts(*g, from.sharedTexts, i);
                offerSharedStyles(*g, from.sharedStyles, i);
                graphics.push_back(std::move(g));
                graphicLayers.push_back(from.layers[i]);
                of.push_back(from.sources[i]);
            }
        if (from.backgroundList.isDictionary()) {
            background = Graphic::graphicWithPropertyListRepresentation(from.backgroundList, &in[0], true);
            if (background) background->setIsCanvasBackgroundGraphic(true);
        }
        for (std::size_t i = 0; i < graphics.size(); ++i) graphics[i]->restoreFromArchiveWithContext(&in[of[i]]);
        if (background) background->restoreFromArchiveWithContext(&in[0]);
        for (auto& context : in) context.finishModelImport();
    }
};

ZDRenderSnapshot::ZDRenderSnapshot(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZDRenderSnapshot::~ZDRenderSnapshot() = default;

namespace {
// An icon's picture of a canvas is under this many points either way: no
// graphic is worth drawing in it.
constexpr double SmallestIconCanvas = 5;

// The layer of each graphic of a list in drawing order, counted as the
// canvas's layers come (a line hops over the lines of its own layer; a
// layer's level-2 shadows lie beneath its graphics).
struct LayerCount {
    const ZDLayer* last = nullptr;
    bool any = false;
    std::size_t number = 0;
    std::size_t of(const Graphic& g) {
        const ZDLayer* layer = g.layer();
        if (any && layer != last) ++number;
        any = true;
        last = layer;
        return number;
    }
};

// A snapshot draws no selection: the view's properties without it.
ZDDrawingViewProperties withoutSelection(const ZDDrawingViewProperties& properties) {
    ZDDrawingViewProperties p = properties;
    p.drawSelection = false;
    p.selection = nullptr;
    p.isSelected = nullptr;
    p.highlightGraphic = nullptr;
    return p;
}
}  // namespace

std::shared_ptr<const ZDRenderSnapshot> ZDRenderSnapshot::snapshotOfModel(const ZDModel& model,
                                                                          const ZDModelDrawingOptions& options) {
    return snapshotOfModelAtScale(model, options, 0);
}

std::shared_ptr<const ZDRenderSnapshot> ZDRenderSnapshot::snapshotOfModelForIcon(const ZDModel& model, double iconScale,
                                                                                 int imageScale) {
    return snapshotOfModelAtScale(model, {}, iconScale > 0 ? iconScale : 1, std::max(imageScale, 1));
}

std::shared_ptr<const ZDRenderSnapshot> ZDRenderSnapshot::snapshotOfModelAtScale(const ZDModel& model,
                                                                                 const ZDModelDrawingOptions& options,
                                                                                 double iconScale, int imageScale) {
    ZDAssertDocumentThread(model.portfolio(), "canvas");
    auto d = std::make_unique<Impl>();
    d->ofModel = true;
    d->origin = &model;
    d->canvasRect = model.finiteCanvasRect();
    d->area = model.drawingRectWithPageSize(model.pageSize(), false);
    PropertyListExportContext context(const_cast<ZDModel*>(&model), false, false);
    if (options.drawBackground) {
        d->backgroundColor = model.backgroundColor();
        if (const auto& bg = model.canvasBackgroundGraphic()) d->backgroundList = bg->propertyListRepresentation(&context);
    }
    const GridInfo& g = model.gridInfo();
    if (options.drawGrid && !options.printing && g.showsGrid) {
        d->grid = ZDGridSettingsOfModel(model);
        d->gridAbove = g.gridAbove;
    }
    if (options.drawPageBreaks && !options.printing && model.canvasSizeIsMeasuredInPages()) d->pageBreaks = model.pageSize();
    // Back to front, as drawModel draws.
    const int kind = 0;
    d->beginTaking(&model, kind);
    const draw::Rect canvas = d->canvasRect;
    const bool nothingWorthDrawing = iconScale > 0 && (canvas.size.width * iconScale < SmallestIconCanvas ||
                                                       canvas.size.height * iconScale < SmallestIconCanvas);
    // An icon's graphics, back to front, by source and layer.
    struct Chosen {
        const Graphic* graphic;
        std::size_t source, layer;
        bool underAPixel;
        draw::Rect drawn;
    };
    std::vector<Chosen> chosen;
    const double deviceScale = iconScale * imageScale;
    std::size_t underAPixel = 0;
    std::vector<const ZDModel*> masters;
    const auto& layers = model.combinedLayers();
    std::size_t layerNumber = 0;
    for (std::size_t i = layers.size(); i-- > 0;) {
        const ZDLayer& layer = *layers[i];
        if (!layer.isVisible()) continue;
        if (layer.isLayerClone() && !options.includeMasters) continue;
        if (options.printing && !layer.isPrintable() && !options.includeNonPrintingLayers) continue;
        std::size_t source = 0;
        if (layer.isLayerClone()) {
            const ZDModel* master = static_cast<const ZDLayerClone&>(layer).masterModel().get();
            auto it = std::find(masters.begin(), masters.end(), master);
            source = static_cast<std::size_t>(it - masters.begin()) + 1;
            if (it == masters.end()) masters.push_back(master);
        }
        const auto& graphics = layer.graphics();
        if (iconScale > 0) {
            if (nothingWorthDrawing) continue;
            for (std::size_t k = graphics.size(); k-- > 0;) {
                const Graphic* g = graphics[k].get();
                if (!g) continue;
                const draw::Rect drawn = g->drawingBounds();
                if (!draw::intersectsRect(drawn, canvas)) continue;
                const bool small = Impl::underAPixel(drawn, deviceScale);
                chosen.push_back({g, source, layerNumber, small, drawn});
                underAPixel += small;
            }
        } else {
            for (std::size_t k = graphics.size(); k-- > 0;) d->take(*graphics[k], context, source, layerNumber);
        }
        ++layerNumber;
    }
    // Every graphic that meets the canvas leaves a little ink, and on a
    // dense canvas together they are what its icon shows: there those
    // under a device pixel are drawn as their ink, neither copied nor built.
    const bool asInk = underAPixel > IconInkFrom;
    const bool leftOut = underAPixel > IconInkUpTo;
    std::vector<IconInk> inks;
    for (const Chosen& c : chosen) {
        if (leftOut && c.underAPixel) continue;
        if (!asInk || !c.underAPixel || !d->takeInk(*c.graphic, c.drawn, deviceScale, inks, c.layer))
            d->take(*c.graphic, context, c.source, c.layer);
    }
    if (!inks.empty()) {
        auto all = std::make_shared<IconInks>();
        all->inks = std::move(inks);
        d->inks = std::move(all);
    }
    d->endTaking(&model, kind);
    d->sourceCount = masters.size() + 1;
    d->takeImages(context);
    return std::shared_ptr<const ZDRenderSnapshot>(new ZDRenderSnapshot(std::move(d)));
}

std::shared_ptr<const ZDRenderSnapshot> ZDRenderSnapshot::snapshotOfGraphics(
    const std::vector<std::shared_ptr<Graphic>>& graphicsInDrawingOrder) {
    return snapshotOfGraphicsForIcon(graphicsInDrawingOrder, 0);
}

std::shared_ptr<const ZDRenderSnapshot> ZDRenderSnapshot::snapshotOfGraphicsForIcon(
    const std::vector<std::shared_ptr<Graphic>>& graphicsInDrawingOrder, double deviceScale) {
    // Each graphic checks that this thread owns its document as it is archived.
    auto d = std::make_unique<Impl>();
    PropertyListExportContext context;
    for (const auto& g : graphicsInDrawingOrder)
        if (g && g->model()) {
            d->origin = g->model();
            break;
        }
    // The lists of graphics of one layer (a layer's icon) are kept by layer.
    const void* of = nullptr;
    for (const auto& g : graphicsInDrawingOrder)
        if (g && g->model()) {
            of = g->layer();
            break;
        }
    d->beginTaking(of, 1);
    std::size_t underAPixel = 0;
    std::vector<draw::Rect> drawn;
    if (deviceScale > 0) {
        drawn.reserve(graphicsInDrawingOrder.size());
        for (const auto& g : graphicsInDrawingOrder) {
            drawn.push_back(g ? g->drawingBounds() : draw::Rect());
            underAPixel += g && Impl::underAPixel(drawn.back(), deviceScale);
        }
    }
    const bool asInk = underAPixel > IconInkFrom;
    std::vector<IconInk> inks;
    LayerCount layers;
    for (std::size_t i = 0; i < graphicsInDrawingOrder.size(); ++i) {
        const auto& g = graphicsInDrawingOrder[i];
        if (!g) continue;
        const std::size_t layer = layers.of(*g);
        if (!asInk || !Impl::underAPixel(drawn[i], deviceScale) || !d->takeInk(*g, drawn[i], deviceScale, inks, layer))
            d->take(*g, context, 0, layer);
    }
    if (!inks.empty()) {
        auto all = std::make_shared<IconInks>();
        all->inks = std::move(inks);
        d->inks = std::move(all);
    }
    d->endTaking(of, 1);
    d->takeImages(context);
    return std::shared_ptr<const ZDRenderSnapshot>(new ZDRenderSnapshot(std::move(d)));
}

std::shared_ptr<const ZDRenderSnapshot> ZDRenderSnapshot::snapshotOfGraphicsForExport(
    const std::vector<std::shared_ptr<Graphic>>& graphicsInDrawingOrder) {
    auto d = std::make_unique<Impl>();
    // No origin: its pictures are not kept, nor its lists or graphics.
    d->streamed = true;
    // The lists go into the packed runs; the live style elements keep none.
    StyleElement::NoNewKeptLists transient;
    PropertyListExportContext context;
    LayerCount layers;
    for (const auto& g : graphicsInDrawingOrder)
        if (g) d->take(*g, context, 0, layers.of(*g));
    d->endTakingPacked();
    d->takeImages(context);
    return std::shared_ptr<const ZDRenderSnapshot>(new ZDRenderSnapshot(std::move(d)));
}

draw::Image::Ptr ZDRenderSnapshot::picture(const std::string& key,
                                           const std::function<draw::Image::Ptr()>& make) const {
    return picture(key, std::function<draw::Image::Ptr(const PictureStart*)>(), make);
}

draw::Image::Ptr ZDRenderSnapshot::picture(const std::string& key,
                                           const std::function<draw::Image::Ptr(const PictureStart*)>& make) const {
    return picture(key, make, nullptr);
}

draw::Image::Ptr ZDRenderSnapshot::picture(const std::string& key,
                                           const std::function<draw::Image::Ptr(const PictureStart*)>& startingMake,
                                           const std::function<draw::Image::Ptr()>& make) const {
    Impl& d = *impl_;
    auto whole = [&] { return make ? make() : startingMake(nullptr); };
    if (!d.origin) return whole();
    PictureSettings settings;
    BuiltGraphics::Inputs inputs;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        settings = d.pictureSettings();
        inputs = d.inputsCopy();
    }
    if (auto kept = KeptPictures::shared().find(d.origin, key, settings, inputs)) return kept;
    std::vector<draw::Rect> bounds;
    std::optional<LinesDrawn> lines;
    std::optional<PictureStart> start;
    if (startingMake) {
        {
            std::lock_guard<std::mutex> lock(d.mutex);
            if (!d.built) d.buildOrReuse();
            bounds = d.graphicBounds();
            lines = d.linesDrawn();
        }
        if (!bounds.empty() || inputs.lists.empty())
            start = KeptPictures::shared().findStart(d.origin, key, [&](const KeptPictures::Kept& then) {
                return Impl::startFrom(then, settings, inputs, bounds, lines);
            });
    }
    draw::Image::Ptr made = make ? make() : startingMake(start ? &*start : nullptr);
    if (!made) return made;
    if (!startingMake) {
        std::lock_guard<std::mutex> lock(d.mutex);
        bounds = d.graphicBounds();
        lines = d.linesDrawn();
    }
    KeptPictures::shared().put(
        {d.origin, key, std::move(settings), std::move(inputs), made, std::move(bounds), std::move(lines)});
    return made;
}

bool ZDRenderSnapshot::isOfModel() const { return impl_->ofModel; }
std::size_t ZDRenderSnapshot::graphicCount() const { return impl_->count; }
draw::Rect ZDRenderSnapshot::drawingBounds() const { return impl_->bounds; }
draw::Rect ZDRenderSnapshot::canvasRect() const { return impl_->canvasRect; }
draw::Rect ZDRenderSnapshot::drawingArea() const { return impl_->area; }

void ZDRenderSnapshot::visitBuiltGraphics(const std::function<void(const Graphic&)>& visit) const {
    Impl& d = *impl_;
    std::lock_guard<std::mutex> lock(d.mutex);
    for (const auto& g : d.graphics)
        if (g) visit(*g);
}

std::size_t ZDRenderSnapshot::draw(draw::Context& context, const ZDDrawingViewProperties& properties,
                                   const std::optional<draw::Rect>& dirtyRect) const {
    Impl& d = *impl_;
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.streamed) d.takeSpareFontMap();
    else if (!d.built) d.buildOrReuse();
    draw::FontMap::Use use(*d.fontMap);
    const ZDDrawingViewProperties p = withoutSelection(properties);

    draw::Rect area = dirtyRect ? *dirtyRect : d.area;
    auto drawGrid = [&] {
        ZDGridSettings s = *d.grid;
        s.pixelsPerPoint = p.pixelsPerPoint;
        DrawGridWithSettingsInRect(context, s, draw::intersectionRect(d.canvasRect, area));
    };
    if (d.ofModel) {
        if (d.backgroundColor) context.fillRect(draw::intersectionRect(d.canvasRect, area), *d.backgroundColor);
        if (d.background) d.background->drawWithViewSettings(context, p);
        if (d.grid && !d.gridAbove) drawGrid();
    }
    const std::size_t drawn = d.streamed ? d.drawStreamed(context, p, dirtyRect) : d.drawGraphics(context, p, dirtyRect, 0, 0);
    if (d.ofModel) {
        if (d.grid && d.gridAbove) drawGrid();
        if (d.pageBreaks) DrawPageBreaks(context, d.canvasRect, *d.pageBreaks, p.pixelsPerPoint);
    }
    return drawn;
}

bool ZDRenderSnapshot::drawGraphicsFrom(draw::Context& context, const ZDDrawingViewProperties& properties,
                                        std::size_t from, std::size_t fromInk) const {
    Impl& d = *impl_;
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.streamed) return false;
    if (!d.built) d.buildOrReuse();
    if (!d.complete() || from > d.graphics.size()) return false;
    if (d.ofModel && ((d.grid && d.gridAbove) || d.pageBreaks)) return false;
    // A layer's level-2 shadows lie beneath all of its graphics.
    if (properties.drawShadows && from > 0 && from < d.graphics.size() &&
        d.graphicLayers[from] == d.graphicLayers[from - 1])
        return false;
    const std::size_t inkCount = d.inks ? d.inks->inks.size() : 0;
    if (fromInk > inkCount || (fromInk < inkCount && d.inks->inks[fromInk].before < from)) return false;
    draw::FontMap::Use use(*d.fontMap);
    d.drawGraphics(context, withoutSelection(properties), std::nullopt, from, fromInk);
    return true;
}
