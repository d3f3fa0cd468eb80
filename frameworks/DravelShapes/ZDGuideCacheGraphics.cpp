/*
 * Builds a guide cache from graphics: a rectangle query on the model picks them, each is reduced
 * to its pointer, frame and rotation, and the entries are moved into the cache's constructor.
 */
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDModel.h"

// Kept apart from the cache itself so the cache links without the graphics.
std::unique_ptr<ZDGuideCache> ZDGuideCache::withApplicableGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                                   ZDModel* model, bool smartGuidesEnabled) {
    std::vector<ZDGuideCacheEntry> entries;
    entries.reserve(graphics.size());
    // Null graphics are skipped. An entry is given the bare pointer, so it takes no share in
    // owning the graphic.
    for (const auto& g : graphics)
        if (g) entries.push_back({g.get(), g->frame(), g->rotation()});
    return std::make_unique<ZDGuideCache>(std::move(entries), smartGuidesEnabled, model);
}

std::vector<std::shared_ptr<Graphic>> ZDGuideCache::graphicsNearRect(const ZDModel& model, const draw::Rect& rect) {
    return model.visibleGraphicsInRect(rect, true);
}

std::unique_ptr<ZDGuideCache> ZDGuideCache::withGraphicsNearRect(ZDModel* model, const draw::Rect& rect, bool smartGuidesEnabled) {
    // Without a model there is nothing to query, so the caller gets a cache without entries
    // instead of null.
    if (!model) return std::make_unique<ZDGuideCache>(std::vector<ZDGuideCacheEntry>{}, smartGuidesEnabled, nullptr);
    return withApplicableGraphics(graphicsNearRect(*model, rect), model, smartGuidesEnabled);
}
