/*
 * Draws the sidebar's canvas, layer, graphic, guide and placeholder rows. A row keeps the outline
 * item it stands for, and update() refreshes what it shows of it; names are read from the model
 * while drawing. Canvas, layer and graphic rows take their pictures from the controller's image
 * renderer, which may deliver later, so a callback first checks the row's life token and that the
 * row still shows the item it asked for. Mouse events go on to the outline, except presses on a
 * layer row's toggles, which change the layer and refresh the layer rows of its canvas.
 */
#include "sidebar/ZDSidebarCellViews.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "canvas/GraphicView.h"
#include "canvas/ZDAbstractDrawingView.h"
#include "kit/ImageRegistry.h"
#include "DravelShapes/ZDGraphicDescriptions.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "control.subproj/core/DravelViewModel.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/PaletteColors.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarImages.h"

namespace {

// The English text is both the lookup key and the fallback, so an untranslated action still gets a
// readable name.
std::string undoName(const char* english) { return fnd::localizedString(english, "UndoStrings", nullptr, english); }

// Selection wins over secondary: a selected row's page count is as white as its name, since the
// grey placeholder colour is reached for unselected rows only.
draw::Color textColor(bool selected, bool secondary) {
    if (selected) return draw::Color::calibratedGray(1, 1);  // on the selection's accent, light or dark
    return kit::paletteColor(secondary ? kit::PaletteRole::PlaceholderText : kit::PaletteRole::Text);
}

}  // namespace

// ---- base ------------------------------------------------------------------------

ZDGenericCanvasCellView::ZDGenericCanvasCellView(ZDCanvasOutlineView* outline) : kit::View({0, 0, 200, 20}), outline_(outline) {
    setAutoresizingMask(WidthSizable);
}

// The item is stored before update() runs, because the overrides look up their canvas, layer or
// graphic through item_. Setting the same item again is not skipped; it refreshes the row.
void ZDGenericCanvasCellView::setItem(kit::OutlineItem item) {
    item_ = item;
    update();
}

// Overrides call this first and then ask for their picture, so the row is redrawn even when the
// picture comes later.
void ZDGenericCanvasCellView::update() {
    ++updates_;
    setNeedsDisplay(true);
}

// Editing takes place in the outline's column 0, not in this view. An item that has no row at the
// moment gives a negative index, and nothing starts.
void ZDGenericCanvasCellView::edit() {
    if (!outline_ || outline_->controller()->isReadOnly()) return;
    const long row = outline_->rowForItem(item_);
    if (row >= 0) outline_->editColumn(0, row, nullptr, true);
}

// selected_ changes before the hook is called, because a layer row renders its icon there in the
// tint of the new state. An unchanged state returns early and spares that rendering.
void ZDGenericCanvasCellView::updateForSelection(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    selectionStateChanged();
    setNeedsDisplay(true);
}

// Presses, drags and releases are handed on so that the outline handles them for the row; a cell
// that kept them would cut the outline off from clicks on its contents.
void ZDGenericCanvasCellView::mouseDown(const kit::Event& e) {
    if (outline_) outline_->mouseDown(e);
}
void ZDGenericCanvasCellView::mouseDragged(const kit::Event& e) {
    if (outline_) outline_->mouseDragged(e);
}
void ZDGenericCanvasCellView::mouseUp(const kit::Event& e) {
    if (outline_) outline_->mouseUp(e);
}

// Liveness is checked before the kind is asked or the item is cast, an order the other lookups
// here keep too. Kinds without a case give an empty name, and their rows override this method.
std::string ZDGenericCanvasCellView::displayName() const {
    if (!outline_ || !outline_->isLiveItem(item_)) return {};
    switch (outline_->kindOfItem(item_)) {
    case ZDSidebarItemKind::Canvas:
        return kit::itemAs<ZDModel>(item_)->sheetTitle();
    case ZDSidebarItemKind::Layer:
        return kit::itemAs<ZDLayer>(item_)->name();
    default:
        return {};
    }
}

// Draws one line, cut with an ellipsis at the width of r and centred vertically. The layout is
// kept between draws and rebuilt when the text, width, weight, selection or colour differs.
void ZDGenericCanvasCellView::drawText(draw::Context& context, const std::string& text, const draw::Rect& r, bool bold,
                                       bool secondary) {
    // Callers subtract margins without checking, so the width can be negative: a small canvas row
    // 60 wide asks for 60 - 4 - 60 = -4 points.
    if (text.empty() || r.size.width < 2) return;
    // One slot for main text and one for secondary text. A row that draws both, such as a name and
    // a page count, would otherwise rebuild the layout twice in every pass.
    TextCache& c = caches_[secondary ? 1 : 0];
    const draw::Color color = textColor(selected_, secondary);
    // The colour is compared as well as the selection, because a palette colour can change while
    // the row's selection stays the same.
    if (c.text != text || c.width != r.size.width || c.bold != bold || c.selected != selected_ || !(c.color == color) ||
        c.text.empty()) {
        draw::TextAttributes a = draw::AttributedString::defaultAttributes();
        a.font = bold ? draw::Font::boldSystemFont(secondary ? 10 : 12) : draw::Font::systemFont(secondary ? 10 : 12);
        a.foregroundColor = color;
        c.color = color;
        draw::ParagraphStyle p;
        p.lineBreakMode = draw::LineBreakMode::TruncatingTail;
        a.paragraphStyle = p;
        c.layout = draw::TextLayout(draw::AttributedString(text, a), r.size.width);
        c.text = text;
        c.width = r.size.width;
        c.bold = bold;
        c.selected = selected_;
    }
    const double h = c.layout.usedRect().size.height;
    // Text taller than its rectangle starts at the top instead of above it: 20 points of text in
    // an 18 point rectangle get an offset of 0, not -1.
    context.drawTextLayout(c.layout, {r.origin.x, r.origin.y + std::max(0.0, (r.size.height - h) / 2)});
}

// ---- canvas rows ------------------------------------------------------------------

ZDModel* ZDCanvasSlabCellView::canvas() const {
    return outline_ && outline_->isLiveItem(item_) && outline_->kindOfItem(item_) == ZDSidebarItemKind::Canvas
               ? kit::itemAs<ZDModel>(item_)
               : nullptr;
}

std::string ZDCanvasSlabCellView::pageCountText() const {
    ZDModel* m = canvas();
    if (!m) return {};
    // A page count of 0 in one direction counts as 1, so 0 by 3 reads as 3 pages and the product
    // is never below 1.
    const int n = std::max(1, m->horizontalPages()) * std::max(1, m->verticalPages());
    return n == 1 ? fnd::localizedString("1 page", {}, nullptr, "1 page")
                  : std::to_string(n) + " " + fnd::localizedString("pages", {}, nullptr, "pages");
}

// An empty rectangle means the row has no picture, and drawRect and the requests both go by that.
// Otherwise it is 4:3 with 4 points above and below: a row 44 high gives 36 high and 48 wide.
draw::Rect ZDCanvasSlabCellView::thumbnailRect() const {
    if (outline_ && outline_->controller()->useSmallIcons()) return {};
    const double h = bounds().size.height - 8;
    return {4, 4, std::round(h * 4 / 3), h};
}

void ZDCanvasSlabCellView::update() {
    ZDGenericCanvasCellView::update();
    requestThumbnail();
}

// Asks only when an earlier request was held back for lack of height. That request clears
// waitingForRoom_ once the row is tall enough, so further frame changes do not ask again from
// here.
void ZDCanvasSlabCellView::setFrame(const draw::Rect& frame) {
    ZDGenericCanvasCellView::setFrame(frame);
    if (waitingForRoom_ && bounds().size.height >= ZDCanvasOutlineView::CanvasRowHeight) requestThumbnail();
}

namespace {

// A row set up in a window whose content is not on the screen yet (the
// window of a document being opened) asks for its picture once the window's
// first display pass is on the screen: taking the picture copies the
// graphics it shows, and the canvas's first picture does not wait for that.
// The pass runs the before-display blocks as it begins, and the turn after
// the next one comes after its own request to put its pixels on the screen;
// but the window system paints a new window only once the window manager has
// mapped it, often turns later, so a window shown by then waits for that
// paint. Asked again meanwhile, it asks once.
bool askAfterTheWindowsFirstDisplay(const kit::View* outline, const std::shared_ptr<char>& rowLife, bool& waiting,
                                    std::function<void()> ask) {
    // The row itself may not be in its outline yet.
    kit::Window* window = outline ? outline->window() : nullptr;
    // False tells the caller to ask at once: there is no window to wait for, or its content is
    // already on the screen.
    if (!window || window->hasPutDisplayOnScreen()) return false;
    // True without queuing anything: the request already waiting will read the row's state when it
    // runs, so it serves this call too.
    if (waiting) return true;
    waiting = true;
    // The token expires with the row. The flag is a member of the row and ask() captures the row,
    // so neither may be touched before the token has been checked.
    std::weak_ptr<char> life = rowLife;
    bool* flag = &waiting;
    auto asked = [life, flag, ask] {
        // The flag is cleared before ask() runs, so that a request made from inside it can wait
        // anew instead of being taken for one already pending.
        if (life.expired()) return;
        *flag = false;
        ask();
    };
    fnd::RunLoop::main().performBeforeNextDisplay([life, outline, asked] {
        if (life.expired()) return;
        fnd::RunLoop::main().performOnNextTurn([life, outline, asked] {
            if (life.expired()) return;
            fnd::RunLoop::main().performOnNextTurn([life, outline, asked] {
                if (life.expired()) return;
                // The window is looked up again, since the outline may have changed windows or
                // left one during these turns. With no window, or a hidden one, the picture is
                // asked for right away; otherwise the flag would stay set and later requests would
                // be swallowed.
                kit::Window* shown = outline->window();
                if (shown && shown->isVisible() && !shown->hasPutDisplayOnScreen())
                    shown->performAfterDisplayIsOnScreen(asked);
                else
                    asked();
            });
        });
    });
    return true;
}

}  // namespace

// Decides whether a picture is wanted now, later or not at all. A row still too low is noted in
// waitingForRoom_ and taken up again by setFrame.
void ZDCanvasSlabCellView::requestThumbnail() {
    ZDModel* m = canvas();
    const draw::Rect r = thumbnailRect();
    // While the row opens, a picture would be drawn again at every step of it.
    waitingForRoom_ = m && outline_ && !outline_->controller()->useSmallIcons() &&
                      bounds().size.height < ZDCanvasOutlineView::CanvasRowHeight;
    // The old picture is dropped, so a row that is reused, closed up or switched to small icons
    // does not keep the one it had.
    if (!m || r.isEmpty() || waitingForRoom_) {
        thumbnail_.reset();
        return;
    }
    if (askAfterTheWindowsFirstDisplay(outline_, life_, askingAfterFirstDisplay_, [this] { askForThumbnail(); })) return;
    askForThumbnail();
}

// Checks everything again, because it may run several turns after requestThumbnail, when the row
// can hold another item or have another size.
void ZDCanvasSlabCellView::askForThumbnail() {
    ZDModel* m = canvas();
    const draw::Rect r = thumbnailRect();
    if (!m || r.isEmpty() || waitingForRoom_ || !outline_) return;
    ZDCanvasController* cc = outline_->controller();
    // Kept by value to be compared with item_ when the picture arrives; a difference means the row
    // was given another item meanwhile.
    kit::OutlineItem asked = item_;
    auto self = this;
    std::weak_ptr<char> life = life_;
    // The image comes back on the main thread; by then the view may show another row.
    thumbnail_ = cc->imageRenderer().canvasIcon(*m, cc->canvasGeneration(m), r.size, cc->imageScale(),
                                                [self, life, asked, cc, m] {
                                                    // The life token comes first, as self may be gone.
                                                    // canvas() is asked too, because an unchanged item
                                                    // may have stopped being live, and m is used below.
                                                    if (life.expired() || self->item_ != asked || !self->canvas()) return;
                                                    // Fetches the picture at the row's present size and
                                                    // the canvas's present generation, not those of the
                                                    // first request. The empty callback means this fetch
                                                    // does not bring the row back here.
                                                    self->thumbnail_ = cc->imageRenderer().canvasIcon(
                                                        *m, cc->canvasGeneration(m), self->thumbnailRect().size,
                                                        cc->imageScale(), {});
                                                    // The row changed size while the picture was drawn (a
                                                    // new row opening): nothing is shown at the new size
                                                    // yet, so that picture is asked for and shown in turn.
                                                    if (!self->thumbnail_) self->requestThumbnail();
                                                    self->setNeedsDisplay(true);
                                                });
}

// With a picture the name stands above the middle and the page count below it: in a row 44 high
// the name takes 6 to 24 and the count 24 to 38. With small icons both share one line.
void ZDCanvasSlabCellView::drawRect(const draw::Rect&, draw::Context& context) {
    const draw::Rect b = bounds();
    const draw::Rect t = thumbnailRect();
    double x = 4;
    if (!t.isEmpty()) {
        // The white sheet and its frame are drawn even while the picture is pending, so the row's
        // layout does not jump when it arrives.
        context.fillRect(t, draw::Color::whiteColor());
        if (thumbnail_) context.drawImage(*thumbnail_, t);
        context.setLineWidth(1);
        context.setStrokeColor(kit::paletteColor(kit::PaletteRole::Mid));
        // Half a point inward puts the 1 point line wholly inside the picture's rectangle instead
        // of straddling its edge.
        context.strokeRect(draw::insetRect(t, 0.5, 0.5));
        x = t.maxX() + 6;
        drawText(context, displayName(), {x, b.size.height / 2 - 16, b.size.width - x - 2, 18}, selected_, false);
        if (ZDCanvasController::showsCanvasPageCount())
            drawText(context, pageCountText(), {x, b.size.height / 2 + 2, b.size.width - x - 2, 14}, false, true);
    } else {
        // The name stops 60 points before the right edge, leaving room for the count's 56 points
        // and its margins. The space is kept even when page counts are turned off.
        drawText(context, displayName(), {x, 0, b.size.width - x - 60, b.size.height}, selected_, false);
        if (ZDCanvasController::showsCanvasPageCount())
            drawText(context, pageCountText(), {b.size.width - 58, 0, 56, b.size.height}, false, true);
    }
}

// ---- layer rows -------------------------------------------------------------------

std::string ZDLayerKindImageName(const ZDLayer* layer) {
    // No layer gives the plain layer's picture, so callers get a usable image name in every case.
    if (!layer) return "LayerTemplate";
    if (layer->isLayerClone()) return layer->isArtboardLayer() ? "SharedGuideLayerTemplate" : "SharedLayerTemplate";
    return layer->isArtboardLayer() ? "GuideLayerTemplate" : "LayerTemplate";
}

// Compares image pointers, not pixels: a newly rendered image causes a redraw even if it looks the
// same.
void ZDLayerImageView::setImage(draw::Image::Ptr image, bool thumbnail) {
    if (image == image_ && thumbnail == thumbnail_) return;
    image_ = std::move(image);
    thumbnail_ = thumbnail;
    setNeedsDisplay(true);
}

// borderType as drawRect reads it: 1 is one solid frame, 2 one dashed, 3 two solid, 4 two dashed.
// Both values show only while the image is set as a thumbnail.
void ZDLayerImageView::setThumbnailLook(const draw::Color& background, int borderType) {
    background_ = background;
    border_ = borderType;
    setNeedsDisplay(true);
}

// A title set on the view wins. Otherwise the picture is read out under the name of the row that
// holds it, and a parent of another type gives an empty label.
std::string ZDLayerImageView::accessibilityLabel() const {
    if (!accessibilityTitle().empty()) return accessibilityTitle();
    auto* row = dynamic_cast<const ZDGenericCanvasCellView*>(superview());
    return row ? row->displayName() : std::string();
}

void ZDLayerImageView::drawRect(const draw::Rect&, draw::Context& context) {
    const draw::Rect b = bounds();
    // A kind icon is drawn bare; the background and frames belong to thumbnails. A thumbnail still
    // to come has no image but shows its background and frame already.
    if (!thumbnail_) {
        if (image_) context.drawImage(*image_, b);
        return;
    }
    context.fillRect(b, background_);
    if (image_) context.drawImage(*image_, b);
    // One frame, or two 2 points apart (a stack: a shared layer); dashed for artboard layers.
    const bool dashed = border_ == 2 || border_ == 4, stacked = border_ == 3 || border_ == 4;
    // Saved and restored so that the dash pattern does not carry over into what is drawn next.
    context.saveGState();
    context.setLineWidth(1);
    context.setStrokeColor(draw::Color::grayColor());
    if (dashed) context.setLineDash({2, 2}, 0);
    const draw::Rect outer = draw::insetRect(b, 0.5, 0.5);
    // Both frames are made 2 points smaller so that the pair fits the bounds: in 20 by 20 they are
    // 17 by 17, at 0.5 and at 2.5, and the second ends at 19.5.
    if (stacked) {
        context.strokeRect({outer.origin.x, outer.origin.y, outer.size.width - 2, outer.size.height - 2});
        context.strokeRect({outer.origin.x + 2, outer.origin.y + 2, outer.size.width - 2, outer.size.height - 2});
    } else {
        context.strokeRect(outer);
    }
    context.restoreGState();
}

ZDListObjectCellView::ZDListObjectCellView(ZDCanvasOutlineView* outline) : ZDGenericCanvasCellView(outline) {
    // The view owns the image view as a subview; layerImageView_ is a plain pointer to it. Its
    // frame is empty until layoutLayerImage places it.
    layerImageView_ = static_cast<ZDLayerImageView*>(addSubview(std::make_unique<ZDLayerImageView>(draw::Rect())));
}

draw::Image::Ptr ZDListObjectCellView::iconForLayerType() const {
    kit::Image::RenderOptions options;
    options.size = {16, 16};
    options.scale = outline_ ? outline_->controller()->imageScale() : 1;
    options.tint = textColor(selected_, false);
    return kit::ImageRegistry::shared().render(ZDLayerKindImageName(layer()), options);
}

// Only the small kind icon is tinted for the selection, so a thumbnail needs no new rendering. A
// non-null layer() also means that outline_ is set, which is why it is used unchecked here and
// elsewhere.
void ZDListObjectCellView::selectionStateChanged() {
    if (layer() && outline_->controller()->useSmallIcons()) layerImageView_->setImage(iconForLayerType(), false);
}

void ZDListObjectCellView::layoutLayerImage() {
    const bool small = outline_ && outline_->controller()->useSmallIcons();
    const double h = bounds().size.height;
    // After the pen and the selection marker; a square thumbnail leaves the
    // name room in a narrow sidebar.
    const draw::Size size = small ? draw::Size(16, 16) : draw::Size(h - 12, h - 12);
    // The pen ends at 18 and the selection marker at 24, so 26 clears both. A row 44 high gives a
    // 32 by 32 thumbnail at y 6; one under 12 high gives an empty size instead of a negative one.
    const draw::Rect r{26, std::round((h - size.height) / 2), std::max(0.0, size.width), std::max(0.0, size.height)};
    // Both request steps call this, so an unchanged place returns without another redraw.
    if (r == layerImageView_->frame()) return;
    layerImageView_->setFrame(r);
    setNeedsDisplay(true);  // the name stands after the picture
}

void ZDListObjectCellView::requestLayerIcon() {
    if (!layer()) {
        layerImageView_->setImage(nullptr, false);
        return;
    }
    // The picture's place is known now, and the name is drawn after it, even
    // while the picture itself waits for the window's first display.
    layoutLayerImage();
    // The kind icon of small icons copies nothing.
    if (!outline_->controller()->useSmallIcons() &&
        askAfterTheWindowsFirstDisplay(outline_, life_, askingAfterFirstDisplay_, [this] { askForLayerIcon(); }))
        return;
    askForLayerIcon();
}

// May run well after requestLayerIcon, so the layer, the layout and the icon size setting are read
// again.
void ZDListObjectCellView::askForLayerIcon() {
    ZDLayer* l = layer();
    if (!l) {
        layerImageView_->setImage(nullptr, false);
        return;
    }
    layoutLayerImage();
    ZDCanvasController* cc = outline_->controller();
    if (cc->useSmallIcons()) {
        layerImageView_->setImage(iconForLayerType(), false);
        return;
    }
    if (l->isLayerClone())
        layerImageView_->setThumbnailLook(ZDAbstractDrawingView::masterLayerColor().withAlpha(0.3),
                                          l->isArtboardLayer() ? 4 : 3);
    else if (l->isArtboardLayer())
        layerImageView_->setThumbnailLook(ZDAbstractDrawingView::artboardLayerColor().withAlpha(0.3), 2);
    else
        layerImageView_->setThumbnailLook(draw::Color::whiteColor().withAlpha(0.3), 1);
    // A thumbnail without a whole point of room is not asked for; setFrame asks again when the
    // row's size changes.
    const draw::Size size = layerImageView_->bounds().size;
    if (size.width < 1 || size.height < 1) return;
    // The generation is that of the model holding the layer's graphics when it has one, else of
    // the layer's own canvas, so that the picture is matched with the content it shows.
    ZDModel* shown = l->graphicsModel() ? l->graphicsModel() : l->model();
    kit::OutlineItem asked = item_;
    auto self = this;
    std::weak_ptr<char> life = life_;
    // The picture comes back on the main thread; by then the row may show another layer.
    draw::Image::Ptr image = cc->imageRenderer().layerIcon(*l, shown ? cc->canvasGeneration(shown) : 0, size,
                                                           cc->imageScale(), [self, life, asked] {
                                                               if (life.expired() || self->item_ != asked) return;
                                                               // Starts the request over instead of storing a
                                                               // picture, so the size, look and icon kind all come
                                                               // from the row as it is now.
                                                               self->requestLayerIcon();
                                                           });
    // The image may be null while it is being drawn. It is set all the same, which clears a former
    // layer's picture and leaves the framed background.
    layerImageView_->setImage(image, true);
}

ZDLayer* ZDListObjectCellView::layer() const {
    return outline_ && outline_->isLiveItem(item_) && outline_->kindOfItem(item_) == ZDSidebarItemKind::Layer
               ? kit::itemAs<ZDLayer>(item_)
               : nullptr;
}

// The pen sits at the left, the others in steps of 20 from the right edge: in a row 200 wide they
// start at 140, 160 and 180, each 16 wide. Drawing, clicks and tooltips all use these rectangles,
// so they stay in step.
draw::Rect ZDListObjectCellView::toggleRect(Toggle t) const {
    const double w = bounds().size.width, h = bounds().size.height;
    const double y = std::round((h - 16) / 2);
    switch (t) {
    case Active:
        return {2, y, 16, 16};
    case Visible:
        return {w - 3 * 20, y, 16, 16};
    case Printing:
        return {w - 2 * 20, y, 16, 16};
    case Locked:
        return {w - 20, y, 16, 16};
    default:
        return {};
    }
}

ZDListObjectCellView::Toggle ZDListObjectCellView::toggleAtPoint(draw::Point p) const {
    // The order matters in a narrow row, where rectangles overlap: at width 60 the Visible toggle
    // covers 0 to 16 and the pen 2 to 18, and a click at 10 goes to Visible. The gaps between
    // toggles give None.
    for (Toggle t : {Visible, Printing, Locked, Active})
        if (draw::pointInRect(p, toggleRect(t))) return t;
    return None;
}

// A read-only document disables all toggles, the pen included. Artboard layers cannot have their
// printing flag changed.
bool ZDListObjectCellView::isToggleEnabled(Toggle t) const {
    ZDLayer* l = layer();
    if (!l || outline_->controller()->isReadOnly()) return false;
    return !(t == Printing && l->isArtboardLayer());
}

bool ZDListObjectCellView::showsActivePen() const {
    ZDLayer* l = layer();
    DravelViewModel* vm = outline_ ? outline_->controller()->viewModel() : nullptr;
    // The pen shows only on the canvas being edited, though other canvases have active layers too.
    // Matching the non-null current model first also ensures that l->model() is not null when it
    // is asked for its active layer.
    return l && vm && vm->currentModel() && vm->currentModel().get() == l->model() && l->model()->activeLayer() == l;
}

bool ZDListObjectCellView::showsSelectionMarker() const {
    ZDLayer* l = layer();
    DravelViewModel* vm = outline_ ? outline_->controller()->viewModel() : nullptr;
    if (!l || !vm || !vm->currentSelection()) return false;
    for (auto& g : vm->currentSelection()->selectedGraphics())
        if (g->layer() == l) return true;
    return false;
}

void ZDListObjectCellView::update() {
    ZDGenericCanvasCellView::update();
    updateToolTips();
    requestLayerIcon();
}

void ZDListObjectCellView::setFrame(const draw::Rect& frame) {
    // Compared before the base class stores the new frame. A mere move keeps the picture; a new
    // size needs another one.
    const bool resized = frame.size != this->frame().size;
    ZDGenericCanvasCellView::setFrame(frame);
    updateToolTips();
    if (resized) requestLayerIcon();
}

void ZDListObjectCellView::updateToolTips() {
    // Tooltip areas do not follow the toggles, which hang on the right edge, so they are removed
    // and added again; without the removal they would pile up with each update.
    removeAllToolTips();
    ZDLayer* l = layer();
    if (!l) return;
    addToolTipRect(toggleRect(Printing), fnd::localizedString(l->isArtboardLayer() ? "Printing is disabled for Artboard layers"
                                                                                  : "Make current layer printing/nonprinting"));
}

// Changes one flag, or with solo the flag on the other layers as well. The undo manager comes from
// the layer's canvas and is null for a layer without one.
void ZDListObjectCellView::toggle(Toggle t, bool solo) {
    ZDLayer* l = layer();
    if (!l || !isToggleEnabled(t)) return;
    fnd::UndoManager* um = l->model() ? l->model()->undoManager() : nullptr;
    // A plain toggle is named as the Layer menu's items for the same flags.
    auto named = [um] {
        if (um) um->setActionName(undoName("Layer Change"));
    };
    switch (t) {
    case Visible:
        // The solo functions group their changes and name the undo step themselves, so named() is
        // left to the plain toggles.
        if (solo) ZDSoloLayerVisible(*l, um);
        else {
            l->setIsVisible(!l->isVisible(), um);
            named();
        }
        break;
    case Printing:
        if (solo) ZDSoloLayerPrinting(*l, um);
        else {
            l->setIsPrintable(!l->isPrintable(), um);
            named();
        }
        break;
    case Locked:
        if (solo) ZDSoloLayerUnlocked(*l, um);
        else {
            l->setIsLocked(!l->isLocked(), um);
            named();
        }
        break;
    case Active: {
        ZDModel* m = l->model();
        if (!m) return;
        m->setActiveLayer(l);
        break;
    }
    default:
        // Nothing changed, so the refresh after the switch is skipped as well.
        return;
    }
    // Every layer row of the canvas may show a new state (solo, the pen).
    outline_->controller()->refreshLayerCells(l->model());
}

void ZDListObjectCellView::mouseDown(const kit::Event& e) {
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    const Toggle t = toggleAtPoint(p);
    if (t == None) {
        // A press beside the toggles belongs to the outline, like one on any other row.
        ZDGenericCanvasCellView::mouseDown(e);
        return;
    }
    // A press on a disabled toggle beeps and ends here; it does not reach the outline.
    if (!isToggleEnabled(t)) {
        kit::Application::shared().beep();
        return;
    }
    // Option makes it a solo toggle, except on the pen, which has no such form.
    toggle(t, t != Active && e.has(kit::EventModifierFlags::Option));
}

namespace {

void drawEye(draw::Context& cx, const draw::Rect& r, bool on, const draw::Color& c) {
    const draw::Rect eye{r.origin.x + 1, r.origin.y + 4, r.size.width - 2, r.size.height - 8};
    cx.setLineWidth(1.2);
    cx.stroke(draw::BezierPath::oval(eye), c);
    // Off is shown by leaving out the pupil and striking the eye through from corner to corner.
    if (on) cx.fill(draw::BezierPath::oval({r.midX() - 2.5, r.midY() - 2.5, 5, 5}), c);
    else cx.strokeLine({r.origin.x + 2, r.maxY() - 2}, {r.maxX() - 2, r.origin.y + 2});
}

// Three boxes drawn as outlines; a line across them means that the layer does not print.
void drawPrinter(draw::Context& cx, const draw::Rect& r, bool on, const draw::Color& c) {
    cx.setLineWidth(1.2);
    cx.setStrokeColor(c);
    cx.strokeRect({r.origin.x + 4.5, r.origin.y + 1.5, r.size.width - 9, 5});
    cx.strokeRect({r.origin.x + 1.5, r.origin.y + 6.5, r.size.width - 3, 6});
    cx.strokeRect({r.origin.x + 4.5, r.origin.y + 10.5, r.size.width - 9, 4});
    if (!on) cx.strokeLine({r.origin.x + 1, r.maxY() - 1}, {r.maxX() - 1, r.origin.y + 1});
}

void drawLock(draw::Context& cx, const draw::Rect& r, bool locked, const draw::Color& c) {
    const draw::Rect body{r.origin.x + 3, r.origin.y + 7, r.size.width - 6, 8};
    cx.setLineWidth(1.4);
    // An open lock has its shackle moved 4 points aside. The body is drawn after the shackle and
    // covers its lower part, so an open body is filled with the base colour before it is outlined.
    const double shift = locked ? 0 : 4;
    cx.stroke(draw::BezierPath::roundedRect({r.origin.x + 5 + shift, r.origin.y + 2, r.size.width - 10, 9}, 3, 3), c);
    if (locked) cx.fill(draw::BezierPath::rect(body), c);
    else {
        cx.fill(draw::BezierPath::rect(body), kit::paletteColor(kit::PaletteRole::Base));
        cx.stroke(draw::BezierPath::rect(body), c);
    }
}

void drawPen(draw::Context& cx, const draw::Rect& r, bool locked, const draw::Color& c) {
    cx.fill(draw::BezierPath::polygon({{r.origin.x + 3, r.maxY() - 2}, {r.origin.x + 5, r.maxY() - 7},
                                       {r.maxX() - 5, r.origin.y + 2}, {r.maxX() - 2, r.origin.y + 5},
                                       {r.origin.x + 7, r.maxY() - 5}},
                                      true),
            c);
    // A locked active layer gets a small 5 by 5 square in the pen's corner.
    if (locked) cx.fill(draw::BezierPath::rect({r.maxX() - 6, r.maxY() - 6, 5, 5}), c);
}

}  // namespace

void ZDListObjectCellView::drawRect(const draw::Rect&, draw::Context& context) {
    ZDLayer* l = layer();
    if (!l) return;
    const draw::Rect b = bounds();
    const draw::Color on = textColor(selected_, false);
    // A disabled toggle still shows its state, at about a third of the strength.
    const draw::Color dim = on.withAlpha(0.35);
    if (showsActivePen()) drawPen(context, toggleRect(Active), l->isLocked(), on);
    // A dot marks a layer holding selected graphics.
    if (showsSelectionMarker())
        context.fill(draw::BezierPath::oval({20, b.size.height / 2 - 2, 4, 4}), kit::paletteColor(kit::PaletteRole::Highlight));
    const double x = layerImageView_->frame().maxX() + 6;
    std::string name = displayName();
    if (l->isLayerClone()) name += "  \u21c4";  // shared
    // The name runs from 6 points after the picture to 4 before the first toggle: in a small row
    // 200 wide that is from 48 to 136.
    drawText(context, name, {x, 0, toggleRect(Visible).origin.x - x - 4, b.size.height}, selected_, false);
    drawEye(context, toggleRect(Visible), l->isVisible(), isToggleEnabled(Visible) ? on : dim);
    drawPrinter(context, toggleRect(Printing), l->isPrintable(), isToggleEnabled(Printing) ? on : dim);
    drawLock(context, toggleRect(Locked), l->isLocked(), isToggleEnabled(Locked) ? on : dim);
}

namespace {

// Turns the layer on, then turns the others off if any was on, or on if none was, so a second solo
// brings them all back. With A and B on and C off, solo A leaves A alone; solo A again turns B and
// C on. Get and set speak of "on", whatever flag that stands for.
template <class Get, class Set>
void solo(ZDLayer& layer, fnd::UndoManager* um, const char* action, Get get, Set set) {
    ZDModel* m = layer.model();
    // One group makes the changes to all the layers a single undo step.
    if (um) um->beginUndoGrouping();
    set(layer, true);
    bool anyOther = false;
    // The survey is finished before any other layer is changed; deciding layer by layer would let
    // earlier changes sway later ones. A layer without a canvas has no others and is just turned
    // on.
    if (m)
        for (auto& l : m->combinedLayers())
            if (l.get() != &layer && get(*l)) anyOther = true;
    // The others' target state is !anyOther, and layers already in it are left alone.
    if (m)
        for (auto& l : m->combinedLayers())
            if (l.get() != &layer && get(*l) != !anyOther) set(*l, !anyOther);
    if (um) {
        um->setActionName(undoName(action));
        um->endUndoGrouping();
    }
}

}  // namespace

void ZDSoloLayerVisible(ZDLayer& layer, fnd::UndoManager* um) {
    // Setting only what differs keeps a layer that is already visible from being recorded as a
    // change.
    solo(layer, um, "Show Layers", [](ZDLayer& l) { return l.isVisible(); },
         [um](ZDLayer& l, bool on) { if (l.isVisible() != on) l.setIsVisible(on, um); });
}

void ZDSoloLayerPrinting(ZDLayer& layer, fnd::UndoManager* um) {
    solo(layer, um, "Print Layers", [](ZDLayer& l) { return l.isPrintable(); },
         [um](ZDLayer& l, bool on) { if (l.isPrintable() != on) l.setIsPrintable(on, um); });
}

void ZDSoloLayerUnlocked(ZDLayer& layer, fnd::UndoManager* um) {
    // "On" means unlocked here, so both functions invert the flag: for on = true a locked layer
    // has isLocked() == on and is set to !on, that is, unlocked.
    solo(layer, um, "Lock Layers", [](ZDLayer& l) { return !l.isLocked(); },
         [um](ZDLayer& l, bool on) { if (l.isLocked() == on) l.setIsLocked(!on, um); });
}

// ---- object rows ------------------------------------------------------------------

Graphic* ZDListGraphicCellView::graphic() const {
    return outline_ && outline_->isLiveItem(item_) ? outline_->graphicOfItem(item_) : nullptr;
}

namespace {
// The text a graphic shows (tags resolved), empty without text.
std::string shownText(const Graphic& g) {
    TextArea* t = g.textArea();
    return t && !t->isEmpty() ? t->contentsWithTagsResolved().string() : std::string();
}
// A missing style counts as one that draws nothing.
bool drawsStyle(const std::shared_ptr<const FillStyleElement>& fill) { return fill && fill->draws(); }
bool drawsStyle(const std::shared_ptr<const StrokeStyleElement>& stroke) { return stroke && stroke->draws(); }
}  // namespace

// Takes the first that applies: the graphic's own name, a line label with its text, a group with
// the text of its background, the text of a shape that draws nothing else, and last the general
// description.
std::string ZDObjectRowDescription(const Graphic& g, ZDModel* seenOn) {
    if (!g.graphicName().empty()) return g.graphicName();
    if (g.isLineLabel()) {
        const std::string text = shownText(g);
        const std::string label = fnd::localizedString("Label");
        return text.empty() ? label : label + ": " + text;
    }
    if (const auto* sub = dynamic_cast<const Subgraph*>(&g)) {
        const std::string group = fnd::localizedString("Group (noun)", {}, nullptr, "Group");
        const auto* background = dynamic_cast<const SolidGraphic*>(sub->backgroundGraphic());
        const std::string text =
            background && background->textArea() && !background->textArea()->isEmpty() ? background->textArea()->string() : "";
        // Gives "Group" alone or, with a background text such as Sales, "Group: Sales".
        return text.empty() ? group : group + ": " + text;
    }
    // Only a shape with no drawn fill, no drawn stroke and no image goes by its bare text; one
    // with a visible body gets the general description below.
    if (const auto* shape = dynamic_cast<const ShapedGraphic*>(&g);
        shape && !drawsStyle(shape->fillStyle()) && !drawsStyle(shape->strokeStyle()) && !shape->imageFill() &&
        shape->textArea() && !shape->textArea()->isEmpty()) {
        ZDModel* model = shape->model();
        if (model && model->isMasterModel()) {
            // Without a canvas to resolve the tags for, the text is given as it was typed.
            if (!seenOn) return shape->textArea()->string();
            // A shared layer's text reads as on the canvas it is seen on (its tags).
            ZDSharedLayerTemporaryDisplay display(*seenOn);
            // Must be read while display is in scope, since that ties the shared layer to the
            // canvas. Text that resolves to nothing falls through to the general description.
            const std::string text = shownText(*shape);
            if (!text.empty()) return text;
        } else if (std::string text = shownText(*shape); !text.empty()) {
            return text;
        }
    }
    return shortHumanReadableDescription(g);
}

std::string ZDListGraphicCellView::displayName() const {
    return outline_ && outline_->isLiveItem(item_) ? outline_->descriptionOfGraphicRow(item_) : std::string();
}

std::string ZDCanvasOutlineView::descriptionOfGraphicRow(kit::OutlineItem item) const {
    const ZDSidebarItemKind kind = kindOfItem(item);
    if (kind != ZDSidebarItemKind::Graphic && kind != ZDSidebarItemKind::SharedLayerGraphic) return {};
    Graphic* g = graphicOfItem(item);
    if (!g) return {};
    // The canvas of the first layer row above: where a shared layer's graphic is seen.
    ZDModel* seenOn = nullptr;
    // A graphic may sit inside groups, so the walk goes up through its parent rows to the layer.
    // Without a layer row above, seenOn stays null.
    for (kit::OutlineItem up = parentForItem(item); up; up = parentForItem(up))
        if (kindOfItem(up) == ZDSidebarItemKind::Layer) {
            seenOn = kit::itemAs<ZDLayer>(up)->model();
            break;
        }
    std::string name = ZDObjectRowDescription(*g, seenOn);
    // With this user default on, the ID follows the name, as in "Box  (12)".
    if (fnd::UserDefaults::standardUserDefaults().boolForKey("ShowGraphicIDs"))
        name += "  (" + std::to_string(g->uniqueID()) + ")";
    return name;
}

void ZDListGraphicCellView::update() {
    ZDGenericCanvasCellView::update();
    Graphic* g = graphic();
    if (!g) {
        // Dropped so that a reused row does not go on showing the previous graphic's picture.
        chit_.reset();
        return;
    }
    ZDCanvasController* cc = outline_->controller();
    kit::OutlineItem asked = item_;
    auto self = this;
    std::weak_ptr<char> life = life_;
    // The picture comes later: by then the graphic may be gone, and its row's
    // item with it, so nothing of the item is read unless the graphic lives.
    std::weak_ptr<const Graphic> shown = g->shared_from_this();
    // Returns what can be shown at once, perhaps nothing; the callback replaces it when the
    // picture is ready.
    chit_ = cc->imageRenderer().chit(*g, cc->imageScale(), [self, life, asked, cc, shown] {
        if (life.expired() || shown.expired() || self->item_ != asked) return;
        Graphic* now = self->graphic();
        if (self->item_ != asked || !now) return;
        // The graphic is looked up afresh, and the empty callback means this fetch does not lead
        // back here.
        self->chit_ = cc->imageRenderer().chit(*now, cc->imageScale(), {});
        self->setNeedsDisplay(true);
    });
}

void ZDListGraphicCellView::drawRect(const draw::Rect&, draw::Context& context) {
    const draw::Rect b = bounds();
    // The chit and the text are centred in the first 20 points, so both stay at the top of a
    // taller row.
    const draw::Rect c{2, std::round((std::min(b.size.height, 20.0) - ZDChitSize) / 2), ZDChitSize, ZDChitSize};
    if (chit_) context.drawImage(*chit_, c);
    // An empty description (a topic without text) shows the placeholder, greyed.
    const std::string name = displayName();
    const draw::Rect r{c.maxX() + 4, 0, b.size.width - c.maxX() - 6, std::min(b.size.height, 20.0)};
    // The placeholder is drawn as secondary text, so it keeps its grey until the row is selected.
    if (name.empty()) drawText(context, fnd::localizedString("<Blank>"), r, false, true);
    else drawText(context, name, r, selected_, false);
}

// ---- guide rows -------------------------------------------------------------------

std::string ZDCanvasGuideCellView::displayName() const {
    if (!outline_ || !outline_->isLiveItem(item_) || outline_->kindOfItem(item_) != ZDSidebarItemKind::Guide) return {};
    auto* g = kit::itemAs<ZDManualGuide>(item_);
    char buf[64];
    // Rounded to hundredths, and %g drops trailing zeros: 33.333 reads 33.33 and 100 reads 100. It
    // keeps six significant digits, so 12345.67 reads 12345.7.
    std::snprintf(buf, sizeof buf, "%g", std::round(g->position() * 100) / 100);
    return buf;
}

void ZDCanvasGuideCellView::drawRect(const draw::Rect&, draw::Context& context) {
    if (!outline_ || !outline_->isLiveItem(item_)) return;
    auto* g = kit::itemAs<ZDManualGuide>(item_);
    const draw::Rect b = bounds();
    const double h = std::min(b.size.height, 25.0);
    // The content keeps to the first 25 points of the row; at that height the swatch starts at
    // 6.5.
    const draw::Rect swatch{4, h / 2 - 6, 12, 12};
    // A guide without a colour of its own shows the user's guide colour,
    // as the canvas draws it.
    context.fillRect(swatch, g->ownColor() ? *g->ownColor() : GraphicView::guidesColor());
    const std::string dir = g->isVertical() ? fnd::localizedString("Vertical", {}, nullptr, "Vertical")
                                            : fnd::localizedString("Horizontal", {}, nullptr, "Horizontal");
    // The direction is secondary text and the position main text, so each has its own layout slot.
    // The position starts at 104, just after the direction's 22 to 102.
    drawText(context, dir, {22, 0, 80, h}, false, true);
    drawText(context, displayName(), {104, 0, b.size.width - 106, h}, selected_, false);
}

// Subclasses override this text alone and inherit the drawing below, which asks displayName() for
// it.
std::string ZDCanvasPlaceholderCellView::displayName() const {
    return fnd::localizedString("No Guides", {}, nullptr, "No Guides");
}

void ZDCanvasPlaceholderCellView::drawRect(const draw::Rect&, draw::Context& context) {
    drawText(context, displayName(), {8, 0, bounds().size.width - 10, std::min(bounds().size.height, 30.0)}, false, true);
}
