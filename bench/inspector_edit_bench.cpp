// An edit in the Object tab of a 10,000-graphic canvas, all selected
// (9,000 shapes, 1,000 lines), against the property layer doing the same.
//
//   BM_FillColorEdit     a colour chosen in the fill pane: the write-back
//                        over the pane's editable graphics (the shapes) and
//                        its one named undo step
//   BM_PropertyLayerSet  the baseline: the property layer's set of the fill
//                        colour key over the same graphics, one named group
//   BM_ObjectTabUpdate   the update after it: every pane of the Object tab
//                        shows the selection (a change counted before each,
//                        so that no pane answers from a read kept before)
//   BM_ObjectTabUpdateUnchanged  the same update with nothing changed since
//                        the last (the panes' reads of large selections kept)
//   BM_PropertyLayerRead the baseline: the property layer's reads of the keys
//                        those panes show, over the same lists
//   BM_StyleChitClassification  the style widget's chits for the generated
//                        drawing read back from its file: /0 Select All
//                        (6,750 shapes alike but for their shapes, then
//                        lines and groups), /1 its 6,750 shapes alone; the
//                        snapshots the main thread takes and the worker's
//                        comparisons, in one thread
//
// Targets: BM_FillColorEdit within 1.3x of BM_PropertyLayerSet;
// BM_ObjectTabUpdate within 1.5x of BM_PropertyLayerRead. The undo stack is
// cleared between edits, outside the timing; the colour alternates, so every
// edit changes every shape. The run ends with the medians and the ratios.
//
//   inspector_edit_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchDocuments.h"
#include "BenchSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "foundation/UndoManager.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/ZDStyleChitClassifier.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/object/ZDIFill.h"
#include "kit/Application.h"

namespace {

constexpr int Graphics = 10000;
namespace k = ZDPropertyKey;

// The Object tab's panes, with the list each reads and the keys it shows.
struct PaneKeys {
    const char* className;
    const char* identifier;
    bool shapesOnly;
    std::vector<const char*> keys;
};
const std::vector<PaneKeys>& objectPanes() {
    static const std::vector<PaneKeys> panes{
        {"ZDIStroke", "StrokeInspector", false, {k::StrokeType, k::StrokeColor, k::StrokeWidth, k::StrokePattern, k::StrokeGapColor}},
        {"ZDIFill", "FillInspector", true, {k::FillType, k::DrawsFill, k::FillColor, k::GradientColor, k::GradientAngle, k::BlendMode, k::FilterMode, k::BlurRadius}},
        {"ZDIShadow", "ShadowInspector", false, {k::ShadowType, k::DrawsShadow, k::ShadowColor, k::ShadowOffset, k::ShadowRadius}},
        // The geometry, alignment, corner, shape, line and image placement
        // panes join this list (and their keys the baseline) as they land.
    };
    return panes;
}

struct Canvas {
    fnd::UndoManager undo;
    std::shared_ptr<ZDPortfolio> portfolio = std::make_shared<ZDPortfolio>();
    std::shared_ptr<ZDModel> model;
    std::vector<std::shared_ptr<Graphic>> graphics, shapes;
    std::unique_ptr<ZDContainingInspector> group;
    ZDIFill* fill = nullptr;

    Canvas() {
        undo.setGroupsByEvent(false);
        portfolio->setUndoManager(&undo);
        model = portfolio->addModelWithUndoManager(nullptr);
        auto layer = model->layers().front();
        for (int i = 0; i < Graphics; ++i) {
            std::shared_ptr<Graphic> g;
            if (i % 10 == 9) {
                g = LineGraphic::lineWithPoints({{double(i % 100) * 10, double(i / 100) * 10}, {0, 0}});
            } else {
                auto s = std::make_shared<ShapedGraphic>();
                s->setBounds({double(i % 100) * 10, double(i / 100) * 10, 8, 8}, nullptr);
                s->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
                shapes.push_back(s);
                g = s;
            }
            layer->addGraphic(g, nullptr);
            graphics.push_back(g);
        }
        registerInspectorPanes();
        fnd::Array panes;
        for (const auto& p : objectPanes())
            panes.push_back(fnd::dict({{"class", p.className}, {"identifier", std::string("com.zorvworks.ZorvDravel.") + p.identifier}}));
        group = ZDContainingInspector::fromDictionary(fnd::dict({{"class", "ZDContainingInspector"},
                                                                 {"identifier", "com.zorvworks.ZorvDravel.inspectorGroup.object"},
                                                                 {"subInspectors", fnd::Value(std::move(panes))}}));
        ZDShownObjectSet set;
        set.addCanvas(model.get());
        set.addGraphics(graphics);
        group->inspectObjects(set);
        for (const auto& p : group->inspectors())
            if (auto* f = dynamic_cast<ZDIFill*>(p.get())) fill = f;
    }
};

// Kept to the end of the process (the kit and registries it uses go first).
Canvas& canvas() {
    static Canvas* c = new Canvas;
    return *c;
}

// Across runs too: a run never begins with the colour the last run ended with.
int edits = 0;
draw::Color colorFor(int i) { return i % 2 ? draw::Color::calibratedRGB(0.2, 0.4, 0.8) : draw::Color::calibratedRGB(0.8, 0.3, 0.1); }

void BM_FillColorEdit(benchmark::State& state) {
    Canvas& c = canvas();
    for (auto _ : state) {
        const draw::Color colour = colorFor(++edits);
        c.undo.beginUndoGrouping();
        c.fill->applyColor(colour);
        c.undo.endUndoGrouping();
        state.PauseTiming();
        if (c.undo.undoActionName() != "Set Fill Color") {
            std::fprintf(stderr, "the edit left no named step\n");
            std::abort();
        }
        c.undo.removeAllActions();
        state.ResumeTiming();
    }
}

void BM_PropertyLayerSet(benchmark::State& state) {
    Canvas& c = canvas();
    for (auto _ : state) {
        const fnd::Value colour = colorPropertyList(colorFor(++edits));
        setValueForKey(c.shapes, colour, k::FillColor, &c.undo, "Set Fill Color");
        state.PauseTiming();
        c.undo.removeAllActions();
        state.ResumeTiming();
    }
}

void BM_ObjectTabUpdate(benchmark::State& state) {
    Canvas& c = canvas();
    for (auto _ : state) {
        ZDModel::noteChange();
        c.group->setNeedsUpdate();
    }
}

void BM_ObjectTabUpdateUnchanged(benchmark::State& state) {
    Canvas& c = canvas();
    c.group->setNeedsUpdate();
    for (auto _ : state) c.group->setNeedsUpdate();
}

void BM_PropertyLayerRead(benchmark::State& state) {
    Canvas& c = canvas();
    for (auto _ : state)
        for (const auto& p : objectPanes())
            for (const char* key : p.keys) benchmark::DoNotOptimize(valueForKey(p.shapesOnly ? c.shapes : c.graphics, key));
}

// The generated drawing as the program has it after opening its file.
struct ReadDrawing {
    ZDPortfolio portfolio;
    std::vector<std::shared_ptr<Graphic>> graphics;
    ReadDrawing() {
        bench::SavedBenchDocument saved("zd-chit-bench");
        if (!readPortfolio(portfolio, saved.path)) {
            std::fprintf(stderr, "the drawing could not be read\n");
            std::abort();
        }
        graphics = portfolio.models().front()->layers().front()->graphics();
    }
};

void BM_StyleChitClassification(benchmark::State& state) {
    static ReadDrawing* d = new ReadDrawing;
    std::vector<std::shared_ptr<Graphic>> graphics = d->graphics;
    if (state.range(0) == 1)
        std::erase_if(graphics, [](const auto& g) { return ZDStyleChitSnapshot::kindOf(*g).first != ZDStyleChitSnapshot::Kind::Solid; });
    std::size_t kinds = 0;
    for (auto _ : state) {
        std::vector<ZDStyleChitSnapshot> snapshots;
        snapshots.reserve(graphics.size());
        for (const auto& g : graphics) snapshots.push_back(ZDStyleChitSnapshot::of(*g));
        const ZDStyleChitClassification c = ZDClassifyStyleChits(snapshots, false);
        kinds = c.kinds.size();
        benchmark::DoNotOptimize(kinds);
    }
    state.counters["graphics"] = double(graphics.size());
    state.counters["chits"] = double(kinds);
}

BENCHMARK(BM_StyleChitClassification)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillColorEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertyLayerSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectTabUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectTabUpdateUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertyLayerRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();
    auto medians = bench::runBenchmarks(argc, argv, 7, [] {
        std::printf("inspector edit: %d graphics selected, %zu panes in the Object tab\n", Graphics, objectPanes().size());
    });
    const double edit = medians["BM_FillColorEdit"], set = medians["BM_PropertyLayerSet"];
    const double update = medians["BM_ObjectTabUpdate"], read = medians["BM_PropertyLayerRead"];
    if (set > 0 && read > 0)
        std::printf("\nmedians: fill colour edit %.3f ms, property layer set %.3f ms, ratio %.2f (target within 1.3)\n"
                    "         Object tab update %.3f ms, property layer read %.3f ms, ratio %.2f (target within 1.5)\n",
                    edit, set, edit / set, update, read, update / read);
    std::fflush(stdout);
    return 0;
}
