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
// The message of the day, the feedback mail and the shared controller of
// the application kit come from ZAController, which this class extends:
// ZAController::sharedController() answers the same object.

#include <string>
#include <vector>

#include "ZorvAppKit/ZAController.h"
#include "foundation/Result.h"
#include "foundation/Value.h"
#include "kit/Application.h"

// What exceptions (assertion failures and uncaught errors) the controller logs
// and/or shows (bit set).
namespace ZUIExceptionHandling {
inline constexpr unsigned LogUncaught = 1 << 0;
inline constexpr unsigned HandleUncaught = 1 << 1;
inline constexpr unsigned LogAssertionFailures = 1 << 2;
inline constexpr unsigned HandleAssertionFailures = 1 << 3;
}  // namespace ZUIExceptionHandling

inline constexpr const char* ZUIErrorDomain = "ZUIErrorDomain";
enum ZUIErrorCode : long { ZUIChangePreferenceURLError = 1 };

class ZUIController : public ZAController {
public:
    // One change asked for by a preference URL; a null value restores the
    // key's registered default.
    struct PreferenceChange {
        std::string key;
        fnd::Value value;
        bool operator==(const PreferenceChange&) const = default;
    };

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

    // Preference URLs ("zorvdravel:///change-preference?Key=value&Other=value").
    // The query's pairs (percent-decoded) name user defaults that have a
    // registered default; each value is read as that default's type (YES/NO,
    // true/false or 1/0 for booleans, whole numbers, decimal numbers, text);
    // an empty value restores the registered default. Keys without a
    // registered default, values of the wrong type, and defaults that are
    // lists or dictionaries are refused with an error naming them.
    static fnd::Result<std::vector<PreferenceChange>> preferenceChangesForURL(const std::string& url);
    // Reads the changes, asks the user to confirm them (an alert listing
    // them), and writes them. False with an error when the URL is refused,
    // or the user-cancelled error when the user declines; nothing is written
    // then.
    virtual bool handleChangePreferenceURL(const std::string& url, fnd::Error* error);
};
