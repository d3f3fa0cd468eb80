// Script approval: who is asked, what is kept, and where.

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>

#include "AppleScript/javascript/ZDScriptApproval.h"

namespace fs = std::filesystem;

namespace {

class ScriptApprovalTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("approval-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        document = (folder / "Downloaded.dravel").string();
        std::ofstream(document) << "document";
        ZDScriptApproval::setFallbackStorePath((folder / "store.plist").string());
        // Script actions are on (the General preferences' switch); tests of the switch turn it off.
        ZDScriptApproval::setAllowsScriptActions(true);
        ZDScriptApproval::setPromptHandler([this](const std::string& script, const std::string& source) {
            asked.push_back(source + ": " + script);
            return answer;
        });
    }
    void TearDown() override {
        ZDScriptApproval::setAllowsScriptActions(false);
        ZDScriptApproval::setPromptHandler(nullptr);
        ZDScriptApproval::setFallbackStorePath("");
        ZDScriptApproval::setUserAttributesDisabled(false);
        ZDScriptApproval::resetSession();
        fs::remove_all(folder);
    }
    bool run(const std::string& script, ZDScriptOrigin origin = ZDScriptOrigin::Document) {
        return ZDScriptApproval::mayRunScript(script, origin, document, "Downloaded.dravel");
    }
    bool attributesWork() const {
        return setxattr(document.c_str(), "user.zd.probe", "1", 1, 0) == 0 && removexattr(document.c_str(), "user.zd.probe") == 0;
    }

    fs::path folder;
    std::string document;
    std::vector<std::string> asked;
    ZDScriptApproval::Answer answer = ZDScriptApproval::Answer::Cancel;
};

TEST_F(ScriptApprovalTest, OnlyScriptsFromOutsideAsk) {
    const struct {
        ZDScriptOrigin origin;
        bool asks;
    } cases[] = {
        {ZDScriptOrigin::Console, false}, {ZDScriptOrigin::PlugIn, false}, {ZDScriptOrigin::ActionInspector, false},
        {ZDScriptOrigin::Document, true}, {ZDScriptOrigin::Stencil, true}, {ZDScriptOrigin::URL, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        asked.clear();
        const bool ran = run("var n = " + std::to_string(n++), c.origin);
        EXPECT_EQ(asked.size(), c.asks ? 1u : 0u) << n;
        EXPECT_EQ(ran, !c.asks) << n;  // the prompt answers Cancel
    }
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "Downloaded.dravel: var n = 5");
}

TEST_F(ScriptApprovalTest, AlwaysIsKeptInTheFilesAttributeAndAnEditAsksAgain) {
    if (!attributesWork()) GTEST_SKIP() << "the temporary folder keeps no user attributes";
    answer = ZDScriptApproval::Answer::AlwaysForDocument;
    EXPECT_TRUE(run("app.clickedGraphic"));
    char value[256] = {};
    const ssize_t size = getxattr(document.c_str(), ZDScriptApproval::AttributeName, value, sizeof value - 1);
    ASSERT_GT(size, 0);
    EXPECT_EQ(std::string(value, static_cast<std::size_t>(size)), ZDScriptApproval::digest("app.clickedGraphic") + "\n");
    EXPECT_FALSE(fs::exists(folder / "store.plist"));
    // Another session still knows it; an edited script asks again.
    ZDScriptApproval::resetSession();
    answer = ZDScriptApproval::Answer::Cancel;
    EXPECT_TRUE(run("app.clickedGraphic"));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(run("app.clickedGraphic;"));
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(ScriptApprovalTest, WithoutUserAttributesTheStoreByPathKeepsIt) {
    ZDScriptApproval::setUserAttributesDisabled(true);
    answer = ZDScriptApproval::Answer::AlwaysForDocument;
    EXPECT_TRUE(run("1 + 1"));
    ASSERT_TRUE(fs::exists(folder / "store.plist"));
    EXPECT_EQ(ZDScriptApproval::storedDigests(document), std::vector<std::string>{ZDScriptApproval::digest("1 + 1")});
    ZDScriptApproval::resetSession();
    answer = ZDScriptApproval::Answer::Cancel;
    EXPECT_TRUE(run("1 + 1"));
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(ScriptApprovalTest, RunOnceHoldsForTheSessionOnly) {
    answer = ZDScriptApproval::Answer::RunOnce;
    EXPECT_TRUE(run("x()"));
    EXPECT_TRUE(run("x()"));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(ZDScriptApproval::storedDigests(document).empty());
    ZDScriptApproval::resetSession();
    answer = ZDScriptApproval::Answer::Cancel;
    EXPECT_FALSE(run("x()"));
}

TEST_F(ScriptApprovalTest, TheDigestIsSha256OfTheText) {
    EXPECT_EQ(ZDScriptApproval::digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ZDScriptApproval::digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
