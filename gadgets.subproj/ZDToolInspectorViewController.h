#pragma once
// ZDToolInspectorViewController: the popover of the toolbar's "Tool" item. It
// lists the current graphic tool's styles: its current style, its favourite
// styles and the styles of the current canvas's graphics the tool could
// make. Choosing a row makes that style the tool's current style and closes
// the popover; favourites are added from canvas styles, removed, replaced
// and inserted by dragging rows inside the list. The press on the toolbar
// button can go on down into the list and pick a style on release.
//
// Rows, with n the tool's prototypes (entry 0 the current style) and c the
// canvas styles:
//   0           "Current Style"            label
//   1           prototype 0                style
//   2           "Favorite Styles"          label
//   3 .. n + 1  prototypes 1 .. n - 1      style
//   n + 2       "Canvas Styles" (c > 0)    label
//   n + 3 ..    the canvas styles          style

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/TableView.h"
#include "kit/ViewController.h"

class Graphic;
class ZDGraphicTool;
class ZDTabbedInspector;
class ZDTabbedInspectorView;
class ZDModel;
class ZDTool;
namespace kit {
class Popover;
}

// The private drag type of rows inside the list (references valid only in
// the running program).
inline constexpr const char* StyleInspectorPasteboardType = "StyleInspectorPasteboardType";

class ZDToolInspectorViewController;
class ZDToolInspectorTableView;

// The controller and the views it made know each other weakly: the popover
// frees the views when it closes, which may come before or after the
// controller goes; whichever goes first clears its entry here.
struct ZDToolInspectorViewLinks {
    ZDToolInspectorViewController* owner = nullptr;
    ZDToolInspectorTableView* table = nullptr;
    ZDTabbedInspectorView* inspector = nullptr;
};

// The styles list: Delete or Backspace removes a favourite; a press carried
// in from the toolbar button tracks until release and picks the row under it.
class ZDToolInspectorTableView : public kit::TableView {
public:
    ZDToolInspectorTableView(std::shared_ptr<ZDToolInspectorViewLinks> links, const draw::Rect& frame);
    ~ZDToolInspectorTableView() override;
    void mouseDown(const kit::Event& e) override;
    void mouseUp(const kit::Event& e) override;
    void keyDown(const kit::Event& e) override;

private:
    void trackCarriedPress(const kit::Event& e);
    std::shared_ptr<ZDToolInspectorViewLinks> links_;
    // The row that was already the selected one when pressed, and where.
    long pressedSelectedRow_ = -1;
    draw::Point pressPoint_;
};

class ZDToolInspectorViewController : public kit::ViewController,
                                      public kit::TableViewDataSource,
                                      public kit::TableViewDelegate {
public:
    static constexpr const char* NibName = "ZDToolInspectorViewController";
    static constexpr double LabelRowHeight = 21;
    static constexpr double StyleRowHeight = 34;
    static constexpr double ListWidth = 340;
    static constexpr double InspectorHeight = 320;
    // A press dragged further down than this (points) goes on into the list.
    static constexpr double TrackingDistance = 10;

    ZDToolInspectorViewController();
    ~ZDToolInspectorViewController() override;

    kit::Popover* popover() const { return popover_; }
    void setPopover(kit::Popover* popover) { popover_ = popover; }  // non-owning
    ZDModel* currentModel() const { return model_; }
    void setCurrentModel(ZDModel* model) { model_ = model; }  // non-owning
    ZDTool* theTool() const;
    // Stores the tool and collects the canvas styles (once: they do not
    // follow the canvas while the popover is open).
    void setTheTool(ZDTool* tool);  // non-owning
    // Closes the popover (the window controller's closePopover); without
    // one the popover closes itself.
    void setCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

    // The press that opened the popover: a drag more than TrackingDistance
    // down hands it to the list, which picks the style it is released over.
    void trackMouse();
    bool isTracking() const { return tracking_; }
    void setIsTracking(bool on) { tracking_ = on; }

    // ---- rows
    void updateCanvasStyles();
    const std::vector<std::shared_ptr<Graphic>>& canvasStyles() const { return canvasStyles_; }
    long rowCount() const;
    // The label of a label row (empty for a style row or past the end).
    std::string labelOfRow(long row) const;
    // The graphic of a style row (none for a label row or past the end).
    std::shared_ptr<Graphic> graphicOfRow(long row) const;
    // Selects the current style's row without picking it.
    void updateSelection();
    ZDToolInspectorTableView* protoTable() const { return links_->table; }
    // The inspector below the list: the Object and Type tabs showing the
    // tool's current style, so it can be edited in place (the tool stores
    // each edit). Made with the view.
    ZDTabbedInspector* tabbedInspector() const { return tabbed_.get(); }
    ZDTabbedInspectorView* inspectorContentView() const { return links_->inspector; }
    // The embedded inspector shows the tool's current prototype.
    void inspectCurrentStyle();

    // ---- favourites: the row is the list's selected one, or the first
    // index of a menu item's represented index set. Rows they do not apply
    // to beep and change nothing.
    void addToFavorites(kit::Object* sender);
    void deleteFavorite(kit::Object* sender);  // delete:
    // "Remove from Favorites" for a favourite, "Add to Favorites" for a
    // canvas style, none for the other rows.
    std::shared_ptr<kit::Menu> contextMenuForRow(long row);

    // ---- table data source and delegate
    long numberOfRowsInTableView(kit::TableView&) override { return rowCount(); }
    fnd::Value objectValueForTableColumn(kit::TableView&, const kit::TableColumn*, long row) override;
    std::unique_ptr<kit::View> viewForTableColumn(kit::TableView& table, const kit::TableColumn* column,
                                                  long row) override;
    double heightOfRow(kit::TableView&, long row) override;
    bool shouldSelectRow(kit::TableView&, long row) override;
    void selectionDidChange(kit::TableView&) override;
    // A click on the row that is already selected picks its style again.
    void selectedRowClicked();
    // A press carried into the list over a style's row selects that row
    // without picking it; over no style's row, the current style's row.
    void showRowUnderPress(long row);
    std::shared_ptr<kit::Menu> menuForRow(kit::TableView&, long row) override { return contextMenuForRow(row); }
    bool writeRowsWithIndexes(kit::TableView&, const kit::IndexSet& rows, kit::Pasteboard& pasteboard) override;
    kit::DragOperation validateDrop(kit::TableView& table, kit::DraggingInfo& info, long row,
                                    kit::TableViewDropOperation op) override;
    bool acceptDrop(kit::TableView& table, kit::DraggingInfo& info, long row, kit::TableViewDropOperation op) override;

    // The graphic a drag reference names (none when it is stale or unknown).
    static std::shared_ptr<Graphic> graphicForDragReference(long reference);

    void closePopover();

protected:
    std::unique_ptr<kit::View> loadView() override;
    const kit::ActionTable& actionTable() const override;

private:
    ZDGraphicTool* graphicTool() const;
    long favoriteCount() const;  // n - 1
    long rowOfMenuSender(kit::Object* sender) const;
    void selectRowQuietly(long row);
    // The drop's graphic and whether it is one of the tool's prototypes.
    std::shared_ptr<Graphic> draggedGraphic(kit::DraggingInfo& info, bool* own) const;
    kit::DragOperation validate(kit::TableView& table, long row, kit::TableViewDropOperation op, bool own,
                                long* retargetedRow, kit::TableViewDropOperation* retargetedOp) const;

    kit::Popover* popover_ = nullptr;
    ZDModel* model_ = nullptr;
    ZDTool* tool_ = nullptr;
    // The list and the inspector view, null once they went.
    std::shared_ptr<ZDToolInspectorViewLinks> links_;
    std::vector<std::shared_ptr<Graphic>> canvasStyles_;
    std::function<void()> closeHandler_;
    bool selecting_ = false;
    bool tracking_ = false;
    struct Observer;
    std::unique_ptr<Observer> observer_;
    std::unique_ptr<ZDTabbedInspector> tabbed_;
};
