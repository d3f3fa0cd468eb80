#include <gtest/gtest.h>

#include <memory>

#include "foundation/RunLoop.h"
#include "kit/Alert.h"
#include "kit/JavaScript.h"
#include "kit/TestHooks.h"

namespace {

using kit::JSValue;

// A program object with one writable property, one read-only property and
// functions that echo, fail, return another object and interrupt the engine.
class Counter : public kit::JSObject {
public:
    explicit Counter(kit::JSEngine* engine = nullptr) : engine_(engine) {}
    std::string className() const override { return "Counter"; }
    std::vector<std::string> propertyNames() const override { return {"count", "name"}; }
    std::vector<std::string> methodNames() const override { return {"add", "fail", "child", "stop"}; }
    JSValue property(const std::string& name, std::string&) override {
        if (name == "count") return JSValue(count);
        return JSValue("counter");
    }
    void setProperty(const std::string& name, const JSValue& value, std::string& error) override {
        if (name != "count") return kit::JSObject::setProperty(name, value, error);
        if (!value.isNumber()) {
            error = "count must be a number";
            return;
        }
        count = value.toNumber();
    }
    JSValue call(const std::string& method, const JSValue::Array& args, std::string& error) override {
        if (method == "add") {
            for (const auto& a : args) count += a.toNumber();
            return JSValue(count);
        }
        if (method == "fail") {
            error = "the counter failed";
            return {};
        }
        if (method == "child") {
            if (!child) child = std::make_shared<Counter>();
            return JSValue(child);
        }
        if (method == "stop" && engine_) engine_->interrupt();
        return {};
    }
    double count = 0;
    std::shared_ptr<Counter> child;

private:
    kit::JSEngine* engine_;
};

TEST(JavaScriptTest, ValuesCrossBothWays) {
    kit::JSEngine engine;
    engine.setGlobal("input", JSValue(JSValue::Dictionary{{"n", JSValue(2)}, {"list", JSValue(JSValue::Array{"a", true})}}));
    auto r = engine.evaluate("[input.n * 21, input.list[0] + input.list.length, input.list[1], null, undefined, {k: 'v'}]");
    ASSERT_TRUE(r.ok()) << r.error->description();
    ASSERT_TRUE(r.value.isArray());
    const auto& a = r.value.array();
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a[0], JSValue(42));
    EXPECT_EQ(a[1], JSValue("a2"));
    EXPECT_EQ(a[2], JSValue(true));
    EXPECT_TRUE(a[3].isNull());
    EXPECT_TRUE(a[4].isUndefined());
    EXPECT_EQ(a[5].dictionary().at("k"), JSValue("v"));
    EXPECT_EQ(JSValue(0.1).toString(), "0.1");
    EXPECT_EQ(JSValue(-3).toString(), "-3");
}

TEST(JavaScriptTest, ProgramObjectsHaveTheirPropertiesAndFunctions) {
    kit::JSEngine engine;
    auto counter = std::make_shared<Counter>();
    engine.setGlobal("counter", JSValue(counter));
    auto r = engine.evaluate("counter.count = 5; counter.add(1, 2); String(counter) + ' ' + counter.name + ' ' + counter.count");
    ASSERT_TRUE(r.ok()) << r.error->description();
    EXPECT_EQ(r.value, JSValue("[object Counter] counter 8"));
    EXPECT_EQ(counter->count, 8);
    // The same program object is the same script object, and comes back as itself.
    r = engine.evaluate("counter.child() === counter.child() ? counter.child() : null");
    ASSERT_TRUE(r.ok()) << r.error->description();
    EXPECT_EQ(r.value.object(), counter->child);
    // Objects are sealed: a misspelt property is not silently added.
    r = engine.evaluate("'use strict'; counter.cuont = 1;");
    EXPECT_FALSE(r.ok());
}

TEST(JavaScriptTest, FailuresReachTheScriptAsErrors) {
    kit::JSEngine engine;
    auto counter = std::make_shared<Counter>();
    engine.setGlobal("counter", JSValue(counter));
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"counter.name = 'x'", "The property \"name\" of Counter is read-only."},
        {"counter.count = 'many'", "count must be a number"},
        {"counter.fail()", "the counter failed"},
    };
    for (const auto& c : cases) {
        auto r = engine.evaluate(c.source);
        ASSERT_FALSE(r.ok()) << c.source;
        EXPECT_NE(r.error->message.find(c.message), std::string::npos) << r.error->message;
        EXPECT_FALSE(r.error->interrupted);
    }
    // A script may catch them.
    auto r = engine.evaluate("try { counter.fail(); 'no' } catch (e) { 'caught: ' + e.message }");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, JSValue("caught: the counter failed"));
    EXPECT_EQ(counter->count, 0);
}

TEST(JavaScriptTest, SyntaxErrorsAndUncaughtExceptionsAreReportedWithTheirLine) {
    kit::JSEngine engine;
    const struct {
        const char* source;
        const char* message;
        int line;
    } cases[] = {
        {"var x = ;", "SyntaxError", 1},
        {"1;\n\nthrow new TypeError('bad value')", "TypeError: bad value", 3},
        {"\nthrow 'plain text'", "plain text", 2},
        {"\n\nnoSuchThing.go()", "ReferenceError", 3},
    };
    for (const auto& c : cases) {
        auto r = engine.evaluate(c.source);
        ASSERT_FALSE(r.ok()) << c.source;
        EXPECT_NE(r.error->message.find(c.message), std::string::npos) << r.error->message;
        EXPECT_EQ(r.error->line, c.line) << c.source;
    }
    // A function body reports lines of the body, and a plain throw is caught too.
    auto r = engine.evaluateFunctionBody("var y = x * 2;\nthrow 'too big: ' + y;", {"x"}, {JSValue(4)});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->message, "too big: 8");
    r = engine.evaluateFunctionBody("\n\nreturn x.missing.deeper;", {"x"}, {JSValue(1)});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->line, 3);
    r = engine.evaluateFunctionBody("return a + b;", {"a", "b"}, {JSValue(1), JSValue(2)});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, JSValue(3));
    // The engine is usable after each failure.
    EXPECT_EQ(engine.evaluate("6 * 7").value, JSValue(42));
}

TEST(JavaScriptTest, ScriptsReachNothingOfTheSystem) {
    kit::JSEngine engine;
    auto r = engine.evaluate(
        "[typeof console, typeof print, typeof require, typeof Qt, typeof XMLHttpRequest, typeof import_, "
        "typeof gc, typeof qsTr].join(',')");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, JSValue("undefined,undefined,undefined,undefined,undefined,undefined,undefined,undefined"));
    // Scripts are not modules: they cannot import files.
    r = engine.evaluate("import('file:///etc/hostname').then(function (m) { leaked = m; })");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error->message.find("SyntaxError"), std::string::npos) << r.error->message;
}

TEST(JavaScriptTest, ARunawayScriptIsInterruptedAndTheEngineRecovers) {
    kit::JSEngine engine;
    engine.setTimeLimit(0.05);
    // Catching the interruption does not keep the loop alive.
    auto r = engine.evaluate("var n = 0; while (true) { try { while (true) {} } catch (e) { n++; } }");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error->interrupted);
    EXPECT_NE(r.error->message.find("ran longer than 0.05 seconds"), std::string::npos) << r.error->message;
    r = engine.evaluateFunctionBody("for (;;) {}", {}, {});
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error->interrupted);
    engine.setTimeLimit(kit::JSEngine::DefaultTimeLimit);
    EXPECT_EQ(engine.evaluate("1 + 1").value, JSValue(2));
}

// Moves the main run loop's clock: pass(s) as the script's own work, ask(s)
// as the user taking s seconds to answer an alert the script raised.
class Stopwatch : public kit::JSObject {
public:
    explicit Stopwatch(fnd::ManualClock* clock) : clock_(clock) {}
    std::string className() const override { return "Stopwatch"; }
    std::vector<std::string> propertyNames() const override { return {}; }
    std::vector<std::string> methodNames() const override { return {"pass", "ask"}; }
    JSValue property(const std::string&, std::string&) override { return {}; }
    JSValue call(const std::string& method, const JSValue::Array& args, std::string&) override {
        const double s = args.empty() ? 0 : args.front().toNumber();
        if (method == "pass") clock_->advance(s);
        if (method == "ask") {
            kit::testing::setAlertResponder([this, s](const kit::Alert&) {
                clock_->advance(s);
                return kit::AlertFirstButtonReturn;
            });
            kit::Alert alert;
            alert.setMessageText("Choose a layout for the graph");
            alert.runModal();
            kit::testing::setAlertResponder(nullptr);
        }
        return {};
    }

private:
    fnd::ManualClock* clock_;
};

// The limit counts the script's own time on the run loop's clock; the time
// the user spends answering a panel the script raised is left out.
TEST(JavaScriptTest, TheTimeLimitLeavesOutTheTimeSpentAnsweringPanels) {
    auto clock = std::make_shared<fnd::ManualClock>(100.0);
    fnd::RunLoop::main().setClock(clock);
    const struct {
        const char* what;
        const char* steps;
        bool stopped;
    } cases[] = {
        {"its own time past the limit", "watch.pass(31);", true},
        {"a long answer, then a little work", "watch.pass(20); watch.ask(40); watch.pass(5);", false},
        {"two answers between short pieces of work", "watch.ask(25); watch.pass(10); watch.ask(25); watch.pass(10);", false},
        {"a long answer, then its own time past the limit", "watch.pass(20); watch.ask(40); watch.pass(11);", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit::JSEngine engine;
        engine.setTimeLimit(30);
        engine.setGlobal("watch", JSValue(std::make_shared<Stopwatch>(clock.get())));
        // Long enough for the watchdog to look, short enough to end on its own.
        auto r = engine.evaluate(std::string(c.steps) + "var i = 0; while (i < 5e6) i++; 'finished'");
        if (c.stopped) {
            ASSERT_FALSE(r.ok());
            EXPECT_TRUE(r.error->interrupted);
            EXPECT_EQ(r.error->message, "The script was stopped because it ran longer than 30 seconds.");
        } else {
            ASSERT_TRUE(r.ok()) << r.error->message;
            EXPECT_EQ(r.value, JSValue("finished"));
        }
    }
    fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
}

TEST(JavaScriptTest, AnInterruptRequestStopsTheRunningScript) {
    kit::JSEngine engine;
    engine.setTimeLimit(0);  // no watchdog: only the request stops it
    engine.setGlobal("counter", JSValue(std::make_shared<Counter>(&engine)));
    auto r = engine.evaluate("counter.stop(); while (true) {}");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error->interrupted);
    EXPECT_EQ(r.error->message, "The script was stopped.");
    EXPECT_FALSE(engine.isEvaluating());
    EXPECT_TRUE(engine.evaluate("'again'").ok());
}

TEST(JavaScriptTest, AResultTooLargeToConvertFailsTheRun) {
    kit::JSEngine engine;
    // The budget must stop these, not the clock: a limit long enough for a
    // slow (sanitizer) build, still bounding the test.
    engine.setTimeLimit(30);
    const struct {
        const char* what;
        const char* source;
    } cases[] = {
        {"ten million holes", "var a = []; a.length = 1e7; a"},
        {"a small structure shared many times over", "var x = [1]; for (var i = 0; i < 24; i++) x = [x, x]; x"},
        {"more text than the budget", "'x'.repeat(70 * 1024 * 1024)"},
        {"keys sharing one long list",
         "var l = []; for (var i = 0; i < 2000; i++) l.push(i); var o = {}; for (var k = 0; k < 600; k++) o['k' + k] = l; o"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = engine.evaluate(c.source);
        ASSERT_FALSE(r.ok());
        EXPECT_FALSE(r.error->interrupted);
        EXPECT_NE(r.error->message.find("too large"), std::string::npos) << r.error->message;
        EXPECT_TRUE(r.value.isUndefined());
    }
    // Also as a function's return value, and as an argument of a program object's method.
    auto r = engine.evaluateFunctionBody("var a = []; a.length = 1e7; return a;", {}, {});
    ASSERT_FALSE(r.ok());
    auto counter = std::make_shared<Counter>();
    engine.setGlobal("counter", JSValue(counter));
    r = engine.evaluate("var a = []; a.length = 1e7; try { counter.add(a); 'called' } catch (e) { e.message }");
    ASSERT_TRUE(r.ok());
    EXPECT_NE(r.value.toString().find("too large"), std::string::npos) << r.value.toString();
    EXPECT_EQ(counter->count, 0);

    // Large results within the budget still arrive whole; unused ones are not converted.
    r = engine.evaluate("var b = []; for (var i = 0; i < 100000; i++) b.push(i); b");
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value.array().size(), 100000u);
    EXPECT_EQ(r.value.array().back(), JSValue(99999));
    r = engine.evaluate("var a = []; a.length = 1e7; a", "script", false);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.value.isUndefined());
}

// An array or object met again in one result is copied from where it was
// first converted, not read again: a small structure shared many times over
// fails on the budget after one read of each value.
TEST(JavaScriptTest, ValuesSharedInAResultAreReadOnce) {
    kit::JSEngine engine;
    auto r = engine.evaluate(
        "var reads = 0; var leaf = {};"
        "Object.defineProperty(leaf, 'v', { enumerable: true, get: function () { reads++; return 1; } });"
        "var x = [leaf]; for (var i = 0; i < 24; i++) x = [x, x]; x");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error->message.find("too large"), std::string::npos) << r.error->message;
    EXPECT_EQ(engine.evaluate("reads").value.toNumber(), 1);

    // Within the budget each place holds the whole value.
    r = engine.evaluate("var p = { a: [1, 2] }; [p, p, { q: p }]");
    ASSERT_TRUE(r.ok());
    const JSValue p(JSValue::Dictionary{{"a", JSValue(JSValue::Array{JSValue(1), JSValue(2)})}});
    EXPECT_EQ(r.value, JSValue(JSValue::Array{p, p, JSValue(JSValue::Dictionary{{"q", p}})}));

    // Met near the depth where conversion stops, a value is cut there, and
    // whole where it is met higher up, whichever place comes first.
    const JSValue whole(JSValue::Dictionary{{"inner", JSValue(JSValue::Dictionary{{"v", JSValue(1)}})}});
    const JSValue cut(JSValue::Dictionary{{"inner", JSValue()}});
    // s below 30 arrays of the first element: at the level of 31, its inner object at 32.
    engine.evaluate("var s = { inner: { v: 1 } }; var c = s; for (var i = 0; i < 30; i++) c = [c];");
    for (const char* source : {"[c, s]", "[s, c]"}) {
        SCOPED_TRACE(source);
        r = engine.evaluate(source);
        ASSERT_TRUE(r.ok());
        ASSERT_EQ(r.value.array().size(), 2u);
        const bool deepFirst = std::string(source) == "[c, s]";
        JSValue deep = r.value.array()[deepFirst ? 0 : 1];
        for (int i = 0; i < 30 && deep.isArray() && deep.array().size() == 1; ++i) deep = JSValue(deep.array()[0]);
        EXPECT_EQ(deep, cut);
        EXPECT_EQ(r.value.array()[deepFirst ? 1 : 0], whole);
    }
}

TEST(JavaScriptTest, AnInterruptionDuringTheConversionStopsIt) {
    kit::JSEngine engine;
    engine.setTimeLimit(0);
    engine.setGlobal("counter", JSValue(std::make_shared<Counter>(&engine)));
    // Reading the first element stops the run; the rest is not converted.
    auto r = engine.evaluate(
        "var a = []; a.length = 900000; Object.defineProperty(a, 0, { get: function () { counter.stop(); return 1; } }); a");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error->interrupted);
    EXPECT_TRUE(r.value.isUndefined());
    EXPECT_TRUE(engine.evaluate("'again'").ok());
}

}  // namespace
