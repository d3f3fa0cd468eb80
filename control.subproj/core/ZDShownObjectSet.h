#pragma once
// ZDShownObjectSet: the inspection set of a document window: the objects the
// inspectors show, in the order they were added: graphics, canvases,
// selected knobs, the text view being edited, views and controllers of the
// window (the canvas view, the canvas sidebar's controller), the document.
// Repeats are kept once (the first place wins); knobs repeat freely.

#include <any>
#include <memory>
#include <vector>

#include "DravelShapes/ZDSelection.h"
#include "ZorvInspector/ZIInspectionSet.h"

namespace kit {
class Document;
}
class Graphic;
class ZDDocumentWindow;
class ZDModel;
class ZDWindowCommands;

// The document window a set of shown objects comes from, handed on with
// them to the panes: both answer null once the window is gone (its alive
// token expired) or when none handed the objects in.
class ZDShownWindow {
public:
    ZDShownWindow() = default;
    ZDShownWindow(ZDDocumentWindow* window, ZDWindowCommands* commands, std::weak_ptr<const bool> alive)
        : window_(window), commands_(commands), alive_(std::move(alive)) {}
    ZDDocumentWindow* documentWindow() const { return alive_.expired() ? nullptr : window_; }
    ZDWindowCommands* windowCommands() const { return alive_.expired() ? nullptr : commands_; }

private:
    ZDDocumentWindow* window_ = nullptr;
    ZDWindowCommands* commands_ = nullptr;
    std::weak_ptr<const bool> alive_;
};

class ZDShownObjectSet : public ZIInspectionSet {
public:
    enum class Kind { Graphic = 0, Canvas = 1, Knob = 2, Responder = 3, Document = 4 };
    using Entry = ZIInspectionSet::Entry;

    void addGraphic(const std::shared_ptr<Graphic>& g) { addObject(int(Kind::Graphic), g.get(), g); }
    void addGraphics(const std::vector<std::shared_ptr<Graphic>>& list) {
        for (auto& g : list) addGraphic(g);
    }
    void addCanvas(ZDModel* m) { addObject(int(Kind::Canvas), m, m); }
    // Knobs repeat freely: two graphics may have a knob of the same number.
    void addKnob(const ZDKnobRef& k) { addRepeatableObject(int(Kind::Knob), k); }
    void addResponder(const void* r) { addObject(int(Kind::Responder), r, r); }
    // The document is held weakly: the panes may outlive it.
    void addDocument(kit::Document* d);

    static Kind kindOf(const Entry& e) { return Kind(e.kind); }
    const std::vector<Entry>& entries() const { return allObjects(); }
    std::vector<const void*> identities() const {
        std::vector<const void*> out;
        out.reserve(count());
        for (auto& e : entries()) out.push_back(e.identity);
        return out;
    }
    std::vector<std::shared_ptr<Graphic>> graphics() const {
        std::vector<std::shared_ptr<Graphic>> out;
        for (auto& e : entries())
            if (kindOf(e) == Kind::Graphic) out.push_back(std::any_cast<std::shared_ptr<Graphic>>(e.object));
        return out;
    }
    std::vector<ZDModel*> canvases() const {
        std::vector<ZDModel*> out;
        for (auto& e : entries())
            if (kindOf(e) == Kind::Canvas) out.push_back(std::any_cast<ZDModel*>(e.object));
        return out;
    }
    // The documents added that are still open, in the order added.
    std::vector<std::shared_ptr<kit::Document>> openDocuments() const;
    std::vector<const void*> documents() const {
        std::vector<const void*> out;
        for (auto& e : entries())
            if (kindOf(e) == Kind::Document) out.push_back(e.identity);
        return out;
    }

    // ---- the document window shown from (used by the inspector panes)
    void setShownWindow(ZDShownWindow window) { window_ = std::move(window); }
    const ZDShownWindow& shownWindow() const { return window_; }

private:
    ZDShownWindow window_;
};
