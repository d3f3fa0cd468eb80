// The compound-file library: files written by our writer and by libgsf read
// back alike, and damaged headers, chains and directories give their statuses.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "storage/CompoundFile.h"
#include "storage/CompoundFileWriter.h"

namespace fs = std::filesystem;
using namespace cfb;

namespace {

// Fixture that gives each test its own temporary directory and the helpers to build files, patch
// bytes in them and read streams back. The static helpers keep no state, so the directory is all
// that the methods of a test share.
class CompoundFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string. The
        // directory is taken over only once the call has succeeded.
        std::string tmpl = (fs::temp_directory_path() / "cfbtest-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Makes test bytes that depend on position and seed: with seed 1, byte 0 is 7 and byte 1 is
    // 38. The i / 251 term keeps the bytes from repeating every 256, as byte 256 is 8 and not 7,
    // so a reader that mixes up neighbouring sectors is noticed.
    static std::string pattern(std::size_t n, unsigned seed) {
        std::string s(n, '\0');
        for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 255);
        return s;
    }
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Truncates first, so a shorter content written under a name used before leaves no old tail,
    // and an empty string gives a file of zero bytes.
    static void spit(const fs::path& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Returns what the command prints on standard output. Its exit code is dropped and a failed
    // popen gives an empty string, so callers judge a command by its output.
    static std::string run(const std::string& command) {
        std::string out;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            ::pclose(p);
        }
        return out;
    }
    // Opens and reads a whole stream in one step. The first nonzero status wins and goes to the
    // caller if asked for. A failed open returns an empty string, just as an empty stream does, so
    // a test that must tell them apart passes status.
    static std::string streamBytes(CompoundFile& cf, std::uint32_t storage, const char* name, int* status = nullptr) {
        std::unique_ptr<Stream> s;
        int st = cf.openChildStream(storage, widen(name), s);
        std::string out;
        if (!st) st = s->readAll(out);
        if (status) *status = st;
        return out;
    }
    // Reads four bytes, lowest first, at any offset of the file and not only in the header: 34 12
    // 00 00 gives 0x1234. The cast to unsigned char stops bytes from 0x80 up from being
    // sign-extended over the rest. The caller must make sure that at + 3 is inside the string.
    static std::uint32_t headerU32(const std::string& bytes, std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    }
    // The inverse of headerU32: overwrites four existing bytes, lowest first, and never lengthens
    // the string.
    static void setU32(std::string& bytes, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 255);
    }

    // A small file: a mini stream, a regular stream, a storage with a stream.
    fs::path writeSample() {
        CompoundFileWriter w;
        std::uint32_t small = 0, big = 0, sub = 0, inner = 0;
        // EXPECT is used here because the ASSERT macros return without a value, which a function
        // returning a path can't do. VisioDocument has to be created first, since a test below
        // expects it at the top of the child tree.
        EXPECT_EQ(w.createChildStream(0, widen("VisioDocument"), big), StatusOK);
        EXPECT_EQ(w.createChildStream(0, widen("\x05SummaryInformation"), small), StatusOK);
        EXPECT_EQ(w.createChildStorage(0, widen("Sub"), sub), StatusOK);
        EXPECT_EQ(w.createChildStream(sub, widen("Inner"), inner), StatusOK);
        // The sizes sit around the 4096-byte cutoff: 4095 is the largest stream kept in the mini
        // stream, while 4096 and 9000 go to regular sectors.
        const std::string a = pattern(4095, 1), b = pattern(9000, 2), c = pattern(4096, 3);
        w.writeStream(small, a.data(), a.size());
        w.writeStream(big, b.data(), b.size());
        w.writeStream(inner, c.data(), c.size());
        w.setTimes(sub, 1700000000, 1700000100);
        const fs::path p = dir / "sample.cfb";
        EXPECT_EQ(w.write(p.string()), StatusOK);
        return p;
    }
    fs::path dir;
};

}  // namespace

// Writing at a position, cutting and growing a stream: what the reader
// gets back, across the mini-stream cutoff.
TEST_F(CompoundFileTest, StreamsWrittenAtPositionsAndResizedReadBack) {
    // One length lies above the 4096-byte cutoff and one below it, so the steps can move a stream
    // from one kind of storage to the other.
    const std::string a = pattern(5000, 4), b = pattern(300, 5);
    const struct {
        const char* what;
        std::function<void(CompoundFileWriter&, std::uint32_t)> steps;
        std::string expected;
    } cases[] = {
        {"overwritten inside", [&](CompoundFileWriter& w, std::uint32_t s) {
             // The 300 new bytes replace bytes 100 to 399. The length stays 5000 and the old
             // content goes on from byte 400.
             w.writeStream(s, a.data(), a.size());
             w.seekStream(s, 100, 0);
             w.writeStream(s, b.data(), b.size());
         }, a.substr(0, 100) + b + a.substr(400)},
        {"written past the end", [&](CompoundFileWriter& w, std::uint32_t s) {
             w.writeStream(s, b.data(), b.size());
             // Origin 1 counts from the current position, which is 300 after the write, so the
             // next write starts at 5000. The gap of 4700 bytes must read as zeros, and the stream
             // ends at 5300, past the cutoff.
             w.seekStream(s, 4700, 1);
             w.writeStream(s, b.data(), b.size());
         }, b + std::string(4700, '\0') + b},
        {"cut below the cutoff", [&](CompoundFileWriter& w, std::uint32_t s) {
             // Starts at 5000 bytes in regular sectors and ends at 1000, which belongs in the mini
             // stream.
             w.writeStream(s, a.data(), a.size());
             w.setStreamSize(s, 1000);
         }, a.substr(0, 1000)},
        {"grown with zeros, the position kept", [&](CompoundFileWriter& w, std::uint32_t s) {
             w.writeStream(s, b.data(), b.size());
             // Growing leaves the position at 300, so the two letters land right behind the old
             // content and 3898 zeros follow them.
             w.setStreamSize(s, 4200);
             w.writeStream(s, "xy", 2);
         }, b + "xy" + std::string(4200 - b.size() - 2, '\0')},
        {"appended from the end", [&](CompoundFileWriter& w, std::uint32_t s) {
             w.writeStream(s, b.data(), b.size());
             // Going back to the start first makes the next seek matter. Without it the position
             // would already be at the end, and origin 2 would not be tested.
             w.seekStream(s, 0, 0);
             w.seekStream(s, 0, 2);
             w.writeStream(s, b.data(), b.size());
         }, b + b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a new writer but writes to the same path, so write must also
        // replace the file that the case before left there.
        CompoundFileWriter w;
        std::uint32_t s = 0;
        ASSERT_EQ(w.createChildStream(0, widen("S"), s), StatusOK);
        c.steps(w, s);
        const fs::path p = dir / "positions.cfb";
        ASSERT_EQ(w.write(p.string()), StatusOK);
        std::unique_ptr<CompoundFile> cf;
        ASSERT_EQ(CompoundFile::openCompoundFile(p.string(), 0, cf), StatusOK);
        EXPECT_EQ(streamBytes(*cf, 0, "S"), c.expected);
    }
    CompoundFileWriter w;
    std::uint32_t s = 0, storage = 0;
    w.createChildStream(0, widen("S"), s);
    w.createChildStorage(0, widen("T"), storage);
    // A position before the start is refused and leaves the position at 0, as the last check
    // shows. A storage has no size to set.
    EXPECT_EQ(w.seekStream(s, -1, 0), StatusInvalidArgument);
    EXPECT_EQ(w.setStreamSize(storage, 10), StatusInvalidArgument);
    EXPECT_EQ(w.streamPosition(s), 0u);
}

// An attached output file exists at once and is written when the writer is closed.
TEST_F(CompoundFileTest, AnAttachedFileIsWrittenOnClose) {
    CompoundFileWriter w;
    const fs::path p = dir / "attached.cfb";
    ASSERT_EQ(w.attachOutputFile(p.string()), StatusOK);
    EXPECT_TRUE(fs::exists(p));
    // A writer takes one output file at a time, so a second attach is refused while the first is
    // still open.
    EXPECT_EQ(w.attachOutputFile((dir / "other.cfb").string()), StatusExists);
    std::uint32_t s = 0;
    w.createChildStream(0, widen("VisioDocument"), s);
    const std::string bytes = pattern(6000, 6);
    w.writeStream(s, bytes.data(), bytes.size());
    ASSERT_EQ(w.closeCompoundFile(), StatusOK);
    std::unique_ptr<CompoundFile> cf;
    ASSERT_EQ(CompoundFile::openCompoundFile(p.string(), 0, cf), StatusOK);
    EXPECT_EQ(streamBytes(*cf, 0, "VisioDocument"), bytes);
    // The closed writer has let go of its file, so this attach gets as far as creating the new
    // one. It then fails on the missing folder, and not with StatusExists.
    EXPECT_EQ(w.attachOutputFile((dir / "missing" / "x.cfb").string()), StatusIOError);
}

TEST_F(CompoundFileTest, WrittenFilesReadBack) {
    const fs::path p = writeSample();
    std::unique_ptr<CompoundFile> cf;
    ASSERT_EQ(CompoundFile::openCompoundFile(p.string(), 0, cf), StatusOK);
    EXPECT_EQ(cf->sectorSize(), 512u);
    EXPECT_EQ(streamBytes(*cf, 0, "VisioDocument"), pattern(9000, 2));
    EXPECT_EQ(streamBytes(*cf, 0, "\x05SummaryInformation"), pattern(4095, 1));  // from the mini stream
    EXPECT_EQ(streamBytes(*cf, 0, "visiodocument"), pattern(9000, 2));  // names fold case
    int status = 0;
    // One letter too few and, below, one too many: a name that only shares its beginning must not
    // match.
    streamBytes(*cf, 0, "VisioDocumen", &status);
    EXPECT_EQ(status, StatusNotFound);
    streamBytes(*cf, 0, "VisioDocumentX", &status);
    EXPECT_EQ(status, StatusNotFound);
    streamBytes(*cf, 0, "Sub", &status);
    EXPECT_EQ(status, StatusNotStream);
    std::uint32_t sub = 0;
    ASSERT_EQ(cf->openChildStorage(0, widen("Sub"), sub), StatusOK);
    EXPECT_EQ(streamBytes(*cf, sub, "Inner"), pattern(4096, 3));  // at the cutoff: regular sectors
    std::uint32_t notStorage = 0;
    EXPECT_EQ(cf->openChildStorage(0, widen("VisioDocument"), notStorage), StatusNotStorage);
    // A name holds at most 31 characters, so one of 32 is refused as an argument before it counts
    // as not found.
    EXPECT_EQ(cf->openChildStorage(0, widen(std::string(32, 'a')), notStorage), StatusInvalidArgument);

    std::vector<StgInfo> children;
    ASSERT_EQ(cf->getChildrenInfo(0, children), StatusOK);
    // Only direct children are listed. Inner lies inside Sub and must not appear here.
    ASSERT_EQ(children.size(), 3u);
    std::vector<std::u32string> names;
    for (const auto& c : children) names.push_back(c.name);
    // Pre-order of the tree built in creation order: the first child is its top.
    EXPECT_EQ(names[0], widen("VisioDocument"));
    for (const auto& c : children)
        if (c.name == widen("Sub")) {
            // In this listing type 0 stands for a storage. The two times are the ones writeSample
            // set on it.
            EXPECT_EQ(c.type, 0);
            EXPECT_EQ(c.created, 1700000000);
            EXPECT_EQ(c.modified, 1700000100);
        }
}

TEST_F(CompoundFileTest, StreamPositionsAndTypedReads) {
    CompoundFileWriter w;
    std::uint32_t s = 0;
    w.createChildStream(0, widen("S"), s);
    // Sixteen bytes, lowest byte first: 0x1234, then FE FF which is -2 as a signed value, then
    // 0x12345678, then the units h, i, zero and x. The x after the zero shows whether the text
    // read goes too far.
    const unsigned char bytes[] = {0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 'h', 0, 'i', 0, 0, 0, 'x', 0};
    w.writeStream(s, bytes, sizeof bytes);
    const fs::path p = dir / "typed.cfb";
    ASSERT_EQ(w.write(p.string()), StatusOK);
    std::unique_ptr<CompoundFile> cf;
    ASSERT_EQ(CompoundFile::openCompoundFile(p.string(), 0, cf), StatusOK);
    std::unique_ptr<Stream> st;
    ASSERT_EQ(cf->openChildStream(0, widen("S"), st), StatusOK);
    std::uint16_t u16 = 0;
    std::int16_t i16 = 0;
    std::uint32_t u32 = 0;
    EXPECT_EQ(st->readUInt16(u16), StatusOK);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(st->readInt16(i16), StatusOK);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(st->readUInt32(u32), StatusOK);
    EXPECT_EQ(u32, 0x12345678u);
    // The count goes in as the units wanted and comes back as the units delivered, the zero unit
    // included.
    std::uint32_t count = 10;
    std::u32string units;
    EXPECT_EQ(st->readUtf16Units(count, units), StatusOK);
    EXPECT_EQ(count, 3u);  // stops after the zero unit
    EXPECT_EQ(units, (std::u32string{U'h', U'i', 0}));
    // 10 bytes asked at size - 4: 4 delivered; then end of stream.
    ASSERT_EQ(st->seek(-4, 2), StatusOK);
    char buf[10];
    count = 10;
    EXPECT_EQ(st->read(buf, count), StatusOK);
    EXPECT_EQ(count, 4u);
    // The count has to be set again because the read before changed it to 4. A short read still
    // succeeds, and only a read that starts at the end reports the end of the stream.
    count = 10;
    EXPECT_EQ(st->read(buf, count), StatusEndOfStream);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(st->seek(-1, 0), StatusInvalidArgument);
    // The position is 16 here, so this would lead to -84. The next line uses an origin that is
    // none of 0, 1 and 2.
    EXPECT_EQ(st->seek(-100, 1), StatusInvalidArgument);
    EXPECT_EQ(st->seek(3, 7), StatusInvalidArgument);
    // Seeking past the end is allowed. The position is then 116 in a stream of 16 bytes, and the
    // rest must come out as 0 instead of wrapping round as an unsigned difference.
    EXPECT_EQ(st->seek(100, 2), StatusOK);
    EXPECT_EQ(st->remaining(), 0u);
}

// A FAT sector of 512 bytes maps 128 sectors, the FAT sectors themselves included. 13790 data
// sectors, one for the directory and 109 for the FAT make 13900, within 109 * 128 = 13952. With
// 13888 data sectors that limit is passed, so a 110th FAT sector is needed, and a DIFAT sector to
// point to it.
TEST_F(CompoundFileTest, FatSectorsBeyondTheHeaderAreFoundThroughTheDifat) {
    // 109 FAT sectors fit the header; 110 need one DIFAT sector.
    struct Case {
        std::size_t bytes;
        std::uint32_t fatSectors, difatSectors;
    } cases[] = {{13790u * 512, 109, 0}, {13888u * 512, 110, 1}};
    for (const auto& c : cases) {
        CompoundFileWriter w;
        std::uint32_t s = 0;
        w.createChildStream(0, widen("Big"), s);
        const std::string data = pattern(c.bytes, 5);
        w.writeStream(s, data.data(), data.size());
        const fs::path p = dir / "big.cfb";
        ASSERT_EQ(w.write(p.string()), StatusOK);
        const std::string file = slurp(p);
        EXPECT_EQ(headerU32(file, 44), c.fatSectors);
        EXPECT_EQ(headerU32(file, 72), c.difatSectors);
        if (c.difatSectors) {
            // The last slot of a DIFAT sector holds its own number plus one.
            const std::uint32_t difat = headerU32(file, 68);
            // Sector n starts at (n + 1) * 512 because the header fills the first 512 bytes. Byte
            // 508 is where the last of the 128 slots begins.
            EXPECT_EQ(headerU32(file, (difat + 1) * 512 + 508), difat + 1);
        }
        std::unique_ptr<CompoundFile> cf;
        ASSERT_EQ(CompoundFile::openCompoundFile(p.string(), 0, cf), StatusOK) << c.fatSectors;
        EXPECT_EQ(streamBytes(*cf, 0, "Big"), data) << c.fatSectors;
    }
}

TEST_F(CompoundFileTest, DamagedFilesGiveTheirStatus) {
    const std::string good = slurp(writeSample());
    // Only the status is returned. Each call overwrites the same file, and the opened object is
    // gone before the next one.
    auto statusOf = [&](const std::string& bytes) {
        const fs::path p = dir / "damaged.cfb";
        spit(p, bytes);
        std::unique_ptr<CompoundFile> cf;
        return CompoundFile::openCompoundFile(p.string(), 0, cf);
    };
    // Returns a copy of the good file with one field changed, so damage never adds up between
    // cases. Width 2 is needed for the short header fields: four bytes written at 28 would also
    // destroy the sector shift at 30.
    auto with = [&](std::size_t at, std::uint32_t v, int width = 4) {
        std::string b = good;
        if (width == 2) {
            b[at] = static_cast<char>(v & 255);
            b[at + 1] = static_cast<char>(v >> 8);
        } else {
            setU32(b, at, v);
        }
        return b;
    };
    // Offset 48 holds the number of the first directory sector, and the root is the first entry in
    // it. Within that entry, 66 is the type and 76 the link to the top child.
    const std::uint32_t firstDirectory = headerU32(good, 48);
    const std::size_t rootEntry = (firstDirectory + 1) * 512;
    // Each case damages one thing. A mini shift of 9 equals the sector shift and must be below it,
    // child link 5000 lies past the last entry, and child link 0 leads the root back to itself.
    // Byte order FFFF is the one change the reader accepts.
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    } cases[] = {
        {"empty", "", StatusEmptyFile},
        {"75 bytes", good.substr(0, 75), StatusNotCompoundFile},
        {"signature", with(0, 0x11223344), StatusNotCompoundFile},
        {"byte order FFFD", with(28, 0xFFFD, 2), StatusNotCompoundFile},
        {"byte order FFFF", with(28, 0xFFFF, 2), StatusOK},
        {"sector shift 6", with(30, 6, 2), StatusNotCompoundFile},
        {"sector shift 31", with(30, 31, 2), StatusNotCompoundFile},
        {"mini shift not below", with(32, 9, 2), StatusNotCompoundFile},
        {"FAT count beyond the file", with(44, 0x7FFFFFFF), StatusCorruptFAT},
        {"directory chain outside the FAT", with(48, 0x00FFFFFF), StatusCorruptFAT},
        {"mini FAT count beyond the file", with(64, 0x10000000), StatusCorruptFAT},
        {"root is not a storage", with(rootEntry + 66, 2, 2), StatusNotStorage},
        {"child link out of range", with(rootEntry + 76, 5000), StatusCorruptDirectory},
        {"child links in a loop", with(rootEntry + 76, 0), StatusCorruptDirectory},
        {"not a compound file", std::string(600, 'x'), StatusNotCompoundFile},
    };
    for (const auto& c : cases) EXPECT_EQ(statusOf(c.bytes), c.status) << c.what;

    // A FAT chain that loops onto itself: the directory's first sector points at itself.
    std::string loop = good;
    // Offset 76 holds the number of the first FAT sector. The sample has far fewer than 128
    // sectors, so that one FAT sector holds the slot of the directory, four bytes per sector
    // number.
    const std::uint32_t fatSector = headerU32(good, 76);
    setU32(loop, (fatSector + 1) * 512 + 4 * firstDirectory, firstDirectory);
    EXPECT_EQ(statusOf(loop), StatusCorruptFAT);
    std::unique_ptr<CompoundFile> cf;
    EXPECT_EQ(CompoundFile::openCompoundFile((dir / "absent").string(), 0, cf), StatusCannotOpen);
    EXPECT_EQ(CompoundFile::openCompoundFile("", 0, cf), StatusInvalidArgument);
}

TEST_F(CompoundFileTest, NamesAndTimes) {
    CompoundFileWriter w;
    std::uint32_t a = 0;
    EXPECT_EQ(w.createChildStream(0, widen("Name"), a), StatusOK);
    EXPECT_EQ(w.createChildStream(0, widen("NAME"), a), StatusExists);
    EXPECT_EQ(w.createChildStream(0, widen(std::string(32, 'n')), a), StatusInvalidArgument);
    EXPECT_EQ(w.createChildStream(0, U"", a), StatusInvalidArgument);
    // Entry 1 is the stream created first. Only a storage can be a parent.
    EXPECT_EQ(w.createChildStream(1, widen("Child of a stream"), a), StatusInvalidArgument);

    EXPECT_LT(compareNames(U"zz", U"aaa"), 0);  // shorter first
    EXPECT_EQ(compareNames(U"abc", U"ABC"), 0);
    // A file time of zero means that no time is set and gives 0, while a value of 1 further down
    // is a real time in 1601.
    EXPECT_EQ(secondsFromFileTime(0), 0);
    // 116444736000000000 is the start of 1970 in steps of 100 nanoseconds, ten million to the
    // second. Parts of a second round down: 9999999 steps later is still second 0, and one step
    // earlier is already -1, where plain integer division would give 0.
    EXPECT_EQ(secondsFromFileTime(116444736000000000ULL + 9999999), 0);
    EXPECT_EQ(secondsFromFileTime(116444736000000000ULL - 1), -1);
    EXPECT_EQ(secondsFromFileTime(fileTimeFromSeconds(1700000000)), 1700000000);
    // Times far outside the range of signed FILETIME arithmetic.
    EXPECT_EQ(secondsFromFileTime(0xFFFFFFFFFFFFFFFFULL), static_cast<std::int64_t>((0xFFFFFFFFFFFFFFFFULL - 116444736000000000ULL) / 10000000));
    EXPECT_EQ(secondsFromFileTime(1), -11644473600);
}

TEST_F(CompoundFileTest, FuzzFindingsStayFixed) {
    // Inputs the fuzzer found; each must open or fail with a status, nothing worse.
    for (const auto& e : fs::directory_iterator(fs::path(ZD_VISIO_TEST_DATA) / "regressions")) {
        if (e.path().extension() != ".cfb") continue;
        std::unique_ptr<CompoundFile> cf;
        const int status = CompoundFile::openCompoundFile(e.path().string(), 0, cf);
        // Which status comes back doesn't matter here. The test is that the call returns at all,
        // with a value from the known range.
        EXPECT_TRUE(status == StatusOK || (status >= 1 && status <= 17)) << e.path();
    }
}

TEST_F(CompoundFileTest, OursAndLibgsfAgree) {
    if (!fs::exists("/usr/bin/gsf")) GTEST_SKIP() << "gsf (libgsf-bin, installed by scripts/deps.sh) is missing";
    // Our file, listed and extracted by gsf.
    const fs::path ours = writeSample();
    // Error output is merged in so that a failing check prints it. The two cat commands below
    // leave it out, because their output is compared byte for byte.
    const std::string listing = run("gsf list '" + ours.string() + "' 2>&1");
    EXPECT_NE(listing.find("VisioDocument"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Sub"), std::string::npos) << listing;
    EXPECT_EQ(run("gsf cat '" + ours.string() + "' VisioDocument"), pattern(9000, 2));
    EXPECT_EQ(run("gsf cat '" + ours.string() + "' Sub/Inner"), pattern(4096, 3));

    // gsf's file, read by ours.
    spit(dir / "small", pattern(100, 7));
    // One size goes to the mini stream and one to regular sectors, so both ways of reading are
    // tried on a file from another writer.
    spit(dir / "large", pattern(70000, 8));
    const fs::path theirs = dir / "theirs.cfb";
    // Running inside the directory lets the inputs be given by bare names, the ones looked up
    // below. The output is dropped, and a failed command shows when the file is opened.
    run("cd '" + dir.string() + "' && gsf createole '" + theirs.string() + "' small large 2>&1");
    std::unique_ptr<CompoundFile> cf;
    ASSERT_EQ(CompoundFile::openCompoundFile(theirs.string(), 0, cf), StatusOK);
    EXPECT_EQ(streamBytes(*cf, 0, "small"), pattern(100, 7));
    EXPECT_EQ(streamBytes(*cf, 0, "large"), pattern(70000, 8));
}

TEST_F(CompoundFileTest, SharedVisioFixturesOpen) {
    // The binary drawings of the shared fixtures are compound files with a VisioDocument stream.
    const fs::path folder = fs::path(ZD_SHARED_FIXTURES) / "visio";
    if (!fs::exists(folder)) GTEST_SKIP() << "no shared fixtures at " << folder;
    // Counts the drawings tried, so that a folder without any fails the test instead of passing
    // with nothing checked.
    int seen = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() != ".vsd") continue;
        ++seen;
        std::unique_ptr<CompoundFile> cf;
        ASSERT_EQ(CompoundFile::openCompoundFile(e.path().string(), 0, cf), StatusOK) << e.path();
        int status = 0;
        const std::string bytes = streamBytes(*cf, 0, "VisioDocument", &status);
        EXPECT_EQ(status, StatusOK) << e.path();
        EXPECT_GT(bytes.size(), 0u) << e.path();
    }
    EXPECT_GT(seen, 0);
}

// The header of every written file, read by offset, and its contents read
// back: 512-byte sectors in version 3, and 4096-byte sectors in version 4
// once the file reaches the large-file offset.
TEST_F(CompoundFileTest, HeaderFieldsAndTheSwitchToVersionFour) {
    // Offsets relative to where the last 512-byte sector of this content
    // starts (the file's size less one sector), or absolute.
    const struct {
        // The order of the cases matters: the first one records where the last sector starts, and
        // the two relative ones build on it. They use the same content, so their files would have
        // the same 512-byte layout.
        const char* what;
        bool relative;
        std::int64_t largeFileOffset;
        std::size_t bigBytes;
        std::uint16_t major, shift;
    } cases[] = {
        {"small file", false, 0x7FFF0001, 9000, 3, 9},
        {"last sector just below the offset", true, 1, 9000, 3, 9},
        {"last sector at the offset", true, 0, 9000, 4, 12},
        {"far beyond it", false, 4096, 50000, 4, 12},
    };
    std::uint64_t lastSector = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CompoundFileWriter w;
        // With the offset one byte above the start of the last sector the file stays in version 3.
        // With the offset exactly there it changes to version 4.
        w.setLargeFileOffset(c.relative ? lastSector + c.largeFileOffset : c.largeFileOffset);
        const fs::path p = dir / "header.cfb";
        ASSERT_EQ(w.attachOutputFile(p.string()), StatusOK);
        std::uint32_t big = 0, small = 0, sub = 0, inner = 0;
        w.createChildStream(0, widen("VisioDocument"), big);
        w.createChildStream(0, widen("Small"), small);
        w.createChildStorage(0, widen("Sub"), sub);
        w.createChildStream(sub, widen("Inner"), inner);
        const std::string a = pattern(c.bigBytes, 1), b = pattern(300, 2), d = pattern(5000, 3);
        w.writeStream(big, a.data(), a.size());
        w.writeStream(small, b.data(), b.size());
        w.writeStream(inner, d.data(), d.size());
        ASSERT_EQ(w.closeCompoundFile(), StatusOK);

        const std::string file = slurp(p);
        const std::uint32_t S = 1u << c.shift;
        ASSERT_EQ(file.size() % S, 0u);
        // Takes the low half of a four-byte read, which is the two-byte value at that offset.
        auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(headerU32(file, at) & 0xFFFF); };
        EXPECT_EQ(u16(24), 0x003E);
        EXPECT_EQ(u16(26), c.major);
        EXPECT_EQ(u16(28), 0xFFFE);
        EXPECT_EQ(u16(30), c.shift);
        EXPECT_EQ(u16(32), 6);
        EXPECT_EQ(headerU32(file, 52), 1u) << "transaction signature";
        EXPECT_EQ(headerU32(file, 56), 4096u);
        // Directory sectors are counted only for sectors above 512 bytes.
        const std::uint32_t dirSectors = headerU32(file, 40);
        if (c.shift == 9) {
            EXPECT_EQ(dirSectors, 0u);
        } else {
            // The root and its four descendants make five entries of 128 bytes, which fit one
            // sector of 4096.
            EXPECT_EQ(dirSectors, 1u);
            // The search starts behind the 512 header bytes and must find its first nonzero byte
            // at 4096, where sector 0 begins.
            EXPECT_EQ(file.find_first_not_of('\0', 512), S + 0) << "the header sector is padded with zeros";
        }
        const std::uint32_t fatSectors = headerU32(file, 44);
        // Keeps the whole FAT list in the header, so the loop below sees all of it: the FAT
        // sectors follow one another, and the slots left over are marked free.
        ASSERT_LT(fatSectors, 109u);
        for (std::uint32_t i = 0; i < 109; ++i)
            EXPECT_EQ(headerU32(file, 76 + 4 * i), i < fatSectors ? headerU32(file, 76) + i : FreeSector) << i;
        // Only the first case gets here. The size less one sector is where the last sector starts.
        if (!c.relative && c.shift == 9) lastSector = file.size() - 512;

        std::unique_ptr<CompoundFile> cf;
        ASSERT_EQ(CompoundFile::openCompoundFile(p.string(), 0, cf), StatusOK);
        EXPECT_EQ(cf->majorVersion(), c.major);
        EXPECT_EQ(cf->sectorSize(), S);
        EXPECT_EQ(streamBytes(*cf, 0, "VisioDocument"), a);
        EXPECT_EQ(streamBytes(*cf, 0, "Small"), b);
        std::uint32_t subRead = 0;
        ASSERT_EQ(cf->openChildStorage(0, widen("Sub"), subRead), StatusOK);
        EXPECT_EQ(streamBytes(*cf, subRead, "Inner"), d);
    }
}

// New storages and the streams written before closing carry the time they
// were made or closed; given times are kept; an unwritten stream has none.
TEST_F(CompoundFileTest, NewStoragesAndClosedStreamsCarryTheCurrentTime) {
    // Taken before the writer exists and again after it is closed. The times are whole seconds, so
    // the checks below include both ends.
    const auto before = static_cast<std::int64_t>(std::time(nullptr));
    CompoundFileWriter w;
    const fs::path p = dir / "times.cfb";
    ASSERT_EQ(w.attachOutputFile(p.string()), StatusOK);
    std::uint32_t storage = 0, written = 0, untouched = 0, given = 0;
    w.createChildStorage(0, widen("Storage"), storage);
    w.createChildStream(0, widen("Written"), written);
    w.createChildStream(0, widen("Untouched"), untouched);
    w.createChildStream(0, widen("Given"), given);
    w.writeStream(written, "abc", 3);
    w.writeStream(given, "abc", 3);
    w.setTimes(given, 1700000000, 1700000100);
    ASSERT_EQ(w.closeCompoundFile(), StatusOK);
    const auto after = static_cast<std::int64_t>(std::time(nullptr));

    std::unique_ptr<CompoundFile> cf;
    ASSERT_EQ(CompoundFile::openCompoundFile(p.string(), 0, cf), StatusOK);
    std::vector<StgInfo> children;
    ASSERT_EQ(cf->getChildrenInfo(0, children), StatusOK);
    const struct {
        const char* name;
        bool now;
        std::int64_t created;
    } cases[] = {{"Storage", true, 0}, {"Written", true, 0}, {"Untouched", false, 0}, {"Given", false, 1700000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t number = NoEntry;
        // Entry 0 is the root, so the search starts at 1. It ends when entry returns null past the
        // last one.
        for (std::uint32_t i = 1; const DirectoryEntry* e = cf->entry(i); ++i)
            if (e->name == widen(c.name)) number = i;
        // Has to stop the test, because the next line uses the entry without checking for null.
        ASSERT_NE(number, NoEntry);
        const std::int64_t created = cf->entry(number)->created;
        if (c.now) {
            EXPECT_GE(created, before);
            EXPECT_LE(created, after);
        } else {
            EXPECT_EQ(created, c.created);
        }
    }
}

// Measuring chains and finding the free-list head in a table.
TEST_F(CompoundFileTest, ChainsMeasuredAndTheFreeListHead) {
    // Each slot holds the number of the next sector. From 0 the chain runs 0, 1, 2 and ends, so
    // its length is 3. Slots 4 and 5 point at each other, and slot 6 points to 9 in a table of 8.
    // Length 0 therefore stands for an empty chain as well as a broken one.
    const std::vector<std::uint32_t> table = {1, 2, EndOfChain, FreeSector, 5, 4, 9, FreeSector};
    const struct {
        std::uint32_t start, length;
    } chains[] = {{0, 3}, {2, 1}, {EndOfChain, 0}, {4, 0} /* loops */, {6, 0} /* leaves the table */, {3, 0}};
    for (const auto& c : chains) EXPECT_EQ(CompoundFileWriter::chainLength(table, c.start), c.length) << c.start;
    EXPECT_EQ(CompoundFileWriter::freeListHead(table), 3u);
    // Without a free slot the answer is the size of the table, one past its last index.
    EXPECT_EQ(CompoundFileWriter::freeListHead({1, EndOfChain}), 2u);
}

// Taking an entry out of the child tree keeps every other child findable,
// whether it was a leaf, had one child or two; its entry is used again.
TEST_F(CompoundFileTest, UnlinkedEntriesLeaveTheRestOfTheTreeFindable) {
    // Inserted in this order the tree is  D( B(A, C), F(E, G) ), unbalanced
    // below: G has H on its right.
    const char* names[] = {"D", "B", "F", "A", "C", "E", "G", "H"};
    const struct {
        const char* what;
        std::vector<const char*> removed;
    } cases[] = {
        {"a leaf", {"A"}},
        {"one child", {"G"}},
        {"two children", {"B"}},
        {"the top", {"D"}},
        {"the top twice", {"D", "E"}},
        {"all of them", {"D", "B", "F", "A", "C", "E", "G", "H"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CompoundFileWriter w;
        std::map<std::string, std::uint32_t> numbers;
        for (const char* n : names) {
            ASSERT_EQ(w.createChildStream(0, widen(n), numbers[n]), StatusOK);
            // Each body names its own stream, so a link that leads to the wrong entry shows up in
            // the bytes.
            const std::string body = std::string("body of ") + n;
            w.writeStream(numbers[n], body.data(), body.size());
        }
        for (const char* r : c.removed) ASSERT_EQ(w.unlinkEntry(0, numbers[r]), StatusOK) << r;
        // A second removal must not find the entry, even though its number was valid before.
        EXPECT_EQ(w.unlinkEntry(0, numbers[c.removed[0]]), StatusNotFound);
        // The first unused entry is taken again.
        std::uint32_t again = 0;
        ASSERT_EQ(w.createChildStream(0, widen("New"), again), StatusOK);
        // NoEntry serves as the starting maximum, which works because it is larger than the number
        // of any entry. When all are removed the lowest is D, the first one created.
        std::uint32_t lowest = NoEntry;
        for (const char* r : c.removed) lowest = std::min(lowest, numbers[r]);
        EXPECT_EQ(again, lowest);

        const fs::path p = dir / "unlinked.cfb";
        ASSERT_EQ(w.write(p.string()), StatusOK);
        std::unique_ptr<CompoundFile> cf;
        ASSERT_EQ(CompoundFile::openCompoundFile(p.string(), 0, cf), StatusOK);
        std::vector<StgInfo> children;
        ASSERT_EQ(cf->getChildrenInfo(0, children), StatusOK);
        // Eight names less the removed ones, plus the new stream: 8 after removing a leaf, 1 after
        // removing all.
        EXPECT_EQ(children.size(), std::size(names) - c.removed.size() + 1);
        for (const char* n : names) {
            // Compares the text through std::string, since comparing two char pointers would
            // compare addresses.
            const bool gone = std::find_if(c.removed.begin(), c.removed.end(),
                                           [&](const char* r) { return std::string(r) == n; }) != c.removed.end();
            int status = 0;
            const std::string bytes = streamBytes(*cf, 0, n, &status);
            if (gone) {
                EXPECT_EQ(status, StatusNotFound) << n;
            } else {
                EXPECT_EQ(bytes, std::string("body of ") + n) << n;
            }
        }
        // The new stream was never written. It must read as empty and not give the body of the
        // removed stream whose entry it took over.
        EXPECT_EQ(streamBytes(*cf, 0, "New"), "");
    }
}
