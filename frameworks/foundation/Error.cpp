/*
 * Builds error values from a domain, a code and texts, and turns them into one line for logs or
 * messages.
 */
#include "foundation/Error.h"

#include <cerrno>
#include <cstring>

namespace fnd {

Error::Error(std::string d, long c, std::string description, std::string reason)
    : domain(std::move(d)), code(c), localizedDescription(std::move(description)), failureReason(std::move(reason)) {}

Error Error::posix(int err, const std::string& path) {
    std::string what = std::strerror(err);
    // Without a path, description and reason are the same text, which message() then shows once.
    Error e(PosixErrorDomain, err, path.empty() ? what : "“" + path + "”: " + what, what);
    if (!path.empty()) e.userInfo["FilePath"] = Value(path);
    return e;
}

Error Error::userCancelled() { return Error(PlatformErrorDomain, UserCancelledError, "The operation was cancelled."); }

// Replaces an earlier underlying error and returns this same object for chaining, not a copy.
Error& Error::withUnderlying(Error e) {
    underlying = std::make_shared<const Error>(std::move(e));
    return *this;
}

std::string Error::message() const {
    // Without a description, domain "D" and code 5 give "D error 5".
    std::string s = localizedDescription.empty() ? domain + " error " + std::to_string(code) : localizedDescription;
    if (!failureReason.empty() && failureReason != localizedDescription) s += " (" + failureReason + ")";
    return s;
}

}  // namespace fnd
