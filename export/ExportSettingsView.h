#pragma once
// ExportSettingsView: the export sheet's options container. It holds the
// option rows of the sheet's panes (document format, area, the one-PDF or
// per-page choice, image settings, sizes), shows the panes that apply to
// the chosen export type and, inside them, the rows the sheet asks for,
// stacked top down without gaps; and it passes every change of a pane on
// as one settingsDidChange call.

#include <functional>
#include <vector>

#include "kit/View.h"

class ZDModel;

class ExportSettingsView : public kit::View {
public:
    enum class Pane { Format, Area, CreateOptions, ImageSettings, Sizes };

    explicit ExportSettingsView(const draw::Rect& frame);

    // Whether a pane applies to an export type (the create options never do:
    // they show once a preview counts two pages or more).
    static bool paneAppliesToType(Pane pane, int exportType);
    // Hides or shows every view of the list.
    static void hideWithViews(const std::vector<kit::View*>& views);
    static void showWithViews(const std::vector<kit::View*>& views);

    // A row of the pane: views already added to this container, in its
    // coordinates; rows stack in the order they were added.
    void addRow(Pane pane, std::vector<kit::View*> views);
    std::size_t rowCount() const { return rows_.size(); }

    // Arranges the panes for the type; ends with one settingsDidChange.
    void differentiateForExportTypeWithType(int exportType);
    int exportType() const { return exportType_; }
    bool isPaneShown(Pane pane) const;

    // Stacks the rows down from top: a row shows when its pane shows and
    // wanted (by row index) says so; hidden rows leave no gap.
    void stackRows(const std::vector<bool>& wanted, double top, double rowHeight);

    // Pages per file and total pages of the last preview (1 but for PDF).
    // Fewer than two pages per file hide the create options.
    int singleFilePageCount() const { return singleFilePageCount_; }
    void setSingleFilePageCount(int count);
    int singlePageFileCount() const { return singlePageFileCount_; }
    void setSinglePageFileCount(int count) { singlePageFileCount_ = count; }

    ZDModel* currentModel() const { return currentModel_; }
    void setCurrentModel(ZDModel* model) { currentModel_ = model; }

    // Called after every option change (does nothing until the sheet installs its own).
    void setSettingsDidChange(std::function<void()> f) { settingsDidChange_ = f ? std::move(f) : [] {}; }
    // The panes' common change handler.
    void somethingChanged();

private:
    struct Row {
        Pane pane;
        std::vector<kit::View*> views;
    };
    std::vector<kit::View*> viewsOfPane(Pane pane) const;

    std::vector<Row> rows_;
    int exportType_ = 0;
    bool arranged_ = false;
    int singleFilePageCount_ = 1;
    int singlePageFileCount_ = 1;
    ZDModel* currentModel_ = nullptr;
    std::function<void()> settingsDidChange_ = [] {};
};
