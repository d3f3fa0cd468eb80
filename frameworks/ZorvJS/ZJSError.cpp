/*
 * Builds the contexts that tell a script which member failed and turns a ScriptError into the
 * engine's error, leaving out the context parts that are empty.
 */
#include "ZorvJS/ZJSError.h"

namespace zjs {

ErrorContext propertyContext(const std::string& className, const std::string& property) {
    return ErrorContext{className, property, {}, -1};
}

ErrorContext functionArgumentContext(const std::string& className, const std::string& function,
                                     const std::string& argument, int index) {
    return ErrorContext{className, function, argument, index};
}

void ScriptError::raise(std::string& error) const {
    kit::JSValue::Dictionary details;
    if (!context.className.empty()) details["className"] = context.className;
    if (!context.member.empty()) details["member"] = context.member;
    // The index goes only with an argument name, so the -1 of a property context never reaches the
    // script.
    if (!context.argument.empty()) {
        details["argument"] = context.argument;
        details["argumentIndex"] = context.argumentIndex;
    }
    kit::JSObject::fail(error, message, number, details);
}

}  // namespace zjs
