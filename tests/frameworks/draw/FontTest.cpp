/*
 * Checks how fonts are found by family name and by PostScript name, and how new fonts are derived
 * from an existing one. A font carries two names: the one that was asked for, which it goes on
 * reporting, and the installed family that it resolves to. The tests hold these apart, then
 * compare traits and measured sizes across related fonts. No state passes from one test to
 * another, but the outcome depends on the machine, since the substitutes listed here have to be
 * installed.
 */
#include "draw/Font.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace draw;

namespace {
// Compares whole names for equality against a newly fetched list, so a resolved name must be
// spelled just as availableFamilies() spells it.
bool installed(const std::string& family) {
    auto families = Font::availableFamilies();
    return std::find(families.begin(), families.end(), family) != families.end();
}
}  // namespace

TEST(Font, CommonNamesResolveToInstalledMetricCompatibleFamilies) {
    struct Case {
        const char* family;
        // Any one entry is enough: Helvetica may resolve to Nimbus Sans on one machine and to
        // Liberation Sans on another. The order has no effect, because the check is plain
        // membership.
        std::vector<std::string> acceptable;
    } cases[] = {
        {"Helvetica", {"Nimbus Sans", "Liberation Sans"}},
        {"Times", {"Nimbus Roman", "Liberation Serif"}},
        {"Courier", {"Nimbus Mono PS", "Liberation Mono"}},
        {"Arial", {"Liberation Sans"}},
        {"Times New Roman", {"Liberation Serif"}},
        {"Courier New", {"Liberation Mono"}},
        {"Helvetica Neue", {"Nimbus Sans", "Liberation Sans"}},
        {"Lucida Grande", {"DejaVu Sans"}},
        {"Menlo", {"DejaVu Sans Mono"}},
        {"Monaco", {"DejaVu Sans Mono"}},
        {"Symbol", {"Standard Symbols PS"}},
    };
    for (const auto& c : cases) {
        std::string resolved = Font::resolvedFamilyFor(c.family);
        // Needed beside the next check: a resolver that returned a listed name without looking
        // whether it is installed would satisfy that one and fail here.
        EXPECT_TRUE(installed(resolved)) << c.family << " -> " << resolved;
        EXPECT_NE(std::find(c.acceptable.begin(), c.acceptable.end(), resolved), c.acceptable.end())
            << c.family << " -> " << resolved;
        Font f = Font::withFamily(c.family, 12);
        EXPECT_EQ(f.familyName(), c.family);  // the document's name is kept
        // Holds the static lookup and the font object to the same answer, so the two paths can't
        // drift apart.
        EXPECT_EQ(f.resolvedFamily(), resolved);
    }
    // An unknown family still draws with something installed.
    Font unknown = Font::withFamily("No Such Family Anywhere", 10);
    EXPECT_EQ(unknown.familyName(), "No Such Family Anywhere");
    EXPECT_TRUE(installed(unknown.resolvedFamily()));
    // withName() gives an empty result for an unknown name, while withNameOrFallback() must yield
    // a font that keeps the requested name. The "-Bold" ending is the only sign of weight in that
    // request, yet the fallback has to report bold.
    EXPECT_FALSE(Font::withName("NoSuchFamilyAnywhere-Bold", 10));
    Font fallback = Font::withNameOrFallback("NoSuchFamilyAnywhere-Bold", 10);
    EXPECT_EQ(fallback.postScriptName(), "NoSuchFamilyAnywhere-Bold");
    EXPECT_TRUE(fallback.isBold());
}

TEST(Font, PostScriptNamesRoundTrip) {
    struct Case {
        const char* name;
        // What familyName() must report, spaces included: TimesNewRomanPS-BoldMT has to come back
        // as Times New Roman, with the weight showing up only in the bold flag.
        const char* family;
        bool bold, italic;
    } cases[] = {
        {"Helvetica", "Helvetica", false, false},
        {"Helvetica-BoldOblique", "Helvetica", true, true},
        {"Times-Roman", "Times", false, false},
        {"Times-Italic", "Times", false, true},
        {"ArialMT", "Arial", false, false},
        {"Arial-BoldItalicMT", "Arial", true, true},
        {"TimesNewRomanPS-BoldMT", "Times New Roman", true, false},
        {"CourierNewPS-ItalicMT", "Courier New", false, true},
        {"Courier-Bold", "Courier", true, false},
        {"Menlo-Regular", "Menlo", false, false},
        {"LiberationSans-Bold", "Liberation Sans", true, false},
        {"NimbusRoman-Italic", "Nimbus Roman", false, true},
        {"DejaVuSansMono", "DejaVu Sans Mono", false, false},
    };
    for (const auto& c : cases) {
        auto f = Font::withName(c.name, 14);
        // ASSERT rather than EXPECT, because the lines below dereference f and must not run on an
        // empty result.
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(f->postScriptName(), c.name);
        EXPECT_EQ(f->familyName(), c.family) << c.name;
        EXPECT_EQ(f->isBold(), c.bold) << c.name;
        EXPECT_EQ(f->isItalic(), c.italic) << c.name;
        EXPECT_EQ(f->pointSize(), 14);
        // Feeds the reported name back in, so a name that reads correctly but can't be looked up
        // again, or leads to a different font, fails.
        auto again = Font::withName(f->postScriptName(), 14);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *f) << c.name;
    }
    // Every face a font panel lists comes back by its PostScript name.
    for (const char* family : {"Nimbus Sans", "Liberation Serif", "Helvetica", "Arial"}) {
        auto members = Font::availableMembersOfFamily(family);
        // A lower bound, so families with extra faces pass. It also stops an empty list from
        // slipping through the loop below with nothing checked.
        ASSERT_GE(members.size(), 4u) << family;
        for (const auto& m : members) {
            auto f = Font::withName(m.postScriptName, 12);
            ASSERT_TRUE(f) << m.postScriptName;
            EXPECT_EQ(f->postScriptName(), m.postScriptName);
            EXPECT_EQ(f->faceName(), m.faceName);
            EXPECT_EQ(f->isItalic(), m.italic);
        }
    }
}

TEST(Font, TraitConversionsKeepFamilyAndSize) {
    Font f = Font::withFamily("Helvetica", 18);
    Font b = f.withBold(true);
    EXPECT_EQ(b.postScriptName(), "Helvetica-Bold");
    EXPECT_EQ(b.pointSize(), 18);
    Font bi = b.withItalic(true);
    EXPECT_EQ(bi.postScriptName(), "Helvetica-BoldOblique");
    // Taking both traits off again must give a font equal to the starting one, so a conversion may
    // leave no trace behind.
    EXPECT_EQ(bi.withBold(false).withItalic(false), f);
    // The bold name follows the new family's own pattern: Arial gives Arial-BoldMT, where
    // Helvetica gave Helvetica-Bold.
    EXPECT_EQ(f.withFamilyName("Arial").withBold(true).postScriptName(), "Arial-BoldMT");
    Font installedBold = Font::withFamily("Liberation Sans", 12).withBold(true);
    EXPECT_EQ(installedBold.postScriptName(), "LiberationSans-Bold");
    EXPECT_EQ(installedBold.managerWeight(), 9);
    EXPECT_EQ(Font::withFamily("Liberation Sans", 12).managerWeight(), 5);
    EXPECT_EQ(f.withFace("Helvetica-Oblique").postScriptName(), "Helvetica-Oblique");
    EXPECT_TRUE(Font::withFamily("Courier", 12).isFixedPitch());
    EXPECT_FALSE(f.isFixedPitch());
}

TEST(Font, MetricsScaleWithSizeAndMatchTheSubstitute) {
    // f24 is built from f12 within the same declaration, so f12 has to stay first.
    Font f12 = Font::withFamily("Helvetica", 12), f24 = f12.withSize(24);
    EXPECT_GT(f12.ascender(), 0);
    EXPECT_LT(f12.descender(), 0);
    // The descender is negative, so subtracting it adds the depth: an ascender of 9 and a
    // descender of -3 would need a line height of at least 12. Extra spacing between lines is
    // allowed.
    EXPECT_GE(f12.lineHeight(), f12.ascender() - f12.descender());
    EXPECT_GT(f12.capHeight(), f12.xHeight());
    EXPECT_GT(f12.xHeight(), 0);
    EXPECT_LE(f12.capHeight(), f12.ascender() + 1e-6);
    EXPECT_NEAR(f24.ascender(), 2 * f12.ascender(), 1e-6);
    EXPECT_NEAR(f24.lineHeight(), 2 * f12.lineHeight(), 1e-6);
    double w12 = f12.widthOfString("Hello, World");
    EXPECT_NEAR(f24.widthOfString("Hello, World"), 2 * w12, 0.01);
    EXPECT_EQ(f12.widthOfString(""), 0);
    // Metric compatible: Arial and Helvetica set the same text in the same width.
    EXPECT_NEAR(Font::withFamily("Arial", 12).widthOfString("Hello, World"), w12, 0.05 * w12);
    // Courier is fixed pitch: 0.6 em per character.
    EXPECT_NEAR(Font::withFamily("Courier", 10).widthOfString("abcdefghij"), 60, 0.5);
    EXPECT_GT(f12.withBold(true).widthOfString("Hello, World"), w12);
}
