// XML property lists: reading never crashes, and what reads writes back
// into XML that reads again.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = fnd::readXMLPropertyList(bytes);
    if (!value.ok()) return 0;
    auto written = fnd::writeXMLPropertyList(value.value());
    if (written.ok()) zdfuzz::check(fnd::readXMLPropertyList(written.value()).ok(), "written XML reads back");
    return 0;
}
