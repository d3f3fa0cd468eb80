/*
 * Shows a canvas's graphics as a wrapping grid of square items and handles drawing, click
 * selection and dragging out. reloadWithModel and the reverse flag decide what is listed.
 * filteredGraphics turns them into the one list behind drawing, hit testing, selection and
 * dragging, so an item index means the same graphic in all four. A press settles the selection and
 * arms a drag, and the first movement after it writes the selected graphics to the drag
 * pasteboard. The selection is held as indexes into that list, not as graphics, so loading a
 * canvas empties it.
 */
#include "stencils/ZDStencilCollectionView.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/ImageRegistry.h"
#include "kit/Pasteboard.h"
#include "kit/PaletteColors.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "stencils/ZDAbstractStencilView.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilWellView.h"

ZDStencilCollectionView::ZDStencilCollectionView(const draw::Rect& frame) : kit::View(frame) {}

void ZDStencilCollectionView::reloadWithModel(ZDModel* model, const std::string& filter) {
    filter_ = filter;
    graphics_.reset();
    if (!model) return;  // the items shown stay
    model_ = model;
    cache_.removeAllObjects();
    // Indexes picked in the old list would name other graphics in the new one. The set is cleared
    // directly, so no selection notification is posted here.
    selection_.clear();
    setNeedsDisplay(true);
}

void ZDStencilCollectionView::setShouldReverseZOrder(bool on) {
    reverse_ = on;
    setNeedsDisplay(true);
}

std::vector<std::shared_ptr<Graphic>> ZDStencilCollectionView::filteredGraphicsWithModel(ZDModel* model,
                                                                                         const std::string& filter) {
    std::vector<std::shared_ptr<Graphic>> out;
    if (!model) return out;
    const bool nonPrinting = fnd::UserDefaults::standardUserDefaults().boolForKey(ZDStencilListViewShowNonPrintingPreference);
    for (const auto& g : model->graphics()) {
        const ZDLayer* layer = g->layer();
        // A graphic without a layer is left out, and testing for it first also guards the calls on
        // layer that follow.
        if (!layer || !layer->isVisible() || (!nonPrinting && !layer->isPrintable())) continue;
        out.push_back(g);
    }
    if (filter.empty()) return out;
    return ZDAbstractStencilView::filterGraphics(out, filter, model);
}

std::vector<std::shared_ptr<Graphic>> ZDStencilCollectionView::filteredGraphics() const {
    // The filtered list is kept in canvas order until the next reload. Reversing works on the
    // copy, so switching the order needs no new filtering.
    if (!graphics_) graphics_ = filteredGraphicsWithModel(model_, filter_);
    std::vector<std::shared_ptr<Graphic>> out = *graphics_;
    if (reverse_) std::reverse(out.begin(), out.end());
    return out;
}

double ZDStencilCollectionView::heightWithWidth(double width, std::size_t n) {
    if (n == 0) return ItemSize;
    const double perRow = std::max(1.0, width / (ItemSize + Spacing));
    // At width 300, 300 / 83 = 3.6 gives 3 columns; 10 items then need (10 + 2) / 3 = 4 rows and
    // 83 * 4 + 8 = 340 points. Limiting the columns to n and to at least 1 keeps the division
    // below valid.
    const auto columns = static_cast<std::size_t>(std::max(1.0, std::floor(std::min(perRow, static_cast<double>(n)))));
    const std::size_t rows = (n + columns - 1) / columns;
    return std::max(1.0, (ItemSize + Spacing) * static_cast<double>(rows) + Spacing);
}

long ZDStencilCollectionView::columnsForWidth(double width) const {
    // The left edge gap comes off first, then a column takes 83 points: (300 - 8) / 83 = 3.5 gives
    // 3. The minimum of 1 also keeps frameOfItem from dividing by zero in a very narrow view.
    return std::max(1L, static_cast<long>(std::floor((width - Spacing) / (ItemSize + Spacing))));
}

draw::Rect ZDStencilCollectionView::frameOfItem(std::size_t i) const {
    const long columns = columnsForWidth(bounds().size.width);
    // With 3 columns, item 4 falls in column 1 of row 1, so its origin is (91, 91).
    const double x = Spacing + static_cast<double>(static_cast<long>(i) % columns) * (ItemSize + Spacing);
    const double y = Spacing + static_cast<double>(static_cast<long>(i) / columns) * (ItemSize + Spacing);
    return {x, y, ItemSize, ItemSize};
}

long ZDStencilCollectionView::itemAtPoint(draw::Point p) const {
    // A point in the gaps between items hits nothing and gives -1, which mouseDown takes as a
    // press on the background.
    const std::size_t n = filteredGraphics().size();
    for (std::size_t i = 0; i < n; ++i)
        if (draw::pointInRect(p, frameOfItem(i))) return static_cast<long>(i);
    return -1;
}

void ZDStencilCollectionView::selectItems(std::set<std::size_t> indexes) {
    // Selecting the same set again neither takes the keyboard focus nor posts a notification.
    if (indexes == selection_) return;
    selection_ = std::move(indexes);
    setNeedsDisplay(true);
    if (window()) window()->makeFirstResponder(this);
    fnd::NotificationCenter::defaultCenter().post(StencilSelectionDidChangeNotification, this);
}

std::vector<std::shared_ptr<Graphic>> ZDStencilCollectionView::selectedGraphics() const {
    const auto graphics = filteredGraphics();
    std::vector<std::shared_ptr<Graphic>> out;
    // The set runs in ascending order, so the result follows the list and not the order of the
    // clicks. writeSelectionToDrag relies on this: the first graphic belongs to the lowest
    // selected index.
    for (std::size_t i : selection_) {
        if (i >= graphics.size()) return {};
        out.push_back(graphics[i]);
    }
    return out;
}

void ZDStencilCollectionView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    context.fillRect(dirty, kit::paletteColor(kit::PaletteRole::Base));
    const auto graphics = filteredGraphics();
    // The scale is rounded up to a whole number, so 1.5 renders at 2; the tiny subtraction keeps
    // rounding noise just above 2 from giving 3.
    const double scale = window() ? std::max(1.0, std::ceil(window()->backingScaleFactor() - 1e-9)) : 1.0;
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        const draw::Rect f = frameOfItem(i);
        if (draw::intersectionRect(f, dirty).isEmpty()) continue;
        if (auto image = imageForItem(i, scale)) {
            const draw::Size s = image->size();
            // The divisor is at least 1, so pictures shrink but never grow. A 150 x 50 picture has
            // r = 2 and is drawn 75 x 25, 25 points below the item's top.
            const double r = std::max({s.width / ItemSize, s.height / ItemSize, 1.0});
            const draw::Size z{s.width / r, s.height / r};
            context.drawImage(*image, {f.origin.x + (ItemSize - z.width) / 2, f.origin.y + (ItemSize - z.height) / 2, z.width, z.height});
        }
        if (selection_.count(i)) {
            context.setStrokeColor(highlight_);
            context.setLineWidth(3);
            // Insetting by half the line width keeps the whole border inside the item's frame, the
            // area drawSelectionHighlight marks for redrawing.
            context.strokeRect(draw::insetRect(f, 1.5, 1.5));
        }
    }
}

void ZDStencilCollectionView::mouseDown(const kit::Event& e) {
    const long i = itemAtPoint(convertPointFromView(e.locationInWindow, nullptr));
    std::set<std::size_t> next = selection_;
    if (e.has(kit::EventModifierFlags::Shift) || e.has(kit::EventModifierFlags::Command)) {
        // erase returns 0 for an item that was not selected, which is then inserted, so the click
        // toggles it. With a modifier, a press on the background leaves the selection alone.
        if (i >= 0 && !next.erase(static_cast<std::size_t>(i))) next.insert(static_cast<std::size_t>(i));
    } else if (i < 0) {
        next.clear();
    } else if (!next.count(static_cast<std::size_t>(i))) {
        next = {static_cast<std::size_t>(i)};
    }
    selectItems(next);
    // Tested after selectItems, because a Command click may just have removed the last selected
    // item and left nothing to drag.
    mayDrag_ = i >= 0 && !selection_.empty();
}

void ZDStencilCollectionView::mouseDragged(const kit::Event& e) {
    if (!mayDrag_) return;
    // Disarmed before the drag starts, so one press begins at most one session however many
    // movements follow.
    mayDrag_ = false;
    writeSelectionToDrag(e);
}

bool ZDStencilCollectionView::writeSelectionToDrag(const kit::Event& e) {
    if (!model_) return false;
    const auto graphics = selectedGraphics();
    if (graphics.empty()) return false;
    kit::DraggingItem item;
    // The graphics, then PDF, PNG and TIFF pictures of them.
    item.pasteboardData = PasteboardHelper::pasteboardHelper()->dragDataForGraphics(
        graphics, model_, std::nullopt, {kit::PasteboardTypePDF, kit::PasteboardTypePNG, kit::PasteboardTypeTIFF},
        GraphicViewPasteboard::lazyImageOwner());
    // One thumbnail, of the first graphic, fitted into an item and never enlarged.
    const draw::Rect frame = frameOfItem(*selection_.begin());
    const double scale = window() ? std::max(1.0, std::ceil(window()->backingScaleFactor() - 1e-9)) : 1.0;
    item.image = cache_.imageForGraphic(graphics.front(), ItemSize, scale);
    if (item.image) {
        const draw::Size s = item.image->size();
        item.draggingFrame = {frame.origin.x + (frame.size.width - s.width) / 2,
                              frame.origin.y + (frame.size.height - s.height) / 2, s.width, s.height};
    } else {
        item.draggingFrame = frame;
    }
    auto session = kit::beginDraggingSession(*this, {std::move(item)}, e, this);
    return session != nullptr;
}

void ZDStencilCollectionView::drawSelectionHighlight(bool emphasized) {
    highlight_ = emphasized ? draw::Color::selectedControlColor() : draw::Color::secondarySelectedControlColor();
    // Only the selected items change their look, so the rest of the view is not redrawn.
    for (std::size_t i : selection_) setNeedsDisplayInRect(frameOfItem(i));
}

draw::Image::Ptr ZDStencilCollectionView::imageForItem(std::size_t index, double backingScale) {
    const auto graphics = filteredGraphics();
    if (index >= graphics.size()) return nullptr;
    if (auto image = cache_.imageForGraphic(graphics[index], ItemSize, backingScale)) return image;
    return kit::ImageRegistry::shared().render(LockedImageName, {ItemSize / 2, ItemSize / 2}, backingScale);
}
