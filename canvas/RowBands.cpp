#include "canvas/RowBands.h"

#include <algorithm>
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

void inRowBands(const std::vector<RowBand>& bands, const std::function<void(const RowBand&)>& work,
                const std::function<void()>& meanwhile) {
    if (bands.size() <= 1) {
        if (meanwhile) meanwhile();
        if (!bands.empty()) work(bands.front());
        return;
    }
    struct Joined {
        std::vector<std::thread> threads;
        ~Joined() {
            for (std::thread& t : threads) t.join();
        }
    } others;
    // With nothing else to do here, this thread takes the first band.
    const std::size_t here = meanwhile ? 0 : 1;
    others.threads.reserve(bands.size() - here);
    for (std::size_t i = here; i < bands.size(); ++i) others.threads.emplace_back(work, std::cref(bands[i]));
    if (meanwhile) meanwhile();
    else work(bands.front());
}

}  // namespace canvasdraw
