// Script approval: who is asked, what is kept, and where.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>

#include "AppleScript/javascript/ZDScriptApproval.h"
#include "kit/Alert.h"
#include "kit/TestHooks.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder with a document, an approval store and a scripted answer to the
// prompt. The approval class keeps its settings in static state, so whatever is set here or in a
// test has to be undone in TearDown.
class ScriptApprovalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test name keep tests that run at the same time out of each
        // other's folders.
        folder = fs::temp_directory_path() / ("approval-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        document = (folder / "Downloaded.dravel").string();
        std::ofstream(document) << "document";
        // Keeps approvals inside the test folder and away from the user's own store. The signing
        // key ends up beside the store, which the tests about keys rely on.
        ZDScriptApproval::setFallbackStorePath((folder / "store.plist").string());
        // Script actions are on (the General preferences' switch); tests of the switch turn it off.
        ZDScriptApproval::setAllowsScriptActions(true);
        // Records the question and returns whatever answer holds at that moment, so a test can
        // change its mind between runs. The handler captures this and must not outlive the
        // fixture.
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
        // Approvals remembered for the session would otherwise carry into the next test in the
        // same process.
        ZDScriptApproval::resetSession();
        fs::remove_all(folder);
    }
    // Uses the current value of document, so a test points later runs at another file by assigning
    // it. The display name stays "Downloaded.dravel" even then.
    bool run(const std::string& script, ZDScriptOrigin origin = ZDScriptOrigin::Document) {
        return ZDScriptApproval::mayRunScript(script, origin, document, "Downloaded.dravel");
    }
    // Some file systems refuse user attributes, so this tries one and removes it again. Tests that
    // depend on them skip when it returns false.
    bool attributesWork() const {
        return setxattr(document.c_str(), "user.zd.probe", "1", 1, 0) == 0 && removexattr(document.c_str(), "user.zd.probe") == 0;
    }
    // Returns empty text when the attribute is missing, and also when it is longer than the 4096
    // byte buffer, since getxattr then reports an error.
    static std::string attribute(const std::string& path) {
        std::string value(4096, '\0');
        const ssize_t n = getxattr(path.c_str(), ZDScriptApproval::AttributeName, value.data(), value.size());
        // getxattr returns the length, or -1 on failure; trimming drops the unused zero bytes so
        // values compare exactly.
        value.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return value;
    }
    // Flags of 0 create the attribute or replace it. A failed assertion here returns from this
    // helper only; the calling test goes on.
    static void setAttribute(const std::string& path, const std::string& value) {
        ASSERT_EQ(setxattr(path.c_str(), ZDScriptApproval::AttributeName, value.data(), value.size(), 0), 0);
    }
    // What `cp -a` does: the contents and the user attributes, in a new file.
    static void copyWithAttributes(const std::string& from, const std::string& to) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        // Set explicitly, so the copy has the attribute whether or not copy_file carries it over.
        setAttribute(to, attribute(from));
    }
    // The mask drops the file type and keeps the permission bits: 0100600 becomes 0600. A file
    // that can't be examined gives 0, which no expectation here accepts.
    static unsigned modeOf(const fs::path& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777u : 0u;
    }

    fs::path folder;
    std::string document;
    std::vector<std::string> asked;
    // Refusing is the default, so a script that runs without the test setting an answer was not
    // approved through the prompt.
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
        // A new script text for each origin, so nothing decided for one case can answer another.
        // The six cases number 0 to 5, which is why the last question recorded ends in "var n =
        // 5".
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
    EXPECT_NE(attribute(document).find(ZDScriptApproval::digest("app.clickedGraphic") + "\n"), std::string::npos);
    EXPECT_EQ(ZDScriptApproval::storedDigests(document), std::vector<std::string>{ZDScriptApproval::digest("app.clickedGraphic")});
    // The store is only the fallback; where the attribute can be written, no store file may
    // appear.
    EXPECT_FALSE(fs::exists(folder / "store.plist"));
    // Another session still knows it; an edited script asks again.
    ZDScriptApproval::resetSession();
    // With the prompt now refusing, a script can only run because of the approval kept on the
    // file.
    answer = ZDScriptApproval::Answer::Cancel;
    EXPECT_TRUE(run("app.clickedGraphic"));
    EXPECT_EQ(asked.size(), 1u);
    // One added semicolon gives another digest, so the earlier approval does not cover it.
    EXPECT_FALSE(run("app.clickedGraphic;"));
    EXPECT_EQ(asked.size(), 2u);
}

// Follows the same course as the attribute test with attributes switched off, so it also runs
// where the file system has none.
TEST_F(ScriptApprovalTest, WithoutUserAttributesTheStoreByPathKeepsIt) {
    ZDScriptApproval::setUserAttributesDisabled(true);
    answer = ZDScriptApproval::Answer::AlwaysForDocument;
    EXPECT_TRUE(run("1 + 1"));
    ASSERT_TRUE(fs::exists(folder / "store.plist"));
    EXPECT_EQ(modeOf(folder / "store.plist"), 0600u);  // only this user reads or writes it
    EXPECT_EQ(ZDScriptApproval::storedDigests(document), std::vector<std::string>{ZDScriptApproval::digest("1 + 1")});
    ZDScriptApproval::resetSession();
    answer = ZDScriptApproval::Answer::Cancel;
    EXPECT_TRUE(run("1 + 1"));
    EXPECT_EQ(asked.size(), 1u);
}

// Whoever makes a file can give it any attribute: only an approval this
// program wrote for this user and this very file lets a script run unasked.
TEST_F(ScriptApprovalTest, AForgedAttributeAsks) {
    if (!attributesWork()) GTEST_SKIP() << "the temporary folder keeps no user attributes";
    const std::string script = "app.documents[0].delete()";
    const std::string d = ZDScriptApproval::digest(script);
    // Approved by another user (another data folder, so another key).
    const fs::path others = folder / "other-user";
    fs::create_directories(others);
    const std::string theirs = (others / "Theirs.dravel").string();
    std::ofstream(theirs) << "document";
    ZDScriptApproval::setFallbackStorePath((others / "store.plist").string());
    ZDScriptApproval::approveForDocument(script, theirs);
    const std::string signedByAnother = attribute(theirs);
    // An empty value would turn the last case into a document without any approval and prove
    // nothing.
    ASSERT_FALSE(signedByAnother.empty());
    ZDScriptApproval::setFallbackStorePath((folder / "store.plist").string());
    // Drops what the session remembers from working with the other store before this user's
    // approvals are made.
    ZDScriptApproval::resetSession();
    // Ours exists already: the forgeries are checked against a real key.
    std::ofstream((folder / "Mine.dravel").string()) << "document";
    ZDScriptApproval::approveForDocument("other()", (folder / "Mine.dravel").string());

    const struct {
        const char* name;
        std::string value;
    } cases[] = {
        {"the script's digest", d + "\n"},
        {"the digest without a line end", d},
        {"the digest among others", std::string(64, 'a') + "\n" + d + "\n"},
        {"a made-up signature", "ZDSA1 " + std::string(64, '0') + "\n" + d + "\n"},
        {"the one-byte mark", std::string(1, '\x01')},
        {"another user's approval", signedByAnother},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must be judged on its attribute alone, without an answer left from the case
        // before.
        ZDScriptApproval::resetSession();
        asked.clear();
        setAttribute(document, c.value);
        EXPECT_FALSE(ZDScriptApproval::isApproved(script, document));
        EXPECT_FALSE(run(script));  // the prompt answers Cancel
        EXPECT_EQ(asked.size(), 1u);
        // The digest text is present in several of these values, yet none is reported: an
        // attribute that fails the check counts as holding no approvals at all.
        EXPECT_TRUE(ZDScriptApproval::storedDigests(document).empty());
    }
}

// Follows one approval through a restart, a rename, a copy and a replacement. The count of
// questions shows which steps asked again: it stays at 1 through the rename, then goes to 2 and 3.
TEST_F(ScriptApprovalTest, AnApprovalThisProgramWroteHoldsAcrossSessionsAndMovesButNotForACopy) {
    if (!attributesWork()) GTEST_SKIP() << "the temporary folder keeps no user attributes";
    answer = ZDScriptApproval::Answer::AlwaysForDocument;
    ASSERT_TRUE(run("go()"));
    ASSERT_EQ(asked.size(), 1u);
    answer = ZDScriptApproval::Answer::Cancel;
    // The key it is signed with is this user's alone.
    bool sawKey = false;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find("Key") != std::string::npos) {
            // The flag makes the test fail when no key file is found; otherwise the permission
            // check would be skipped silently.
            sawKey = true;
            EXPECT_EQ(modeOf(entry.path()), 0600u) << entry.path();
        }
    EXPECT_TRUE(sawKey);
    ZDScriptApproval::resetSession();
    EXPECT_TRUE(run("go()"));
    EXPECT_EQ(asked.size(), 1u);
    // Moved (renamed) it is still the file the user approved.
    const std::string moved = (folder / "Renamed.dravel").string();
    // A rename within the folder keeps the same file and its attributes; only the path changes, so
    // the approval can't depend on the path alone.
    fs::rename(document, moved);
    document = moved;
    ZDScriptApproval::resetSession();
    EXPECT_TRUE(run("go()"));
    EXPECT_EQ(asked.size(), 1u);
    // A copy elsewhere, attributes and all, is another file: it asks.
    fs::create_directories(folder / "Elsewhere");
    // The copy has the same file name as well as the same contents and attribute, so none of these
    // is enough to carry the approval over.
    const std::string copy = (folder / "Elsewhere" / "Renamed.dravel").string();
    copyWithAttributes(moved, copy);
    document = copy;
    ZDScriptApproval::resetSession();
    EXPECT_FALSE(run("go()"));
    EXPECT_EQ(asked.size(), 2u);
    // So does the original once a copy has taken its place.
    const std::string replaced = (folder / "Replaced.dravel").string();
    copyWithAttributes(moved, replaced);
    // The path is again the approved one, but a different file now stands there.
    fs::rename(replaced, moved);
    document = moved;
    ZDScriptApproval::resetSession();
    EXPECT_FALSE(run("go()"));
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(ScriptApprovalTest, RunOnceHoldsForTheSessionOnly) {
    answer = ZDScriptApproval::Answer::RunOnce;
    EXPECT_TRUE(run("x()"));
    // The second run asks nothing, so the one answer covers this script until the session is
    // reset.
    EXPECT_TRUE(run("x()"));
    EXPECT_EQ(asked.size(), 1u);
    // Nothing is written to the document, which is why the reset below is enough to forget the
    // answer.
    EXPECT_TRUE(ZDScriptApproval::storedDigests(document).empty());
    ZDScriptApproval::resetSession();
    answer = ZDScriptApproval::Answer::Cancel;
    EXPECT_FALSE(run("x()"));
}

// What the user approves is the whole script, however long: a harmful line
// past the first screenful is shown too.
TEST_F(ScriptApprovalTest, ThePromptShowsTheWholeScript) {
    // Without a handler the real alert is used, and its text is what this test examines.
    ZDScriptApproval::setPromptHandler(nullptr);
    std::string script;
    for (int i = 0; i < 200; ++i) script += "app.log('line " + std::to_string(i) + "');\n";
    script += "app.documents.forEach(d => d.delete());";
    // The 200 log lines take 19 to 21 characters each, 4090 together, and the last line brings the
    // text to 4129.
    ASSERT_GT(script.size(), 4000u);
    std::string shown, cancelIsDefault;
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        // The script may be in either text of the alert, so both are searched as one.
        shown = a.informativeText() + "\n" + a.accessoryText();
        cancelIsDefault = a.titleForResponse(a.defaultButtonResponse());
        // Chosen by title, so the test doesn't depend on the order of the buttons.
        return a.responseForTitle("Cancel");
    });
    EXPECT_FALSE(run(script));
    // The responder refers to local variables of this test and has to be removed before they go
    // away.
    kit::testing::setAlertResponder(nullptr);
    // Finding the script as one unbroken piece rules out shortening in the middle as well as at
    // the end.
    EXPECT_NE(shown.find(script), std::string::npos);
    EXPECT_NE(shown.find("Downloaded.dravel"), std::string::npos);
    EXPECT_EQ(cancelIsDefault, "Cancel");
}

// Digests are written as 64 lower-case hex characters, two for each of the 32 bytes. Approvals
// already stored hold this form, so another spelling would stop matching them.
TEST_F(ScriptApprovalTest, TheDigestIsSha256OfTheText) {
    EXPECT_EQ(ZDScriptApproval::digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ZDScriptApproval::digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
