// The stencil upload sheet against a local library service.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "ZorvLibrary/ZLLibrary.h"
#include "ZorvUI/ZUIResourceUpload.h"
#include "draw/Targets.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "frameworks/ZorvLibrary/LocalHTTPServer.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/ImageView.h"
#include "kit/TestHooks.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace fs = std::filesystem;

namespace {

// Turns the main run loop until the condition holds, and gives false after ten seconds. Tests use
// it instead of sleeping, because the loop has to keep running for answers and alerts to arrive.
// The condition is tested first, so one that already holds costs no turn. The time is looked at
// between turns.
template <class Pred>
bool runUntil(Pred pred) {
    // The steady clock is not moved by changes to the system time, so the limit stays ten seconds.
    const auto start = std::chrono::steady_clock::now();
    while (!pred()) {
        fnd::RunLoop::main().runOnce(fnd::DefaultRunLoopMode, std::nullopt, 0.05);
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return false;
    }
    return true;
}

struct Delegate : ZUIResourceUploadDelegate {
    // Judges by the extension alone and does not look at the disk. A folder named Pack.dvstencil
    // passes here and is refused later, when the upload starts.
    bool supportsUploadingResourceAtURL(const std::string& url) const override {
        return fs::path(url).extension() == ".dvstencil";
    }
    // The added "Up " makes it visible in the name field that the name came through the delegate.
    std::string validFilenameForUploading(const std::string& filename, bool) const override { return "Up " + filename; }
    // Draws nothing into the 8 by 8 bitmap; the tests just need some image. If the bitmap or the
    // image cannot be made, the result is null.
    draw::Image::Ptr previewImageForUploadAtURL(const std::string&) override {
        ++previews;
        auto t = draw::BitmapTarget::createWithPixels(8, 8);
        if (!t) return nullptr;
        auto image = (*t)->makeImage();
        return image ? *image : nullptr;
    }
    int previews = 0;
};

// Sets up a local server, a small stencil file, a parent window and a responder that logs alerts
// in place of a user. The service address and the responder are global to the process, so TearDown
// has to take both back.
class ResourceUpload : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        // The process id keeps test programs running at the same time apart. Tests in one process
        // share the path, so each of them must remove the folder at its end.
        folder = fs::temp_directory_path() / ("zui-upload-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        stencil = folder / "Network Gear.dvstencil";
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before a test uploads them.
        std::ofstream(stencil, std::ios::binary) << "stencil bytes";
        fnd::UserDefaults::standardUserDefaults().setString(ZLLibraryServiceURLKey, server.base());
        // The responder holds a pointer to this fixture and must not outlive it, which is why
        // TearDown clears it.
        kit::testing::setAlertResponder([this](const kit::Alert& a) {
            alerts.push_back(a.messageText());
            return 1000L;
        });
        window = std::make_unique<kit::Window>(draw::Rect(100, 100, 600, 400));
        window->makeKeyAndOrderFront();
    }
    void TearDown() override {
        kit::testing::setAlertResponder(nullptr);
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(ZLLibraryServiceURLKey);
        window.reset();
        fs::remove_all(folder);
    }
    testhttp::LocalHTTPServer server;
    fs::path folder, stencil;
    Delegate delegate;
    std::vector<std::string> alerts;
    std::unique_ptr<kit::Window> window;
};

// Goes through a whole successful upload with the sheet's own controls, and compares what the
// server received.
TEST_F(ResourceUpload, UploadSendsTheFileUnderItsNameAndClosesTheSheet) {
    server.on("/upload", {201, "", "text/plain"});
    ZUIResourceUploadController upload(&delegate);
    // Empty until the handler runs, which tells "not closed yet" apart from "closed without
    // cancelling".
    std::optional<bool> closed;
    upload.setCompletionHandler([&](bool cancelled) { closed = cancelled; });
    upload.uploadResourceAtURL(stencil.string(), window.get());
    ASSERT_TRUE(upload.isSheetShown());
    EXPECT_EQ(window->attachedSheet(), upload.window());
    EXPECT_EQ(upload.nameField()->stringValue(), "Up Network Gear.dvstencil");
    EXPECT_TRUE(upload.previewView()->image());
    // The slash is there on purpose: the header must carry it as %2F, so that it stays part of a
    // single name.
    upload.nameField()->setStringValue("Routers/Switches.dvstencil");
    upload.uploadButton()->performClick(nullptr);
    // The click returns before the answer is in. These two checks must come before the loop is
    // turned, as the upload may end there.
    EXPECT_TRUE(upload.isUploading());
    EXPECT_FALSE(upload.uploadButton()->isEnabled()) << "one upload at a time";
    ASSERT_TRUE(runUntil([&] { return closed.has_value(); }));
    EXPECT_FALSE(*closed);
    EXPECT_EQ(server.lastBody(), "stencil bytes");
    // The space after the path ends the match, so a longer path such as /uploads would not pass.
    EXPECT_NE(server.lastHead().find("POST /upload "), std::string::npos);
    EXPECT_NE(server.lastHead().find("X-Filename: Routers%2FSwitches.dvstencil"), std::string::npos) << server.lastHead();
    EXPECT_FALSE(upload.isSheetShown());
    EXPECT_EQ(window->attachedSheet(), nullptr);
    EXPECT_TRUE(alerts.empty());
}

// A failure must leave the sheet usable, so the second try runs on the same controller without
// opening it again.
TEST_F(ResourceUpload, AFailedUploadIsPresentedAndTheSheetStaysForAnotherTry) {
    server.on("/upload", {500, "full", "text/plain"});
    ZUIResourceUploadController upload(&delegate);
    bool closed = false;
    upload.setCompletionHandler([&](bool) { closed = true; });
    upload.uploadResourceAtURL(stencil.string(), window.get());
    upload.upload(nullptr);
    // The end of the upload and the alert are awaited one after the other, so the test does not
    // assume that the alert is already up when isUploading turns false.
    ASSERT_TRUE(runUntil([&] { return !upload.isUploading(); }));
    ASSERT_TRUE(runUntil([&] { return !alerts.empty(); }));
    EXPECT_EQ(alerts.front(), "The stencil could not be uploaded.");
    EXPECT_FALSE(closed);
    EXPECT_TRUE(upload.isSheetShown());
    EXPECT_TRUE(upload.uploadButton()->isEnabled());
    // The second try works.
    server.on("/upload", {200, "", "text/plain"});
    // Succeeds with status 200, where the test above had 201; both count as success.
    upload.upload(nullptr);
    ASSERT_TRUE(runUntil([&] { return closed; }));
}

// Starts an upload, cancels it, and starts another on the same controller, to show that the first
// answer touches neither the sheet nor the alerts of the second.
TEST_F(ResourceUpload, CancelClosesTheSheetAndALateAnswerChangesNothing) {
    server.on("/upload", {500, "", "text/plain", 300});
    ZUIResourceUploadController upload(&delegate);
    // Logs each close with its reason. The whole test should give two entries, true for the cancel
    // and false for the finished upload.
    std::vector<bool> closes;
    upload.setCompletionHandler([&](bool cancelled) { closes.push_back(cancelled); });
    upload.uploadResourceAtURL(stencil.string(), window.get());
    upload.upload(nullptr);
    // Cancelling takes effect inside the click: the handler has run and the sheet is gone before
    // the loop turns again.
    upload.cancelButton()->performClick(nullptr);
    EXPECT_EQ(closes, std::vector<bool>{true});
    EXPECT_FALSE(upload.isSheetShown());
    // Waits for the first request to reach the server before the answer for the same path is
    // replaced, so that the two tries do not share one answer.
    ASSERT_TRUE(runUntil([&] { return !server.requests().empty(); }));
    // A new try whose answer comes after the dropped one's.
    server.on("/upload", {200, "", "text/plain", 600});
    upload.uploadResourceAtURL(stencil.string(), window.get());
    upload.upload(nullptr);
    ASSERT_TRUE(runUntil([&] { return closes.size() == 2; }));
    // False means that the second sheet closed because its upload was done, not because it was
    // cancelled.
    EXPECT_FALSE(closes[1]);
    EXPECT_TRUE(alerts.empty()) << "the dropped try's failure is not shown";
}

// Covers the two places of refusal: before the sheet opens, and when the upload is started from
// it.
TEST_F(ResourceUpload, WhatCannotBeUploadedIsRefusedWithAMessage) {
    // A folder with the accepted extension, which the delegate lets through.
    fs::create_directories(folder / "Pack.dvstencil");
    struct Case {
        std::string url;
        bool sheet;  // the sheet opens (Upload then refuses)
    } cases[] = {
        {"", false},
        {(folder / "Drawing.dravel").string(), false},
        {(folder / "Pack.dvstencil").string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Without this the wait below would be satisfied by the message of the case before.
        alerts.clear();
        ZUIResourceUploadController upload(&delegate);
        upload.uploadResourceAtURL(c.url, window.get());
        EXPECT_EQ(upload.isSheetShown(), c.sheet);
        // The first two cases are refused by uploadResourceAtURL itself and have no sheet to
        // upload from. Pack.dvstencil gets its sheet, and its message comes from this call.
        if (c.sheet) upload.upload(nullptr);
        ASSERT_TRUE(runUntil([&] { return !alerts.empty(); }));
        EXPECT_FALSE(upload.isUploading());
    }
    EXPECT_TRUE(server.requests().empty());
    // Without a service address nothing is sent either.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(ZLLibraryServiceURLKey);
    alerts.clear();
    ZUIResourceUploadController upload(&delegate);
    // This file was accepted in the other tests, so the missing address is what stops it now.
    upload.uploadResourceAtURL(stencil.string(), window.get());
    upload.upload(nullptr);
    ASSERT_TRUE(runUntil([&] { return !alerts.empty(); }));
    EXPECT_EQ(alerts.front(), "No stencil library is set up.");
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
