#pragma once
// ZDShownObjectSet: the objects the inspectors show, in the order they were
// added: graphics, canvases, selected knobs, the text view being edited,
// views and controllers of the window, the document. Repeats are kept once
// (the first place wins).

#include <algorithm>
#include <any>
#include <memory>
#include <vector>

#include "DravelShapes/ZDSelection.h"

class Graphic;
class ZDModel;

class ZDShownObjectSet {
public:
    enum class Kind { Graphic, Canvas, Knob, Responder, Document };
    struct Entry {
        Kind kind;
        const void* identity;  // for repeats and tests
        std::any object;
    };

    void addGraphic(const std::shared_ptr<Graphic>& g) { add(Kind::Graphic, g.get(), g); }
    void addGraphics(const std::vector<std::shared_ptr<Graphic>>& list) {
        for (auto& g : list) addGraphic(g);
    }
    void addCanvas(ZDModel* m) { add(Kind::Canvas, m, m); }
    // Knobs repeat freely: two graphics may have a knob of the same number.
    void addKnob(const ZDKnobRef& k) { entries_.push_back({Kind::Knob, nullptr, k}); }
    void addResponder(const void* r) { add(Kind::Responder, r, r); }
    void addDocument(const void* d) { add(Kind::Document, d, d); }

    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<const void*> identities() const {
        std::vector<const void*> out;
        for (auto& e : entries_) out.push_back(e.identity);
        return out;
    }
    std::vector<std::shared_ptr<Graphic>> graphics() const {
        std::vector<std::shared_ptr<Graphic>> out;
        for (auto& e : entries_)
            if (e.kind == Kind::Graphic) out.push_back(std::any_cast<std::shared_ptr<Graphic>>(e.object));
        return out;
    }

private:
    void add(Kind kind, const void* identity, std::any object) {
        if (!identity) return;
        if (std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.identity == identity; }))
            return;
        entries_.push_back({kind, identity, std::move(object)});
    }
    std::vector<Entry> entries_;
};
