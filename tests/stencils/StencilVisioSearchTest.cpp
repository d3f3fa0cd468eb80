// The content search reads Visio XML stencils (.vsx, .vssx, .vssm) through
// their plug-in, asked on the main thread and read on the worker; binary
// .vss ones are found by name only; an edited one is read again.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <thread>

#include "StencilTestSupport.h"
#include "stencils/ZDIStencilPresenter.h"
#include "stencils/ZDSearchSourceList.h"
#include "stencils/ZDStencilLibrary.h"

using namespace stenciltest;

namespace {

// Replaces the foreign stencil reader with one that serves shape names from a map and records
// which files were asked for and on which thread. The files on disk hold only placeholder text, so
// a match by content can come only from the map.
class VisioSearchTest : public StencilTest {
protected:
    void SetUp() override {
        StencilTest::SetUp();
        shipped = root / "InternalStencils";
        user = root / "Stencils";
        fs::create_directories(shipped);
        fs::create_directories(user);
        ZDStencilLibrary::setStencilFolders({shipped.string(), user.string()});
        // Noted before the reader is installed, because both of its stages compare their thread
        // with it.
        mainThread = std::this_thread::get_id();
        // A stand-in for the Visio plug-in: each file's masters by name.
        ZDIStencilPresenter::setForeignStencilReader([this](const std::string& path) -> ZDIStencilPresenter::ContentsRead {
            if (std::this_thread::get_id() != mainThread) ++askedOffMain;
            asked.push_back(fs::path(path).filename().string());
            const std::string file = fs::path(path).filename().string();
            // The names are copied into the returned function here, so the worker's read doesn't
            // touch the map that the test may change.
            std::vector<ShapeSpec> shapes;
            for (const auto& name : masters[file]) shapes.push_back({name});
            return [this, file, shapes]() -> fnd::Result<std::shared_ptr<ZDPortfolio>> {
                if (std::this_thread::get_id() != mainThread) ++workerReads;
                // Thrown after the count goes up, so a failing read is still counted.
                if (file == "Broken.vsx") throw std::runtime_error("not XML");
                return makePortfolio({{"Masters", shapes}});
            };
        });
    }
    void TearDown() override {
        // The reader holds a pointer to this fixture and has to go before the fixture does.
        ZDIStencilPresenter::setForeignStencilReader(nullptr);
        ZDStencilLibrary::setStencilFolders({});
        StencilTest::TearDown();
    }
    void visioFile(const std::string& name, std::vector<std::string> shapeNames) {
        masters[name] = std::move(shapeNames);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // any search.
        std::ofstream(user / name) << "x";
    }
    std::vector<std::string> found(const std::string& term) {
        // A new search list for each call, so a read that is reused between calls was not kept in
        // this object.
        ZDSearchSourceList search;
        search.setSearchString(term);
        EXPECT_TRUE(runUntil([&] { return !search.isActive(); }));
        std::vector<std::string> names;
        if (search.searchResults())
            for (const auto& u : search.searchResults()->urls) names.push_back(fs::path(u).filename().string());
        // Sorted so that the comparisons don't depend on the order of the results.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path shipped, user;
    std::thread::id mainThread;
    std::map<std::string, std::vector<std::string>> masters;
    std::vector<std::string> asked;
    // Atomic because it is raised on the worker and read on the main thread.
    std::atomic<int> workerReads{0};
    int askedOffMain = 0;
};

TEST_F(VisioSearchTest, XMLStencilsAreSearchedByContentAndBinaryOnesByName) {
    visioFile("Network.vsx", {"Router"});
    visioFile("Cabling.vssx", {"Patch Router"});
    visioFile("Macros.vssm", {"Routér Cabinet"});
    visioFile("Racks.vss", {"Router Shelf"});       // binary: its read would need the helper
    visioFile("Broken.vsx", {"Router"});            // the read throws: no text
    writeStencil(user / "Desks.dvstencil", {{"Desks", {{"Router desk"}}}});
    // Matching ignores case and accents: "router" finds "Routér Cabinet".
    EXPECT_EQ(found("router"),
              (std::vector<std::string>{"Cabling.vssx", "Desks.dvstencil", "Macros.vssm", "Network.vsx"}));
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "Racks.vss"), 0);
    EXPECT_EQ(askedOffMain, 0);
    // Network, Cabling, Macros and the failing Broken make four; the native stencil and the binary
    // one don't pass through this reader.
    EXPECT_EQ(workerReads.load(), 4);
    // By name, the binary one too.
    EXPECT_EQ(found("racks"), (std::vector<std::string>{"Racks.vss"}));
}

TEST_F(VisioSearchTest, TheIndexKeepsAReadUntilTheFileChanges) {
    visioFile("Network.vsx", {"Router"});
    EXPECT_EQ(found("router"), (std::vector<std::string>{"Network.vsx"}));
    const int reads = workerReads.load();
    EXPECT_EQ(found("router"), (std::vector<std::string>{"Network.vsx"}));
    EXPECT_EQ(workerReads.load(), reads);  // read once
    // Edited: read again.
    masters["Network.vsx"] = {"Switch"};
    const auto before = fs::last_write_time(user / "Network.vsx");
    // The map alone doesn't show that the file changed. Its size goes from one byte to two and its
    // time moves on by two seconds, so the edit shows even where file times are coarse.
    std::ofstream(user / "Network.vsx") << "xy";
    fs::last_write_time(user / "Network.vsx", before + std::chrono::seconds(2));
    EXPECT_EQ(found("switch"), (std::vector<std::string>{"Network.vsx"}));
    EXPECT_TRUE(found("router").empty());
}

TEST_F(VisioSearchTest, WithoutThePlugInVisioStencilsAreFoundByNameOnly) {
    // Removes the reader that SetUp installed; the names in the map can then no longer reach the
    // search.
    ZDIStencilPresenter::setForeignStencilReader(nullptr);
    visioFile("Plain.vsx", {"Router"});
    EXPECT_TRUE(found("router").empty());
    EXPECT_EQ(found("plain"), (std::vector<std::string>{"Plain.vsx"}));
}

}  // namespace
