/*
 * Gives a portfolio's script objects a JavaScript engine and sends both ways of evaluating source
 * through one wrapper, run(). The wrapper tells the run observer, opens an undo group, runs the
 * script, then closes the two in reverse order. A script started while the same engine is already
 * running skips all this, so its changes join the outer group. The observer is shared by every
 * context; the engine and script objects are each context's own.
 */
#include "AppleScript/javascript/ZDScriptingContext.h"

#include "AppleScript/ZDScriptBridge.h"
#include "AppleScript/javascript/ZDScriptObjects.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"

namespace {
ZDScriptingContext::RunObserver gRunObserver;
}

// Replaces the observer for every context; an empty function turns the calls off. Replaced in
// mid-run, the new observer gets the false of a run whose true went to the old one.
void ZDScriptingContext::setRunObserver(RunObserver observer) { gRunObserver = std::move(observer); }

namespace {

// The application's checker: the runtime's check, each class's own test.
class CompatibleObjectsChecker final : public zjs::CompatibleObjectsChecker {
public:
    CompatibleObjectsChecker() = default;
};

}  // namespace

zjs::Configuration RuntimeConfiguration() {
    using Kind = zjs::Configuration::Kind;
    zjs::Configuration configuration({ZDScriptBridge::module()},
                                     [] { return std::make_shared<CompatibleObjectsChecker>(); });
    configuration.add(zjs::ApplicationClass, Kind::DirectObject);
    configuration.add(zjs::DocumentProxyClass, Kind::Proxy);
    configuration.add("Document", Kind::Proxy, "DravelDocument");
    configuration.add(zjs::ToolbarItemProxyClass, Kind::Proxy);
    configuration.add(zjs::MenuItemProxyClass, Kind::Proxy);
    configuration.add("Window", Kind::Proxy);
    configuration.add("GraphicView", Kind::Proxy);
    return configuration;
}

std::shared_ptr<ZDScriptingContext> ZDScriptingContext::makeContext(const std::shared_ptr<ZDPortfolio>& portfolio) {
    return std::shared_ptr<ZDScriptingContext>(new ZDScriptingContext(RuntimeConfiguration(), portfolio));
}

// hasDocument_ is fixed here: it stays true once the portfolio is gone, when portfolio() gives
// none.
ZDScriptingContext::ZDScriptingContext(const zjs::Configuration& configuration,
                                       const std::shared_ptr<ZDPortfolio>& portfolio)
    : objects_(std::make_unique<ZDScriptObjects>(portfolio, configuration)),
      engine_(std::make_unique<kit::JSEngine>()),
      hasDocument_(portfolio != nullptr) {
    if (hasDocument_) engine_->setGlobal("document", objects_->document());
    engine_->setGlobal("app", objects_->application());
}

// The engine goes before the script objects its globals refer to. Reverse member order does the
// same; the explicit reset keeps it so if the members are rearranged.
ZDScriptingContext::~ZDScriptingContext() { engine_.reset(); }

std::shared_ptr<ZDPortfolio> ZDScriptingContext::portfolio() const { return objects_->portfolio(); }

ZDScriptBridge& ZDScriptingContext::bridge() { return objects_->bridge(); }

template <class Run>
kit::JSResult ZDScriptingContext::run(Run&& body) {
    // Asked before body() starts the engine. The answer is per engine: a script that runs one in
    // another context makes the observer hear true, true, false, false.
    const bool outermost = !engine_->isEvaluating();
    if (outermost) objects_->bridge().runtime().noteCommand();
    if (outermost && gRunObserver) gRunObserver(true);
    // One run is one undo step, whatever it changed.
    auto portfolio = outermost ? objects_->portfolio() : nullptr;
    fnd::UndoManager* um = portfolio ? portfolio->undoManager() : nullptr;
    if (um) um->beginUndoGrouping();
    // A failed script also comes back as a result, so the group is still closed; nothing here
    // rolls back what the script changed before failing.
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
