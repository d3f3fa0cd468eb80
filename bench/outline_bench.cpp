// The kit outline view against a bare QTreeView, side by side in one run.
//
// Items: 10,000 rows of one line of text ("Item 1" ...), one column.
//
//   KitOutlinePage  a kit window of 400 x 600 points holding a scroll view
//                   whose document is a kit::OutlineView over the items.
//                   Each iteration scrolls the clip view down by one page
//                   (back to the top after the last) and runs the window's
//                   display pass: the rows that came into sight get their
//                   (reused) cell views and are drawn into the window's
//                   backing image.
//   BareQtTreeView  a QTreeView over a QStandardItemModel of the same items,
//                   400 x 600 pixels, scrolled per pixel: each iteration
//                   moves its scroll bar down a page and renders the view
//                   into a QImage of the same size with QWidget::render.
//
// Both run under Qt's offscreen platform (set here unless QT_QPA_PLATFORM is
// given) with the same row height (the tree view's), their repetitions
// interleaved at random. The run ends with the two medians and their ratio.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "foundation/Value.h"
#include "kit/Application.h"
#include "kit/OutlineView.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"
#include "draw/Image.h"
#include "kit/bench/BareQtTreeView.h"

namespace {

constexpr int Width = 400;
constexpr int Height = 600;
constexpr int RowCount = 10000;

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 1; i <= RowCount; ++i) out.push_back("Item " + std::to_string(i));
    return out;
}

// The items: the addresses of the names.
class Items : public kit::OutlineViewDataSource {
public:
    std::vector<std::string> rows = names();
    long numberOfChildrenOfItem(kit::OutlineView&, kit::OutlineItem item) override {
        return item ? 0 : static_cast<long>(rows.size());
    }
    kit::OutlineItem childOfItem(kit::OutlineView&, long index, kit::OutlineItem) override {
        return &rows[static_cast<std::size_t>(index)];
    }
    fnd::Value objectValueForTableColumn(kit::OutlineView&, const kit::TableColumn*, kit::OutlineItem item) override {
        return fnd::Value(*static_cast<const std::string*>(item));
    }
};

struct KitSide {
    Items items;
    std::unique_ptr<kit::Window> window;
    kit::ScrollView* scroll = nullptr;
    kit::OutlineView* outline = nullptr;
    double y = 0;
    long pages = 0;
    explicit KitSide(double rowHeight) {
        window = std::make_unique<kit::Window>(draw::Rect(0, 0, Width, Height));
        scroll = window->contentView()->addSubview(std::make_unique<kit::ScrollView>(draw::Rect(0, 0, Width, Height)));
        auto o = std::make_unique<kit::OutlineView>(draw::Rect(0, 0, Width, Height));
        outline = o.get();
        scroll->setDocumentView(std::move(o));
        outline->addTableColumn({"name", "Name", Width, false});
        outline->setRowHeight(rowHeight);
        outline->setDataSource(&items);
        outline->reloadData();
        window->display();
    }
    ~KitSide() { outline->setDataSource(nullptr); }
    void page() {
        y += Height;
        if (y > outline->frame().size.height - Height) y = 0;
        scroll->contentView()->scrollToPoint(draw::Point(0, y));
        window->displayIfNeeded();
        ++pages;
    }
};

std::unique_ptr<KitSide> kitInstance;
std::unique_ptr<kit::benchmarking::BareQtTreeView> bareInstance;

kit::benchmarking::BareQtTreeView& bareSide() {
    if (!bareInstance) bareInstance = std::make_unique<kit::benchmarking::BareQtTreeView>(Width, Height, names());
    return *bareInstance;
}
KitSide& kitSide() {
    if (!kitInstance) kitInstance = std::make_unique<KitSide>(bareSide().rowHeight());
    return *kitInstance;
}

void BM_KitOutlinePage(benchmark::State& state) {
    KitSide& k = kitSide();
    for (auto _ : state) k.page();
    benchmark::DoNotOptimize(k.pages);
}

void BM_BareQtTreeView(benchmark::State& state) {
    auto& b = bareSide();
    for (auto _ : state) b.scrollPageAndRender();
    benchmark::DoNotOptimize(b.firstVisibleRow());
}

BENCHMARK(BM_KitOutlinePage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareQtTreeView)->Unit(benchmark::kMillisecond)->UseRealTime();

// The share of pixels that are not white: both sides must have drawn text.
double inkedShare(const std::function<std::uint32_t(int, int)>& pixel, int w, int h) {
    long inked = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((pixel(x, y) & 0xffffff) != 0xffffff) ++inked;
    return double(inked) / (double(w) * h);
}

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();  // makes Qt's application object too
    KitSide& k = kitSide();
    k.page();
    std::printf("row height %d px; kit rows laid out %ld, cell views made %ld\n", bareSide().rowHeight(),
                k.outline->numberOfRowsLaidOut(), k.outline->numberOfViewsMade());
    bareSide().scrollPageAndRender();
    // Both sides must draw a page of rows of the size named: a blank or
    // smaller side measures less work, and the run fails before any timing.
    auto snap = k.window->snapshot();
    if (!snap || snap->bitmap().width != Width || snap->bitmap().height != Height) {
        std::printf("the kit window is %d x %d pixels, not %d x %d: THE RUN FAILS\n", snap ? snap->bitmap().width : 0,
                    snap ? snap->bitmap().height : 0, Width, Height);
        kitInstance.reset();
        bareInstance.reset();
        return 1;
    }
    draw::BitmapView px = snap->bitmap();
    const double kitInk = inkedShare([&](int x, int y) { return px.premultipliedAt(x, y); }, px.width, px.height);
    const double bareInk = inkedShare([&](int x, int y) { return bareSide().row(y)[x]; }, Width, Height);
    constexpr double MinimumInk = 0.01;  // a page of "Item N" rows inks about 4 %
    std::printf("inked pixels: kit %.2f %%, bare Qt %.2f %%%s\n", 100 * kitInk, 100 * bareInk,
                kitInk < MinimumInk || bareInk < MinimumInk ? ": A SIDE DREW NO ROWS, THE RUN FAILS" : "");
    if (kitInk < MinimumInk || bareInk < MinimumInk) {
        kitInstance.reset();
        bareInstance.reset();
        return 1;
    }

    // The two sides' repetitions are interleaved (unless the command line
    // says otherwise), so the load of a shared machine falls on both alike.
    std::vector<char*> args = bench::argumentsWithInterleaving(argc, argv);
    auto medians = bench::runBenchmarks(static_cast<int>(args.size()), args.data(), 9);
    auto kitMedian = medians.find("BM_KitOutlinePage");
    auto bareMedian = medians.find("BM_BareQtTreeView");
    if (kitMedian != medians.end() && bareMedian != medians.end() && bareMedian->second > 0)
        std::printf("\nmedian kit outline page %.3f ms, bare QTreeView page %.3f ms, ratio %.3f\n", kitMedian->second,
                    bareMedian->second, kitMedian->second / bareMedian->second);
    std::printf("kit cell views made after the run: %ld\n", k.outline->numberOfViewsMade());
    std::fflush(stdout);
    kitInstance.reset();
    bareInstance.reset();
    return 0;
}
