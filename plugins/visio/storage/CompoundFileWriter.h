#pragma once
// Builds a compound file in memory (storages, streams, their times and class
// identifiers) and writes it out: small streams go to the mini stream, the
// FAT and DIFAT are sized to fit, siblings form a tree in the name order.

#include <cstdint>
#include <string>
#include <vector>

#include "CompoundFile.h"

namespace cfb {

class CompoundFileWriter {
public:
    // An empty file: only the root storage, "Root Entry" (entry 0).
    explicit CompoundFileWriter(int sectorShift = 9);

    // A new storage or stream under `storage`; StatusExists for a name the
    // storage has, StatusInvalidArgument for an empty name or one of 32
    // characters or more, or a parent that is not a storage.
    int createChildStorage(std::uint32_t storage, std::u32string_view name, std::uint32_t& out);
    int createChildStream(std::uint32_t storage, std::u32string_view name, std::uint32_t& out);
    // Appends bytes to a stream.
    int writeStream(std::uint32_t stream, const void* bytes, std::size_t count);
    int setTimes(std::uint32_t entry, std::int64_t created, std::int64_t modified);
    int setClassID(std::uint32_t entry, const std::uint8_t classID[16]);

    // Writes the whole file; StatusIOError when it cannot be created or written.
    int write(const std::string& path) const;

private:
    int create(std::uint32_t storage, std::u32string_view name, int type, std::uint32_t& out);

    std::uint32_t sectorShift_;
    std::vector<DirectoryEntry> entries_;
    std::vector<std::string> data_;
};

}  // namespace cfb
