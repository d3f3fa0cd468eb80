#pragma once
// KeyboardShortcutsWindowController: the Keyboard Shortcuts window. It shows
// the shared controller's tree (tools and menus) with a recorder per row,
// filters it by a search text and by conflicts, and manages named sets:
//
//   built-in sets   "Default" (every shortcut at its factory setting) and any
//                   *.dravel-shortcuts among the application's resources
//   custom sets     "KeyboardShortcutSets-v2": name -> {"menu", "tools"}
//   the active set  "ActiveKeyboardShortcutSet-v2"
//
// Editing a shortcut while a built-in set is active forks a custom copy named
// "<Full Name>'s <Set>" and starts renaming it. Sets are renamed, deleted
// (undoable), imported from and exported to set files (an XML property list
// of one set, named by the file). The window's undo stack holds only the
// import and delete actions.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Preferences/KeyboardShortcutsController.h"
#include "foundation/ObserverToken.h"
#include "foundation/UndoManager.h"
#include "foundation/Value.h"
#include "kit/OutlineView.h"
#include "kit/ShortcutRecorder.h"
#include "kit/Menu.h"
#include "kit/TextField.h"
#include "kit/WindowController.h"

namespace fnd {
class Bundle;
class Error;
}
namespace kit {
class Button;
class ContextButton;
class Menu;
class PopUpButton;
class SearchField;
}
class ZFPreference;
class ZFPreferenceWrapper;

class KeyboardShortcutsWindowController : public kit::WindowController,
                                          public kit::OutlineViewDataSource,
                                          public kit::OutlineViewDelegate,
                                          public kit::TextFieldDelegate,
                                          public kit::MenuDelegate {
public:
    static constexpr const char* SetFileExtension = "dravel-shortcuts";
    static constexpr const char* SetFileType = "com.zorvworks.zorvdravel.dravel-shortcuts";
    static constexpr const char* CustomSetsKey = "KeyboardShortcutSets-v2";
    static constexpr const char* OldCustomSetsKey = "KeyboardShortcutSets";
    static constexpr const char* ActiveSetKey = "ActiveKeyboardShortcutSet-v2";
    static constexpr const char* OldActiveSetKey = "ActiveKeyboardShortcutSet";
    static constexpr const char* DefaultSetName = "Default";
    static constexpr const char* LocalizedNameKey = "localizedName";

    // Over the shared controller and preferences, and the main bundle's sets.
    KeyboardShortcutsWindowController();
    // Over a controller (not owned), preferences and a bundle (may be null);
    // sets are forked and renamed under the full name given.
    KeyboardShortcutsWindowController(KeyboardShortcutsController& controller, ZFPreferenceWrapper& preferences,
                                      std::shared_ptr<fnd::Bundle> bundle, std::string fullName = userFullName());
    ~KeyboardShortcutsWindowController() override;

    // The full name sets are forked under (from passwd, else the login name).
    static std::string userFullName();
    void setUserFullName(std::string name) { fullName_ = std::move(name); }

    KeyboardShortcutsController& controller() const { return *controller_; }

    // ---- sets
    const std::vector<std::string>& builtinSetNames() const { return builtinNames_; }
    fnd::Value builtinSet(const std::string& name) const;
    fnd::Dictionary customSets() const;
    std::string activeSetName() const;
    bool isActiveSetCustom() const;
    // The custom sets with the built-in sets over them.
    fnd::Dictionary allSets() const;
    // base itself when free, else "base 2", "base 3", ...
    std::string uniqueNameForBase(const std::string& base) const;

    // Makes name the active set and applies it.
    void selectShortcuts(const std::string& name);
    // Fills the set chooser (and fixes an active set that names no set).
    void fillSetChooser();
    // The gear menu: undo, rename and delete of a custom set, import, export.
    std::shared_ptr<kit::Menu> gearMenu();

    // Renaming the active custom set.
    void startRenamingCustomShortcut();
    // Ends renaming; with commit the typed name is taken when it is free and not blank.
    void stopRenamingCustomShortcut(bool commit = true);
    bool isRenamingCustomShortcut() const { return renaming_; }
    // Renames the active custom set now; false (nothing changes) when the
    // name is blank or taken.
    bool renameActiveCustomSet(const std::string& name);
    void deleteCustomShortcuts();
    bool validateDeleteCustomShortcuts() const { return isActiveSetCustom(); }

    // Import and export through panels run as sheets.
    void importShortcuts();
    void exportShortcuts();
    // Reads each file in turn, asking on a name clash; the last file's set
    // becomes active; one undo restores the sets from before.
    void importShortcutsFromURLs(const std::vector<std::string>& paths);
    // One file: false with error (sets unchanged) when it cannot be read.
    bool readFromURL(const std::string& path, bool updateActiveSet, fnd::Error* error,
                     std::function<void(bool imported)> done = {});
    bool writeToURL(const std::string& path, fnd::Error* error) const;

    fnd::UndoManager& undoManager() { return undo_; }

    // ---- filtering
    void setSearchText(const std::string& text);
    const std::string& searchText() const { return search_; }
    void setShowingConflicts(bool on);
    // The toggle is on and some shortcut is in conflict.
    bool isShowingConflicts() const;
    bool hasEffectiveFilter() const { return isShowingConflicts() || !search_.empty(); }
    // The outline's rows at the top level: the tree, or the matching leaves.
    // The outline shows the footer row after them.
    const std::vector<const KeyboardShortcutNode*>& filteredShortcuts() const { return rows_; }
    // The last row of the outline, a hint on recording; it holds a plain
    // shortcut of its own that no context knows.
    const KeyboardShortcutNode* footerItem();
    bool isFooterItem(kit::OutlineItem item) const { return footer_ && item == footer_.get(); }
    // "active" while some shortcut is in conflict, else "inactive": the
    // image the conflicts toggle shows.
    std::string conflictButtonImageName() const;

    // ---- the window's views (null before the window loaded)
    kit::OutlineView* outlineView() const { return outline_; }
    kit::PopUpButton* setChooser() const { return chooser_; }
    kit::TextField* renameField() const { return renameField_; }
    kit::SearchField* searchField() const { return searchField_; }
    kit::Button* conflictsButton() const { return conflictsButton_; }
    kit::ContextButton* gearButton() const { return gearButton_; }
    // The recorder of a shortcut's row while the row is laid out.
    kit::ShortcutRecorder* recorderForShortcut(const KeyboardShortcut* shortcut) const;
    // Whether that row shows the warning mark (the shortcut has a warning).
    bool showsWarningMarkForShortcut(const KeyboardShortcut* shortcut) const;

    // ---- outline data source and delegate
    long numberOfChildrenOfItem(kit::OutlineView&, kit::OutlineItem item) override;
    kit::OutlineItem childOfItem(kit::OutlineView&, long index, kit::OutlineItem item) override;
    bool isItemExpandable(kit::OutlineView&, kit::OutlineItem item) override;
    fnd::Value objectValueForTableColumn(kit::OutlineView&, const kit::TableColumn*, kit::OutlineItem) override;
    std::unique_ptr<kit::View> viewForTableColumn(kit::OutlineView& outline, const kit::TableColumn* column,
                                                  kit::OutlineItem item) override;
    bool isGroupItem(kit::OutlineView&, kit::OutlineItem item) override;
    bool shouldSelectItem(kit::OutlineView&, kit::OutlineItem item) override { return !isFooterItem(item); }
    bool shouldEditTableColumn(kit::OutlineView&, const kit::TableColumn*, kit::OutlineItem) override { return false; }
    void itemDidExpand(kit::OutlineView&, kit::OutlineItem item) override;
    void itemDidCollapse(kit::OutlineView&, kit::OutlineItem item) override;

    // ---- text field delegate (search and rename fields)
    void controlTextDidChange(kit::TextField& field) override;
    void controlTextDidEndEditing(kit::TextField& field, int movement) override;
    // Escape in the rename field cancels the rename: the set keeps its name
    // and the window stays open (a second Escape closes it).
    bool controlTextViewDoCommandBySelector(kit::Control& control, kit::Responder* textView,
                                            kit::Selector command) override;

    // ---- the gear button's menu, rebuilt each time it opens
    void menuNeedsUpdate(kit::Menu& menu) override;

    // ---- window delegate
    void windowWillClose(kit::Window&) override;
    void windowDidResignKey(kit::Window&) override;
    void windowDidBecomeKey(kit::Window&) override;
    fnd::UndoManager* windowWillReturnUndoManager(kit::Window&) override { return &undo_; }

    const kit::ActionTable& actionTable() const override;
    bool validateMenuItem(kit::MenuItem& item) override;

protected:
    std::unique_ptr<kit::Window> makeWindow() override;
    void windowDidLoad() override;

private:
    void loadBuiltinSets();
    void renameClashingCustomSets();
    void storeCustomSets(const fnd::Dictionary& sets);
    void setActiveSetName(const std::string& name);
    fnd::Value activeSet() const;
    void customShortcutsDidChange();
    // Applies the active set to the controller and remembers the form the
    // controller gives it.
    void applyActiveSet();
    void restoreCustomSets(const fnd::Dictionary& sets, const std::string& active);
    void registerRestoreUndo(const std::string& actionName);
    void importNext(std::vector<std::string> paths, std::size_t index);
    void storeImportedSet(const std::string& name, const fnd::Value& set, bool updateActiveSet);
    void showFileAlert(const std::string& message, const std::string& path, const fnd::Error& error);

    void updateFilter();
    void reloadOutline();
    // Rows shown follow their shortcuts: the key in force and its warning
    // (keys shared since).
    void updateShownRows();
    void updateConflictsButton();
    // The matching leaves below nodes, each with its menu path (the groups
    // under prefix, then its title) in rowPaths_.
    void collectLeaves(const KeyboardShortcutTree& nodes, const std::string& prefix,
                       std::vector<const KeyboardShortcutNode*>& out);
    bool matchesSearch(const KeyboardShortcut& s) const;

    // actions
    void selectShortcutsAction(kit::Object* sender);
    void showShortcutSetGearMenuAction(kit::Object* sender);
    void startRenamingAction(kit::Object*) { startRenamingCustomShortcut(); }
    void deleteCustomShortcutsAction(kit::Object*) { deleteCustomShortcuts(); }
    void importShortcutsAction(kit::Object*) { importShortcuts(); }
    void exportShortcutsAction(kit::Object*) { exportShortcuts(); }
    void toggleShortcutConflictsAction(kit::Object* sender);
    void searchAction(kit::Object* sender);
    void undoAction(kit::Object*);

    KeyboardShortcutsController* controller_;
    ZFPreferenceWrapper* preferences_;
    std::shared_ptr<fnd::Bundle> bundle_;
    std::string fullName_;
    fnd::Dictionary builtinSets_;
    std::vector<std::string> builtinNames_;
    std::shared_ptr<ZFPreference> customSetsPreference_;
    std::shared_ptr<ZFPreference> activeSetPreference_;
    fnd::ObserverToken archiveToken_;
    fnd::ObserverToken controllerToken_;
    fnd::UndoManager undo_;
    bool showingConflictsToggle_ = false;
    bool renaming_ = false;
    bool editingOnWindowResign_ = false;
    std::string search_;
    std::vector<const KeyboardShortcutNode*> rows_;
    // What a filtered row shows: its menu path ("File ▸ Save As…").
    std::map<const KeyboardShortcutNode*, std::string> rowPaths_;
    std::unique_ptr<KeyboardShortcutNode> footer_;
    // Collapsed groups and the scroll position of the unfiltered outline.
    std::set<const KeyboardShortcutNode*> collapsed_;
    std::set<const KeyboardShortcutNode*> savedCollapsed_;
    double savedScrollPosition_ = 0;
    bool wasFiltered_ = false;
    bool reloading_ = false;
    std::optional<std::string> appliedSetName_;
    fnd::Value appliedArchive_;
    bool filterUpdatePending_ = false;

    kit::OutlineView* outline_ = nullptr;
    kit::PopUpButton* chooser_ = nullptr;
    kit::TextField* renameField_ = nullptr;
    kit::SearchField* searchField_ = nullptr;
    kit::Button* conflictsButton_ = nullptr;
    kit::ContextButton* gearButton_ = nullptr;
    std::shared_ptr<kit::Menu> gearButtonMenu_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
