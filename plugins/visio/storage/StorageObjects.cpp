/*
 * Wraps the compound file reader and writer in root, storage and stream objects that keep the
 * status of their last call in lastError_ instead of returning it. A root either reads or writes,
 * and calls meant for the other mode give StatusInvalidArgument. Reading goes from
 * rootWithFilename through rootStorage to child storages and streams; writing takes the same path
 * with the create methods, and the file is produced when the root is destroyed. Storages and
 * streams refer back to their root, so it must outlive them.
 */
#include "StorageObjects.h"

#include <cstring>

namespace cfb {

// ---- SSL ---------------------------------------------------------------------------------------

std::u32string SSL::wstringFromString(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many continuation bytes follow, and -1 marks a byte that cannot
        // start a character. For C3 A9, extra is 1 and v starts as 3; the second byte adds 0x29,
        // giving (3 << 6) | 0x29 = U+00E9.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t v = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80) ok = false;
            else v = (v << 6) | (d & 0x3F);
        }
        // Only the first byte of a bad sequence is skipped, so decoding resumes at the very next
        // one. A text ending in E2 82, which lacks its third byte, yields two replacement
        // characters.
        if (!ok) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(v);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string SSL::stringWithWCharStr(std::u32string_view wide) {
    std::string out;
    for (char32_t c : wide) {
        // Text ends at the first zero, so padded or terminated names come out without their tail.
        if (c == 0) break;
        if (c > 0x10FFFF) c = U'\uFFFD';
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC. The replacement for
            // values above 0x10FFFF also ends up in this branch.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---- SSLRoot -----------------------------------------------------------------------------------

std::unique_ptr<SSLRoot> SSLRoot::rootWithFilename(const std::string& path) {
    // A root is returned even when opening fails, so the caller has to look at the status and not
    // for null. This must happen before rootStorage, which replaces the status with
    // StatusInvalidArgument when there is no reader.
    std::unique_ptr<SSLRoot> root(new SSLRoot);
    root->lastError_ = CompoundFile::openCompoundFile(path, 0, root->reader_);
    if (root->lastError_ != StatusOK) root->reader_.reset();
    return root;
}

std::unique_ptr<SSLRoot> SSLRoot::rootForWriting() {
    std::unique_ptr<SSLRoot> root(new SSLRoot);
    // The content is held in memory and has no destination yet. Without a later startWritingToFile
    // it is dropped with the root.
    root->writer_ = std::make_unique<CompoundFileWriter>();
    return root;
}

std::unique_ptr<SSLRoot> SSLRoot::rootForWritingToFile(const std::string& path) {
    auto root = rootForWriting();
    root->startWritingToFile(path);
    return root;
}

SSLRoot::~SSLRoot() {
    // The only place where the file is written, so everything must have been added to the writer
    // before the root goes away. A root that reads, or has no path, writes nothing.
    if (writer_ && !outputPath_.empty()) writer_->write(outputPath_);
}

std::unique_ptr<SSLStorage> SSLRoot::rootStorage() {
    if (!reader_ && !writer_) {
        lastError_ = StatusInvalidArgument;
        return nullptr;
    }
    lastError_ = StatusOK;
    // Entry 0 is the root storage. Each call makes a new object with its own status and cached
    // listing.
    return std::unique_ptr<SSLStorage>(new SSLStorage(*this, 0));
}

// Without a reader the answer is 512, which is the writer's default sector shift of 9 (1 << 9).
std::uint32_t SSLRoot::sectorSize() const { return reader_ ? reader_->sectorSize() : 512; }

void SSLRoot::startWritingToFile(const std::string& path) {
    if (!writer_ || path.empty()) {
        lastError_ = StatusInvalidArgument;
        return;
    }
    // Only remembers the path; nothing is created on disk yet. A second call replaces the first
    // path.
    outputPath_ = path;
    lastError_ = StatusOK;
}

// ---- SSLStorage --------------------------------------------------------------------------------

std::unique_ptr<SSLStorage> SSLStorage::createChildStorageWithName(std::u32string_view name) {
    std::uint32_t out = 0;
    // The status is kept in this storage, not in the child, because on failure there is no child
    // to ask.
    lastError_ = root_.writer_ ? root_.writer_->createChildStorage(entry_, name, out) : StatusInvalidArgument;
    if (lastError_) return nullptr;
    return std::unique_ptr<SSLStorage>(new SSLStorage(root_, out));
}

std::unique_ptr<SSLStorage> SSLStorage::childStorageWithName(std::u32string_view name) {
    std::uint32_t out = 0;
    lastError_ = root_.reader_ ? root_.reader_->openChildStorage(entry_, name, out) : StatusInvalidArgument;
    if (lastError_) return nullptr;
    return std::unique_ptr<SSLStorage>(new SSLStorage(root_, out));
}

std::unique_ptr<SSLStream> SSLStorage::createChildStreamWithName(std::u32string_view name) {
    std::uint32_t out = 0;
    lastError_ = root_.writer_ ? root_.writer_->createChildStream(entry_, name, out) : StatusInvalidArgument;
    if (lastError_) return nullptr;
    StgInfo info;
    info.name = std::u32string(name);
    info.type = 1;
    info.mode = 1;
    // A stream made for writing has no Stream behind it, only its entry number in the writer. That
    // null pointer is what makes the read methods refuse it and writeBuffer accept it.
    return std::unique_ptr<SSLStream>(new SSLStream(root_, nullptr, out, std::move(info)));
}

std::unique_ptr<SSLStream> SSLStorage::childStreamWithName(std::u32string_view name) {
    if (!root_.reader_) {
        lastError_ = StatusInvalidArgument;
        return nullptr;
    }
    std::unique_ptr<Stream> stream;
    lastError_ = root_.reader_->openChildStream(entry_, name, stream);
    if (lastError_) return nullptr;
    // The stream's information from its storage's listing.
    std::vector<StgInfo> children;
    StgInfo info;
    if (int st = root_.reader_->getChildrenInfo(entry_, children)) {
        lastError_ = st;
        return nullptr;
    }
    // A storage can have children of both kinds, so the type is checked along with the name. If
    // nothing matches, the information keeps its default values.
    for (const StgInfo& c : children)
        if (c.type == 1 && compareNames(c.name, name) == 0) info = c;
    // The entry number is passed as 0 because reads go through the stream itself, and writeBuffer
    // refuses an object that has one.
    return std::unique_ptr<SSLStream>(new SSLStream(root_, std::move(stream), 0, std::move(info)));
}

std::string SSLStorage::storageName() {
    if (!info_) {
        // The information is fetched on the first call and kept for later ones.
        info_ = std::make_unique<StgInfo>();
        lastError_ = root_.reader_ ? root_.reader_->getStorageInfo(entry_, *info_) : StatusInvalidArgument;
    }
    return lastError_ ? std::string() : SSL::stringWithWCharStr(info_->name);
}

bool SSLStorage::loadChildren() {
    // A negative count means that the listing has not been loaded. A failed load leaves it
    // negative, so the next call tries again, while an empty storage gets 0 and is not listed
    // twice.
    if (childCount_ < 0) {
        lastError_ = root_.reader_ ? root_.reader_->getChildrenInfo(entry_, children_) : StatusInvalidArgument;
        if (lastError_) return false;
        childCount_ = static_cast<std::int32_t>(children_.size());
    }
    return lastError_ == StatusOK;
}

std::int32_t SSLStorage::childCount() { return loadChildren() ? childCount_ : -1; }

std::string SSLStorage::childNameByIndex(std::int32_t index) {
    // An index out of range gives an empty name without setting an error status; childTypeByIndex
    // answers -1 in the same case.
    if (!loadChildren() || index < 0 || index >= childCount_) return {};
    return SSL::stringWithWCharStr(children_[static_cast<std::size_t>(index)].name);
}

std::int32_t SSLStorage::childTypeByIndex(std::int32_t index) {
    if (!loadChildren() || index < 0 || index >= childCount_) return -1;
    return children_[static_cast<std::size_t>(index)].type;
}

// ---- SSLStream ---------------------------------------------------------------------------------

bool SSLStream::seekFromCurrentPos(std::int32_t offset) {
    lastError_ = stream_ ? stream_->seek(offset, 1) : StatusInvalidArgument;
    return lastError_ == StatusOK;
}

bool SSLStream::seekFromStart(std::int32_t offset) {
    lastError_ = stream_ ? stream_->seek(offset, 0) : StatusInvalidArgument;
    return lastError_ == StatusOK;
}

std::uint32_t SSLStream::position() {
    lastError_ = stream_ ? StatusOK : StatusInvalidArgument;
    return stream_ ? static_cast<std::uint32_t>(stream_->position()) : 0;
}

std::uint32_t SSLStream::bytesAvailable() {
    lastError_ = stream_ ? StatusOK : StatusInvalidArgument;
    // Stream sizes are 64-bit, so anything larger is reported as 0xFFFFFFFF and does not wrap to a
    // small number.
    return stream_ ? static_cast<std::uint32_t>(std::min<std::uint64_t>(stream_->remaining(), 0xFFFFFFFFu)) : 0;
}

std::int32_t SSLStream::readBytes(std::uint32_t count, void* into) {
    if (!stream_) {
        lastError_ = StatusInvalidArgument;
        return -1;
    }
    // n goes in as the number of bytes wanted and comes back as the number read, which is
    // returned. It can be lower than count, so callers must check it; -1 means an error.
    std::uint32_t n = count;
    lastError_ = stream_->read(into, n);
    return lastError_ ? -1 : static_cast<std::int32_t>(n);
}

std::int32_t SSLStream::readInt() {
    // Starting from 0 gives a defined result when there is no stream. As 0 is also a valid stored
    // value, lastError_ tells the two apart, and the same holds for the other numeric reads below.
    std::int32_t v = 0;
    lastError_ = stream_ ? stream_->readInt32(v) : StatusInvalidArgument;
    return v;
}
std::uint32_t SSLStream::readUInt() {
    std::uint32_t v = 0;
    lastError_ = stream_ ? stream_->readUInt32(v) : StatusInvalidArgument;
    return v;
}
std::int16_t SSLStream::readShort() {
    std::int16_t v = 0;
    lastError_ = stream_ ? stream_->readInt16(v) : StatusInvalidArgument;
    return v;
}
std::uint16_t SSLStream::readUShort() {
    std::uint16_t v = 0;
    lastError_ = stream_ ? stream_->readUInt16(v) : StatusInvalidArgument;
    return v;
}
float SSLStream::readFloat() {
    float v = 0;
    lastError_ = stream_ ? stream_->readFloat32(v) : StatusInvalidArgument;
    return v;
}
double SSLStream::readDouble() {
    double v = 0;
    lastError_ = stream_ ? stream_->readFloat64(v) : StatusInvalidArgument;
    return v;
}

std::int8_t SSLStream::readByte() { return static_cast<std::int8_t>(readUByte()); }

std::uint8_t SSLStream::readUByte() {
    std::uint8_t b = 0;
    std::uint32_t n = 1;
    // Unlike the wider reads, this leaves lastError_ as it was. A 0 may be a stored byte or the
    // end of the stream, so check bytesAvailable first where that matters.
    if (!stream_ || stream_->read(&b, n) != StatusOK || n != 1) return 0;
    return b;
}

std::string SSLStream::readStringWithLength(std::uint32_t n) {
    if (!stream_) {
        lastError_ = StatusInvalidArgument;
        return {};
    }
    // Never more units than the stream holds.
    std::uint32_t count = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, stream_->remaining() / 2 + 1));
    std::u32string units;
    lastError_ = stream_->readUtf16Units(count, units);
    if (lastError_) return {};
    return SSL::stringWithWCharStr(units);
}

void SSLStream::writeBuffer(const void* bytes, std::uint32_t length) {
    // Bytes are appended in call order, as there is no write position to move. Only streams from
    // createChildStreamWithName pass this test.
    lastError_ = root_.writer_ && !stream_ ? root_.writer_->writeStream(entry_, bytes, length) : StatusInvalidArgument;
}

void SSLStream::writeLittleEndian(std::uint64_t v, int bytes) {
    std::uint8_t b[8];
    // Shifting gives the same order on any machine: 0x1234 with a width of 2 is written as 34 12.
    // The width must not exceed the 8 bytes of the buffer.
    for (int i = 0; i < bytes; ++i) b[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 255);
    writeBuffer(b, static_cast<std::uint32_t>(bytes));
}

void SSLStream::writeLEfloat(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    writeLittleEndian(bits, 4);
}

void SSLStream::writeLEdouble(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    writeLittleEndian(bits, 8);
}

// Each character takes exactly one 16-bit unit, so those above 0xFFFF become U+FFFD. This keeps
// the unit count in writeLEwstring equal to its character count.
void SSLStream::writeLEwchar(char32_t c) { writeLittleEndian(c > 0xFFFF ? 0xFFFD : c, 2); }

std::int32_t SSLStream::writeLEwstring(std::u32string_view s, std::uint32_t length) {
    std::int32_t written = 0;
    // A length of 0 writes the whole string and a terminating zero; otherwise length is an upper
    // limit, not a width to pad to. For "abc", 0 writes 4 units, 3 writes the letters without a
    // terminator, and 10 again writes 4.
    const std::size_t n = length == 0 ? s.size() + 1 : std::min<std::size_t>(length, s.size() + 1);
    for (std::size_t i = 0; i < n; ++i) {
        writeLEwchar(i < s.size() ? s[i] : 0);
        // Units written before a failure stay in the stream, and the returned count covers just
        // those, including the terminator if it was reached.
        if (lastError_) break;
        ++written;
    }
    return written;
}

}  // namespace cfb
