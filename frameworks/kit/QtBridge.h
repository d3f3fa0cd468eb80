#pragma once
// Internal: the Qt side of kit behind a Qt-free interface (only kit's .cpp
// files and kit's tests include this; the functions are implemented in
// QtBridge.cpp).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "kit/Cursor.h"

namespace draw {
class Image;
}

namespace kit {
struct Event;
class Menu;
class View;
class Window;
}

namespace kit::qtbridge {

// Makes Qt's application object when there is none.
void ensureQtApplication();
// True under the offscreen platform or when ZD_RUNNING_TESTS is set: no
// dialog, pop-up or system clipboard is used.
bool isHeadless();
// The primary screen's geometry in Qt pixels (top-left origin).
draw::Rect primaryScreenGeometry();

// Runs Qt's pending events without waiting.
void processQtEvents();
// Runs Qt's pending events without waiting while the user's input is held
// back: mouse and key events reach only the content widget of the window
// widget given (none with null); menus, text fields, other windows, drops
// and close requests receive nothing.
void processQtEventsHoldingInput(void* allowedWindowWidget);
// Waits for Qt events for at most seconds (real time).
void waitForQtEvents(double seconds);
// Asks Qt's loop to call fn soon (queued).
void callSoon(std::function<void()> fn);
// Delivers Qt's posted events now (layout requests, polish, child events) while
// kit's own posted work waits: the run loop's pass, with its display, and the
// event queue's dispatch run on the next turn, after what is delivered here.
void sendQtPostedEventsHoldingKit();
// Schedules fn after seconds of real time (a precise timer, rounded up to whole
// milliseconds, so it never ends early), replacing the previous schedule of the same slot.
void scheduleTimer(int slot, double seconds, std::function<void()> fn);
int execQt();
void quitQt();
// Marks a widget whose kit owner holds it weakly (a QPointer): when the
// desktop ends, it may be destroyed before its owner.
void noteWidgetHeldWeakly(void* widget);
// True for a widget marked so.
bool isWidgetHeldWeakly(const void* widget);
// True once the desktop has ended (see kit/DesktopEnd.h): the caller then
// leaves what (a widget it owns) alone. With the exit checks on, it reports
// what with a backtrace and aborts instead.
bool desktopGone(const char* what);
void beep();

// Windows.
void* createWindowWidget(Window* window);
// A window's widget that its owner puts inside another widget (kit/WindowHostView.h):
// it never takes the keyboard focus, and kit never places it on the screen.
void* createEmbeddedWindowWidget(Window* window, int width, int height);
// Where such a widget's content shows now (Qt screen pixels, top-left); false while hidden.
bool embeddedWidgetScreenOrigin(void* widget, int& x, int& y);
void destroyWindowWidget(void* widget);
void setWidgetVisible(void* widget, bool visible);
// Minimizes the window to the desktop's task bar, or restores it.
void setWidgetMinimized(void* widget, bool minimized);
// Hands the window to the window manager's interactive move (false when it cannot).
bool startWidgetSystemMove(void* widget);
// Where the pointer is now (screen coordinates, bottom-left origin), asked of
// the X server; false on platforms that cannot tell (offscreen, Wayland).
bool pointerLocationOnScreen(draw::Point& location);
void setWidgetGeometry(void* widget, int x, int y, int width, int height);
void setWidgetTitle(void* widget, const std::string& title, bool edited);
void setWidgetMinimumSize(void* widget, int width, int height);
// 0 in a dimension: no limit.
void setWidgetMaximumSize(void* widget, int width, int height);
// The content's minimum and maximum at once (a maximum of 0 is none).
void setWidgetSizeLimits(void* widget, int minWidth, int minHeight, int maxWidth, int maxHeight);
// A floating-level window: a tool window the desktop keeps above the others.
void setWidgetFloating(void* widget, bool floating);
// A sheet: kept above the widget of its window (null: none), which takes no
// clicks or keys in any of its controls while the sheet is shown. Takes
// effect when the sheet is next shown.
void setWidgetSheetOf(void* sheet, void* parent);
void updateWidget(void* widget, int x, int y, int width, int height);
// The window's updates asked for so far painted and put on the screen now,
// rather than after every other event Qt and kit have waiting (a window
// shown on the screen only).
void sendWidgetUpdates(void* widget);
void raiseWidget(void* widget);
// Leaving full screen, maximized brings the window back maximised.
void setWidgetFullScreen(void* widget, bool on, bool maximized = false);
// The window is maximised on the desktop (it keeps the size the desktop gives it).
bool widgetIsMaximized(void* widget);
void setWidgetCursor(void* widget, Cursor cursor);
void setWidgetMenuBar(void* widget, Menu* menu);
// The height a menu bar holding the menu's submenus takes in a window.
double menuBarHeight(Menu* menu);
void activateWidget(void* widget);
// Asks the window system for the focus even where Qt counts the widget as
// active already (a tool window over its active owner), a moment later;
// stillWanted, when given, is asked then whether the request still stands.
void activateWidgetAlways(void* widget, std::function<bool()> stillWanted = {});
// Activates the visible window-modal dialog (an alert sheet) that the
// window's widget holds, the front one of a chain (an alert over a sheet);
// false when it holds none. Nothing is asked while one of them has the focus.
bool activateWindowModalDialogOf(void* widget);
// A visible dialog modal to the window of widget (a QWidget*) alone: an
// alert, a panel or a sheet it shows; null when it shows none.
void* windowModalDialogShownOn(void* widget);
namespace testing {
// Activates a window's widget the way the desktop does (a click, the window
// manager), without kit asking for it.
void activateAsTheDesktop(void* widget);
}  // namespace testing
// The height above a window's content area: its menu bar and tool bars and
// the window manager's title bar, in Qt pixels.
int chromeHeightAbove(void* widget);
int chromeHeightBelow(void* widget);
// Asks the window manager, before the window is first shown, which borders
// it will draw around it: until the window is framed, the heights and widths
// around its content count those (a usual title bar when it does not say).
void anticipateFraming(void* widget);
// The window manager's own borders around a framed window (0 before it is framed).
void windowManagerBorders(void* widget, int& above, int& below, int& left, int& right);
// The window manager's borders left and right of the window (known once
// framed, or as anticipated).
void chromeWidthsBeside(void* widget, int& left, int& right);
// True once the window manager has framed the shown window (its borders are known).
bool isFramed(void* widget);
// True once the window system shows the window (its frame mapped) where
// and as large as Qt holds it to be, and its content fills it below its
// menu bar and tool bars (the layout has caught up with that size).
bool isPlaced(void* widget);
// A press that a pop-up took to close itself (at a global point outside it)
// still counts towards the click count of the window under it, so the
// double click it began is one.
void countPressTakenByPopup(double globalX, double globalY);
// The content widget (a QWidget*) of a window widget: it paints the views and takes input.
void* contentWidget(void* windowWidget);
// The window whose content widget object is (a QObject*), else null.
Window* windowOfContentWidget(const void* object);
// The window whose top-level widget object is (a QObject*), else null.
Window* windowOfWindowWidget(const void* object);
// Places a control's native widget inside a window's content widget; only
// the clip rectangle (widget coordinates) of it shows, none when not visible.
void placeNativeWidget(void* window, void* control, int x, int y, int width, int height, bool visible, int clipX,
                       int clipY, int clipWidth, int clipHeight);
// Whether the window's content widget holds the control's widget (placed there once).
bool holdsNativeWidget(void* window, void* control);
// A control's native widget leaves the window it was placed in: hidden and
// without a parent, so it outlives that window's widget.
void releaseNativeWidget(void* window, void* control);

long popUpMenu(Menu& menu, Window* window, draw::Point locationInWindow);
// The next popUpMenu places its item at index (0 the first) at a point of
// a shown widget (x right, y down from its top left) instead of at the
// event's point; cleared by that pop-up, or by a call with no widget.
void placeNextPopUpMenu(void* widget, double x, double yDown, long index);
// The modifiers held as the user chose the last item in a menu of Qt's (the
// keys held now when the choice came otherwise).
unsigned menuChoiceModifierFlags();
// The mouse buttons the desktop holds down now: bit 0 primary, 1 secondary,
// 2 middle, 3 back, 4 forward.
unsigned heldMouseButtons();
// Fills a QMenu* with the menu's items (submenus too), validated each time it opens.
void fillNativeMenu(void* qmenu, Menu& menu);

// The backing store on high-ratio screens (QtBackingStore.cpp).
// Device pixels per point of the window widget (its devicePixelRatioF).
double widgetBackingScale(void* windowWidget);
// What a window shows on screen: its content widget rendered by Qt at the
// widget's ratio (an image of the widget's size in points), for tests.
std::shared_ptr<const draw::Image> grabContentWidget(void* windowWidget);
// What the screen holds of the window's content, as Qt last put it there
// (not painted afresh), at the widget's ratio; for tests.
std::shared_ptr<const draw::Image> grabShownContent(void* windowWidget);

// Keys (QtKeyboard.cpp).
// kit's modifier flags of Qt's keyboard modifiers (an int of Qt::KeyboardModifiers).
unsigned eventModifierFlags(int qtModifiers);
// The kit event of a Qt key press or release (a QKeyEvent*) for window:
// modifier keys become FlagsChanged events.
Event keyEventFromQt(const void* qtKeyEvent, Window* window);
// Posts the kit event of a Qt key press or release (a QKeyEvent*) for
// window, telling X's key repeats (a release and a press at one time) from a
// key let go and pressed again; a release may wait a moment for its press.
void postKeyEventFromQt(const void* qtKeyEvent, Window* window);
// Keys Qt gives a window that no longer shows (a dialog that has answered,
// its completion list) go to kit's key window in order with the others,
// rather than to nobody; those for a kit window with nothing in it focused
// for Qt go to that window. On X, a window that has the keyboard gives it
// back to the window it returns to as it goes, so the keys typed after it
// went reach the program too. Installed once, with the application.
void sendKeysOfHiddenWindowsToKeyWindow();
// Posts a release held back for its press now (before any other event).
void postHeldKeyRelease();
bool holdsKeyRelease();
// Qt's focus follows the key view: the view's native widget (whose keys then
// go to kit's queue like the content widget's), else the window's content
// widget. A text field's line edit keeps its own typing.
void focusKeyView(Window& window, View* view);
// Modifier keys that reach the window's menu bar (a QMenuBar*) are told to
// kit too: a lone Alt gives the bar Qt's focus before its release is sent.
void tellModifierKeysOf(void* menuBar, Window* window);
// How a menu shows a key equivalent ("Ctrl+S", "F5", "Backspace").
std::string keyEquivalentText(const std::string& key, unsigned modifierMask);

}  // namespace kit::qtbridge
