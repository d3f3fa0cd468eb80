#pragma once
// A strict JSON reader for the library service's answers: objects become
// dictionaries, arrays arrays, strings, numbers, booleans; null becomes the
// null value. Malformed text (or nesting deeper than 64) is an error.

#include <string_view>

#include "foundation/Result.h"
#include "foundation/Value.h"

namespace zl {
fnd::Result<fnd::Value> parseJSON(std::string_view text);
}
