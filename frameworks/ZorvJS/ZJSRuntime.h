#pragma once
// The runtime's declarations and proxies.
//
// A script class is declared once as ClassMembers: its properties (getter,
// optional setter, type) and functions (arguments with their types, return
// type, body), each with a documentation key. A Runtime holds the classes of
// one scripting context and makes one ProxyObject per program object and
// class: the script's face of it, holding it weakly. Before any member runs
// the proxy checks that its object is still there and valid (a closed
// document, a deleted graphic) and every value against its declared type; a
// failing check or body throws an Error with a number, a message and the
// context to the script, and the member changes nothing.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZorvJS/ZJSError.h"
#include "ZorvJS/ZJSTypes.h"
#include "kit/JavaScript.h"

namespace zjs {

class Runtime;

// What a member body gets: the receiver, the runtime, the new value of a
// setter or the arguments of a function, and where to report its failure.
struct Invocation {
    Runtime& runtime;
    std::shared_ptr<void> target;
    kit::JSValue value;
    const kit::JSValue::Array* arguments = nullptr;
    ErrorContext context;
    std::optional<ScriptError> error;

    template <class T>
    T& receiver() const {
        return *static_cast<T*>(target.get());
    }
    template <class T>
    std::shared_ptr<T> receiverPointer() const {
        return std::static_pointer_cast<T>(target);
    }
    const kit::JSValue& argument(std::size_t i) const;
    void fail(long number, std::string message) { error = ScriptError{number, std::move(message), context}; }
    bool failed() const { return error.has_value(); }
};

using Body = std::function<kit::JSValue(Invocation&)>;

struct Property {
    std::string name;
    TypeInfo type;
    Body get;
    Body set;  // none: read-only
    std::string documentation;  // a key of the "ZorvDravel-Interfaces" strings
    bool deprecated = false;
};

struct Argument {
    std::string name;
    TypeInfo type;
};

struct Function {
    std::string name;
    std::vector<Argument> arguments;
    TypeInfo returnType = TypeInfo::none();
    Body invoke;
    std::string documentation;
    bool variadic = false;  // the last argument may repeat
    bool deprecated = false;
};

struct ClassMembers {
    std::string objectType;
    std::string scriptName;  // what scripts see as the object's kind ("[object …]"); "" for objectType
    std::string superclass;  // "" for none
    std::string documentation;
    std::vector<Property> properties;
    std::vector<Function> functions;
    // Whether an object is still valid; none: always valid.
    std::function<bool(const std::shared_ptr<void>&)> isValid;
};

struct Module {
    std::string name;
    std::vector<ClassMembers> classes;
};

class ProxyObject;
class Configuration;
class CompatibleObjectsChecker;

class Runtime {
public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    void addModule(const Module& module);
    void add(ClassMembers members);
    // Declares the configuration's modules' classes (each passed through
    // adapt, when given, on its way in), then the runtime's own classes it
    // registers, and gives every registered class its script name. Objects
    // are checked by the configuration's checkers from then on.
    void configure(const Configuration& configuration,
                   const std::function<ClassMembers(ClassMembers)>& adapt = nullptr);
    const ClassMembers* classNamed(const std::string& objectType) const;
    std::vector<std::string> classNames() const;
    // Whether objectType is ofType or one of its subclasses.
    bool isKindOf(const std::string& objectType, const std::string& ofType) const;

    // The one proxy of target as objectType (null for no target).
    kit::JSValue wrap(const std::string& objectType, const std::shared_ptr<void>& target);
    template <class T>
    kit::JSValue wrap(const std::string& objectType, const std::shared_ptr<T>& target) {
        return wrap(objectType, std::static_pointer_cast<void>(target));
    }
    // A new proxy that holds its object, for objects made for one read (new
    // settings, a selection): the object lives as long as the proxy, that
    // is, as long as the engine keeps the script's face of it. Each call
    // gives another proxy.
    kit::JSValue wrapNew(const std::string& objectType, const std::shared_ptr<void>& target);
    // The object behind a proxy of ofType (or a subclass), or null when the
    // value is none or its object is gone.
    std::shared_ptr<void> targetOf(const kit::JSValue& value, const std::string& ofType = "") const;
    template <class T>
    std::shared_ptr<T> target(const kit::JSValue& value, const std::string& ofType) const {
        return std::static_pointer_cast<T>(targetOf(value, ofType));
    }
    // The script class of a proxy value, or "".
    std::string classOf(const kit::JSValue& value) const;
    // Forgets the proxies of objects that are gone.
    void dropStaleProxies();

    // Stamped when a command or a run starts.
    void noteCommand() { lastCommand_ = std::chrono::steady_clock::now(); }
    double secondsSinceLastCommand() const;

    // Called before each member runs (the context stamps commands through it).
    std::function<void()> willInvoke;

    struct Resolved;

private:
    friend class ProxyObject;
    const Resolved* resolved(const std::string& objectType);
    std::map<std::string, ClassMembers> classes_;
    std::map<std::string, std::unique_ptr<Resolved>> resolved_;
    struct Entry {
        std::weak_ptr<void> target;
        std::shared_ptr<ProxyObject> proxy;
    };
    std::map<std::pair<const void*, std::string>, Entry> proxies_;
    std::chrono::steady_clock::time_point lastCommand_;
    std::function<std::shared_ptr<CompatibleObjectsChecker>()> checkers_;
};

// A program object as scripts see it.
class ProxyObject : public kit::JSObject {
public:
    ProxyObject(Runtime* runtime, const void* resolved, std::string objectType, std::weak_ptr<void> target);
    std::string className() const override;
    const std::string& objectType() const { return objectType_; }
    std::vector<std::string> propertyNames() const override;
    std::vector<std::string> methodNames() const override;
    kit::JSValue property(const std::string& name, std::string& error) override;
    void setProperty(const std::string& name, const kit::JSValue& value, std::string& error) override;
    kit::JSValue call(const std::string& method, const kit::JSValue::Array& arguments, std::string& error) override;

    // The object, when still there and valid.
    std::shared_ptr<void> validTarget() const;
    const std::weak_ptr<void>& weakTarget() const { return target_; }
    bool isKindOf(const std::string& objectType) const { return runtime_->isKindOf(objectType_, objectType); }
    // Makes the proxy hold its object (Runtime::wrapNew).
    void holdTarget(std::shared_ptr<void> target) { held_ = std::move(target); }

private:
    Runtime* runtime_;
    const void* resolved_;
    std::string objectType_;
    std::weak_ptr<void> target_;
    std::shared_ptr<void> held_;
};

}  // namespace zjs
