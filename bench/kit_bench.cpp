// The desktop layer against a bare Qt widget, side by side in one run.
//
// Scene: 3,000 shapes (rounded rectangles, ovals and closed Bézier paths,
// each filled and stroked) over a 1920 x 1080 area.
//
//   KitDragRedraw  a kit window of 1920 x 1080 points holding a scroll view
//                  whose document view (20,000 x 20,000 points, scrolled to
//                  the scene) draws the scene through draw::Context. Each
//                  iteration posts a synthetic left-mouse-dragged event to the
//                  application's queue; the document view moves one shape and
//                  marks its whole visible rectangle dirty; the iteration ends
//                  when the window's display pass has redrawn it and Qt has
//                  repainted the content widget from the cairo backing store.
//   BareQtWidget   a plain QWidget: a synthetic QMouseEvent moves the same
//                  shape, the widget draws the same scene with cairo calls into
//                  a QImage of the same size and blits it in paintEvent.
//
// Both run under Qt's offscreen platform (set here unless QT_QPA_PLATFORM is
// given); before timing, the two pictures are compared pixel by pixel. The
// run ends with the two medians and their ratio.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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
#include "draw/Image.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"
#include "kit/bench/BareQtBaseline.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int ShapeCount = 3000;
constexpr double OriginX = 5000, OriginY = 5000;  // where the scene lies in the document
constexpr double Radius = 8, Kappa = 0.5522847498, LineWidth = 1.5;

struct Rgb {
    double r, g, b;
};

struct ShapeSpec {
    int kind = 0;  // 0 rounded rectangle, 1 oval, 2 Bézier path
    double x = 0, y = 0, w = 0, h = 0;
    Rgb fill{}, stroke{};
};

// A fixed pseudo-random scene in document coordinates, the same on both sides.
std::vector<ShapeSpec> makeScene() {
    std::uint32_t seed = 4242;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1 << 24);
    };
    std::vector<ShapeSpec> scene;
    for (int i = 0; i < ShapeCount; ++i) {
        ShapeSpec s;
        s.kind = i % 3;
        s.w = 20 + next() * 60;
        s.h = 15 + next() * 45;
        s.x = OriginX + next() * (Width - s.w);
        s.y = OriginY + next() * (Height - s.h);
        s.fill = {0.3 + 0.7 * next(), 0.3 + 0.7 * next(), 0.3 + 0.7 * next()};
        s.stroke = {s.fill.r * 0.5, s.fill.g * 0.5, s.fill.b * 0.5};
        scene.push_back(s);
    }
    return scene;
}

// ---- through kit ------------------------------------------------------------------

draw::BezierPath pathFor(const ShapeSpec& s) {
    const draw::Rect r(s.x, s.y, s.w, s.h);
    draw::BezierPath p;
    switch (s.kind) {
    case 0: p = draw::BezierPath::roundedRect(r, Radius, Radius); break;
    case 1: p = draw::BezierPath::oval(r); break;
    default:
        p.moveTo({s.x, s.y + s.h * 0.5});
        p.curveTo({s.x + s.w, s.y + s.h * 0.5}, {s.x + s.w * 0.3, s.y - s.h * 0.2},
                  {s.x + s.w * 0.7, s.y + s.h * 1.2});
        p.curveTo({s.x, s.y + s.h * 0.5}, {s.x + s.w * 1.1, s.y + s.h * 1.1}, {s.x + s.w * 0.1, s.y + s.h});
        p.closePath();
    }
    p.setLineWidth(LineWidth);
    return p;
}

// The document view: a canvas that keeps its shapes' paths (as a drawing
// program keeps its graphics) and redraws what is dirty.
class SceneView : public kit::View {
public:
    explicit SceneView(std::vector<ShapeSpec> scene) : View(draw::Rect(0, 0, 20000, 20000)), scene_(std::move(scene)) {
        for (const auto& s : scene_) paths_.push_back(pathFor(s));
    }
    void drawRect(const draw::Rect& dirty, draw::Context& c) override {
        c.fillRect(dirty, draw::Color::whiteColor());
        for (std::size_t i = 0; i < scene_.size(); ++i) {
            const ShapeSpec& s = scene_[i];
            if (!draw::intersectsRect(dirty, draw::Rect(s.x - 2, s.y - 2, s.w + 4, s.h + 4))) continue;
            c.fill(paths_[i], draw::Color::deviceRGB(s.fill.r, s.fill.g, s.fill.b));
            c.stroke(paths_[i], draw::Color::deviceRGB(s.stroke.r, s.stroke.g, s.stroke.b));
        }
    }
    bool isOpaque() const override { return true; }
    // A drag moves the first shape one point to and fro and redraws the visible area.
    void mouseDragged(const kit::Event&) override {
        step_ = -step_;
        scene_[0].x += step_;
        paths_[0] = pathFor(scene_[0]);
        ++drags;
        setNeedsDisplayInRect(visibleRect());
    }
    int drags = 0;

private:
    std::vector<ShapeSpec> scene_;
    std::vector<draw::BezierPath> paths_;
    double step_ = 1;
};

struct KitSide {
    std::unique_ptr<kit::Window> window;
    SceneView* view = nullptr;
    KitSide() {
        window = std::make_unique<kit::Window>(draw::Rect(0, 0, Width, Height));
        auto* scroll = window->contentView()->addSubview(
            std::make_unique<kit::ScrollView>(draw::Rect(0, 0, Width, Height)));
        auto doc = std::make_unique<SceneView>(makeScene());
        view = doc.get();
        scroll->setDocumentView(std::move(doc));
        scroll->contentView()->scrollToPoint(draw::Point(OriginX, OriginY));
        window->makeKeyAndOrderFront();
        kit::Application::shared().processEvents();
        kit::benchmarking::repaintWindowContent(*window);
    }
    void frame() {
        auto& app = kit::Application::shared();
        app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, draw::Point(960, 540), window.get()));
        app.processEvents();  // dispatches the event, then the display pass redraws
        kit::benchmarking::repaintWindowContent(*window);  // Qt paints the widget from the backing store now
    }
};

// ---- a bare Qt widget painting a cairo image ---------------------------------------

void cairoPath(cairo_t* cr, const ShapeSpec& s) {
    cairo_new_path(cr);
    switch (s.kind) {
    case 0: {
        const double x = s.x, y = s.y, w = s.w, h = s.h;
        const double r = std::min(Radius, std::min(w, h) / 2), k = r * (1 - Kappa);
        cairo_move_to(cr, x + r, y);
        cairo_line_to(cr, x + w - r, y);
        cairo_curve_to(cr, x + w - k, y, x + w, y + k, x + w, y + r);
        cairo_line_to(cr, x + w, y + h - r);
        cairo_curve_to(cr, x + w, y + h - k, x + w - k, y + h, x + w - r, y + h);
        cairo_line_to(cr, x + r, y + h);
        cairo_curve_to(cr, x + k, y + h, x, y + h - k, x, y + h - r);
        cairo_line_to(cr, x, y + r);
        cairo_curve_to(cr, x, y + k, x + k, y, x + r, y);
        cairo_close_path(cr);
        break;
    }
    case 1:
        bench::cairoEllipse(cr, s.x, s.y, s.w, s.h);
        break;
    default:
        bench::cairoWave(cr, s.x, s.y, s.w, s.h);
    }
}

// Paints the scene as the scroll view shows it: document coordinates, y up.
void drawScene(cairo_t* cr, const std::vector<ShapeSpec>& scene) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, 1, 0, 0, -1, -OriginX, Height + OriginY);
    cairo_set_matrix(cr, &m);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_width(cr, LineWidth);
    for (const ShapeSpec& sh : scene) {
        cairoPath(cr, sh);
        cairo_set_source_rgb(cr, sh.fill.r, sh.fill.g, sh.fill.b);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, sh.stroke.r, sh.stroke.g, sh.stroke.b);
        cairo_stroke(cr);
    }
}

// The plain Qt widget: each mouse move moves the first shape and paints the
// whole scene again into its image.
struct BareSide {
    std::vector<ShapeSpec> scene = makeScene();
    double step = 1;
    int moves = 0;
    kit::benchmarking::BareQtWidget widget{Width, Height, [this](cairo_t* cr) { drawScene(cr, scene); },
                                           [this] {
                                               step = -step;
                                               scene[0].x += step;
                                               ++moves;
                                           }};
    void frame() { widget.frame(960, 540); }
};

// Made on first use, taken down in main before Qt's objects go.
std::unique_ptr<KitSide> kitInstance;
std::unique_ptr<BareSide> bareInstance;
KitSide& kitSide() {
    if (!kitInstance) kitInstance = std::make_unique<KitSide>();
    return *kitInstance;
}
BareSide& bareSide() {
    if (!bareInstance) bareInstance = std::make_unique<BareSide>();
    return *bareInstance;
}

void BM_KitDragRedraw(benchmark::State& state) {
    KitSide& k = kitSide();
    for (auto _ : state) k.frame();
    benchmark::DoNotOptimize(k.view->drags);
}

void BM_BareQtWidget(benchmark::State& state) {
    BareSide& b = bareSide();
    for (auto _ : state) b.frame();
    benchmark::DoNotOptimize(b.moves);
}

BENCHMARK(BM_KitDragRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareQtWidget)->Unit(benchmark::kMillisecond)->UseRealTime();

// The share of pixels that differ by more than a few levels between the two pictures.
double pictureDifference() {
    auto snap = kitSide().window->snapshot();
    const kit::benchmarking::BareQtWidget& bare = bareSide().widget;
    if (!snap) return 1;
    draw::BitmapView px = snap->bitmap();
    if (px.width != bare.width() || px.height != bare.height()) return 1;
    long differing = 0;
    for (int y = 0; y < px.height; ++y) {
        const std::uint32_t* row = bare.row(y);
        for (int x = 0; x < px.width; ++x) {
            const std::uint32_t a = px.premultipliedAt(x, y), b = row[x];
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 3) {
                    ++differing;
                    break;
                }
        }
    }
    return double(differing) / (double(px.width) * px.height);
}

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();  // makes Qt's application object too
    {
        auto snap = kitSide().window->snapshot();
        const kit::benchmarking::BareQtWidget& bare = bareSide().widget;
        std::printf("kit window %d x %d pixels, bare widget %d x %d pixels\n", snap ? snap->bitmap().width : 0,
                    snap ? snap->bitmap().height : 0, bare.width(), bare.height());
    }
    // Antialiasing at shape edges differs in a few hundredths of a percent.
    if (!bench::picturesAgree("kit and bare", pictureDifference(), 0.001)) {
        kitInstance.reset();
        bareInstance.reset();
        return 1;
    }

    // Nine repetitions unless the command line says otherwise, so there are medians to compare.
    auto medians = bench::runBenchmarks(argc, argv, 9);
    auto kitMedian = medians.find("BM_KitDragRedraw");
    auto bareMedian = medians.find("BM_BareQtWidget");
    if (kitMedian != medians.end() && bareMedian != medians.end() && bareMedian->second > 0)
        std::printf("\nmedian kit drag-to-redraw %.2f ms, bare Qt widget %.2f ms, ratio %.3f\n", kitMedian->second,
                    bareMedian->second, kitMedian->second / bareMedian->second);
    std::fflush(stdout);
    kitInstance.reset();
    bareInstance.reset();
    return 0;
}
