/*
 * Keeps class declarations by name, flattens each with its superclasses into a lookup table, and
 * gives scripts proxies that work from those tables. When a script reads, writes or calls a
 * member, the proxy finds it in its table, validates the target, checks incoming values and runs
 * the body with an Invocation, whose error, if set, is raised to the engine. The tables point into
 * the stored declarations and the proxies point at the tables, while add and configure discard the
 * tables. Declare every class before wrapping the first object, and keep the runtime alive as long
 * as its proxies are used.
 */
#include "ZorvJS/ZJSRuntime.h"

#include <cctype>

#include "ZorvJS/ZJSConfiguration.h"

namespace zjs {

using kit::JSValue;

// An index past the end, or an Invocation without arguments (a getter's or setter's), yields one
// shared default value. Bodies can therefore read an omitted optional argument without counting,
// and the returned reference stays valid because the value is static.
const JSValue& Invocation::argument(std::size_t i) const {
    static const JSValue none;
    return arguments && i < arguments->size() ? (*arguments)[i] : none;
}

// A class with its superclasses' members, found by name.
struct Runtime::Resolved {
    const ClassMembers* members = nullptr;
    std::vector<const ClassMembers*> chain;  // the class first
    std::unordered_map<std::string, const Property*> properties;
    std::unordered_map<std::string, const Function*> functions;
    std::vector<std::string> propertyNames, functionNames;
};

Runtime::Runtime() : lastCommand_(std::chrono::steady_clock::now()) {}
Runtime::~Runtime() = default;

void Runtime::addModule(const Module& module) {
    for (const auto& c : module.classes) add(c);
}

void Runtime::add(ClassMembers members) {
    std::string name = members.objectType;
    classes_[name] = std::move(members);
    // Every table goes, not just this class's, because a subclass's table also points at the
    // members of the declaration just replaced.
    resolved_.clear();
}

void Runtime::configure(const Configuration& configuration,
                        const std::function<ClassMembers(ClassMembers)>& adapt) {
    // Modules are added in order and add replaces a class of the same name whole, so the later of
    // two declarations wins.
    for (const auto& module : configuration.modules()) {
        if (!module) continue;
        for (const ClassMembers& c : module->classes) add(adapt ? adapt(c) : c);
    }
    for (const Configuration::Registration& r : configuration.classes()) {
        // A class already declared, by a module for instance, takes precedence over the runtime's
        // own declaration of that name.
        if (!classNamed(r.objectType))
            for (const ClassMembers& own : Configuration::runtimeClasses())
                if (own.objectType == r.objectType) add(own);
        auto it = classes_.find(r.objectType);
        // A registration whose class is declared nowhere is skipped here, and an empty script name
        // leaves the declared one as it was.
        if (it != classes_.end() && !r.scriptName.empty()) it->second.scriptName = r.scriptName;
    }
    checkers_ = configuration.checkerFactory();
    resolved_.clear();
}

const ClassMembers* Runtime::classNamed(const std::string& objectType) const {
    auto it = classes_.find(objectType);
    return it != classes_.end() ? &it->second : nullptr;
}

std::vector<std::string> Runtime::classNames() const {
    std::vector<std::string> names;
    for (const auto& [n, c] : classes_) names.push_back(n);
    return names;
}

bool Runtime::isKindOf(const std::string& objectType, const std::string& ofType) const {
    std::string t = objectType;
    // The limit of 32 steps ends the walk if superclasses form a loop. The name is compared before
    // it is looked up, so a class matches itself or a named superclass even when that one is not
    // declared.
    for (int guard = 0; guard < 32 && !t.empty(); ++guard) {
        if (t == ofType) return true;
        const ClassMembers* c = classNamed(t);
        t = c ? c->superclass : std::string();
    }
    return false;
}

// Builds a class's table on first use and caches it. An undeclared name still gets a table, with
// no members and an empty chain, so the result is never null and proxies can read it without a
// test.
const Runtime::Resolved* Runtime::resolved(const std::string& objectType) {
    auto found = resolved_.find(objectType);
    if (found != resolved_.end()) return found->second.get();
    auto r = std::make_unique<Resolved>();
    std::string t = objectType;
    for (int guard = 0; guard < 32 && !t.empty(); ++guard) {
        const ClassMembers* c = classNamed(t);
        if (!c) break;
        r->chain.push_back(c);
        t = c->superclass;
    }
    r->members = r->chain.empty() ? nullptr : r->chain.front();
    // A subclass's member hides its superclass's of the same name.
    for (const ClassMembers* c : r->chain) {
        // The chain runs from the class upwards and emplace refuses a name already present, which
        // is how the subclass's member wins. The name lists record the order the unordered maps
        // lose: own members first, then each superclass's.
        for (const auto& p : c->properties)
            if (r->properties.emplace(p.name, &p).second) r->propertyNames.push_back(p.name);
        for (const auto& f : c->functions)
            if (r->functions.emplace(f.name, &f).second) r->functionNames.push_back(f.name);
    }
    // Taken before the move; the table stays at the same heap address once the map owns it.
    const Resolved* out = r.get();
    resolved_[objectType] = std::move(r);
    return out;
}

JSValue Runtime::wrap(const std::string& objectType, const std::shared_ptr<void>& target) {
    if (!target) return JSValue::null();
    // The key pairs address and class, so one object wrapped as two classes has two proxies, while
    // wrapping it again as the same class returns the same one.
    Entry& e = proxies_[{target.get(), objectType}];
    // An address can be reused after its object dies. The old weak pointer then locks to null,
    // which differs from the new target, so a fresh proxy replaces the entry instead of the dead
    // object's proxy being returned.
    if (!e.proxy || e.target.lock() != target) {
        e.target = target;
        e.proxy = std::make_shared<ProxyObject>(this, resolved(objectType), objectType, target);
    }
    return JSValue(std::static_pointer_cast<kit::JSObject>(e.proxy));
}

JSValue Runtime::wrapNew(const std::string& objectType, const std::shared_ptr<void>& target) {
    if (!target) return JSValue::null();
    // Never listed among the proxies: nothing else finds it, and its object goes with it.
    auto proxy = std::make_shared<ProxyObject>(this, resolved(objectType), objectType, target);
    // The constructor keeps only a weak pointer; without this the object could vanish as soon as
    // the caller released it.
    proxy->holdTarget(target);
    return JSValue(std::static_pointer_cast<kit::JSObject>(proxy));
}

std::shared_ptr<void> Runtime::targetOf(const JSValue& value, const std::string& ofType) const {
    auto proxy = std::dynamic_pointer_cast<ProxyObject>(value.object());
    if (!proxy) return nullptr;
    if (!ofType.empty() && !isKindOf(proxy->objectType(), ofType)) return nullptr;
    // Goes through the validity check, so an object that still exists but is no longer valid also
    // gives null.
    return proxy->validTarget();
}

std::string Runtime::classOf(const JSValue& value) const {
    auto proxy = std::dynamic_pointer_cast<ProxyObject>(value.object());
    return proxy ? proxy->objectType() : std::string();
}

void Runtime::dropStaleProxies() {
    // The engine keeps its own reference to each face it was given.
    for (auto it = proxies_.begin(); it != proxies_.end();)
        it = it->second.target.expired() ? proxies_.erase(it) : std::next(it);
}

// Until noteCommand is first called this counts from the runtime's construction. The steady clock
// keeps changes of the system time out of the result.
double Runtime::secondsSinceLastCommand() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - lastCommand_).count();
}

// ---- proxies ------------------------------------------------------------------------------

ProxyObject::ProxyObject(Runtime* runtime, const void* resolved, std::string objectType, std::weak_ptr<void> target)
    : runtime_(runtime), resolved_(resolved), objectType_(std::move(objectType)), target_(std::move(target)) {}

namespace {
// Valid only for pointers that came from Runtime::resolved, which is what wrap and wrapNew pass to
// the constructor.
const Runtime::Resolved* asResolved(const void* p) { return static_cast<const Runtime::Resolved*>(p); }
}  // namespace

std::string ProxyObject::className() const {
    const ClassMembers* members = resolved_ ? asResolved(resolved_)->members : nullptr;
    return members && !members->scriptName.empty() ? members->scriptName : objectType_;
}

std::vector<std::string> ProxyObject::propertyNames() const { return asResolved(resolved_)->propertyNames; }
std::vector<std::string> ProxyObject::methodNames() const { return asResolved(resolved_)->functionNames; }

// The strong reference returned keeps the object alive while a member body runs on it. The factory
// is called for each check, and a checker it returns decides alone; the classes' own tests below
// run only when there is no factory or it returns null.
std::shared_ptr<void> ProxyObject::validTarget() const {
    auto t = target_.lock();
    if (!t) return nullptr;
    if (runtime_->checkers_) {
        auto checker = runtime_->checkers_();
        if (checker) return checker->check(asResolved(resolved_)->chain, t) ? t : nullptr;
    }
    for (const ClassMembers* c : asResolved(resolved_)->chain)
        if (c->isValid && !c->isValid(t)) return nullptr;
    return t;
}

namespace {

std::string goneMessage(const std::string& objectType) { return "The " + objectType + " no longer exists."; }

}  // namespace

JSValue ProxyObject::property(const std::string& name, std::string& error) {
    const auto* r = asResolved(resolved_);
    auto found = r->properties.find(name);
    ErrorContext context = propertyContext(objectType_, name);
    if (found == r->properties.end()) {
        ScriptError{WrongKindError, objectType_ + " has no property \"" + name + "\".", context}.raise(error);
        return {};
    }
    auto target = validTarget();
    if (!target) {
        ScriptError{ObjectGoneError, goneMessage(objectType_), context}.raise(error);
        return {};
    }
    // Reading a property neither calls willInvoke nor stamps the command time; only setters and
    // functions do.
    Invocation inv{*runtime_, std::move(target), {}, nullptr, context, std::nullopt};
    JSValue v = found->second->get(inv);
    if (inv.error) {
        inv.error->raise(error);
        return {};
    }
    return v;
}

void ProxyObject::setProperty(const std::string& name, const JSValue& value, std::string& error) {
    const auto* r = asResolved(resolved_);
    auto found = r->properties.find(name);
    ErrorContext context = propertyContext(objectType_, name);
    // Unknown and read-only properties are refused before the target is examined, so they report
    // the same error even on an object that is gone.
    if (found == r->properties.end() || !found->second->set) {
        ScriptError{WrongKindError,
                    found == r->properties.end() ? objectType_ + " has no property \"" + name + "\"."
                                                 : "The property \"" + name + "\" of " + objectType_ + " is read-only.",
                    context}
            .raise(error);
        return;
    }
    auto target = validTarget();
    if (!target) {
        ScriptError{ObjectGoneError, goneMessage(objectType_), context}.raise(error);
        return;
    }
    // Checked before willInvoke and the time stamp, so a refused value leaves no trace of a
    // command.
    if (auto bad = checkValue(value, found->second->type, name, context)) {
        bad->raise(error);
        return;
    }
    if (runtime_->willInvoke) runtime_->willInvoke();
    runtime_->noteCommand();
    Invocation inv{*runtime_, std::move(target), value, nullptr, context, std::nullopt};
    found->second->set(inv);
    if (inv.error) inv.error->raise(error);
}

JSValue ProxyObject::call(const std::string& method, const JSValue::Array& arguments, std::string& error) {
    const auto* r = asResolved(resolved_);
    auto found = r->functions.find(method);
    // Names not declared for the class are left to the base object's own handling.
    if (found == r->functions.end()) return kit::JSObject::call(method, arguments, error);
    const Function& f = *found->second;
    auto target = validTarget();
    if (!target) {
        ScriptError{ObjectGoneError, goneMessage(objectType_), ErrorContext{objectType_, method, {}, -1}}.raise(error);
        return {};
    }
    for (std::size_t i = 0; i < f.arguments.size(); ++i) {
        // The last argument of a variadic function is checked against every remaining value. With
        // two declared and four passed, i = 1 covers k = 1, 2 and 3; with only one passed, k = 1
        // is still checked once, as a missing value. Surplus values given to a function that is
        // not variadic are not checked, but the body can still read them.
        const bool repeats = f.variadic && i + 1 == f.arguments.size();
        const std::size_t last = repeats ? std::max(arguments.size(), i + 1) : i + 1;
        for (std::size_t k = i; k < last; ++k) {
            static const JSValue none;
            const JSValue& a = k < arguments.size() ? arguments[k] : none;
            if (repeats && k > i && k >= arguments.size()) break;
            ErrorContext context = functionArgumentContext(objectType_, method, f.arguments[i].name, static_cast<int>(k));
            const TypeInfo& type = f.arguments[i].type;
            // An omitted list that is not optional also ends here, with NotAListError rather than
            // the MissingValueError checkValue would give.
            if (k == 0 && type.kind == TypeInfo::Kind::List && !a.isArray() &&
                !((a.isUndefined() || a.isNull()) && type.optional)) {
                // A command whose direct parameter is a list takes a list, even of one item.
                ScriptError{NotAListError, "Direct parameter must be a list", context}.raise(error);
                return {};
            }
            if (k == 0 && type.kind == TypeInfo::Kind::List && a.isArray() && type.element &&
                type.element->kind == TypeInfo::Kind::Object) {
                // Each item is of the class, or the command names the first that is not.
                const auto& items = a.array();
                // checkValue serves only as a test here; its error is replaced by one that gives
                // the position counted from 1. If the second item fails for a class named Layer,
                // the script reads "Item 2 is not a layer".
                for (std::size_t e = 0; e < items.size(); ++e)
                    if (checkValue(items[e], *type.element, f.arguments[i].name, context)) {
                        std::string kind = type.element->className;
                        for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                        ScriptError{NotAListError, "Item " + std::to_string(e + 1) + " is not a " + kind, context}.raise(error);
                        return {};
                    }
            }
            if (auto bad = checkValue(a, f.arguments[i].type, f.arguments[i].name, context)) {
                bad->raise(error);
                return {};
            }
        }
    }
    // Reached only once all declared arguments have passed, so a refused call never runs the hook
    // or the body.
    if (runtime_->willInvoke) runtime_->willInvoke();
    runtime_->noteCommand();
    // The arguments are borrowed from the caller and last only for this call. The context names no
    // argument, so a failure reported by the body is attributed to the function as a whole.
    Invocation inv{*runtime_, std::move(target), {}, &arguments, ErrorContext{objectType_, method, {}, -1}, std::nullopt};
    JSValue v = f.invoke(inv);
    // An error set by the body outweighs whatever value it returned.
    if (inv.error) {
        inv.error->raise(error);
        return {};
    }
    return v;
}

}  // namespace zjs
