#pragma once
// ZAInternetConfig: the desktop's handlers for URL schemes and composing
// mail.
//
// The handler of a scheme is asked of xdg-mime
// ("xdg-mime query default x-scheme-handler/<scheme>"), run from an argument
// list, never through a shell; its answer is a desktop file name such as
// "org.mozilla.Thunderbird.desktop", and the handler's identifier is that
// name without ".desktop". A scheme is lowered first and must then match
// [a-z][a-z0-9+.-]*; anything else is refused without running a program.
//
// Mail is composed through kit::Workspace::composeMail (xdg-email); copies
// and blind copies travel in a mailto: address, which xdg-email reads.
//
// Tests replace the program runner (ZAInternetConfig::setProcessRunner) and
// observe mail through kit::testing::setWorkspaceRecorder.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {
struct Error;
}

// The identifier of the platform's own mail program. The desktop has none of
// its own, so no handler answers it.
inline constexpr const char* ZAAppleMailBundleIdentifier = "com.apple.mail";

inline constexpr const char* ZAInternetConfigErrorDomain = "ZAInternetConfigErrorDomain";
enum ZAInternetConfigErrorCode : long {
    ZAInternetConfigMailComposeFailed = 1,
    ZAInternetConfigMissingAttachment = 2,
    ZAInternetConfigNoRecipient = 3,
};

class ZAInternetConfig {
public:
    struct ProcessResult {
        bool started = false;  // false when the program could not be run
        int exitStatus = -1;
        std::string output;    // what it wrote to its standard output
    };
    using ProcessRunner = std::function<ProcessResult(const std::vector<std::string>& arguments)>;

    static ZAInternetConfig& internetConfig();

    // Whether scheme (once lowered) is a well-formed URL scheme.
    static bool isValidScheme(std::string_view scheme);
    // The xdg-mime command asking for the scheme's handler; empty for a bad scheme.
    static std::vector<std::string> handlerQueryArguments(std::string_view scheme);

    // The identifier of the scheme's handler, or none (bad scheme, no
    // handler, or xdg-mime failing).
    std::optional<std::string> helperApplicationBundleIdentifierForScheme(std::string_view scheme);

    // A new message in the mail program with the addresses, subject, body and
    // attached files. False with an error when an attachment is missing,
    // there is nobody to send to, or the mail program cannot be started.
    bool launchMailTo(const std::vector<std::string>& to, const std::vector<std::string>& carbonCopy,
                      const std::vector<std::string>& blindCarbonCopy, const std::string& subject,
                      const std::string& body, const std::vector<std::string>& attachments, fnd::Error* error);

    // Replaces how programs are run (null restores the real runner).
    static void setProcessRunner(ProcessRunner runner);
    // Runs a program from its argument list (posix_spawnp) and collects its output.
    static ProcessResult runProcess(const std::vector<std::string>& arguments);
};
