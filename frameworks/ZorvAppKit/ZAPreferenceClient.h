#pragma once
// ZAPreferenceClient: the base class of a pane of the preferences window.
//
// A pane shows some user defaults in the controls of its view (controlBox,
// made by makeControlBox the first time it is asked for), writes them when
// a control changes (setValueForSender, the action "setValueForSender:" of
// the pane's controls) and tells the window (valuesHaveChanged). The window
// calls updateUI to bring the controls in line with the defaults, and the
// selection hooks around switching panes:
//   willSelect        before the pane's view is put in the window
//   didSelect         after it is shown (and updateUI ran)
//   willUnselect      before another pane replaces it
//   didUnselect       after its view was taken out of the window
//
// The keys a pane edits are those of its record (defaultsKeys);
// restoreDefaultsNoPrompt removes the user's values of exactly those keys,
// so their registered defaults apply again, and haveAnyDefaultsChanged says
// whether one of them differs from its registered default.
//
// Panes are made by the window from their record's class (registered with
// fnd::ClassRegistry as a ZAPreferenceClient, by the application or a
// plug-in); a pane needs a default constructor.

#include <memory>
#include <string>
#include <vector>

#include "ZorvAppKit/ZAPreferenceClientRecord.h"
#include "ZorvAppKit/ZAPreferenceDefaults.h"
#include "kit/Responder.h"

namespace kit {
class View;
}
class ZAPreferenceController;

class ZAPreferenceClient : public kit::Responder {
public:
    ZAPreferenceClient();
    ~ZAPreferenceClient() override;

    // Set by the window when it makes the pane (controller non-owning).
    void setRecord(ZAPreferenceClientRecord record, ZAPreferenceController* controller);
    const ZAPreferenceClientRecord& record() const { return record_; }
    const std::string& identifier() const { return record_.identifier; }
    const std::string& title() const { return record_.title; }
    const std::string& imageName() const { return record_.imageName; }
    ZAPreferenceController* controller() const { return controller_; }

    // The preference store the pane reads and writes (the standard user
    // defaults unless set otherwise).
    ZAPreferenceDefaults& defaults() { return defaults_; }
    void setDefaults(ZAPreferenceDefaults defaults) { defaults_ = defaults; }
    virtual std::vector<std::string> defaultsKeys() const { return record_.defaultsKeys(); }

    // The pane's view, made on first use.
    kit::View* controlBox();
    bool isControlBoxLoaded() const { return controlBoxPtr_ != nullptr; }
    // Whether the view follows the window's size.
    virtual bool wantsAutosizing() const { return false; }

    virtual void updateUI() {}
    virtual void setValueForSender(kit::Object* sender) { (void)sender; }
    // Tells the window that values changed.
    void valuesHaveChanged();

    virtual void restoreDefaultsNoPrompt();
    virtual bool haveAnyDefaultsChanged();

    virtual void willSelect() {}
    virtual void didSelect() {}
    virtual void willUnselect() {}
    virtual void didUnselect() {}

    const kit::ActionTable& actionTable() const override;

    // ---- the window moves the view in and out of its content
    std::unique_ptr<kit::View> takeControlBox();
    void returnControlBox(std::unique_ptr<kit::View> view);

protected:
    // Builds the pane's view; the default is an empty view.
    virtual std::unique_ptr<kit::View> makeControlBox();

private:
    void setValueForSenderAction(kit::Object* sender) { setValueForSender(sender); }
    ZAPreferenceClientRecord record_;
    ZAPreferenceController* controller_ = nullptr;
    ZAPreferenceDefaults defaults_;
    std::unique_ptr<kit::View> controlBox_;  // held while not in the window
    kit::View* controlBoxPtr_ = nullptr;
};
