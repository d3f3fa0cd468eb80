#pragma once
// fnd::Error: a failure as a value (domain, code, localized description,
// failure reason, underlying error, user information), passed back through an
// out-parameter or a Result and shown to the user by the interface layers.

#include <memory>
#include <string>

#include "foundation/Value.h"

namespace fnd {

// The platform's own error domain and the codes of it that the application uses.
inline constexpr const char* PlatformErrorDomain = "ZorvPlatformErrorDomain";
// POSIX errno values, with the errno as code.
inline constexpr const char* PosixErrorDomain = "ZorvPOSIXErrorDomain";

enum PlatformErrorCode : int {
    FileNoSuchFileError = 4,
    FileLockingError = 255,
    FileReadUnknownError = 256,
    FileReadNoPermissionError = 257,
    FileReadInvalidFileNameError = 258,
    FileReadCorruptFileError = 259,
    FileReadNoSuchFileError = 260,
    FileReadInapplicableStringEncodingError = 261,
    FileReadUnsupportedSchemeError = 262,
    FileReadTooLargeError = 263,
    FileWriteUnknownError = 512,
    FileWriteNoPermissionError = 513,
    FileWriteInvalidFileNameError = 514,
    FileWriteFileExistsError = 516,
    FileWriteInapplicableStringEncodingError = 517,
    FileWriteUnsupportedSchemeError = 518,
    FileWriteOutOfSpaceError = 640,
    FileWriteVolumeReadOnlyError = 642,
    KeyValueValidationError = 1024,
    FormattingError = 2048,
    UserCancelledError = 3072,
    PropertyListReadCorruptError = 3840,
    PropertyListReadUnknownVersionError = 3841,
    PropertyListReadStreamError = 3842,
    PropertyListWriteStreamError = 3851,
    PropertyListWriteInvalidError = 3852,
    ExecutableNotLoadableError = 3584,
    ExecutableLoadError = 3587,
};

struct Error {
    std::string domain;
    long code = 0;
    std::string localizedDescription;
    std::string failureReason;
    std::string recoverySuggestion;
    std::shared_ptr<const Error> underlying;
    Dictionary userInfo;

    Error() = default;
    Error(std::string domain, long code, std::string description = {}, std::string reason = {});

    // A platform error for a POSIX errno while working on path.
    static Error posix(int err, const std::string& path = {});
    // A user-cancelled error (code 3072), which callers show to nobody.
    static Error userCancelled();

    bool is(std::string_view d, long c) const { return domain == d && code == c; }
    bool isUserCancelled() const { return is(PlatformErrorDomain, UserCancelledError); }
    Error& withUnderlying(Error e);
    // Description and reason in one line, for logs and test failures.
    std::string message() const;
};

}  // namespace fnd
