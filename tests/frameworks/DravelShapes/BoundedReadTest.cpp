// Hostile documents are refused with a clear error before they cost more than
// a bounded amount of memory or time: zip members that claim more than they
// hold, gzip bombs, package members that are links, devices or FIFOs.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>

#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "ZDModelTestSupport.h"
#include "foundation/PropertyList.h"

using namespace zdtest;
namespace fs = std::filesystem;

namespace {

// Overwrites four bytes with v, lowest byte first, as the ZIP format stores its numbers:
// 0x40000000 becomes 00 00 00 40. The string must already reach at least to at + 4, because
// nothing is appended.
void putLE32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// A zipped document whose property list member claims `claimed` bytes in both
// its local header and its central directory entry.
std::string zipClaiming(const std::string& folder, std::uint32_t claimed) {
    std::string path = folder + "/small.dravel";
    EXPECT_TRUE(writeNativeDocument(fnd::dict({{"Sheets", fnd::array({})}}), path, {NativeFileTypeZippedSingleFile, false}));
    std::string zip = readFile(path);
    // Makes sure the file starts with a local header, since the fixed offset below counts from
    // there. In a ZIP file the uncompressed size stands 22 bytes into a local header and 24 bytes
    // into a central directory entry.
    EXPECT_EQ(zip.substr(0, 4), std::string("PK\x03\x04", 4));
    putLE32(zip, 22, claimed);
    std::size_t central = zip.find(std::string("PK\x01\x02", 4));
    EXPECT_NE(central, std::string::npos);
    // Both sizes have to be patched alike, or the reader could refuse the archive for the mismatch
    // and not for the claim. Only the copy in memory changes; the file in the folder stays sound,
    // and the test reads it at its end.
    putLE32(zip, central + 24, claimed);
    return zip;
}

using Clock = std::chrono::steady_clock;

}  // namespace

TEST(BoundedRead, ZipMembersAreReadNoFurtherThanTheyReallyHold) {
    std::string folder = freshFolder("bounded-zip");
    struct Row {
        const char* name;
        std::uint32_t claimed;
        int code;
        const char* reason;
    } rows[] = {
        {"claims 2 GB", 0x80000000u, fnd::FileReadTooLargeError,
         "its archive member “data.plist” claims to be larger than it can be"},
        {"claims 1 GB", 0x40000000u, fnd::FileReadTooLargeError,
         "its archive member “data.plist” claims to be larger than it can be"},
        {"claims a little more than it holds", 4000, fnd::FileReadCorruptFileError,
         "its archive holds no readable document data"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::string zip = zipClaiming(folder, r.claimed);
        EXPECT_LT(zip.size(), 1000u);
        auto start = Clock::now();
        auto doc = readNativeDocumentData(zip, "small.dravel");
        ASSERT_FALSE(doc);
        // The time limit catches a reader that works through the claimed size, up to 2 GB, before
        // it notices that the archive holds less than 1000 bytes.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(doc.error().code, r.code);
        EXPECT_EQ(doc.error().localizedDescription,
                  std::string("The file “small.dravel” could not be opened because ") + r.reason + ".");
    }
    // The unpatched archive still reads.
    std::string path = folder + "/small.dravel";
    EXPECT_TRUE(readNativeDocument(path));
}

TEST(BoundedRead, GzipBombsAreTooLarge) {
    std::string folder = freshFolder("bounded-gzip");
    // 64 MiB of blanks after an XML declaration compress to some 64 KB: a
    // thousand to one, far past any drawing.
    std::string bomb = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + std::string(std::size_t(64) << 20, ' ');
    auto gz = gzipCompress(bomb);
    ASSERT_TRUE(gz);
    // Clearing a string keeps its storage, so shrink_to_fit asks for the 64 MiB to be given back
    // before the reads begin.
    bomb.clear();
    bomb.shrink_to_fit();
    // The compressed file must stay under 1 MiB, so that a refusal comes from what it expands to
    // and not from its own size.
    ASSERT_LT(gz->size(), std::size_t(1) << 20);

    std::string single = folder + "/bomb.dravel";
    writeFile(single, *gz);
    std::string package = folder + "/package.dravel";
    fs::create_directory(package);
    // The same bytes serve as a single file and as the property list of a package, since both ways
    // of opening a document need the limit. The error names the document in both cases, not the
    // member.
    writeFile(package + "/data.plist", *gz);
    for (const std::string& path : {single, package}) {
        SCOPED_TRACE(path);
        auto start = Clock::now();
        ZDPortfolio p;
        auto st = readPortfolio(p, path);
        ASSERT_FALSE(st);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(st.error().code, fnd::FileReadTooLargeError);
        EXPECT_EQ(st.error().localizedDescription,
                  "The file “" + fs::path(path).filename().string() +
                      "” could not be opened because its compressed data expands to more than 16 MB, far more than a drawing "
                      "of its size holds.");
    }
    // A compressed document of ordinary size still reads.
    RichDocument d = buildRichDocument();
    // Written with compression on, to show that the limit leaves an ordinary compressed document
    // alone.
    std::string good = folder + "/good.dravel";
    ASSERT_TRUE(writePortfolio(*d.portfolio, good, {NativeFileTypeSingleFile, true}));
    ZDPortfolio p;
    EXPECT_TRUE(readPortfolio(p, good));
}

TEST(BoundedRead, PackageMembersMustBeRegularFilesInsideThePackage) {
    RichDocument d = buildRichDocument();
    std::string folder = freshFolder("bounded-package");
    std::string path = folder + "/p.dravel";
    writeFile(folder + "/outside.png", "not inside");
    // Each row names a member and the function that puts something else in its place, with the end
    // of the message expected for it. Links, hard links and other kinds of file have different
    // messages.
    struct Row {
        const char* name;
        const char* member;
        std::function<void(const std::string&)> make;
        const char* what;
    } rows[] = {
        {"link to /dev/zero", "image1.png", [](const std::string& f) { fs::create_symlink("/dev/zero", f); },
         "is a symbolic link, not a file inside the package"},
        {"link out of the package", "image1.png",
         [&](const std::string& f) { fs::create_symlink(folder + "/outside.png", f); },
         "is a symbolic link, not a file inside the package"},
        {"FIFO", "image1.png", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         "is not a regular file"},
        {"folder", "image1.png", [](const std::string& f) { fs::create_directory(f); }, "is not a regular file"},
        {"property list is a FIFO", "data.plist", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         "is not a regular file"},
        {"property list is a link to /dev/zero", "data.plist",
         [](const std::string& f) { fs::create_symlink("/dev/zero", f); },
         "is a symbolic link, not a file inside the package"},
        // A hard link is the same file as one outside: whoever made the
        // package may have linked a file of the user's that it cannot read.
        {"hard link to a file outside", "image1.png",
         [&](const std::string& f) { fs::create_hard_link(folder + "/outside.png", f); },
         "is a hard link to a file that may lie outside the package"},
        {"property list is a hard link", "data.plist",
         [&](const std::string& f) {
             // The linked file holds the document's own valid property list, so the hard link is
             // the one thing that can be wrong with this package.
             writeFile(folder + "/outside.plist", readFile(folder + "/saved.plist"));
             fs::create_hard_link(folder + "/outside.plist", f);
         },
         "is a hard link to a file that may lie outside the package"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(writePortfolio(*d.portfolio, path, {NativeFileTypePackage, false}));
        std::string member = path + "/" + r.member;
        // Saved before the member is removed, because in some rows the member is data.plist itself
        // and the hard link row needs its content afterwards.
        fs::copy_file(path + "/data.plist", folder + "/saved.plist", fs::copy_options::overwrite_existing);
        // The name has to be free first: making a link, a FIFO or a folder fails where a file
        // already exists.
        fs::remove(member);
        r.make(member);
        auto start = Clock::now();
        ZDPortfolio p;
        auto st = readPortfolio(p, path);
        ASSERT_FALSE(st);
        // A FIFO without a writer blocks an ordinary open for reading, and /dev/zero never comes
        // to an end, so the kind of file has to be found out before its content is read.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(st.error().localizedDescription, std::string("The file “p.dravel” could not be opened because the package member “") +
                                                       r.member + "” " + r.what + ".");
        fs::remove_all(path);
        // Most rows do not make this file, and removing one that is absent is no error. The link
        // in the package went with the folder above.
        fs::remove(folder + "/outside.plist");
    }
    // The file outside was never touched, and a package of single links reads.
    EXPECT_EQ(readFile(folder + "/outside.png"), "not inside");
    ASSERT_TRUE(writePortfolio(*d.portfolio, path, {NativeFileTypePackage, false}));
    ZDPortfolio p;
    EXPECT_TRUE(readPortfolio(p, path));
}

TEST(BoundedRead, ReadingAPortfolioThatRunsOutOfMemoryGivesAClearError) {
    RichDocument d = buildRichDocument();
    std::string folder = freshFolder("bounded-memory");
    std::string path = folder + "/big.dravel";
    ASSERT_TRUE(writePortfolio(*d.portfolio, path, {}));
    // The two exceptions that a failed allocation or an impossible container size raises. They are
    // thrown on purpose, so the test needs no real shortage of memory.
    struct Row {
        const char* name;
        std::function<void()> raise;
    } rows[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }},
        {"length_error", [] { throw std::length_error("vector::reserve"); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Makes the next read throw from inside the reader, which has to turn the exception into
        // an error status and not let it through to the caller.
        setNativeReadFaultInjector([&](std::string_view) { r.raise(); });
        ZDPortfolio p;
        fnd::Status st;
        EXPECT_NO_THROW(st = readPortfolio(p, path));
        // Cleared right after the read and before an ASSERT can leave the test. The injector holds
        // a reference to the current row and would otherwise also act on later reads.
        setNativeReadFaultInjector({});
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error().code, fnd::FileReadTooLargeError);
        EXPECT_EQ(st.error().localizedDescription,
                  "The file “big.dravel” could not be opened because there is not enough memory to read it.");
    }
    ZDPortfolio p;
    // The same file reads once the injector is gone, so the failures came from the exceptions and
    // not from the document.
    EXPECT_TRUE(readPortfolio(p, path));
}

TEST(BoundedRead, OnlyRegularFilesAreOpenedAsDocuments) {
    std::string folder = freshFolder("bounded-special");
    std::string fifo = folder + "/fifo.dravel";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string zero = folder + "/zero.dravel";
    fs::create_symlink("/dev/zero", zero);
    // Here the document path itself is the special file. Both kinds give one message, which does
    // not mention the link, unlike the messages for package members.
    for (const std::string& path : {fifo, zero}) {
        SCOPED_TRACE(path);
        auto start = Clock::now();
        ZDPortfolio p;
        auto st = readPortfolio(p, path);
        ASSERT_FALSE(st);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(st.error().localizedDescription,
                  "The file “" + fs::path(path).filename().string() + "” could not be opened because it is not a regular file.");
    }
}
