#pragma once
// The compound-file library in object form: a root (the file), its storages
// and its streams, each keeping the status of its last operation. A root
// opened from a path reads; a root made for writing builds a file with
// CompoundFileWriter and writes it when it goes away. Storage and stream
// objects hold handles the root owns: they must not outlive it.
// SSL converts between UTF-8 text and the library's wide (UTF-32) names.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "CompoundFile.h"
#include "CompoundFileWriter.h"

namespace cfb {

struct SSL {
    static std::u32string wstringFromString(std::string_view utf8);
    static std::string stringWithWCharStr(std::u32string_view wide);
};

class SSLObject {
public:
    int lastError() const { return lastError_; }

protected:
    int lastError_ = 0;
};

class SSLStorage;
class SSLStream;

class SSLRoot : public SSLObject {
public:
    // Reading: the last error is the opening status; without a file the root holds nothing.
    static std::unique_ptr<SSLRoot> rootWithFilename(const std::string& path);
    // Writing: a new file, written to the attached path when the root goes away.
    static std::unique_ptr<SSLRoot> rootForWriting();
    static std::unique_ptr<SSLRoot> rootForWritingToFile(const std::string& path);
    ~SSLRoot();

    std::unique_ptr<SSLStorage> rootStorage();
    std::uint32_t sectorSize() const;
    void startWritingToFile(const std::string& path);
    void finishWriting() {}

private:
    friend class SSLStorage;
    friend class SSLStream;
    SSLRoot() = default;
    std::unique_ptr<CompoundFile> reader_;
    std::unique_ptr<CompoundFileWriter> writer_;
    std::string outputPath_;
};

class SSLStorage : public SSLObject {
public:
    std::unique_ptr<SSLStorage> createChildStorageWithName(std::u32string_view name);
    std::unique_ptr<SSLStorage> childStorageWithName(std::u32string_view name);
    std::unique_ptr<SSLStream> createChildStreamWithName(std::u32string_view name);
    std::unique_ptr<SSLStream> childStreamWithName(std::u32string_view name);
    // Answers "" with a non-zero last error when the storage's information cannot be read.
    std::string storageName();
    // -1 when the children cannot be listed.
    std::int32_t childCount();
    std::string childNameByIndex(std::int32_t index);
    // 0 storage, 1 stream, -1 when the children cannot be listed or the index is outside them.
    std::int32_t childTypeByIndex(std::int32_t index);

private:
    friend class SSLRoot;
    SSLStorage(SSLRoot& root, std::uint32_t entry) : root_(root), entry_(entry) {}
    bool loadChildren();
    SSLRoot& root_;
    std::uint32_t entry_;
    std::unique_ptr<StgInfo> info_;
    std::vector<StgInfo> children_;
    std::int32_t childCount_ = -1;
};

class SSLStream : public SSLObject {
public:
    std::string streamName() const { return SSL::stringWithWCharStr(info_.name); }
    bool seekFromCurrentPos(std::int32_t offset);
    bool seekFromStart(std::int32_t offset);
    bool rewind() { return seekFromStart(0); }
    std::uint32_t position();
    std::uint32_t bytesAvailable();
    // The bytes read, or -1 for any non-zero status (end of stream included).
    std::int32_t readBytes(std::uint32_t count, void* into);
    std::int32_t readInt();
    std::uint32_t readUInt();
    std::int16_t readShort();
    std::uint16_t readUShort();
    float readFloat();
    double readDouble();
    std::int64_t readLong() { return readInt(); }
    std::uint64_t readULong() { return readUInt(); }
    // One byte, 0 when it cannot be read; the last error is left alone.
    std::int8_t readByte();
    std::uint8_t readUByte();
    // Up to n UTF-16 units, the text up to the first zero; "" with the last error on failure.
    std::string readStringWithLength(std::uint32_t n);

    // Writing (a root made for writing).
    void writeBuffer(const void* bytes, std::uint32_t length);
    void writeLEshort(std::int16_t v) { writeLittleEndian(static_cast<std::uint16_t>(v), 2); }
    void writeLEword(std::uint16_t v) { writeLittleEndian(v, 2); }
    void writeLElong(std::int32_t v) { writeLittleEndian(static_cast<std::uint32_t>(v), 4); }
    void writeLEdword(std::uint32_t v) { writeLittleEndian(v, 4); }
    void writeLEfloat(float v);
    void writeLEdouble(double v);
    void writeLEwchar(char32_t c);
    // Units written; length 0 writes the whole string and its terminator.
    std::int32_t writeLEwstring(std::u32string_view s, std::uint32_t length);

private:
    friend class SSLStorage;
    SSLStream(SSLRoot& root, std::unique_ptr<Stream> stream, std::uint32_t entry, StgInfo info)
        : root_(root), stream_(std::move(stream)), entry_(entry), info_(std::move(info)) {}
    void writeLittleEndian(std::uint64_t v, int bytes);
    SSLRoot& root_;
    std::unique_ptr<Stream> stream_;  // reading
    std::uint32_t entry_;             // writing
    StgInfo info_;
};

}  // namespace cfb
