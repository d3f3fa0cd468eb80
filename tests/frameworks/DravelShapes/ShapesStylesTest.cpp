/*
 * Checks shapes, line ends, style elements, text tags and text areas through the calls a drawing
 * uses. Styles are treated as values: a styleWith... call returns another element and leaves its
 * receiver as it was, and an element must survive the trip to a property list and back. Shapes,
 * line ends and the default font info live in state shared by the whole process. A test that
 * changes that state therefore puts it back, by a scope object or by hand, because later tests
 * count on the built-in contents.
 */
#include "ModelTestSupport.h"

#include <cstdio>
#include <fstream>
#include <limits>

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/TextTag.h"
#include "foundation/PropertyList.h"

TEST(Shapes, NamedShapesAreUnitPathsAndUnknownNamesGiveNone) {
    for (const char* name : {"Rectangle", "Circle", "RoundRect", "Diamond", "Pentagon", "Hexagon", "Octagon", "HorizontalTriangle",
                             "VerticalTriangle", "RightTriangle", "Parallelogram", "Trapazoid", "House", "Star", "Cross",
                             "HorizontalArrow", "VerticalArrow", "Cloud", "Cylinder", "Document", "Heart", "SpeechBubble"}) {
        auto s = Shape::shapeWithShapeName(name);
        ASSERT_TRUE(s) << name;
        draw::Rect b = s->unitPath().bounds();
        // The tolerance is 2% of the unit square, so an outline may stop slightly short of an
        // edge, but a shape drawn in other units or off its origin fails.
        EXPECT_TRUE(draw::nearlyEqual(b, {0, 0, 1, 1}, 0.02)) << name << " spans the unit square";
    }
    // An unknown name and an empty one both give a null pointer, so callers have to test the
    // result before using it.
    EXPECT_EQ(Shape::shapeWithShapeName("NoSuchShape"), nullptr);
    EXPECT_EQ(Shape::shapeWithShapeName(""), nullptr);
    auto circle = Shape::shapeWithShapeName("Circle");
    draw::BezierPath p = circle->pathInRect({100, 100, 50, 20});
    // The unit path is stretched separately in x and y: a unit point (u, v) lands at (100 + 50u,
    // 100 + 20v), so the circle becomes an ellipse that fills the rectangle. The tolerance is far
    // tighter than the one above because Circle itself reaches the edges of its unit square.
    EXPECT_TRUE(draw::nearlyEqual(p.bounds(), {100, 100, 50, 20}, 1e-6));
}

TEST(Shapes, BezierConversionKeepsTheOutline) {
    auto g = ShapedGraphic::graphicWithShapeName("Star", {10, 10, 80, 60});
    // Taken before the conversion, since the graphic's own shape is replaced by it. A star in a
    // frame that is neither square nor at the origin also shows that scale and offset are carried
    // over.
    draw::BezierPath before = g->solidPath();
    g->convertToBezierShapeWithUndoManager(nullptr);
    EXPECT_EQ(g->shape()->shapeName(), "Bezier");
    EXPECT_TRUE(g->solidPath().isGeometryEqual(before, 1e-9));
}

TEST(Shapes, ShapeFilesLoadOrFailWithoutRegisteringAnything) {
    Shape::LibraryScope keepLibrary;  // the test shapes leave with the test
    // One file can carry both shapes and line ends. The wedge's points (0,0), (1,0.5) and (0,1)
    // stay inside the unit square, while the line end's path may use negative coordinates.
    fnd::Value good = fnd::dict({{"FormatVersion", 1},
                                 {"Shapes", fnd::array({fnd::dict({{"Name", "TestWedge"},
                                                                   {"Path", fnd::array({fnd::array({"M", 0, 0}), fnd::array({"L", 1, 0.5}),
                                                                                        fnd::array({"L", 0, 1}), fnd::array({"Z"})})}})})},
                                 {"LineEnds", fnd::array({fnd::dict({{"Name", "TestTick"}, {"Filled", true},
                                                                     {"Path", fnd::array({fnd::array({"M", 0, 0}), fnd::array({"L", -3, 2}), fnd::array({"Z"})})}})})}});
    std::string path = ::testing::TempDir() + "/test.dravelshapes";
    ASSERT_TRUE(fnd::writePropertyListFile(good, path).ok());
    auto names = LoadableShape::loadShapeFile(path);
    ASSERT_TRUE(names.ok()) << names.error().message();
    // The returned list holds shape names alone: TestTick was loaded from the same file but is not
    // in it, so it has to be looked up by name below.
    EXPECT_EQ(*names, std::vector<std::string>{"TestWedge"});
    ASSERT_TRUE(Shape::shapeWithShapeName("TestWedge"));
    auto tick = LineEnd::lineEndWithName("TestTick");
    ASSERT_TRUE(tick);
    // Loading gives the new line end a type number of its own, and looking that number up must
    // lead back to the same object, not to an equal copy.
    EXPECT_EQ(LineEnd::lineEndForType(tick->type()), tick);

    struct Bad {
        const char* what;
        fnd::Value plist;
    };
    // Each entry breaks one rule of the format: the top level is a dictionary, the version is one
    // the reader knows (the good file has 1, this one 9), a shape has a name, an element's letter
    // is known, and a "C" has all its points (a cubic curve takes three, and 1, 2 is just one).
    std::vector<Bad> bad = {
        {"not a dictionary", fnd::array({1})},
        {"newer version", fnd::dict({{"FormatVersion", 9}})},
        {"unnamed shape", fnd::dict({{"Shapes", fnd::array({fnd::dict({{"Path", fnd::array({})}})})}})},
        {"bad element", fnd::dict({{"Shapes", fnd::array({fnd::dict({{"Name", "BadOne"}, {"Path", fnd::array({fnd::array({"Q", 1, 2})})}})})}})},
        {"curve missing points", fnd::dict({{"Shapes", fnd::array({fnd::dict({{"Name", "BadTwo"}, {"Path", fnd::array({fnd::array({"M", 0, 0}), fnd::array({"C", 1, 2})})}})})}})},
    };
    for (const auto& b : bad) {
        // The list is handed over in memory, so the file name here is just a label; the check
        // below makes sure the error's text repeats it and the user can tell which file was
        // refused.
        auto r = LoadableShape::loadShapesFromPropertyList(b.plist, "bad.dravelshapes");
        ASSERT_FALSE(r.ok()) << b.what;
        EXPECT_NE(r.error().localizedDescription.find("bad.dravelshapes"), std::string::npos) << b.what;
    }
    // This entry had a usable name and failed later, in its path, so a shape must not be
    // registered until its path has been read.
    EXPECT_EQ(Shape::shapeWithShapeName("BadOne"), nullptr);
    {
        // The inner block closes the stream, which flushes the text to disk before the load below
        // opens the file.
        std::ofstream f(::testing::TempDir() + "/trunc.dravelshapes");
        f << "<?xml version=\"1.0\"?><plist><dict><key>Shapes</key><arr";
    }
    EXPECT_FALSE(LoadableShape::loadShapeFile(::testing::TempDir() + "/trunc.dravelshapes").ok());
}

TEST(LineEnds, TypesNamesAndOrder) {
    const auto& all = LineEnd::allLineEnds();
    ASSERT_GE(all.size(), 20u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Types are positions in the list counted from 1: all[0] has type 1 and all[19] has type
        // 20. That leaves 0 free to mean no line end, and it means that inserting or reordering
        // entries changes their numbers.
        EXPECT_EQ(all[i]->type(), static_cast<int>(i + 1));
        EXPECT_EQ(LineEnd::lineEndForType(static_cast<int>(i + 1)), all[i]);
        // Comparing pointers also catches a duplicate name, since the lookup could return just one
        // of the two entries.
        EXPECT_EQ(LineEnd::lineEndWithName(all[i]->lineEndName()), all[i]);
    }
    EXPECT_EQ(LineEnd::lineEndForType(0), nullptr);
    EXPECT_EQ(LineEnd::lineEndForType(-3), nullptr);
    EXPECT_EQ(LineEnd::lineEndForType(1)->lineEndName(), "FilledArrow");
    for (const char* n : {"Arrow", "Ball", "Bar", "BarBall", "Box", "CrowBall", "CrowBar", "CrowsFeet", "Diamond", "DoubleArrow",
                          "DoubleBar", "DoubleStickArrow", "FilledArrow", "FilledBall", "FilledBox", "FilledDoubleArrow",
                          "HalfStickArrow", "SharpArrow", "StickArrow", "UMLInheritance"})
        EXPECT_TRUE(LineEnd::lineEndWithName(n)) << n;
    EXPECT_EQ(LoadableLineEnd::lineEndWithName("NoSuchEnd"), nullptr);
    // The line ends in the list are shared, so the width and scale are set on a copy; setting them
    // on the listed object would leak into other tests.
    auto fresh = LineEnd::lineEndWithName("FilledArrow")->copy();
    fresh->setLineWidth(1, 0);
    double s1 = fresh->scale();
    fresh->setArrowScale(2);
    // The arrow scale multiplies the size the copy had before, so going from the untouched value
    // to 2 doubles scale().
    EXPECT_DOUBLE_EQ(fresh->scale(), 2 * s1);
    EXPECT_EQ(fresh->localizedLineEndName(), "Filled Arrow");
    EXPECT_TRUE(LineEnd::imageForArrowType(LineEnd::lineEndForType(1), false));
}

TEST(Styles, CopiesDifferInOnePropertyAndRoundTrip) {
    auto fill = FillStyleElement::defaultFill();
    auto radial = fill->styleWithFillType(FillStyleElement::RadialGradient)->styleWithGradientCenter({0.5, -0.5})->styleWithTripleBlend(true);
    EXPECT_EQ(fill->fillType(), FillStyleElement::Solid);  // the original is unchanged
    EXPECT_EQ(radial->fillType(), FillStyleElement::RadialGradient);
    // A triple blend adds a middle colour, so the gradient has three stops instead of two.
    EXPECT_EQ(radial->gradient().stopCount(), 3u);
    std::vector<std::shared_ptr<const StyleElement>> elements = {
        radial,
        StrokeStyleElement::defaultStroke()->styleWithLineWidth(3)->styleWithHeadArrow(LineEnd::lineEndWithName("Diamond"))->styleWithCornerRadius(4),
        ShadowStyleElement::defaultShadow()->styleWithShadowType(3)->styleWithFuzziness(7),
        FontStyleElement::defaultFontStyle()->styleWithTextColor(draw::Color::redColor()),
        TextPositionStyle::defaultTextPosition()->styleWithTextPlacement(0)->styleWithPadding(2)->styleWithAutoWrap(false),
    };
    for (const auto& e : elements) {
        // The reader is given nothing but the property list, so the list itself must say which
        // kind of element to build.
        auto back = styleElementFromPropertyList(e->propertyListRepresentation());
        ASSERT_TRUE(back) << e->elementName();
        EXPECT_TRUE(back->isEqualToStyle(*e)) << e->elementName();
        // Comparing the lists as well catches a property that is written but that isEqualToStyle
        // overlooks.
        EXPECT_EQ(back->propertyListRepresentation(), e->propertyListRepresentation()) << e->elementName();
    }
    EXPECT_EQ(StrokeStyleElement::dashPatternForCode(4, 2).size(), 2u);
    EXPECT_TRUE(StrokeStyleElement::dashPatternForCode(0, 2).empty());
    // A code outside the known patterns gives an empty pattern, the same as code 0, rather than
    // failing.
    EXPECT_TRUE(StrokeStyleElement::dashPatternForCode(999, 2).empty());
}

// The setting that keeps a stroke at least one point wide is saved and read
// back with the style; a style saved without it reads as off, as before.
TEST(Styles, TheOnePointMinimumIsSavedWithTheStroke) {
    auto thin = StrokeStyleElement::defaultStroke()->styleWithLineWidth(0.005);
    auto kept = thin->styleWithNeverThinnerThanOnePoint(true);
    EXPECT_FALSE(thin->neverThinnerThanOnePoint());
    EXPECT_FALSE(thin->isEqualToStyle(*kept));
    auto back = StrokeStyleElement::fromPropertyList(kept->propertyListRepresentation());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->neverThinnerThanOnePoint());
    // The setting leaves the stored width alone: 0.005 comes back as 0.005, not raised to 1, so
    // turning the setting off again loses nothing.
    EXPECT_DOUBLE_EQ(back->lineWidth(), 0.005);
    EXPECT_TRUE(back->isEqualToStyle(*kept));
    // An older style (no such key) and the default write nothing of it.
    auto old = StrokeStyleElement::fromPropertyList(thin->propertyListRepresentation());
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->neverThinnerThanOnePoint());
    EXPECT_FALSE(thin->propertyListRepresentation().contains("NeverThinnerThanOnePoint"));
}

// Two text positions are equal exactly when their property lists are: every
// value apart, reals that are not a number, signed zeros, paddings written
// as one or as four.
TEST(Styles, TextPositionsCompareAsTheirPropertyLists) {
    // NaN is unequal to itself under ==, so a plain comparison of the fields could call a style
    // different from itself.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto base = TextPositionStyle::defaultTextPosition();
    std::vector<std::shared_ptr<const TextPositionStyle>> styles = {
        base,
        std::make_shared<const TextPositionStyle>(),
        base->styleWithTextPlacement(0),
        base->styleWithPadding(2),
        base->styleWithPadding(-0.0)->styleWithPadding(0),
        base->styleWithPadding(0),
        base->styleWithPadding(-0.0),
        base->styleWithPaddings({5, 5, 5, 6}),
        base->styleWithPaddings({5, 5, 6, 5}),
        base->styleWithPaddings({0, -0.0, 0, 0}),
        base->styleWithPaddings({nan, nan, nan, nan}),
        base->styleWithPaddings({nan, nan, nan, nan}),
        base->styleWithHorizontalAlignment(2),
        base->styleWithUseDefaultScale(false),
        base->styleWithOffsetFromCenter({0.25, 0}),
        base->styleWithOffsetFromCenter({0, 0.25}),
        base->styleWithOffsetFromCenter({-0.0, 0}),
        base->styleWithScaleFactor({0.5, 1}),
        base->styleWithScaleFactor({1, 0.5}),
        base->styleWithRelativeRotation(false),
        base->styleWithTextScale(2),
        base->styleWithTextScale(nan),
        base->styleWithTextScale(nan),
        base->styleWithAutoWrap(false),
        base->styleWithTextFlow(TextPositionStyle::FlowOverflow),
        base->styleWithTextRotation(30),
        base->styleWithTextFlow(TextPositionStyle::FlowOverflow)->styleWithPadding(2)->styleWithUseDefaultScale(false),
        base->styleWithPadding(2)->styleWithUseDefaultScale(false)->styleWithTextFlow(TextPositionStyle::FlowOverflow),
    };
    int equalPairs = 0;
    for (std::size_t i = 0; i < styles.size(); ++i)
        for (std::size_t j = 0; j < styles.size(); ++j) {
            const bool lists = styles[i]->propertyListRepresentation() == styles[j]->propertyListRepresentation();
            // The property lists give the expected answer. Both orders of a pair and i == j are
            // tried, so the comparison must also be symmetric and hold between a style and itself.
            EXPECT_EQ(styles[i]->isEqualToStyle(*styles[j]), lists) << i << " and " << j;
            if (lists && i != j) ++equalPairs;
        }
    // Pairs that are equal though made apart: the two defaults, the zeros,
    // the NaN paddings and scales, the two orders of the same changes.
    EXPECT_GE(equalPairs, 10);
    // Elements of different kinds compare as unequal; the argument may be any style element.
    EXPECT_FALSE(base->isEqualToStyle(*StrokeStyleElement::defaultStroke()));
}

// The default font style follows the default font info.
TEST(Styles, TheDefaultFontStyleFollowsTheDefaultFontInfo) {
    const fnd::Value saved = defaultFontInfo();
    const auto before = FontStyleElement::defaultFontStyle();
    setDefaultFontInfo(fnd::dict({{DravelFontNameKey, "Courier"},
                                  {DravelFontSizeKey, 17.0},
                                  {DravelFontColorKey, colorPropertyList(draw::Color::redColor())}}));
    const auto changed = FontStyleElement::defaultFontStyle();
    // Put back before the checks, so that a failing one cannot leave Courier as the default for
    // later tests.
    setDefaultFontInfo(saved);
    const auto after = FontStyleElement::defaultFontStyle();
    // Read after the default was restored: an element already handed out keeps its 17 points and
    // does not follow later changes.
    EXPECT_EQ(changed->font().pointSize(), 17.0);
    // Courier may not be installed, so the expected family is whatever the same fallback lookup
    // yields on this machine.
    EXPECT_EQ(changed->font().familyName(), draw::Font::withNameOrFallback("Courier", 17).familyName());
    EXPECT_EQ(changed->textColor(), draw::Color::redColor());
    EXPECT_TRUE(after->isEqualToStyle(*before));
    EXPECT_FALSE(after->isEqualToStyle(*changed));
    EXPECT_TRUE(ShapedGraphic().fontStyle()->isEqualToStyle(*after));
}

TEST(Styles, DictionariesCopyTheLookOfOneGraphicToAnother) {
    auto source = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 10, 10});
    source->setFillStyle(FillStyleElement::fillWithColor(draw::Color::greenColor()), nullptr);
    source->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
    StyleDictionary d;
    source->addStylesToDictionary(d);
    EXPECT_TRUE(d.count(FillElementName) && d.count(StrokeElementName) && d.count(ShadowElementName));
    auto roundTrip = styleDictionaryFromPropertyList(styleDictionaryPropertyList(d));
    // Only the number of entries is compared here; their values are tested by applying the
    // dictionary to the target below.
    EXPECT_EQ(roundTrip.size(), d.size());

    auto target = ShapedGraphic::graphicWithShapeName("Rectangle", {50, 50, 30, 30});
    EXPECT_FALSE(target->isSimilarToGraphic(*source, true));
    target->applyStyle(roundTrip, nullptr);
    // The dictionary carries style elements and not the outline, so the shape is set separately
    // before the two can be similar.
    target->setShape(Shape::shapeWithShapeName("Circle"), nullptr);
    // The frames still differ, 10 by 10 at the origin against 30 by 30 at (50, 50), so similarity
    // does not take in place or size.
    EXPECT_TRUE(target->isSimilarToGraphic(*source, true));

    auto line = LineGraphic::lineWithPoints({{0, 0}, {1, 1}});
    EXPECT_TRUE(line->canApplyStyle(StrokeElementName));
    EXPECT_FALSE(line->canApplyStyle(FillElementName));

    fnd::Value info = defaultFontInfo();
    EXPECT_TRUE(info.contains(DravelFontNameKey) && info.contains(DravelFontSizeKey) && info.contains(DravelFontColorKey));
}

TEST(TextTags, FindingAndReplacing) {
    // Covers a plain tag, one with spaces inside the marks, an opening mark that is never closed
    // before the next one, and a stray closing mark. The search must restart at the later opening
    // mark, or the third name would be "broken and <%ok".
    auto tags = TextTag::tagsInString(std::string_view("Page <%Page%> of <% Pages %>, <%broken and <%ok%> %> end"));
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].name, "Page");
    // The range is a start and a length and includes the marks: "Page " is 5 characters, and
    // "<%Page%>" is 2 + 4 + 2 = 8.
    EXPECT_EQ(tags[0].range, (draw::Range{5, 8}));
    EXPECT_EQ(tags[1].name, "Pages");
    EXPECT_EQ(tags[2].name, "ok");
    EXPECT_EQ(TextTag::tagString("Date"), "<%Date%>");
    EXPECT_EQ(TextTag::tagNameOfString("<%Canvas%>"), "Canvas");
    // The whole string has to be the tag; with other text around it the result is an empty name.
    EXPECT_EQ(TextTag::tagNameOfString("x<%Canvas%>"), "");
    // A tag whose name is blank once trimmed is not reported, nor is one without a closing mark.
    EXPECT_TRUE(TextTag::tagsInString(std::string_view("<% %> <%unclosed")).empty());

    draw::AttributedString text("Page <%Page%> of <%Unknown%>");
    // The callback's result decides: true puts value in the tag's place, false leaves the tag's
    // text as it stands. The first tag shrinks from 8 characters to 2, so ranges found in the
    // source text do not fit the output.
    auto out = TextTag::replacingTags(text, [](const std::string& name, std::string& value) {
        if (name != "Page") return false;
        value = "12";
        return true;
    });
    EXPECT_EQ(out.string(), "Page 12 of <%Unknown%>");
}

TEST(TextArea, PlacementPaddingScaleAndFit) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 200, 100});
    g->setTextContents("Line", nullptr);
    TextArea* t = g->textArea();
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->isEmpty());
    draw::Rect middle = t->usedTextRect();
    // A new graphic centres its text vertically: half of the height of 100 is 50. The tolerances
    // here and below leave room for font metrics.
    EXPECT_NEAR(middle.midY(), 50, 2);
    g->setTextPlacement(TextPositionStyle::PlacementTop, nullptr);
    EXPECT_NEAR(t->usedTextRect().minY(), 5, 1.5);  // the default padding
    g->setTextPlacement(TextPositionStyle::PlacementBottom, nullptr);
    // The bottom edge less the default padding: 100 - 5 = 95, with y growing downwards.
    EXPECT_NEAR(t->usedTextRect().maxY(), 95, 1.5);
    // Measured before the scale changes, so that the check compares against this font's real line
    // height.
    double h = t->usedTextRect().height();
    g->setTextScaleFactor(2, nullptr);
    EXPECT_NEAR(t->usedTextRect().height(), 2 * h, 1);

    auto fit = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 20, 10});
    fit->setTextFlow(TextPositionStyle::FlowResizeToFit, nullptr);
    // With wrapping off the text stays on one line, so fitting has to widen the frame well beyond
    // its 20 points instead of just making it taller.
    fit->setAutoWrap(false, nullptr);
    fit->setTextContents("A longer line of text", nullptr);
    EXPECT_GT(fit->geometricBounds().width(), 60);
    EXPECT_GT(fit->geometricBounds().height(), 10);

    auto edited = t->editableContents();
    edited.append(" more");
    // The edited text takes effect once it is handed back through setContents, which replaces the
    // whole contents.
    t->setContents(edited, nullptr);
    EXPECT_EQ(t->string(), "Line more");
}
