// The sidebar's small controls: the context button below the outline (its
// picture, its menu on a real press) and the layer row's picture, whose
// clicks are the row's and which never takes the keyboard focus.
#include <algorithm>

#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDSelection.h"
#include "control.subproj/ControlTestSupport.h"
#include "control.subproj/core/DravelViewModel.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "draw/Targets.h"
#include "helpers.subproj/CanvasCommands.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarCellViews.h"
#include "sidebar/ZDSidebarControls.h"

using namespace controltest;

namespace {

std::vector<std::string> titles(const kit::Menu& menu) {
    std::vector<std::string> out;
    for (auto& item : menu.items())
        if (!item->isSeparatorItem()) out.push_back(item->title());
    return out;
}

long indexOf(const std::vector<std::string>& list, const std::string& s) {
    auto it = std::find(list.begin(), list.end(), s);
    return it == list.end() ? -1 : it - list.begin();
}

class SidebarControlsTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        fullKeyboardAccess_ = kit::Application::shared().isFullKeyboardAccessEnabled();
    }
    void TearDown() override {
        kit::Menu::setPopUpHandler(nullptr);
        kit::Application::shared().setFullKeyboardAccessEnabled(fullKeyboardAccess_);
        ControlTest::TearDown();
    }
    // Posts a press and release at a point of a view and lets the loop handle them.
    void click(kit::View* v, draw::Point inView, unsigned modifiers = 0) {
        kit::Application& app = kit::Application::shared();
        const draw::Point p = v->convertPointToView(inView, nullptr);
        app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, v->window(), modifiers));
        app.postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, v->window(), modifiers));
        settle();
    }
    bool fullKeyboardAccess_ = true;
    void settle() {
        kit::Application& app = kit::Application::shared();
        for (int i = 0; i < 100 && (app.queuedEventCount() > 0 || i < 2); ++i) app.runFor(0.05);
    }
};

// The image sits at x 4 and the arrow 3 points in from the right edge, 5
// below the top, whatever the button's width.
TEST_F(SidebarControlsTest, TheContextButtonDrawsItsImageLeftAndTheArrowRight) {
    auto arrow = kit::ImageRegistry::shared().render("ContextArrow");
    ASSERT_TRUE(arrow) << "the arrow's picture is a resource";
    const draw::Size a = arrow->size();
    std::vector<std::uint32_t> black(64, 0xff000000u);
    auto square = draw::Image::fromBitmap(8, 8, 32, reinterpret_cast<const std::uint8_t*>(black.data())).value();
    for (double width : {30.0, 36.0, 64.0}) {
        SCOPED_TRACE(width);
        ZDContextButtonCell button(draw::Rect(0, 0, width, 22));
        button.setImage(square);
        draw::BitmapOptions options;
        options.flipped = true;
        options.background = draw::Color::whiteColor();
        auto target = draw::BitmapTarget::create(button.bounds().size, options);
        ASSERT_TRUE(target.ok());
        button.drawRect(button.bounds(), (*target)->context());
        const draw::Rect image(4, 7, 8, 8);  // centred in the 22-point height
        const draw::Rect arrowAt(width - (a.width + 3), 5, a.width, a.height);
        long inImage = 0, inArrow = 0, elsewhere = 0;
        for (int y = 0; y < (*target)->pixelHeight(); ++y)
            for (int x = 0; x < (*target)->pixelWidth(); ++x) {
                if ((*target)->pixelAt(x, y).r >= 128) continue;
                const draw::Point c(x + 0.5, y + 0.5);
                if (draw::pointInRect(c, image)) ++inImage;
                else if (draw::pointInRect(c, arrowAt)) ++inArrow;
                else ++elsewhere;
            }
        EXPECT_EQ(inImage, 64);
        EXPECT_GT(inArrow, 0);
        EXPECT_EQ(elsewhere, 0);
    }
}

// The sidebar's button draws its own picture in the appearance's ink: dark
// on a light sidebar, light on a dark one.
TEST_F(SidebarControlsTest, TheContextButtonPictureFollowsTheAppearance) {
    struct Reset {
        ~Reset() { kit::setDarkAppearance(false); }
    } reset;
    ZDContextButtonCell button(draw::Rect(0, 0, 36, 22));
    button.setImageName("SidebarContextButton");
    // The lightest green among the clearly painted pixels of the picture.
    auto lightest = [&] {
        auto picture = button.image();
        EXPECT_TRUE(picture);
        int most = -1;
        if (picture)
            for (int y = 0; y < picture->pixelHeight(); ++y)
                for (int x = 0; x < picture->pixelWidth(); ++x) {
                    const draw::Rgba8 c = picture->colorAt(x, y);
                    if (c.a >= 200) most = std::max<int>(most, c.g);
                }
        return most;
    };
    const int light = lightest();
    ASSERT_GE(light, 0) << "the picture paints something";
    EXPECT_LT(light, 110);
    kit::setDarkAppearance(true);
    EXPECT_GT(lightest(), 150);
}

// A real press on the context button below the outline shows the selected
// rows' menu with the canvases' section kept in front (a right-click on the
// same row drops it); its items work; no status bar, no button.
TEST_F(SidebarControlsTest, TheContextButtonShowsTheSelectedRowsMenuOnAPress) {
    // The canvas view's commands, as at start-up: the graphics section offers those it accepts.
    installCanvasCommands();
    GraphicViewPasteboard::registerCommands(DravelWindowController::forwardAction);
    DravelWindowController* wc = open(1);
    wc->window()->orderFront();
    wc->window()->display();
    ZDModel* a = doc->canvas(0);
    auto box = addBox(a, 10, 10);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    settle();
    o->expandItem(a);
    o->expandItem(a->combinedLayers().front().get());
    o->selectRowIndexes({o->rowForItem(box.get())}, false);
    settle();
    ZDContextButtonCell* button = cc->contextButton();
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->window(), wc->window()) << "the button is placed in the window";
    ASSERT_FALSE(cc->statusBar()->isHidden());
    // Below the outline's scroll view, in the sidebar's own (flipped) coordinates.
    kit::View* pane = cc->view();
    ASSERT_TRUE(pane->isFlipped());
    kit::ScrollView* scroller = o->enclosingScrollView();
    const draw::Rect scroll = pane->convertRectFromView(scroller->bounds(), scroller);
    const draw::Rect at = pane->convertRectFromView(button->bounds(), button);
    EXPECT_GE(at.minY(), scroll.maxY() - 1e-9) << "the button lies below the outline";
    EXPECT_LE(at.maxY(), pane->bounds().maxY() + 1e-9);

    std::vector<std::vector<std::string>> shown;
    long choice = -1;
    kit::Menu::setPopUpHandler([&](kit::Menu& m) {
        shown.push_back(titles(m));
        return choice;
    });
    click(button, {10, 10});
    ASSERT_EQ(shown.size(), 1u) << "one press, one menu";
    const auto& menu = shown[0];
    EXPECT_GE(indexOf(menu, "New Canvas"), 0) << "the canvases' section is kept";
    ASSERT_GE(indexOf(menu, "Cut"), 0) << "the graphic's section";
    EXPECT_LT(indexOf(menu, "New Canvas"), indexOf(menu, "Cut")) << "canvases first";
    auto right = cc->menuForRows({o->rowForItem(box.get())}, o->rowForItem(box.get()));
    ASSERT_TRUE(right);
    EXPECT_EQ(indexOf(titles(*right), "New Canvas"), -1) << "a right-click drops the canvases";

    // Choosing an item performs it.
    choice = static_cast<long>(std::find_if(button->lastMenu()->items().begin(), button->lastMenu()->items().end(),
                                            [](auto& i) { return i->title() == "New Canvas"; }) -
                               button->lastMenu()->items().begin());
    click(button, {10, 10});
    settle();
    EXPECT_EQ(doc->portfolio.models().size(), 2u);

    // Hidden with the status bar, and in the Stencils view.
    cc->toggleStatusBar();
    EXPECT_TRUE(cc->statusBar()->isHidden());
    cc->toggleStatusBar();
    EXPECT_FALSE(cc->statusBar()->isHidden());
    cc->setViewType(4);
    EXPECT_TRUE(cc->statusBar()->isHidden());
    cc->setViewType(0);
    EXPECT_FALSE(cc->statusBar()->isHidden());
    cc->setPresentationMode(true);
    EXPECT_TRUE(cc->statusBar()->isHidden());
    cc->setPresentationMode(false);
    EXPECT_FALSE(cc->statusBar()->isHidden());
}

// A click on a layer row's picture selects the row as a click beside it
// does; with full keyboard access the picture still never takes the focus.
TEST_F(SidebarControlsTest, ALayerPictureClickIsTheRowsAndNeverTakesTheFocus) {
    kit::Application::shared().setFullKeyboardAccessEnabled(true);
    DravelWindowController* wc = open(1);
    wc->window()->orderFront();
    wc->window()->display();
    ZDModel* a = doc->canvas(0);
    a->addLayerAtCombinedIndex(1, nullptr);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    settle();
    o->expandItem(a);
    o->tile();
    wc->window()->display();
    ZDLayer* second = a->combinedLayers()[1].get();
    const long row = o->rowForItem(second);
    ASSERT_GE(row, 0);
    auto* cell = dynamic_cast<ZDListObjectCellView*>(o->viewAtColumn(0, row, true));
    ASSERT_NE(cell, nullptr);
    ZDLayerImageView* picture = cell->layerImageView();
    ASSERT_NE(picture, nullptr);
    ASSERT_FALSE(picture->isHidden());
    ASSERT_GT(picture->bounds().size.width, 0);
    EXPECT_FALSE(picture->acceptsFirstResponder());
    o->selectRowIndexes({}, false);
    settle();
    click(picture, {picture->bounds().midX(), picture->bounds().midY()});
    EXPECT_EQ(o->selectedRowIndexes(), kit::IndexSet{row}) << "the row is selected";
    EXPECT_NE(wc->window()->firstResponder(), picture);
    // Tab goes round the window's key views without stopping on it.
    for (int i = 0; i < 30; ++i) {
        wc->window()->selectNextKeyView(nullptr);
        EXPECT_NE(wc->window()->firstResponder(), picture);
    }
}

}  // namespace

namespace {

// Keys on the real loop with full keyboard access: Tab reaches the context
// button and goes on past it (the picture of a layer row is never a stop),
// Space opens its menu, and Escape and the arrows on it neither open a menu
// nor keep the focus from moving on.
TEST_F(SidebarControlsTest, KeysReachTheContextButtonAndGoOnPastIt) {
    kit::Application::shared().setFullKeyboardAccessEnabled(true);
    DravelWindowController* wc = open(1);
    wc->window()->orderFront();
    wc->window()->makeKeyWindow();
    wc->window()->display();
    ZDModel* a = doc->canvas(0);
    auto box = addBox(a, 10, 10);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    settle();
    o->expandItem(a);
    o->expandItem(a->combinedLayers().front().get());
    o->selectRowIndexes({o->rowForItem(box.get())}, false);
    settle();
    int menus = 0;
    kit::Menu::setPopUpHandler([&](kit::Menu&) {
        ++menus;
        return -1L;
    });
    kit::Application& app = kit::Application::shared();
    auto press = [&](const std::string& chars, unsigned short code = 0, unsigned mods = 0) {
        app.postEvent(kit::Event::key(kit::EventType::KeyDown, chars, chars, mods, code, false, wc->window()));
        app.postEvent(kit::Event::key(kit::EventType::KeyUp, chars, chars, mods, code, false, wc->window()));
        settle();
    };
    ZDContextButtonCell* button = cc->contextButton();
    wc->window()->makeFirstResponder(o);
    std::vector<kit::Responder*> stops;
    for (int i = 0; i < 40 && wc->window()->firstResponder() != button; ++i) {
        press("\t");
        stops.push_back(wc->window()->firstResponder());
    }
    ASSERT_EQ(wc->window()->firstResponder(), button) << "Tab reaches the context button";
    for (kit::Responder* r : stops) EXPECT_EQ(dynamic_cast<ZDLayerImageView*>(r), nullptr);
    EXPECT_EQ(menus, 0) << "reaching it opens nothing";
    press(" ");
    EXPECT_EQ(menus, 1) << "Space opens the menu";
    EXPECT_EQ(wc->window()->firstResponder(), button);
    const std::string esc = "\x1b";
    press(esc);
    EXPECT_EQ(menus, 1);
    EXPECT_NE(wc->window(), nullptr);
    EXPECT_EQ(wc->window()->firstResponder(), button) << "Escape leaves the focus where it is";
    // Shift+Tab leaves it for the view before it in the loop (the outline
    // takes the keys only from a click), and Tab comes back.
    press(std::string(1, char(25)), 0, kit::EventModifierFlags::Shift);
    kit::Responder* before = wc->window()->firstResponder();
    EXPECT_NE(before, button) << "Shift+Tab goes back";
    EXPECT_EQ(dynamic_cast<ZDLayerImageView*>(before), nullptr);
    press("\t");
    EXPECT_EQ(wc->window()->firstResponder(), button);
    press("\t");
    EXPECT_NE(wc->window()->firstResponder(), button) << "Tab goes on past it";
}

}  // namespace

namespace {

// Tab away from the rows: the selected row is drawn again, now in the
// quieter colour of an outline without the focus (as after a click on the
// canvas).
TEST_F(SidebarControlsTest, TabbingAwayFromTheRowsRedrawsTheirSelection) {
    DravelWindowController* wc = open(1);
    wc->window()->orderFront();
    wc->window()->makeKeyWindow();
    ZDModel* a = doc->canvas(0);
    auto box = addBox(a, 10, 10);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    settle();
    o->expandItem(a);
    o->expandItem(a->combinedLayers().front().get());
    o->selectRowIndexes({o->rowForItem(box.get())}, false);
    o->forceFirstResponder();
    settle();
    wc->window()->display();
    ASSERT_EQ(wc->window()->firstResponder(), o);
    ASSERT_FALSE(o->needsDisplay());
    wc->window()->selectNextKeyView(nullptr);  // what Tab does
    ASSERT_NE(wc->window()->firstResponder(), o);
    EXPECT_TRUE(o->needsDisplay()) << "the selection's colour follows the focus";
}

}  // namespace
