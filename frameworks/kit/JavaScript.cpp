#include "kit/JavaScript.h"

#include <QJSEngine>
#include <QJSValueIterator>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "kit/QtBridge.h"

namespace kit {

// ---- values -----------------------------------------------------------------------------

JSValue::JSValue(std::shared_ptr<JSObject> o) {
    if (o) v_ = std::move(o);
    else v_ = Null{};
}

bool JSValue::toBoolean() const {
    switch (type()) {
        case Type::Undefined:
        case Type::Null: return false;
        case Type::Boolean: return std::get<bool>(v_);
        case Type::Number: {
            double n = std::get<double>(v_);
            return n != 0 && !std::isnan(n);
        }
        case Type::String: return !std::get<std::string>(v_).empty();
        default: return true;
    }
}

double JSValue::toNumber() const {
    switch (type()) {
        case Type::Boolean: return std::get<bool>(v_) ? 1 : 0;
        case Type::Number: return std::get<double>(v_);
        case Type::Null: return 0;
        case Type::String: {
            const std::string& s = std::get<std::string>(v_);
            if (s.find_first_not_of(" \t\n\r") == std::string::npos) return 0;
            char* end = nullptr;
            double d = std::strtod(s.c_str(), &end);
            while (end && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) ++end;
            return end && !*end ? d : NAN;
        }
        default: return NAN;
    }
}

std::string JSValue::toString() const {
    switch (type()) {
        case Type::Undefined: return "undefined";
        case Type::Null: return "null";
        case Type::Boolean: return std::get<bool>(v_) ? "true" : "false";
        case Type::Number: {
            double n = std::get<double>(v_);
            if (std::isnan(n)) return "NaN";
            if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
            if (n == std::floor(n) && std::fabs(n) < 1e15) return std::to_string(static_cast<long long>(n));
            char buf[32];
            // The shortest text that reads back as the same number.
            for (int p = 1; p <= 17; ++p) {
                std::snprintf(buf, sizeof buf, "%.*g", p, n);
                if (std::strtod(buf, nullptr) == n) break;
            }
            return buf;
        }
        case Type::String: return std::get<std::string>(v_);
        case Type::Array: {
            std::string out;
            const Array& a = std::get<Array>(v_);
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (i) out += ",";
                if (!a[i].isUndefined() && !a[i].isNull()) out += a[i].toString();
            }
            return out;
        }
        case Type::Dictionary: return "[object Object]";
        case Type::Object: return "[object " + std::get<std::shared_ptr<JSObject>>(v_)->className() + "]";
    }
    return {};
}

const JSValue::Array& JSValue::array() const {
    static const Array none;
    return isArray() ? std::get<Array>(v_) : none;
}

const JSValue::Dictionary& JSValue::dictionary() const {
    static const Dictionary none;
    return isDictionary() ? std::get<Dictionary>(v_) : none;
}

std::shared_ptr<JSObject> JSValue::object() const {
    return isObject() ? std::get<std::shared_ptr<JSObject>>(v_) : nullptr;
}

bool JSValue::operator==(const JSValue& other) const { return v_ == other.v_; }

JSObject::~JSObject() = default;

void JSObject::setProperty(const std::string& name, const JSValue&, std::string& error) {
    error = "The property \"" + name + "\" of " + className() + " is read-only.";
}

JSValue JSObject::call(const std::string& method, const JSValue::Array&, std::string& error) {
    error = className() + " has no function \"" + method + "\".";
    return {};
}

namespace {
// What the next raised error carries besides its message (main thread only).
struct PendingDetails {
    bool set = false;
    long number = 0;
    JSValue::Dictionary details;
};
PendingDetails& pendingDetails() {
    static PendingDetails p;
    return p;
}
}  // namespace

void JSObject::fail(std::string& error, const std::string& message, long number, const JSValue::Dictionary& details) {
    error = message.empty() ? std::string("The command failed.") : message;
    PendingDetails& p = pendingDetails();
    p.set = true;
    p.number = number;
    p.details = details;
}

std::string JSError::description() const {
    return line > 0 ? message + " (line " + std::to_string(line) + ")" : message;
}

// ---- engine -----------------------------------------------------------------------------

namespace {

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

// How deep nested arrays and dictionaries are converted (cycles end there).
constexpr int MaxConversionDepth = 32;
// How much of a script value is converted for the program: values (array
// elements and properties count one each) and bytes of text. A larger value
// (a sparse array of ten million holes, a small structure shared many times
// over) fails instead of taking the time and memory it would.
constexpr long MaxConversionValues = 1'000'000;
constexpr std::size_t MaxConversionBytes = 64u << 20;

// Made once per engine. `wrap` makes the script's face of a program object:
// an object holding its handle under a key scripts cannot name, over a
// prototype per class whose accessors and functions call back through the
// bridge (made once, so a face costs little); writing a property the object
// does not have is an error. `handleOf` answers the handle a face holds (the
// program checks it belongs to that very face, so it cannot be forged);
// `invoke` calls a function and reports an exception of any kind, which
// QJSValue::call cannot tell from a result.
const char* const SupportScript = R"JS(
(function (bridge) {
    var handleKey = Symbol("handle");
    var classes = {};
    function classFor(key, className, properties, methods) {
        var c = classes[key];
        if (c) return c;
        var proto = {};
        properties.forEach(function (p) {
            Object.defineProperty(proto, p, {
                enumerable: true,
                get: function () { return bridge.get(this[handleKey], p); },
                set: function (v) { bridge.set(this[handleKey], p, v); }
            });
        });
        methods.forEach(function (m) {
            Object.defineProperty(proto, m, {
                value: function () { return bridge.call(this[handleKey], m, Array.prototype.slice.call(arguments)); }
            });
        });
        Object.defineProperty(proto, "toString", { value: function () { return "[object " + className + "]"; } });
        Object.freeze(proto);
        var handler = {
            set: function (target, key, value) {
                if (!(key in target)) throw new TypeError(className + ' has no property "' + String(key) + '".');
                target[key] = value;
                return true;
            }
        };
        c = { proto: proto, handler: handler };
        classes[key] = c;
        return c;
    }
    return {
        wrap: function (handle, key, className, properties, methods) {
            var c = classFor(key, className, properties, methods);
            var o = Object.create(c.proto);
            Object.defineProperty(o, handleKey, { value: handle });
            Object.seal(o);
            return new Proxy(o, c.handler);
        },
        handleOf: function (o) {
            var h = o[handleKey];
            return typeof h === "number" ? h : -1;
        },
        invoke: function (f, args) {
            try {
                return { value: f.apply(undefined, args) };
            } catch (e) {
                return { thrown: true, error: e };
            }
        }
    };
})
)JS";

}  // namespace

class JSBridge;

struct JSEngine::Impl {
    std::unique_ptr<JSBridge> bridge;  // outlives the engine
    std::unique_ptr<QJSEngine> engine;
    QJSValue wrapFunction, handleOfFunction, invokeFunction;
    struct Entry {
        std::shared_ptr<JSObject> object;
        QJSValue face;
    };
    std::vector<Entry> objects;  // by handle
    // The member lists of each class seen, kept as script arrays.
    struct ClassShape {
        std::vector<std::string> properties, methods;
        QJSValue propertyArray, methodArray, key;
    };
    std::map<std::string, std::deque<ClassShape>> classShapes;
    std::unordered_map<const JSObject*, int> handles;
    double timeLimit = DefaultTimeLimit;
    int depth = 0;

    // One conversion from script values: what is left of its budget, and
    // why it stopped early (the budget ran out, or the run was interrupted).
    struct Conversion {
        long valuesLeft = MaxConversionValues;
        std::size_t bytesLeft = MaxConversionBytes;
        bool tooLarge = false;
        bool interrupted = false;
        bool stopped() const { return tooLarge || interrupted; }
    };
    static constexpr const char* TooLargeMessage = "The value is too large to be passed to the program.";

    QJSValue toScript(const JSValue& v, int level = 0);
    JSValue fromScript(const QJSValue& v, Conversion& c, int level = 0);
    QJSValue faceOf(const std::shared_ptr<JSObject>& object);
    JSObject* objectForHandle(int handle) const {
        return handle >= 0 && static_cast<std::size_t>(handle) < objects.size() ? objects[handle].object.get() : nullptr;
    }
    void raise(const std::string& message) {
        PendingDetails& p = pendingDetails();
        if (!p.set) {
            engine->throwError(qs(message));
            return;
        }
        QJSValue e = engine->newErrorObject(QJSValue::GenericError, qs(message));
        e.setProperty("number", QJSValue(static_cast<double>(p.number)));
        for (const auto& [k, v] : p.details) e.setProperty(qs(k), toScript(v));
        p = PendingDetails{};
        engine->throwError(e);
    }
    // Details set by a member that then reported no error are dropped.
    static void clearDetails() { pendingDetails() = PendingDetails{}; }

    // The run's result converted within a budget; nothing when not wanted.
    JSResult resultFrom(const QJSValue& v, bool wanted);
    template <class Run>
    JSResult run(Run&& body);
    static JSError errorFrom(const QJSValue& thrown, const QStringList& trace);
};

// The object scripts call program objects through (never visible to them).
class JSBridge : public QObject {
    Q_OBJECT
public:
    explicit JSBridge(JSEngine::Impl* impl) : impl_(impl) {}

    Q_INVOKABLE QJSValue get(int handle, const QString& name) {
        JSObject* o = impl_->objectForHandle(handle);
        if (!o) return QJSValue();
        std::string error;
        JSValue v = o->property(ss(name), error);
        if (error.empty()) JSEngine::Impl::clearDetails();
        if (!error.empty()) {
            impl_->raise(error);
            return QJSValue();
        }
        return impl_->toScript(v);
    }
    Q_INVOKABLE void set(int handle, const QString& name, const QJSValue& value) {
        JSObject* o = impl_->objectForHandle(handle);
        if (!o) return;
        JSEngine::Impl::Conversion c;
        JSValue v = impl_->fromScript(value, c);
        if (c.stopped()) {
            if (c.tooLarge) impl_->raise(JSEngine::Impl::TooLargeMessage);
            return;
        }
        std::string error;
        o->setProperty(ss(name), v, error);
        if (!error.empty()) impl_->raise(error);
        else JSEngine::Impl::clearDetails();
    }
    Q_INVOKABLE QJSValue call(int handle, const QString& name, const QJSValue& arguments) {
        JSObject* o = impl_->objectForHandle(handle);
        if (!o) return QJSValue();
        JSEngine::Impl::Conversion c;
        JSValue args = impl_->fromScript(arguments, c);
        if (c.stopped()) {
            if (c.tooLarge) impl_->raise(JSEngine::Impl::TooLargeMessage);
            return QJSValue();
        }
        std::string error;
        JSValue v = o->call(ss(name), args.array(), error);
        if (error.empty()) JSEngine::Impl::clearDetails();
        if (!error.empty()) {
            impl_->raise(error);
            return QJSValue();
        }
        return impl_->toScript(v);
    }

private:
    JSEngine::Impl* impl_;
};

QJSValue JSEngine::Impl::faceOf(const std::shared_ptr<JSObject>& object) {
    auto found = handles.find(object.get());
    if (found != handles.end()) return objects[found->second].face;
    const int handle = static_cast<int>(objects.size());
    // Objects of one class share their member lists (and their prototype).
    std::string className = object->className();
    std::vector<std::string> propertyNames = object->propertyNames(), methodNames = object->methodNames();
    auto& shapes = classShapes[className];
    ClassShape* shape = nullptr;
    for (auto& c : shapes)
        if (c.properties == propertyNames && c.methods == methodNames) shape = &c;
    if (!shape) {
        ClassShape c;
        c.properties = std::move(propertyNames);
        c.methods = std::move(methodNames);
        c.propertyArray = engine->newArray();
        c.methodArray = engine->newArray();
        quint32 i = 0;
        for (const auto& p : c.properties) c.propertyArray.setProperty(i++, qs(p));
        i = 0;
        for (const auto& m : c.methods) c.methodArray.setProperty(i++, qs(m));
        c.key = QJSValue(qs(className + "#" + std::to_string(shapes.size())));
        shapes.push_back(std::move(c));
        shape = &shapes.back();
    }
    QJSValue face = wrapFunction.call(
        {QJSValue(handle), shape->key, QJSValue(qs(className)), shape->propertyArray, shape->methodArray});
    objects.push_back({object, face});
    handles[object.get()] = handle;
    return face;
}

QJSValue JSEngine::Impl::toScript(const JSValue& v, int level) {
    switch (v.type()) {
        case JSValue::Type::Undefined: return QJSValue(QJSValue::UndefinedValue);
        case JSValue::Type::Null: return QJSValue(QJSValue::NullValue);
        case JSValue::Type::Boolean: return QJSValue(v.toBoolean());
        case JSValue::Type::Number: return QJSValue(v.toNumber());
        case JSValue::Type::String: return QJSValue(qs(v.toString()));
        case JSValue::Type::Array: {
            QJSValue a = engine->newArray(static_cast<uint>(v.array().size()));
            quint32 i = 0;
            for (const auto& e : v.array())
                a.setProperty(i++, level < MaxConversionDepth ? toScript(e, level + 1) : QJSValue());
            return a;
        }
        case JSValue::Type::Dictionary: {
            QJSValue o = engine->newObject();
            for (const auto& [k, e] : v.dictionary())
                o.setProperty(qs(k), level < MaxConversionDepth ? toScript(e, level + 1) : QJSValue());
            return o;
        }
        case JSValue::Type::Object: return faceOf(v.object());
    }
    return QJSValue();
}

JSValue JSEngine::Impl::fromScript(const QJSValue& v, Conversion& c, int level) {
    // Each value costs one; the watchdog's interruption ends the work too.
    if (c.stopped()) return {};
    if (engine->isInterrupted()) {
        c.interrupted = true;
        return {};
    }
    if (--c.valuesLeft < 0) {
        c.tooLarge = true;
        return {};
    }
    auto text = [&](const QString& q) -> JSValue {
        std::string t = ss(q);
        if (t.size() > c.bytesLeft) {
            c.tooLarge = true;
            return {};
        }
        c.bytesLeft -= t.size();
        return JSValue(std::move(t));
    };
    if (v.isUndefined()) return {};
    if (v.isNull()) return JSValue::null();
    if (v.isBool()) return JSValue(v.toBool());
    if (v.isNumber()) return JSValue(v.toNumber());
    if (v.isString()) return text(v.toString());
    if (v.isCallable() || level >= MaxConversionDepth) return {};
    if (v.isError() || v.isDate() || v.isRegExp()) return text(v.toString());
    if (v.isArray()) {
        JSValue::Array a;
        const double length = v.property("length").toNumber();
        // More elements than the budget holds fail before any is read.
        if (length > double(c.valuesLeft)) {
            c.tooLarge = true;
            return {};
        }
        const auto n = static_cast<quint32>(length > 0 ? length : 0);
        a.reserve(n);
        for (quint32 i = 0; i < n && !c.stopped(); ++i) a.push_back(fromScript(v.property(i), c, level + 1));
        return JSValue(std::move(a));
    }
    if (v.isObject()) {
        int handle = handleOfFunction.call({v}).toInt();
        if (objectForHandle(handle) && objects[handle].face.strictlyEquals(v)) return JSValue(objects[handle].object);
        JSValue::Dictionary d;
        QJSValueIterator it(v);
        while (it.hasNext() && !c.stopped()) {
            it.next();
            JSValue key = text(it.name());
            if (c.stopped()) break;
            d[key.toString()] = fromScript(it.value(), c, level + 1);
        }
        return JSValue(std::move(d));
    }
    return {};
}

JSResult JSEngine::Impl::resultFrom(const QJSValue& v, bool wanted) {
    JSResult r;
    if (!wanted) return r;
    Conversion c;
    r.value = fromScript(v, c);
    if (c.stopped()) r.value = {};
    // An interruption is reported by run(); a value beyond the budget here.
    if (c.tooLarge) r.error = JSError{"The script's result is too large to be passed to the program.", 0, false};
    return r;
}

JSError JSEngine::Impl::errorFrom(const QJSValue& thrown, const QStringList& trace) {
    JSError e;
    e.message = ss(thrown.toString());
    if (thrown.isError()) e.line = thrown.property("lineNumber").toInt();
    // An error raised for a program object: its own message, and the line of
    // the script that used the object, not of the support code in between.
    if (thrown.isError() && thrown.property("number").isNumber()) e.message = ss(thrown.property("message").toString());
    if (thrown.isError() && thrown.property("stack").isString()) {
        const QStringList frames = thrown.property("stack").toString().split('\n', Qt::SkipEmptyParts);
        // Frames read "function@file:name:line".
        auto inSupport = [](const QString& frame) { return frame.contains("@support:") || frame.contains("@file:support:"); };
        if (!frames.isEmpty() && inSupport(frames.front())) {
            for (const QString& frame : frames) {
                if (inSupport(frame)) continue;
                e.line = frame.section(':', -1).toInt();
                break;
            }
        }
    }
    if (thrown.isObject() && thrown.property("number").isNumber())
        e.number = static_cast<long>(thrown.property("number").toNumber());
    if (e.line <= 0 && !trace.isEmpty()) {
        // "function:line:column:file"
        const QStringList parts = trace.front().split(':');
        if (parts.size() > 1) e.line = parts[1].toInt();
    }
    if (e.line < 0) e.line = 0;
    return e;
}

namespace {

// Interrupts the engine when a run outlasts the limit (real time: the run
// holds the main thread, so the run loop's clock cannot fire meanwhile).
class Watchdog {
public:
    Watchdog(QJSEngine* engine, double seconds) {
        if (seconds <= 0) return;
        thread_ = std::thread([this, engine, seconds] {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto limit = std::chrono::duration<double>(seconds);
            if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
                fired_ = true;
                engine->setInterrupted(true);
            }
        });
    }
    ~Watchdog() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    bool fired() const { return fired_; }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

std::string limitText(double seconds) {
    JSValue n(seconds);
    return n.toString();
}

}  // namespace

template <class Run>
JSResult JSEngine::Impl::run(Run&& body) {
    const bool outermost = depth == 0;
    if (outermost) engine->setInterrupted(false);
    ++depth;
    JSResult result;
    bool timedOut = false;
    {
        std::optional<Watchdog> watchdog;
        if (outermost) watchdog.emplace(engine.get(), timeLimit);
        result = body();
        if (watchdog) timedOut = watchdog->fired();
    }
    --depth;
    if (engine->isInterrupted()) {
        JSError e;
        e.interrupted = true;
        e.message = timedOut ? "The script was stopped because it ran longer than " + limitText(timeLimit) + " seconds."
                             : "The script was stopped.";
        result.value = {};
        result.error = e;
        if (outermost) engine->setInterrupted(false);
    }
    return result;
}

JSEngine::JSEngine() : d_(std::make_unique<Impl>()) {
    qtbridge::ensureQtApplication();
    d_->bridge = std::make_unique<JSBridge>(d_.get());
    d_->engine = std::make_unique<QJSEngine>();
    QJSEngine::setObjectOwnership(d_->bridge.get(), QJSEngine::CppOwnership);
    QJSValue factory = d_->engine->evaluate(QString::fromUtf8(SupportScript), "support");
    QJSValue support = factory.call({d_->engine->newQObject(d_->bridge.get())});
    d_->wrapFunction = support.property("wrap");
    d_->handleOfFunction = support.property("handleOf");
    d_->invokeFunction = support.property("invoke");
}

JSEngine::~JSEngine() {
    // Script values go before their engine.
    d_->objects.clear();
    d_->classShapes.clear();
    d_->wrapFunction = d_->handleOfFunction = d_->invokeFunction = QJSValue();
    d_->engine.reset();
}

void JSEngine::setGlobal(const std::string& name, const JSValue& value) {
    d_->engine->globalObject().setProperty(qs(name), d_->toScript(value));
}

JSValue JSEngine::global(const std::string& name) {
    Impl::Conversion c;
    JSValue v = d_->fromScript(d_->engine->globalObject().property(qs(name)), c);
    return c.stopped() ? JSValue() : v;
}

JSResult JSEngine::evaluate(const std::string& source, const std::string& fileName, bool wantsResult) {
    return d_->run([&] {
        JSResult r;
        QStringList trace;
        QJSValue v = d_->engine->evaluate(qs(source), qs(fileName), 1, &trace);
        if (d_->engine->isInterrupted()) return r;
        if (!trace.isEmpty() || v.isError()) r.error = Impl::errorFrom(v, trace);
        else r = d_->resultFrom(v, wantsResult);
        return r;
    });
}

JSResult JSEngine::evaluateFunctionBody(const std::string& source, const std::vector<std::string>& names,
                                        const JSValue::Array& arguments, const std::string& fileName,
                                        bool wantsResult) {
    return d_->run([&] {
        JSResult r;
        std::string parameters;
        for (const auto& n : names) parameters += (parameters.empty() ? "" : ", ") + n;
        // The body starts on the wrapper's second line, numbered 1.
        const std::string wrapped = "(function (" + parameters + ") {\n" + source + "\n})";
        QStringList trace;
        QJSValue f = d_->engine->evaluate(qs(wrapped), qs(fileName), 0, &trace);
        if (d_->engine->isInterrupted()) return r;
        if (!trace.isEmpty() || f.isError() || !f.isCallable()) {
            r.error = Impl::errorFrom(f, trace);
            return r;
        }
        QJSValue args = d_->engine->newArray(static_cast<uint>(arguments.size()));
        quint32 i = 0;
        for (const auto& a : arguments) args.setProperty(i++, d_->toScript(a));
        QJSValue outcome = d_->invokeFunction.call({f, args});
        if (d_->engine->isInterrupted()) return r;
        if (outcome.property("thrown").toBool()) r.error = Impl::errorFrom(outcome.property("error"), {});
        else r = d_->resultFrom(outcome.property("value"), wantsResult);
        return r;
    });
}

void JSEngine::setTimeLimit(double seconds) { d_->timeLimit = seconds; }
double JSEngine::timeLimit() const { return d_->timeLimit; }
void JSEngine::interrupt() { d_->engine->setInterrupted(true); }
bool JSEngine::isEvaluating() const { return d_->depth > 0; }

}  // namespace kit

#include "JavaScript.moc"
