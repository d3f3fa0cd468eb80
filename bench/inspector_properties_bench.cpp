// The Properties tab's update over 10,000 selected graphics, each with a web
// link, notes and five data keys (three of them shared by all), against the
// same comparisons made on the model's values directly.
//
//   BM_PropertiesTabUpdate  the action, notes and data, and connections
//                           panes of the Properties tab updating for a new
//                           inspection of every graphic, as the inspector
//                           group hands it over: the group sorts it into its
//                           lists and each pane reads the list its filter
//                           chooses (the window's inspection sets are made
//                           beforehand)
//   BM_BareCompare          the baseline: the same comparisons over the same
//                           graphics: each link compared with the first
//                           one's, each graphic's notes with the first one's,
//                           and the data keys merged into the shared and
//                           the other keys, with the values compared
//
// Target: BM_PropertiesTabUpdate within 1.5x of BM_BareCompare. The run ends
// with the medians and the ratio.
//
//   inspector_properties_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "kit/Application.h"

namespace {

constexpr int Graphics = 10000;

struct Canvas {
    std::shared_ptr<ZDPortfolio> portfolio = std::make_shared<ZDPortfolio>();
    std::shared_ptr<ZDModel> model;
    std::vector<std::shared_ptr<Graphic>> graphics;
    std::unique_ptr<ZDContainingInspector> group;

    Canvas() {
        model = portfolio->addModelWithUndoManager(nullptr);
        auto layer = model->layers().front();
        for (int i = 0; i < Graphics; ++i) {
            auto s = std::make_shared<ShapedGraphic>();
            s->setBounds({double(i % 100) * 10, double(i / 100) * 10, 8, 8}, nullptr);
            // Each graphic its own link object, equal to the others.
            s->setLink(Link::linkWithURLString("https://zorvworks.example/start"), nullptr);
            s->setNotesString("Checked by the review", nullptr);
            fnd::Dictionary data{{"owner", fnd::Value(std::string("ops"))},
                                 {"status", fnd::Value(std::string("open"))},
                                 {"team", fnd::Value(std::string(i % 2 ? "a" : "b"))},
                                 {"id" + std::to_string(i), fnd::Value(std::to_string(i))},
                                 {"note" + std::to_string(i % 7), fnd::Value(std::string("x"))}};
            s->setUserData(fnd::Value(data), nullptr);
            layer->addGraphic(s, nullptr);
            graphics.push_back(s);
        }
        registerPropertyInspectorPanes();
        fnd::Array panes;
        for (const char* cls : {"ZDIAction", "ZDINotes", "ZDIMagnets"})
            panes.push_back(fnd::dict({{"class", cls}, {"identifier", std::string("com.zorvworks.ZorvDravel.") + cls}}));
        group = ZDContainingInspector::fromDictionary(
            fnd::dict({{"class", "ZDContainingInspector"},
                       {"identifier", "com.zorvworks.ZorvDravel.inspectorGroup.properties"},
                       {"subInspectors", fnd::Value(std::move(panes))}}));
    }
};

Canvas& canvas() {
    static Canvas* c = new Canvas;
    return *c;
}

void BM_PropertiesTabUpdate(benchmark::State& state) {
    Canvas& c = canvas();
    // The window's two inspections, made once: alternating them makes each
    // update a new inspection.
    ZDShownObjectSet forward, backward;
    forward.addCanvas(c.model.get());
    backward.addCanvas(c.model.get());
    forward.addGraphics(c.graphics);
    for (auto it = c.graphics.rbegin(); it != c.graphics.rend(); ++it) backward.addGraphic(*it);
    static bool flip = false;
    for (auto _ : state) {
        c.group->inspectObjects(flip ? forward : backward);
        flip = !flip;
    }
}

void BM_BareCompare(benchmark::State& state) {
    Canvas& c = canvas();
    const std::string mixed = "mixed";
    for (auto _ : state) {
        // Link equality.
        const Link* first = c.graphics.front()->link().get();
        bool linksDiffer = false;
        for (const auto& g : c.graphics)
            if (g->link().get() != first && !g->link()->isEqualToLink(*first)) linksDiffer = true;
        benchmark::DoNotOptimize(linksDiffer);
        // Notes equality.
        const draw::AttributedString& notes = *c.graphics.front()->notes();
        bool notesDiffer = false;
        for (const auto& g : c.graphics)
            if (!(*g->notes() == notes)) notesDiffer = true;
        benchmark::DoNotOptimize(notesDiffer);
        // The key merge.
        fnd::Dictionary common = c.graphics.front()->userData().dictionaryValue(), other;
        for (std::size_t i = 1; i < c.graphics.size(); ++i) {
            const fnd::Dictionary& d = c.graphics[i]->userData().dictionaryValue();
            for (auto it = common.begin(); it != common.end();) {
                if (d.count(it->first)) {
                    ++it;
                    continue;
                }
                other.emplace(it->first, it->second);
                it = common.erase(it);
            }
            for (const auto& [k, v] : d) {
                if (auto at = common.find(k); at != common.end()) {
                    if (at->second != v) at->second = fnd::Value(mixed);
                } else if (auto o = other.find(k); o == other.end()) {
                    other.emplace(k, v);
                } else if (o->second != v) {
                    o->second = fnd::Value(mixed);
                }
            }
        }
        benchmark::DoNotOptimize(common);
        benchmark::DoNotOptimize(other);
    }
}

BENCHMARK(BM_PropertiesTabUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCompare)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();
    auto medians = bench::runBenchmarks(argc, argv, 9, [] {
        std::printf("Properties tab: %d graphics selected, each with a link, notes and five data keys\n", Graphics);
    });
    const double update = medians["BM_PropertiesTabUpdate"], bare = medians["BM_BareCompare"];
    if (bare > 0)
        std::printf("\nmedians: update %.3f ms, bare compare %.3f ms, ratio %.2f (target within 1.5)\n", update, bare,
                    update / bare);
    std::fflush(stdout);
    return 0;
}
