#include "AppleScript/javascript/ZDScriptObjects.h"

#include <algorithm>
#include <cmath>

#include "AppleScript/javascript/ZDApplication.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"

namespace {

using kit::JSValue;

std::string undoName(const char* english) { return fnd::localizedString(english, "UndoStrings", nullptr, english); }

// The undo manager of a change, or an error when the document cannot change.
fnd::UndoManager* undoManagerForChange(ZDPortfolio* portfolio, fnd::UndoManager* fallback, const char* actionName,
                                       std::string& error) {
    if (portfolio && portfolio->readOnly()) {
        error = "The document is read-only.";
        return nullptr;
    }
    fnd::UndoManager* um = portfolio && portfolio->undoManager() ? portfolio->undoManager() : fallback;
    if (um) um->setActionName(undoName(actionName));
    return um;
}

std::string gone(const char* what) { return std::string("The ") + what + " no longer exists."; }

// Property-table values as scripts see them, and back.
JSValue scriptValue(const fnd::Value& v) {
    if (v.isBoolean()) return JSValue(v.boolValue());
    if (v.isInteger() || v.isReal()) return JSValue(v.realValue());
    if (v.isString()) return JSValue(v.stringValue());
    if (v.isArray()) {
        JSValue::Array a;
        for (const auto& e : v.arrayValue()) a.push_back(scriptValue(e));
        return JSValue(std::move(a));
    }
    if (v.isDictionary()) {
        JSValue::Dictionary d;
        for (const auto& [k, e] : v.dictionaryValue()) d[k] = scriptValue(e);
        return JSValue(std::move(d));
    }
    return JSValue::null();
}

fnd::Value modelValue(const JSValue& v) {
    switch (v.type()) {
    case JSValue::Type::Boolean: return fnd::Value(v.toBoolean());
    case JSValue::Type::Number: return fnd::Value(v.toNumber());
    case JSValue::Type::String: return fnd::Value(v.toString());
    case JSValue::Type::Array: {
        fnd::Array a;
        for (const auto& e : v.array()) a.push_back(modelValue(e));
        return fnd::Value(std::move(a));
    }
    case JSValue::Type::Dictionary: {
        fnd::Value d{fnd::Dictionary{}};
        for (const auto& [k, e] : v.dictionary()) d.set(k, modelValue(e));
        return d;
    }
    default: return fnd::Value();
    }
}

// The graphic's style, text and line properties by their keys (ZDPropertyTable).
const ZDGraphicPropertyDescriptor* tableProperty(const Graphic& g, const std::string& name) {
    return ZDGraphicPropertyTable::tableForGraphic(g).descriptorForKey(name);
}

class DocumentObject : public kit::JSObject {
public:
    explicit DocumentObject(ZDScriptObjects* objects) : objects_(objects) {}
    std::string className() const override { return "Document"; }
    std::vector<std::string> propertyNames() const override { return {"canvases"}; }
    std::vector<std::string> methodNames() const override { return {"addCanvas"}; }
    JSValue property(const std::string&, std::string& error) override {
        auto portfolio = objects_->portfolio();
        if (!portfolio) {
            error = gone("document");
            return {};
        }
        JSValue::Array list;
        for (const auto& m : portfolio->models()) list.push_back(objects_->canvas(m));
        return JSValue(std::move(list));
    }
    JSValue call(const std::string& method, const JSValue::Array& args, std::string& error) override {
        if (method != "addCanvas") return kit::JSObject::call(method, args, error);
        auto portfolio = objects_->portfolio();
        if (!portfolio) {
            error = gone("document");
            return {};
        }
        fnd::UndoManager* um = undoManagerForChange(portfolio.get(), nullptr, "New Canvas", error);
        if (!error.empty()) return {};
        return objects_->canvas(portfolio->addModelWithUndoManager(um));
    }

private:
    ZDScriptObjects* objects_;
};

class CanvasObject : public kit::JSObject {
public:
    CanvasObject(ZDScriptObjects* objects, std::weak_ptr<ZDModel> canvas) : objects_(objects), canvas_(std::move(canvas)) {}
    std::string className() const override { return "Canvas"; }
    std::vector<std::string> propertyNames() const override { return {"name", "index", "graphics", "document"}; }
    JSValue property(const std::string& name, std::string& error) override {
        auto canvas = canvas_.lock();
        if (!canvas) {
            error = gone("canvas");
            return {};
        }
        if (name == "name") return JSValue(canvas->sheetTitle());
        if (name == "index") return JSValue(canvas->portfolio() ? canvas->portfolio()->indexOfModel(canvas.get()) : -1L);
        if (name == "document") return objects_->document();
        JSValue::Array list;
        for (const auto& g : canvas->graphics()) list.push_back(objects_->graphic(g));
        return JSValue(std::move(list));
    }
    void setProperty(const std::string& name, const JSValue& value, std::string& error) override {
        if (name != "name") return kit::JSObject::setProperty(name, value, error);
        auto canvas = canvas_.lock();
        if (!canvas) {
            error = gone("canvas");
            return;
        }
        fnd::UndoManager* um = undoManagerForChange(canvas->portfolio(), canvas->undoManager(), "Rename Canvas", error);
        if (error.empty()) canvas->setSheetTitle(value.toString(), um);
    }

private:
    ZDScriptObjects* objects_;
    std::weak_ptr<ZDModel> canvas_;
};

class GraphicObject : public kit::JSObject {
public:
    GraphicObject(ZDScriptObjects* objects, std::weak_ptr<Graphic> graphic)
        : objects_(objects), graphic_(std::move(graphic)) {}
    std::string className() const override { return "Graphic"; }
    std::vector<std::string> propertyNames() const override {
        std::vector<std::string> names{"id", "type", "name", "text", "notes", "x", "y", "width", "height", "canvas"};
        if (auto g = graphic_.lock())
            for (const auto& d : ZDGraphicPropertyTable::tableForGraphic(*g).descriptors())
                if (std::find(names.begin(), names.end(), d.key) == names.end()) names.emplace_back(d.key);
        return names;
    }
    JSValue property(const std::string& name, std::string& error) override {
        auto g = graphic_.lock();
        if (!g) {
            error = gone("graphic");
            return {};
        }
        const draw::Rect b = g->bounds();
        if (name == "id") return JSValue(g->uniqueID());
        if (name == "type") return JSValue(g->className());
        if (name == "name") return JSValue(g->graphicName());
        if (name == "text") {
            if (g->textArea()) return JSValue(g->textArea()->string());
            return dynamic_cast<SolidGraphic*>(g.get()) ? JSValue("") : JSValue::null();
        }
        if (name == "notes") return JSValue(g->notesString());
        if (name == "x") return JSValue(b.origin.x);
        if (name == "y") return JSValue(b.origin.y);
        if (name == "width") return JSValue(b.size.width);
        if (name == "height") return JSValue(b.size.height);
        if (name != "canvas" && tableProperty(*g, name)) {
            ZDPropertyValue v = valueForKey(*g, name);
            return v.isApplicable() ? scriptValue(v.value) : JSValue::null();
        }
        if (ZDModel* m = g->model()) return objects_->canvas(m->shared_from_this());
        return JSValue::null();
    }
    void setProperty(const std::string& name, const JSValue& value, std::string& error) override {
        auto g = graphic_.lock();
        if (!g) {
            error = gone("graphic");
            return;
        }
        ZDModel* m = g->model();
        ZDPortfolio* portfolio = m ? m->portfolio() : nullptr;
        auto um = [&](const char* action) { return undoManagerForChange(portfolio, g->undoManager(), action, error); };
        if (name == "name") {
            fnd::UndoManager* u = um("Set Name");
            if (error.empty()) g->setGraphicName(value.toString(), u);
        } else if (name == "text") {
            auto* solid = dynamic_cast<SolidGraphic*>(g.get());
            if (!solid && !g->textArea()) {
                error = "This graphic has no text.";
                return;
            }
            fnd::UndoManager* u = um("Set Text");
            if (!error.empty()) return;
            if (solid) solid->setTextContents(value.toString(), u);
            else g->textArea()->setTextContents(value.toString(), u);
        } else if (name == "notes") {
            fnd::UndoManager* u = um("Set Notes");
            if (error.empty()) g->setNotesString(value.toString(), u);
        } else if (name == "x" || name == "y" || name == "width" || name == "height") {
            const double v = value.toNumber();
            if (!std::isfinite(v) || ((name == "width" || name == "height") && v < 0)) {
                error = "The graphic's " + name + " must be a number" +
                        (name == "x" || name == "y" ? std::string(".") : std::string(" of at least 0."));
                return;
            }
            draw::Rect b = g->bounds();
            if (name == "x") b.origin.x = v;
            else if (name == "y") b.origin.y = v;
            else if (name == "width") b.size.width = v;
            else b.size.height = v;
            fnd::UndoManager* u = um(name == "x" || name == "y" ? "Move" : "Resize");
            if (error.empty()) g->setBounds(b, u);
        } else if (tableProperty(*g, name)) {
            fnd::UndoManager* u = um("Change Property");
            if (!error.empty()) return;
            if (!setValueForKey(*g, modelValue(value), name, u)) error = "The graphic's " + name + " cannot take that value.";
        } else {
            kit::JSObject::setProperty(name, value, error);
        }
    }

private:
    ZDScriptObjects* objects_;
    std::weak_ptr<Graphic> graphic_;
};

class ApplicationObject : public kit::JSObject {
public:
    explicit ApplicationObject(ZDScriptObjects* objects) : objects_(objects) {}
    std::string className() const override { return "Application"; }
    std::vector<std::string> propertyNames() const override { return {"clickedGraphic"}; }
    JSValue property(const std::string&, std::string&) override {
        auto g = ZDApplication::shared().clickedGraphic();
        return g ? objects_->graphic(g) : JSValue::null();
    }

private:
    ZDScriptObjects* objects_;
};

class SelectionObject : public kit::JSObject {
public:
    SelectionObject(ZDScriptObjects* objects, std::vector<std::shared_ptr<Graphic>> graphics,
                    std::function<std::shared_ptr<ZDModel>()> canvas)
        : objects_(objects), canvas_(std::move(canvas)) {
        for (auto& g : graphics) graphics_.push_back(g);
    }
    std::string className() const override { return "Selection"; }
    std::vector<std::string> propertyNames() const override { return {"graphics", "canvas"}; }
    JSValue property(const std::string& name, std::string&) override {
        if (name == "canvas") {
            auto c = canvas_ ? canvas_() : nullptr;
            return c ? objects_->canvas(c) : JSValue::null();
        }
        JSValue::Array list;
        for (auto& w : graphics_)
            if (auto g = w.lock()) list.push_back(objects_->graphic(g));
        return JSValue(std::move(list));
    }

private:
    ZDScriptObjects* objects_;
    std::vector<std::weak_ptr<Graphic>> graphics_;
    std::function<std::shared_ptr<ZDModel>()> canvas_;
};

}  // namespace

ZDScriptObjects::ZDScriptObjects(std::weak_ptr<ZDPortfolio> portfolio) : portfolio_(std::move(portfolio)) {}
ZDScriptObjects::~ZDScriptObjects() = default;

JSValue ZDScriptObjects::document() {
    if (portfolio_.expired() && !document_) return JSValue::null();
    if (!document_) document_ = std::make_shared<DocumentObject>(this);
    return JSValue(document_);
}

JSValue ZDScriptObjects::application() {
    if (!application_) application_ = std::make_shared<ApplicationObject>(this);
    return JSValue(application_);
}

template <class Model, class Object>
JSValue ZDScriptObjects::objectFor(const std::shared_ptr<Model>& model) {
    if (!model) return JSValue::null();
    Entry& e = objects_[model.get()];
    if (!e.object || e.model.lock() != std::static_pointer_cast<void>(model)) {
        e.model = model;
        e.object = std::make_shared<Object>(this, model);
    }
    return JSValue(e.object);
}

JSValue ZDScriptObjects::canvas(const std::shared_ptr<ZDModel>& canvas) { return objectFor<ZDModel, CanvasObject>(canvas); }
JSValue ZDScriptObjects::graphic(const std::shared_ptr<Graphic>& graphic) {
    return objectFor<Graphic, GraphicObject>(graphic);
}

JSValue ZDScriptObjects::selection(std::vector<std::shared_ptr<Graphic>> graphics,
                                   std::function<std::shared_ptr<ZDModel>()> canvas) {
    return JSValue(std::make_shared<SelectionObject>(this, std::move(graphics), std::move(canvas)));
}
