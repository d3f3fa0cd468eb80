#pragma once
// Hooks that let headless tests answer kit's dialogs and observe its calls to
// the desktop. A hook that is set is used instead of the real dialog (also
// outside tests). Under tests (ZD_RUNNING_TESTS set, or Qt's offscreen
// platform) a dialog that no hook answers is reported on stderr and answered
// as cancelled, so a forgotten hook fails a test instead of hanging it.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "draw/Geometry.h"
#include "kit/DragAndDrop.h"

namespace kit {
class Alert;
class OpenPanel;
class SavePanel;
class Pasteboard;
class Window;
}  // namespace kit

namespace kit::testing {

// The general pasteboard talks to the desktop's clipboard (Qt's) even in a
// headless run; call before the first use of Pasteboard::general().
void bridgeGeneralPasteboardToSystemClipboard();
// The clipboard as other programs see it: its MIME types and their bytes.
std::vector<std::string> systemClipboardFormats();
std::optional<std::string> systemClipboardData(const std::string& mime);
// Puts data on the clipboard as another program would (MIME type, bytes).
void setSystemClipboardData(const std::vector<std::pair<std::string, std::string>>& data);

// Answers every alert (run modally or as a sheet) with a response
// (AlertFirstButtonReturn ...). Null removes the hook.
void setAlertResponder(std::function<long(const Alert&)> responder);
// With this on, alerts shown as sheets open as the desktop's message boxes
// under tests too (when no responder is set), taking the focus and the
// activation from their window as they do for users. A test reads them and
// answers them with the two calls after it.
void setShowsAlertBoxes(bool on);
// The messages of the alert boxes open now.
std::vector<std::string> shownAlertBoxes();
// What the open alert box showing message shows beside it: "warning",
// "critical", "information", "question", "image" (an icon of its own) or
// "none"; "" when no such box is open.
std::string shownAlertBoxSymbol(const std::string& message);
// Whether the open alert box showing message stands over window (is its child window).
bool isShownAlertBoxOver(const std::string& message, const Window& window);
// Whether the open alert box showing message is the desktop's active window.
bool isShownAlertBoxActive(const std::string& message);
// Clicks the button of an open alert box by its title, as the user does.
// False when no open box shows such a button.
bool pressShownAlertButton(const std::string& title);
// Checks or clears an alert's suppression check box from a responder.
void setAlertSuppressionState(const Alert& alert, bool checked);
// Presses an alert's help button from a responder (the alert stays up; the
// responder still answers it). False when the alert shows no help button.
bool pressAlertHelpButton(const Alert& alert);
// Answers open panels: the chosen paths, or none for Cancel.
void setOpenPanelResponder(std::function<std::optional<std::vector<std::string>>(const OpenPanel&)> responder);
// Answers save panels: the chosen path, or none for Cancel.
void setSavePanelResponder(std::function<std::optional<std::string>(const SavePanel&)> responder);
// Picks an entry of a save panel's type pop-up from a responder, as the
// user does: by type identifier or extension. False when no entry matches.
bool chooseSavePanelFileType(const SavePanel& panel, const std::string& typeOrExtension);
// The filters of a panel's type pop-up as its dialog shows them, the one the
// dialog starts on first.
struct PanelFileFilters {
    std::vector<std::string> filters;
    std::string selected;
};
PanelFileFilters panelFileFilters(const SavePanel& panel);
// A file dialog really shown (on a real display): when the modal one shown
// now lists at least entries entries of folder, chooses file in it and
// accepts it, as the user does, and answers true; the dialog is then the
// chosen one of the two below until the next choice.
bool chooseInShownFileDialog(const std::string& folder, int entries, const std::string& file);
// The modal file dialog shown now (on a real display) as the user has it:
// whether one shows, how many entries of folder it lists, whether it is the
// window the keyboard goes to, and whether a popup shows over it (the name
// field's completion list).
struct ShownFileDialog {
    bool shown = false;
    int entries = -1;
    bool active = false;
    bool popupShows = false;
};
ShownFileDialog shownFileDialog(const std::string& folder);
// Puts name into the name field of the modal file dialog shown now, as a
// paste does (no completion list comes); false when none shows.
bool setShownFileDialogName(const std::string& name);
// Whether the dialog last chosen in is still there (not freed yet).
bool chosenFileDialogExists();
// How many entries of folder the dialog last chosen in lists (-1 once freed).
int chosenFileDialogEntries(const std::string& folder);

// The screens kit places windows on, as visible frames (the first is the
// main screen), instead of the desktop's; none goes back to the desktop's.
void setScreensForTesting(const std::vector<draw::Rect>& visibleFrames);

// Number of dialogs that were answered as cancelled because no hook was set
// under tests (a test can assert that none was).
int unansweredDialogCount();

}  // namespace kit::testing
