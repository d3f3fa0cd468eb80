#pragma once
// ZDScriptingEnvironment: where a document's scripts run: its scripting
// context, and the plug-in actions run in it. Each portfolio has at most one
// environment, made on first request through the installed context creator
// (the application controller installs it at launch; without one, JavaScript
// automation is off and portfolios have none). Scripts from outside the
// application run in a temporary environment of their own, made for the
// document their original environment belongs to.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Error.h"
#include "kit/JavaScript.h"

class ZDPortfolio;
class ZDScriptingContext;

// Errors of scripts: code 1 an exception the script did not catch, 2 a script
// stopped for running too long, 3 a plug-in action that is not installed.
inline constexpr const char* ZDJavaScriptErrorDomain = "ZDJavaScriptErrorDomain";
enum : long { ZDJavaScriptExceptionError = 1, ZDJavaScriptInterruptedError = 2, ZDJavaScriptNoSuchActionError = 3 };
fnd::Error ZDScriptError(const kit::JSError& error);

class ZDScriptingEnvironment {
public:
    using ContextCreator = std::function<std::shared_ptr<ZDScriptingContext>(const std::shared_ptr<ZDPortfolio>&)>;
    static void setScriptingContextCreator(ContextCreator creator);
    // Whether JavaScript automation is on (a context creator is installed).
    static bool enabled();

    // The portfolio's environment, made on first request; none when
    // automation is off or there is no portfolio.
    static std::shared_ptr<ZDScriptingEnvironment> environmentForPortfolio(const std::shared_ptr<ZDPortfolio>& portfolio);
    // The portfolio's environment when one was made, else none.
    static std::shared_ptr<ZDScriptingEnvironment> environmentIfConfigured(const ZDPortfolio* portfolio);
    // A new environment with a context of its own for the portfolio (or none);
    // made even while automation is off, for scripts the user approved.
    static std::shared_ptr<ZDScriptingEnvironment> makeScriptingEnvironmentForPortfolio(
        const std::shared_ptr<ZDPortfolio>& portfolio);

    explicit ZDScriptingEnvironment(std::shared_ptr<ZDScriptingContext> context);
    ~ZDScriptingEnvironment();

    const std::shared_ptr<ZDScriptingContext>& context() const { return context_; }
    std::shared_ptr<ZDScriptingEnvironment> originalEnvironment() const { return original_.lock(); }
    void setOriginalEnvironment(const std::shared_ptr<ZDScriptingEnvironment>& e) { original_ = e; }

    // Runs a script; its failure as an error of ZDJavaScriptErrorDomain.
    std::optional<fnd::Error> runScript(const std::string& source, const std::string& name = "script");
    // Runs a graphic's script action: stopped and reported as interrupted
    // once it runs longer than scriptActionTimeLimit.
    std::optional<fnd::Error> runScriptAction(const std::string& source, const std::string& name = "action");
    // The user default "ZDScriptActionTimeLimit" in seconds (10 unless set;
    // 0 or less: no limit).
    static double scriptActionTimeLimit();
    // Compiles source without running it: the syntax error, or none.
    static std::optional<kit::JSError> checkScriptSyntax(const std::string& source);
    // An action's text with each continuation mark ("\u00AC" ending a line)
    // read as a space; run and checked actions go through it.
    static std::string joinContinuedLines(const std::string& source);

    // Runs a plug-in's action with arguments (the selection first); the
    // handler receives the failure or none.
    void performAction(const std::string& plugIn, const std::string& action, const kit::JSValue::Array& arguments,
                       const std::function<void(std::optional<fnd::Error>)>& handler);

private:
    std::shared_ptr<ZDScriptingContext> context_;
    std::weak_ptr<ZDScriptingEnvironment> original_;
};
