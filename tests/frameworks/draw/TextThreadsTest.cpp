// Text laid out and drawn on several threads at once, with the same fonts:
// pango's font maps, fonts and contexts are not safe to share, so each
// thread lays out with its own, and a layout used with another map than the
// one it was laid out with is recorded as a fault and laid out again there.

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "draw/BezierPath.h"
#include "draw/FontMap.h"
#include "draw/FontPrivate.h"
#include "draw/TextLayout.h"
#include "foundation/Log.h"

using namespace draw;

namespace {

const char* kFamilies[] = {"Helvetica", "Times", "Courier", "DejaVu Sans", "Liberation Serif"};

// A few paragraphs in several faces and sizes: enough fonts that the font
// caches fill and let go of fonts while others are drawing.
AttributedString sample(int n) {
    TextAttributes a;
    a.font = Font::withFamily(kFamilies[n % 5], 6 + (n * 7) % 73);
    AttributedString s("The quick brown fox jumps over the lazy dog, 0123456789 \u00e0\u00e9\u00ee\u00f5\u00fc.\n"
                       "Pack my box with five dozen liquor jugs.",
                       a);
    TextAttributes b;
    b.font = Font::withFamily(kFamilies[(n + 2) % 5], 5 + (n * 3) % 59);
    b.font = b.font->withWeight(700);
    s.setAttributes(b, {4, 11});
    return s;
}

// Sixty samples in 60 sizes and five families: more fonts than the font
// caches keep, and few enough that the sanitizer build lays them out in time.
constexpr int kTexts = 60;
constexpr double kWidth = 180;

// The picture of a layout, drawn alone on a surface of its own.
std::vector<unsigned char> picture(const TextLayout& layout) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 120);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    layout.draw(cr, {4, 4});
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> out(data, data + cairo_image_surface_get_stride(surface) * 120);
    cairo_surface_destroy(surface);
    return out;
}

std::size_t darkBytes(const std::vector<unsigned char>& p) {
    std::size_t n = 0;
    for (unsigned char c : p) n += c < 128;
    return n;
}

struct Reference {
    std::vector<std::vector<unsigned char>> pictures;
    std::vector<std::size_t> lineCounts;
    explicit Reference(int count = kTexts) {
        for (int n = 0; n < count; ++n) {
            TextLayout layout(sample(n), kWidth);
            lineCounts.push_back(layout.lineCount());
            pictures.push_back(picture(layout));
        }
    }
};

// Lays out and draws every sample once; answers how many differ from the reference.
int drawAll(const Reference& ref, int round) {
    int wrong = 0;
    for (int k = 0; k < kTexts; ++k) {
        const int n = (k + round) % kTexts;
        TextLayout layout(sample(n), kWidth);
        if (layout.lineCount() != ref.lineCounts[n] || picture(layout) != ref.pictures[n]) ++wrong;
    }
    return wrong;
}

}  // namespace

TEST(TextThreads, SameFontsLaidOutAndDrawnOnSeveralThreadsAtOnce) {
    const Reference ref;
    const std::size_t faults = fnd::backtraceRecordCount();
    for (const auto& p : ref.pictures) ASSERT_GT(darkBytes(p), 100u) << "every sample shows text";
    constexpr int kRounds = 4;
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t)
        workers.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) wrong += drawAll(ref, r + t);
        });
    // A drawing's own font map, as render snapshots use on their workers.
    workers.emplace_back([&] {
        for (int r = 0; r < kRounds; ++r) {
            FontMap map;
            FontMap::Use use(map);
            wrong += drawAll(ref, r);
        }
    });
    for (int r = 0; r < kRounds; ++r) wrong += drawAll(ref, r + 7);
    for (auto& w : workers) w.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(fnd::backtraceRecordCount(), faults) << "every layout stayed with its own thread's font map";
}

// A layout made with a drawing's own font map and used once that map is no
// longer in use is laid out again with the thread's map, lines unchanged.
TEST(TextThreads, LayoutUsedOutsideItsFontMapIsLaidOutAgain) {
    const Reference ref(3);
    std::vector<TextLayout> layouts;
    {
        FontMap map;
        FontMap::Use use(map);
        for (int n = 0; n < 3; ++n) {
            layouts.emplace_back(sample(n), kWidth);
            ASSERT_EQ(layouts.back().lineCount(), ref.lineCounts[n]);
        }
    }
    const std::size_t faults = fnd::backtraceRecordCount();
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(picture(layouts[n]), ref.pictures[n]) << n;
        EXPECT_EQ(layouts[n].lineCount(), ref.lineCounts[n]) << n;
    }
    EXPECT_EQ(fnd::backtraceRecordCount(), faults + 3) << "each layout's crossing is recorded, once";
    EXPECT_NE(fnd::lastBacktraceRecord().message.find("font map"), std::string::npos);
    // Used again where it now belongs: nothing more is recorded.
    for (const auto& l : layouts) (void)picture(l);
    EXPECT_EQ(fnd::backtraceRecordCount(), faults + 3);
}

// A worker lays texts out and hands the layouts over; this thread draws and
// drops them while the worker goes on laying out more in the same fonts.
TEST(TextThreads, LayoutsHandedToAnotherThreadAreDrawnThere) {
    const Reference ref;
    const std::size_t faults = fnd::backtraceRecordCount();
    constexpr int kHanded = 2 * kTexts;
    std::mutex mutex;
    std::deque<std::pair<int, std::unique_ptr<TextLayout>>> handed;
    std::atomic<bool> done{false};
    std::atomic<int> workerWrong{0};
    std::thread worker([&] {
        for (int i = 0; i < kHanded; ++i) {
            const int n = i % kTexts;
            auto layout = std::make_unique<TextLayout>(sample(n), kWidth);
            if (layout->lineCount() != ref.lineCounts[n]) ++workerWrong;
            // The worker draws too, as a thumbnail worker would.
            if (i % 3 == 0 && picture(*layout) != ref.pictures[n]) ++workerWrong;
            std::lock_guard<std::mutex> lock(mutex);
            handed.emplace_back(n, std::move(layout));
        }
        done = true;
    });
    int received = 0, wrong = 0;
    for (;;) {
        std::pair<int, std::unique_ptr<TextLayout>> next;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!handed.empty()) {
                next = std::move(handed.front());
                handed.pop_front();
            }
        }
        if (!next.second) {
            if (done && [&] {
                    std::lock_guard<std::mutex> lock(mutex);
                    return handed.empty();
                }())
                break;
            std::this_thread::yield();
            continue;
        }
        ++received;
        if (picture(*next.second) != ref.pictures[next.first]) ++wrong;
        if (next.second->caretRect(3).size.height <= 0) ++wrong;
    }
    worker.join();
    EXPECT_EQ(received, kHanded);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(workerWrong.load(), 0);
    // Each handed layout was laid out again here, not drawn with the worker's fonts.
    EXPECT_EQ(fnd::backtraceRecordCount(), faults + kHanded);
}

// Workers lay texts out, each with a font map of its own, and end; their
// maps are handed over to this thread with the layouts: each is used here as
// laid out (nothing recorded, not laid out again), pictures and lines as if
// laid out here; under another map in use it is laid out again there.
TEST(TextThreads, LayoutsHandedOverWithTheirFontMapsAreUsedAsLaidOut) {
    const Reference ref;
    constexpr int kWorkers = 3;
    std::vector<std::vector<std::unique_ptr<TextLayout>>> made(kWorkers);
    std::vector<std::unique_ptr<FontMap>> maps(kWorkers);
    std::vector<std::thread> workers;
    for (int t = 0; t < kWorkers; ++t)
        workers.emplace_back([&, t] {
            auto map = std::make_unique<FontMap>();
            {
                FontMap::Use use(*map);
                for (int n = t; n < kTexts; n += kWorkers) {
                    made[t].push_back(std::make_unique<TextLayout>(sample(n), kWidth));
                    (void)made[t].back()->lineCount();
                }
            }
            maps[t] = std::move(map);
        });
    for (auto& w : workers) w.join();
    for (auto& m : maps) FontMap::handOverToThisThread(std::move(m));
    const std::size_t faults = fnd::backtraceRecordCount();
    int wrong = 0;
    for (int t = 0; t < kWorkers; ++t)
        for (std::size_t i = 0; i < made[t].size(); ++i) {
            const int n = t + static_cast<int>(i) * kWorkers;
            const TextLayout& layout = *made[t][i];
            if (layout.lineCount() != ref.lineCounts[n] || picture(layout) != ref.pictures[n]) ++wrong;
            const TextLayout here(sample(n), kWidth);
            for (std::size_t l = 0; l < here.lineCount() && l < layout.lineCount(); ++l)
                if (!(here.lines()[l].range == layout.lines()[l].range) || here.lines()[l].rect != layout.lines()[l].rect)
                    ++wrong;
            if (layout.caretRect(5) != here.caretRect(5)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(fnd::backtraceRecordCount(), faults) << "no handed-over layout was laid out again";
    {
        FontMap other;
        FontMap::Use use(other);
        EXPECT_EQ(picture(*made[0][0]), ref.pictures[0]);
    }
    EXPECT_EQ(fnd::backtraceRecordCount(), faults + 1) << "used under another map, the layout is laid out again";
    // The maps go with their last layouts; maps handed over later are used alike.
    made.clear();
    auto later = std::make_unique<FontMap>();
    std::unique_ptr<TextLayout> layout;
    std::thread([&] {
        FontMap::Use use(*later);
        layout = std::make_unique<TextLayout>(sample(1), kWidth);
        (void)layout->lineCount();
    }).join();
    FontMap::handOverToThisThread(std::move(later));
    EXPECT_EQ(picture(*layout), ref.pictures[1]);
    EXPECT_EQ(fnd::backtraceRecordCount(), faults + 1);
}

// Threads that take up and let go of the same fonts at once, as the canvas,
// its thumbnails and exports do: cairo keeps one font for each face, size and
// transformation, shared by every thread, so the font one thread lets go of
// (the one it drew a run in, before the next run's) is often the one another
// takes up that moment. Each round lays out texts whose every two letters
// change font, with a font map of the round's or the thread's, and draws
// them again and again at the scale every thread draws at (on a one-pixel
// target: the fonts' comings and goings are what is tested); at full size
// each picture is the reference's.
TEST(TextThreads, FontsLetGoOnOneThreadWhileOthersTakeThemUp) {
    const char* words[] = {"Lo", "re", "m ", "ip", "su", "m ", "do", "lo", "r ", "si", "t ", "am"};
    auto mixed = [&](int n) {
        AttributedString s;
        for (int w = 0; w < 12; ++w) {
            TextAttributes a;
            a.font = Font::withFamily(kFamilies[(w + n) % 3], 9 + (w + n) % 2);
            s.append(AttributedString(words[w], a));
        }
        return s;
    };
    constexpr int kFew = 4;
    std::vector<std::vector<unsigned char>> reference;
    for (int n = 0; n < kFew; ++n) reference.push_back(picture(TextLayout(mixed(n), kWidth)));
    constexpr int kThreads = 8, kRounds = 24, kDraws = 400;
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
            for (int r = 0; r < kRounds; ++r) {
                std::unique_ptr<FontMap> map;
                std::unique_ptr<FontMap::Use> use;
                if ((t + r) % 3 != 0) {
                    map = std::make_unique<FontMap>();
                    use = std::make_unique<FontMap::Use>(*map);
                }
                for (int n = 0; n < kFew; ++n) {
                    TextLayout layout(mixed(n), kWidth);
                    if ((t + r + n) % 8 == 0 && picture(layout) != reference[n]) ++wrong;
                    cairo_t* cr = cairo_create(surface);
                    cairo_scale(cr, 0.5, 0.5);
                    for (int d = 0; d < kDraws; ++d) layout.draw(cr, {0, 0});
                    cairo_destroy(cr);
                }
            }
            cairo_surface_destroy(surface);
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The fonts cairo makes to draw a text (for the transform to the target's
// pixels and the target's font options) are kept from the text's drawing
// on, whatever the target and transform: cairo itself is asked which font
// it draws the text's font with, there, once the text has been drawn.
TEST(TextThreads, FontsCairoDrawsTextWithAreKept) {
    auto discard = [](void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; };
    struct Case {
        const char* name;
        std::function<cairo_surface_t*()> target;
        std::function<void(cairo_t*)> transform;
        bool outlines = false;
        bool group = false;
    };
    const Case cases[] = {
        {"image, half size", [] { return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40); },
         [](cairo_t* cr) { cairo_scale(cr, 0.5, 0.5); }},
        {"image, rotated and enlarged", [] { return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40); },
         [](cairo_t* cr) {
             cairo_rotate(cr, 0.5);
             cairo_scale(cr, 2.5, 2.5);
         }},
        {"image, scaled unevenly", [] { return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40); },
         [](cairo_t* cr) { cairo_scale(cr, 0.75, 1.5); }},
        {"image of twice the pixels",
         [] {
             cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 80);
             cairo_surface_set_device_scale(s, 2, 2);
             return s;
         },
         [](cairo_t* cr) { cairo_scale(cr, 0.3, 0.3); }},
        {"a group of an image", [] { return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40); },
         [](cairo_t* cr) { cairo_scale(cr, 0.6, 0.6); }, false, true},
        {"PDF", [&] { return cairo_pdf_surface_create_for_stream(discard, nullptr, 100, 100); },
         [](cairo_t* cr) { cairo_scale(cr, 0.8, 0.8); }},
        {"glyph outlines", [] { return cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr); },
         [](cairo_t*) {}, true},
    };
    int size = 7;
    for (const Case& c : cases) {
        // A size of each case's own, so that no case finds the fonts of another.
        TextAttributes a;
        a.font = Font::withFamily("DejaVu Sans", ++size + 0.25);
        TextLayout layout(AttributedString("Kept fonts", a), kWidth);
        cairo_surface_t* surface = c.target();
        cairo_t* cr = cairo_create(surface);
        if (c.group) cairo_push_group(cr);
        c.transform(cr);
        if (c.outlines) {
            EXPECT_FALSE(layout.glyphOutlines({0, 0}).isEmpty()) << c.name;
        } else {
            layout.draw(cr, {3, 4});
        }
        // The text's font, as this thread's font map lays it out...
        PangoFontDescription* description = FontAccess::newDescription(*a.font);
        PangoFont* font = pango_context_load_font(measuringPangoContext(), description);
        ASSERT_NE(font, nullptr) << c.name;
        cairo_scaled_font_t* laidOut = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
        EXPECT_TRUE(isKeptScaledFont(laidOut)) << c.name;
        // ...and the one cairo draws it with on this target.
        cairo_set_scaled_font(cr, laidOut);
        cairo_scaled_font_t* drawn = cairo_get_scaled_font(cr);
        EXPECT_TRUE(isKeptScaledFont(drawn)) << c.name;
        g_object_unref(font);
        pango_font_description_free(description);
        if (c.group) cairo_pattern_destroy(cairo_pop_group(cr));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}

// Kept fonts are let go once there are more than the limit, and text is
// laid out and drawn as before afterwards.
TEST(TextThreads, KeptFontsAreLetGoOnceThereAreMany) {
    const Reference ref(3);
    const std::size_t limit = exchangeKeptScaledFontLimit(keptScaledFontCount() + 40);
    std::size_t most = 0;
    for (int i = 0; i < 60; ++i) {
        TextAttributes a;
        a.font = Font::withFamily("DejaVu Sans", 30 + i / 64.0);
        TextLayout layout(AttributedString("x", a), kWidth);
        ASSERT_EQ(layout.lineCount(), 1u);
        most = std::max(most, keptScaledFontCount());
    }
    exchangeKeptScaledFontLimit(limit);
    EXPECT_LT(keptScaledFontCount(), most) << "the kept fonts were let go";
    for (int n = 0; n < 3; ++n) {
        TextLayout layout(sample(n), kWidth);
        EXPECT_EQ(picture(layout), ref.pictures[n]) << n;
    }
}

// Laid-out texts held by static objects (a document's cached outline) are
// let go as the program ends, after the main thread's own objects, and on a
// worker after its thread's own objects: the program ends cleanly.
TEST(TextThreads, LaidOutTextsLetGoAfterTheirThreadsOwnObjectsEndCleanly) {
    EXPECT_EXIT(
        {
            static std::vector<std::shared_ptr<const LaidOutText>> kept;
            for (int n = 0; n < 20; ++n) {
                TextLayout layout(sample(n), kWidth);
                picture(layout);  // laid out
                if (auto laidOut = layout.laidOutText()) kept.push_back(std::move(laidOut));
            }
            if (kept.empty()) std::_Exit(3);
            // A worker's object of its own that ends after what the thread knows of fonts.
            struct HeldToTheEnd {
                std::shared_ptr<const LaidOutText> laidOut;
            };
            std::thread([] {
                static thread_local HeldToTheEnd held;
                TextLayout layout(sample(21), kWidth);
                picture(layout);
                held.laidOut = layout.laidOutText();
                if (!held.laidOut) std::_Exit(4);
                TextLayout more(sample(22), kWidth);
            }).join();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
