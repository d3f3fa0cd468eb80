// Floating windows on a real X server under a window manager: a window of
// the floating level stays above a document window the user clicks, a
// window of fixed width keeps it when the window manager is asked for
// another size, and a panel opens where the program puts it, moved inside
// the screen's work area with its frame. Runs through key_window_settles_on_x.sh (xcb platform,
// under openbox); under the offscreen platform, or without a window manager
// and xdotool, it is skipped.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "kit/ColorPanel.h"
#include "kit/KeyboardTesting.h"
#include "kit/Screen.h"
#include "kit/TextField.h"
#include "kit/Toolbar.h"
#include "kit/Button.h"
#include "kit/Window.h"

using namespace kit;

namespace {

using kittest::shell;

class FloatingWindowOnX : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        if (!kittest::onRealXServer()) GTEST_SKIP() << "needs a real X server";
        if (shell("command -v xdotool").empty() || shell("command -v xprop").empty())
            GTEST_SKIP() << "needs xdotool and xprop";
        if (shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos)
            GTEST_SKIP() << "needs a window manager";
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    }
    // The window manager's client titled so (0 when there is none).
    static unsigned long windowTitled(const std::string& title) {
        const std::vector<unsigned long> clients = stacking();
        std::istringstream in(shell("xdotool search --name '^" + title + "$'"));
        std::string line;
        while (std::getline(in, line))
            if (unsigned long id = std::strtoul(line.c_str(), nullptr, 10); indexOf(clients, id) >= 0) return id;
        return 0;
    }
    // The window manager's clients, bottom first.
    static std::vector<unsigned long> stacking() {
        // "_NET_CLIENT_LIST_STACKING: window id # 0x400006, 0x600006"
        std::string list = shell("xprop -root -notype _NET_CLIENT_LIST_STACKING");
        std::vector<unsigned long> out;
        const std::size_t eq = list.find('#');
        if (eq == std::string::npos) return out;
        std::istringstream in(list.substr(eq + 1));
        std::string item;
        while (std::getline(in, item, ','))
            if (unsigned long id = std::strtoul(item.c_str(), nullptr, 16)) out.push_back(id);
        return out;
    }
    static long indexOf(const std::vector<unsigned long>& list, unsigned long id) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] == id) return long(i);
        return -1;
    }
    // Four numbers of a root-window or window property ("NAME(CARDINAL) = 1, 2, 3, 4").
    static std::vector<long> cardinals(const std::string& command) {
        const std::string text = shell(command);
        std::vector<long> out;
        const std::size_t eq = text.find('=');
        if (eq == std::string::npos) return out;
        std::istringstream in(text.substr(eq + 1));
        std::string item;
        while (std::getline(in, item, ',')) out.push_back(std::strtol(item.c_str(), nullptr, 10));
        return out;
    }
    // Runs the loop for half a second of its clock: the window manager answers meanwhile.
    void settle() {
        auto& loop = fnd::RunLoop::main();
        const double until = loop.now() + 0.5;
        while (loop.now() < until) app->runFor(0.05);
    }
};

TEST_F(FloatingWindowOnX, AFloatingWindowStaysAboveTheDocumentWindowTheUserClicks) {
    // Screen 1280 x 800; bottom-left origin. The document from y 300 to 700
    // (from the top), the panel over its left part.
    Window document(draw::Rect(100, 100, 600, 400), WindowStyle::Standard);
    document.setTitle("Floating test document");
    Window panel(draw::Rect(150, 250, 296, 200),
                 WindowStyle::Titled | WindowStyle::Closable | WindowStyle::Resizable | WindowStyle::UtilityWindow);
    panel.setTitle("Floating test panel");
    panel.setLevel(WindowLevel::Floating);
    document.makeKeyAndOrderFront(nullptr);
    settle();
    panel.orderFront(nullptr);
    settle();
    const unsigned long doc = windowTitled("Floating test document"), floating = windowTitled("Floating test panel");
    ASSERT_NE(doc, 0u);
    ASSERT_NE(floating, 0u);
    // A click on the document's part that the panel does not cover raises the document.
    shell("xdotool mousemove 600 650 click 1");
    settle();
    const std::vector<unsigned long> order = stacking();
    ASSERT_GE(indexOf(order, doc), 0);
    ASSERT_GE(indexOf(order, floating), 0);
    EXPECT_GT(indexOf(order, floating), indexOf(order, doc)) << "the panel is above the document";
    // The same after the document is made key by the program.
    document.makeKeyAndOrderFront(nullptr);
    settle();
    EXPECT_GT(indexOf(stacking(), floating), indexOf(stacking(), doc));
}

TEST_F(FloatingWindowOnX, AWindowOfFixedWidthKeepsItWhenTheWindowManagerResizesIt) {
    Window panel(draw::Rect(150, 250, 296, 300),
                 WindowStyle::Titled | WindowStyle::Closable | WindowStyle::Resizable | WindowStyle::UtilityWindow);
    panel.setTitle("Fixed width panel");
    panel.setLevel(WindowLevel::Floating);
    panel.setContentMinSize({296, 100});
    panel.setContentMaxSize({296, 0});
    panel.orderFront(nullptr);
    settle();
    const unsigned long id = windowTitled("Fixed width panel");
    ASSERT_NE(id, 0u);
    shell("xdotool windowsize " + std::to_string(id) + " 500 500");
    settle();
    const std::string geometry = shell("xdotool getwindowgeometry " + std::to_string(id));
    EXPECT_NE(geometry.find("Geometry: 296x"), std::string::npos)
        << geometry << shell("xprop -id " + std::to_string(id) + " WM_NORMAL_HINTS");
    EXPECT_EQ(panel.frame().size.width, 296);
    EXPECT_GT(panel.frame().size.height, 300) << "the height follows: " << geometry;

    // Without a maximum the window takes the size asked for.
    Window free(draw::Rect(500, 250, 296, 300), WindowStyle::Titled | WindowStyle::Resizable);
    free.setTitle("Free panel");
    free.setContentMinSize({200, 100});
    free.orderFront(nullptr);
    settle();
    const unsigned long other = windowTitled("Free panel");
    ASSERT_NE(other, 0u);
    shell("xdotool windowsize " + std::to_string(other) + " 500 500");
    settle();
    EXPECT_EQ(free.frame().size.width, 500);
}

// A window made without Resizable keeps its size when the window manager is
// asked for another (the panel's rows would sit in a corner of an empty
// window), while the program still sizes it as it likes.
TEST_F(FloatingWindowOnX, AWindowMadeWithoutResizableKeepsItsSizeButThePrograms) {
    const struct {
        const char* title;
        unsigned style;
        bool floating;
        double width, height;
    } cases[] = {
        {"Fixed utility panel", WindowStyle::Titled | WindowStyle::Closable | WindowStyle::UtilityWindow, true, 296, 200},
        {"Fixed titled window", WindowStyle::Titled | WindowStyle::Closable | WindowStyle::Miniaturizable, false, 420, 260},
    };
    auto geometry = [](unsigned long id) {
        // "Geometry: 296x200"
        const std::string text = shell("xdotool getwindowgeometry " + std::to_string(id));
        const std::size_t at = text.find("Geometry: ");
        long w = 0, h = 0;
        if (at != std::string::npos) std::sscanf(text.c_str() + at, "Geometry: %ldx%ld", &w, &h);
        return std::make_pair(w, h);
    };
    auto hints = [](unsigned long id) { return shell("xprop -id " + std::to_string(id) + " WM_NORMAL_HINTS"); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Window window(draw::Rect(150, 250, c.width, c.height), c.style);
        window.setTitle(c.title);
        if (c.floating) window.setLevel(WindowLevel::Floating);
        window.orderFront(nullptr);
        settle();
        const unsigned long id = windowTitled(c.title);
        ASSERT_NE(id, 0u);
        // It opens at its size, and the window manager is told that size as both limits.
        EXPECT_EQ(geometry(id), std::make_pair(long(c.width), long(c.height)));
        const std::string size = std::to_string(long(c.width)) + " by " + std::to_string(long(c.height));
        EXPECT_NE(hints(id).find("minimum size: " + size), std::string::npos) << hints(id);
        EXPECT_NE(hints(id).find("maximum size: " + size), std::string::npos) << hints(id);

        // The window manager is refused.
        shell("xdotool windowsize " + std::to_string(id) + " 600 500");
        settle();
        EXPECT_EQ(geometry(id), std::make_pair(long(c.width), long(c.height)));
        EXPECT_EQ(window.frame().size, draw::Size(c.width, c.height));

        // The program is not: larger, then smaller than it opened.
        for (const draw::Size next : {draw::Size(c.width + 60, c.height + 40), draw::Size(c.width - 50, c.height - 30)}) {
            const draw::Rect f = window.frame();
            window.setFrame(draw::Rect(f.origin.x, f.maxY() - next.height, next.width, next.height), true);
            settle();
            EXPECT_EQ(window.frame().size, next);
            EXPECT_EQ(geometry(id), std::make_pair(long(next.width), long(next.height))) << hints(id);
            shell("xdotool windowsize " + std::to_string(id) + " 600 500");
            settle();
            EXPECT_EQ(geometry(id), std::make_pair(long(next.width), long(next.height))) << "held at the program's size";
        }
        // A larger minimum makes it larger.
        window.setContentMinSize({c.width + 100, c.height + 100});
        settle();
        EXPECT_EQ(window.frame().size, draw::Size(c.width + 100, c.height + 100));
        EXPECT_EQ(geometry(id), std::make_pair(long(c.width + 100), long(c.height + 100)));
    }
}

// The Motif hints' functions and decorations of a client (MWM_FUNC_MAXIMIZE
// 0x10, MWM_DECOR_MAXIMIZE 0x40): what the window manager offers and draws.
TEST_F(FloatingWindowOnX, AWindowOfFixedSizeOffersNoMaximize) {
    auto maximize = [](unsigned long id) {
        // "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x3e, 0x7e, 0x0, 0x0"
        const std::string text = shell("xprop -id " + std::to_string(id) + " _MOTIF_WM_HINTS");
        const std::size_t eq = text.find('=');
        std::vector<long> v;
        if (eq != std::string::npos) {
            std::istringstream in(text.substr(eq + 1));
            std::string item;
            while (std::getline(in, item, ',')) v.push_back(std::strtol(item.c_str(), nullptr, 16));
        }
        // No hints at all: the window manager offers everything.
        if (v.size() < 3) return std::make_pair(true, true);
        const bool functionsGiven = v[0] & 1, decorationsGiven = v[0] & 2;
        // Bit 1 ("all") turns the list round: all but those given.
        auto offers = [](long bits, long bit) { return (bits & 1) ? !(bits & bit) : bool(bits & bit); };
        return std::make_pair(!functionsGiven || offers(v[1], 0x10), !decorationsGiven || offers(v[2], 0x40));
    };
    Window fixed(draw::Rect(200, 200, 400, 300), WindowStyle::Standard);
    fixed.setTitle("Fixed size window");
    fixed.setContentMinSize({400, 300});
    fixed.setContentMaxSize({400, 300});
    fixed.orderFront(nullptr);
    settle();
    const unsigned long id = windowTitled("Fixed size window");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(maximize(id), std::make_pair(false, false)) << shell("xprop -id " + std::to_string(id) + " _MOTIF_WM_HINTS");
    EXPECT_TRUE(fixed.isVisible());
    EXPECT_NE(shell("xprop -id " + std::to_string(id) + " _NET_WM_ALLOWED_ACTIONS").find("_NET_WM_ACTION_CLOSE"),
              std::string::npos) << "it can still be closed";

    // One that can grow offers it, and so does the fixed one once it may grow.
    Window free(draw::Rect(700, 200, 400, 300), WindowStyle::Standard);
    free.setTitle("Growing window");
    free.setContentMinSize({200, 100});
    free.orderFront(nullptr);
    settle();
    const unsigned long other = windowTitled("Growing window");
    ASSERT_NE(other, 0u);
    EXPECT_EQ(maximize(other), std::make_pair(true, true));
    fixed.setContentMaxSize({0, 0});
    settle();
    EXPECT_EQ(maximize(windowTitled("Fixed size window")), std::make_pair(true, true));
}

// Where a panel's client area really is (X coordinates, top-left origin),
// and the rectangle of its frame, the window manager's border included.
struct PlacedOnX {
    long x = 0, y = 0, width = 0, height = 0;
    long left = 0, right = 0, top = 0, bottom = 0;  // _NET_FRAME_EXTENTS
};

TEST_F(FloatingWindowOnX, APanelOpensWhereItIsPutAndInsideTheWorkArea) {
    // Each panel's top-left corner is asked for in X coordinates (as a drop
    // point is), some from the screen's bottom right corner; kit's frames
    // have their origin at the bottom left.
    const draw::Rect screen = kit::Screen::mainScreen().frame();
    const struct {
        const char* title;
        long x, y;       // the top-left asked for
        bool fromFar;    // x and y count from the right and bottom edges
        bool fitsThere;  // the frame fits at that place
    } cases[] = {
        {"Placed inside", 300, 200, false, true},
        {"Placed at the bottom right", 80, 100, true, false},
        {"Placed at the top left", 0, 0, false, false},
    };
    const double screenHeight = screen.size.height;
    const std::vector<long> area = cardinals("xprop -root _NET_WORKAREA");
    ASSERT_GE(area.size(), 4u);
    for (auto c : cases) {
        if (c.fromFar) c.x = long(screen.size.width) - c.x, c.y = long(screenHeight) - c.y;
        SCOPED_TRACE(c.title);
        Window panel(draw::Rect(double(c.x), screenHeight - double(c.y) - 360, 296, 360),
                     WindowStyle::Titled | WindowStyle::Closable | WindowStyle::Resizable | WindowStyle::UtilityWindow);
        panel.setTitle(c.title);
        panel.setLevel(WindowLevel::Floating);
        panel.orderFront(nullptr);
        settle();
        const unsigned long id = windowTitled(c.title);
        ASSERT_NE(id, 0u);
        // xwininfo's absolute corner is the client area's (xdotool adds the frame's offset to it).
        PlacedOnX on;
        const std::string geometry = shell("xwininfo -id " + std::to_string(id));
        auto number = [&geometry](const char* label) {
            const std::size_t at = geometry.find(label);
            return at == std::string::npos ? -1L : std::strtol(geometry.c_str() + at + std::strlen(label), nullptr, 10);
        };
        on.x = number("Absolute upper-left X:");
        on.y = number("Absolute upper-left Y:");
        on.width = number("Width:");
        on.height = number("Height:");
        ASSERT_GT(on.width, 0) << geometry;
        const std::vector<long> extents = cardinals("xprop -id " + std::to_string(id) + " _NET_FRAME_EXTENTS");
        ASSERT_EQ(extents.size(), 4u) << "framed by the window manager";
        on.left = extents[0], on.right = extents[1], on.top = extents[2], on.bottom = extents[3];
        // kit knows where its window is.
        const draw::Rect f = panel.frame();
        EXPECT_EQ(long(f.origin.x), on.x) << geometry;
        EXPECT_EQ(long(screenHeight - f.maxY()), on.y) << geometry;
        EXPECT_EQ(long(f.size.width), on.width);
        EXPECT_EQ(long(f.size.height), on.height);
        // The whole frame lies inside the work area.
        EXPECT_GE(on.x - on.left, area[0]) << geometry;
        EXPECT_GE(on.y - on.top, area[1]) << geometry;
        EXPECT_LE(on.x + on.width + on.right, area[0] + area[2]) << geometry;
        EXPECT_LE(on.y + on.height + on.bottom, area[1] + area[3]) << geometry;
        // Where it fits, the client area's corner is the point asked for.
        if (c.fitsThere) {
            EXPECT_EQ(on.x, c.x) << geometry;
            EXPECT_EQ(on.y, c.y) << geometry;
        }
        panel.orderOut(nullptr);
        settle();
    }
}

// A click into a text field of a window that has a sheet up, then typing:
// the window's controls take nothing while the sheet waits, and the sheet
// stays above its window and keeps the keys.
TEST_F(FloatingWindowOnX, AFieldOfAWindowWithASheetTakesNoClickOrTyping) {
    // Screen 1280 x 800; bottom-left origin. The window from y 300 to 700
    // (from the top), its field filling it but for a margin; the sheet hangs
    // from the window's top edge, over the field's upper part.
    Window document(draw::Rect(100, 100, 600, 400), WindowStyle::Standard);
    document.setTitle("Sheet test document");
    TextField* field = document.contentView()->addSubview(std::make_unique<TextField>(draw::Rect(20, 20, 560, 360)));
    field->setStringValue("abc");
    Window sheet(draw::Rect(0, 0, 300, 120), WindowStyle::Titled);
    sheet.setTitle("Sheet test sheet");
    TextField* sheetField = sheet.contentView()->addSubview(std::make_unique<TextField>(draw::Rect(20, 60, 200, 22)));
    sheet.setInitialFirstResponder(sheetField);
    document.makeKeyAndOrderFront(nullptr);
    settle();
    document.beginSheet(&sheet, [](ModalResponse) {});
    settle();
    const unsigned long doc = windowTitled("Sheet test document"), hung = windowTitled("Sheet test sheet");
    ASSERT_NE(doc, 0u);
    ASSERT_NE(hung, 0u);
    // Below the sheet, inside the window's field.
    shell("xdotool mousemove 400 620 click 1");
    settle();
    shell("xdotool type zz");
    settle();
    EXPECT_EQ(keyboard::testing::lineEditText(*field), "abc");
    EXPECT_FALSE(keyboard::testing::hasQtFocus(document, field));
    EXPECT_EQ(app->keyWindow(), &sheet);
    const std::vector<unsigned long> order = stacking();
    EXPECT_GT(indexOf(order, hung), indexOf(order, doc)) << "the sheet is above its window";
    EXPECT_NE(shell("xprop -id " + std::to_string(hung) + " WM_TRANSIENT_FOR").find("window id"), std::string::npos);
    document.endSheet(&sheet);
    settle();
    // Without the sheet the field takes the click and the typing again.
    shell("xdotool mousemove 400 620 click 1");
    settle();
    shell("xdotool type zz");
    settle();
    EXPECT_NE(keyboard::testing::lineEditText(*field).find("zz"), std::string::npos);
}

// A tool bar taller than the screen (as menu bar, tool bar and panes may be
// at a large scale factor on a small screen): the minimum the window manager
// is told still fits inside the work area with the title bar, so the window
// can be placed whole on screen.
struct TallBar : ToolbarDelegate {
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override { return {"Tall"}; }
    std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar& t) override { return toolbarDefaultItemIdentifiers(t); }
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& id, bool) override {
        auto item = std::make_shared<ToolbarItem>(id);
        item->setLabel(id);
        item->setView(Button::imageButton(draw::Rect(0, 0, 32, 900), nullptr));
        item->setMinSize({32, 900});
        return item;
    }
};

TEST_F(FloatingWindowOnX, AWindowWhoseBarsExceedTheScreenIsStillHeldToAMinimumThatFits) {
    Window document(draw::Rect(100, 100, 600, 400), WindowStyle::Standard);
    document.setTitle("Tall bar document");
    TallBar items;
    auto bar = std::make_shared<Toolbar>("TallBar");
    bar->setDelegate(&items);
    document.makeKeyAndOrderFront(nullptr);
    setWindowToolbar(document, bar);
    settle();
    settle();
    const unsigned long doc = windowTitled("Tall bar document");
    ASSERT_NE(doc, 0u);
    // "program specified minimum size: 600 by 1200"
    const std::string hints = shell("xprop -id " + std::to_string(doc) + " WM_NORMAL_HINTS");
    const std::size_t at = hints.find("minimum size:");
    ASSERT_NE(at, std::string::npos) << hints;
    int minWidth = 0, minHeight = 0;
    ASSERT_EQ(std::sscanf(hints.c_str() + at, "minimum size: %d by %d", &minWidth, &minHeight), 2) << hints;
    const std::vector<long> area = cardinals("xprop -root -notype _NET_WORKAREA");
    const std::vector<long> frame = cardinals("xprop -id " + std::to_string(doc) + " -notype _NET_FRAME_EXTENTS");
    ASSERT_GE(area.size(), 4u);
    ASSERT_EQ(frame.size(), 4u);
    EXPECT_LE(minWidth, area[2] - frame[0] - frame[1]) << hints;
    EXPECT_LE(minHeight, area[3] - frame[2] - frame[3]) << hints;
    // And the window lies whole on screen, its title bar included.
    const std::string geometry = shell("xdotool getwindowgeometry " + std::to_string(doc));
    int x = 0, y = 0;
    const std::size_t pos = geometry.find("Position:");
    ASSERT_NE(pos, std::string::npos);
    ASSERT_EQ(std::sscanf(geometry.c_str() + pos, "Position: %d,%d", &x, &y), 2) << geometry;
    EXPECT_GE(y - frame[2], area[1]) << geometry;
    setWindowToolbar(document, nullptr);
}

}  // namespace

// A page much taller than the panel's own palette, with opacity of its own.
struct TallColorPage : kit::ColorPickerPage {
    int currentMode() const override { return 127; }
    std::string buttonToolTip() const override { return "Tall Page"; }
    std::unique_ptr<View> makeView() override { return std::make_unique<View>(draw::Rect(0, 0, 220, 330)); }
    bool showsPanelOpacity() const override { return false; }
};

// The shown colour panel, low on the screen, made taller by a page chosen
// in it: it moves up, and its whole frame, the borders the window manager
// gives the taller window included, ends inside the work area.
TEST_F(FloatingWindowOnX, AColourPanelMadeTallerByItsPageKeepsItsWholeFrameInsideTheWorkArea) {
    const std::vector<long> area = cardinals("xprop -root _NET_WORKAREA");
    ASSERT_GE(area.size(), 4u);
    kit::ColorPanel::addPickerPage(std::make_shared<TallColorPage>());
    kit::ColorPanel& panel = kit::ColorPanel::shared();
    panel.setFrameOrigin({560, 60});
    panel.orderFrontPanel();
    settle();
    const double opened = panel.frame().size.height;
    const unsigned long id = windowTitled("Colors");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(panel.setCurrentMode(127));
    settle();
    settle();
    ASSERT_GT(panel.frame().size.height, opened + 200) << "the page shows";
    const std::string geometry = shell("xwininfo -id " + std::to_string(id));
    auto number = [&geometry](const char* label) {
        const std::size_t at = geometry.find(label);
        return at == std::string::npos ? -1L : std::strtol(geometry.c_str() + at + std::strlen(label), nullptr, 10);
    };
    const long x = number("Absolute upper-left X:"), y = number("Absolute upper-left Y:");
    const long width = number("Width:"), height = number("Height:");
    const std::vector<long> extents = cardinals("xprop -id " + std::to_string(id) + " _NET_FRAME_EXTENTS");
    ASSERT_EQ(extents.size(), 4u) << "framed by the window manager";
    EXPECT_GE(x - extents[0], area[0]) << geometry;
    EXPECT_GE(y - extents[2], area[1]) << geometry;
    EXPECT_LE(x + width + extents[1], area[0] + area[2]) << geometry;
    EXPECT_LE(y + height + extents[3], area[1] + area[3]) << geometry << "bottom border " << extents[3];
    // kit knows where its window is.
    EXPECT_EQ(long(kit::Screen::mainScreen().frame().size.height - panel.frame().maxY()), y);
    EXPECT_EQ(long(panel.frame().size.height), height);
    panel.orderOut(nullptr);
    settle();
}

// A panel held to one size (the window manager draws no resize handle for
// it) that the program lets grow and makes taller at once, low on the
// screen: the window manager frames it anew, with a handle, after kit has
// placed it; its whole frame, the new border included, ends inside the
// work area all the same.
TEST_F(FloatingWindowOnX, APanelMadeTallerAndResizableKeepsItsNewFrameInsideTheWorkArea) {
    const std::vector<long> area = cardinals("xprop -root _NET_WORKAREA");
    ASSERT_GE(area.size(), 4u);
    Window panel(draw::Rect(560, 60, 300, 460),
                 WindowStyle::Titled | WindowStyle::Closable | WindowStyle::Resizable | WindowStyle::UtilityWindow);
    panel.setTitle("Held panel");
    panel.setLevel(WindowLevel::Floating);
    panel.setContentMinSize({300, 460});
    panel.setContentMaxSize({300, 460});
    panel.orderFront(nullptr);
    settle();
    const unsigned long id = windowTitled("Held panel");
    ASSERT_NE(id, 0u);
    const std::vector<long> held = cardinals("xprop -id " + std::to_string(id) + " _NET_FRAME_EXTENTS");
    panel.setContentMaxSize({0, 0});
    panel.setContentSize({300, 714});
    settle();
    settle();
    const std::string geometry = shell("xwininfo -id " + std::to_string(id));
    auto number = [&geometry](const char* label) {
        const std::size_t at = geometry.find(label);
        return at == std::string::npos ? -1L : std::strtol(geometry.c_str() + at + std::strlen(label), nullptr, 10);
    };
    const long x = number("Absolute upper-left X:"), y = number("Absolute upper-left Y:");
    const long width = number("Width:"), height = number("Height:");
    EXPECT_EQ(height, 714) << geometry;
    const std::vector<long> extents = cardinals("xprop -id " + std::to_string(id) + " _NET_FRAME_EXTENTS");
    ASSERT_EQ(extents.size(), 4u) << "framed by the window manager";
    SCOPED_TRACE("bottom border " + std::to_string(held.size() == 4 ? held[3] : -1) + " held, " +
                 std::to_string(extents[3]) + " grown");
    EXPECT_GE(x - extents[0], area[0]) << geometry;
    EXPECT_GE(y - extents[2], area[1]) << geometry;
    EXPECT_LE(x + width + extents[1], area[0] + area[2]) << geometry;
    EXPECT_LE(y + height + extents[3], area[1] + area[3]) << geometry;
    EXPECT_EQ(long(kit::Screen::mainScreen().frame().size.height - panel.frame().maxY()), y);
    panel.orderOut(nullptr);
    settle();
}
