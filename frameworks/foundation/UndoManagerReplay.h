#pragma once
// Posted by an undo manager (object: the manager) once the actions of an
// undo or redo have run, while isUndoing() or isRedoing() still say so:
// what gathered the changes of the replay tells them here, as part of it.

namespace fnd {

inline constexpr const char* UndoManagerWillEndReplayNotification = "UndoManagerWillEndReplayNotification";

}  // namespace fnd
