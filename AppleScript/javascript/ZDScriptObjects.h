#pragma once
// The objects a script sees, made for one scripting context: the
// application (`app`), the document and everything reachable from it are
// the scripting bridge's (ZDScriptBridge, declared from the scripting
// dictionary; see docs/scripting.md), a plug-in action's `selection`
// among them.
//
// Script objects hold the model objects weakly: using one whose model object
// is gone is an error in the script. One model object has one script object
// per context, so scripts can compare them.

#include <functional>
#include <memory>
#include <vector>

#include "kit/JavaScript.h"

class Graphic;
class ZDModel;
class ZDPortfolio;
class ZDScriptBridge;
class ZDScriptWindow;
namespace zjs {
class Configuration;
}

class ZDScriptObjects {
public:
    // The runtime is made from the configuration.
    ZDScriptObjects(std::weak_ptr<ZDPortfolio> portfolio, const zjs::Configuration& configuration);
    ~ZDScriptObjects();
    ZDScriptObjects(const ZDScriptObjects&) = delete;
    ZDScriptObjects& operator=(const ZDScriptObjects&) = delete;

    std::shared_ptr<ZDPortfolio> portfolio() const;
    ZDScriptBridge& bridge() { return *bridge_; }

    // Null when the context has no document.
    kit::JSValue document();
    kit::JSValue application();
    kit::JSValue canvas(const std::shared_ptr<ZDModel>& canvas);
    kit::JSValue graphic(const std::shared_ptr<Graphic>& graphic);
    kit::JSValue window(const std::shared_ptr<ZDScriptWindow>& window);
    kit::JSValue graphicView(const std::shared_ptr<ZDScriptWindow>& window);
    // The selection of a plug-in action (a new object each time): graphics,
    // the canvas asked for when the script reads it, the document that owns
    // that canvas, and the canvas view when the objects acted on include it.
    kit::JSValue selection(std::vector<std::shared_ptr<Graphic>> graphics,
                           std::function<std::shared_ptr<ZDModel>()> canvas,
                           const std::shared_ptr<ZDScriptWindow>& view = nullptr);

private:
    std::unique_ptr<ZDScriptBridge> bridge_;
};
