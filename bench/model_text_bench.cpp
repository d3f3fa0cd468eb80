// Laying out shape texts: 10,000 shapes (six kinds, 40 to 160 points wide)
// whose texts are short labels, two-word names and sentences that wrap. One
// iteration lays out every text afresh, as the first display of a document
// does. Side by side in one run:
//   BM_ShapeTextLayout   each shape's TextArea: its layout forgotten, then
//                        laid out in its container (what drawing asks for)
//   BM_TextLayoutAlone   draw::TextLayout of each text at that width (the
//                        drawing layer without the text area's decisions)
//   BM_BarePango         pango alone: one shared context and font
//                        description, a PangoLayout per text with the same
//                        string, width, wrapping and alignment, its extents
//                        asked for; each layout is kept (for drawing) and the
//                        previous one freed, as the shape's is
// Every pass of the shapes' side starts with no word widths remembered (as
// a document's first display does).
// Both sides lay out at the width the shape's text uses (taken once from
// the shapes before timing). After the run: the medians and their ratio;
// the same comparison with the sides alternating every 100 texts (the
// steadier figure on a loaded machine), the sides taking turns at going
// first and, as measured before, the shapes always first, with what going
// second is worth (bare pango against itself); how many texts were widened for a
// long word; and the memory each side holds per laid-out text (heap growth
// over the 10,000 texts, measured with mallinfo2).
//
//   model_text_bench [google benchmark flags]

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"

namespace {

const char* kShapes[] = {"Rectangle", "Circle", "RoundedRectangle", "Diamond", "Hexagon", "Cloud"};
const char* kWords[] = {"Review", "budget", "with", "finance", "Order", "parts", "Ship", "to", "customer",
                        "Approve", "request", "Quality", "check", "Archive", "records", "Plan"};

std::string textFor(int i) {
    switch (i % 4) {
        case 0: return "Item " + std::to_string(i);
        case 1: return std::string(kWords[i % 16]) + " " + kWords[(i / 16) % 16];
        case 2: {
            std::string s;
            for (int k = 0; k < 6; ++k) s += std::string(k ? " " : "") + kWords[(i + k * 5) % 16];
            return s;
        }
        default: return "Step " + std::to_string(i) + "\nOwner: " + kWords[(i * 7) % 16];
    }
}

struct Scene {
    std::vector<std::shared_ptr<Graphic>> graphics;
    std::vector<TextArea*> texts;
    std::vector<std::string> strings;
    std::vector<double> widths;  // the width each text is laid out at (-1: unbounded)
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    PangoFontDescription* description = nullptr;
    std::vector<PangoLayout*> bare;
    int widened = 0;  // texts laid out wider than their container for a long word

    Scene() {
        for (int i = 0; i < 10000; ++i) {
            double w = 40 + (i * 37) % 121;
            auto g = ShapedGraphic::graphicWithShapeName(kShapes[i % 6], {(i % 100) * 170.0, (i / 100) * 80.0, w, 60});
            g->setTextContents(textFor(i), nullptr);
            texts.push_back(g->textArea());
            strings.push_back(textFor(i));
            const draw::TextLayout& l = g->textArea()->layout();
            widths.push_back(l.wraps() ? l.width() : -1);
            if (l.wraps() && l.width() > g->textArea()->textContainerRect().width() / 1.0 + 1e-9) ++widened;
            graphics.push_back(std::move(g));
        }
        map = pango_cairo_font_map_new();
        context = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(context, 72.0);
        pango_context_set_round_glyph_positions(context, FALSE);
        // The shapes' font, as the model resolves it.
        draw::Font font = texts[0]->typingAttributes().fontOrDefault();
        description = pango_font_description_new();
        pango_font_description_set_family(description, font.resolvedFamily().c_str());
        pango_font_description_set_absolute_size(description, font.pointSize() * PANGO_SCALE);
        bare.assign(texts.size(), nullptr);
    }

    ~Scene() {
        for (PangoLayout* l : bare)
            if (l) g_object_unref(l);
        pango_font_description_free(description);
        g_object_unref(context);
        g_object_unref(map);
    }

    void layOutModel(std::size_t from = 0, std::size_t to = SIZE_MAX) {
        to = std::min(to, texts.size());
        for (std::size_t i = from; i < to; ++i) {
            texts[i]->invalidateLayout();
            benchmark::DoNotOptimize(texts[i]->layout().usedSize());
        }
    }

    // The drawing layer's text layout alone, at the same widths.
    std::vector<std::unique_ptr<draw::TextLayout>> alone;
    void layOutAlone() {
        if (alone.empty()) alone.resize(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            alone[i] = std::make_unique<draw::TextLayout>(draw::TextLayout::borrowing(
                texts[i]->contents(), widths[i] > 0 ? widths[i] : draw::TextLayout::UnboundedWidth));
            benchmark::DoNotOptimize(alone[i]->usedSize());
        }
    }

    void layOutBare(std::size_t from = 0, std::size_t to = SIZE_MAX) {
        to = std::min(to, strings.size());
        for (std::size_t i = from; i < to; ++i) {
            if (bare[i]) g_object_unref(bare[i]);
            PangoLayout* l = pango_layout_new(context);
            pango_layout_set_font_description(l, description);
            pango_layout_set_text(l, strings[i].data(), static_cast<int>(strings[i].size()));
            if (widths[i] > 0) {
                pango_layout_set_width(l, static_cast<int>(std::lround(widths[i] * PANGO_SCALE)));
                pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
            }
            pango_layout_set_alignment(l, PANGO_ALIGN_CENTER);
            PangoRectangle logical;
            pango_layout_get_extents(l, nullptr, &logical);
            benchmark::DoNotOptimize(logical);
            bare[i] = l;
        }
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_ShapeTextLayout(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        // Each pass starts as a document's first display does: no word met yet.
        TextArea::forgetMeasuredWords();
        s.layOutModel();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(s.texts.size()));
}
BENCHMARK(BM_ShapeTextLayout)->Unit(benchmark::kMillisecond);

void BM_TextLayoutAlone(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) s.layOutAlone();
    s.alone.clear();  // the other benchmarks run without these in memory
    state.SetItemsProcessed(state.iterations() * static_cast<long>(s.texts.size()));
}
BENCHMARK(BM_TextLayoutAlone)->Unit(benchmark::kMillisecond);

void BM_BarePango(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) s.layOutBare();
    state.SetItemsProcessed(state.iterations() * static_cast<long>(s.texts.size()));
}
BENCHMARK(BM_BarePango)->Unit(benchmark::kMillisecond);

double threadCpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The two sides alternating every 100 texts, so that the machine's load
// falls on both alike: CPU time per 10,000 texts of each side, per round.
// The side that runs second in a block of 100 finds pango's code and data
// warm from the first: the same side run twice takes about 5 % less the
// second time. So the sides take turns at going first (balanced); the
// order used before, the shapes always first, is reported beside it.
void measureInterleaved(Scene& s, int rounds, bool balanced) {
    std::vector<double> model, bare, ratio;
    for (int r = 0; r < rounds; ++r) {
        double m = 0, b = 0;
        TextArea::forgetMeasuredWords();
        for (std::size_t from = 0; from < s.texts.size(); from += 100) {
            const bool bareFirst = balanced && (from / 100) % 2 == 1;
            double t0 = threadCpuMs();
            if (bareFirst) s.layOutBare(from, from + 100);
            else s.layOutModel(from, from + 100);
            double t1 = threadCpuMs();
            if (bareFirst) s.layOutModel(from, from + 100);
            else s.layOutBare(from, from + 100);
            double t2 = threadCpuMs();
            m += bareFirst ? t2 - t1 : t1 - t0;
            b += bareFirst ? t1 - t0 : t2 - t1;
        }
        model.push_back(m);
        bare.push_back(b);
        ratio.push_back(m / b);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("interleaved every 100 texts, %s, %d rounds: shape text %.1f ms, bare pango %.1f ms, median ratio %.2f "
                "(lowest %.2f, highest %.2f)\n",
                balanced ? "the sides taking turns at going first" : "the shapes always first", rounds, median(model),
                median(bare), median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()));
}

// What going second is worth: bare pango alternating with itself every 100
// texts, the second run's time against the first's.
void measureOrder(Scene& s, int rounds) {
    std::vector<double> ratio;
    for (int r = 0; r < rounds; ++r) {
        double first = 0, second = 0;
        for (std::size_t from = 0; from < s.texts.size(); from += 100) {
            double t0 = threadCpuMs();
            s.layOutBare(from, from + 100);
            double t1 = threadCpuMs();
            s.layOutBare(from, from + 100);
            double t2 = threadCpuMs();
            first += t1 - t0;
            second += t2 - t1;
        }
        ratio.push_back(second / first);
    }
    std::sort(ratio.begin(), ratio.end());
    std::printf("bare pango against itself, every 100 texts, %d rounds: the second run takes %.2f of the first\n", rounds,
                ratio[ratio.size() / 2]);
}

std::size_t heapInUse() {
    malloc_trim(0);
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// Heap held per text: forget every layout, then lay them all out again and
// keep them.
void reportMemory(Scene& s) {
    for (TextArea* t : s.texts) t->invalidateLayout();
    TextArea::forgetMeasuredWords();
    std::size_t before = heapInUse();
    for (TextArea* t : s.texts) benchmark::DoNotOptimize(t->layout().usedSize());
    std::size_t after = heapInUse();
    double model = (double(after) - double(before)) / double(s.texts.size());

    for (PangoLayout*& l : s.bare)
        if (l) g_object_unref(l), l = nullptr;
    before = heapInUse();
    s.layOutBare();
    after = heapInUse();
    double bare = (double(after) - double(before)) / double(s.texts.size());
    std::printf("memory held per laid-out text: shape text %.0f bytes, bare pango layout %.0f bytes\n", model, bare);
}

// Medians of CPU time: the machine is shared, and wall time swings with its load.
class CpuMedians : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.aggregate_name == "median" && !r.error_occurred) medians[r.run_name.function_name] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Repetitions of the two sides alternate, so a change in the machine's
    // load falls on both.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    bench::initializeBenchmarks(static_cast<int>(args.size()), args.data(), 9);
    scene();
    CpuMedians reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double model = reporter.medians["BM_ShapeTextLayout"], bare = reporter.medians["BM_BarePango"];
    if (model > 0 && bare > 0) {
        std::printf("\nmedian CPU time per 10,000 texts: shape text %.1f ms, bare pango %.1f ms, ratio %.2f (target within 1.3)\n",
                    model, bare, model / bare);
        std::printf("per text: shape text %.1f us, bare pango %.1f us\n", model * 0.1, bare * 0.1);
    }
    if (double alone = reporter.medians["BM_TextLayoutAlone"]; alone > 0 && bare > 0)
        std::printf("draw::TextLayout alone at the same widths: %.1f ms, ratio to bare pango %.2f\n", alone, alone / bare);
    measureInterleaved(scene(), 9, true);
    measureInterleaved(scene(), 9, false);
    measureOrder(scene(), 9);
    std::printf("texts widened for a word longer than their container: %d of %zu\n", scene().widened, scene().texts.size());
    reportMemory(scene());
    return 0;
}
