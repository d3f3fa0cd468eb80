// Old-style (text) property lists and string tables: reading never
// crashes, and what reads writes back into text that reads again. The
// detecting reader is fed the same bytes, so its sniffing (UTF-16 byte order
// marks, "<" followed by hex) is covered too.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)fnd::readPropertyList(bytes);
    auto value = fnd::readOpenStepPropertyList(bytes);
    if (!value.ok()) return 0;
    auto written = fnd::writeOpenStepPropertyList(value.value());
    if (written.ok())
        zdfuzz::check(fnd::readOpenStepPropertyList(written.value()).ok(), "written text list reads back");
    return 0;
}
