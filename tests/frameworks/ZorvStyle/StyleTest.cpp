// Styles: values by key through inherited named styles and the cascade,
// flattening, loops that end, and the text attributes the values give.

#include <gtest/gtest.h>

#include "ZorvFoundation/ZFXMLParser.h"
#include "ZorvStyle/ZSStyle.h"

#include <functional>

namespace {

// Parses the markup into an element tree. A failed parse is reported through EXPECT and replaced
// by an element named "none", so the caller can dereference the result in either case and the test
// runs on.
std::shared_ptr<ZFXMLElement> xml(const std::string& text) {
    auto e = ZFXMLParser::parseElementTree(text);
    EXPECT_TRUE(e);
    return e ? *e : std::make_shared<ZFXMLElement>("none");
}

}  // namespace

TEST(Style, NamedStylesInheritAndTheNearestValueWins) {
    auto context = ZSStyleContext::fromXML(*xml(
        "<named-styles><style name=\"Base\"><value key=\"font/size\">10</value><value key=\"font/family\">Courier</value></style>"
        "<style name=\"Big\"><inherited-style name=\"Base\"/><value key=\"font/size\">30</value></style>"
        "<style name=\"Forward\"><inherited-style name=\"Later\"/></style><style><value key=\"x\">unnamed</value></style>"
        "</named-styles>"));
    EXPECT_EQ(context->count(), 3u);  // the unnamed style is no named style
    auto big = context->namedStyle("Big");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->valueForKey("font/size"), "30");
    // "Big" has no family of its own, so the value comes from "Base". Its own size 30 hides the 10
    // it would inherit.
    EXPECT_EQ(big->valueForKey("font/family"), "Courier");
    EXPECT_FALSE(context->namedStyle("Forward")->valueForKey("font/size"));  // names only earlier styles

    auto fallback = std::make_shared<ZSStyle>();
    fallback->setValue("font/fill", "#00ff00");
    fallback->setValue("font/size", "99");
    // Inherited names are looked up in the context given here. The last argument is the cascade,
    // which is asked only for what neither the style nor its inherited styles hold.
    auto style = ZSStyle::fromXML(*xml("<style><inherited-style name=\"Big\"/><value key=\"font/italic\">yes</value></style>"),
                                  context.get(), {fallback});
    // Three sizes are in reach: 30 in "Big", 10 in "Base" and 99 in the cascade. The fill is in
    // the cascade alone, so the next check shows that the cascade is still reached.
    EXPECT_EQ(style->valueForKey("font/size"), "30");  // inherited before the cascade
    EXPECT_EQ(style->valueForKey("font/fill"), "#00ff00");
    auto flat = style->newFlattenedStyle();
    EXPECT_TRUE(flat->cascadeStyles().empty());
    // Four distinct keys are left: italic from the style, size from "Big", family from "Base" and
    // fill from the cascade. The three sizes fold into the one that lookup would give.
    EXPECT_EQ(flat->values().size(), 4u);
    EXPECT_EQ(flat->valueForKey("font/size"), "30");
}

TEST(Style, CascadeLoopsEnd) {
    auto a = std::make_shared<ZSStyle>();
    auto b = std::make_shared<ZSStyle>();
    a->setCascadeStyle(b);
    b->setCascadeStyle(a);
    // Passing the style itself also drops the link to b made above, which is why the cascade is
    // empty afterwards.
    a->setCascadeStyle(a);  // itself: no cascade
    EXPECT_TRUE(a->cascadeStyles().empty());
    a->setCascadeStyle(b);
    // A key nobody holds makes lookup walk the cascade to its end, so this call would not return
    // if a and b formed a loop. Flattening walks the same links.
    EXPECT_FALSE(a->valueForKey("missing"));
    EXPECT_TRUE(a->newFlattenedStyle()->values().empty());
}

TEST(Style, ACascadeThatWouldLoopIsRefusedAndTheStylesGoAway) {
    // a -> b -> c resolves through the whole chain; c -> a (or b -> a) would
    // close a loop, which a file can ask for: it is refused, and the styles
    // no longer own one another once their holders let go.
    std::weak_ptr<ZSStyle> wa, wb, wc;
    {
        auto a = std::make_shared<ZSStyle>(), b = std::make_shared<ZSStyle>(), c = std::make_shared<ZSStyle>();
        // Weak pointers outlive the inner scope without keeping the styles alive, so they can tell
        // at the end whether each style was really destroyed.
        wa = a, wb = b, wc = c;
        c->setValue("font/size", "20");
        a->setCascadeStyle(b);
        b->setCascadeStyle(c);
        EXPECT_EQ(a->valueForKey("font/size"), "20");
        c->setCascadeStyle(a);
        EXPECT_TRUE(c->cascadeStyles().empty());
        // b already cascades to c. The refused call does not keep that old link but leaves b with
        // no cascade, so a no longer reaches the size 20 held by c.
        b->setCascadeStyle(a);
        EXPECT_TRUE(b->cascadeStyles().empty());
        EXPECT_FALSE(a->valueForKey("font/size"));
        // With the link set again, the chain a, b, c resolves as before, so a refusal leaves no
        // lasting mark on a style.
        b->setCascadeStyle(c);
        EXPECT_EQ(a->valueForKey("font/size"), "20");
        // Through a style read with a cascade: still found.
        auto read = ZSStyle::fromXML(*xml("<style/>"), nullptr, {a});
        // The loop would be c, read, a, b and back to c. It is found although the link from read
        // to a was made by fromXML and not by setCascadeStyle.
        c->setCascadeStyle(read);
        EXPECT_TRUE(c->cascadeStyles().empty());
        // Two styles over the same base form no loop.
        auto d = std::make_shared<ZSStyle>();
        // c is now the cascade of both b and d. Sharing a base is allowed because no path leads
        // from c back to either of them.
        d->setCascadeStyle(c);
        EXPECT_EQ(d->cascadeStyles().size(), 1u);
    }
    // Had one loop been accepted, its styles would hold shared pointers to one another and their
    // counts would stay above zero after the scope closed.
    EXPECT_TRUE(wa.expired());
    EXPECT_TRUE(wb.expired());
    EXPECT_TRUE(wc.expired());
}

TEST(Style, TextAttributesTable) {
    // Each row holds the values to set and the check to run on the attributes made from them. A
    // new value form needs only a new row.
    struct Case {
        std::vector<std::pair<std::string, std::string>> values;
        std::function<void(const draw::TextAttributes&)> check;
    } cases[] = {
        {{}, [](const draw::TextAttributes& a) { EXPECT_TRUE(a.empty()); }},
        {{{"font/size", "18"}}, [](const draw::TextAttributes& a) {
             ASSERT_TRUE(a.font);
             EXPECT_EQ(a.font->pointSize(), 18);
         }},
        {{{"font/weight", "bold"}, {"font/italic", "yes"}}, [](const draw::TextAttributes& a) {
             ASSERT_TRUE(a.font);
             EXPECT_EQ(a.font->weight(), draw::FontWeightBold);
             EXPECT_TRUE(a.font->isItalic());
         }},
        {{{"font/weight", "5"}, {"font/size", "-3"}}, [](const draw::TextAttributes& a) {
             ASSERT_TRUE(a.font);
             // Neither value is usable, yet a font is still made: weight "5" gives the regular
             // weight and size "-3" gives 12 points.
             EXPECT_EQ(a.font->weight(), draw::FontWeightRegular);
             EXPECT_EQ(a.font->pointSize(), 12);  // no negative sizes
         }},
        {{{"font/fill", "#ff8000"}}, [](const draw::TextAttributes& a) { EXPECT_TRUE(a.foregroundColor); }},
        {{{"font/fill", "0.5, 1, 0"}}, [](const draw::TextAttributes& a) { EXPECT_TRUE(a.foregroundColor); }},
        {{{"font/fill", "#zz0000"}}, [](const draw::TextAttributes& a) { EXPECT_FALSE(a.foregroundColor); }},
        {{{"font/fill", "nan 1"}}, [](const draw::TextAttributes& a) { EXPECT_FALSE(a.foregroundColor); }},
        {{{"underline/style", "single"}}, [](const draw::TextAttributes& a) {
             EXPECT_EQ(a.underlineStyle, draw::UnderlineStyle::Single);
         }},
        {{{"text/alignment", "center"}}, [](const draw::TextAttributes& a) {
             ASSERT_TRUE(a.paragraphStyle);
             EXPECT_EQ(a.paragraphStyle->alignment, draw::TextAlignment::Center);
         }},
        {{{"text/alignment", "sideways"}}, [](const draw::TextAttributes& a) { EXPECT_FALSE(a.paragraphStyle); }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // A fresh style for each row keeps the values of one row from reaching the next.
        ZSStyle s;
        for (const auto& [k, v] : cases[i].values) s.setValue(k, v);
        // An ASSERT in a check returns from that lambda only, so the loop goes on to the remaining
        // rows. The trace above gives the row number of a failure.
        cases[i].check(ZSStyledTextStorage::copyTextAttributesFromStyle(s));
    }
}
