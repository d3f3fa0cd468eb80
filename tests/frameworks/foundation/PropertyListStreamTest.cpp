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
