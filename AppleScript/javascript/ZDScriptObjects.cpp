#include "AppleScript/javascript/ZDScriptObjects.h"

#include "AppleScript/ZDScriptBridge.h"
#include "AppleScript/javascript/ZDApplication.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"

namespace {

using kit::JSValue;

// What a plug-in action acts on: its graphics and their canvas.
class ZDActionSelection : public kit::JSObject {
public:
    ZDActionSelection(ZDScriptObjects* objects, std::vector<std::shared_ptr<Graphic>> graphics,
                      std::function<std::shared_ptr<ZDModel>()> canvas)
        : objects_(objects), canvas_(std::move(canvas)) {
        for (auto& g : graphics) graphics_.push_back(g);
    }
    std::string className() const override { return "Selection"; }
    std::vector<std::string> propertyNames() const override { return {"graphics", "canvas", "document", "view"}; }
    JSValue property(const std::string& name, std::string&) override {
        if (name == "canvas") {
            auto c = canvas_ ? canvas_() : nullptr;
            return c ? objects_->canvas(c) : JSValue::null();
        }
        if (name == "document" || name == "view") {
            // The document that owns the canvas, and the canvas view of its first window showing it.
            auto c = canvas_ ? canvas_() : nullptr;
            auto p = objects_->portfolio();
            if (!c || !p || c->portfolio() != p.get()) return JSValue::null();
            if (name == "document") return objects_->document();
            for (const auto& w : ZDScriptBridge::windowsOf(*p))
                if (w && w->canvas() == c && w->hasCanvasView()) return objects_->graphicView(w);
            return JSValue::null();
        }
        JSValue::Array list;
        for (auto& w : graphics_)
            if (auto g = w.lock(); g && g->model()) list.push_back(objects_->graphic(g));
        return JSValue(std::move(list));
    }

private:
    ZDScriptObjects* objects_;
    std::vector<std::weak_ptr<Graphic>> graphics_;
    std::function<std::shared_ptr<ZDModel>()> canvas_;
};

}  // namespace

ZDScriptObjects::ZDScriptObjects(std::weak_ptr<ZDPortfolio> portfolio)
    : bridge_(std::make_unique<ZDScriptBridge>(std::move(portfolio))) {
    bridge_->clickedGraphic = [] { return ZDApplication::shared().clickedGraphic(); };
}

ZDScriptObjects::~ZDScriptObjects() = default;

std::shared_ptr<ZDPortfolio> ZDScriptObjects::portfolio() const { return bridge_->portfolio(); }

JSValue ZDScriptObjects::document() {
    auto p = portfolio();
    return p ? bridge_->document(p) : JSValue::null();
}

JSValue ZDScriptObjects::application() { return bridge_->application(); }
JSValue ZDScriptObjects::canvas(const std::shared_ptr<ZDModel>& canvas) { return bridge_->canvas(canvas); }
JSValue ZDScriptObjects::graphic(const std::shared_ptr<Graphic>& graphic) { return bridge_->graphic(graphic); }
JSValue ZDScriptObjects::window(const std::shared_ptr<ZDScriptWindow>& window) { return bridge_->window(window); }
JSValue ZDScriptObjects::graphicView(const std::shared_ptr<ZDScriptWindow>& window) { return bridge_->graphicView(window); }

JSValue ZDScriptObjects::selection(std::vector<std::shared_ptr<Graphic>> graphics,
                                   std::function<std::shared_ptr<ZDModel>()> canvas) {
    return JSValue(std::make_shared<ZDActionSelection>(this, std::move(graphics), std::move(canvas)));
}
