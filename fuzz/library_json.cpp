// The stencil library service's JSON reader: any text gives a value or an
// error, never a crash, and nesting is bounded.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "ZorvLibrary/ZLJSON.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = zl::parseJSON(text);
    if (!parsed) zdfuzz::check(!parsed.error().message().empty(), "a failure says why");
    return 0;
}
