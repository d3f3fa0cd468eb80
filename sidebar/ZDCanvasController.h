#pragma once
// ZDCanvasController: the canvas sidebar of a document window, the left pane
// of its split view: the outline of the document's canvases and their layers,
// with its selection.

#include <memory>
#include <string>
#include <vector>

#include "control.subproj/ZDPaneController.h"

class ZDModel;
class ZDLayer;
class ZDIAllStencils;
namespace kit {
class TextField;
}

// The sidebar's outline of canvases and layers. Its selection is a list of
// canvases and layers in selection order.
class ZDCanvasOutlineView : public kit::View {
public:
    explicit ZDCanvasOutlineView(class ZDCanvasController* owner);
    ~ZDCanvasOutlineView() override;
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

    // ---- rows and in-place editing of canvas titles
    long numberOfRows() const { return static_cast<long>(rows().size()); }
    // The row of a canvas, -1 when it has none.
    long rowForItem(const ZDModel* canvas) const;
    // Starts editing the title of the canvas in row (column 0 only) in a text
    // field over the row, its text selected when select is set. Return or
    // leaving the field renames the canvas (with undo), Escape cancels.
    // Nothing happens for a row that is not a canvas, or in a read-only document.
    void editColumn(long column, long row, const kit::Event* event, bool select);
    bool isEditingTitle() const { return editedCanvas_ != nullptr; }
    ZDModel* editedCanvas() const { return editedCanvas_; }
    kit::TextField* titleEditor() const { return field_; }
    // Ends the editing, renaming the canvas (commit) or not.
    void endTitleEditing(bool commit);

    // ---- focus permissions
    // The outline takes focus only while allowed (forceFirstResponder, or the
    // window allowing it while making it first responder).
    bool acceptsFirstResponder() const override { return okayToAcceptFirstResponder_; }
    void setOkayToAcceptFirstResponder(bool on) { okayToAcceptFirstResponder_ = on; }
    void forceFirstResponder();
    // Whether a text field may take the focus from the outline now: not while
    // the outline handles a click on its rows.
    bool isTextFieldOkayToAcceptFirstResponder() const { return textFieldOkay_; }

    static constexpr double RowHeight = 20;

private:
    struct Row {
        ZDModel* canvas;
        ZDLayer* layer;  // null for a canvas row
    };
    std::vector<Row> rows() const;
    class TitleEditing;
    void commitTitle(ZDModel* canvas, const std::string& title);

    ZDCanvasController* owner_;
    std::vector<ZDModel*> canvases_;
    std::vector<ZDLayer*> layers_;
    long reloads_ = 0;
    std::shared_ptr<TitleEditing> editing_;  // the title field's delegate
    kit::TextField* field_ = nullptr;   // subview, hidden while no title is edited
    ZDModel* editedCanvas_ = nullptr;   // non-owning; checked against the document
    bool okayToAcceptFirstResponder_ = false;
    bool textFieldOkay_ = true;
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
