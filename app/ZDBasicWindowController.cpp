/*
 * Builds a standard window whose scroll view shows the first canvas of the document's portfolio.
 * The page view is sized from the canvas when it is made, and reads the canvas rectangle again at
 * each drawing to place the page. Ownership passes down from the window to the scroll view to the
 * page view, while the controller and the page view keep plain pointers, so the model must outlive
 * the drawing.
 */
#include "app/ZDBasicWindowController.h"

#include <algorithm>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDAbstractDocument.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "kit/ScrollView.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace {

// Draws one canvas as a page on a grey surround, flipped like the canvas.
class CanvasPageView : public kit::View {
public:
    explicit CanvasPageView(ZDModel* model) : kit::View({0, 0, 100, 100}), model_(model) {
        const draw::Rect r = model_ ? model_->finiteCanvasRect() : draw::Rect{};
        // The margin lies on both sides: an 800 by 600 canvas gives a view of 848 by 648.
        setFrameSize({std::max(r.size.width + 2 * Margin, 1.0), std::max(r.size.height + 2 * Margin, 1.0)});
    }
    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override {
        context.fillRect(dirty, draw::Color::calibratedRGB(0.82, 0.82, 0.84, 1));
        if (!model_) return;
        const draw::Rect page = model_->finiteCanvasRect();
        context.saveGState();
        // Moves the page's corner to (24, 24) wherever the canvas begins: with an origin x of -10
        // the shift is 34.
        context.translate(Margin - page.origin.x, Margin - page.origin.y);
        context.fillRect(page, draw::Color::calibratedRGB(1, 1, 1, 1));
        // Only what the dirty area shows is drawn (and its text laid out).
        ZDModelDrawingOptions options;
        // The dirty area arrives in view coordinates, so the shift is undone for the model: view x
        // 24 becomes canvas x -10 in the same example.
        options.dirtyRect = draw::Rect(dirty.origin.x - Margin + page.origin.x, dirty.origin.y - Margin + page.origin.y,
                                       dirty.size.width, dirty.size.height);
        drawModel(*model_, context, ZDDrawingViewProperties{}, options);
        context.restoreGState();
    }

private:
    static constexpr double Margin = 24;
    ZDModel* model_;
};

}  // namespace

ZDBasicWindowController::ZDBasicWindowController(ZDAbstractDocument& document) : document_(&document) {}

std::unique_ptr<kit::Window> ZDBasicWindowController::makeWindow() {
    auto window = std::make_unique<kit::Window>(draw::Rect(160, 80, 900, 640), kit::WindowStyle::Standard);
    window->center();
    const draw::Rect content = window->contentView()->bounds();
    auto scroll = std::make_unique<kit::ScrollView>(content);
    scroll->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);
    scroll->setHasHorizontalScroller(true);
    scroll->setHasVerticalScroller(true);
    const auto& models = document_->portfolio()->models();
    // A portfolio without canvases gives a null model, and the view then draws only the grey
    // surround.
    auto view = std::make_unique<CanvasPageView>(models.empty() ? nullptr : models.front().get());
    // Taken before the move below, which leaves the local pointer empty.
    pageView_ = view.get();
    scroll->setDocumentView(std::move(view));
    window->contentView()->addSubview(std::move(scroll));
    return window;
}
