// The outline of a canvas derived from graphics and lines, and the tree's insertions.

#include <gtest/gtest.h>

#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "ZDModelTestSupport.h"

using namespace zdtest;

namespace {

// Two roots R1 and R2; R1 -> A; A -> B and A -> C; a line joins the siblings B -> C.
struct SmallDiagram {
    // Declared before the shapes, so it is destroyed after their pointers are released. It also
    // keeps the canvas alive: model is a bare pointer taken from a shared pointer that is gone
    // once addModelAtIndex's statement ends.
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    ZDModel* model = nullptr;
    std::shared_ptr<ShapedGraphic> r1, r2, a, b, c;

    // Places, by left and top edge: R1 (80, 0), R2 (400, 0), A (80, 100), B (0, 200), C (160,
    // 200). A's line to C is also made before its line to B, so an outline that followed the order
    // of adding or joining would put C before B.
    SmallDiagram() {
        model = portfolio->addModelAtIndex(0, nullptr).get();
        ZDLayer* layer = model->layers()[0].get();
        // Added in an order unlike the expected one: the outline sorts by place.
        c = add(layer, {160, 200}, "C");
        r2 = add(layer, {400, 0}, "R2");
        b = add(layer, {0, 200}, "B");
        a = add(layer, {80, 100}, "A");
        r1 = add(layer, {80, 0}, "R1");
        join(layer, r1, a);
        join(layer, a, c);
        join(layer, a, b);
        join(layer, b, c);
    }
    std::shared_ptr<ShapedGraphic> add(ZDLayer* layer, draw::Point at, const char* text) {
        auto g = shape("Rectangle", {at.x, at.y, 60, 30}, text);
        layer->addGraphic(g, nullptr);
        return g;
    }
    // The two points are placeholders; what matters to the outline is which shapes the ends are
    // attached to. The line joins the layer first and gets its tail and head afterwards, so both
    // shapes must already exist.
    void join(ZDLayer* layer, const std::shared_ptr<ShapedGraphic>& tail, const std::shared_ptr<ShapedGraphic>& head) {
        auto line = LineGraphic::lineWithPoints({{0, 0}, {1, 1}});
        layer->addGraphic(line, nullptr);
        line->setTail(tail.get(), nullptr);
        line->setHead(head.get(), nullptr);
    }
    // Compares by identity, not by text. A graphic outside the five gives "?", as a group does in
    // the odd inputs, and a null one gives "new", which is how a node inserted without a graphic
    // shows up.
    std::string name(const Graphic* g) const {
        if (g == r1.get()) return "R1";
        if (g == r2.get()) return "R2";
        if (g == a.get()) return "A";
        if (g == b.get()) return "B";
        if (g == c.get()) return "C";
        return g ? "?" : "new";
    }
    // The tree as text: name(children...).
    std::string describe(const ZDOutlineNode& n) const {
        // The condition covers both || operands before the ?: applies. A node without a graphic is
        // "root" only if it has no parent either; an inserted node has no graphic but does have a
        // parent, so it goes through name() and reads "new".
        std::string s = n.graphic() || n.parentNode() ? name(n.graphic().get()) : "root";
        if (n.children().empty()) return s;
        s += "(";
        for (std::size_t i = 0; i < n.children().size(); ++i) {
            if (i) s += ' ';
            s += describe(*n.children()[i]);
        }
        return s + ")";
    }
    // Derives a new outline from the canvas as it is at the call. A tree made earlier does not
    // take in later edits of the canvas, so a test calls this again after changing it.
    ZDOutlineTree tree() {
        auto root = std::make_shared<ZDOutlineNode>();
        root->setChildren(LayoutManager::outlineForGraphics(model->graphics(), *model, true));
        return ZDOutlineTree(root);
    }
};

TEST(OutlineTree, TopicsFollowTheLinesAndSiblingsTheirPlaces) {
    SmallDiagram d;
    ZDOutlineTree t = d.tree();
    EXPECT_EQ(d.describe(*t.rootNode()), "root(R1(A(B C)) R2)");
    // The tree's count is that of the top-level topics, R1 and R2, not of the five nodes below the
    // root.
    EXPECT_EQ(t.count(), 2u);
    ZDOutlineNode* c = t.rootNode()->descendantNodeForGraphic(d.c.get());
    ASSERT_NE(c, nullptr);
    // The path is a list of child indexes from the root down: R1 is child 0, A is child 0 of R1,
    // and C is child 1 of A, after B.
    EXPECT_EQ(t.styleLookupPath(*c), (std::vector<std::size_t>{0, 0, 1}));
    EXPECT_EQ(t.rootNode()->descendantNodeForGraphicID(d.a->getUID())->graphic(), d.a);
    // Four, because the subtree includes its own top: R1, A, B and C.
    EXPECT_EQ(t.rootNode()->childAt(0)->subtreeGraphics().size(), 4u);

    // Left to right the siblings are ordered top to bottom instead.
    LayoutInfo info = d.model->layoutInfo();
    info.hierarchicalOrientation = 0;
    d.model->setLayoutInfo(info, nullptr);
    // B stays leftmost at x 0 but is now below C (300 against 200), so C before B can only come
    // from the vertical order. R1 and R2 share the top edge 0 and are still expected as R1, R2.
    d.b->setBounds({0, 300, 60, 30}, nullptr);
    EXPECT_EQ(d.describe(*d.tree().rootNode()), "root(R1(A(C B)) R2)");
}

// With the extra line each of R1, A, B and C has a line coming in, so none of them is a natural
// root. Starting from B, the lines lead to C, then R1, then A; A's own lines lead back to B and C,
// which are already placed, so A ends as a leaf.
TEST(OutlineTree, ACycleStillGivesEveryTopicOnce) {
    SmallDiagram d;
    auto line = LineGraphic::lineWithPoints({{0, 0}, {1, 1}});
    d.model->layers()[0]->addGraphic(line, nullptr);
    line->setTail(d.c.get(), nullptr);
    line->setHead(d.r1.get(), nullptr);  // R1 -> A -> C -> R1 (and A -> B -> C)
    ZDOutlineTree t = d.tree();
    std::size_t count = 0;
    // Five matches the five topics, which shows that walk leaves out the root node.
    t.walk([&](ZDOutlineNode&) { ++count; });
    EXPECT_EQ(count, 5u);
    // The cycle's topic first in place (B, leftmost) becomes its root.
    EXPECT_EQ(d.describe(*t.rootNode()), "root(B(C(R1(A))) R2)");
}

TEST(OutlineTree, InsertionsGiveTheExpectedTrees) {
    struct Case {
        const char* name;
        // Makes one insertion and returns a short text about its outcome, such as the neighbour's
        // name; the test appends that text to the tree's description after " beside ".
        std::function<std::string(SmallDiagram&, ZDOutlineTree&)> run;
        const char* expected;
    };
    // Looks the node up by its shape at the time of the call, since each case works on a tree of
    // its own. The result is a bare pointer that the cases dereference unchecked, so the shape
    // must be in the tree.
    auto node = [](SmallDiagram&, ZDOutlineTree& t, const std::shared_ptr<ShapedGraphic>& g) {
        return t.rootNode()->descendantNodeForGraphic(g.get());
    };
    const Case cases[] = {
        {"last child",
         [&](SmallDiagram& d, ZDOutlineTree& t) {
             // A has two children, so index 2 is the end. The neighbour handed back is the sibling
             // just before the new node, C.
             auto [n, neighbour] = t.insertChild(*node(d, t, d.a), 2);
             return d.name(neighbour ? neighbour->graphic().get() : nullptr);
         },
         "root(R1(A(B C new)) R2) beside C"},
        {"first child",
         [&](SmallDiagram& d, ZDOutlineTree& t) {
             // At index 0 there is no sibling before the new node, so the one after it, B, is the
             // neighbour.
             auto [n, neighbour] = t.insertChild(*node(d, t, d.a), 0);
             return d.name(neighbour->graphic().get());
         },
         "root(R1(A(new B C)) R2) beside B"},
        {"only child",
         [&](SmallDiagram& d, ZDOutlineTree& t) {
             // R2 has no children, so index 5 lies past the end; the node still becomes the single
             // child, and the neighbour is null.
             auto [n, neighbour] = t.insertSubgraphChild(*node(d, t, d.r2), 5);
             return std::string(neighbour ? "a neighbour" : "alone");
         },
         "root(R1(A(B C)) R2(new)) beside alone"},
        {"new parent",
         [&](SmallDiagram& d, ZDOutlineTree& t) {
             // The new node takes B's place under A and B moves below it. Its path is then {0, 0,
             // 0} through R1 and A, hence the 3.
             auto p = t.insertParent(*node(d, t, d.b), 0);
             return std::to_string(t.styleLookupPath(*p).size());
         },
         "root(R1(A(new(B) C)) R2) beside 3"},
        {"new parent of a top-level topic",
         [&](SmallDiagram& d, ZDOutlineTree& t) {
             t.insertParent(*node(d, t, d.r2), 0);
             return std::string("-");
         },
         "root(R1(A(B C)) new(R2)) beside -"},
        {"spouse",
         [&](SmallDiagram& d, ZDOutlineTree& t) {
             t.insertSpouse(*node(d, t, d.b));
             return std::string("-");
         },
         "root(R1(A(B new C)) R2) beside -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmallDiagram d;
        ZDOutlineTree t = d.tree();
        // Kept in a variable so that the insertion surely happens before the tree is described;
        // inside one expression the order of the operands of + is not fixed.
        std::string beside = c.run(d, t);
        EXPECT_EQ(d.describe(*t.rootNode()) + " beside " + beside, c.expected);
    }
}

TEST(OutlineTree, MovesKeepEachNodeOnceAndRefuseCycles) {
    SmallDiagram d;
    ZDOutlineTree t = d.tree();
    ZDOutlineNode* a = t.rootNode()->descendantNodeForGraphic(d.a.get());
    ZDOutlineNode* r2 = t.rootNode()->descendantNodeForGraphic(d.r2.get());
    ZDOutlineNode* b = t.rootNode()->descendantNodeForGraphic(d.b.get());
    // shared_from_this passes on the ownership the tree already has, so A outlives its removal
    // from R1, and the bare pointers a and b stay usable after the move.
    r2->insertChild(a->shared_from_this(), 0);  // A with its children moves under R2
    EXPECT_EQ(d.describe(*t.rootNode()), "root(R1 R2(A(B C)))");
    b->insertChild(r2->shared_from_this(), 0);  // under its own descendant: refused
    EXPECT_EQ(d.describe(*t.rootNode()), "root(R1 R2(A(B C)))");
    // The three lie on one path, B under A under R2, so just the topmost is a subtree root, even
    // though it is listed last.
    std::vector<ZDOutlineNode*> picked{b, a, r2};
    EXPECT_EQ(ZDOutlineNode::subtreeRoots(picked), std::vector<ZDOutlineNode*>{r2});
}

}  // namespace

namespace {

// The derivation's odd inputs: each case edits the small diagram, then lists
// the graphics given to the derivation (null: the canvas's own list).
TEST(OutlineTree, OddInputsGiveEachTopicOnce) {
    struct Case {
        const char* name;
        std::function<std::vector<std::shared_ptr<Graphic>>(SmallDiagram&)> edit;
        const char* expected;
    };
    // Either end may be null, which leaves it loose. The line goes on the canvas itself, so the
    // derivation can meet it whatever list of graphics the case returns.
    auto line = [](SmallDiagram& d, Graphic* tail, Graphic* head) {
        auto l = LineGraphic::lineWithPoints({{0, 0}, {1, 1}});
        d.model->layers()[0]->addGraphic(l, nullptr);
        l->setTail(tail, nullptr);
        l->setHead(head, nullptr);
        return l;
    };
    const Case cases[] = {
        {"a second line between the same topics",
         [&](SmallDiagram& d) {
             line(d, d.a.get(), d.b.get());
             return d.model->graphics();
         },
         "root(R1(A(B C)) R2)"},
        {"a line from a topic to itself",
         [&](SmallDiagram& d) {
             line(d, d.r2.get(), d.r2.get());
             return d.model->graphics();
         },
         "root(R1(A(B C)) R2)"},
        {"a topic listed twice and a null",
         [&](SmallDiagram& d) {
             // A copy, so the repeated A and the leading null go to the derivation without
             // changing the canvas.
             auto list = d.model->graphics();
             list.push_back(d.a);
             list.insert(list.begin(), nullptr);
             return list;
         },
         "root(R1(A(B C)) R2)"},
        {"a line with a loose end",
         [&](SmallDiagram& d) {
             line(d, d.r2.get(), nullptr);
             line(d, nullptr, d.r2.get());
             return d.model->graphics();
         },
         "root(R1(A(B C)) R2)"},
        {"only some graphics listed: lines to others are left out",
         [&](SmallDiagram& d) {
             // The list holds no lines, yet B and C hang under A: the lines come from the canvas
             // passed beside the list. R1 is not listed, so its line to A is ignored and A becomes
             // a root.
             return std::vector<std::shared_ptr<Graphic>>{d.a, d.b, d.c};
         },
         "root(A(B C))"},
        {"a line ending on a group's member leads to the group",
         [&](SmallDiagram& d) {
             ZDLayer* layer = d.model->layers()[0].get();
             auto member = shape("Rectangle", {400, 100, 60, 30}, "M");
             auto other = shape("Rectangle", {500, 100, 60, 30}, "N");
             auto group = Group::groupWithGraphics({member, other});
             layer->addGraphic(group, nullptr);
             // The head is M, but the topic under R2 is the whole group, shown as "?"; M and N do
             // not appear as topics of their own.
             line(d, d.r2.get(), member.get());
             return d.model->graphics();
         },
         "root(R1(A(B C)) R2(?))"},
        {"a line inside a group joins topics too",
         [&](SmallDiagram& d) {
             ZDLayer* layer = d.model->layers()[0].get();
             auto l = LineGraphic::lineWithPoints({{0, 0}, {1, 1}});
             auto spare = shape("Rectangle", {600, 600, 10, 10}, "S");
             auto group = Group::groupWithGraphics({l, spare});
             layer->addGraphic(group, nullptr);
             l->setTail(d.r2.get(), nullptr);
             l->setHead(d.b.get(), nullptr);
             return d.model->graphics();
         },
         // R2 is a root, so B goes under it, one step from a root, not under A;
         // the group (left of R1, as its line reaches over to B) is a root.
         "root(? R1(A(C)) R2(B))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallDiagram d;
        // The edit must run before the outline is derived, because it changes the canvas as well
        // as choosing the list.
        const auto list = c.edit(d);
        auto root = std::make_shared<ZDOutlineNode>();
        root->setChildren(LayoutManager::outlineForGraphics(list, *d.model, true));
        ZDOutlineTree t(root);
        // Every listed topic once.
        std::vector<const Graphic*> seen;
        t.walk([&](ZDOutlineNode& n) { seen.push_back(n.graphic().get()); });
        // Sorting puts equal pointers side by side, so adjacent_find reaches the end exactly when
        // no graphic was visited twice.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
        EXPECT_EQ(d.describe(*t.rootNode()), c.expected);
    }
}

}  // namespace
