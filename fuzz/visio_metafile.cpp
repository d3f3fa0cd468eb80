// The Visio helper's metafile mode: whatever bytes it is handed as an EMF or
// WMF picture, the conversion never crashes or runs away, and what it
// answers as a success is a PDF. (libemf2svg, libwmf and librsvg themselves
// are not instrumented.)
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzSupport.h"
#include "helper/MetafileConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string output =
        (std::filesystem::temp_directory_path() / ("zd-fuzz-metafile-" + std::to_string(::getpid()) + ".pdf")).string();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string reason;
    const bool converted = convertMetafile(bytes, output, reason);
    if (converted) {
        std::ifstream in(output, std::ios::binary);
        const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        zdfuzz::check(pdf.compare(0, 5, "%PDF-") == 0, "a converted metafile is a PDF");
    } else {
        zdfuzz::check(!reason.empty(), "a refused metafile says why");
    }
    std::error_code ec;
    std::filesystem::remove(output, ec);
    return 0;
}
