// The compound-file library: files written by our writer and by libgsf read
// back alike, and damaged headers, chains and directories give their statuses.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "storage/CompoundFile.h"
#include "storage/CompoundFileWriter.h"

namespace fs = std::filesystem;
using namespace cfb;

namespace {

class CompoundFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "cfbtest-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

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
    static void spit(const fs::path& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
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
    static std::string streamBytes(CompoundFile& cf, std::uint32_t storage, const char* name, int* status = nullptr) {
        std::unique_ptr<Stream> s;
        int st = cf.openChildStream(storage, widen(name), s);
        std::string out;
        if (!st) st = s->readAll(out);
        if (status) *status = st;
        return out;
    }
    static std::uint32_t headerU32(const std::string& bytes, std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    }
    static void setU32(std::string& bytes, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 255);
    }

    // A small file: a mini stream, a regular stream, a storage with a stream.
    fs::path writeSample() {
        CompoundFileWriter w;
        std::uint32_t small = 0, big = 0, sub = 0, inner = 0;
        EXPECT_EQ(w.createChildStream(0, widen("VisioDocument"), big), StatusOK);
        EXPECT_EQ(w.createChildStream(0, widen("\x05SummaryInformation"), small), StatusOK);
        EXPECT_EQ(w.createChildStorage(0, widen("Sub"), sub), StatusOK);
        EXPECT_EQ(w.createChildStream(sub, widen("Inner"), inner), StatusOK);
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
    const std::string a = pattern(5000, 4), b = pattern(300, 5);
    const struct {
        const char* what;
        std::function<void(CompoundFileWriter&, std::uint32_t)> steps;
        std::string expected;
    } cases[] = {
        {"overwritten inside", [&](CompoundFileWriter& w, std::uint32_t s) {
             w.writeStream(s, a.data(), a.size());
             w.seekStream(s, 100, 0);
             w.writeStream(s, b.data(), b.size());
         }, a.substr(0, 100) + b + a.substr(400)},
        {"written past the end", [&](CompoundFileWriter& w, std::uint32_t s) {
             w.writeStream(s, b.data(), b.size());
             w.seekStream(s, 4700, 1);
             w.writeStream(s, b.data(), b.size());
         }, b + std::string(4700, '\0') + b},
        {"cut below the cutoff", [&](CompoundFileWriter& w, std::uint32_t s) {
             w.writeStream(s, a.data(), a.size());
             w.setStreamSize(s, 1000);
         }, a.substr(0, 1000)},
        {"grown with zeros, the position kept", [&](CompoundFileWriter& w, std::uint32_t s) {
             w.writeStream(s, b.data(), b.size());
             w.setStreamSize(s, 4200);
             w.writeStream(s, "xy", 2);
         }, b + "xy" + std::string(4200 - b.size() - 2, '\0')},
        {"appended from the end", [&](CompoundFileWriter& w, std::uint32_t s) {
             w.writeStream(s, b.data(), b.size());
             w.seekStream(s, 0, 0);
             w.seekStream(s, 0, 2);
             w.writeStream(s, b.data(), b.size());
         }, b + b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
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
    EXPECT_EQ(w.attachOutputFile((dir / "other.cfb").string()), StatusExists);
    std::uint32_t s = 0;
    w.createChildStream(0, widen("VisioDocument"), s);
    const std::string bytes = pattern(6000, 6);
    w.writeStream(s, bytes.data(), bytes.size());
    ASSERT_EQ(w.closeCompoundFile(), StatusOK);
    std::unique_ptr<CompoundFile> cf;
    ASSERT_EQ(CompoundFile::openCompoundFile(p.string(), 0, cf), StatusOK);
    EXPECT_EQ(streamBytes(*cf, 0, "VisioDocument"), bytes);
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
    EXPECT_EQ(cf->openChildStorage(0, widen(std::string(32, 'a')), notStorage), StatusInvalidArgument);

    std::vector<StgInfo> children;
    ASSERT_EQ(cf->getChildrenInfo(0, children), StatusOK);
    ASSERT_EQ(children.size(), 3u);
    std::vector<std::u32string> names;
    for (const auto& c : children) names.push_back(c.name);
    // Pre-order of the tree built in creation order: the first child is its top.
    EXPECT_EQ(names[0], widen("VisioDocument"));
    for (const auto& c : children)
        if (c.name == widen("Sub")) {
            EXPECT_EQ(c.type, 0);
            EXPECT_EQ(c.created, 1700000000);
            EXPECT_EQ(c.modified, 1700000100);
        }
}

TEST_F(CompoundFileTest, StreamPositionsAndTypedReads) {
    CompoundFileWriter w;
    std::uint32_t s = 0;
    w.createChildStream(0, widen("S"), s);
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
    count = 10;
    EXPECT_EQ(st->read(buf, count), StatusEndOfStream);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(st->seek(-1, 0), StatusInvalidArgument);
    EXPECT_EQ(st->seek(-100, 1), StatusInvalidArgument);
    EXPECT_EQ(st->seek(3, 7), StatusInvalidArgument);
    EXPECT_EQ(st->seek(100, 2), StatusOK);
    EXPECT_EQ(st->remaining(), 0u);
}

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
        std::unique_ptr<CompoundFile> cf;
        ASSERT_EQ(CompoundFile::openCompoundFile(p.string(), 0, cf), StatusOK) << c.fatSectors;
        EXPECT_EQ(streamBytes(*cf, 0, "Big"), data) << c.fatSectors;
    }
}

TEST_F(CompoundFileTest, DamagedFilesGiveTheirStatus) {
    const std::string good = slurp(writeSample());
    auto statusOf = [&](const std::string& bytes) {
        const fs::path p = dir / "damaged.cfb";
        spit(p, bytes);
        std::unique_ptr<CompoundFile> cf;
        return CompoundFile::openCompoundFile(p.string(), 0, cf);
    };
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
    const std::uint32_t firstDirectory = headerU32(good, 48);
    const std::size_t rootEntry = (firstDirectory + 1) * 512;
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
    EXPECT_EQ(w.createChildStream(1, widen("Child of a stream"), a), StatusInvalidArgument);

    EXPECT_LT(compareNames(U"zz", U"aaa"), 0);  // shorter first
    EXPECT_EQ(compareNames(U"abc", U"ABC"), 0);
    EXPECT_EQ(secondsFromFileTime(0), 0);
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
        EXPECT_TRUE(status == StatusOK || (status >= 1 && status <= 17)) << e.path();
    }
}

TEST_F(CompoundFileTest, OursAndLibgsfAgree) {
    if (!fs::exists("/usr/bin/gsf")) GTEST_SKIP() << "gsf (libgsf-bin, installed by scripts/deps.sh) is missing";
    // Our file, listed and extracted by gsf.
    const fs::path ours = writeSample();
    const std::string listing = run("gsf list '" + ours.string() + "' 2>&1");
    EXPECT_NE(listing.find("VisioDocument"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Sub"), std::string::npos) << listing;
    EXPECT_EQ(run("gsf cat '" + ours.string() + "' VisioDocument"), pattern(9000, 2));
    EXPECT_EQ(run("gsf cat '" + ours.string() + "' Sub/Inner"), pattern(4096, 3));

    // gsf's file, read by ours.
    spit(dir / "small", pattern(100, 7));
    spit(dir / "large", pattern(70000, 8));
    const fs::path theirs = dir / "theirs.cfb";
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
