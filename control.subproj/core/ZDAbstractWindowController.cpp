/*
 * Gives base answers only: a null undo manager, with a backtrace recorded, and an empty link base
 * while there is no document.
 */
#include "control.subproj/core/ZDAbstractWindowController.h"

#include "ZorvBase/ZBAssertions.h"
#include "kit/Document.h"

fnd::UndoManager* ZDAbstractWindowController::undoManager() const {
    ZBRecordBacktrace("I do not have an undo manager", 2);
    return nullptr;
}

std::string ZDAbstractWindowController::linkBaseURL() const { return document() ? document()->fileURL() : std::string(); }
