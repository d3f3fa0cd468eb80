#pragma once
// kit::JSEngine: one JavaScript context (an engine with its own global object)
// for the application's automation, on the desktop's script engine.
//
// Scripts see only what the program puts into the global object: the engine
// offers no file, network or process access, no console and no imports.
// Program objects appear to scripts through kit::JSObject: named properties
// (read, and written when the object allows it) and methods. A script that
// runs longer than the engine's time limit is stopped by a watchdog and the
// run reports that it was interrupted.
//
// Main thread only, except interrupt(), which any thread may call.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kit {

class JSObject;

// A value passed between scripts and the program. Functions and other script
// objects the program does not know arrive as plain dictionaries of their
// enumerable properties (functions as undefined).
class JSValue {
public:
    enum class Type { Undefined, Null, Boolean, Number, String, Array, Dictionary, Object };
    using Array = std::vector<JSValue>;
    using Dictionary = std::map<std::string, JSValue>;

    JSValue() = default;
    JSValue(bool b) : v_(b) {}
    JSValue(int n) : v_(static_cast<double>(n)) {}
    JSValue(long n) : v_(static_cast<double>(n)) {}
    JSValue(double n) : v_(n) {}
    JSValue(const char* s) : v_(std::string(s ? s : "")) {}
    JSValue(std::string s) : v_(std::move(s)) {}
    JSValue(Array a) : v_(std::move(a)) {}
    JSValue(Dictionary d) : v_(std::move(d)) {}
    JSValue(std::shared_ptr<JSObject> o);
    static JSValue null() {
        JSValue v;
        v.v_ = Null{};
        return v;
    }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isUndefined() const { return type() == Type::Undefined; }
    bool isNull() const { return type() == Type::Null; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isObject() const { return type() == Type::Object; }

    // JavaScript's conversions (numbers print as JavaScript prints them).
    bool toBoolean() const;
    double toNumber() const;
    std::string toString() const;
    const Array& array() const;
    const Dictionary& dictionary() const;
    // The program object, or null.
    std::shared_ptr<JSObject> object() const;

    bool operator==(const JSValue& other) const;

private:
    struct Undefined {
        bool operator==(const Undefined&) const { return true; }
    };
    struct Null {
        bool operator==(const Null&) const { return true; }
    };
    std::variant<Undefined, Null, bool, double, std::string, Array, Dictionary, std::shared_ptr<JSObject>> v_;
};

// A program object seen by scripts. Members report a failure by setting
// error to a message; the script then receives an Error with that message.
class JSObject {
public:
    virtual ~JSObject();
    // The name scripts see for the object's kind ("[object <className>]").
    virtual std::string className() const = 0;
    // The properties scripts may read; asked once when the object is first
    // handed to a script.
    virtual std::vector<std::string> propertyNames() const = 0;
    virtual std::vector<std::string> methodNames() const { return {}; }
    virtual JSValue property(const std::string& name, std::string& error) = 0;
    // By default every property is read-only.
    virtual void setProperty(const std::string& name, const JSValue& value, std::string& error);
    virtual JSValue call(const std::string& method, const JSValue::Array& arguments, std::string& error);

    // Sets error and gives the Error the script receives a `number` and the
    // further properties of details (read until the member returns).
    static void fail(std::string& error, const std::string& message, long number,
                     const JSValue::Dictionary& details = {});
};

// Why a run failed: an exception the script did not catch (syntax errors
// included) or an interruption.
struct JSError {
    std::string message;
    // The Error's `number` where the program gave one, else 0.
    long number = 0;
    // The script's line the error was raised on (1 is the first), 0 when unknown.
    int line = 0;
    bool interrupted = false;
    // message with " (line n)" when the line is known.
    std::string description() const;
};

struct JSResult {
    JSValue value;
    std::optional<JSError> error;
    bool ok() const { return !error; }
};

class JSEngine {
public:
    // Seconds a run may take before the watchdog stops it.
    static constexpr double DefaultTimeLimit = 30;

    JSEngine();
    ~JSEngine();
    JSEngine(const JSEngine&) = delete;
    JSEngine& operator=(const JSEngine&) = delete;

    void setGlobal(const std::string& name, const JSValue& value);
    JSValue global(const std::string& name);

    // Runs source as a program; the value of its last statement is the result.
    // The result is converted within a budget (a million values, 64 MB of
    // text) and while the time limit lasts: a larger one fails the run, and
    // one the watchdog stops reports the interruption. Callers that do not
    // use the result pass wantsResult false and nothing is converted.
    JSResult evaluate(const std::string& source, const std::string& fileName = "script", bool wantsResult = true);
    // Runs source as the body of a function whose parameters are names, called
    // with arguments (missing ones are undefined); its return value is the result.
    JSResult evaluateFunctionBody(const std::string& source, const std::vector<std::string>& names,
                                  const JSValue::Array& arguments, const std::string& fileName = "script",
                                  bool wantsResult = true);

    // The limit of one run in seconds; 0 or less runs without a limit.
    void setTimeLimit(double seconds);
    double timeLimit() const;
    // Stops the running script at its next step (any thread).
    void interrupt();
    bool isEvaluating() const;

    // How often a run calls its busy handler, in seconds of real time.
    static constexpr double DefaultBusyInterval = 0.03;
    // Called about every interval seconds while a run lasts, on the main
    // thread, between the script's steps: at statements on a new line and at
    // the start of every script function (each member of a program object is
    // one). Never inside a program object's member, a nested run or the
    // handler itself. A program gives its interface a turn there (so a Stop
    // click can interrupt()). None by default; an empty handler removes it.
    // Once an engine has had a handler it runs every script on its
    // interpreter (compiled code gives no such turns).
    void setBusyHandler(std::function<void()> handler, double interval = DefaultBusyInterval);

private:
    friend class JSBridge;
    friend class BusyHook;
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace kit
