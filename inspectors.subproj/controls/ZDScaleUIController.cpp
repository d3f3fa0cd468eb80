/*
 * Shows the scales of a set of models in two pop-ups, a field and a check box, and writes the
 * user's changes back to each model's ZDScale. update() is the way in for display: it compares the
 * scales, rebuilds the scale menu and sets the controls. The actions change the models, and the
 * change notification leads back to update(). The custom-scale field and the scale pop-up take
 * turns being visible, and customScaleRefused_ carries a refusal from the field's delegate calls
 * to its action. setControls has to come before awakeFromNib, which fills the controls it was
 * given.
 */
#include "inspectors.subproj/controls/ZDScaleUIController.h"

#include <algorithm>
#include <cctype>

#include "DravelScale/ZDScale.h"
#include "DravelScale/ZDScaleUnitsMenuOptions.h"
#include "DravelShapes/ZDModel.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "inspectors.subproj/controls/ZDPopUpButton.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace {
std::string L(const char* key) { return fnd::localizedString(key); }
// Used both to build the menu item and to recognise it in selectScaleForString, so the two texts
// cannot drift apart.
std::string mixedScalesTitle() { return L("Mixed scales"); }
}  // namespace

ZDScaleUIController::ZDScaleUIController() = default;
ZDScaleUIController::~ZDScaleUIController() {
    // The field may have been given another delegate since; only the controller's own link is cut.
    if (field_ && field_->delegate() == this) field_->setDelegate(nullptr);
}

const kit::ActionTable& ZDScaleUIController::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDScaleUIController>(
        kit::Responder::actionTable(), {{"fractionTypeChange:", &ZDScaleUIController::fractionTypeChange},
                                        {"scaleChange:", &ZDScaleUIController::scaleChange},
                                        {"editCustomScale:", &ZDScaleUIController::editCustomScale},
                                        {"verbalFieldChange:", &ZDScaleUIController::verbalFieldChange},
                                        {"enabledCheckboxAction:", &ZDScaleUIController::enabledCheckboxAction}});
    return table;
}

void ZDScaleUIController::setControls(kit::View* controlView, kit::PopUpButton* unitsPopUp, ZDPopUpButton* scalePopUp,
                                      kit::TextField* scaleField, kit::Button* enabledCheckbox) {
    controlView_ = controlView;
    units_ = unitsPopUp;
    scales_ = scalePopUp;
    field_ = scaleField;
    enabled_ = enabledCheckbox;
    // A control may be null, in which case it is left out here and skipped by the methods that use
    // it.
    auto wire = [this](kit::Control* c, const char* action) {
        if (!c) return;
        c->setTarget(this);
        c->setAction(kit::Selector(action));
    };
    wire(units_, "fractionTypeChange:");
    wire(scales_, "scaleChange:");
    wire(field_, "verbalFieldChange:");
    wire(enabled_, "enabledCheckboxAction:");
    if (field_) {
        field_->setDelegate(this);
        // The field starts hidden, which is also what isEditingCustomScale() reads as "not
        // editing".
        field_->setHidden(true);
    }
}

void ZDScaleUIController::awakeFromNib() {
    setupFractionPopUp();
    if (scales_) scales_->setAlternateAction(kit::Selector("editCustomScale:"));
    // Registered for no particular sender and filtered against models_ on delivery, so setModels
    // need not register again. The first match is enough, because one update() covers all the
    // models.
    observer_ = fnd::NotificationCenter::defaultCenter().addObserver(UnitChangeNotification, nullptr,
                                                                     [this](const fnd::Notification& n) {
        for (const auto& m : models_)
            if (m && m->displayScale().get() == n.object) return update();
    });
}

void ZDScaleUIController::setupFractionPopUp() {
    if (!units_) return;
    units_->removeAllItems();
    for (const auto& item : ZDScaleUnitsMenuOptions::menuItems(0)) {
        if (item.isSeparator()) {
            // Negative tags mark items that are no unit: -1 for separators, -2 for "Mixed units".
            // fractionTypeChange and validateMenuItem both turn them away.
            units_->menu()->addSeparator()->setTag(-1);
            continue;
        }
        units_->addItemWithTitle(item.title);
        units_->lastItem()->setTag(item.tag);
    }
}

void ZDScaleUIController::setModels(std::vector<std::shared_ptr<ZDModel>> models) {
    // Replacing the list may release the model whose scale scale_ points to, so update() follows
    // at once and sets the pointer anew.
    models_ = std::move(models);
    update();
}

// Each preset pairs an amount and unit on the display side with 1 paper unit u. For u = 1, {8, 4}
// means 8 of unit 4 to 1 of unit 1. A unit without a list of its own gets the one-to-one preset
// alone.
std::vector<std::string> ZDScaleUIController::scaleStringsForUnits(int u) {
    struct P {
        double display;
        int displayUnits;
    };
    std::vector<P> presets;
    if (u == 1) presets = {{1, 1}, {1, 4}, {8, 4}, {10, 4}, {12, 4}};
    else if (u == 3) presets = {{1, 3}, {1, 5}, {8, 5}, {10, 5}, {12, 5}};
    else if (u == 13) presets = {{1, 13}, {8, 14}};
    else presets = {{1, u}};
    std::vector<std::string> out;
    for (const auto& p : presets) {
        // A throwaway scale does the formatting, so presets are worded by the same class as a
        // canvas's own scale and setupScalePopUp can compare the strings. No undo manager is
        // passed, as no canvas changes.
        ZDScale s;
        s.setScaleEnabled(true, nullptr);
        s.setDisplay(p.display, p.displayUnits, 1, u, nullptr);
        out.push_back(s.scaleString());
    }
    return out;
}

void ZDScaleUIController::updateScaleAndUnits() {
    scale_ = nullptr;
    mixedScale_ = mixedUnits_ = mixedEnabled_ = false;
    for (const auto& m : models_) {
        const ZDScale* s = m ? m->displayScale().get() : nullptr;
        if (!s) continue;
        // The first scale found is the reference. Comparing the others with it is enough: if none
        // differs from it, none differ from each other. With display numbers 1, 1 and 8 in equal
        // units, mixedScale_ is set and mixedUnits_ is not.
        if (!scale_) {
            scale_ = s;
            continue;
        }
        if (s->scaleEnabled() != scale_->scaleEnabled()) mixedEnabled_ = true;
        // Different display units also make the scales differ, so this sets both flags.
        if (s->displayUnits() != scale_->displayUnits()) mixedScale_ = mixedUnits_ = true;
        if (s->displayNumber() != scale_->displayNumber() || s->paperNumber() != scale_->paperNumber() ||
            s->paperUnits() != scale_->paperUnits())
            mixedScale_ = true;
    }
    setupScalePopUp();
}

void ZDScaleUIController::setupScalePopUp() {
    if (!scales_) return;
    scales_->removeAllItems();
    // Without any scale the menu shows a default scale's text, and update() disables the pop-up.
    if (!scale_) {
        scales_->addItemWithTitle(ZDScale().scaleString());
        return;
    }
    auto add = [&](const std::string& title, long tag) {
        scales_->addItemWithTitle(title);
        scales_->lastItem()->setTag(tag);
    };
    // The current state heads the menu and is the item selected at the end. A preset with the same
    // text is left out below, so the current scale is not listed twice. When mixed, the presets go
    // by the first scale's paper units.
    const std::string first = mixedScale_ ? mixedScalesTitle() : scale_->enabledScaleString();
    add(first, mixedScale_ ? Mixed : ScaleString);
    for (const auto& preset : scaleStringsForUnits(scale_->paperUnits()))
        if (preset != first) add(preset, ScaleString);
    add(fnd::localizedString("Custom\\U2026", {}, nullptr, "Custom\u2026"), Custom);
    scales_->selectItemAtIndex(0);
}

void ZDScaleUIController::update() {
    updateScaleAndUnits();
    const bool any = scale_ != nullptr;
    for (kit::Control* c : std::initializer_list<kit::Control*>{units_, scales_, enabled_})
        if (c) c->setEnabled(any);
    // With no scale to show, the units pop-up and check box keep their last values, disabled.
    if (!any) return;
    if (units_) {
        // "Mixed units" stands as a disabled item of its own while the units differ.
        const long mixedIndex = units_->indexOfItemWithTag(-2);
        // The item left by an earlier update goes first, so repeated updates do not pile up copies
        // and it disappears once the units agree.
        if (mixedIndex >= 0) units_->menu()->removeItemAt(std::size_t(mixedIndex));
        if (mixedUnits_) {
            units_->addItemWithTitle(L("Mixed units"));
            units_->lastItem()->setTag(-2);
            units_->lastItem()->setEnabled(false);
            units_->selectItemWithTag(-2);
        } else {
            units_->selectItemWithTag(scale_->displayUnits());
        }
    }
    if (enabled_) {
        // The mixed state is allowed only while the canvases differ, and this is set before the
        // state that depends on it.
        enabled_->setAllowsMixedState(mixedEnabled_);
        enabled_->setState(mixedEnabled_ ? kit::ControlState::Mixed
                                         : (scale_->scaleEnabled() ? kit::ControlState::On : kit::ControlState::Off));
    }
}

void ZDScaleUIController::endEditingInWindow(kit::Object* sender) {
    auto* view = dynamic_cast<kit::View*>(sender);
    // Taking the first responder away lets a text field in the window finish its edit before the
    // action changes the models. A sender that is no view, such as a menu item, is passed over.
    if (view && view->window()) view->window()->makeFirstResponder(nullptr);
}

void ZDScaleUIController::nameAction(const char* name) {
    if (models_.empty() || !models_.back()) return;
    fnd::UndoManager* undo = models_.back()->undoManager();
    // Names the change through the last model's undo manager, and only while a group is open; at
    // level 0 there is nothing to name.
    if (undo && undo->groupingLevel() > 0) undo->setActionName(fnd::localizedString(name, "UndoStrings"));
}

void ZDScaleUIController::fractionTypeChange(kit::Object* sender) {
    endEditingInWindow(sender);
    long tag = -1;
    // The sender may be a menu item itself; for any other sender the units pop-up's selection
    // decides.
    if (auto* item = dynamic_cast<kit::MenuItem*>(sender)) tag = item->tag();
    else if (units_ && units_->selectedItem()) tag = units_->selectedItem()->tag();
    if (tag < 0) return;
    // Each change notifies, and the pane showing the controls sets the
    // canvases anew: walk a copy of the list.
    const std::vector<std::shared_ptr<ZDModel>> models = models_;
    for (const auto& m : models)
        if (m && m->displayScale()) m->displayScale()->setRepresentativeFractionUnits(int(tag), m->undoManager());
    nameAction("Ruler Units");
}

void ZDScaleUIController::scaleChange(kit::Object* sender) {
    endEditingInWindow(sender);
    kit::MenuItem* item = scales_ ? scales_->selectedItem() : nullptr;
    if (!item) return;
    // Copied because resetScale() ends in update(), which removes all the menu's items; the item
    // must not be used after that, yet ResetThenTitle still needs its title.
    const std::string title = item->title();
    switch (item->tag()) {
        case Reset: resetScale(); break;
        case ScaleString: selectScaleForString(title); break;
        case ResetThenTitle: resetScale(); selectScaleForString(title); break;
        case Custom: beginEditingCustomScale(); break;
        case ResetThenCustom: resetScale(); beginEditingCustomScale(); break;
        // Mixed and Disabled describe a state and change nothing when chosen.
        default: break;
    }
}

void ZDScaleUIController::editCustomScale(kit::Object*) { beginEditingCustomScale(); }

void ZDScaleUIController::verbalFieldChange(kit::Object*) {
    // This action belongs to an edit already refused with a beep. It uses up the flag and applies
    // nothing, so the next action is handled as usual.
    if (customScaleRefused_) {
        customScaleRefused_ = false;
        return;
    }
    const std::string text = field_ ? field_->stringValue() : std::string();
    selectScaleForString(text);
    endEditingCustomScale();
}

void ZDScaleUIController::enabledCheckboxAction(kit::Object*) {
    if (!enabled_) return;
    // A mixed state counts as on, so every canvas is then switched on.
    const bool on = enabled_->state() != kit::ControlState::Off;
    const std::vector<std::shared_ptr<ZDModel>> models = models_;  // see fractionTypeChange
    for (const auto& m : models)
        if (m && m->displayScale()) m->displayScale()->setScaleEnabled(on, m->undoManager());
}

void ZDScaleUIController::selectScaleForString(const std::string& s) {
    // Neither text names a scale; the controls just go back to what the models hold.
    if (s.empty() || s == mixedScalesTitle()) return update();
    bool refused = false;
    const std::vector<std::shared_ptr<ZDModel>> models = models_;  // see fractionTypeChange
    for (const auto& m : models) {
        if (!m || !m->displayScale()) continue;
        ZDScale& scale = *m->displayScale();
        // The on/off state is read first and written back after the new text, so choosing a scale
        // does not decide whether it is in force.
        const bool was = scale.scaleEnabled();
        // A text that is no scale leaves the canvas as it was.
        if (!scale.setScaleString(s, m->undoManager()).ok()) {
            refused = true;
            continue;
        }
        scale.setScaleEnabled(was, m->undoManager());
    }
    // One beep however many canvases refused. If one of three does, the other two still take the
    // new scale.
    if (refused) kit::Application::shared().beep();
    nameAction("Scale");
    update();
}

// Resets by applying a default scale's text, so it shares the undo handling, the action name and
// the kept on/off state of any other choice.
void ZDScaleUIController::resetScale() { selectScaleForString(ZDScale().scaleString()); }

bool ZDScaleUIController::isEditingCustomScale() const { return field_ && !field_->isHidden(); }

void ZDScaleUIController::beginEditingCustomScale() {
    if (!field_) return;
    // A flag left from an earlier session would make verbalFieldChange ignore this one's text.
    customScaleRefused_ = false;
    std::string text;
    if (scale_ && scale_->scaleEnabled()) {
        text = scale_->scaleString();
    } else {
        const int units = scale_ ? scale_->displayUnits() : ZDScale().displayUnits();
        // With no scale in force a starting text is proposed. If the units are 1 and the larger
        // ones 4, it is 1 of unit 4 to 1 of unit 1; if there are none larger (0), it is 10 to 1 in
        // the same unit.
        const int larger = ZDScale::largerUnitsForUnits(units);
        ZDScale proposal;
        proposal.setScaleEnabled(true, nullptr);
        if (larger) proposal.setDisplay(1, larger, 1, units, nullptr);
        else proposal.setDisplay(10, units, 1, units, nullptr);
        text = proposal.scaleString();
    }
    field_->setStringValue(text);
    // Shown before it is made first responder, and the pop-up gives way to it. Without a window
    // the text is still set, but no focus moves.
    field_->setHidden(false);
    if (scales_) scales_->setHidden(true);
    if (kit::Window* w = field_->window()) {
        w->makeKeyAndOrderFront(nullptr);
        w->makeFirstResponder(field_);
    }
    field_->selectText();
}

// Only swaps field and pop-up back; applying the text or refreshing the controls is left to the
// caller.
void ZDScaleUIController::endEditingCustomScale() {
    if (field_) field_->setHidden(true);
    if (scales_) scales_->setHidden(false);
}

// Every branch lets the editing end; the difference is whether customScaleRefused_ is set for the
// calls that follow.
bool ZDScaleUIController::controlTextShouldEndEditing(kit::Control& control, kit::Responder*) {
    if (&control != field_) return true;
    const std::string text = field_->stringValue();
    if (customScaleIsValid(text)) return true;
    // Left with a text that is no scale (a click elsewhere, the window
    // leaving the front): a beep, and the session ends with the scale as it
    // was; the action it sends applies nothing.
    kit::Application::shared().beep();
    customScaleRefused_ = true;
    return true;
}

void ZDScaleUIController::controlTextDidEndEditing(kit::TextField& field, int) {
    // Acts on refused sessions only, as accepted ones are closed by verbalFieldChange. The flag
    // stays set here; that action or the next beginEditingCustomScale clears it.
    if (&field != field_ || !customScaleRefused_) return;
    endEditingCustomScale();
    update();
}

bool ZDScaleUIController::customScaleIsValid(const std::string& text) {
    // Empty text and "  " both count as blank, so clearing the field is no error. The unsigned
    // char matters: isspace is undefined for the negative values that bytes of non-ASCII text can
    // have as plain char.
    const bool blank = std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    return blank || ZDScale::validateScaleString(text).ok();
}

// Returning true means the command is dealt with here; false leaves it to the field. Return or Tab
// on a valid text gets false, so the edit ends in the ordinary way.
bool ZDScaleUIController::controlTextViewDoCommandBySelector(kit::Control& control, kit::Responder*, kit::Selector sel) {
    const std::string& n = sel.name();
    if (&control == field_ && (n == "insertNewline:" || n == "insertTab:" || n == "insertBacktab:") &&
        !customScaleIsValid(field_->stringValue())) {
        // As the other refused fields of the inspectors: a beep, and the
        // scale as it was comes back at once; nothing is applied.
        kit::Application::shared().beep();
        // The edit is dropped before the field is hidden, so the refused text is not taken as a
        // finished entry.
        field_->abortEditing();
        endEditingCustomScale();
        update();
        return true;
    }
    if (n != "cancel:" && n != "cancelOperation:") return false;
    // Cancelling works for any text field that has this delegate, but only the scale field also
    // swaps back to the pop-up.
    if (auto* f = dynamic_cast<kit::TextField*>(&control)) f->abortEditing();
    if (&control == field_) endEditingCustomScale();
    update();
    return true;
}

bool ZDScaleUIController::validateMenuItem(kit::MenuItem& item) {
    // The item's menu tells which tag rule holds: the scale menu greys Disabled alone, the units
    // menu every negative tag. Items of other menus stay enabled.
    if (scales_ && item.menu() == scales_->menu()) return item.tag() != Disabled;
    if (units_ && item.menu() == units_->menu()) return item.tag() >= 0;
    return true;
}
