#pragma once
// Internal: walks a view's subviews while calling out of kit (a hook per
// subview: viewDidMoveToWindow, setFrame, viewWillDraw, resetCursorRects,
// performKeyEquivalent ...), as forEachWhileHooksRun does for any list.

#include "kit/ListWalk.h"
#include "kit/View.h"

namespace kit {

// Calls f(View*) for each subview of v; stops early when f returns true and
// answers whether it did.
template <class F>
bool forEachSubviewWhileHooksRun(View* v, F&& f) {
    return forEachWhileHooksRun(v->subviews(), std::forward<F>(f));
}

}  // namespace kit
