// The copy of graphics that Duplicate makes (PasteboardHelper::copyGraphics,
// one entry at a time) gives what reading their whole property list back
// gives, for every kind of graphic: the copies' own property lists, their
// references among each other and to graphics not copied, their images and
// the problems met.

#include <functional>
#include <limits>

#include "support/CanvasHost.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSubgraphGrouping.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"
#include "foundation/PropertyList.h"
#include "helpers.subproj/PasteboardHelper.h"

using namespace canvashost;

namespace {

using Graphics = std::vector<std::shared_ptr<Graphic>>;

// Adds nothing to the host fixture, from which the tests take the canvas. GoogleTest builds a new
// fixture object for each test, but the cases of a table inside one test run on the same canvas,
// so those loops empty it themselves before making the next case.
class CopyGraphics : public CanvasHostTest {};

// With text left null the text setter isn't called at all, so the shape keeps whatever text it is
// created with, which is a different input from a shape given a string.
std::shared_ptr<ShapedGraphic> box(draw::Rect bounds, const char* text = nullptr) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", bounds);
    if (text) g->setTextContents(text, nullptr);
    return g;
}

// Paints nothing but the background, so size is the one thing that tells two results apart:
// callers wanting different images in one case pass different sizes, such as 8 by 4 and 3 by 9.
// The reference handed back is the one the portfolio returns, not the one built from the bytes.
std::shared_ptr<ImageReference> image(ZDPortfolio& portfolio, double w, double h) {
    draw::BitmapOptions options;
    options.background = draw::Color::calibratedRGB(0.2, 0.6, 0.9, 1);
    auto bitmap = draw::BitmapTarget::create({w, h}, options);
    auto bytes = draw::encodeImage((*bitmap)->pixels(), draw::ImageFormat::PNG);
    return portfolio.addImageReference(*ImageReference::referenceWithData(fnd::Bytes(bytes->begin(), bytes->end()), "png"));
}

// A copy's property list, and for each graphic it names (a line's ends, a
// label's line) which of the copies it is, or that it is none of them.
struct Copied {
    // One entry for each top graphic copied, in the helper's order; what lies inside a group shows
    // up within its group's entry.
    std::vector<fnd::Value> lists;
    // Parallel to the lists. Each flattened graphic adds head then tail if it is a line, and then
    // one entry about its label connection. A plain shape therefore gives -3 alone, and a line
    // with free ends gives -1, -1, -3.
    std::vector<std::vector<long>> named;
    std::vector<long> identifiers;  // as the copy made them
    // Kept as bare pointers because the comparison is by identity: both ways of copying must end
    // at the same image object, not merely at equal pictures. They are gathered across all copies,
    // and graphics without an image fill add nothing, so a position here is not the index of a
    // copy.
    std::vector<const ImageReference*> images;
    std::vector<draw::AttributedString> texts;  // every text's contents, fonts and all
    std::vector<std::string> problems;
};

// Turns a helper's copies into plain values that can be compared with another helper's. It changes
// the copies as it goes, giving them new identifiers, so it should run once for each helper and
// only after both copies are made; a second run would record its own numbers as the identifiers.
Copied describe(const PasteboardHelper& helper) {
    Copied out;
    const Graphics& copies = helper.graphics();
    // Turns a pointer into a place, since the two sides hold different objects and their pointers
    // could never be equal. The place is the top copy's index times 1000 plus the position in its
    // flattened list: copy 2 itself is 2000 and the first graphic inside it 2001. This stays
    // unambiguous while a copy flattens to no more than 1000 graphics. A null pointer gives -1.
    auto indexOf = [&](const Graphic* g) -> long {
        if (!g) return -1;
        for (std::size_t i = 0; i < copies.size(); ++i) {
            // The list is seeded with the top copy itself and the call appends what it contains,
            // so position 0 is always the copy and its contents follow from 1.
            std::vector<Graphic*> flat{copies[i].get()};
            copies[i]->addFlattenedGraphics(flat);
            for (std::size_t k = 0; k < flat.size(); ++k)
                if (flat[k] == g) return static_cast<long>(i * 1000 + k);
        }
        return -2;  // a graphic not copied
    };
    // Numbered alike on both sides before they are written (a graphic with
    // connections takes an identifier of the process when it has none).
    for (std::size_t i = 0; i < copies.size(); ++i) {
        std::vector<Graphic*> flat{copies[i].get()};
        copies[i]->addFlattenedGraphics(flat);
        for (std::size_t k = 0; k < flat.size(); ++k) {
            // The identifier has to be read before the next statement overwrites it, otherwise
            // both sides would record the same made-up numbers and the later comparison of
            // identifiers could not fail.
            out.identifiers.push_back(flat[k]->uniqueID());
            // The numbers begin at 1: copy 0 gets 1, copy 2 gets 2001 and the first graphic inside
            // copy 2 gets 2002. All copies are numbered in this first pass, before any list is
            // written, so a line that refers to a later copy already finds its final number.
            flat[k]->setUniqueID(static_cast<long>(i * 1000 + k + 1));
        }
    }
    for (const auto& g : copies) {
        // Each copy gets an export context of its own, so its list cannot depend on what was
        // written for the copies before it.
        PropertyListExportContext context(nullptr, true, true);
        out.lists.push_back(g->propertyListRepresentation(&context));
        std::vector<Graphic*> flat{g.get()};
        g->addFlattenedGraphics(flat);
        std::vector<long> named;
        for (Graphic* f : flat) {
            if (auto* line = dynamic_cast<LineGraphic*>(f)) {
                named.push_back(indexOf(line->headGraphic()));
                named.push_back(indexOf(line->tailGraphic()));
            }
            // The value -3 means that the graphic is no label. It is kept apart from -1, which a
            // graphic calling itself a label would give if it had no line.
            named.push_back(f->isLineLabel() ? indexOf(f->labelConnectionLine()) : -3);
            if (const auto& fill = f->imageFill()) out.images.push_back(fill->imageReference().get());
            // The text is compared as an attributed string besides the written list, because a
            // list shows only those attributes that writing keeps.
            if (const TextArea* text = f->textArea()) out.texts.push_back(text->contents());
        }
        out.named.push_back(std::move(named));
    }
    out.problems = helper.loadProblems();
    return out;
}

// Each case copies the same originals in two ways, through the whole property list as the
// reference and through the copy under test, then reduces both to plain values and compares them.
// Expected values are hardly spelled out: the rule is that the two ways agree.
TEST_F(CopyGraphics, OneEntryAtATimeGivesWhatTheWholeListGives) {
    ZDPortfolio& portfolio = *canvas->portfolio();
    const struct {
        const char* what;
        // The lambdas capture by reference and run only inside the loop below, after the canvas
        // was emptied. Setting up the table creates no graphics, so the cases cannot disturb one
        // another.
        std::function<Graphics()> make;  // what is copied; the canvas holds it and more
    } cases[] = {
        {"shapes with texts, styles, notes and user data",
         [&] {
             auto a = box({10, 10, 80, 40}, "First\nsecond line");
             a->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.9, 0.2, 0.1, 0.5))
                                 ->styleWithFillType(FillStyleElement::LinearGradient),
                             nullptr);
             a->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(3)->styleWithLinePattern(2), nullptr);
             a->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
             a->setNotesString("A note", nullptr);
             fnd::Value data = fnd::Value(fnd::Dictionary{});
             data.set("key", std::string("value"));
             a->setUserData(data, nullptr);
             auto b = ShapedGraphic::graphicWithShapeName("Circle", {120, 10, 50, 50});
             b->setRotation(25, nullptr);
             // The lock gives the check at the end of the loop something to find: the copies must
             // come out unlocked even though this original is locked.
             b->setIsLocked(true, nullptr);
             for (auto& g : Graphics{a, b}) canvas->addGraphic(g, nullptr);
             return Graphics{a, b};
         }},
        {"lines: connected among the copies, to a shape left behind, with a label and points",
         [&] {
             // The third shape goes on the canvas but is left out of the returned list. The line
             // attached to it shows whether a copy's end still points at a graphic outside the
             // copies, given as -2, or at nothing, given as -1; both ways must agree on which.
             auto a = box({10, 100, 40, 30}), b = box({200, 100, 40, 30}), behind = box({100, 200, 40, 30});
             auto joined = LineGraphic::lineWithPoints({{50, 115}, {120, 60}, {200, 115}});
             joined->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithHeadArrow(LineEnd::lineEndForType(1)),
                                    nullptr);
             auto toBehind = LineGraphic::lineWithPoints({{30, 130}, {120, 200}});
             auto label = box({0, 0, 50, 20}, "Label");
             for (auto& g : Graphics{a, b, behind, joined, toBehind, label}) canvas->addGraphic(g, nullptr);
             // With the tail on copy 0 and the head on copy 1, a copy of this line that follows
             // the copied shapes is described as 1000, 0, -3, the head coming first.
             joined->setTail(a.get(), nullptr);
             joined->setHead(b.get(), nullptr);
             toBehind->setTail(a.get(), nullptr);
             toBehind->setHead(behind.get(), nullptr);
             // The point is the line's own middle point. The label is returned after its line, and
             // a copy that is tied to the copied line, which is copy 2, gives 2000 as its label
             // entry.
             label->setLabelConnection(joined->createConnectionAtPoint({120, 60}, -1), nullptr);
             return Graphics{a, b, joined, toBehind, label};
         }},
        {"texts in several fonts: installed or not, one name at two sizes, bold and italic, an unknown family",
         [&] {
             const draw::Font fonts[] = {
                 draw::Font::withFamily("DejaVu Sans", 12),
                 draw::Font::withFamily("DejaVu Sans", 18),
                 draw::Font::withFamily("DejaVu Sans", 12, draw::FontWeightBold),
                 draw::Font::withFamily("DejaVu Serif", 12, draw::FontWeightRegular, true),
                 draw::Font::withFamily("Helvetica", 12, draw::FontWeightBold, true),
                 draw::Font::withFamily("No Such Family", 10, draw::FontWeightBold, true),
                 draw::Font::withFamily("No Such Family", 14, draw::FontWeightBold, true),
                 draw::Font::withFamily("No Such Family", 10),
             };
             const std::size_t count = std::size(fonts);
             Graphics made;
             // Each shape's text runs through the fonts from a place of its
             // own, so every font comes back several times at other places.
             for (std::size_t i = 0; i < count; ++i) {
                 auto g = box({10 + 90.0 * i, 10, 80, 60});
                 draw::AttributedString text("one two three four five six");
                 for (std::size_t k = 0; k < 6; ++k) {
                     draw::TextAttributes a;
                     // The start shifts by one font for each shape and wraps at eight: shape 0
                     // uses fonts 0 to 5, and shape 6 uses 6, 7, 0, 1, 2, 3. A copy that remembers
                     // fonts by order of arrival, and not by what they are, would mix them up
                     // here.
                     a.font = fonts[(i + k) % count];
                     // The pair is a start and a length. Five runs of 4 cover the first 20
                     // characters, and the last run takes the remainder, 7 of the 27, so no
                     // character is left without a font. The runs cut across words on purpose of
                     // the arithmetic alone.
                     text.setAttributes(a, {k * 4, k == 5 ? text.length() - 20 : 4});
                 }
                 g->textArea()->setContents(text, nullptr);
                 canvas->addGraphic(g, nullptr);
                 made.push_back(g);
             }
             return made;
         }},
        {"a group, a table and a subgraph",
         [&] {
             auto group = Group::groupWithGraphics({box({10, 10, 30, 30}, "In a group"), box({50, 10, 30, 30})});
             // One row of 40 and two columns of 80 fill the bounds of 160 by 40 exactly.
             auto table = TableGroup::tableWithGraphics({box({0, 0, 1, 1}, "Cell one"), box({0, 0, 1, 1}, "Cell two")},
                                                        {10, 80, 160, 40}, 1, {40}, 2, {80, 80});
             auto m1 = box({200, 10, 30, 30}, "Member"), m2 = box({250, 40, 30, 30});
             for (auto& g : Graphics{group, table, m1, m2}) canvas->addGraphic(g, nullptr);
             // The two members are put on the canvas first and then grouped there. Only the
             // subgraph is returned, so its members can reach the copy solely as its contents.
             auto sub = groupGraphicsAsSubgraph({m1, m2}, nullptr);
             return Graphics{group, table, sub};
         }},
        {"images, one shared by two shapes",
         [&] {
             auto a = box({10, 10, 40, 40}), b = box({60, 10, 40, 40}), c = box({110, 10, 40, 40}, "Text");
             auto wide = image(portfolio, 8, 4), tall = image(portfolio, 3, 9);
             a->setImageReference(wide, nullptr);
             b->setImageReference(tall, nullptr);
             c->setImageReference(wide, nullptr);
             // The order differs from that of creation, so the shared image is met first on the
             // shape with text and again on the next one. Described in this order, copies that
             // keep their images give wide, wide, tall.
             for (auto& g : Graphics{c, a, b}) canvas->addGraphic(g, nullptr);
             return Graphics{c, a, b};
         }},
        {"a shape before the first image and shapes after it",
         [&] {
             auto a = box({10, 10, 40, 40}, "Before"), b = box({60, 10, 40, 40}), c = box({110, 10, 40, 40}, "After");
             b->setImageReference(image(portfolio, 5, 5), nullptr);
             auto line = LineGraphic::lineWithPoints({{30, 30}, {130, 30}});
             for (auto& g : Graphics{a, b, c, line}) canvas->addGraphic(g, nullptr);
             // The line ties the shape before the image to the one after it, copies 0 and 2. Its
             // ends come out as 2000 and 0 only if the copies on both sides of the image keep
             // their places in one common numbering.
             line->setTail(a.get(), nullptr);
             line->setHead(c.get(), nullptr);
             return Graphics{a, b, c, line};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->removeGraphics(canvas->allGraphics(), nullptr);
        const Graphics graphics = c.make();
        // The reference side: a list is built for all the graphics at once and read back by the
        // same helper. Placing is switched off before the reading starts, since it governs what
        // that reading does.
        auto whole = PasteboardHelper::pasteboardHelper();
        whole->setPlacesGraphics(false);
        whole->unloadFromPropertyList(whole->propertyListDictionaryForGraphics(graphics, canvas, std::nullopt, 1.0), nullptr,
                                      canvas, false, false, false);
        auto streamed = PasteboardHelper::pasteboardHelper();
        streamed->copyGraphics(graphics, *canvas);
        // An ASSERT leaves the whole test function, so a wrong count ends the remaining cases too.
        // It comes before the descriptions are compared and before the first copy is asked for.
        ASSERT_EQ(streamed->graphics().size(), graphics.size());
        const Copied a = describe(*whole), b = describe(*streamed);
        ASSERT_EQ(a.lists.size(), b.lists.size());
        for (std::size_t i = 0; i < a.lists.size(); ++i) {
            // Compared as values, so a failure names only the copy; the traced case name above it
            // tells which kind of graphic it was.
            EXPECT_TRUE(a.lists[i] == b.lists[i]) << "copy " << i;
            EXPECT_EQ(a.named[i], b.named[i]) << "copy " << i;
        }
        EXPECT_EQ(a.identifiers, b.identifiers);
        // Pointer comparison: both sides must refer to the portfolio's very same image objects, in
        // the same order.
        EXPECT_EQ(a.images, b.images);
        EXPECT_TRUE(a.texts == b.texts);
        EXPECT_EQ(a.problems, b.problems);
        EXPECT_EQ(whole->entryLayerIndexes(), streamed->entryLayerIndexes());
        EXPECT_EQ(whole->pixelsPerPoint(), streamed->pixelsPerPoint());
        for (const auto& g : streamed->graphics()) EXPECT_FALSE(g->isLocked());
        EXPECT_EQ(streamed->graphics().front()->layer(), nullptr) << "on no layer";
    }
}

// The copy makes most graphics directly, without their property lists. For
// each kind and content, which graphics are made so, and that every copy
// (with the identifiers, line ends, images, texts, layer indexes and
// problems) is what reading the whole list back gives.
TEST_F(CopyGraphics, DirectCopiesGiveWhatReadingTheListGives) {
    ZDPortfolio& portfolio = *canvas->portfolio();
    // The string must have at least 11 characters, because the second range starts at 6 and is 5
    // long. Characters 4 and 5, and those from 11 on, stay without attributes, so each text has
    // bare stretches between and after its two runs.
    auto attributed = [](const char* text) {
        draw::AttributedString s(text);
        draw::TextAttributes a;
        a.font = draw::Font::withFamily("DejaVu Serif", 15, draw::FontWeightBold, true);
        a.foregroundColor = draw::Color::calibratedRGB(0.1, 0.5, 0.2, 0.75);
        a.backgroundColor = draw::Color::calibratedRGB(1, 1, 0, 1);
        a.underlineStyle = draw::UnderlineStyle::Single;
        a.kerning = 0.5;
        a.link = "https://example.org/";
        // Attributes that a written text does not keep.
        a.underlineColor = draw::Color::calibratedRGB(1, 0, 0, 1);
        a.strokeWidth = -3;
        s.setAttributes(a, {0, 4});
        draw::TextAttributes b;
        b.font = draw::Font::withFamily("No Such Family", 9);
        b.superscript = 1;
        b.baselineOffset = -1.25;
        b.strikethroughStyle = draw::UnderlineStyle::Single;
        draw::ParagraphStyle paragraph;
        paragraph.alignment = draw::TextAlignment::Right;
        paragraph.lineSpacing = 2.5;
        paragraph.headIndent = 4;
        b.paragraphStyle = paragraph;
        s.setAttributes(b, {6, 5});
        return s;
    };
    const struct {
        const char* what;
        std::function<Graphics()> make;  // what is copied; the canvas holds it and more
        std::vector<bool> direct;        // for each graphic copied, whether it is copied directly
    } cases[] = {
        {"shapes: every part a graphic writes",
         [&] {
             // The numbers are picked for writing and reading: negative zero compares equal to
             // zero but carries a sign, and 80.3333333333 has no exact binary form. A direct copy
             // must hold what these become after a trip through the list.
             auto a = box({10.125, -0.0, 80.3333333333, 40}, "Plain text");
             a->setRotation(-30, nullptr);
             a->setFlippedHorizontally(true, nullptr);
             a->setMaintainAspectRatio(true, nullptr);
             a->setAllowConnections(false, nullptr);
             a->setFlags(5);
             a->setNotesString("A note", nullptr);
             a->setGraphicName("Named", nullptr);
             fnd::Value data = fnd::Value(fnd::Dictionary{});
             data.set("key", std::string("value"));
             a->setUserData(data, nullptr);
             a->setMagnets({{0.5, 0}, {-0.25, 0.5}}, nullptr);
             a->setTextOnCurvePosition(0.25, nullptr);
             a->setAutosizing(1, nullptr);
             auto b = ShapedGraphic::graphicWithShapeName("Circle", {120, 10, 50, 50});
             b->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.9, 0.2, 0.1, 0.5))
                                 ->styleWithFillType(FillStyleElement::LinearGradient),
                             nullptr);
             b->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(3)->styleWithLinePattern(2), nullptr);
             b->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
             b->setScalingOptions(3, nullptr);
             b->setFlippedVertically(true, nullptr);
             b->setIsLocked(true, nullptr);
             auto c = box({200, 10, 40, 40});
             // No fill and no stroke at all, which is a different state from elements that are
             // present but told not to draw.
             c->setFillStyle(nullptr, nullptr);
             c->setStrokeStyle(nullptr, nullptr);
             auto d = ShapedGraphic::graphicWithShapeName("Rectangle", {250, 10, 40, 40});
             // The shape is made as a rectangle and then given an oval path, so its name alone no
             // longer tells its outline and the copy has to bring the path along.
             d->setBezierPath(draw::BezierPath::oval({250, 10, 40, 30}), nullptr);
             for (auto& g : Graphics{a, b, c, d}) canvas->addGraphic(g, nullptr);
             return Graphics{a, b, c, d};
         },
         {true, true, true, true}},
        {"texts with attributes: fonts, colours, underline, link, paragraph; and shapes sharing one text",
         [&] {
             Graphics made;
             for (int i = 0; i < 3; ++i) {
                 auto g = box({10 + 60.0 * i, 10, 50, 50});
                 // The attributed string is built anew on each turn, so the first two shapes have
                 // equal texts from separate objects, and the third one differs. Texts found alike
                 // may be shared, while the third must not be drawn in with them.
                 g->textArea()->setContents(attributed(i == 2 ? "Other text here" : "Same text here"), nullptr);
                 canvas->addGraphic(g, nullptr);
                 made.push_back(g);
             }
             // A lone surrogate does not come back through UTF-8 as it was.
             auto odd = box({200, 10, 50, 50});
             // This shape is still expected to be copied directly, so the direct way has to end
             // with the same text as the list does, not simply with the original's.
             odd->textArea()->setContents(draw::AttributedString(std::u16string(u"ab") + char16_t(0xD800) + u"cd"), nullptr);
             canvas->addGraphic(odd, nullptr);
             made.push_back(odd);
             return made;
         },
         {true, true, true, true}},
        {"lines: free with control points, a bar position and flags; attached ones through their lists",
         [&] {
             auto a = box({10, 100, 40, 30}), b = box({200, 100, 40, 30});
             auto free = LineGraphic::lineWithPoints({{50, 115}, {120, 60.5}, {200, 115}});
             free->setRelativeControlPoints({{5, 5}, {-5, 5}, {5, -5}, {-5, -5}}, nullptr);
             free->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithHeadArrow(LineEnd::lineEndForType(1)),
                                  nullptr);
             free->setAllowShapesToBecomeLabels(false, nullptr);
             free->setLabelsClipDrawing(true, nullptr);
             auto bar = LineGraphic::lineWithPoints({{10, 300}, {90, 340}});
             bar->setOrthogonalBarPosition(0.3, nullptr);
             auto joined = LineGraphic::lineWithPoints({{50, 115}, {200, 115}});
             auto half = LineGraphic::lineWithPoints({{30, 130}, {120, 200}});
             auto label = box({0, 0, 50, 20}, "Label");
             for (auto& g : Graphics{a, b, free, bar, joined, half, label}) canvas->addGraphic(g, nullptr);
             joined->setTail(a.get(), nullptr);
             joined->setHead(b.get(), nullptr);
             // One attached end is enough: this line's tail is free, and it is still expected to
             // go through its list like the line attached at both ends.
             half->setHead(b.get(), nullptr);
             // Being the line a label hangs on doesn't change how that line is copied: it stays
             // direct, while the label, which holds the reference, goes through its list.
             label->setLabelConnection(free->createConnectionAtPoint({120, 60}, -1), nullptr);
             return Graphics{a, b, free, bar, joined, half, label};
         },
         {true, true, true, true, false, false, false}},
        {"groups: of shapes and lines, nested, merged; one holding an image and a table through their lists",
         [&] {
             auto plain = Group::groupWithGraphics(
                 {box({10, 10, 30, 30}, "In a group"), LineGraphic::lineWithPoints({{10, 50}, {40, 60}})});
             auto nested = Group::groupWithGraphics(
                 {Group::groupWithGraphics({box({100, 10, 20, 20}), box({130, 10, 20, 20}, "Deep")}),
                  box({100, 40, 20, 20})});
             nested->setDrawMerged(true, nullptr);
             nested->setOnlyConnectToTheGroup(true, nullptr);
             auto pictured = box({200, 10, 30, 30});
             pictured->setImageReference(image(portfolio, 4, 4), nullptr);
             // A single picture among the contents sends the entire group through its list, the
             // plain box beside it included.
             auto withImage = Group::groupWithGraphics({box({240, 10, 30, 30}), pictured});
             auto table = TableGroup::tableWithGraphics({box({0, 0, 1, 1}, "Cell one"), box({0, 0, 1, 1}, "Cell two")},
                                                        {10, 80, 160, 40}, 1, {40}, 2, {80, 80});
             // These two follow the group with the image and are again copied directly. One copy
             // thus switches between the two ways and back, and order, identifiers and problems
             // must come out as if it had taken one way throughout.
             auto after = box({300, 10, 30, 30}, "After the image");
             auto line = LineGraphic::lineWithPoints({{300, 60}, {340, 70}});
             for (auto& g : Graphics{plain, nested, table, withImage, after, line}) canvas->addGraphic(g, nullptr);
             return Graphics{plain, nested, table, withImage, after, line};
         },
         {true, true, false, false, true, true}},
        {"a link and an image: through their lists",
         [&] {
             auto linked = box({10, 10, 40, 40}, "Linked");
             linked->setLink(Link::linkWithURLString("https://example.org/"), nullptr);
             auto pictured = box({60, 10, 40, 40});
             pictured->setImageReference(image(portfolio, 3, 3), nullptr);
             for (auto& g : Graphics{linked, pictured}) canvas->addGraphic(g, nullptr);
             return Graphics{linked, pictured};
         },
         {false, false}},
        {"strokes each a graphic's own, as a file gives them: equal ones, and ones apart in one value each",
         [&] {
             using Stroke = std::shared_ptr<const StrokeStyleElement>;
             // Every entry below starts from this element and, apart from the two plain repeats,
             // changes one value. If the copy took two strokes for alike while overlooking one of
             // their values, the graphic concerned would get its neighbour's stroke and its list
             // would differ from the reference.
             const Stroke base = StrokeStyleElement::defaultStroke()->styleWithLineWidth(2)->styleWithColor(
                 draw::Color::calibratedRGB(0.2, 0.3, 0.4, 1));
             const draw::Color other = draw::Color::calibratedRGB(0.7, 0.1, 0.3, 0.5);
             const std::vector<Stroke> strokes = {
                 base,
                 base,
                 base->styleWithDraws(false),
                 base->styleWithColor(other),
                 base->styleWithLineWidth(2.5),
                 base->styleWithLinePattern(3),
                 base->styleWithCornerRadius(4),
                 base->styleWithLineCap(draw::LineCapStyle::Round),
                 base->styleWithLineJoin(draw::LineJoinStyle::Bevel),
                 base->styleWithHeadArrow(LineEnd::lineEndForType(1)),
                 base->styleWithTailArrow(LineEnd::lineEndForType(2)),
                 base->styleWithHeadScale(2),
                 base->styleWithTailScale(0.5),
                 base->styleWithLineType(StrokeStyleElement::CurvedLine),
                 base->styleWithHopType(2),
                 base->styleWithGapWidth(0.25),
                 base->styleWithGapColor(other),
                 base->styleWithFreeHand(true),
                 base->styleWithPlastic(true),
                 base->styleWithPlasticCurve(0.8),
                 base->styleWithPlasticHighlightAngle(45),
                 base->styleWithPlasticHighlightColor(other),
                 base->styleWithOutlinePosition(StrokeStyleElement::StrokeInside),
                 base->styleWithNeverThinnerThanOnePoint(true),
             };
             Graphics made;
             for (std::size_t i = 0; i < strokes.size(); ++i) {
                 // Eight to a row, with the division done on integers: number 10 lands in column 2
                 // of row 1, at x 70 and y 40.
                 auto g = box({10 + 30.0 * double(i % 8), 10 + 30.0 * double(i / 8), 25, 25});
                 // Writing the stroke out and reading it back gives the graphic an element read
                 // for it alone, instead of the pointer shared by the entries above. Equal strokes
                 // then have to be recognised by their values.
                 g->setStrokeStyle(StrokeStyleElement::fromPropertyList(strokes[i]->propertyListRepresentation()), nullptr);
                 canvas->addGraphic(g, nullptr);
                 made.push_back(g);
             }
             return made;
         },
         std::vector<bool>(24, true)},
        {"fills, fonts and text positions each a graphic's own, as a file gives them: equal ones, and ones apart in one value each",
         [&] {
             const draw::Color other = draw::Color::calibratedRGB(0.7, 0.1, 0.3, 0.5);
             const auto fill = FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.2, 0.3, 0.4, 1));
             const auto font = FontStyleElement::defaultFontStyle();
             const auto position = TextPositionStyle::defaultTextPosition()->styleWithPadding(3);
             // Where one setting may matter only together with another, the other is set as well,
             // and its lone form also appears: the middle colour with triple blend stands next to
             // triple blend by itself. The two coordinates of the centre get an entry each, so
             // neither can hide behind the other.
             const std::vector<std::shared_ptr<const FillStyleElement>> fills = {
                 fill,
                 fill,
                 fill->styleWithDraws(false),
                 fill->styleWithFillType(FillStyleElement::LinearGradient),
                 fill->styleWithColor(other),
                 fill->styleWithGradientColor(other),
                 fill->styleWithMiddleColor(other)->styleWithTripleBlend(true),
                 fill->styleWithTripleBlend(true),
                 fill->styleWithFillType(FillStyleElement::LinearGradient)->styleWithMiddleFraction(0.25),
                 fill->styleWithGradientAngle(30),
                 fill->styleWithGradientCenter({0.5, 0}),
                 fill->styleWithGradientCenter({0, -0.5}),
                 fill->styleWithFillType(FillStyleElement::Plastic)->styleWithPlasticCurve(0.8),
                 fill->styleWithPlasticHighlightAngle(45),
                 fill->styleWithStippleDensity(0.75),
                 fill->styleWithStippleWidth(0.25),
                 fill->styleWithSquiggleWidth(2),
                 fill->styleWithSquiggleSpacing(0.75),
                 fill->styleWithMarkerWidth(6),
                 fill->styleWithMarkerOverlap(0.5),
                 fill->styleWithCrossHatchSize(3),
                 fill->styleWithBlurRadius(20),
                 fill->styleWithPixelateWidth(4),
                 fill->styleWithMagnificationLevel(3),
                 fill->styleWithBlendMode(2),
                 fill->styleWithFilterMode(FillStyleElement::FilterBlur),
             };
             const std::vector<std::shared_ptr<const FontStyleElement>> fonts = {
                 font,
                 font,
                 font->styleWithFont(font->font().withSize(font->font().pointSize() + 1)),
                 font->styleWithFont(font->font().withBold(!font->font().isBold())),
                 font->styleWithFont(font->font().withFamilyName("Courier")),
                 font->styleWithTextColor(other),
             };
             // Values made of several parts are varied one part at a time: one side of the
             // padding, one axis of the offset, one axis of the scale. Together with 26 fills and
             // 6 fonts these 16 make the 48 expected results.
             const std::vector<std::shared_ptr<const TextPositionStyle>> positions = {
                 position,
                 position,
                 position->styleWithTextPlacement(TextPositionStyle::PlacementTop),
                 position->styleWithPadding(4),
                 position->styleWithPaddings({3, 2, 3, 3}),
                 position->styleWithHorizontalAlignment(TextPositionStyle::AlignRight),
                 position->styleWithUseDefaultScale(false),
                 position->styleWithOffsetFromCenter({0.25, 0}),
                 position->styleWithOffsetFromCenter({0, -0.25}),
                 position->styleWithScaleFactor({2, 1}),
                 position->styleWithScaleFactor({1, 0.5}),
                 position->styleWithRelativeRotation(false),
                 position->styleWithTextScale(1.5),
                 position->styleWithAutoWrap(false),
                 position->styleWithTextFlow(TextPositionStyle::FlowOverflow),
                 position->styleWithTextRotation(30),
             };
             Graphics made;
             auto place = [&](std::shared_ptr<ShapedGraphic> g) {
                 // The number of graphics made so far serves as the index, so the grid runs on
                 // through all three loops. The first font graphic is number 26 and goes to column
                 // 2 of row 3, at x 70 and y 100.
                 const std::size_t i = made.size();
                 g->setBounds({10 + 30.0 * double(i % 8), 10 + 30.0 * double(i / 8), 25, 25}, nullptr);
                 canvas->addGraphic(g, nullptr);
                 made.push_back(g);
             };
             for (const auto& f : fills) {
                 auto g = box({0, 0, 25, 25});
                 g->setFillStyle(FillStyleElement::fromPropertyList(f->propertyListRepresentation()), nullptr);
                 place(g);
             }
             for (const auto& f : fonts) {
                 // Fonts and text positions are put on shapes that have some text, so that the
                 // settings have something to act on; the fill shapes above need none.
                 auto g = box({0, 0, 25, 25}, "Aa");
                 g->setFontStyle(FontStyleElement::fromPropertyList(f->propertyListRepresentation()), nullptr);
                 place(g);
             }
             for (const auto& t : positions) {
                 auto g = box({0, 0, 25, 25}, "Aa");
                 g->setTextPositionStyle(TextPositionStyle::fromPropertyList(t->propertyListRepresentation()), nullptr);
                 place(g);
             }
             return made;
         },
         std::vector<bool>(48, true)},
        {"graphics on another layer, locked and not",
         [&] {
             // The extra layer outlives the removal of graphics, which is why the loop below takes
             // surplus layers away at the end of each case.
             auto other = canvas->addLayerAtCombinedIndex(1, nullptr);
             auto a = box({10, 10, 40, 40}, "On the other layer"), b = box({60, 10, 40, 40});
             auto line = LineGraphic::lineWithPoints({{10, 70}, {90, 80}});
             other->insertGraphic(a, 0, nullptr);
             // Inserting at 0 a second time puts the line before the shape in its layer. The
             // returned list has a shape of the other layer between these two, so the layer
             // indexes cannot be got right by assuming neighbours share a layer.
             other->insertGraphic(line, 0, nullptr);
             canvas->addGraphic(b, nullptr);
             a->setIsLocked(true, nullptr);
             line->setIsLocked(true, nullptr);
             return Graphics{a, b, line};
         },
         {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->removeGraphics(canvas->allGraphics(), nullptr);
        const Graphics graphics = c.make();
        // Must hold before the next loop, which uses the same index for both lists; it also
        // catches a case whose graphics were changed without its list of expectations.
        ASSERT_EQ(graphics.size(), c.direct.size());
        for (std::size_t i = 0; i < graphics.size(); ++i)
            EXPECT_EQ(graphics[i]->copiesDirectly(), c.direct[i]) << "graphic " << i;
        auto whole = PasteboardHelper::pasteboardHelper();
        whole->setPlacesGraphics(false);
        whole->unloadFromPropertyList(whole->propertyListDictionaryForGraphics(graphics, canvas, std::nullopt, 1.0), nullptr,
                                      canvas, false, false, false);
        auto copied = PasteboardHelper::pasteboardHelper();
        copied->copyGraphics(graphics, *canvas);
        ASSERT_EQ(copied->graphics().size(), graphics.size());
        const Copied a = describe(*whole), b = describe(*copied);
        ASSERT_EQ(a.lists.size(), b.lists.size());
        for (std::size_t i = 0; i < a.lists.size(); ++i) {
            // Written out as XML so that a failure prints both texts and shows the value that
            // differs. Comparing text is also stricter in places, as it can tell 0 from -0 where
            // numbers compare equal.
            EXPECT_EQ(*fnd::writeXMLPropertyList(a.lists[i]), *fnd::writeXMLPropertyList(b.lists[i])) << "copy " << i;
            EXPECT_EQ(a.named[i], b.named[i]) << "copy " << i;
        }
        EXPECT_EQ(a.identifiers, b.identifiers);
        EXPECT_EQ(a.images, b.images);
        EXPECT_TRUE(a.texts == b.texts);
        EXPECT_EQ(a.problems, b.problems);
        EXPECT_EQ(whole->entryLayerIndexes(), copied->entryLayerIndexes());
        for (std::size_t i = 0; i < graphics.size(); ++i) {
            const Graphic& from = *whole->graphics()[i];
            const Graphic& to = *copied->graphics()[i];
            // Asks the two live objects for their bounds as drawn, where the checks above compare
            // what was written or read out of them.
            EXPECT_EQ(from.drawingBounds(), to.drawingBounds()) << "copy " << i;
            EXPECT_FALSE(to.isLocked()) << "copy " << i;
            EXPECT_EQ(to.owner(), nullptr) << "copy " << i;
        }
        while (canvas->combinedLayers().size() > 1) canvas->removeLayer(canvas->combinedLayers().back().get(), nullptr);
    }
}

// Originals whose elements something else holds too (as the sidebar's
// snapshot does in the program), each graphic's its own as a file gives them,
// most alike in their values and a few apart, and fills holding a value a
// list reads back otherwise (an infinite marker width comes back as the
// default): every copy is what reading the whole list gives, and copies of
// elements alike in their values hold one element.
TEST_F(CopyGraphics, CopiesOfElementsHeldElsewhereGiveWhatReadingTheListGives) {
    Graphics graphics;
    // Keeps a second owner for each element until the test ends, so during the copy no element
    // belongs to its graphic alone.
    std::vector<std::shared_ptr<const StyleElement>> heldElsewhere;
    const double infinite = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 42; ++i) {
        auto g = box({10.0 + 20 * (i % 8), 10.0 + 20 * (i / 8), 15, 15}, "Aa");
        // The four conditions have different periods, 10, 7, 9 and 6, so the odd values fall on
        // different graphics. Number 3 is apart in its fill alone, number 13 in fill, font and
        // text position but not in stroke, and number 0 has the common value in all four.
        const double red = i % 10 == 3 ? 0.5 : 1;
        auto fill = FillStyleElement::fillWithColor(draw::Color::calibratedRGB(red, 0.25, 0, 1));
        // Numbers 40 and 41 skip the trip through a list that the others make: reading back would
        // already replace the infinite width, and the original would no longer hold the value the
        // copy is to be tried on.
        if (i >= 40) fill = fill->styleWithMarkerWidth(infinite);
        else fill = FillStyleElement::fromPropertyList(fill->propertyListRepresentation());
        auto stroke = StrokeStyleElement::defaultStroke()->styleWithLineWidth(i % 7 == 2 ? 4 : 2);
        auto font = g->fontStyle()->styleWithTextColor(draw::Color::calibratedRGB(0, 0, i % 9 == 4 ? 0.5 : 1, 1));
        auto position = TextPositionStyle::defaultTextPosition()->styleWithPadding(i % 6 == 1 ? 5 : 3);
        g->setFillStyle(fill, nullptr);
        g->setStrokeStyle(StrokeStyleElement::fromPropertyList(stroke->propertyListRepresentation()), nullptr);
        g->setFontStyle(FontStyleElement::fromPropertyList(font->propertyListRepresentation()), nullptr);
        g->setTextPositionStyle(TextPositionStyle::fromPropertyList(position->propertyListRepresentation()), nullptr);
        // The elements are fetched back from the graphic, so the extra owner holds whatever the
        // graphic really keeps after the setters ran.
        heldElsewhere.insert(heldElsewhere.end(), {g->fillStyle(), g->strokeStyle(), g->fontStyle(), g->textPositionStyle()});
        canvas->addGraphic(g, nullptr);
        graphics.push_back(g);
    }
    auto copied = PasteboardHelper::pasteboardHelper();
    copied->copyGraphics(graphics, *canvas);
    ASSERT_EQ(copied->graphics().size(), graphics.size());
    auto whole = PasteboardHelper::pasteboardHelper();
    whole->setPlacesGraphics(false);
    whole->unloadFromPropertyList(whole->propertyListDictionaryForGraphics(graphics, canvas, std::nullopt, 1.0), nullptr,
                                  canvas, false, false, false);
    const Copied a = describe(*whole), b = describe(*copied);
    ASSERT_EQ(a.lists.size(), b.lists.size());
    for (std::size_t i = 0; i < a.lists.size(); ++i)
        EXPECT_EQ(*fnd::writeXMLPropertyList(a.lists[i]), *fnd::writeXMLPropertyList(b.lists[i])) << "copy " << i;
    // Gives null when a copy isn't a SolidGraphic; the loop asserts on that before it reads a
    // fill.
    auto copyAt = [&](std::size_t i) { return dynamic_cast<SolidGraphic*>(copied->graphics()[i].get()); };
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        SCOPED_TRACE("copy " + std::to_string(i));
        ASSERT_TRUE(copyAt(i) && copyAt(i)->fillStyle());
        // The originals at 40 and 41 hold an infinite width, and their copies must hold 4, as a
        // list would give; the rest must have the default fill's width.
        EXPECT_EQ(copyAt(i)->fillStyle()->markerWidth(), i >= 40 ? 4 : FillStyleElement::defaultFill()->markerWidth());
        // The first copy holds what the others alike hold.
        const std::size_t like = i >= 40 ? 40 : 0;
        // Numbers 3, 13, 23 and 33 have the other red, so their fill rightly differs from that of
        // copy 0.
        if (i < 40 && i % 10 == 3) continue;
        // Compares the pointers, not the values: equal but separate elements would fail here.
        // Copies 40 and 41 are held against 40, all others against 0.
        EXPECT_EQ(copyAt(i)->fillStyle(), copyAt(like)->fillStyle());
    }
}

// The copies of many graphics are made together in shared storage and share
// their originals' texts: a copy kept after the others and the helper are gone
// still holds what it was copied as, and an edit of a copy's text leaves its
// original's as it was, and the reverse.
TEST_F(CopyGraphics, CopiesOutliveEachOtherAndTheirTextsAreTheirOwn) {
    Graphics graphics;
    for (int i = 0; i < 3000; ++i) {
        std::shared_ptr<Graphic> g;
        if (i % 10 == 9) {
            // Of every ten graphics one is a line, one a group of two and eight are shapes with
            // text, which makes 300 lines, 300 groups and 2400 shapes.
            g = LineGraphic::lineWithPoints({{i * 1.0, 5}, {i + 40.0, 60}});
        } else if (i % 10 == 8) {
            g = Group::groupGraphics({box({i * 1.0, 0, 8, 8}, "in a group"), box({i + 10.0, 0, 8, 8})}, nullptr);
        } else {
            auto b = box({i * 1.0, 100, 30, 20}, ("text " + std::to_string(i)).c_str());
            draw::AttributedString t = b->textArea()->contents();
            draw::TextAttributes red;
            red.foregroundColor = draw::Color::calibratedRGB(1, 0, 0, 1);
            // Colours the word "text" only, so each string has a coloured run and a plain one, and
            // the number after it makes each string different.
            t.addAttributes(red, {0, 4});
            b->textArea()->setContents(t, nullptr);
            g = b;
        }
        canvas->addGraphic(g, nullptr);
        graphics.push_back(g);
    }
    auto listOf = [](const Graphic& g) {
        PropertyListExportContext context(nullptr, true, true);
        return *fnd::writeXMLPropertyList(g.propertyListRepresentation(&context));
    };
    Graphics kept;
    std::vector<std::string> expected;
    {
        auto helper = PasteboardHelper::pasteboardHelper();
        helper->copyGraphics(graphics, *canvas);
        ASSERT_EQ(helper->graphics().size(), graphics.size());
        // If some graphics had gone through their lists, the lifetime checks below would say
        // little about copies made directly, so the test stops here in that case.
        ASSERT_TRUE(helper->copiedAllDirectly());
        // Every seventh kept, the others let go with the helper.
        for (std::size_t i = 0; i < graphics.size(); i += 7) {
            // Steps of 7 over kinds that repeat every 10 meet all the kinds in turn: kept copies
            // come from numbers 0, 7, 14, 21, 28, 35, 42, 49, so the fifth is a group and the
            // eighth a line. From 3000 graphics 429 are kept.
            kept.push_back(helper->graphics()[i]);
            // Written while the helper and all the other copies still live; this is the state that
            // must be found again once they are gone.
            expected.push_back(listOf(*kept.back()));
        }
    }
    // By now the helper is destroyed and the copies kept here have no other holder in this test.
    // Position k in this list stands for original number 7k.
    for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(listOf(*kept[k]), expected[k]) << "copy " << k * 7;
    // Let go of some more, scattered, and edit the texts of what is left.
    for (std::size_t k = 0; k < kept.size(); k += 3) kept[k].reset();
    draw::TextAttributes blue;
    blue.foregroundColor = draw::Color::calibratedRGB(0, 0, 1, 1);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        // A third of the kept copies, 143, were just released and left null pointers; the places
        // are not closed up, so k still leads to the right original.
        if (!kept[k]) continue;
        SCOPED_TRACE("copy " + std::to_string(k * 7));
        // Checked again for two reasons: neighbours have been released since the last time, and by
        // this turn the texts of earlier copies were edited, which must not show in this one.
        EXPECT_EQ(listOf(*kept[k]), expected[k]);
        auto* copy = dynamic_cast<SolidGraphic*>(kept[k].get());
        auto* original = dynamic_cast<SolidGraphic*>(graphics[k * 7].get());
        // Graphics that aren't a SolidGraphic on both sides end here, with their lists checked but
        // no text edited.
        if (!copy || !original) continue;
        // Held as a value of its own, so that it can show later whether the original's text moved
        // with the copy's.
        const draw::AttributedString before = original->textArea()->contents();
        draw::AttributedString edited = copy->textArea()->contents();
        // Recolours characters 1 and 2 inside the run on the first four, so the edit splits a run
        // and the append then changes the length. Both the characters and the attributes would
        // show up in the original if the two still shared storage after an edit.
        edited.addAttributes(blue, {1, 2});
        edited.append(" more");
        copy->textArea()->setContents(edited, nullptr);
        EXPECT_EQ(original->textArea()->contents(), before);
        EXPECT_EQ(copy->textArea()->contents(), edited);
        // And the reverse.
        draw::AttributedString changed = before;
        changed.setAttributes(blue, {0, 2});
        original->textArea()->setContents(changed, nullptr);
        // The copy must still have its own edit, neither undone nor mixed with the original's new
        // colour on the first two characters.
        EXPECT_EQ(copy->textArea()->contents(), edited);
        EXPECT_EQ(original->textArea()->contents(), changed);
    }
}

}  // namespace
