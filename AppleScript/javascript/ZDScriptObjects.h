#pragma once
// The objects a script sees, made for one scripting context:
//
//   document      canvases (list), addCanvas()
//   canvas        name (writable), index, graphics (list), document
//   graphic       id, type, name, text, notes, x, y, width, height (the
//                 writable ones: name, text, notes and the four bounds), canvas
//   app           clickedGraphic: the graphic whose action is running, or null
//   selection     graphics (list), canvas: what a plug-in action acts on
//
// Script objects hold the model objects weakly: using one whose model object
// is gone is an error in the script. Changes go through the document's undo
// manager with an action name; a read-only document refuses them. One model
// object has one script object per context, so scripts can compare them.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "kit/JavaScript.h"

class Graphic;
class ZDModel;
class ZDPortfolio;

class ZDScriptObjects {
public:
    explicit ZDScriptObjects(std::weak_ptr<ZDPortfolio> portfolio);
    ~ZDScriptObjects();
    ZDScriptObjects(const ZDScriptObjects&) = delete;
    ZDScriptObjects& operator=(const ZDScriptObjects&) = delete;

    std::shared_ptr<ZDPortfolio> portfolio() const { return portfolio_.lock(); }

    // Null when the context has no document.
    kit::JSValue document();
    kit::JSValue application();
    kit::JSValue canvas(const std::shared_ptr<ZDModel>& canvas);
    kit::JSValue graphic(const std::shared_ptr<Graphic>& graphic);
    // The selection of a plug-in action: graphics, and the canvas asked for
    // when the script reads it.
    kit::JSValue selection(std::vector<std::shared_ptr<Graphic>> graphics,
                           std::function<std::shared_ptr<ZDModel>()> canvas);

private:
    std::weak_ptr<ZDPortfolio> portfolio_;
    std::shared_ptr<kit::JSObject> document_, application_;
    // Script objects by model object; an entry whose model object went away
    // (and whose address may be reused) is replaced.
    struct Entry {
        std::weak_ptr<void> model;
        std::shared_ptr<kit::JSObject> object;
    };
    std::map<const void*, Entry> objects_;
    template <class Model, class Object>
    kit::JSValue objectFor(const std::shared_ptr<Model>& model);
};
