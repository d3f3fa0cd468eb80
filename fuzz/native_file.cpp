// Opening a native document stored as one file, whatever its form (XML or
// binary property list, gzip-compressed, zipped single file): the bytes are
// written to a scratch file and opened into a portfolio the way a document
// opens; the in-memory reader is fed the same bytes. The file is opened a
// second time parsed as it arrives, in small chunks (and, for some inputs,
// with its read ending short part way).
#include <cstddef>
#include <cstdint>

#include "foundation/PropertyListSupport.h"

#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDPortfolio.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)readNativeDocumentData(bytes, "fuzz.dravel");
    const auto path = zdfuzz::scratchFolder() / "input.dravel";
    zdfuzz::writeFile(path, bytes);
    {
        ZDPortfolio portfolio;
        (void)readPortfolio(portfolio, path.string());
    }
    const fnd::plist::FileReadSteps steps{1 + size % 61, 0, size % 3 == 0 ? size / 2 : SIZE_MAX};
    fnd::plist::setFileReadStepsForTesting(&steps);
    {
        ZDPortfolio portfolio;
        (void)readPortfolio(portfolio, path.string());
    }
    fnd::plist::setFileReadStepsForTesting(nullptr);
    return 0;
}
