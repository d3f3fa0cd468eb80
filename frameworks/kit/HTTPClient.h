#pragma once
// kit::HTTPClient: HTTP requests (GET and POST) run off the main thread on
// Qt Network, their answers delivered on the main run loop. A request can
// report the progress of its download and be cancelled (its completion then
// never runs). Only http and https addresses are asked for; a request that
// gets no answer within its timeout fails.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Error.h"

namespace kit {

struct HTTPResponse {
    int status = 0;  // 0 when no answer came
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
    std::optional<fnd::Error> error;              // the transport failed (status is then 0)
    bool ok() const { return !error && status >= 200 && status < 300; }
};

class HTTPRequest {
public:
    // Stops the request; its completion and progress no longer run.
    void cancel();
    bool isCancelled() const;
    struct State;
    explicit HTTPRequest(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

class HTTPClient {
public:
    using Completion = std::function<void(const HTTPResponse& response)>;
    // 0..1 of the body received (only when the length is known).
    using Progress = std::function<void(double fraction)>;
    static constexpr double DefaultTimeout = 30;
    // The longest answer taken: a longer one fails (bounded in memory as in time).
    static constexpr std::size_t DefaultMaximumBodySize = 256u << 20;
    // Tests: a smaller bound (0 restores the default).
    static void setMaximumBodySizeForTesting(std::size_t bytes);

    static std::shared_ptr<HTTPRequest> get(const std::string& url, Completion completion, Progress progress = {},
                                            double timeout = DefaultTimeout);
    static std::shared_ptr<HTTPRequest> post(const std::string& url, std::string body, const std::string& contentType,
                                             std::map<std::string, std::string> headers, Completion completion,
                                             double timeout = DefaultTimeout);
    // The address with its query part: base + "?" + key=value pairs, percent-encoded.
    static std::string urlWithQuery(const std::string& base, const std::map<std::string, std::string>& query);
    static std::string percentEncoded(const std::string& text);
    // At the application's end: every request still running is cancelled
    // and its thread joined.
    static void endAllRequests();
};

}  // namespace kit
