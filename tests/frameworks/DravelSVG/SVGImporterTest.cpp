// The SVG importer on small drawings and on bad input.

#include <gtest/gtest.h>

#include "DravelSVG/SVGImporter.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "draw/Targets.h"
#include "foundation/RunLoop.h"

namespace {

// Feeds SVGImporter drawings held in strings and checks the graphics it makes and the problems it
// reports. svg() wraps a body in a root element, importData() parses and builds in one call, and
// parseSVGData() does the work through a worker and the main run loop. Both leave their results in
// importedGraphics(), and what could not be used shows up in problems(). The cases go from
// geometry, styles and text to damaged, looping and entity-laden input, most of them as tables run
// with a new importer for each row.
std::string svg(const std::string& body, const std::string& attributes = "width='200' height='100'") {
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' " + attributes + ">" +
           body + "</svg>";
}

// Allows a hundredth of a unit for rounding in curves and transforms; the label tells which row of
// a table failed.
void expectRect(const draw::Rect& r, const draw::Rect& e, const char* what) {
    EXPECT_NEAR(r.origin.x, e.origin.x, 0.01) << what;
    EXPECT_NEAR(r.origin.y, e.origin.y, 0.01) << what;
    EXPECT_NEAR(r.size.width, e.size.width, 0.01) << what;
    EXPECT_NEAR(r.size.height, e.size.height, 0.01) << what;
}

}  // namespace

TEST(SVGImporter, ShapesLandWhereTheDrawingPutsThem) {
    struct Case {
        const char* what;
        std::string body;
        draw::Rect bounds;
    };
    // Each body makes a single graphic. In the curves row, the cubic with control points at height
    // 10 peaks at three quarters of that, 7.5, and the smooth S mirrors it to -7.5, so the box is
    // 15 high. The arc has radius 10 and joins two points 20 apart, which makes a half circle from
    // y 0 to 10.
    const Case cases[] = {
        {"rect", "<rect x='10' y='20' width='30' height='40'/>", {10, 20, 30, 40}},
        {"rounded rect", "<rect x='0' y='0' width='30' height='20' rx='5'/>", {0, 0, 30, 20}},
        {"circle", "<circle cx='50' cy='50' r='10'/>", {40, 40, 20, 20}},
        {"ellipse", "<ellipse cx='50' cy='50' rx='20' ry='10'/>", {30, 40, 40, 20}},
        {"polygon", "<polygon points='0,0 10,0 10,10'/>", {0, 0, 10, 10}},
        {"path with relative commands", "<path d='M10 10 h20 v10 h-20 z'/>", {10, 10, 20, 10}},
        {"path with curves", "<path d='M0,0 C0,10 10,10 10,0 S20,-10 20,0 Q25,5 30,0 T40,0'/>", {0, -7.5, 40, 15}},
        {"path with an arc", "<path d='M0 10 A10 10 0 0 1 20 10'/>", {0, 0, 20, 10}},
        {"translated", "<g transform='translate(100,5)'><rect width='10' height='10'/></g>", {100, 5, 10, 10}},
        {"scaled", "<rect transform='scale(2)' x='1' y='1' width='10' height='10'/>", {2, 2, 20, 20}},
        {"matrix", "<rect transform='matrix(1 0 0 1 7 8)' width='1' height='1'/>", {7, 8, 1, 1}},
    };
    for (const Case& c : cases) {
        // A new importer for each row, so graphics from one drawing cannot be counted with the
        // next.
        SVGImporter importer;
        ASSERT_TRUE(importer.importData(svg(c.body))) << c.what;
        ASSERT_EQ(importer.importedGraphics().size(), 1u) << c.what;
        expectRect(importer.importedGraphics()[0]->frame(), c.bounds, c.what);
    }
}

TEST(SVGImporter, TheViewBoxScalesTheDrawing) {
    SVGImporter importer;
    // A viewBox of 100 units shown on 200 doubles everything, so position 10 and size 10 both
    // become 20.
    ASSERT_TRUE(importer.importData(svg("<rect x='10' y='10' width='10' height='10'/>",
                                        "width='200' height='200' viewBox='0 0 100 100'")));
    expectRect(importer.importedGraphics()[0]->frame(), {20, 20, 20, 20}, "viewBox");
}

TEST(SVGImporter, FillsStrokesAndStylesBecomeTheModelsStyles) {
    SVGImporter importer;
    ASSERT_TRUE(importer.importData(
        svg("<defs><linearGradient id='g'><stop offset='0' stop-color='#ff0000'/><stop offset='1' "
            "stop-color='blue'/></linearGradient></defs>"
            "<rect width='10' height='10' fill='#00ff00' stroke='none'/>"
            "<rect width='10' height='10' style='fill:none;stroke:rgb(0,0,255);stroke-width:3'/>"
            "<rect width='10' height='10' fill='url(#g)'/>")));
    // The three rectangles take their paint from attributes, from a style attribute and from a
    // gradient reference. The defs element makes no graphic of its own, hence the count of 3.
    const auto& g = importer.importedGraphics();
    ASSERT_EQ(g.size(), 3u);
    EXPECT_TRUE(g[0]->fillStyle()->draws());
    EXPECT_NEAR(g[0]->fillStyle()->color().green(), 1.0, 1e-6);
    // The value "none" has to turn the stroke off, not leave a default line; the next check asks
    // the same of the fill.
    EXPECT_FALSE(g[0]->strokeStyle()->draws());
    EXPECT_FALSE(g[1]->fillStyle()->draws());
    EXPECT_TRUE(g[1]->strokeStyle()->draws());
    EXPECT_EQ(g[1]->strokeStyle()->lineWidth(), 3);
    EXPECT_NEAR(g[1]->strokeStyle()->color().blue(), 1.0, 1e-6);
    EXPECT_EQ(g[2]->fillStyle()->fillType(), FillStyleElement::LinearGradient);
    // The first stop becomes the fill's colour and the last stop its gradient colour. One is
    // written in hexadecimal and the other by name, so both notations are read here.
    EXPECT_NEAR(g[2]->fillStyle()->color().red(), 1.0, 1e-6);
    EXPECT_NEAR(g[2]->fillStyle()->gradientColor().blue(), 1.0, 1e-6);
}

TEST(SVGImporter, GroupsLinesTextAndUse) {
    SVGImporter importer;
    ASSERT_TRUE(importer.importData(
        svg("<g><rect id='r' width='5' height='5'/><circle cx='20' cy='20' r='5'/></g>"
            "<line x1='0' y1='0' x2='50' y2='0' stroke='black'/>"
            "<text x='10' y='80' font-size='20'>Hello</text>"
            "<use xlink:href='#r' x='100' y='0'/>")));
    const auto& g = importer.importedGraphics();
    // The g element with its two shapes counts as one graphic, next to the line, the text and the
    // copy made by use.
    ASSERT_EQ(g.size(), 4u);
    EXPECT_NE(dynamic_cast<Group*>(g[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<LineGraphic*>(g[1].get()), nullptr);
    ASSERT_TRUE(g[2]->textArea());
    EXPECT_EQ(g[2]->textArea()->string(), "Hello");
    // The reference reaches an element inside another group. The copy keeps the 5 by 5 size and is
    // moved by the x and y of the use element.
    expectRect(g[3]->frame(), {100, 0, 5, 5}, "use");
}

TEST(SVGImporter, WhatCannotBeMappedIsReported) {
    SVGImporter importer;
    ASSERT_TRUE(importer.importData(svg("<rect width='5' height='5'/><filter id='f'/><image width='5' height='5'/>")));
    // The rectangle is still imported: what the importer cannot map is left out and reported, one
    // problem for the filter and one for the image, and the import as a whole succeeds.
    EXPECT_EQ(importer.importedGraphics().size(), 1u);
    EXPECT_EQ(importer.problems().size(), 2u);
}

TEST(SVGImporter, BadInputMakesNothingAndSaysWhy) {
    struct Case {
        const char* what;
        std::string data;
    };
    // A well-formed drawing with 200 nested groups around one rectangle, used at the end of the
    // test to see how the importer treats deep nesting.
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += "<g>";
    deep += "<rect width='1' height='1'/>";
    for (int i = 0; i < 200; ++i) deep += "</g>";
    const Case cases[] = {
        {"empty", ""},
        {"not XML", "this is not a drawing"},
        {"broken XML", "<svg xmlns='http://www.w3.org/2000/svg'><rect width='1'"},
        {"not SVG", "<html><body/></html>"},
        {"empty drawing", svg("")},
        {"bad numbers", svg("<rect x='nan' y='1e999' width='-5' height='abc'/><circle r='-1'/>"
                            "<path d='M 1 1 L'/><polygon points='1'/>")},
        {"bad transform", svg("<rect transform='rotate(' width='1' height='1'/>")},
        {"use loop", svg("<g id='a'><use xlink:href='#a'/></g>")},
    };
    for (const Case& c : cases) {
        SVGImporter importer;
        const bool made = importer.importData(c.data);
        if (std::string(c.what) == "deep" || std::string(c.what) == "use loop") {
            // A use that points to the group holding it would go on without end if it were
            // followed. Here the report matters, so the return value is not checked.
            EXPECT_FALSE(importer.problems().empty()) << c.what;
            continue;
        }
        // The other rows must not import. The row with bad numbers may go either way, since it is
        // valid XML with unusable values, but like the others it must report a problem.
        EXPECT_FALSE(made && std::string(c.what) != "bad numbers") << c.what;
        EXPECT_FALSE(importer.problems().empty()) << c.what;
    }
    SVGImporter deepImporter;
    // The return value is ignored because only the report is required; the same call also shows
    // that the nesting does not exhaust the stack.
    deepImporter.importData(svg(deep));
    EXPECT_FALSE(deepImporter.problems().empty());
}

// Entities and inclusions: references to the drawing's own entities are not
// expanded into its text or attributes (the predefined and character
// references stay), so text is never longer than the drawing; nothing outside
// the drawing is ever read.
TEST(SVGImporter, EntitiesAndInclusionsAreNotExpandedOrRefused) {
    // The document type is left open here, so that a case can put its own entity declarations in
    // between; the string below closes it and starts the root element.
    const std::string doctype = "<?xml version='1.0'?><!DOCTYPE svg [";
    const std::string open = "]><svg xmlns='http://www.w3.org/2000/svg' xmlns:xi='http://www.w3.org/2001/XInclude'>";
    std::string laughs = doctype + "<!ENTITY l0 'ha'>";
    // Each level names the one below ten times, so l1 stands for 10 copies of "ha" and l10 for ten
    // thousand million, or 20 GB of text from a very short drawing.
    for (int i = 1; i <= 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "'>";
    }
    laughs += open + "<text x='1' y='20'>&l10;</text></svg>";
    // One flat entity of 10,000 characters named 200 times: 2 MB from 12 KB.
    const std::string flat = "<!ENTITY e '" + std::string(10000, 'A') + "'>";
    std::string refs;
    for (int i = 0; i < 200; ++i) refs += "&e;";
    // A text naming a 100,000-character entity 20,000 times (2 GB expanded, 160 KB written).
    std::string bomb = doctype + "<!ENTITY e '" + std::string(100000, 'A') + "'>" + open + "<text x='1' y='20'>B";
    for (int i = 0; i < 20000; ++i) bomb += "&e;";
    bomb += "</text></svg>";
    // A row has either the expected text or, with a null text, the problem that must be reported.
    struct Case {
        const char* what;
        std::string data;
        const char* text;     // the one text graphic's contents; null when it is not a text
        const char* problem;  // part of the reported problem when nothing may be imported
    };
    // An entity reference simply drops out of the text: "Hello &who;" followed by a tspan with ",
    // &who;" and then "!" gives "Hello , !". Inside CDATA the same letters are plain characters,
    // so "&who;" stays there.
    const Case cases[] = {
        {"an entity of the drawing's own", doctype + "<!ENTITY who 'World'>" + open +
                                               "<text x='1' y='20'>Hello &who;<tspan>, &who;</tspan>!</text></svg>",
         "Hello , !", nullptr},
        {"predefined and character references",
         svg("<text x='1' y='20'>a &amp; b &lt;&#x41;&#66;&gt; <![CDATA[&who;]]></text>"), "a & b <AB> &who;", nullptr},
        {"billion laughs", laughs, nullptr, "not well-formed"},
        {"a large entity named many times in text",
         doctype + flat + open + "<text x='1' y='20'>A" + refs + "<tspan>" + refs + "Z</tspan></text></svg>", "AZ",
         nullptr},
        {"a large entity named many times in an attribute",
         doctype + flat + open + "<text x='1' y='20' font-family='" + refs + "'>A</text></svg>", "A", nullptr},
        {"a large entity named 20,000 times", bomb, "B", nullptr},
        {"an external entity", doctype + "<!ENTITY x SYSTEM 'file:///etc/passwd'>" + open +
                                   "<text x='1' y='20'>A&x;</text></svg>",
         "A", nullptr},
        {"an external parameter entity", doctype + "<!ENTITY % p SYSTEM 'file:///etc/passwd'>%p;" + open +
                                             "<text x='1' y='20'>A</text></svg>",
         "A", nullptr},
        {"an XInclude", "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xi='http://www.w3.org/2001/XInclude'>"
                        "<text x='1' y='20'>A<xi:include href='file:///etc/passwd' parse='text'/></text></svg>",
         "A", nullptr},
    };
    for (const Case& c : cases) {
        SVGImporter importer;
        const bool made = importer.importData(c.data);
        std::string problems;
        for (const auto& p : importer.problems()) problems += p + "\n";
        // The external rows name a system file whose entries start with account names, so "root:"
        // in a message would mean that the file had been read.
        EXPECT_EQ(problems.find("root:"), std::string::npos) << c.what;
        // Even one copy of the 10,000-character entity in a message would pass this limit, so it
        // shows that expanded text does not reach the reports either.
        EXPECT_LT(problems.size(), 2000u) << c.what;
        // For these rows nothing may be left behind: the import fails, no graphics remain, and the
        // reason has to contain the expected words.
        if (!c.text) {
            EXPECT_FALSE(made) << c.what;
            EXPECT_TRUE(importer.importedGraphics().empty()) << c.what;
            EXPECT_NE(problems.find(c.problem), std::string::npos) << c.what << ": " << problems;
            continue;
        }
        ASSERT_TRUE(made) << c.what << ": " << problems;
        ASSERT_EQ(importer.importedGraphics().size(), 1u) << c.what;
        ASSERT_TRUE(importer.importedGraphics()[0]->textArea()) << c.what;
        // An exact comparison, so a single expanded reference or a lost character makes the row
        // fail.
        EXPECT_EQ(importer.importedGraphics()[0]->textArea()->string(), c.text) << c.what;
    }
}

// Lists longer than a short string's inline buffer (the numbers written with
// six decimals, as many exporters do) read as wholly as short ones.
TEST(SVGImporter, LongNumberListsReadWhole) {
    struct Case {
        const char* what;
        std::string body;
        std::string attributes;
        draw::Rect bounds;
    };
    // The expected frames are worked out as for short lists. In the first row 1000 units are shown
    // on 200, a factor of 0.2, so 100 becomes 20; if only the start of a list were read, the scale
    // or the far corners would be wrong.
    const Case cases[] = {
        {"viewBox", "<rect x='100' y='100' width='100' height='100'/>",
         "width='200' height='200' viewBox='0.000000 0.000000 1000.000000 1000.000000'", {20, 20, 20, 20}},
        {"polygon points",
         "<polygon points='10.000000,20.000000 110.000000,20.000000 110.000000,70.000000 10.000000,70.000000'/>",
         "width='200' height='100'", {10, 20, 100, 50}},
        {"polyline points", "<polyline fill='none' stroke='black' points='0.000000,0.000000 30.000000,0.000000 "
                            "30.000000,40.000000 60.000000,40.000000'/>",
         "width='200' height='100'", {0, 0, 60, 40}},
        {"path data", "<path d='M 10.000000,10.000000 L 50.000000,10.000000 L 50.000000,30.000000 L 10.000000,30.000000 Z'/>",
         "width='200' height='100'", {10, 10, 40, 20}},
        {"transform", "<rect transform='matrix(1.000000 0.000000 0.000000 1.000000 7.000000 8.000000)' width='1' height='1'/>",
         "width='200' height='100'", {7, 8, 1, 1}},
    };
    for (const Case& c : cases) {
        SVGImporter importer;
        ASSERT_TRUE(importer.importData(svg(c.body, c.attributes))) << c.what;
        ASSERT_EQ(importer.importedGraphics().size(), 1u) << c.what;
        expectRect(importer.importedGraphics()[0]->frame(), c.bounds, c.what);
    }
}

TEST(SVGImporter, ParsingOnAWorkerBuildsOnTheMainLoop) {
    auto importer = std::make_shared<SVGImporter>();
    bool done = false;
    // The callback only sets a flag, and the graphics are looked at after the main run loop has
    // been turned until that flag is set.
    importer->parseSVGData(svg("<rect width='10' height='10'/>"), [&done] { done = true; });
    // Bounded: the worker posts within a few seconds at most.
    const bool finished = fnd::RunLoop::main().runUntil([&done] { return done; }, fnd::DefaultRunLoopMode, 10.0);
    // Tells a finished import from a wait that ran out, so that the graphics are not examined too
    // early.
    ASSERT_TRUE(finished);
    EXPECT_EQ(importer->importedGraphics().size(), 1u);
}

TEST(SVGImporter, TextStaysOnOneLine) {
    SVGImporter importer;
    ASSERT_TRUE(importer.importData(svg("<text x='10' y='40' font-size='20'>A rather long line of words</text>")));
    const draw::Rect b = importer.importedGraphics()[0]->geometricBounds();
    // A width of more than four times the height cannot come from a line that was wrapped into a
    // narrow box.
    EXPECT_GT(b.size.width, 4 * b.size.height);
    // Two lines of size 20 would need about 40, so a smaller height means a single line.
    EXPECT_LT(b.size.height, 40);
}

TEST(SVGImporter, InkscapeTextInsideAScaledGroupArrivesAsText) {
    // What Inkscape 1.2 puts on the clipboard for a rectangle and a text label.
    const std::string data = R"svg(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<!-- Created with Inkscape (http://www.inkscape.org/) -->
<svg version="1.1" id="svg11" xml:space="preserve" width="151.18111" height="151.74751"
   xmlns="http://www.w3.org/2000/svg" xmlns:svg="http://www.w3.org/2000/svg"
   xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd"><defs id="defs15" /><g
     id="g17" transform="matrix(3.7795276,0,0,3.7795276,-75.590552,-75.590552)"><rect
       style="fill:#ff0000;stroke-width:0.264583" id="rect1" width="40" height="20" x="20" y="20" /><text
       xml:space="preserve"
       style="font-size:10.5833px;line-height:1.25;font-family:sans-serif;fill:#000000;stroke-width:0.264583"
       x="25" y="60" id="text1"><tspan sodipodi:role="line" id="tspan1" style="stroke-width:0.264583"
       x="25" y="60">Hello</tspan></text></g></svg>)svg";
    SVGImporter importer;
    ASSERT_TRUE(importer.importData(data));
    const auto& g = importer.importedGraphics();
    // The rectangle and the text sit in one g element, so a single group arrives; the label is
    // then looked for among its members.
    ASSERT_EQ(g.size(), 1u);
    auto* group = dynamic_cast<Group*>(g[0].get());
    ASSERT_NE(group, nullptr);
    const Graphic* label = nullptr;
    // Found by its text and not by its place in the group, so the test does not depend on the
    // order of the members.
    for (const auto& m : group->graphics())
        if (m->textArea() && m->textArea()->string() == "Hello") label = m.get();
    ASSERT_NE(label, nullptr);
    // About 40 points tall text whose baseline sits near y = 151.
    const draw::Rect b = label->geometricBounds();
    // A word wider than it is high has not been broken into stacked letters by a box that was too
    // narrow.
    EXPECT_GT(b.size.width, b.size.height);
    // The group's matrix gives the position: 25 times 3.7795 less 75.59 is 18.9. In the same way
    // the baseline 60 lands at about 151, and the font size 10.58 grows to 40.
    EXPECT_NEAR(b.origin.x, 18.9, 3);
    EXPECT_LT(b.origin.y, 151);
    EXPECT_GT(b.origin.y + b.size.height, 120);
    // And it is drawn: dark ink inside the label's bounds.
    draw::BitmapOptions o;
    // The pixels are looked up below with the label's own bounds, so the bitmap's y axis has to
    // run the same way as the graphics' coordinates.
    o.flipped = true;
    // A white background keeps pixels that were not painted from counting as dark.
    o.background = draw::Color::whiteColor();
    auto target = draw::BitmapTarget::create({160, 160}, o);
    ASSERT_TRUE(target.ok());
    ZDDrawingViewProperties props;
    props.isScreen = false;
    g[0]->drawWithViewSettings((*target)->context(), props);
    int dark = 0;
    for (double y = b.origin.y; y < b.origin.y + b.size.height; y += 1)
        for (double x = b.origin.x; x < b.origin.x + b.size.width; x += 1) {
            const draw::Rgba8 c = (*target)->colorAtPoint({x, y});
            // A pixel counts only when all three components are below 100, so neither the white
            // background nor the red rectangle adds to the sum.
            dark += c.r < 100 && c.g < 100 && c.b < 100;
        }
    // A low bound, because the number of dark pixels depends on the font the machine uses for
    // sans-serif.
    EXPECT_GT(dark, 20);
}

TEST(SVGImporter, TspanLinesAndTspanPositionsAreKept) {
    // The last field is the left edge the text must have, which shows whether the position was
    // taken from the right element.
    struct Case {
        const char* what;
        std::string body;
        const char* text;
        double x;
    };
    // A tspan with a new y starts a new line, and the white space between such tspans is dropped,
    // giving "One\nTwo". A tspan without a position continues the line and keeps the spaces around
    // it. In the flowed row the text element has no x at all, so 30 has to come from the tspan.
    const Case cases[] = {
        {"one tspan", "<text x='10' y='40'><tspan x='10' y='40'>Hello</tspan></text>", "Hello", 10},
        {"lines", "<text x='10' y='40'>\n  <tspan x='10' y='40'>One</tspan>\n  <tspan x='10' y='60'>Two</tspan>\n</text>",
         "One\nTwo", 10},
        {"position only on the tspan (flowed text)",
         "<text style='shape-inside:url(#r);white-space:pre'><tspan x='30' y='40'>Flowed</tspan></text>", "Flowed", 30},
        {"inline tspan", "<text x='5' y='40'>A <tspan font-weight='bold'>bold</tspan> word</text>", "A bold word", 5},
    };
    for (const Case& c : cases) {
        SVGImporter importer;
        ASSERT_TRUE(importer.importData(svg(c.body))) << c.what;
        ASSERT_EQ(importer.importedGraphics().size(), 1u) << c.what;
        const auto& g = importer.importedGraphics()[0];
        ASSERT_TRUE(g->textArea()) << c.what;
        EXPECT_EQ(g->textArea()->string(), c.text) << c.what;
        // Half a unit of room, as the bounds come from laid-out text and need not start exactly at
        // the written x.
        EXPECT_NEAR(g->geometricBounds().origin.x, c.x, 0.5) << c.what;
    }
}
