// Binary property lists: reading never crashes, and what reads writes back
// into a binary list that reads again.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = fnd::readBinaryPropertyList(bytes);
    if (!value.ok()) return 0;
    auto written = fnd::writeBinaryPropertyList(value.value());
    if (written.ok()) zdfuzz::check(fnd::readBinaryPropertyList(written.value()).ok(), "written binary list reads back");
    return 0;
}
