/*
 * Runs script source against a small document and reports the result or the error a script raised.
 * SetUp builds the canvases, makes the context and binds the graphics as script globals, and run
 * and failure then evaluate in that one context, so a variable declared by one call is there for
 * the next. The undo manager works on the fixture's own loop, which turns only when settle is
 * called. A test therefore settles between runs that should be separate undo steps.
 */
#pragma once
// A document of two canvases for the bridge's tests: the first holds two
// rectangles ("a" with text, "b"), the second one rectangle ("far"); scripts
// run in a context of the document, with the manual clock's undo manager.

#include <gtest/gtest.h>

#include "AppleScript/javascript/ZDScriptingContext.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"

namespace kit {
// GoogleTest finds this by the argument's namespace, so it has to stand in kit; failed comparisons
// then print the script value.
inline void PrintTo(const JSValue& v, std::ostream* os) { *os << "JS(" << v.toString() << ")"; }
}  // namespace kit

class ScriptBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        portfolio = std::make_shared<ZDPortfolio>();
        portfolio->setUndoManager(&um);
        first = portfolio->addModelWithUndoManager(nullptr);
        second = portfolio->addModelWithUndoManager(nullptr);
        a = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 20, 100, 50});
        a->setTextContents("A", nullptr);
        b = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 20, 80, 40});
        far = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
        first->addGraphic(a, nullptr);
        first->addGraphic(b, nullptr);
        second->addGraphic(far, nullptr);
        context = ZDScriptingContext::makeContextWithPortfolio(portfolio);
        context->engine().setGlobal("a", context->scriptObjectForGraphic(a));
        context->engine().setGlobal("b", context->scriptObjectForGraphic(b));
        context->engine().setGlobal("far", context->scriptObjectForGraphic(far));
        run("var c = document.canvases[0];");
        settle();
    }
    kit::JSValue run(const std::string& source) {
        auto r = context->evaluate(source);
        // A failed script marks the test as failed but does not stop it, and r.value is still
        // returned.
        EXPECT_TRUE(r.ok()) << source << ": " << (r.error ? r.error->description() : "");
        return r.value;
    }
    // The error a script raises: "number|message".
    std::string failure(const std::string& source) {
        // Source that raises nothing gives "no error", so a comparison with an expected error
        // fails. A syntax error is not caught inside the script and shows up as a failed
        // evaluation.
        auto r = context->evaluate("try { " + source + "; 'no error' } catch (e) { e.number + '|' + e.message }");
        EXPECT_TRUE(r.ok()) << source;
        return r.value.toString();
    }
    void settle() { loop.processPending(fnd::DefaultRunLoopMode); }
    void undoAll() {
        settle();
        while (um.canUndo()) um.undo();
    }

    // The undo manager is given pointers to loop and center, and the portfolio one to um. Members
    // are destroyed in reverse order, so this order keeps each alive for as long as its user.
    fnd::RunLoop loop{std::make_shared<fnd::ManualClock>()};
    fnd::NotificationCenter center;
    fnd::UndoManager um{&loop, &center};
    std::shared_ptr<ZDPortfolio> portfolio;
    std::shared_ptr<ZDModel> first, second;
    std::shared_ptr<ShapedGraphic> a, b, far;
    std::shared_ptr<ZDScriptingContext> context;
};
