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
//   BM_DuplicateRead       BM_DuplicateTexts with each shape read back from
//                          its property list, as an opened file gives them
//                          (every style element a graphic's own)
//   BM_DuplicateUndo       the undo of that Duplicate
//   BM_DuplicateTexts      Duplicate of 10,000 selected shapes that show a
//                          text each (laid out before), and the copies'
//                          texts as the display then asks for them
//   BM_SelectionWalk       one walk over the 10,000 selected shapes (a copy
//                          of those still on the canvas), the floor of any
//                          validation that reads the selection
//   BM_DragUndoShown/1     in a 1920 x 1080 window under Qt's offscreen
//                          platform, 9,000 shapes with a text each and 1,000
//                          lines, all selected: the undo of a free mouse
//                          drag of everything (by 13.5, 9.5 pixels), served
//                          and displayed; the pass lays down the canvas kept
//                          before the drag; /0 with that off, every graphic
//                          drawn again (the code before)
//   BM_DeleteUndoShown/1   the undo of Delete of everything there, the same
//                          two ways
//   BM_DuplicateShown      Duplicate of everything there, served and displayed
//   BM_DuplicateLaidAhead/1 the same with the pictures made ahead: the command
//                          and the pass laying them; /0 with the layouts
//                          shared and the originals read in the key
//   BM_DuplicateCopiedAhead/1 the same with the copies made ahead too (the
//                          command and the pass); /0 with the copies made
//                          in the key (the code before)
//   BM_DuplicateUndoShown  its undo, served and displayed (the run prints how
//                          many of those undos' passes laid a kept canvas down)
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

#include "BenchCanvas.h"
#include "BenchSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/TextLayoutsShared.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewGraphicPictures.h"
#include "canvas/GraphicViewRestorePicture.h"
#include "control.subproj/core/DravelViewModel.h"
#include "draw/PathBoolean.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/CanvasCommands.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/Toolbar.h"
#include "kit/WindowPixelsTesting.h"

namespace {

constexpr int kCircles = 200;
constexpr int kShapes = 10000;

// A headless document: portfolio, one model, view model and view wired to one undo manager.
// Members are destroyed in reverse order, so the view and view model go before the portfolio and
// undo manager they were given pointers to. Those pointers also mean a Canvas must stay where it
// was built.
struct Canvas {
    fnd::UndoManager undo;
    ZDPortfolio portfolio;
    std::shared_ptr<ZDModel> model;
    DravelViewModel viewModel;
    GraphicView view;
    std::vector<std::shared_ptr<Graphic>> graphics;

    Canvas() {
        // With grouping by event off, the explicit begin and end calls decide what one undo step
        // holds.
        undo.setGroupsByEvent(false);
        portfolio.setUndoManager(&undo);
        model = portfolio.addModelAtIndex(0, nullptr);
        viewModel.setPortfolio(&portfolio);
        viewModel.setCurrentModel(model);
        view.setViewModel(&viewModel);
    }
    void add(std::vector<std::shared_ptr<Graphic>> all) {
        // Kept in creation order: the benchmarks reselect from this list and index their offsets
        // by it.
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

// Built on first use and shared by both circle benchmarks, so each iteration must leave the scene
// as it found it. The second static runs its filling lambda once, after the canvas exists.
Canvas& circles() {
    static Canvas c;
    static bool made = [] {
        std::vector<std::shared_ptr<Graphic>> all;
        for (int i = 0; i < kCircles; ++i) {
            // The frame origins spiral out from (300, 300), reaching 179.1 away at i = 199. Widths
            // cycle from 40 to 76: i = 10 gives 40 + 3 * 6 = 58, and a height of 46.4.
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
        // Left edges are scattered and the vertical steps uneven, so both commands have work to
        // do: shapes 0 to 3 start at y 0, 5, 10 and 12, and at x 0, 37, 74 and 111.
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

// The shapes of texts(), each read back from its property list as a
// document opened from its file holds them: every style element its own.
Canvas& readTexts() {
    static Canvas c;
    static bool made = [] {
        std::vector<std::shared_ptr<Graphic>> all;
        for (const auto& g : texts().graphics) all.push_back(g->copy());
        c.add(all);
        for (const auto& g : c.graphics) (void)g->textArea()->usedTextRect();
        return true;
    }();
    (void)made;
    return c;
}

// Overwritten in each iteration, so main prints the last depth seen; they stay 0 when a filter
// skips the benchmark.
std::size_t unitedSteps = 0, alignedSteps = 0;

void BM_UniteCommand(benchmark::State& state) {
    Canvas& c = circles();
    for (auto _ : state) {
        c.perform("unionShapes:");
        state.PauseTiming();
        // Read before the undo, which takes the step off the stack again.
        unitedSteps = c.undo.undoStackDepth();
        c.undo.undo();
        // The next union needs the original circles selected again.
        c.viewModel.currentSelection()->clearAndSelectGraphics(c.graphics);
        state.ResumeTiming();
    }
}

void BM_FoldedPathUnion(benchmark::State& state) {
    Canvas& c = circles();
    std::vector<draw::BezierPath> paths;
    for (const auto& g : c.graphics) paths.push_back(g->solidPath());
    for (auto _ : state) {
        // A fresh copy per iteration, since the fold overwrites it. It starts from the last
        // outline, and the loop stops one short so that outline isn't joined twice: 199 unions for
        // 200 circles.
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
        // Each perform closed its own group, so going back takes two undos.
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
    // Back to the starting positions, so the timed loop begins where the recorded offsets do.
    c.undo.undo();
    c.undo.undo();
    for (auto _ : state) {
        // Pass 0 goes from before to aligned, pass 1 from aligned to spread, each in its own undo
        // group like the two commands.
        for (int pass = 0; pass < 2; ++pass) {
            std::size_t i = 0;
            c.undo.beginUndoGrouping();
            c.model->performMultiGraphicManipulationOnBaseGraphics(c.graphics, [&](Graphic& g) {
                // The counter i pairs each graphic with its offsets, which relies on the graphics
                // being visited in list order.
                const draw::Point& from = pass ? aligned[i] : before[i];
                const draw::Point& to = pass ? spread[i] : aligned[i];
                // A shape already in place is skipped and registers no undo.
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

// The Duplicate of a texted canvas, each copy's text measured after it (a
// copy's layout is taken from its original's or laid out).
void duplicateMeasuringTexts(benchmark::State& state, Canvas& c) {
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

void BM_DuplicateTexts(benchmark::State& state) { duplicateMeasuringTexts(state, texts()); }
void BM_DuplicateRead(benchmark::State& state) { duplicateMeasuringTexts(state, readTexts()); }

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

// A canvas shown in a window, everything selected and drawn.
struct Shown {
    static constexpr double Width = 1920, Height = 1080;
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    std::vector<std::shared_ptr<Graphic>> all;
    fnd::UndoManager undo;
    std::unique_ptr<DravelViewModel> viewModel = std::make_unique<DravelViewModel>();
    std::unique_ptr<kit::Window> window;
    GraphicView* view = nullptr;

    Shown() {
        portfolio->setUndoManager(&undo);
        portfolio->disallowNotifications();
        auto m = portfolio->addModelAtIndex(0, nullptr);
        for (int r = 0; r < 90; ++r)
            for (int c = 0; c < 100; ++c) {
                auto g = ShapedGraphic::graphicWithShapeName((r + c) % 3 ? "Rectangle" : "Circle",
                                                             {40 + c * 30.0, 40 + r * 30.0, 26, 22});
                g->setTextContents(std::to_string(r * 100 + c), nullptr);
                all.push_back(std::move(g));
            }
        for (int i = 0; i < 1000; ++i)
            all.push_back(LineGraphic::lineWithPoints({all[std::size_t(i * 9)]->center(), all[std::size_t(i * 9 + 1)]->center()}));
        m->layers()[0]->addGraphics(all, nullptr);
        m->setCanvasSizeIsMeasuredInPages(false, nullptr);
        m->setCanvasSize({80 + 100 * 30.0, 80 + 90 * 30.0}, nullptr);
        portfolio->allowNotifications();
        window = std::make_unique<kit::Window>(draw::Rect(0, 0, Width, Height));
        view = bench::showCanvas(*window, {Width, Height}, *viewModel, portfolio->models()[0]);
        window->makeFirstResponder(view);
        selectAll();
    }
    void serveAndDisplay() {
        kit::Application::shared().processEvents();
        window->displayIfNeeded();
    }
    void selectAll() {
        view->selection()->clearAndSelectGraphics(all);
        serveAndDisplay();
    }
    void mouse(kit::EventType type, draw::Point at) {
        kit::Application::shared().postEvent(kit::Event::mouse(type, at, window.get(), 0, 1));
    }
    // A free drag of everything from the middle of a shape.
    void drag() {
        const draw::Point from = view->convertPointToView(all[1505]->center(), nullptr);
        mouse(kit::EventType::LeftMouseDown, from);
        for (int i = 1; i <= 4; ++i)
            mouse(kit::EventType::LeftMouseDragged, {from.x + 13.5 * i / 4, from.y + 9.5 * i / 4});
        mouse(kit::EventType::LeftMouseUp, {from.x + 13.5, from.y + 9.5});
        serveAndDisplay();
    }
    void remove() {
        undo.beginUndoGrouping();
        view->deleteSelection(nullptr);
        undo.endUndoGrouping();
        serveAndDisplay();
    }
    double x() const { return all.front()->frame().x(); }
};

Shown& shown() {
    static Shown s;
    return s;
}

// The undo of a change (made and shown outside the timing), served and
// displayed; the kept canvas on (1) or off (0). The first iteration's window
// is compared with a fresh drawing (within 16 levels, as the other canvas
// benchmarks: the graphics are laid down from their own kept pictures either
// way) and the run fails when it differs, when the undo did not put the
// graphics back, or when the kept canvas was not laid down in the pass of
// every undo (on) or was in any (off).
void undoShown(benchmark::State& state, void (Shown::*change)()) {
    Shown& s = shown();
    const bool keep = state.range(0) != 0;
    restorepicture::Kept::setEnabled(keep);
    s.view->setNeedsDisplay(true);
    s.serveAndDisplay();
    const double home = s.x();
    bool checked = false;
    const std::size_t laidBefore = restorepicture::Kept::laidDown();
    std::size_t undos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        (s.*change)();
        state.ResumeTiming();
        s.undo.undo();
        s.serveAndDisplay();
        state.PauseTiming();
        ++undos;
        if (s.x() != home) state.SkipWithError("the undo did not put the graphics back");
        if (!checked) {
            checked = true;
            if (const int d = kit::testing::planePixelsDifferingFromFreshDrawing(*s.window, false, 16); d != 0) {
                std::fprintf(stderr, "window differs from a fresh drawing by more than 16 levels in %d pixels\n", d);
                state.SkipWithError("the window is not what a fresh drawing draws");
            }
        }
        s.undo.removeAllActions();
        s.selectAll();
        state.ResumeTiming();
    }
    const std::size_t laid = restorepicture::Kept::laidDown() - laidBefore;
    if (laid != (keep ? undos : 0)) {
        std::fprintf(stderr, "the kept canvas was laid down %zu times in %zu undos\n", laid, undos);
        state.SkipWithError("the kept canvas was not laid down as asked");
    }
    restorepicture::Kept::setEnabled(true);
}

void BM_DragUndoShown(benchmark::State& state) { undoShown(state, &Shown::drag); }
void BM_DeleteUndoShown(benchmark::State& state) { undoShown(state, &Shown::remove); }

// Duplicate of everything shown, and its undo, each served and displayed.
// The first iteration's window after the Duplicate and after its undo is
// compared with a fresh drawing (as above); the run fails when it differs,
// when the Duplicate made no copy of each graphic or the undo left any.
std::size_t duplicateUndosLaid = 0;

void duplicateShown(benchmark::State& state, bool timeTheUndo) {
    Shown& s = shown();
    s.view->setNeedsDisplay(true);
    s.serveAndDisplay();
    const std::size_t count = s.view->graphModel()->graphics().size();
    bool checked = false;
    auto check = [&](const char* when) {
        if (const int d = kit::testing::planePixelsDifferingFromFreshDrawing(*s.window, false, 16); d != 0) {
            std::fprintf(stderr, "window %s differs from a fresh drawing by more than 16 levels in %d pixels\n", when, d);
            state.SkipWithError("the window is not what a fresh drawing draws");
        }
    };
    const std::size_t laidBefore = restorepicture::Kept::laidDown();
    for (auto _ : state) {
        if (timeTheUndo) state.PauseTiming();
        s.undo.beginUndoGrouping();
        const std::size_t made = GraphicViewPasteboard::duplicate(*s.view).size();
        s.undo.endUndoGrouping();
        s.serveAndDisplay();
        if (made != count || s.view->graphModel()->graphics().size() != 2 * count)
            state.SkipWithError("the Duplicate did not copy every graphic");
        if (!checked) check("after the Duplicate");
        if (timeTheUndo) state.ResumeTiming();
        else state.PauseTiming();
        s.undo.undo();
        s.serveAndDisplay();
        if (timeTheUndo) state.PauseTiming();
        if (s.view->graphModel()->graphics().size() != count) state.SkipWithError("the undo left copies");
        if (!checked) check("after the undo");
        checked = true;
        s.undo.removeAllActions();
        s.selectAll();
        state.ResumeTiming();
    }
    if (timeTheUndo) duplicateUndosLaid = restorepicture::Kept::laidDown() - laidBefore;
}

void BM_DuplicateShown(benchmark::State& state) { duplicateShown(state, false); }

// The Duplicate's command alone on the shown canvas (its index built), the
// copies' insertion into the index left to the turns after the first pass
// (1) or made in the command (0); the pass and the undo untimed.
void BM_DuplicateIndexed(benchmark::State& state) {
    Shown& s = shown();
    s.view->setNeedsDisplay(true);
    s.serveAndDisplay();
    ZDModel& canvas = *s.view->graphModel();
    const std::size_t count = canvas.graphics().size();
    ZDSpatialIndex::setDefersAdditions(state.range(0) != 0);
    for (auto _ : state) {
        s.undo.beginUndoGrouping();
        const std::size_t made = GraphicViewPasteboard::duplicate(*s.view).size();
        s.undo.endUndoGrouping();
        state.PauseTiming();
        if (made != count) state.SkipWithError("the Duplicate did not copy every graphic");
        if (canvas.spatialIndex().hasWaitingGraphics() != (state.range(0) != 0))
            state.SkipWithError("the copies did not wait as asked");
        s.serveAndDisplay();
        if (canvas.spatialIndex().count() != 2 * count) state.SkipWithError("the index does not hold every copy");
        s.undo.undo();
        s.serveAndDisplay();
        s.undo.removeAllActions();
        s.selectAll();
        state.ResumeTiming();
    }
    ZDSpatialIndex::setDefersAdditions(true);
}
void BM_DuplicateUndoShown(benchmark::State& state) { duplicateShown(state, true); }

// What the Duplicate's counters said before the key, for checking after it.
struct DuplicateCounts {
    std::size_t laid = GraphicView::duplicatesLaidAhead();
    std::size_t taken = GraphicViewPasteboard::duplicatesTakingCopiesAhead();
};

// Times the Duplicate of everything on the shown canvas, with the window's
// pass after it, once the canvas has rested (untimed) until rested() holds;
// puts the canvas back after each. check(before) answers why the Duplicate
// did not go as asked (null when it did), besides the copies' count and the
// pass laying the pictures made ahead. With comparePixels, the first
// iteration's window is compared with a fresh drawing (within 16 levels).
template <class Rested, class Check>
void timeDuplicateAfterRest(benchmark::State& state, Shown& s, const char* notRested, Rested rested, Check check,
                            bool comparePixels) {
    s.view->setNeedsDisplay(true);
    s.serveAndDisplay();
    const std::size_t count = s.view->graphModel()->graphics().size();
    bool checked = !comparePixels;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 40 && !rested(); ++i) {
            kit::Application::shared().runFor(GraphicView::kSparePixelsDelay * 2);
            s.window->displayIfNeeded();
        }
        if (!rested()) {
            state.SkipWithError(notRested);
            break;
        }
        const DuplicateCounts before;
        state.ResumeTiming();
        s.undo.beginUndoGrouping();
        const std::size_t made = GraphicViewPasteboard::duplicate(*s.view).size();
        s.undo.endUndoGrouping();
        s.window->displayIfNeeded();
        state.PauseTiming();
        const char* error = nullptr;
        if (made != count) error = "the Duplicate did not copy every graphic";
        else if (GraphicView::duplicatesLaidAhead() != before.laid + 1) error = "the pass did not lay the pictures";
        else error = check(before);
        s.serveAndDisplay();
        if (!checked) {
            if (const int d = kit::testing::planePixelsDifferingFromFreshDrawing(*s.window, false, 16); d != 0) {
                std::fprintf(stderr, "window after the Duplicate differs from a fresh drawing in %d pixels\n", d);
                error = "the window is not what a fresh drawing draws";
            }
            checked = true;
        }
        s.undo.undo();
        s.serveAndDisplay();
        s.undo.removeAllActions();
        s.selectAll();
        if (error) {
            state.SkipWithError(error);
            break;
        }
        state.ResumeTiming();
    }
}

// The Duplicate of everything on the shown canvas whose pictures were made
// ahead: its command and the window's pass that lays them, the turns after
// it untimed. 1: as the program does it, the copies' texts take their
// originals' layouts after the pass and what the loans' test reads of the
// originals is read while the selection rests; 0: both in the key.
void BM_DuplicateLaidAhead(benchmark::State& state) {
    Shown& s = shown();
    const bool ahead = state.range(0) != 0;
    textlayouts::setSharesLater(ahead);
    graphicpictures::Pictures::setReadsOriginalsAhead(ahead);
    timeDuplicateAfterRest(
        state, s, "the pictures were not made ahead", [&] { return s.view->holdsDuplicateAhead(); },
        [&](const DuplicateCounts&) -> const char* {
            return textlayouts::waitToBeShared(*s.view->graphModel()) != ahead
                       ? "the copies' layouts did not wait as asked"
                       : nullptr;
        },
        true);
    textlayouts::setSharesLater(true);
    graphicpictures::Pictures::setReadsOriginalsAhead(true);
}

// As BM_DuplicateLaidAhead/1, resting until the copies are made ahead as
// well: 1 as the program does it, the Duplicate takes them; 0: it copies in
// the key. Every iteration checks that the copies were taken as asked.
void BM_DuplicateCopiedAhead(benchmark::State& state) {
    Shown& s = shown();
    const bool ahead = state.range(0) != 0;
    GraphicView::setCopiesAheadMaker(&GraphicViewPasteboard::makeCopiesAhead);
    GraphicViewPasteboard::setMakesCopiesAhead(ahead);
    timeDuplicateAfterRest(
        state, s, "the pictures or the copies were not made ahead",
        [&] { return s.view->holdsDuplicateAhead() && (!ahead || GraphicViewPasteboard::holdsCopiesAhead(*s.view)); },
        [&](const DuplicateCounts& before) -> const char* {
            return GraphicViewPasteboard::duplicatesTakingCopiesAhead() - before.taken != (ahead ? 1u : 0u)
                       ? "the copies were not taken as asked"
                       : nullptr;
        },
        false);
    GraphicViewPasteboard::setMakesCopiesAhead(true);
}

BENCHMARK(BM_UniteCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FoldedPathUnion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_AlignAndSpread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_BareMoves)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_ToolbarValidation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_ToolbarValidationAfterAMove)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
BENCHMARK(BM_DuplicateIndexed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Duplicate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DuplicateTexts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DuplicateRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DuplicateUndo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SelectionWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
BENCHMARK(BM_DragUndoShown)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_DeleteUndoShown)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_DuplicateShown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_DuplicateLaidAhead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DuplicateCopiedAhead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DuplicateUndoShown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();
    fnd::RunLoop::main().setClock(std::make_shared<fnd::ManualClock>(1000.0));
    installCanvasCommands();
    auto medians = bench::runBenchmarks(argc, argv, 5, [] {
        std::printf("unite: %d circles; align and spread: %d selected shapes\n", kCircles, kShapes);
    }, bench::MedianNames::Full);
    auto median = [&](const std::string& prefix) {
        for (const auto& [name, value] : medians)
            if (name.rfind(prefix + "/", 0) == 0 || name == prefix) return value;
        return 0.0;
    };
    std::printf("\nundo steps made: unite %zu, align and spread %zu (one per command); copies a Duplicate made: %zu\n",
                unitedSteps, alignedSteps, duplicated);
    auto ratio = [&](const char* a, const char* b, const char* target) {
        const double x = median(a), y = median(b);
        if (x > 0 && y > 0)
            std::printf("median %s %.2f ms, %s %.2f ms, ratio %.2f (target: within %s)\n", a, x, b, y, x / y, target);
    };
    ratio("BM_UniteCommand", "BM_FoldedPathUnion", "1.3");
    ratio("BM_AlignAndSpread", "BM_BareMoves", "1.5");
    ratio("BM_ToolbarValidation", "BM_SelectionWalk", "0.1: a turn that changed nothing walks no selection");
    auto kept = [&](const char* name) {
        const std::string n = name;
        const double x = median(n + "/1"), y = median(n + "/0");
        if (x > 0 && y > 0)
            std::printf("median %s %.1f ms with the kept canvas, %.1f ms drawn; ratio %.2f\n", name, x, y, x / y);
    };
    if (const double x = median("BM_DuplicateLaidAhead/1"), y = median("BM_DuplicateLaidAhead/0"); x > 0 && y > 0)
        std::printf("median BM_DuplicateLaidAhead %.1f ms with the layouts shared and the originals read after and "
                    "ahead of the key, %.1f ms both in it; ratio %.2f\n", x, y, x / y);
    kept("BM_DragUndoShown");
    kept("BM_DeleteUndoShown");
    std::printf("passes that laid a kept canvas down after the Duplicate's undo: %zu\n", duplicateUndosLaid);
    return 0;
}
