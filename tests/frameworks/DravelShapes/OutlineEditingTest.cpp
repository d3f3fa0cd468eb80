// Outline mode's edits: topics made by relationship or at a place, joined by
// lines and placed on the canvas; topics moved with their children within a
// canvas, to the top level, into a subgraph and onto another canvas; each
// edit one undo step that gives the canvas back exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDStructuralChanges.h"
#include "foundation/Bundle.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"

#include "DravelShapes/StyleElements.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "DravelShapes/layout/ZDOutlineEditing.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "ZDModelTestSupport.h"

using namespace zdtest;

namespace {

// The two fallbacks tell a missing graphic from one without a text area when a comparison fails.
std::string textOf(const Graphic* g) {
    if (!g) return "none";
    const TextArea* t = ZDOutlineEditing::firstTextAreaWithContents(*g);
    return t ? t->string() : "?";
}

// The outline a canvas shows now (taken afresh), children in name order:
// name(children...).
std::string describe(const ZDOutlineNode& n) {
    // A node without a graphic reads "root", which fits the made-up root that outlineOf puts on
    // top.
    std::string s = n.graphic() ? textOf(n.graphic().get()) : "root";
    if (n.children().empty()) return s;
    std::vector<std::string> kids;
    for (const auto& c : n.children()) kids.push_back(describe(*c));
    // Sorting makes the text independent of sibling order, so a test that cares about order has to
    // check list indexes or positions itself.
    std::sort(kids.begin(), kids.end());
    s += "(";
    for (std::size_t i = 0; i < kids.size(); ++i) s += (i ? " " : "") + kids[i];
    return s + ")";
}

std::string outlineOf(ZDModel& m) {
    auto root = std::make_shared<ZDOutlineNode>();
    // Built from the canvas's graphics instead of being taken from outlineForModel, so the result
    // reflects the lines and groups as they are at this moment.
    root->setChildren(LayoutManager::outlineForGraphics(m.graphics(), m, true));
    return describe(*root);
}

// The lines on the canvas attached to g.
std::size_t linesOn(const Graphic& g) {
    std::size_t n = 0;
    // A line that an edit took off the canvas may still be connected to the graphic; having no
    // model, it adds 0 here.
    for (Graphic* l : g.connectedLinelikeGraphics()) n += l->model() != nullptr;
    return n;
}

// Every line of the canvas joins two graphics that are on it.
bool noLooseLines(ZDModel& m) {
    for (Graphic* g : m.allGraphics())
        if (g->isLineGraphic()) {
            auto* l = static_cast<LineGraphic*>(g);
            // An end must be attached, and attached to a graphic of this very canvas. The second
            // half matters after moves between canvases, where a line could be left pointing at a
            // graphic on the other one.
            if (!l->tailGraphic() || !l->headGraphic() || l->tailGraphic()->model() != &m ||
                l->headGraphic()->model() != &m)
                return false;
        }
    return true;
}

// R1 -> A; A -> B, A -> C; R2 alone; on one canvas with an undo manager.
struct Outline {
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    fnd::UndoManager um;
    // Both canvases belong to the portfolio; these are plain pointers into it.
    ZDModel* model = nullptr;
    ZDModel* other = nullptr;
    std::shared_ptr<ShapedGraphic> r1, r2, a, b, c;
    std::shared_ptr<LineGraphic> ab;

    Outline() {
        portfolio->setUndoManager(&um);
        model = portfolio->addModelAtIndex(0, nullptr).get();
        ZDLayer* layer = model->layers()[0].get();
        // Each topic is 60 by 30. R1 and R2 stand in the top row at y 0, A at y 100, and B and C
        // at y 200, 80 to the left and right of A. The positions expected in the tests follow from
        // these numbers.
        c = add(layer, {160, 200}, "C");
        r2 = add(layer, {400, 0}, "R2");
        b = add(layer, {0, 200}, "B");
        a = add(layer, {80, 100}, "A");
        r1 = add(layer, {80, 0}, "R1");
        join(layer, r1, a);
        ab = join(layer, a, b);
        join(layer, a, c);
        // The prototype differs from what a new topic should end up with in both size and text, so
        // a test can tell that the copy was resized and its "tool" text replaced.
        ZDOutlineEditing::setToolPrototypeSource([] {
            ZDOutlineEditing::ToolPrototypes p;
            p.shape = shape("Circle", {5, 7, 20, 20}, "tool");
            return p;
        });
        // Each test starts with nothing to undo, so canUndo turning false again after one undo
        // proves that an edit was a single step.
        um.removeAllActions();
    }
    // The source is set through a static function and outlives the fixture, so it is taken back
    // here to keep it out of later tests.
    ~Outline() { ZDOutlineEditing::setToolPrototypeSource(nullptr); }

    std::shared_ptr<ShapedGraphic> add(ZDLayer* layer, draw::Point at, const char* text) {
        auto g = shape("Rectangle", {at.x, at.y, 60, 30}, text);
        layer->addGraphic(g, nullptr);
        return g;
    }
    // The tail is the parent and the head the child; this direction is what makes A a child of R1
    // in the outline.
    std::shared_ptr<LineGraphic> join(ZDLayer* layer, const std::shared_ptr<ShapedGraphic>& tail,
                                      const std::shared_ptr<ShapedGraphic>& head) {
        auto line = LineGraphic::lineWithPoints({tail->center(), head->center()});
        layer->addGraphic(line, nullptr);
        line->setTail(tail.get(), nullptr);
        line->setHead(head.get(), nullptr);
        return line;
    }
    // The node belongs to the canvas's current outline. An edit can replace that outline, so look
    // the node up again after each edit, or hold it by a shared pointer as the test with two
    // canvases does.
    ZDOutlineNode* node(const std::shared_ptr<ShapedGraphic>& g) {
        return ZDOutlineEditing::outlineForModel(*model).rootNode()->descendantNodeForGraphic(g.get());
    }
    // Makes the second canvas, with the single topic X, at the first call. It also empties the
    // undo manager, so call it before the snapshot and before any edit that is to be undone.
    ZDModel& second() {
        if (!other) {
            other = portfolio->addModelAtIndex(1, nullptr).get();
            ZDLayer* layer = other->layers()[0].get();
            x = add(layer, {0, 0}, "X");
            um.removeAllActions();
        }
        return *other;
    }
    // Null until second() has run.
    std::shared_ptr<ShapedGraphic> x;
};

// Runs each relationship on a new fixture, then checks the outline, the new graphic, one undo and
// one redo.
TEST(OutlineEditing, TopicsMadeByRelationshipGiveTheExpectedOutlines) {
    struct Case {
        const char* name;
        int relationship;
        // A pointer to a member, since the table is written before any fixture exists; d.*c.of
        // picks the topic from the fixture of the current case.
        std::shared_ptr<ShapedGraphic> Outline::*of;
        std::size_t made;
        const char* expected;
    };
    // An aunt is a sibling of the parent: for B, whose parent is A, the new topic goes under R1
    // beside A. For A the parent R1 is at the top level, so the new topic lands there too. R1 has
    // no parent at all, so nothing is made. A spouse hangs from its topic like a child.
    const Case cases[] = {
        {"child", ZDOutlineEditing::Child, &Outline::a, 1, "root(R1(A(B C Topic)) R2)"},
        {"sibling", ZDOutlineEditing::Sibling, &Outline::b, 1, "root(R1(A(B C Topic)) R2)"},
        {"sibling of a top-level topic", ZDOutlineEditing::Sibling, &Outline::r2, 1, "root(R1(A(B C)) R2 Topic)"},
        {"parent", ZDOutlineEditing::Parent, &Outline::r2, 1, "root(R1(A(B C)) Topic(R2))"},
        {"spouse", ZDOutlineEditing::Spouse, &Outline::b, 1, "root(R1(A(B(Topic) C)) R2)"},
        {"aunt", ZDOutlineEditing::Aunt, &Outline::b, 1, "root(R1(A(B C) Topic) R2)"},
        {"aunt of a top-level topic", ZDOutlineEditing::Aunt, &Outline::r1, 0, "root(R1(A(B C)) R2)"},
        {"aunt without a grandparent topic", ZDOutlineEditing::Aunt, &Outline::a, 1, "root(R1(A(B C)) R2 Topic)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outline d;
        const fnd::Value before = snapshot(*d.portfolio);
        auto made = ZDOutlineEditing::createWithRelationship(c.relationship, {d.node(d.*c.of)}, *d.model, &d.um);
        ASSERT_EQ(made.size(), c.made);
        EXPECT_EQ(outlineOf(*d.model), c.expected);
        EXPECT_TRUE(noLooseLines(*d.model));
        if (c.made) {
            // The shape prototype's copy, at the new size, reading "Topic", on the canvas.
            const Graphic* g = made[0]->graphic().get();
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->model(), d.model);
            // The prototype measured 20 by 20, so this size can't have come from copying it.
            EXPECT_EQ(g->geometricBounds().size, ZDOutlineEditing::defaultNewGraphicSize);
            EXPECT_EQ(g->className(), std::string("ShapedGraphic"));
            EXPECT_EQ(textOf(g), "Topic");
            // One undo step gives the canvas back exactly.
            ASSERT_TRUE(d.um.canUndo());
            d.um.undo();
            // An empty string means that the two snapshots are equal; otherwise the text tells
            // where they first differ.
            EXPECT_EQ(firstDifference(before, snapshot(*d.portfolio)), "");
            EXPECT_FALSE(d.um.canUndo());
            d.um.redo();
            EXPECT_EQ(outlineOf(*d.model), c.expected);
        } else {
            // When nothing is made the document must stay untouched as well, not just its outline.
            EXPECT_EQ(firstDifference(before, snapshot(*d.portfolio)), "");
        }
    }
}

TEST(OutlineEditing, ANewParentGoesBelowTheTopLevelTopicBeforeIt) {
    // The new parent is top-level once made (no line leads into it), so it
    // goes below the top-level topic that comes before it, never onto one.
    struct Case {
        const char* name;
        std::shared_ptr<ShapedGraphic> Outline::*of;
        bool withoutR2;
        std::shared_ptr<ShapedGraphic> Outline::*below;
    };
    const Case cases[] = {
        {"parent of a child", &Outline::b, false, &Outline::r2},
        {"parent of a top-level topic", &Outline::r2, false, &Outline::r1},
        {"parent of a child on a canvas with one top-level topic", &Outline::b, true, &Outline::r1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outline d;
        if (c.withoutR2) {
            d.model->removeGraphics({d.r2.get()}, nullptr);
            ZDOutlineEditing::forgetOutline(*d.model);
        }
        auto made = ZDOutlineEditing::createWithRelationship(ZDOutlineEditing::Parent, {d.node(d.*c.of)}, *d.model, &d.um);
        ASSERT_EQ(made.size(), 1u);
        const draw::Rect above = (d.*c.below)->frame();
        EXPECT_EQ(made[0]->graphic()->frame().origin,
                  (draw::Point{above.origin.x, above.origin.y + above.size.height + d.model->spaceBetweenObjectsInColumn()}));
    }
}

TEST(OutlineEditing, ASpouseSharesItsTopicsRankAndHangsFromIt) {
    Outline d;
    auto made = ZDOutlineEditing::createWithRelationship(ZDOutlineEditing::Spouse, {d.node(d.b)}, *d.model, &d.um);
    ASSERT_EQ(made.size(), 1u);
    LayoutSettings s(*d.model);
    // Comes first so that the equality below can't be met by two negative ranks.
    EXPECT_GE(s.rankForGraphic(*d.b), 0);
    EXPECT_EQ(s.rankForGraphic(*made[0]->graphic()), s.rankForGraphic(*d.b));
    // Placed beside B: below it (a sibling alone places below), a gap away.
    const draw::Rect r = made[0]->graphic()->frame();
    // B starts at y 200 and is 30 high, so the new topic starts one column gap below 230, at B's
    // own x of 0.
    EXPECT_EQ(r.origin, (draw::Point{0, 200 + 30 + d.model->spaceBetweenObjectsInColumn()}));
}

TEST(OutlineEditing, ANewChildGoesBesideItsNeighbourInTheListAndOnTheCanvas) {
    Outline d;
    auto made = ZDOutlineEditing::createWithRelationship(ZDOutlineEditing::Child, {d.node(d.a)}, *d.model, &d.um);
    ASSERT_EQ(made.size(), 1u);
    const Graphic* g = made[0]->graphic().get();
    // The last child takes its neighbour C's place in the list, C moving behind it.
    EXPECT_EQ(d.model->layers()[0]->indexOfGraphic(d.c.get()), d.model->layers()[0]->indexOfGraphic(g) + 1);
    // Right of C (the sibling lies further below the parent than beside it).
    EXPECT_EQ(g->frame().origin, (draw::Point{160 + 60 + d.model->spaceBetweenObjectsInRow(), 200}));
    // The line from A takes the style of A's line to its first other child.
    ASSERT_EQ(linesOn(*g), 1u);
    auto* line = static_cast<LineGraphic*>(g->connectedLinelikeGraphics()[0]);
    EXPECT_EQ(line->tailGraphic(), d.a.get());
    // The styles are compared as property lists, which lets a failure name the first entry that
    // differs.
    StyleDictionary mine, theirs;
    line->addStylesToDictionary(mine);
    d.ab->addStylesToDictionary(theirs);
    EXPECT_EQ(firstDifference(styleDictionaryPropertyList(mine), styleDictionaryPropertyList(theirs)), "");
    // Two empty dictionaries would be equal too, so this shows that the comparison had something
    // to compare.
    EXPECT_FALSE(mine.empty());

    // A hierarchical top-to-bottom layout puts a first child below its parent.
    Outline h;
    // A second fixture is used because the first one already has a new topic; the setting is
    // written to the canvas, so the temporary object may go.
    LayoutSettings(*h.model).setLayoutType(1, nullptr);
    auto first = ZDOutlineEditing::createNewItemAsChildAtIndex(0, h.node(h.r2), *h.model, false, &h.um);
    ASSERT_TRUE(first && first->graphic());
    // R2 starts at (400, 0) and is 30 high, so its child keeps x 400 and starts one column gap
    // below 30.
    EXPECT_EQ(first->graphic()->frame().origin, (draw::Point{400, 30 + h.model->spaceBetweenObjectsInColumn()}));
    EXPECT_EQ(outlineOf(*h.model), "root(R1(A(B C)) R2(Topic))");
    // The last top-level topic (an index past the end) goes right of the one before it.
    auto top = ZDOutlineEditing::createNewItemAsChildAtIndex(9, nullptr, *h.model, false, &h.um);
    ASSERT_TRUE(top && top->graphic());
    // A null parent stands for the top level. The topic before the new one is R2, whose right edge
    // is at 460, and the new one takes its y of 0.
    EXPECT_EQ(top->graphic()->frame().origin, (draw::Point{400 + 60 + h.model->spaceBetweenObjectsInRow(), 0}));
    // A line would make it the child of another topic, so a top-level topic must come without one.
    EXPECT_EQ(linesOn(*top->graphic()), 0u);
}

TEST(OutlineEditing, WithoutAShapePrototypeANodeGetsNoGraphicAndNothingChanges) {
    Outline d;
    // A source that returns no shape is not the same as having no source: here a node is still
    // returned but has no graphic, while the next test clears the source and gets a default topic.
    ZDOutlineEditing::setToolPrototypeSource([] { return ZDOutlineEditing::ToolPrototypes{}; });
    const fnd::Value before = snapshot(*d.portfolio);
    auto made = ZDOutlineEditing::createWithRelationship(ZDOutlineEditing::Child, {d.node(d.a)}, *d.model, &d.um);
    ASSERT_EQ(made.size(), 1u);
    // Callers must be ready for a node whose graphic is null.
    EXPECT_EQ(made[0]->graphic(), nullptr);
    EXPECT_EQ(firstDifference(before, snapshot(*d.portfolio)), "");
}

TEST(OutlineEditing, WithoutToolsNewTopicsAreRectanglesReadingTopic) {
    Outline d;
    // With no source at all a new topic doesn't depend on any tool, yet it gets the same size and
    // text as one copied from a prototype.
    ZDOutlineEditing::setToolPrototypeSource(nullptr);
    auto made = ZDOutlineEditing::createWithRelationship(ZDOutlineEditing::Child, {d.node(d.r2)}, *d.model, &d.um);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_TRUE(made[0]->graphic());
    EXPECT_EQ(made[0]->graphic()->geometricBounds().size, ZDOutlineEditing::defaultNewGraphicSize);
    EXPECT_EQ(textOf(made[0]->graphic().get()), "Topic");
    EXPECT_EQ(outlineOf(*d.model), "root(R1(A(B C)) R2(Topic))");
}

TEST(OutlineEditing, ANewTopicsTextComesFromTheDefaultStringTable) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("zd-topic-strings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "resources");
    {
        std::ofstream table(dir / "resources" / "Localizable.strings");
        table << "\"Topic\" = \"Thema\";\n";
    }
    fnd::Bundle::setMainBundlePath(dir.string());
    fnd::flushStringTables();
    Outline d;
    ZDOutlineEditing::setToolPrototypeSource(nullptr);
    auto made = ZDOutlineEditing::createWithRelationship(ZDOutlineEditing::Child, {d.node(d.r2)}, *d.model, &d.um);
    fnd::flushStringTables();
    fnd::Bundle::setMainBundlePath("");
    std::filesystem::remove_all(dir);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_TRUE(made[0]->graphic());
    EXPECT_EQ(textOf(made[0]->graphic().get()), "Thema");
}

TEST(OutlineEditing, PlacingANewChildReportsOneStructuralChangeWithItsGraphic) {
    Outline d;
    std::vector<fnd::Value> notices;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        StructuralChangeNotification, d.model, [&](const fnd::Notification& n) { notices.push_back(n.userInfo); });
    auto made = ZDOutlineEditing::createWithRelationship(ZDOutlineEditing::Child, {d.node(d.a)}, *d.model, &d.um);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_TRUE(made[0]->graphic());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0][StructuralChangeGraphicKey].integerValue(),
              static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(made[0]->graphic().get())));
    EXPECT_FALSE(ZDIgnoresStructuralChanges(*d.model));

    // Held back while ignored (an edit around it reports), and the flag stays as it was.
    notices.clear();
    ZDSetIgnoresStructuralChanges(*d.model, true);
    ZDOutlineEditing::createWithRelationship(ZDOutlineEditing::Child, {d.node(d.b)}, *d.model, &d.um);
    d.model->addLayerAtCombinedIndex(0, &d.um);
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(ZDIgnoresStructuralChanges(*d.model));
    ZDSetIgnoresStructuralChanges(*d.model, false);
    d.model->addLayerAtCombinedIndex(0, &d.um);
    EXPECT_EQ(notices.size(), 1u);
}

TEST(OutlineEditing, InsertingGraphicsIntoAContainerKeepsThemTogetherInOrder) {
    Outline d;
    auto group = std::make_shared<Group>();
    auto x = shape("Rectangle", {500, 500, 10, 10}, "X");
    auto y = shape("Rectangle", {520, 500, 10, 10}, "Y");
    auto a = shape("Rectangle", {540, 500, 10, 10}, "A");
    group->setGraphics({x, a, y}, nullptr);
    d.model->layers()[0]->addGraphic(group, nullptr);
    // Reads the group anew at each call, giving its current order as one string such as "XAY".
    auto names = [&] {
        std::string s;
        for (const auto& g : group->graphics()) s += textOf(g.get());
        return s;
    };
    // [X, A, Y] with [A, B] at 2: A leaves position 1, so they go at 1: [X, A, B, Y].
    ZDOutlineEditing::insertGraphics({a, d.b}, *group, 2, &d.um);
    EXPECT_EQ(names(), "XABY");
    // B came from the layer, not from the group: it must be in the group now and gone from the
    // layer, where a graphic not found has index -1.
    EXPECT_EQ(d.b->group(), group.get());
    EXPECT_EQ(d.model->layers()[0]->indexOfGraphic(d.b.get()), -1);
    // Already at the index: stays, and the next follows it.
    ZDOutlineEditing::insertGraphics({x, y}, *group, 0, &d.um);
    // X is already at 0 and stays, then Y goes to 1 from the end, pushing A and B back: [X, A, B,
    // Y] becomes [X, Y, A, B].
    EXPECT_EQ(names(), "XYAB");
    // Each insertion is its own undo step. The first undo gives back "XABY", the second "XAY" with
    // B on its layer again.
    d.um.undo();
    d.um.undo();
    EXPECT_EQ(names(), "XAY");
    EXPECT_EQ(d.b->layer(), d.model->layers()[0].get());
}

namespace {

fnd::Value styleOf(const Graphic& line) {
    StyleDictionary s;
    line.addStylesToDictionary(s);
    return styleDictionaryPropertyList(s);
}

std::shared_ptr<const StrokeStyleElement> strokeOf(double width, draw::Color colour) {
    return StrokeStyleElement::defaultStroke()->styleWithLineWidth(width)->styleWithColor(colour);
}

// The one line joining tail to head on the canvas.
LineGraphic* lineBetween(const Graphic& tail, const Graphic& head) {
    for (Graphic* l : head.connectedLinelikeGraphics())
        if (l->isLineGraphic() && l->model() && static_cast<LineGraphic*>(l)->tailGraphic() == &tail)
            return static_cast<LineGraphic*>(l);
    return nullptr;
}

std::shared_ptr<ZDOutlineNode> childOf(const std::shared_ptr<ZDOutlineNode>& parent, std::shared_ptr<Graphic> graphic) {
    auto node = std::make_shared<ZDOutlineNode>(std::move(graphic));
    std::vector<std::shared_ptr<ZDOutlineNode>> kids = parent->children();
    kids.push_back(node);
    parent->setChildren(kids);
    return node;
}

}  // namespace

// A new child's line: in the style of the parent's line to its first other
// child; a first child's in the line tool's style; without a line tool, a
// default line.
TEST(OutlineEditing, ANewChildsLineTakesItsSiblingsStyleElseTheLineToolsElseTheDefault) {
    auto tool = LineGraphic::lineWithPoints({{0, 0}, {10, 10}});
    tool->setStrokeStyle(strokeOf(3, draw::Color::calibratedRGB(0, 0, 1)), nullptr);
    auto installTool = [&] {
        ZDOutlineEditing::setToolPrototypeSource([tool] {
            ZDOutlineEditing::ToolPrototypes p;
            p.shape = shape("Circle", {5, 7, 20, 20}, "tool");
            p.line = tool;
            return p;
        });
    };
    const fnd::Value toolStyle = styleOf(*tool);
    const fnd::Value defaultStyle = styleOf(*LineGraphic::lineWithPoints({{0, 0}, {10, 10}}));
    ASSERT_NE(firstDifference(toolStyle, defaultStyle), "");
    auto newLineOf = [](const std::shared_ptr<ZDOutlineNode>& made) -> LineGraphic* {
        if (!made || !made->graphic()) return nullptr;
        const auto lines = made->graphic()->connectedLinelikeGraphics();
        return lines.size() == 1 && lines[0]->isLineGraphic() ? static_cast<LineGraphic*>(lines[0]) : nullptr;
    };

    Outline d;
    installTool();
    // A's line to its first child gets a style of its own.
    ZDOutlineNode* a = d.node(d.a);
    ASSERT_EQ(a->children().size(), 2u);
    LineGraphic* firstLine = lineBetween(*d.a, *a->children()[0]->graphic());
    ASSERT_NE(firstLine, nullptr);
    firstLine->setStrokeStyle(strokeOf(6, draw::Color::calibratedRGB(1, 0, 0)), nullptr);
    const fnd::Value siblingStyle = styleOf(*firstLine);
    auto made = ZDOutlineEditing::createWithRelationship(ZDOutlineEditing::Child, {d.node(d.a)}, *d.model, &d.um);
    ASSERT_EQ(made.size(), 1u);
    LineGraphic* line = newLineOf(made[0]);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->tailGraphic(), d.a.get());
    EXPECT_EQ(firstDifference(styleOf(*line), siblingStyle), "");
    EXPECT_DOUBLE_EQ(line->lineStyle()->lineWidth(), 6);

    // R2 has no child: its first one is joined in the line tool's style.
    auto first = ZDOutlineEditing::createNewItemAsChildAtIndex(0, d.node(d.r2), *d.model, false, &d.um);
    line = newLineOf(first);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->tailGraphic(), d.r2.get());
    EXPECT_EQ(firstDifference(styleOf(*line), toolStyle), "");

    // No line tool: a default line.
    Outline e;
    auto plain = ZDOutlineEditing::createNewItemAsChildAtIndex(0, e.node(e.r2), *e.model, false, &e.um);
    line = newLineOf(plain);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(firstDifference(styleOf(*line), defaultStyle), "");
}

// Parent and child in one group: the new line goes into that group right
// before the child's graphic. In different groups it stays where the canvas put it.
TEST(OutlineEditing, ALineBetweenTopicsOfOneGroupGoesIntoItBeforeTheChild) {
    Outline d;
    ZDLayer* layer = d.model->layers()[0].get();
    auto p = shape("Rectangle", {600, 0, 40, 20}, "P");
    auto x = shape("Rectangle", {600, 100, 40, 20}, "X");
    auto c = shape("Rectangle", {700, 100, 40, 20}, "C");
    auto group = std::make_shared<Group>();
    group->setGraphics({p, x, c}, nullptr);
    layer->addGraphic(group, nullptr);
    auto q = shape("Rectangle", {800, 100, 40, 20}, "Q");
    auto other = std::make_shared<Group>();
    other->setGraphics({q}, nullptr);
    layer->addGraphic(other, nullptr);
    d.um.removeAllActions();
    const fnd::Value before = snapshot(*d.portfolio);

    auto root = std::make_shared<ZDOutlineNode>();
    auto pn = childOf(root, p);
    auto cn = childOf(pn, c);
    d.um.beginUndoGrouping();
    auto line = ZDOutlineEditing::lineFromParent(*pn, *cn, &d.um);
    d.um.endUndoGrouping();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->tailGraphic(), p.get());
    EXPECT_EQ(line->headGraphic(), c.get());
    ASSERT_EQ(line->group(), group.get());
    ASSERT_EQ(group->graphics().size(), 4u);
    EXPECT_EQ(group->graphics()[2].get(), line.get());
    EXPECT_EQ(group->graphics()[3].get(), c.get());
    EXPECT_EQ(layer->indexOfGraphic(line.get()), -1);
    d.um.undo();
    EXPECT_EQ(firstDifference(before, snapshot(*d.portfolio)), "");

    // Q lies in another group: the line stays on the layer.
    auto qn = childOf(pn, q);
    auto across = ZDOutlineEditing::lineFromParent(*pn, *qn, &d.um);
    ASSERT_NE(across, nullptr);
    EXPECT_EQ(across->group(), nullptr);
    EXPECT_GE(layer->indexOfGraphic(across.get()), 0);
    EXPECT_EQ(group->graphics().size(), 3u);
    EXPECT_EQ(other->graphics().size(), 1u);
}

// Relinking: a line without an attached tail is left alone (the topic gets
// a new line); a kept line moves into the group that holds both the topic and
// its new parent, and out of a group onto the layer when the topic is in none.
TEST(OutlineEditing, RelinkingLeavesATaillessLineAloneAndTakesLinesIntoAndOutOfGroups) {
    {
        Outline d;
        ZDLayer* layer = d.model->layers()[0].get();
        auto z = d.add(layer, {600, 300}, "Z");
        auto loose = LineGraphic::lineWithPoints({{500, 250}, z->center()});
        layer->addGraphic(loose, nullptr);
        loose->setHead(z.get(), nullptr);
        ASSERT_EQ(loose->tailGraphic(), nullptr);
        auto root = std::make_shared<ZDOutlineNode>();
        auto an = childOf(root, d.a), r2n = childOf(root, d.r2);
        auto zn = childOf(an, z);
        ZDOutlineEditing::relinkNodes({zn.get()}, an.get(), d.model, r2n.get(), *d.model, &d.um);
        EXPECT_EQ(loose->model(), d.model);
        EXPECT_EQ(loose->tailGraphic(), nullptr);
        EXPECT_EQ(loose->headGraphic(), z.get());
        ASSERT_NE(lineBetween(*d.r2, *z), nullptr);
        EXPECT_NE(lineBetween(*d.r2, *z), loose.get());
        EXPECT_EQ(linesOn(*z), 2u);
    }
    {
        // Into: N and its new parent NP share group G; the line from A (on the layer) joins them.
        Outline d;
        ZDLayer* layer = d.model->layers()[0].get();
        auto n = shape("Rectangle", {600, 100, 40, 20}, "N");
        auto np = shape("Rectangle", {600, 0, 40, 20}, "NP");
        auto g = std::make_shared<Group>();
        g->setGraphics({np, n}, nullptr);
        layer->addGraphic(g, nullptr);
        auto an2n = d.join(layer, d.a, n);
        d.um.removeAllActions();
        const fnd::Value before = snapshot(*d.portfolio);
        const int magnet = an2n->tail()->targetInfo();
        auto root = std::make_shared<ZDOutlineNode>();
        auto an = childOf(root, d.a), npn = childOf(root, np);
        auto nn = childOf(an, n);
        d.um.beginUndoGrouping();
        ZDOutlineEditing::relinkNodes({nn.get()}, an.get(), d.model, npn.get(), *d.model, &d.um);
        d.um.endUndoGrouping();
        EXPECT_EQ(an2n->tailGraphic(), np.get());
        EXPECT_EQ(an2n->tail()->targetInfo(), magnet);
        EXPECT_EQ(an2n->headGraphic(), n.get());
        ASSERT_EQ(an2n->group(), g.get());
        EXPECT_EQ(g->graphics().front().get(), an2n.get());
        EXPECT_EQ(layer->indexOfGraphic(an2n.get()), -1);
        d.um.undo();
        EXPECT_EQ(firstDifference(before, snapshot(*d.portfolio)), "");
    }
    {
        // Out of: the line from P lies in P's group; N is on the layer.
        Outline d;
        ZDLayer* layer = d.model->layers()[0].get();
        auto p = shape("Rectangle", {600, 0, 40, 20}, "P");
        auto g = std::make_shared<Group>();
        g->setGraphics({p}, nullptr);
        layer->addGraphic(g, nullptr);
        auto n = d.add(layer, {600, 200}, "N");
        auto line = LineGraphic::lineWithPoints({p->center(), n->center()});
        g->setGraphics({line, p}, nullptr);
        line->setTail(p.get(), nullptr);
        line->setHead(n.get(), nullptr);
        ASSERT_EQ(line->group(), g.get());
        d.um.removeAllActions();
        const fnd::Value before = snapshot(*d.portfolio);
        auto root = std::make_shared<ZDOutlineNode>();
        auto pn = childOf(root, p), r2n = childOf(root, d.r2);
        auto nn = childOf(pn, n);
        d.um.beginUndoGrouping();
        ZDOutlineEditing::relinkNodes({nn.get()}, pn.get(), d.model, r2n.get(), *d.model, &d.um);
        d.um.endUndoGrouping();
        EXPECT_EQ(line->tailGraphic(), d.r2.get());
        EXPECT_EQ(line->group(), nullptr);
        EXPECT_GE(layer->indexOfGraphic(line.get()), 0);
        ASSERT_EQ(g->graphics().size(), 1u);
        EXPECT_EQ(g->graphics()[0].get(), p.get());
        EXPECT_TRUE(noLooseLines(*d.model));
        d.um.undo();
        EXPECT_EQ(firstDifference(before, snapshot(*d.portfolio)), "");
    }
}

// Moving a group topic away from its parent deletes the parent's lines to
// the group's members too; Undo brings them back.
TEST(OutlineEditing, UnlinkingAMovedGroupDeletesTheParentsLinesToItsMembersAndUndoRestoresThem) {
    Outline d;
    ZDLayer* layer = d.model->layers()[0].get();
    auto m1 = shape("Rectangle", {600, 200, 40, 20}, "M1");
    auto m2 = shape("Rectangle", {660, 200, 40, 20}, "M2");
    auto g = std::make_shared<Group>();
    g->setGraphics({m1, m2}, nullptr);
    layer->addGraphic(g, nullptr);
    auto l1 = LineGraphic::lineWithPoints({d.a->center(), m1->center()});
    auto l2 = LineGraphic::lineWithPoints({d.a->center(), m2->center()});
    for (const auto& [l, m] : {std::pair{l1, m1}, std::pair{l2, m2}}) {
        layer->addGraphic(l, nullptr);
        l->setTail(d.a.get(), nullptr);
        l->setHead(m.get(), nullptr);
    }
    d.um.removeAllActions();
    const fnd::Value before = snapshot(*d.portfolio);
    auto root = std::make_shared<ZDOutlineNode>();
    auto an = childOf(root, d.a);
    auto gn = childOf(an, g);
    d.um.beginUndoGrouping();
    ZDOutlineEditing::unlinkNodes({gn.get()}, *an, &d.um);
    d.um.endUndoGrouping();
    EXPECT_EQ(l1->model(), nullptr);
    EXPECT_EQ(l2->model(), nullptr);
    EXPECT_EQ(linesOn(*m1), 0u);
    EXPECT_EQ(linesOn(*m2), 0u);
    // A's lines to its own children stay.
    EXPECT_NE(lineBetween(*d.a, *d.b), nullptr);
    EXPECT_NE(lineBetween(*d.a, *d.c), nullptr);
    EXPECT_TRUE(noLooseLines(*d.model));
    d.um.undo();
    EXPECT_EQ(firstDifference(before, snapshot(*d.portfolio)), "");
    EXPECT_EQ(lineBetween(*d.a, *m1), l1.get());
    EXPECT_EQ(lineBetween(*d.a, *m2), l2.get());
}

TEST(OutlineEditing, MovingUnderAnotherParentKeepsTheOldLineWithItsStyle) {
    Outline d;
    const fnd::Value before = snapshot(*d.portfolio);
    const long abID = d.ab->getUID();
    // The arguments are the moved nodes, the old parent and the new parent, each parent paired
    // with its canvas. No undo manager is passed, yet the undo below takes the move back, so the
    // step goes to the portfolio's own.
    ZDOutlineEditing::moveWithChildren({d.node(d.b)}, ZDOutlineEditing::Item{d.node(d.a), d.model},
                                       ZDOutlineEditing::Item{d.node(d.r2), d.model}, -1);
    EXPECT_EQ(outlineOf(*d.model), "root(R1(A(C)) R2(B))");
    // The same line, its tail moved to R2.
    EXPECT_EQ(d.ab->model(), d.model);
    // The same identifier shows that the line was attached anew instead of being deleted and
    // replaced, which is how its style survives the move.
    EXPECT_EQ(d.ab->getUID(), abID);
    EXPECT_EQ(d.ab->tailGraphic(), d.r2.get());
    EXPECT_EQ(d.ab->headGraphic(), d.b.get());
    EXPECT_TRUE(noLooseLines(*d.model));
    d.um.undo();
    EXPECT_EQ(firstDifference(before, snapshot(*d.portfolio)), "");
    EXPECT_EQ(outlineOf(*d.model), "root(R1(A(B C)) R2)");
}

TEST(OutlineEditing, MovingToTheTopLevelDeletesTheOldParentsLine) {
    Outline d;
    const fnd::Value before = snapshot(*d.portfolio);
    // An item with a null node but a canvas names that canvas's top level.
    ZDOutlineEditing::moveWithChildren({d.node(d.a)}, ZDOutlineEditing::Item{d.node(d.r1), d.model},
                                       ZDOutlineEditing::Item{nullptr, d.model}, -1);
    EXPECT_EQ(outlineOf(*d.model), "root(A(B C) R1 R2)");
    // The line from R1 must go, or A would still be read as a child of R1. The lines from A to B
    // and C stay, as the outline above shows.
    EXPECT_EQ(linesOn(*d.r1), 0u);
    EXPECT_TRUE(noLooseLines(*d.model));
    // The graphic goes where the last top-level topic's graphic was.
    d.um.undo();
    EXPECT_EQ(firstDifference(before, snapshot(*d.portfolio)), "");
}

TEST(OutlineEditing, MovingIntoASubgraphPlacesTheWholeSubtreeWithoutALine) {
    Outline d;
    auto sub = std::make_shared<Subgraph>();
    auto s1 = shape("Rectangle", {600, 0, 40, 20}, "S1");
    sub->setGraphics({s1}, nullptr);
    d.model->layers()[0]->addGraphic(sub, nullptr);
    // Drops whatever the setup recorded, so the one undo at the end takes back the move and not
    // the making of the subgraph.
    d.um.removeAllActions();
    const fnd::Value before = snapshot(*d.portfolio);
    ZDOutlineNode* subNode = ZDOutlineEditing::outlineForModel(*d.model).rootNode()->descendantNodeForGraphic(sub.get());
    ASSERT_NE(subNode, nullptr);
    ZDOutlineEditing::moveWithChildren({d.node(d.a)}, ZDOutlineEditing::Item{d.node(d.r1), d.model},
                                       ZDOutlineEditing::Item{subNode, d.model}, -1);
    // Just A was passed, but B and C have to follow it into the subgraph; a child left outside
    // would be split from its parent.
    for (const auto& g : {d.a, d.b, d.c}) EXPECT_EQ(g->group(), sub.get()) << textOf(g.get());
    EXPECT_EQ(linesOn(*d.r1), 0u);
    // Being inside the subgraph already makes A its child, so no line is drawn from the subgraph,
    // and the one from R1 is gone.
    EXPECT_EQ(linesOn(*sub), 0u);
    d.um.undo();
    EXPECT_EQ(firstDifference(before, snapshot(*d.portfolio)), "");
}

TEST(OutlineEditing, MovingToAnotherCanvasTakesTheSubtreeAndItsLines) {
    Outline d;
    // Must come before the snapshot: it adds a canvas and clears the undo manager, and the
    // comparison after the undo would fail otherwise.
    ZDModel& second = d.second();
    const fnd::Value before = snapshot(*d.portfolio);
    ZDOutlineNode* x = ZDOutlineEditing::outlineForModel(second).rootNode()->descendantNodeForGraphic(d.x.get());
    // The move takes both outlines afresh: the node is read afterwards, so it is held.
    std::shared_ptr<ZDOutlineNode> a = d.node(d.a)->shared_from_this();
    ZDOutlineEditing::moveWithChildren({a.get()}, ZDOutlineEditing::Item{d.node(d.r1), d.model},
                                       ZDOutlineEditing::Item{x, &second}, -1);
    // A arrives under X with B and C still below it, so the lines inside the subtree came along
    // and a new one joins X to A.
    EXPECT_EQ(outlineOf(second), "root(X(A(B C)))");
    EXPECT_EQ(outlineOf(*d.model), "root(R1 R2)");
    EXPECT_TRUE(noLooseLines(*d.model));
    EXPECT_TRUE(noLooseLines(second));
    EXPECT_EQ(d.a->model(), nullptr);  // the originals are gone
    // The caller's node was given the copy's graphic, so code holding the node can go on using it
    // after the move.
    ASSERT_TRUE(a->graphic());
    EXPECT_EQ(a->graphic()->model(), &second);  // the node has the copy
    d.um.undo();
    EXPECT_EQ(firstDifference(before, snapshot(*d.portfolio)), "");
}

TEST(OutlineEditing, IndentAndOutdentMoveEachOfSeveralTopics) {
    // Each move builds the outline afresh: the later topics given are nodes
    // of the outline as it was before the first one moved.
    Outline d;
    const fnd::Value before = snapshot(*d.portfolio);
    // Indenting puts a topic under the sibling before it: C goes under B, and R2 under R1, where
    // it stands beside A.
    EXPECT_TRUE(ZDOutlineEditing::indentNodes({d.node(d.c), d.node(d.r2)}, *d.model));
    EXPECT_EQ(outlineOf(*d.model), "root(R1(A(B(C)) R2))");
    EXPECT_TRUE(noLooseLines(*d.model));
    // Two topics moved, but one undo must bring both back.
    d.um.undo();
    EXPECT_EQ(firstDifference(before, snapshot(*d.portfolio)), "");

    // Outdenting makes a topic a sibling of its parent: B and C leave A and become children of R1
    // next to it.
    EXPECT_TRUE(ZDOutlineEditing::outdentNodes({d.node(d.b), d.node(d.c)}, *d.model));
    EXPECT_EQ(outlineOf(*d.model), "root(R1(A B C) R2)");
    EXPECT_TRUE(noLooseLines(*d.model));
    d.um.undo();
    EXPECT_EQ(firstDifference(before, snapshot(*d.portfolio)), "");
}

TEST(OutlineEditing, IndentAndOutdentMoveATopicUnderItsSiblingAndBack) {
    Outline d;
    const fnd::Value before = snapshot(*d.portfolio);
    // C goes under B, the sibling before it, and outdenting then brings it out of B to be a child
    // of A again.
    EXPECT_TRUE(ZDOutlineEditing::indentNodes({d.node(d.c)}, *d.model));
    EXPECT_EQ(outlineOf(*d.model), "root(R1(A(B(C))) R2)");
    EXPECT_TRUE(ZDOutlineEditing::outdentNodes({d.node(d.c)}, *d.model));
    EXPECT_EQ(outlineOf(*d.model), "root(R1(A(B C)) R2)");
    // The first child cannot be indented; a top-level topic cannot be outdented.
    EXPECT_FALSE(ZDOutlineEditing::indentNodes({d.node(d.b)}, *d.model));
    EXPECT_FALSE(ZDOutlineEditing::outdentNodes({d.node(d.r1)}, *d.model));
    // Two undos suffice because the two refused calls changed nothing; they answer with two edits
    // made and none for the refusals.
    d.um.undo();
    d.um.undo();
    EXPECT_EQ(firstDifference(before, snapshot(*d.portfolio)), "");
}


TEST(OutlineStyles, TemplateNamesComeFromTheirFoldersBelowTemplates) {
    struct Case {
        // No URL gives no name, while a URL without a usable part gives an empty name; the
        // optional keeps the two apart.
        std::optional<std::string> url;
        std::optional<std::string> name;
    };
    // The name starts after the first Templates folder, so a second one further down stays in it.
    // Percent escapes are decoded in a file URL but kept in a plain path. The folder Basic.old
    // loses its ending just as the file does. A path below Resources is named from there, and one
    // with neither folder gets an empty name.
    const Case cases[] = {
        {"file:///home/u/Templates/Basic/Hierarchy.dvtemplate", "Basic/Hierarchy"},
        {"/home/u/Templates/Basic.old/Org%20Chart.dvtemplate", "Basic/Org%20Chart"},
        {"file:///home/u/Templates/Basic/Org%20Chart.dvtemplate", "Basic/Org Chart"},
        {"file:///a/Templates/x/Templates/Tree.dvtemplate", "x/Templates/Tree"},
        {"file:///usr/share/zd/Resources/Styles/Tree.dvtemplate", "Styles/Tree"},  // no table entry: as it is
        {"file:///home/u/Styles/Tree.dvtemplate", ""},
        {"file:///home/u/Templates", ""},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.value_or("none"));
        EXPECT_EQ(LayoutManager::categoryAndNameForURL(c.url), c.name);
    }
}

TEST(OutlineStyles, TheTextOfANewTopicGoesIntoItsFirstTextWithContents) {
    auto line = LineGraphic::lineWithPoints({{0, 0}, {10, 0}});
    // A line has no text area of its own, so callers must allow for null.
    EXPECT_EQ(LayoutManager::firstTextAreaWithContents(*line), nullptr);
    auto empty = shape("Rectangle", {0, 0, 10, 10});
    ASSERT_NE(LayoutManager::firstTextAreaWithContents(*empty), nullptr);
    // When no text has contents the first text area is still returned, which gives a new topic's
    // text somewhere to go.
    EXPECT_EQ(LayoutManager::firstTextAreaWithContents(*empty), empty->textArea());
    auto group = std::make_shared<Group>();
    auto first = shape("Rectangle", {0, 0, 10, 10});
    auto second = shape("Rectangle", {20, 0, 10, 10}, "text");
    group->setGraphics({first, second}, nullptr);
    std::vector<TextArea*> texts;
    group->addEditableText(texts);
    // The empty text is listed as well, so picking the second one below is a choice by contents
    // and not a matter of what was found.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(LayoutManager::firstTextAreaWithContents(*group), second->textArea());
}

TEST(OutlineStyles, DuplicatedSubtreesComeWithTheirLinesAsNewTopLevelTopics) {
    Outline d;
    ZDModel& second = d.second();
    const fnd::Value before = snapshot(*d.portfolio);
    // B is given along with its ancestor A; duplicating it separately would put a second copy of B
    // on the canvas.
    auto roots = ZDOutlineTree::rootNodesAfterDuplicating({d.node(d.a), d.node(d.b)}, second, &d.um);
    ASSERT_EQ(roots.size(), 1u);  // B is inside A's subtree
    EXPECT_EQ(describe(*roots[0]), "A(B C)");
    EXPECT_EQ(roots[0]->graphic()->model(), &second);
    // The roots hold copies, so the node's graphic must not be the original A.
    EXPECT_NE(roots[0]->graphic(), d.a);
    EXPECT_EQ(outlineOf(second), "root(A(B C) X)");
    EXPECT_EQ(outlineOf(*d.model), "root(R1(A(B C)) R2)");  // the originals stay
    EXPECT_TRUE(noLooseLines(second));
    d.um.undo();
    EXPECT_EQ(firstDifference(before, snapshot(*d.portfolio)), "");

    auto style = LayoutManager::styleRootForPortfolio(d.portfolio.get());
    ASSERT_TRUE(style);
    // The portfolio has two canvases by now; the outline returned is that of the first, without X.
    EXPECT_EQ(describe(*style), "root(R1(A(B C)) R2)");
    EXPECT_EQ(LayoutManager::styleRootForPortfolio(nullptr), nullptr);
}

}  // namespace

// A new child goes beside its sibling (the first child beside its parent),
// the canvas's spacing from it and clear of it and of its parent, whichever
// way the canvas lays topics out and whatever their sizes.
TEST(OutlineEditing, AddChildPlacesTheNewTopicBesideItsSiblingAtTheCanvasSpacing) {
    const struct {
        const char* name;
        int layoutType, orientation;
        draw::Rect k1, k2;  // the parent; its child (empty: none yet)
    } cases[] = {
        {"free layout, sibling right of its parent", 0, 0, {100, 100, 100, 50}, {300, 100, 100, 50}},
        {"free layout, small sibling below its parent", 0, 0, {100, 100, 100, 50}, {100, 250, 40, 30}},
        {"top to bottom", 1, 0, {100, 100, 100, 50}, {100, 250, 40, 30}},
        {"left to right", 1, 1, {100, 100, 100, 50}, {300, 100, 40, 30}},
        {"bottom to top", 1, 2, {100, 100, 100, 50}, {100, 250, 40, 30}},
        {"right to left", 1, 3, {100, 100, 100, 50}, {300, 100, 40, 30}},
        {"first child of a small parent, bottom to top", 1, 2, {300, 300, 40, 30}, {}},
        {"first child of a small parent, right to left", 1, 3, {300, 300, 40, 30}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto portfolio = std::make_unique<ZDPortfolio>();
        fnd::UndoManager um;
        portfolio->setUndoManager(&um);
        ZDModel* model = portfolio->addModelAtIndex(0, nullptr).get();
        model->setSpaceBetweenObjectsInRow(24, nullptr);
        model->setSpaceBetweenObjectsInColumn(12, nullptr);
        LayoutSettings(*model).setLayoutType(c.layoutType, nullptr);
        LayoutSettings(*model).setHierarchicalOrientation(c.orientation, nullptr);
        ZDLayer* layer = model->layers()[0].get();
        auto k1 = shape("Rectangle", c.k1, "K1");
        std::shared_ptr<ShapedGraphic> k2;
        if (!c.k2.isEmpty()) {
            k2 = shape("Rectangle", c.k2, "K2");
            layer->addGraphic(k2, nullptr);
        }
        layer->addGraphic(k1, nullptr);
        if (k2) {
            auto line = LineGraphic::lineWithPoints({k1->center(), k2->center()});
            layer->addGraphic(line, nullptr);
            line->setTail(k1.get(), nullptr);
            line->setHead(k2.get(), nullptr);
        }
        ZDOutlineNode* parent = ZDOutlineEditing::outlineForModel(*model).rootNode()->descendantNodeForGraphic(k1.get());
        ASSERT_TRUE(parent);
        auto made = ZDOutlineEditing::createWithRelationship(ZDOutlineEditing::Child, {parent}, *model, &um);
        ASSERT_EQ(made.size(), 1u);
        const draw::Rect leaf = made[0]->graphic()->frame(), sib = k2 ? k2->frame() : k1->frame();
        if (k2) { EXPECT_FALSE(draw::intersectsRect(leaf, k2->frame())) << "on top of its sibling"; }
        EXPECT_FALSE(draw::intersectsRect(leaf, k1->frame())) << "on top of its parent";
        // Beside the sibling (or parent): one gap from one of its edges, lined up with it.
        const bool besideX = (leaf.minX() == sib.maxX() + 24 || leaf.maxX() == sib.minX() - 24) && leaf.minY() == sib.minY();
        const bool besideY = (leaf.minY() == sib.maxY() + 12 || leaf.maxY() == sib.minY() - 12) && leaf.minX() == sib.minX();
        EXPECT_TRUE(besideX || besideY) << leaf.origin.x << "," << leaf.origin.y;
    }
}


// A topic made before the first of its siblings (New Topic Before Selection
// on a first child) lies before that sibling on the canvas, one gap from its
// leading edge and lined up with it, so the outline read again from the
// canvas lists it first, whichever way the canvas lays topics out.
TEST(OutlineEditing, ATopicMadeBeforeTheFirstChildComesFirstOnTheCanvas) {
    const struct {
        const char* name;
        int layoutType, orientation;
        draw::Rect k1, k2, k3;  // the parent; its children in their order
        bool topLevel;          // made before the first top-level topic instead
    } cases[] = {
        {"free layout, children in a row below their parent", 0, 1, {300, 100, 100, 50}, {300, 250, 100, 50},
         {500, 250, 100, 50}, false},
        {"free layout, children stacked right of their parent", 0, 1, {100, 100, 100, 50}, {300, 100, 100, 50},
         {300, 200, 100, 50}, false},
        {"left to right", 1, 0, {100, 200, 100, 50}, {300, 200, 40, 30}, {300, 300, 40, 30}, false},
        {"top to bottom", 1, 1, {300, 100, 100, 50}, {300, 250, 40, 30}, {450, 250, 40, 30}, false},
        {"right to left", 1, 2, {400, 200, 100, 50}, {200, 200, 40, 30}, {200, 300, 40, 30}, false},
        {"bottom to top", 1, 3, {300, 400, 100, 50}, {300, 250, 40, 30}, {450, 250, 40, 30}, false},
        {"before the first top-level topic", 0, 1, {300, 100, 100, 50}, {300, 250, 100, 50}, {500, 250, 100, 50},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto portfolio = std::make_unique<ZDPortfolio>();
        fnd::UndoManager um;
        portfolio->setUndoManager(&um);
        ZDModel* model = portfolio->addModelAtIndex(0, nullptr).get();
        model->setSpaceBetweenObjectsInRow(24, nullptr);
        model->setSpaceBetweenObjectsInColumn(12, nullptr);
        LayoutSettings(*model).setLayoutType(c.layoutType, nullptr);
        LayoutSettings(*model).setHierarchicalOrientation(c.orientation, nullptr);
        ZDLayer* layer = model->layers()[0].get();
        auto k1 = shape("Rectangle", c.k1, "K1");
        auto k2 = shape("Rectangle", c.k2, "K2");
        auto k3 = shape("Rectangle", c.k3, "K3");
        for (const auto& g : {k3, k2, k1}) layer->addGraphic(g, nullptr);
        for (const auto& head : {k2, k3}) {
            auto line = LineGraphic::lineWithPoints({k1->center(), head->center()});
            layer->addGraphic(line, nullptr);
            line->setTail(k1.get(), nullptr);
            line->setHead(head.get(), nullptr);
        }
        ZDOutlineNode* parent =
            c.topLevel ? nullptr
                       : ZDOutlineEditing::outlineForModel(*model).rootNode()->descendantNodeForGraphic(k1.get());
        ASSERT_TRUE(c.topLevel || parent);
        auto made = ZDOutlineEditing::createNewItemAsChildAtIndex(0, parent, *model, false, &um);
        ASSERT_TRUE(made && made->graphic());
        // The outline as the canvas shows it now, children in their order.
        auto root = std::make_shared<ZDOutlineNode>();
        root->setChildren(LayoutManager::outlineForGraphics(model->graphics(), *model, true));
        const ZDOutlineNode* under = c.topLevel ? root.get() : root->descendantNodeForGraphic(k1.get());
        ASSERT_TRUE(under);
        std::string order;
        for (const auto& child : under->children()) order += (order.empty() ? "" : " ") + textOf(child->graphic().get());
        EXPECT_EQ(order, c.topLevel ? "Topic K1" : "Topic K2 K3");
        // Before its neighbour, one gap from its leading edge and lined up with it.
        const draw::Rect leaf = made->graphic()->frame(), next = (c.topLevel ? k1 : k2)->frame();
        for (const auto& g : {k1, k2, k3}) EXPECT_FALSE(draw::intersectsRect(leaf, g->frame())) << g->graphicName();
        const bool leftOf = leaf.maxX() == next.minX() - 24 && leaf.minY() == next.minY();
        const bool above = leaf.maxY() == next.minY() - 12 && leaf.minX() == next.minX();
        EXPECT_TRUE(leftOf || above) << leaf.origin.x << "," << leaf.origin.y;
        // And it is one step to undo.
        um.undo();
        EXPECT_EQ(made->graphic()->model(), nullptr);
    }
}

// With no room before the first child on the page, the new topic stops at
// the page's edge: it stays on the canvas and still comes first. A canvas
// that grows that way takes it a step before, as anywhere else.
TEST(OutlineEditing, ATopicMadeBeforeTheFirstChildStaysOnThePage) {
    for (const int grows : {0, static_cast<int>(ZDAutosizeUp)}) {
        SCOPED_TRACE(grows ? "a canvas growing upwards" : "a fixed canvas");
        auto portfolio = std::make_unique<ZDPortfolio>();
        fnd::UndoManager um;
        portfolio->setUndoManager(&um);
        ZDModel* model = portfolio->addModelAtIndex(0, nullptr).get();
        model->setSpaceBetweenObjectsInColumn(12, nullptr);
        model->setAutosizingBehavior(grows, nullptr);
        ZDLayer* layer = model->layers()[0].get();
        // Top-level topics one above the other, the first 20 points from the top.
        const double top = model->finiteCanvasRect().minY();
        auto k1 = shape("Rectangle", {50, top + 20, 100, 50}, "K1");
        auto k2 = shape("Rectangle", {50, top + 82, 100, 50}, "K2");
        layer->addGraphic(k2, nullptr);
        layer->addGraphic(k1, nullptr);
        auto made = ZDOutlineEditing::createNewItemAsChildAtIndex(0, nullptr, *model, false, &um);
        ASSERT_TRUE(made && made->graphic());
        const draw::Rect leaf = made->graphic()->frame();
        EXPECT_EQ(leaf.minX(), 50);
        if (grows) { EXPECT_EQ(leaf.maxY(), top + 20 - 12); }
        else EXPECT_EQ(leaf.minY(), top);
        auto root = std::make_shared<ZDOutlineNode>();
        root->setChildren(LayoutManager::outlineForGraphics(model->graphics(), *model, true));
        std::string order;
        for (const auto& child : root->children()) order += (order.empty() ? "" : " ") + textOf(child->graphic().get());
        EXPECT_EQ(order, "Topic K1 K2");
    }
}

// Topics made one after the other lie one step apart, so a topic made between
// two of them lands where the later one lies: it still comes between them in
// the outline read again from the canvas (Return, Return, then Shift+Return
// in the Outline view), at the top level and under a parent; so it does
// between siblings placed by hand closer than a step.
TEST(OutlineEditing, ATopicMadeBetweenTwoSiblingsComesBetweenThem) {
    for (const bool topLevel : {true, false}) {
        SCOPED_TRACE(topLevel ? "top level" : "under a parent");
        Outline d;
        ZDOutlineNode* parent = topLevel ? nullptr : d.node(d.r2);
        auto make = [&](std::size_t index, const char* text) {
            auto made = ZDOutlineEditing::createNewItemAsChildAtIndex(index, parent, *d.model, false, &d.um);
            EXPECT_TRUE(made && made->graphic());
            if (made && made->graphic())
                ZDOutlineEditing::firstTextAreaWithContents(*made->graphic())->setTextContents(text, nullptr);
        };
        const std::size_t first = topLevel ? ZDOutlineEditing::outlineForModel(*d.model).rootNode()->children().size() : 0;
        make(first, "One");
        make(first + 1, "Two");
        make(first + 2, "Three");
        make(first + 2, "Between");
        auto root = std::make_shared<ZDOutlineNode>();
        root->setChildren(LayoutManager::outlineForGraphics(d.model->graphics(), *d.model, true));
        const ZDOutlineNode* under = topLevel ? root.get() : root->descendantNodeForGraphic(d.r2.get());
        ASSERT_TRUE(under);
        std::string order;
        for (const auto& child : under->children()) {
            const std::string t = textOf(child->graphic().get());
            if (t == "One" || t == "Two" || t == "Three" || t == "Between") order += (order.empty() ? "" : " ") + t;
        }
        EXPECT_EQ(order, "One Two Between Three");
    }
    // A's children B and C, C moved to 10 points right of B.
    Outline d;
    d.c->moveBy(d.b->frame().maxX() + 10 - d.c->frame().minX(), 0, nullptr);
    auto made = ZDOutlineEditing::createNewItemAsChildAtIndex(1, d.node(d.a), *d.model, false, &d.um);
    ASSERT_TRUE(made && made->graphic());
    auto root = std::make_shared<ZDOutlineNode>();
    root->setChildren(LayoutManager::outlineForGraphics(d.model->graphics(), *d.model, true));
    const ZDOutlineNode* a = root->descendantNodeForGraphic(d.a.get());
    ASSERT_TRUE(a);
    std::string order;
    for (const auto& child : a->children()) order += (order.empty() ? "" : " ") + textOf(child->graphic().get());
    EXPECT_EQ(order, "B Topic C");
}
