#pragma once
// fnd::prefetch: asks memory for the first cache lines of an object a walk
// will reach soon, so that it is in the caches by then (a walk over objects
// built on other threads finds most of them out of this thread's caches).

#include <cstddef>

namespace fnd {

inline void prefetch(const void* object, std::size_t cacheLines) {
    if (!object) return;
    for (std::size_t line = 0; line < cacheLines; ++line)
        __builtin_prefetch(static_cast<const char*>(object) + 64 * line);
}

}  // namespace fnd
