#include "DravelShapes/TextAreaLayoutsAhead.h"

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"

namespace {
// Texts a worker takes at a time from the shared list.
constexpr std::size_t kBatch = 32;
}  // namespace

TextAreaLayoutsAhead::TextAreaLayoutsAhead(const std::vector<std::shared_ptr<Graphic>>& graphics, unsigned threads,
                                           std::size_t minimumTexts) {
    for (const auto& g : graphics) collect(g);
    if (jobs_.empty() || jobs_.size() < minimumTexts || threads == 0) {
        jobs_.clear();
        finished_ = true;
        return;
    }
    const std::size_t count = std::min<std::size_t>(threads, (jobs_.size() + kBatch - 1) / kBatch);
    maps_.resize(count);
    workers_.reserve(count);
    for (std::size_t w = 0; w < count; ++w) workers_.emplace_back([this, w] { work(w); });
}

TextAreaLayoutsAhead::~TextAreaLayoutsAhead() {
    // Not finished: the graphics may be on their way out; no area is touched.
    joinWorkers();
    jobs_.clear();
    rest_.clear();
}

void TextAreaLayoutsAhead::joinWorkers() {
    for (auto& w : workers_) w.join();
    workers_.clear();
    for (auto& map : maps_) draw::FontMap::handOverToThisThread(std::move(map));
    maps_.clear();
}

void TextAreaLayoutsAhead::collect(const std::shared_ptr<Graphic>& graphic) {
    if (!graphic) return;
    if (TextArea* area = graphic->textArea()) {
        TextArea::LayoutRequest request = area->layoutRequest();
        if (request.text) jobs_.push_back({graphic, std::move(request), {}});
    }
    if (auto* group = dynamic_cast<Group*>(graphic.get()))
        for (const auto& g : group->graphics()) collect(g);
}

void TextAreaLayoutsAhead::layOutBatches(const draw::Rect* shown) {
    for (;;) {
        const std::size_t from = next_.fetch_add(kBatch, std::memory_order_relaxed);
        if (from >= jobs_.size()) break;
        const std::size_t to = std::min(jobs_.size(), from + kBatch);
        for (std::size_t i = from; i < to; ++i)
            if (!shown || draw::intersectsRect(jobs_[i].graphic->drawingBounds(), *shown))
                jobs_[i].made = TextArea::layOut(jobs_[i].request);
    }
}

void TextAreaLayoutsAhead::work(std::size_t worker) {
    auto map = std::make_unique<draw::FontMap>();
    {
        draw::FontMap::Use use(*map);
        layOutBatches();
    }
    // The thread is done with the map: joining it hands it over.
    maps_[worker] = std::move(map);
}

std::size_t TextAreaLayoutsAhead::finish() { return finishFor(nullptr); }

std::size_t TextAreaLayoutsAhead::finish(const draw::Rect& shown) { return finishFor(&shown); }

bool TextAreaLayoutsAhead::give(Job& job) {
    TextArea* area = job.graphic->textArea();
    return area && area->takeLayoutMadeFor(job.request, std::move(job.made));
}

std::size_t TextAreaLayoutsAhead::finishFor(const draw::Rect* shown) {
    if (finished_) return 0;
    finished_ = true;
    // The batches no worker has begun yet are laid out here, with this
    // thread's own map, rather than waited for (with shown, only the texts
    // about to be drawn: the others are laid out when first used).
    if (!workers_.empty()) layOutBatches(shown);
    joinWorkers();
    std::size_t taken = 0;
    for (Job& job : jobs_) {
        if (shown && !draw::intersectsRect(job.graphic->drawingBounds(), *shown)) {
            if (job.made.layout) rest_.push_back(std::move(job));
            continue;
        }
        if (give(job)) ++taken;
    }
    // Layouts not taken go here, with the maps now this thread's.
    jobs_.clear();
    return taken;
}

std::size_t TextAreaLayoutsAhead::handOverTheRest() {
    std::size_t taken = 0;
    for (Job& job : rest_)
        if (give(job)) ++taken;
    rest_.clear();
    return taken;
}
