#pragma once
// ZDCanvasController: the canvas sidebar of a document window, the left pane
// of its split view: the outline of the document's canvases and their layers,
// with its selection.

#include <memory>
#include <vector>

#include "control.subproj/ZDPaneController.h"

class ZDModel;
class ZDLayer;
class ZDIAllStencils;

// The sidebar's outline of canvases and layers. Its selection is a list of
// canvases and layers in selection order.
class ZDCanvasOutlineView : public kit::View {
public:
    explicit ZDCanvasOutlineView(class ZDCanvasController* owner);
    bool isFlipped() const override { return true; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void mouseDown(const kit::Event& e) override;

    // The canvas of every selected row, each once, in row order.
    std::vector<ZDModel*> selectedCanvases() const;
    // The selected rows that are layers, in selection order.
    std::vector<ZDLayer*> selectedLayers() const;
    // Selects canvases and layers (replacing the selection).
    void selectItems(std::vector<ZDModel*> canvases, std::vector<ZDLayer*> layers);
    bool hasSelectedLayerRows() const { return !layers_.empty(); }
    bool hasSelectedCanvasRows() const { return !canvases_.empty(); }
    void reloadData();
    long reloadCount() const { return reloads_; }
    bool hasFocus() const;

    static constexpr double RowHeight = 20;

private:
    struct Row {
        ZDModel* canvas;
        ZDLayer* layer;  // null for a canvas row
    };
    std::vector<Row> rows() const;

    ZDCanvasController* owner_;
    std::vector<ZDModel*> canvases_;
    std::vector<ZDLayer*> layers_;
    long reloads_ = 0;
};

class ZDCanvasController : public ZDPaneController {
public:
    ZDCanvasController();
    ~ZDCanvasController() override;

    ZDCanvasOutlineView* canvasOutlineView();
    void setViewModel(DravelViewModel* viewModel) override;
    bool useSmallIcons() const { return smallIcons_; }
    void setUseSmallIcons(bool on);
    // 0 Layers, 1 Guides, 2 Outline, 3 Selection, 4 Stencils.
    int viewType() const { return viewType_; }
    void setViewType(int type);
    bool isPresentationMode() const { return presentationMode_; }
    void setPresentationMode(bool on);
    bool isShowingStatusBar() const { return statusBarShown_; }
    void toggleStatusBar();
    void invalidate() override { invalid_ = true; }
    bool isInvalid() const { return invalid_; }

    // Selected canvases in the Layers and Outline view types, else the current canvas.
    std::vector<ZDModel*> selectedCanvases();
    // True when at least one selected row is not a canvas.
    bool hasOnlyCanvasSelected();
    // True in the Stencils view while a view of the stencil browser has the
    // keyboard focus in the key window.
    bool stencilBrowserHasFocus() const;
    // The browser the Stencils view shows (made the first time it shows).
    ZDIAllStencils* stencilBrowser() const { return stencils_.get(); }

    // Around adding a canvas or layer: the sidebar selects the new row.
    void willAddModel();
    void didAddModel(ZDModel* model);
    void didAddModel(ZDModel* model, ZDModel* fromModel);
    void willAddLayer() {}
    void didAddLayer(ZDLayer* layer);
    // The calls seen (for the window's callers).
    int addModelCalls() const { return addModelCalls_; }
    int addLayerCalls() const { return addLayerCalls_; }

protected:
    std::unique_ptr<kit::View> loadView() override;

private:
    ZDCanvasOutlineView* outline_ = nullptr;
    std::shared_ptr<ZDIAllStencils> stencils_;
    kit::View* stencilView_ = nullptr;  // owned by the outline view while shown
    std::unique_ptr<kit::View> hiddenStencilView_;
    bool smallIcons_ = false;
    int viewType_ = 0;
    bool presentationMode_ = false;
    bool statusBarShown_ = true;
    bool invalid_ = false;
    bool addingModel_ = false;
    int addModelCalls_ = 0;
    int addLayerCalls_ = 0;
};
