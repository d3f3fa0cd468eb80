// Style chits: the chits of every kind of a shape and of a line, made at 2x
// as a selection change makes them, against the same prototypes drawn bare.
//
//   BM_StyleChits     every chit the style widget shows for a shape (fill,
//                     stroke, shadow, font, image, shape, text placement)
//                     and a line (stroke, line type, arrows, shadow) and
//                     their all-styles chits: 13 chits, each rendering its
//                     prototype through ZDGraphic2Image at 2x (the font chit
//                     is laid out with pango, the missing image and the text
//                     placement are named pictures); as on a selection
//                     change back to styles seen before, the prototypes are
//                     the ones the chits made for those elements last time
//   BM_RenderedChits  the chits of those kinds that go through the renderer
//   BM_RenderedChitsNewStyles  the same for graphics with style elements the
//                     chits have not seen: each prototype made anew
//   BM_BareChitDraw   the baseline of BM_RenderedChits: the same prototypes,
//                     made once beforehand, drawn with drawWithViewSettings
//                     into cairo bitmaps of the same sizes and scales, each
//                     copied into an image as the renderer answers one
//
// Targets: BM_RenderedChits and the whole set (BM_StyleChits) within 1.5x
// of BM_BareChitDraw, and the whole set under 8 ms. The run ends with the medians and the ratio.
//
//   inspector_controls_bench [google benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "draw/Targets.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "inspectors.subproj/controls/ZDStyleCell.h"
#include "kit/Application.h"

namespace {

constexpr double Scale = 2;

struct Chits {
    std::shared_ptr<ShapedGraphic> shape;
    std::shared_ptr<LineGraphic> line;
    // (graphic, kind) of every chit, and of those the renderer draws.
    std::vector<std::pair<std::shared_ptr<Graphic>, unsigned>> all, rendered;
    // The rendered ones' prototypes, their picture sizes and scales.
    struct Bare {
        std::shared_ptr<Graphic> proto;
        double side, scale;
    };
    std::vector<Bare> bare;

    Chits() {
        shape = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 120, 80});
        shape->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.2, 0.5, 0.9, 1)), nullptr);
        shape->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(3)->styleWithCornerRadius(8), nullptr);
        shape->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
        shape->setTextContents("Label", nullptr);
        line = LineGraphic::lineWithPoints({{0, 0}, {80, 40}, {160, 0}});
        line->setStrokeStyle(StrokeStyleElement::defaultStroke()
                                 ->styleWithLineWidth(2)
                                 ->styleWithHeadArrow(LineEnd::lineEndForType(1))
                                 ->styleWithLineType(StrokeStyleElement::CurvedLine),
                             nullptr);
        for (std::shared_ptr<Graphic> g : {std::shared_ptr<Graphic>(shape), std::shared_ptr<Graphic>(line)}) {
            for (unsigned k : ZDStyleWidgetController::kindsForGraphic(*g)) all.push_back({g, k});
        }
        for (auto& [g, k] : all) {
            if (k == ZDStyleKind::Font || k == ZDStyleKind::TextPlacement || k == ZDStyleKind::Image) continue;
            rendered.push_back({g, k});
            const double side = k == ZDStyleKind::Fill || k == ZDStyleKind::Stroke ? 18 : k == ZDStyleKind::Arrows ? 36 : 72;
            bare.push_back({ZDStyleCell::prototypeForChit(*g, k, false), side, 18.0 / side});
        }
    }
};

Chits& chits() {
    static Chits c;
    return c;
}

void makeChits(benchmark::State& state, const std::vector<std::pair<std::shared_ptr<Graphic>, unsigned>>& list) {
    for (auto _ : state) {
        for (auto& [g, k] : list) {
            ZDStyleCell chit;
            chit.setCellStyle(k, g);
            benchmark::DoNotOptimize(chit.image());
        }
    }
    state.counters["chits"] = double(list.size());
}

void BM_StyleChits(benchmark::State& state) { makeChits(state, chits().all); }
void BM_RenderedChits(benchmark::State& state) { makeChits(state, chits().rendered); }

// The same chits for graphics whose styles the chits have not seen: each
// iteration takes the next of 16 copies of the shape and the line, each
// with style elements of its own (equal in value), more than the chits keep
// prototypes for, so every prototype is made anew.
void BM_RenderedChitsNewStyles(benchmark::State& state) {
    static const std::vector<Chits> copies(16);
    std::size_t next = 0;
    for (auto _ : state) {
        for (auto& [g, k] : copies[next].rendered) {
            ZDStyleCell chit;
            chit.setCellStyle(k, g);
            benchmark::DoNotOptimize(chit.image());
        }
        next = (next + 1) % copies.size();
    }
    state.counters["chits"] = double(chits().rendered.size());
}

void BM_BareChitDraw(benchmark::State& state) {
    ZDDrawingViewProperties props;
    props.backingScale = Scale;
    props.isScreen = false;
    for (auto _ : state) {
        for (const auto& b : chits().bare) {
            props.pixelsPerPoint = Scale * b.scale;
            draw::BitmapOptions o;
            o.scale = Scale;
            o.flipped = true;
            auto target = draw::BitmapTarget::create({18, 18}, o);
            auto& ctx = target.value()->context();
            ctx.scale(b.scale, b.scale);
            if (b.proto) b.proto->drawWithViewSettings(ctx, props);
            benchmark::DoNotOptimize(target.value()->makeImage());
        }
    }
    state.counters["chits"] = double(chits().bare.size());
}

BENCHMARK(BM_StyleChits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderedChits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderedChitsNewStyles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareChitDraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();
    ZDStyleCell::setScreenScale(Scale);
    auto medians = bench::runBenchmarks(argc, argv, 9, [] {
        std::printf("style chits: %zu in the set, %zu through the renderer, at %.0fx\n", chits().all.size(),
                    chits().rendered.size(), Scale);
    });
    const double all = medians["BM_StyleChits"], rendered = medians["BM_RenderedChits"], bare = medians["BM_BareChitDraw"];
    const double fresh = medians["BM_RenderedChitsNewStyles"];
    if (bare > 0)
        std::printf("\nmedians: set %.3f ms (target under 8 ms), rendered %.3f ms, bare %.3f ms, ratio %.2f "
                    "(target within 1.5); set / bare %.2f (target within 1.5); new styles %.3f ms, ratio %.2f\n",
                    all, rendered, bare, rendered / bare, all / bare, fresh, fresh / bare);
    std::fflush(stdout);
    return 0;
}
