#pragma once
// One running instance per user, display and settings folder. The first
// launch listens on a local socket named from the application identifier, the
// display and the settings folder in $XDG_RUNTIME_DIR (a folder only the user
// can enter); a later launch on the same display with the same settings
// connects, hands over its files (as absolute paths) and zorvdravel: URLs,
// and exits. A launch on another display, or with other settings, runs its
// own instance: its windows must open where it was started.
//
// On the wire each argument is a 4-byte big-endian length and that many bytes
// of UTF-8; a zero length ends the list, and the running instance answers one
// byte when it took them. Application::becomeSingleInstance uses these.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {

// "$XDG_RUNTIME_DIR/<identifier>.instance" (when XDG_RUNTIME_DIR is unset, in
// a folder of the temporary folder with the user id in its name, made with
// mode 0700; empty, and no single instance, when that folder is not this
// user's or others may enter it).
std::string singleInstanceSocketPath(const std::string& identifier);

// The name the instance of this display and settings folder listens under:
// identifier, the display ($WAYLAND_DISPLAY, else $DISPLAY) and a short key
// of both and of settingsFolder.
std::string singleInstanceName(const std::string& identifier, const std::string& settingsFolder);

// The desktop launcher's actions: a new window (File > New) and the Open
// panel (File > Open...), in this launch or handed to the running instance.
inline constexpr const char* NewWindowOption = "--new-window";
inline constexpr const char* OpenOption = "--open";

// The program's own URL schemes, in any mix of capitals: "zorvdravel",
// "com.zorvworks.zorvdravel" and its "com.zorvworks.zorvdravel+suffix" forms.
bool isApplicationURLScheme(const std::string& scheme);
// True when argument is a URL ("scheme:...") with one of those schemes.
bool isApplicationURL(const std::string& argument);

// The files and zorvdravel: URLs of a command line, files made absolute, and
// the launcher's options; other options and everything else left out.
std::vector<std::string> argumentsForHandOver(const std::vector<std::string>& arguments);

class SingleInstanceServer {
public:
    // received gets each launch's arguments (already checked) in the main thread.
    SingleInstanceServer(std::string identifier, std::function<void(std::vector<std::string>)> received);
    ~SingleInstanceServer();
    // False when another instance is listening (a dead socket left behind is replaced).
    bool listen();
    bool isListening() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Stops listening for later launches (the application ended): the socket
// goes while Qt still runs, not in the exit handlers.
void endSingleInstance();

// Hands arguments to the running instance; true when it confirmed them.
bool sendArgumentsToRunningInstance(const std::string& identifier, const std::vector<std::string>& arguments,
                                    int timeoutMilliseconds = 3000);

}  // namespace kit
