#pragma once
// ExportSizesView: the sizes pane of the export sheet. A table of size rows
// (a scale in percent, or a target width and height in pixels, and a
// file-name suffix), a remove button on every row while more than one is
// left and an add button on the last row while there are fewer than ten.
// A segmented control starts the list over with one row of either kind.
// ExportSizesViewModel holds the rows; every change calls somethingChanged.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/ExportSizes.h"
#include "kit/TableView.h"
#include "kit/TextField.h"
#include "kit/View.h"

namespace kit {
class Button;
class ScrollView;
class SegmentedControl;
}

class ExportSizesViewModel {
public:
    static constexpr std::size_t MaxRowsForAddButton = 9;

    std::function<void()> somethingChanged = [] {};

    const std::vector<ExportSize>& exports() const { return exports_; }
    void setExports(std::vector<ExportSize> rows);
    ExportSizingType defaultRowType() const { return defaultRowType_; }
    // Starts the list over with one default row of the type.
    void setDefaultRowType(ExportSizingType type);

    // Appends a row: a scaled one at the last row's whole factor plus one
    // (100 % on an empty list), or an empty fit-to-size one.
    void addExport(ExportSizingType type);
    // Row operations; an index outside the list changes nothing.
    void removeRow(long row);
    void setScale(float scale, long row);
    // The row becomes a scaled row with its effective scale and this suffix.
    void setSuffix(const std::string& suffix, long row);
    // A fit-to-size row's target in whole pixels. Until both are at least 1
    // the row has no target, but the one entered is kept for display.
    void setTargetSize(double width, double height, long row);
    // What was last entered for a fit-to-size row's width and height (0 for
    // nothing); the row's target when none was entered since the rows were set.
    draw::Size enteredTargetSize(long row) const;

    bool offersAddButton() const { return exports_.size() <= MaxRowsForAddButton; }
    bool offersRemoveButtons() const { return exports_.size() > 1; }

private:
    void changed() { if (somethingChanged) somethingChanged(); }
    void forgetEntered(long row);
    std::vector<ExportSize> exports_{ScaledExport{}};
    // Per row, a width or height entered while the other is still missing.
    std::vector<std::optional<draw::Size>> entered_{std::nullopt};
    ExportSizingType defaultRowType_ = ExportSizingType::Scaled;
};

class ExportSizesView : public kit::View,
                        private kit::TableViewDataSource,
                        private kit::TableViewDelegate,
                        private kit::TextFieldDelegate {
public:
    static constexpr double RowHeight = 26;

    explicit ExportSizesView(const draw::Rect& frame);
    ~ExportSizesView() override;

    // Setting it starts the pane over with one scaled row at 100 %.
    void setSettingsDidChange(std::function<void()> closure);
    ExportSizesViewModel* exportViewModel() const { return model_.get(); }
    kit::TableView* tableView() const { return table_; }
    kit::SegmentedControl* kindControl() const { return kind_; }
    void updateDisplay();
    // The view of a cell ("scale", "width", "height", "suffix", "remove", "add").
    kit::View* cellView(const std::string& column, long row);

    // Shows why a suffix was refused (an alert by default; tests replace it).
    std::function<void(const std::string& message)> presentRefusal;

    // Actions.
    void toggleSizeVsScale(kit::Object* sender);
    void addRow(kit::Object* sender);
    void deleteRow(kit::Object* sender);
    void scaleChanged(kit::Object* sender);
    void suffixChanged(kit::Object* sender);
    void sizeChanged(kit::Object* sender);
    const kit::ActionTable& actionTable() const override;

    bool acceptsFirstResponder() const override { return false; }

private:
    long numberOfRowsInTableView(kit::TableView&) override;
    std::unique_ptr<kit::View> viewForTableColumn(kit::TableView& table, const kit::TableColumn* column,
                                                  long row) override;
    bool shouldSelectRow(kit::TableView&, long) override { return false; }
    bool controlTextShouldEndEditing(kit::Control& control, kit::Responder* fieldEditor) override;
    long rowOf(kit::Object* sender) const;
    void registerCells();

    std::function<void()> settingsDidChange_ = [] {};
    std::unique_ptr<ExportSizesViewModel> model_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    kit::SegmentedControl* kind_ = nullptr;
    kit::ScrollView* scroll_ = nullptr;
    kit::TableView* table_ = nullptr;
};
