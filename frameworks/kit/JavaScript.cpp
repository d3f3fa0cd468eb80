#include "kit/JavaScript.h"

#include <QJSEngine>
#include <QJSValueIterator>
#include <QObject>
#include <QStringList>
#include <QtQml/private/qqmljsast_p.h>
#include <QtQml/private/qqmljsastvisitor_p.h>
#include <QtQml/private/qqmljsengine_p.h>
#include <QtQml/private/qqmljslexer_p.h>
#include <QtQml/private/qqmljsparser_p.h>
#include <QtQml/private/qv4debugging_p.h>
#include <QtQml/private/qv4engine_p.h>

#include <algorithm>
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

#include "foundation/RunLoop.h"
#include "kit/ModalSessionTime.h"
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
// does not have is an error. `visit` answers the handle a face holds (the
// program checks it belongs to that very face, so it cannot be forged), and
// for other objects whether one conversion met them before (`seen`, made by
// `newSeen`, numbers them in the order met);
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
        newSeen: function () { return new Map(); },
        // The handle of a face; else -1 for an object met the first time
        // (numbered now), or -2 - its number when met before.
        visit: function (seen, o) {
            var h = o[handleKey];
            if (typeof h === "number") return h;
            var i = seen.get(o);
            if (i !== undefined) return -2 - i;
            seen.set(o, seen.size);
            return -1;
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

// ---- steps of loops ---------------------------------------------------------------------

// The interpreter reports a step where a statement starts a new line, so a
// loop written on one line (a console entry: `x = 1; for (;;) {}`) would run
// without any. A run that gives busy turns therefore compiles its source with
// a line break before each loop's body and before the closing brace of a
// block body: every pass of the loop then crosses a line. A line break at
// those places never changes what the program means (the body follows `)`
// or `do`, and a `}` ends a statement anyway). Error lines are mapped back.
struct SteppedSource {
    QString text;
    int firstLine = 1;
    std::vector<int> originalLine;  // by line of text, from firstLine on
    int lineOf(int line) const {
        const int i = line - firstLine;
        return line > 0 && i >= 0 && i < int(originalLine.size()) ? originalLine[i] : line;
    }
};

namespace {

class LoopBodies final : public QQmlJS::AST::Visitor {
public:
    std::vector<quint32> breaks;
    bool tooDeep = false;
    bool visit(QQmlJS::AST::WhileStatement* s) override { return note(s->statement); }
    bool visit(QQmlJS::AST::DoWhileStatement* s) override { return note(s->statement); }
    bool visit(QQmlJS::AST::ForStatement* s) override { return note(s->statement); }
    bool visit(QQmlJS::AST::ForEachStatement* s) override { return note(s->statement); }
    void throwRecursionDepthError() override { tooDeep = true; }

private:
    bool note(QQmlJS::AST::Statement* body) {
        if (!body) return true;
        breaks.push_back(body->firstSourceLocation().offset);
        if (auto* block = QQmlJS::AST::cast<QQmlJS::AST::Block*>(body)) breaks.push_back(block->rbraceToken.offset);
        return true;
    }
};

// The source unchanged when it does not parse (the engine then reports the
// syntax error itself) or has no loop.
SteppedSource steppedSource(const QString& source, int firstLine) {
    SteppedSource out;
    out.text = source;
    QQmlJS::Engine engine;
    QQmlJS::Lexer lexer(&engine);
    lexer.setCode(source, firstLine, false);
    QQmlJS::Parser parser(&engine);
    if (!parser.parseProgram() || !parser.rootNode()) return out;
    LoopBodies loops;
    parser.rootNode()->accept(&loops);
    if (loops.tooDeep || loops.breaks.empty()) return out;
    std::sort(loops.breaks.begin(), loops.breaks.end());
    loops.breaks.erase(std::unique(loops.breaks.begin(), loops.breaks.end()), loops.breaks.end());
    QString text;
    text.reserve(source.size() + qsizetype(loops.breaks.size()));
    int line = firstLine;
    out.originalLine.push_back(line);
    std::size_t next = 0;
    for (qsizetype i = 0; i <= source.size(); ++i) {
        while (next < loops.breaks.size() && loops.breaks[next] == quint32(i)) {
            text += QLatin1Char('\n');
            out.originalLine.push_back(line);
            ++next;
        }
        if (i == source.size()) break;
        const QChar c = source[i];
        text += c;
        if (c == QLatin1Char('\n')) out.originalLine.push_back(++line);
    }
    out.text = text;
    out.firstLine = firstLine;
    return out;
}

}  // namespace

class JSBridge;
class BusyHook;

struct JSEngine::Impl {
    std::unique_ptr<JSBridge> bridge;  // outlives the engine
    std::unique_ptr<QJSEngine> engine;
    QJSValue wrapFunction, visitFunction, newSeenFunction, invokeFunction;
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
    // Calls of program objects' members in progress (no busy turn then).
    int bridgeDepth = 0;
    std::function<void()> busyHandler;
    double busyInterval = DefaultBusyInterval;
    bool inBusyHandler = false;
    BusyHook* busyHook = nullptr;  // owned by the script engine, made with the first handler

    // One conversion from script values: what is left of its budget, and
    // why it stopped early (the budget ran out, or the run was interrupted).
    struct Conversion {
        long valuesLeft = MaxConversionValues;
        std::size_t bytesLeft = MaxConversionBytes;
        bool tooLarge = false;
        bool interrupted = false;
        bool stopped() const { return tooLarge || interrupted; }
        // The arrays and objects met, by identity: one met again is copied
        // from its first conversion (its cost charged again) instead of read
        // once more, and only once the whole value is known to fit the
        // budget, so a small structure shared many times over fails after
        // one read of each value it holds.
        struct Met {
            const JSValue* value = nullptr;  // where it was converted; null while that goes on (a cycle)
            long values = 0;
            std::size_t bytes = 0;
            int reach = 0;  // the levels of arrays and objects it holds, itself included
        };
        QJSValue seen;
        std::vector<Met> met;
        // Places to fill with a copy of a value met before, in the order
        // met: each copy's own places were listed before it.
        std::vector<std::pair<JSValue*, int>> copies;
    };
    static constexpr const char* TooLargeMessage = "The value is too large to be passed to the program.";

    QJSValue toScript(const JSValue& v, int level = 0);
    JSValue fromScript(const QJSValue& v, Conversion& c) {
        JSValue out;
        int reach = 0;
        convert(out, v, c, 0, reach);
        if (!c.stopped())
            for (const auto& [place, number] : c.copies) *place = *c.met[static_cast<std::size_t>(number)].value;
        return out;
    }
    // Converts v into out, where it stays while the conversion goes on (a
    // value met before is copied there afterwards); reach: as Conversion::Met's.
    void convert(JSValue& out, const QJSValue& v, Conversion& c, int level, int& reach);
    // The number of v among the objects the conversion met (-1 when new,
    // then numbered), or the handle of a face (>= 0, in handle).
    int visit(const QJSValue& v, Conversion& c, int& handle);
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

    // The source as compiled: stepped when the run gives busy turns.
    SteppedSource compiledSource(const QString& source, int firstLine) const {
        if (busyHandler) return steppedSource(source, firstLine);
        SteppedSource plain;
        plain.text = source;
        return plain;
    }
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
        InBridge in(impl_);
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
        InBridge in(impl_);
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
        InBridge in(impl_);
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
    struct InBridge {
        JSEngine::Impl* d;
        explicit InBridge(JSEngine::Impl* impl) : d(impl) { ++d->bridgeDepth; }
        ~InBridge() { --d->bridgeDepth; }
    };
    JSEngine::Impl* impl_;
};

// The script engine's debugging hook, used only to hear of the script's
// steps: the interpreter asks it at each statement that starts a new line
// and at the entry of each script function. Every few hundred steps it looks
// at the clock and, when the interval is over, calls the busy handler.
class BusyHook final : public QV4::Debugging::Debugger {
public:
    explicit BusyHook(JSEngine::Impl* impl) : d_(impl) {}
    bool pauseAtNextOpportunity() const override {
        const_cast<BusyHook*>(this)->step();
        return false;  // never stops at a breakpoint
    }
    void maybeBreakAtInstruction() override {}
    void enteringFunction() override { step(); }
    void leavingFunction(const QV4::ReturnedValue&) override {}
    void aboutToThrow() override {}

    // An outermost run starts: the first turn comes one interval later.
    void runStarts() {
        steps_ = 0;
        next_ = Clock::now() + interval();
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int StepsPerClockCheck = 256;
    Clock::duration interval() const {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(d_->busyInterval));
    }
    void step() {
        if (!d_->busyHandler || ++steps_ < StepsPerClockCheck) return;
        steps_ = 0;
        if (Clock::now() < next_) return;
        // Only between the outermost run's own steps: not while a program
        // object's member runs (its work is half done), not in a nested run.
        if (d_->depth != 1 || d_->bridgeDepth > 0 || d_->inBusyHandler || d_->engine->isInterrupted()) return;
        d_->inBusyHandler = true;
        std::function<void()> handler = d_->busyHandler;  // it may replace itself
        handler();
        d_->inBusyHandler = false;
        next_ = Clock::now() + interval();
    }

    JSEngine::Impl* d_;
    int steps_ = 0;
    Clock::time_point next_{};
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

int JSEngine::Impl::visit(const QJSValue& v, Conversion& c, int& handle) {
    handle = -1;
    if (c.seen.isUndefined()) c.seen = newSeenFunction.call();
    const QJSValue answer = visitFunction.call({c.seen, v});
    if (engine->isInterrupted() || !answer.isNumber()) {
        c.interrupted = engine->isInterrupted();
        return -1;
    }
    const int n = answer.toInt();
    if (n >= 0) {
        handle = n;
        return -1;
    }
    if (n == -1) c.met.emplace_back();
    return n == -1 ? static_cast<int>(c.met.size()) - 1 : -2 - n;
}

void JSEngine::Impl::convert(JSValue& out, const QJSValue& v, Conversion& c, int level, int& reach) {
    reach = 0;
    // Each value costs one; the watchdog's interruption ends the work too.
    if (c.stopped()) return;
    if (engine->isInterrupted()) {
        c.interrupted = true;
        return;
    }
    if (--c.valuesLeft < 0) {
        c.tooLarge = true;
        return;
    }
    auto text = [&](const QString& q) -> JSValue {
        // Never fewer bytes than UTF-16 units: too long a text fails unconverted.
        if (static_cast<std::size_t>(q.size()) > c.bytesLeft) {
            c.tooLarge = true;
            return {};
        }
        std::string t = ss(q);
        if (t.size() > c.bytesLeft) {
            c.tooLarge = true;
            return {};
        }
        c.bytesLeft -= t.size();
        return JSValue(std::move(t));
    };
    if (v.isUndefined()) return;
    if (v.isNull()) {
        out = JSValue::null();
        return;
    }
    if (v.isBool()) {
        out = JSValue(v.toBool());
        return;
    }
    if (v.isNumber()) {
        out = JSValue(v.toNumber());
        return;
    }
    if (v.isString()) {
        out = text(v.toString());
        return;
    }
    if (v.isCallable()) return;
    if (!v.isArray() && !v.isObject()) return;
    reach = 1;  // an array or object: past the depth it is not converted
    if (level >= MaxConversionDepth) return;
    if (v.isError() || v.isDate() || v.isRegExp()) {
        out = text(v.toString());
        return;
    }
    int handle = -1;
    const int number = visit(v, c, handle);
    if (c.stopped()) return;
    if (objectForHandle(handle) && objects[handle].face.strictlyEquals(v)) {
        out = JSValue(objects[handle].object);
        return;
    }
    const bool first = number >= 0 && c.met[static_cast<std::size_t>(number)].values == 0 &&
                       !c.met[static_cast<std::size_t>(number)].value;
    if (number >= 0 && !first) {
        const Conversion::Met met = c.met[static_cast<std::size_t>(number)];
        // Copied when its first conversion is over and would come out the same here.
        if (met.value && level + met.reach <= MaxConversionDepth) {
            if (met.values - 1 > c.valuesLeft || met.bytes > c.bytesLeft) {
                c.tooLarge = true;
                return;
            }
            c.valuesLeft -= met.values - 1;
            c.bytesLeft -= met.bytes;
            reach = met.reach;
            c.copies.emplace_back(&out, number);
            return;
        }
    }
    const long valuesBefore = c.valuesLeft + 1;
    const std::size_t bytesBefore = c.bytesLeft;
    int deepest = 0;
    if (v.isArray()) {
        JSValue::Array a;
        const double length = v.property("length").toNumber();
        // More elements than the budget holds fail before any is read.
        if (length > double(c.valuesLeft)) {
            c.tooLarge = true;
            return;
        }
        const auto n = static_cast<quint32>(length > 0 ? length : 0);
        // Reserved whole: the elements stay where they are converted.
        a.reserve(n);
        for (quint32 i = 0; i < n && !c.stopped(); ++i) {
            int r = 0;
            convert(a.emplace_back(), v.property(i), c, level + 1, r);
            deepest = std::max(deepest, r);
        }
        out = JSValue(std::move(a));
    } else {
        JSValue::Dictionary d;
        QJSValueIterator it(v);
        while (it.hasNext() && !c.stopped()) {
            it.next();
            JSValue key = text(it.name());
            if (c.stopped()) break;
            int r = 0;
            convert(d[key.toString()], it.value(), c, level + 1, r);
            deepest = std::max(deepest, r);
        }
        out = JSValue(std::move(d));
    }
    reach = 1 + deepest;
    // Kept for the next meeting when nothing in it was cut off by the depth.
    if (first && !c.stopped() && level + reach <= MaxConversionDepth) {
        Conversion::Met& met = c.met[static_cast<std::size_t>(number)];
        met.value = &out;
        met.values = valuesBefore - c.valuesLeft;
        met.bytes = bytesBefore - c.bytesLeft;
        met.reach = reach;
    }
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

// Interrupts the engine when a run outlasts the limit. The run holds the
// main thread, so a thread of its own watches. Time spent in modal sessions
// the script raised (the user answering a panel) is the user's, not the
// script's, and does not count. The limit holds on the main run loop's clock
// and on the steady wall clock alike: a run loop clock that moves only when
// told (tests) must not let a script that never ends run on.
class Watchdog {
public:
    Watchdog(QJSEngine* engine, double seconds) {
        if (seconds <= 0) return;
        std::shared_ptr<fnd::Clock> clock = fnd::RunLoop::main().clock();
        const double start = clock->now();
        const double modalAtStart = detail::secondsInModalSessions(*clock);
        const auto wallStart = std::chrono::steady_clock::now();
        const double wallModalAtStart = detail::wallSecondsInModalSessions();
        thread_ = std::thread([this, engine, seconds, clock, start, modalAtStart, wallStart, wallModalAtStart] {
            std::unique_lock<std::mutex> lock(mutex_);
            for (;;) {
                const double used = (clock->now() - start) - (detail::secondsInModalSessions(*clock) - modalAtStart);
                const double wallUsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count() -
                                        (detail::wallSecondsInModalSessions() - wallModalAtStart);
                if (used >= seconds || wallUsed >= seconds) {
                    fired_ = true;
                    engine->setInterrupted(true);
                    return;
                }
                // A clock that moves only when told is looked at often.
                double wait = seconds - std::max(used, wallUsed);
                if (!clock->advancesByItself()) wait = std::min(wait, 0.01);
                if (cv_.wait_for(lock, std::chrono::duration<double>(wait), [this] { return done_; })) return;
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
    if (outermost && busyHook) busyHook->runStarts();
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
    d_->visitFunction = support.property("visit");
    d_->newSeenFunction = support.property("newSeen");
    d_->invokeFunction = support.property("invoke");
}

JSEngine::~JSEngine() {
    // Script values go before their engine.
    d_->objects.clear();
    d_->classShapes.clear();
    d_->wrapFunction = d_->visitFunction = d_->newSeenFunction = d_->invokeFunction = QJSValue();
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
        SteppedSource code = d_->compiledSource(qs(source), 1);
        QJSValue v = d_->engine->evaluate(code.text, qs(fileName), 1, &trace);
        if (d_->engine->isInterrupted()) return r;
        if (!trace.isEmpty() || v.isError()) {
            r.error = Impl::errorFrom(v, trace);
            r.error->line = code.lineOf(r.error->line);
        } else {
            r = d_->resultFrom(v, wantsResult);
        }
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
        SteppedSource code = d_->compiledSource(qs(wrapped), 0);
        QJSValue f = d_->engine->evaluate(code.text, qs(fileName), 0, &trace);
        if (d_->engine->isInterrupted()) return r;
        if (!trace.isEmpty() || f.isError() || !f.isCallable()) {
            r.error = Impl::errorFrom(f, trace);
            r.error->line = code.lineOf(r.error->line);
            return r;
        }
        QJSValue args = d_->engine->newArray(static_cast<uint>(arguments.size()));
        quint32 i = 0;
        for (const auto& a : arguments) args.setProperty(i++, d_->toScript(a));
        QJSValue outcome = d_->invokeFunction.call({f, args});
        if (d_->engine->isInterrupted()) return r;
        if (outcome.property("thrown").toBool()) {
            r.error = Impl::errorFrom(outcome.property("error"), {});
            r.error->line = code.lineOf(r.error->line);
        } else
            r = d_->resultFrom(outcome.property("value"), wantsResult);
        return r;
    });
}

void JSEngine::setTimeLimit(double seconds) { d_->timeLimit = seconds; }
double JSEngine::timeLimit() const { return d_->timeLimit; }
void JSEngine::interrupt() { d_->engine->setInterrupted(true); }
bool JSEngine::isEvaluating() const { return d_->depth > 0; }

void JSEngine::setBusyHandler(std::function<void()> handler, double interval) {
    if (handler && !d_->busyHook) {
        // Scripts compiled from now on carry the steps the hook hears of.
        d_->busyHook = new BusyHook(d_.get());
        d_->engine->handle()->setDebugger(d_->busyHook);  // the script engine owns it
    }
    d_->busyHandler = std::move(handler);
    d_->busyInterval = interval > 0 ? interval : DefaultBusyInterval;
    // A handler set while a run lasts gives its first turn an interval later.
    if (d_->busyHook && d_->depth > 0) d_->busyHook->runStarts();
}

}  // namespace kit

#include "JavaScript.moc"
