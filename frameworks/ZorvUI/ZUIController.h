#pragma once
// ZUIController: the base of the application controller, which is at the
// same time the application's delegate. There is one per process:
// sharedController() answers the first one made (until it is destroyed).
//
// Order of the hooks, and where a subclass calls the base:
//   initializeClass()          once per process, before the first controller
//                              is made; a subclass's own class set-up calls
//                              ZUIController::initializeClass() first.
//   constructor                the base constructor runs first (C++ order).
//   applicationWillFinishLaunching / applicationDidFinishLaunching
//                              the subclass does what must come before the
//                              framework's step, calls the base, then does
//                              what must come after (the base in the middle).
//                              The base's will-finish step installs the
//                              exception handling mask; its did-finish step
//                              checks the message of the day.
//   applicationWillTerminate   the subclass does its work, then calls the base
//                              last: the base writes the user defaults.
//
// Message of the day: a text under the user default "ZUIMessageOfTheDay"
// (registered from the application's defaults, or set) is shown once in an
// informational alert; the text shown last is remembered under
// "ZUILastMessageOfTheDay", so the same message is not shown again.

#include <string>

#include "kit/Application.h"
#include "kit/Responder.h"

// What exceptions (assertion failures and uncaught errors) the controller logs
// and/or shows (bit set).
namespace ZUIExceptionHandling {
inline constexpr unsigned LogUncaught = 1 << 0;
inline constexpr unsigned HandleUncaught = 1 << 1;
inline constexpr unsigned LogAssertionFailures = 1 << 2;
inline constexpr unsigned HandleAssertionFailures = 1 << 3;
}  // namespace ZUIExceptionHandling

class ZUIController : public kit::Responder, public kit::ApplicationDelegate {
public:
    ZUIController();
    ~ZUIController() override;
    static ZUIController* sharedController();

    // Once per process (idempotent).
    static void initializeClass();
    static bool isClassInitialized();

    // The mask of exception handling (the base mask logs and handles uncaught
    // errors and logs assertion failures); installed at will-finish-launching.
    virtual unsigned exceptionHandlingMask() const;
    static unsigned installedExceptionHandlingMask();

    void applicationWillFinishLaunching(kit::Application& app) override;
    void applicationDidFinishLaunching(kit::Application& app) override;
    void applicationWillTerminate(kit::Application& app) override;

    // Shows the message of the day when there is a new one; answers whether it did.
    virtual bool checkMessageOfTheDay();
};
