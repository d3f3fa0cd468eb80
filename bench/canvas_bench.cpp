// The canvas view against bare cairo, side by side in one run, under Qt's
// offscreen platform.
//
//   CanvasRedraw      a 1920 x 1080 window shows a canvas four windows large
//                     (3840 x 2160) at 100 %, holding 10,000 shapes of the
//                     draw benchmark's kinds (rounded rectangles, ovals and a
//                     closed Bézier shape, filled, stroked at 1.5 pt, each
//                     with a two-word label); each iteration marks the visible
//                     area dirty and runs the window's display pass.
//   BareCairoVisible  the same visible area drawn with cairo alone: only the
//                     graphics meeting it, their outlines and laid-out labels
//                     made before timing.
//   CanvasMoveOne     the model benchmark's dense 10,000-graphic canvas: one
//                     shape moves by a point (back and forth) and the window's
//                     display pass redraws what the move made dirty.
//   BareCairoMoveRects  cairo alone drawing the union of the rectangles the
//                     move made dirty once, as the window's pass does: the
//                     graphics meeting it.
//   ModelMoveOne, ViewPassesMoveRects  the move's two parts on their own:
//                     the model's move with its notices (nothing drawn), and
//                     the view's drawing passes over the move's rectangles
//                     into a bitmap (no window pass).
//   ViewPassMoveUnion the view's one pass over the union of those rectangles
//                     into a bitmap, every graphic drawn: what the bare side
//                     draws, without the move and the window's pass.
//   CanvasPan10px     the large canvas scrolled by 10 points, right and back
//                     in turn: the window moves the pixels it has and redraws
//                     the exposed strip.
//   BareCairoPanStrip cairo alone drawing that strip's graphics.
//   CanvasMoveOneDrawn, CanvasPan10pxDrawn  the move and the pan with the
//                     view's kept pictures of its graphics off: every graphic
//                     drawn, as the bare side draws them.
//
// Before timing the run compares the view's picture of each area with the
// bare one and prints the share of pixels that differ; with
// CANVAS_BENCH_PNG=<prefix> in the environment it also writes both pictures.
// --full-scan turns the canvas's spatial index off (every graphic is looked at
// in every pass) for a comparison.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchCanvas.h"
#include "BenchDocuments.h"
#include "BenchSupport.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewGraphicPictures.h"
#include "control.subproj/core/DravelViewModel.h"
#include "draw/Context.h"
#include "draw/Targets.h"
#include "draw/TextLayout.h"
#include "kit/Application.h"
#include "kit/DirtyRects.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int ShapeCount = 10000;

// ---- the documents -----------------------------------------------------------------

std::unique_ptr<ZDPortfolio> makeLargeCanvasDocument() {
    static const char* kinds[] = {"RoundedRectangle", "Circle", "Cloud"};
    static const char* words[] = {"Red",  "Fox",  "Blue", "Owl",  "Grey", "Wolf", "Gold", "Fish",
                                  "Tall", "Tree", "Main", "Road", "Open", "Door", "Fast", "Lane"};
    std::uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1 << 24);
    };
    const double cw = 2.0 * Width, ch = 2.0 * Height;
    auto p = std::make_unique<ZDPortfolio>();
    p->disallowNotifications();
    auto m = p->addModelAtIndex(0, nullptr);
    m->setCanvasSizeIsMeasuredInPages(false, nullptr);
    m->setCanvasSize({cw, ch}, nullptr);
    std::vector<std::shared_ptr<Graphic>> list;
    list.reserve(ShapeCount);
    for (int i = 0; i < ShapeCount; ++i) {
        const double w = 30 + next() * 70, h = 20 + next() * 50;
        const double x = next() * (cw - w), y = next() * (ch - h);
        const double r = 0.3 + 0.7 * next(), g = 0.3 + 0.7 * next(), b = 0.3 + 0.7 * next();
        auto s = ShapedGraphic::graphicWithShapeName(kinds[i % 3], {x, y, w, h});
        s->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(r, g, b)), nullptr);
        auto stroke = StrokeStyleElement::defaultStroke();
        s->setStrokeStyle(stroke->styleWithColor(draw::Color::calibratedRGB(r * 0.5, g * 0.5, b * 0.5))->styleWithLineWidth(1.5),
                          nullptr);
        s->setShadowStyleDraws(false, nullptr);
        s->setTextContents(std::string(words[i % 16]) + " " + words[(i / 16 + 7) % 16], nullptr);
        list.push_back(s);
    }
    m->layers()[0]->addGraphics(list, nullptr);
    p->allowNotifications();
    return p;
}

// ---- the bare side ----------------------------------------------------------------

// What cairo needs to draw one graphic, made before timing.
struct BareItem {
    draw::Rect bounds;  // drawing bounds, for the visibility test
    cairo_path_t* path = nullptr;        // the fill outline
    cairo_path_t* strokePath = nullptr;  // the stroke outline (pixel-aligned as the graphic aligns it)
    draw::BezierPath strokeAttributes;   // width, caps, joins, dashes
    bool fills = false, strokes = false;
    double fill[4]{}, stroke[4]{};
    std::shared_ptr<const draw::TextLayout> label;  // a copy of the text area's layout
    bool clipsLabel = false;
    cairo_matrix_t labelMatrix{};
};

void rgba(const draw::Color& c, double out[4]) {
    c.getRGBA(out[0], out[1], out[2], out[3]);
}

class BareScene {
public:
    BareScene() : scratch_(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1)), cr_(cairo_create(scratch_)) {}
    ~BareScene() {
        for (auto& i : items_) {
            cairo_path_destroy(i.path);
            if (i.strokePath) cairo_path_destroy(i.strokePath);
        }
        cairo_destroy(cr_);
        cairo_surface_destroy(scratch_);
    }
    BareScene(const BareScene&) = delete;
    BareScene& operator=(const BareScene&) = delete;

    // The graphics of the canvas meeting any of rects, back to front, groups
    // opened up into their members.
    void collect(const ZDModel& model, const std::vector<draw::Rect>& rects) {
        for (const auto& layer : model.layers())
            for (std::size_t i = layer->graphics().size(); i-- > 0;) add(*layer->graphics()[i], rects);
    }
    std::size_t size() const { return items_.size(); }

    // Fills each rectangle white and draws, clipped to it, the items meeting it.
    void draw(cairo_t* cr, const std::vector<draw::Rect>& rects) const {
        for (const draw::Rect& r : rects) {
            cairo_save(cr);
            cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
            cairo_clip(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            for (const BareItem& i : items_)
                if (draw::intersectsRect(i.bounds, r)) drawItem(cr, i);
            cairo_restore(cr);
        }
    }

    // As the window's display pass draws the move: the union of its
    // rectangles (the graphic's old and new places, overlapping) filled
    // white and the items meeting it drawn once.
    void drawOnce(cairo_t* cr, const std::vector<draw::Rect>& rects) const { draw(cr, {unionOf(rects)}); }

    static draw::Rect unionOf(const std::vector<draw::Rect>& rects) {
        draw::Rect u;
        for (const draw::Rect& r : rects) u = u.isEmpty() ? r : draw::unionRect(u, r);
        return u;
    }

private:
    static void drawItem(cairo_t* cr, const BareItem& i) {
        cairo_new_path(cr);
        cairo_append_path(cr, i.path);
        if (i.fills) {
            cairo_set_source_rgba(cr, i.fill[0], i.fill[1], i.fill[2], i.fill[3]);
            cairo_fill_preserve(cr);
        }
        // The label between the fill and the stroke, clipped to the shape when its text is.
        if (i.label) {
            cairo_save(cr);
            if (i.clipsLabel) cairo_clip_preserve(cr);
            cairo_transform(cr, &i.labelMatrix);
            i.label->draw(cr, {0, 0});
            cairo_restore(cr);
        }
        if (i.strokes) {
            cairo_new_path(cr);
            cairo_append_path(cr, i.strokePath);
            i.strokeAttributes.applyStrokeAttributes(cr);
            cairo_set_source_rgba(cr, i.stroke[0], i.stroke[1], i.stroke[2], i.stroke[3]);
            cairo_stroke(cr);
        }
        cairo_new_path(cr);
    }

    void add(const Graphic& g, const std::vector<draw::Rect>& rects) {
        if (auto* group = dynamic_cast<const Group*>(&g)) {
            for (std::size_t i = group->graphics().size(); i-- > 0;) add(*group->graphics()[i], rects);
            return;
        }
        BareItem item;
        item.bounds = g.drawingBounds();
        bool meets = false;
        for (const auto& r : rects) meets = meets || draw::intersectsRect(item.bounds, r);
        if (!meets) return;
        auto fill = g.fillStyle();
        auto stroke = g.strokeStyle();
        const double width = stroke ? stroke->lineWidth() : 0, radius = stroke ? stroke->cornerRadius() : 0;
        draw::Context& aligned = alignment_->context();
        cairo_new_path(cr_);
        g.pathOfType(1, width, &aligned, 1, radius, true).appendToCairo(cr_);
        item.path = cairo_copy_path(cr_);
        item.fills = fill && fill->draws() && !g.isLineGraphic();
        if (item.fills) rgba(fill->color(), item.fill);
        item.strokes = stroke && stroke->draws() && width > 0;
        if (item.strokes) {
            rgba(stroke->color(), item.stroke);
            item.strokeAttributes = g.pathOfType(2, width, &aligned, 1, radius, true);
            cairo_new_path(cr_);
            item.strokeAttributes.appendToCairo(cr_);
            item.strokePath = cairo_copy_path(cr_);
        }
        if (TextArea* text = g.textArea(); text && !text->isEmpty()) {
            auto label = std::make_shared<draw::TextLayout>(text->layout());
            (void)label->lineCount();  // laid out now, not while timing
            item.label = label;
            const draw::AffineTransform t = text->textTransform();
            if (auto* solid = dynamic_cast<const SolidGraphic*>(&g); solid && solid->textPositionStyle()) {
                const int flow = solid->textPositionStyle()->textFlow();
                item.clipsLabel = flow == TextPositionStyle::FlowClip || flow == TextPositionStyle::FlowWrapToShape;
            }
            cairo_matrix_init(&item.labelMatrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
        }
        items_.push_back(item);
    }

    cairo_surface_t* scratch_;
    cairo_t* cr_;
    // A y-down context at one pixel per point: the device grid the pictures are drawn on.
    std::unique_ptr<draw::BitmapTarget> alignment_ = [] {
        draw::BitmapOptions o;
        o.flipped = true;
        return std::move(draw::BitmapTarget::create({1, 1}, o)).value();
    }();
    std::vector<BareItem> items_;
};

// ---- the canvas side -------------------------------------------------------------

struct CanvasWindow {
    std::unique_ptr<ZDPortfolio> document;
    std::unique_ptr<DravelViewModel> viewModel = std::make_unique<DravelViewModel>();
    std::unique_ptr<kit::Window> window;
    GraphicView* view = nullptr;

    CanvasWindow(std::unique_ptr<ZDPortfolio> doc, draw::Point scrollTo) : document(std::move(doc)) {
        window = std::make_unique<kit::Window>(draw::Rect(0, 0, Width, Height));
        view = bench::showCanvas(*window, {Width, Height}, *viewModel, document->models()[0], scrollTo);
    }
    ZDModel& model() const { return *document->models()[0]; }
};

// The view's own pass over r, into a bitmap of r at 1 pixel per point.
std::unique_ptr<draw::BitmapTarget> viewPicture(GraphicView& view, const draw::Rect& r) {
    draw::BitmapOptions o;
    o.flipped = true;
    o.background = draw::Color::whiteColor();
    auto target = std::move(draw::BitmapTarget::create(r.size, o)).value();
    draw::Context& c = target->context();
    c.saveGState();
    c.translate(-r.origin.x, -r.origin.y);
    view.drawRect(r, c);
    c.restoreGState();
    cairo_surface_flush(target->cairoSurface());
    return target;
}

// The share of pixels of r differing by more than a few levels between the
// view's picture and the bare one.
double pictureDifference(GraphicView& view, const BareScene& bare, const draw::Rect& r) {
    auto mine = viewPicture(view, r);
    const draw::BitmapView px = mine->pixels();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px.width, px.height);
    cairo_t* cr = cairo_create(s);
    cairo_translate(cr, -r.origin.x, -r.origin.y);
    bare.draw(cr, {r});
    cairo_destroy(cr);
    cairo_surface_flush(s);
    if (std::getenv("CANVAS_BENCH_PNG")) {
        static int n = 0;
        std::string base = std::string(std::getenv("CANVAS_BENCH_PNG")) + std::to_string(n++);
        cairo_surface_write_to_png(s, (base + "-bare.png").c_str());
        cairo_surface_write_to_png(mine->cairoSurface(), (base + "-view.png").c_str());
    }
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    long differing = 0;
    for (int y = 0; y < px.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < px.width; ++x) {
            const std::uint32_t a = px.premultipliedAt(x, y), b = row[x];
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 3) {
                    ++differing;
                    break;
                }
        }
    }
    cairo_surface_destroy(s);
    return double(differing) / (double(px.width) * px.height);
}

// The pixels of r the bare side draws under a clip of r that are more than
// levels apart from its own drawing of all of whole (which holds r) with
// nothing cut at r's sides: what the view may not leave apart, as a pass
// over a few places must show what a whole pass shows. Both drawn where the
// window shows them (whole's origin at the surface's origin).
long bareCutAgainstWhole(const BareScene& bare, const draw::Rect& r, const draw::Rect& whole, int levels) {
    auto drawn = [&](const draw::Rect& area) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(whole.width()), int(whole.height()));
        cairo_t* cr = cairo_create(s);
        cairo_translate(cr, -whole.origin.x, -whole.origin.y);
        bare.draw(cr, {area});
        cairo_destroy(cr);
        cairo_surface_flush(s);
        return s;
    };
    cairo_surface_t* cut = drawn(r);
    cairo_surface_t* all = drawn(whole);
    const int stride = cairo_image_surface_get_stride(cut);
    const unsigned char* a = cairo_image_surface_get_data(cut);
    const unsigned char* b = cairo_image_surface_get_data(all);
    long apart = 0;
    for (int y = int(r.minY() - whole.minY()); y < int(r.maxY() - whole.minY()); ++y)
        for (int x = int(r.minX() - whole.minX()); x < int(r.maxX() - whole.minX()); ++x) {
            const std::uint32_t p = *reinterpret_cast<const std::uint32_t*>(a + std::size_t(y) * stride + x * 4);
            const std::uint32_t q = *reinterpret_cast<const std::uint32_t*>(b + std::size_t(y) * stride + x * 4);
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)) > levels) {
                    ++apart;
                    break;
                }
        }
    cairo_surface_destroy(cut);
    cairo_surface_destroy(all);
    return apart;
}

struct RedrawScene {
    CanvasWindow canvas{makeLargeCanvasDocument(), {Width / 2.0, Height / 2.0}};
    draw::Rect visible = canvas.view->visibleRect();
    BareScene bare;
    RedrawScene() { bare.collect(canvas.model(), {visible}); }
};

struct MoveScene {
    CanvasWindow canvas{bench::makeTenThousandGraphicDocument(), {0, 0}};
    std::shared_ptr<Graphic> moved;
    std::vector<draw::Rect> rects;  // what one move makes dirty
    double displayedArea = 0;       // what the window redrew for it, square points
    BareScene bare;
    double step = 1;
    MoveScene() {
        // A shape in the middle of the dense canvas.
        for (const auto& g : canvas.model().layers()[0]->graphics())
            if (g->textArea() && draw::pointInRect({960, 540}, g->frame())) moved = g;
        canvas.view->setNeedsDisplay(false);
        moveOnce();
        rects = canvas.view->dirtyRects();
        canvas.window->displayIfNeeded();
        displayedArea = kit::totalArea(canvas.window->lastDisplayedRects());
        bare.collect(canvas.model(), rects);
    }
    void moveOnce() {
        moved->moveBy(step, 0, nullptr);
        step = -step;
    }
};

// The large canvas scrolled by 10 points to the right and back in turn: each
// scroll moves the pixels already drawn and redraws the exposed strip.
struct PanScene {
    CanvasWindow canvas{makeLargeCanvasDocument(), {Width / 2.0, Height / 2.0}};
    kit::ClipView* clip = canvas.view->enclosingScrollView()->contentView();
    draw::Point origin = clip->bounds().origin;
    double step = 10;
    std::vector<draw::Rect> strips;      // the exposed strip of each direction, view coordinates
    std::vector<double> displayedAreas;  // what the window redrew for each, square points
    std::vector<draw::Point> shownFrom;  // the visible rectangle's origin after each scroll
    BareScene bare;
    PanScene() {
        for (int i = 0; i < 2; ++i) {
            draw::Rect before = canvas.view->visibleRect();
            panOnce();
            draw::Rect after = canvas.view->visibleRect();
            strips.push_back(step < 0 ? draw::Rect(before.maxX(), after.y(), after.maxX() - before.maxX(), after.height())
                                      : draw::Rect(after.x(), after.y(), before.x() - after.x(), after.height()));
            displayedAreas.push_back(kit::totalArea(canvas.window->lastDisplayedRects()));
            shownFrom.push_back(after.origin);
        }
        bare.collect(canvas.model(), strips);
    }
    void panOnce() {
        origin.x += step;
        step = -step;
        clip->scrollToPoint(origin);
        canvas.window->displayIfNeeded();
    }
};

std::unique_ptr<RedrawScene> redrawInstance;
std::unique_ptr<MoveScene> moveInstance;
std::unique_ptr<PanScene> panInstance;
PanScene& panScene() {
    if (!panInstance) panInstance = std::make_unique<PanScene>();
    return *panInstance;
}
RedrawScene& redrawScene() {
    if (!redrawInstance) redrawInstance = std::make_unique<RedrawScene>();
    return *redrawInstance;
}
MoveScene& moveScene() {
    if (!moveInstance) moveInstance = std::make_unique<MoveScene>();
    return *moveInstance;
}

struct BareSurface {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
    cairo_t* cr = cairo_create(surface);
    ~BareSurface() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

// Every graphic drawn, as the bare side draws them: the pictures the view
// keeps of unchanged graphics are off here (they would lay the graphics
// down instead of drawing them).
void BM_CanvasRedraw(benchmark::State& state) {
    RedrawScene& s = redrawScene();
    const bool pictures = graphicpictures::Pictures::enabled();
    graphicpictures::Pictures::setEnabled(false);
    for (auto _ : state) {
        s.canvas.view->setNeedsDisplayInRect(s.visible);
        s.canvas.window->displayIfNeeded();
    }
    graphicpictures::Pictures::setEnabled(pictures);
    state.counters["graphics"] = double(s.canvas.view->graphicsDrawnInLastPass());
}

void BM_BareCairoVisible(benchmark::State& state) {
    RedrawScene& s = redrawScene();
    BareSurface out;
    cairo_translate(out.cr, -s.visible.origin.x, -s.visible.origin.y);
    for (auto _ : state) {
        s.bare.draw(out.cr, {s.visible});
        cairo_surface_flush(out.surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(out.surface));
    }
    state.counters["graphics"] = double(s.bare.size());
}

void BM_CanvasMoveOne(benchmark::State& state) {
    MoveScene& s = moveScene();
    const std::size_t passes = s.canvas.view->drawingPasses();
    for (auto _ : state) {
        s.moveOnce();
        s.canvas.window->displayIfNeeded();
    }
    state.counters["graphics"] = double(s.canvas.view->graphicsDrawnInLastPass());
    state.counters["passes"] = double(s.canvas.view->drawingPasses() - passes) / double(state.iterations());
}

// The same move with every graphic drawn, as the bare side draws them: the
// pictures the view keeps of unchanged graphics are off.
void BM_CanvasMoveOneDrawn(benchmark::State& state) {
    MoveScene& s = moveScene();
    const bool pictures = graphicpictures::Pictures::enabled();
    graphicpictures::Pictures::setEnabled(false);
    for (auto _ : state) {
        s.moveOnce();
        s.canvas.window->displayIfNeeded();
    }
    graphicpictures::Pictures::setEnabled(pictures);
    state.counters["graphics"] = double(s.canvas.view->graphicsDrawnInLastPass());
}

// The model's part of a move alone: the move and its notices, the view
// marking the two places dirty; nothing is drawn.
void BM_ModelMoveOne(benchmark::State& state) {
    MoveScene& s = moveScene();
    for (auto _ : state) {
        s.moveOnce();
        s.canvas.view->setNeedsDisplay(false);
    }
}

// The view's own drawing passes over the move's rectangles, each clipped to
// its rectangle, into a bitmap: the move's redraw without the window's pass.
void BM_ViewPassesMoveRects(benchmark::State& state) {
    MoveScene& s = moveScene();
    draw::BitmapOptions o;
    o.flipped = true;
    auto target = std::move(draw::BitmapTarget::create({double(Width), double(Height)}, o)).value();
    draw::Context& c = target->context();
    for (auto _ : state) {
        for (const draw::Rect& r : s.rects) {
            c.saveGState();
            c.clipToRect(r);
            s.canvas.view->drawRect(r, c);
            c.restoreGState();
        }
        cairo_surface_flush(target->cairoSurface());
    }
}

// The view's own drawing pass over the union of the move's rectangles, clipped
// to it, into a window-sized bitmap where the window shows it: the move's
// redraw without the move and the window's pass, as the bare side draws it.
void BM_ViewPassMoveUnion(benchmark::State& state) {
    MoveScene& s = moveScene();
    const bool pictures = graphicpictures::Pictures::enabled();
    graphicpictures::Pictures::setEnabled(false);
    draw::BitmapOptions o;
    o.flipped = true;
    auto target = std::move(draw::BitmapTarget::create({double(Width), double(Height)}, o)).value();
    draw::Context& c = target->context();
    const draw::Rect u = BareScene::unionOf(s.rects);
    for (auto _ : state) {
        c.saveGState();
        c.clipToRect(u);
        s.canvas.view->drawRect(u, c);
        c.restoreGState();
        cairo_surface_flush(target->cairoSurface());
    }
    graphicpictures::Pictures::setEnabled(pictures);
    state.counters["drawn"] = double(s.canvas.view->graphicsDrawnInLastPass());
}

void BM_BareCairoMoveRects(benchmark::State& state) {
    MoveScene& s = moveScene();
    BareSurface out;
    for (auto _ : state) {
        s.bare.drawOnce(out.cr, s.rects);
        cairo_surface_flush(out.surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(out.surface));
    }
    state.counters["graphics"] = double(s.bare.size());
}

void BM_CanvasPan10px(benchmark::State& state) {
    PanScene& s = panScene();
    for (auto _ : state) s.panOnce();
    state.counters["area"] = kit::totalArea(s.canvas.window->lastDisplayedRects());
    state.counters["drawn"] = double(s.canvas.view->graphicsDrawnInLastPass());
}

// The same pan with every graphic of the strips drawn: no kept pictures.
void BM_CanvasPan10pxDrawn(benchmark::State& state) {
    PanScene& s = panScene();
    const bool pictures = graphicpictures::Pictures::enabled();
    graphicpictures::Pictures::setEnabled(false);
    for (auto _ : state) s.panOnce();
    graphicpictures::Pictures::setEnabled(pictures);
    state.counters["drawn"] = double(s.canvas.view->graphicsDrawnInLastPass());
}

// The view's own drawing pass over the exposed strips into a bitmap: the
// scroll's redraw without the scroll and the window's pass.
void BM_ViewPassesPanStrip(benchmark::State& state) {
    PanScene& s = panScene();
    draw::BitmapOptions o;
    o.flipped = true;
    auto target = std::move(draw::BitmapTarget::create({double(Width), double(Height)}, o)).value();
    draw::Context& c = target->context();
    std::size_t i = 0;
    for (auto _ : state) {
        const draw::Rect& r = s.strips[i];
        i ^= 1;
        c.saveGState();
        c.translate(-r.origin.x, -r.origin.y);
        c.clipToRect(r);
        s.canvas.view->drawRect(r, c);
        c.restoreGState();
        cairo_surface_flush(target->cairoSurface());
    }
    state.counters["drawn"] = double(s.canvas.view->graphicsDrawnInLastPass());
}

// Cairo alone drawing the strips the scrolls expose, one per iteration as the
// scrolls alternate.
void BM_BareCairoPanStrip(benchmark::State& state) {
    PanScene& s = panScene();
    BareSurface out;
    std::size_t i = 0;
    for (auto _ : state) {
        // Into the surface where the window shows the strip (the strip lies
        // in canvas coordinates, far outside a window-sized surface).
        cairo_save(out.cr);
        cairo_translate(out.cr, -s.shownFrom[i].x, -s.shownFrom[i].y);
        s.bare.draw(out.cr, {s.strips[i]});
        cairo_restore(out.cr);
        i ^= 1;
        cairo_surface_flush(out.surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(out.surface));
    }
    state.counters["graphics"] = double(s.bare.size());
}

BENCHMARK(BM_CanvasRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareCairoVisible)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasMoveOne)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasMoveOneDrawn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelMoveOne)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewPassesMoveRects)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewPassMoveUnion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareCairoMoveRects)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasPan10px)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasPan10pxDrawn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ViewPassesPanStrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareCairoPanStrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void printRatio(const std::map<std::string, double>& medians, const char* mine, const char* bare) {
    auto a = medians.find(mine), b = medians.find(bare);
    if (a != medians.end() && b != medians.end() && b->second > 0)
        std::printf("median %s %.2f ms, %s %.2f ms, ratio %.3f\n", mine, a->second, bare, b->second, a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    kit::Application::shared();  // makes Qt's application object too
    // --full-scan: the canvas's index answers every graphic, so each drawing
    // pass looks at all of them (how the view drew before it used the index).
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--full-scan")
            ZDSpatialIndex::setUsesIndex(false);
        else
            args.push_back(argv[i]);
    }
    argc = int(args.size());
    argv = args.data();

    bench::initializeBenchmarks(argc, argv, 9);
    // Every picture of the view must be the bare side's: otherwise the two
    // sides draw different things and the ratios mean nothing.
    constexpr double Tolerance = 0.0001;
    bool agree = true;
    {
        RedrawScene& r = redrawScene();
        std::printf("redraw: visible %.0f x %.0f at (%.0f, %.0f), %zu graphics meet it\n", r.visible.size.width,
                    r.visible.size.height, r.visible.origin.x, r.visible.origin.y, r.bare.size());
        agree = bench::picturesAgree("redraw", pictureDifference(*r.canvas.view, r.bare, r.visible), Tolerance) && agree;
        MoveScene& m = moveScene();
        std::printf("move: %zu dirty rectangles:", m.rects.size());
        double area = 0;
        for (const auto& d : m.rects) {
            std::printf(" %.1f x %.1f at (%.1f, %.1f);", d.size.width, d.size.height, d.origin.x, d.origin.y);
            area += d.size.width * d.size.height;
        }
        std::printf(" %.0f square points, %zu graphics meet them\n", area, m.bare.size());
        const draw::Rect u = BareScene::unionOf(m.rects);
        std::printf("move: their union %.1f x %.1f at (%.1f, %.1f); the window redrew %.0f square points\n", u.size.width,
                    u.size.height, u.origin.x, u.origin.y, m.displayedArea);
        for (const auto& d : m.rects)
            agree = bench::picturesAgree("move", pictureDifference(*m.canvas.view, m.bare, d), Tolerance) && agree;
        agree = bench::picturesAgree("move, union", pictureDifference(*m.canvas.view, m.bare, u), Tolerance) && agree;
        std::printf("move: the bare union against a whole pass of the window drawn bare: %ld pixels more than 2 levels apart\n",
                    bareCutAgainstWhole(m.bare, u, m.canvas.view->visibleRect(), 2));
        PanScene& p = panScene();
        for (std::size_t i = 0; i < p.strips.size(); ++i) {
            const draw::Rect& d = p.strips[i];
            const double stripArea = d.size.width * d.size.height;
            std::printf("pan: strip %.1f x %.1f at (%.1f, %.1f); the window redrew %.0f square points (the strip: %.0f)%s\n",
                        d.size.width, d.size.height, d.origin.x, d.origin.y, p.displayedAreas[i], stripArea,
                        p.displayedAreas[i] > stripArea * 1.05 ? "; MORE THAN THE STRIP" : "");
            agree = bench::picturesAgree("pan", pictureDifference(*p.canvas.view, p.bare, d), Tolerance) && agree;
            std::printf("pan: the bare strip against a whole pass of the window drawn bare: %ld pixels more than 2 levels apart\n",
                        bareCutAgainstWhole(p.bare, d, {p.shownFrom[i], {double(Width), double(Height)}}, 2));
        }
        std::printf("pan: %zu graphics meet the strips\n", p.bare.size());
        std::fflush(stdout);
    }
    std::map<std::string, double> medians;
    if (agree) medians = bench::runInitializedBenchmarks();
    std::printf("\n");
    printRatio(medians, "BM_CanvasRedraw", "BM_BareCairoVisible");
    printRatio(medians, "BM_CanvasMoveOne", "BM_BareCairoMoveRects");
    printRatio(medians, "BM_CanvasMoveOneDrawn", "BM_BareCairoMoveRects");
    printRatio(medians, "BM_CanvasPan10px", "BM_BareCairoPanStrip");
    printRatio(medians, "BM_CanvasPan10pxDrawn", "BM_BareCairoPanStrip");
    std::fflush(stdout);
    panInstance.reset();
    moveInstance.reset();
    redrawInstance.reset();
    return agree ? 0 : 1;
}
