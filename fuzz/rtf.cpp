// The RTF reader: reading never crashes, and what reads writes back into
// RTF that reads again.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "draw/RTF.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto text = draw::readRTF(bytes);
    if (!text.ok()) return 0;
    zdfuzz::check(draw::readRTF(draw::writeRTF(text.value())).ok(), "written RTF reads back");
    return 0;
}
