#pragma once
// Small helpers of the maker's foundation: scratch file names and XML date
// strings, over the foundation layer.

#include <string>
#include <string_view>

#include "foundation/Result.h"
#include "foundation/Value.h"

// A new unique file in the process's scratch folder (see fnd::scratchFileName).
fnd::Result<std::string> ZFScratchFileName(std::string_view base, std::string_view extension = {});

// "2026-12-21T19:34:58Z" and back; false for anything else.
std::string ZFXMLDateString(fnd::Date date);
bool ZFDateFromXMLString(std::string_view s, fnd::Date& out);
