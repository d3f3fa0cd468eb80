#pragma once
// ZDStencilCollectionView: a stencil canvas as a collection of square items
// (75 x 75 points, 8 points apart and from the edges) in rows that follow
// the width; the items are the graphics on visible layers (printing ones,
// unless non-printing graphics are shown) that the filter leaves, in canvas
// order or reversed. Clicks select items (Shift or Command adds and
// removes), the selection draws a border, and dragging writes the selected
// graphics to the drag pasteboard.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "draw/Color.h"
#include "draw/Image.h"
#include "kit/DraggingSession.h"
#include "kit/View.h"
#include "stencils/ZDStencilDrawingCache.h"

class Graphic;
class ZDModel;

class ZDStencilCollectionView : public kit::View, public kit::DraggingSource {
public:
    static constexpr double ItemSize = 75;
    static constexpr double Spacing = 8;

    explicit ZDStencilCollectionView(const draw::Rect& frame);
    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }

    // The canvas and filter shown; the cache of graphics is cleared.
    void reloadWithModel(ZDModel* model, const std::string& filter);
    bool shouldReverseZOrder() const { return reverse_; }
    void setShouldReverseZOrder(bool on);
    static std::vector<std::shared_ptr<Graphic>> filteredGraphicsWithModel(ZDModel* model, const std::string& filter);
    std::vector<std::shared_ptr<Graphic>> filteredGraphics() const;
    // 75 for none; else 83 per row plus 8.
    static double heightWithWidth(double width, std::size_t items);
    long columnsForWidth(double width) const;
    draw::Rect frameOfItem(std::size_t index) const;
    long itemAtPoint(draw::Point p) const;

    const std::set<std::size_t>& selectionIndexes() const { return selection_; }
    void selectItems(std::set<std::size_t> indexes);
    // The selected graphics (empty when an index lies past the list).
    std::vector<std::shared_ptr<Graphic>> selectedGraphics() const;

    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void mouseDown(const kit::Event& e) override;
    void mouseDragged(const kit::Event& e) override;
    bool writeSelectionToDrag(const kit::Event& e);
    // The selected items' border: the selected-control colour while the
    // row holding the view is emphasized, else the secondary one.
    void drawSelectionHighlight(bool emphasized);
    const draw::Color& highlightColor() const { return highlight_; }
    // The picture of an item: the graphic's thumbnail, or the "Locked"
    // image when the graphic draws nothing.
    draw::Image::Ptr imageForItem(std::size_t index, double backingScale);
    static constexpr const char* LockedImageName = "Locked";
    kit::DragOperation sourceOperationMaskForDraggingContext(kit::DraggingSession&, kit::DraggingContext) override {
        return kit::DragOperationCopy;
    }

private:
    ZDModel* model_ = nullptr;
    std::string filter_;
    bool reverse_ = false;
    mutable std::optional<std::vector<std::shared_ptr<Graphic>>> graphics_;
    std::set<std::size_t> selection_;
    ZDStencilDrawingCache cache_;
    bool mayDrag_ = false;
    draw::Color highlight_ = draw::Color::selectedControlColor();
};
