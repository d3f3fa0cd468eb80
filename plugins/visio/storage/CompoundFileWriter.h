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
    // Writes bytes at the stream's position and moves it past them; a
    // position beyond the end first extends the stream with zero bytes.
    int writeStream(std::uint32_t stream, const void* bytes, std::size_t count);
    // Moves a stream's write position (whence 0 from the start, 1 from the
    // position, 2 from the end); StatusInvalidArgument before the start.
    int seekStream(std::uint32_t stream, std::int64_t offset, int whence);
    std::uint64_t streamPosition(std::uint32_t stream) const;
    // Cuts the stream or extends it with zero bytes; the position stays.
    int setStreamSize(std::uint32_t stream, std::uint64_t size);
    int setTimes(std::uint32_t entry, std::int64_t created, std::int64_t modified);
    int setClassID(std::uint32_t entry, const std::uint8_t classID[16]);

    // Writes the whole file; StatusIOError when it cannot be created or written.
    int write(const std::string& path) const;

    // The file the writer goes to when closed: created or truncated now,
    // with an empty header (StatusIOError when it cannot be). StatusExists
    // when a file is attached already.
    int attachOutputFile(const std::string& path);
    // Writes the attached file (nothing without one) and detaches it.
    int closeCompoundFile();

private:
    int create(std::uint32_t storage, std::u32string_view name, int type, std::uint32_t& out);

    std::uint32_t sectorShift_;
    std::vector<DirectoryEntry> entries_;
    std::vector<std::string> data_;
    std::vector<std::uint64_t> positions_;
    std::string outputPath_;
};

}  // namespace cfb
