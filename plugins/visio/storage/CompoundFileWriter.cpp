#include "CompoundFileWriter.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>

namespace cfb {

namespace {

constexpr std::uint32_t MiniCutoff = 4096;
constexpr std::uint32_t MiniSectorSize = 64;
// The file is built in memory: no stream grows past this.
constexpr std::uint64_t MaxStreamSize = 0x7FFF0000;

void put16(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 255);
    b[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 255);
}
void put64(std::string& b, std::size_t at, std::uint64_t v) {
    put32(b, at, static_cast<std::uint32_t>(v));
    put32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}

}  // namespace

CompoundFileWriter::CompoundFileWriter(int sectorShift) : sectorShift_(sectorShift == 12 ? 12 : 9) {
    DirectoryEntry root;
    root.name = widen("Root Entry");
    root.type = EntryRoot;
    root.color = 1;
    entries_.push_back(root);
    data_.emplace_back();
    positions_.push_back(0);
    written_.push_back(false);
}

int CompoundFileWriter::create(std::uint32_t storage, std::u32string_view name, int type, std::uint32_t& out) {
    if (storage >= entries_.size() || name.empty() || name.size() >= 32) return StatusInvalidArgument;
    if (entries_[storage].type != EntryStorage && entries_[storage].type != EntryRoot) return StatusInvalidArgument;
    DirectoryEntry e;
    e.name = std::u32string(name);
    e.type = type;
    if (type == EntryStorage) e.created = static_cast<std::int64_t>(std::time(nullptr));
    // The first unused entry is taken again, else one is appended.
    std::uint32_t number = 1;
    while (number < entries_.size() && entries_[number].type != EntryUnused) ++number;
    // Linked into the parent's tree by the name order, not rebalanced.
    if (entries_[storage].child == NoEntry) {
        e.color = 1;
        entries_[storage].child = number;
    } else {
        e.color = 0;
        std::uint32_t at = entries_[storage].child;
        while (true) {
            const int c = compareNames(name, entries_[at].name);
            if (c == 0) return StatusExists;
            std::uint32_t& link = c < 0 ? entries_[at].left : entries_[at].right;
            if (link == NoEntry) {
                link = number;
                break;
            }
            at = link;
        }
    }
    if (number == entries_.size()) {
        entries_.push_back(e);
        data_.emplace_back();
        positions_.push_back(0);
        written_.push_back(false);
    } else {
        entries_[number] = e;
    }
    out = number;
    return StatusOK;
}

std::uint32_t CompoundFileWriter::chainLength(const std::vector<std::uint32_t>& table, std::uint32_t start) {
    std::uint32_t n = 0;
    for (std::uint32_t at = start; at != EndOfChain; at = table[at]) {
        if (at >= table.size() || n >= table.size()) return 0;
        ++n;
    }
    return n;
}

std::uint32_t CompoundFileWriter::freeListHead(const std::vector<std::uint32_t>& table) {
    const auto it = std::find(table.begin(), table.end(), FreeSector);
    return static_cast<std::uint32_t>(it - table.begin());
}

int CompoundFileWriter::unlinkEntry(std::uint32_t storage, std::uint32_t entry) {
    if (storage >= entries_.size() || entry == 0 || entry >= entries_.size()) return StatusInvalidArgument;
    // Find the link that points at the entry.
    std::uint32_t* link = &entries_[storage].child;
    std::size_t steps = 0;
    while (*link != entry) {
        if (*link == NoEntry || *link >= entries_.size() || ++steps > entries_.size()) return StatusNotFound;
        const int c = compareNames(entries_[entry].name, entries_[*link].name);
        link = c < 0 ? &entries_[*link].left : &entries_[*link].right;
    }
    DirectoryEntry& gone = entries_[entry];
    std::uint32_t replacement;
    if (gone.left == NoEntry) {
        replacement = gone.right;
    } else if (gone.right == NoEntry) {
        replacement = gone.left;
    } else {
        // The leftmost node of the right subtree takes the entry's place,
        // its links and its colour.
        std::uint32_t* toLeftmost = &gone.right;
        while (entries_[*toLeftmost].left != NoEntry) toLeftmost = &entries_[*toLeftmost].left;
        replacement = *toLeftmost;
        *toLeftmost = entries_[replacement].right;
        entries_[replacement].left = gone.left;
        entries_[replacement].right = gone.right;
        entries_[replacement].color = gone.color;
    }
    *link = replacement;
    DirectoryEntry unused;
    unused.type = EntryUnused;
    if (gone.type == EntryStorage) unused.child = NoEntry;
    gone = unused;
    data_[entry].clear();
    positions_[entry] = 0;
    written_[entry] = false;
    timesGiven_.erase(entry);
    return StatusOK;
}

int CompoundFileWriter::createChildStorage(std::uint32_t storage, std::u32string_view name, std::uint32_t& out) {
    return create(storage, name, EntryStorage, out);
}

int CompoundFileWriter::createChildStream(std::uint32_t storage, std::u32string_view name, std::uint32_t& out) {
    return create(storage, name, EntryStream, out);
}

int CompoundFileWriter::writeStream(std::uint32_t stream, const void* bytes, std::size_t count) {
    if (stream >= entries_.size() || entries_[stream].type != EntryStream || (!bytes && count)) return StatusInvalidArgument;
    std::string& data = data_[stream];
    const std::uint64_t at = positions_[stream];
    if (count == 0) return StatusOK;
    if (at + count > MaxStreamSize) return StatusInvalidArgument;
    if (data.size() < at + count) data.resize(static_cast<std::size_t>(at + count), '\0');
    data.replace(static_cast<std::size_t>(at), count, static_cast<const char*>(bytes), count);
    positions_[stream] = at + count;
    written_[stream] = true;
    return StatusOK;
}

int CompoundFileWriter::seekStream(std::uint32_t stream, std::int64_t offset, int whence) {
    if (stream >= entries_.size() || entries_[stream].type != EntryStream || whence < 0 || whence > 2)
        return StatusInvalidArgument;
    const std::int64_t base = whence == 0   ? 0
                              : whence == 1 ? static_cast<std::int64_t>(positions_[stream])
                                            : static_cast<std::int64_t>(data_[stream].size());
    const std::int64_t to = base + offset;
    if (to < 0 || static_cast<std::uint64_t>(to) > MaxStreamSize) return StatusInvalidArgument;
    positions_[stream] = static_cast<std::uint64_t>(to);
    return StatusOK;
}

std::uint64_t CompoundFileWriter::streamPosition(std::uint32_t stream) const {
    return stream < positions_.size() ? positions_[stream] : 0;
}

int CompoundFileWriter::setStreamSize(std::uint32_t stream, std::uint64_t size) {
    if (stream >= entries_.size() || entries_[stream].type != EntryStream || size > MaxStreamSize)
        return StatusInvalidArgument;
    data_[stream].resize(static_cast<std::size_t>(size), '\0');
    written_[stream] = true;
    return StatusOK;
}

int CompoundFileWriter::attachOutputFile(const std::string& path) {
    if (!outputPath_.empty()) return StatusExists;
    if (path.empty()) return StatusInvalidArgument;
    // The file exists from now on, holding an empty header until closing
    // writes it whole.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return StatusIOError;
    std::string header(512, '\0');
    for (std::uint32_t i = 0; i < 109; ++i) put32(header, 76 + 4 * i, FreeSector);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.close();
    if (!out) return StatusIOError;
    outputPath_ = path;
    return StatusOK;
}

int CompoundFileWriter::closeCompoundFile() {
    if (outputPath_.empty()) return StatusOK;
    const std::string path = std::move(outputPath_);
    outputPath_.clear();
    // Closing a written stream stamps it with the current time, unless its
    // times were given.
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    for (std::size_t i = 1; i < entries_.size(); ++i)
        if (entries_[i].type == EntryStream && written_[i] && !timesGiven_.count(static_cast<std::uint32_t>(i)))
            entries_[i].created = now;
    return write(path);
}

int CompoundFileWriter::setTimes(std::uint32_t entry, std::int64_t created, std::int64_t modified) {
    if (entry >= entries_.size()) return StatusInvalidArgument;
    entries_[entry].created = created;
    entries_[entry].modified = modified;
    timesGiven_.insert(entry);
    return StatusOK;
}

int CompoundFileWriter::setClassID(std::uint32_t entry, const std::uint8_t classID[16]) {
    if (entry >= entries_.size() || !classID) return StatusInvalidArgument;
    std::memcpy(entries_[entry].classID, classID, 16);
    return StatusOK;
}

int CompoundFileWriter::write(const std::string& path) const {
    const int status = writeWith(path, sectorShift_);
    // A file reaching the large-file offset with 512-byte sectors is written
    // again in version 4, with 4096-byte sectors.
    if (status == StatusTooLarge && sectorShift_ == 9) return writeWith(path, 12);
    return status == StatusTooLarge ? StatusExists : status;
}

int CompoundFileWriter::writeWith(const std::string& path, std::uint32_t shift) const {
    const std::uint32_t S = 1u << shift;
    const std::uint32_t perSector = S / 4;
    std::vector<DirectoryEntry> dir = entries_;
    std::vector<std::uint32_t> fat;          // next sector of each regular sector
    std::vector<std::string> sectors;        // their bytes
    auto allocate = [&](const std::string& bytes) -> std::uint32_t {
        if (bytes.empty()) return EndOfChain;
        const std::uint32_t first = static_cast<std::uint32_t>(sectors.size());
        for (std::size_t at = 0; at < bytes.size(); at += S) {
            std::string s = bytes.substr(at, S);
            s.resize(S, '\0');
            sectors.push_back(std::move(s));
            fat.push_back(static_cast<std::uint32_t>(sectors.size()));
        }
        fat.back() = EndOfChain;
        return first;
    };

    // Small streams into the mini stream, the rest into regular sectors.
    std::string miniStream;
    std::vector<std::uint32_t> miniFat;
    for (std::size_t i = 1; i < dir.size(); ++i) {
        if (dir[i].type != EntryStream) {
            if (dir[i].type == EntryUnused) continue;
            dir[i].start = 0;
            continue;
        }
        const std::string& bytes = data_[i];
        dir[i].size = bytes.size();
        if (bytes.empty()) {
            dir[i].start = EndOfChain;
        } else if (bytes.size() < MiniCutoff) {
            const std::uint32_t first = static_cast<std::uint32_t>(miniFat.size());
            for (std::size_t at = 0; at < bytes.size(); at += MiniSectorSize) {
                std::string s = bytes.substr(at, MiniSectorSize);
                s.resize(MiniSectorSize, '\0');
                miniStream += s;
                miniFat.push_back(static_cast<std::uint32_t>(miniFat.size() + 1));
            }
            miniFat.back() = EndOfChain;
            dir[i].start = first;
        } else {
            dir[i].start = allocate(bytes);
        }
    }
    dir[0].start = allocate(miniStream);
    dir[0].size = miniStream.size();

    // The directory, padded with unused entries to whole sectors.
    std::string directory;
    const std::size_t perDirSector = S / 128;
    const std::size_t slots = (dir.size() + perDirSector - 1) / perDirSector * perDirSector;
    for (std::size_t i = 0; i < slots; ++i) {
        std::string e(128, '\0');
        put32(e, 68, NoEntry);
        put32(e, 72, NoEntry);
        put32(e, 76, NoEntry);
        if (i < dir.size() && dir[i].type != EntryUnused) {
            const DirectoryEntry& d = dir[i];
            for (std::size_t k = 0; k < d.name.size(); ++k) put16(e, 2 * k, static_cast<std::uint16_t>(d.name[k]));
            put16(e, 64, static_cast<std::uint16_t>((d.name.size() + 1) * 2));
            e[66] = static_cast<char>(d.type);
            e[67] = static_cast<char>(d.color);
            put32(e, 68, d.left);
            put32(e, 72, d.right);
            put32(e, 76, d.child);
            std::memcpy(e.data() + 80, d.classID, 16);
            put32(e, 96, d.stateBits);
            if (d.created) put64(e, 100, fileTimeFromSeconds(d.created));
            if (d.modified) put64(e, 108, fileTimeFromSeconds(d.modified));
            put32(e, 116, d.start);
            put64(e, 120, shift == 9 ? static_cast<std::uint32_t>(d.size) : d.size);
        }
        directory += e;
    }
    const std::uint32_t firstDirectory = allocate(directory);

    // The mini FAT.
    std::string miniFatBytes;
    for (std::uint32_t v : miniFat) {
        std::string b(4, '\0');
        put32(b, 0, v);
        miniFatBytes += b;
    }
    if (!miniFatBytes.empty()) miniFatBytes.resize((miniFatBytes.size() + S - 1) / S * S, '\xff');
    const std::uint32_t firstMiniFat = miniFatBytes.empty() ? EndOfChain : allocate(miniFatBytes);
    const std::uint32_t miniFatCount = static_cast<std::uint32_t>(miniFatBytes.size() / S);

    // FAT and DIFAT sizes, until stable.
    const std::uint64_t used = sectors.size();
    std::uint64_t F = 0, D = 0;
    while (true) {
        const std::uint64_t f = (used + F + D + perSector - 1) / perSector;
        const std::uint64_t d = f > 109 ? (f - 109 + perSector - 2) / (perSector - 1) : 0;
        if (f == F && d == D) break;
        F = f;
        D = d;
    }
    if (used + F + D >= 0xFF000001ULL) return StatusExists;
    // The last sector starts at (sectors) * S, behind the header sector.
    if (shift == 9 && (used + F + D) * S >= largeFileOffset_) return StatusTooLarge;
    const std::uint32_t firstFat = static_cast<std::uint32_t>(used);
    const std::uint32_t firstDifat = static_cast<std::uint32_t>(used + F);
    for (std::uint64_t i = 0; i < F; ++i) fat.push_back(FATSector);
    for (std::uint64_t i = 0; i < D; ++i) fat.push_back(DIFATSector);
    fat.resize(F * perSector, FreeSector);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return StatusIOError;
    std::string header(S, '\0');
    const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), signature, 8);
    put16(header, 24, 0x003E);
    put16(header, 26, shift == 9 ? 3 : 4);
    put16(header, 28, 0xFFFE);
    put16(header, 30, static_cast<std::uint16_t>(shift));
    put16(header, 32, 6);
    put32(header, 40, shift == 9 ? 0 : static_cast<std::uint32_t>(directory.size() / S));
    put32(header, 44, static_cast<std::uint32_t>(F));
    put32(header, 48, firstDirectory);
    put32(header, 52, 1);  // transaction signature
    put32(header, 56, MiniCutoff);
    put32(header, 60, firstMiniFat);
    put32(header, 64, miniFatCount);
    put32(header, 68, D ? firstDifat : EndOfChain);
    put32(header, 72, static_cast<std::uint32_t>(D));
    for (std::uint32_t i = 0; i < 109; ++i) put32(header, 76 + 4 * i, i < F ? firstFat + i : FreeSector);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    for (const std::string& s : sectors) out.write(s.data(), static_cast<std::streamsize>(s.size()));
    for (std::uint64_t i = 0; i < F; ++i) {
        std::string s(S, '\0');
        for (std::uint32_t k = 0; k < perSector; ++k) put32(s, 4 * k, fat[i * perSector + k]);
        out.write(s.data(), static_cast<std::streamsize>(s.size()));
    }
    std::uint64_t next = 109;
    for (std::uint64_t i = 0; i < D; ++i) {
        std::string s(S, '\0');
        for (std::uint32_t k = 0; k < perSector - 1; ++k, ++next)
            put32(s, 4 * k, next < F ? firstFat + static_cast<std::uint32_t>(next) : FreeSector);
        put32(s, 4 * (perSector - 1), firstDifat + static_cast<std::uint32_t>(i) + 1);
        out.write(s.data(), static_cast<std::streamsize>(s.size()));
    }
    out.close();
    return out ? StatusOK : StatusIOError;
}

}  // namespace cfb
