#include "canvas/RowBands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace canvasdraw {

std::vector<RowBand> rowBandsFor(int top, int bottom, std::size_t items, std::size_t fewItems) {
    std::vector<RowBand> bands;
    if (items == 0 || bottom <= top) return bands;
    const int count = items < fewItems || bottom - top < 64
                          ? 1
                          : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    const int step = (bottom - top + count - 1) / count;
    for (int i = 0; i < count; ++i) {
        const int y0 = top + i * step, y1 = std::min(bottom, y0 + step);
        if (y0 < y1) bands.push_back({y0, y1});
    }
    return bands;
}

namespace {

// One call's bands: each is taken once, by a kept thread or by the caller.
struct Batch {
    const std::vector<RowBand>* bands = nullptr;
    const std::function<void(const RowBand&)>* work = nullptr;
    std::atomic<std::size_t> next{0};
    std::size_t done = 0;    // bands run, under the pool's lock
    std::size_t running = 0; // kept threads within runSome, under the pool's lock
    std::condition_variable finished;

    // Runs bands until none is left; returns how many this thread ran.
    std::size_t runSome() {
        std::size_t ran = 0;
        for (std::size_t i; (i = next.fetch_add(1)) < bands->size(); ++ran) (*work)((*bands)[i]);
        return ran;
    }
};

// Threads kept for the bands of every pass: a pass no longer starts and
// ends a thread for each band. They wait for work while the process runs
// (never ended, so no exit handler waits for them). The caller takes the
// bands no kept thread has begun, so a call made while the threads are busy
// (or before they start) never waits for a thread to come free.
class Pool {
public:
    static Pool& shared() {
        static Pool* pool = new Pool;
        return *pool;
    }

    void run(Batch& batch) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            grow(batch.bands->size());
            queue_.push_back(&batch);
        }
        wake_.notify_all();
    }

    // The caller, once it has run what it can: until every band is done.
    void finish(Batch& batch, std::size_t ranHere) {
        std::unique_lock<std::mutex> lock(mutex_);
        batch.done += ranHere;
        // Not left for a kept thread to find once it returns.
        queue_.erase(std::remove(queue_.begin(), queue_.end(), &batch), queue_.end());
        batch.finished.wait(lock, [&] { return batch.done == batch.bands->size() && batch.running == 0; });
    }

private:
    void grow(std::size_t wanted) {
        // As many threads as the widest call has bands, at most four.
        wanted = std::min<std::size_t>(wanted, 4);
        while (threads_ < wanted) {
            ++threads_;
            std::thread([this] { serve(); }).detach();
        }
    }

    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !queue_.empty(); });
            Batch* batch = queue_.front();
            // Taken off once every band of it is begun.
            if (batch->next.load() >= batch->bands->size()) {
                queue_.erase(queue_.begin());
                continue;
            }
            ++batch->running;
            lock.unlock();
            const std::size_t ran = batch->runSome();
            lock.lock();
            --batch->running;
            batch->done += ran;
            if (batch->done == batch->bands->size() && batch->running == 0) batch->finished.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Batch*> queue_;
    std::size_t threads_ = 0;
};

}  // namespace

void inRowBands(const std::vector<RowBand>& bands, const std::function<void(const RowBand&)>& work,
                const std::function<void()>& meanwhile) {
    if (bands.size() <= 1) {
        if (meanwhile) meanwhile();
        if (!bands.empty()) work(bands.front());
        return;
    }
    Batch batch;
    batch.bands = &bands;
    batch.work = &work;
    Pool& pool = Pool::shared();
    pool.run(batch);
    // With nothing else to do here, this thread takes bands at once.
    std::size_t ran = 0;
    if (meanwhile) meanwhile();
    ran += batch.runSome();
    pool.finish(batch, ran);
}

}  // namespace canvasdraw
