#pragma once
// For tests: the desktop's view of kit's Qt widgets, read from the widgets
// themselves (their visibility, geometry, parents, what they paint), so a
// test on the offscreen platform sees what a user would.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/Geometry.h"

namespace kit {
class Menu;
class PopUpButton;
class SegmentedControl;
class View;
class Window;
}  // namespace kit

namespace kit::testing {

// A control's Qt widget as Qt has it.
struct NativeWidgetState {
    bool exists = false;           // the view has a native widget
    bool inWindow = false;         // the widget is a child of its view's window's content widget
    bool visible = false;          // QWidget::isVisible(): on the screen now
    bool visibleToWindow = false;  // QWidget::isVisibleTo(content widget): shown whenever the window is
    draw::Rect geometry;           // in the content widget (Qt's coordinates: top left, y down)
    draw::Rect shownPart;          // the part not masked off (widget coordinates); all of it without a mask
};
NativeWidgetState nativeWidgetState(const View& view);

// The bounding box (widget coordinates, y down) of what the view's widget
// paints that differs from its background, with the widget made extraWidth
// wider for the rendering: ink past the widget's own width shows text that
// its real width clips. Empty when nothing is painted.
draw::Rect nativeWidgetInkBounds(const View& view, double extraWidth = 0);
// The mean colour (0..255 grey levels per channel) of what the view's widget
// paints over the given grey background, as it paints now: its text for a
// label. Negative channels when nothing is painted.
struct InkColor {
    double r = -1, g = -1, b = -1;
    double lightness() const { return (r + g + b) / 3; }
};
InkColor nativeWidgetInkColor(const View& view, int backgroundGrey);

// The size (points) at which a segmented control's widget shows the
// segment's image; zero when there is no such segment.
draw::Size nativeSegmentImageSize(const SegmentedControl& control, int segment);
// Where a segmented control's widget draws each segment: the style's
// rectangle of the segment's button, cut by the widget, in kit's screen
// coordinates (bottom left, y up); empty for a segment not shown.
std::vector<draw::Rect> nativeSegmentRects(const SegmentedControl& control);

// True when the window's widget carries a menu bar with menus in it.
bool windowHasMenuBar(const Window& window);
// The grey (0-255) most pixels of the window's menu bar show as it paints,
// and of the bar's index-th menu as it opens (-1 when there is none).
int menuBarGroundGrey(const Window& window);
// The same grey as the window's native window shows the bar on the screen
// now (what was painted and flushed, not a fresh painting), after Qt's
// pending events.
int menuBarShownGrey(const Window& window);
// How often the window's menu bar paints while run runs (Qt's events are not
// run meanwhile unless run runs them).
int menuBarPaintsDuring(const Window& window, const std::function<void()>& run);
int menuBarMenuGroundGrey(const Window& window, std::size_t index);
// Calls onPaint at every paint of the window's content widget (its pixels
// put on the screen) while run runs; the widget may be made meanwhile.
void watchContentPaints(const Window& window, const std::function<void()>& onPaint,
                        const std::function<void()>& run);
// Calls onPaint(window) at every paint of a window's content widget while
// run runs, for the windows made meanwhile too.
void watchEveryContentPaint(const std::function<void(const Window&)>& onPaint, const std::function<void()>& run);
// How often the view's widget or a widget in it paints while run runs,
// with Qt's pending events run after it.
int nativePaintsDuring(const View& view, const std::function<void()>& run);
// Opens the menuIndex-th menu of the window's menu bar, moves to its
// itemIndex-th item and presses Return there with the Qt modifiers given
// held (Qt's bits: 1 Shift, 2 Ctrl, 4 Alt). False without such a menu or item.
bool chooseFromMenuBarWithKeys(const Window& window, std::size_t menuIndex, std::size_t itemIndex,
                               unsigned qtModifiers);
// The kit window whose widget is the transient parent of window's widget, or null.
Window* nativeTransientParent(const Window& window);
// True when the window's widget is a Qt pop-up (it closes at a click outside).
bool isNativePopUp(const Window& window);
// True when the window's widget has no window-manager frame and is shown
// without taking the focus (tips and other borderless windows).
bool isNativeFramelessTip(const Window& window);
// The window's content area as Qt places it, in kit's screen coordinates (bottom left, y up).
draw::Rect nativeContentFrame(const Window& window);

// A press and release of the left button at locationInWindow (base
// coordinates of window), delivered to the window's native window as the
// window system delivers clicks: an open Qt pop-up sees it first. The
// modifier keys held are qtModifiers' bits: 1 Shift, 2 Ctrl, 4 Alt.
void sendWindowSystemClick(Window& window, draw::Point locationInWindow, unsigned qtModifiers = 0);
// A press and release of the left button on the title of the menuIndex-th
// menu of the window's menu bar, as the user clicks it: the menu opens. False
// without such a menu or when no menu shows after it.
bool clickMenuBarMenu(const Window& window, std::size_t menuIndex);
// Whether the item titled title of the menu showing now is enabled; -1 when
// no menu shows or it has no such item.
int shownMenuItemEnabled(const std::string& title);
// Closes the menus showing (as Escape or a click outside does).
void closeShownMenus();
// True when the window's native window is the one the window system has active.
bool isNativelyActive(const Window& window);
// Activates the window's native window as the window system does when the
// user clicks it (kit's own recent requests to activate are ignored as echoes
// for a moment, so tests wait past that first).
void activateFromWindowSystem(Window& window);
// Takes the activation from the window's native window as the window system
// does when the user turns to another program (no other window gets it).
void deactivateFromWindowSystem(Window& window);
// The X window the window's widget shows now (0 without one).
unsigned long currentNativeWindowId(const Window& window);
// Runs Qt's pending events (those a click or a close posted).
void processNativeEvents();

// How a menu's items look in Qt's menu: the bounding box of the ink in each
// item's mark column (menu coordinates, y down; empty for no mark).
std::vector<draw::Rect> menuItemMarkInk(Menu& menu);

// Opens the pop-up button's menu where a press on the button opens it, reads
// where Qt put it, and closes it: the menu's frame and the selected item's
// (the first item's for a pull-down) in the button's window's base coordinates.
// Also where the open menu draws its items' titles and where the button
// draws its title (window x, -1 when not known).
struct PopUpMenuPlacement {
    draw::Rect menu;
    draw::Rect selectedItem;
    double itemTitleX = -1, buttonTitleX = -1;
};
PopUpMenuPlacement openPopUpButtonMenu(PopUpButton& button);

// Hands the view to a Qt object that Qt deletes on a later turn of its loop,
// as a file panel's dialog holds its accessory view after the panel ended.
void holdUntilQtDeletesLater(std::unique_ptr<View> view);

}  // namespace kit::testing
