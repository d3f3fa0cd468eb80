#pragma once
// ZDCanvasController: the canvas sidebar of a document window, the left pane
// of its split view: the outline of the document's canvases with their
// layers and objects (Layers view) or guides (Guides view), with its
// selection kept in step with the canvas selection, and its reload pass that
// follows the model's changes once per turn of the run loop.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "control.subproj/core/ZDCanvasSidebar.h"
#include "control.subproj/core/ZDPaneController.h"
#include "foundation/NotificationCenter.h"
#include "foundation/ObserverToken.h"
#include "kit/DragAndDrop.h"
#include "kit/OutlineView.h"

namespace kit {
class Button;
class MenuDelegate;
class SearchField;
}
namespace draw {
class BezierPath;
}
namespace fnd {
class UndoManager;
}

class Graphic;
class ZDModel;
class ZDLayer;
class ZDManualGuide;
class ZDIAllStencils;
class ZDOutlineNode;
class ZDPortfolio;
class OutliningSidebarLogicProvider;
class ZDSidebarImageRenderer;
class SidebarLogicProvider;
class LayersSidebarLogicProvider;
class GuidesSidebarLogicProvider;
class PresentationModeSidebarLogicProvider;
class GraphicView;

// Posted (no object) when the page-count display of canvas rows is toggled.
inline constexpr const char* ShowCanvasPageSizesNotification = "ShowCanvasPageSizes";

namespace kit {
class DraggingInfo;
class Menu;
class MenuItem;
class Pasteboard;
class TextField;
}

// What a sidebar row shows.
enum class ZDSidebarItemKind { None, Canvas, Layer, Graphic, SharedLayerGraphic, Guide, Placeholder, Topic };

// A graphic seen through a shared layer: the same master graphic shows under
// every canvas that shares the layer, so each canvas's row of it is an item
// of its own.
// The row holds both weakly: once the graphic or the clone is gone it
// reads as null, and the row has no children.
class SharedLayerGraphic {
public:
    SharedLayerGraphic(Graphic& graphic, ZDLayer& layer);
    SharedLayerGraphic() = delete;
    // The master canvas's graphic, null once it is gone.
    Graphic* graphic() const { return graphic_.lock().get(); }
    void setGraphic(Graphic* graphic);
    // The layer clone in the canvas showing it, null once it is gone.
    ZDLayer* layer() const { return layer_.lock().get(); }
    void setLayer(ZDLayer* layer);
    // The canvas showing it: the clone's canvas.
    ZDModel* displayModel() const;
    std::string debugDescription() const;

private:
    std::weak_ptr<Graphic> graphic_;
    std::weak_ptr<ZDLayer> layer_;
};

// The row of a canvas without guides in the Guides view.
struct ZDSidebarPlaceholder {
    long modelID;
};

class ZDCanvasOutlineView;

// The look of a sidebar row (the outline draws it under each row's cell):
// a selected row is filled with a rounded shape, the current canvas is
// ringed with its rows below it, and a collapsed row hiding selected
// graphics gets a small inner ring. Paths are in the outline's flipped
// coordinates, line width 2.
namespace ZDCanvasTableRowView {
// The selection colour while the outline has keyboard focus, and the quieter one otherwise.
draw::Color focusedFillColor();
draw::Color selectedFillColor();
draw::BezierPath selectionFillPathForCellBounds(const draw::Rect& bounds, bool roundTop, bool roundBottom);
draw::BezierPath outerSelectionRingForCellBounds(const draw::Rect& bounds, bool drawTop, bool drawBottom);
draw::BezierPath innerSelectionRingForCellBounds(const draw::Rect& bounds);
// The line above a layer row that is not its canvas's first.
draw::BezierPath layerSeparatorForCellBounds(const draw::Rect& bounds);
// Whole device pixels for the paths at this scale.
draw::Rect alignedCellBounds(const draw::Rect& bounds, double scale);
}  // namespace ZDCanvasTableRowView

// Told of a click on a row's disclosure triangle with the modifier keys held,
// it decides what the click expands or collapses.
class ZDCanvasOutlineViewDisclosureDelegate {
public:
    virtual ~ZDCanvasOutlineViewDisclosureDelegate() = default;
    // Whether the row is expanded afterwards.
    virtual bool didHitDisclosureButtonForItem(ZDCanvasOutlineView& outline, kit::OutlineItem item,
                                               std::uint64_t modifiers) = 0;
};

// The sidebar's outline: a kit outline whose root items are the canvases
// (ZDModel*), each expanded to its layers (ZDLayer*, a shared layer as its
// clone), layers to their graphics (Graphic*, or SharedLayerGraphic under a
// clone) and groups to their members. Its selection is a list of rows of
// one kind.
class ZDCanvasOutlineView : public kit::OutlineView {
public:
    explicit ZDCanvasOutlineView(class ZDCanvasController* owner);
    ~ZDCanvasOutlineView() override;
    ZDCanvasController* controller() const { return owner_; }
    void mouseDown(const kit::Event& e) override;
    // Besides the Outline view's keys (Return, Tab, Escape), Return renames
    // the selected row, the Delete keys delete the rows, and the other keys
    // go to the window's tool controller first: the tool hot keys work
    // while the outline has the focus (not while a row is being renamed).
    void keyDown(const kit::Event& e) override;
    void keyUp(const kit::Event& e) override;
    // The window's tool controller (null outside a document window).
    class ZDToolModes* modeController() const;
    // The Delete keys and delete: delete the selected rows' canvases,
    // layers, graphics or guides; duplicate: duplicates them. Rows standing
    // for nothing to delete beep.
    void doCommandBySelector(kit::Selector sel) override;
    const kit::ActionTable& actionTable() const override;
    bool validateMenuItem(kit::MenuItem& item) override;
    void deleteRows(kit::Object* sender);
    void duplicateRows(kit::Object* sender);
    // paste: in the Outline view, outliner items on the general pasteboard
    // become topics of the canvas shown (one undo step "Paste"); otherwise,
    // and when they hold no outline, the canvas view pastes as an outline
    // (ZDOutlinePaste.cpp).
    void pasteRows(kit::Object* sender);
    bool validatePaste(kit::MenuItem& item);
    // copy: and cut: of selected canvas or layer rows write the canvases or
    // layers to the general pasteboard (cut: then deletes them, one undo
    // step "Cut"); of graphic rows they are the canvas view's.
    void copyRows(kit::Object* sender);
    void cutRows(kit::Object* sender);
    bool validateCopyOrCut(kit::MenuItem& item);
    // The canvases or layers of the selected rows onto pasteboard; false
    // when the rows are of another kind.
    bool copyCanvasesOrLayers(kit::Pasteboard& pasteboard);
    ZDSidebarItemKind kindOfSelectedRows() const;
    // The outliner items' part of pasteRows: true when they were added.
    bool pasteOutlinerItems(kit::Pasteboard& pasteboard, ZDModel* canvas);
    void viewDidMoveToWindow() override;
    // Screen readers name the outline by what it lists (Layers, Outline, Selection...).
    std::string accessibilityLabel() const override;

    // ---- items
    ZDSidebarItemKind kindOfItem(kit::OutlineItem item) const;
    // The canvas a row belongs to (null for none).
    ZDModel* canvasOfItem(kit::OutlineItem item) const;
    // The graphic a graphic or shared-layer graphic row shows; null for the
    // row of a graphic reported removed (or of a member of one) until the
    // next pass, as the graphic may be freed already.
    Graphic* graphicOfItem(kit::OutlineItem item) const;
    bool isRowOfRemovedGraphic(kit::OutlineItem item) const;
    // What a graphic or shared-layer graphic row says of its graphic (its
    // name, else its text or kind, and its ID when IDs are shown); empty for
    // other rows and for a graphic that is gone.
    std::string descriptionOfGraphicRow(kit::OutlineItem item) const;
    // The wrapper of a master graphic seen in canvas (made on first use).
    const SharedLayerGraphic* sharedLayerGraphicFor(ZDModel* canvas, ZDLayer* clone, Graphic* graphic);
    // The wrapper already made for a graphic in a canvas, null when none.
    const SharedLayerGraphic* sharedLayerGraphicForGraphic(const Graphic* graphic, const ZDModel* canvas) const;
    const ZDSidebarPlaceholder* placeholderFor(ZDModel* canvas);
    // Whether the item is still part of the document (rows may be drawn
    // before the next pass tells the outline that it left).
    bool isLiveItem(kit::OutlineItem item) const;
    // The canvases of the document.
    std::vector<ZDModel*> canvases() const;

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

    // ---- disclosure triangles
    // A click on a triangle goes to the delegate (the sidebar controller),
    // which decides; without one the row toggles.
    void setDisclosureDelegate(ZDCanvasOutlineViewDisclosureDelegate* delegate) { disclosureDelegate_ = delegate; }
    ZDCanvasOutlineViewDisclosureDelegate* disclosureDelegate() const { return disclosureDelegate_; }
    // The device-independent modifier keys of the latest press on a triangle.
    std::uint64_t modifiersAtLastMouseDown() const { return modifiersAtLastMouseDown_; }
    // True while the selection is the canvas's row put in place of an empty
    // one: no click or key chose it, so Delete, Cut and Duplicate leave
    // that canvas alone (the canvas view may still show graphics selected).
    bool isFallbackSelection() const { return fallbackSelection_; }
    // Where the row's triangle is drawn and takes clicks.
    draw::Rect disclosureRectOfRow(long row) const;
    // Whether the item is the last row shown under its canvas (the last
    // child at every level; with checkExpansion, itself not open on children).
    bool itemIsLastChildInModel(kit::OutlineItem item, bool checkExpansion);
    // Whether the row paths are aligned to device pixels: always at scale
    // 1, above it when the window's preference asks.
    bool shouldDefuzz() const;
    // The canvas whose row holds the item's row (the item itself for a canvas), null for none.
    ZDModel* containingCanvasOfRow(kit::OutlineItem item) const;

    // ---- in-place editing of names
    // Edits the name of the row's canvas, layer or graphic, or a guide's
    // position, in a text field over the row, its text selected when select
    // is set. Return or leaving the field renames (with undo), Escape
    // cancels; an empty name beeps and keeps the old one. Nothing happens in
    // a read-only document.
    void editColumn(long column, long row, const kit::Event* event, bool select) override;
    bool isEditingTitle() const { return isEditing(); }
    ZDModel* editedCanvas() const;
    kit::OutlineItem editedItem() const { return isEditing() ? itemAtRow(editedRow()) : nullptr; }
    kit::TextField* titleEditor() const { return editingField(); }
    // Ends the editing, renaming the row (commit) or not.
    void endTitleEditing(bool commit) { endEditing(commit); }
    // Renames the item's object as a commit of its editing does.
    void commitName(kit::OutlineItem item, const std::string& text);

    // ---- focus permissions
    // The outline takes focus only while allowed (forceFirstResponder, or the
    // window allowing it while making it first responder).
    bool acceptsFirstResponder() const override { return okayToAcceptFirstResponder_; }
    void setOkayToAcceptFirstResponder(bool on) { okayToAcceptFirstResponder_ = on; }
    void forceFirstResponder();
    // Taking the focus, the outline becomes the view the window gives it back to.
    bool becomeFirstResponder() override;
    // The selection's colour follows the focus: redrawn when it goes.
    bool resignFirstResponder() override;
    // Whether a text field may take the focus from the outline now: not while
    // the outline handles a click on its rows.
    bool isTextFieldOkayToAcceptFirstResponder() const { return textFieldOkay_; }

    // The smallest row (small icons).
    static constexpr double RowHeight = 24;
    static constexpr double TopInset = 4;
    static constexpr double CanvasRowHeight = 76, LayerRowHeight = 38, SmallRowHeight = 24;
    static constexpr double GraphicRowHeight = 20, LastGraphicRowHeight = 25;
    static constexpr double GuideRowHeight = 25, LastGuideRowHeight = 30, GuidePlaceholderHeight = 51;

protected:
    void drawRowBackground(long row, const draw::Rect& rowRect, draw::Context& context) override;
    void restoreFocusAfterEditing() override;
    // Escape in a topic's field keeps what was typed.
    bool doCommandWhileEditing(kit::Selector sel) override;
    bool mouseDownInRow(long row, draw::Point p, const kit::Event& e) override;
    // The selection is never empty: whatever clears it (a Ctrl-click on the
    // last selected row, a collapse hiding the selected rows, deselecting
    // all) leaves the current canvas's row selected instead.
    void selectionChanged() override;

private:
    class Source;
    friend class Source;
    friend class ZDCanvasController;
    void noteSelection();
    void noteItem(kit::OutlineItem item, ZDSidebarItemKind kind) { kinds_[item] = kind; }
    // Graphics reported removed since the last pass: their rows (and their
    // members' rows) are not read, the objects may be gone. Noted as they
    // come (a Delete of everything reports thousands at once), sorted when
    // first asked.
    void noteGone(const void* graphic) {
        gone_.push_back(graphic);
        goneSorted_ = false;
    }
    void forgetGone() {
        gone_.clear();
        goneSorted_ = true;
    }
    bool isGone(const void* graphic) const;
    mutable std::vector<const void*> gone_;
    mutable bool goneSorted_ = true;

    ZDCanvasController* owner_;
    std::unique_ptr<Source> source_;
    std::unordered_map<kit::OutlineItem, ZDSidebarItemKind> kinds_;
    std::map<std::pair<const ZDLayer*, const Graphic*>, std::unique_ptr<SharedLayerGraphic>> shared_;
    std::map<long, std::unique_ptr<ZDSidebarPlaceholder>> placeholders_;
    std::set<ZDModel*> seen_;        // canvases expanded once already
    std::vector<ZDLayer*> layers_;   // the selected layers in selection order
    long reloads_ = 0;
    bool okayToAcceptFirstResponder_ = false;
    bool textFieldOkay_ = true;
    ZDCanvasOutlineViewDisclosureDelegate* disclosureDelegate_ = nullptr;
    std::uint64_t modifiersAtLastMouseDown_ = 0;
    bool fallbackSelection_ = false;
};

class ZDDocumentWindow;
class ZDSelectionViewController;
class ZDWindowCommands;

class ZDCanvasController : public ZDPaneController,
                           public ZDCanvasOutlineViewDisclosureDelegate,
                           public ZDCanvasSidebar {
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
    // The localized title of the view type (empty outside 0 to 4).
    std::string titleForCurrentViewType() const;
    // The header bar at the top of the sidebar (it names the view shown);
    // hidden in presentation mode.
    class ZDCanvasOutlineHeader* canvasOutlineHeader();
    static constexpr double HeaderHeight = 33;
    static constexpr double TabButtonSize = 22, TabButtonSpacing = 2, TabButtonTop = 5;
    bool isLayersViewType() const { return viewType_ == 0; }
    // The tab buttons along the header's top row, one per view type; each
    // has its view type as its tag and viewTypeAction: as its action. The
    // stencil tab shows only while the stencils live in the sidebar
    // ("StencilBrowserDisplayPreference" 3).
    kit::Button* layersTabButton() { return tabButton(0); }
    kit::Button* guidesTabButton() { return tabButton(1); }
    kit::Button* outlineTabButton() { return tabButton(2); }
    kit::Button* selectionTabButton() { return tabButton(3); }
    kit::Button* stencilTabButton() { return tabButton(4); }
    kit::Button* tabButton(int viewType);
    // setViewType: with the sender's tag.
    void viewTypeAction(kit::Object* sender);
    // The button of the current view type on, the others off.
    void updateTabButtonStates();
    // The desktop's colours changed: the tab buttons draw again.
    void systemColorsChanged(const fnd::Notification& notification);
    // "StencilBrowserDisplayPreference" changed to value: the stencil tab
    // shows only for 3; the sidebar goes to the stencils when they come
    // into it, and back to the layers when they leave it while shown.
    void showStencilTabPreferenceChange(long value);
    bool isPresentationMode() const { return presentationMode_; }
    void setPresentationMode(bool on);
    bool isShowingStatusBar() const { return statusBarShown_; }
    void toggleStatusBar();
    // The bar along the sidebar's bottom with the context button (shown
    // while the status bar is, never in the Stencils view or in presentation mode).
    kit::View* statusBar();
    class ZDContextButtonCell* contextButton();
    // The search field in the status bar, and its action: the window's
    // search with the field's string (the graphics of the selected
    // canvases, else of the current one, that match are selected).
    kit::SearchField* searchField();
    void searchFieldAction(kit::Object* sender);
    static constexpr double StatusBarHeight = 26;
    // Stops all observation (the window closes).
    void invalidate() override;
    bool isInvalid() const { return invalid_; }
    bool isReadOnly() const;
    ZDPortfolio* portfolio() const;

    // Selected canvases in the Layers and Outline view types, else the current canvas.
    std::vector<ZDModel*> selectedCanvases() override;
    // True when at least one selected row is not a canvas.
    bool hasOnlyCanvasSelected();
    // True in the Stencils view while a view of the stencil browser has the
    // keyboard focus in the key window.
    bool stencilBrowserHasFocus() const;
    // The browser the Stencils view shows (made the first time it shows).
    ZDIAllStencils* stencilBrowser() const { return stencils_.get(); }
    // The commands of the window this sidebar is part of (non-owning; set
    // by the window as it makes its panes, beside setDocumentWindow).
    void setWindowCommands(ZDWindowCommands* commands) { windowCommands_ = commands; }
    // The Selection view's controller (made the first time it shows).
    ZDSelectionViewController* selectionViewController() const { return selection_.get(); }

    // Around adding a canvas or layer. While the sidebar is visible the new
    // row opens into place; once it has opened (InsertionAnimationDuration
    // later) it is selected and, with "RenameCanvasAndLayerUponCreation",
    // renamed in place. A later addition cancels the selection still waiting.
    void willAddModel() override;
    // The canvas row is expanded with everything below it when asked.
    void didAddModel(ZDModel* model, bool expandNewModel);
    void didAddModel(ZDModel* model);
    // A copy: expanded when its source's row is.
    void didAddModel(ZDModel* model, ZDModel* fromModel);
    // Canvases added together (a paste): their rows open into place and the
    // first of them is selected.
    void didAddModels(const std::vector<ZDModel*>& models) override;
    std::vector<Graphic*> focusedSelectedTopicGraphics() override;
    void willAddLayer() override {}
    // Only in the Layers view. A shared layer's row opens under every canvas
    // showing it, and nothing is selected then; neither is a layer made
    // while a tool is held down (a temporary tool), nor one the canvas view
    // adds for the graphics it moves onto it (justAddedLayer).
    void didAddLayer(ZDLayer* layer) override;
    // For each layer whose canvas's row is expanded, updateLayer.
    void reloadLayers(const std::vector<ZDLayer*>& layers) override;
    // Reloads the layer's row with its children, the canvas selection's rows
    // selected again.
    void updateLayer(ZDLayer* layer);
    // Selects the row alone and renames it in place: with the rename
    // preference always, else unless a row was just added (which only
    // lowers justAddedLayerOrCanvas). Rows out of range are ignored.
    void delayedEdit(long row);
    // Selects the row alone (rows out of range are ignored).
    void delayedSelection(long row);
    bool justAddedLayerOrCanvas() const { return justAddedLayerOrCanvas_; }
    // The outline is in a window with a visible area.
    bool areWeVisible() const;
    // The calls seen (for the window's callers).
    int addModelCalls() const { return addModelCalls_; }
    int addLayerCalls() const { return addLayerCalls_; }

    // ---- coalesced reloads
    // Adds the items (portfolios, canvases) to the pending pass; the pass
    // runs once, in the next turn of the run loop, while the sidebar is in a
    // window (a pass due while it is in none runs when it is back in one).
    void reloadNextTurnOfRunLoop(const std::vector<const void*>& items);
    bool isPreparingToReload() const { return preparingToReload_; }
    bool isPreparingToReloadSelection() const { return preparingToReloadSelection_; }
    // Passes run so far.
    long reloadPasses() const { return passes_; }
    // Reports a deleted canvas: it shows no children until the pass.
    void didDelete(ZDModel* model);
    bool isAvoidingReload(const void* item) const { return avoid_.count(item) > 0; }
    // Canvas rows whose row to reload with its children.
    void reloadOutlineViewAndRestoreSelection(kit::OutlineItem item);

    // ---- selection in step with the canvas
    // Rows selected by the sidebar itself: the canvas selection stays as it is.
    void performSelectionAlteringBlock(const std::function<void()>& block, bool preserveHidden);
    bool isUpdatingSelection() const { return updatingSelection_; }
    // Rows to canvas: current canvas, active layer, selected graphics.
    void outlineSelectionDidChange();
    // Canvas to rows.
    void updateInterfaceForSelection();
    // The rows of the canvas selection (Layers and Guides views).
    kit::IndexSet selectedIndexSetFromGraphicSelection();
    void restoreSelectionFromGraphicView();
    // Makes the item's layer its canvas's active layer; the canvas (null for other items).
    ZDModel* setActiveLayerForItem(kit::OutlineItem item);

    // ---- expansion state kept in the document's window information
    // Keys of the expanded rows: "c<canvas id>", "n<canvas id>:<layer name>", "g<canvas id>:<graphic id>"
    // (earlier window information may hold "l<canvas id>:<layer index>", still read).
    std::vector<std::string> expansionKeys();
    void restoreExpansionKeys(const std::vector<std::string>& keys);
    // Whether a selected graphic of the canvas lies below the item (a canvas, layer or group).
    bool currentSelectionHasAncestor(kit::OutlineItem item);
    // An item was expanded by the user: the canvas selection shows in its rows.
    void itemDidExpand(kit::OutlineItem item);
    // A click on a row's triangle: Alt (Option) keeps an expanded row open
    // and opens a collapsed one with everything below it; in the Layers view
    // Alt or Ctrl (Command) also closes the other canvases, or the canvas's
    // other layers. A plain click toggles the row.
    bool didHitDisclosureButtonForItem(ZDCanvasOutlineView& outline, kit::OutlineItem item,
                                       std::uint64_t modifiers) override;
    // Whether the item is expanded afterwards.
    bool toggleExpansionForItem(kit::OutlineItem item, bool forceItemExpanded, bool expandAllChildren,
                                bool collapseSiblingLevel);
    // "Expand All Below" on the row the sender's menu item stands for: what
    // an Alt-click on its triangle does.
    void expandAllBelow(kit::Object* sender);

    // The outline moved to a window (or out of one).
    void viewDidMoveToWindow();

    // ---- menus
    // The context menu of these rows: sections for their canvases, layers
    // and graphics, each item offered to the window controller's validation
    // (none that changes the document in a read-only one), then the display options.
    // clickedRow: the row right-clicked (-1 for none); when its graphic is
    // one of several selected, the menu offers the commands on it alone and
    // it is the canvas view's menu graphic while the menu is open.
    // forContextButton: the menu of the context button below the outline,
    // which keeps the canvases' section in front of the layers' and graphics'.
    std::shared_ptr<kit::Menu> menuForRows(const kit::IndexSet& rows, long clickedRow = -1,
                                           bool forContextButton = false);
    // The context button's menu: the selected rows', the canvases' section kept.
    std::shared_ptr<kit::Menu> menuForContextControl();
    // The menu of the document's canvases (the context menu's Current Canvas
    // submenu): one item per canvas, then New Canvas and Duplicate Canvas;
    // rebuilt each time it opens.
    void updateCanvasMenu(kit::Menu& menu);
    void toggleUseSmallIcons(kit::Object* sender);
    // A guide one increment past the current canvas's last one of that
    // direction, shown, its row selected with its position being edited.
    void addHorizontalGuide(kit::Object* sender);
    void addVerticalGuide(kit::Object* sender);
    // The distance from the last guide to a new one: 36 points on inch
    // paper, a millimetre on millimetre paper, else GuideIncrement.
    double guideIncrement() const;
    static constexpr double GuideIncrement = 20;
    // Duplicate on the selected rows: canvases and layers are copied next to
    // their sources, graphic rows duplicate the canvas selection once. One
    // undo step "Duplicate".
    void duplicateSelection();
    // Delete on the selected rows: canvases (never the last), layers,
    // graphics and guides, as one undo step. Nothing in a read-only document;
    // false when no selected row stands for anything to delete.
    bool deleteSelection();
    // The window and its commands while the outline is in a window, else null.
    ZDDocumentWindow* documentWindow() const override;
    ZDWindowCommands* windowCommands() const;
    // The window handed to the sidebar, in a window or not.
    ZDDocumentWindow* handedWindow() const { return ZDPaneController::documentWindow(); }
    void toggleShowCanvasPageCount(kit::Object* sender);
    // The layer rows' solo toggles (what Alt-clicks on a layer's eye,
    // printer and lock do), on the layer the sender's menu item stands for:
    // that layer on, and every other layer off, or on when none other was.
    void toggleOthersVisible(kit::Object* sender);
    void toggleOthersPrinting(kit::Object* sender);
    void toggleOthersLocked(kit::Object* sender);
    // Whether canvas rows show their page count (user default "ShowCanvasPageSizes", on when unset).
    static bool showsCanvasPageCount();
    // The "Show Canvas Page Count" item every row menu shows (null before the first menu).
    kit::MenuItem* showPageCountMenuItem() const { return showPageCountMenuItem_.get(); }
    const kit::ActionTable& actionTable() const override;
    bool validateMenuItem(kit::MenuItem& item) override;

    // ---- dragging rows (ZDSidebarDragAndDrop.cpp)
    // Puts the rows on the drag pasteboard (rows of one kind).
    bool writeItems(const std::vector<kit::OutlineItem>& items, kit::Pasteboard& pasteboard);
    // The drop proposed on item at childIndex (-1: onto it), asked of the
    // current provider; may retarget. None in a read-only document.
    kit::DragOperation validateDrop(kit::DraggingInfo& info, kit::OutlineItem item, long childIndex);
    // The graphic a style dropped on the row styles (a canvas's background);
    // null for rows that take none.
    Graphic* styleTargetOfItem(kit::OutlineItem item);
    // Applies a dropped style to the row's graphic as one undo step.
    bool acceptStyleDrop(kit::Pasteboard& pasteboard, kit::OutlineItem item);
    // Copies graphics of the graphics pasteboard type into the row's layer,
    // group or canvas (its active layer, else a new one) as one undo step.
    // Onto an outline topic they go to the topic's layer, and each one that
    // is not a line is joined to the topic's graphic by a new line.
    bool acceptGraphicsDrop(kit::Pasteboard& pasteboard, kit::OutlineItem item);
    // The rows a user's selection of the proposed rows selects: those like
    // the last one proposed (graphics: of its group), else the current canvas's row.
    kit::IndexSet selectionIndexesForProposedSelection(const kit::IndexSet& proposed);
    // Carries the drop out through the current provider as one undo step.
    bool acceptDrop(kit::DraggingInfo& info, kit::OutlineItem item, long childIndex);
    // The providers (made once each) and the one of the view type or
    // presentation mode (null for none), its canvases brought up to date.
    LayersSidebarLogicProvider& layersLogicProvider();
    GuidesSidebarLogicProvider& guidesLogicProvider();
    PresentationModeSidebarLogicProvider& presentationModeLogicProvider();
    SidebarLogicProvider* currentLogicProvider();

    // ---- the Outline view (ZDOutlineCommands.cpp)
    // The provider of the Outline view's topics, made on first use, its
    // canvases set to the document's.
    OutliningSidebarLogicProvider& outliningLogicProvider();
    // The outline provider's tree of the canvas.
    std::shared_ptr<ZDOutlineTree> outlineTreeForModel(ZDModel& model) override;
    // The topics of the selected rows in the Outline view; in the other
    // views those of the canvas selection.
    std::vector<ZDOutlineNode*> selectedOutlineNodes();
    // The topics of the current selection's graphics in the current canvas's
    // outline (lines and graphics without a topic left out).
    std::vector<ZDOutlineNode*> outlineNodesForGraphicViewSelection() override;
    // Related topics for each topic (grouped by canvas, one undo step); the
    // new topics' graphics. One new topic is selected and its row edited.
    std::vector<std::shared_ptr<Graphic>> addRelationship(int relationship,
                                                          const std::vector<ZDOutlineNode*>& nodes) override;
    void addForCurrentlySelectedNodes(int relationship);
    void addChildren(kit::Object* sender) override;
    void addSiblings(kit::Object* sender) override;
    void addParents(kit::Object* sender) override;
    void addSpouses(kit::Object* sender) override;
    void addAunts(kit::Object* sender) override;
    // A new topic after the last (before the first) selected topic, or at
    // the end (start) of the current canvas's top level.
    void newItem(kit::Object* sender) override;
    void newItemBeforeSelection(kit::Object* sender) override;
    // Indent: topics become the last children of the sibling before them.
    // Outdent: topics move after their parent, adopting their later siblings.
    void indentItem(kit::Object*) override { insertTabAndEdit(false); }
    void outdentItem(kit::Object*) override { insertBacktabAndEdit(false); }
    void insertTabAndEdit(bool edit) override;
    void insertBacktabAndEdit(bool edit) override;
    // Whether the outline commands can act now (a canvas, not read-only; with topics for the relations).
    bool validateOutlineCommand(const std::string& action) override;
    // Selects the topic's row and edits its text.
    void selectAndEditItem(ZDOutlineNode* node);
    // Expands the topic's row (with its ancestors').
    void expandNode(ZDOutlineNode* node, bool ancestors);
    // The step being recorded shows the topics' rows again after each undo
    // and redo of it: the pass that follows expands the rows they hide in.
    void registerTopicReveal(fnd::UndoManager* undoManager, const std::vector<std::weak_ptr<Graphic>>& topics);
    // Reloads the canvases' rows from their outlines taken afresh, keeping
    // the rows' expansion; the topics now standing for the graphics.
    std::vector<ZDOutlineNode*> reloadOutlineCanvases(const std::vector<ZDModel*>& canvases,
                                                      const std::vector<Graphic*>& graphicsToFind);
    // Lets go of the outline trees the rows no longer show: rows and cells
    // still naming their nodes find them unknown.
    void retireOutlineTrees();
    // The in-place editing of a row ended: a pass that waited for it runs.
    void editingDidEnd();

    // ---- images
    ZDSidebarImageRenderer& imageRenderer();
    // Counts the changes of a canvas (its thumbnail is drawn again when it moves).
    unsigned long canvasGeneration(const ZDModel* canvas) const;
    // Refreshes the layer rows shown of a canvas (all canvases for null).
    void refreshLayerCells(ZDModel* canvas);
    // The window's device pixel ratio rounded up to a whole factor, 1 to 3.
    int imageScale() const;

protected:
    std::unique_ptr<kit::View> loadView() override;

private:
    std::shared_ptr<kit::MenuDelegate> canvasMenuDelegate_;
    std::shared_ptr<kit::MenuItem> showPageCountMenuItem_;  // the one "Show Canvas Page Count" item, made at the first menu
    // The graphics section of a row menu: the canvas view's commands that it accepts now.
    void addGraphicsItems(GraphicView& view, kit::Menu& menu, bool afterCanvases);
    std::shared_ptr<kit::MenuDelegate> targetMenuDelegate_;  // lets the menu graphic go after the menu
    void observe();
    void doAccumulatedReloads();
    void modelChanged(const fnd::Notification& n);
    void structuralChange(const fnd::Notification& n);
    void documentChanged(const fnd::Notification& n);
    void graphicsChanged(const fnd::Notification& n);
    void layerChanged(const fnd::Notification& n);
    // A group's members replaced: its open row shows the new ones (Layers only).
    void groupChanged(const fnd::Notification& n);
    // The guide colour preference changed: guide rows draw their swatches again.
    void guideColorsChanged();
    void selectionChanged(const fnd::Notification& n);
    void currentModelChanged();
    // The portfolio a notification's object stands for (null when it is not this document's).
    bool isOurs(const void* object) const;
    void refreshVisibleCells();
    void noteStructure();

    ZDCanvasOutlineView* outline_ = nullptr;
    kit::View* pane_ = nullptr;  // the view holding the outline's scroll view
    class ZDCanvasOutlineHeader* header_ = nullptr;  // in the pane
    class kit::TextField* headerTitle_ = nullptr;    // in the header
    kit::Button* tabButtons_[5] = {};                // in the header
    fnd::ObserverToken stencilPreferenceToken_;
    fnd::ObserverToken guideColorToken_;
    void layoutHeader();
    kit::View* statusBar_ = nullptr;                  // in the pane
    class ZDContextButtonCell* contextButton_ = nullptr;  // in the status bar
    kit::SearchField* searchField_ = nullptr;             // in the status bar
    void updateHeader();
    std::shared_ptr<ZDIAllStencils> stencils_;
    kit::View* stencilView_ = nullptr;  // owned by the outline view while shown
    std::unique_ptr<kit::View> hiddenStencilView_;
    ZDWindowCommands* windowCommands_ = nullptr;
    std::unique_ptr<ZDSelectionViewController> selection_;
    kit::View* selectionView_ = nullptr;  // in the pane while shown
    std::unique_ptr<kit::View> hiddenSelectionView_;
    std::unique_ptr<ZDSidebarImageRenderer> renderer_;
    std::unique_ptr<LayersSidebarLogicProvider> layersProvider_;
    std::unique_ptr<GuidesSidebarLogicProvider> guidesProvider_;
    std::unique_ptr<PresentationModeSidebarLogicProvider> presentationProvider_;
    std::unique_ptr<OutliningSidebarLogicProvider> outlining_;
    bool smallIcons_ = false;
    int viewType_ = 0;
    bool presentationMode_ = false;
    bool statusBarShown_ = true;
    bool invalid_ = false;
    bool observing_ = false;
    bool addingModel_ = false;
    bool justAddedLayerOrCanvas_ = false;
    // Cancels what waits for the controller and schedules delayedEdit on
    // the row once the rows have opened.
    void letGoOfSelectionUntilTheNewRowOpens();
    void askWindowToInspectAgain();
    void scheduleDelayedEdit(long row);
    int addModelCalls_ = 0;
    int addLayerCalls_ = 0;
    // reload state
    std::vector<const void*> itemsToReload_;
    std::set<const void*> avoid_;
    bool preparingToReload_ = false;
    bool preparingToReloadSelection_ = false;
    bool passWaitingForWindow_ = false;
    bool reloadsWaitingForEditing_ = false;
    std::vector<std::weak_ptr<Graphic>> topicsToReveal_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    long passes_ = 0;
    std::map<const ZDModel*, unsigned long> generations_;
    std::map<const ZDModel*, unsigned long> structure_;  // lists of graphics the rows show
    std::map<int, std::vector<std::string>> expansionByViewType_;
    bool ignoreItemExpandNotification_ = false;
    // selection guards
    bool updatingSelection_ = false;
    bool preserveHiddenSelection_ = false;
};
