/*
 * Shows a grid of cells, each picturing one bin of graphics with a count of how many are selected,
 * and turns clicks, keys and drags on the cells into work on the graphics themselves. The matrix
 * owns the cells in one row-by-row array and finds a cell from a mouse point; the cell then passes
 * the change to the selections of the canvases its graphics lie on. A cell's on/off state and its
 * bin's selection count are kept separately, and both decide the highlight. Pictures are drawn
 * while painting and cached until the sample graphic or the pixel scale changes. Dragging out
 * offers a bin's sample graphic, while dropping in applies a style to the bin's members.
 */
#include "sidebar/selection/GraphicMatrix.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDToolModes.h"
#include "draw/AttributedString.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/Image.h"
#include "draw/TextLayout.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDStyleTool.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/PaletteColors.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "sidebar/selection/ZDSelectionSlabHelper.h"

namespace {

// Device pixels per point for cached pictures: the window's factor rounded
// up to a whole one (1, 2 or 3).
double pictureScale(const kit::View* view) {
    // The tiny subtraction keeps a factor that is a whole number but for rounding noise from being
    // pushed up to the next one. A factor of 1.25 gives 2, 2.0 stays 2, and 4 is held at 3; a view
    // without a window counts as 1.
    const double f = view && view->window() ? view->window()->backingScaleFactor() : 1.0;
    return std::clamp(std::ceil(f - 1e-9), 1.0, 3.0);
}

bool isShapeGraphic(const Graphic* g) { return dynamic_cast<const ShapedGraphic*>(g) != nullptr; }
bool isLineGraphic(const Graphic* g) { return dynamic_cast<const LineGraphic*>(g) != nullptr; }

}  // namespace

// ---- GraphicCell ----------------------------------------------------------------------

GraphicCell::GraphicCell(GraphicMatrix* controlView) : controlView_(controlView) {}
GraphicCell::~GraphicCell() = default;

// A new bin's sample may happen to have the same change count as the old one, so the remembered
// count is set to -1 to make needNewCache ask for a new picture. The on/off state is left as it
// was; resetState derives it from the bin.
void GraphicCell::setBin(const std::shared_ptr<ZDSelectionSlabBin>& bin) {
    bin_ = bin;
    cacheDrawingCount_ = -1;
}

std::uint64_t GraphicCell::selectedCount() const {
    auto b = bin();
    return b ? b->selectionCount() : 0;
}

// The cell is on when the whole bin is selected. With 3 of 5 graphics selected the state is 0,
// though backgroundColor still highlights the cell because the count is not zero.
void GraphicCell::resetState() {
    auto b = bin();
    state_ = b && b->sampleGraphic() && b->selectionCount() == b->count() ? 1 : 0;
}

ZDDocumentWindow* GraphicCell::documentWindow() const {
    return controlView_ ? controlView_->documentWindow() : nullptr;
}

// Finds the selection that holds a graphic. Graphics of a shared layer belong to a master model,
// but they are selected on the canvas being shown, so the current canvas's selection stands in for
// the master's. The result can be null, and callers must test it.
std::shared_ptr<ZDSelection> GraphicCell::selectionForGraphic(const Graphic& graphic) const {
    DravelViewModel* vm = controlView_ ? controlView_->viewModel() : nullptr;
    ZDModel* model = graphic.model();
    if (!vm || !model) return nullptr;
    if (model->isMasterModel()) {
        ZDDocumentWindow* wc = documentWindow();
        ZDModel* current = wc ? wc->currentModel() : nullptr;
        if (!current) {
            fnd::recordBacktrace("GraphicCell: a graphic of a shared layer in a window without a current canvas");
            return nullptr;
        }
        return vm->selectionForModel(current);
    }
    return vm->selectionForModel(model);
}

// Selects or deselects all graphics of the bin and then records the state. Any nonzero argument
// counts as 1.
void GraphicCell::setState(int s) {
    s = s ? 1 : 0;
    auto b = bin();
    if (!b) {
        // A cell past the last bin never goes on (nor becomes a Shift anchor).
        state_ = 0;
        return;
    }
    // Nothing to do when the state already matches, with one exception: a partly selected bin (2
    // of 5, state 0) that is asked to go off still has graphics to deselect, so it must pass this
    // test.
    if (s == state_ && (s == 1 || b->selectionCount() == 0)) {
        state_ = s;
        return;
    }
    ZDDocumentWindow* wc = documentWindow();
    if (wc && wc->modeController()) wc->modeController()->switchToSelectionMode();
    DravelViewModel* vm = controlView_ ? controlView_->viewModel() : nullptr;
    const auto members = b->graphics();  // selecting may rebuild the bins
    // With a single canvas all members share one selection, so they go to it in one call inside
    // one selection change. The first canvas serves when the window names no current one.
    if (vm && vm->portfolio() && vm->portfolio()->models().size() == 1) {
        ZDModel* current = wc ? wc->currentModel() : nullptr;
        if (!current) current = vm->portfolio()->models().front().get();
        auto sel = vm->selectionForModel(current);
        sel->beginSelectionChange();
        if (s)
            sel->selectGraphics(members);
        else
            sel->deselectGraphics(members);
        sel->endSelectionChange();
    } else if (vm) {
        // With several canvases the members of one bin may belong to different selections. Each
        // selection is noted at its first graphic, so its change is opened once and closed after
        // the last member, not once per graphic.
        std::vector<std::shared_ptr<ZDSelection>> touched;
        for (auto& g : members) {
            auto sel = selectionForGraphic(*g);
            if (!sel) continue;
            if (std::find(touched.begin(), touched.end(), sel) == touched.end()) {
                touched.push_back(sel);
                if (!sel->doingSelectionChange()) sel->beginSelectionChange();
            }
            if (s)
                sel->selectGraphic(g);
            else
                sel->deselectGraphic(g.get());
        }
        // The count is set on the bin here, before the selection changes are closed; the branch
        // for a single canvas does not write it itself.
        b->setSelectionCount(s ? b->count() : 0);
        for (auto& sel : touched)
            if (sel->doingSelectionChange()) sel->endSelectionChange();
    }
    state_ = s;
}

// Deletes those members that are selected and leaves the rest of the bin alone. A read-only
// portfolio or view model stops it before anything is touched.
void GraphicCell::deleteSelectedGraphics() {
    auto b = bin();
    if (!b || b->selectionCount() == 0) return;
    Graphic* sample = b->sampleGraphic();
    ZDModel* model = sample ? sample->model() : nullptr;
    if (!model || (model->portfolio() && model->portfolio()->readOnly())) return;
    DravelViewModel* vm = controlView_ ? controlView_->viewModel() : nullptr;
    if (vm && vm->isReadOnly()) return;
    // A copy of the list, so that the loop does not depend on the bin's own list while graphics
    // are being deleted.
    const auto members = b->graphics();
    for (auto& g : members) {
        auto sel = selectionForGraphic(*g);
        ZDModel* m = g->model();
        // Each graphic is deleted through the undo manager of its own model, since the members
        // need not share a canvas.
        if (sel && m && sel->graphicIsSelected(g.get())) g->deleteGraphicWithUndoManager(m->undoManager());
    }
}

// The lowest 20 points of the cell are kept for the count label, and the rest is inset by 2. A
// cell of 60 by 80 at the origin gives a well at (2, 2) of 56 by 56. Drops are tested against this
// same rectangle, so changing it also moves the drop area.
draw::Rect GraphicCell::imageWellFrameForCellFrame(const draw::Rect& f) {
    return draw::insetRect({f.origin.x, f.origin.y, f.size.width, f.size.height - 20}, 2, 2);
}

// Four points further in than the well: the 60 by 80 cell has its picture at (6, 6), 52 by 52.
draw::Rect GraphicCell::pictureFrameForCellFrame(const draw::Rect& f) {
    return draw::insetRect(imageWellFrameForCellFrame(f), 4, 4);
}

// Writes selected/all, and breaks it after the slash once it reaches six characters. "10/12" has
// five and stays on one line; "10/120" has six, becomes two lines and reports small so that the
// caller takes the smaller font.
std::string GraphicCell::badgeText(bool* small) const {
    auto b = bin();
    const unsigned long selected = b ? static_cast<unsigned long>(b->selectionCount()) : 0;
    const unsigned long all = b ? static_cast<unsigned long>(b->count()) : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%lu/%lu", selected, all);
    const bool twoLines = std::string(text).size() >= 6;
    if (small) *small = twoLines;
    if (twoLines) std::snprintf(text, sizeof text, "%lu/\n%lu", selected, all);
    return text;
}

// Runs from lower left to upper right in a space twice the picture's size, because drawLineInRect
// scales by one half. For a 52 by 52 picture the ends are (6, 98) and (98, 6). Line type 0 puts
// the middle point at (52, 52), on the straight line between them; other types move it to (26,
// 52), which makes a bend.
std::vector<draw::Point> GraphicCell::linePicturePoints(draw::Size size, int lineType) {
    const double w = size.width * 2, h = size.height * 2;  // the half-scale space
    const double f = lineType == 0 ? 0.5 : 0.25;
    return {{6, h - 6}, {f * w, h / 2}, {w - 6, 6}};
}

// Fits the longer side of the bounds into the inset picture and never enlarges. Bounds of 200 by
// 100 in a 52 by 52 picture have 40 points to fill, so the scale is 0.2; bounds of 30 by 20 stay
// at 1.
double GraphicCell::groupPictureScale(const draw::Rect& b, const draw::Rect& r) {
    const draw::Rect inset = draw::insetRect(r, 6, 6);
    if (b.size.width > b.size.height)
        return inset.size.width > b.size.width ? 1.0 : inset.size.width / b.size.width;
    // Empty bounds arrive here with height 0, and returning 1 avoids dividing by it.
    if (!(b.size.height > 0)) return 1.0;
    return inset.size.height > b.size.height ? 1.0 : inset.size.height / b.size.height;
}

// A new picture is due when there is none yet, when the sample's change count has moved, or when
// the window's pixel scale differs from the one drawn with. A change of cell size alone does not
// bring a redraw. A count of -1 stands for no sample.
bool GraphicCell::needNewCache() const {
    if (!graphicImage_) return true;
    auto b = bin();
    Graphic* sample = b ? b->sampleGraphic() : nullptr;
    const long long count = sample ? static_cast<long long>(sample->drawingChangeCount()) : -1;
    return cacheDrawingCount_ != count || imageScale_ != pictureScale(controlView_);
}

void GraphicCell::drawShapeInRect(draw::Context& context, const draw::Rect& r) {
    auto b = bin();
    auto* sample = b ? dynamic_cast<ShapedGraphic*>(b->sampleGraphic()) : nullptr;
    if (!sample) return;
    const draw::Rect inset = draw::insetRect(r, 6, 6);
    if (!protoShape_) {
        protoShape_ = ShapedGraphic::graphicWithShapeName("Rectangle", inset);
        protoShape_->disallowNotifications();
    }
    protoShape_->setBounds(inset, nullptr);
    // Fill, stroke, shadow, shape and text position; the image separately.
    StyleDictionary all, some;
    sample->addStylesToDictionary(all);
    for (const char* name : {FillElementName, StrokeElementName, ShadowElementName, TextPositionElementName})
        if (auto it = all.find(name); it != all.end()) some[it->first] = it->second;
    protoShape_->applyStyle(some, nullptr);
    if (sample->shape()) protoShape_->setShape(sample->shape(), inset, nullptr);
    protoShape_->setImageFill(sample->imageFill(), nullptr);
    ZDDrawingViewProperties properties;
    protoShape_->drawWithViewSettings(context, properties);

    // The sample's text is shown as the letters "Aa" in its font and colour; a sample without text
    // ends here.
    TextArea* text = sample->textArea();
    if (!text || text->isEmpty()) return;
    draw::TextAttributes a = draw::AttributedString::defaultAttributes();
    if (auto font = sample->fontStyle()) {
        a.font = font->font().withSize(letterSize(font->font().pointSize()));
        a.foregroundColor = font->textColor();
    } else {
        a.font = draw::Font::userFont(12);
    }
    context.saveGState();
    auto fill = protoShape_->fillStyle();
    auto stroke = protoShape_->strokeStyle();
    auto shadow = protoShape_->shadowStyle();
    // When neither fill nor stroke draws, the shape casts no shadow that could be seen, so the
    // shadow is given to the letters instead. The vertical offset changes sign on its way into the
    // context.
    if (!(fill && fill->draws()) && !(stroke && stroke->draws()) && shadow && shadow->draws()) {
        draw::Shadow sh;
        sh.offset = {shadow->shadowVector().x, -shadow->shadowVector().y};
        sh.blurRadius = shadow->fuzziness();
        sh.color = shadow->color();
        context.setShadow(sh);
    }
    draw::TextLayout layout(draw::AttributedString("Aa", a));
    const draw::Rect used = layout.usedRect();
    // Centres the letters by their measured size, with the middle 2 points off the picture's own.
    // Restoring the state afterwards keeps the text shadow from reaching later drawing.
    context.drawTextLayout(layout, {inset.midX() - used.size.width / 2, inset.midY() + 2 - used.size.height / 2});
    context.restoreGState();
}

void GraphicCell::drawLineInRect(draw::Context& context, const draw::Rect& r) {
    auto b = bin();
    auto* sample = b ? dynamic_cast<LineGraphic*>(b->sampleGraphic()) : nullptr;
    if (!sample) return;
    context.saveGState();
    context.translate(r.origin.x, r.origin.y);
    context.scale(0.5, 0.5);
    if (!protoLine_) {
        protoLine_ = std::make_shared<LineGraphic>();
        protoLine_->disallowNotifications();
    }
    protoLine_->setPoints(linePicturePoints(r.size, sample->lineType()), nullptr);
    protoLine_->setLineType(1, nullptr);
    StyleDictionary all, some;
    sample->addStylesToDictionary(all);
    for (const char* name : {StrokeElementName, ShadowElementName})
        if (auto it = all.find(name); it != all.end()) some[it->first] = it->second;
    protoLine_->applyStyle(some, nullptr);
    ZDDrawingViewProperties properties;
    protoLine_->drawWithViewSettings(context, properties);
    context.restoreGState();
}

void GraphicCell::drawGroupInRect(draw::Context& context, const draw::Rect& r) {
    auto b = bin();
    Graphic* sample = b ? b->sampleGraphic() : nullptr;
    const draw::Rect bounds = sample ? sample->geometricBounds() : draw::Rect{};
    const draw::Rect inset = draw::insetRect(r, 6, 6);
    const double s = groupPictureScale(bounds, r);
    if (!sample) return;
    context.saveGState();
    // Read these transforms from the last to the first: the bounds' corner moves to zero, the
    // result is scaled, then placed in the inset picture. With bounds starting at (300, 200),
    // scale 0.2 and an inset at (6, 6), the point (400, 250) becomes (100, 50), then (20, 10),
    // then (26, 16).
    context.translate(inset.origin.x, inset.origin.y);
    context.scale(s, s);
    context.translate(-bounds.origin.x, -bounds.origin.y);
    ZDDrawingViewProperties properties;
    sample->drawWithViewSettings(context, properties);
    context.restoreGState();
}

void GraphicCell::drawCacheImage(draw::Size size, double scale) {
    auto b = bin();
    Graphic* sample = b ? b->sampleGraphic() : nullptr;
    // The image keeps its first size for the cell's life.
    if (!graphicImage_) imageSize_ = size;
    // Rounded up so that a fraction of a point is not cut off, and at least one pixel so that an
    // empty frame still gives a usable surface.
    const int pw = std::max(1, static_cast<int>(std::ceil(imageSize_.width * scale)));
    const int ph = std::max(1, static_cast<int>(std::ceil(imageSize_.height * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    {
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        draw::Context context(cr);
        const draw::Rect all{0, 0, imageSize_.width, imageSize_.height};
        context.fillRect(all, draw::Color::clearColor(), draw::CompositingOperation::Copy);
        if (isShapeGraphic(sample))
            drawShapeInRect(context, all);
        else if (isLineGraphic(sample))
            drawLineInRect(context, all);
        else
            drawGroupInRect(context, all);
        cairo_destroy(cr);
    }
    // Cairo may hold back drawing, so it must be flushed before the pixels are read into the
    // image.
    cairo_surface_flush(surface);
    // The resolution carries the scale, so the image keeps its size in points: 104 pixels at 144
    // per inch are 52 points.
    auto image = draw::Image::fromCairoSurface(surface, 72.0 * scale);
    cairo_surface_destroy(surface);
    // If the conversion fails, an earlier picture stays in use. The scale and count below are
    // stored all the same, so that picture is kept until the sample or the scale changes; with no
    // earlier picture the next paint tries again.
    if (image) graphicImage_ = *image;
    imageScale_ = scale;
    cacheDrawingCount_ = sample ? static_cast<long long>(sample->drawingChangeCount()) : -1;
    ++cacheRedraws_;
}

bool GraphicCell::hasFocus() const {
    if (!controlView_ || !controlView_->window()) return false;
    return controlView_->window()->isKeyWindow() && controlView_->isFirstResponder();
}

// Lights up for any selected member, not just for a full bin. The highlight is faded to 0.35 while
// the grid lacks the focus or its window is not the key window.
draw::Color GraphicCell::backgroundColor() const {
    if (selectedCount() != 0 || state_) {
        if (hasFocus()) return kit::paletteColor(kit::PaletteRole::Highlight);
        return kit::paletteColor(kit::PaletteRole::Highlight).withAlpha(0.35);
    }
    return draw::Color::clearColor();
}

void GraphicCell::drawInteriorWithFrame(const draw::Rect& f, draw::Context& context) {
    auto b = bin();
    if (!b || !b->sampleGraphic()) return;
    if (documentWindow()) {
        bool small = false;
        const std::string text = badgeText(&small);
        static const draw::Font normalFont = draw::Font::systemFont(11);
        static const draw::Font smallFont = normalFont.withSize(8);
        draw::TextAttributes a = draw::AttributedString::defaultAttributes();
        a.font = small ? smallFont : normalFont;
        a.foregroundColor = kit::paletteColor(hasFocus() ? kit::PaletteRole::WindowText : kit::PaletteRole::Text);
        draw::ParagraphStyle p;
        p.alignment = draw::TextAlignment::Center;
        a.paragraphStyle = p;
        const draw::Rect label{f.origin.x, f.origin.y + f.size.height - 22, f.size.width, 20};
        draw::TextLayout layout(draw::AttributedString(text, a), label.size.width);
        const double h = layout.usedRect().size.height;
        // Centres the text within the 20-point label. Text taller than the label, such as 24
        // points, would give -2, and the lower limit of 0 keeps it from starting above the label.
        context.drawTextLayout(layout, {label.origin.x, label.origin.y + std::max(0.0, (label.size.height - h) / 2)});
    }
    const draw::Rect picture = pictureFrameForCellFrame(f);
    // The picture is made on first need, during painting, so cells that are never painted cost
    // nothing.
    if (needNewCache()) drawCacheImage(picture.size, pictureScale(controlView_));
    if (!graphicImage_) return;
    context.saveGState();
    context.clip(draw::BezierPath::roundedRect(picture, 5, 5));
    context.drawImage(*graphicImage_, picture);
    context.restoreGState();
}

void GraphicCell::drawWithFrame(const draw::Rect& f, draw::Context& context) {
    auto b = bin();
    if (!b || b->isEmpty()) return;
    const draw::BezierPath path = draw::BezierPath::roundedRect(draw::insetRect(f, 3, 3), 3, 3);
    const draw::Color colour = backgroundColor();
    context.saveGState();
    context.clip(path);
    context.fill(path, colour);
    drawInteriorWithFrame(f, context);
    context.restoreGState();
    // The border on whole device pixels: half a pixel in from the frame.
    const double px = 1.0 / std::max(1.0, context.deviceScale());
    context.saveGState();
    context.setLineWidth(px);
    // Stroked after the clip is undone, as the clip would cut the line's outer half. At device
    // scale 2 the line is 0.5 wide and its path lies 3.25 in, so it covers 3 to 3.5, exactly one
    // pixel.
    context.stroke(draw::BezierPath::roundedRect(draw::insetRect(f, 3 + px / 2, 3 + px / 2), 3, 3), colour,
                   draw::LineStyleSource::Context);
    context.restoreGState();
}

// ---- GraphicMatrix ----------------------------------------------------------------------

GraphicMatrix::GraphicMatrix(const draw::Rect& frame) : kit::View(frame) {
    registerForDraggedTypes({GraphicStyleType});
}

GraphicMatrix::~GraphicMatrix() = default;

// Adds or drops cells at the end of the array, and the remaining ones keep their bin and state.
// Positions follow from the index, so a new column count moves cells: going from 3 to 4 columns,
// index 3 goes from row 1, column 0 to row 0, column 3. Pointers to dropped cells are no longer
// valid.
void GraphicMatrix::renewRows(int rows, int columns) {
    rows = std::max(0, rows);
    columns = std::max(0, columns);
    const std::size_t n = std::size_t(rows) * std::size_t(columns);
    while (cells_.size() > n) cells_.pop_back();
    while (cells_.size() < n) cells_.push_back(std::make_unique<GraphicCell>(this));
    rows_ = rows;
    columns_ = columns;
    setNeedsDisplay(true);
}

// Returns null outside the grid, which lets callers pass on the -1 of a point that hit nothing.
// With 3 columns, row 1 and column 2 give index 5.
GraphicCell* GraphicMatrix::cellAtRow(int row, int column) const {
    if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return nullptr;
    return cells_[std::size_t(row * columns_ + column)].get();
}

std::vector<GraphicCell*> GraphicMatrix::cells() const {
    std::vector<GraphicCell*> out;
    for (auto& c : cells_) out.push_back(c.get());
    return out;
}

void GraphicMatrix::setCellSize(draw::Size s) {
    cellSize_ = s;
    setNeedsDisplay(true);
}

draw::Rect GraphicMatrix::cellFrameAtRow(int row, int column) const {
    return {column * cellSize_.width, row * cellSize_.height, cellSize_.width, cellSize_.height};
}

void GraphicMatrix::sizeToCells() { setFrameSize({columns_ * cellSize_.width, rows_ * cellSize_.height}); }

// The reverse of cellAtRow: index 5 in 3 columns is row 1, column 2. An unknown cell sets both to
// -1.
bool GraphicMatrix::getRow(int& row, int& column, const GraphicCell* cell) const {
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i].get() == cell) {
            row = int(i) / std::max(1, columns_);
            column = int(i) % std::max(1, columns_);
            return true;
        }
    row = column = -1;
    return false;
}

// A point on the line between two cells belongs to the left one: with 60-point cells, x = 60 gives
// column 0 and x = 61 gives column 1. x = 0 gives -1, which is no cell. Points beyond the right
// edge count as the last column, so a drag past the edge still reaches it.
int GraphicMatrix::columnUnderPoint(draw::Point p) const {
    if (!(cellSize_.width > 0) || !std::isfinite(p.x)) return -1;
    return std::min(static_cast<int>(std::ceil(p.x / cellSize_.width)) - 1, columns_ - 1);
}

// Works as columnUnderPoint does, with a boundary going to the row above and points past the end
// counting as the last row.
int GraphicMatrix::rowUnderPoint(draw::Point p) const {
    if (!(cellSize_.height > 0) || !std::isfinite(p.y)) return -1;
    return std::min(static_cast<int>(std::ceil(p.y / cellSize_.height)) - 1, rows_ - 1);
}

GraphicCell* GraphicMatrix::cellUnder(draw::Point p, int* row, int* column) const {
    const int r = rowUnderPoint(p), c = columnUnderPoint(p);
    if (row) *row = r;
    if (column) *column = c;
    return cellAtRow(r, c);
}

void GraphicMatrix::setState(int state, int row, int column) {
    if (GraphicCell* cell = cellAtRow(row, column)) cell->setState(state);
    setNeedsDisplay(true);
}

// The first cell that is on, in reading order; mouseDown uses it as the anchor of a Shift click.
GraphicCell* GraphicMatrix::selectedCell() const {
    for (auto& c : cells_)
        if (c->state()) return c.get();
    return nullptr;
}

// Clears the cells' states and nothing else; the graphics stay selected unless deselectAllGraphics
// is called.
void GraphicMatrix::deselectAllCells() {
    for (auto& c : cells_) c->resetZeroState();
    setNeedsDisplay(true);
}

void GraphicMatrix::deselectAllGraphics() {
    if (DravelViewModel* vm = viewModel()) vm->deselectAllGraphics();
    deselectAllCells();
}

void GraphicMatrix::setAllBinCountsToZero() {
    for (auto& c : cells_)
        if (auto b = c->bin()) b->setSelectionCount(0);
}

// Null while the view is outside a window, even if the pointer is set, so code that goes through
// here or viewModel does nothing then.
ZDDocumentWindow* GraphicMatrix::documentWindow() const { return window() ? documentWindow_ : nullptr; }

DravelViewModel* GraphicMatrix::viewModel() const {
    ZDDocumentWindow* wc = documentWindow();
    return wc ? wc->viewModel() : nullptr;
}

std::vector<ZDModel*> GraphicMatrix::models() const {
    return selectionInspector_ ? selectionInspector_->modelsForSelectionMatrix() : std::vector<ZDModel*>{};
}

// The flag is up just for the length of this call, which marks the focus change as one the grid
// asked for itself.
void GraphicMatrix::forceFirstResponder() {
    if (!window()) return;
    okayToAcceptFirstResponder_ = true;
    window()->makeFirstResponder(this);
    okayToAcceptFirstResponder_ = false;
}

bool GraphicMatrix::becomeFirstResponder() {
    if (documentWindow_) documentWindow_->setLastKeyView(this);
    setNeedsDisplay(true);
    return true;
}

bool GraphicMatrix::resignFirstResponder() {
    setNeedsDisplay(true);
    return true;
}

bool GraphicMatrix::isFirstResponder() const { return window() && window()->firstResponder() == this; }

void GraphicMatrix::mouseDown(const kit::Event& e) {
    if (ZDDocumentWindow* wc = documentWindow()) {
        wc->resetLastKeyView();
        // The window controller forces the outline and the canvas view; the
        // grid, when it was the last key view, takes the focus back itself.
        if (wc->lastKeyView() == this && !isFirstResponder()) forceFirstResponder();
    }
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    int r0 = -1, c0 = -1;
    GraphicCell* clicked = cellUnder(p, &r0, &c0);
    // The anchor must be read before anything is deselected, because that would clear the state it
    // is found by.
    GraphicCell* anchor = selectedCell();
    const bool shift = e.has(kit::EventModifierFlags::Shift);
    const bool option = e.has(kit::EventModifierFlags::Option);
    const bool command = e.has(kit::EventModifierFlags::Command);

    // Without the focus, a plain click on a lit cell just takes the focus and keeps the selection.
    // With a modifier key, or on a double click elsewhere, the grid takes the focus and the click
    // goes on to do its usual work.
    if (!isFirstResponder()) {
        if (clicked && clicked->state()) {
            forceFirstResponder();
            if (!shift && !option && !command) return;
        } else if (e.clickCount >= 2) {
            forceFirstResponder();
        }
    }

    if (shift && anchor) {
        if (!clicked) return;
        int ar = 0, ac = 0;
        getRow(ar, ac, anchor);
        // Shift fills in reading order, not as a block: with 4 columns, an anchor at index 3 and a
        // click at index 8 turn on cells 3 to 8 across three rows. The step is -1 when the clicked
        // cell comes first. Nothing is deselected.
        const int i = ar * columns_ + ac, j = r0 * columns_ + c0;
        const int step = j > i ? 1 : -1;
        for (int k = i; k != j; k += step) cells_[std::size_t(k)]->setState(1);
        clicked->setState(1);
        setNeedsDisplay(true);
        if (selectionInspector_) selectionInspector_->switchModelsIfNeeded();
        return;
    }
    // Option makes the clicked bin the sole selection and starts dragging its sample out at once.
    if (option) {
        if (!clicked) return;
        deselectAllGraphics();
        clicked->setState(1);
        setNeedsDisplay(true);
        dragFromEvent(e);
        return;
    }
    if (command) {
        if (!clicked) return;
        // Command toggles one cell and leaves the others. A partly selected bin has state 0, so
        // the first such click completes it and the next one clears it.
        clicked->setState(clicked->state() ? 0 : 1);
        setNeedsDisplay(true);
        if (selectionInspector_) selectionInspector_->switchModelsIfNeeded();
        return;
    }

    // Plain click; dragging selects the block of cells between the pressed
    // one and the one under the mouse.
    deselectAllGraphics();
    deselectAllCells();
    // backgroundColor also looks at the bins' counts, so a count left over from before would keep
    // a cell highlighted.
    setAllBinCountsToZero();
    if (clicked) clicked->setState(1);
    setNeedsDisplay(true);
    int lastRow = r0, lastColumn = c0;
    kit::Event event = e;
    kit::Application& app = kit::Application::shared();
    // Runs its own event loop until the button is released. The first pass handles the press
    // itself, whose cell is already selected, so it changes nothing.
    while (event.type != kit::EventType::LeftMouseUp) {
        const draw::Point q = convertPointFromView(event.locationInWindow, nullptr);
        const int r = rowUnderPoint(q), c = columnUnderPoint(q);
        // The block is rebuilt from nothing each time the mouse reaches another cell, which lets
        // it shrink as well as grow. A press that hit no cell selects nothing however far it is
        // dragged.
        if ((r != lastRow || c != lastColumn) && clicked) {
            deselectAllGraphics();
            for (int rr = std::min(r0, r); rr <= std::max(r0, r); ++rr)
                for (int cc = std::min(c0, c); cc <= std::max(c0, c); ++cc)
                    if (GraphicCell* cell = cellAtRow(rr, cc)) cell->setState(1);
            lastRow = r;
            lastColumn = c;
        }
        // Scrolling starts as soon as a 10-point square around the mouse leaves the visible part,
        // a little before the mouse itself does.
        const draw::Rect around{q.x - 5, q.y - 5, 10, 10};
        if (!draw::containsRect(visibleRect(), around)) scrollRectToVisible(around);
        setNeedsDisplay(true);
        auto next =
            app.nextEventMatchingMask(kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp, std::nullopt);
        if (!next) break;
        event = *next;
    }
    // Called once after the drag has ended, not for every cell it crosses.
    if (selectionInspector_) selectionInspector_->switchModelsIfNeeded();
}

void GraphicMatrix::keyDown(const kit::Event& e) {
    const char32_t c = e.firstCharacterIgnoringModifiers();
    if (c == 0x7F || c == 0x08 || c == kit::FunctionKey::Delete) {
        // Every bin deletes its selected members; the document's undo
        // manager groups them as one step of this key press.
        for (auto& cell : cells_) cell->deleteSelectedGraphics();
        return;
    }
    kit::View::keyDown(e);
}

void GraphicMatrix::drawRect(const draw::Rect& dirty, draw::Context& context) {
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            const draw::Rect f = cellFrameAtRow(r, c);
            // Cells outside the dirty area are skipped, which also puts off drawing their cached
            // pictures.
            if (draw::intersectionRect(f, dirty).isEmpty()) continue;
            cellAtRow(r, c)->drawWithFrame(f, context);
        }
}

// ---- dragging out -----------------------------------------------------------------------

kit::DragOperation GraphicMatrix::sourceOperationMaskForDraggingContext(kit::DraggingSession&, kit::DraggingContext) {
    return kit::DragOperationCopy;
}

// Returns false when there is no cell, an empty bin or no data to offer, and true once a drag has
// been attempted.
bool GraphicMatrix::dragFromEvent(const kit::Event& e) {
    int r = -1, c = -1;
    GraphicCell* cell = cellUnder(convertPointFromView(e.locationInWindow, nullptr), &r, &c);
    auto b = cell ? cell->bin() : nullptr;
    if (!b || b->isEmpty()) return false;
    std::shared_ptr<Graphic> sample = b->sharedSampleGraphic();
    // The dragged content is the sample alone: its property list under the
    // graphics type and the live-link data, as a copy writes them, and PDF,
    // PNG and TIFF pictures of it for other programs (rendered from that list).
    kit::DraggingItem item;
    item.pasteboardData = PasteboardHelper::pasteboardHelper()->dragDataForGraphics(
        {sample}, sample->model(), std::nullopt, {kit::PasteboardTypePDF, kit::PasteboardTypePNG, kit::PasteboardTypeTIFF},
        GraphicViewPasteboard::lazyImageOwner());
    if (item.pasteboardData.empty()) return false;
    item.draggingFrame = cellFrameAtRow(r, c);
    item.image = cell->cachedImage();
    auto session = kit::beginDraggingSession(*this, {std::move(item)}, e, this);
    if (session) session->setAnimatesToStartingPositionsOnCancelOrFail(true);
    return true;
}

// ---- dropping a style ---------------------------------------------------------------------

namespace {
// Locked graphics refuse. Solids and lines accept, and so does a group whose class name is
// TableGroup; other groups do not.
bool takesDroppedStyle(const Graphic& g) {
    if (g.isLocked()) return false;
    return dynamic_cast<const SolidGraphic*>(&g) || dynamic_cast<const LineGraphic*>(&g) ||
           std::string_view(g.className()) == "TableGroup";
}
}  // namespace

kit::DragOperation GraphicMatrix::dragOperationForDraggingInfo(kit::DraggingInfo& info) {
    kit::Pasteboard* pb = info.draggingPasteboard();
    if (!pb || pb->availableTypeFromArray({GraphicStyleType}).empty()) return kit::DragOperationNone;
    const draw::Point p = convertPointFromView(info.draggingLocation(), nullptr);
    int r = -1, c = -1;
    GraphicCell* cell = cellUnder(p, &r, &c);
    // The mouse must be over the picture well; the label strip and the cell's margin refuse the
    // drop.
    if (!cell || !draw::pointInRect(p, GraphicCell::imageWellFrameForCellFrame(cellFrameAtRow(r, c))))
        return kit::DragOperationNone;
    auto b = cell->bin();
    if (!b) return kit::DragOperationNone;
    const auto& members = b->graphics();
    // One member that can take a style is enough to accept the drop for the whole bin.
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (takesDroppedStyle(**it)) return kit::DragOperationCopy;
    return kit::DragOperationNone;
}

void GraphicMatrix::concludeDragOperation(kit::DraggingInfo* info) {
    if (!info || !info->draggingPasteboard()) return;
    // Data that is no style property list is logged by the reader and changes nothing.
    const std::optional<fnd::Value> plist = ZDReadStylePropertyList(*info->draggingPasteboard());
    if (!plist || !plist->isDictionary()) return;
    const StyleDictionary style = styleDictionaryFromPropertyList(*plist);
    if (style.empty()) return;
    const draw::Point p = convertPointFromView(info->draggingLocation(), nullptr);
    int r = -1, c = -1;
    GraphicCell* cell = cellUnder(p, &r, &c);
    // The cell and well are worked out again from where the drop lands, as no result is kept from
    // dragOperationForDraggingInfo.
    if (!cell || !draw::pointInRect(p, GraphicCell::imageWellFrameForCellFrame(cellFrameAtRow(r, c)))) return;
    auto b = cell->bin();
    if (!b || b->isEmpty()) return;
    // A copy, so that changes to the bin while styles are applied do not disturb the loop or the
    // use of the first member after it.
    const auto members = b->graphics();
    ZDModel* lastModel = members.back()->model();
    ZDPortfolio* portfolio = lastModel ? lastModel->portfolio() : nullptr;
    if (portfolio && portfolio->readOnly()) return;
    if (DravelViewModel* vm = viewModel(); vm && vm->isReadOnly()) return;
    // Brackets the whole loop, so the portfolio gathers the members' changes. The loop has no
    // early return, so the matching call below is reached after every member has been visited.
    if (portfolio) portfolio->setIsAccumulatingGraphicChanges(true);
    bool changed = false;
    for (auto& g : members) {
        if (g->isLocked() || !g->model()) continue;
        // One applicable element is enough for a graphic to be given the whole style; a graphic
        // that can take none of it is passed over and does not count as a change.
        bool accepts = false;
        for (auto& [name, element] : style)
            if (g->canApplyStyle(name)) accepts = true;
        if (!accepts) continue;
        g->applyStyle(style, g->model()->undoManager());
        changed = true;
    }
    if (portfolio) portfolio->setIsAccumulatingGraphicChanges(false);
    ZDModel* firstModel = members.front()->model();
    // Set only if some graphic changed, so that a drop without effect does not name an undo step.
    if (changed && firstModel && firstModel->undoManager())
        firstModel->undoManager()->setActionName(fnd::localizedString("Set Style", "UndoStrings"));
}
