#pragma once
// Scratch files: one temporary folder per process, under $TMPDIR (or /tmp),
// made on first use and removed with its contents when the process exits.

#include <string>
#include <string_view>

#include "foundation/Result.h"

namespace fnd {

// The process's scratch folder, made on first use.
Result<std::string> scratchFolder();

// A new, unique path in the scratch folder made from base and extension
// ("Export.pdf", then "Export-2.pdf", ...). The file is created empty so that
// no other caller receives the same name; the caller writes or replaces it.
// base must be a plain file name: any '/' in it is replaced by '-'.
Result<std::string> scratchFileName(std::string_view base, std::string_view extension = {});

}  // namespace fnd
