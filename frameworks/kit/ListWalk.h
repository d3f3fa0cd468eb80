#pragma once
// Internal: walks a list kit owns while calling out of kit.
//
// A hook called per element (a subview's setFrame, a window controller's
// showWindow, an arranged view's layout ...) may add, remove or replace
// elements of the list being walked. The walk takes the list as it stands
// and skips an element that has left it meanwhile (it may be freed);
// elements added meanwhile wait for the next walk.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace kit {

// Calls f(T*) for each element of list, a vector of T* or of smart pointers
// to T; stops early when f returns true and answers whether it did.
template <class List, class F>
bool forEachWhileHooksRun(const List& list, F&& f) {
    using T = std::remove_reference_t<decltype(*std::to_address(*list.begin()))>;
    if (list.empty()) return false;
    std::vector<T*> snapshot;
    snapshot.reserve(list.size());
    for (const auto& p : list) snapshot.push_back(std::to_address(p));
    for (std::size_t i = 0; i < snapshot.size(); ++i) {
        T* s = snapshot[i];
        // Unchanged lists (the common case) answer by position.
        const bool live = (i < list.size() && std::to_address(list[i]) == s) ||
                          std::any_of(list.begin(), list.end(), [s](const auto& p) { return std::to_address(p) == s; });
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
