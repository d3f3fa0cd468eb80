#pragma once
// ZDScriptingContext: one JavaScript context of the automation module. A
// context made for a portfolio has that portfolio as its global `document`;
// one made with none (the documentation context) has no document. Every
// context has the global `app`. Scripts reach nothing else (see
// ZDScriptObjects.h for what those objects offer).
//
// While a script runs, the window defers its redraws and inspector updates
// as it does for script commands: the run observer hears of the start and
// the end of every run.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZorvJS/ZJSConfiguration.h"
#include "kit/JavaScript.h"

class Graphic;
class ZDModel;
class ZDPortfolio;
class ZDScriptBridge;
class ZDScriptObjects;
class ZDScriptWindow;

// A new runtime configuration on every call: the application's module, a
// checker factory that makes a new checker on every call, and the classes
// scripts meet, in order: the application object, documents, the
// application's documents (as "DravelDocument"), action toolbar items,
// action menu items, windows and canvas views.
zjs::Configuration RuntimeConfiguration();

class ZDScriptingContext {
public:
    // A new context whose runtime is made from RuntimeConfiguration(); a
    // portfolio is its global `document` (none: the documentation context).
    static std::shared_ptr<ZDScriptingContext> makeContext(const std::shared_ptr<ZDPortfolio>& portfolio);
    // The name the rest of the program calls it by.
    static std::shared_ptr<ZDScriptingContext> makeContextWithPortfolio(const std::shared_ptr<ZDPortfolio>& portfolio) {
        return makeContext(portfolio);
    }
    ~ZDScriptingContext();

    // None for the documentation context, or once the portfolio is gone.
    std::shared_ptr<ZDPortfolio> portfolio() const;
    bool hasDocument() const { return hasDocument_; }

    // wantsResult false: the script's value is not converted (callers that
    // only need to know whether the run failed).
    kit::JSResult evaluate(const std::string& source, const std::string& name = "script", bool wantsResult = true);
    // Runs source as a function body with the parameters and arguments given.
    kit::JSResult evaluateFunctionBody(const std::string& source, const std::vector<std::string>& names,
                                       const kit::JSValue::Array& arguments, const std::string& name = "script",
                                       bool wantsResult = true);

    // The selection a plug-in action receives; its view is the canvas view
    // of the window given (none for an action of a clicked graphic).
    kit::JSValue selection(std::vector<std::shared_ptr<Graphic>> graphics,
                           std::function<std::shared_ptr<ZDModel>()> canvas,
                           const std::shared_ptr<ZDScriptWindow>& view = nullptr);
    kit::JSValue scriptObjectForGraphic(const std::shared_ptr<Graphic>& graphic);

    kit::JSEngine& engine() { return *engine_; }
    // The bridge that gives this context's scripts their objects.
    ZDScriptBridge& bridge();

    // Called with true before and false after each outermost run.
    using RunObserver = std::function<void(bool running)>;
    static void setRunObserver(RunObserver observer);

private:
    ZDScriptingContext(const zjs::Configuration& configuration, const std::shared_ptr<ZDPortfolio>& portfolio);
    template <class Run>
    kit::JSResult run(Run&& body);

    std::unique_ptr<ZDScriptObjects> objects_;  // outlives the engine
    std::unique_ptr<kit::JSEngine> engine_;
    bool hasDocument_ = false;
};
