// Zip archives into file wrappers: folders, a zipped package, and the
// archives that are refused (no archive, names outside it, past the limits).

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "ZorvUnzip/ZUUnzip.h"

namespace {

// An archive made in memory with libzip.
std::string makeZip(const std::vector<std::pair<std::string, std::string>>& members) {
    zip_error_t error;
    zip_error_init(&error);
    // Starts with no data; libzip grows the buffer when the archive is written.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Closing the archive gives up its reference to the source. This extra one keeps the buffer
    // alive for reading back, and zip_source_free below releases it.
    zip_source_keep(buffer);
    zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : members) {
        // A name ending in a slash becomes a folder entry, and its bytes are ignored.
        if (!name.empty() && name.back() == '/') {
            zip_dir_add(z, name.c_str(), 0);
            continue;
        }
        // libzip does not copy these bytes and reads them when the archive is closed. They belong
        // to the caller's list, which outlives that.
        zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
    }
    // The archive is written into the buffer here, so reading it back has to come after.
    zip_close(z);
    std::string out;
    if (zip_source_open(buffer) == 0) {
        char chunk[4096];
        zip_int64_t n;
        while ((n = zip_source_read(buffer, chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<std::size_t>(n));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

// Sets the uncompressed size that the local and central headers claim for
// every member.
std::string claimingSize(std::string zip, std::uint32_t size) {
    // Writes four bytes, lowest first, as zip headers store numbers. 200 << 20 is 0x0C800000 and
    // goes in as 00 00 80 0C.
    auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    };
    // The uncompressed size lies 22 bytes into a local header and 24 bytes into a central one.
    // Stepping over the four signature bytes keeps the search from finding the same header again.
    for (std::size_t at = 0; (at = zip.find("PK\x03\x04", at)) != std::string::npos; at += 4) put(at + 22);
    for (std::size_t at = 0; (at = zip.find("PK\x01\x02", at)) != std::string::npos; at += 4) put(at + 24);
    return zip;
}

// This is the highest value so far and does not fall when memory is freed, so a difference of two
// readings shows a new peak. Linux counts it in kilobytes.
long peakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

TEST(Unzip, FoldersAndFiles) {
    // sub is given as an entry of its own, while "./c" must lose its leading dot and end up at the
    // top as c.
    auto w = ZUUnzip::unzippedFileWrapper(makeZip({{"a.txt", "A"}, {"sub/", ""}, {"sub/b.txt", "BB"}, {"./c", "C"}}), "x.zip");
    ASSERT_TRUE(w) << w.error().localizedDescription;
    EXPECT_TRUE(w->isDirectory());
    EXPECT_EQ(w->filename(), "x.zip");
    ASSERT_TRUE(w->memberNamed("a.txt"));
    EXPECT_EQ(w->memberNamed("a.txt")->regularFileContents(), "A");
    ASSERT_TRUE(w->memberNamed("sub") && w->memberNamed("sub")->isDirectory());
    EXPECT_EQ(w->memberNamed("sub")->memberNamed("b.txt")->regularFileContents(), "BB");
    EXPECT_EQ(w->memberNamed("c")->regularFileContents(), "C");
}

TEST(Unzip, OneFolderAloneIsThePackage) {
    // __MACOSX does not count as a second entry, so Doc.pkg stands alone and becomes the result
    // under its own name instead of Doc.zip. No entry names the folder itself; it follows from the
    // path of contents.xml.
    auto w = ZUUnzip::unzippedFileWrapper(makeZip({{"Doc.pkg/contents.xml", "<x/>"}, {"__MACOSX/._Doc.pkg", "fork"}}), "Doc.zip");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->filename(), "Doc.pkg");
    ASSERT_TRUE(w->memberNamed("contents.xml"));
}

TEST(Unzip, RefusedArchivesTable) {
    // Low limits that two rows pass by one: 11 bytes against 10, and three files against two.
    ZFFileWrapperLimits small;
    small.maximumTotalBytes = 10;
    small.maximumFileCount = 2;
    // Among the names, "a/../../b" looks harmless at its start, but the first ".." undoes a and
    // the second leaves the archive.
    struct Case {
        std::string bytes;
        ZFFileWrapperLimits limits;
        long code;
    } cases[] = {
        {"", {}, ZorvUnzipNotAnArchiveError},
        {"<?xml version=\"1.0\"?><outline/>", {}, ZorvUnzipNotAnArchiveError},
        {"PK\x03\x04 truncated", {}, ZorvUnzipNotAnArchiveError},
        {makeZip({{"../escape", "x"}}), {}, ZorvUnzipUnsafeNameError},
        {makeZip({{"/etc/passwd", "x"}}), {}, ZorvUnzipUnsafeNameError},
        {makeZip({{"a/../../b", "x"}}), {}, ZorvUnzipUnsafeNameError},
        {makeZip({{"big", std::string(11, 'x')}}), small, ZorvUnzipTooLargeError},
        {makeZip({{"1", ""}, {"2", ""}, {"3", ""}}), small, ZorvUnzipTooLargeError},
        {makeZip({{"a", "file"}, {"a/b", "x"}}), {}, ZorvUnzipDamagedArchiveError},  // a file in the way of a folder
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto w = ZUUnzip::unzippedFileWrapper(cases[i].bytes, "t.zip", cases[i].limits);
        // Must stop on failure, because the error below exists only when there is no wrapper.
        ASSERT_FALSE(w) << i;
        EXPECT_EQ(w.error().domain, ZorvUnzipErrorDomain) << i;
        EXPECT_EQ(w.error().code, cases[i].code) << i;
    }
    // A folder wrapper is no archive.
    auto dir = ZUUnzip::unzippedFileWrapper(ZFFileWrapper::directory("d"));
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().code, ZorvUnzipNotAnArchiveError);
}

TEST(Unzip, AHeaderClaimingMoreThanTheMemberHoldsCostsOnlyWhatIsThere) {
    // 4 KB that deflate to a few bytes, claimed as 200 MB (within the limits).
    const std::string zip = claimingSize(makeZip({{"big.bin", std::string(4096, 'x')}}), 200u << 20);
    // Taken after the archive is built, so that making it is not counted.
    const long before = peakResidentKilobytes();
    auto w = ZUUnzip::unzippedFileWrapper(zip, "t.zip");
    const long grown = peakResidentKilobytes() - before;
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error().code, ZorvUnzipDamagedArchiveError);
    // The bound is 32 MB, far below the 200 MB claimed, so filling a buffer of the claimed size
    // would go past it.
    EXPECT_LT(grown, 32 * 1024) << "KB of peak memory for a member of 4 KB";
}
