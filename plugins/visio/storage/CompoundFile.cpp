/*
 * Reads a compound file: openCompoundFile checks the header, loads the FAT, then the mini FAT, the
 * directory and the root's chain, the later steps resting on the tables loaded before them.
 * Storages and streams are entry numbers into directory_; findChild turns a name into such a
 * number, and openChildStream builds a Stream with its sector chain worked out. Stream::read maps
 * its position through that chain to readSector, or to readMini for small streams. All streams
 * share the file's handle and sector buffer, so they must not outlive the CompoundFile nor be read
 * from several threads at once.
 */
#include "CompoundFile.h"

#include "PropertySet.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace cfb {

namespace {

constexpr std::uint8_t Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::int64_t EpochDifference = 116444736000000000LL;  // 1601 to 1970 in 100 ns

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift: p[3] << 24 on a promoted int could run into the sign bit.
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t u64(const std::uint8_t* p) { return u32(p) | (static_cast<std::uint64_t>(u32(p + 4)) << 32); }

}  // namespace

// Zero stands for no time and comes out as 0, the same value as 1970 itself. Otherwise the
// distance to 1970 is divided by 10000000, the number of 100 ns steps in a second.
std::int64_t secondsFromFileTime(std::uint64_t fileTime) {
    if (fileTime == 0) return 0;
    const std::uint64_t epoch = static_cast<std::uint64_t>(EpochDifference);
    // In unsigned arithmetic, so no file time overflows; floor division rounds times before 1970 down.
    if (fileTime >= epoch) return static_cast<std::int64_t>((fileTime - epoch) / 10000000);
    // Adding 9999999 rounds the distance up, and so the negative result down: one step before 1970
    // gives (1 + 9999999) / 10000000 = 1, hence -1.
    const std::uint64_t before = epoch - fileTime;
    return -static_cast<std::int64_t>((before + 9999999) / 10000000);
}

// Only the low 32 bits of seconds count, so this inverts secondsFromFileTime for 0 to 4294967295.
// One second gives 116444736010000000.
std::uint64_t fileTimeFromSeconds(std::int64_t seconds) {
    const std::uint64_t low = static_cast<std::uint32_t>(seconds);
    return low * 10000000ULL + static_cast<std::uint64_t>(EpochDifference);
}

// Length decides first, so "Z" comes before "AA". Only ASCII letters are folded; other characters
// compare by value. CompoundFileWriter places entries with this same function, so a change here
// affects both how names are stored and how they are found.
int compareNames(std::u32string_view a, std::u32string_view b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto up = [](char32_t c) { return c < 128 ? static_cast<char32_t>(std::toupper(static_cast<int>(c))) : c; };
        const char32_t x = up(a[i]), y = up(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::u32string widen(std::string_view ascii) { return std::u32string(ascii.begin(), ascii.end()); }

PropertyCache& CompoundFile::propertyCache() {
    if (!propertyCache_) propertyCache_ = std::make_unique<PropertyCache>();
    return *propertyCache_;
}

CompoundFile::~CompoundFile() {
    // The property streams read through this file go first.
    propertyCache_.reset();
    if (file_) std::fclose(file_);
}

const DirectoryEntry* CompoundFile::entry(std::uint32_t number) const {
    return number < directory_.size() ? &directory_[number] : nullptr;
}

// Leaves the sector in buffer_, shared by all streams of the file. The header takes the place of
// one sector, hence the + 1: with 512-byte sectors, sector 0 starts at byte 512 and sector 3 at
// 2048.
int CompoundFile::readSector(std::uint32_t sector) {
    if (sector == bufferSector_) return StatusOK;
    const std::uint64_t offset = (static_cast<std::uint64_t>(sector) + 1) * sectorSize_;
    if (offset >= fileSize_) return StatusIOError;
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return StatusIOError;
    // Zeroed first, so a sector cut short by the end of the file is filled up with zeros and not
    // with the previous sector's bytes.
    std::fill(buffer_.begin(), buffer_.end(), 0);
    const std::size_t got = std::fread(buffer_.data(), 1, sectorSize_, file_);
    if (got == 0) return StatusIOError;
    // A short read at the end of the file counts as far as it goes.
    bufferSector_ = got == sectorSize_ ? sector : NoEntry;
    return StatusOK;
}

int CompoundFile::loadTable(const std::vector<std::uint32_t>& sectors, std::vector<std::uint32_t>& table) {
    const std::uint64_t perSector = sectorSize_ / 4;
    const std::uint64_t entries = sectors.size() * perSector;
    if (entries > 0x3FFFFFFF) return StatusCorruptFAT;
    table.clear();
    table.reserve(static_cast<std::size_t>(entries));
    for (std::uint32_t s : sectors) {
        if (int st = readSector(s)) return st;
        for (std::uint64_t i = 0; i < perSector; ++i) table.push_back(u32(buffer_.data() + 4 * i));
    }
    // Free entries behind the last used one are dropped.
    while (!table.empty() && table.back() == FreeSector) table.pop_back();
    return StatusOK;
}

// Lists the sectors of a chain in order. Without a known length it first walks the table to count
// them; with one it stops at that length even if the table goes on.
int CompoundFile::chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t knownLength,
                        bool lengthKnown, std::vector<std::uint32_t>& out) const {
    out.clear();
    const std::uint64_t count = table.size();
    if (!lengthKnown) {
        if (start >= count) return StatusCorruptFAT;
        std::uint64_t length = 0;
        // More steps than the table has entries can only mean a loop: with 0 and 1 pointing at
        // each other in a table of two, the third step makes length 3 and fails. Markers other
        // than the end are larger than any table and fail as s >= count.
        for (std::uint32_t s = start; s != EndOfChain; s = table[s]) {
            if (s >= count || ++length > count) return StatusCorruptFAT;
        }
        knownLength = length;
    }
    if (knownLength == 0) return StatusOK;
    // A chain never has more sectors than its table has entries.
    if (knownLength > count + 1) return StatusCorruptFAT;
    out.reserve(static_cast<std::size_t>(knownLength));
    std::uint32_t s = start;
    // The start goes in before any test against the table, and with a length of 1 the loop never
    // looks at it. openChildStream tests regular sectors against the file's size, and readMini
    // bounds mini sectors by rootChain_.
    out.push_back(s);
    // For a length of 3 and a chain 5, 6, end, this collects 5 and 6, and the resize below adds a
    // 0.
    while (out.size() < knownLength) {
        if (s == EndOfChain) break;
        if (s >= count) {
            out.clear();
            return StatusCorruptFAT;
        }
        s = table[s];
        if (s == EndOfChain) break;
        if (s == FreeSector || s == FATSector || s == DIFATSector || s >= count) {
            out.clear();
            return StatusCorruptFAT;
        }
        out.push_back(s);
    }
    // A chain that ends early keeps its length; the missing places read sector 0.
    out.resize(static_cast<std::size_t>(knownLength), 0);
    return StatusOK;
}

// Turns the directory's sectors into entries, then checks that what the root leads to is a tree.
// findChild and getChildrenInfo index directory_ by its links without a range test of their own,
// so the one here must cover each entry.
int CompoundFile::readDirectory(const std::vector<std::uint32_t>& sectors) {
    const std::uint32_t perSector = sectorSize_ / 128;
    const std::uint64_t total = static_cast<std::uint64_t>(sectors.size()) * perSector;
    directory_.assign(static_cast<std::size_t>(total), DirectoryEntry());
    std::uint64_t n = 0;
    for (std::uint32_t s : sectors) {
        if (int st = readSector(s)) return st;
        for (std::uint32_t k = 0; k < perSector; ++k, ++n) {
            const std::uint8_t* p = buffer_.data() + 128 * k;
            DirectoryEntry& e = directory_[static_cast<std::size_t>(n)];
            for (int i = 0; i < 32; ++i) {
                const char32_t c = u16(p + 2 * i);
                if (c == 0) break;
                e.name.push_back(c);
            }
            e.type = static_cast<std::int8_t>(p[66]);
            e.color = p[67];
            e.left = u32(p + 68);
            e.right = u32(p + 72);
            e.child = u32(p + 76);
            std::memcpy(e.classID, p + 80, 16);
            e.stateBits = u32(p + 96);
            e.created = secondsFromFileTime(u64(p + 100));
            e.modified = secondsFromFileTime(u64(p + 108));
            e.start = u32(p + 116);
            // Before version 4 only the low half of the size counts, whatever stands in the upper
            // half.
            e.size = majorVersion_ < 4 ? u32(p + 120) : u64(p + 120);
            for (std::uint32_t link : {e.left, e.right, e.child})
                if (link != NoEntry && link >= total) return StatusCorruptDirectory;
        }
    }
    if (directory_.empty()) return StatusCorruptDirectory;
    // Walk the tree from the root without recursion: an entry met twice is a cycle.
    std::vector<char> seen(directory_.size(), 0);
    std::vector<std::uint32_t> work{0};
    while (!work.empty()) {
        const std::uint32_t at = work.back();
        work.pop_back();
        if (seen[at]) return StatusCorruptDirectory;
        seen[at] = 1;
        const DirectoryEntry& e = directory_[at];
        // An unused entry ends its branch here. findChild and getChildrenInfo do not stop at one,
        // so they need their own step bounds.
        if (e.type == EntryUnused) continue;
        for (std::uint32_t link : {e.right, e.left, e.child})
            if (link != NoEntry) work.push_back(link);
    }
    return StatusOK;
}

// cf owns the open file, so each early return closes it through the destructor, and out is set
// only once everything has been read.
int CompoundFile::openCompoundFile(const std::string& path, int mode, std::unique_ptr<CompoundFile>& out) {
    if (path.empty()) return StatusInvalidArgument;
    if (mode != 0) return StatusInvalidArgument;  // this reader reads; the writer writes
    std::unique_ptr<CompoundFile> cf(new CompoundFile());
    cf->file_ = std::fopen(path.c_str(), "rb");
    if (!cf->file_) return StatusCannotOpen;
    if (fseeko(cf->file_, 0, SEEK_END) != 0) return StatusIOError;
    const off_t end = ftello(cf->file_);
    if (end < 0) return StatusIOError;
    cf->fileSize_ = static_cast<std::uint64_t>(end);
    if (cf->fileSize_ == 0) return StatusEmptyFile;
    std::uint8_t header[512] = {};
    if (fseeko(cf->file_, 0, SEEK_SET) != 0) return StatusIOError;
    const std::size_t got = std::fread(header, 1, sizeof header, cf->file_);
    if (got < 76 || std::memcmp(header, Signature, 8) != 0 || u16(header + 28) < 0xFFFE) return StatusNotCompoundFile;
    cf->majorVersion_ = u16(header + 26);
    const std::uint16_t shift = u16(header + 30), miniShift = u16(header + 32);
    // A sector must hold whole directory entries; a mini sector is smaller than a sector.
    if (shift < 7 || shift > 16 || miniShift >= shift) return StatusNotCompoundFile;
    cf->sectorSize_ = 1u << shift;
    cf->miniSectorSize_ = 1u << miniShift;
    const std::uint32_t fatCount = u32(header + 44), firstDirectory = u32(header + 48);
    cf->miniCutoff_ = u32(header + 56);
    const std::uint32_t firstMiniFat = u32(header + 60), miniFatCount = u32(header + 64);
    std::uint32_t nextDifat = u32(header + 68);
    cf->buffer_.assign(cf->sectorSize_, 0);

    // Each table sector must lie in the file.
    const std::uint64_t sectorsInFile = cf->fileSize_ / cf->sectorSize_;
    if (fatCount > sectorsInFile || miniFatCount > sectorsInFile) return StatusCorruptFAT;
    std::vector<std::uint32_t> fatSectors;
    fatSectors.reserve(fatCount);
    // The header has room for (512 - 76) / 4 = 109 FAT sector numbers. A file shorter than 512
    // bytes must still contain the ones it counts.
    if (got < 76 + 4 * std::min<std::uint32_t>(fatCount, 109) && fatCount > 0) return StatusNotCompoundFile;
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(fatCount, 109); ++i) fatSectors.push_back(u32(header + 76 + 4 * i));
    const std::uint32_t perDifat = cf->sectorSize_ / 4 - 1;
    // Further FAT sectors are listed in DIFAT sectors, whose last slot names the next one. With
    // 512-byte sectors and a count of 300, the header gives 109, the first DIFAT sector 127 and
    // the second the remaining 64.
    for (std::uint64_t hops = 0; fatSectors.size() < fatCount; ++hops) {
        if (hops > sectorsInFile) return StatusCorruptFAT;  // a DIFAT chain that loops
        if (int st = cf->readSector(nextDifat)) return st;
        for (std::uint32_t i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(cf->buffer_.data() + 4 * i));
        nextDifat = u32(cf->buffer_.data() + 4 * perDifat);
    }
    // The FAT has to come first: the chains of the mini FAT, the directory and the mini stream are
    // all followed through it.
    if (int st = cf->loadTable(fatSectors, cf->fat_)) return st;
    if (miniFatCount > 0) {
        std::vector<std::uint32_t> miniSectors;
        if (int st = cf->chain(cf->fat_, firstMiniFat, miniFatCount, true, miniSectors)) return st;
        if (int st = cf->loadTable(miniSectors, cf->miniFat_)) return st;
    }
    // The directory's length is its chain's.
    std::vector<std::uint32_t> directorySectors;
    if (int st = cf->chain(cf->fat_, firstDirectory, 0, false, directorySectors)) return st;
    if (int st = cf->readDirectory(directorySectors)) return st;
    const DirectoryEntry& root = cf->directory_[0];
    if (root.type != EntryStorage && root.type != EntryRoot) return StatusNotStorage;
    // The root's own stream holds the mini sectors. When entry 0 is a plain storage or has size 0,
    // rootChain_ stays empty and readMini answers StatusEndOfStream.
    if (root.type == EntryRoot && root.size > 0) {
        const std::uint64_t length = (root.size + cf->sectorSize_ - 1) / cf->sectorSize_;
        if (int st = cf->chain(cf->fat_, root.start, length, true, cf->rootChain_)) return st;
        // A sector must start before the end of the file but may be cut short by it: in 1536 bytes
        // with 512-byte sectors, sector 1 starts at 1024 and passes, sector 2 at 1536 fails.
        for (std::uint32_t sector : cf->rootChain_)
            if ((static_cast<std::uint64_t>(sector) + 1) * cf->sectorSize_ >= cf->fileSize_) return StatusCorruptFAT;
    }
    out = std::move(cf);
    return StatusOK;
}

// Searches the storage's sibling tree, going left or right by compareNames, so a name is found
// only if the file's tree follows that order. Names have at most 31 units, which leaves room for
// an ending zero in the 64-byte field.
int CompoundFile::findChild(std::uint32_t storage, std::u32string_view name, std::uint32_t& out) const {
    const DirectoryEntry* s = entry(storage);
    if (!s || name.empty() || name.size() >= 32) return StatusInvalidArgument;
    if (s->type != EntryStorage && s->type != EntryRoot) return StatusInvalidArgument;
    if (s->child == NoEntry) return StatusNotFound;
    std::uint32_t at = s->child;
    // The walk was checked for cycles; the step bound keeps it finite regardless.
    for (std::size_t steps = 0; at != NoEntry && steps <= directory_.size(); ++steps) {
        const DirectoryEntry& e = directory_[at];
        const int c = compareNames(name, e.name);
        if (c == 0) {
            out = at;
            return StatusOK;
        }
        at = c < 0 ? e.left : e.right;
    }
    return StatusNotFound;
}

int CompoundFile::openChildStorage(std::uint32_t storage, std::u32string_view name, std::uint32_t& out) const {
    std::uint32_t found = 0;
    if (int st = findChild(storage, name, found)) return st;
    const int type = directory_[found].type;
    if (type != EntryStorage && type != EntryRoot) return StatusNotStorage;
    out = found;
    return StatusOK;
}

// The stream keeps a bare pointer to this file. Its whole chain is worked out here, so reads never
// go back to the FAT.
int CompoundFile::openChildStream(std::uint32_t storage, std::u32string_view name, std::unique_ptr<Stream>& out) {
    std::uint32_t found = 0;
    if (int st = findChild(storage, name, found)) return st;
    const DirectoryEntry& e = directory_[found];
    if (e.type != EntryStream && e.type != EntryRoot) return StatusNotStream;
    auto stream = std::unique_ptr<Stream>(new Stream());
    stream->file_ = this;
    stream->entry_ = found;
    stream->size_ = e.size;
    // Streams below the cutoff live in mini sectors: with a cutoff of 4096, a size of 4095 takes
    // 64 mini sectors of 64 bytes, while 4096 takes 8 regular ones of 512.
    stream->mini_ = e.size < miniCutoff_ && e.type != EntryRoot;
    const std::uint32_t unit = stream->mini_ ? miniSectorSize_ : sectorSize_;
    const std::uint64_t length = (e.size + unit - 1) / unit;
    if (int st = chain(stream->mini_ ? miniFat_ : fat_, e.start, length, true, stream->chain_)) return st;
    // Regular sectors must lie in the file, so a stream is never larger than it.
    if (!stream->mini_)
        for (std::uint32_t sector : stream->chain_)
            if ((static_cast<std::uint64_t>(sector) + 1) * sectorSize_ >= fileSize_) return StatusCorruptFAT;
    out = std::move(stream);
    return StatusOK;
}

// Mini sectors are numbered within the root's stream, so the offset there is mapped through
// rootChain_. Mini sector 10 of 64 bytes is at offset 640, which is byte 128 of the second
// 512-byte sector.
int CompoundFile::readMini(std::uint32_t miniSector, std::uint8_t* into) {
    const std::uint64_t offset = static_cast<std::uint64_t>(miniSector) * miniSectorSize_;
    std::uint64_t done = 0;
    while (done < miniSectorSize_) {
        const std::uint64_t at = offset + done;
        const std::uint64_t index = at / sectorSize_;
        if (index >= rootChain_.size()) return StatusEndOfStream;
        if (int st = readSector(rootChain_[static_cast<std::size_t>(index)])) return st;
        const std::uint64_t within = at % sectorSize_;
        const std::uint64_t n = std::min<std::uint64_t>(miniSectorSize_ - done, sectorSize_ - within);
        std::memcpy(into + done, buffer_.data() + within, static_cast<std::size_t>(n));
        done += n;
    }
    return StatusOK;
}

StgInfo CompoundFile::infoFor(std::uint32_t number) const {
    const DirectoryEntry& e = directory_[number];
    StgInfo info;
    info.name = e.name;
    info.type = (e.type == EntryStorage || e.type == EntryRoot) ? 0 : 1;
    info.stateBits = e.stateBits;
    info.size = e.size;
    info.created = e.created;
    info.modified = e.modified;
    info.mode = 0;
    std::memcpy(info.classID, e.classID, 16);
    return info;
}

int CompoundFile::getStorageInfo(std::uint32_t storage, StgInfo& out) const {
    if (!entry(storage)) return StatusInvalidArgument;
    out = infoFor(storage);
    return StatusOK;
}

// Lists one level only, since child links are not followed. The result is built aside, so a
// failure leaves out empty.
int CompoundFile::getChildrenInfo(std::uint32_t storage, std::vector<StgInfo>& out) const {
    out.clear();
    const DirectoryEntry* s = entry(storage);
    if (!s) return StatusInvalidArgument;
    if (s->type != EntryStorage && s->type != EntryRoot) return StatusInvalidArgument;
    // Pre-order: a node, its left subtree, its right subtree.
    std::vector<std::uint32_t> work;
    if (s->child != NoEntry) work.push_back(s->child);
    std::vector<StgInfo> result;
    while (!work.empty()) {
        if (result.size() > directory_.size()) return StatusCorruptDirectory;
        const std::uint32_t at = work.back();
        work.pop_back();
        const DirectoryEntry& e = directory_[at];
        if (e.type == 3 || e.type == 4 || e.type > 5 || e.type < 0) return StatusNoMemory;
        result.push_back(infoFor(at));
        // Right goes on the stack first so that left comes off first, which gives the pre-order.
        if (e.right != NoEntry) work.push_back(e.right);
        if (e.left != NoEntry) work.push_back(e.left);
    }
    out = std::move(result);
    return StatusOK;
}

// ---- streams ----------------------------------------------------------------------------------------

int Stream::read(void* buffer, std::uint32_t& count) {
    if (!buffer) return StatusInvalidArgument;
    if (count == 0) return StatusOK;
    // A read that starts before the end delivers what is left, lowers count and succeeds; one that
    // starts at or past it answers StatusEndOfStream.
    if (position_ >= size_) {
        count = 0;
        return StatusEndOfStream;
    }
    const std::uint32_t unit = mini_ ? file_->miniSectorSize_ : file_->sectorSize_;
    std::uint64_t want = std::min<std::uint64_t>(count, size_ - position_);
    if (position_ / unit >= chain_.size()) {
        count = 0;
        return StatusEndOfStream;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint64_t done = 0;
    std::vector<std::uint8_t> mini;
    if (mini_) mini.resize(unit);
    while (done < want) {
        // Each pass takes what one unit holds: 100 bytes from position 500 with 512-byte sectors
        // are 12 bytes of the first sector and 88 of the second.
        const std::uint64_t index = position_ / unit, within = position_ % unit;
        int st = StatusOK;
        const std::uint8_t* source = nullptr;
        if (index >= chain_.size()) {
            st = StatusEndOfStream;
        } else if (mini_) {
            st = file_->readMini(chain_[static_cast<std::size_t>(index)], mini.data());
            source = mini.data();
        } else {
            st = file_->readSector(chain_[static_cast<std::size_t>(index)]);
            // Points into the shared buffer, which the next readSector may overwrite, so the bytes
            // are copied out within this pass.
            source = file_->buffer_.data();
        }
        if (st) {
            count = static_cast<std::uint32_t>(done);
            return st;
        }
        const std::uint64_t n = std::min<std::uint64_t>(want - done, unit - within);
        std::memcpy(out + done, source + within, static_cast<std::size_t>(n));
        done += n;
        position_ += n;
    }
    count = static_cast<std::uint32_t>(done);
    return StatusOK;
}

// A target past the end is allowed; read then answers StatusEndOfStream. A failed seek leaves the
// position as it was. In a stream of 100 bytes, an offset of -8 from the end leads to 92.
int Stream::seek(std::int64_t offset, int whence) {
    std::int64_t base = 0;
    if (whence == 0) base = 0;
    else if (whence == 1) base = static_cast<std::int64_t>(position_);
    else if (whence == 2) base = static_cast<std::int64_t>(size_);
    else return StatusInvalidArgument;
    if (whence == 0 && offset < 0) return StatusInvalidArgument;
    const std::int64_t target = base + offset;
    if (target < 0) return StatusInvalidArgument;
    position_ = static_cast<std::uint64_t>(target);
    return StatusOK;
}

namespace {
// Joins the bytes lowest first, so 0x34 0x12 gives 0x1234, then copies the bits, which serves
// floats as well as integers. On failure value is unchanged, though a short read has moved the
// position.
template <class T>
int readLittle(Stream& s, T& value) {
    std::uint8_t b[sizeof(T)] = {};
    std::uint32_t n = sizeof(T);
    if (int st = s.read(b, n)) return st;
    if (n != sizeof(T)) return StatusEndOfStream;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    std::memcpy(&value, &v, sizeof(T));  // little-endian host
    return StatusOK;
}
}  // namespace

int Stream::readInt16(std::int16_t& v) { return readLittle(*this, v); }
int Stream::readUInt16(std::uint16_t& v) { return readLittle(*this, v); }
int Stream::readInt32(std::int32_t& v) { return readLittle(*this, v); }
int Stream::readUInt32(std::uint32_t& v) { return readLittle(*this, v); }
int Stream::readFloat32(float& v) { return readLittle(*this, v); }
int Stream::readFloat64(double& v) { return readLittle(*this, v); }

// The ending zero is stored and counted: with a limit of 10, the units A, B, 0 give count 3.
// Surrogate pairs stay two separate units. After a failure, count and units tell what was read
// before it.
int Stream::readUtf16Units(std::uint32_t& count, std::u32string& units) {
    units.clear();
    const std::uint32_t limit = count;
    count = 0;
    while (count < limit) {
        std::uint16_t u = 0;
        if (int st = readUInt16(u)) return st;
        units.push_back(u);
        ++count;
        if (u == 0) break;
    }
    return StatusOK;
}

// Starts at the current position. With nothing left it gives an empty string and success, where
// read would answer StatusEndOfStream.
int Stream::readAll(std::string& out) {
    out.clear();
    const std::uint64_t left = remaining();
    const std::uint64_t unit = mini_ ? file_->miniSectorSize_ : file_->sectorSize_;
    // Bounds the allocation below by what the chain covers, not by the size field alone.
    if (left > static_cast<std::uint64_t>(chain_.size()) * unit) return StatusCorruptFAT;
    out.resize(static_cast<std::size_t>(left));
    std::uint64_t done = 0;
    while (done < left) {
        std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(left - done, 1u << 30));
        int st = read(out.data() + done, n);
        // Added before the status is tested, since read sets n to the bytes delivered even when it
        // fails.
        done += n;
        if (st) {
            out.resize(static_cast<std::size_t>(done));
            return st;
        }
    }
    return StatusOK;
}

}  // namespace cfb
