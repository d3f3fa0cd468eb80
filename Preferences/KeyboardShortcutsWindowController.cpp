#include "Preferences/KeyboardShortcutsWindowController.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "Preferences/KeyboardShortcutText.h"
#include "ZorvFoundation/ZFPreference.h"
#include "foundation/Bundle.h"
#include "foundation/Error.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/ContextButton.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/OpenPanel.h"
#include "kit/PopUpButton.h"
#include "kit/SavePanel.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"
#include "kit/Workspace.h"

namespace fs = std::filesystem;

namespace {

// Drops the folders and the last extension only, so "a.b.txt" gives "a.b".
std::string fileBaseName(const std::string& path) { return fs::path(path).stem().string(); }

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The search goes on behind each replacement, so a set name that itself contains "%@" cannot make
// the loop endless. The text to replace must not be empty.
std::string replaceAll(std::string s, const std::string& what, const std::string& with) {
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + with.size()))
        s.replace(pos, what.size(), with);
    return s;
}

// "%@'s %@" with the full name and the set name.
std::string possessiveName(const std::string& fullName, const std::string& setName) {
    // The second search starts behind the inserted full name, so a "%@" within that name is left
    // alone. "User" and "Drafts" give "User's Drafts" with the untranslated format.
    std::string f = ZDShortcutString("%@'s %@");
    auto first = f.find("%@");
    if (first != std::string::npos) f.replace(first, 2, fullName);
    auto second = f.find("%@", first == std::string::npos ? 0 : first + fullName.size());
    if (second != std::string::npos) f.replace(second, 2, setName);
    return f;
}

std::string withName(const char* format, const std::string& name) {
    return replaceAll(ZDShortcutString(format), "%@", name);
}

// The localized name is a menu title for built-in sets. Custom sets are listed by their own names,
// so it is removed before a set is compared or stored.
fnd::Value withoutLocalizedName(fnd::Value set) {
    set.remove(KeyboardShortcutsWindowController::LocalizedNameKey);
    return set;
}

// Sets compare by their menu and tools entries; missing entries are empty.
bool sameShortcuts(const fnd::Value& a, const fnd::Value& b) {
    for (const char* key : {"menu", "tools"})
        if (a[key].dictionaryValue() != b[key].dictionaryValue()) return false;
    return true;
}

}  // namespace

// ---- making ---------------------------------------------------------------------------------

KeyboardShortcutsWindowController::KeyboardShortcutsWindowController()
    : KeyboardShortcutsWindowController(KeyboardShortcutsController::sharedController(),
                                        ZFPreferenceWrapper::sharedPreferenceWrapper(), fnd::Bundle::mainBundle()) {}

KeyboardShortcutsWindowController::KeyboardShortcutsWindowController(KeyboardShortcutsController& controller,
                                                                     ZFPreferenceWrapper& preferences,
                                                                     std::shared_ptr<fnd::Bundle> bundle,
                                                                     std::string fullName)
    : controller_(&controller), preferences_(&preferences), bundle_(std::move(bundle)), fullName_(std::move(fullName)) {
    loadBuiltinSets();
    auto oldSets = preferences_->preferenceForKey(OldCustomSetsKey, fnd::Value(fnd::Dictionary{}));
    customSetsPreference_ = preferences_->preferenceForKey(CustomSetsKey, oldSets->objectValue());
    auto oldActive = preferences_->preferenceForKey(OldActiveSetKey, fnd::Value(DefaultSetName));
    activeSetPreference_ = preferences_->preferenceForKey(ActiveSetKey, oldActive->objectValue());
    renameClashingCustomSets();

    std::weak_ptr<bool> alive = alive_;
    archiveToken_ = ZFPreference::addObserverForPreference(controller_->archivePreference(), [this, alive](ZFPreference&) {
        if (alive.lock()) customShortcutsDidChange();
    });
    controllerToken_ = controller_->addChangeObserver([this, alive] {
        if (!alive.lock() || reloading_ || filterUpdatePending_) return;
        // Later, in one go: the change may come from a row's recorder, whose
        // view a reload would replace while it is still recording.
        filterUpdatePending_ = true;
        fnd::RunLoop::main().performOnNextTurn([this, alive] {
            if (!alive.lock()) return;
            filterUpdatePending_ = false;
            updateConflictsButton();
            // Filtered rows follow the shortcuts' keys and conflicts.
            if (hasEffectiveFilter() || wasFiltered_) updateFilter();
            else if (outline_) {
                updateShownRows();
                outline_->setNeedsDisplay();
            }
        });
    });
    updateFilter();
}

KeyboardShortcutsWindowController::~KeyboardShortcutsWindowController() {
    *alive_ = false;
    // The outline holds this object as data source and delegate, so both are cleared before the
    // object goes away.
    if (outline_) {
        outline_->setDataSource(nullptr);
        outline_->setDelegate(nullptr);
    }
}

// Takes the account's full name field up to its first comma, so "Full Name,Room 4" gives "Full
// Name". If that is blank it falls back to the account name, the login name and last "User"; the
// result is never empty.
std::string KeyboardShortcutsWindowController::userFullName() {
    if (const passwd* pw = ::getpwuid(::getuid())) {
        std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
        if (auto comma = gecos.find(','); comma != std::string::npos) gecos.resize(comma);
        gecos = trimmed(gecos);
        if (!gecos.empty()) return gecos;
        if (pw->pw_name && *pw->pw_name) return pw->pw_name;
    }
    const char* login = ::getlogin();
    return login && *login ? login : "User";
}

// Default comes first and has no customisations, which makes it the fallback for an unknown active
// name. Files follow in the bundle's order; one with a name already taken or that cannot be parsed
// is logged and skipped, and the rest still load.
void KeyboardShortcutsWindowController::loadBuiltinSets() {
    fnd::Dictionary def;
    def[LocalizedNameKey] = fnd::Value(ZDShortcutString("Default"));
    def["menu"] = fnd::Value(fnd::Dictionary{});
    def["tools"] = fnd::Value(fnd::Dictionary{});
    builtinSets_[DefaultSetName] = fnd::Value(def);
    builtinNames_ = {DefaultSetName};
    if (!bundle_) return;
    for (const std::string& path : bundle_->pathsForResourcesOfType(SetFileExtension)) {
        const std::string name = fileBaseName(path);
        if (builtinSets_.count(name)) {
            fnd::logf("Skipping duplicate shortcut set %s", path.c_str());
            continue;
        }
        auto list = fnd::readPropertyListFile(path);
        if (!list.ok()) {
            fnd::logf("Unable to parse built-in shortcut set %s: %s", path.c_str(), list.error().message().c_str());
            continue;
        }
        builtinSets_[name] = list.value();
        builtinNames_.push_back(name);
    }
}

// A built-in set hides a custom set of the same name in allSets(), so such a custom set moves to a
// name made from the user's. If "User's Drafts" is taken too, "User's Drafts 2" is tried next,
// then 3.
void KeyboardShortcutsWindowController::renameClashingCustomSets() {
    fnd::Dictionary sets = customSets();
    bool moved = false;
    for (const std::string& name : builtinNames_) {
        auto it = sets.find(name);
        if (it == sets.end()) continue;
        // Taken out before the erase, which makes the iterator invalid.
        fnd::Value set = it->second;
        sets.erase(it);
        std::string base = possessiveName(fullName_, name), candidate = base;
        for (long n = 2; builtinSets_.count(candidate) || sets.count(candidate); ++n)
            candidate = base + " " + std::to_string(n);
        sets[candidate] = set;
        moved = true;
    }
    if (moved) storeCustomSets(sets);
}

// ---- sets -----------------------------------------------------------------------------------

fnd::Value KeyboardShortcutsWindowController::builtinSet(const std::string& name) const {
    auto it = builtinSets_.find(name);
    return it == builtinSets_.end() ? fnd::Value() : it->second;
}

// Read from the preference at each call. A change to the result has no effect until it is passed
// to storeCustomSets.
fnd::Dictionary KeyboardShortcutsWindowController::customSets() const {
    return customSetsPreference_->objectValue().dictionaryValue();
}

std::string KeyboardShortcutsWindowController::activeSetName() const { return activeSetPreference_->stringValue(); }

// False also for a name that belongs to no set at all, as after a deletion and before
// fillSetChooser has picked another.
bool KeyboardShortcutsWindowController::isActiveSetCustom() const {
    const std::string name = activeSetName();
    return !builtinSets_.count(name) && customSets().count(name);
}

// Built-in sets are written over the custom ones, so they win where names are equal.
fnd::Dictionary KeyboardShortcutsWindowController::allSets() const {
    fnd::Dictionary all = customSets();
    for (const auto& [name, set] : builtinSets_) all[name] = set;
    return all;
}

// Tries the base, then base 2, base 3 and so on, against built-in and custom sets alike.
std::string KeyboardShortcutsWindowController::uniqueNameForBase(const std::string& base) const {
    const fnd::Dictionary all = allSets();
    std::string candidate = base;
    for (long n = 2; all.count(candidate); ++n) candidate = base + " " + std::to_string(n);
    return candidate;
}

void KeyboardShortcutsWindowController::storeCustomSets(const fnd::Dictionary& sets) {
    customSetsPreference_->setObjectValue(fnd::Value(sets));
}

void KeyboardShortcutsWindowController::setActiveSetName(const std::string& name) {
    activeSetPreference_->setStringValue(name);
}

// Null if the active name belongs to no set; applied to the controller, null means factory
// settings.
fnd::Value KeyboardShortcutsWindowController::activeSet() const {
    const fnd::Dictionary all = allSets();
    auto it = all.find(activeSetName());
    return it == all.end() ? fnd::Value() : it->second;
}

void KeyboardShortcutsWindowController::selectShortcuts(const std::string& name) {
    if (renaming_) stopRenamingCustomShortcut(true);
    setActiveSetName(name);
    applyActiveSet();
    fillSetChooser();
}

void KeyboardShortcutsWindowController::applyActiveSet() {
    controller_->setArchivedShortcutsDictionary(activeSet());
    // The controller keeps the set in its own form: glyphs in one spelling,
    // no entries at their factory setting, none for commands it does not
    // have. The save that follows is that form, not an edit of the set.
    appliedSetName_ = activeSetName();
    appliedArchive_ = controller_->archivedShortcutsDictionary();
}

// Rebuilds the chooser from the stored sets: custom ones first, then the built-in ones in load
// order. The check of the active name also runs without a window, so callers rely on it after
// removing a set.
void KeyboardShortcutsWindowController::fillSetChooser() {
    // An active set that names no set gives way to the first built-in set.
    if (!allSets().count(activeSetName())) setActiveSetName(builtinNames_.front());
    if (!chooser_) return;
    chooser_->removeAllItems();
    kit::Menu* menu = chooser_->menu();
    std::vector<std::string> custom;
    for (const auto& [name, set] : customSets())
        if (!builtinSets_.count(name)) custom.push_back(name);
    // Lowercase forms are compared, so "alpha" comes before "Beta", which a plain comparison would
    // put first.
    std::sort(custom.begin(), custom.end(),
              [](const std::string& a, const std::string& b) { return ZDLowercaseString(a) < ZDLowercaseString(b); });
    auto addItem = [&](const std::string& title, const std::string& name) {
        auto item = std::make_shared<kit::MenuItem>(title, kit::Selector("selectShortcuts:"));
        item->setTarget(this);
        item->setRepresentedObject(name);
        menu->addItem(item);
    };
    for (const auto& name : custom) addItem(name, name);
    if (!custom.empty()) menu->addSeparator();
    for (const auto& name : builtinNames_) addItem(builtinSets_[name][LocalizedNameKey].stringValue(name), name);
    const std::string active = activeSetName();
    // The selection goes by the represented name, since a custom set may have the same title as a
    // localized built-in one.
    for (std::size_t i = 0; i < menu->numberOfItems(); ++i) {
        kit::MenuItem* item = menu->itemAt(i);
        if (const auto* n = std::any_cast<std::string>(&item->representedObject()); n && *n == active) {
            chooser_->selectItemAtIndex(long(i));
            break;
        }
    }
    chooser_->setNeedsDisplay();
}

void KeyboardShortcutsWindowController::customShortcutsDidChange() {
    const fnd::Value current = controller_->archivedShortcutsDictionary();
    const fnd::Value set = withoutLocalizedName(activeSet());
    if (sameShortcuts(current, set)) return;
    if (appliedSetName_ && *appliedSetName_ == activeSetName() && sameShortcuts(current, appliedArchive_)) return;
    appliedSetName_.reset();
    undo_.removeAllActions();
    fnd::Dictionary sets = customSets();
    if (isActiveSetCustom()) {
        sets[activeSetName()] = current;
        storeCustomSets(sets);
    } else {
        const std::string name = uniqueNameForBase(possessiveName(fullName_, activeSetName()));
        sets[name] = current;
        storeCustomSets(sets);
        setActiveSetName(name);
        fillSetChooser();
        startRenamingCustomShortcut();
        return;
    }
    fillSetChooser();
}

// ---- gear menu, renaming, deleting --------------------------------------------------------------

std::shared_ptr<kit::Menu> KeyboardShortcutsWindowController::gearMenu() {
    // Makes a new menu for the present state: undo only if there is a step, renaming and deleting
    // only for a custom set. Separators are added only where something stands above them.
    auto menu = std::make_shared<kit::Menu>("Shortcut Sets");
    menu->setAutoenablesItems(false);
    auto add = [&](const std::string& title, const char* action) {
        kit::MenuItem* item = menu->addItem(title, kit::Selector(action));
        item->setTarget(this);
        return item;
    };
    if (undo_.canUndo()) add(undo_.undoMenuItemTitle(), "undoShortcutSets:");
    if (isActiveSetCustom()) {
        if (menu->numberOfItems()) menu->addSeparator();
        add(withName("Rename %@ Set", activeSetName()), "startRenamingCustomShortcut:");
        add(withName("Delete %@ Set", activeSetName()), "deleteCustomShortcuts:");
    }
    if (menu->numberOfItems()) menu->addSeparator();
    add(ZDShortcutString("Import Shortcuts\u2026"), "importShortcuts:");
    add(ZDShortcutString("Export Shortcuts\u2026"), "exportShortcuts:");
    return menu;
}

// The flag for resuming is cleared even if no rename starts. Without a window renaming_ is set and
// the field part is left out.
void KeyboardShortcutsWindowController::startRenamingCustomShortcut() {
    editingOnWindowResign_ = false;
    if (!isActiveSetCustom()) return;
    renaming_ = true;
    if (!renameField_) return;
    renameField_->setStringValue(activeSetName());
    renameField_->setHidden(false);
    chooser_->setHidden(true);
    if (kit::Window* w = renameField_->window()) w->makeFirstResponder(renameField_);
    renameField_->selectText();
}

void KeyboardShortcutsWindowController::stopRenamingCustomShortcut(bool commit) {
    if (!renaming_) return;
    // Cleared first, so an end-of-editing report while the field is being closed does not come
    // back in here.
    renaming_ = false;
    std::string typed;
    if (renameField_) {
        // Read before abortEditing, which may drop what was typed.
        typed = renameField_->stringValue();
        if (renameField_->isEditing()) renameField_->abortEditing();
        renameField_->setHidden(true);
        chooser_->setHidden(false);
    }
    if (commit && renameField_) renameActiveCustomSet(typed);
    fillSetChooser();
}

// Refuses an empty name and one already in use, which includes the unchanged name; the set then
// keeps its old name. The contents only move to a new key, so nothing has to be applied to the
// controller.
bool KeyboardShortcutsWindowController::renameActiveCustomSet(const std::string& typed) {
    const std::string name = trimmed(typed);
    if (name.empty() || !isActiveSetCustom()) return false;
    if (allSets().count(name)) return false;
    fnd::Dictionary sets = customSets();
    const std::string old = activeSetName();
    fnd::Value set = sets[old];
    sets.erase(old);
    sets[name] = set;
    storeCustomSets(sets);
    setActiveSetName(name);
    fillSetChooser();
    return true;
}

// Copies all custom sets and the active name into the undo step, so it must be called before the
// change it is to take back.
void KeyboardShortcutsWindowController::registerRestoreUndo(const std::string& actionName) {
    const fnd::Dictionary sets = customSets();
    const std::string active = activeSetName();
    std::weak_ptr<bool> alive = alive_;
    undo_.registerUndo(this, [this, alive, sets, active] {
        if (alive.lock()) restoreCustomSets(sets, active);
    });
    undo_.setActionName(actionName);
}

void KeyboardShortcutsWindowController::restoreCustomSets(const fnd::Dictionary& sets, const std::string& active) {
    storeCustomSets(sets);
    setActiveSetName(active);
    // Restoring registers no redo.
    undo_.disableUndoRegistration();
    applyActiveSet();
    undo_.enableUndoRegistration();
    fillSetChooser();
}

void KeyboardShortcutsWindowController::deleteCustomShortcuts() {
    stopRenamingCustomShortcut(false);
    if (!isActiveSetCustom()) return;
    const std::string name = activeSetName();
    undo_.beginUndoGrouping();
    registerRestoreUndo(withName("Delete %@ Set", name));
    undo_.endUndoGrouping();
    fnd::Dictionary sets = customSets();
    sets.erase(name);
    storeCustomSets(sets);
    // The set is gone: every shortcut returns to its factory setting.
    controller_->setArchivedShortcutsDictionary(fnd::Value());
    appliedSetName_.reset();
    fillSetChooser();
}

// ---- import and export ----------------------------------------------------------------------

void KeyboardShortcutsWindowController::importShortcuts() {
    auto panel = kit::OpenPanel::openPanel();
    panel->setAllowedFileTypes({SetFileExtension});
    panel->setAllowsMultipleSelection(true);
    panel->setCanChooseFiles(true);
    std::weak_ptr<bool> alive = alive_;
    // The handler holds the panel, which keeps it alive while the sheet is open.
    panel->beginSheetModalForWindow(window(), [this, alive, panel](kit::ModalResponse r) {
        if (!alive.lock() || r != kit::ModalResponseOK) return;
        const std::vector<std::string> paths = panel->URLs();
        // Put off until the panel's handler has returned, since the import may open sheets on the
        // same window.
        kit::performLater([this, alive, paths] {
            if (alive.lock()) importShortcutsFromURLs(paths);
        });
    });
}

// One undo step covers all chosen files, so the snapshot is taken once, before the first of them
// is stored.
void KeyboardShortcutsWindowController::importShortcutsFromURLs(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    stopRenamingCustomShortcut(true);
    undo_.beginUndoGrouping();
    registerRestoreUndo(ZDShortcutString("Import Shortcuts"));
    undo_.endUndoGrouping();
    importNext(paths, 0);
}

// Handles one file and continues from its callback, because a name conflict waits for the user's
// answer. Of three files, the first two are just stored and the third also becomes active.
void KeyboardShortcutsWindowController::importNext(std::vector<std::string> paths, std::size_t index) {
    if (index >= paths.size()) return;
    const std::string path = paths[index];
    const bool last = index + 1 == paths.size();
    std::weak_ptr<bool> alive = alive_;
    fnd::Error error;
    const bool started = readFromURL(path, last, &error, [this, alive, paths, index](bool) {
        if (alive.lock()) importNext(paths, index + 1);
    });
    // On failure readFromURL does not call its callback, so the next file is started here; on
    // success the callback does it.
    if (!started) {
        showFileAlert(ZDShortcutString("The shortcuts could not be imported."), path, error);
        importNext(paths, index + 1);
    }
}

bool KeyboardShortcutsWindowController::readFromURL(const std::string& path, bool updateActiveSet, fnd::Error* error,
                                                    std::function<void(bool)> done) {
    auto list = fnd::readPropertyListFile(path);
    if (!list.ok()) {
        if (error) *error = list.error();
        return false;
    }
    if (!list.value().isDictionary()) {
        if (error) *error = fnd::Error("DravelErrorDomain", 1, ZDShortcutString("The file holds no set of shortcuts."));
        return false;
    }
    const fnd::Value set = withoutLocalizedName(list.value());
    const std::string name = trimmed(fileBaseName(path));
    if (name.empty()) {
        if (error) *error = fnd::Error("DravelErrorDomain", 2, ZDShortcutString("A set of shortcuts needs a name."));
        return false;
    }
    if (!customSets().count(name)) {
        storeImportedSet(name, set, updateActiveSet);
        if (done) done(true);
        return true;
    }
    auto alert = std::make_shared<std::unique_ptr<kit::Alert>>(std::make_unique<kit::Alert>());
    (*alert)->setMessageText(ZDShortcutString("Keyboard Shortcuts name conflict"));
    (*alert)->setInformativeText(withName(
        "Another set of shortcuts named '%@' already exists. Do you want to replace it with the one you are importing?",
        name));
    (*alert)->addButtonWithTitle(ZDShortcutString("Replace"));
    // Escape stops the import.
    (*alert)->setEscapeButtonResponse((*alert)->addButtonWithTitle(ZDShortcutString("Stop")));
    (*alert)->addButtonWithTitle(ZDShortcutString("Keep Both"));
    std::weak_ptr<bool> alive = alive_;
    (*alert)->beginSheetModalForWindow(window(), [this, alive, alert, name, set, updateActiveSet,
                                                  done](kit::ModalResponse r) {
        if (!alive.lock()) return;
        bool imported = false;
        if (r == kit::AlertFirstButtonReturn) {
            storeImportedSet(name, set, updateActiveSet);
            imported = true;
        } else if (r == kit::AlertThirdButtonReturn) {
            std::string candidate = name + " 1";
            const fnd::Dictionary sets = customSets();
            for (long n = 2; sets.count(candidate) || builtinSets_.count(candidate); ++n)
                candidate.append(1, ' ').append(std::to_string(n));
            storeImportedSet(candidate, set, updateActiveSet);
            imported = true;
        }
        kit::performLater([alive, done, imported] {
            if (alive.lock() && done) done(imported);
        });
    });
    return true;
}

void KeyboardShortcutsWindowController::storeImportedSet(const std::string& name, const fnd::Value& set,
                                                         bool updateActiveSet) {
    fnd::Dictionary sets = customSets();
    sets[name] = set;
    storeCustomSets(sets);
    if (updateActiveSet) {
        setActiveSetName(name);
        undo_.disableUndoRegistration();
        applyActiveSet();
        undo_.enableUndoRegistration();
    }
    fillSetChooser();
}

bool KeyboardShortcutsWindowController::writeToURL(const std::string& path, fnd::Error* error) const {
    fnd::Value set = activeSet();
    // A built-in set is written with its localized name, a custom one without.
    if (!builtinSets_.count(activeSetName())) set = withoutLocalizedName(set);
    fnd::Status s = fnd::writePropertyListFile(set, path, fnd::PropertyListFormat::XML);
    if (!s.ok()) {
        if (error) *error = s.error();
        return false;
    }
    return true;
}

void KeyboardShortcutsWindowController::exportShortcuts() {
    // Commits a rename first, so the suggested file name and the exported set use the new name.
    stopRenamingCustomShortcut(true);
    auto panel = kit::SavePanel::savePanel();
    panel->setAllowedFileTypes({SetFileExtension});
    panel->setNameFieldStringValue(activeSetName() + "." + SetFileExtension);
    std::weak_ptr<bool> alive = alive_;
    panel->beginSheetModalForWindow(window(), [this, alive, panel](kit::ModalResponse r) {
        if (!alive.lock() || r != kit::ModalResponseOK) return;
        std::string path = panel->URL();
        // The extension is added, not exchanged: a name ending in ".txt" keeps that and gets the
        // set extension behind it.
        if (fs::path(path).extension() != std::string(".") + SetFileExtension) path += std::string(".") + SetFileExtension;
        kit::performLater([this, alive, path] {
            if (!alive.lock()) return;
            fnd::Error error;
            if (writeToURL(path, &error)) kit::Workspace::shared().activateFileViewerSelectingURLs({path});
            else showFileAlert(ZDShortcutString("The shortcuts could not be exported."), path, error);
        });
    });
}

void KeyboardShortcutsWindowController::showFileAlert(const std::string& message, const std::string& path,
                                                      const fnd::Error& error) {
    // The empty handler's purpose is its capture, which keeps the alert alive until it is
    // dismissed. The text shows the file's name without its folders.
    auto alert = std::make_shared<std::unique_ptr<kit::Alert>>(std::make_unique<kit::Alert>());
    (*alert)->setMessageText(message);
    (*alert)->setInformativeText(fs::path(path).filename().string() + ": " + error.message());
    (*alert)->addButtonWithTitle(ZDShortcutString("OK"));
    (*alert)->beginSheetModalForWindow(window(), [alert](kit::ModalResponse) {});
}
