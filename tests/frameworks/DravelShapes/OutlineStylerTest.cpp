// Diagram styles applied by place in the outline: shapes and styles of the
// prototypes, the lines' style, the deepest prototype for deeper topics, the
// style's layout settings, and a style read from a template file.

#include <gtest/gtest.h>

#include <filesystem>

#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "ZDModelTestSupport.h"

using namespace zdtest;

namespace {

// The tail is the parent topic and the head its child. The two points are mere starting values;
// the outline depends on the attached ends.
std::shared_ptr<LineGraphic> join(ZDLayer* layer, Graphic* tail, Graphic* head) {
    auto line = LineGraphic::lineWithPoints({{0, 0}, {1, 1}});
    layer->addGraphic(line, nullptr);
    line->setTail(tail, nullptr);
    line->setHead(head, nullptr);
    return line;
}

// The style: a circle topic whose child is a diamond joined by a 4-point line.
struct Style {
    std::shared_ptr<ZDPortfolio> portfolio = std::make_shared<ZDPortfolio>();
    // Shared because ZDStyleTree is built from the shared pointer; the diagram's canvas is used
    // through a plain one.
    std::shared_ptr<ZDModel> model;
    std::shared_ptr<ShapedGraphic> top, child;
    std::shared_ptr<LineGraphic> line;
    Style() {
        model = portfolio->addModelAtIndex(0, nullptr);
        ZDLayer* layer = model->layers()[0].get();
        top = shape("Circle", {0, 0, 50, 50});
        child = shape("Diamond", {0, 100, 50, 50});
        // Width 3 for the topic and 4 for the line, against 1 in the diagram, so each width found
        // after styling tells which prototype it came from.
        child->setStrokeStyle(child->strokeStyle()->styleWithLineWidth(3), nullptr);
        layer->addGraphic(top, nullptr);
        layer->addGraphic(child, nullptr);
        line = join(layer, top.get(), child.get());
        line->setStrokeStyle(line->strokeStyle()->styleWithLineWidth(4), nullptr);
        // Values that the test can find again on the diagram's canvas, to show that a style brings
        // its layout settings along with its looks.
        LayoutInfo info;
        info.engine = "twopi";
        info.hierarchicalOrientation = 0;
        info.dotRankSep = 1.5;
        model->setLayoutInfo(info, nullptr);
    }
};

// The diagram: R -> A -> B, rectangles with 1-point strokes.
struct Diagram {
    std::unique_ptr<ZDPortfolio> portfolio = std::make_unique<ZDPortfolio>();
    fnd::UndoManager um;
    ZDModel* model = nullptr;
    std::shared_ptr<ShapedGraphic> r, a, b;
    std::shared_ptr<LineGraphic> ra, ab;
    Diagram() {
        portfolio->setUndoManager(&um);
        model = portfolio->addModelAtIndex(0, nullptr).get();
        ZDLayer* layer = model->layers()[0].get();
        r = shape("Rectangle", {0, 0, 80, 40}, "R");
        a = shape("Rectangle", {0, 100, 80, 40}, "A");
        b = shape("Rectangle", {0, 200, 80, 40}, "B");
        for (auto& g : {r, a, b}) layer->addGraphic(g, nullptr);
        ra = join(layer, r.get(), a.get());
        ab = join(layer, a.get(), b.get());
        // The first undo step a test sees is then the styling itself.
        um.removeAllActions();
    }
};

TEST(OutlineStyler, TopicsTakeThePrototypeOfTheirPlaceAndDeeperOnesTheDeepest) {
    Style style;
    ZDStyleTree tree(style.model);
    // A lookup path gives the index at each level, from the top level down: {0} is the first
    // top-level topic and {0, 0} its first child. {3, 5, 2} goes three levels deep while the style
    // has two, so it ends at the deepest prototype; an empty path matches nothing.
    EXPECT_EQ(tree.graphicStylePrototypeMatchingLookupPath({0}), style.top.get());
    EXPECT_EQ(tree.graphicStylePrototypeMatchingLookupPath({0, 0}), style.child.get());
    EXPECT_EQ(tree.graphicStylePrototypeMatchingLookupPath({3, 5, 2}), style.child.get());
    EXPECT_EQ(tree.graphicStylePrototypeMatchingLookupPath({}), nullptr);
    // Lines are looked up by the path of the child they lead to. A top-level topic has no line
    // leading to it, hence null for {0}.
    EXPECT_EQ(tree.lineStylePrototypeForChildMatchingLookupPath({0, 0}), style.line.get());
    EXPECT_EQ(tree.lineStylePrototypeForChildMatchingLookupPath({0}), nullptr);
    // Direction counts: the line is found from its tail to its head and not the other way round.
    EXPECT_EQ(OutlineStyler::allLines(style.top.get(), style.child.get()), std::vector<LineGraphic*>{style.line.get()});
    EXPECT_TRUE(OutlineStyler::allLines(style.child.get(), style.top.get()).empty());
}

TEST(OutlineStyler, RestylingACanvasFromATemplateFileIsOneUndoStep) {
    Style style;
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("zd-outline-style-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "Hierarchy.dvtemplate";
    ASSERT_TRUE(writePortfolio(*style.portfolio, file.string(), NativeWriteOptions{}).ok());

    Diagram d;
    d.model->setOutlineStyleURL("file://" + file.string(), nullptr);
    // Style trees are kept between calls, so forget earlier ones before reading the file just
    // written.
    OutlineStyler::clearCache();
    // An empty tree would change nothing, so stop here if the template could not be read.
    ASSERT_FALSE(OutlineStyler::styleTreeForModel(*d.model)->isEmpty());
    const fnd::Value before = d.portfolio->propertyListRepresentation();
    OutlineStyler::applyAutoStyleTo(*d.model, &d.um);

    auto shapeName = [](const ShapedGraphic& g) { return g.shape() ? g.shape()->shapeName() : std::string(); };
    EXPECT_EQ(shapeName(*d.r), "Circle");
    EXPECT_EQ(shapeName(*d.a), "Diamond");
    EXPECT_EQ(shapeName(*d.b), "Diamond");  // deeper than the style: its deepest topic
    EXPECT_EQ(d.a->strokeStyle()->lineWidth(), 3);
    EXPECT_EQ(d.ra->strokeStyle()->lineWidth(), 4);
    // The style has a single line, at its second level, and the line to B one level deeper takes
    // its width as well.
    EXPECT_EQ(d.ab->strokeStyle()->lineWidth(), 4);
    EXPECT_EQ(d.r->geometricBounds().size, (draw::Size{80, 40}));  // sizes stay
    EXPECT_EQ(d.model->layoutInfo().engine, "twopi");
    EXPECT_EQ(d.model->layoutInfo().hierarchicalOrientation, 0);
    EXPECT_EQ(d.model->layoutInfo().dotRankSep, 1.5);

    d.um.undo();
    EXPECT_EQ(firstDifference(before, d.portfolio->propertyListRepresentation()), "");
    fs::remove_all(dir);
    // The file is gone, and a tree read from it must not be found by a later test.
    OutlineStyler::clearCache();
}

TEST(OutlineStyler, OnlyTheTouchedGraphicsAndNothingWithoutAStyle) {
    Style style;
    Diagram d;
    // No style: nothing changes.
    OutlineStyler::applyAutoStyleTo(*d.model, &d.um);
    EXPECT_FALSE(d.um.canUndo());
    EXPECT_TRUE(OutlineStyler::styleTreeForModel(*d.model)->isEmpty());
    d.model->setOutlineStyleURL("file:///no/such/style.dvtemplate", nullptr);
    // A style that can't be read gives an empty tree and not a null pointer, so the result may be
    // used without a check.
    EXPECT_TRUE(OutlineStyler::styleTreeForModel(*d.model)->isEmpty());

    // A tree restyled with a given style, touching only A.
    auto root = std::make_shared<ZDOutlineNode>();
    root->setChildren(LayoutManager::outlineForGraphics(d.model->graphics(), *d.model, true));
    ZDOutlineTree tree(root);
    ZDStyleTree styles(style.model);
    ZDOutlineNode* a = root->descendantNodeForGraphic(d.a.get());
    ASSERT_NE(a, nullptr);
    // In R -> A -> B the path of A is {0, 0}: first top-level topic, first child. In the style
    // that is the diamond.
    Graphic* prototype = styles.graphicStylePrototypeMatchingLookupPath(tree.styleLookupPath(*a));
    ASSERT_EQ(prototype, style.child.get());
    // Works on the one graphic given, which is why R is still a rectangle below.
    OutlineStyler::updateWithGraphic(*d.a, *prototype, nullptr);
    EXPECT_EQ(d.a->shape()->shapeName(), "Diamond");
    EXPECT_EQ(d.r->shape()->shapeName(), "Rectangle");
    OutlineStyler::clearCache();
}


// A label on line, attached at its middle.
std::shared_ptr<ShapedGraphic> label(ZDLayer* layer, LineGraphic& line, double strokeWidth) {
    auto l = shape("Rectangle", {0, 0, 30, 14}, "label");
    l->setStrokeStyle(l->strokeStyle()->styleWithLineWidth(strokeWidth), nullptr);
    layer->addGraphic(l, nullptr);
    l->setLabelConnection(line.createConnectionAtPoint({0.5, 0.5}, 0), nullptr);
    return l;
}

// The style written as a template the diagram names; removed with the fixture.
struct StyleFile {
    std::filesystem::path dir;
    // Writes the file at once, so the style has to be complete, labels included, before this
    // fixture is made.
    explicit StyleFile(Style& style, ZDModel& diagram) {
        dir = std::filesystem::temp_directory_path() / ("zd-outline-style2-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::path file = dir / "Labelled.dvtemplate";
        EXPECT_TRUE(writePortfolio(*style.portfolio, file.string(), NativeWriteOptions{}).ok());
        diagram.setOutlineStyleURL("file://" + file.string(), nullptr);
        OutlineStyler::clearCache();
    }
    ~StyleFile() {
        std::filesystem::remove_all(dir);
        OutlineStyler::clearCache();
    }
};

TEST(OutlineStyler, LineLabelsTakeTheLookOfTheStyleLinesLabel) {
    Style style;
    // The style's label has a stroke of 6 and the diagram's a stroke of 1, so the width shows
    // whose look is in use.
    label(style.model->layers()[0].get(), *style.line, 6);
    Diagram d;
    auto mine = label(d.model->layers()[0].get(), *d.ab, 1);
    StyleFile file(style, *d.model);
    // Starts from the diagram's line and ends at the label on the matching line of the style; null
    // gives null.
    Graphic* prototype = OutlineStyler::labelPrototypeFor(d.ab.get());
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype->strokeStyle()->lineWidth(), 6);
    EXPECT_EQ(OutlineStyler::labelPrototypeFor(nullptr), nullptr);

    OutlineStyler::applyAutoStyleTo(*d.model, &d.um);
    EXPECT_EQ(mine->strokeStyle()->lineWidth(), 6);
    // The label takes the look but keeps its own size, as topics do.
    EXPECT_EQ(mine->geometricBounds().size, (draw::Size{30, 14}));
    d.um.undo();
    EXPECT_EQ(mine->strokeStyle()->lineWidth(), 1);
}

TEST(OutlineStyler, PreservingCustomizationsKeepsWhatTheUserChangedAfterStyling) {
    Style style;
    Diagram d;
    StyleFile file(style, *d.model);
    OutlineStyler::applyAutoStyleTo(*d.model, &d.um);
    ASSERT_EQ(d.a->strokeStyle()->lineWidth(), 3);
    ASSERT_EQ(d.b->strokeStyle()->lineWidth(), 3);
    // The user gives A a wider stroke and B a circle.
    d.a->setStrokeStyle(d.a->strokeStyle()->styleWithLineWidth(7), nullptr);
    // Gives B the style's top-level shape, which is not the diamond its own place calls for.
    d.b->setShape(style.top->shape(), nullptr);
    // Restyling while preserving keeps both; what they did not change follows the style.
    OutlineStyler::applyAutoStyleTo(*d.model, true, &d.um);
    // Preserving works by property and not by graphic: A keeps its width of 7 and still has the
    // style's diamond.
    EXPECT_EQ(d.a->strokeStyle()->lineWidth(), 7);
    EXPECT_EQ(d.b->shape()->shapeName(), "Circle");
    EXPECT_EQ(d.a->shape()->shapeName(), "Diamond");
    // Without preserving, the style wins.
    OutlineStyler::applyAutoStyleTo(*d.model, false, &d.um);
    EXPECT_EQ(d.a->strokeStyle()->lineWidth(), 3);
    EXPECT_EQ(d.b->shape()->shapeName(), "Diamond");
}

TEST(OutlineStyler, TaggingOnlyGivesPrototypesAndKeepsTheLook) {
    Style style;
    Diagram d;
    StyleFile file(style, *d.model);
    const fnd::Value before = d.portfolio->propertyListRepresentation();
    auto root = std::make_shared<ZDOutlineNode>();
    root->setChildren(LayoutManager::outlineForGraphics(d.model->graphics(), *d.model, true));
    ZDOutlineTree tree(root);
    // The root, its tree and the canvas are given directly, and the first flag asks for tagging
    // without restyling.
    OutlineStyler::applyAutoStyleToTreeRootedAt(*root, tree, *d.model, nullptr, true, false, &d.um);
    // The tags don't show up in the property list and leave no undo step, so tagging doesn't count
    // as an edit of the document.
    EXPECT_EQ(firstDifference(before, d.portfolio->propertyListRepresentation()), "");
    EXPECT_FALSE(d.um.canUndo());
    auto tagged = OutlineStyler::prototypeOf(*d.a);
    ASSERT_TRUE(tagged);
    // The type is tested before the cast, which is valid for a shaped graphic and nothing else.
    EXPECT_EQ(tagged->isShapedGraphic() ? static_cast<ShapedGraphic&>(*tagged).shape()->shapeName() : "", "Diamond");
    ASSERT_TRUE(OutlineStyler::prototypeOf(*d.ab));
    EXPECT_TRUE(OutlineStyler::prototypeOf(*d.ab)->isLineGraphic());
}


TEST(OutlineStyler, ANewStyleDocumentRestylesTheCanvasesThatStyleThemselves) {
    Style style;
    Diagram d;
    auto second = d.portfolio->addModelAtIndex(1, nullptr);
    auto other = shape("Rectangle", {0, 0, 80, 40}, "O");
    second->layers()[0]->addGraphic(other, nullptr);
    // Set on the first canvas and not on the second, which makes the two behave differently below.
    d.model->setAutoStyle(true, nullptr);
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zd-outline-style3-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The style name expected below is this file name without its ending, the space kept.
    std::filesystem::path file = dir / "Round Things.dvtemplate";
    ASSERT_TRUE(writePortfolio(*style.portfolio, file.string(), NativeWriteOptions{}).ok());
    // The canvas and the setting made above are not part of the step to be undone.
    d.um.removeAllActions();
    const fnd::Value before = d.portfolio->propertyListRepresentation();

    const std::string url = "file://" + file.string();
    // Gives both canvases the new style document, but restyles the topics just where the canvas
    // styles itself.
    OutlineStyler::setStyleDocumentAt(url, {d.model, second.get()}, &d.um);
    for (ZDModel* m : {d.model, second.get()}) {
        EXPECT_EQ(m->outlineStyleURL(), url);
        EXPECT_EQ(m->outlineStyleName(), "Round Things");
    }
    EXPECT_EQ(d.r->shape()->shapeName(), "Circle");  // styles itself: restyled
    EXPECT_EQ(other->shape()->shapeName(), "Rectangle");  // does not: only named
    // One undo takes back the names on both canvases together with the restyling of the first.
    d.um.undo();
    EXPECT_EQ(firstDifference(before, d.portfolio->propertyListRepresentation()), "");
    std::filesystem::remove_all(dir);
    OutlineStyler::clearCache();
}

}  // namespace
