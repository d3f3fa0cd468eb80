#pragma once
// ZDAbstractWindowController: the base of the document window controller, a
// toolbar window controller (the window's toolbar comes from a configuration).
// It names the window's canvas view (none here), the hooks run around undo
// and redo, and the base against which relative links are resolved.

#include <string>

#include "ZorvAppKit/ZAToolbarWindowController.h"

namespace fnd {
class UndoManager;
}
class GraphicView;

class ZDAbstractWindowController : public ZAToolbarWindowController {
public:
    ZDAbstractWindowController() = default;
    ~ZDAbstractWindowController() override = default;

    // The canvas view of the window; none here.
    virtual GraphicView* dravelView() const { return nullptr; }
    virtual void beginUndoOrRedo() {}
    virtual void endUndoOrRedo() {}
    // Subclasses answer their document's undo manager. The base has none:
    // asking it records a backtrace ("I do not have an undo manager") and answers null.
    virtual fnd::UndoManager* undoManager() const;
    // The document's file, against which relative links resolve.
    virtual std::string linkBaseURL() const;
};
