/*
 * Lays out one canvas's graphics as a grid of thumbnails, draws them and turns mouse events into
 * selection and drags. heightForWidth sets the row and column counts that cell frames, hit
 * testing, grid lines and drawing read, so it has to run before they do. A graphic's cell index is
 * its position in filteredGraphics, which is computed anew at each use. A press changes the
 * selection and arms a drag, which the first movement then starts; drawing and drag images share
 * one thumbnail cache.
 */
#include "stencils/ZDStencilWellView.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "draw/Targets.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Pasteboard.h"
#include "kit/PaletteColors.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "stencils/ZDStencilMetadataPopover.h"
#include "stencils/ZDStencilColors.h"

ZDStencilWellView::ZDStencilWellView(const draw::Rect& frame) : kit::View(frame) {}

void ZDStencilWellView::setModel(ZDModel* model) {
    ZDAbstractStencilView::setModel(model);
    cache_.removeAllObjects();
}

std::vector<std::shared_ptr<Graphic>> ZDStencilWellView::filteredGraphics() const {
    std::vector<std::shared_ptr<Graphic>> out;
    for (const auto& g : visibleGraphics()) {
        const ZDLayer* layer = g->layer();
        // A graphic without a layer is judged by its own lock alone.
        if (g->isLocked() || (layer && (!layer->isVisible() || layer->isLocked()))) continue;
        out.push_back(g);
    }
    return out;
}

double ZDStencilWellView::heightForWidth(double width) {
    const long n = static_cast<long>(filteredGraphics().size());
    if (n > 0) {
        // There are never more columns than graphics, and at least one however narrow the well.
        // For a width of 240 and 5 graphics, 240 / 77 gives 3 columns, then (5 + 2) / 3 gives 2
        // rows and a height of 140.
        columns_ = static_cast<long>(std::floor(std::min(std::max(1.0, width / NominalCellWidth), static_cast<double>(n))));
        columns_ = std::max(1L, columns_);
        rows_ = (n + columns_ - 1) / columns_;
        setHidden(false);
    } else {
        rows_ = columns_ = 0;
        // Nothing left by a search: no well; an empty canvas keeps an empty one.
        setHidden(!searchString().empty());
    }
    return std::max(1.0, static_cast<double>(rows_) * WellHeight);
}

double ZDStencilWellView::wellWidth() const {
    const double w = bounds().size.width;
    if (columns_ <= 0) {
        fnd::logLine("NOTREACHED: a well without columns");
        return w;
    }
    // The columns share the full width, so cells are usually wider than nominal: 240 over 3
    // columns makes 80.
    return w / static_cast<double>(columns_);
}

draw::Rect ZDStencilWellView::cellFrameAtIndex(long i) const {
    // This also guards the divisions below: without columns the product is 0 and no index gets
    // through.
    if (i < 0 || i >= rows_ * columns_) {
        fnd::logLine("NOTREACHED: a well cell outside the layout");
        return {};
    }
    const draw::Rect c = bounds();
    const double w = wellWidth();
    // Cells fill row by row. With 3 columns of 80, index 4 is column 1 of row 1, at 80, 70.
    return {c.origin.x + static_cast<double>(i % columns_) * w, c.origin.y + static_cast<double>(i / columns_) * WellHeight, w,
            WellHeight};
}

draw::Rect ZDStencilWellView::imageFrameForCellFrame(const draw::Rect& r) const {
    const draw::Rect inset = draw::insetRect(r, padding_, padding_);
    // The image width comes from the nominal cell, not the real one, so thumbnails keep their size
    // when columns stretch. With the default padding of 2 it is 73, centred in the cell.
    const double w = NominalCellWidth - 2 * padding_;
    return {inset.origin.x + inset.size.width / 2 - w / 2, inset.origin.y, w, inset.size.height};
}

std::vector<draw::Rect> ZDStencilWellView::gridLineRects() const {
    std::vector<draw::Rect> lines;
    const long n = static_cast<long>(filteredGraphics().size());
    if (n <= 0 || rows_ <= 0) return lines;
    const draw::Rect c = bounds();
    const double w = wellWidth();
    const long empty = rows_ * columns_ - n;
    const double fullHeight = static_cast<double>(rows_) * WellHeight;
    for (long i = 1; i <= columns_; ++i) {
        const double h = i > columns_ - empty ? fullHeight - WellHeight : fullHeight;
        lines.push_back({std::floor(c.origin.x + static_cast<double>(i) * w), c.origin.y, GridLineWidth, h});
    }
    for (long j = 1; j < rows_; ++j)
        lines.push_back({c.origin.x, std::floor(c.origin.y + static_cast<double>(j) * WellHeight), c.size.width, GridLineWidth});
    return lines;
}

std::vector<std::shared_ptr<Graphic>> ZDStencilWellView::selectedGraphics() const {
    // Only the answer is filtered. selection_ keeps graphics that a search hides, so they count as
    // selected again once the search is cleared, unless the selection was set meanwhile.
    if (searchString().empty()) return selection_;
    const auto shown = filteredGraphics();
    std::vector<std::shared_ptr<Graphic>> out;
    for (const auto& g : selection_)
        if (std::find(shown.begin(), shown.end(), g) != shown.end()) out.push_back(g);
    return out;
}

void ZDStencilWellView::setSelectedGraphics(std::vector<std::shared_ptr<Graphic>> graphics) {
    // The order counts as part of the selection: the same graphics with another one in front are a
    // change and are posted.
    if (graphics == selection_) return;
    selection_ = std::move(graphics);
    setNeedsDisplay(true);
    fnd::NotificationCenter::defaultCenter().post(StencilSelectionDidChangeNotification, this);
}

std::shared_ptr<Graphic> ZDStencilWellView::graphicUnderPoint(draw::Point p) const {
    const auto shown = filteredGraphics();
    // Only cells that hold a graphic are tried, so a point in the empty rest of the last row
    // answers null.
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (draw::pointInRect(p, cellFrameAtIndex(static_cast<long>(i)))) return shown[i];
    return nullptr;
}

draw::Rect ZDStencilWellView::frameForGraphic(const Graphic& graphic) const {
    const auto shown = filteredGraphics();
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i].get() == &graphic) return cellFrameAtIndex(static_cast<long>(i));
    return {};
}

draw::Rect ZDStencilWellView::firstSelectedGraphicFrame() const {
    const auto selected = selectedGraphics();
    return selected.empty() ? draw::Rect{} : frameForGraphic(*selected.front());
}

void ZDStencilWellView::updateForAddedGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    if (graphics.empty() || !model()) return;
    // The count takes in all the canvas's graphics, also those the filter leaves out. With 3
    // columns and 2 rows, a seventh graphic makes (7 + 2) / 3 = 3 rows.
    const long count = static_cast<long>(model()->graphics().size());
    // A well never laid out has no columns: the next layout counts the rows.
    if (columns_ > 0 && count > rows_ * columns_) rows_ = (count + columns_ - 1) / columns_;
    updateDisplayForGraphics(model()->graphics());
}

void ZDStencilWellView::updateDisplayForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    const auto shown = filteredGraphics();
    draw::Rect dirty;
    bool any = false;
    for (const auto& g : graphics) {
        auto it = std::find(shown.begin(), shown.end(), g);
        if (it == shown.end()) continue;
        const long i = static_cast<long>(it - shown.begin());
        // The layout can be older than the list of shown graphics; those beyond it have no cell to
        // redisplay until the next layout.
        if (i >= rows_ * columns_) continue;
        const draw::Rect cell = cellFrameAtIndex(i);
        // The first cell replaces the default rectangle instead of being joined with it, so the
        // area covers cells only.
        dirty = any ? draw::unionRect(dirty, cell) : cell;
        any = true;
    }
    if (any) setNeedsDisplayInRect(dirty);
}

draw::Size ZDStencilWellView::dragImageSize(std::size_t n) {
    const std::size_t columns = std::min<std::size_t>(n, DragImageColumns);
    // No graphics means no columns, which must not become a divisor. Six graphics take 4 columns
    // and (6 + 3) / 4 = 2 rows, 308 by 140.
    const std::size_t rows = columns == 0 ? 1 : std::max<std::size_t>(1, (n + columns - 1) / columns);
    return {static_cast<double>(columns) * NominalCellWidth, static_cast<double>(rows) * WellHeight};
}

namespace {
// A thumbnail fitted into an area, never enlarged, centred on whole points.
void drawFitted(draw::Context& context, const draw::Image& image, const draw::Rect& area) {
    const draw::Size s = image.size();
    // Written as negations so that a NaN size is refused too.
    if (!(s.width > 0) || !(s.height > 0)) return;
    // The 1.0 is what prevents enlarging. An image of 146 by 66 in an area of 73 by 66 gives a
    // ratio of 2 and is drawn 73 by 33.
    const double r = std::max({s.width / area.size.width, s.height / area.size.height, 1.0});
    const draw::Size f{s.width / r, s.height / r};
    context.drawImage(image, {std::floor(area.origin.x + (area.size.width - f.width) / 2),
                              std::floor(area.origin.y + (area.size.height - f.height) / 2), f.width, f.height});
}
}  // namespace

void ZDStencilWellView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    context.fillRect(dirty, kit::paletteColor(kit::PaletteRole::Base));
    const auto shown = filteredGraphics();
    // Fractional scales round up, 1.5 to 2, so thumbnails are not rendered too coarse. The small
    // subtraction keeps a scale a hair above 2 from becoming 3.
    const double scale = window() ? std::max(1.0, std::ceil(window()->backingScaleFactor() - 1e-9)) : 1.0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const draw::Rect cell = cellFrameAtIndex(static_cast<long>(i));
        if (draw::intersectionRect(cell, dirty).isEmpty()) continue;
        if (cellBackground_ && std::find(selection_.begin(), selection_.end(), shown[i]) != selection_.end())
            context.fillRect(cell, draw::Color::alternateSelectedControlColor().withAlpha(0.5));
        const draw::Rect area = imageFrameForCellFrame(cell);
        if (auto image = cache_.imageForGraphic(shown[i], std::min(area.size.width, area.size.height), scale))
            drawFitted(context, *image, area);
    }
    // Drawn last, so that selection fills and thumbnails do not cover the lines.
    for (const draw::Rect& line : gridLineRects()) context.fillRect(line, zdstencil::shade(0.2));
}

void ZDStencilWellView::mouseDown(const kit::Event& e) {
    if (window()) window()->makeFirstResponder(this);
    if (!superview()) return;
    if (e.has(kit::EventModifierFlags::Control)) return;  // no context menu here
    const auto g = graphicUnderPoint(convertPointFromView(e.locationInWindow, nullptr));
    std::vector<std::shared_ptr<Graphic>> next;
    if (g) {
        // Starting from the shown selection means that a click during a search drops the hidden
        // graphics from it.
        next = selectedGraphics();
        auto it = std::find(next.begin(), next.end(), g);
        // With A, B selected, a Shift click on C gives C, A, B and one on A gives B. A plain click
        // on B gives B, A: the others stay so that they can be dragged together, and mouseUp
        // reduces the selection if no drag took place.
        if (e.has(kit::EventModifierFlags::Shift) || e.has(kit::EventModifierFlags::Command)) {
            if (it != next.end()) next.erase(it);
            else next.insert(next.begin(), g);
        } else if (it != next.end()) {
            next.erase(it);
            next.insert(next.begin(), g);
        } else {
            next = {g};
        }
    }
    // A press beside the graphics leaves next empty and so clears the selection, whatever
    // modifiers are held.
    setSelectedGraphics(next);
    pendingDrag_ = false;
    if (next.empty()) return;
    // Returning with pendingDrag_ still false keeps a movement after the double click from
    // starting a drag.
    if (e.clickCount == 2 && next.size() == 1) {
        ZDStencilMetadataPopover::sharedMetadataPopover().showPopoverAtRect(frameForGraphic(*next.front()), this,
                                                                            *next.front());
        return;
    }
    pendingDrag_ = true;
    if (e.clickCount == 2) dragFromEvent(e);  // several selected: a double click drags
}

void ZDStencilWellView::mouseDragged(const kit::Event& e) {
    if (!pendingDrag_) return;
    // Cleared first, so that later movements of the same press do not begin another drag.
    pendingDrag_ = false;
    dragFromEvent(e);
}

void ZDStencilWellView::mouseUp(const kit::Event& e) {
    pendingDrag_ = false;
    if (e.has(kit::EventModifierFlags::Shift) || e.has(kit::EventModifierFlags::Command)) return;
    const auto g = graphicUnderPoint(convertPointFromView(e.locationInWindow, nullptr));
    // Completes a plain click: the graphic under the pointer alone stays selected. With Shift or
    // Command the result of mouseDown's toggle has to stand, hence the return above.
    setSelectedGraphics(g ? std::vector<std::shared_ptr<Graphic>>{g} : std::vector<std::shared_ptr<Graphic>>{});
}

bool ZDStencilWellView::dragFromEvent(const kit::Event& e) {
    const auto graphics = selectedGraphics();
    if (graphics.empty()) return false;
    kit::DraggingItem item;
    // The graphics, and pictures of them for programs that take images.
    item.pasteboardData = PasteboardHelper::pasteboardHelper()->dragDataForGraphics(
        graphics, graphics.front()->model(), std::nullopt,
        {kit::PasteboardTypePDF, kit::PasteboardTypePNG, kit::PasteboardTypeTIFF}, GraphicViewPasteboard::lazyImageOwner());
    // The image starts at the thumbnail of the first selected graphic, which a plain press has
    // just moved to the front.
    const draw::Rect anchor = imageFrameForCellFrame(frameForGraphic(*graphics.front()));
    item.draggingFrame = {anchor.origin, dragImageSize(graphics.size())};
    item.image = dragImageForGraphics(graphics);
    ++drags_;
    auto session = kit::beginDraggingSession(*this, {std::move(item)}, e, this);
    if (session) session->setAnimatesToStartingPositionsOnCancelOrFail(true);
    return true;
}

draw::Image::Ptr ZDStencilWellView::dragImageForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    if (graphics.empty()) return nullptr;
    const double scale = window() ? std::max(1.0, std::ceil(window()->backingScaleFactor() - 1e-9)) : 1.0;
    draw::BitmapOptions options;
    // Matches the view's own flipped coordinates, so row 0 of the slots below is at the top.
    options.flipped = true;
    options.scale = scale;
    auto target = draw::BitmapTarget::create(dragImageSize(graphics.size()), options);
    // Without a picture dragFromEvent still begins the drag; the graphics themselves do not depend
    // on it.
    if (!target.ok()) return nullptr;
    const std::size_t columns = std::min<std::size_t>(graphics.size(), DragImageColumns);
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        // The sixth graphic, i = 5, goes to column 1 of row 1, at 77, 70.
        const draw::Rect slot{static_cast<double>(i % columns) * NominalCellWidth,
                              static_cast<double>(i / columns) * WellHeight, NominalCellWidth, WellHeight};
        const draw::Rect area = imageFrameForCellFrame(slot);
        if (auto image = cache_.imageForGraphic(graphics[i], std::min(area.size.width, area.size.height), scale))
            drawFitted((*target)->context(), *image, area);
    }
    auto image = (*target)->makeImage();
    return image.ok() ? *image : nullptr;
}
