#pragma once
// ZAController: the application controller of the maker's application kit:
// the one shared controller, the message of the day and the feedback mail.
//
// sharedController() answers the first controller made (the application's,
// which is usually a ZUIController subclass) until it is destroyed; without
// one it makes a plain ZAController the first time it is asked.
//
// Feedback: the address is the user default "ZAFeedbackAddress", whose
// registered value is the build setting ZD_FEEDBACK_ADDRESS; the subject is
// made from the application's name and version ("%@ %@ Feedback" of the
// string table "ZorvAppKit"). sendFeedbackEmailWithBody opens a message to
// that address in the mail program (ZAInternetConfig).
//
// Message of the day: a text under the user default "ZUIMessageOfTheDay"
// (registered from the application's defaults, or set) is shown once in an
// informational alert; the text shown last is remembered under
// "ZUILastMessageOfTheDay", so the same message is not shown again.

#include <optional>
#include <string>

#include "kit/Application.h"
#include "kit/Responder.h"

namespace fnd {
struct Error;
}

class ZAController : public kit::Responder, public kit::ApplicationDelegate {
public:
    static constexpr const char* FeedbackAddressDefaultsKey = "ZAFeedbackAddress";
    static constexpr const char* MessageOfTheDayDefaultsKey = "ZUIMessageOfTheDay";
    static constexpr const char* LastMessageOfTheDayDefaultsKey = "ZUILastMessageOfTheDay";

    ZAController();
    ~ZAController() override;
    static ZAController& sharedController();
    // The shared controller when one exists (made by the application or asked for).
    static ZAController* existingSharedController();

    // Registers the build's feedback address as the default of
    // FeedbackAddressDefaultsKey (done when a controller is made).
    static void registerFeedbackDefaults();

    // The application's name and version: the main bundle's BundleName and
    // BundleShortVersionString, else the build's.
    virtual std::string applicationName() const;
    virtual std::string applicationVersion() const;

    std::string feedbackAddress() const;
    std::string feedbackSubject() const;
    void getFeedbackAddress(std::string& address, std::string& subject) const;
    // Opens the plain feedback message (with body when given); false with an
    // error when the mail program cannot be started or no address is set.
    bool sendFeedbackEmailWithBody(const std::optional<std::string>& body, fnd::Error* error = nullptr);

    // Shows the message of the day when there is a new one; answers whether it did.
    virtual bool checkMessageOfTheDay();
    // Shows the message of the day again (nothing when there is none).
    void showMessageOfTheDay(kit::Object* sender);

    // Opens a URL with the desktop's handler.
    bool openURL(const std::string& url);

    const kit::ActionTable& actionTable() const override;

private:
    void showMessageOfTheDayAction(kit::Object* sender) { showMessageOfTheDay(sender); }
    void showMessage(const std::string& message);
};
