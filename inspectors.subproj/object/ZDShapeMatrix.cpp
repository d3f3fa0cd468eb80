/*
 * Lays out, draws and picks from a grid of shapes grouped under category headers.
 * buildShapeCategories has to run first: it fills one table that all matrices in the process
 * share, and while that table is empty there is nothing to draw or hit. drawRect, rectForShape and
 * shapeForPoint each walk the table from the top with the same header and cell sizes, so a change
 * of layout must be made in all three and in requiredHeight. Clicks and arrow keys find an entry
 * of the table, store it as the selection and send it on through the inspector's setShapeAction.
 */
#include "inspectors.subproj/object/ZDShapeMatrix.h"

#include <cmath>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDAdjustableShapes.h"
#include "draw/AttributedString.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/Strings.h"
#include "inspectors.subproj/controls/ZDShapeWindowButton.h"
#include "inspectors.subproj/object/ZDIShape.h"
#include "kit/Event.h"
#include "kit/Popover.h"

namespace {
using Shapes = std::vector<std::shared_ptr<const Shape>>;

// Empty means not built yet. Once built it holds four lists in the order of titles(), and a shape
// added for one document is seen by all matrices.
std::vector<Shapes>& table() {
    static std::vector<Shapes> t;
    return t;
}

// Tries the cheap pointer test before isEqualToShape. A null on either side gives false, so locate
// finds nothing for a null shape.
bool same(const std::shared_ptr<const Shape>& a, const std::shared_ptr<const Shape>& b) {
    return a && b && (a == b || a->isEqualToShape(*b));
}

bool isBezier(const Shape& s) { return dynamic_cast<const BezierShape*>(&s) != nullptr; }

const draw::Color& gridColor() {
    static const draw::Color c = draw::Color::calibratedRGB(182 / 255.0, 184 / 255.0, 189 / 255.0, 0.5);
    return c;
}

// The one graphic every cell of every matrix is drawn with.
ShapedGraphic& scratchGraphic() {
    // Made once and kept for the life of the process. From cell to cell drawRect changes just the
    // shape and whether the fill draws; the other styles stay as set here.
    static std::shared_ptr<ShapedGraphic> g = [] {
        auto s = std::make_shared<ShapedGraphic>();
        s->disallowNotifications();
        s->setFillStyle(FillStyleElement::fillWithColor(draw::Color::whiteColor()), nullptr);
        s->setShadowStyle(ShadowStyleElement::defaultShadow()
                              ->styleWithShadowVector({0, 1})
                              ->styleWithFuzziness(1)
                              ->styleWithColor(draw::Color::calibratedGray(0, 0.1)),
                          nullptr);
        s->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(1)->styleWithColor(draw::Color::calibratedGray(0.5)),
                          nullptr);
        return s;
    }();
    return *g;
}

// Encodes a code point up to 0xFFFF in one to three bytes, so that keyDown can compare a key with
// the event's text. For example 13 stays the single byte 0D, and 0xF700 becomes EF 9C 80.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) out += char(c);
    else if (c < 0x800) out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    else out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    return out;
}
}  // namespace

ZDShapeMatrix::ZDShapeMatrix(const draw::Rect& frame) : kit::View(frame) {}
ZDShapeMatrix::~ZDShapeMatrix() = default;

void ZDShapeMatrix::resetCategoriesForTesting() { table().clear(); }

const std::vector<Shapes>& ZDShapeMatrix::categories() { return table(); }

// A title's place is the index of its list in the table, and drawRect pairs the two by that index,
// so a new category needs a title here and a list in buildShapeCategories.
std::vector<std::string> ZDShapeMatrix::titles() {
    return {fnd::localizedString("Common"), fnd::localizedString("Adjustable"), fnd::localizedString("Uncommon"),
            fnd::localizedString("Custom")};
}

// Keeps the order in which shapes are first met and drops later equal ones. Null graphics,
// graphics without a shape and shapes with an inspectorPosition of -1 are passed over, and so are
// beziers, which modelBeziers collects.
Shapes ZDShapeMatrix::modelShapes(const std::vector<Graphic*>& graphics) {
    Shapes out;
    for (Graphic* g : graphics) {
        auto* s = g && g->isShapedGraphic() ? static_cast<ShapedGraphic*>(g) : nullptr;
        if (!s || !s->shape() || s->shape()->inspectorPosition() == -1.0 || isBezier(*s->shape())) continue;
        bool known = false;
        for (const auto& o : out) known = known || same(o, s->shape());
        if (!known) out.push_back(s->shape());
    }
    return out;
}

// Takes the beziers that modelShapes leaves out, dropping duplicates the same way;
// inspectorPosition plays no part here.
Shapes ZDShapeMatrix::modelBeziers(const std::vector<Graphic*>& graphics) {
    Shapes out;
    for (Graphic* g : graphics) {
        auto* s = g && g->isShapedGraphic() ? static_cast<ShapedGraphic*>(g) : nullptr;
        if (!s || !s->shape() || !isBezier(*s->shape())) continue;
        bool known = false;
        for (const auto& o : out) known = known || same(o, s->shape());
        if (!known) out.push_back(s->shape());
    }
    return out;
}

void ZDShapeMatrix::buildShapeCategories() {
    if (table().empty()) {
        table().assign(4, {});
        for (const std::string& name : Shape::allShapeNames()) {
            auto shape = Shape::shapeWithShapeName(name);
            if (!shape) continue;
            const double p = shape->inspectorPosition();
            // The model's adjustable shapes sort after the built-in ones;
            // they go to their own category whatever their place.
            const bool adjustable = dynamic_cast<const ZDAdjustableShape*>(shape.get()) != nullptr;
            // The order of these tests matters: beziers first, then adjustable shapes, and just
            // the rest by place. A place of 10.0 gives Common, 10.2 Adjustable and 10.4 Uncommon.
            if (isBezier(*shape)) table()[3].push_back(shape);
            else if (adjustable) table()[1].push_back(shape);
            else if (p <= 10.0) table()[0].push_back(shape);
            else if (p < 10.4) table()[1].push_back(shape);
            else table()[2].push_back(shape);
        }
    }
    // Without an inspector there is no document to ask, so the table keeps what it has.
    if (!inspector_) return;
    const std::vector<Graphic*> graphics = inspector_->documentGraphics();
    for (const Shapes& found : {modelShapes(graphics), modelBeziers(graphics)})
        for (const auto& s : found) {
            // The list is searched as it grows, so a second call for the same document adds
            // nothing.
            bool known = false;
            for (const auto& o : table()[3]) known = known || same(o, s);
            if (!known) table()[3].push_back(s);
        }
}

// At least one column, even in a view narrower than a cell, because other methods divide by this
// number. A width of 330 gives 5 columns and leaves 10 points over at the right.
int ZDShapeMatrix::numberOfColumns() const { return std::max(1, int(std::floor(frame().size.width / CellSize))); }

int ZDShapeMatrix::rowsForCategory(std::size_t index) const {
    if (index >= table().size()) return 0;
    const int n = int(table()[index].size());
    // Rounds up: 7 shapes in 5 columns give (7 + 4) / 5 = 2 rows.
    return (n + numberOfColumns() - 1) / numberOfColumns();
}

// Empty categories take no room, not even a header. A single category of 7 shapes in 5 columns
// needs 23 + 2 * 64 = 151.
double ZDShapeMatrix::requiredHeight() const {
    double h = 0;
    for (std::size_t i = 0; i < table().size(); ++i)
        if (!table()[i].empty()) h += HeaderHeight + CellSize * rowsForCategory(i);
    return h;
}

bool ZDShapeMatrix::locate(const std::shared_ptr<const Shape>& shape, std::size_t& list, std::size_t& index) const {
    for (std::size_t l = 0; l < table().size(); ++l)
        for (std::size_t i = 0; i < table()[l].size(); ++i)
            if (same(table()[l][i], shape)) {
                list = l;
                index = i;
                return true;
            }
    return false;
}

// The inverse of shapeForPoint. With 5 columns, index 7 of the first category is row 1, column 2,
// so its cell starts at x 128 and y 23 + 64 = 87. A null or unlisted shape gives an empty
// rectangle.
draw::Rect ZDShapeMatrix::rectForShape(const std::shared_ptr<const Shape>& shape) const {
    if (!shape) return {};
    const draw::Rect b = bounds();
    double y = b.origin.y;
    const int columns = numberOfColumns();
    for (std::size_t l = 0; l < table().size(); ++l) {
        if (table()[l].empty()) continue;
        y += HeaderHeight;
        for (std::size_t j = 0; j < table()[l].size(); ++j)
            if (same(table()[l][j], shape)) {
                const int row = int(j) / columns, column = int(j) - row * columns;
                return {b.origin.x + CellSize * column, y + CellSize * row, CellSize, CellSize};
            }
        y += CellSize * rowsForCategory(l);
    }
    return {};
}

// Gives null on a header, in an unused cell at the end of a last row, and below the last category.
// With 5 columns the point (130, 90) falls in row 1, column 2 of the first category, which is
// index 7.
std::shared_ptr<const Shape> ZDShapeMatrix::shapeForPoint(draw::Point p) const {
    const draw::Rect b = bounds();
    if (!draw::pointInRect(p, b)) return nullptr;
    double y = b.origin.y;
    const int columns = numberOfColumns();
    for (std::size_t l = 0; l < table().size(); ++l) {
        if (table()[l].empty()) continue;
        const double top = y + HeaderHeight;
        if (p.y < top) return nullptr;
        const double bottom = top + CellSize * rowsForCategory(l);
        if (p.y < bottom) {
            const int row = int(std::floor((p.y - top) / CellSize));
            const int column = int(std::floor((p.x - b.origin.x) / CellSize));
            // Without this test a point in the strip right of the last column would count as the
            // first cell of the next row.
            if (column >= columns) return nullptr;
            const std::size_t index = std::size_t(columns * row + column);
            return index < table()[l].size() ? table()[l][index] : nullptr;
        }
        y = bottom;
    }
    return nullptr;
}

void ZDShapeMatrix::setSelectedShape(const std::shared_ptr<const Shape>& shape) {
    setNeedsDisplay(true);
    std::size_t l = 0, i = 0;
    if (shape && locate(shape, l, i)) {
        // Keeps the table's own pointer rather than the caller's equal shape, because drawRect
        // finds the selected cell by comparing pointers.
        selected_ = table()[l][i];
        const draw::Rect r = rectForShape(selected_);
        if (r.size.width > 0 && r.size.height > 0) scrollRectToVisible(r);
    } else {
        selected_ = nullptr;
    }
}

// ---- drawing

void ZDShapeMatrix::drawRect(const draw::Rect& dirty, draw::Context& c) {
    const draw::Rect b = bounds();
    double y = b.origin.y;
    const int columns = numberOfColumns();
    const std::vector<std::string> names = titles();
    for (std::size_t l = 0; l < table().size(); ++l) {
        const Shapes& list = table()[l];
        if (list.empty()) continue;
        // The header: a light band between two grid lines, the title in bold grey.
        const draw::Rect header{b.origin.x, y, b.size.width, HeaderHeight};
        c.fillRect(header, draw::Color::calibratedGray(1, 0.3));
        c.fillRect({header.origin.x, y, header.size.width, 1}, gridColor());
        c.fillRect({header.origin.x, y + 22, header.size.width, 1}, gridColor());
        draw::TextAttributes attrs = draw::AttributedString::defaultAttributes();
        attrs.font = draw::Font::boldSystemFont(16);
        attrs.foregroundColor = draw::Color::calibratedGray(0.3);
        draw::TextLayout layout(draw::AttributedString(names[l], attrs), header.size.width - 20);
        c.drawTextLayout(layout, {header.origin.x + 10, y + 3});
        y += HeaderHeight;
        double x = b.origin.x;
        bool firstRow = true;
        int column = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // One point larger than the step between cells, so that neighbours share the grid line
            // between them.
            const draw::Rect cell{x, y, CellSize + 1, CellSize + 1};
            if (draw::intersectsRect(cell, dirty)) {
                if (list[i] == selected_) {
                    draw::Rect fill = cell;
                    // Below the first row the highlight starts one point lower, to leave the
                    // bottom line of the row above uncovered.
                    if (!firstRow) {
                        fill.origin.y += 1;
                        fill.size.height -= 1;
                    }
                    c.fillRect(fill, draw::Color::selectedTextBackgroundColor());
                }
                // Left, bottom and right lines only; the top one comes from the row above or from
                // the header.
                c.fillRect({x, y, 1, CellSize + 1}, gridColor());
                c.fillRect({x, y + CellSize, CellSize + 1, 1}, gridColor());
                c.fillRect({x + CellSize, y, 1, CellSize + 1}, gridColor());
                ShapedGraphic& g = scratchGraphic();
                const draw::Rect inner{x + ShapeInset, y + ShapeInset, CellSize - 2 * ShapeInset, CellSize - 2 * ShapeInset};
                std::shared_ptr<const Shape> shape = list[i];
                // Adjustable arrows are drawn from a variant with a set arrow width, 10 / 38 or
                // about 0.26 of the inner width, and the table's entry stays as it is.
                if (auto* arrow = dynamic_cast<const ZDAdjustableArrowShape*>(shape.get()))
                    shape = arrow->shapeWithArrowWidth(10 / inner.size.width, 0.5);
                g.setShape(shape, inner, nullptr);
                auto fill = g.fillStyle();
                bool open = false;
                // One open subpath is enough to turn the fill off. The flag is set for each shape,
                // closed ones too, since the shared graphic still carries the value of the
                // previous cell.
                if (auto* bezier = dynamic_cast<const BezierShape*>(shape.get()))
                    for (bool closedOne : bezier->closedSubpaths()) open = open || !closedOne;
                if (fill) g.setFillStyle(fill->styleWithDraws(!open), nullptr);
                g.drawWithViewSettings(c, ZDDrawingViewProperties{});
            }
            // Moves on only if another shape follows, so y still stands at the last row when the
            // loop ends and the step below finishes it. Exactly 5 shapes in 5 columns thus leave
            // no empty row. It sits outside the dirty test because cells that aren't drawn still
            // take their place.
            if (i + 1 < list.size()) {
                if (++column == columns) {
                    x = b.origin.x;
                    y += CellSize;
                    firstRow = false;
                    column = 0;
                } else {
                    x += CellSize;
                }
            }
        }
        y += CellSize;
    }
}

// ---- choosing

void ZDShapeMatrix::choose() {
    if (inspector_) inspector_->setShapeAction(this);
}

void ZDShapeMatrix::close() {
    // Set even without a button or popover, so closed() tells that closing was asked for.
    closed_ = true;
    if (button_ && button_->popover()) button_->popover()->performClose(nullptr);
}

void ZDShapeMatrix::clickAtPoint(draw::Point p, int clickCount) {
    const auto old = selected_;
    // Scrolls a square of 128 points around the point into view, then tests again below, since
    // only a visible point may change the selection.
    if (!draw::pointInRect(p, visibleRect())) {
        scrollRectToVisible({p.x - CellSize, p.y - CellSize, 2 * CellSize, 2 * CellSize});
    }
    if (draw::pointInRect(p, visibleRect())) {
        auto hit = shapeForPoint(p);
        // A click on a header or an unused cell keeps the old selection.
        selected_ = hit ? hit : old;
    }
    if (selected_ != old) {
        setNeedsDisplayInRect(rectForShape(selected_));
        setNeedsDisplayInRect(rectForShape(old));
    }
    // Sent even when the selection hasn't changed, so a click on the selected shape hands it over
    // again.
    choose();
    if (clickCount == 2) close();
}

void ZDShapeMatrix::mouseDown(const kit::Event& e) {
    clickAtPoint(convertPointFromView(e.locationInWindow, nullptr), e.clickCount);
}

void ZDShapeMatrix::keyDown(const kit::Event& e) {
    if (e.characters.empty()) return;
    const std::string& ch = e.characters;
    // True when the text starts with the given character; what follows it is ignored.
    auto is = [&](char32_t c) { return ch.rfind(utf8(c), 0) == 0; };
    if (is(3) || is(13) || is(27)) {
        close();
        return;
    }
    const draw::Rect r = rectForShape(selected_);
    std::shared_ptr<const Shape> next;
    if (is(kit::FunctionKey::UpArrow)) {
        std::size_t l = 0, i = 0;
        if (!selected_ || !locate(selected_, l, i)) return;
        // From a category's first row the selection stays (the header is above).
        if (int(i) < numberOfColumns()) return;
        // Aims one point inside the top left corner of the cell above. From a cell at y 87 that is
        // 87 - 64 + 1 = 24, just under a header that ends at 23.
        next = shapeForPoint({r.origin.x + 1, r.origin.y - r.size.height + 1});
    } else if (is(kit::FunctionKey::DownArrow)) {
        // With nothing selected, Down starts at the first listed shape, while the other arrows do
        // nothing.
        if (!selected_) {
            for (const Shapes& list : table())
                if (!list.empty()) {
                    next = list.front();
                    break;
                }
        } else {
            const draw::Point below{r.origin.x + 1, r.origin.y + r.size.height + 1};
            next = shapeForPoint(below);
            // A miss may mean that the point fell on the next category's header, so it is tried
            // again one header lower. Over an unused cell of the last row the second try misses
            // too, and the selection stays.
            if (!next && draw::pointInRect(below, bounds())) next = shapeForPoint({below.x, below.y + HeaderHeight});
        }
    } else if (is(kit::FunctionKey::LeftArrow) || is(kit::FunctionKey::RightArrow)) {
        const bool right = is(kit::FunctionKey::RightArrow);
        std::size_t l = 0, i = 0;
        if (!selected_ || !locate(selected_, l, i)) return;
        // Left and Right follow the order of the list, so they run on from one row to the next
        // and, at the end of a category, into the nearest one that isn't empty.
        if (!right && i > 0) {
            next = table()[l][i - 1];
        } else if (right && i + 1 < table()[l].size()) {
            next = table()[l][i + 1];
        } else if (!right) {
            // Testing before the decrement lets the unsigned index visit l - 1 down to 0 without
            // wrapping; for l = 0 the loop doesn't run.
            for (std::size_t k = l; k-- > 0;)
                if (!table()[k].empty()) {
                    next = table()[k].back();
                    break;
                }
        } else {
            for (std::size_t k = l + 1; k < table().size(); ++k)
                if (!table()[k].empty()) {
                    next = table()[k].front();
                    break;
                }
        }
    } else {
        return;
    }
    // At either end of the table there is no next shape, and no action is sent.
    if (!next) return;
    setSelectedShape(next);
    choose();
}
