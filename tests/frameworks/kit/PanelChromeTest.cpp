// The chrome of panels and menus as Qt shows it: only document windows
// carry the menu bar, labels are as wide as their text, a mixed menu item
// shows a dash, and a pop-up button's menu opens over the button.

#include <functional>
#include <memory>
#include <string>

#include "KitTestEnvironment.h"
#include "draw/Context.h"
#include "kit/Application.h"
#include "kit/ColorPanel.h"
#include "kit/FontManager.h"
#include "kit/FontPanel.h"
#include "kit/Image.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/PopUpButton.h"
#include "kit/SystemColors.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "kit/WindowController.h"
#include "kit/WindowKinds.h"
#include "kit/Document.h"

using namespace kit;
namespace kt = kit::testing;
using draw::Rect;

namespace {

struct PanelChrome : kittest::KitTest {
    void SetUp() override {
        KitTest::SetUp();
        auto menu = std::make_shared<Menu>();
        auto file = std::make_shared<Menu>("File");
        file->addItem("Close", Selector("performClose:"), "w");
        menu->addItem("File", {})->setSubmenu(file);
        app->setMainMenu(menu);
    }
    void TearDown() override {
        app->setMainMenu(nullptr);
        KitTest::TearDown();
    }
};

}  // namespace

TEST_F(PanelChrome, OnlyDocumentWindowsCarryTheMenuBar) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Window>()> make;
        bool menuBar;
    };
    const Case cases[] = {
        {"document window", [] { return std::make_unique<Window>(Rect(100, 100, 400, 300)); }, true},
        {"utility panel",
         [] {
             return std::make_unique<Window>(Rect(100, 100, 200, 300), WindowStyle::Titled | WindowStyle::Closable |
                                                                           WindowStyle::UtilityWindow);
         },
         false},
        {"floating panel",
         [] {
             auto w = std::make_unique<Window>(Rect(100, 100, 200, 300), WindowStyle::Titled | WindowStyle::Closable);
             w->setLevel(WindowLevel::Floating);
             return w;
         },
         false},
        {"document-modal panel",
         [] { return std::make_unique<Window>(Rect(100, 100, 300, 120), WindowStyle::Titled | WindowStyle::DocModal); },
         false},
        {"borderless window", [] { return std::make_unique<Window>(Rect(100, 100, 60, 20), WindowStyle::Borderless); },
         false},
    };
    for (const Case& c : cases) {
        auto w = c.make();
        w->orderFront();
        EXPECT_EQ(kt::windowHasMenuBar(*w), c.menuBar) << c.name;
    }
    // A titled window whose controller holds no document is a panel (the
    // preferences, the shortcut editor), as is one marked so (the console);
    // the controller of a document makes a document window. Panels never
    // become main.
    for (bool withDocument : {false, true}) {
        Document document;
        WindowController controller(std::make_unique<Window>(Rect(100, 100, 400, 300)));
        Window* w = controller.window();
        if (withDocument) controller.setDocument(&document);
        w->makeKeyAndOrderFront();
        EXPECT_EQ(kt::windowHasMenuBar(*w), withDocument);
        EXPECT_EQ(app->mainWindow() == w, withDocument);
        w->orderOut();
        controller.setDocument(nullptr);
    }
    {
        Window marked(Rect(100, 100, 400, 300));
        setWindowIsPanel(marked);
        marked.makeKeyAndOrderFront();
        EXPECT_FALSE(kt::windowHasMenuBar(marked));
        EXPECT_NE(app->mainWindow(), &marked);
    }
    // A sheet is no document window either.
    Window document(Rect(100, 100, 400, 300));
    document.makeKeyAndOrderFront();
    Window sheet(Rect(0, 0, 300, 120), WindowStyle::Titled);
    document.beginSheet(&sheet, nullptr);
    EXPECT_TRUE(kt::windowHasMenuBar(document));
    EXPECT_FALSE(kt::windowHasMenuBar(sheet));
    document.endSheet(&sheet);
}

// The menu bar and its menus take the appearance's colours, in windows shown
// before the switch and after it, and go back with it.
TEST_F(PanelChrome, MenuBarsAndTheirMenusFollowTheAppearance) {
    Window before(Rect(100, 100, 400, 300));
    before.makeKeyAndOrderFront();
    const int lightBar = kt::menuBarGroundGrey(before), lightMenu = kt::menuBarMenuGroundGrey(before, 0);
    EXPECT_GT(lightBar, 160);
    EXPECT_GT(lightMenu, 160);
    EXPECT_GT(kt::menuBarShownGrey(before), 160) << "on the screen";
    // Painted anew by the switch itself: the X11 platform does not pass the
    // update requests of a window's menu bar on while kit's run loop runs.
    EXPECT_GE(kt::menuBarPaintsDuring(before, [] { setDarkAppearance(true); }), 1);
    const int shownDark = kt::menuBarShownGrey(before);
    Window after(Rect(140, 140, 400, 300));
    after.makeKeyAndOrderFront();
    const int darkBar[] = {kt::menuBarGroundGrey(before), kt::menuBarGroundGrey(after)};
    const int darkMenu[] = {kt::menuBarMenuGroundGrey(before, 0), kt::menuBarMenuGroundGrey(after, 0)};
    EXPECT_GE(kt::menuBarPaintsDuring(before, [] { setDarkAppearance(false); }), 1);
    const int shownLight = kt::menuBarShownGrey(before);
    EXPECT_GE(shownDark, 0);
    EXPECT_LT(shownDark, 90) << "the bar shown on the screen, not only as it would paint";
    EXPECT_GT(shownLight, 160) << "and light on the screen again";
    for (int i = 0; i < 2; ++i) {
        const char* which = i == 0 ? "shown before the switch" : "shown after it";
        EXPECT_GE(darkBar[i], 0) << which;
        EXPECT_LT(darkBar[i], 90) << "the menu bar, " << which;
        EXPECT_GE(darkMenu[i], 0) << which;
        EXPECT_LT(darkMenu[i], 90) << "the File menu, " << which;
    }
    EXPECT_EQ(kt::menuBarGroundGrey(before), lightBar) << "light again";
    EXPECT_EQ(kt::menuBarMenuGroundGrey(before, 0), lightMenu);
}

TEST_F(PanelChrome, BorderlessWindowsHaveNoFrameAndTakeNoFocus) {
    Window tip(Rect(100, 100, 60, 20), WindowStyle::Borderless);
    tip.orderFront();
    EXPECT_TRUE(kt::isNativeFramelessTip(tip));
    Window document(Rect(100, 100, 400, 300));
    document.orderFront();
    EXPECT_FALSE(kt::isNativeFramelessTip(document));
}

TEST_F(PanelChrome, FontAndColourPanelsCarryNoMenuBar) {
    FontPanel* fonts = FontManager::shared().fontPanel(true);
    fonts->orderFrontPanel();
    EXPECT_FALSE(kt::windowHasMenuBar(*fonts));
    ColorPanel& colours = ColorPanel::shared();
    colours.orderFrontPanel();
    EXPECT_FALSE(kt::windowHasMenuBar(colours));
}

TEST_F(PanelChrome, LabelsAreAsWideAsTheirTextInTheWidgetsFont) {
    Window window(Rect(100, 100, 400, 200));
    window.orderFront();
    // Made narrower than its text: the label grows to fit.
    auto* label = window.contentView()->addSubview(TextField::labelWithString({10, 10, 30, 20}, "Document Color:"));
    EXPECT_GT(label->frame().size.width, 30);
    Rect ink = kt::nativeWidgetInkBounds(*label, 200);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LE(ink.maxX(), label->frame().size.width);

    // The check sees clipping: the same label squeezed back shows ink past its edge.
    auto* squeezed = window.contentView()->addSubview(TextField::labelWithString({10, 50, 30, 20}, "Document Color:"));
    squeezed->setFrameSize({40, 20});
    EXPECT_GT(kt::nativeWidgetInkBounds(*squeezed, 200).maxX(), 40);

    // sizeToFit follows a longer text; a wide frame given stays.
    auto* wide = window.contentView()->addSubview(TextField::labelWithString({10, 90, 300, 20}, "Size:"));
    EXPECT_DOUBLE_EQ(wide->frame().size.width, 300);
    wide->setStringValue("A much longer text than before, still on one line");
    wide->sizeToFit();
    EXPECT_LE(kt::nativeWidgetInkBounds(*wide, 200).maxX(), wide->frame().size.width);
    EXPECT_DOUBLE_EQ(wide->frame().origin.x, 10);
}

TEST_F(PanelChrome, FontPanelLabelsShowAllTheirTextAndOverlapNothing) {
    FontPanel* panel = FontManager::shared().fontPanel(true);
    panel->orderFrontPanel();
    const auto& views = panel->contentView()->subviews();
    int labels = 0;
    for (const auto& v : views) {
        auto* field = dynamic_cast<TextField*>(v.get());
        if (!field || field->isEditable() || field->isHidden() || field->stringValue().empty()) continue;
        if (field->stringValue().back() != ':') continue;  // the preview line is no label
        ++labels;
        EXPECT_LE(kt::nativeWidgetInkBounds(*field, 200).maxX(), field->frame().size.width) << field->stringValue();
        for (const auto& other : views) {
            if (other.get() == field || other->isHidden()) continue;
            EXPECT_FALSE(draw::intersectsRect(other->frame(), field->frame())) << field->stringValue();
        }
    }
    EXPECT_GE(labels, 5);  // Collection, Family, Typeface, Size, Text Color, Document Color
}

TEST_F(PanelChrome, MixedMenuItemShowsADashOnACheckAndOffNothing) {
    Menu menu("Format");
    menu.addItem("Bold", {})->setState(ControlState::On);
    menu.addItem("Italic", {})->setState(ControlState::Mixed);
    menu.addItem("Underline", {})->setState(ControlState::Off);
    auto ink = kt::menuItemMarkInk(menu);
    ASSERT_EQ(ink.size(), 3u);
    const Rect check = ink[0], dash = ink[1];
    ASSERT_FALSE(check.isEmpty());
    ASSERT_FALSE(dash.isEmpty());
    EXPECT_TRUE(ink[2].isEmpty());
    // A dash: flat and wide; a check mark is not.
    EXPECT_LE(dash.size.height, 3);
    EXPECT_GE(dash.size.width, 2 * dash.size.height);
    EXPECT_GT(check.size.height, 2 * dash.size.height);
    // From mixed back to on: the check again, no dash.
    menu.itemAt(1)->setState(ControlState::On);
    auto again = kt::menuItemMarkInk(menu);
    EXPECT_EQ(again[1].size, check.size);
}

TEST_F(PanelChrome, PopUpMenuOpensWithTheSelectedItemOverTheButton) {
    Window window(Rect(100, 100, 400, 400));
    window.makeKeyAndOrderFront();
    auto* popUp = window.contentView()->addSubview(std::make_unique<PopUpButton>(Rect(60, 200, 180, 26)));
    popUp->addItemsWithTitles({"Solid", "Dashed", "Dotted", "Dash-dot", "None"});
    popUp->selectItemAtIndex(2);
    const Rect button = popUp->frame();
    auto placed = kt::openPopUpButtonMenu(*popUp);
    ASSERT_FALSE(placed.menu.isEmpty());
    EXPECT_NEAR(placed.selectedItem.midY(), button.midY(), 3);
    // The items' titles start where the button's does; the menu covers the button's width.
    ASSERT_GE(placed.itemTitleX, 0);
    ASSERT_GE(placed.buttonTitleX, 0);
    EXPECT_NEAR(placed.itemTitleX, placed.buttonTitleX, 2);
    EXPECT_LE(placed.menu.minX(), button.minX());
    EXPECT_GE(placed.menu.maxX(), button.maxX() - 1);
    // The items before the selected one lie above the button.
    EXPECT_GT(placed.menu.maxY(), button.maxY());

    // A pull-down hangs its menu below the button.
    popUp->setPullsDown(true);
    auto pulled = kt::openPopUpButtonMenu(*popUp);
    ASSERT_FALSE(pulled.menu.isEmpty());
    EXPECT_LE(pulled.menu.maxY(), button.minY());
    EXPECT_NEAR(pulled.menu.minX(), button.minX(), 2);
}

TEST_F(PanelChrome, WideItemImagesKeepTheirWidthInThePopUpsMenu) {
    // A 50 x 12 point picture (a dash pattern's), drawn at the window's scale 2.
    if (!ImageRegistry::shared().render("PanelChromeTestWide", {50, 12}, 2.0)) {
        auto image = Image::fromDrawing("PanelChromeTestWide", {50, 12}, [](draw::Context& c, const draw::Rect& r) {
            c.fillRect(r, draw::Color::blackColor());
        });
        ImageRegistry::shared().registerImage(image);
    }
    auto wide = ImageRegistry::shared().render("PanelChromeTestWide", {50, 12}, 2.0);
    ASSERT_TRUE(wide);
    Window window(Rect(100, 100, 400, 400));
    window.makeKeyAndOrderFront();
    auto* popUp = window.contentView()->addSubview(std::make_unique<PopUpButton>(Rect(60, 200, 180, 26)));
    popUp->addItemsWithTitles({"a", "b", "plain"});
    popUp->itemAtIndex(0)->setImage(wide);
    popUp->itemAtIndex(1)->setImage(wide);
    popUp->selectItemAtIndex(0);
    // Where a title begins past the image column, from the menu's left edge.
    auto inset = [&] {
        auto placed = kt::openPopUpButtonMenu(*popUp);
        EXPECT_GE(placed.itemTitleX, 0);
        return std::pair(placed.itemTitleX - placed.menu.minX(), placed.selectedItem.size.height);
    };
    const auto [squareInset, squareRow] = inset();
    popUp->setImageSize({50, 12});
    EXPECT_EQ(popUp->imageSize(), draw::Size(50, 12));
    const auto [wideInset, wideRow] = inset();
    // The image column holds the whole width; the rows stay as low as the text needs.
    EXPECT_GE(wideInset, 50);
    EXPECT_GT(wideInset, squareInset + 20);
    EXPECT_LE(wideRow, squareRow + 4);
}
