#pragma once
// ZFFileWrapper: a file or a folder read into memory, as documents that may
// be single files or packages are handed around. Reading is bounded: a
// folder deeper, wider or larger than the limits fails instead of filling
// memory.

#include <cstddef>
#include <map>
#include <string>

#include "foundation/Result.h"

struct ZFFileWrapperLimits {
    std::size_t maximumTotalBytes = 256u << 20;
    std::size_t maximumFileCount = 10000;
    std::size_t maximumDepth = 32;
};

class ZFFileWrapper {
public:
    ZFFileWrapper() = default;
    static ZFFileWrapper regularFile(std::string filename, std::string contents);
    static ZFFileWrapper directory(std::string filename);

    // Reads the file or folder at path (symbolic links are followed only at
    // the top; links inside a folder are skipped).
    static fnd::Result<ZFFileWrapper> readFromPath(const std::string& path, const ZFFileWrapperLimits& limits = {});

    bool isRegularFile() const { return !isDirectory_; }
    bool isDirectory() const { return isDirectory_; }
    const std::string& filename() const { return filename_; }
    void setFilename(std::string name) { filename_ = std::move(name); }
    const std::string& regularFileContents() const { return contents_; }
    const std::map<std::string, ZFFileWrapper>& fileWrappers() const { return children_; }
    // The member of that name, or null (directories only).
    const ZFFileWrapper* memberNamed(const std::string& name) const;
    // Adds or replaces a member (turns the wrapper into a directory).
    void addFileWrapper(ZFFileWrapper member);

private:
    bool isDirectory_ = false;
    std::string filename_;
    std::string contents_;
    std::map<std::string, ZFFileWrapper> children_;
};
