#pragma once
// CanvasSelectionView: a preview of one canvas on which a target is picked:
// a point, a rectangle or one graphic. It never changes the canvas. Graphic
// mode (the start) picks the graphic under the pointer; point mode places a
// cross hair; rectangle mode draws out a new rectangle or moves the one
// there is. The delegate hears of every pick made with the mouse. The
// canvas's graphics are rendered once and the picture is scaled when the
// view is zoomed (its frame changed).

#include <memory>

#include "draw/Geometry.h"
#include "draw/Image.h"
#include "kit/View.h"

class Graphic;
class ZDModel;
class CanvasSelectionView;

class CanvasSelectionViewDelegate {
public:
    virtual ~CanvasSelectionViewDelegate() = default;
    virtual void canvasSelectionDidChange(CanvasSelectionView& view) = 0;
};

class CanvasSelectionView : public kit::View {
public:
    explicit CanvasSelectionView(const draw::Rect& frame);
    kit::AccessibilityRole accessibilityRole() const override;

    ZDModel* graphModel() const { return model_.get(); }
    // Shows the canvas: graphic mode, nothing picked, the picture made anew.
    void setGraphModel(std::shared_ptr<ZDModel> model);

    enum class Mode { Graphic, Point, Rectangle };
    Mode mode() const { return inGraphicMode_ ? Mode::Graphic : inPointMode_ ? Mode::Point : Mode::Rectangle; }
    bool inPointMode() const { return inPointMode_; }
    bool inGraphicMode() const { return inGraphicMode_; }

    const draw::Rect& selectedRect() const { return selectedRect_; }
    void setSelectedRect(const draw::Rect& r);  // rectangle mode
    draw::Point selectedPoint() const { return selectedRect_.origin; }
    void setSelectedPoint(draw::Point p);  // point mode
    std::shared_ptr<Graphic> selectedGraphic() const { return selectedGraphic_.lock(); }
    void setSelectedGraphic(const std::shared_ptr<Graphic>& g);  // graphic mode
    // Where a zoomed preview is centred.
    draw::Point centerPointOfSelection() const;
    // Fits the bounds to the canvas for the present frame: the whole canvas
    // at the largest scale that keeps its proportions, from the top, centred
    // across when it is narrower than the frame. Called after the canvas or
    // the frame changed (the pane zooms the preview by its frame).
    void updateSize();
    // What to redraw for a graphic: its drawing bounds and, for the picked
    // one, the highlight round it, with a window point and one unit to spare.
    draw::Rect invalidationRectForGraphic(const Graphic& g) const;

    CanvasSelectionViewDelegate* canvasDelegate() const { return delegate_; }
    void setCanvasDelegate(CanvasSelectionViewDelegate* d) { delegate_ = d; }  // non-owning
    const draw::Image::Ptr& cachedGraphics() const { return cached_; }
    void setCachedGraphics(draw::Image::Ptr image) { cached_ = std::move(image); }

    // The graphic under a point of the view (padding 5), or null.
    std::shared_ptr<Graphic> graphicAtPoint(draw::Point p) const;

    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return false; }
    void mouseDown(const kit::Event& e) override;
    void mouseMoved(const kit::Event& e) override;
    void mouseUp(const kit::Event&) override {}
    void rightMouseDown(const kit::Event&) override {}
    void keyDown(const kit::Event&) override {}
    void resetCursorRects() override;
    void viewDidMoveToWindow() override { cursorsChanged(); }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;

private:
    void pickGraphicAt(const kit::Event& e);
    draw::Point integralPointOf(const kit::Event& e) const;
    void cursorsChanged();

    draw::Rect selectedRect_;
    bool inPointMode_ = true, inGraphicMode_ = true;
    std::weak_ptr<Graphic> selectedGraphic_;
    CanvasSelectionViewDelegate* delegate_ = nullptr;
    draw::Image::Ptr cached_;
    std::shared_ptr<ZDModel> model_;
};
