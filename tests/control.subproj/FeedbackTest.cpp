#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ControlTestSupport.h"
#include "control.subproj/ZDFeedbackMail.h"
#include "kit/Alert.h"
#include "kit/Window.h"
#include "kit/TestHooks.h"
#include "kit/Workspace.h"

using namespace controltest;

namespace {

class FeedbackTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // Operations other than composeMail are dropped, so the size of mails counts mails and
        // nothing else.
        kit::testing::setWorkspaceRecorder([this](const std::string& op, const std::vector<std::string>& args) {
            if (op == "composeMail") mails.push_back(args);
        });
        DravelWindowController::setFeedbackAddress("feedback@example.com", "Feedback");
    }
    void TearDown() override {
        // The recorder holds this and a test's handler may refer to its local variables, so both
        // are removed before they could be called after the test has ended.
        kit::testing::setWorkspaceRecorder(nullptr);
        DravelWindowController::setObscureCopyHandler(nullptr);
        ControlTest::TearDown();
    }
    // Button 0 sends with a copy, 1 sends without one and 2 cancels; the number is added to the
    // first button's return code. The checkbox is set before the sheet ends, because ending it
    // delivers the answer.
    void answer(DravelWindowController* wc, long button, bool obscure) {
        ASSERT_NE(wc->feedbackSheet(), nullptr);
        wc->feedbackSheet()->setSuppressionButtonState(obscure);
        wc->window()->endSheet(wc->window()->attachedSheet(), kit::AlertFirstButtonReturn + button);
    }
    static bool mentions(const std::vector<std::string>& args, const std::string& text) {
        for (auto& a : args)
            if (a.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::vector<std::string>> mails;
};

TEST_F(FeedbackTest, CancelSendsNothingAndASecondRequestWhileShownDoesNothing) {
    DravelWindowController* wc = open(1);
    wc->sendFeedback(nullptr);
    auto* sheet = wc->window()->attachedSheet();
    ASSERT_NE(sheet, nullptr);
    wc->sendFeedback(nullptr);
    EXPECT_EQ(wc->window()->attachedSheet(), sheet);
    answer(wc, 2, false);
    EXPECT_TRUE(mails.empty());
    EXPECT_EQ(wc->feedbackSheet(), nullptr);
}

TEST_F(FeedbackTest, PlainFeedbackComposesAMailWithoutAttachment) {
    DravelWindowController* wc = open(1);
    wc->sendFeedback(nullptr);
    answer(wc, 1, true);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(mentions(mails[0], "feedback@example.com"));
    EXPECT_FALSE(mentions(mails[0], "--attach"));
}

// The attached copy is kept out of the scratch folder (which goes when the
// program ends) and never removed: the mail program may read it only when
// the message is sent.
TEST_F(FeedbackTest, AttachedCopyIsObscuredFirstAndKept) {
    namespace fs = std::filesystem;
    const fs::path data = fs::temp_directory_path() / ("zd-feedback-attached-" + std::to_string(::getpid()));
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    DravelWindowController* wc = open(1);
    std::string obscuredPath;
    DravelWindowController::setObscureCopyHandler([&](const std::string& path) -> fnd::Status {
        obscuredPath = path;
        std::ofstream(path) << "xxxxxxxx";
        return {};
    });
    wc->sendFeedback(nullptr);
    answer(wc, 0, true);
    ASSERT_EQ(mails.size(), 1u);
    const std::string copy = wc->lastFeedbackCopy();
    EXPECT_EQ(fs::path(copy).filename(), fs::path(obscuredPath).filename()) << "obscured before it is attached";
    EXPECT_TRUE(mentions(mails[0], copy));
    EXPECT_NE(fs::path(copy).filename().string().find("Feedback "), std::string::npos);
    EXPECT_EQ(fs::path(copy).extension(), ".dravel");
    EXPECT_EQ(fs::path(copy).parent_path(), data / "The Zorv Group" / "ZorvDravel" / "Feedback");
    std::string text;
    std::getline(std::ifstream(copy), text);
    EXPECT_EQ(text, "xxxxxxxx");
    clock->advance(3600);
    app->processEvents();
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(doc->fileURL(), "");  // the document itself is untouched
    EXPECT_FALSE(doc->isDocumentEdited());
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    fs::remove_all(data, ec);
}

TEST_F(FeedbackTest, ACopyThatCannotBeObscuredIsNeverAttached) {
    DravelWindowController* wc = open(1);
    wc->sendFeedback(nullptr);
    // The mail still goes out, but with the reason in place of the attachment.
    answer(wc, 0, true);  // no obscuring handler installed
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(mentions(mails[0], "Unable to attach a copy of the document: "));
    EXPECT_FALSE(mentions(mails[0], ".dravel"));
    // The unobscured copy that was not attached is gone already.
    ASSERT_FALSE(wc->lastFeedbackCopy().empty());
    EXPECT_FALSE(std::filesystem::exists(wc->lastFeedbackCopy()));

    // Without obscuring the copy goes as it is.
    wc->sendFeedback(nullptr);
    answer(wc, 0, false);
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_TRUE(mentions(mails[1], wc->lastFeedbackCopy()));
}

// Without a mail program the alert names where the copy is, for the user to
// attach by hand: the copy is kept out of the scratch folder, which goes
// when the program ends, and is not removed a while later either.
TEST_F(FeedbackTest, ACopyNoMailProgramTookIsKeptWhereTheAlertSaysItIs) {
    namespace fs = std::filesystem;
    const fs::path data = fs::temp_directory_path() / ("zd-feedback-" + std::to_string(::getpid()));
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    kit::testing::setWorkspaceRecorder(nullptr);  // headless: no mail program answers
    std::vector<std::string> informative;
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        informative.push_back(a.informativeText());
        return long(kit::AlertFirstButtonReturn);
    });
    DravelWindowController* wc = open(1);
    wc->sendFeedback(nullptr);
    answer(wc, 0, false);
    for (int i = 0; i < 10 && informative.empty(); ++i) app->processEvents();
    ASSERT_EQ(informative.size(), 1u);
    const std::string copy = wc->lastFeedbackCopy();
    EXPECT_NE(informative[0].find(copy), std::string::npos) << informative[0];
    EXPECT_EQ(fs::path(copy).parent_path(), data / "The Zorv Group" / "ZorvDravel" / "Feedback");
    EXPECT_TRUE(fs::exists(copy));
    clock->advance(3600);
    app->processEvents();
    EXPECT_TRUE(fs::exists(copy));
    kit::testing::setAlertResponder(nullptr);
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    fs::remove_all(data, ec);
}

// Two copies kept at the same moment get the same name from the date: the
// second takes a free name beside the first, which the user was told to
// attach and which stays as it was.
TEST_F(FeedbackTest, ASecondKeptCopyOfTheSameNameLeavesTheFirstAlone) {
    namespace fs = std::filesystem;
    const fs::path data = fs::temp_directory_path() / ("zd-feedback-same-" + std::to_string(::getpid()));
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const auto moment = std::chrono::system_clock::now();
    ZDSetFeedbackClockForTesting([moment] { return moment; });
    kit::testing::setWorkspaceRecorder(nullptr);  // headless: no mail program answers
    std::vector<std::string> informative;
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        informative.push_back(a.informativeText());
        return long(kit::AlertFirstButtonReturn);
    });
    DravelWindowController* wc = open(1);
    std::vector<std::string> copies;
    fs::path mark;
    for (int i = 0; i < 2; ++i) {
        wc->sendFeedback(nullptr);
        answer(wc, 0, false);
        for (int k = 0; k < 10 && informative.size() <= size_t(i); ++k) app->processEvents();
        ASSERT_EQ(informative.size(), size_t(i + 1));
        copies.push_back(wc->lastFeedbackCopy());
        EXPECT_NE(informative[i].find(copies.back()), std::string::npos) << informative[i];
        if (i == 0) {
            // Marked, so that a copy written over it shows.
            mark = fs::is_directory(copies[0]) ? fs::path(copies[0]) / "zd-first-copy" : fs::path(copies[0]);
            std::ofstream(mark, std::ios::trunc) << "first";
        }
    }
    const fs::path folder = data / "The Zorv Group" / "ZorvDravel" / "Feedback";
    EXPECT_NE(copies[0], copies[1]);
    std::string marked;
    std::getline(std::ifstream(mark), marked);
    EXPECT_EQ(marked, "first");
    EXPECT_TRUE(fs::exists(copies[1]));
    const fs::path first = fs::path(copies[0]).filename();
    EXPECT_EQ(fs::path(copies[1]),
              folder / (first.stem().string() + " 2" + first.extension().string()));
    ZDSetFeedbackClockForTesting(nullptr);
    kit::testing::setAlertResponder(nullptr);
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    fs::remove_all(data, ec);
}

}  // namespace
