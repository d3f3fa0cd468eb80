#pragma once
// Whether an undo manager still exists: for views that keep the address of
// the manager their edits went to, whose owner may be gone before them.

namespace fnd {

class UndoManager;

bool undoManagerIsAlive(const UndoManager* manager);

}  // namespace fnd
