// The busy handler: turns a running script gives the program (real time).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "kit/JavaScript.h"

namespace {

using kit::JSValue;
using Clock = std::chrono::steady_clock;

// A program object whose `nested` runs a script in the same engine and
// whose `spin` holds the thread in the program for a while; both note
// whether a busy turn came while they ran.
class Host : public kit::JSObject {
public:
    // Keeps only a reference, so the engine must outlive any call to this object; the test
    // declares the engine first for that reason.
    explicit Host(kit::JSEngine& engine) : engine_(engine) {}
    std::string className() const override { return "Host"; }
    std::vector<std::string> propertyNames() const override { return {}; }
    std::vector<std::string> methodNames() const override { return {"nested", "spin"}; }
    JSValue property(const std::string&, std::string&) override { return {}; }
    // Measures turns by difference: it notes the counter on entry and adds whatever came since to
    // turnsInMember on the way out. Any method name other than nested spins.
    JSValue call(const std::string& method, const JSValue::Array& args, std::string&) override {
        inMember = true;
        const int before = turns;
        if (method == "nested") {
            // Re-enters the engine while the script that called this member is still running in
            // it.
            kit::JSResult r = engine_.evaluate(args.empty() ? "" : args[0].toString(), "nested");
            nestedOk = r.ok();
        } else {
            // Spins instead of running script for 150 milliseconds, as long as the loops that do
            // get turns, so a lack of turns is not for want of time.
            const auto end = Clock::now() + std::chrono::milliseconds(150);
            while (Clock::now() < end) {
            }
        }
        turnsInMember += turns - before;
        inMember = false;
        return {};
    }
    kit::JSEngine& engine_;
    int turns = 0, turnsInMember = 0;
    bool inMember = false, nestedOk = false;
};

// A loop of about ms milliseconds of real time, one statement a line.
std::string busyLoop(int ms, const std::string& start = "t0") {
    // The body assigns the variable to itself, which gives the loop a statement without moving its
    // start time. The start name matters when one loop runs inside another, because both would set
    // the same global.
    return "var " + start + " = Date.now();\nwhile (Date.now() - " + start + " < " + std::to_string(ms) + ") {\n  " +
           start + " = " + start + ";\n}\n";
}

TEST(JavaScriptBusyTest, ARunGivesTurnsOnlyBetweenItsOwnSteps) {
    kit::JSEngine engine;
    auto host = std::make_shared<Host>(engine);
    engine.setGlobal("host", JSValue(host));
    // Holds source text, which the script hands to host.nested to be evaluated.
    engine.setGlobal("inner", JSValue(busyLoop(150)));
    engine.setBusyHandler([&] { ++host->turns; }, 0.01);

    struct Case {
        const char* name;
        std::string source;
        bool turns;  // turns expected outside the members
    };
    const Case cases[] = {
        {"a loop of statements", busyLoop(150) + "'done'", true},
        {"a one-line while loop", "while (Date.now() < until) {}", true},
        {"a loop calling a function", "function f() { return Date.now(); } for (var e = f() + 150; f() < e;) {}", true},
        {"a member that holds the thread", "host.spin()", false},
        {"a nested run in a member", "host.nested(inner)", false},
        {"a quick run", "1 + 1", false},
    };
    for (const Case& c : cases) {
        // Set again for each case, since the one-line loop runs until this moment and an older
        // value would already have passed.
        ASSERT_TRUE(engine.evaluate("var until = Date.now() + 150").ok());
        // Cleared after the set-up script above, so that only turns from the case itself are
        // counted.
        host->turns = host->turnsInMember = 0;
        kit::JSResult r = engine.evaluate(c.source, "busy");
        EXPECT_TRUE(r.ok()) << c.name << ": " << (r.error ? r.error->description() : "");
        // Only whether turns came is compared, as their number depends on the machine's speed.
        EXPECT_EQ(host->turns > 0, c.turns) << c.name << ": " << host->turns << " turns";
        EXPECT_EQ(host->turnsInMember, 0) << c.name;
    }
    // Without this, an inner script that failed at once would pass as a nested run without turns.
    EXPECT_TRUE(host->nestedOk);

    // Without a handler the engine runs as before.
    engine.setBusyHandler(nullptr);
    host->turns = 0;
    EXPECT_TRUE(engine.evaluate(busyLoop(60)).ok());
    EXPECT_EQ(host->turns, 0);
}

TEST(JavaScriptBusyTest, AnInterruptFromATurnStopsTheRunSoon) {
    kit::JSEngine engine;
    int turns = 0;
    Clock::time_point interruptedAt{};
    engine.setBusyHandler([&] {
        // Equality makes the interrupt fire once per source, on the third turn, so the engine is
        // seen to run and give turns before it is stopped.
        if (++turns == 3) {
            interruptedAt = Clock::now();
            engine.interrupt();
        }
    });
    // Endless loops in varied shapes: empty bodies, bodies without braces, a loop inside another
    // loop, one in a callback, and one that jumps back by label. Each needs its own place where a
    // turn can come in.
    for (const char* source : {"while (true) {}", "do {} while (true)", "while (true) {\n  Math.sqrt(2);\n}",
                               "var x = 1; for (;;) {}", "var i = 0; for (;;) i++", "x = 2; do ; while (true)",
                               "for (var k in {a: 1}) { while (true) ; }", "[1].forEach(function () { for (;;) {} })",
                               "label: for (;;) { continue label }"}) {
        // The handler counts to three from here; without the reset it would never interrupt the
        // second source.
        turns = 0;
        const auto start = Clock::now();
        kit::JSResult r = engine.evaluate(source, "stop");
        const auto end = Clock::now();
        // The checks below read through the error, so the test must end here if there is none.
        ASSERT_TRUE(r.error) << source;
        EXPECT_TRUE(r.error->interrupted) << source;
        EXPECT_EQ(r.error->message, "The script was stopped.") << source;
        // Still three, so no further turn was given after the interrupt.
        EXPECT_EQ(turns, 3) << source;
        EXPECT_LT(end - start, std::chrono::seconds(2)) << source;
        // Timed from the interrupt itself, while the two-second limit above also includes the wait
        // for three turns.
        EXPECT_LT(end - interruptedAt, std::chrono::milliseconds(100)) << source;
        // The engine runs the next script normally.
        EXPECT_EQ(engine.evaluate("6 * 7").value, JSValue(42)) << source;
    }
}

TEST(JavaScriptBusyTest, ScriptsMeanTheSameAndReportTheSameLinesWithTurns) {
    // Loops of every kind on one line, bodies that start with ++, regular
    // expressions and text holding braces, labels: the same results with and
    // without a busy handler, and errors on the same lines.
    struct Case {
        const char* source;
        JSValue value;
        // The line an error is expected on, or 0 when the script must succeed; value is compared
        // only in the second case.
        int errorLine;
    };
    const Case cases[] = {
        {"var i = 0; while (i < 3) ++i; i", JSValue(3), 0},
        {"var i = 0; for (;;) { if (++i > 4) break } i", JSValue(5), 0},
        {"var n = 0; do n++; while (n < 5) n", JSValue(5), 0},
        {"var s = ''; for (var k in {a: 1, b: 2}) s += k; s", JSValue("ab"), 0},
        {"var s = ''; for (var c of 'x}y') { s += /[{}]/.test(c) ? '!' : c } s + '{for(;;){}}'", JSValue("x!y{for(;;){}}"), 0},
        {"var t = 0; outer: for (var i = 0; i < 3; i++) { for (;;) { t++; continue outer } } t", JSValue(3), 0},
        {"function f() { var r = 0; for (var i = 0; i < 4; i++) r += i; return r } f() + `${f()}`", JSValue("66"), 0},
        {"var i = 0;\nfor (;;) {\n  if (++i > 2) missing();\n}", JSValue(), 3},
        {"for (;;) { break }\nwhile (false) {}\nnull.x", JSValue(), 3},
        {"for (;;) {\n}\nvar = 1", JSValue(), 3},
    };
    for (bool turns : {false, true}) {
        kit::JSEngine engine;
        // The handler does nothing; having one set is what is under test.
        if (turns) engine.setBusyHandler([] {});
        for (const Case& c : cases) {
            kit::JSResult r = engine.evaluate(c.source, "same");
            if (c.errorLine) {
                ASSERT_TRUE(r.error) << c.source;
                EXPECT_EQ(r.error->line, c.errorLine) << c.source << (turns ? " (with turns)" : "");
            } else {
                EXPECT_TRUE(r.ok()) << c.source << ": " << (r.error ? r.error->description() : "");
                EXPECT_EQ(r.value, c.value) << c.source << (turns ? " (with turns)" : "");
            }
        }
        // A function body's lines count from its first line.
        kit::JSResult r = engine.evaluateFunctionBody("for (;;) { break }\nreturn x.y", {"x"}, {JSValue::null()});
        ASSERT_TRUE(r.error);
        // x is null, so reading x.y fails on the body's second line, and any wrapping around the
        // body must not shift that number.
        EXPECT_EQ(r.error->line, 2) << (turns ? "with turns" : "");
    }
}

TEST(JavaScriptBusyTest, AHandlerThatRunsAScriptGetsNoTurnsInIt) {
    kit::JSEngine engine;
    int depth = 0, deepest = 0, turns = 0;
    engine.setBusyHandler(
        [&] {
            ++turns;
            ++depth;
            // If a turn came while the handler's own script ran, the handler would enter itself
            // and this would reach 2.
            deepest = std::max(deepest, depth);
            // Uses u0 because the outer loop keeps its start time in the global t0; resetting that
            // on every turn would keep putting off the outer loop's end.
            EXPECT_TRUE(engine.evaluate(busyLoop(30, "u0") + "1").ok());
            --depth;
        },
        0.01);
    EXPECT_TRUE(engine.evaluate(busyLoop(150)).ok());
    EXPECT_GT(turns, 0);
    EXPECT_EQ(deepest, 1);
}

}  // namespace
