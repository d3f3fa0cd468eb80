#pragma once
// ZDCanvasController: the canvas sidebar of a document window, the left pane
// of its split view: the outline of the document's canvases and their layers,
// with its selection.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "control.subproj/ZDPaneController.h"
#include "kit/OutlineView.h"

class ZDModel;
class ZDLayer;
class ZDIAllStencils;
namespace kit {
class TextField;
}

// The sidebar's outline of canvases and layers: a kit outline whose root
// items are the canvases (ZDModel*), each expanded to its layers. Its
// selection is a list of canvases and layers in selection order.
class ZDCanvasOutlineView : public kit::OutlineView {
public:
    explicit ZDCanvasOutlineView(class ZDCanvasController* owner);
    ~ZDCanvasOutlineView() override;
    void mouseDown(const kit::Event& e) override;
    void keyDown(const kit::Event& e) override;
    // The Delete keys delete nothing from the outline yet (the window's
    // delete: would remove the canvas's selected graphics): a beep.
    void doCommandBySelector(kit::Selector sel) override;

    // The canvas of every selected row, each once, in row order.
    std::vector<ZDModel*> selectedCanvases() const;
    // The selected rows that are layers, in selection order.
    std::vector<ZDLayer*> selectedLayers() const;
    // Selects canvases and layers (replacing the selection).
    void selectItems(std::vector<ZDModel*> canvases, std::vector<ZDLayer*> layers);
    bool hasSelectedLayerRows() const { return !layers_.empty(); }
    bool hasSelectedCanvasRows() const;
    void reloadData() override;
    long reloadCount() const { return reloads_; }
    bool hasFocus() const;

    // ---- in-place editing of canvas titles
    // The row of a canvas (rowForItem), -1 when it has none. editColumn
    // edits the title of the canvas in row (column 0 only) in a text field
    // over the row, its text selected when select is set. Return or leaving
    // the field renames the canvas (with undo), Escape cancels. Nothing
    // happens for a row that is not a canvas, or in a read-only document.
    void editColumn(long column, long row, const kit::Event* event, bool select) override;
    bool isEditingTitle() const { return isEditing(); }
    ZDModel* editedCanvas() const;
    kit::TextField* titleEditor() const { return editingField(); }
    // Ends the editing, renaming the canvas (commit) or not.
    void endTitleEditing(bool commit) { endEditing(commit); }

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
    static constexpr double TopInset = 4;

protected:
    void drawRowBackground(long row, const draw::Rect& rowRect, draw::Context& context) override;
    void restoreFocusAfterEditing() override;

private:
    // A layer's row: the same layer may show under several canvases (a
    // shared master layer), so each canvas's row of it is an item of its own.
    struct LayerRow {
        ZDModel* canvas;
        ZDLayer* layer;
    };
    class Source;
    friend class Source;
    const LayerRow* layerRow(const void* item) const;
    const LayerRow* layerRowFor(ZDModel* canvas, ZDLayer* layer);
    std::vector<ZDModel*> canvases() const;
    void commitTitle(ZDModel* canvas, const std::string& title);
    void noteSelection();
    void makeClickedRowCurrent();

    ZDCanvasController* owner_;
    std::unique_ptr<Source> source_;
    std::map<std::pair<ZDModel*, ZDLayer*>, std::unique_ptr<LayerRow>> layerRows_;
    std::set<const void*> layerItems_;
    std::set<ZDModel*> seen_;        // canvases expanded once already
    std::vector<ZDLayer*> layers_;   // the selected layers in selection order
    long reloads_ = 0;
    bool okayToAcceptFirstResponder_ = false;
    bool textFieldOkay_ = true;
    bool userSelecting_ = false;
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
    kit::View* pane_ = nullptr;  // the view holding the outline's scroll view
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
