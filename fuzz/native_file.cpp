// Opening a native document stored as one file, whatever its form (XML or
// binary property list, gzip-compressed, zipped single file): the bytes are
// written to a scratch file and opened into a portfolio the way a document
// opens; the in-memory reader is fed the same bytes.
#include <cstddef>
#include <cstdint>

#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDPortfolio.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)readNativeDocumentData(bytes, "fuzz.dravel");
    const auto path = zdfuzz::scratchFolder() / "input.dravel";
    zdfuzz::writeFile(path, bytes);
    ZDPortfolio portfolio;
    (void)readPortfolio(portfolio, path.string());
    return 0;
}
