// The canvas commands against the model's bare work, side by side in one run:
//   BM_UniteCommand        Unite Shapes through the canvas view's command, on
//                          200 overlapping circles (with undo, no display)
//   BM_FoldedPathUnion     draw's pathUnion folded over the same 200 outlines
//   BM_AlignAndSpread      Align Left Edges, then Spread Vertically, through
//                          the commands on 10,000 selected shapes
//   BM_BareMoves           the model's moveBy with undo over the same offsets
//   BM_ToolbarValidation   one turn's validation of the canvas items of the
//                          default toolbar (Group, Lock, Front, Back, Snap
//                          to Grid, Smart Guides) and Ungroup, Unlock, with
//                          the 10,000 shapes selected and nothing changed
//   BM_ToolbarValidationAfterAMove  the same after each selected shape moved
//   BM_Duplicate           Duplicate of the 10,000 selected shapes through
//                          the canvas view (with undo, no display, outside
//                          a run-loop turn: every notice goes out at once)
//   BM_DuplicateUndo       the undo of that Duplicate
//   BM_DuplicateTexts      Duplicate of 10,000 selected shapes that show a
//                          text each (laid out before), and the copies'
//                          texts as the display then asks for them
//   BM_SelectionWalk       one walk over the 10,000 selected shapes (a copy
//                          of those still on the canvas), the floor of any
//                          validation that reads the selection
// Each iteration starts from the same scene (undo puts it back outside the
// timing). The run ends with the medians and their ratios; it checks that
// each command made one undo step.
//
//   canvas_commands_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "draw/PathBoolean.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/CanvasCommands.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "kit/Menu.h"
#include "kit/Toolbar.h"

namespace {

constexpr int kCircles = 200;
constexpr int kShapes = 10000;

struct Canvas {
    fnd::UndoManager undo;
    ZDPortfolio portfolio;
    std::shared_ptr<ZDModel> model;
    DravelViewModel viewModel;
    GraphicView view;
    std::vector<std::shared_ptr<Graphic>> graphics;

    Canvas() {
        undo.setGroupsByEvent(false);
        portfolio.setUndoManager(&undo);
        model = portfolio.addModelAtIndex(0, nullptr);
        viewModel.setPortfolio(&portfolio);
        viewModel.setCurrentModel(model);
        view.setViewModel(&viewModel);
    }
    void add(std::vector<std::shared_ptr<Graphic>> all) {
        graphics = std::move(all);
        model->layers()[0]->addGraphics(graphics, nullptr);
        viewModel.currentSelection()->clearAndSelectGraphics(graphics);
    }
    // As a menu item sends it, inside the event's undo group.
    void perform(const char* action) {
        kit::MenuItem item(action, action);
        undo.beginUndoGrouping();
        view.perform(action, &item);
        undo.endUndoGrouping();
    }
};

Canvas& circles() {
    static Canvas c;
    static bool made = [] {
        std::vector<std::shared_ptr<Graphic>> all;
        for (int i = 0; i < kCircles; ++i) {
            const double a = i * 0.37, r = 40 + (i % 7) * 6;
            all.push_back(ShapedGraphic::graphicWithShapeName(
                "Circle", {300 + std::cos(a) * i * 0.9, 300 + std::sin(a) * i * 0.9, r, r * 0.8}));
        }
        c.add(all);
        return true;
    }();
    (void)made;
    return c;
}

Canvas& shapes() {
    static Canvas c;
    static bool made = [] {
        std::vector<std::shared_ptr<Graphic>> all;
        for (int i = 0; i < kShapes; ++i)
            all.push_back(ShapedGraphic::graphicWithShapeName(
                "Rectangle", {double((i * 37) % 900), double(i) * 4 + (i % 3), double(10 + i % 5), 3}));
        c.add(all);
        return true;
    }();
    (void)made;
    return c;
}

Canvas& texts() {
    static Canvas c;
    static bool made = [] {
        std::vector<std::shared_ptr<Graphic>> all;
        for (int i = 0; i < kShapes; ++i) {
            auto g = ShapedGraphic::graphicWithShapeName(
                "Rectangle", {double((i * 37) % 900), double(i) * 4 + (i % 3), double(60 + i % 5 * 10), 30});
            g->setTextContents(i % 4 ? "Shape " + std::to_string(i) : "A longer label that wraps, number " + std::to_string(i),
                               nullptr);
            all.push_back(std::move(g));
        }
        c.add(all);
        for (const auto& g : c.graphics) (void)g->textArea()->usedTextRect();
        return true;
    }();
    (void)made;
    return c;
}

std::size_t unitedSteps = 0, alignedSteps = 0;

void BM_UniteCommand(benchmark::State& state) {
    Canvas& c = circles();
    for (auto _ : state) {
        c.perform("unionShapes:");
        state.PauseTiming();
        unitedSteps = c.undo.undoStackDepth();
        c.undo.undo();
        c.viewModel.currentSelection()->clearAndSelectGraphics(c.graphics);
        state.ResumeTiming();
    }
}

void BM_FoldedPathUnion(benchmark::State& state) {
    Canvas& c = circles();
    std::vector<draw::BezierPath> paths;
    for (const auto& g : c.graphics) paths.push_back(g->solidPath());
    for (auto _ : state) {
        draw::BezierPath result = paths.back();
        for (std::size_t i = 0; i + 1 < paths.size(); ++i) result = draw::pathUnion(result, paths[i]);
        benchmark::DoNotOptimize(result);
    }
}

void BM_AlignAndSpread(benchmark::State& state) {
    Canvas& c = shapes();
    for (auto _ : state) {
        c.perform("alignLeftEdges:");
        c.perform("spreadColumn:");
        state.PauseTiming();
        alignedSteps = c.undo.undoStackDepth();
        c.undo.undo();
        c.undo.undo();
        state.ResumeTiming();
    }
}

void BM_BareMoves(benchmark::State& state) {
    Canvas& c = shapes();
    // The offsets the two commands make, taken once.
    std::vector<draw::Point> before, aligned, spread;
    for (const auto& g : c.graphics) before.push_back(g->trueFrame().origin);
    c.perform("alignLeftEdges:");
    for (const auto& g : c.graphics) aligned.push_back(g->trueFrame().origin);
    c.perform("spreadColumn:");
    for (const auto& g : c.graphics) spread.push_back(g->trueFrame().origin);
    c.undo.undo();
    c.undo.undo();
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            std::size_t i = 0;
            c.undo.beginUndoGrouping();
            c.model->performMultiGraphicManipulationOnBaseGraphics(c.graphics, [&](Graphic& g) {
                const draw::Point& from = pass ? aligned[i] : before[i];
                const draw::Point& to = pass ? spread[i] : aligned[i];
                if (from.x != to.x || from.y != to.y) g.moveBy(to.x - from.x, to.y - from.y, &c.undo);
                ++i;
            }, &c.undo);
            c.undo.endUndoGrouping();
        }
        state.PauseTiming();
        c.undo.undo();
        c.undo.undo();
        state.ResumeTiming();
    }
}

std::size_t duplicated = 0;

void duplicateAll(Canvas& c) {
    c.undo.beginUndoGrouping();
    duplicated = GraphicViewPasteboard::duplicate(c.view).size();
    c.undo.endUndoGrouping();
}

void undoDuplicate(Canvas& c) {
    c.undo.undo();
    c.viewModel.currentSelection()->clearAndSelectGraphics(c.graphics);
}

void BM_Duplicate(benchmark::State& state) {
    Canvas& c = shapes();
    for (auto _ : state) {
        duplicateAll(c);
        state.PauseTiming();
        undoDuplicate(c);
        state.ResumeTiming();
    }
}

void BM_DuplicateTexts(benchmark::State& state) {
    Canvas& c = texts();
    double width = 0;
    for (auto _ : state) {
        duplicateAll(c);
        for (const auto& g : c.viewModel.currentSelection()->orderedSelectedGraphics())
            width += g->textArea()->usedTextRect().width();
        state.PauseTiming();
        undoDuplicate(c);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(width);
}

void BM_DuplicateUndo(benchmark::State& state) {
    Canvas& c = shapes();
    for (auto _ : state) {
        state.PauseTiming();
        duplicateAll(c);
        state.ResumeTiming();
        c.undo.undo();
        state.PauseTiming();
        c.viewModel.currentSelection()->clearAndSelectGraphics(c.graphics);
        state.ResumeTiming();
    }
}

const char* const kToolbarActions[] = {"smartGroup:", "smartLock:",        "bringToFront:", "sendToBack:",
                                       "ungroup:",    "unlock:",           "toggleSnapsToGrid:",
                                       "toggleSmartAndDistanceGuides:"};

std::size_t validateToolbar(Canvas& c, std::vector<std::unique_ptr<kit::ToolbarItem>>& items) {
    if (items.empty())
        for (const char* action : kToolbarActions) {
            items.push_back(std::make_unique<kit::ToolbarItem>(action));
            items.back()->setAction(kit::Selector(action));
        }
    std::size_t enabled = 0;
    for (auto& item : items) enabled += c.view.validateUserInterfaceItem(*item);
    return enabled;
}

void BM_ToolbarValidation(benchmark::State& state) {
    Canvas& c = shapes();
    std::vector<std::unique_ptr<kit::ToolbarItem>> items;
    validateToolbar(c, items);
    for (auto _ : state) benchmark::DoNotOptimize(validateToolbar(c, items));
}

void BM_ToolbarValidationAfterAMove(benchmark::State& state) {
    Canvas& c = shapes();
    std::vector<std::unique_ptr<kit::ToolbarItem>> items;
    double dx = 1;
    for (auto _ : state) {
        state.PauseTiming();
        c.model->performMultiGraphicManipulationOnBaseGraphics(c.graphics, [&](Graphic& g) { g.moveBy(dx, 0, nullptr); },
                                                               nullptr);
        dx = -dx;
        state.ResumeTiming();
        benchmark::DoNotOptimize(validateToolbar(c, items));
    }
}

void BM_SelectionWalk(benchmark::State& state) {
    Canvas& c = shapes();
    ZDSelection* sel = c.viewModel.currentSelection().get();
    for (auto _ : state) {
        std::vector<std::shared_ptr<Graphic>> onCanvas;
        for (const auto& g : sel->selectedGraphics())
            if (g && g->model() == c.model.get()) onCanvas.push_back(g);
        benchmark::DoNotOptimize(onCanvas.data());
    }
}

BENCHMARK(BM_UniteCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FoldedPathUnion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_AlignAndSpread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_BareMoves)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ToolbarValidation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_ToolbarValidationAfterAMove)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
BENCHMARK(BM_Duplicate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DuplicateTexts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DuplicateUndo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SelectionWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    installCanvasCommands();
    auto medians = bench::runBenchmarks(argc, argv, 5, [] {
        std::printf("unite: %d circles; align and spread: %d selected shapes\n", kCircles, kShapes);
    });
    std::printf("\nundo steps made: unite %zu, align and spread %zu (one per command); copies a Duplicate made: %zu\n",
                unitedSteps, alignedSteps, duplicated);
    auto ratio = [&](const char* a, const char* b, const char* target) {
        auto x = medians.find(a), y = medians.find(b);
        if (x != medians.end() && y != medians.end() && y->second > 0)
            std::printf("median %s %.2f ms, %s %.2f ms, ratio %.2f (target: within %s)\n", a, x->second, b, y->second,
                        x->second / y->second, target);
    };
    ratio("BM_UniteCommand", "BM_FoldedPathUnion", "1.3");
    ratio("BM_AlignAndSpread", "BM_BareMoves", "1.5");
    ratio("BM_ToolbarValidation", "BM_SelectionWalk", "0.1: a turn that changed nothing walks no selection");
    return 0;
}
