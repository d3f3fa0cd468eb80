#pragma once
// Internal: what kit's dialogs (alerts, panels) share: the test hooks and the
// rule for dialogs nobody answers under tests.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "draw/Geometry.h"

namespace kit {
class Alert;
class Popover;
class View;
class OpenPanel;
class SavePanel;
class Window;
}  // namespace kit

namespace kit::dialogs {

std::function<long(const Alert&)>& alertResponder();
std::function<std::optional<std::vector<std::string>>(const OpenPanel&)>& openPanelResponder();
std::function<std::optional<std::string>(const SavePanel&)>& savePanelResponder();

// True when no real dialog may be shown (tests, the offscreen platform).
bool mustNotShowDialogs();
// Logs a dialog that no hook answered while dialogs may not be shown.
void reportUnanswered(const char* kind, const std::string& description);

// Keeps a dialog's or sheet's widget (a QWidget*), about to be shown, above
// the program's floating panels while one shows: the window manager keeps
// those above ordinary windows, so an alert, a file dialog or a sheet would
// come up under them, out of reach.
void keepAboveFloatingPanels(void* dialogWidget);

// True while window is still one of the application's windows.
bool windowIsAlive(const Window* window);
// Runs fn in a later turn of the main run loop (any mode).
void later(std::function<void()> fn);
// The same, once no event is being handled: what a closed window's controller
// lets go (the window, its views) outlives the tracking loop or modal session
// that an event of that window started and that is still on the stack. Run
// at the latest when the application's last turn is over.
void afterEvents(std::function<void()> fn);

// An alert shown while popovers are up. A shown popover is a pop-up that
// takes every click and key, and stacks over every managed window: while an
// alert is up, each shown popover becomes a frameless window over its host
// that nothing closes, so the alert stacks above it and takes the clicks;
// it becomes a pop-up again when the last alert over it is answered.
class AlertOverPopovers {
public:
    // parent: the window the alert was asked for (null: none).
    explicit AlertOverPopovers(Window* parent);
    ~AlertOverPopovers();
    AlertOverPopovers(const AlertOverPopovers&) = delete;
    AlertOverPopovers& operator=(const AlertOverPopovers&) = delete;
    // The window the alert goes over: the front popover's when the alert was
    // asked for no window, a popover's window or a popover's host; else parent.
    Window* parent() const { return parent_; }
    bool isOverPopover() const { return over_; }

private:
    std::vector<Popover*> held_;
    Window* parent_ = nullptr;
    bool over_ = false;
};
// Whether a popover is held open by an alert over it.
bool isHeldByAlert(const Popover& popover);

// Whether a window of this kind carries the application's menu bar: titled
// windows, but never sheets, dialogs or panels (document-modal windows,
// floating utility panels, or a window while it is attached as a sheet).
// Key equivalents still reach the menu in those: kit sends them to it.
bool carriesMenuBar(const Window& window);

// Escape that nothing else took in a panel (a closable titled window that is
// no document window, sheet or dialog) closes it; true when it did.
bool closePanelForEscape(Window& window);

// Places the kit controls of view (the views in its tree backed by Qt
// widgets, at their frames) in a new QWidget, answered as void*, whose parent
// is parent (a QWidget*). Views that draw themselves are not shown. The
// controls leave the widget when it is destroyed, so the view keeps them.
void* hostViewControls(View& view, void* parent);

// Tests: the frames (Qt's top-left coordinates) of the controls a host
// widget holds, and its destruction.
std::vector<draw::Rect> hostedControlFrames(void* host);
void destroyHost(void* host);
// Tests: a left mouse press at a point of the host (its coordinates, y down),
// as the dialog's widget gets it.
void pressHost(void* host, draw::Point at);
// Tests: a left click (press and release) at a point of the host.
void clickHost(void* host, draw::Point at);

// Tests: the mouse and keys of an open alert box, delivered to its native
// window as the window system delivers them. A press of the left button at
// a point of a control of the box's accessory (the control's coordinates), a
// drag to another point and the release there (a click when the two are the
// same), one event per turn, done when it returns; and text typed on the
// keyboard, Tab, Space, Return ("\r") and Escape ("\x1b") included, and an arrow key. False
// when no open box shows the control (or no box is open).
bool dragInShownAlert(View& control, draw::Point from, draw::Point to);
bool typeIntoShownAlert(const std::string& text);
bool typeArrowIntoShownAlert(bool right);
// Tests: whether the control's widget has Qt's focus in its open alert box.
bool hasFocusInShownAlert(View& control);

// Tests: a save panel's Qt dialog, made but not shown; optionally the user
// picks entry index of its type pop-up.
struct SaveDialogProbe {
    std::string title;
    std::vector<std::string> typeEntries;  // the pop-up's entries
    std::string selectedTypeEntry;         // the one the dialog starts on
    std::string nameField;                 // the name field's text
    std::string nameFieldLabel;            // the label before it
    std::string defaultSuffix;
    bool nativeDialog = true;
    bool showsAccessory = false;
    std::vector<std::string> kinds;        // the list's Type column for each of kindsOf
};
SaveDialogProbe probeSaveDialog(SavePanel& panel, std::optional<std::size_t> pickEntry,
                                const std::vector<std::string>& kindsOf = {});

// Tests: an alert's Qt message box, made but not shown: its title and the
// responses Escape and Return give (none when the key does nothing).
struct AlertBoxProbe {
    std::string title;
    std::optional<long> escapeResponse;
    std::optional<long> returnResponse;
    // The lightness (0 to 1) of the box's background and of its message text as painted.
    double backgroundLightness = -1, textLightness = -1;
    // The accessory text as the box holds it, and whether it scrolls.
    std::string accessoryText;
    bool accessoryReadOnly = false, accessoryScrolls = false;
    int height = 0;  // the box's, in pixels
    int width = 0;   // the box's, in pixels
    int titleWidth = 0;  // what its title needs in the title bar, in pixels
};
// Built as the alert would be over parent (none: a box of its own).
AlertBoxProbe probeAlertBox(const Alert& alert, Window* parent = nullptr);

// Escape in a kit window that is a sheet or dialog (document-modal, or
// attached as a sheet): presses its visible, enabled button whose key
// equivalent is Escape, else the one titled "Cancel". False when the window
// is neither or has no such button.
bool pressCancelButton(Window& window);

// The index of the button Escape presses in an alert with these buttons: its Cancel button; else
// its OK button; else none (-1).
int alertEscapeButtonIndex(const std::vector<std::string>& buttonTitles);

}  // namespace kit::dialogs
