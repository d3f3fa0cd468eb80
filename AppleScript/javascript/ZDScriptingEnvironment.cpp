#include "AppleScript/javascript/ZDScriptingEnvironment.h"

#include <map>

#include "AppleScript/javascript/ZDJavaScriptPlugIns.h"
#include "AppleScript/javascript/ZDScriptingContext.h"
#include "DravelShapes/ZDPortfolio.h"

namespace {

ZDScriptingEnvironment::ContextCreator gCreator;

struct Registered {
    std::weak_ptr<ZDPortfolio> portfolio;
    std::shared_ptr<ZDScriptingEnvironment> environment;
};
// By portfolio; entries of portfolios that went away are dropped on each visit
// (their addresses may be reused).
std::map<const ZDPortfolio*, Registered>& registry() {
    static std::map<const ZDPortfolio*, Registered> map;
    return map;
}

void dropStaleEntries() {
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
