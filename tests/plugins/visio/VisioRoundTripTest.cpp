// The writer round trip: a document written by the program's own Visio XML
// writer reads back with its canvases, shapes, lines, texts and colours.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "DocumentModel.subproj/ZDVisioXMLExportFilter.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/StyleElements.h"
#include "VisioTestSupport.h"
#include "draw/AttributedString.h"

using namespace visiotest;

namespace {

struct Flat {
    std::vector<std::shared_ptr<Graphic>> shapes, lines;
};

// The page's graphics, groups opened.
Flat flatten(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    Flat out;
    std::vector<std::shared_ptr<Graphic>> todo(graphics.rbegin(), graphics.rend());
    while (!todo.empty()) {
        auto g = todo.back();
        todo.pop_back();
        if (g->isGroup()) {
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
    auto portfolio = std::make_shared<ZDPortfolio>();
    while (portfolio->models().size() < 2) portfolio->addModelWithUndoManager(nullptr);
    ZDModel& first = *portfolio->models()[0];
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {72, 72, 144, 72});
    auto b = ShapedGraphic::graphicWithShapeName("Circle", {300, 72, 72, 72});
    a->textArea()->setContents(draw::AttributedString(std::string_view("Hello world")), nullptr);
    b->setFillStyle(FillStyleElement::fillWithColor(draw::Color::fromRGB255(18, 52, 86)), nullptr);
    first.addGraphic(a, nullptr);
    first.addGraphic(b, nullptr);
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
        if (std::string(e.text).empty()) {
            ASSERT_TRUE(found->fillStyle());
            EXPECT_EQ(found->fillStyle()->color().hexString(), draw::Color::fromRGB255(18, 52, 86).hexString());
        }
    }
    // The line keeps its ends and its glue to both shapes.
    auto* l = static_cast<LineGraphic*>(page1.lines[0].get());
    EXPECT_NEAR(l->bounds().minX(), 216, 1.5);
    EXPECT_NEAR(l->bounds().maxX(), 300, 1.5);
    EXPECT_TRUE(l->head() && l->head()->target());
    EXPECT_TRUE(l->tail() && l->tail()->target());

    // The second page's group keeps both members.
    const Flat page2 = flatten(graphicsOf(o, 1));
    ASSERT_EQ(page2.shapes.size(), 2u);
    double widths = 0;
    for (const auto& g : page2.shapes) widths += g->bounds().size.width;
    EXPECT_NEAR(widths, 100, 2);
}
