// The window's restyle commands sent from the canvas: Restyle Now as one
// step, and both restyle commands validated by the window, which says why
// they are off.

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "CanvasCommandsTestSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/ZDApplicationServices.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "control.subproj/DravelWindowController.h"
#include "kit/Menu.h"

using namespace canvastest;

namespace {

class EditingCommandsTest : public CanvasCommandsTest {
protected:
    std::shared_ptr<LineGraphic> line(std::vector<draw::Point> points) {
        auto l = LineGraphic::lineWithPoints(std::move(points));
        canvas->addGraphic(l, nullptr);
        return l;
    }
};

// Restyle Now takes the whole canvas from its diagram style as one step. A
// style that has nothing to give (a drawing made from the blank template has
// that template as its style) changes nothing: no step, no name taken over.
TEST_F(EditingCommandsTest, RestyleNowIsOneStepAndAStyleWithNothingToGiveLeavesNone) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("zd-restyle-now-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The styles: one empty canvas; a circle topic whose child is a diamond.
    auto writeStyle = [&](const char* name, bool withTopics) {
        auto portfolio = std::make_shared<ZDPortfolio>();
        auto style = portfolio->addModelAtIndex(0, nullptr);
        if (withTopics) {
            ZDLayer* layer = style->layers()[0].get();
            auto top = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 50, 50});
            auto child = ShapedGraphic::graphicWithShapeName("Diamond", {0, 100, 50, 50});
            layer->addGraphic(top, nullptr);
            layer->addGraphic(child, nullptr);
            auto link = LineGraphic::lineWithPoints({{0, 0}, {1, 1}});
            layer->addGraphic(link, nullptr);
            link->setTail(top.get(), nullptr);
            link->setHead(child.get(), nullptr);
        }
        const fs::path file = dir / name;
        EXPECT_TRUE(writePortfolio(*portfolio, file.string(), NativeWriteOptions{}).ok());
        return "file://" + file.string();
    };
    const std::string blank = writeStyle("Blank.dvtemplate", false), hierarchy = writeStyle("Hierarchy.dvtemplate", true);
    openCanvas();
    auto r = box(0, 0), a = box(0, 100);
    auto l = line({r->center(), a->center()});
    l->setTail(r.get(), nullptr);
    l->setHead(a.get(), nullptr);
    auto shapeName = [](const std::shared_ptr<Graphic>& g) {
        auto* s = dynamic_cast<ShapedGraphic*>(g.get());
        return s && s->shape() ? s->shape()->shapeName() : std::string();
    };
    struct Case {
        const char* name;
        std::string style;
        const char* root;
        const char* child;
        const char* undoName;
        std::size_t steps;
    };
    const Case cases[] = {
        {"a style with nothing to give", blank, "Rectangle", "Rectangle", "Move", 1},
        {"a style with topics", hierarchy, "Circle", "Diamond", "Restyle Document", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->setOutlineStyleURL(c.style, nullptr);
        OutlineStyler::clearCache();
        settle();
        // A step before, whose name must stay when nothing is restyled.
        r->moveBy(1, 0, um);
        um->setActionName("Move");
        um->endAutomaticGroupIfOpen();
        kit::MenuItem item("Restyle Now", "reapplyStyle:");
        ASSERT_TRUE(wc->validateMenuItem(item)) << "a canvas with a style file has a diagram style";
        wc->reapplyStyle(nullptr);
        um->endAutomaticGroupIfOpen();
        EXPECT_EQ(shapeName(r), c.root);
        EXPECT_EQ(shapeName(a), c.child);
        EXPECT_EQ(um->undoActionName(), c.undoName);
        EXPECT_EQ(um->undoStackDepth(), c.steps);
        if (c.steps == 2) {
            um->undo();
            EXPECT_EQ(shapeName(r), "Rectangle");
            EXPECT_EQ(shapeName(a), "Rectangle");
            EXPECT_EQ(um->undoActionName(), "Move");
        }
    }
    fs::remove_all(dir);
    OutlineStyler::clearCache();
}

// Restyling needs a diagram style: a style file, or a name the resource
// manager has a template for. Without one both commands are off and say why.
TEST_F(EditingCommandsTest, RestylingNeedsAStyleTheResourceManagerFindsAndSaysWhyItIsOff) {
    openCanvas();
    auto a = box(0, 0);
    select({a});
    auto& services = ZDApplicationServices::shared();
    const auto savedFinder = services.templateWithTitle;
    const std::function<std::string(const std::string&)> finder = [](const std::string& title) {
        return title == "Hierarchy" ? std::string("/templates/Hierarchy.dvtemplate") : std::string();
    };
    const std::string why = "This canvas has no diagram style. Choose one with Format ▸ Choose Diagram Style…";
    struct Case {
        const char* name;
        std::string url, styleName;
        bool finder, locked, restyleSelection, restyleNow;
    };
    const Case cases[] = {
        {"no style", "", "", true, false, false, false},
        {"a name no template has", "", "Nowhere", true, false, false, false},
        {"a name, no resource manager", "", "Hierarchy", false, false, false, false},
        {"a name the resource manager finds", "", "Hierarchy", true, false, true, true},
        {"a style file", "file:///templates/Other.dvtemplate", "", true, false, true, true},
        {"a style, the selection locked", "file:///templates/Other.dvtemplate", "", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->setOutlineStyleURL(c.url, nullptr);
        canvas->setOutlineStyleName(c.styleName, nullptr);
        a->setIsLocked(c.locked, nullptr);
        services.templateWithTitle = c.finder ? finder : nullptr;
        for (auto [action, on] : {std::pair{"synchronizeStyle:", c.restyleSelection}, std::pair{"reapplyStyle:", c.restyleNow}}) {
            kit::MenuItem item(action, action);
            item.setToolTip("stale");
            EXPECT_EQ(wc->validateMenuItem(item), on) << action;
            const bool styled = c.restyleNow;
            EXPECT_EQ(item.toolTip(), styled ? "" : why) << action;
        }
    }
    services.templateWithTitle = savedFinder;
}

}  // namespace
