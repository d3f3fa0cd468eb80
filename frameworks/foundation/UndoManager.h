#pragma once
// fnd::UndoManager: the undo and redo stacks of one document.
//
// Actions are closures registered with a target (an identity used only to
// remove them). Actions are collected in groups; undo() runs the actions of
// the last group in reverse order of registration, and whatever they register
// meanwhile becomes one group on the redo stack (and the other way round for
// redo()). A new registration outside undo/redo clears the redo stack.
//
// Grouping by event (on by default): the first registration (or
// beginUndoGrouping) while no group is open opens a top-level group
// automatically; the run loop closes it at the end of the turn
// (endAutomaticGroupIfOpen) when the turn runs in one of the undo manager's
// run-loop modes (DefaultRunLoopMode unless set), so a tracking loop, whose
// turns run in EventTrackingRunLoopMode, keeps one group for the whole drag. Explicit groups nest inside it, so right after
// the automatic group opened the grouping level is 1. Without grouping by
// event a registration outside any group is refused (and logged).
//
// A nested group that closes becomes one step of its parent; a group that
// closes with nothing in it is discarded. Groups beyond levelsOfUndo (0 means
// no limit) fall off the bottom of the stack.
//
// Action names: setActionName names the open top-level group, or, when no
// group is open, the group on top of the undo stack. Setting a name when
// nothing has been registered in the open group does nothing. The redo group
// made by undoing a group takes that group's name, and vice versa.
//
// Notifications are posted on the notification centre (the default centre
// unless set) with the undo manager as object:
//   UndoManagerCheckpointNotification        on each begin/end of a group and before undo/redo
//   UndoManagerDidOpenUndoGroupNotification  after a group opened (groupingLevel already counts it)
//   UndoManagerWillCloseUndoGroupNotification before a group closes (it still counts; actions
//                                            registered by observers go into it)
//   UndoManagerDidCloseUndoGroupNotification after a group closed
//   UndoManagerWill/DidUndoChangeNotification, UndoManagerWill/DidRedoChangeNotification
// The groups that undo() and redo() open internally to collect the inverse
// actions post no open/close notifications.
//
// Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

class NotificationCenter;
class RunLoop;

inline constexpr const char* UndoManagerCheckpointNotification = "UndoManagerCheckpointNotification";
inline constexpr const char* UndoManagerDidOpenUndoGroupNotification = "UndoManagerDidOpenUndoGroupNotification";
inline constexpr const char* UndoManagerWillCloseUndoGroupNotification = "UndoManagerWillCloseUndoGroupNotification";
inline constexpr const char* UndoManagerDidCloseUndoGroupNotification = "UndoManagerDidCloseUndoGroupNotification";
inline constexpr const char* UndoManagerWillUndoChangeNotification = "UndoManagerWillUndoChangeNotification";
inline constexpr const char* UndoManagerDidUndoChangeNotification = "UndoManagerDidUndoChangeNotification";
inline constexpr const char* UndoManagerWillRedoChangeNotification = "UndoManagerWillRedoChangeNotification";
inline constexpr const char* UndoManagerDidRedoChangeNotification = "UndoManagerDidRedoChangeNotification";

class UndoManager {
public:
    using Action = std::function<void()>;

    // runLoop closes the automatic group at the end of each of its turns (the
    // main run loop when null). center receives the notifications (the
    // default centre when null).
    explicit UndoManager(RunLoop* runLoop = nullptr, NotificationCenter* center = nullptr);
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // ---- grouping
    bool groupsByEvent() const;
    void setGroupsByEvent(bool on);
    // Number of open groups (the automatic group included).
    int groupingLevel() const;
    void beginUndoGrouping();
    // Closes the innermost open group. Unbalanced calls are logged and ignored.
    void endUndoGrouping();
    // Closes the automatic top-level group when it is the only open group.
    // The run loop calls this at the end of each turn; the desktop layer may
    // call it at the end of an event it dispatches outside a turn.
    void endAutomaticGroupIfOpen();
    // Modes whose turn ends close the automatic group.
    const std::vector<std::string>& runLoopModes() const;
    void setRunLoopModes(std::vector<std::string> modes);

    // ---- registration
    // Registers action in the open group (opening the automatic group when
    // grouping by event). Ignored while registration is disabled.
    void registerUndo(const void* target, Action action);
    // Registers an action that restores a view setting (rulers, sidebars):
    // undoable like any other, but a group made only of such actions does
    // not change the document (see undoGroupChangesDocument).
    void registerViewStateUndo(const void* target, Action action);
    // Registers action as the first step of the outermost open group, so it
    // runs last when that group is undone (a view-setting step when viewState).
    // Ignored with no group open, while registration is disabled, or while
    // undoing or redoing.
    void registerUndoFirstInGroup(const void* target, Action action, bool viewState = false);
    // Whether any open group holds a step.
    bool openGroupHasContent() const;
    void disableUndoRegistration();
    void enableUndoRegistration();  // unbalanced calls are logged and ignored
    bool isUndoRegistrationEnabled() const;

    // ---- names and titles
    void setActionName(std::string_view name);
    std::string undoActionName() const;  // name of the group undo() would undo ("" when none)
    std::string redoActionName() const;
    // "Undo X" / "Redo X", or "Undo" / "Redo" when the action has no name.
    std::string undoMenuItemTitle() const;
    std::string redoMenuItemTitle() const;
    static std::string undoMenuTitleForUndoActionName(std::string_view name);
    static std::string redoMenuTitleForUndoActionName(std::string_view name);

    // ---- undo and redo
    bool canUndo() const;  // something to undo (a non-empty open group counts)
    bool canRedo() const;
    // Closes the automatic group when it is open alone, then undoes the last
    // top-level group. With an explicit group still open it is logged and
    // does nothing.
    void undo();
    // Undoes the last group on the undo stack without closing any group; with
    // a group open it is logged and does nothing.
    void undoNestedGroup();
    void redo();
    bool isUndoing() const;
    bool isRedoing() const;
    // The centre its notifications go to.
    NotificationCenter& notificationCenter() const;

    // ---- removal and limits
    void removeAllActions();
    // Removes the target's actions from both stacks; groups left empty go.
    void removeAllActionsWithTarget(const void* target);
    int levelsOfUndo() const;
    void setLevelsOfUndo(int levels);  // 0: no limit
    // Number of groups on each stack (the open group not counted).
    // Whether the group on top of the undo (redo) stack holds an action that
    // changes the document, not only view settings. False for an empty stack.
    bool undoGroupChangesDocument() const;
    bool redoGroupChangesDocument() const;
    // Whether the group that the last undo() or redo() ran changed the document.
    bool lastUndoOrRedoChangedDocument() const;

    std::size_t undoStackDepth() const;
    std::size_t redoStackDepth() const;

    struct Impl;

private:
    void registerStep(const void* target, Action action, bool viewState);
    std::unique_ptr<Impl> d_;
};

}  // namespace fnd
