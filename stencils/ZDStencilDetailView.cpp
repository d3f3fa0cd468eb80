/*
 * Draws the rows that a ZDStencilDetailController lays out and turns clicks, keys, drags and
 * accessibility requests into calls on it. The controller holds the rows and the selection in grid
 * and list rows, while the view itself holds the selection, rubber band and link target of palette
 * rows; code that needs the selected shapes asks the controller first and falls back on the
 * palette. A change of rows comes back through rowsDidChange, which sizes the view and renews the
 * row views, since these are found by index. A press is prepared in mouseDown and settled in
 * mouseDragged or mouseUp. The pane at the end puts the view in a scroller and shows the
 * controller's errors.
 */
#include "stencils/ZDStencilDetailView.h"

#include "ZorvInspector/ZIInspectorWindow.h"
#include "stencils/ZDStencilRecents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDGraphicDescriptions.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDRectTest.h"
#include "DravelShapes/ZDLayer.h"
#include "draw/AttributedString.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Alert.h"
#include "kit/Cursor.h"
#include "kit/Image.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"
#include "stencils/ZDAbstractStencilView.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilDetailOutlineRowView.h"
#include "stencils/ZDStencilPaletteLayout.h"
#include "stencils/ZDStencilScriptActions.h"
#include "stencils/ZDIStencil.h"
#include "stencils/ZDStencilMetadataPopover.h"
#include "ZorvLibrary/ZLLibrary.h"
#include "stencils/ZDStencilColors.h"

using Row = ZDStencilDetailController::Row;
using Grid = ZDStencilGridRowView;

namespace {

// Set while a drop of the pane's own drag lands in a stencil (not a canvas).
bool gDropLandedInStencil = false;

draw::TextAttributes textAttributes(double size, bool bold, draw::Color color) {
    draw::TextAttributes a = draw::AttributedString::defaultAttributes();
    a.font = bold ? draw::Font::boldSystemFont(size) : draw::Font::systemFont(size);
    a.foregroundColor = color;
    return a;
}

// One line clipped to the width, or (wrapped) lines down to maxHeight.
void drawText(draw::Context& context, const std::string& text, draw::Point at, double width, double size, bool bold,
              draw::Color color, double wrappedHeight = 0) {
    if (text.empty() || width <= 0) return;
    draw::TextLayout layout(draw::AttributedString(text, textAttributes(size, bold, color)),
                            wrappedHeight > 0 ? width : draw::TextLayout::UnboundedWidth);
    context.saveGState();
    // With no wrapped height the clip is 1.6 times the font size high, 19.2 points for 12-point
    // text. The clip alone cuts a line that is too long, because the layout was given no width
    // limit.
    context.clipToRect({at.x, at.y, width, wrappedHeight > 0 ? wrappedHeight : size * 1.6});
    context.drawTextLayout(layout, at);
    context.restoreGState();
}

// An attributed text on one line, clipped to width; wrapped at width and
// clipped to wrappedHeight when one is given.
void drawAttributed(draw::Context& context, const draw::AttributedString& text, draw::Point at, double width,
                    double wrappedHeight = 0) {
    if (text.length() == 0 || width <= 0) return;
    draw::TextLayout layout(text, wrappedHeight > 0 ? width : draw::TextLayout::UnboundedWidth);
    context.saveGState();
    context.clipToRect({at.x, at.y, width, wrappedHeight > 0 ? wrappedHeight : 18});
    context.drawTextLayout(layout, at);
    context.restoreGState();
}

// The picture fitted into a square of side points, centred in frame.
draw::Rect fittedPicture(draw::Size image, const draw::Rect& frame, double side) {
    // The 1.0 keeps a small picture at its own size. With a side of 70, a 140 by 70 picture gives
    // r = 2 and becomes 70 by 35, while a 30 by 20 one gives r = 1 and is only centred.
    const double r = std::max({image.width / side, image.height / side, 1.0});
    const draw::Size s{image.width / r, image.height / r};
    return {frame.origin.x + (frame.size.width - s.width) / 2, frame.origin.y + (frame.size.height - s.height) / 2,
            s.width, s.height};
}

// No colour counts as light, and so does a nearly clear one with alpha below 0.3, whatever its
// components. Otherwise the weighted sum must pass 0.5: full green alone gives 0.59 and is light,
// full red gives 0.3 and is dark.
bool isLight(const std::optional<draw::Color>& c) {
    if (!c) return true;
    double r = 0, g = 0, b = 0, a = 0;
    c->getRGBA(r, g, b, a);
    return 0.3 * r + 0.59 * g + 0.11 * b > 0.5 || a < 0.3;
}

}  // namespace

ZDStencilDetailView::ZDStencilDetailView(const draw::Rect& frame, ZDStencilDetailController& controller)
    : kit::View(frame), controller_(controller), controllerAlive_(controller.lifetime()) {
    setAccessibilityTitle(fnd::localizedString("Stencil Shapes", "Stencils"));
    registerForDraggedTypes({GraphicsPasteboardType});
    // The handler is in place before the width is handed over, so a change of rows reported from
    // within setWidth reaches this view. The lifetime token taken above lets later code find out
    // whether the controller still exists before using the reference.
    controller_.setRowsDidChangeHandler([this] { rowsDidChange(); });
    controller_.setWidth(frame.size.width);
}

ZDStencilDetailView::~ZDStencilDetailView() {
    // The handler captures this view, so it must be taken off before the view goes. When the
    // controller went first, the reference is dead and must not be touched.
    if (!controllerAlive_.expired()) controller_.setRowsDidChangeHandler(nullptr);
}

void ZDStencilDetailView::setFrame(const draw::Rect& frame) {
    kit::View::setFrame(frame);
    if (!controllerAlive_.expired()) controller_.setWidth(frame.size.width);
}

// Brings everything that depends on row indices or heights back in line after the controller has
// laid out its rows again. The pane also calls it after a resize, even when the rows themselves
// are the same.
void ZDStencilDetailView::rowsDidChange() {
    if (paletteSelection_) {
        // A palette selection stays only while its canvas is still shown there.
        bool found = false;
        // The canvas is looked up by its model, not by its old index. If two rows were added above
        // a palette at row 3, the selection stays and paletteRow_ becomes 5.
        for (std::size_t i = 0; i < controller_.rows().size() && !found; ++i)
            if (controller_.rows()[i].kind == Row::Palette && controller_.rows()[i].model == paletteSelection_->model()) {
                paletteRow_ = static_cast<long>(i);
                found = true;
            }
        if (!found) clearPaletteSelection();
    }
    double height = controller_.totalHeight();
    // The view is at least as high as the clip around it, so that the ground below a few short
    // rows still belongs to it. Rows of 300 points in a clip of 500 give a height of 500.
    if (auto* clip = superview()) height = std::max(height, clip->bounds().size.height);
    // A difference of up to half a point is left alone, so rounding does not lead to a new size on
    // every call.
    if (std::abs(frame().size.height - height) > 0.5) kit::View::setFrameSize({frame().size.width, height});
    // New rows get new row views; a drop target is found again on the next move.
    rowViews_.clear();
    // dropRow_ is set directly and not through setDropTargetRow: the row views that carried the
    // drop state have just been destroyed, so there is none to switch off.
    dropRow_ = -1;
    updateRowViews();
    setNeedsDisplay(true);
    accessibilityPostChildrenChanged();
}

// An index out of range gives null. setDropTargetRow counts on this when dropRow_ is -1, and
// drawRow when a row has no view yet.
ZDStencilDetailOutlineRowView* ZDStencilDetailView::rowViewAtRow(long row) const {
    if (row < 0 || row >= static_cast<long>(rowViews_.size())) return nullptr;
    return rowViews_[static_cast<std::size_t>(row)].get();
}

void ZDStencilDetailView::rowViewNeedsDisplay(long row) {
    // drawing_ is set while drawRect refreshes the row views. Their setters call back here on a
    // change, and without this test each of them would ask for a new drawing in the middle of the
    // present one.
    if (drawing_ || row < 0 || row >= static_cast<long>(controller_.rows().size())) return;
    const Row& r = controller_.rows()[static_cast<std::size_t>(row)];
    setNeedsDisplayInRect({0, r.y, bounds().size.width, r.height});
}

// The pane counts as focused only when it is the first responder of a window that is also the key
// window. A first responder in a window behind gets the secondary highlight.
bool ZDStencilDetailView::isEmphasized() const {
    return window() && window()->isKeyWindow() && window()->firstResponder() == this;
}

void ZDStencilDetailView::updateRowViews() {
    if (controllerAlive_.expired()) return;
    const auto& rows = controller_.rows();
    // Row views are made anew only when their number differs from the rows'. With equal numbers
    // they are kept and fed again by index below, which is why rowsDidChange empties the list when
    // the rows may have been replaced.
    if (rowViews_.size() != rows.size()) {
        rowViews_.clear();
        for (std::size_t i = 0; i < rows.size(); ++i)
            rowViews_.push_back(std::make_unique<ZDStencilDetailOutlineRowView>(this, static_cast<long>(i)));
    }
    const bool emphasized = isEmphasized();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ZDStencilDetailOutlineRowView& v = *rowViews_[i];
        // Grid rows of one canvas show a separator only under the last.
        v.setDrawSeparator(rows[i].kind != Row::Grid || rows[i].drawSeparator);
        v.setSelected(static_cast<long>(i) == controller_.selectedRow());
        v.setEmphasized(emphasized);
    }
}

void ZDStencilDetailView::setDropTargetRow(long row) {
    // Dragging on within the same row ends here, so the controller is not told again at every
    // mouse move.
    if (row == dropRow_) return;
    // The old row is switched off before the new one is switched on. Each switch is reported to
    // the controller, which passes the state on to the rows of the canvas, so in the other order
    // the switching off could undo a state just given.
    if (ZDStencilDetailOutlineRowView* old = rowViewAtRow(dropRow_)) old->setTargetForDropOperation(false);
    dropRow_ = row;
    if (ZDStencilDetailOutlineRowView* now = rowViewAtRow(dropRow_)) now->setTargetForDropOperation(true);
}

bool ZDStencilDetailView::becomeFirstResponder() {
    // The highlight colour depends on the focus, so gaining it has to redraw even though the
    // selection is the same.
    setNeedsDisplay(true);
    return true;
}

bool ZDStencilDetailView::resignFirstResponder() {
    // A palette's selection lasts only while the pane has the focus.
    clearPaletteSelection();
    // With bandRow_ at -1 a drag that is still going on no longer reaches updateBand, so it cannot
    // bring back the selection that was just cleared.
    bandRow_ = -1;
    band_ = {};
    setNeedsDisplay(true);
    return true;
}

double ZDStencilDetailView::backingScale() const {
    // A fractional scale is rounded up, 1.5 to 2, so pictures are made with enough pixels. The
    // tiny amount taken off first keeps a scale of 2.0000000001 from becoming 3. Without a window
    // the scale is 1.
    return window() ? std::max(1.0, std::ceil(window()->backingScaleFactor() - 1e-9)) : 1.0;
}

// ---- drawing ----------------------------------------------------------------------------

void ZDStencilDetailView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    context.fillRect(dirty, zdstencil::shade(0.04));
    const auto& rows = controller_.rows();
    if (rows.empty()) {
        // Wrapped: the sidebar's pane is often narrower than the line.
        drawText(context, fnd::localizedString("Select stencils to see their shapes."), {12, 12},
                 bounds().size.width - 24, 12, false, zdstencil::shade(0.55), std::max(bounds().size.height - 24, 20.0));
        return;
    }
    // Refreshing here, just before the rows are drawn, picks up changes of the controller's
    // selection and of the window's key state that did not pass through rowsDidChange.
    drawing_ = true;
    updateRowViews();
    drawing_ = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const draw::Rect rect{0, r.y, bounds().size.width, r.height};
        // Rows outside the dirty area are skipped, so scrolling through a long list does not ask
        // for the pictures of rows that are not being drawn.
        if (draw::intersectionRect(rect, dirty).isEmpty()) continue;
        drawRow(static_cast<long>(i), context);
    }
    // The header of the stencil whose rows are scrolled under the top edge
    // stays there, over them, until the next stencil's header pushes it up.
    const PinnedHeader pinned = pinnedHeader();
    if (pinned.row >= 0) {
        const Row& r = rows[static_cast<std::size_t>(pinned.row)];
        const draw::Rect rect{0, pinned.y, bounds().size.width, r.height};
        if (!draw::intersectionRect(rect, dirty).isEmpty()) {
            context.saveGState();
            context.clipToRect(rect);
            // drawRow places everything by the row's own y, so the context is shifted by the
            // difference. A header at 100 that is pinned at 340 is drawn with a shift of 240, and
            // the clip keeps it within its own height.
            context.translate(0, pinned.y - r.y);
            drawRow(pinned.row, context);
            context.restoreGState();
        }
    }
    // Remembered so that the scroll observer can redraw the place where the header was last
    // painted. By then pinnedHeader gives only the new position.
    pinnedShown_ = pinned;
}

// Works out which header stays at the top of the visible part, and at which y; the default result,
// with a negative row, means none. Drawing and hit testing both use it, so a click lands on the
// header that is seen.
ZDStencilDetailView::PinnedHeader ZDStencilDetailView::pinnedHeader() const {
    const auto& rows = controller_.rows();
    const double top = visibleRect().origin.y;
    long header = -1;
    // Rows come in order of y, so the loop can stop at the first row that starts at or below the
    // top edge. What remains is the last header above it.
    for (std::size_t i = 0; i < rows.size() && rows[i].y < top; ++i)
        if (rows[i].kind == Row::Header) header = static_cast<long>(i);
    if (header < 0) return {};
    const Row& r = rows[static_cast<std::size_t>(header)];
    // Its stencil's rows end at the next stencil (or online results).
    double end = controller_.totalHeight();
    for (std::size_t i = static_cast<std::size_t>(header) + 1; i < rows.size(); ++i)
        if (rows[i].kind == Row::Header || rows[i].kind == Row::Online) {
            end = rows[i].y;
            break;
        }
    // Take a header 28 high whose rows end at 300. With the top edge at 100 it sits at 100; with
    // the top at 290 the limit of 300 - 28 = 272 wins, and 18 of its 28 points have been pushed
    // out of sight.
    const double y = std::min(top, end - r.height);
    // This happens when the stencil has no rows below its header, as there is then nothing for the
    // header to stay above, and the row itself is drawn where it is.
    if (y <= r.y) return {};
    return {header, y};
}

// The point is changed as well as read. For a header at 100 that is pinned at 340, a click at 350
// becomes 110, so a caller may go on to test it against frames worked out from the row's own y,
// such as the gear's. Other points come back unchanged.
long ZDStencilDetailView::rowAtPoint(draw::Point& p) const {
    const PinnedHeader pinned = pinnedHeader();
    if (pinned.row >= 0) {
        const Row& r = controller_.rows()[static_cast<std::size_t>(pinned.row)];
        if (p.y >= pinned.y && p.y < pinned.y + r.height) {
            p.y = r.y + (p.y - pinned.y);  // as on the header's own row
            return pinned.row;
        }
    }
    return controller_.rowAtY(p.y);
}

void ZDStencilDetailView::viewDidMoveToSuperview() {
    kit::View::viewDidMoveToSuperview();
    // Giving up the old registration first ends the watching of the former clip, also when the
    // view has just been taken out of its superview.
    clipBounds_ = {};
    if (!superview()) return;
    // Scrolling moves the drawn pixels: the pinned header is drawn again
    // where it was and where it goes.
    clipBounds_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kit::ViewBoundsDidChangeNotification, superview(), [this](const fnd::Notification&) {
            const double width = bounds().size.width;
            // Three strips are redrawn: where the header was painted, where it goes now, and the
            // top edge. The first is needed because the scrolled pixels still carry the old
            // header.
            if (pinnedShown_.row >= 0) setNeedsDisplayInRect({0, pinnedShown_.y, width, ZDStencilDetailController::HeaderHeight});
            const PinnedHeader pinned = pinnedHeader();
            if (pinned.row >= 0) setNeedsDisplayInRect({0, pinned.y, width, ZDStencilDetailController::HeaderHeight});
            const double top = visibleRect().origin.y;
            setNeedsDisplayInRect({0, top, width, ZDStencilDetailController::HeaderHeight});
        });
}

void ZDStencilDetailView::drawRow(long index, draw::Context& context) {
    const Row& r = controller_.rows()[static_cast<std::size_t>(index)];
    const double width = bounds().size.width;
    const draw::Rect rect{0, r.y, width, r.height};
    const draw::Color text = zdstencil::shade(0.9);
    // Stands in for a row without a view, so the code below needs no null tests. It is never
    // selected or a drop target, and its null pane would make the drop feedback return at once.
    static ZDStencilDetailOutlineRowView none(nullptr, -1);
    const ZDStencilDetailOutlineRowView& rowView = rowViewAtRow(index) ? *rowViewAtRow(index) : none;
    switch (r.kind) {
        case Row::Header:
        case Row::Placeholder: {
            context.fillRect(rect, zdstencil::shade(0.12));
            // The stencil's icon, its name, and (a loaded stencil's row, in a
            // browser) the gear of its actions at the right.
            kit::Image::RenderOptions icon;
            icon.size = {HeaderIconSize, HeaderIconSize};
            icon.tint = text;
            const double iconY = r.y + (r.height - HeaderIconSize) / 2;
            if (auto image = kit::ImageRegistry::shared().render("Stencil-GenericTemplate", icon))
                context.drawImage(*image, {8, iconY, HeaderIconSize, HeaderIconSize});
            // The gear needs a menu provider and a loaded stencil's header. A placeholder has
            // neither gear nor menu, which agrees with stencilMenuOfRow.
            const bool gear = r.kind == Row::Header && stencilMenu_;
            // With a gear the status text ends 30 points from the right edge, since the gear's
            // frame begins 26 points from it.
            const double statusRight = width - (gear ? 30 : 6);
            drawText(context, r.title, {30, r.y + 7}, width - 90, 13, true, text);
            if (gear)
                drawText(context, "\u2699", {headerGearFrame(index).origin.x + 1, r.y + 5}, 18, 15, false,
                         zdstencil::shade(0.7));
            // At most one status is shown. A placeholder is loading; a header is tested for a
            // deleted stencil first and only then for one without a portfolio, so a deleted
            // stencil is not also called unreadable.
            if (r.kind == Row::Placeholder)
                drawText(context, fnd::localizedString("Loading…"), {statusRight - 64, r.y + 8}, 64, 11, false,
                         zdstencil::shade(0.6));
            else if (r.presenter && r.presenter->isGone())
                drawText(context, fnd::localizedString("Deleted"), {statusRight - 64, r.y + 8}, 64, 11, false,
                         zdstencil::shade(0.6));
            else if (r.presenter && !r.presenter->portfolio())
                drawText(context, fnd::localizedString("Could not be read"), {statusRight - 104, r.y + 8}, 104, 11, false,
                         draw::Color::calibratedRGB(0.6, 0.1, 0.1, 1));
            break;
        }
        case Row::Warning: {
            context.fillRect(rect, draw::Color::calibratedRGB(1.0, 0.95, 0.7, 1));
            // Dark text on the fixed yellow of a warning, in either appearance;
            // both texts wrap, the bar being as high as they need.
            const auto bar = ZDStencilDetailController::warningBarLayout(width, r.title);
            drawText(context, "\u26A0 " + r.title, {12, r.y + bar.titleTop}, bar.textWidth, 12, true,
                     draw::Color::calibratedGray(0.1, 1), bar.titleHeight + 1);
            drawText(context, ZDStencilDetailController::warningBarHint(), {12, r.y + bar.hintTop}, bar.textWidth, 11,
                     false, draw::Color::calibratedGray(0.3, 1), bar.hintHeight + 1);
            break;
        }
        case Row::Online: {
            auto& state = controller_.onlineState(*r.onlineItem);
            if (!state.imageAsked) {
                // Set before the request is made, so that neither an answer arriving at once nor
                // the next drawing of the row asks for the picture again.
                state.imageAsked = true;
                // The request holds the item weakly and so does not keep it alive. If the item has
                // gone when the answer comes, the answer is dropped.
                std::weak_ptr<ZLItem> weak = r.onlineItem;
                r.onlineItem->valuesForAttributes({ZLItemAttributeImage}, [this, weak](const std::string&, const ZLValue& v) {
                    if (auto item = weak.lock()) {
                        controller_.onlineState(*item).image = v.image;
                        setNeedsDisplay(true);
                    }
                });
            }
            context.fillRect(rect, zdstencil::shade(0));
            const draw::Rect picture{10, r.y + 10, 70, 70};
            // Until a picture arrives, or when none does, a plain square holds its place, so the
            // text beside it does not move.
            if (state.image) context.drawImage(*state.image, fittedPicture(state.image->size(), picture, 70));
            else context.fillRect(picture, zdstencil::shade(0.1));
            drawText(context, r.title, {90, r.y + 10}, width - 100, 13, true, text);
            // The text starts 32 points down and is given the row's height less 72, so it ends 40
            // points above the row's bottom. The download button begins 34 points above it, which
            // leaves a gap of 6.
            if (r.onlineItem->description())
                drawText(context, *r.onlineItem->description(), {90, r.y + 32}, width - 104, 12, false,
                         zdstencil::shade(0.7), r.height - 72);
            const draw::Rect button = downloadButtonFrame(index);
            context.fillRect(button, state.downloading ? zdstencil::shade(0.2)
                                                       : draw::Color::calibratedRGB(0.2, 0.45, 0.9, 1));
            drawText(context, state.downloading ? fnd::localizedString("Downloading…") : fnd::localizedString("Download"),
                     {button.origin.x + 8, button.origin.y + 4}, button.size.width - 12, 11, true, draw::Color::whiteColor());
            // The bar grows with the progress along the button's width: at 0.25 of 110 points it
            // is 27.5 wide. It lies 3 points below the button.
            if (state.downloading)
                context.fillRect({button.origin.x, button.origin.y + button.size.height + 3, button.size.width * state.progress, 3},
                                 draw::Color::calibratedRGB(0.2, 0.45, 0.9, 1));
            context.fillRect({0, r.y + r.height - 1, width, 1}, zdstencil::shade(0.15));
            break;
        }
        case Row::CanvasHeader: {
            context.fillRect(rect, zdstencil::shade(0.07));
            const bool open = controller_.isCanvasExpanded(r.model);
            drawText(context, open ? "▾" : "▸", {8, r.y + 4}, 12, 11, false, zdstencil::shade(0.65));
            drawText(context, r.title, {22, r.y + 5}, width - 30, 11, false, zdstencil::shade(0.75));
            break;
        }
        case Row::Grid: {
            // A canvas with no colour of its own leaves the ground that drawRect painted.
            if (auto bg = controller_.currentBackgroundColor(r.model)) context.fillRect(rect, *bg);
            for (long c = 0; c < r.grid->numberGraphicImageViews(); ++c) {
                draw::Rect cell = Grid::frameOfCell(c);
                cell.origin.y += r.y;
                // A row can have more cells than graphics, as the last row of a canvas may, so the
                // loop ends at the first cell without one.
                if (c >= static_cast<long>(r.grid->graphics().size())) break;
                const auto& g = r.grid->graphics()[static_cast<std::size_t>(c)];
                if (auto image = gridPictureForGraphic(g))
                    context.drawImage(*image, fittedPicture(image->size(), cell, Grid::StencilGridRowViewItemSize));
                if (rowView.isSelected() && index == controller_.selectedRow() && c == controller_.selectedCell()) {
                    context.setStrokeColor(rowView.highlightColor());
                    context.setLineWidth(3);
                    // Half of a 3-point stroke falls on either side of its path. The inset of 1.5
                    // keeps the whole border inside the cell.
                    context.strokeRect(draw::insetRect(cell, 1.5, 1.5));
                }
            }
            rowView.drawSeparatorInRect(context, rect, zdstencil::shade(0.18));
            break;
        }
        case Row::ListGraphic: {
            const auto bg = controller_.currentBackgroundColor(r.model);
            if (bg) context.fillRect(rect, *bg);
            // Text on the canvas's own colour keeps to black or white; on the
            // browser's ground it takes the palette's text.
            const draw::Color fg = !isLight(bg) ? draw::Color::whiteColor()
                                   : bg                     ? draw::Color::calibratedGray(0.1, 1)
                                                            : text;
            const draw::Rect area{10, r.y + (r.height - ListPictureArea) / 2, ListPictureArea, ListPictureArea};
            // The picture is made at the window's scale but placed by its size in points, and it
            // is only ever made smaller to fit the area.
            if (auto image = controller_.drawingCache().imageForGraphic(r.graphic, ListPictureArea, backingScale()))
                context.drawImage(*image, fittedPicture(image->size(), area, ListPictureArea));
            const Graphic& g = *r.graphic;
            const std::string name = g.graphicName().empty() ? shortHumanReadableDescription(g) : g.graphicName();
            const double x = 10 + ListPictureArea + 12;
            // y moves down by what has been drawn, so a line switched off in the preferences
            // leaves no gap. With name and dimensions both shown on one line each, the notes start
            // 52 points below the row's top; with neither they start at 12.
            double y = r.y + 12;
            if (controller_.listPreference(ZDStencilListViewShowNamePreference)) {
                drawText(context, name, {x, y}, width - x - 8, 12, true, fg);
                y += 20;
            }
            if (controller_.listPreference(ZDStencilListViewShowDimensionsPreference)) {
                // Width and height in the canvas's ruler units: side by side
                // when both fit, else the height on a line of its own.
                const auto at = ZDStencilDetailController::dimensionLayout(g, width - x - 8);
                drawAttributed(context, ZDStencilDetailController::dimensionText(g, false, fg), {x, y}, at.widthRoom);
                drawAttributed(context, ZDStencilDetailController::dimensionText(g, true, fg),
                               {x + at.heightOrigin.x, y + at.heightOrigin.y}, at.heightRoom);
                // heightOrigin.y is 0 when both texts share a line. When the height goes below the
                // width, its offset is added here so that the notes start under it.
                y += 20 + at.heightOrigin.y;
            }
            // Notes, then the custom data a line a key, wrapped at the row's width.
            const draw::AttributedString notes = controller_.listNotesText(g, fg);
            // The notes get what is left of the row down to 6 points above its bottom and are
            // clipped there.
            if (notes.length() > 0)
                drawAttributed(context, notes, {x, y}, width - x - 8, r.y + r.height - y - 6);
            context.fillRect({0, r.y + r.height - 1, width, 1}, zdstencil::shade(0.15));
            // A selected row has a 3-point border in the highlight colour.
            if (rowView.isSelected()) {
                context.setStrokeColor(rowView.highlightColor());
                context.setLineWidth(3);
                context.strokeRect(draw::insetRect(rect, 1.5, 1.5));
            }
            break;
        }
        case Row::Palette: {
            if (auto bg = controller_.currentBackgroundColor(r.model)) context.fillRect(rect, *bg);
            ZDModel& model = *r.model;
            const draw::Rect content = ZDStencilPaletteLayout::contentRect(model);
            const draw::Rect b = ZDStencilPaletteLayout::boundsForFrame(content, rect.size);
            // The scale from canvas to view: a row 300 wide that shows 600 canvas units gives s =
            // 0.5. An area without width gives 1, so nothing is divided by zero.
            const double s = b.size.width > 0 ? width / b.size.width : 1;
            const bool searching = !controller_.filterString().empty();
            const auto matching = searching ? controller_.filteredGraphics(model) : std::vector<std::shared_ptr<Graphic>>{};
            context.saveGState();
            context.clipToRect(rect);
            // Together the three steps put the canvas point b.origin at the row's top left corner.
            // With b.origin at (50, 20) and s = 0.5, canvas point (150, 120) is drawn at (50, r.y
            // + 50). paletteGraphicAt, updateBand and frameOfShape repeat this mapping and must be
            // changed along with it.
            context.translate(0, r.y);
            context.scale(s, s);
            context.translate(-b.origin.x, -b.origin.y);
            ZDDrawingViewProperties properties;
            // The graphics are told how many device pixels one canvas unit covers: s = 0.5 on a
            // window of scale 2 gives 1.
            properties.pixelsPerPoint = s * backingScale();
            properties.backingScale = backingScale();
            const auto& graphics = model.graphics();
            // The model's list runs from front to back, so it is drawn from its end and the first
            // graphic comes out on top.
            for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
                const bool faded = searching && std::find(matching.begin(), matching.end(), *it) == matching.end();
                if (faded) {
                    context.saveGState();
                    context.setAlpha(0.1);
                    // The layer fades the graphic as one picture. Without it each of its strokes
                    // and fills would be faded on its own and overlapping parts would show
                    // through.
                    context.beginTransparencyLayer();
                }
                (*it)->drawWithViewSettings(context, properties);
                if (faded) {
                    context.endTransparencyLayer();
                    context.restoreGState();
                }
            }
            if (linkTarget_ && linkTarget_->model() == r.model) {
                context.setStrokeColor(draw::Color::calibratedRGB(0.95, 0.55, 0.1, 1));
                // The context is scaled by s, so line widths are divided by it. At s = 0.5 the
                // width is 4 canvas units, which appear as 2 points.
                context.setLineWidth(2 / s);
                context.strokeRect(linkTarget_->drawingBounds());
            }
            if (paletteRow_ == index) {
                context.setStrokeColor(draw::Color::calibratedRGB(0.2, 0.45, 0.9, 1));
                context.setLineWidth(3 / s);
                for (const auto& g : paletteSelected_) context.strokeRect(g->drawingBounds());
            }
            // The band below is kept in the view's coordinates, so the canvas transform has to be
            // undone before it is drawn.
            context.restoreGState();
            if (bandRow_ == index && !band_.isEmpty()) {
                context.fillRect(band_, draw::Color::calibratedRGB(0.2, 0.45, 0.9, 0.15));
                context.setStrokeColor(draw::Color::calibratedRGB(0.2, 0.45, 0.9, 0.9));
                context.setLineWidth(1);
                context.strokeRect(draw::insetRect(band_, 0.5, 0.5));
            }
            context.fillRect({0, r.y + r.height - 1, width, 1}, zdstencil::shade(0.18));
            break;
        }
    }
    // Drawn last for every kind of row, since the frame would otherwise be covered by the row's
    // background or pictures.
    if (rowView.isTargetForDropOperation()) rowView.drawDraggingDestinationFeedbackInRect(context, rect);
}

// ---- mouse and keys ---------------------------------------------------------------------

std::shared_ptr<Graphic> ZDStencilDetailView::paletteGraphicAt(long row, draw::Point p) const {
    // Turns a point of the view back into canvas coordinates, the reverse of what drawRow does.
    // With s = 0.5 and b.origin at (50, 20), the point (50, r.y + 50) gives (150, 120). The row
    // must be a valid index; rows other than palettes give null.
    const Row& r = controller_.rows()[static_cast<std::size_t>(row)];
    if (r.kind != Row::Palette || !r.model) return nullptr;
    const draw::Rect content = ZDStencilPaletteLayout::contentRect(*r.model);
    const draw::Rect b = ZDStencilPaletteLayout::boundsForFrame(content, {bounds().size.width, r.height});
    const double s = b.size.width > 0 ? bounds().size.width / b.size.width : 1;
    const draw::Point cp{p.x / s + b.origin.x, (p.y - r.y) / s + b.origin.y};
    // While searching only the matching shapes can be hit.
    const auto hittable = controller_.filterString().empty() ? r.model->graphics()
                                                              : const_cast<ZDStencilDetailController&>(controller_).filteredGraphics(*r.model);
    // Above a scale of 1 the tolerance shrinks so that it stays 5 points on screen: at s = 2 it is
    // 2.5 canvas units. Below 1 it stays at 5 units, which at s = 0.5 are 2.5 points.
    return ZDStencilPaletteLayout::graphicUnderPoint(*r.model, cp, hittable, 5 / std::max(1.0, s));
}

namespace {
// One handler serves all detail views. It is made on first use and never deleted, so it is still
// there for a view that is used while the program's static objects are being destroyed.
ZDStencilDetailView::ShapeClickHandler& shapeClickHandler() {
    static auto* handler = new ZDStencilDetailView::ShapeClickHandler;
    return *handler;
}
}  // namespace

void ZDStencilDetailView::setShapeClickHandler(ShapeClickHandler handler) { shapeClickHandler() = std::move(handler); }

namespace {
ZDStencilDetailView::StyleTargetProvider& styleTargetProvider() {
    static auto* provider = new ZDStencilDetailView::StyleTargetProvider;
    return *provider;
}
}  // namespace

// The provider is asked afresh each time a style is applied, so it can answer with the selection
// of that moment.
void ZDStencilDetailView::setStyleTargetProvider(StyleTargetProvider provider) {
    styleTargetProvider() = std::move(provider);
}

// Returns false, with nothing changed, when the shape has no fill style, no provider is set or
// there are no target graphics. Null entries among the targets are passed over.
bool ZDStencilDetailView::applyStyleOfShape(const Graphic& shape) {
    // Only the fill kind of the shape's style is handed on.
    StyleDictionary all;
    shape.addStylesToDictionary(all);
    StyleDictionary style;
    if (auto it = all.find(FillElementName); it != all.end()) style.insert(*it);
    if (style.empty() || !styleTargetProvider()) return false;
    const StyleTarget target = styleTargetProvider()();
    if (target.graphics.empty()) return false;
    for (const auto& g : target.graphics)
        if (g) g->applyStyle(style, target.undoManager);
    return true;
}

void ZDStencilDetailView::mouseDown(const kit::Event& e) {
    // Taking the focus comes first because another view may react to losing it, and the highlight
    // drawn afterwards depends on who has it.
    if (window()) window()->makeFirstResponder(this);
    draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    // Stored before rowAtPoint can move p onto a pinned header's own row. mouseDragged compares
    // later mouse positions with the real place of the press, not with the moved one.
    downPoint_ = p;
    mayDrag_ = false;
    dragStencilRow_ = -1;
    const long row = rowAtPoint(p);
    selectAloneOnUp_ = false;
    bandRow_ = -1;
    band_ = {};
    const long previousRow = paletteRow_;
    // The old palette selection is taken out before it is cleared. The palette case needs it to
    // tell whether the click extends the selection, shrinks it or lands on one of its members; for
    // other rows it is simply dropped.
    std::vector<std::shared_ptr<Graphic>> previous = std::move(paletteSelected_);
    clearPaletteSelection();
    // A press below the last row deselects everything, the palette part having been cleared above.
    if (row < 0) {
        controller_.clearSelection();
        setNeedsDisplay(true);
        return;
    }
    const Row& r = controller_.rows()[static_cast<std::size_t>(row)];
    switch (r.kind) {
        case Row::CanvasHeader:
            // The triangle folds; elsewhere the header drags its stencil, and
            // a double click opens the stencil in a window of its own.
            if (p.x < 20) {
                controller_.setCanvasExpanded(r.model, !controller_.isCanvasExpanded(r.model));
            } else if (e.clickCount == 2 && openStencil_ && r.presenter) {
                // In an inspector window the double click opens nothing, and as this branch is
                // taken it does not prepare a drag either.
                if (!ZIInspectorWindow::isInspectorWindow(window())) {
                    // The path and the callback are copied and the method returns right after the
                    // call. So nothing here relies on the row or on openStencil_ staying the same
                    // while the stencil opens.
                    const std::string path = r.presenter->fileURL();
                    auto open = openStencil_;
                    open(path);
                    return;
                }
            } else {
                // This only prepares the drag. It starts in mouseDragged once the mouse has moved
                // far enough, and mouseUp cancels it.
                dragStencilRow_ = row;
            }
            break;
        case Row::Header:
            // p has already been moved onto the header's own row, so the gear of a pinned header
            // answers in the same way.
            if (stencilMenu_ && draw::pointInRect(p, headerGearFrame(row))) {
                if (kit::Menu* menu = stencilMenuOfRow(row)) kit::Menu::popUpContextMenu(*menu, e, this);
                return;
            }
            dragStencilRow_ = row;
            break;
        case Row::Warning:
            controller_.clearSelection();
            reviewScriptActions(row);
            break;
        case Row::Online:
            controller_.clearSelection();
            if (draw::pointInRect(p, downloadButtonFrame(row))) controller_.downloadOnlineItem(r.onlineItem);
            break;
        case Row::Grid: {
            // The cell is found from a point relative to the row's top. A negative result means
            // the press fell between or beside the cells, which deselects.
            const long cell = r.grid->cellAtPoint({p.x, p.y - r.y});
            if (cell < 0) controller_.clearSelection();
            else controller_.selectGraphicAt(row, cell), mayDrag_ = true;
            // The click handler is asked only after the shape has been selected, because it is
            // given the controller's selection. If it takes the click, the double click for the
            // metadata is not looked at.
            if (cell >= 0 && offerToShapeClickHandler(e)) break;
            if (cell >= 0 && e.clickCount == 2) showMetadataOfSelection();
            break;
        }
        case Row::ListGraphic:
            controller_.selectGraphicAt(row, 0);
            mayDrag_ = true;
            if (offerToShapeClickHandler(e)) break;
            if (e.clickCount == 2) showMetadataOfSelection();
            break;
        case Row::Palette: {
            // Clearing the controller's selection here keeps it from holding shapes together with
            // a palette. Copying and dragging ask the controller first and would otherwise take
            // the wrong shapes.
            controller_.clearSelection();
            // A selection belongs to one palette, so Shift or Command in another palette row
            // starts anew instead of mixing shapes of two canvases.
            if (previousRow != row) previous.clear();
            const bool modified = e.has(kit::EventModifierFlags::Shift) || e.has(kit::EventModifierFlags::Command);
            std::shared_ptr<Graphic> hit = paletteGraphicAt(row, p);
            // A handler that takes the click leaves the shape selected alone. mayDrag_ stays
            // false, so moving the mouse afterwards does not start a drag.
            if (hit && shapeClickHandler() && shapeClickHandler()(*hit, e)) {
                setPaletteSelection(row, {hit}, hit);
                break;
            }
            // A locked graphic with an action is a link: a plain click performs it.
            if (hit && hit->isLocked() && hit->link() && !modified) {
                // The link's mark and cursor are put back before the action runs, and the method
                // returns straight after it, so no row or palette state is used once the action
                // has had its effect.
                linkTarget_.reset();
                kit::Cursor::arrow().set();
                setNeedsDisplay(true);
                ZDStencilScriptActions::performPaletteAction(hit, r.presenter ? r.presenter->fileURL() : std::string());
                return;
            }
            if (hit && !modified) {
                // A click on a member of the selection keeps it for a drag.
                const bool member = std::find(previous.begin(), previous.end(), hit) != previous.end();
                // With A, B and C selected, a plain click on B keeps all three, since a drag may
                // follow and should carry them. Only mouseUp without a drag reduces the selection
                // to B.
                selectAloneOnUp_ = member && previous.size() > 1;
                setPaletteSelection(row, member ? previous : std::vector<std::shared_ptr<Graphic>>{hit}, hit);
                mayDrag_ = true;
            } else if (hit) {
                // Shift or Command: the graphic joins the selection, or leaves it.
                auto at = std::find(previous.begin(), previous.end(), hit);
                if (at == previous.end()) {
                    previous.push_back(hit);
                    setPaletteSelection(row, previous, hit);
                    mayDrag_ = true;
                } else {
                    // A modified click on a member takes it out and prepares no drag. The last of
                    // those left becomes the main one, or there is none if the list is now empty.
                    previous.erase(at);
                    setPaletteSelection(row, previous, previous.empty() ? nullptr : previous.back());
                }
            } else {
                // Empty space: a rubber band, adding to the selection when modified.
                if (modified) setPaletteSelection(row, previous, previous.empty() ? nullptr : previous.back());
                bandRow_ = row;
                // The band adds to what is selected at this moment. After an unmodified press that
                // is nothing, as the selection was cleared at the start.
                bandBase_ = paletteSelected_;
            }
            // A palette's double click gives the shape's style to the
            // document's selection (the other views show its metadata).
            if (hit && e.clickCount == 2 && paletteSelected_.size() == 1 && paletteSelection_ == hit)
                applyStyleOfShape(*hit);
            break;
        }
        default:
            controller_.clearSelection();
            break;
    }
    setNeedsDisplay(true);
    accessibilityPostFocusChanged();
}

// Gives the gear's frame on the header's own row, 20 points square and centred in its height. An
// invalid row gives an empty rectangle.
draw::Rect ZDStencilDetailView::headerGearFrame(long row) const {
    if (row < 0 || row >= static_cast<long>(controller_.rows().size())) return {};
    const Row& r = controller_.rows()[static_cast<std::size_t>(row)];
    return {bounds().size.width - 26, r.y + (r.height - 20) / 2, 20, 20};
}

kit::Menu* ZDStencilDetailView::stencilMenuOfRow(long row) {
    if (!stencilMenu_ || row < 0 || row >= static_cast<long>(controller_.rows().size())) return nullptr;
    const Row& r = controller_.rows()[static_cast<std::size_t>(row)];
    if (r.kind != Row::Header || !r.presenter) return nullptr;
    // The view keeps the menu, and so the plain pointer returned stays good only until the next
    // call replaces it.
    shownStencilMenu_ = stencilMenu_(r.presenter->fileURL());
    return shownStencilMenu_.get();
}

kit::Menu* ZDStencilDetailView::menuForEvent(const kit::Event& e) {
    // A stencil header's right click: its gear menu.
    draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    // A point outside the rows gives a negative row, for which stencilMenuOfRow returns null, as
    // it does for rows that are not headers.
    return stencilMenuOfRow(rowAtPoint(p));
}

// Reads the selection, so a caller has to select the clicked shape first. Only a single selected
// shape is offered. When the handler takes it, mayDrag_ is withdrawn so the same press cannot
// become a drag.
bool ZDStencilDetailView::offerToShapeClickHandler(const kit::Event& e) {
    const auto selected = controller_.selectedGraphics();
    if (selected.size() != 1 || !selected.front() || !shapeClickHandler()) return false;
    if (!shapeClickHandler()(*selected.front(), e)) return false;
    mayDrag_ = false;
    return true;
}

void ZDStencilDetailView::mouseDragged(const kit::Event& e) {
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    // Small movements during a click are no drag. A move of 2 points both ways is 2.83 long and is
    // ignored; 3 points straight to one side is enough.
    if (std::hypot(p.x - downPoint_.x, p.y - downPoint_.y) < 3) return;
    if (dragStencilRow_ >= 0) {
        const long row = dragStencilRow_;
        // The row is read and then cleared before the session begins, so further drag events of
        // the same press cannot start a second one.
        dragStencilRow_ = -1;
        dragStencilOfRow(row, e);
        return;
    }
    if (bandRow_ >= 0) {
        updateBand(p);
        return;
    }
    if (!mayDrag_) return;
    mayDrag_ = false;
    // A drag carries the whole selection, so the reduction to the clicked shape that was planned
    // for mouseUp is called off.
    selectAloneOnUp_ = false;
    dragSelectionWithEvent(e);
}

void ZDStencilDetailView::mouseUp(const kit::Event&) {
    mayDrag_ = false;
    dragStencilRow_ = -1;
    // Ending the band removes only its rectangle; the shapes it selected stay selected.
    if (bandRow_ >= 0) {
        bandRow_ = -1;
        band_ = {};
        bandBase_.clear();
        setNeedsDisplay(true);
    }
    // Reached with the flag set only if no drag began, so the press was a plain click on one of
    // several selected shapes. Now that shape alone stays selected.
    if (selectAloneOnUp_ && paletteSelection_) {
        setPaletteSelection(paletteRow_, {paletteSelection_}, paletteSelection_);
        setNeedsDisplay(true);
    }
    selectAloneOnUp_ = false;
}

void ZDStencilDetailView::clearPaletteSelection() {
    paletteSelection_.reset();
    paletteSelected_.clear();
    paletteRow_ = -1;
}

// Keeps the three palette fields in step: an empty list has no main shape and row -1. Without a
// clicked shape the last of the list becomes the main one.
void ZDStencilDetailView::setPaletteSelection(long row, std::vector<std::shared_ptr<Graphic>> graphics,
                                              std::shared_ptr<Graphic> clicked) {
    paletteSelected_ = std::move(graphics);
    paletteSelection_ = paletteSelected_.empty() ? nullptr : clicked ? std::move(clicked) : paletteSelected_.back();
    paletteRow_ = paletteSelected_.empty() ? -1 : row;
}

// Returns the selection in the model's order instead of the order of the clicks. If C was clicked
// before A, the result is still A, C when the model lists them so. Without a model there is no
// order to follow and the list comes back as it is.
std::vector<std::shared_ptr<Graphic>> ZDStencilDetailView::paletteSelectedGraphics() const {
    if (paletteSelected_.empty() || !paletteSelected_.front()->model()) return paletteSelected_;
    std::vector<std::shared_ptr<Graphic>> ordered;
    for (const auto& g : paletteSelected_.front()->model()->graphics())
        if (std::find(paletteSelected_.begin(), paletteSelected_.end(), g) != paletteSelected_.end()) ordered.push_back(g);
    return ordered;
}

void ZDStencilDetailView::updateBand(draw::Point p) {
    if (bandRow_ < 0 || bandRow_ >= static_cast<long>(controller_.rows().size())) return;
    const Row& r = controller_.rows()[static_cast<std::size_t>(bandRow_)];
    if (r.kind != Row::Palette || !r.model) return;
    const draw::Rect rowRect{0, r.y, bounds().size.width, r.height};
    // The band may be drawn in any direction. Pressed at (100, 80) and now at (60, 120), it starts
    // at (60, 80) and is 40 by 40.
    const double x0 = std::min(downPoint_.x, p.x), y0 = std::min(downPoint_.y, p.y);
    // Cut to its own row, so the band neither shows over a neighbouring row nor selects by an area
    // outside its canvas.
    band_ = draw::intersectionRect({x0, y0, std::abs(p.x - downPoint_.x), std::abs(p.y - downPoint_.y)}, rowRect);
    // The band in the canvas's coordinates selects the graphics it encloses
    // on open layers; while searching only the matches.
    const draw::Rect content = ZDStencilPaletteLayout::contentRect(*r.model);
    const draw::Rect b = ZDStencilPaletteLayout::boundsForFrame(content, {bounds().size.width, r.height});
    const double s = b.size.width > 0 ? bounds().size.width / b.size.width : 1;
    const draw::Rect canvasBand{band_.origin.x / s + b.origin.x, (band_.origin.y - r.y) / s + b.origin.y,
                                band_.size.width / s, band_.size.height / s};
    const auto hittable =
        controller_.filterString().empty() ? r.model->graphics() : controller_.filteredGraphics(*r.model);
    // Each update starts from the selection the band began with, not from the last result. So a
    // graphic that a shrinking band no longer encloses is dropped again, while those selected
    // before stay.
    std::vector<std::shared_ptr<Graphic>> selected = bandBase_;
    for (const auto& g : hittable) {
        const ZDLayer* layer = g->layer();
        // Graphics on hidden or locked layers are left out; one without a layer can still be
        // selected.
        if (layer && (!layer->isVisible() || layer->isLocked())) continue;
        if (!ZDRectTakesFrame(canvasBand, g->frame(), ZDRectOptionEnclosed)) continue;
        if (std::find(selected.begin(), selected.end(), g) == selected.end()) selected.push_back(g);
    }
    setPaletteSelection(bandRow_, std::move(selected), nullptr);
    setNeedsDisplay(true);
}

bool ZDStencilDetailView::dragStencilOfRow(long row, const kit::Event& e) {
    if (row < 0 || row >= static_cast<long>(controller_.rows().size())) return false;
    const Row& r = controller_.rows()[static_cast<std::size_t>(row)];
    // A deleted stencil has no file to hand over, and a row without a presenter has no stencil, so
    // neither can be dragged.
    if (!r.presenter || r.presenter->isGone()) return false;
    // The stencil travels as its file (the inspector tab strip makes it a tab).
    kit::DraggingItem item;
    item.pasteboardData.emplace_back(ZDIStencil::StencilInspectorDragType, r.presenter->fileURL());
    item.pasteboardData.emplace_back("public.file-url", "file://" + r.presenter->fileURL());
    item.draggingFrame = {0, r.y, bounds().size.width, r.height};
    draggedData_.clear();  // not graphics: no Recents
    auto session = kit::beginDraggingSession(*this, {std::move(item)}, e, this);
    return session != nullptr;
}

void ZDStencilDetailView::keyDown(const kit::Event& e) {
    bool moved = false;
    switch (e.firstCharacterIgnoringModifiers()) {
        case kit::FunctionKey::LeftArrow: moved = controller_.moveSelectionLeft(); break;
        case kit::FunctionKey::RightArrow: moved = controller_.moveSelectionRight(); break;
        case kit::FunctionKey::UpArrow: moved = controller_.moveSelectionUp(); break;
        case kit::FunctionKey::DownArrow: moved = controller_.moveSelectionDown(); break;
        // Other keys go to the base class, and the code below the switch is then not reached.
        default: kit::View::keyDown(e); return;
    }
    if (moved) {
        const long row = controller_.selectedRow();
        if (row >= 0) {
            const Row& r = controller_.rows()[static_cast<std::size_t>(row)];
            // The whole row is brought into view, not only the selected cell, so moving along a
            // grid row that is already visible does not scroll.
            scrollRectToVisible({0, r.y, bounds().size.width, r.height});
        }
        setNeedsDisplay(true);
        accessibilityPostFocusChanged();
    }
}

void ZDStencilDetailView::viewDidMoveToWindow() {
    // The old registrations are given up before the test for a window, so a view taken out of its
    // window stops listening to it.
    becameKey_ = {};
    resignedKey_ = {};
    if (!window()) return;
    // Without this the window would send no mouseMoved, and the links in a palette would not be
    // marked under the pointer.
    window()->setAcceptsMouseMovedEvents(true);
    // The selection's colour follows the window's key state.
    auto& center = fnd::NotificationCenter::defaultCenter();
    auto redraw = [this](const fnd::Notification&) { setNeedsDisplay(true); };
    becameKey_ = center.addObserver(kit::WindowDidBecomeKeyNotification, window(), redraw);
    resignedKey_ = center.addObserver(kit::WindowDidResignKeyNotification, window(), redraw);
}

void ZDStencilDetailView::mouseMoved(const kit::Event& e) {
    updateLinkTargetAtPoint(convertPointFromView(e.locationInWindow, nullptr));
}

void ZDStencilDetailView::updateLinkTargetAtPoint(draw::Point p) {
    std::shared_ptr<Graphic> target;
    const long row = rowAtPoint(p);
    if (row >= 0) {
        const Row& r = controller_.rows()[static_cast<std::size_t>(row)];
        if (r.kind == Row::Palette && r.model) {
            const draw::Rect content = ZDStencilPaletteLayout::contentRect(*r.model);
            const draw::Rect b = ZDStencilPaletteLayout::boundsForFrame(content, {bounds().size.width, r.height});
            const double s = b.size.width > 0 ? bounds().size.width / b.size.width : 1;
            // Only graphics that count as links are looked for, with the same mapping and
            // tolerance as a click, so what is marked is what a click would reach.
            target = ZDStencilPaletteLayout::linkGraphicUnderPoint(
                *r.model, {p.x / s + b.origin.x, (p.y - r.y) / s + b.origin.y}, 5 / std::max(1.0, s));
        }
    }
    // The cursor and the drawing are touched only when the target changes, not at every move of
    // the mouse within one shape. Leaving the palette gives a null target and so clears the mark.
    if (target == linkTarget_) return;
    linkTarget_ = target;
    if (target) kit::Cursor::pointingHand().set();
    else kit::Cursor::arrow().set();
    setNeedsDisplay(true);
}

void ZDStencilDetailView::copy(kit::Object*) {
    std::vector<std::shared_ptr<Graphic>> graphics = controller_.selectedGraphics();
    if (graphics.empty()) graphics = paletteSelectedGraphics();
    if (graphics.empty()) return;  // nothing selected: the pasteboard stays as it is
    ZDModel* model = graphics.front()->model();
    kit::Pasteboard& pb = kit::Pasteboard::general();
    // The graphics, and pictures of them (made when a receiver asks) for
    // programs that take images, as a copy from a canvas gives.
    pb.declareTypes({GraphicsPasteboardType, kit::PasteboardTypePDF, kit::PasteboardTypePNG, kit::PasteboardTypeTIFF},
                    GraphicViewPasteboard::lazyImageOwner());
    // The background colour comes from the model of the first graphic. A graphic without a model
    // is copied without one.
    PasteboardHelper::pasteboardHelper()->loadGraphics(graphics, model,
                                                       model ? model->backgroundColor() : std::nullopt, 1.0, pb);
}

bool ZDStencilDetailView::validateMenuItem(kit::MenuItem& item) {
    // The menu item is enabled in the same cases in which copy finds something to take: a
    // selection in the controller or one in a palette.
    if (item.action() == kit::Selector("copy:"))
        return !controller_.selectedGraphics().empty() || !paletteSelected_.empty();
    return kit::View::validateMenuItem(item);
}

const kit::ActionTable& ZDStencilDetailView::actionTable() const {
    static const kit::ActionTable table =
        kit::ActionTable::of<ZDStencilDetailView>(kit::View::actionTable(), {{"copy:", &ZDStencilDetailView::copy}});
    return table;
}

void ZDStencilDetailView::showMetadataOfSelection() {
    std::vector<std::shared_ptr<Graphic>> graphics = controller_.selectedGraphics();
    if (graphics.empty()) graphics = paletteSelectedGraphics();
    if (graphics.empty()) return;
    // The popover is for one shape, so of several selected only the first is shown, and it is
    // attached to the frame of that selection.
    ZDStencilMetadataPopover::sharedMetadataPopover().showPopoverAtRect(pictureFrameOfSelection(), this, *graphics.front());
}

// ---- dragging out -----------------------------------------------------------------------

draw::Size ZDStencilDetailView::dragImageSize(draw::Size picture, double area) {
    // Written as a negated test so that a size that is not a number is refused too, not only zero
    // and negative ones. A 100 by 50 picture in an area of 50 gives r = 2 and becomes 50 by 25.
    if (!(picture.width > 0) || !(picture.height > 0)) return {0, 0};
    const double r = std::max({picture.width / area, picture.height / area, 1.0});
    return {picture.width / r, picture.height / r};
}

std::shared_ptr<const draw::Image> ZDStencilDetailView::gridPictureForGraphic(const std::shared_ptr<Graphic>& graphic) const {
    if (!graphic) return nullptr;
    const double scale = backingScale();
    if (auto image = controller_.drawingCache().imageForGraphic(graphic, Grid::StencilGridRowViewItemBounds().size.width, scale))
        return image;
    // When the cache has no picture for a graphic, this image takes its place. A null graphic
    // gives no picture at all.
    return kit::ImageRegistry::shared().render(LockedImageName, {}, scale);
}

// Gives the area a drag image or the metadata popover starts from. Grid and list rows have a fixed
// picture frame; for a palette it is a square of 40 points around the last press.
draw::Rect ZDStencilDetailView::pictureFrameOfSelection() const {
    const long row = controller_.selectedRow();
    if (row >= 0) {
        const Row& r = controller_.rows()[static_cast<std::size_t>(row)];
        if (r.kind == Row::Grid) {
            draw::Rect cell = Grid::frameOfCell(controller_.selectedCell());
            cell.origin.y += r.y;
            return cell;
        }
        if (r.kind == Row::ListGraphic) return {10, r.y + (r.height - ListPictureArea) / 2, ListPictureArea, ListPictureArea};
    }
    return {downPoint_.x - 20, downPoint_.y - 20, 40, 40};
}

bool ZDStencilDetailView::dragSelectionWithEvent(const kit::Event& e) {
    std::vector<std::shared_ptr<Graphic>> graphics = controller_.selectedGraphics();
    if (graphics.empty()) graphics = paletteSelectedGraphics();
    if (graphics.empty()) return false;
    kit::DraggingItem item;
    item.pasteboardData =
        PasteboardHelper::pasteboardHelper()->dragDataForGraphics(
            graphics, graphics.front()->model(), std::nullopt,
            {kit::PasteboardTypePDF, kit::PasteboardTypePNG, kit::PasteboardTypeTIFF}, GraphicViewPasteboard::lazyImageOwner());
    if (item.pasteboardData.empty()) return false;
    // A copy is kept because draggingSessionEnded needs the data once the item has been handed to
    // the session.
    draggedData_ = item.pasteboardData;
    // The picture as the pane shows it: fitted into the cell or list picture area.
    const draw::Rect area = pictureFrameOfSelection();
    const Row::Kind kind = controller_.selectedRow() >= 0
                               ? controller_.rows()[static_cast<std::size_t>(controller_.selectedRow())].kind
                               : Row::Palette;
    const double side = kind == Row::ListGraphic ? ListPictureArea : Grid::StencilGridRowViewItemSize;
    auto image = kind == Row::Grid ? gridPictureForGraphic(graphics.front())
                                   : controller_.drawingCache().imageForGraphic(
                                         graphics.front(), Grid::StencilGridRowViewItemBounds().size.width, backingScale());
    if (image) {
        const draw::Size s = dragImageSize(image->size(), side);
        item.image = image;
        // The picture is centred in the area it is shown in: 50 points wide in an area of 70, it
        // starts 10 points in. So the drag image lifts off from where the shape stands.
        item.draggingFrame = {area.origin.x + (area.size.width - s.width) / 2,
                              area.origin.y + (area.size.height - s.height) / 2, s.width, s.height};
    } else {
        item.draggingFrame = area;
    }
    // Cleared before each drag, so a drop recorded earlier cannot count for this one.
    gDropLandedInStencil = false;
    auto session = kit::beginDraggingSession(*this, {std::move(item)}, e, this);
    if (session) session->setAnimatesToStartingPositionsOnCancelOrFail(true);
    return session != nullptr;
}

kit::DragOperation ZDStencilDetailView::sourceOperationMaskForDraggingContext(kit::DraggingSession&,
                                                                              kit::DraggingContext) {
    // Copying is the only operation offered, so no drop can take the shapes out of the stencil.
    return kit::DragOperationCopy;
}

void ZDStencilDetailView::draggingSessionEnded(kit::DraggingSession&, draw::Point, kit::DragOperation operation) {
    // The flag is shared by the detail views, as the drop may land in one view while this one is
    // the source. It is read and cleared first, so every way out below leaves it clear.
    const bool intoStencil = gDropLandedInStencil;
    gDropLandedInStencil = false;
    // Recents stay as they are for a cancelled drag, for a drop into a stencil, and for a dragged
    // stencil file, which leaves draggedData_ empty.
    if (operation == kit::DragOperationNone || intoStencil || draggedData_.empty()) return;
    // Dropped on a canvas: the shapes go to Recents, through the browser
    // when the pane is a browser's, else (a stencil tab, a palette) directly.
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    std::vector<std::string> types;
    for (const auto& [type, data] : draggedData_) types.push_back(type);
    // The saved data is put on a private pasteboard, so that the receiver can read it as from any
    // other and the user's general pasteboard is not touched. It is released once the shapes have
    // been taken.
    pb.declareTypes(types, nullptr);
    for (const auto& [type, data] : draggedData_) pb.setData(data, type);
    if (droppedOutside_) droppedOutside_(pb);
    else {
        static ZDStencilRecents* recents = new ZDStencilRecents;
        recents->updateWithGraphicsOnPasteboard(pb);
    }
    pb.releaseGlobally();
}

// ---- drops ------------------------------------------------------------------------------

kit::DragOperation ZDStencilDetailView::dragOperationAtPoint(draw::Point p, kit::DraggingInfo& info) const {
    // Refusing the view's own drags also means that a drop recorded in gDropLandedInStencil comes
    // from another source.
    if (info.draggingSource() == this) return kit::DragOperationNone;  // not onto itself
    kit::Pasteboard* pb = info.draggingPasteboard();
    if (!pb || pb->availableTypeFromArray({GraphicsPasteboardType}).empty()) return kit::DragOperationNone;
    return controller_.canAcceptDropOnRow(controller_.rowAtY(p.y)) ? kit::DragOperationCopy : kit::DragOperationNone;
}

kit::DragOperation ZDStencilDetailView::draggingEntered(kit::DraggingInfo& info) { return draggingUpdated(info); }

kit::DragOperation ZDStencilDetailView::draggingUpdated(kit::DraggingInfo& info) {
    const draw::Point p = convertPointFromView(info.draggingLocation(), nullptr);
    const kit::DragOperation op = dragOperationAtPoint(p, info);
    // The row views must match the rows before the target is set, because setDropTargetRow finds
    // the row through them and does nothing for a missing one.
    updateRowViews();
    // The marked row is the one the controller names for the canvas, which need not be the row
    // under the pointer. A refused drop gives -1 and removes the frame.
    setDropTargetRow(op == kit::DragOperationNone ? -1 : controller_.dropTargetCanvasRow(controller_.rowAtY(p.y)));
    return op;
}

void ZDStencilDetailView::draggingExited(kit::DraggingInfo*) { setDropTargetRow(-1); }

bool ZDStencilDetailView::performDragOperation(kit::DraggingInfo& info) {
    // The frame goes first, so it does not stay behind when the drop is refused below.
    setDropTargetRow(-1);
    const draw::Point p = convertPointFromView(info.draggingLocation(), nullptr);
    // The drop is checked once more at its final position, since the answer to the last move may
    // not hold there.
    if (dragOperationAtPoint(p, info) == kit::DragOperationNone || !info.draggingPasteboard()) return false;
    gDropLandedInStencil = true;
    return dropGraphicsFromPasteboard(*info.draggingPasteboard(), p);
}

bool ZDStencilDetailView::dropGraphicsFromPasteboard(kit::Pasteboard& pasteboard, draw::Point p) {
    const long row = controller_.rowAtY(p.y);
    if (!controller_.canAcceptDropOnRow(row)) return false;
    const Row& r = controller_.rows()[static_cast<std::size_t>(row)];
    ZDModel* model = r.model;
    // A row without a canvas of its own, such as a stencil's header, passes the drop on to the
    // first canvas of its stencil. If there is none, the drop is refused.
    if (!model && r.presenter && r.presenter->portfolio() && !r.presenter->portfolio()->models().empty())
        model = r.presenter->portfolio()->models().front().get();
    if (!model) return false;
    auto helper = PasteboardHelper::pasteboardHelper();
    helper->setPlacesGraphics(false);
    helper->unloadFromPasteboard(pasteboard, model, false, false);
    std::vector<std::shared_ptr<Graphic>> graphics = helper->graphics();
    fnd::Status s = controller_.addGraphicsToRow(row, graphics);
    if (!s.ok()) {
        fnd::Error e = s.error();
        // A failure that brings no description of its own gets a general one, so the alert is not
        // blank. The drop still counts as taken, as the user has been told.
        if (e.localizedDescription.empty()) e.localizedDescription = fnd::localizedString("The stencil could not be saved.");
        controller_.presentError(e);
    }
    return true;
}

// Used for drawing the button and for testing clicks on it, so both stay together. The row must be
// a valid index.
draw::Rect ZDStencilDetailView::downloadButtonFrame(long row) const {
    const Row& r = controller_.rows()[static_cast<std::size_t>(row)];
    return {90, r.y + r.height - 34, 110, 22};
}

// ---- script actions ---------------------------------------------------------------------

void ZDStencilDetailView::reviewScriptActions(long row) {
    // Asks one question and hands the answer to done, as a sheet when there is a window and as a
    // modal alert otherwise. With a sheet the method has returned long before the answer comes,
    // which is why the handlers below copy what they need, ask included.
    auto ask = [this](const std::string& message, const std::string& info, std::vector<std::string> buttons,
                      std::function<void(kit::ModalResponse)> done) {
        auto alert = std::make_unique<kit::Alert>();
        alert->setMessageText(message);
        alert->setInformativeText(info);
        for (auto& b : buttons) alert->addButtonWithTitle(b);
        if (window()) {
            // The alert has to live on while the sheet is open, so ownership passes to the
            // completion handler. It deletes the alert before calling done, and a second question
            // thus starts after the first alert is gone.
            kit::Alert* raw = alert.release();
            raw->beginSheetModalForWindow(window(), [raw, done](kit::ModalResponse r) {
                delete raw;
                done(r);
            });
        } else {
            done(alert->runModal());
        }
    };
    const std::string cancel = fnd::localizedString("Cancel");
    ask(fnd::localizedString("Review AppleScript Actions"),
        fnd::localizedString("This stencil has one or more AppleScript actions attached.") + "\n\n" +
            fnd::localizedString("Only run scripts if you understand them and trust their source. Malicious scripts "
                                 "may steal your data, run destructive commands, or take other undesirable actions."),
        {cancel, fnd::localizedString("Remove Actions..."), fnd::localizedString("Accept Actions...")},
        [this, row, ask, cancel](kit::ModalResponse r) {
            // The buttons count in the order given: Cancel is the first, Remove the second and
            // Accept the third, hence second plus one. Neither choice changes the stencil yet;
            // both lead to a second question, and only its second button acts.
            if (r == kit::AlertSecondButtonReturn + 1) {
                ask(fnd::localizedString("Accept AppleScript Actions"),
                    fnd::localizedString("The stencil will be opened after accepting. Please review the actions on "
                                         "objects in the stencil, using the Action inspector."),
                    {cancel, fnd::localizedString("Accept")}, [this, row](kit::ModalResponse a) {
                        if (a != kit::AlertSecondButtonReturn) return;
                        fnd::Status s = controller_.acceptScriptsOfRow(row);
                        if (!s.ok()) controller_.presentError(s.error());
                    });
            } else if (r == kit::AlertSecondButtonReturn) {
                ask(fnd::localizedString("Remove AppleScript Actions"),
                    fnd::localizedString("This action cannot be undone, so you may wish to make a backup of the stencil."),
                    {cancel, fnd::localizedString("Remove")}, [this, row](kit::ModalResponse a) {
                        if (a != kit::AlertSecondButtonReturn) return;
                        fnd::Status s = controller_.removeScriptsOfRow(row);
                        if (!s.ok()) controller_.presentError(s.error());
                    });
            }
        });
}

// ---- the pane ---------------------------------------------------------------------------

ZDStencilDetailPane::ZDStencilDetailPane(const draw::Rect& frame, ZDStencilDetailController& controller)
    : kit::View(frame), controller_(controller), controllerAlive_(controller.lifetime()) {
    setAutoresizingMask(WidthSizable | HeightSizable);
    auto scroll = std::make_unique<kit::ScrollView>(draw::Rect{0, 0, frame.size.width, frame.size.height});
    scroll->setAutoresizingMask(WidthSizable | HeightSizable);
    scroll->setHasVerticalScroller(true);
    // The plain pointers are taken before ownership moves into the view tree. They stay good as
    // long as the scroller and its document view remain there.
    scroll_ = scroll.get();
    auto detail = std::make_unique<ZDStencilDetailView>(draw::Rect{0, 0, frame.size.width, frame.size.height}, controller);
    detail_ = detail.get();
    scroll_->setDocumentView(std::move(detail));
    addSubview(std::move(scroll));
    controller.setErrorHandler([this](const fnd::Error& error) {
        auto alert = kit::Alert::alertWithError(error);
        if (window()) {
            kit::Alert* raw = alert.release();
            // The sheet outlives this call, so the alert is released here and deleted when the
            // sheet closes.
            raw->beginSheetModalForWindow(window(), [raw](kit::ModalResponse) { delete raw; });
        } else {
            alert->runModal();
        }
    });
}

ZDStencilDetailPane::~ZDStencilDetailPane() {
    // The error handler captures the pane and is removed for the same reason as the detail view's
    // own handler, again only while the controller exists.
    if (!controllerAlive_.expired()) controller_.setErrorHandler(nullptr);
}

void ZDStencilDetailPane::resizeSubviewsWithOldSize(draw::Size oldSize) {
    kit::View::resizeSubviewsWithOldSize(oldSize);
    const draw::Size visible = scroll_->contentSize();
    draw::Rect f = detail_->frame();
    // Only the width follows the scroller. Giving the detail view a new frame also passes the
    // width to the controller, which lays out its rows by it.
    if (f.size.width != visible.width) {
        f.size.width = visible.width;
        detail_->setFrame(f);
    }
    // Needed even if the width is the same: when the pane grows from 300 to 500 points and the
    // rows take 200, the view's lowest height rises to 500 with it.
    detail_->rowsDidChange();
}

void ZDStencilDetailPane::refreshView() { detail_->scrollPoint({0, 0}); }

// ---- accessibility ---------------------------------------------------------------

namespace {

// One shape the pane shows, for the desktop: a list item named by the
// shape's name, where the pane draws it; its press selects it as a click does.
class ShapeElement : public kit::AccessibilityElement {
public:
    // Accessibility asks for children through a const method, but a press has to change the
    // selection, so the const is taken off here once.
    ShapeElement(const ZDStencilDetailView* view, ZDStencilDetailView::ShownShape shape)
        : view_(const_cast<ZDStencilDetailView*>(view)), shape_(std::move(shape)) {}
    kit::AccessibilityRole accessibilityRole() const override { return kit::AccessibilityRole::ListItem; }
    std::string accessibilityTitle() const override {
        if (!shape_.graphic) return {};
        const Graphic& g = *shape_.graphic;
        return g.graphicName().empty() ? shortHumanReadableDescription(g) : g.graphicName();
    }
    draw::Rect accessibilityFrame() const override {
        if (!isAccessibilityValid() || !view_->window()) return {};
        // The frame is cut to the row and to the visible part. A shape that is scrolled out of
        // sight therefore reports an empty frame, not a place outside the pane.
        const draw::Rect r = draw::intersectionRect(view_->frameOfShapeInItsRow(shape_), view_->visibleRect());
        if (r.isEmpty()) return {};
        return view_->window()->convertRectToScreen(view_->convertRectToView(r, nullptr));
    }
    void accessibilityState(kit::AccessibilityState& s) const override {
        if (!isAccessibilityValid()) return;
        s.selectable = true;
        s.selected = view_->isShapeSelected(shape_);
    }
    bool isAccessibilityFocused() const override {
        return isAccessibilityValid() && view_->window() && view_->window()->firstResponder() == view_ &&
               view_->isShapeSelected(shape_);
    }
    // Rows can change while the desktop still holds an element, so its shape is looked up again on
    // each request. A stale element reports no frame and no state, and its press does nothing.
    bool isAccessibilityValid() const override { return view_->isShapeShown(shape_); }
    bool accessibilitySupportsPress() const override { return true; }
    bool accessibilityPerformPress() override { return isAccessibilityValid() && view_->selectShape(shape_); }
    // New elements are made for every request, so two objects can stand for the same shape. They
    // are equal when view, row, cell and graphic agree.
    bool isAccessibilityEqual(const kit::AccessibilityElement& other) const override {
        auto* o = dynamic_cast<const ShapeElement*>(&other);
        return o && o->view_ == view_ && o->shape_.row == shape_.row && o->shape_.cell == shape_.cell &&
               o->shape_.graphic == shape_.graphic;
    }
    std::size_t accessibilityHash() const override {
        // Built only from fields that the equality test compares, so equal elements have equal
        // hashes. Row 1, cell 0 and row 0, cell 1 of the same graphic differ through the shift by
        // 8.
        return std::hash<const Graphic*>()(shape_.graphic.get()) ^ (static_cast<std::size_t>(shape_.row) << 8) ^
               static_cast<std::size_t>(shape_.cell);
    }

private:
    ZDStencilDetailView* view_;  // non-owning; the view drops its elements when it goes
    ZDStencilDetailView::ShownShape shape_;
};

}  // namespace

std::vector<ZDStencilDetailView::ShownShape> ZDStencilDetailView::shownShapes() const {
    std::vector<ShownShape> out;
    if (!hasController()) return out;
    const auto& rows = controller_.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const long row = static_cast<long>(i);
        if (r.kind == Row::Grid && r.grid) {
            const auto& graphics = r.grid->graphics();
            // Empty places are skipped but still counted, so the cell stored is the one
            // frameOfCell and selectGraphicAt work with.
            for (std::size_t c = 0; c < graphics.size(); ++c)
                if (graphics[c]) out.push_back({row, static_cast<long>(c), graphics[c]});
        } else if (r.kind == Row::ListGraphic && r.graphic) {
            out.push_back({row, 0, r.graphic});
        } else if (r.kind == Row::Palette && r.model) {
            // While searching only the matching shapes can be hit, so only they are listed.
            const auto graphics = controller_.filterString().empty()
                                      ? r.model->graphics()
                                      : const_cast<ZDStencilDetailController&>(controller_).filteredGraphics(*r.model);
            // In reading order: by rows from the top, each from the left.
            std::vector<std::shared_ptr<Graphic>> ordered;
            for (const auto& g : graphics)
                if (g) ordered.push_back(g);
            std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
                const draw::Rect fa = a->frame(), fb = b->frame();
                if (std::abs(fa.origin.y - fb.origin.y) > 0.5) return fa.origin.y < fb.origin.y;
                return fa.origin.x < fb.origin.x;
            });
            // Shapes of a palette all carry cell 0 and are told apart by their graphic, which is
            // why a ShownShape keeps it besides its row.
            for (auto& g : ordered) out.push_back({row, 0, std::move(g)});
        }
    }
    return out;
}

bool ZDStencilDetailView::isShapeShown(const ShownShape& shape) const {
    if (!hasController() || !shape.graphic || shape.row < 0 || shape.row >= static_cast<long>(controller_.rows().size()))
        return false;
    const Row& r = controller_.rows()[static_cast<std::size_t>(shape.row)];
    switch (r.kind) {
        case Row::Grid:
            // The cell must still hold this very graphic. After a change of rows the same row and
            // cell may hold another, and the old ShownShape then no longer counts as shown.
            return r.grid && shape.cell >= 0 && shape.cell < static_cast<long>(r.grid->graphics().size()) &&
                   r.grid->graphics()[static_cast<std::size_t>(shape.cell)] == shape.graphic;
        case Row::ListGraphic: return r.graphic == shape.graphic;
        case Row::Palette: return r.model && shape.graphic->model() == r.model;
        default: return false;
    }
}

// Gives the shape's place in the view without cutting it to its row; a shape that is no longer
// shown gives an empty rectangle. isShapeShown also vouches for the row index and for the model
// used below.
draw::Rect ZDStencilDetailView::frameOfShape(const ShownShape& shape) const {
    if (!isShapeShown(shape)) return {};
    const Row& r = controller_.rows()[static_cast<std::size_t>(shape.row)];
    if (r.kind == Row::Grid) {
        draw::Rect cell = Grid::frameOfCell(shape.cell);
        cell.origin.y += r.y;
        return cell;
    }
    if (r.kind == Row::ListGraphic) return {0, r.y, bounds().size.width, r.height};
    // A palette draws its canvas fitted to the width (as paletteGraphicAt reads a point).
    const draw::Rect content = ZDStencilPaletteLayout::contentRect(*r.model);
    const draw::Rect b = ZDStencilPaletteLayout::boundsForFrame(content, {bounds().size.width, r.height});
    const double s = b.size.width > 0 ? bounds().size.width / b.size.width : 1;
    const draw::Rect g = shape.graphic->frame();
    // The drawing's mapping applied to a frame. With s = 0.5, b.origin at (50, 20) and the row at
    // 200, a graphic at (150, 120) of 40 by 20 comes out at (50, 250) with 20 by 10.
    return {(g.origin.x - b.origin.x) * s, (g.origin.y - b.origin.y) * s + r.y, g.size.width * s, g.size.height * s};
}

draw::Rect ZDStencilDetailView::frameOfShapeInItsRow(const ShownShape& shape) const {
    if (!isShapeShown(shape)) return {};
    const Row& r = controller_.rows()[static_cast<std::size_t>(shape.row)];
    // Part of a palette's graphic may lie beyond the area its row shows. That part is clipped when
    // drawn, so it is cut from the frame as well.
    return draw::intersectionRect(frameOfShape(shape), {0, r.y, bounds().size.width, r.height});
}

bool ZDStencilDetailView::isShapeSelected(const ShownShape& shape) const {
    if (!isShapeShown(shape)) return false;
    const Row& r = controller_.rows()[static_cast<std::size_t>(shape.row)];
    // The selection is kept in two places, so the kind of row decides where to look. For list rows
    // the cell is 0 on both sides.
    if (r.kind == Row::Palette)
        return paletteRow_ == shape.row &&
               std::find(paletteSelected_.begin(), paletteSelected_.end(), shape.graphic) != paletteSelected_.end();
    return controller_.selectedRow() == shape.row && controller_.selectedCell() == shape.cell;
}

// Selects as a click does, but without offering the shape to the click handler, following a link
// or preparing a drag.
bool ZDStencilDetailView::selectShape(const ShownShape& shape) {
    if (!isShapeShown(shape)) return false;
    if (window()) window()->makeFirstResponder(this);
    const Row& r = controller_.rows()[static_cast<std::size_t>(shape.row)];
    if (r.kind == Row::Palette) {
        // Whichever side gets the selection, the other one is cleared, so grid or list shapes and
        // palette shapes are not selected together.
        controller_.clearSelection();
        setPaletteSelection(shape.row, {shape.graphic}, shape.graphic);
    } else {
        clearPaletteSelection();
        controller_.selectGraphicAt(shape.row, shape.cell);
    }
    scrollRectToVisible(frameOfShape(shape));
    setNeedsDisplay(true);
    accessibilityPostFocusChanged();
    return true;
}

std::vector<kit::AccessibilityElementRef> ZDStencilDetailView::accessibilityChildElements() const {
    std::vector<kit::AccessibilityElementRef> out;
    // The elements are made anew on each call and hold a plain pointer to the view, so it is their
    // validity test, not their age, that tells whether they still apply.
    for (ShownShape& shape : shownShapes()) out.push_back(std::make_shared<ShapeElement>(this, std::move(shape)));
    return out;
}

kit::AccessibilityElementRef ZDStencilDetailView::accessibilityFocusedElement() const {
    if (!hasController()) return nullptr;
    // The first selected shape in the order of shownShapes is given as the focused one, even if
    // several are selected in a palette. With no selection the result is null.
    for (ShownShape& shape : shownShapes())
        if (isShapeSelected(shape)) return std::make_shared<ShapeElement>(this, std::move(shape));
    return nullptr;
}
