// Compound files: opening, listing every storage, reading every stream and
// every document property never crashes, leaks or runs away, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "storage/CompoundFile.h"
#include "storage/PropertySet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = zdfuzz::scratchFolder() / "input.cfb";
    // CompoundFile is opened by path, so the input has to be on disk before it can be parsed.
    zdfuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    std::unique_ptr<cfb::CompoundFile> file;
    if (cfb::CompoundFile::openCompoundFile(path.string(), 0, file) != cfb::StatusOK) return 0;
    // Every storage, breadth first, each entry once.
    std::vector<std::uint32_t> storages{file->rootStorage()};
    // Indexed by storage identifier, so a directory whose entries point back at each other cannot
    // queue the same child twice. Identifiers of 65536 and above are not followed.
    std::vector<char> seen(1u << 16, 0);
    // The loop goes by index because push_back below may reallocate the vector. The cap of 4096
    // bounds the work on a hostile directory.
    for (std::size_t i = 0; i < storages.size() && i < 4096; ++i) {
        std::vector<cfb::StgInfo> children;
        if (file->getChildrenInfo(storages[i], children) != cfb::StatusOK) continue;
        for (const auto& child : children) {
            if (child.type == 0) {
                std::uint32_t sub = 0;
                if (file->openChildStorage(storages[i], child.name, sub) == cfb::StatusOK && sub < seen.size() &&
                    !seen[sub]) {
                    seen[sub] = 1;
                    storages.push_back(sub);
                }
            } else {
                std::unique_ptr<cfb::Stream> stream;
                if (file->openChildStream(storages[i], child.name, stream) != cfb::StatusOK) continue;
                std::string bytes;
                stream->readAll(bytes);
                // The bound grows with the input: 512 bytes allow a stream of 512 * 64 + 4096 =
                // 36864 bytes. The constant leaves room when the input is tiny.
                zdfuzz::check(bytes.size() <= size * 64 + 4096, "a stream is never far larger than its file");
            }
        }
    }
    // The property sets: each identifier of each set, then the summary.
    for (int set = cfb::SummaryInformation; set <= cfb::UserDefinedProperties; ++set)
        for (std::uint32_t id = 0; id < 48; ++id) {
            // A fresh value for each identifier, so the size check cannot see bytes left from the
            // one before.
            cfb::PropertyValue value;
            if (cfb::readDocumentProperty(*file, set, id, value) == cfb::StatusOK)
                zdfuzz::check(value.bytes.size() <= size + 8, "a property is never larger than its file");
        }
    cfb::readSummaryProperties(*file);
    return 0;
}
