// The drawing layer against bare cairo and pango, side by side in one run.
//
// Scene: 10,000 shapes (rounded rectangles, ovals and closed Bézier paths,
// each filled and stroked, one in ten with a blurred shadow, each with a
// two-word label) drawn into a 1920 x 1080 bitmap.
//
//   DrawContext  draws through draw::Context (BezierPath, Color, Shadow,
//                TextLayout).
//   BareCairo    draws the same scene with cairo and pango calls only. Its
//                shadows are made the same way as the context makes them (an
//                alpha mask of the shape, blurred by the same box-blur
//                routine, composited at the offset), so both sides do the
//                same work and the difference is the layer's overhead.
//
// Labels are laid out once, before timing, on both sides (a canvas keeps
// its laid-out text between redraws); each frame draws them.
//
// The run ends with the two medians and their ratio.

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchCairoPaths.h"
#include "BenchSupport.h"
#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/ContextBlur.h"
#include "draw/Font.h"
#include "draw/Targets.h"
#include "draw/TextLayout.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int ShapeCount = 10000;
constexpr double LabelSize = 11;

struct Rgb {
    double r, g, b;
};

struct ShapeSpec {
    int kind = 0;  // 0 rounded rectangle, 1 oval, 2 Bézier path
    double x = 0, y = 0, w = 0, h = 0;
    Rgb fill{}, stroke{};
    bool shadow = false;
    std::string label;
};

// A fixed pseudo-random scene, the same on both sides.
std::vector<ShapeSpec> makeScene() {
    static const char* words[] = {"Red",  "Fox",  "Blue", "Owl",  "Grey", "Wolf", "Gold", "Fish",
                                  "Tall", "Tree", "Main", "Road", "Open", "Door", "Fast", "Lane"};
    std::uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1 << 24);
    };
    std::vector<ShapeSpec> scene;
    scene.reserve(ShapeCount);
    for (int i = 0; i < ShapeCount; ++i) {
        ShapeSpec s;
        s.kind = i % 3;
        s.w = 30 + next() * 70;
        s.h = 20 + next() * 50;
        s.x = next() * (Width - s.w);
        s.y = next() * (Height - s.h);
        s.fill = {0.3 + 0.7 * next(), 0.3 + 0.7 * next(), 0.3 + 0.7 * next()};
        s.stroke = {s.fill.r * 0.5, s.fill.g * 0.5, s.fill.b * 0.5};
        s.shadow = i % 10 == 0;
        s.label = std::string(words[i % 16]) + " " + words[(i / 16 + 7) % 16];
        scene.push_back(std::move(s));
    }
    return scene;
}

const std::vector<ShapeSpec>& scene() {
    static const std::vector<ShapeSpec> s = makeScene();
    return s;
}

constexpr double ShadowDx = 3, ShadowDy = -3, ShadowBlur = 4, ShadowAlpha = 0.5;
constexpr double Radius = 8;
constexpr double Kappa = 0.5522847498;

// ---- through draw::Context ------------------------------------------------------

draw::BezierPath pathFor(const ShapeSpec& s) {
    const draw::Rect r(s.x, s.y, s.w, s.h);
    switch (s.kind) {
    case 0: return draw::BezierPath::roundedRect(r, Radius, Radius);
    case 1: return draw::BezierPath::oval(r);
    default: {
        draw::BezierPath p;
        p.moveTo({s.x, s.y + s.h * 0.5});
        p.curveTo({s.x + s.w, s.y + s.h * 0.5}, {s.x + s.w * 0.3, s.y - s.h * 0.2},
                  {s.x + s.w * 0.7, s.y + s.h * 1.2});
        p.curveTo({s.x, s.y + s.h * 0.5}, {s.x + s.w * 1.1, s.y + s.h * 1.1}, {s.x + s.w * 0.1, s.y + s.h});
        p.closePath();
        return p;
    }
    }
}

struct LayerLabels {
    std::vector<draw::TextLayout> layouts;
    LayerLabels() {
        draw::TextAttributes a;
        a.font = draw::Font::withFamily("Helvetica", LabelSize);
        a.foregroundColor = draw::Color::blackColor();
        layouts.reserve(ShapeCount);
        for (const auto& s : scene()) {
            layouts.emplace_back(draw::AttributedString(s.label, a));
            (void)layouts.back().lineCount();  // lay out now, not while timing
        }
    }
};

void drawWithContext(draw::Context& c, const LayerLabels& labels) {
    const draw::Shadow shadow{draw::Size(ShadowDx, ShadowDy), ShadowBlur,
                              draw::Color::blackColor().withAlpha(ShadowAlpha)};
    const auto& shapes = scene();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const ShapeSpec& s = shapes[i];
        draw::BezierPath path = pathFor(s);
        path.setLineWidth(1.5);
        c.saveGState();
        if (s.shadow) c.setShadow(shadow);
        c.fill(path, draw::Color::calibratedRGB(s.fill.r, s.fill.g, s.fill.b));
        c.restoreGState();
        c.stroke(path, draw::Color::calibratedRGB(s.stroke.r, s.stroke.g, s.stroke.b));
        labels.layouts[i].draw(c, {s.x + 4, s.y + s.h - 4});
    }
}

void BM_DrawContext(benchmark::State& state) {
    static LayerLabels labels;
    draw::BitmapOptions o;
    auto target = std::move(draw::BitmapTarget::createWithPixels(Width, Height, o)).value();
    for (auto _ : state) {
        draw::Context& c = target->context();
        c.fillRect({0, 0, double(Width), double(Height)}, draw::Color::whiteColor());
        drawWithContext(c, labels);
        cairo_surface_flush(target->cairoSurface());
        benchmark::DoNotOptimize(target->pixels().data);
    }
}

// ---- bare cairo and pango -----------------------------------------------------------

void barePath(cairo_t* cr, const ShapeSpec& s) {
    const double x = s.x, y = s.y, w = s.w, h = s.h;
    cairo_new_path(cr);
    switch (s.kind) {
    case 0: {
        const double r = std::min({Radius, w / 2, h / 2}), k = r * Kappa;
        cairo_move_to(cr, x + r, y);
        cairo_line_to(cr, x + w - r, y);
        cairo_curve_to(cr, x + w - r + k, y, x + w, y + r - k, x + w, y + r);
        cairo_line_to(cr, x + w, y + h - r);
        cairo_curve_to(cr, x + w, y + h - r + k, x + w - r + k, y + h, x + w - r, y + h);
        cairo_line_to(cr, x + r, y + h);
        cairo_curve_to(cr, x + r - k, y + h, x, y + h - r + k, x, y + h - r);
        cairo_line_to(cr, x, y + r);
        cairo_curve_to(cr, x, y + r - k, x + r - k, y, x + r, y);
        cairo_close_path(cr);
        break;
    }
    case 1:
        bench::cairoEllipse(cr, x, y, w, h);
        break;
    default:
        bench::cairoWave(cr, x, y, w, h);
        break;
    }
}

// The shadow as the context makes it: an alpha mask of the shape over its
// device extents (padded for the blur), blurred, composited at the offset.
void bareShadow(cairo_t* cr, const ShapeSpec& s) {
    const double sigma = ShadowBlur / 2.0;
    const int pad = draw::detail::shadowBlurPadding(sigma);
    barePath(cr, s);
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    const double bx0 = std::floor(std::min(x0, x1)) - pad, by0 = std::floor(std::min(y0, y1)) - pad;
    const int w = int(std::ceil(std::max(x0, x1) + pad - bx0)), h = int(std::ceil(std::max(y0, y1) + pad - by0));
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* mc = cairo_create(mask);
    cairo_matrix_t ctm, toMask, m;
    cairo_get_matrix(cr, &ctm);
    cairo_matrix_init_translate(&toMask, -bx0, -by0);
    cairo_matrix_multiply(&m, &ctm, &toMask);
    cairo_set_matrix(mc, &m);
    barePath(mc, s);
    cairo_set_source_rgb(mc, 0, 0, 0);
    cairo_fill(mc);
    cairo_destroy(mc);
    cairo_surface_flush(mask);
    draw::detail::blurAlphaMask(cairo_image_surface_get_data(mask), w, h, cairo_image_surface_get_stride(mask), sigma);
    cairo_surface_mark_dirty(mask);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, ShadowAlpha);
    // The offset is y-up in the scene's space: on the device y is down.
    cairo_mask_surface(cr, mask, bx0 + ShadowDx, by0 - ShadowDy);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
}

struct BareLabels {
    PangoContext* context = nullptr;
    std::vector<PangoLayout*> layouts;
    BareLabels() {
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* fo = cairo_font_options_create();
        cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(context, fo);
        cairo_font_options_destroy(fo);
        pango_cairo_context_set_resolution(context, 72);
        PangoFontDescription* fd = pango_font_description_from_string("Helvetica");
        pango_font_description_set_absolute_size(fd, LabelSize * PANGO_SCALE);
        for (const auto& s : scene()) {
            PangoLayout* l = pango_layout_new(context);
            pango_layout_set_font_description(l, fd);
            pango_layout_set_text(l, s.label.c_str(), -1);
            pango_layout_get_line_readonly(l, 0);  // lay out now
            layouts.push_back(l);
        }
        pango_font_description_free(fd);
    }
    ~BareLabels() {
        for (auto* l : layouts) g_object_unref(l);
        g_object_unref(context);
    }
};

void BM_BareCairo(benchmark::State& state) {
    static BareLabels labels;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, 0, Height);
    cairo_scale(cr, 1, -1);
    const auto& shapes = scene();
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const ShapeSpec& s = shapes[i];
            if (s.shadow) bareShadow(cr, s);
            barePath(cr, s);
            cairo_set_source_rgb(cr, s.fill.r, s.fill.g, s.fill.b);
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, 1.5);
            cairo_set_source_rgb(cr, s.stroke.r, s.stroke.g, s.stroke.b);
            cairo_stroke(cr);
            // Labels upright in the y-up space.
            cairo_save(cr);
            cairo_translate(cr, s.x + 4, s.y + s.h - 4);
            cairo_scale(cr, 1, -1);
            cairo_set_source_rgb(cr, 0, 0, 0);
            PangoLayoutLine* line = pango_layout_get_line_readonly(labels.layouts[i], 0);
            PangoRectangle logical;
            pango_layout_line_get_extents(line, nullptr, &logical);
            cairo_move_to(cr, 0, -logical.y / double(PANGO_SCALE));
            pango_cairo_show_layout_line(cr, line);
            cairo_restore(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

BENCHMARK(BM_DrawContext)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareCairo)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Nine repetitions unless the command line says otherwise, so there are
    // medians to compare.
    auto medians = bench::runBenchmarks(argc, argv, 9);
    auto layer = medians.find("BM_DrawContext");
    auto bare = medians.find("BM_BareCairo");
    if (layer != medians.end() && bare != medians.end() && bare->second > 0) {
        std::printf("\nmedian draw::Context %.2f ms, bare cairo+pango %.2f ms, ratio %.3f\n", layer->second,
                    bare->second, layer->second / bare->second);
    }
    return 0;
}
