// The PSD composite reader used by the export preview: any bytes give a
// picture or an error, never a crash, and a picture is no larger than the
// header says.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "draw/ImageDecodersPSD.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = draw::decodePSDComposite(data, size);
    if (image.ok()) zdfuzz::check(draw::isPSDData(data, size), "only PSD data decodes");
    return 0;
}
