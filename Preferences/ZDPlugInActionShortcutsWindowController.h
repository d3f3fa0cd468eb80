#pragma once
// The Plug-In Action Shortcuts window (Automation ▸ Plug-In Action
// Shortcuts…): one row per installed plug-in action with the plug-in's
// title, the action's title and a shortcut cell drawn with the shortcut
// editor's label. Clicking a cell records in it; Return, Escape or a click
// elsewhere ends the recording; Delete or Backspace on a row clears its
// shortcut. Escape closes the window when nothing is being recorded.
// Shortcuts are stored where the Automation menu reads them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/WindowController.h"

namespace fnd {
class UserDefaults;
}
namespace kit {
class View;
}
class ZDPlugInActionShortcutEditing;
struct PlugInActionShortcut;

class ZDPlugInActionShortcutsWindowController : public kit::WindowController {
public:
    class Cell;
    // Over the standard user defaults, or the given ones (not owned).
    explicit ZDPlugInActionShortcutsWindowController(fnd::UserDefaults* defaults = nullptr);
    ~ZDPlugInActionShortcutsWindowController() override;

    struct Row {
        std::string plugIn, action;
        kit::View* cell = nullptr;  // the shortcut cell
    };
    const std::vector<Row>& rows() const { return rows_; }
    // Rebuilds the rows from the installed plug-ins.
    void reloadRows();
    std::optional<PlugInActionShortcut> shortcut(const Row& row) const;
    // The text a row's cell shows (the editor's label).
    std::string cellText(const Row& row) const;
    // The cell recording now, or null.
    kit::View* editingCell() const { return editingCell_; }

    void beginEditing(kit::View& cell);
    void endEditing();
    void clearShortcut(kit::View& cell);
    // What already answers the shortcut: the path of a main-menu item
    // ("File ▸ Save") or another action's "Plug-In ▸ Action"; empty when
    // nothing does. Plug-in action items of the menus are not counted.
    std::string holderOfShortcut(PlugInActionShortcut shortcut, const std::string& plugIn,
                                 const std::string& action) const;

protected:
    std::unique_ptr<kit::Window> makeWindow() override;
    void windowDidLoad() override;

private:
    friend class Cell;
    class ShortcutsWindow;
    const Row* rowOf(const kit::View& cell) const;
    void store(const Row& row, std::optional<PlugInActionShortcut> shortcut);
    void refuseShortcut(PlugInActionShortcut shortcut, const std::string& holder, const std::string& action,
                        const std::string& plugIn);
    fnd::UserDefaults* defaults_;
    std::vector<Row> rows_;
    std::unique_ptr<ZDPlugInActionShortcutEditing> editing_, finished_;
    kit::View* editingCell_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
