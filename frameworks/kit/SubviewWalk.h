#pragma once
// Internal: walks a view's subviews while calling out of kit.
//
// A hook called per subview (viewDidMoveToWindow, setFrame, viewWillDraw,
// resetCursorRects, performKeyEquivalent ...) may add, remove or replace
// subviews of the view being walked. The walk takes the list as it stands
// and skips a subview that has left the view meanwhile (it may be freed);
// subviews added meanwhile wait for the next walk.

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

#include "kit/View.h"

namespace kit {

// Calls f(View*) for each subview of v; stops early when f returns true and
// answers whether it did.
template <class F>
bool forEachSubviewWhileHooksRun(View* v, F&& f) {
    const auto& subs = v->subviews();
    if (subs.empty()) return false;
    std::vector<View*> snapshot;
    snapshot.reserve(subs.size());
    for (const auto& s : subs) snapshot.push_back(s.get());
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        View* s = snapshot[i];
        // Unchanged lists (the common case) answer by position.
        const bool live = (i < subs.size() && subs[i].get() == s) ||
                          std::any_of(subs.begin(), subs.end(), [s](const auto& p) { return p.get() == s; });
        if (!live) continue;
        if constexpr (std::is_same_v<decltype(f(s)), bool>) {
            if (f(s)) return true;
        } else {
            f(s);
        }
    }
    return false;
}

}  // namespace kit
