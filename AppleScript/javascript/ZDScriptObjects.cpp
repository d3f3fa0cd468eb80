/*
 * Hands out the script objects of one scripting context by passing each request to a bridge it
 * owns. The constructor ties the bridge's clicked graphic and export settings to the shared
 * ZDApplication, so these two are common to all contexts, while the portfolio is the context's
 * own.
 */
#include "AppleScript/javascript/ZDScriptObjects.h"

#include "AppleScript/ZDScriptBridge.h"
#include "AppleScript/javascript/ZDApplication.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"

using kit::JSValue;

ZDScriptObjects::ZDScriptObjects(std::weak_ptr<ZDPortfolio> portfolio, const zjs::Configuration& configuration)
    : bridge_(std::make_unique<ZDScriptBridge>(std::move(portfolio), configuration)) {
    // The hooks capture nothing and ask for the shared application at each call, so they read its
    // present state and do not depend on this object's lifetime.
    bridge_->clickedGraphic = [] { return ZDApplication::shared().clickedGraphic(); };
    bridge_->setClickedGraphic = [](const std::shared_ptr<Graphic>& g) { ZDApplication::shared().setClickedGraphic(g); };
    bridge_->storedExportSettings = [] { return ZDApplication::shared().scriptExportSettings(); };
    bridge_->setStoredExportSettings = [](std::shared_ptr<ZDExportSettings> settings) {
        ZDApplication::shared().setScriptExportSettings(std::move(settings));
    };
}

// Defined here because the header only declares ZDScriptBridge, and the unique_ptr needs the full
// type to delete it.
ZDScriptObjects::~ZDScriptObjects() = default;

std::shared_ptr<ZDPortfolio> ZDScriptObjects::portfolio() const { return bridge_->portfolio(); }

JSValue ZDScriptObjects::document() {
    // The strong pointer keeps the portfolio alive until the bridge has made the object.
    auto p = portfolio();
    return p ? bridge_->document(p) : JSValue::null();
}

JSValue ZDScriptObjects::application() { return bridge_->application(); }
JSValue ZDScriptObjects::canvas(const std::shared_ptr<ZDModel>& canvas) { return bridge_->canvas(canvas); }
JSValue ZDScriptObjects::graphic(const std::shared_ptr<Graphic>& graphic) { return bridge_->graphic(graphic); }
JSValue ZDScriptObjects::window(const std::shared_ptr<ZDScriptWindow>& window) { return bridge_->window(window); }
JSValue ZDScriptObjects::graphicView(const std::shared_ptr<ZDScriptWindow>& window) { return bridge_->graphicView(window); }

JSValue ZDScriptObjects::selection(std::vector<std::shared_ptr<Graphic>> graphics,
                                   std::function<std::shared_ptr<ZDModel>()> canvas,
                                   const std::shared_ptr<ZDScriptWindow>& view) {
    ZDScriptSelection selection;
    selection.graphics.assign(graphics.begin(), graphics.end());
    // Passed on uncalled, so making the selection looks up no canvas.
    selection.canvas = std::move(canvas);
    selection.view = view;
    return bridge_->selection(std::move(selection));
}
