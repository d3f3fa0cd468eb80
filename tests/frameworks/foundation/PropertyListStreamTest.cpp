// Reading XML property list files as they stream in, with a look at array
// elements on the way.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/PropertyList.h"

namespace fs = std::filesystem;

namespace {

// The process id in the folder name keeps test processes running at the same time out of each
// other's files. Every call to write uses the same path, so a second call replaces what the first
// one wrote.
struct StreamFile : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("zd-plist-stream-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& bytes) {
        std::string path = (dir / "list.plist").string();
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

// A list larger than one read of the file, so values cross chunk boundaries.
fnd::Value bigList() {
    fnd::Array canvases;
    for (int c = 0; c < 3; ++c) {
        fnd::Array graphics;
        for (int i = 0; i < 4000; ++i) {
            // The accented letter takes two bytes and the markup characters must be escaped, so a
            // chunk boundary can fall inside a character or an entity as well as between elements.
            std::string text = "Item é & <";
            text += std::to_string(i);
            text += '>';
            graphics.push_back(fnd::dict({{"Class", "Shape"}, {"ID", i}, {"Text", text}}));
        }
        std::string title = "c";
        title += std::to_string(c);
        canvases.push_back(fnd::dict({{"GraphicsList", fnd::Value(std::move(graphics))}, {"Title", title}}));
    }
    return fnd::dict({{"Sheets", fnd::Value(std::move(canvases))}, {"Version", 1}});
}

std::string describe(const std::vector<fnd::PropertyListPathStep>& path) {
    std::string s;
    for (const auto& step : path) {
        // An empty key marks a step into an array, where the index counts instead. Two keys and
        // two indexes give, for example, "/Sheets[0]/GraphicsList[7]".
        if (step.key.empty()) {
            s += '[';
            s += std::to_string(step.index);
            s += ']';
        } else {
            s += '/';
            s += step.key;
        }
    }
    return s;
}

}  // namespace

TEST_F(StreamFile, ReadsWhatTheWholeReadReadsAndShowsElementsWithTheirPaths) {
    fnd::Value list = bigList();
    std::string path = write(*fnd::writeXMLPropertyList(list));
    std::vector<std::string> seen;
    fnd::XMLArrayElementHook hook;
    hook.maxDepth = 4;
    hook.element = [&](const std::vector<fnd::PropertyListPathStep>& at, fnd::Value& element) {
        // Keys and indexes both count as steps, so a graphic sits at depth 4 and a canvas at depth
        // 2. IDs 7, 1007, 2007 and 3007 match in each of the three canvases, which gives the 12
        // paths expected below.
        if (at.size() == 4 && element.isDictionary() && element["ID"].integerValue() % 1000 == 7) seen.push_back(describe(at));
    };
    auto read = fnd::readXMLPropertyListFile(path, hook);
    ASSERT_TRUE(read.ok()) << read.error().localizedDescription;
    EXPECT_TRUE(*read == list);
    ASSERT_EQ(seen.size(), 12u);
    EXPECT_EQ(seen[0], "/Sheets[0]/GraphicsList[7]");
    EXPECT_EQ(seen[11], "/Sheets[2]/GraphicsList[3007]");
}

TEST_F(StreamFile, TheHookReplacesElementsAndSeesNothingDeeperThanAsked) {
    std::string path = write(*fnd::writeXMLPropertyList(bigList()));
    std::size_t deepest = 0;
    fnd::XMLArrayElementHook hook;
    hook.maxDepth = 2;
    hook.element = [&](const std::vector<fnd::PropertyListPathStep>& at, fnd::Value& element) {
        deepest = std::max(deepest, at.size());
        // Each canvas is replaced by its own index, so Sheets reads back as 0, 1, 2. The graphics
        // inside lie at depth 4, past the limit of 2, and must not reach the hook.
        element = fnd::Value(static_cast<long long>(at.back().index));
    };
    auto read = fnd::readXMLPropertyListFile(path, hook);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(deepest, 2u);
    EXPECT_TRUE((*read)["Sheets"] == fnd::array({0, 1, 2}));
}

TEST_F(StreamFile, DamagedFilesFailAsTheWholeReadFails) {
    std::string good = *fnd::writeXMLPropertyList(bigList());
    // In order: a list cut off halfway, an unknown element after a long valid start, an empty
    // file, and a key with no value. Both readers must give the same error code; their messages
    // are not compared.
    const std::string cases[] = {good.substr(0, good.size() / 2), good.substr(0, 120000).append("<bogus/>"), "", "<plist><dict><key>a</key></dict></plist>"};
    for (const std::string& bytes : cases) {
        auto whole = fnd::readXMLPropertyList(bytes);
        auto streamed = fnd::readXMLPropertyListFile(write(bytes), {});
        ASSERT_FALSE(whole.ok());
        ASSERT_FALSE(streamed.ok()) << bytes.size();
        EXPECT_EQ(streamed.error().code, whole.error().code) << bytes.size();
    }
    auto missing = fnd::readXMLPropertyListFile((dir / "none.plist").string(), {});
    EXPECT_FALSE(missing.ok());
}

// A hook that can start over lets the file be read whole by the quick reader.
// Whatever reader takes the document, the hook must end up having seen the
// elements a read through libxml2 shows, once each since its last restart,
// and the value or error must be that read's.
TEST_F(StreamFile, AHookThatCanStartOverSeesWhatTheStreamedReadSees) {
    std::string plain = *fnd::writeXMLPropertyList(bigList());
    fnd::Value big = bigList();
    // Data and text far longer than the stretches the quick reader lets go.
    std::vector<std::uint8_t> bytes(3u << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4099);
    big.set("Data", fnd::Value(bytes));
    big.set("Note", std::string(2u << 20, 'n'));
    std::string large = *fnd::writeXMLPropertyList(big);
    // Over 8 MB of graphics, each with a long note: a file read in pieces
    // whose ends fall within entries.
    fnd::Value noted = bigList();
    for (auto& canvas : noted.mutableDictionary()["Sheets"].mutableArray())
        for (auto& graphic : canvas.mutableDictionary()["GraphicsList"].mutableArray())
            graphic.set("Notes", std::string(700, 'a' + static_cast<char>(graphic["ID"].integerValue() % 26)));
    std::string piecewise = *fnd::writeXMLPropertyList(noted);
    ASSERT_GT(piecewise.size(), std::size_t(8) << 20);
    auto middle = [&](const std::string& s) { return s.find("<dict>", s.size() / 2); };
    std::string instruction = plain;
    instruction.insert(middle(plain), "<?note here?>");
    std::string crlf;
    for (char ch : plain) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    std::string damaged = plain.substr(0, middle(plain)) + "<bogus/>" + plain.substr(middle(plain));
    struct Case {
        const char* name;
        const std::string& bytes;
        int restarts;  // the quick reader leaves the document part way
    } cases[] = {{"as written", plain, 0},
                 {"long data and text", large, 0},
                 {"over 8 MB of entries", piecewise, 0},
                 {"an instruction half way", instruction, 1},
                 {"CR LF line ends", crlf, 0},
                 {"damaged half way", damaged, 1}};
    for (const Case& c : cases) {
        std::string path = write(c.bytes);
        auto watch = [](std::vector<std::string>& seen) {
            fnd::XMLArrayElementHook hook;
            hook.maxDepth = 4;
            hook.element = [&seen](const std::vector<fnd::PropertyListPathStep>& at, fnd::Value& element) {
                seen.push_back(describe(at));
                if (at.size() == 4) element = fnd::Value(static_cast<long long>(at.back().index));
            };
            return hook;
        };
        std::vector<std::string> streamedSeen, seen;
        auto streamed = fnd::readXMLPropertyListFile(path, watch(streamedSeen));
        fnd::XMLArrayElementHook hook = watch(seen);
        int restarts = 0;
        hook.restart = [&] {
            ++restarts;
            seen.clear();
        };
        auto read = fnd::readXMLPropertyListFile(path, hook);
        EXPECT_EQ(restarts, c.restarts) << c.name;
        ASSERT_EQ(read.ok(), streamed.ok()) << c.name;
        if (!read.ok()) {
            EXPECT_EQ(read.error().code, streamed.error().code) << c.name;
            EXPECT_EQ(read.error().localizedDescription, streamed.error().localizedDescription) << c.name;
            continue;
        }
        EXPECT_TRUE(*read == *streamed) << c.name;
        EXPECT_EQ(seen, streamedSeen) << c.name;
        EXPECT_EQ(seen.size(), 3u + 3u * 4000u) << c.name;
    }
}

namespace {

std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

std::size_t mappedKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7));
    return 0;
}

}  // namespace

// A hook that throws part way through the quick reader (the reader's caller
// catches it) leaves no file open and no pages of the read mapped.
TEST_F(StreamFile, AThrowingHookLeavesNoFileOpenAndNoPagesMapped) {
    fnd::Value big = bigList();
    big.set("Note", std::string(8u << 20, 'n'));
    std::string path = write(*fnd::writeXMLPropertyList(big));
    const std::size_t fileKilobytes = fs::file_size(path) / 1024;
    struct Stop {};
    fnd::XMLArrayElementHook hook;
    hook.maxDepth = 4;
    hook.element = [](const std::vector<fnd::PropertyListPathStep>& at, fnd::Value&) {
        if (at.size() == 4 && at.back().index == 100) throw Stop{};
    };
    hook.restart = [] {};
    const std::size_t descriptors = openDescriptors(), mapped = mappedKilobytes();
    for (int i = 0; i < 4; ++i) EXPECT_THROW(fnd::readXMLPropertyListFile(path, hook), Stop);
    EXPECT_EQ(openDescriptors(), descriptors);
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's allocator takes address space of its own as it
    // goes: there only the descriptors are counted.
    (void)mapped;
    (void)fileKilobytes;
#else
    EXPECT_LT(mappedKilobytes(), mapped + fileKilobytes);
#endif
}

// Dictionaries of a shown array handed over as their bytes: each reads on
// its own as it reads in place, the list holds nothing in their place, and
// the others are read as usual.
TEST_F(StreamFile, ElementsHandedOverAsBytesReadAsInPlace) {
    const std::string plain = *fnd::writeXMLPropertyList(bigList());
    auto spelled = [&](std::string from, const std::string& plainText, const std::string& spelledText) {
        std::size_t at = from.find(plainText, from.size() / 3);
        from.replace(at, plainText.size(), spelledText);
        return from;
    };
    std::string sections = spelled(plain, "<string>Shape</string>", "<string>Sh<!-- </dict> -->a<![CDATA[</dict>pe]]></string>");
    std::string references = spelled(plain, "<string>Shape</string>", "<string>&#x53;hap&#101; &amp; &lt;&gt;&quot;&apos;</string>");
    std::string emptyInside = spelled(plain, "<key>ID</key>", "<key>Empty</key><dict/><key>ID</key>");
    std::string damaged = spelled(plain, "<key>ID</key>", "<key>Alone</key><key>ID</key>");
    // A processing instruction in an entry: that entry is read in place, and
    // the read gives what the whole read gives.
    std::string instruction = spelled(plain, "<key>ID</key>", "<?note a/b?><key>ID</key>");
    const struct Case {
        const char* name;
        const std::string& bytes;
        bool allHanded = true;  // every entry goes over as its bytes
    } cases[] = {{"as written", plain},
                 {"a comment and a CDATA section", sections},
                 {"references", references},
                 {"an empty dictionary inside", emptyInside},
                 {"an entry with a key and no value", damaged},
                 {"a processing instruction inside", instruction, false}};
    for (const Case& c : cases) {
        std::vector<std::pair<std::vector<std::size_t>, std::string>> handed;
        std::size_t inPlace = 0;
        fnd::XMLArrayElementHook hook;
        hook.maxDepth = 4;
        hook.restart = [&] {
            handed.clear();
            inPlace = 0;
        };
        hook.element = [&](const std::vector<fnd::PropertyListPathStep>& at, fnd::Value&) { inPlace += at.size() == 4; };
        hook.takesBytes = [](const std::vector<fnd::PropertyListPathStep>& at) { return at.size() == 4; };
        hook.bytes = [&](const std::vector<fnd::PropertyListPathStep>& at, std::string_view bytes) {
            handed.push_back({{at[1].index, at[3].index}, std::string(bytes)});
        };
        auto read = fnd::readXMLPropertyListFile(write(c.bytes), hook);
        auto whole = fnd::readXMLPropertyList(c.bytes);
        ASSERT_TRUE(read.ok()) << c.name << ": the bytes are read by whoever takes them";
        EXPECT_EQ(handed.size() + inPlace, 3u * 4000u) << c.name;
        if (c.allHanded) EXPECT_EQ(inPlace, 0u) << c.name;
        else EXPECT_GT(inPlace, 0u) << c.name << ": what does not read alike on its own is read in place";
        bool allRead = true;
        fnd::Value rebuilt = *read;
        for (const auto& [where, bytes] : handed) {
            fnd::Value& slot = rebuilt.mutableDictionary().find("Sheets")->second.mutableArray()[where[0]]
                                   .mutableDictionary().find("GraphicsList")->second.mutableArray()[where[1]];
            EXPECT_TRUE(slot.isNull()) << c.name;
            auto piece = fnd::readXMLPropertyListPiece(bytes);
            if (!piece) {
                allRead = false;
                continue;
            }
            slot = std::move(*piece);
        }
        ASSERT_EQ(allRead, whole.ok()) << c.name << ": a piece reads exactly when the whole document does";
        if (whole.ok()) {
            EXPECT_TRUE(rebuilt == *whole) << c.name;
        }
    }
}
