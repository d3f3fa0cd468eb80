// The writer round trip: a document written by the program's own Visio XML
// writer reads back with its canvases, shapes, lines, texts and colours.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "DocumentModel.subproj/ZDVisioXMLExportFilter.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/StyleElements.h"
#include "VisioTestSupport.h"
#include "binary/DPVisioBinaryConverter.h"
#include "DravelShapes/LineEnd.h"
#include "draw/AttributedString.h"

using namespace visiotest;

namespace {

// The pointers share ownership, so a Flat may outlive the vector it was made from. Whatever is
// neither a group nor a LineGraphic counts as a shape.
struct Flat {
    std::vector<std::shared_ptr<Graphic>> shapes, lines;
};

// The page's graphics, groups opened.
Flat flatten(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    Flat out;
    // A stack of graphics still to visit, filled backwards so that back() is the first one. The
    // list [a, group(b, c), d] comes out as a, b, c, d: opening the group pushes c and then b, and
    // both are popped before d.
    std::vector<std::shared_ptr<Graphic>> todo(graphics.rbegin(), graphics.rend());
    while (!todo.empty()) {
        // A copy, not a reference: it keeps the group alive after pop_back has dropped it, and the
        // insert below may move the vector's storage.
        auto g = todo.back();
        todo.pop_back();
        if (g->isGroup()) {
            // Members go back on the stack and take the same test, so groups within groups are
            // opened too. The group itself is not recorded.
            const auto& members = static_cast<const Group&>(*g).graphics();
            todo.insert(todo.end(), members.rbegin(), members.rend());
        } else if (dynamic_cast<LineGraphic*>(g.get())) {
            out.lines.push_back(g);
        } else {
            out.shapes.push_back(g);
        }
    }
    return out;
}

}  // namespace

TEST(VisioRoundTripTest, WrittenDocumentsReadBack) {
    Shape::LibraryScope library;
    // The loop below tops the portfolio up to two canvases, however many a new one starts with.
    auto portfolio = std::make_shared<ZDPortfolio>();
    while (portfolio->models().size() < 2) portfolio->addModelWithUndoManager(nullptr);
    ZDModel& first = *portfolio->models()[0];
    // Frames are x, y, width and height in points. The rectangle spans x 72 to 216 with its centre
    // at (144, 108), the circle x 300 to 372 with its centre at (336, 108).
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 144, 72});
    auto b = ShapedGraphic::graphicWithShapeName("Circle", {300, 72, 72, 72});
    a->textArea()->setContents(draw::AttributedString(std::string_view("Hello world")), nullptr);
    b->setFillStyle(FillStyleElement::fillWithColor(draw::Color::fromRGB255(18, 52, 86)), nullptr);
    first.addGraphic(a, nullptr);
    first.addGraphic(b, nullptr);
    // Runs from the rectangle's right edge at 216 to the circle's left edge at 300, at the height
    // of both centres, so the points agree with the glue set next.
    auto line = LineGraphic::lineWithPoints({{216, 108}, {300, 108}});
    line->setTail(std::make_shared<Connection>(a, 0), nullptr);
    line->setHead(std::make_shared<Connection>(b, 0), nullptr);
    first.addGraphic(line, nullptr);
    auto g1 = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 300, 50, 50});
    auto g2 = ShapedGraphic::graphicWithShapeName("Rectangle", {150, 300, 50, 40});
    portfolio->models()[1]->addGraphic(Group::groupWithGraphics({g1, g2}), nullptr);

    ZDVisioXMLExportFilter writer;
    auto data = writer.dataForPortfolio(*portfolio);
    ASSERT_TRUE(data);
    const std::string xml(data->begin(), data->end());
    auto o = importXML(xml);
    // The streamed message is evaluated only when the assertion fails, so the error is read only
    // when there is one.
    ASSERT_FALSE(o.parseError) << o.parseError->message();
    ASSERT_EQ(o.portfolio->models().size(), 2u);

    const Flat page1 = flatten(graphicsOf(o, 0));
    ASSERT_EQ(page1.shapes.size(), 2u);
    ASSERT_EQ(page1.lines.size(), 1u);
    // Each shape comes back where it was, with its size, text and colour.
    struct Expect {
        draw::Rect frame;
        const char* text;
    } expected[] = {{{72, 72, 144, 72}, "Hello world"}, {{300, 72, 72, 72}, ""}};
    // Shapes are matched by centre, within one point each way, and not by index, so the order the
    // reader returns them in does not matter. The two centres lie 192 points apart and cannot be
    // confused.
    for (const Expect& e : expected) {
        const Graphic* found = nullptr;
        for (const auto& g : page1.shapes)
            if (std::fabs(g->bounds().center().x - e.frame.center().x) < 1 &&
                std::fabs(g->bounds().center().y - e.frame.center().y) < 1)
                found = g.get();
        ASSERT_TRUE(found) << e.text;
        EXPECT_NEAR(found->bounds().size.width, e.frame.size.width, 1.5) << e.text;
        EXPECT_NEAR(found->bounds().size.height, e.frame.size.height, 1.5) << e.text;
        EXPECT_EQ(textOf(*found), e.text);
        // Empty text marks the circle, the one shape that was given a fill colour.
        if (std::string(e.text).empty()) {
            ASSERT_TRUE(found->fillStyle());
            EXPECT_EQ(found->fillStyle()->color().hexString(), draw::Color::fromRGB255(18, 52, 86).hexString());
        }
    }
    // The line keeps its ends and its glue to both shapes.
    auto* l = static_cast<LineGraphic*>(page1.lines[0].get());
    EXPECT_NEAR(l->bounds().minX(), 216, 1.5);
    EXPECT_NEAR(l->bounds().maxX(), 300, 1.5);
    // Checks that each end has a target, not which shape that target is.
    EXPECT_TRUE(l->head() && l->head()->target());
    EXPECT_TRUE(l->tail() && l->tail()->target());

    // The second page's group keeps both members.
    const Flat page2 = flatten(graphicsOf(o, 1));
    ASSERT_EQ(page2.shapes.size(), 2u);
    // A sum does not depend on the order of the members: 50 + 50 = 100. The heights are not
    // checked.
    double widths = 0;
    for (const auto& g : page2.shapes) widths += g->bounds().size.width;
    EXPECT_NEAR(widths, 100, 2);
}

namespace {

// The document written by the Visio XML writer, read back.
DPVisioXMLImporter::Outcome writtenAndRead(const ZDPortfolio& portfolio) {
    ZDVisioXMLExportFilter writer;
    auto data = writer.dataForPortfolio(portfolio);
    // A writer that gives no data leads to an empty Outcome, so callers assert on the portfolio
    // before they read anything from it.
    if (!data) return {};
    return importXML(std::string(data->begin(), data->end()));
}

// The lines of every page, top down (then left to right) on each page.
std::vector<const LineGraphic*> linesOf(const ZDPortfolio& portfolio) {
    // These are raw pointers to graphics the portfolio owns; it must stay alive as long as the
    // list is in use.
    std::vector<const LineGraphic*> out;
    for (const auto& m : portfolio.models()) {
        std::vector<const LineGraphic*> page;
        for (const auto& g : flatten(m->graphics()).lines) page.push_back(static_cast<const LineGraphic*>(g.get()));
        // Lines whose tops lie within half a point count as one row and go by their left edges:
        // with tops at 72 and 72.3, the one further left comes first. The stable sort keeps the
        // drawing order of lines that compare equal.
        std::stable_sort(page.begin(), page.end(), [](const LineGraphic* a, const LineGraphic* b) {
            const draw::Rect ra = a->bounds(), rb = b->bounds();
            if (std::fabs(ra.minY() - rb.minY()) > 0.5) return ra.minY() < rb.minY();
            return ra.minX() < rb.minX() - 0.5;
        });
        out.insert(out.end(), page.begin(), page.end());
    }
    return out;
}

}  // namespace

// An arrowhead keeps its size through the writer and the reader: Visio's
// size steps are coarse, so the scale read back is the one of its step, and
// writing and reading that again changes nothing.
TEST(VisioRoundTripTest, ArrowheadsKeepTheirSize) {
    Shape::LibraryScope library;
    const struct {
        double width, scale;
    } cases[] = {{1, 1}, {2, 1}, {0.25, 1}, {4, 1}, {1, 2}, {2, 0.5}, {0.72, 3}};
    auto head = LineEnd::lineEndWithName("FilledArrow");
    auto tail = LineEnd::lineEndWithName("StickArrow");
    ASSERT_TRUE(head && tail);
    auto portfolio = std::make_shared<ZDPortfolio>();
    if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
    double y = 72;
    for (const auto& c : cases) {
        auto line = LineGraphic::lineWithPoints({{72, y}, {300, y}});
        line->setStrokeStyle(line->strokeStyle()->styleWithLineWidth(c.width), nullptr);
        line->setHeadArrow(head, nullptr);
        line->setTailArrow(tail, nullptr);
        line->setHeadScale(c.scale, nullptr);
        line->setTailScale(c.scale, nullptr);
        portfolio->models()[0]->addGraphic(line, nullptr);
        // Line i lies at y = 72 + 36 * i, far more than the half point linesOf allows for, so the
        // i-th sorted line belongs to cases[i].
        y += 36;
    }
    auto once = writtenAndRead(*portfolio);
    ASSERT_TRUE(once.portfolio);
    const auto read = linesOf(*once.portfolio);
    ASSERT_EQ(read.size(), std::size(cases));
    for (std::size_t i = 0; i < read.size(); ++i) {
        const auto& c = cases[i];
        const auto stroke = read[i]->strokeStyle();
        ASSERT_TRUE(stroke && stroke->headArrow() && stroke->tailArrow()) << i;
        EXPECT_NEAR(stroke->lineWidth(), c.width, 0.01) << i;
        // Within the widest step (7.75 to 17 written as 11, the width added
        // on both sides) of the size drawn before.
        for (const double s : {stroke->headScale(), stroke->tailScale()}) {
            // Wide limits, because the scale may move within its step: a scale of 2 may come back
            // as anything between 1.2 and 3.
            EXPECT_GT(s, c.scale * 0.6) << "width " << c.width << " scale " << c.scale;
            EXPECT_LT(s, c.scale * 1.5) << "width " << c.width << " scale " << c.scale;
        }
        // The stricter check: the scale read back must give the same size code as the scale drawn,
        // whatever its exact value.
        EXPECT_EQ(ZDVisioXMLExportFilter::arrowSizeCode(head.get(), c.width, stroke->headScale()),
                  ZDVisioXMLExportFilter::arrowSizeCode(head.get(), c.width, c.scale))
            << i;
    }
    // The second pass starts from scales that already are those of their steps, hence the
    // tolerance of 1e-5 further down. The pointers in read belong to once.portfolio, which has to
    // live until the comparison is done.
    auto twice = writtenAndRead(*once.portfolio);
    ASSERT_TRUE(twice.portfolio);
    const auto again = linesOf(*twice.portfolio);
    ASSERT_EQ(again.size(), read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_NEAR(again[i]->strokeStyle()->headScale(), read[i]->strokeStyle()->headScale(), 1e-5) << i;
        EXPECT_NEAR(again[i]->strokeStyle()->tailScale(), read[i]->strokeStyle()->tailScale(), 1e-5) << i;
    }
}

// A drawing made by Visio with many line ends: written again and read back,
// each end keeps the scale its first reading gave.
TEST(VisioRoundTripTest, FixtureLineEndsKeepTheirScales) {
    namespace fs = std::filesystem;
    const fs::path path = fs::path(ZD_SHARED_FIXTURES) / "visio" / "Visio11FormatLine.vsd";
    if (!fs::exists(path)) GTEST_SKIP() << "no shared fixtures at \"" << ZD_SHARED_FIXTURES << "\"";
    Shape::LibraryScope library;
    DPVisioBinaryConverter::setHelperPath((fs::path(ZD_VISIO_PLUGIN_BUNDLE) / "zd-visio-convert").string());
    // Set by hand because this first reading does not go through importXML, which sets the folder
    // itself.
    DPVisioXMLImporter::setResourceFolder(ZD_VISIO_RESOURCES);
    auto first = DPVisioBinaryConverter::portfolioFromVisioFileAtPath(path.string(), fnd::TypeVisioDrawing);
    ASSERT_TRUE(first.ok()) << first.error().message();
    const auto before = linesOf(*first.value());
    std::size_t ends = 0;
    // Counts ends, not lines: a line with an arrow at both ends adds 2. The assertion that follows
    // keeps the test from passing on a drawing with hardly any arrows to compare.
    for (const auto* l : before) ends += (l->strokeStyle()->headArrow() != nullptr) + (l->strokeStyle()->tailArrow() != nullptr);
    ASSERT_GT(ends, 10u);
    auto second = writtenAndRead(*first.value());
    ASSERT_TRUE(second.portfolio);
    const auto after = linesOf(*second.portfolio);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto a = before[i]->strokeStyle(), b = after[i]->strokeStyle();
        // Pairing by index relies on linesOf sorting both documents by the same rule. A scale is
        // compared only where the first reading had an arrow at that end.
        if (a->headArrow()) { EXPECT_NEAR(b->headScale(), a->headScale(), 1e-4) << "line " << i; }
        if (a->tailArrow()) { EXPECT_NEAR(b->tailScale(), a->tailScale(), 1e-4) << "line " << i; }
    }
}
