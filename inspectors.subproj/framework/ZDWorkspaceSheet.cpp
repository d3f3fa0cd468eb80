/*
 * Saves the current inspector layout under a name and lists the named layouts in one window that
 * is built once and then reused. The free functions hold the row rules, so the buttons and the
 * overwrite action judge a selection alike. Sheet answers the table from names_, a copy of the
 * registry's list; it has to be renewed through reload whenever the list may have changed, or row
 * numbers and names drift apart. Button clicks arrive through the action table and end in calls to
 * the registry, which does the storing, switching and deleting.
 */
#include "inspectors.subproj/framework/ZDWorkspaceSheet.h"

#include <memory>
#include <vector>

#include "foundation/Strings.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/framework/ZDUtilityWindowTableView.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/ScrollView.h"
#include "kit/TableView.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "kit/Workspace.h"

namespace ZDWorkspaceSheet {

// The -1 is turned into rowCount before the range test, so a drop after the last row passes like
// any other. With 5 rows, -1 gives 5 and 3 gives 3, while 2 and 6 are refused; with 2 rows, -1
// becomes 2 and is refused too.
long validateDrop(long row, long rowCount) {
    if (row == -1) row = rowCount;
    if (row < 0 || row <= 2 || row > rowCount) return -1;
    return row;
}

// The bound is one above the lowest row validateDrop accepts: a row may land at 3, but the row at
// 3 does not move itself.
bool canDragRows(long firstRow) { return firstRow >= 4; }

// The size is tested before the first element is read, so an empty selection is not dereferenced.
// {1} enables Restore alone, {3} enables all three, and {3, 4} or an empty set enables none.
ButtonStates buttonStatesForSelection(const std::set<long>& rows) {
    ButtonStates s;
    const bool one = rows.size() == 1;
    s.deleteEnabled = s.overwriteEnabled = one && *rows.begin() >= 3;
    s.restoreEnabled = one;
    return s;
}

// The order matters: the configurations are saved before the workspace is stored under the name,
// and the menu is rebuilt last, once there is a new name to show. An empty name changes nothing,
// but a name the registry refuses is found out after saveConfigurations has run.
bool saveCurrentLayoutAs(ZDInspectorRegistry& registry, const std::string& name) {
    if (name.empty()) return false;
    registry.saveConfigurations();
    if (!registry.saveWorkspaceAs(name)) return false;
    registry.updateInspectorMainMenu();
    return true;
}

void runSaveAlert(ZDInspectorRegistry& registry) {
    auto alert = std::make_shared<kit::Alert>();
    alert->setMessageText(fnd::localizedString("Save Workspace"));
    // A naming prompt warns of nothing: it shows the program's icon.
    alert->setAlertStyle(kit::AlertStyle::Informational);
    alert->setIcon(kit::Workspace::applicationIcon(64));
    alert->setInformativeText(fnd::localizedString("The inspector windows, the colour and font panels and the floating "
                                                   "stencil windows are kept under this name."));
    alert->addButtonWithTitle(fnd::localizedString("Save"));
    alert->addButtonWithTitle(fnd::localizedString("Cancel"));
    auto field = std::make_unique<kit::TextField>(draw::Rect{0, 0, 260, 22}, fnd::localizedString("My Workspace"));
    field->setAccessibilityTitle(fnd::localizedString("Workspace name"));
    // The pointer is taken before the field is moved into the alert, which owns it from then on.
    kit::TextField* raw = field.get();
    alert->setAccessoryView(std::move(field));
    // The handler runs after this function has returned. Its copy of the shared pointer keeps the
    // alert, and with it the text field behind raw, alive until then; the registry is held by
    // reference and must outlive the sheet.
    alert->beginSheetModalForWindow(kit::Application::shared().keyWindow(), [alert, raw, &registry](kit::ModalResponse r) {
        // Any other response returns before the name is read.
        if (r != 1000) return;
        if (!saveCurrentLayoutAs(registry, raw->stringValue())) kit::Application::shared().beep();
    });
}

namespace {

// The editing sheet: the workspace names, Restore, Overwrite, Delete and Done.
class Sheet : public kit::Responder, public kit::TableViewDataSource, public kit::TableViewDelegate {
public:
    // The window's view tree owns the controls; the table and button members are plain pointers
    // into it, valid as long as window_ is.
    explicit Sheet(ZDInspectorRegistry& registry) : registry_(registry) {
        window_ = std::make_unique<kit::Window>(draw::Rect{200, 200, 320, 300},
                                                kit::WindowStyle::Titled | kit::WindowStyle::UtilityWindow);
        window_->setTitle(fnd::localizedString("Workspaces"));
        auto content = std::make_unique<kit::View>(draw::Rect{0, 0, 320, 300});
        auto scroll = std::make_unique<kit::ScrollView>(draw::Rect{12, 52, 296, 236});
        auto table = std::make_unique<ZDUtilityWindowTableView>(draw::Rect{0, 0, 296, 236});
        table->addTableColumn({"name", fnd::localizedString("Workspace"), 290, false});
        table->setDataSource(this);
        table->setDelegate(this);
        table_ = table.get();
        scroll->setDocumentView(std::move(table));
        content->addSubview(std::move(scroll));
        // The action string has to match a key of actionTable, or the click finds no method.
        auto button = [&](double x, const char* title, const char* action) {
            auto b = std::make_unique<kit::Button>(draw::Rect{x, 12, 70, 28}, fnd::localizedString(title));
            b->setTarget(this);
            b->setAction(kit::Selector(action));
            return content->addSubview(std::move(b));
        };
        restore_ = button(12, "Restore", "restore:");
        overwrite_ = button(86, "Overwrite", "overwrite:");
        delete_ = button(160, "Delete", "deleteWorkspace:");
        button(238, "Done", "done:")->setKeyEquivalent("\r");
        window_->setContentView(std::move(content));
        // Escape, which the window passes along its chain, closes it as Done does.
        window_->setNextResponder(this);
        // Must come last: it uses the table and the three button pointers, which are null until
        // the lines above set them.
        reload();
    }

    kit::Window* window() const { return window_.get(); }

    const kit::ActionTable& actionTable() const override {
        static const kit::ActionTable table = kit::ActionTable::of<Sheet>(
            kit::Responder::actionTable(), {{"restore:", &Sheet::restore},
                                            {"overwrite:", &Sheet::overwrite},
                                            {"deleteWorkspace:", &Sheet::deleteWorkspace},
                                            {"done:", &Sheet::done},
                                            {"cancelOperation:", &Sheet::done}});
        return table;
    }

    long numberOfRowsInTableView(kit::TableView&) override { return long(names_.size()); }
    // A row outside names_ gives an empty value. The sign is tested before the cast, since -1 as
    // an unsigned number would be huge.
    fnd::Value objectValueForTableColumn(kit::TableView&, const kit::TableColumn*, long row) override {
        return row >= 0 && std::size_t(row) < names_.size() ? fnd::Value(names_[std::size_t(row)]) : fnd::Value();
    }
    void selectionDidChange(kit::TableView&) override { updateButtons(); }

    // The names are replaced before the table reloads, because the table reads them back through
    // the data source methods. The buttons are then set directly, without waiting for a selection
    // notice.
    void reload() {
        names_ = registry_.sharedWorkspaces();
        table_->reloadData();
        updateButtons();
    }

private:
    void updateButtons() {
        const ButtonStates s = buttonStatesForSelection(table_->selectedRowIndexes());
        delete_->setEnabled(s.deleteEnabled);
        overwrite_->setEnabled(s.overwriteEnabled);
        restore_->setEnabled(s.restoreEnabled);
    }
    // Empty when no row is selected, which restore ignores and saveCurrentLayoutAs refuses.
    std::string selectedName() const {
        const long row = table_->selectedRow();
        return row >= 0 && std::size_t(row) < names_.size() ? names_[std::size_t(row)] : std::string();
    }
    void restore(kit::Object*) {
        const std::string name = selectedName();
        if (!name.empty()) registry_.switchToWorkspace(name);
    }
    // The selection is judged again here, so a call that does not come from the enabled button
    // cannot overwrite a built-in workspace.
    void overwrite(kit::Object*) {
        if (!buttonStatesForSelection(table_->selectedRowIndexes()).overwriteEnabled) return;
        saveCurrentLayoutAs(registry_, selectedName());
    }
    // The rows are passed in ascending order, as the set keeps them, and count in the registry's
    // own list. The reload follows because the rows below a deleted one move up.
    void deleteWorkspace(kit::Object*) {
        const auto& sel = table_->selectedRowIndexes();
        registry_.deleteWorkspacesAtRows(std::vector<std::size_t>(sel.begin(), sel.end()));
        reload();
    }
    // The window is hidden, not destroyed, so showSheet can bring it back.
    void done(kit::Object*) { window_->orderOut(); }

    ZDInspectorRegistry& registry_;
    std::unique_ptr<kit::Window> window_;
    kit::TableView* table_ = nullptr;
    kit::Button *restore_ = nullptr, *overwrite_ = nullptr, *delete_ = nullptr;
    std::vector<std::string> names_;
};

}  // namespace

void showSheet(ZDInspectorRegistry& registry) {
    // Lives for the process, like the registry: a window must never be torn
    // down by the exit handlers, after Qt is gone.
    static Sheet* sheet = nullptr;
    // The sheet stays bound to the registry of the first call.
    if (!sheet) sheet = new Sheet(registry);
    // Workspaces may have been saved since the sheet was last shown.
    sheet->reload();
    sheet->window()->makeKeyAndOrderFront(nullptr);
}

}  // namespace ZDWorkspaceSheet
