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
    std::shared_ptr<ZDModel> model;
    std::shared_ptr<ShapedGraphic> top, child;
    std::shared_ptr<LineGraphic> line;
    Style() {
        model = portfolio->addModelAtIndex(0, nullptr);
        ZDLayer* layer = model->layers()[0].get();
        top = shape("Circle", {0, 0, 50, 50});
        child = shape("Diamond", {0, 100, 50, 50});
        child->setStrokeStyle(child->strokeStyle()->styleWithLineWidth(3), nullptr);
        layer->addGraphic(top, nullptr);
        layer->addGraphic(child, nullptr);
        line = join(layer, top.get(), child.get());
        line->setStrokeStyle(line->strokeStyle()->styleWithLineWidth(4), nullptr);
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
        um.removeAllActions();
    }
};

TEST(OutlineStyler, TopicsTakeThePrototypeOfTheirPlaceAndDeeperOnesTheDeepest) {
    Style style;
    ZDStyleTree tree(style.model);
    EXPECT_EQ(tree.graphicStylePrototypeMatchingLookupPath({0}), style.top.get());
    EXPECT_EQ(tree.graphicStylePrototypeMatchingLookupPath({0, 0}), style.child.get());
    EXPECT_EQ(tree.graphicStylePrototypeMatchingLookupPath({3, 5, 2}), style.child.get());
    EXPECT_EQ(tree.graphicStylePrototypeMatchingLookupPath({}), nullptr);
    EXPECT_EQ(tree.lineStylePrototypeForChildMatchingLookupPath({0, 0}), style.line.get());
    EXPECT_EQ(tree.lineStylePrototypeForChildMatchingLookupPath({0}), nullptr);
    EXPECT_EQ(OutlineStyler::allLines(style.top.get(), style.child.get()), std::vector<LineGraphic*>{style.line.get()});
    EXPECT_TRUE(OutlineStyler::allLines(style.child.get(), style.top.get()).empty());
}

TEST(OutlineStyler, RestylingACanvasFromATemplateFileIsOneUndoStep) {
    Style style;
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("zd-outline-style-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "Hierarchy.dvtemplate";
    ASSERT_TRUE(writePortfolio(*style.portfolio, file.string(), NativeWriteOptions{}).ok());

    Diagram d;
    d.model->setOutlineStyleURL("file://" + file.string(), nullptr);
    OutlineStyler::clearCache();
    ASSERT_FALSE(OutlineStyler::styleTreeForModel(*d.model)->isEmpty());
    const fnd::Value before = d.portfolio->propertyListRepresentation();
    OutlineStyler::applyAutoStyleTo(*d.model, &d.um);

    auto shapeName = [](const ShapedGraphic& g) { return g.shape() ? g.shape()->shapeName() : std::string(); };
    EXPECT_EQ(shapeName(*d.r), "Circle");
    EXPECT_EQ(shapeName(*d.a), "Diamond");
    EXPECT_EQ(shapeName(*d.b), "Diamond");  // deeper than the style: its deepest topic
    EXPECT_EQ(d.a->strokeStyle()->lineWidth(), 3);
    EXPECT_EQ(d.ra->strokeStyle()->lineWidth(), 4);
    EXPECT_EQ(d.ab->strokeStyle()->lineWidth(), 4);
    EXPECT_EQ(d.r->geometricBounds().size, (draw::Size{80, 40}));  // sizes stay
    EXPECT_EQ(d.model->layoutInfo().engine, "twopi");
    EXPECT_EQ(d.model->layoutInfo().hierarchicalOrientation, 0);
    EXPECT_EQ(d.model->layoutInfo().dotRankSep, 1.5);

    d.um.undo();
    EXPECT_EQ(firstDifference(before, d.portfolio->propertyListRepresentation()), "");
    fs::remove_all(dir);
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
    EXPECT_TRUE(OutlineStyler::styleTreeForModel(*d.model)->isEmpty());

    // A tree restyled with a given style, touching only A.
    auto root = std::make_shared<ZDOutlineNode>();
    root->setChildren(LayoutManager::outlineForGraphics(d.model->graphics(), *d.model, true));
    ZDOutlineTree tree(root);
    ZDStyleTree styles(style.model);
    ZDOutlineNode* a = root->descendantNodeForGraphic(d.a.get());
    ASSERT_NE(a, nullptr);
    Graphic* prototype = styles.graphicStylePrototypeMatchingLookupPath(tree.styleLookupPath(*a));
    ASSERT_EQ(prototype, style.child.get());
    OutlineStyler::updateWithGraphic(*d.a, *prototype, nullptr);
    EXPECT_EQ(d.a->shape()->shapeName(), "Diamond");
    EXPECT_EQ(d.r->shape()->shapeName(), "Rectangle");
    OutlineStyler::clearCache();
}

}  // namespace
