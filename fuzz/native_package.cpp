// Opening a native document stored as a package folder: the input is the
// package's data.plist (plain or gzip-compressed), in a scratch folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDPortfolio.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto package = zdfuzz::scratchFolder() / "input.dravel";
    std::filesystem::create_directories(package);
    zdfuzz::writeFile(package / PackagePropertyListName, bytes);
    ZDPortfolio portfolio;
    (void)readPortfolio(portfolio, package.string());
    return 0;
}
