#include "AppleScript/javascript/ZDScriptingEnvironment.h"

#include <map>

#include "AppleScript/javascript/ZDJavaScriptPlugIns.h"
#include "AppleScript/javascript/ZDScriptingContext.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"

namespace {

ZDScriptingEnvironment::ContextCreator gCreator;

struct Registered {
    std::weak_ptr<ZDPortfolio> portfolio;
    std::shared_ptr<ZDScriptingEnvironment> environment;
};
// By portfolio; entries of portfolios that went away are dropped on each visit
// (their addresses may be reused). Never destroyed by the exit handlers: an
// environment's JavaScript engine is a Qt object, which must not go after Qt.
std::map<const ZDPortfolio*, Registered>& registry() {
    static auto* map = new std::map<const ZDPortfolio*, Registered>;
    return *map;
}

// The application ends: the environments go with the last holders of their
// documents, while Qt is still there, instead of living on in the registry
// (their engines' memory reported as lost at exit).
void forgetAllAtTermination() {
    static bool observing = false;
    if (observing) return;
    observing = true;
    fnd::NotificationCenter::defaultCenter().addObserver(&registry(), kit::ApplicationWillTerminateNotification,
                                                         nullptr, [](const fnd::Notification&) { registry().clear(); });
}

void dropStaleEntries() {
    forgetAllAtTermination();
    auto& map = registry();
    for (auto it = map.begin(); it != map.end();)
        it = it->second.portfolio.expired() ? map.erase(it) : std::next(it);
}

}  // namespace

fnd::Error ZDScriptError(const kit::JSError& error) {
    return fnd::Error(ZDJavaScriptErrorDomain, error.interrupted ? ZDJavaScriptInterruptedError : ZDJavaScriptExceptionError,
                      error.description());
}

void ZDScriptingEnvironment::setScriptingContextCreator(ContextCreator creator) {
    gCreator = std::move(creator);
    // Environments made by another creator are not kept.
    registry().clear();
}

bool ZDScriptingEnvironment::enabled() { return static_cast<bool>(gCreator); }

std::shared_ptr<ZDScriptingEnvironment> ZDScriptingEnvironment::environmentForPortfolio(
    const std::shared_ptr<ZDPortfolio>& portfolio) {
    if (!portfolio || !gCreator) return nullptr;
    dropStaleEntries();
    Registered& r = registry()[portfolio.get()];
    if (!r.environment) {
        auto context = gCreator(portfolio);
        if (!context) return nullptr;
        r.portfolio = portfolio;
        r.environment = std::make_shared<ZDScriptingEnvironment>(std::move(context));
    }
    return r.environment;
}

std::shared_ptr<ZDScriptingEnvironment> ZDScriptingEnvironment::environmentIfConfigured(const ZDPortfolio* portfolio) {
    dropStaleEntries();
    auto it = registry().find(portfolio);
    return it != registry().end() ? it->second.environment : nullptr;
}

std::shared_ptr<ZDScriptingEnvironment> ZDScriptingEnvironment::makeScriptingEnvironmentForPortfolio(
    const std::shared_ptr<ZDPortfolio>& portfolio) {
    auto context = gCreator ? gCreator(portfolio) : nullptr;
    if (!context) context = ZDScriptingContext::makeContextWithPortfolio(portfolio);
    return std::make_shared<ZDScriptingEnvironment>(std::move(context));
}

ZDScriptingEnvironment::ZDScriptingEnvironment(std::shared_ptr<ZDScriptingContext> context)
    : context_(std::move(context)) {}

ZDScriptingEnvironment::~ZDScriptingEnvironment() = default;

std::optional<fnd::Error> ZDScriptingEnvironment::runScript(const std::string& source, const std::string& name) {
    // Only success matters here: the script's value is never converted.
    kit::JSResult r = context_->evaluate(source, name, false);
    if (r.error) return ZDScriptError(*r.error);
    return std::nullopt;
}

inline constexpr const char* ScriptActionTimeLimitKey = "ZDScriptActionTimeLimit";

double ZDScriptingEnvironment::scriptActionTimeLimit() {
    const fnd::Value v = fnd::UserDefaults::standardUserDefaults().objectForKey(ScriptActionTimeLimitKey);
    return v.isNumber() ? v.realValue() : 10.0;
}

std::string ZDScriptingEnvironment::joinContinuedLines(const std::string& source) {
    // The action text's Alt-Return ends a line with "\u00AC" to go on with
    // the same statement on the next one: the mark is read as a space, and
    // the line break stays, so the script's line numbers stay too.
    static const std::string mark = "\u00AC";
    std::string out;
    out.reserve(source.size());
    for (size_t i = 0; i < source.size();) {
        if (source.compare(i, mark.size(), mark) == 0) {
            size_t next = i + mark.size();
            if (next < source.size() && source[next] == '\r') ++next;
            if (next < source.size() && source[next] == '\n') {
                out += ' ';
                i += mark.size();
                continue;
            }
        }
        out += source[i++];
    }
    return out;
}

std::optional<fnd::Error> ZDScriptingEnvironment::runScriptAction(const std::string& text, const std::string& name) {
    const std::string source = joinContinuedLines(text);
    kit::JSEngine& engine = context_->engine();
    // A script that runs another one keeps the outer run's limit.
    if (engine.isEvaluating()) return runScript(source, name);
    const double previous = engine.timeLimit();
    engine.setTimeLimit(scriptActionTimeLimit());
    std::optional<fnd::Error> failure = runScript(source, name);
    engine.setTimeLimit(previous);
    return failure;
}

std::optional<kit::JSError> ZDScriptingEnvironment::checkScriptSyntax(const std::string& text) {
    const std::string source = joinContinuedLines(text);
    // An engine of its own, with nothing of the document in reach. The
    // Function constructor compiles the text and runs none of it.
    kit::JSEngine engine;
    engine.setTimeLimit(2);
    engine.setGlobal("__source", kit::JSValue(source));
    kit::JSResult r = engine.evaluate("new Function(__source); undefined", "check", false);
    if (r.ok()) return std::nullopt;
    kit::JSError error = *r.error;
    // That error names no line of the text: the same text inside a function
    // that is never called gives it (its first line stays line 1).
    kit::JSEngine lines;
    lines.setTimeLimit(2);
    kit::JSResult located = lines.evaluate("(function () {" + source + "\n})", "check", false);
    error.line = located.error && !located.error->interrupted ? located.error->line : 0;
    if (located.error && !located.error->interrupted) error.message = located.error->message;
    return error;
}

void ZDScriptingEnvironment::performAction(const std::string& plugIn, const std::string& action,
                                           const kit::JSValue::Array& arguments,
                                           const std::function<void(std::optional<fnd::Error>)>& handler) {
    const ZDJavaScriptPlugInAction* a = ZDJavaScriptPlugIns::shared().action(plugIn, action);
    std::optional<fnd::Error> failure;
    if (!a) {
        failure = fnd::Error(ZDJavaScriptErrorDomain, ZDJavaScriptNoSuchActionError,
                             "The action \"" + action + "\" of the plug-in \"" + plugIn + "\" is not installed.");
    } else {
        // Copied: running the action may replace the installed plug-ins.
        const std::string source = a->source, name = a->path.empty() ? plugIn + "/" + action : a->path;
        kit::JSResult r = context_->evaluateFunctionBody(source, {"selection"}, arguments, name, false);
        if (r.error) failure = ZDScriptError(*r.error);
    }
    if (handler) handler(failure);
}
