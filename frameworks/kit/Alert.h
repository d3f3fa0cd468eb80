#pragma once
// kit::Alert: a message with up to three (or more) buttons, run modally or as
// a sheet on a window.
//
// Buttons answer in the order they were added: the first
// AlertFirstButtonReturn (1000), the second 1001, the third 1002 and so on.
// The first button is the default one (Return) unless another is named.
// A button titled "Cancel" is the one Escape presses (else one titled "OK"); a button titled
// "Don't Save" is given Command-D by the platform convention.
//
// On screen the alert is a Qt message box (window-modal for a sheet). Tests
// answer it through kit::testing::setAlertResponder. A sheet answers in a later
// turn of the main run loop, never inside beginSheetModalForWindow.
//
// The alert's state is shared with a sheet in progress, so an Alert may be
// destroyed right after beginSheetModalForWindow returns.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/Application.h"

namespace fnd {
struct Error;
}

namespace draw {
class Image;
}

namespace kit {

class View;
class Window;
class Alert;

enum class AlertStyle { Warning = 0, Informational = 1, Critical = 2 };

// Asked when the user presses an alert's help button. An alert without a
// delegate asks the application's delegate when that is an AlertDelegate.
class AlertDelegate {
public:
    virtual ~AlertDelegate() = default;
    // True when the delegate has shown the help; false lets kit open the
    // alert's help anchor as well.
    virtual bool alertShowHelp(Alert& /*alert*/) { return false; }
};

class Alert {
public:
    Alert();
    ~Alert();
    Alert(const Alert&) = delete;
    Alert& operator=(const Alert&) = delete;

    // An alert showing an error: its description as message, its recovery
    // suggestion (else failure reason) as informative text, one "OK" button.
    static std::unique_ptr<Alert> alertWithError(const fnd::Error& error);

    const std::string& messageText() const;
    void setMessageText(std::string text);
    const std::string& informativeText() const;
    void setInformativeText(std::string text);

    // Adds a button; answers the response it will give (1000, 1001, ...).
    ModalResponse addButtonWithTitle(std::string title);
    const std::vector<std::string>& buttonTitles() const;
    // The title of the button that gives response, "" when none.
    std::string titleForResponse(ModalResponse response) const;
    // The response of the button with this title, or ModalResponseCancel.
    ModalResponse responseForTitle(const std::string& title) const;
    // The button Return presses: the first unless another is named. Alerts
    // that ask before something risky name their Cancel button.
    ModalResponse defaultButtonResponse() const;
    void setDefaultButtonResponse(ModalResponse response);
    // The button Escape (and the title bar's close button) presses: the
    // Cancel button, else an OK button, unless another is named here, as a
    // button given the Escape key equivalent on the platform. An alert whose
    // cancelling choice says what it does ("Stop") names it.
    ModalResponse escapeButtonResponse() const;
    void setEscapeButtonResponse(ModalResponse response);

    AlertStyle alertStyle() const;
    void setAlertStyle(AlertStyle style);
    // The image shown in place of the style's symbol (the application's
    // icon for a prompt that warns of nothing); null: the style's symbol.
    const std::shared_ptr<const draw::Image>& icon() const;
    void setIcon(std::shared_ptr<const draw::Image> image);

    bool showsSuppressionButton() const;
    void setShowsSuppressionButton(bool on);
    const std::string& suppressionButtonTitle() const;
    void setSuppressionButtonTitle(std::string title);
    // Whether the suppression check box was checked when the alert was answered.
    bool suppressionButtonState() const;
    void setSuppressionButtonState(bool checked);

    // The help button (it leaves the alert up), and the help page it opens
    // when the delegate does not answer it.
    bool showsHelp() const;
    void setShowsHelp(bool on);
    const std::string& helpAnchor() const;
    void setHelpAnchor(std::string anchor);
    AlertDelegate* delegate() const;
    void setDelegate(AlertDelegate* delegate);  // not owned
    // What the help button does: the delegate first; unless it answers true,
    // the help anchor goes to the application's help handler.
    void showHelp();
    // How the application opens a help anchor (installed at start-up).
    static void setHelpAnchorHandler(std::function<void(const std::string& anchor)> handler);

    // A view shown under the informative text (owned by the alert).
    View* accessoryView() const;
    void setAccessoryView(std::unique_ptr<View> view);
    // A text shown whole under the informative text, read-only, selectable
    // and scrolled when long (a script to read before it runs); "" for none.
    const std::string& accessoryText() const;
    void setAccessoryText(std::string text);

    // Shows the alert and waits for a button; answers its response.
    ModalResponse runModal();
    // Shows the alert as a sheet on window (modally when window is null) and
    // calls completion with the response once a button is pressed.
    void beginSheetModalForWindow(Window* window, std::function<void(ModalResponse)> completion);
    // The window standing for the alert while it is shown as a sheet in a
    // headless run (null otherwise).
    Window* window() const;

    struct Impl;
    Impl& impl() const { return *d_; }

private:
    explicit Alert(std::shared_ptr<Impl> d);
    std::shared_ptr<Impl> d_;
};

}  // namespace kit
