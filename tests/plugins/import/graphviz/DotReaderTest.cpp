// The DOT reader: colours, nodes and records, edges, the parser's scopes and
// errors, and the filter's settings, each as a table of small graphs.

#include <gtest/gtest.h>

#include <graphviz/cgraph.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "DotTestSupport.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "plugins/import/graphviz/DotReader/DotHTMLLabel.h"
#include "plugins/import/graphviz/DotReader/DotText.h"
#include "plugins/import/graphviz/DotReader/ZDColorTable.h"

namespace fs = std::filesystem;

namespace {

std::string rgb(const std::optional<draw::Color>& c) {
    if (!c) return "nil";
    char buf[64];
    auto byte = [](double v) { return static_cast<int>(std::lround(v * 255)); };
    if (c->alpha() < 1)
        std::snprintf(buf, sizeof buf, "%d %d %d %d", byte(c->red()), byte(c->green()), byte(c->blue()), byte(c->alpha()));
    else
        std::snprintf(buf, sizeof buf, "%d %d %d", byte(c->red()), byte(c->green()), byte(c->blue()));
    return buf;
}

std::string textOf(const Graphic* g) {
    if (!g) return "<none>";
    if (auto* t = dynamic_cast<const TableGroup*>(g)) {
        std::string s;
        s.append("[").append(std::to_string(t->rows())).append("x").append(std::to_string(t->columns()));
        for (const auto& m : t->graphics()) s.append(" ").append(textOf(m.get()));
        s.append("]");
        return s;
    }
    return g->textArea() ? g->textArea()->contents().string() : "<no text>";
}

TEST(DotColors, ValuesNamesAndHexForms) {
    EXPECT_EQ(ZDColorTable::count(), 652);
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {
        {"#ff0000", "255 0 0"}, {"#ff000080", "255 0 0 128"}, {"#f00", "nil"}, {"red", "255 0 0"},
        {"red1", "255 0 0"},    {"#FF0000", "255 0 0"},       {"Red", "nil"},  {"light gray", "nil"},
        {"darkblue", "nil"},    {"gray", "192 192 192"},      {"gray50", "127 127 127"}, {"gray90", "229 229 229"},
        {"lightgrey", "211 211 211"}, {"crimson", "220 20 60"}, {"maroon", "176 48 96"}, {"1 0 0", "255 0 0"},
        {"0.2,0.4,0.6", "nil"}, {"1  0 0", "nil"}, {"-1 0 0", "nil"}, {"nocolour", "nil"}, {"", "nil"},
        {"#zz0000", "0 0 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(rgb(ZDColorTable::colorForValue(c.value)), c.expected) << c.value;
    EXPECT_DOUBLE_EQ(ZDColorTable::colorFromHex("8"), 0);
    EXPECT_DOUBLE_EQ(ZDColorTable::colorFromHex("ff"), 1);
}

TEST(DotNodes, ShapesSizesAndStylesFollowTheAttributes) {
    DotImport d(R"(digraph G {
        ell [shape=ellipse]; bx [shape=box width=2]; fx [shape=box width=2 fixedsize=true];
        f1 [style=filled]; f2 [style=filled color=red]; f3 [style=filled color=red fillcolor=blue];
        p2 [peripheries=2]; ih [shape=invhouse]; pt [shape=plaintext]; dc [shape=doublecircle];
        bold [style=bold color=blue]; inv [style=invis label=hidden]; sq [shape=square label="a long label"];
    })");
    ASSERT_TRUE(d.status) << d.error();
    EXPECT_EQ(d.shaped("ell")->shape()->shapeName(), "Circle");
    EXPECT_GE(d.shaped("bx")->geometricBounds().size.width, 144);
    EXPECT_EQ(d.shaped("fx")->geometricBounds().size, (draw::Size{144, 36}));
    EXPECT_EQ(rgb(d.shaped("f1")->fillStyle()->color()), "211 211 211");
    EXPECT_TRUE(d.shaped("f1")->fillStyle()->draws());
    EXPECT_EQ(rgb(d.shaped("f2")->fillStyle()->color()), "255 0 0");
    EXPECT_FALSE(d.shaped("f2")->strokeStyle()->draws());
    EXPECT_EQ(rgb(d.shaped("f3")->fillStyle()->color()), "0 0 255");
    EXPECT_EQ(rgb(d.shaped("f3")->strokeStyle()->color()), "255 0 0");
    EXPECT_TRUE(d.shaped("f3")->strokeStyle()->draws());
    EXPECT_DOUBLE_EQ(d.shaped("p2")->strokeStyle()->lineWidth(), 4 * d.shaped("ell")->strokeStyle()->lineWidth());
    EXPECT_GT(d.shaped("p2")->strokeStyle()->gapWidth(), 0);
    EXPECT_EQ(d.shaped("ih")->shape()->shapeName(), "House");
    EXPECT_TRUE(d.shaped("ih")->flippedVertically());
    EXPECT_FALSE(d.shaped("pt")->strokeStyle()->draws());
    EXPECT_EQ(d.shaped("pt")->shape()->shapeName(), "Rectangle");
    EXPECT_DOUBLE_EQ(d.shaped("dc")->strokeStyle()->lineWidth(), 4);
    EXPECT_DOUBLE_EQ(d.shaped("bold")->strokeStyle()->lineWidth(), 2);
    EXPECT_EQ(rgb(d.shaped("bold")->strokeStyle()->color()), "0 0 255");
    EXPECT_FALSE(d.shaped("inv")->strokeStyle()->draws());
    EXPECT_EQ(d.shaped("inv")->textArea()->contents().string(), "");
    draw::Size sq = d.shaped("sq")->geometricBounds().size;
    EXPECT_DOUBLE_EQ(sq.width, sq.height);
    // Names are the default labels; \N in a label is the node's name.
    DotImport names(R"(graph { node [label="<\N>"]; alpha; "two\nlines" [label="\N"] })");
    ASSERT_TRUE(names.status) << names.error();
    EXPECT_EQ(names.filter.labelTextOfNode("alpha"), "<alpha>");
    EXPECT_EQ(names.filter.labelTextOfNode("two\nlines"), "two\nlines");
}

TEST(DotNodes, RecordsBecomeTablesWithPortsAndCompassMagnets) {
    DotImport d(R"(digraph { rankdir=LR
        r [shape=Mrecord label="x|y"];
        n [shape=record label="{a|{b|<p> c}}|d\{e"];
        n:p -> r; b:ne -> n; b:ne -> n:p:s;
    })");
    ASSERT_TRUE(d.status) << d.error();
    auto* r = dynamic_cast<TableGroup*>(d.node("r").get());
    ASSERT_NE(r, nullptr);
    // rankdir=LR: the outermost level is vertical.
    EXPECT_EQ(r->rows(), 2);
    EXPECT_EQ(r->columns(), 1);
    auto* n = dynamic_cast<TableGroup*>(d.node("n").get());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->rows(), 2);  // {a|{b|c}} and "d{e"
    auto* inner = dynamic_cast<TableGroup*>(n->graphicAtRow(0, 0));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->columns(), 2);  // a and {b|c}, the other direction
    EXPECT_EQ(textOf(n), "[2x1 [1x2 a [2x1 b c]] d{e]");
    auto lines = d.lines();
    ASSERT_EQ(lines.size(), 3u);
    // The port reaches the field; the compass point makes one magnet, reused.
    EXPECT_EQ(textOf(lines[0]->tailGraphic()), "c");
    auto* b = dynamic_cast<ZDMagneticGraphic*>(d.node("b").get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->magnets(), (std::vector<draw::Point>{{0.5, -0.5}}));
    EXPECT_EQ(lines[1]->tail()->targetInfo(), 1);
    EXPECT_EQ(lines[2]->tail()->targetInfo(), 1);
}

TEST(DotNodes, EmptyFieldsWithPortsAreFieldsEdgesReach) {
    // An empty slot beside a brace makes no field; one that names a port does.
    struct Case {
        const char* label;
        const char* table;
        const char* port;  // the port the edge leaves from, or ""
    };
    const Case cases[] = {
        {"{<n> x | y |<p> }", "[3x1 x y ]", "p"},
        {"{<p>}|a", "[1x2  a]", "p"},
        {"<p> {a|b}|c", "[1x3  [2x1 a b] c]", "p"},
        {"{a|b}|c", "[1x2 [2x1 a b] c]", ""},
        {"{a|{b|c}}", "[2x1 a [1x2 b c]]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string port = *c.port ? std::string(":") + c.port : std::string();
        DotImport d(std::string("digraph { r [shape=record label=\"") + c.label + "\"]; r" + port + " -> z; }");
        ASSERT_TRUE(d.status) << d.error();
        EXPECT_EQ(textOf(d.node("r").get()), c.table);
        auto lines = d.lines();
        ASSERT_EQ(lines.size(), 1u);
        Graphic* tail = lines[0]->tailGraphic();
        if (*c.port) {
            ASSERT_NE(tail, d.node("r").get());
            EXPECT_EQ(textOf(tail), "");
            bool inside = false;
            for (Graphic* g = tail; g; g = g->group()) inside = inside || g == d.node("r").get();
            EXPECT_TRUE(inside);
        } else {
            EXPECT_EQ(tail, d.node("r").get());
        }
    }
}

TEST(DotNodes, TheHashTableFixtureLinksItsEmptyPortFields) {
    fs::path file;
    for (fs::path dir = fs::path(ZD_SOURCE_DIR); !dir.empty() && file.empty(); dir = dir.parent_path()) {
        if (fs::exists(dir / "shared" / "fixtures" / "dot" / "hashtable.gv")) file = dir / "shared" / "fixtures" / "dot" / "hashtable.gv";
        if (dir == dir.parent_path()) break;
    }
    if (file.empty()) GTEST_SKIP() << "no shared/fixtures/dot/hashtable.gv above " << ZD_SOURCE_DIR;
    std::ifstream in(file);
    std::stringstream bytes;
    bytes << in.rdbuf();
    DotImport d(bytes.str());
    ASSERT_TRUE(d.status) << d.error();
    // "{<n> a1 | 805 |<p> }": three fields under rankdir=LR, side by side.
    EXPECT_EQ(textOf(d.node("node2").get()), "[1x3 a1 805 ]");
    EXPECT_EQ(textOf(d.node("node0").get()), "[8x1        ]");
    // node2:p -> node6:n and node4:p -> node7:n leave from the empty last fields.
    int fromEmptyFields = 0;
    for (LineGraphic* line : d.lines()) {
        Graphic* tail = line->tailGraphic();
        for (const char* name : {"node2", "node4"}) {
            auto* table = dynamic_cast<TableGroup*>(d.node(name).get());
            ASSERT_NE(table, nullptr);
            if (tail == table->graphicAtRow(0, 2)) {
                ++fromEmptyFields;
                EXPECT_EQ(textOf(line->headGraphic()), std::string(name) == "node2" ? "o15" : "s19");
            }
        }
    }
    EXPECT_EQ(fromEmptyFields, 2);
}

TEST(DotNodes, ARecordGivenANewLabelIsRebuiltAndKeepsItsLines) {
    DotImport d(R"(digraph { r [shape=record label="a|b"]; x -> r; r [label="<p> c|d|e"]; r:p -> y; })");
    ASSERT_TRUE(d.status) << d.error();
    auto* r = dynamic_cast<TableGroup*>(d.node("r").get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->columns(), 3);
    auto lines = d.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->headGraphic(), r);
    EXPECT_EQ(textOf(lines[1]->tailGraphic()), "c");
    // The old table is gone from the canvas.
    int tables = 0;
    for (const auto& g : d.model->layers()[0]->graphics()) tables += dynamic_cast<TableGroup*>(g.get()) != nullptr;
    EXPECT_EQ(tables, 1);
}

TEST(DotNodes, ClustersGroupTheirNodesAndEdgesReachTheGroup) {
    DotImport d(R"(digraph { label="Title"
        subgraph cluster_x { label="X"; style=filled; color=yellow; a b }
        subgraph cluster_y { c }
        a -> cluster_y; })");
    ASSERT_TRUE(d.status) << d.error();
    auto* x = dynamic_cast<Subgraph*>(d.node("cluster_x").get());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(d.node("a")->group(), x);
    EXPECT_EQ(d.node("b")->group(), x);
    auto* bg = dynamic_cast<SolidGraphic*>(x->backgroundGraphic());
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->textArea()->contents().string(), "X");
    EXPECT_EQ(rgb(bg->fillStyle()->color()), "255 255 0");
    EXPECT_FALSE(bg->strokeStyle()->draws());
    // Without a label of its own the cluster shows the enclosing one.
    auto* y = dynamic_cast<Subgraph*>(d.node("cluster_y").get());
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->backgroundGraphic()->textArea()->contents().string(), "Title");
    auto lines = d.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->headGraphic(), y);
    // The graph's label is a locked text at the top left.
    bool title = false;
    for (const auto& g : d.model->layers()[0]->graphics())
        if (g->textArea() && g->textArea()->contents().string() == "Title" && g->isLocked()) title = g->geometricBounds().origin == draw::Point{5, 5};
    EXPECT_TRUE(title);
}

// Laid out, a cluster's label sits in the top of its box clear of every
// member: nodes and inner clusters alike.
TEST(DotNodes, ClusterLabelsStayClearOfTheirMembers) {
    const char* sources[] = {
        R"(digraph { subgraph cluster_0 { label="hello world"; a -> b; a -> c; } top -> a; })",
        R"(digraph { rankdir=LR; subgraph cluster_0 { label="MSDOT"; x -> y; x -> z; } })",
        R"(digraph { subgraph cluster_out { label="outer"; p; subgraph cluster_in { label="inner"; q -> r; } p -> q; } })",
        R"(digraph { subgraph cluster_0 { label="two\nlines"; style=filled; m -> n; } })",
    };
    for (const char* source : sources) {
        auto portfolio = std::make_shared<ZDPortfolio>();
        ZDDotFilter filter;
        filter.setFileType(fnd::TypeGraphvizDot);
        filter.setModel(portfolio->addModelAtIndex(0, nullptr));
        ASSERT_TRUE(filter.importText(source, true)) << source;
        int clusters = 0;
        std::function<void(const Graphic&)> check = [&](const Graphic& g) {
            auto* sub = dynamic_cast<const Subgraph*>(&g);
            if (!sub) return;
            ++clusters;
            auto* bg = dynamic_cast<SolidGraphic*>(sub->backgroundGraphic());
            ASSERT_TRUE(bg) << source;
            const draw::Rect label = bg->transform().transformRect(bg->textArea()->usedTextRect());
            ASSERT_GT(label.height(), 0) << source;
            EXPECT_TRUE(draw::containsRect(bg->geometricBounds(), label)) << source << ": the label lies in the box";
            for (const auto& member : sub->graphics()) {
                if (member.get() == sub->backgroundGraphic()) continue;
                const draw::Rect b = member->geometricBounds();
                EXPECT_FALSE(draw::intersectsRect(label, b))
                    << source << ": the label " << bg->textArea()->contents().string() << " at " << label.minY() << ".."
                    << label.maxY() << " overlaps a member at " << b.minY() << ".." << b.maxY();
                check(*member);
            }
        };
        for (const auto& g : filter.model()->graphics()) check(*g);
        EXPECT_GE(clusters, 1) << source;
    }
}

TEST(DotEdges, AttributesMapToLineStyles) {
    DotImport d(R"(digraph {
        a -> a; a -> b [dir=both arrowsize=2]; a -> c [arrowhead=odiamond]; a -> d [arrowhead=nosuch];
        a -> e [dir=back arrowhead=dot]; a -> f [label=x taillabel=t headlabel=h]; a -> g [style=bold];
        a -> h [width=3]; a -- i; edge [color=blue]; a -> j [color=red]; a -> k; })");
    ASSERT_TRUE(d.status) << d.error();
    auto lines = d.lines();
    ASSERT_EQ(lines.size(), 11u);
    auto style = [&](int i) { return lines[i]->lineStyle(); };
    // The loop has two points between 0 and 99.
    ASSERT_EQ(lines[0]->pointCount(), 4u);
    for (int k : {1, 2}) {
        EXPECT_GE(lines[0]->points()[k].x, 0);
        EXPECT_LE(lines[0]->points()[k].y, 99);
    }
    EXPECT_EQ(style(1)->headArrow()->type(), 1);
    EXPECT_EQ(style(1)->tailArrow()->type(), 1);
    // arrowsize scales both ends as the line draws them: the stroke's own
    // head and tail scales, not a copy of the end that drawing never reads.
    EXPECT_DOUBLE_EQ(style(1)->headScale(), 2);
    EXPECT_DOUBLE_EQ(style(1)->tailScale(), 2);
    EXPECT_DOUBLE_EQ(style(10)->headScale(), 1);
    {
        // Drawn along the same level points, in the two lines' styles.
        auto drawn = [](const std::shared_ptr<const StrokeStyleElement>& stroke) {
            auto l = LineGraphic::lineWithPoints({{0, 100}, {200, 100}});
            l->setStrokeStyle(stroke, nullptr);
            return l->drawingBounds().size.height;
        };
        const double scaled = drawn(style(1)), plain = drawn(style(10));
        // Twice the head, beside the same allowance for the stroke's corners.
        EXPECT_GT(plain, 4);
        EXPECT_GT(scaled, 1.6 * plain);
    }
    EXPECT_EQ(style(2)->headArrow()->type(), 10);
    EXPECT_TRUE(!style(3)->headArrow() || style(3)->headArrow()->type() == 0);
    EXPECT_EQ(style(4)->headArrow()->type(), 3);
    EXPECT_EQ(style(4)->tailArrow()->type(), 1);
    std::vector<Graphic*> labels;
    lines[5]->addLabelGraphics(labels);
    ASSERT_EQ(labels.size(), 3u);
    std::vector<std::pair<double, std::string>> placed;
    for (Graphic* l : labels) placed.emplace_back(l->labelConnection()->position(), l->textArea()->contents().string());
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, (std::vector<std::pair<double, std::string>>{{0.2, "t"}, {0.5, "x"}, {0.8, "h"}}));
    for (Graphic* l : labels) EXPECT_FALSE(l->fillStyle()->draws());
    EXPECT_DOUBLE_EQ(style(6)->lineWidth(), 2);
    EXPECT_DOUBLE_EQ(style(7)->lineWidth(), 3);
    EXPECT_TRUE(!style(8)->headArrow() || style(8)->headArrow()->type() == 0);
    EXPECT_EQ(rgb(style(9)->color()), "255 0 0");
    EXPECT_EQ(rgb(style(10)->color()), "0 0 255");
    EXPECT_EQ(style(1)->lineType(), 3);

    // An edge operator of the other kind (Graphviz refuses it) still joins
    // the nodes, by the graph's kind: no heads in a graph.
    DotImport undirected("graph { a -> b }");
    ASSERT_TRUE(undirected.status) << undirected.error();
    ASSERT_EQ(undirected.lines().size(), 1u);
    const auto plain = undirected.lines()[0]->lineStyle();
    EXPECT_TRUE(!plain->headArrow() || plain->headArrow()->type() == 0);
    EXPECT_TRUE(!plain->tailArrow() || plain->tailArrow()->type() == 0);
}

TEST(DotParser, StatementsAndOperands) {
    const struct {
        const char* source;
        std::size_t nodes, lines;
    } cases[] = {
        {"STRICT digraph G { A -> B }", 2, 1},
        {"Digraph G { a }", 1, 0},                       // keywords in any case, as Graphviz reads them
        {"digraph { NODE [shape=box]; a }", 1, 0},
        {"digraph { a [label=x, color=red shape=box] }", 1, 0},
        {"digraph { a [label=x; color=red] }", 1, 0},    // ";" separates attributes, as in Graphviz
        {"digraph { a -> b -> c [color=red] }", 3, 2},
        {"digraph { {a b} -> c }", 3, 2},
        {"digraph { a -> {b c} }", 3, 2},
        {"digraph { subgraph s { a b } c -> subgraph s }", 3, 2},
        {"strict graph { a -- b; b -- a; a -- b [color=red] }", 2, 1},
        {"digraph { a -> b; a -> b }", 2, 2},
        {"digraph { a /* comment */ // line\n # hash\n b }", 2, 0},
        {"graph { \"a\" + \"b\" -- c }", 2, 1},
    };
    for (const auto& c : cases) {
        DotImport d(c.source);
        ASSERT_TRUE(d.status) << c.source << ": " << d.error();
        EXPECT_EQ(d.filter.nodeAttributesForComparison().size(), c.nodes) << c.source;
        EXPECT_EQ(d.lines().size(), c.lines) << c.source;
    }
    DotImport joined("graph { \"a\" + \"b\" -- c }");
    EXPECT_NE(joined.node("ab"), nullptr);
}

// cgraph's edges of a graph, as sorted "tail -> head" pairs.
std::vector<std::string> graphvizEdges(const std::string& text) {
    std::vector<std::string> out;
    Agraph_t* g = agmemread(text.c_str());
    if (!g) return out;
    for (Agnode_t* n = agfstnode(g); n; n = agnxtnode(g, n))
        for (Agedge_t* e = agfstout(g, n); e; e = agnxtout(g, e))
            out.push_back(std::string(agnameof(agtail(e))) + " -> " + agnameof(aghead(e)));
    agclose(g);
    std::sort(out.begin(), out.end());
    return out;
}

// A node named twice in a subgraph operand is one member: each edge statement
// connects it once, as Graphviz does; separate statements still make a line each.
TEST(DotParser, SubgraphOperandsConnectEachNodeOnce) {
    const char* sources[] = {
        "digraph G { a -> { b b c }; }",
        "digraph G { { a a } -> b; }",
        "digraph G { a -> subgraph s { b; b } }",
        "digraph G { a -> { {b} b } }",
        "digraph G { a -> { b:n b:s } }",
        "digraph G { { a b } -> { b a } }",
        "digraph G { subgraph s { a b } subgraph s { a } c -> subgraph s { b } }",
        "graph G { { a b a } -- { c c } -- d }",
        "digraph G { a -> b; a -> b; a -> { b } }",
    };
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        DotImport d(source);
        ASSERT_TRUE(d.status) << d.error();
        std::vector<std::string> ours;
        for (const auto& e : d.filter.edgeRecords()) ours.push_back(e.tail + " -> " + e.head);
        std::sort(ours.begin(), ours.end());
        const auto theirs = graphvizEdges(source);
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(d.lines().size(), theirs.size());
    }
}

TEST(DotParser, QuotedStringsAndValues) {
    DotImport d(R"(digraph { a [label="say \"hi\""]; b [label="ends in \\"]; c [bold]; d [label="one\
two"]; e [label="back\\nslash"] })");
    ASSERT_TRUE(d.status) << d.error();
    EXPECT_EQ(d.filter.labelTextOfNode("a"), "say \"hi\"");
    EXPECT_EQ(d.filter.labelTextOfNode("b"), "ends in \\");
    EXPECT_EQ(d.filter.nodeAttributesForComparison()["c"]["bold"].text, "true");
    EXPECT_EQ(d.filter.labelTextOfNode("d"), "onetwo");
    EXPECT_EQ(d.filter.labelTextOfNode("e"), "back\\nslash");
    DotImport html(R"(digraph { h [label=<<b>Bold</b><br/>x &amp; y<table><tr><td>c1</td><td>c2</td></tr></table>>] })");
    ASSERT_TRUE(html.status) << html.error();
    EXPECT_EQ(html.filter.labelTextOfNode("h"), "Bold\nx & y\nc1\nc2");
}

TEST(DotParser, SyntaxErrorsNameTheLine) {
    const struct {
        const char* source;
        const char* reason;
        const char* line;
    } cases[] = {
        {"diagraph G {}", "Couldn't read graph type; found \"diagraph\" when expecting \"graph\" or \"digraph\".", "Line 1: diagraph G {}"},
        {"digraph G [", "Graph nodes didn't start as expected.", "Line 1"},
        {"digraph {\n a [=x]\n}", "Malformed attribute dictionary: expecting an attribute name.", "Line 2:  a [=x]"},
        {"digraph {\na [color=#ff0000]\n}", "Malformed attribute dictionary: expecting an attribute value.", "Line 3: }"},
        {"digraph {\n\n a = ;\n}", "Expecting value for key \"a\".", "Line 3:  a = ;"},
        {"digraph { a: -> b }", "Expecting attachment point after nodename and colon.", "Line 1"},
        {"digraph { subgraph = }", "Expecting a subgraph after \"subgraph\" keyword.", "Line 1"},
        {"digraph { {a} [color=red] }", "Unexpected left square bracket after subgraph definition.", "Line 1"},
        // A body the input ends in, with or without white space after its last statement.
        {"digraph { a -> b", "Unexpected end of the graph: a \"{\" is not closed by \"}\".", "Line 1: digraph { a -> b"},
        {"digraph { a -> b\n", "Unexpected end of the graph: a \"{\" is not closed by \"}\".", "Line 1: digraph { a -> b"},
        {"digraph {\n a [label=\"x]\n}\n", "Unexpected end of the graph inside a quoted string: its closing double quote is missing.", "Line 2:  a [label=\"x]"},
        {"digraph { a [label=x", "Malformed attribute dictionary: unexpected end of the graph before \"]\".", "Line 1"},
        {"digraph {\n a [label=<<b>x</b>]\n}", "Unexpected end of the graph inside an HTML string: a \"<\" is not closed by \">\".", "Line 2:  a [label=<<b>x</b>]"},
        {"digraph { = }", "Unexpected token while expecting statement.", "Line 1"},
    };
    for (const auto& c : cases) {
        DotImport d(c.source);
        ASSERT_FALSE(d.status) << c.source;
        EXPECT_EQ(d.status.error().localizedDescription, "Dot import failure");
        const std::string& s = d.status.error().recoverySuggestion;
        EXPECT_EQ(s.rfind(c.reason, 0), 0u) << c.source << ": " << s;
        EXPECT_NE(s.find(c.line), std::string::npos) << c.source << ": " << s;
    }
    // Deep nesting is refused at its line, never recursed into.
    std::string deep = "digraph {\n" + std::string(5000, '{') + "\n";
    DotImport d(deep);
    ASSERT_FALSE(d.status);
    EXPECT_NE(d.status.error().recoverySuggestion.find("Line 2"), std::string::npos);
}

TEST(DotParser, RankStatementsGroupTheNodesMadeAfterThem) {
    DotImport d(R"(digraph { a; { rank=same; a; b; { c } } d; { rank=min; e } { rank=max; f } })");
    ASSERT_TRUE(d.status) << d.error();
    LayoutSettings s(*d.model);
    int rb = s.rankForGraphic(*d.node("b"));
    EXPECT_GE(rb, 0);
    EXPECT_EQ(s.rankForGraphic(*d.node("c")), rb);
    EXPECT_EQ(s.rankForGraphic(*d.node("a")), LayoutInfo::AnyRank);  // it existed before
    EXPECT_EQ(s.rankForGraphic(*d.node("d")), LayoutInfo::AnyRank);
    EXPECT_EQ(s.rankForGraphic(*d.node("e")), LayoutInfo::MinRank);
    EXPECT_EQ(s.rankForGraphic(*d.node("f")), LayoutInfo::MaxRank);
}

TEST(DotFilter, LayoutSettingsComeFromTheGraph) {
    const struct {
        const char* source;
        int orientation;
        double dotRankSep, dotNodeSep;
        double rowSpace, columnSpace;
    } cases[] = {
        {"digraph { rankdir=LR; a }", 0, 0.5, 0.25, 18, 36},
        {"digraph { rankdir=lr; a }", 1, 0.5, 0.25, 18, 36},
        {"digraph { rankdir=BT ranksep=1.5 nodesep=0.5 a }", 3, 1.5, 0.5, 36, 108},
        {"digraph { ranksep=1.5 a }", 1, 1.5, 0.25, 18, 108},
        {"digraph { a }", 1, 0.5, 0.25, 18, 36},
    };
    for (const auto& c : cases) {
        DotImport d(c.source);
        ASSERT_TRUE(d.status) << d.error();
        const LayoutInfo& info = d.model->layoutInfo();
        EXPECT_EQ(info.hierarchicalOrientation, c.orientation) << c.source;
        EXPECT_DOUBLE_EQ(info.dotRankSep, c.dotRankSep) << c.source;
        EXPECT_DOUBLE_EQ(info.dotNodeSep, c.dotNodeSep) << c.source;
        EXPECT_EQ(info.autoLayout(), 2);
        EXPECT_EQ(info.layoutType, 1);
        // The canvas's own spacing, in points whatever the direction.
        EXPECT_DOUBLE_EQ(d.model->spaceBetweenObjectsInRow(), c.rowSpace) << c.source;
        EXPECT_DOUBLE_EQ(d.model->spaceBetweenObjectsInColumn(), c.columnSpace) << c.source;
    }
    DotImport sep("digraph { ranksep=1.5 a }");
    EXPECT_DOUBLE_EQ(sep.model->layoutInfo().twoPiRankSep, 108);
}

struct TempFile {
    fs::path path;
    TempFile(const std::string& name, const std::string& bytes) : path(fs::temp_directory_path() / name) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~TempFile() { fs::remove(path); }
};

TEST(DotFilter, TheFilesEngineSkipsThePanel) {
    const struct {
        const char* source;
        bool panel;
        const char* engine;
    } cases[] = {
        {"graph { graph [layout=neato]; a -- b }", false, "neato"},
        {"graph { graph [layout=sfdp]; a -- b }", true, "circo"},
        {"graph { a -- b; graph [layout=neato] }", true, "circo"},
    };
    for (const auto& c : cases) {
        TempFile file("zd-dot-engine.gv", c.source);
        auto portfolio = std::make_shared<ZDPortfolio>();
        auto model = portfolio->addModelAtIndex(0, nullptr);
        bool offered = false;
        ZDImportFilter::setPanelPresenter([&](ZDImportFilter&) { return offered = true; });
        ZDDotFilter::panelHooks().load = [](ZDDotFilter& f) {
            f.setSelectedEngineTag(2);
            return true;
        };
        ZDDotFilter filter;
        filter.setFileType(fnd::TypeGraphvizDot);
        filter.setModel(model);
        fnd::Status st = filter.readFromLocation(file.path.string(), nullptr);
        ZDImportFilter::setPanelPresenter(nullptr);
        ZDDotFilter::panelHooks() = {};
        ASSERT_TRUE(st) << c.source << ": " << st.error().localizedDescription;
        EXPECT_EQ(offered, c.panel) << c.source;
        EXPECT_EQ(model->layoutInfo().engine, c.engine) << c.source;
    }
}

TEST(DotFilter, TextEncodings) {
    // UTF-8 as it is; Latin-1 through detection; never through a plain read.
    EXPECT_EQ(*dotimport::textFromBytes("\xEF\xBB\xBFgraph { \xC3\xA9 }", false), "graph { \xC3\xA9 }");
    EXPECT_FALSE(dotimport::textFromBytes("graph { \xE9t\xE9 }", false));
    auto latin = dotimport::textFromBytes("graph { \"Caf\xE9 cr\xE8me br\xFBl\xE9\xE9\" }", true);
    ASSERT_TRUE(latin);
    EXPECT_NE(latin->find("Caf\xC3\xA9"), std::string::npos);
    TempFile file("zd-dot-latin1.gv", "graph { \"Caf\xE9\" -- b }");
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDDotFilter filter;
    filter.setFileType(fnd::TypeGraphvizDot);
    filter.setModel(portfolio->addModelAtIndex(0, nullptr));
    ZDDotFilter::panelHooks().load = [](ZDDotFilter&) { return true; };
    ZDImportFilter::setPanelPresenter([](ZDImportFilter&) { return true; });
    fnd::Status st = filter.readFromLocation(file.path.string(), nullptr);
    ZDImportFilter::setPanelPresenter(nullptr);
    ZDDotFilter::panelHooks() = {};
    ASSERT_TRUE(st);
    EXPECT_NE(filter.graphicForNode("Caf\xC3\xA9"), nullptr);
}

TEST(DotFilter, OtherTypesAndUnreadableFilesAreRefused) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDDotFilter filter;
    filter.setFileType("public.plain-text");
    filter.setModel(portfolio->addModelAtIndex(0, nullptr));
    ZDImportFilter::setPanelPresenter([](ZDImportFilter&) { return true; });
    ZDDotFilter::panelHooks().load = [](ZDDotFilter&) { return true; };
    TempFile file("zd-dot-type.gv", "graph { a }");
    EXPECT_FALSE(filter.readFromLocation(file.path.string(), nullptr));
    ZDDotFilter missing;
    missing.setFileType(fnd::TypeGraphvizDot);
    missing.setModel(portfolio->models()[0]);
    EXPECT_FALSE(missing.readFromLocation("/nonexistent/graph.gv", nullptr));
    ZDImportFilter::setPanelPresenter(nullptr);
    ZDDotFilter::panelHooks() = {};
}

}  // namespace

TEST(DotEdges, LabelsKeepTheLinesTheGraphGivesThem) {
    // Graphviz draws each label line whole; the label graphics must not wrap
    // them at the width a new label starts with.
    DotImport d(R"dot(digraph {
        a -> b [label="SS(B)"]; a -> c [label="S($end)"]; a -> d [label="a much longer label than most"];
        a -> e [label="two\nlines"]; a -> f [taillabel="tail words" headlabel="head words"]; })dot");
    ASSERT_TRUE(d.status) << d.error();
    struct Case {
        std::size_t line;
        std::size_t textLines;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {4, 1}};
    const auto lines = d.lines();
    ASSERT_EQ(lines.size(), 5u);
    for (const Case& c : cases) {
        std::vector<Graphic*> labels;
        lines[c.line]->addLabelGraphics(labels);
        ASSERT_FALSE(labels.empty()) << c.line;
        for (Graphic* label : labels) {
            SCOPED_TRACE(label->textArea()->contents().string());
            EXPECT_EQ(label->textArea()->layout().lineCount(), c.textLines);
            // The text fits inside the label.
            EXPECT_LE(label->textArea()->sizeToFit().width, label->frame().size.width);
        }
    }
}
