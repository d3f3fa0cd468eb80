#pragma once
// kit::TableView: rows of cells drawn by kit, with a view per visible cell.
//
// Rows. The data source answers how many rows there are and the value of a
// cell; the delegate makes the view of a cell (makeViewWithIdentifier hands
// back a view that left the screen, so views are reused by identifier) and
// answers the row height, group rows, whether a row may be selected or
// edited, and a row's context menu. Only the rows inside the visible
// rectangle have views: scrolling lays out the rows that come into sight and
// files the others for reuse. Row heights may differ; their y offsets are
// kept in a prefix structure, so a row's rectangle and the row at a point
// are found in logarithmic time.
//
// The view is flipped: row 0 is at the top. Put it in a ScrollView as its
// document view; the table sizes its own height to its rows.
//
// Selection: by row indexes (click, Shift-click extends the range,
// Command-click toggles a row, up/down arrows move it, Shift extends).
// Typing letters selects the next row whose type-select string starts with
// what was typed within the type-select interval (run-loop clock).
//
// Editing: editColumn (or a double click, when there is no double action)
// puts a text field over the cell. Return commits,
// Escape cancels, leaving the field (focus elsewhere) commits; a commit
// goes to the delegate's textDidEndEditing (and the data source's
// setObjectValue).
//
// Drag and drop: dragging selected rows asks the data source to write them
// to the drag pasteboard and starts a DraggingSession. Drops are validated
// with a proposed row and operation (on a row or above it), which the data
// source may retarget with setDropRow; the drop target is highlighted.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "draw/Color.h"
#include "kit/Accessibility.h"
#include "foundation/ObserverToken.h"
#include "foundation/Value.h"
#include "kit/DragAndDrop.h"
#include "kit/DraggingSession.h"
#include "kit/View.h"

namespace kit {

class Menu;
class Pasteboard;
class TableView;
class TextField;

using IndexSet = std::set<long>;

struct TableColumn {
    std::string identifier;
    std::string title;
    double width = 120;
    bool editable = true;
};

// A drop on a row or in the gap above it.
enum class TableViewDropOperation { On = 0, Above = 1 };

// Posted on the default centre with the table as object.
inline constexpr const char* TableViewSelectionDidChangeNotification = "TableViewSelectionDidChangeNotification";

// The default view of a cell: one line of text (its object value).
class TableCellView : public View {
public:
    explicit TableCellView(const draw::Rect& frame = {});
    bool isFlipped() const override { return true; }
    const fnd::Value& objectValue() const { return value_; }
    void setObjectValue(fnd::Value v);
    std::string stringValue() const;
    bool isBold() const { return bold_; }
    void setBold(bool on);
    // Set by the table: selected rows draw light text.
    bool isSelected() const { return selected_; }
    // A cell that holds text views of its own passes the state on to them.
    virtual void setSelected(bool on);
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;

private:
    fnd::Value value_;
    bool bold_ = false, selected_ = false;
    struct Cache;
    std::shared_ptr<Cache> cache_;  // the laid-out text, rebuilt when it changes
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual long numberOfRowsInTableView(TableView&) { return 0; }
    virtual fnd::Value objectValueForTableColumn(TableView&, const TableColumn*, long /*row*/) { return {}; }
    virtual void setObjectValue(TableView&, const fnd::Value&, const TableColumn*, long /*row*/) {}
    // Puts the rows on the pasteboard for a drag; false refuses the drag.
    virtual bool writeRowsWithIndexes(TableView&, const IndexSet&, Pasteboard&) { return false; }
    // May retarget with TableView::setDropRow; None refuses.
    virtual DragOperation validateDrop(TableView&, DraggingInfo&, long /*row*/, TableViewDropOperation) {
        return DragOperationNone;
    }
    virtual bool acceptDrop(TableView&, DraggingInfo&, long /*row*/, TableViewDropOperation) { return false; }
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // The view of a cell (column is null for a group row, which spans the
    // table). The default is the table's TableCellView for the column,
    // showing the data source's value.
    virtual std::unique_ptr<View> viewForTableColumn(TableView& table, const TableColumn* column, long row);
    // A height of 0 or less means the table's rowHeight.
    virtual double heightOfRow(TableView&, long /*row*/) { return 0; }
    virtual bool isGroupRow(TableView&, long /*row*/) { return false; }
    virtual bool shouldSelectRow(TableView&, long /*row*/) { return true; }
    virtual void selectionDidChange(TableView&) {}
    virtual bool shouldEditTableColumn(TableView&, const TableColumn*, long /*row*/) { return true; }
    virtual void textDidEndEditing(TableView&, const TableColumn*, long /*row*/, const std::string& /*text*/) {}
    // The menu of a secondary click on a row (null: the table's own menu).
    virtual std::shared_ptr<Menu> menuForRow(TableView&, long /*row*/) { return nullptr; }
    // The text type-ahead matches (empty: the cell's string value).
    virtual std::string typeSelectString(TableView&, const TableColumn*, long /*row*/) { return {}; }
};

class TableView : public View, public AccessibleView, private DraggingSource {
public:
    explicit TableView(const draw::Rect& frame = {});
    ~TableView() override;
    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }

    // ---- columns
    void addTableColumn(TableColumn column);
    const std::vector<TableColumn>& tableColumns() const { return columns_; }
    long columnWithIdentifier(const std::string& identifier) const;
    // A column's title, which the controls of its cells (a row's editing field among them) go by.
    void setTitleOfTableColumn(long column, std::string title);

    // ---- data source and delegate (non-owning)
    TableViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(TableViewDataSource* d) { dataSource_ = d; }
    TableViewDelegate* delegate() const { return delegate_; }
    void setDelegate(TableViewDelegate* d) { delegate_ = d; }

    // ---- rows
    // Asks the data source again for everything; rows past the end leave the selection.
    virtual void reloadData();
    long numberOfRows() const { return static_cast<long>(heights_.size()); }
    // The number of rows changed at the end (asks for the new rows' heights).
    void noteNumberOfRowsChanged();
    // Asks the delegate again for these rows' heights.
    void noteHeightOfRowsWithIndexesChanged(const IndexSet& rows);
    // Makes the views of these rows again (values changed).
    void reloadRows(const IndexSet& rows);
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h);
    // Space above the first row.
    double topInset() const { return topInset_; }
    void setTopInset(double inset);
    // Indentation per outline level (the outline view's).
    double indentationPerLevel() const { return indentation_; }
    void setIndentationPerLevel(double d) { indentation_ = d; }

    draw::Rect rectOfRow(long row) const;
    draw::Rect frameOfCellAtColumn(long column, long row) const;
    // -1 when no row (column) is there.
    long rowAtPoint(draw::Point p) const;
    long columnAtPoint(draw::Point p) const;
    // The rows meeting a rectangle: first and count (0 when none).
    std::pair<long, long> rowsInRect(const draw::Rect& r) const;
    void scrollRowToVisible(long row);

    // ---- views of cells
    // A view filed for reuse under identifier, else one from the factory
    // registered for it, else a new TableCellView. The table files the view
    // under identifier when it leaves the screen.
    std::unique_ptr<View> makeViewWithIdentifier(const std::string& identifier);
    void registerViewFactory(const std::string& identifier, std::function<std::unique_ptr<View>()> factory);
    // The default view of a cell: a TableCellView made through
    // makeViewWithIdentifier (the column's identifier, "group" for a group
    // row) showing the data source's value.
    std::unique_ptr<View> makeDefaultViewForCell(const TableColumn* column, long row);
    // The view of a cell while its row is laid out (column -1: a group row's view).
    View* viewAtColumn(long column, long row, bool makeIfNecessary = false);
    // Lays out the views of the visible rows now (scrolling and display do it).
    void tile();
    // Views made new (not reused) since the table was made; rows laid out now.
    long numberOfViewsMade() const { return viewsMade_; }
    long numberOfRowsLaidOut() const { return static_cast<long>(laidOut_.size()); }
    // Row heights asked of the source since the table was made (every
    // rebuild of the rows asks each row once).
    long numberOfRowHeightsAsked() const { return heightsAsked_; }

    // ---- selection
    void selectRowIndexes(const IndexSet& rows, bool byExtendingSelection);
    void deselectRow(long row);
    void deselectAll();
    const IndexSet& selectedRowIndexes() const { return selection_; }
    // The last selected row, -1 when none.
    long selectedRow() const;
    bool isRowSelected(long row) const { return selection_.count(row) > 0; }
    bool allowsMultipleSelection() const { return multiple_; }
    void setAllowsMultipleSelection(bool on) { multiple_ = on; }
    bool allowsEmptySelection() const { return allowsEmpty_; }
    void setAllowsEmptySelection(bool on) { allowsEmpty_ = on; }
    // The row of the last click or context-menu click (-1 outside the rows).
    long clickedRow() const { return clickedRow_; }
    long clickedColumn() const { return clickedColumn_; }

    // ---- target and actions (non-owning target; null: the responder chain)
    Responder* target() const { return target_; }
    void setTarget(Responder* t) { target_ = t; }
    Selector action() const { return action_; }
    void setAction(Selector a) { action_ = a; }
    Selector doubleAction() const { return doubleAction_; }
    void setDoubleAction(Selector a) { doubleAction_ = a; }

    // ---- editing
    // Edits the cell in a text field over it (its text selected when select
    // is set); nothing when the delegate refuses or the row is absent.
    virtual void editColumn(long column, long row, const Event* event, bool select);
    long editedRow() const { return editedRow_; }
    long editedColumn() const { return editedColumn_; }
    bool isEditing() const { return editedRow_ >= 0; }
    // The text field of the editing (kept hidden between editings; null before the first).
    TextField* editingField() const { return field_; }
    // Ends the editing: commit sends the text on, else it is dropped.
    // False when the field refused to end (still editing).
    bool endEditing(bool commit);

    // ---- type-ahead
    double typeSelectInterval() const { return typeInterval_; }
    void setTypeSelectInterval(double seconds) { typeInterval_ = seconds; }

    // ---- drag and drop
    // Retargets the drop being validated.
    void setDropRow(long row, TableViewDropOperation op);
    long dropRow() const { return dropRow_; }
    TableViewDropOperation dropOperation() const { return dropOp_; }
    // Where the drop highlight is drawn (empty when none): a row, or a line between rows.
    draw::Rect dropHighlightRect() const;
    DragOperation draggingSourceOperationMaskForLocal(bool local) const { return local ? localMask_ : externalMask_; }
    void setDraggingSourceOperationMask(DragOperation mask, bool local);
    // The session of the last drag out (null when none).
    std::shared_ptr<DraggingSession> lastDraggingSession() const { return session_; }

    // ---- colours
    static draw::Color selectionColor();
    static draw::Color groupRowColor();

    // ---- view
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void viewWillDraw() override;
    void viewDidMoveToWindow() override;
    void viewDidMoveToSuperview() override;
    void setFrame(const draw::Rect& frame) override;
    // Clicks on the default cells (and empty places) are the table's.
    View* hitTest(draw::Point pointInSuperview) override;
    bool acceptsFirstResponder() const override { return true; }
    bool acceptsFirstMouse(const Event*) const override { return true; }
    void mouseDown(const Event& e) override;
    void mouseDragged(const Event& e) override;
    void mouseUp(const Event& e) override;
    Menu* menuForEvent(const Event& e) override;
    void keyDown(const Event& e) override;
    void insertText(const std::string& text) override;
    void doCommandBySelector(Selector sel) override;
    DragOperation draggingEntered(DraggingInfo& info) override;
    DragOperation draggingUpdated(DraggingInfo& info) override;
    void draggingExited(DraggingInfo* info) override;
    bool performDragOperation(DraggingInfo& info) override;
    void concludeDragOperation(DraggingInfo* info) override;

    // The desktop sees the rows as the table's children, named by their
    // text (the type-select string, else the text of their cells); pressing
    // one selects it.
    AccessibilityRole accessibilityRole() const override;
    std::string accessibilityLabel() const override;
    std::vector<AccessibilityElementRef> accessibilityChildElements() const override;
    AccessibilityElementRef accessibilityFocusedElement() const override;
    // A row's name as the desktop reads it.
    std::string accessibilityTitleOfRow(long row);
    // A row's states beyond selection (an outline's expansion).
    virtual void accessibilityStateOfRow(long row, AccessibilityState& state);
    // Expands or collapses an expandable row (the desktop's toggle).
    virtual void accessibilityToggleRow(long /*row*/) {}

protected:
    // The row engine's questions. The table answers them from its data
    // source and delegate; the outline view from its items.
    virtual long rowCountFromSource();
    virtual double heightOfRowFromSource(long row);
    virtual std::unique_ptr<View> viewForCell(const TableColumn* column, long row);
    virtual bool isGroupRowFromSource(long row);
    virtual bool shouldSelectRowFromSource(long row);
    // The rows to select for a selection the user asks for (the proposal itself).
    virtual IndexSet selectionForProposedSelection(IndexSet proposed);
    virtual void selectionChanged();
    virtual bool shouldEditCell(const TableColumn* column, long row);
    virtual fnd::Value valueForCell(const TableColumn* column, long row);
    virtual void editingEnded(const TableColumn* column, long row, const std::string& text);
    // A command of the editing field (Return, Tab, Escape...), asked before
    // the field or the table handles it; true when handled here.
    virtual bool doCommandWhileEditing(Selector) { return false; }
    virtual std::shared_ptr<Menu> menuForRowFromSource(long row);
    virtual std::string typeSelectStringForRow(long row);
    virtual bool writeRowsToPasteboard(const IndexSet& rows, Pasteboard& pasteboard);
    // Proposes the drop at a point; validates it with the source (which may retarget).
    virtual DragOperation validateDropAtPoint(DraggingInfo& info, draw::Point p);
    virtual bool acceptDropFromSource(DraggingInfo& info);
    // The drop highlight (drawn in drawRect).
    virtual void drawDropHighlight(draw::Context& context);
    // Indentation of a row's first column (the outline's levels).
    virtual double indentationOfRow(long /*row*/) const { return 0; }
    // The first column's part left of the indentation (the disclosure triangle).
    virtual void drawRowDecoration(long /*row*/, const draw::Rect& /*rowRect*/, draw::Context&) {}
    // A row's background (selection, group rows); overridable for marks of the application.
    virtual void drawRowBackground(long row, const draw::Rect& rowRect, draw::Context& context);
    // Left and right arrows (the outline collapses and expands); the table does nothing.
    virtual void moveLeft(bool /*withChildren*/) {}
    virtual void moveRight(bool /*withChildren*/) {}
    // A click at p in a row before selection handles it; true when it was taken (a disclosure triangle).
    virtual bool mouseDownInRow(long /*row*/, draw::Point /*p*/, const Event&) { return false; }
    // Where the focus goes when an editing ends with Return or Escape.
    virtual void restoreFocusAfterEditing();
    // Rebuilds the prefix structure of heights from the source (all rows).
    void rebuildHeights();
    // The prefix sums of the row offsets, from heights_.
    void rebuildOffsets();
    // Drops every laid-out view (values changed) and lays out again.
    void invalidateLaidOutViews();
    // Keeps the edited row (after rows moved); -1 ends the editing without commit.
    void moveEditingToRow(long row);
    // The drop state while a drag is over the table.
    long proposedDropRow_ = -1;
    bool dropping_ = false;

private:
    class Editing;
    struct LaidOutRow {
        std::vector<View*> cells;  // subviews, one per column (one for a group row)
        bool group = false;
    };
    // Prefix sums of heights (Fenwick tree).
    double offsetOfRow(long row) const;
    long rowAtOffset(double y) const;
    void setHeightOfRow(long row, double h);
    void updateFrameHeight();
    void layoutRow(long row, LaidOutRow& laid);
    void recycleRow(LaidOutRow& laid);
    void recycleAll();
    void observeClipView();
    void changeSelection(IndexSet rows);
    // A selection the user asks for (click, keys, type-select), filtered first.
    void proposeSelection(IndexSet rows);
    void sendDelete();
    void moveSelection(int direction, bool extend);
    DragOperation sourceOperationMaskForDraggingContext(DraggingSession&, DraggingContext context) override;
    void draggingSessionEnded(DraggingSession&, draw::Point, DragOperation) override;

    std::vector<TableColumn> columns_;
    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* delegate_ = nullptr;
    std::vector<double> heights_;
    std::vector<double> tree_;  // Fenwick tree over heights_
    double total_ = 0;
    double rowHeight_ = 20, topInset_ = 0, indentation_ = 16;
    std::map<long, LaidOutRow> laidOut_;
    std::map<std::string, std::vector<std::unique_ptr<View>>> reuse_;
    std::map<const View*, std::string> identifiers_;
    std::map<std::string, std::function<std::unique_ptr<View>()>> factories_;
    long viewsMade_ = 0;
    long heightsAsked_ = 0;
    IndexSet selection_;
    long anchor_ = -1, last_ = -1;
    bool multiple_ = true, allowsEmpty_ = true;
    long clickedRow_ = -1, clickedColumn_ = -1;
    Responder* target_ = nullptr;
    Selector action_, doubleAction_;
    // editing
    std::shared_ptr<Editing> editing_;
    TextField* field_ = nullptr;
    long editedRow_ = -1, editedColumn_ = -1;
    // type-ahead
    std::string typed_;
    double typedAt_ = -1e9;
    double typeInterval_ = 1.0;
    // dragging
    draw::Point downPoint_;
    bool mayDrag_ = false;
    long dropRow_ = -1;
    TableViewDropOperation dropOp_ = TableViewDropOperation::On;
    DragOperation localMask_ = DragOperationEvery, externalMask_ = DragOperationCopy;
    std::shared_ptr<DraggingSession> session_;
    std::shared_ptr<Menu> rowMenu_;  // the last row's context menu, kept while it shows
    fnd::ObserverToken clipObserver_;
    const void* observedClip_ = nullptr;
    bool tiling_ = false;
    // Counts the rows whose cells left the table: code called out of the table
    // (the delegate making a cell) tells by it whether cells went meanwhile.
    unsigned long rowsRecycled_ = 0;
};

}  // namespace kit
