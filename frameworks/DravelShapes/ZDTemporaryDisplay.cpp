#include "DravelShapes/ZDTemporaryDisplay.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "foundation/RunLoop.h"

namespace {

// Graphic -> the canvases showing it for now, latest last. Writers read it
// from their own threads, so it is locked.
std::mutex& displayLock() {
    static std::mutex lock;
    return lock;
}
std::map<const Graphic*, std::vector<ZDModel*>>& displays() {
    static std::map<const Graphic*, std::vector<ZDModel*>> map;
    return map;
}

// Graphic -> the display canvas set for it; the graphic is held weakly too,
// so that another graphic made at the same address reads nothing.
struct StoredDisplay {
    std::weak_ptr<const Graphic> graphic;
    std::weak_ptr<ZDModel> model;
};
std::map<const Graphic*, StoredDisplay>& storedDisplays() {
    static std::map<const Graphic*, StoredDisplay> map;
    return map;
}

// Adds the group before its members and descends through nested groups, because text can sit at
// any depth and each graphic is looked up by its own address.
void addWithMembers(const std::shared_ptr<Graphic>& g, std::vector<std::shared_ptr<Graphic>>& out) {
    if (!g) return;
    out.push_back(g);
    if (g->isGroup())
        for (const auto& member : static_cast<const Group&>(*g).graphics()) addWithMembers(member, out);
}

}  // namespace

std::vector<std::shared_ptr<Graphic>> ZDGraphicsForDisplay(const ZDModel& model, bool includeNonPrinting) {
    std::vector<std::shared_ptr<Graphic>> out;
    for (const auto& layer : model.combinedLayers()) {
        if (!layer) continue;
        // Only shared layers are filtered here; the canvas's own layers go in even when hidden or
        // not printing.
        if (layer->isLayerClone() && (!layer->isVisible() || (!layer->isPrintable() && !includeNonPrinting))) continue;
        out.insert(out.end(), layer->graphics().begin(), layer->graphics().end());
    }
    return out;
}

ZDModel* ZDDisplayModelOfGraphic(const Graphic& graphic) {
    {
        std::lock_guard<std::mutex> guard(displayLock());
        auto it = displays().find(&graphic);
        if (it != displays().end() && !it->second.empty()) return it->second.back();
    }
    std::shared_ptr<ZDModel> stored;
    {
        std::lock_guard<std::mutex> guard(displayLock());
        auto it = storedDisplays().find(&graphic);
        if (it != storedDisplays().end() && it->second.graphic.lock().get() == &graphic) stored = it->second.model.lock();
    }
    ZDModel* own = graphic.model();
    // Only while that canvas still shows the graphic's own canvas as a shared layer.
    if (stored && own && stored.get() != own)
        for (const auto& clone : stored->sharedLayers())
            if (clone && clone->graphicsModel() == own) return stored.get();
    return own;
}

void setDisplayModel(Graphic& graphic, ZDModel* model) {
    std::lock_guard<std::mutex> guard(displayLock());
    auto& stored = storedDisplays();
    // Entries of graphics or canvases that are gone go when the list has grown.
    static std::size_t sweepAt = 64;
    if (stored.size() >= sweepAt) {
        for (auto it = stored.begin(); it != stored.end();)
            it = it->second.graphic.expired() || it->second.model.expired() ? stored.erase(it) : std::next(it);
        sweepAt = std::max<std::size_t>(64, 2 * stored.size());
    }
    if (!model) {
        stored.erase(&graphic);
        return;
    }
    stored[&graphic] = {graphic.weak_from_this(), model->weak_from_this()};
}

ZDSharedLayerTemporaryDisplay::ZDSharedLayerTemporaryDisplay(ZDModel& model) : model_(&model) {
    for (const auto& layer : model.combinedLayers())
        if (layer && layer->isLayerClone())
            for (const auto& g : layer->graphics()) addWithMembers(g, graphics_);
    if (graphics_.empty()) return;
    {
        std::lock_guard<std::mutex> guard(displayLock());
        // The map holds bare addresses. graphics_ shares ownership of the graphics until the
        // destructor has removed the entries, so no key outlives its graphic.
        for (const auto& g : graphics_) displays()[g.get()].push_back(model_);
    }
    // Runs after the guard is released: the mutex is not recursive, so a lookup made on this
    // thread during relayout would otherwise lock it twice.
    relayout();
}

ZDSharedLayerTemporaryDisplay::~ZDSharedLayerTemporaryDisplay() {
    if (graphics_.empty()) return;
    {
        std::lock_guard<std::mutex> guard(displayLock());
        for (const auto& g : graphics_) {
            auto it = displays().find(g.get());
            if (it == displays().end()) continue;
            auto& stack = it->second;
            // Displays need not end in the order they began, so the canvas is searched for from
            // the top instead of popped. With stack A, B, ending A leaves B on show.
            for (auto at = stack.rbegin(); at != stack.rend(); ++at)
                if (*at == model_) {
                    // A reverse iterator's base() is one past its element, so the step with next()
                    // gives the forward iterator to the element itself.
                    stack.erase(std::next(at).base());
                    break;
                }
            if (stack.empty()) displays().erase(it);
        }
    }
    relayout();
}

void ZDSharedLayerTemporaryDisplay::relayout() const {
    // Layouts belong to the main thread; a display ended elsewhere (an
    // export's worker) has them made again there.
    auto again = [graphics = graphics_] {
        for (const auto& g : graphics)
            if (TextArea* area = g->textArea()) area->invalidateLayout();
    };
    if (fnd::RunLoop::isMainThread()) again();
    else fnd::RunLoop::main().postToMain(std::move(again));
}
