/*
 * Gives a preferences pane its lazily built view, its link to the window's controller, and the
 * reset and comparison of its defaults. The view is built on first request and then passes between
 * pane and window: takeControlBox gives it up, returnControlBox takes it back. Edits are reported
 * to the controller through valuesHaveChanged.
 */
#include "ZorvAppKit/ZAPreferenceClient.h"

#include "ZorvAppKit/ZAPreferenceController.h"
#include "foundation/UserDefaults.h"
#include "kit/View.h"

ZAPreferenceClient::ZAPreferenceClient() = default;
ZAPreferenceClient::~ZAPreferenceClient() = default;

void ZAPreferenceClient::setRecord(ZAPreferenceClientRecord record, ZAPreferenceController* controller) {
    record_ = std::move(record);
    controller_ = controller;
}

kit::View* ZAPreferenceClient::controlBox() {
    // Tests the raw pointer, not the owner: while the window holds the view, controlBox_ is empty,
    // and testing that would build a second view.
    if (!controlBoxPtr_) {
        controlBox_ = makeControlBox();
        if (!controlBox_) controlBox_ = std::make_unique<kit::View>(draw::Rect(0, 0, 400, 200));
        controlBoxPtr_ = controlBox_.get();
    }
    return controlBoxPtr_;
}

std::unique_ptr<kit::View> ZAPreferenceClient::makeControlBox() {
    return std::make_unique<kit::View>(draw::Rect(0, 0, 400, 200));
}

std::unique_ptr<kit::View> ZAPreferenceClient::takeControlBox() {
    controlBox();
    return std::move(controlBox_);
}

void ZAPreferenceClient::returnControlBox(std::unique_ptr<kit::View> view) {
    if (!view) return;
    controlBoxPtr_ = view.get();
    controlBox_ = std::move(view);
}

void ZAPreferenceClient::valuesHaveChanged() {
    if (controller_) controller_->clientValuesHaveChanged(*this);
}

void ZAPreferenceClient::restoreDefaultsNoPrompt() {
    auto& store = defaults_.userDefaults();
    for (auto& key : defaultsKeys()) store.removeObjectForKey(key);
    valuesHaveChanged();
    updateUI();
}

bool ZAPreferenceClient::haveAnyDefaultsChanged() {
    auto& store = defaults_.userDefaults();
    for (auto& key : defaultsKeys())
        if (store.hasApplicationValue(key) && store.objectForKey(key) != store.registeredDefault(key)) return true;
    return false;
}

const kit::ActionTable& ZAPreferenceClient::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZAPreferenceClient>(
        kit::Responder::actionTable(), {{"setValueForSender:", &ZAPreferenceClient::setValueForSenderAction}});
    return table;
}
