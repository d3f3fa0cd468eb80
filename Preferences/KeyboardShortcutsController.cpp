/*
 * Builds the tree of tool and menu shortcuts, applies the stored customisations to their two
 * contexts and writes changes back to the preferences. Shortcut edits come in as context notices,
 * which mark the archive as unsaved and tell the change observers. Writing waits for the next run
 * loop turn, or for application termination, so a burst of edits costs one write. During
 * construction the tree stays empty until the end, which keeps the notices caused by loading from
 * asking for saves.
 */
#include "Preferences/KeyboardShortcutsController.h"

#include "Preferences/KeyboardShortcutText.h"
#include "ZorvFoundation/ZFPreference.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "gadgets.subproj/ZDTool.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "kit/Application.h"
#include "kit/Menu.h"

namespace {
// Not owning at exit: the shared controller's shortcuts read other statics
// when destroyed, and static destruction has no order to rely on. It saves
// at application termination and lives for the rest of the process.
KeyboardShortcutsController*& sharedSlot() {
    static KeyboardShortcutsController* slot = nullptr;
    return slot;
}

// Walks the tree depth first, in display order. A node with a shortcut is treated as a leaf and
// its children aren't visited; an empty predicate accepts every shortcut. The pointers stay owned
// by the tree's nodes.
void collect(const KeyboardShortcutTree& nodes, const std::function<bool(const KeyboardShortcut&)>& predicate,
             std::vector<KeyboardShortcut*>& out) {
    for (const auto& n : nodes) {
        if (n.shortcut) {
            if (!predicate || predicate(*n.shortcut)) out.push_back(n.shortcut.get());
        } else {
            collect(n.children, predicate, out);
        }
    }
}
}  // namespace

// The main menu and the toolbar tools are read as they are at the first call, so both should be
// set up by then.
KeyboardShortcutsController& KeyboardShortcutsController::sharedController() {
    auto& slot = sharedSlot();
    if (!slot)
        slot = new KeyboardShortcutsController(ZFPreferenceWrapper::sharedPreferenceWrapper(),
                                               kit::Application::shared().mainMenu(),
                                               ZDToolManager::sharedToolManager().toolbarTools());
    return *slot;
}

bool KeyboardShortcutsController::hasSharedController() { return sharedSlot() != nullptr; }
// Clearing the slot lets the next sharedController() call build a fresh controller from the menu
// and tools of that moment.
void KeyboardShortcutsController::resetSharedController() {
    delete sharedSlot();
    sharedSlot() = nullptr;
}

KeyboardShortcutsController::KeyboardShortcutsController(ZFPreferenceWrapper& preferences, kit::Menu* mainMenu,
                                                         const std::vector<std::shared_ptr<ZDTool>>& tools) {
    auto old = preferences.preferenceForKey(OldArchiveKey, fnd::Value(fnd::Array{}));
    // A user with only the old form is read through the new key.
    archivePreference_ = preferences.preferenceForKey(ArchiveKey, old->objectValue());

    // The observers are set before any shortcut exists, so conflicts that appear while the groups
    // are built are reported here.
    menuContext_.setObserver(this);
    toolContext_.setObserver(this);
    // A change still waiting for its turn is written before the program ends.
    terminateToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kit::ApplicationWillTerminateNotification, nullptr, [this](const fnd::Notification&) {
            if (needsSave_) saveNow();
        });

    KeyboardShortcutTree tree;
    KeyboardShortcutNode toolsGroup{ZDShortcutString("TOOLS"), {}, nullptr};
    for (auto& s : ToolKeyboardShortcut::shortcutsForTools(tools, &toolContext_))
        toolsGroup.children.push_back({s->name(), {}, s});
    tree.push_back(std::move(toolsGroup));
    // The group is added even without a main menu. The finished tree is therefore not empty, which
    // contextShortcutStringDidChange relies on to tell loading from editing.
    KeyboardShortcutNode menusGroup{ZDShortcutString("MENUS"), {}, nullptr};
    if (mainMenu) menusGroup.children = MenuKeyboardShortcut::shortcutsForMenu(*mainMenu, &menuContext_);
    tree.push_back(std::move(menusGroup));

    menuContextHasConflict_ = menuContext_.contextHasConflict();
    toolContextHasConflict_ = toolContext_.contextHasConflict();
    conflictExists_ = menuContextHasConflict_ || toolContextHasConflict_;

    // Applied after both groups are built, because the contexts skip entries whose identifier they
    // don't know. A dictionary is the present form, with one part for each context; anything else
    // is read as the old flat array.
    const fnd::Value stored = archivePreference_->objectValue();
    if (stored.isDictionary()) setArchivedShortcutsDictionary(stored);
    else setFlattenedArchivedShortcuts(stored);
    setShortcuts(std::move(tree));
}

// Clearing the alive flag makes a save still queued return without touching the controller. The
// observers are detached before the tree is cleared, since shortcuts leaving their contexts would
// otherwise send notices to an object being destroyed.
KeyboardShortcutsController::~KeyboardShortcutsController() {
    *alive_ = false;
    menuContext_.setObserver(nullptr);
    toolContext_.setObserver(nullptr);
    tree_.clear();
}

void KeyboardShortcutsController::setShortcuts(KeyboardShortcutTree tree) {
    // From here on the tree is set, so later text changes ask for saves themselves.
    tree_ = std::move(tree);
    notifyChanged();
    setNeedsSave();
}

std::vector<KeyboardShortcut*> KeyboardShortcutsController::shortcutsMatchingPredicate(
    const std::function<bool(const KeyboardShortcut&)>& predicate) const {
    std::vector<KeyboardShortcut*> out;
    collect(tree_, predicate, out);
    return out;
}

fnd::Value KeyboardShortcutsController::archivedShortcutsDictionary() const {
    fnd::Dictionary d;
    d[MenuArchiveKey] = menuContext_.archiveDictionary();
    d[ToolsArchiveKey] = toolContext_.archiveDictionary();
    return fnd::Value(std::move(d));
}

// Each context resets its members before applying its part, so the result replaces the present
// customisations and isn't merged with them.
void KeyboardShortcutsController::setArchivedShortcutsDictionary(const fnd::Value& dictionary) {
    menuContext_.setArchiveDictionary(dictionary[MenuArchiveKey]);
    toolContext_.setArchiveDictionary(dictionary[ToolsArchiveKey]);
}

// The old array mixes menu and tool entries. Both contexts get all of it, and each skips the
// identifiers it doesn't hold.
void KeyboardShortcutsController::setFlattenedArchivedShortcuts(const fnd::Value& array) {
    menuContext_.setOldArchiveDictionaries(array);
    toolContext_.setOldArchiveDictionaries(array);
}

fnd::ObserverToken KeyboardShortcutsController::addChangeObserver(std::function<void()> observer) {
    const std::uint64_t id = observers_->next++;
    observers_->list.emplace_back(id, std::move(observer));
    // The token refers to the list weakly, so it may outlive the controller. Removal goes by id
    // because positions shift as other observers leave.
    std::weak_ptr<Observers> weak = observers_;
    return fnd::ObserverToken([weak, id] {
        if (auto o = weak.lock())
            std::erase_if(o->list, [id](const auto& e) { return e.first == id; });
    });
}

MenuKeyboardShortcut* KeyboardShortcutsController::menuShortcutWithIdentifier(const std::string& identifier) {
    // Gives null both for an unknown identifier and for a shortcut of another class.
    return dynamic_cast<MenuKeyboardShortcut*>(menuContext_.shortcutForArchiveIdentifier(identifier));
}

void KeyboardShortcutsController::contextConflictDidChange(KeyboardShortcutContext& context) {
    if (&context == &menuContext_) menuContextHasConflict_ = context.contextHasConflict();
    else toolContextHasConflict_ = context.contextHasConflict();
    conflictExists_ = menuContextHasConflict_ || toolContextHasConflict_;
    notifyChanged();
}

void KeyboardShortcutsController::contextShortcutStringDidChange(KeyboardShortcutContext&, KeyboardShortcut&) {
    // Before the tree is set (building, applying the stored customisations)
    // setShortcuts asks for the one save.
    if (tree_.empty()) return;
    // One edit can arrive here several times, for the key, the flags and a conflict flag.
    // Observers hear of each, while the saves fold into one.
    setNeedsSave();
    notifyChanged();
}

void KeyboardShortcutsController::setNeedsSave() {
    needsSave_ = true;
    std::weak_ptr<bool> alive = alive_;
    fnd::RunLoop::main().performOnNextTurn([this, alive] {
        auto a = alive.lock();
        // Several turns may be queued. The first one saves and clears needsSave_, and the rest
        // stop here. The alive flag is tested before needsSave_, because reading a member of a
        // destroyed controller would be undefined.
        if (!a || !*a || !needsSave_) return;
        saveNow();
    });
}

void KeyboardShortcutsController::saveNow() {
    // Cleared before writing, so a change made in response to the write can ask for another save.
    needsSave_ = false;
    archivePreference_->setObjectValue(archivedShortcutsDictionary());
}

void KeyboardShortcutsController::notifyChanged() {
    // Callbacks may add or remove observers, so the loop runs over a copy. An observer removed
    // during a round is still called in that round, and one added is first called in the next.
    const auto list = observers_->list;
    for (const auto& [id, fn] : list)
        if (fn) fn();
}
