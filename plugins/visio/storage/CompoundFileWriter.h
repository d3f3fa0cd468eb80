#pragma once
// Builds a compound file in memory (storages, streams, their times and class
// identifiers) and writes it out: small streams go to the mini stream, the
// FAT and DIFAT are sized to fit, siblings form a tree in the name order.

#include <cstdint>
#include <set>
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
    // A file whose sectors would reach largeFileOffset() is written in version
    // 4, with 4096-byte sectors.
    int write(const std::string& path) const;
    std::uint64_t largeFileOffset() const { return largeFileOffset_; }
    void setLargeFileOffset(std::uint64_t offset) { largeFileOffset_ = offset; }

    // Table helpers over a FAT or mini FAT held in memory.
    // The number of sectors of the chain from start; 0 for an empty chain,
    // and for a chain that loops or leaves the table.
    static std::uint32_t chainLength(const std::vector<std::uint32_t>& table, std::uint32_t start);
    // The lowest free entry of the table, or its size when none is free.
    static std::uint32_t freeListHead(const std::vector<std::uint32_t>& table);
    // Takes an entry out of its parent storage's child tree (binary-search-
    // tree deletion; the tree is not rebalanced). The entry stays unused in
    // place. StatusNotFound when it is not in the storage's tree.
    int unlinkEntry(std::uint32_t storage, std::uint32_t entry);

    // The file the writer goes to when closed: created or truncated now,
    // with an empty header (StatusIOError when it cannot be). StatusExists
    // when a file is attached already.
    int attachOutputFile(const std::string& path);
    // Writes the attached file (nothing without one) and detaches it.
    int closeCompoundFile();

private:
    int create(std::uint32_t storage, std::u32string_view name, int type, std::uint32_t& out);
    static constexpr int StatusTooLarge = -1;
    int writeWith(const std::string& path, std::uint32_t shift) const;

    std::uint32_t sectorShift_;
    std::vector<DirectoryEntry> entries_;
    std::vector<std::string> data_;
    std::vector<std::uint64_t> positions_;
    std::vector<bool> written_;
    std::set<std::uint32_t> timesGiven_;
    std::string outputPath_;
    std::uint64_t largeFileOffset_ = 0x7FFF0001;
};

}  // namespace cfb
