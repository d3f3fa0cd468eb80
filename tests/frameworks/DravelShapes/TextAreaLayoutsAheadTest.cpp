// Texts laid out on worker threads ahead of their first use: the areas
// that take the layouts draw, measure and wrap as if they had laid their
// texts out themselves, and an area whose text, width or layout changed
// meanwhile lays out its own.

#include "ModelTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextAreaLayoutsAhead.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/Targets.h"
#include "foundation/Log.h"

namespace {

struct TextCase {
    const char* family;
    double size;
    int weight;
    bool italic;
    bool underline;
    const char* text;
    double width;  // of the shape
};

// Fonts, sizes, styles and scripts (left to right and right to left,
// combining and complex shaping, CJK), wrapped and on one line, several
// paragraphs, words wider than their shape (the text widened across it, or
// a word still broken), and texts not laid out ahead (a text tag, no text).
const TextCase kCases[] = {
    {"Helvetica", 12, 400, false, false, "Quarterly report: revenue and costs", 90},
    {"Times", 9.5, 700, false, false, "Bold serif text, wrapped over lines in a narrow shape", 85},
    {"Courier", 14, 400, true, true, "mono italic underlined", 200},
    {"DejaVu Sans", 18, 400, false, false, "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1", 160},
    {"DejaVu Sans", 11, 400, false, false, "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", 120},
    {"Noto Sans CJK JP", 13, 400, false, false, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87\xe7\xab\xa0\xe3\x81\xa8\xe4\xb8\xad\xe6\x96\x87", 160},
    {"DejaVu Sans", 10, 400, false, false, "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87 \xe0\xb8\xaa\xe0\xb8\xa7\xe0\xb8\xb1\xe0\xb8\xaa\xe0\xb8\x94\xe0\xb8\xb5 e\xcc\x81", 140},
    {"Liberation Serif", 24, 400, true, false, "First paragraph\nSecond one, longer, wraps\n\nFourth", 170},
    {"Helvetica", 7, 300, false, false, "tiny light label", 50},
    {"Helvetica", 12, 400, false, false, "Pneumonoultramicroscopicsilicovolcanoconiosis", 60},
    {"Helvetica", 12, 400, false, false, "Item 4711", 17},
    {"Times", 12, 700, false, false, "Item 815", 17},
    {"DejaVu Sans", 9, 400, true, false, "Widened words\nIn two paragraphs", 40},
    {"Helvetica", 12, 400, false, false, "<%Canvas Title%> tagged", 120},
    {"Helvetica", 12, 400, false, false, "", 80},
};

std::shared_ptr<ShapedGraphic> shapeFor(const TextCase& c, int row) {
    auto g = ShapedGraphic::graphicWithShapeName(row % 2 ? "Circle" : "Rectangle", {10, 10 + 90.0 * row, c.width, 80});
    draw::Font font = draw::Font::withFamily(c.family, c.size).withWeight(c.weight);
    if (c.italic) font = font.withItalic(true);
    g->setFontStyle(std::make_shared<FontStyleElement>(font, draw::Color::blackColor()), nullptr);
    g->setTextContents(c.text, nullptr);
    if (c.underline) {
        draw::AttributedString s = g->textArea()->contents();
        draw::TextAttributes a = s.attributesAtIndex(0);
        a.underlineStyle = draw::UnderlineStyle::Single;
        s.setAttributes(a, {0, s.length()});
        g->textArea()->setContents(s, nullptr);
    }
    return g;
}

// Each case's shape, and the same in a group (the workers look into groups).
std::vector<std::shared_ptr<Graphic>> drawing() {
    std::vector<std::shared_ptr<Graphic>> out;
    int row = 0;
    for (const TextCase& c : kCases) out.push_back(shapeFor(c, row++));
    std::vector<std::shared_ptr<Graphic>> members;
    for (const TextCase& c : kCases) members.push_back(shapeFor(c, row++));
    out.push_back(Group::groupWithGraphics(members));
    return out;
}

std::vector<TextArea*> areasOf(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    std::vector<TextArea*> out;
    for (const auto& g : graphics) {
        if (g->textArea()) out.push_back(g->textArea());
        if (auto* group = dynamic_cast<Group*>(g.get())) {
            auto inner = areasOf(group->graphics());
            out.insert(out.end(), inner.begin(), inner.end());
        }
    }
    return out;
}

// The graphics drawn at 2 pixels a point, as the canvas draws them.
std::vector<std::uint8_t> picture(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    draw::BitmapOptions o;
    o.scale = 2;
    o.flipped = true;
    o.background = draw::Color::whiteColor();
    auto t = draw::BitmapTarget::create({200, 90.0 * 2 * std::size(kCases) + 20}, o);
    EXPECT_TRUE(t.ok());
    ZDDrawingViewProperties props;
    props.pixelsPerPoint = 2;
    for (const auto& g : graphics) g->drawWithViewSettings((*t)->context(), props);
    draw::BitmapView v = (*t)->pixels();
    return std::vector<std::uint8_t>(v.data, v.data + std::size_t(v.stride) * v.height);
}

// Where each area's text lies and how it wraps.
std::vector<double> measures(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    std::vector<double> out;
    for (TextArea* a : areasOf(graphics)) {
        const draw::Rect r = a->usedTextRect();
        out.insert(out.end(), {r.x(), r.y(), r.width(), r.height(), a->wrapWidth(), double(a->layout().lineCount())});
    }
    return out;
}

}  // namespace

TEST(TextAreaLayoutsAhead, AreasThatTakeLayoutsDrawAndMeasureAsIfTheyLaidThemOut) {
    const auto lazy = drawing();
    const auto expectedPicture = picture(lazy);
    const auto expectedMeasures = measures(lazy);

    // Finished at once, the layouts of many copies with one worker are made
    // mostly by the finishing thread, the few of three workers by them;
    // eight workers begin once the least worth it are asked for, while the
    // rest still are; fewer texts than that are not laid out ahead.
    const struct {
        unsigned threads;
        std::size_t copies;
        std::size_t minimum;
    } cases[] = {{3, 1, 0}, {1, 40, 0}, {8, 40, 500}, {3, 1, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " workers, " << c.copies << " copies, at least " << c.minimum);
        std::vector<std::vector<std::shared_ptr<Graphic>>> copies;
        std::vector<std::shared_ptr<Graphic>> all;
        for (std::size_t k = 0; k < c.copies; ++k) {
            copies.push_back(drawing());
            all.insert(all.end(), copies.back().begin(), copies.back().end());
        }
        TextAreaLayoutsAhead layouts(all, c.threads, c.minimum);
        // Every text but the tag's and the empty one, in both copies.
        const std::size_t texts = c.copies * 2 * (std::size(kCases) - 2);
        EXPECT_EQ(layouts.textCount(), texts < c.minimum ? 0 : texts);
        const std::size_t faults = fnd::backtraceRecordCount();
        EXPECT_EQ(layouts.finish(), layouts.textCount()) << "nothing changed: every area takes its layout";
        for (const auto& ahead : copies) {
            const std::vector<TextArea*> areas = areasOf(ahead);
            std::vector<const draw::TextLayout*> taken;
            for (TextArea* a : areas) taken.push_back(a->hasLayout() ? &a->layout() : nullptr);
            EXPECT_EQ(picture(ahead), expectedPicture);
            EXPECT_EQ(measures(ahead), expectedMeasures);
            EXPECT_EQ(fnd::backtraceRecordCount(), faults) << "no layout taken was laid out again";
            for (std::size_t i = 0; i < areas.size(); ++i)
                if (taken[i]) {
                    EXPECT_EQ(&areas[i]->layout(), taken[i]) << i;
                }
        }
    }
}

TEST(TextAreaLayoutsAhead, AnAreaChangedMeanwhileLaysOutItsOwn) {
    struct Case {
        const char* name;
        std::function<void(ShapedGraphic&)> change;
    };
    const Case cases[] = {
        {"another text", [](ShapedGraphic& g) { g.setTextContents("Another text, of other words", nullptr); }},
        {"narrower", [](ShapedGraphic& g) { g.setBounds({10, 10, 14, 80}, nullptr); }},
        {"laid out meanwhile", [](ShapedGraphic& g) { (void)g.textArea()->layout(); }},
        {"moved only", [](ShapedGraphic& g) { g.setBounds({40, 30, g.geometricBounds().width(), 80}, nullptr); }},
    };
    for (const TextCase* text : {&kCases[0], &kCases[10]})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + text->text);
        auto lazy = shapeFor(*text, 0);
        c.change(*lazy);
        const std::vector<std::shared_ptr<Graphic>> expected{lazy};
        const auto expectedPicture = picture(expected);
        const auto expectedMeasures = measures(expected);

        auto changed = shapeFor(*text, 0);
        const std::vector<std::shared_ptr<Graphic>> graphics{changed};
        TextAreaLayoutsAhead layouts(graphics, 1);
        ASSERT_EQ(layouts.textCount(), 1u);
        c.change(*changed);
        const bool kept = changed->textArea()->hasLayout();
        const draw::TextLayout* own = kept ? &changed->textArea()->layout() : nullptr;
        const bool movedOnly = std::string(c.name) == "moved only";
        EXPECT_EQ(layouts.finish(), movedOnly ? 1u : 0u);
        if (own) {
            EXPECT_EQ(&changed->textArea()->layout(), own) << "the area's own layout stays";
        }
        EXPECT_EQ(picture(graphics), expectedPicture);
        EXPECT_EQ(measures(graphics), expectedMeasures);
    }
}

TEST(TextAreaLayoutsAhead, LayoutsNeverGivenLeaveTheAreasToLayOutTheirOwn) {
    const auto lazy = drawing();
    const auto expectedPicture = picture(lazy);
    const auto graphics = drawing();
    {
        TextAreaLayoutsAhead layouts(graphics, 2);
        ASSERT_GT(layouts.textCount(), 0u);
    }
    for (TextArea* a : areasOf(graphics)) EXPECT_FALSE(a->hasLayout());
    EXPECT_EQ(picture(graphics), expectedPicture);
}

TEST(TextAreaLayoutsAhead, FinishedForAShownRectGivesTheOthersTheirLayoutsLater) {
    const auto lazy = drawing();
    const auto expectedPicture = picture(lazy);
    const auto expectedMeasures = measures(lazy);
    // The shapes stand one under another, 90 points apart, the group's below
    // the others.
    const struct {
        const char* name;
        draw::Rect shown;
    } cases[] = {
        {"none of them", {-500, -500, 100, 100}},
        {"the first rows", {0, 0, 200, 700}},
        {"a band across the group", {0, 1000, 200, 900}},
        {"all of them", {0, 0, 400, 90.0 * 2 * std::size(kCases) + 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One worker for many copies: most batches are left to the finish.
        std::vector<std::vector<std::shared_ptr<Graphic>>> copies;
        std::vector<std::shared_ptr<Graphic>> all;
        for (int k = 0; k < 40; ++k) {
            copies.push_back(drawing());
            all.insert(all.end(), copies.back().begin(), copies.back().end());
        }
        TextAreaLayoutsAhead layouts(all, 1);
        const std::size_t texts = layouts.textCount();
        const std::size_t taken = layouts.finish(c.shown);
        // Every text laid out ahead that the rectangle shows has its layout,
        // from the worker or made here; no other has one yet.
        std::size_t shown = 0;
        for (const auto& ahead : copies)
            for (TextArea* a : areasOf(ahead)) {
                const bool laidOutAhead = !a->contents().empty() && a->contents().string().find("<%") == std::string::npos;
                const bool meets = laidOutAhead && draw::intersectsRect(a->graphic()->drawingBounds(), c.shown);
                if (meets) ++shown;
                EXPECT_EQ(a->hasLayout(), meets);
            }
        EXPECT_EQ(taken, shown);
        const std::size_t rest = layouts.handOverTheRest();
        EXPECT_LE(taken + rest, texts);
        EXPECT_EQ(layouts.handOverTheRest(), 0u) << "given once";
        std::size_t withLayout = 0;
        for (const auto& ahead : copies)
            for (TextArea* a : areasOf(ahead)) withLayout += a->hasLayout();
        EXPECT_EQ(withLayout, taken + rest);
        // Those no worker began are laid out a few at a time, until every
        // text laid out ahead has its layout.
        auto countWithLayout = [&] {
            std::size_t n = 0;
            for (const auto& ahead : copies)
                for (TextArea* a : areasOf(ahead)) n += a->hasLayout();
            return n;
        };
        for (int step = 0; step < 10'000; ++step) {
            const std::size_t before = countWithLayout();
            int asked = 0;
            const std::size_t left = layouts.layOutLeft([&] { return ++asked < 7; });
            EXPECT_LE(countWithLayout() - before, 7u) << "a step lays out texts while it may go on";
            EXPECT_GE(countWithLayout() - before, left > 0 ? 7u : 0u);
            if (left == 0) break;
        }
        EXPECT_EQ(countWithLayout(), texts) << "every text laid out ahead has its layout";
        EXPECT_EQ(layouts.layOutLeft([] { return true; }), 0u);
        // The same pictures and measures as laid out when first drawn.
        for (const auto& ahead : copies) {
            EXPECT_EQ(picture(ahead), expectedPicture);
            EXPECT_EQ(measures(ahead), expectedMeasures);
        }
    }
}

// What the idle steps lay out after the first pass was asked for at launch:
// a text deleted since (alone or with its group), changed since, or given a
// layout of its own meanwhile is passed over, never laid out or given; the
// others take theirs as before.
TEST(TextAreaLayoutsAhead, TheTextsLeftPassOverWhatWasDeletedOrChangedSince) {
    struct Change {
        const char* name;
        std::function<void(ZDModel&, Graphic&)> change;
        bool keeps;  // still laid out ahead
    };
    const Change changes[] = {
        {"deleted", [](ZDModel& c, Graphic& g) { c.removeGraphics({&g}, nullptr); }, false},
        {"another text", [](ZDModel&, Graphic& g) { static_cast<ShapedGraphic&>(g).setTextContents("Changed", nullptr); }, false},
        {"narrower", [](ZDModel&, Graphic& g) { g.setBounds({10, g.frame().minY(), 14, 80}, nullptr); }, false},
        {"laid out meanwhile", [](ZDModel&, Graphic& g) { (void)g.textArea()->layout(); }, false},
        {"moved only", [](ZDModel&, Graphic& g) { g.setBounds(draw::offsetRect(g.frame(), 30, 0), nullptr); }, true},
        {"unchanged", [](ZDModel&, Graphic&) {}, true},
    };
    ZDPortfolio portfolio;
    auto canvas = portfolio.addModelWithUndoManager(nullptr);
    // Many copies for one worker, the first pass showing none of them: most
    // texts are left to the idle steps, the worker's to handOverTheRest.
    std::vector<std::vector<std::shared_ptr<Graphic>>> copies;
    std::vector<std::shared_ptr<Graphic>> all;
    for (int k = 0; k < 40; ++k) {
        copies.push_back(drawing());
        for (const auto& g : copies.back()) canvas->addGraphic(g, nullptr);
        all.insert(all.end(), copies.back().begin(), copies.back().end());
    }
    TextAreaLayoutsAhead layouts(all, 1);
    ASSERT_EQ(layouts.finish(draw::Rect{-500, -500, 100, 100}), 0u);
    // Each copy changed one way: every graphic with a text (a deleted
    // copy's group deleted whole: its members go with it).
    std::vector<const Change*> changeOf;
    for (std::size_t k = 0; k < copies.size(); ++k) {
        const Change& c = changes[k % std::size(changes)];
        changeOf.push_back(&c);
        if (std::string(c.name) == "deleted") {
            for (const auto& g : copies[k]) c.change(*canvas, *g);
        } else {
            for (TextArea* a : areasOf(copies[k])) c.change(*canvas, *a->graphic());
        }
    }
    std::size_t kept = 0;
    std::vector<std::vector<bool>> ownBefore(copies.size());
    for (std::size_t k = 0; k < copies.size(); ++k)
        for (TextArea* a : areasOf(copies[k])) {
            ownBefore[k].push_back(a->hasLayout());
            const bool aheadText = !a->contents().empty() && a->contents().string().find("<%") == std::string::npos;
            kept += aheadText && changeOf[k]->keeps;
        }
    const std::size_t given = layouts.handOverTheRest();
    while (layouts.layOutLeft([] { return false; }) > 0) {
    }
    EXPECT_EQ(given + layouts.laidOutLeft(), kept) << "laid out or given: the texts kept as they were, no other";
    for (std::size_t k = 0; k < copies.size(); ++k) {
        SCOPED_TRACE(changeOf[k]->name);
        const std::vector<TextArea*> areas = areasOf(copies[k]);
        for (std::size_t i = 0; i < areas.size(); ++i)
            if (!changeOf[k]->keeps) {
                EXPECT_EQ(areas[i]->hasLayout(), bool(ownBefore[k][i])) << i;
            }
        if (changeOf[k]->keeps) {
            // As the same texts laid out when first drawn, on a canvas too.
            ZDPortfolio other;
            auto lazyCanvas = other.addModelWithUndoManager(nullptr);
            const auto lazy = drawing();
            for (const auto& g : lazy) lazyCanvas->addGraphic(g, nullptr);
            for (TextArea* a : areasOf(lazy)) changeOf[k]->change(*lazyCanvas, *a->graphic());
            EXPECT_EQ(picture(copies[k]), picture(lazy));
        }
    }
}
