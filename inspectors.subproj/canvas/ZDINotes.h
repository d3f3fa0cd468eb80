#pragma once
// ZDINotes: the pane of a graphic's notes, name and data (the user's keys and
// values). Over several graphics it shows what they share and marks what
// differs: "<MIXED NOTES>", "--" for the name, "<MIXED VALUES>" for a key
// whose values differ; keys only some graphics have are listed below the
// shared ones, not editable. ZDICanvasNotes is the same pane for the canvas
// (its background graphic; the name is the canvas's title).

#include <memory>
#include <string>
#include <vector>

#include "foundation/Value.h"
#include "inspectors.subproj/canvas/ZDCanvasPaneSupport.h"
#include "inspectors.subproj/canvas/ZDNotesTable.h"
#include "inspectors.subproj/canvas/ZDPaneBodyView.h"
#include "kit/ActionTarget.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "kit/SplitView.h"
#include "kit/TableView.h"
#include "kit/TextField.h"
#include "kit/TextView.h"

class ZDNotesTextView;

// Marks a value that differs between graphics inside the pane; never stored.
extern const char* const dravelMixedString;

class ZDINotes : public ZDDisclosableInspector,
                 public kit::TextViewDelegate,
                 public kit::TableViewDataSource,
                 public kit::TableViewDelegate,
                 public kit::SplitViewDelegate,
                 public ZDNotesTableDelegate {
public:
    explicit ZDINotes(const fnd::Value& dictionary);
    ~ZDINotes() override;

    std::string nibName() const override { return "Notes-6"; }
    std::string displayName() const override;
    void update() override;
    bool skipIfNotEnabled() const override { return editableGraphics().empty(); }
    // The graphics the pane works on (taken by each refresh).
    const std::vector<std::shared_ptr<Graphic>>& savedGraphics() const { return savedGraphics_; }

    // ---- the data table's rows: shared keys, then the others, then the
    // ghost row that adds a key
    const std::vector<std::string>& sortedKeys() const { return sortedKeys_; }
    const std::vector<std::string>& uncommonSortedKeys() const { return uncommonSortedKeys_; }
    const fnd::Dictionary& commonObjectData() const { return common_; }
    const fnd::Dictionary& uncommonObjectData() const { return uncommon_; }
    bool hasGhostRow() const override { return !savedGraphics_.empty(); }
    // The text a row shows in the key (column 0) or value (column 1) column.
    std::string rowText(long row, int column) const;
    bool isRowEditable(long row) const { return row >= 0 && row < long(sortedKeys_.size()) && anyUnlocked(); }

    // ---- what the user does
    void addButtonAction();
    bool removeRow(long row);
    // The selected row, or for a row's own button the row under the mouse.
    void removeButtonAction(kit::Object* sender = nullptr);
    // A cell of a shared row edited: column 0 renames the key, 1 sets the value.
    void setRowText(long row, int column, const std::string& text);
    void nameFieldAction();
    // The notes editing session (the notes view's begin, change and end).
    void notesDidBeginEditing();
    void notesDidChange();
    void notesDidEndEditing();

    ZDNotesTextView* notesView() const { return notesView_; }
    kit::TextField* nameField() const { return nameField_; }
    ZDNotesTable* metaTable() const { return table_; }
    // Divides the notes (above) from the data (below).
    kit::SplitView* splitView() const { return split_; }
    kit::Button* addButton() const { return add_; }
    // The light frame round the add button.
    kit::View* addButtonFrame() const { return addFrame_; }

    // ---- delegates
    void textDidBeginEditing(kit::TextView&) override { notesDidBeginEditing(); }
    void textDidChange(kit::TextView&) override { notesDidChange(); }
    void textDidEndEditing(kit::TextView&) override { notesDidEndEditing(); }
    long numberOfRowsInTableView(kit::TableView&) override;
    fnd::Value objectValueForTableColumn(kit::TableView&, const kit::TableColumn* column, long row) override;
    void setObjectValue(kit::TableView&, const fnd::Value& value, const kit::TableColumn* column, long row) override;
    bool shouldEditTableColumn(kit::TableView&, const kit::TableColumn*, long row) override { return isRowEditable(row); }
    double heightOfRow(kit::TableView&, long) override { return 18.0; }
    // A click on the ghost row adds an item.
    void selectionDidChange(kit::TableView& table) override;
    // Common rows in the label colour, editable; the others in the label
    // colour, not editable; the ghost row in the secondary label colour.
    // Each value cell carries the row's remove button, hidden.
    std::unique_ptr<kit::View> viewForTableColumn(kit::TableView& table, const kit::TableColumn* column,
                                                  long row) override;
    // The divider stays between 25 and 150 points from the top.
    double splitViewConstrainMinCoordinate(kit::SplitView&, double, long) override { return 25.0; }
    double splitViewConstrainMaxCoordinate(kit::SplitView&, double, long) override { return 150.0; }
    double splitViewConstrainSplitPosition(kit::SplitView&, double proposed, long) override { return proposed; }
    void notesTableAddItem(kit::Object*) override { addButtonAction(); }
    void notesTableRemoveItem(kit::Object* sender) override { removeButtonAction(sender); }

    static std::unique_ptr<kit::View> makeView(ZDINotes& pane);

protected:
    // The graphics a refresh takes: the editable ones.
    virtual std::vector<std::shared_ptr<Graphic>> workingGraphics() const { return editableGraphics(); }
    // The canvas whose title a graphic's name is: a canvas background's.
    virtual ZDModel* canvasNamedBy(const Graphic& graphic) const;
    // Called before notes or data are first written.
    virtual void willWrite() {}

private:
    void updateNotes();
    void updateMetaData();
    void updateAddRemoveButtons();
    void updateName();
    bool anyUnlocked() const;
    static const fnd::Dictionary* dataOf(const Graphic& g);

    kit::ActionTarget actions_;
    ZDNotesTextView* notesView_ = nullptr;
    ZDNotesTable* table_ = nullptr;
    kit::SplitView* split_ = nullptr;
    kit::TextField* notesLabel_ = nullptr;
    kit::TextField* dataLabel_ = nullptr;
    kit::TextField* nameField_ = nullptr;
    kit::View* addFrame_ = nullptr;
    kit::Button* add_ = nullptr;
    kit::Button* remove_ = nullptr;
    std::vector<std::shared_ptr<Graphic>> savedGraphics_;
    fnd::Dictionary common_;
    fnd::Dictionary uncommon_;
    std::vector<std::string> sortedKeys_;
    std::vector<std::string> uncommonSortedKeys_;
    bool isEditing_ = false;
    bool textWasChanged_ = false;
    bool notesMixed_ = false;
    bool addingFromGhostRow_ = false;
};

// A canvas that has no background graphic yet shows a stand-in: its notes and
// data are written with the first change, which then also sets the stand-in
// as the canvas's background (one step); its name is the canvas's title.
class ZDICanvasNotes : public ZDINotes {
public:
    explicit ZDICanvasNotes(const fnd::Value& dictionary) : ZDINotes(dictionary) { setInspectorType(CanvasPane); }
    void update() override;
    bool skipIfNotEnabled() const override;

protected:
    std::vector<std::shared_ptr<Graphic>> workingGraphics() const override;
    ZDModel* canvasNamedBy(const Graphic& graphic) const override;
    void willWrite() override;

private:
    ZDCanvasBackgroundStandIns standIns_;
};
