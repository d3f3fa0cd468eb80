// Scripting against the model's own calls, side by side in one run:
//
//   BM_ScriptBuildDiagram   one console run makes 1,000 shapes with text and a
//                           fill colour and 999 lines joining them in a chain
//   BM_ModelBuildDiagram    the same diagram through the model's C++ calls,
//                           with the same undo manager (one undo group) and
//                           the same change notices
//   BM_ScriptReadProperties a script reads the origin and the size of each of
//                           10,000 graphics
//   BM_BareBridgeRead       as many reads of a bare kit::JSObject property
//                           answering a constant point
//   BM_ConsoleBuildDiagram, BM_ConsoleReadProperties
//                           the two scripts run as the console runs them:
//                           with a busy handler giving the interface a turn
//                           every 30 ms (the engine on its interpreter)
//
// Each build starts from an empty canvas (made outside the timing). The run
// ends with the medians and the two ratios.
//
//   script_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "AppleScript/javascript/ZDScriptingContext.h"
#include "BenchSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLineAdding.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "foundation/UndoManager.h"
#include "kit/BusyInput.h"

namespace {

constexpr int Shapes = 1000;
constexpr int ReadGraphics = 10000;

struct Document {
    fnd::UndoManager um;
    std::shared_ptr<ZDPortfolio> portfolio = std::make_shared<ZDPortfolio>();
    std::shared_ptr<ZDModel> canvas;
    Document() {
        portfolio->setUndoManager(&um);
        canvas = portfolio->addModelWithUndoManager(nullptr);
    }
};

const char* const BuildScript = R"JS(
var c = document.canvases[0], previous = null;
for (var i = 0; i < 1000; i++) {
    var s = c.makeShape({origin: [(i % 40) * 60, Math.floor(i / 40) * 60], size: [40, 30],
                         text: 'Node ' + i, fillColor: [1, 0.8, 0.2]});
    if (previous) previous.connect(s);
    previous = s;
}
c.graphics.length
)JS";

// What the console gives a running entry: the interface's turn (no window takes input).
void giveTurns(kit::JSEngine& engine) {
    engine.setBusyHandler([] { kit::processInputWhileBusy(nullptr, {}); });
}

void buildDiagram(benchmark::State& state, bool console) {
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Document>();
        auto context = ZDScriptingContext::makeContextWithPortfolio(doc->portfolio);
        if (console) giveTurns(context->engine());
        state.ResumeTiming();
        kit::JSResult r = context->evaluate(BuildScript, "bench");
        if (!r.ok() || r.value.toNumber() != 2 * Shapes - 1) state.SkipWithError("the script failed");
        state.PauseTiming();
        context.reset();
        doc.reset();
        state.ResumeTiming();
    }
}

void BM_ScriptBuildDiagram(benchmark::State& state) { buildDiagram(state, false); }
void BM_ConsoleBuildDiagram(benchmark::State& state) { buildDiagram(state, true); }

void BM_ModelBuildDiagram(benchmark::State& state) {
    const fnd::Value fill = colorPropertyList(draw::Color::calibratedRGB(1, 0.8, 0.2));
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Document>();
        state.ResumeTiming();
        fnd::UndoManager* um = &doc->um;
        um->beginUndoGrouping();
        std::shared_ptr<Graphic> previous;
        for (int i = 0; i < Shapes; ++i) {
            auto s = ShapedGraphic::graphicWithShapeName("Rectangle", {(i % 40) * 60.0, (i / 40) * 60.0, 40, 30});
            doc->canvas->addGraphic(s, um);
            s->setTextContents("Node " + std::to_string(i), um);
            setValueForKey(*s, fill, ZDPropertyKey::FillColor, um);
            if (previous) addNewLineFromTail(previous.get(), s.get(), nullptr, um);
            previous = s;
        }
        um->setActionName("Run Script");
        um->endUndoGrouping();
        benchmark::DoNotOptimize(doc->canvas->graphics().size());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}

struct ReadScene {
    Document doc;
    std::shared_ptr<ZDScriptingContext> context;
    explicit ReadScene(bool console) {
        for (int i = 0; i < ReadGraphics; ++i)
            doc.canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {(i % 100) * 30.0, (i / 100) * 30.0, 20, 16}),
                                   nullptr);
        context = ZDScriptingContext::makeContextWithPortfolio(doc.portfolio);
        if (console) giveTurns(context->engine());
        context->evaluate("var gs = document.canvases[0].graphics;", "bench", false);
    }
};

ReadScene& readScene() {
    static ReadScene s(false);
    return s;
}

ReadScene& consoleReadScene() {
    static ReadScene s(true);
    return s;
}

// A point answered by the engine's own bridge, with nothing behind it.
class ConstantPoint : public kit::JSObject {
public:
    std::string className() const override { return "Constant"; }
    std::vector<std::string> propertyNames() const override { return {"point"}; }
    kit::JSValue property(const std::string&, std::string&) override { return kit::JSValue(kit::JSValue::Array{3.0, 4.0}); }
};

void readProperties(benchmark::State& state, ReadScene& s) {
    for (auto _ : state) {
        kit::JSResult r = s.context->evaluate(
            "var t = 0; for (var i = 0; i < gs.length; i++) { var g = gs[i]; t += g.origin[0] + g.size[0]; } t", "bench");
        if (!r.ok()) state.SkipWithError("the script failed");
    }
}

void BM_ScriptReadProperties(benchmark::State& state) { readProperties(state, readScene()); }
void BM_ConsoleReadProperties(benchmark::State& state) { readProperties(state, consoleReadScene()); }

void BM_BareBridgeRead(benchmark::State& state) {
    static kit::JSEngine engine;
    static bool once = [] {
        engine.setGlobal("o", kit::JSValue(std::static_pointer_cast<kit::JSObject>(std::make_shared<ConstantPoint>())));
        return true;
    }();
    (void)once;
    for (auto _ : state) {
        kit::JSResult r = engine.evaluate(
            "var t = 0; for (var i = 0; i < 10000; i++) { t += o.point[0] + o.point[0]; } t", "bench");
        if (!r.ok()) state.SkipWithError("the script failed");
    }
}

BENCHMARK(BM_ScriptBuildDiagram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ModelBuildDiagram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ScriptReadProperties)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_BareBridgeRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_ConsoleBuildDiagram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ConsoleReadProperties)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    auto medians = bench::runBenchmarks(argc, argv, 5, [] {
        readScene();
        consoleReadScene();
    });
    auto ratio = [&](const char* a, const char* b) {
        auto x = medians.find(a), y = medians.find(b);
        return x != medians.end() && y != medians.end() && y->second > 0 ? x->second / y->second : 0.0;
    };
    std::printf("\nbuild 1,000 shapes and 999 lines: script %.1f ms, model %.1f ms, ratio %.2f (target: within 3)\n",
                medians["BM_ScriptBuildDiagram"], medians["BM_ModelBuildDiagram"],
                ratio("BM_ScriptBuildDiagram", "BM_ModelBuildDiagram"));
    std::printf("read origin and size of 10,000 graphics: script %.2f ms, bare bridge %.2f ms, ratio %.2f (target: within 1.5)\n",
                medians["BM_ScriptReadProperties"], medians["BM_BareBridgeRead"],
                ratio("BM_ScriptReadProperties", "BM_BareBridgeRead"));
    std::printf("as the console runs them (turns every 30 ms, interpreter): build %.1f ms, ratio %.2f to the model; "
                "read %.2f ms, ratio %.2f to the bare bridge\n",
                medians["BM_ConsoleBuildDiagram"], ratio("BM_ConsoleBuildDiagram", "BM_ModelBuildDiagram"),
                medians["BM_ConsoleReadProperties"], ratio("BM_ConsoleReadProperties", "BM_BareBridgeRead"));
    return 0;
}
