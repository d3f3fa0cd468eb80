// The context menus of the sidebar rows, by row kind and in read-only documents.
#include <algorithm>

#include "control.subproj/ControlTestSupport.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

using namespace controltest;

namespace {

class SidebarMenuTest : public ControlTest {
protected:
    std::vector<std::string> titles(const std::shared_ptr<kit::Menu>& menu) {
        std::vector<std::string> out;
        if (menu)
            for (auto& item : menu->items())
                if (!item->isSeparatorItem()) out.push_back(item->title());
        return out;
    }
};

TEST_F(SidebarMenuTest, MenusPerRowKindAndReadOnly) {
    struct Case {
        const char* what;
        bool readOnly;
        int row;  // 0 canvas, 1 layer, 2 graphic
        std::vector<std::string> present, absent;
    };
    const std::vector<Case> cases = {
        {"canvas", false, 0, {"New Canvas", "Delete Canvas", "Current Canvas", "New Layer", "Show Canvas Page Count", "Use Small Icons"}, {"Delete Layer", "Cut"}},
        {"layer", false, 1, {"New Layer", "Duplicate Layer", "Delete Layer", "Layer Settings", "Use Small Icons"}, {"New Canvas", "Cut"}},
        {"graphic", false, 2, {"Cut", "Copy", "Group"}, {"New Canvas", "Delete Layer", "Use Small Icons"}},
        {"read-only canvas", true, 0, {"Current Canvas", "Show Canvas Page Count", "Use Small Icons"}, {"New Canvas", "Delete Canvas", "New Layer"}},
        {"read-only layer", true, 1, {"Use Small Icons"}, {"New Layer", "Delete Layer", "Layer Settings"}},
        {"read-only graphic", true, 2, {}, {"Cut", "Group", "Use Small Icons"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DravelWindowController* wc = open(2, {}, c.readOnly);
        ZDModel* a = doc->canvas(0);
        auto box = addBox(a, 10, 10);
        a->addLayerAtCombinedIndex(1, nullptr);  // a layer that may be deleted
        ZDCanvasController* cc = wc->canvasController();
        ZDCanvasOutlineView* o = cc->canvasOutlineView();
        o->reloadData();
        o->expandItem(a->combinedLayers().front().get());
        kit::OutlineItem items[] = {a, a->combinedLayers().front().get(), box.get()};
        const auto got = titles(cc->menuForRows({o->rowForItem(items[c.row])}));
        for (const auto& t : c.present) EXPECT_NE(std::find(got.begin(), got.end(), t), got.end()) << t;
        for (const auto& t : c.absent) EXPECT_EQ(std::find(got.begin(), got.end(), t), got.end()) << t;
        doc->close();
        doc.reset();
    }
}

TEST_F(SidebarMenuTest, DisplayOptionsToggleAndShowTheirState) {
    DravelWindowController* wc = open(1);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    o->reloadData();
    auto menu = cc->menuForRows({0});
    kit::MenuItem* small = nullptr;
    for (auto& item : menu->items())
        if (item->title() == "Use Small Icons") small = item.get();
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->state(), kit::ControlState::Off);
    EXPECT_EQ(small->target(), cc);
    cc->perform(small->action(), small);
    EXPECT_TRUE(cc->useSmallIcons());
    EXPECT_EQ(o->rectOfRow(0).size.height, 24);
    cc->validateMenuItem(*small);
    EXPECT_EQ(small->state(), kit::ControlState::On);

    const bool shown = ZDCanvasController::showsCanvasPageCount();
    cc->toggleShowCanvasPageCount(nullptr);
    EXPECT_NE(ZDCanvasController::showsCanvasPageCount(), shown);
    cc->toggleShowCanvasPageCount(nullptr);
    EXPECT_EQ(ZDCanvasController::showsCanvasPageCount(), shown);
}

}  // namespace
