#pragma once

// The size of handles the user prefers, the one reading of it for every
// view that draws handles and for the preference that sets it.

#include <algorithm>
#include <cstdint>

#include "foundation/UserDefaults.h"
#include "foundation/Value.h"

// The "ControlPointSize" segment: 0 small, 1 medium, 2 large. Unset (or not
// a number) it is the medium size, the size drawing properties start with;
// a number out of range is taken as the nearest size.
inline long preferredHandleSize() {
    const fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
    const fnd::Value v = defaults.objectForKey("ControlPointSize");
    if (!v.isNumber() && !v.isString()) return 1;
    return static_cast<long>(std::clamp<std::int64_t>(defaults.integerForKey("ControlPointSize"), 0, 2));
}
