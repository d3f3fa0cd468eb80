// Wrapping of shape text: a word that fits across the shape is never broken,
// even when the shape's text rectangle is narrower than the word.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "draw/BezierPath.h"
#include "draw/TextLayout.h"

namespace {

// The words of each line as laid out.
std::vector<std::string> lineTexts(const TextArea& t) {
    std::vector<std::string> out;
    const std::u16string& all = t.contents().utf16();
    for (const auto& line : t.layout().lines()) {
        std::u16string s = all.substr(line.range.location, line.range.length);
        while (!s.empty() && (s.back() == u' ' || s.back() == u'\n')) s.pop_back();
        out.push_back(draw::AttributedString(s).string());
    }
    return out;
}

struct WrapCase {
    const char* shape;
    draw::Rect bounds;
    const char* text;
    std::vector<std::string> lines;
};

TEST(TextAreaWrap, WordsThatFitTheShapeStayWhole) {
    const WrapCase cases[] = {
        // Narrow text rectangles (a diamond's is half its width) with one word.
        {"Diamond", {0, 0, 95, 95}, "Diamond", {"Diamond"}},
        {"Cross", {10, 20, 95, 95}, "Cross", {"Cross"}},
        {"VerticalTriangle", {0, 0, 95, 95}, "Vertical", {"Vertical"}},
        // Several words still wrap between words.
        {"Diamond", {0, 0, 95, 95}, "Diamond Decision", {"Diamond", "Decision"}},
        {"Rectangle", {0, 0, 60, 80}, "one two three", {"one two", "three"}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " " + c.text);
        auto g = ShapedGraphic::graphicWithShapeName(c.shape, c.bounds);
        ASSERT_TRUE(g);
        g->setTextContents(c.text, nullptr);
        EXPECT_EQ(lineTexts(*g->textArea()), c.lines);
        // The text is centred on the text rectangle and stays inside the shape's bounds.
        draw::Rect used = g->textArea()->usedTextRect();
        draw::Rect container = g->textArea()->textContainerRect();
        EXPECT_NEAR(used.x() + used.width() / 2, container.x() + container.width() / 2, 1.0);
        EXPECT_GE(used.x(), c.bounds.x());
        EXPECT_LE(used.maxX(), c.bounds.maxX());
    }
}

TEST(TextAreaWrap, ClippedTextWidensOnlyAsFarAsTheShapeReaches) {
    // The word fits the triangle's bounds but not the triangle at the text's height.
    auto g = ShapedGraphic::graphicWithShapeName("VerticalTriangle", {0, 0, 95, 95});
    g->setTextContents("VerticalTriangle", nullptr);
    ASSERT_EQ(g->textPositionStyle()->textFlow(), TextPositionStyle::FlowClip);
    EXPECT_GT(g->textArea()->layout().lineCount(), 1u);
    draw::Rect c = g->textArea()->textContainerRect();
    double y = c.y() + c.height() / 2;
    draw::Rect used = g->textArea()->usedTextRect();
    EXPECT_TRUE(g->untransformedPath().containsPoint({used.x() + 1, y}));
    EXPECT_TRUE(g->untransformedPath().containsPoint({used.maxX() - 1, y}));

    // Text that overflows the shape may use the bounds' width.
    g->setTextPositionStyle(g->textPositionStyle()->styleWithTextFlow(TextPositionStyle::FlowOverflow), nullptr);
    g->textArea()->invalidateLayout();
    EXPECT_EQ(lineTexts(*g->textArea()), std::vector<std::string>{"VerticalTriangle"});
}

TEST(TextAreaWrap, AWordWiderThanTheShapeIsStillBroken) {
    auto g = ShapedGraphic::graphicWithShapeName("Diamond", {0, 0, 40, 40});
    g->setTextContents("Incomprehensibilities", nullptr);
    EXPECT_GT(g->textArea()->layout().lineCount(), 1u);
    draw::Rect used = g->textArea()->usedTextRect();
    EXPECT_LE(used.width(), 40 - 2 * g->textPositionStyle()->padding() + 0.5);
}

TEST(TextAreaWrap, WideningFollowsTheTextScaleAndTheSizeToFit) {
    auto g = ShapedGraphic::graphicWithShapeName("Diamond", {0, 0, 95, 95});
    g->setTextContents("Diamond", nullptr);
    double natural = draw::TextLayout(g->textArea()->contents()).usedSize().width;
    EXPECT_GE(g->textArea()->wrapWidth(), natural);
    EXPECT_LT(g->textArea()->sizeToFit().height, 2 * g->textArea()->layout().lines()[0].rect.height());

    // At twice the size the word no longer fits the shape's width and breaks.
    g->setTextPositionStyle(g->textPositionStyle()->styleWithTextScale(2), nullptr);
    g->textArea()->invalidateLayout();
    EXPECT_LE(g->textArea()->wrapWidth() * 2, 95 - 2 * g->textPositionStyle()->padding() + 1e-9);
    EXPECT_GT(g->textArea()->layout().lineCount(), 1u);

    // Without wrapping nothing changes.
    g->setTextPositionStyle(g->textPositionStyle()->styleWithTextScale(1)->styleWithAutoWrap(false), nullptr);
    g->textArea()->invalidateLayout();
    EXPECT_EQ(g->textArea()->wrapWidth(), draw::TextLayout::UnboundedWidth);
}

}  // namespace

namespace {

// A copy of a graphic takes the original's layout over only where it would
// lay its text out alike: the same text at the same width.
TEST(TextAreaWrap, ALayoutIsTakenOverOnlyForTheSameTextAtTheSameWidth) {
    struct Case {
        const char* name;
        draw::Rect bounds;
        const char* text;
        const char* originalText;  // null: the same
        bool larger;
        bool taken;
    };
    const draw::Rect original{0, 0, 120, 80};
    const char* const words = "one two three four five six";
    const Case cases[] = {
        {"same text and width", original, words, nullptr, false, true},
        {"moved", {300, 40, 120, 80}, words, nullptr, false, true},
        {"taller", {0, 0, 120, 200}, words, nullptr, false, true},
        {"narrower", {0, 0, 70, 80}, words, nullptr, false, false},
        {"another text", original, "one two three four five seven", words, false, false},
        {"same letters larger", original, words, nullptr, true, false},
        {"a word wider than the shape", original, "Pneumonoultramicroscopicsilicovolcanoconiosis", nullptr, false, true},
        {"a word wider than the shape, moved", {50, 70, 120, 80}, "Pneumonoultramicroscopicsilicovolcanoconiosis", nullptr,
         false, true},
        {"a word wider than the shape, in a wider one", {0, 0, 160, 80}, "Pneumonoultramicroscopicsilicovolcanoconiosis",
         nullptr, false, false},
        {"a text tag", original, "<%Canvas Title%>", nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = ShapedGraphic::graphicWithShapeName("Rectangle", original);
        auto b = ShapedGraphic::graphicWithShapeName("Rectangle", c.bounds);
        a->setTextContents(c.originalText ? c.originalText : c.text, nullptr);
        b->setTextContents(c.text, nullptr);
        if (c.larger) {
            draw::AttributedString larger = b->textArea()->contents();
            draw::TextAttributes attrs = larger.attributesAtIndex(0);
            attrs.font = attrs.fontOrDefault().withSize(attrs.fontOrDefault().pointSize() + 4);
            larger.setAttributes(attrs, {0, larger.length()});
            b->textArea()->setContents(larger, nullptr);
        }
        const draw::TextLayout* made = &a->textArea()->layout();
        const std::vector<std::string> expected = lineTexts(*b->textArea());
        b->textArea()->invalidateLayout();
        ASSERT_FALSE(b->textArea()->hasLayout());
        EXPECT_EQ(b->textArea()->takeLayoutFrom(*a->textArea()), c.taken);
        EXPECT_EQ(b->textArea()->hasLayout(), c.taken);
        if (c.taken) {
            EXPECT_EQ(&b->textArea()->layout(), made) << "taken over, not laid out again";
            EXPECT_FALSE(a->textArea()->hasLayout());
            EXPECT_EQ(&b->textArea()->layout().attributedString(), &b->textArea()->displayedContents());
        }
        EXPECT_EQ(lineTexts(*b->textArea()), expected);
        // The original lays its text out again when asked.
        EXPECT_EQ(lineTexts(*a->textArea()).empty(), false);
    }
}

}  // namespace

namespace {

// What a text area's layout decided: the width it wraps at, its lines, and
// where they and their characters lie (each line's range, used rectangle
// and baseline, the caret before every character).
struct Decided {
    double width;
    std::vector<std::string> lines;
    std::vector<double> places;
    bool operator==(const Decided&) const = default;
};

// In a diamond (whose text rectangle is half as wide as the shape) or a wide rectangle.
Decided layOut(const draw::AttributedString& text, bool narrow) {
    auto g = narrow ? ShapedGraphic::graphicWithShapeName("Diamond", {0, 0, 95, 95})
                    : ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 300, 80});
    g->textArea()->setContents(text, nullptr);
    const draw::TextLayout& l = g->textArea()->layout();
    std::vector<double> places;
    for (const draw::LineFragment& f : l.lines()) {
        places.insert(places.end(), {double(f.range.location), double(f.range.length), f.usedRect.x(), f.usedRect.y(),
                                     f.usedRect.width(), f.usedRect.height(), f.baseline});
    }
    for (std::size_t i = 0; i <= text.length(); ++i) {
        const draw::Point caret = l.caretPosition(i);
        places.insert(places.end(), {caret.x, caret.y});
    }
    return {l.width(), lineTexts(*g->textArea()), std::move(places)};
}

draw::AttributedString inFont(const char* s, const draw::Font& font, std::optional<double> kerning = {}) {
    draw::TextAttributes a;
    a.font = font;
    a.kerning = kerning;
    return draw::AttributedString(std::string_view(s), a);
}

}  // namespace

// Widths of words measured for one text serve the texts laid out after it
// on the same thread; a text decides its wrapping width and lines as it
// would with nothing remembered, whatever was laid out before it.
TEST(TextAreaWrap, RememberedWordWidthsDecideAsMeasuringAgainWould) {
    const draw::Font helvetica = draw::Font::withFamily("Helvetica", 12);
    const draw::Font large = draw::Font::withFamily("Helvetica", 24);
    const draw::Font courier = draw::Font::withFamily("Courier", 12);
    const bool narrow = true, wide = false;
    struct Case {
        const char* name;
        draw::AttributedString before;  // laid out first, in a wide shape
        draw::AttributedString text;    // then this one, in a narrow shape
    };
    const Case cases[] = {
        {"the same text", inFont("Configuration manager", helvetica), inFont("Configuration manager", helvetica)},
        {"the same word, larger", inFont("Configuration", helvetica), inFont("Configuration", large)},
        {"the same word, smaller", inFont("Configuration", large), inFont("Configuration", helvetica)},
        {"the same word in another face", inFont("Configuration", helvetica), inFont("Configuration", courier)},
        {"the same word spaced out", inFont("Configuration", helvetica), inFont("Configuration", helvetica, 4.0)},
        {"the same word no longer spaced", inFont("Configuration", helvetica, 4.0), inFont("Configuration", helvetica)},
        {"the word among others", inFont("Configuration", helvetica), inFont("A Configuration tool", helvetica)},
        {"a word ending in a hyphen", inFont("Self-configuration", helvetica), inFont("Self-configuration", large)},
        {"a word of a script without spaces", inFont("\xe8\xa8\xad\xe5\xae\x9a", helvetica),
         inFont("\xe8\xa8\xad\xe5\xae\x9a\xe8\xa8\xad\xe5\xae\x9a", large)},
        // Paragraphs whose words were all met, beside paragraphs with words not met.
        {"the first paragraph met, the second not", inFont("Configuration\nOther", helvetica),
         inFont("Configuration\nReconfigured", helvetica)},
        {"the middle paragraph not met", inFont("Configuration\nx\nConfiguration", helvetica),
         inFont("Configuration\nStep 12345678\nConfiguration", helvetica)},
        {"paragraphs ending in a return and a newline", inFont("Configuration\r\nA", helvetica),
         inFont("Configuration\r\nStep 12345678\r\n", helvetica)},
        {"a paragraph separator", inFont("Configuration\xe2\x80\xa9" "A", helvetica),
         inFont("Configuration\xe2\x80\xa9Reconfigured", helvetica)},
        {"a right-to-left paragraph not met", inFont("Configuration\nA", helvetica),
         inFont("Configuration\n\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d", large)},
        {"the wider word in the paragraph met", inFont("Configurations\nA", helvetica),
         inFont("Configurations\nStep 1234", helvetica)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextArea::forgetMeasuredWords();
        const Decided cold = layOut(c.text, narrow);
        TextArea::forgetMeasuredWords();
        layOut(c.before, wide);
        layOut(c.before, narrow);
        EXPECT_EQ(layOut(c.text, narrow), cold);
        // And once more, everything of it remembered now.
        EXPECT_EQ(layOut(c.text, narrow), cold);
    }
    // A word wider than the narrow shape widens its text there, remembered or not.
    TextArea::forgetMeasuredWords();
    const Decided first = layOut(inFont("Configuration", helvetica), narrow);
    EXPECT_GT(first.width, layOut(inFont("Config", helvetica), narrow).width);
    EXPECT_EQ(layOut(inFont("Configuration", helvetica), narrow), first);
}

namespace {

// The room across a clipped shape as found from its whole outline
// flattened: the stretch of the text's middle line inside the outline
// around the container's centre, less padding on each side.
double roomAcrossFlattenedOutline(const SolidGraphic& g, const draw::Rect& c) {
    const draw::BezierPath flat = g.untransformedPath().flattened();
    const draw::Rect b = g.bounds();
    const double y = std::clamp(c.y() + c.height() / 2, b.y(), b.maxY());
    const double center = c.x() + c.width() / 2;
    std::vector<std::pair<double, int>> crossings;
    draw::Point start, last;
    bool open = false;
    auto edge = [&](draw::Point a, draw::Point e) {
        if ((a.y <= y && e.y > y) || (e.y <= y && a.y > y))
            crossings.push_back({a.x + (y - a.y) * (e.x - a.x) / (e.y - a.y), e.y > a.y ? 1 : -1});
    };
    for (const draw::PathElement& e : flat.elements()) {
        if (e.type == draw::PathElementType::MoveTo) {
            if (open) edge(last, start);
            start = last = e.points[0];
            open = true;
        } else if (e.type == draw::PathElementType::ClosePath) {
            edge(last, start);
            last = start;
            open = false;
        } else {
            edge(last, e.endPoint());
            last = e.endPoint();
        }
    }
    if (open) edge(last, start);
    std::sort(crossings.begin(), crossings.end());
    const bool evenOdd = flat.windingRule() == draw::WindingRule::EvenOdd;
    double left = center, right = center, from = -std::numeric_limits<double>::infinity();
    int winding = 0;
    for (const auto& [x, direction] : crossings) {
        const bool wasInside = evenOdd ? (winding & 1) != 0 : winding != 0;
        winding += direction;
        const bool inside = evenOdd ? (winding & 1) != 0 : winding != 0;
        if (!wasInside && inside) from = x;
        if (wasInside && !inside && from <= center && center <= x) {
            left = std::max(from, b.x());
            right = std::min(x, b.maxX());
            break;
        }
    }
    return std::max(0.0, 2 * (std::min(center - left, right - center) - g.textPositionStyle()->padding()));
}

}  // namespace

// A word wider than the shape widens its text as far as the shape reaches
// across at the text's middle; that reach is the one the whole outline,
// flattened, gives (the text area flattens only the curves that cross the
// line), for round, pointed and curly outlines, near their top and bottom.
TEST(TextAreaWrap, TheRoomAcrossAClippedShapeIsThatOfItsWholeFlattenedOutline) {
    struct Case {
        const char* shape;
        draw::Rect bounds;
    };
    const Case cases[] = {
        {"Circle", {0, 0, 120, 80}},        {"Circle", {-310.25, 47.5, 61, 200}},
        {"Cloud", {20, 30, 150, 60}},       {"Cloud", {0, 0, 47, 133}},
        {"Diamond", {5, 5, 95, 95}},        {"Hexagon", {1000.5, -20, 140, 37}},
        {"RoundedRectangle", {0, 0, 90, 30}}, {"VerticalTriangle", {0, 0, 95, 95}},
        {"Cross", {10, 20, 95, 95}},        {"Rectangle", {0, 0, 40, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        auto g = ShapedGraphic::graphicWithShapeName(c.shape, c.bounds);
        ASSERT_TRUE(g);
        ASSERT_EQ(g->textPositionStyle()->textFlow(), TextPositionStyle::FlowClip);
        g->setTextContents("Incomprehensibilitiesincomprehensibilities", nullptr);
        const draw::Rect container = g->textArea()->textContainerRect();
        const double room = roomAcrossFlattenedOutline(*g, container);
        // The word is wider than any of these shapes: the text takes all the room there is.
        EXPECT_EQ(g->textArea()->wrapWidth(), std::max(container.width(), room));
        EXPECT_GT(g->textArea()->layout().lineCount(), 1u);
    }
}
