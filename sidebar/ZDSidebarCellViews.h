#pragma once
// The cell views of the sidebar rows: one view per visible row, made
// through the outline's reuse queue by identifier and given the row's item.
//
//   ZDGenericCanvasCellView  base: the item, its name, selection look, editing
//   ZDCanvasSlabCellView     canvas rows: thumbnail, name, page count
//   ZDListObjectCellView     layer rows: active pen, name, eye, printer, lock
//   ZDListGraphicCellView    object rows: chit, name or kind, ID
//   ZDCanvasGuideCellView    guide rows: direction, position, colour
//   ZDCanvasPlaceholderCellView  a canvas without guides

#include <memory>
#include <string>

#include "draw/Image.h"
#include "draw/TextLayout.h"
#include "kit/OutlineView.h"
#include "kit/View.h"
#include "sidebar/ZDSidebarControls.h"

class ZDCanvasOutlineView;
namespace fnd {
class UndoManager;
}
class ZDLayer;
class ZDModel;
class Graphic;

class ZDGenericCanvasCellView : public kit::View {
public:
    explicit ZDGenericCanvasCellView(ZDCanvasOutlineView* outline);
    bool isFlipped() const override { return true; }
    ZDCanvasOutlineView* outline() const { return outline_; }
    kit::OutlineItem item() const { return item_; }
    void setItem(kit::OutlineItem item);
    // Refreshes what the row shows from the model.
    virtual void update();
    // Starts editing the row's name in place (nothing in a read-only document).
    virtual void edit();
    bool isSelectableAndEditable() const { return editable_; }
    void setSelectableAndEditable(bool on) { editable_ = on; }
    bool isRowSelected() const { return selected_; }
    void updateForSelection(bool selected);
    // Clicks outside the row's own controls are the outline's.
    void mouseDown(const kit::Event& e) override;
    void mouseDragged(const kit::Event& e) override;
    void mouseUp(const kit::Event& e) override;
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    // The name the row shows.
    virtual std::string displayName() const;
    // Times update ran (tests count refreshes).
    long updates() const { return updates_; }

protected:
    // The row became selected or stopped being selected (selected_ holds the new state).
    virtual void selectionStateChanged() {}
    // Draws one line of text in the rectangle (vertically centred).
    void drawText(draw::Context& context, const std::string& text, const draw::Rect& r, bool bold, bool secondary);
    ZDCanvasOutlineView* outline_;
    kit::OutlineItem item_ = nullptr;
    // Images arrive later: their callbacks hold this weakly, so a view gone meanwhile is skipped.
    std::shared_ptr<char> life_ = std::make_shared<char>();
    bool editable_ = true, selected_ = false;
    long updates_ = 0;

private:
    struct TextCache {
        std::string text;
        double width = 0;
        bool bold = false, secondary = false, selected = false;
        draw::Color color;  // the palette's, which a light/dark switch changes
        draw::TextLayout layout;
    };
    TextCache caches_[2];
};

class ZDCanvasSlabCellView : public ZDGenericCanvasCellView {
public:
    using ZDGenericCanvasCellView::ZDGenericCanvasCellView;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    ZDModel* canvas() const;
    // "1 page", "4 pages".
    std::string pageCountText() const;
    // The thumbnail's frame (empty with small icons).
    draw::Rect thumbnailRect() const;
    // The thumbnail shown now (null until it arrives).
    draw::Image::Ptr thumbnail() const { return thumbnail_; }
    void update() override;
    void setFrame(const draw::Rect& frame) override;

private:
    void requestThumbnail();
    void askForThumbnail();
    draw::Image::Ptr thumbnail_;
    // Set up in a window not yet on screen (the window of a document being
    // opened): the picture is asked for once the window has been drawn, so
    // the canvas's first picture does not wait for the thumbnail's copy of it.
    bool askingAfterFirstDisplay_ = false;
    // Given its canvas while shorter than a canvas row (a new row opens from
    // no height): the picture is asked for once the row is open, at its size.
    bool waitingForRoom_ = false;
};

// The image naming a layer's kind: "SharedGuideLayerTemplate" or
// "SharedLayerTemplate" for a shared layer's appearance, "GuideLayerTemplate"
// or "LayerTemplate" for a canvas's own layer (artboard layer or not), and
// "LayerTemplate" for anything else.
std::string ZDLayerKindImageName(const ZDLayer* layer);

// The picture of a layer row: the layer's thumbnail on its kind's background
// and frame, or (small icons) its kind icon. A click on it is the row's.
class ZDLayerImageView : public ZDDoNothingButton {
public:
    using ZDDoNothingButton::ZDDoNothingButton;
    bool isFlipped() const override { return true; }
    draw::Image::Ptr image() const { return image_; }
    bool showsThumbnail() const { return thumbnail_; }
    void setImage(draw::Image::Ptr image, bool thumbnail);
    // The thumbnail's background and frame (ZDGraphic2Image's border types).
    void setThumbnailLook(const draw::Color& background, int borderType);
    int borderType() const { return border_; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    // Named after its row's layer.
    std::string accessibilityLabel() const override;

private:
    draw::Image::Ptr image_;
    bool thumbnail_ = false;
    draw::Color background_ = draw::Color::whiteColor().withAlpha(0.3);
    int border_ = 1;
};

class ZDListObjectCellView : public ZDGenericCanvasCellView {
public:
    explicit ZDListObjectCellView(ZDCanvasOutlineView* outline);
    enum Toggle { None = -1, Visible = 0, Printing = 1, Locked = 2, Active = 3 };
    ZDLayer* layer() const;
    // The image of the layer's kind (see ZDLayerKindImageName).
    draw::Image::Ptr iconForLayerType() const;
    ZDLayerImageView* layerImageView() const { return layerImageView_; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void mouseDown(const kit::Event& e) override;
    draw::Rect toggleRect(Toggle t) const;
    Toggle toggleAtPoint(draw::Point p) const;
    // The toggles are disabled in a read-only document (printing also on artboard layers).
    bool isToggleEnabled(Toggle t) const;
    // A plain click toggles this layer; solo (an Option-click) sets all the others.
    void toggle(Toggle t, bool solo);
    // Whether the row shows the pen (the current canvas's active layer).
    bool showsActivePen() const;
    bool showsSelectionMarker() const;
    // The printing toggle's tool tip follows the layer and the toggle's place.
    void update() override;
    void setFrame(const draw::Rect& frame) override;

protected:
    // The kind icon is drawn in the row's text colour, which the selection changes.
    void selectionStateChanged() override;

private:
    void updateToolTips();
    void layoutLayerImage();
    void requestLayerIcon();
    void askForLayerIcon();
    // Set up in a window not yet on screen: the icon is asked for once the window has been drawn.
    bool askingAfterFirstDisplay_ = false;
    ZDLayerImageView* layerImageView_ = nullptr;
};

// What an object row of the Layers view says of a graphic, first rule that
// applies: its name; a line label's "Label: " and text; a subgraph's
// "Group: " and its background's text; a text object's text (no fill, no
// stroke, no image fill), on a shared layer as seen on seenOn (the canvas of
// the layer row above; null when the row is not in the outline yet); else
// the kind of graphic.
std::string ZDObjectRowDescription(const Graphic& graphic, ZDModel* seenOn);

class ZDListGraphicCellView : public ZDGenericCanvasCellView {
public:
    using ZDGenericCanvasCellView::ZDGenericCanvasCellView;
    Graphic* graphic() const;
    std::string displayName() const override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void update() override;
    draw::Image::Ptr chit() const { return chit_; }

private:
    draw::Image::Ptr chit_;
};

class ZDCanvasGuideCellView : public ZDGenericCanvasCellView {
public:
    using ZDGenericCanvasCellView::ZDGenericCanvasCellView;
    std::string displayName() const override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
};

class ZDCanvasPlaceholderCellView : public ZDGenericCanvasCellView {
public:
    using ZDGenericCanvasCellView::ZDGenericCanvasCellView;
    std::string displayName() const override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
};

// Solo toggles (Option-click) of a layer among its canvas's layers: the
// layer itself gets the "on" state (visible, printing, unlocked); when any
// other layer has it too, every other layer loses it, else every other
// layer gets it. One undo step.
void ZDSoloLayerVisible(ZDLayer& layer, fnd::UndoManager* undoManager);
void ZDSoloLayerPrinting(ZDLayer& layer, fnd::UndoManager* undoManager);
void ZDSoloLayerUnlocked(ZDLayer& layer, fnd::UndoManager* undoManager);
