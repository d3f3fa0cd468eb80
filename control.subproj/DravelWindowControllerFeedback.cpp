// The feedback sheet of the document window: a plain feedback mail, or one
// with a copy of the document attached, its text obscured on request.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "control.subproj/DravelWindowController.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "control.subproj/ZDFeedbackMail.h"
#include "control.subproj/core/ZDStringFormat.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "foundation/ScratchFiles.h"
#include "kit/Alert.h"
#include "kit/Document.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "kit/Workspace.h"

namespace {

// The static is made on first use and shared by all document windows. It stays empty until
// setFeedbackAddress is called; an empty address gives a mail without recipient and a failure
// alert without the address or its copy button.
std::string& feedbackAddress() {
    static std::string a;
    return a;
}
std::string& feedbackSubject() {
    static std::string s = "ZorvDravel Feedback";
    return s;
}
// While no handler is set, a request to obscure counts as failed, so the document is not attached.
DravelWindowController::ObscureCopyHandler& obscureHandler() {
    static DravelWindowController::ObscureCopyHandler h;
    return h;
}

std::function<std::chrono::system_clock::time_point()>& feedbackClock() {
    static std::function<std::chrono::system_clock::time_point()> c;
    return c;
}

// The date as the pattern "ymd HMS" formats it: year, minute, day, a blank,
// hour, month, tenths of a second (each without padding).
std::string feedbackDate() {
    using namespace std::chrono;
    auto now = feedbackClock() ? feedbackClock()() : system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    long tenths = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 100);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d%d%d %d%d%ld", tm.tm_year + 1900, tm.tm_min, tm.tm_mday, tm.tm_hour,
                  tm.tm_mon + 1, tenths);
    return buf;
}

// The folder kept copies of feedback go to: the scratch folder goes when
// the program ends, and the user attaches such a copy by hand later.
std::filesystem::path keptFeedbackFolder() {
    std::filesystem::path base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::filesystem::path(h) / ".local" / "share";
    else return {};
    return base / "The Zorv Group" / "ZorvDravel" / "Feedback";
}

// Moves a feedback copy out of the scratch folder; answers where it is now
// (where it was when it cannot be moved).
std::string keepFeedbackCopy(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path folder = keptFeedbackFolder();
    if (folder.empty()) return path;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return path;
    // Only its owner reads what is kept there, as in the scratch folder.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    // An earlier kept copy of the same name is never replaced: the user may
    // not have attached it yet. The copy takes the first free name instead.
    const fs::path name = fs::path(path).filename();
    for (int n = 1; n < 10000; ++n) {
        const fs::path kept =
            folder / (n == 1 ? name : fs::path(name.stem().string() + " " + std::to_string(n) + name.extension().string()));
        // Moved only where no file is (a package folder as well as a file).
        int moved = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) {
            // A file system without that kind of move.
            if (fs::exists(kept, ec)) continue;
            if (ec) return path;
            moved = ::rename(path.c_str(), kept.c_str());
        }
        if (moved == 0) return kept.string();
        if (errno == EEXIST) continue;
        if (errno != EXDEV) return path;
        // Another file system: copied (never over a file), then removed.
        ec.clear();
        if (fs::exists(kept, ec)) continue;
        if (ec) return path;
        fs::copy(path, kept, fs::copy_options::recursive, ec);
        if (ec) {
            fs::remove_all(kept, ec);
            return path;
        }
        fs::remove_all(path, ec);
        return kept.string();
    }
    return path;
}

}  // namespace

std::string ZDFeedbackMailAddress() { return feedbackAddress(); }

// Both values are read only when a mail is composed, so a change made while a feedback sheet is
// open still applies to it.
void DravelWindowController::setFeedbackAddress(std::string address, std::string subject) {
    feedbackAddress() = std::move(address);
    feedbackSubject() = std::move(subject);
}

void ZDSetFeedbackClockForTesting(std::function<std::chrono::system_clock::time_point()> clock) {
    feedbackClock() = std::move(clock);
}

// The handler gets the path of the written copy and has to change that file in place, since the
// same path is attached afterwards. An error it returns keeps the copy out of the mail.
void DravelWindowController::setObscureCopyHandler(ObscureCopyHandler handler) { obscureHandler() = std::move(handler); }

// feedbackSheet_ also serves as the mark that a sheet is open: a second call returns at once until
// finishFeedback resets it.
void DravelWindowController::sendFeedback(kit::Object*) {
    if (feedbackSheet_ || !isWindowLoaded()) return;
    auto alert = std::make_shared<kit::Alert>();
    alert->setMessageText(ZDLocalized("Send Feedback"));
    alert->setInformativeText(
        ZDLocalized("Your message goes to the makers of ZorvDravel. You can attach a copy of this document."));
    // The order of the buttons matters: the completion below maps the first to FeedbackContinue,
    // the second to FeedbackStop and every other response to FeedbackAbort.
    alert->addButtonWithTitle(ZDLocalized("Attach Document"));  // continue
    alert->addButtonWithTitle(ZDLocalized("Send Feedback"));    // stop
    alert->addButtonWithTitle(ZDLocalized("Cancel"));           // abort
    alert->setShowsSuppressionButton(true);
    alert->setSuppressionButtonTitle(ZDLocalized("Obscure the text of the attached copy"));
    alert->setSuppressionButtonState(true);
    feedbackSheet_ = alert;
    // The sheet's answer can come after this controller is gone; the weak pointer tells the
    // completion so before it touches any member.
    std::weak_ptr<bool> alive = d_->alive;
    alert->beginSheetModalForWindow(window(), [this, alive, alert](kit::ModalResponse response) {
        if (!alive.lock()) return;
        int result = response == kit::AlertFirstButtonReturn       ? FeedbackContinue
                     : response == kit::AlertFirstButtonReturn + 1 ? FeedbackStop
                                                                    : FeedbackAbort;
        finishFeedback(result, alert->suppressionButtonState());
    });
}

void DravelWindowController::finishFeedback(int result, bool obscure) {
    feedbackSheet_.reset();
    if (result == FeedbackAbort) return;
    std::vector<std::string> to;
    if (!feedbackAddress().empty()) to.push_back(feedbackAddress());
    if (result == FeedbackStop) {
        const std::string address = feedbackAddress();
        kit::Workspace::shared().composeMail(to, feedbackSubject(), "", {}, [address](bool composed) {
            if (!composed) ZDPresentFeedbackMailFailure(address, {});
        });
        return;
    }
    std::optional<fnd::Error> attachError;
    std::string path;
    if (auto name = fnd::scratchFileName("Feedback " + feedbackDate(), "dravel"); !name) {
        attachError = name.error();
    } else {
        path = *name;
        kit::Document* doc = document();
        fnd::Status written = doc ? doc->writeToURL(path, "com.zorvworks.zorvdravel.dravel", kit::SaveOperation::SaveTo,
                                                    doc->fileURL())
                                  : fnd::Status(fnd::Error("DravelErrorDomain", 1, "There is no document to attach."));
        if (!written) attachError = written.error();
        // The copy is never attached with its text showing when obscuring was asked for.
        if (!attachError && obscure) {
            fnd::Status obscured = obscureHandler()
                                       ? obscureHandler()(path)
                                       : fnd::Status(fnd::Error("DravelErrorDomain", 1,
                                                                "The text of the copy could not be obscured."));
            if (!obscured) attachError = obscured.error();
        }
    }
    if (!path.empty() && attachError) {
        // A copy that is not attached (its text perhaps still showing) goes at once.
        lastFeedbackCopy_ = path;
        std::error_code ec;
        std::filesystem::remove(path, ec);
        path.clear();
    } else if (!path.empty()) {
        // The mail program may read the attachment only when the message is
        // sent, and the user may attach it by hand: the copy is kept where it
        // outlasts the program, and the program never removes it.
        path = keepFeedbackCopy(path);
        lastFeedbackCopy_ = path;
    }
    // Without a mail program the user sends the mail: the alert gives the
    // address and where the copy is, to attach by hand.
    auto answered = [address = feedbackAddress(), path](bool composed) {
        if (!composed) ZDPresentFeedbackMailFailure(address, path);
    };
    if (attachError) {
        kit::Workspace::shared().composeMail(
            to, feedbackSubject(),
            ZDFormat("Unable to attach a copy of the document: %@\n", {attachError->localizedDescription}), {},
            answered);
    } else {
        kit::Workspace::shared().composeMail(to, feedbackSubject(), "", {path}, answered);
    }
}

// Needs no document window: the alert is begun with a null window, so it can be shown after the
// controller is gone.
void ZDPresentFeedbackMailFailure(const std::string& address, const std::string& copyPath) {
    auto alert = std::make_shared<kit::Alert>();
    alert->setMessageText(ZDLocalized("The feedback mail could not be composed."));
    std::string text = address.empty()
                           ? ZDLocalized("No mail program on this desktop could start a message.")
                           : ZDFormat(ZDLocalized("No mail program on this desktop could start a message. Please write to %@."),
                                      {address});
    if (!copyPath.empty())
        text += "\n\n" + ZDFormat(ZDLocalized("The copy of the document to attach is at %@."), {copyPath});
    alert->setInformativeText(text);
    alert->addButtonWithTitle(ZDLocalized("OK"));
    // Without an address there is no second button, and -1 takes the place of its response in the
    // comparison below.
    const kit::ModalResponse copy = address.empty() ? kit::ModalResponse(-1) : alert->addButtonWithTitle(ZDLocalized("Copy Address"));
    // The completion holds the alert, since the local pointer ends when this function returns.
    alert->beginSheetModalForWindow(nullptr, [alert, address, copy](kit::ModalResponse response) {
        if (response != copy) return;
        kit::Pasteboard& board = kit::Pasteboard::general();
        board.clearContents();
        board.setString(address);
    });
}
