// The inspector update of a 10,000-graphic canvas, all selected, against
// the property layer's bare read of the same keys.
//
//   BM_InspectorUpdate    one coalesced update as the window runs it: a new
//                         inspection set (the canvas, every graphic, the
//                         document), handed to the sidebar's tab strip, whose
//                         Object tab sorts it into its selection lists and
//                         lets its eight panes (stroke, fill, shadow, image,
//                         geometry, alignment, shape, line) update; each pane
//                         reads its keys through the property layer over the
//                         list its filter chooses (test panes standing in for
//                         the object panes, reading the keys those will read)
//   BM_PropertyLayerRead  the baseline: the property layer's read of the same
//                         keys over the same lists, made once beforehand
//
// Target: BM_InspectorUpdate within 1.5x of BM_PropertyLayerRead. The run
// ends with the medians and the ratio.
//
//   inspector_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "kit/Application.h"
#include "kit/Document.h"
#include "kit/View.h"

namespace {

constexpr int Graphics = 10000;

struct PaneKeys {
    const char* name;
    unsigned filter;
    std::vector<const char*> keys;
};

const std::vector<PaneKeys>& objectPanes() {
    namespace k = ZDPropertyKey;
    static const std::vector<PaneKeys> panes{
        {"StrokeInspector", 0, {k::StrokeColor, k::StrokeWidth, k::StrokePattern}},
        {"FillInspector", 4, {k::FillColor, k::FillType, k::GradientColor}},
        {"ShadowInspector", 0, {k::DrawsShadow, k::ShadowColor}},
        {"ImagePlacementInspector", 4, {k::FillType}},
        {"PositionInspector", 1, {k::Bounds, k::Rotation}},
        {"AlignInspector", 1, {k::Bounds}},
        {"ShapeInspector", 2, {k::CornerRadius}},
        {"LineInspector", 5, {k::StrokeWidth}},
    };
    return panes;
}

// A pane reading its keys through the property layer, as the object panes do.
class ReadingPane : public ZDDisclosableInspector {
public:
    ReadingPane(const fnd::Value& d, const PaneKeys& keys) : ZDDisclosableInspector(d), keys_(keys) {
        setGraphicInspectorFilter(keys.filter);
    }
    std::string nibName() const override { return "BenchPane-6"; }
    void update() override {
        const auto& list = inspectedGraphics();
        for (const char* key : keys_.keys) benchmark::DoNotOptimize(valueForKey(list, key));
    }

private:
    const PaneKeys& keys_;
};

struct Canvas {
    std::shared_ptr<ZDPortfolio> portfolio = std::make_shared<ZDPortfolio>();
    std::shared_ptr<ZDModel> model;
    std::vector<std::shared_ptr<Graphic>> graphics;
    std::unique_ptr<ZDTabbedInspector> strip;
    // The document the graphics are inspected in.
    std::shared_ptr<kit::Document> document = std::make_shared<kit::Document>();

    Canvas() {
        model = portfolio->addModelWithUndoManager(nullptr);
        auto layer = model->layers().front();
        for (int i = 0; i < Graphics; ++i) {
            std::shared_ptr<Graphic> g;
            if (i % 10 == 9) g = LineGraphic::lineWithPoints({{double(i % 100) * 10, double(i / 100) * 10}, {0, 0}});
            else {
                auto s = std::make_shared<ShapedGraphic>();
                s->setBounds({double(i % 100) * 10, double(i / 100) * 10, 8, 8}, nullptr);
                g = s;
            }
            layer->addGraphic(g, nullptr);
            graphics.push_back(g);
        }
        ZDDisclosableInspector::registerNib("BenchPane-6", [](ZDDisclosableInspector&) {
            return std::make_unique<kit::View>(draw::Rect{0, 0, 296, 120});
        });
        fnd::Array panes;
        for (const auto& p : objectPanes()) {
            const std::string cls = std::string("Bench") + p.name;
            const PaneKeys* keys = &p;
            ZIInspector::registerInspectorClass(
                cls, [keys](const fnd::Value& d) { return std::make_shared<ReadingPane>(d, *keys); });
            panes.push_back(fnd::dict({{"class", cls}, {"identifier", std::string("com.zorvworks.ZorvDravel.") + p.name}}));
        }
        fnd::Value object = fnd::dict({{"class", "ZDContainingInspector"},
                                       {"identifier", "com.zorvworks.ZorvDravel.inspectorGroup.object"},
                                       {"subInspectors", fnd::Value(std::move(panes))}});
        std::string error;
        strip = ZDTabbedInspector::makeWithDictionary(
            fnd::dict({{"class", "ZDTabbedInspector"}, {"tabs", fnd::Array{object}}}), &error);
        strip->groups();
    }
};

// Kept to the end of the process (the kit and registries it uses go first).
Canvas& canvas() {
    static Canvas* c = new Canvas;
    return *c;
}

void BM_InspectorUpdate(benchmark::State& state) {
    Canvas& c = canvas();
    static bool flip = false;  // across runs too: a run never begins with the last run's order
    for (auto _ : state) {
        auto set = std::make_shared<ZDShownObjectSet>();
        set->addCanvas(c.model.get());
        // Alternating order: each update is a new inspection, never skipped as a repeat.
        if (flip) set->addGraphics(c.graphics);
        else
            for (auto it = c.graphics.rbegin(); it != c.graphics.rend(); ++it) set->addGraphic(*it);
        flip = !flip;
        set->addDocument(c.document.get());
        if (!c.strip->inspectSet(std::move(set))) state.SkipWithError("inspection skipped");
    }
}

void BM_PropertyLayerRead(benchmark::State& state) {
    Canvas& c = canvas();
    // The lists the panes read, made once: shapes, lines, everything.
    std::vector<std::shared_ptr<Graphic>> shapes, lines;
    for (const auto& g : c.graphics) (dynamic_cast<LineGraphic*>(g.get()) ? lines : shapes).push_back(g);
    for (auto _ : state) {
        for (const auto& p : objectPanes()) {
            const auto& list = p.filter == 5 ? lines : (p.filter == 2 || p.filter == 4) ? shapes : c.graphics;
            for (const char* key : p.keys) benchmark::DoNotOptimize(valueForKey(list, key));
        }
    }
}

BENCHMARK(BM_InspectorUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertyLayerRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();
    auto medians = bench::runBenchmarks(argc, argv, 9, [] {
        std::printf("inspector update: %d graphics selected, %zu panes in the Object tab\n", Graphics,
                    objectPanes().size());
    });
    const double update = medians["BM_InspectorUpdate"], read = medians["BM_PropertyLayerRead"];
    if (read > 0)
        std::printf("\nmedians: update %.3f ms, property layer read %.3f ms, ratio %.2f (target within 1.5)\n", update,
                    read, update / read);
    std::fflush(stdout);
    return 0;
}
