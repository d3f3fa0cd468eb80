// The runtime: declared members, checked values, weak proxies, numbered
// errors with their context, and the engine's limits.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ZorvJS/ZJSRuntime.h"

namespace {

using kit::JSValue;
using zjs::Invocation;
using zjs::TypeInfo;

// The native object behind the script's markers. Setting valid to false makes the object count as
// gone while it is still in memory, since Marker's isValid reads it.
struct Point3 {
    double x = 0, y = 0;
    bool valid = true;
};

// Gives each test a runtime with two classes, Thing and its subclass Marker, and an engine whose
// global m is a proxy for point. Tests change point from C++ and m from script, then compare the
// two sides.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        zjs::ClassMembers base;
        base.objectType = "Thing";
        // The null setter makes kind read-only: assigning to it in a script raises error 6.
        base.properties.push_back({"kind", TypeInfo::string(), [](Invocation&) { return JSValue("thing"); }, nullptr, "", false});
        zjs::ClassMembers marker;
        marker.objectType = "Marker";
        marker.superclass = "Thing";
        // The target arrives without its type, so this cast is right only while every object
        // wrapped as "Marker" is a Point3.
        marker.isValid = [](const std::shared_ptr<void>& p) { return static_cast<Point3*>(p.get())->valid; };
        marker.properties.push_back({"position", TypeInfo::point(),
                                     [](Invocation& inv) {
                                         auto& p = inv.receiver<Point3>();
                                         return zjs::pointValue({p.x, p.y});
                                     },
                                     [](Invocation& inv) {
                                         // Dereferenced without a test because the value has
                                         // already been checked against TypeInfo::point(). [1, 2,
                                         // 3] is refused with error 6 before this setter runs.
                                         auto q = *zjs::pointFromValue(inv.value);
                                         inv.receiver<Point3>().x = q.x;
                                         inv.receiver<Point3>().y = q.y;
                                         return JSValue();
                                     },
                                     "", false});
        // Stores nothing and always reads as null; it is here for the check of its optional colour
        // type.
        marker.properties.push_back({"colour", TypeInfo::optionalOf(TypeInfo::color()),
                                     [](Invocation&) { return JSValue::null(); }, [](Invocation&) { return JSValue(); },
                                     "", false});
        zjs::Function move{"move", {{"by", TypeInfo::point()}, {"times", TypeInfo::optionalOf(TypeInfo::integer())}},
                           TypeInfo::none(),
                           [](Invocation& inv) {
                               auto d = *zjs::pointFromValue(inv.argument(0));
                               // The optional count falls back to 1 when it is left out or null.
                               // From (3, 4), move([1, 1], 2) adds 1 * 2 to each coordinate and
                               // ends at (5, 6).
                               const double n = inv.argument(1).isNumber() ? inv.argument(1).toNumber() : 1;
                               if (n < 0) {
                                   // fail() does not leave the function, so the return below is
                                   // what keeps the point from moving after the error is noted.
                                   inv.fail(zjs::BadArgumentError, "A marker cannot move backwards.");
                                   return JSValue();
                               }
                               inv.receiver<Point3>().x += d.x * n;
                               inv.receiver<Point3>().y += d.y * n;
                               return JSValue();
                           },
                           "", false, false};
        marker.functions.push_back(move);
        // Declared to accept any Thing, but the body asks for a Marker target and answers null
        // when it gets none. m.follow(m) returns m's own x.
        zjs::Function follow{"follow", {{"other", TypeInfo::object("Thing")}}, TypeInfo::any(),
                             [](Invocation& inv) {
                                 auto other = inv.runtime.target<Point3>(inv.argument(0), "Marker");
                                 return other ? JSValue(other->x) : JSValue::null();
                             },
                             "", false, false};
        marker.functions.push_back(follow);
        runtime.addModule({"test", {base, marker}});
        // The fixture holds the strong reference. The proxy made on the next line does not keep
        // the object alive, which the weak proxy test relies on.
        point = std::make_shared<Point3>();
        engine.setGlobal("m", runtime.wrap("Marker", point));
    }
    // For scripts that should succeed. A failure is reported with its source, and the test carries
    // on with whatever value came back.
    JSValue run(const std::string& source) {
        auto r = engine.evaluate(source);
        EXPECT_TRUE(r.ok()) << source << ": " << (r.error ? r.error->message : "");
        return r.value;
    }
    // Catches the error inside the script and returns it as "number|message", or "none" when
    // nothing was thrown. An error without a number reads "undefined|" and then its message.
    std::string failure(const std::string& source) {
        return run("try { " + source + "; 'none' } catch (e) { e.number + '|' + e.message }").toString();
    }

    // Members are destroyed in reverse order: point, then the engine with its proxies, then the
    // runtime. Keep the runtime declared first so that it outlives the engine.
    zjs::Runtime runtime;
    kit::JSEngine engine;
    std::shared_ptr<Point3> point;
};

TEST_F(RuntimeTest, MembersComeFromTheClassAndItsSuperclass) {
    // kind is declared on Thing only, yet it is read through a Marker, and String(m) names the
    // object's own class.
    EXPECT_EQ(run("m.kind + ' ' + String(m)"), JSValue("thing [object Marker]"));
    run("m.position = [3, 4]; m.move([1, 1], 2)");
    EXPECT_EQ(run("m.position.join()"), JSValue("5,6"));
    EXPECT_TRUE(runtime.isKindOf("Marker", "Thing"));
    EXPECT_FALSE(runtime.isKindOf("Thing", "Marker"));
    // One proxy per object: scripts can compare them.
    engine.setGlobal("again", runtime.wrap("Marker", point));
    EXPECT_EQ(run("again === m"), JSValue(true));
}

TEST_F(RuntimeTest, ValuesAreCheckedBeforeAnythingChanges) {
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"m.position = [1, 2, 3]", "6|Attempted to set position to a value of type list (must be point)"},
        {"m.position = null", "5|No value provided for 'position'"},
        {"m.colour = [1, 2]", "6|Not correct number of color elements"},
        {"m.move('east')", "6|Attempted to set by to a value of type text (must be point)"},
        {"m.move([1, 1], 1.5)", "6|Attempted to set times to a value of type number (must be integer or null)"},
        {"m.move([1, 1], NaN)", "6|Attempted to set times to NaN, which is not a valid number (must be integer or null)"},
        {"m.move([1, 1], -Infinity)",
         "6|Attempted to set times to -Infinity, which is not a valid number (must be integer or null)"},
        {"m.move([1, 1], 0 / 0 + '')", "6|Attempted to set times to a value of type text (must be integer or null)"},
        {"m.move()", "5|No value provided for 'by'"},
        {"m.move([1, 1], -1)", "3|A marker cannot move backwards."},
        {"m.follow(5)", "6|Attempted to set other to a value of type number (must be Thing)"},
        {"m.kind = 'x'", "6|The property \"kind\" of Marker is read-only."},
        {"m.size = 3", "undefined|Marker has no property \"size\"."},
    };
    for (const auto& c : cases) {
        // Starts every case from zero, so a refused call that still moved the point would show as
        // a non-zero x.
        point->x = point->y = 0;
        EXPECT_EQ(failure(c.source), c.error) << c.source;
        EXPECT_EQ(point->x, 0) << c.source;
    }
    // Null is accepted for the optional colour, and follow then returns the x that the last round
    // left at 0.
    EXPECT_EQ(run("m.colour = null; m.follow(m)"), JSValue(0));
}

TEST_F(RuntimeTest, ErrorsCarryTheirContext) {
    // A property error has no argument, so the joined text ends in a slash with nothing after it.
    EXPECT_EQ(run("try { m.position = 1 } catch (e) { [e.className, e.member, e.argument].join('/') }"),
              JSValue("Marker/position/"));
    // The argument index counts from zero: by is 0 and times is 1.
    EXPECT_EQ(run("try { m.move([1, 1], 'twice') } catch (e) { [e.member, e.argument, e.argumentIndex].join('/') }"),
              JSValue("move/times/1"));
    // Not caught in the script this time, so the error and its number have to reach the C++ side
    // through the result.
    auto r = engine.evaluate("m.position = 'here'");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->number, 6);
}

TEST_F(RuntimeTest, ProxiesHoldTheirObjectsWeaklyAndCheckThem) {
    // The object is alive but reports itself invalid. Scripts get the same error as after the
    // reset below, where it is really destroyed.
    point->valid = false;
    EXPECT_EQ(failure("m.position"), "-1728|The Marker no longer exists.");
    point->valid = true;
    point.reset();
    EXPECT_EQ(failure("m.move([1, 1])"), "-1728|The Marker no longer exists.");
    runtime.dropStaleProxies();
}

TEST_F(RuntimeTest, ScriptsReachNoFilesNetworkOrProcesses) {
    // typeof gives "undefined" for a name that does not exist instead of throwing, so all six can
    // be asked for in one expression.
    EXPECT_EQ(run("[typeof require, typeof XMLHttpRequest, typeof fetch, typeof Qt, typeof process, typeof importScripts]"
                  ".join()"),
              JSValue("undefined,undefined,undefined,undefined,undefined,undefined"));
}

TEST_F(RuntimeTest, AnEndlessLoopStopsAtTheLimitAndOnStop) {
    engine.setTimeLimit(0.3);
    auto r = engine.evaluate("while (true) {}");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error->interrupted);
    // Stop from another thread (the watchdog's limit is far away).
    engine.setTimeLimit(20);
    std::atomic<bool> done{false};
    // The short sleep lets the evaluation below get into its loop before the interrupt is sent.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        engine.interrupt();
        done = true;
    });
    const auto start = std::chrono::steady_clock::now();
    r = engine.evaluate("while (true) {}");
    // Joined before the assertion, since a failed ASSERT returns at once and destroying a thread
    // that is still joinable ends the process.
    stopper.join();
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error->interrupted);
    EXPECT_EQ(r.error->message, "The script was stopped.");
    // Ten seconds lies well between the stop at about 0.1 and the limit of 20, so passing shows
    // that the stop ended the loop, not the limit.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    // The engine runs again afterwards.
    EXPECT_EQ(run("1 + 1"), JSValue(2));
}

}  // namespace

#include "ZorvJS/ZJSConfiguration.h"

namespace {

// A runtime made from a configuration: the modules' classes, the runtime's
// own classes it registers, their script names, and its checkers deciding
// whether an object may still be used.
TEST(RuntimeConfigurationTest, ARuntimeIsMadeFromItsConfiguration) {
    auto module = std::make_shared<zjs::Module>();
    module->name = "test";
    zjs::ClassMembers thing;
    thing.objectType = "Thing";
    thing.properties.push_back({"kind", TypeInfo::string(), [](Invocation&) { return JSValue("thing"); }, nullptr, "", false});
    module->classes.push_back(thing);
    // The checker refers to these two locals, so they are declared ahead of the runtime and
    // outlive it.
    int checks = 0;
    bool refuse = false;
    // Counts each check and can be switched to refuse everything. Otherwise the base class
    // decides; while refuse is set, the base check is not even called.
    struct Checker : zjs::CompatibleObjectsChecker {
        Checker(int& n, bool& r) : checks(n), refuse(r) {}
        bool check(const std::vector<const zjs::ClassMembers*>& chain, const std::shared_ptr<void>& target) const override {
            ++checks;
            return !refuse && CompatibleObjectsChecker::check(chain, target);
        }
        int& checks;
        bool& refuse;
    };
    zjs::Configuration configuration({module}, [&] { return std::make_shared<Checker>(checks, refuse); });
    // The third argument is the name scripts see, so String(t) gives "[object Gadget]". C++ still
    // wraps by "Thing", and the error text at the end uses that name too.
    configuration.add("Thing", zjs::Configuration::Kind::Proxy, "Gadget");
    configuration.add(zjs::ToolbarItemProxyClass, zjs::Configuration::Kind::Proxy);
    configuration.add(zjs::MenuItemProxyClass, zjs::Configuration::Kind::Proxy);
    zjs::Runtime runtime;
    runtime.configure(configuration);
    // The runtime's own classes come only when registered.
    ASSERT_NE(runtime.classNamed(zjs::MenuItemProxyClass), nullptr);
    EXPECT_EQ(runtime.classNamed(zjs::DocumentProxyClass), nullptr);

    kit::JSEngine engine;
    auto object = std::make_shared<int>(1);
    engine.setGlobal("t", runtime.wrap("Thing", object));
    // One item is wrapped under two classes, and each global shows its own class name over the
    // same title.
    auto item = std::make_shared<zjs::ActionItem>(zjs::ActionItem{"Number Rows", "com.example.tools", "number"});
    engine.setGlobal("b", runtime.wrap(zjs::ToolbarItemProxyClass, item));
    engine.setGlobal("i", runtime.wrap(zjs::MenuItemProxyClass, item));
    // Unlike the fixture's run, this one turns a thrown error into its "number|message" text, so
    // the evaluation itself is expected to succeed either way.
    auto run = [&](const std::string& source) {
        auto r = engine.evaluate("try { " + source + " } catch (e) { e.number + '|' + e.message }");
        EXPECT_TRUE(r.ok()) << source;
        return r.value.toString();
    };
    EXPECT_EQ(run("String(t) + ' ' + t.kind"), "[object Gadget] thing");
    EXPECT_EQ(run("[String(b), b.title, b.plugIn, b.action].join(' ')"),
              "[object ToolbarItemProxy] Number Rows com.example.tools number");
    EXPECT_EQ(run("[String(i), i.title].join(' ')"), "[object MenuItemProxy] Number Rows");
    // Only what identifies an item, each read-only.
    std::vector<std::string> names;
    for (const zjs::Property& p : runtime.classNamed(zjs::MenuItemProxyClass)->properties) {
        names.push_back(p.name);
        EXPECT_FALSE(p.set) << p.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"title", "plugIn", "action"}));
    EXPECT_TRUE(runtime.classNamed(zjs::MenuItemProxyClass)->functions.empty());
    // What identifies an item cannot be changed by a script.
    run("i.title = 'Other'");
    // Read from the native item and not through the proxy, so it shows that the object itself was
    // left alone.
    EXPECT_EQ(item->title, "Number Rows");
    EXPECT_GT(checks, 0);
    // Reaches the checker already in use through its reference. The object is still held here, so
    // the refusal alone makes the next access fail.
    refuse = true;
    EXPECT_EQ(run("t.kind"), "-1728|The Thing no longer exists.");
}

}  // namespace
