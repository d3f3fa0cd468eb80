#pragma once
// ZJSURLDownloader: the automation framework's side of the application's URL
// scheme. It holds the scheme the application set at start-up, answers the
// path under which a URL carries a script to run, and completes the outgoing
// requests whose answers come back as callback URLs of the scheme
// ("<scheme>:/zorvjs-callback?id=<identifier>&..."). A callback that no
// request waits for is logged and dropped.

#include <functional>
#include <string>

class ZJSURLDownloader {
public:
    // The scheme callbacks and script URLs use ("zorvdravel"); empty until set.
    static void setUrlScheme(const std::string& scheme);
    static const std::string& urlScheme();

    // The path of a URL that carries a script to run.
    static const char* urlRunPathPrefix();
    // The path of a callback URL.
    static const char* urlCallbackPath();

    // An outgoing request waiting for its callback: completion gets the
    // callback URL once. Another request under the same identifier replaces it.
    static void expectCallback(const std::string& identifier, std::function<void(const std::string& url)> completion);
    // Whether a request waits under identifier.
    static bool isWaitingForCallback(const std::string& identifier);

    // A callback URL arrived: completes the request its "id" names and
    // answers true; false (logged, nothing done) when none waits for it.
    static bool receivedCallback(const std::string& url);

    static void resetForTesting();
};
