#include "AppleScript/javascript/ZDScriptingContext.h"

#include "AppleScript/ZDScriptBridge.h"
#include "AppleScript/javascript/ZDScriptObjects.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"

namespace {
ZDScriptingContext::RunObserver gRunObserver;
}

void ZDScriptingContext::setRunObserver(RunObserver observer) { gRunObserver = std::move(observer); }

std::shared_ptr<ZDScriptingContext> ZDScriptingContext::makeContextWithPortfolio(
    const std::shared_ptr<ZDPortfolio>& portfolio) {
    return std::shared_ptr<ZDScriptingContext>(new ZDScriptingContext(portfolio));
}

ZDScriptingContext::ZDScriptingContext(const std::shared_ptr<ZDPortfolio>& portfolio)
    : objects_(std::make_unique<ZDScriptObjects>(portfolio)),
      engine_(std::make_unique<kit::JSEngine>()),
      hasDocument_(portfolio != nullptr) {
    if (hasDocument_) engine_->setGlobal("document", objects_->document());
    engine_->setGlobal("app", objects_->application());
}

ZDScriptingContext::~ZDScriptingContext() { engine_.reset(); }

std::shared_ptr<ZDPortfolio> ZDScriptingContext::portfolio() const { return objects_->portfolio(); }

template <class Run>
kit::JSResult ZDScriptingContext::run(Run&& body) {
    const bool outermost = !engine_->isEvaluating();
    if (outermost) objects_->bridge().runtime().noteCommand();
    if (outermost && gRunObserver) gRunObserver(true);
    // One run is one undo step, whatever it changed.
    auto portfolio = outermost ? objects_->portfolio() : nullptr;
    fnd::UndoManager* um = portfolio ? portfolio->undoManager() : nullptr;
    if (um) um->beginUndoGrouping();
    kit::JSResult result = body();
    if (um) {
        um->setActionName(fnd::localizedString("Run Script", "UndoStrings", nullptr, "Run Script"));
        um->endUndoGrouping();
    }
    if (outermost && gRunObserver) gRunObserver(false);
    return result;
}

kit::JSResult ZDScriptingContext::evaluate(const std::string& source, const std::string& name, bool wantsResult) {
    return run([&] { return engine_->evaluate(source, name, wantsResult); });
}

kit::JSResult ZDScriptingContext::evaluateFunctionBody(const std::string& source, const std::vector<std::string>& names,
                                                       const kit::JSValue::Array& arguments, const std::string& name,
                                                       bool wantsResult) {
    return run([&] { return engine_->evaluateFunctionBody(source, names, arguments, name, wantsResult); });
}

kit::JSValue ZDScriptingContext::selection(std::vector<std::shared_ptr<Graphic>> graphics,
                                           std::function<std::shared_ptr<ZDModel>()> canvas,
                                           const std::shared_ptr<ZDScriptWindow>& view) {
    return objects_->selection(std::move(graphics), std::move(canvas), view);
}

kit::JSValue ZDScriptingContext::scriptObjectForGraphic(const std::shared_ptr<Graphic>& graphic) {
    return objects_->graphic(graphic);
}
