#pragma once
// zjs::ScriptError: why a member of a script class failed. Scripts receive it
// as an Error whose `number` and `message` are these, with the context's
// `className`, `member` and, for an argument, `argument` and `argumentIndex`.

#include <string>

#include "kit/JavaScript.h"

namespace zjs {

// Error numbers scripts see.
enum : long {
    BadArgumentError = 3,        // an argument of the right kind but an unusable value
    SettableOnlyOnMakeError = 4, // a property that may be set only when the object is made
    MissingValueError = 5,       // a required value is missing
    WrongKindError = 6,          // a value of the wrong kind, or one that cannot be used
    NotAListError = -10001,      // a command's direct parameter or item of the wrong kind
    CommandFailedError = -10024, // the command cannot be carried out with these values
    ObjectGoneError = -1728,     // the object no longer exists
    ZoomOutOfRangeError = -15279, // a window's zoom beyond what the canvas view shows
};

struct ErrorContext {
    std::string className;
    std::string member;
    std::string argument;  // empty unless an argument is at fault
    int argumentIndex = -1;
};

ErrorContext propertyContext(const std::string& className, const std::string& property);
ErrorContext functionArgumentContext(const std::string& className, const std::string& function,
                                     const std::string& argument, int index);

struct ScriptError {
    long number = 0;
    std::string message;
    ErrorContext context;

    // Hands the error to the engine for the member that is returning.
    void raise(std::string& error) const;
};

}  // namespace zjs
