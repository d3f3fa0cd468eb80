// A folder of one's own for the files a test hands to other programs (the
// readers that check what we write): made under the test's temporary folder
// with a name no other run shares, so runs at once never read each other's
// files, and removed with what it holds when the object goes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zdtest {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix = "zd-test-") {
        std::string pattern = ::testing::TempDir() + prefix + "XXXXXX";
        // Without the folder the test stops (the test framework reports what
        // is thrown as a failure): its files would go elsewhere, the root
        // of the file system for a folder of no name.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("no scratch folder under " + ::testing::TempDir() + ": " + std::strerror(errno));
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    // A file's path inside the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace zdtest
