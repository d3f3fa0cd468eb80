#include "DravelShapes/TextAreaLayoutsAhead.h"

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"

namespace {
// Texts a worker takes at a time from the shared list.
constexpr std::size_t kBatch = 32;
}  // namespace

namespace {
std::size_t countWithMembers(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    std::size_t n = 0;
    for (const auto& g : graphics) {
        ++n;
        if (auto* group = dynamic_cast<Group*>(g.get())) n += countWithMembers(group->graphics());
    }
    return n;
}
}  // namespace

TextAreaLayoutsAhead::TextAreaLayoutsAhead(const std::vector<std::shared_ptr<Graphic>>& graphics, unsigned threads,
                                           std::size_t minimumTexts)
    : threads_(threads), minimumTexts_(minimumTexts) {
    const std::size_t most = threads == 0 ? 0 : countWithMembers(graphics);
    if (most == 0 || most < minimumTexts) {
        finished_ = true;
        return;
    }
    jobs_ = std::make_unique<Job[]>(most);
    maps_.resize(threads);
    try {
        for (const auto& g : graphics) collect(g);
    } catch (...) {
        publish(true);
        joinWorkers();
        throw;
    }
    publish(true);
    if (count_ < minimumTexts || count_ == 0) {
        jobs_.reset();
        count_ = 0;
        finished_ = true;
    }
}

TextAreaLayoutsAhead::~TextAreaLayoutsAhead() {
    // Not finished: the graphics may be on their way out; no area is touched.
    joinWorkers();
    jobs_.reset();
    rest_.clear();
    left_.clear();
}

void TextAreaLayoutsAhead::joinWorkers() {
    for (auto& w : workers_) w.join();
    workers_.clear();
    for (auto& map : maps_)
        if (map) draw::FontMap::handOverToThisThread(std::move(map));
    maps_.clear();
}

void TextAreaLayoutsAhead::collect(const std::shared_ptr<Graphic>& graphic) {
    if (!graphic) return;
    if (TextArea* area = graphic->textArea()) {
        TextArea::LayoutRequest request = area->layoutRequest();
        if (request.text) {
            Job& job = jobs_[count_++];
            job.graphic = graphic;
            job.canvas = graphic->model();
            job.request = std::move(request);
            if (count_ % kBatch == 0 && count_ >= minimumTexts_) publish(false);
        }
    }
    if (auto* group = dynamic_cast<Group*>(graphic.get()))
        for (const auto& g : group->graphics()) collect(g);
}

void TextAreaLayoutsAhead::publish(bool done) {
    {
        std::lock_guard lock(mutex_);
        published_ = count_;
        allPublished_ = done;
    }
    more_.notify_all();
    // A worker for each batch there is, up to threads (none for fewer
    // texts than the least worth it).
    if (count_ == 0 || count_ < minimumTexts_) return;
    while (workers_.size() < threads_ && workers_.size() * kBatch < count_) {
        const std::size_t w = workers_.size();
        workers_.emplace_back([this, w] { work(w); });
    }
}

void TextAreaLayoutsAhead::layOutBatches(const draw::Rect* shown) {
    for (;;) {
        const std::size_t from = next_.fetch_add(kBatch, std::memory_order_relaxed);
        std::size_t to;
        {
            std::unique_lock lock(mutex_);
            more_.wait(lock, [&] { return allPublished_ || published_ >= from + kBatch; });
            to = std::min(published_, from + kBatch);
        }
        if (from >= to) break;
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
    for (std::size_t i = 0; i < count_; ++i) {
        Job& job = jobs_[i];
        if (shown && !draw::intersectsRect(job.graphic->drawingBounds(), *shown)) {
            if (job.made.layout) rest_.push_back(std::move(job));
            else if (job.request.text) left_.push_back(std::move(job));
            continue;
        }
        if (give(job)) ++taken;
    }
    // Layouts not taken go here, with the maps now this thread's.
    jobs_.reset();
    count_ = 0;
    return taken;
}

std::size_t TextAreaLayoutsAhead::handOverTheRest() {
    std::size_t taken = 0;
    for (Job& job : rest_)
        if (job.graphic->model() == job.canvas && give(job)) ++taken;
    rest_.clear();
    return taken;
}

std::size_t TextAreaLayoutsAhead::layOutLeft(const std::function<bool()>& more) {
    // Passed over between two asks of more() at most.
    constexpr std::size_t kPassedOverAnAsk = 64;
    bool any = false;
    for (std::size_t passedOver = 0; leftDone_ < left_.size();) {
        Job& job = left_[leftDone_];
        // Deleted since (or its group), or changed: nothing to lay out ahead.
        TextArea* area = job.graphic->model() == job.canvas ? job.graphic->textArea() : nullptr;
        if (!area || !area->wouldAskFor(job.request)) {
            job = Job{};
            ++leftDone_;
            if (++passedOver % kPassedOverAnAsk == 0 && more && !more()) break;
            continue;
        }
        if (any && more && !more()) break;
        job.made = TextArea::layOut(job.request);
        give(job);
        job = Job{};
        ++leftDone_;
        ++leftLaidOut_;
        any = true;
    }
    const std::size_t left = left_.size() - leftDone_;
    if (left == 0) {
        left_.clear();
        leftDone_ = 0;
    }
    return left;
}
