#pragma once
// A reader of compound files (the "structured storage" container of binary
// Visio drawings, [MS-CFB]): a small file system of storages and streams
// inside one file. Opening reads the header, the FAT, the mini FAT and the
// directory; stream bytes are read on demand, a sector at a time through one
// shared sector buffer. Every count read from the file is checked against the
// file's size before anything is allocated, chains and tree walks are
// bounded and iterative, so memory and time follow the file's size.
//
// Every operation answers a status (CFBStatus); 0 is success.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cfb {

enum CFBStatus : int {
    StatusOK = 0,
    StatusCannotOpen = 1,        // the file cannot be opened for reading
    StatusExists = 2,            // a child of that name exists; no sector number left
    StatusNotCompoundFile = 3,   // too short, wrong signature or byte order, impossible sector sizes
    StatusIOError = 4,           // a seek, read or write failed
    StatusNoMemory = 5,
    StatusInvalidArgument = 6,
    StatusCorruptFAT = 8,        // a table too large for the file, a chain that leaves it, loops or meets a marker
    StatusNotStorage = 9,
    StatusNotStream = 10,
    StatusNotFound = 11,
    StatusEndOfStream = 15,
    StatusCorruptDirectory = 16, // a link out of range, or a cycle
    StatusEmptyFile = 17,
};

inline constexpr std::uint32_t NoEntry = 0xFFFFFFFF;
inline constexpr std::uint32_t FreeSector = 0xFFFFFFFF;
inline constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t FATSector = 0xFFFFFFFD;
inline constexpr std::uint32_t DIFATSector = 0xFFFFFFFC;

enum EntryType : int { EntryUnused = 0, EntryStorage = 1, EntryStream = 2, EntryRoot = 5 };

struct DirectoryEntry {
    std::u32string name;
    int type = EntryUnused;
    int color = 1;
    std::uint32_t left = NoEntry, right = NoEntry, child = NoEntry;
    std::uint8_t classID[16] = {};
    std::uint32_t stateBits = 0;
    std::int64_t created = 0, modified = 0;  // seconds since 1970
    std::uint32_t start = EndOfChain;
    std::uint64_t size = 0;
};

// What a listing tells about a child.
struct StgInfo {
    std::u32string name;
    int type = 0;  // 0 storage or root, 1 stream
    std::uint32_t stateBits = 0;
    std::uint64_t size = 0;
    std::int64_t created = 0, modified = 0;
    int mode = 0;
    std::uint8_t classID[16] = {};
};

// FILETIME (100 ns since 1601) and seconds since 1970.
std::int64_t secondsFromFileTime(std::uint64_t fileTime);
std::uint64_t fileTimeFromSeconds(std::int64_t seconds);

// The name order of siblings: by length, then by upper-cased characters.
int compareNames(std::u32string_view a, std::u32string_view b);

std::u32string widen(std::string_view ascii);

class CompoundFile;
struct PropertyCache;

// A stream opened for reading.
class Stream {
public:
    int read(void* buffer, std::uint32_t& count);
    // whence 0 from the start, 1 from the position, 2 from the end.
    int seek(std::int64_t offset, int whence);
    std::uint64_t position() const { return position_; }
    std::uint64_t size() const { return size_; }
    std::uint64_t remaining() const { return position_ >= size_ ? 0 : size_ - position_; }
    // Typed little-endian reads at the position.
    int readInt16(std::int16_t& v);
    int readUInt16(std::uint16_t& v);
    int readInt32(std::int32_t& v);
    int readUInt32(std::uint32_t& v);
    int readFloat32(float& v);
    int readFloat64(double& v);
    // Up to count UTF-16 units, stopping after a zero unit; count becomes the units stored.
    int readUtf16Units(std::uint32_t& count, std::u32string& units);
    // All the remaining bytes.
    int readAll(std::string& out);

private:
    friend class CompoundFile;
    CompoundFile* file_ = nullptr;
    std::uint32_t entry_ = 0;
    bool mini_ = false;
    std::uint64_t size_ = 0, position_ = 0;
    std::vector<std::uint32_t> chain_;
};

class CompoundFile {
public:
    ~CompoundFile();
    // Opens the file for reading (mode 0; writing is CompoundFileWriter's).
    static int openCompoundFile(const std::string& path, int mode, std::unique_ptr<CompoundFile>& out);

    std::uint32_t sectorSize() const { return sectorSize_; }
    std::uint16_t majorVersion() const { return majorVersion_; }
    // The root storage's entry number (0).
    std::uint32_t rootStorage() const { return 0; }
    const DirectoryEntry* entry(std::uint32_t number) const;

    int openChildStorage(std::uint32_t storage, std::u32string_view name, std::uint32_t& out) const;
    int openChildStream(std::uint32_t storage, std::u32string_view name, std::unique_ptr<Stream>& out);
    // The children of a storage in pre-order of its sibling tree.
    int getChildrenInfo(std::uint32_t storage, std::vector<StgInfo>& out) const;
    int getStorageInfo(std::uint32_t storage, StgInfo& out) const;
    // The property sets read so far (PropertySet.h), made on first use.
    PropertyCache& propertyCache();

private:
    friend class Stream;
    CompoundFile() = default;
    int readSector(std::uint32_t sector);
    int loadTable(const std::vector<std::uint32_t>& sectors, std::vector<std::uint32_t>& table);
    int chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t knownLength, bool lengthKnown,
              std::vector<std::uint32_t>& out) const;
    int readDirectory(const std::vector<std::uint32_t>& sectors);
    int findChild(std::uint32_t storage, std::u32string_view name, std::uint32_t& out) const;
    int readMini(std::uint32_t miniSector, std::uint8_t* into);
    StgInfo infoFor(std::uint32_t entry) const;

    std::FILE* file_ = nullptr;
    std::uint64_t fileSize_ = 0;
    std::uint16_t majorVersion_ = 3;
    std::uint32_t sectorSize_ = 512, miniSectorSize_ = 64, miniCutoff_ = 4096;
    std::vector<std::uint32_t> fat_, miniFat_;
    std::vector<DirectoryEntry> directory_;
    std::vector<std::uint8_t> buffer_;
    std::uint32_t bufferSector_ = NoEntry;
    std::vector<std::uint32_t> rootChain_;  // the mini stream's sectors
    std::unique_ptr<PropertyCache> propertyCache_;
};

}  // namespace cfb
