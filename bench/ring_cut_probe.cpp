// Ways to draw less of the point drag's ring at each step, measured with
// bare cairo calls on the drag benchmark's ring (2,000 straight segments,
// every 40th point moved by (5.3, 3.1) points a step) over a striped
// ground, 1920 x 1080 ARGB, CPU time of this thread:
//
//  - kept A8 coverage masks of the ring's fill and of its stroke, made once,
//    then at every step cleared and drawn again only in the rows the moved
//    segments cross before and after the step (with the stroke's reach round
//    them: five widths and two pixels), and composited with the fill and
//    stroke colours; against cairo filling and stroking the ring whole.
//    Printed: the bands and rows drawn again, the masks' update and the
//    compositing in those rows, cairo's own drawing, the most an updated
//    mask differs from one made afresh and the most the composite differs
//    from cairo's drawing (levels of a channel, and the channels beyond 1).
//  - a kept picture of the stroke without the moved points' segments, those
//    stroked over it at every step: how far that is from the ring stroked
//    whole.
//  - the ring filled and stroked in bands of whole rows (its rows split
//    evenly), each band into a surface of its own over the same pixels, on
//    as many threads at once:
//    the wall time, the threads' CPU time and how far that is from the ring
//    drawn whole.
//
//   ring_cut_probe [zoom [line width [fill alpha]]]

#include <cairo.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int W = 1920, H = 1080, kAnchors = 2000, kMoved = 50, kApart = kAnchors / kMoved;
double zoom = 1, lineWidth = 1, fillAlpha = 0.8;

using Points = std::vector<std::pair<double, double>>;
using Bands = std::vector<std::pair<int, int>>;

double cpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

Points ring(int step) {
    Points a;
    for (int i = 0; i < kAnchors; ++i) {
        const double t = 2 * M_PI * i / kAnchors, r = 300 + 12 * std::sin(40 * t);
        a.push_back({960 + r * std::cos(t), 540 + r * std::sin(t)});
    }
    for (int k = 0; k < kMoved; ++k) {
        a[k * kApart].first += 5.3 * step;
        a[k * kApart].second += 3.1 * step;
    }
    for (auto& p : a) p = {(p.first - 960) * zoom + 960, (p.second - 540) * zoom + 540};
    return a;
}

void path(cairo_t* cr, const Points& a) {
    cairo_new_path(cr);
    for (std::size_t i = 0; i < a.size(); ++i) (i ? cairo_line_to : cairo_move_to)(cr, a[i].first, a[i].second);
    cairo_close_path(cr);
}

void clipTo(cairo_t* cr, const Bands* bands) {
    if (!bands) return;
    for (const auto& b : *bands) cairo_rectangle(cr, 0, b.first, W, b.second - b.first);
    cairo_clip(cr);
}

void ground(cairo_surface_t* s) {
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.9, 0.95, 1);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, 0.2, 0.5, 0.1, 0.6);
    for (int x = 0; x < W; x += 23) cairo_rectangle(cr, x, 0, 9, H);
    cairo_fill(cr);
    cairo_destroy(cr);
}

void drawRing(cairo_surface_t* s, const Points& a) {
    cairo_t* cr = cairo_create(s);
    path(cr, a);
    cairo_set_source_rgba(cr, 1, 1, 1, fillAlpha);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_stroke(cr);
    cairo_destroy(cr);
}

// The fill's and the stroke's coverage, within the bands (everywhere without).
void drawMasks(cairo_surface_t* fill, cairo_surface_t* stroke, const Points& a, const Bands* bands) {
    for (cairo_surface_t* s : {fill, stroke}) {
        cairo_t* cr = cairo_create(s);
        clipTo(cr, bands);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        path(cr, a);
        if (s == stroke) {
            cairo_set_line_width(cr, lineWidth);
            cairo_stroke(cr);
        } else cairo_fill(cr);
        cairo_destroy(cr);
    }
}

void composite(cairo_surface_t* s, cairo_surface_t* fill, cairo_surface_t* stroke, const Bands* bands) {
    cairo_t* cr = cairo_create(s);
    clipTo(cr, bands);
    cairo_set_source_rgba(cr, 1, 1, 1, fillAlpha);
    cairo_mask_surface(cr, fill, 0, 0);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_mask_surface(cr, stroke, 0, 0);
    cairo_destroy(cr);
}

// The most two surfaces' channels differ, and how many differ by more than 1.
int mostApart(cairo_surface_t* a, cairo_surface_t* b, long* beyondOne) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const unsigned char *p = cairo_image_surface_get_data(a), *q = cairo_image_surface_get_data(b);
    const long n = static_cast<long>(cairo_image_surface_get_stride(a)) * H;
    int most = 0;
    *beyondOne = 0;
    for (long i = 0; i < n; ++i) {
        const int d = std::abs(p[i] - q[i]);
        *beyondOne += d > 1;
        most = std::max(most, d);
    }
    return most;
}

void masks() {
    cairo_surface_t *ref = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H),
                    *out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_surface_t *fill = cairo_image_surface_create(CAIRO_FORMAT_A8, W, H),
                    *stroke = cairo_image_surface_create(CAIRO_FORMAT_A8, W, H);
    cairo_surface_t *freshFill = cairo_image_surface_create(CAIRO_FORMAT_A8, W, H),
                    *freshStroke = cairo_image_surface_create(CAIRO_FORMAT_A8, W, H);
    drawMasks(fill, stroke, ring(0), nullptr);
    std::printf("masks: zoom %.2f, line width %.1f, fill alpha %.2f\n", zoom, lineWidth, fillAlpha);
    for (int step = 1; step <= 60; ++step) {
        const Points before = ring(step - 1), after = ring(step);
        const double reach = lineWidth * 5 + 2;
        Bands rows;
        for (int k = 0; k < kMoved; ++k) {
            const int i = k * kApart;
            for (const int j : {(i + kAnchors - 1) % kAnchors, (i + 1) % kAnchors})
                for (const Points* p : {&before, &after}) {
                    const double y0 = std::min((*p)[i].second, (*p)[j].second), y1 = std::max((*p)[i].second, (*p)[j].second);
                    rows.push_back({std::max(0, int(std::floor(y0 - reach))), std::min(H, int(std::ceil(y1 + reach)))});
                }
        }
        std::sort(rows.begin(), rows.end());
        Bands bands;
        for (const auto& r : rows)
            if (!bands.empty() && r.first <= bands.back().second) bands.back().second = std::max(bands.back().second, r.second);
            else bands.push_back(r);
        int count = 0;
        for (const auto& b : bands) count += b.second - b.first;
        const double t0 = cpuMs();
        drawMasks(fill, stroke, after, &bands);
        const double t1 = cpuMs();
        drawMasks(freshFill, freshStroke, after, nullptr);
        ground(out);
        const double t2 = cpuMs();
        composite(out, fill, stroke, &bands);
        const double t3 = cpuMs();
        ground(out);
        composite(out, freshFill, freshStroke, nullptr);
        ground(ref);
        const double t4 = cpuMs();
        drawRing(ref, after);
        const double t5 = cpuMs();
        long fillBeyond, stroked, beyond;
        const int fillApart = mostApart(fill, freshFill, &fillBeyond);
        const int strokeApart = mostApart(stroke, freshStroke, &stroked);
        const int apart = mostApart(out, ref, &beyond);
        if (step == 1 || step == 5 || step == 10 || step == 30 || step == 60)
            std::printf("  step %2d: %zu bands, %d rows; masks drawn again %.2f ms, composited %.2f ms; cairo's ring %.2f ms;"
                        " masks apart from fresh %d / %d; composite apart from cairo %d (%ld channels beyond 1)\n",
                        step, bands.size(), count, t1 - t0, t3 - t2, t5 - t4, fillApart, strokeApart, apart, beyond);
    }
    for (cairo_surface_t* s : {ref, out, fill, stroke, freshFill, freshStroke}) cairo_surface_destroy(s);
}

void keptStroke() {
    cairo_surface_t *ref = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H),
                    *out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    for (const int step : {1, 30}) {
        const Points a = ring(step);
        for (cairo_surface_t* s : {ref, out}) {
            cairo_t* cr = cairo_create(s);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
        cairo_t* cr = cairo_create(ref);
        path(cr, a);
        cairo_set_line_width(cr, lineWidth);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_stroke(cr);
        cairo_destroy(cr);
        cr = cairo_create(out);
        cairo_set_line_width(cr, lineWidth);
        cairo_set_source_rgb(cr, 0, 0, 0);
        // The picture: the runs between moved points.
        cairo_new_path(cr);
        for (int k = 0; k < kMoved; ++k) {
            const int first = k * kApart + 1, last = k * kApart + kApart - 1;
            cairo_move_to(cr, a[first].first, a[first].second);
            for (int i = first + 1; i <= last; ++i) cairo_line_to(cr, a[i].first, a[i].second);
        }
        cairo_stroke(cr);
        // The step: each moved point's two segments over it.
        const double t0 = cpuMs();
        cairo_new_path(cr);
        for (int k = 0; k < kMoved; ++k) {
            const int i = k * kApart;
            const auto &p = a[(i + kAnchors - 1) % kAnchors], &q = a[i], &r = a[i + 1];
            cairo_move_to(cr, p.first, p.second);
            cairo_line_to(cr, q.first, q.second);
            cairo_line_to(cr, r.first, r.second);
        }
        cairo_stroke(cr);
        const double t1 = cpuMs();
        cairo_destroy(cr);
        long beyond;
        const int apart = mostApart(out, ref, &beyond);
        std::printf("kept stroke, step %d: the moved segments stroked over the rest %.2f ms; apart from the ring stroked whole"
                    " %d levels (%ld channels beyond 1)\n",
                    step, t1 - t0, apart, beyond);
    }
    cairo_surface_destroy(ref);
    cairo_surface_destroy(out);
}

void bandsOnThreads() {
    cairo_surface_t *ref = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H),
                    *out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    const int stride = cairo_image_surface_get_stride(out);
    for (const int step : {1, 30}) {
        const Points a = ring(step);
        // The rows the ring covers, its stroke's reach round them.
        double top = H, bottom = 0;
        for (const auto& p : a) top = std::min(top, p.second), bottom = std::max(bottom, p.second);
        const int kTop = std::max(0, int(std::floor(top - lineWidth * 5 - 2)));
        const int kBottom = std::min(H, int(std::ceil(bottom + lineWidth * 5 + 2)));
        ground(ref);
        const double t0 = cpuMs();
        drawRing(ref, a);
        const double whole = cpuMs() - t0;
        for (const int threads : {2, 4, 8}) {
            ground(out);
            cairo_surface_flush(out);
            unsigned char* data = cairo_image_surface_get_data(out);
            std::vector<double> cpu(static_cast<std::size_t>(threads));
            const auto start = std::chrono::steady_clock::now();
            std::vector<std::thread> pool;
            for (int k = 0; k < threads; ++k)
                pool.emplace_back([&, k] {
                    const double c0 = cpuMs();
                    const int y0 = kTop + (kBottom - kTop) * k / threads, y1 = kTop + (kBottom - kTop) * (k + 1) / threads;
                    cairo_surface_t* band = cairo_image_surface_create_for_data(data + static_cast<std::ptrdiff_t>(y0) * stride,
                                                                                CAIRO_FORMAT_ARGB32, W, y1 - y0, stride);
                    cairo_surface_set_device_offset(band, 0, -y0);
                    drawRing(band, a);
                    cairo_surface_destroy(band);
                    cpu[static_cast<std::size_t>(k)] = cpuMs() - c0;
                });
            for (std::thread& t : pool) t.join();
            const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            cairo_surface_mark_dirty(out);
            double sum = 0, most = 0;
            for (double c : cpu) sum += c, most = std::max(most, c);
            long beyond;
            const int apart = mostApart(out, ref, &beyond);
            std::printf("bands on threads, step %d, %d threads: wall %.2f ms, CPU %.2f ms in all (%.2f the longest band) against %.2f"
                        " ms whole; apart from the ring drawn whole %d levels (%ld channels beyond 1)\n",
                        step, threads, wall, sum, most, whole, apart, beyond);
        }
    }
    cairo_surface_destroy(ref);
    cairo_surface_destroy(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) zoom = std::atof(argv[1]);
    if (argc > 2) lineWidth = std::atof(argv[2]);
    if (argc > 3) fillAlpha = std::atof(argv[3]);
    masks();
    keptStroke();
    bandsOnThreads();
}
