// The common part of the panes, and the General, Canvas, Appearance and
// Multi-touch panes.

#include "Preferences/ZDPreferencePanes.h"

#include <filesystem>

#include "AppleScript/javascript/ZDScriptApproval.h"
#include "DravelScale/ZDScale.h"
#include "DravelShapes/ZDPreferenceKeys.h"
#include "DravelShapes/ZDPreferredHandleSize.h"
#include "Preferences/ControlPointSizeImage.h"
#include "Preferences/KeyboardShortcutText.h"
#include "draw/Image.h"
#include "ZorvAppKit/ZAFlippedView.h"
#include "ZorvUI/ZUIResourceBrowser.h"
#include "foundation/ClassRegistry.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "helpers.subproj/AlignHelper.h"
#include "inspectors.subproj/controls/ZDColorPopUpButton.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "ZorvFoundation/ZFPreference.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Window.h"
#include "kit/Matrix.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/SegmentedControl.h"
#include "kit/TextField.h"
#include "kit/WrappingLabel.h"

namespace {
// Shared by the layout of the panes: a full-width control starts at 24 and is 520 - 2 * 24 = 472
// wide, so its right edge at 496 leaves the same margin as on the left.
constexpr double kPaneWidth = 520;
constexpr double kLeft = 24;
// The English text is itself the lookup key in the "Preferences" table, so rewording a title here
// also changes which translation is found.
std::string L(const char* english) { return fnd::localizedString(english, "Preferences"); }
}  // namespace

// Makes the pane classes available by name in the shared class registry. ZDGeneralPreferences
// stands for the whole group: once it is found, a further call adds nothing. A new pane class
// therefore belongs in this same list, not behind a separate check.
void ZDRegisterPreferencePaneClasses() {
    auto& r = fnd::ClassRegistry::shared();
    if (r.lookup("ZDGeneralPreferences")) return;
    r.add<ZDGeneralPreferences, ZAPreferenceClient>("ZDGeneralPreferences");
    r.add<CanvasPreferences, ZAPreferenceClient>("CanvasPreferences");
    r.add<ZDModePreferences, ZAPreferenceClient>("ZDModePreferences");
    r.add<AppearancePreferences, ZAPreferenceClient>("AppearancePreferences");
    r.add<MultiTouchPreferences, ZAPreferenceClient>("MultiTouchPreferences");
}

// ---- the common part --------------------------------------------------------------------

kit::Button* ZDPreferencePane::addCheckbox(kit::View& view, double& y, const std::string& title, const std::string& key) {
    // The y passed in is a running cursor: each add method places its control at y and moves y
    // past it, here 20 for the box plus a gap of 4. The order of calls is thus the order on
    // screen.
    auto box = kit::Button::checkbox(draw::Rect(kLeft, y, kPaneWidth - 2 * kLeft, 20), title);
    box->setTarget(this);
    box->setAction(kit::Selector("setValueForSender:"));
    kit::Button* b = view.addSubview(std::move(box));
    // This entry is the whole binding between the box and its setting. updateCheckboxes reads the
    // default into the box through it, and setValueForSender writes the box back. The view owns
    // the button; the map and the returned pointer only refer to it.
    checkboxKeys_[b] = key;
    y += 24;
    return b;
}

// Builds one column of radio buttons, titles[i] in row i. The matrix is not entered in
// checkboxKeys_, so the base setValueForSender ignores it: a pane that adds radios has to
// recognise the matrix as sender and store the choice itself.
kit::Matrix* ZDPreferencePane::addRadios(kit::View& view, double& y, const std::vector<std::string>& titles) {
    auto prototype = std::make_shared<kit::ButtonCell>("", kit::ButtonType::Radio);
    auto m = std::make_unique<kit::Matrix>(draw::Rect(kLeft, y, kPaneWidth - 2 * kLeft, 22.0 * double(titles.size())),
                                           kit::MatrixMode::Radio, prototype, int(titles.size()), 1);
    // A cell of 20 plus a spacing of 2 makes the 22 per row used for the frame and for y. Two
    // titles take 44, and y moves on by 48 with the closing gap of 4.
    m->setCellSize(draw::Size(kPaneWidth - 2 * kLeft, 20));
    m->setIntercellSpacing(draw::Size(0, 2));
    for (std::size_t i = 0; i < titles.size(); ++i) {
        m->cellAtRow(int(i), 0)->setTitle(titles[i]);
        // The tag repeats the row index, so a choice can be read or set by row or by tag.
        // CanvasPreferences relies on this for its alignment radios.
        m->cellAtRow(int(i), 0)->setTag(long(i));
    }
    m->sizeToCells();
    m->setTarget(this);
    m->setAction(kit::Selector("setValueForSender:"));
    y += 22.0 * double(titles.size()) + 4;
    return view.addSubview(std::move(m));
}

// A small label is indented by 20, which lines it up with the hints from addHint, and takes 22 of
// height instead of 20.
kit::TextField* ZDPreferencePane::addLabel(kit::View& view, double& y, const std::string& text, bool small) {
    auto label = kit::TextField::labelWithString(draw::Rect(small ? kLeft + 20 : kLeft, y, kPaneWidth - 2 * kLeft, 18), text);
    y += small ? 22 : 20;
    return view.addSubview(std::move(label));
}

// Adds an empty hint below a group of radios. The pane keeps the pointer and fills in the text in
// updateUI, since the wording depends on the current setting. The width loses the same 20 as the
// indent, so the right edge stays at 496.
kit::WrappingLabel* ZDPreferencePane::addHint(kit::View& view, double& y) {
    auto hint = std::make_unique<kit::WrappingLabel>(draw::Rect(kLeft + 20, y, kPaneWidth - 2 * kLeft - 20, 34));
    y += 38;
    return view.addSubview(std::move(hint));
}

// Searches by value, since the map is keyed by control; null when no checkbox carries the key. The
// static cast holds because addCheckbox puts buttons in the map. Entering another kind of control
// would make the cast here and in updateCheckboxes invalid.
kit::Button* ZDPreferencePane::checkboxForKey(const std::string& key) const {
    for (const auto& [control, k] : checkboxKeys_)
        if (k == key) return const_cast<kit::Button*>(static_cast<const kit::Button*>(control));
    return nullptr;
}

void ZDPreferencePane::updateCheckboxes() {
    for (const auto& [control, key] : checkboxKeys_)
        const_cast<kit::Button*>(static_cast<const kit::Button*>(control))
            ->setState(defaults().boolForKey(key) ? kit::ControlState::On : kit::ControlState::Off);
}

// The common action of the controls. A sender that is no control, or has no entry in
// checkboxKeys_, is ignored without any change, so subclasses test for their own controls first
// and pass the rest on to this method.
void ZDPreferencePane::setValueForSender(kit::Object* sender) {
    auto* control = dynamic_cast<kit::Control*>(sender);
    auto it = control ? checkboxKeys_.find(control) : checkboxKeys_.end();
    if (it == checkboxKeys_.end()) return;
    // The default is written before checkboxDidChange runs, because that hook may post a
    // notification whose observers read the setting again. Any state other than On is stored as
    // false.
    defaults().setBool(control->state() == kit::ControlState::On, it->second);
    checkboxDidChange(it->second);
    valuesHaveChanged();
}

void ZDPreferencePane::post(const char* notification) { fnd::NotificationCenter::defaultCenter().post(notification, this); }

// Repeats the call for panes that have not stopped earlier. A subclass may already have called
// stopObserving in its own destructor; observing_ then makes this one do nothing.
ZDPreferencePane::~ZDPreferencePane() { stopObserving(); }

// Undoes observeUnitsAndTemplates. The observers and the delayed refresh all capture this, so each
// has to go before the pane does: the notifications, an updateUI still waiting in the run loop,
// and the user defaults observer held by its token.
void ZDPreferencePane::stopObserving() {
    if (!observing_) return;
    observing_ = false;
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    useTemplateToken_.reset();
}

// Called from makeControlBox, so a pane starts listening only when its controls are built. The
// flag keeps a second call from registering the observers twice, which would refresh the pane
// twice for each change.
void ZDPreferencePane::observeUnitsAndTemplates() {
    if (observing_) return;
    observing_ = true;
    auto& center = fnd::NotificationCenter::defaultCenter();
    // A change of units comes in bursts (every canvas of a document): one refresh.
    center.addObserver(this, UnitChangeNotification, nullptr, [this](const fnd::Notification&) {
        fnd::RunLoop& loop = fnd::RunLoop::main();
        // The first notification of a burst schedules updateUI and the others find it pending and
        // return: ten changes in a row lead to one refresh when the run loop gets to it. The
        // target, name and argument must be the same in both calls, or the pending request would
        // not be found.
        if (loop.hasPendingPerform(this, "updateUI", nullptr)) return;
        loop.perform(this, "updateUI", nullptr, 0, [this] { updateUI(); });
    });
    center.addObserver(this, ZUIResourceBrowserNewDocumentTemplateChangeNotification, nullptr,
                       [this](const fnd::Notification&) { updateUI(); });
    useTemplateToken_ = defaults().userDefaults().addObserver(ZUIResourceBrowserUseDocumentTemplateKey,
                                                              [this](const std::string&) { updateUI(); });
}

// ---- General ----------------------------------------------------------------------------

namespace {
// One provider shared by all General panes, kept in a function static so that it exists before its
// first use whatever the order of static initialisation. It is empty until
// setResourceManagerProvider is called, and chooseTemplate then does nothing.
std::function<ZUIResourceManager*()>& resourceManagerProvider() {
    static std::function<ZUIResourceManager*()> provider;
    return provider;
}
}  // namespace

ZDGeneralPreferences::ZDGeneralPreferences() = default;
ZDGeneralPreferences::~ZDGeneralPreferences() {
    // Before the chooser goes: nothing it changes on its way out reaches a pane half gone.
    stopObserving();
}

void ZDGeneralPreferences::setResourceManagerProvider(std::function<ZUIResourceManager*()> provider) {
    resourceManagerProvider() = std::move(provider);
}

// Opens the template chooser as a sheet. It needs a resource manager from the provider and a
// window to attach to. templateBrowser_ doubles as the sign that a chooser is open: it stays set
// until the delayed block below clears it, so a second click in the meantime is ignored.
void ZDGeneralPreferences::chooseTemplate(kit::Object*) {
    ZUIResourceManager* manager = resourceManagerProvider() ? resourceManagerProvider()() : nullptr;
    kit::Window* window = isControlBoxLoaded() ? controlBox()->window() : nullptr;
    if (!manager || !window || templateBrowser_) return;
    templateBrowser_ = ZUIResourceBrowserController::initAsDefaultTemplateChooserUsingDelegate(*manager, defaults().userDefaults());
    templateBrowser_->beginSheetModalForWindow(*window, [this] {
        // The browser goes once its sheet has ended, not inside its own call.
        kit::performLater([this] {
            templateBrowser_.reset();
            updateUI();
        });
    });
}

// Maps selector names to methods, on top of the base class's table. Each string has to match,
// colon included, the selector given to a control in makeControlBox. The table is static, so it is
// built on the first call and then reused.
const kit::ActionTable& ZDGeneralPreferences::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDGeneralPreferences>(
        ZDPreferencePane::actionTable(),
        {{"templateChooseButtonAction:", &ZDGeneralPreferences::chooseTemplate},
         {"changeStencilDisplayPreference:", &ZDGeneralPreferences::changeStencilDisplayPreference},
         {"updateAllowRunningScriptActions:", &ZDGeneralPreferences::updateAllowRunningScriptActions},
         {"resetTrustedScriptActions:", &ZDGeneralPreferences::resetTrustedScriptActions}});
    return table;
}

std::vector<std::string> ZDGeneralPreferences::keys() {
    // The permission for script actions and the URL of the default template are not in this list.
    // haveAnyDefaultsChanged and restoreDefaultsNoPrompt deal with those two themselves, so a
    // further setting kept outside the list needs a place in both.
    return {ZUIResourceBrowserUseDocumentTemplateKey, "ZADisplayMouseTips", "ZADisplayNoteMouseTips", "DravelOpenUntitled",
            "ShowGraphicIDs", "ShowToolbarsInFullScreen", "AutoHideInspectors", "UseCanvasUnitsForStroke",
            "RenameCanvasAndLayerUponCreation", "StencilBrowserDisplayPreference"};
}

// Builds the controls without their values; updateUI fills those in. The view owns the controls
// and the members point into it, so they are usable only while the control box exists.
std::unique_ptr<kit::View> ZDGeneralPreferences::makeControlBox() {
    observeUnitsAndTemplates();
    auto view = std::make_unique<ZAFlippedView>(draw::Rect(0, 0, kPaneWidth, 470));
    double y = 20;
    addLabel(*view, y, L("New documents:"));
    openTemplateMatrix_ = addRadios(*view, y, {L("Show the template chooser"), L("Use Template: ")});
    // Sits beside the second radio. The label takes y from 20 to 40 and the two radios take it to
    // 88, so y - 26 = 62, which is where row 1 starts (40 + 22). A third radio or another row
    // height would need a new offset.
    auto choose = std::make_unique<kit::Button>(draw::Rect(kPaneWidth - 24 - 110, y - 26, 110, 24), L("Choose\u2026"));
    choose->setTarget(this);
    choose->setAction(kit::Selector("templateChooseButtonAction:"));
    chooseButton_ = view->addSubview(std::move(choose));
    addCheckbox(*view, y, L("Create an untitled document at start"), "DravelOpenUntitled");
    y += 8;
    addCheckbox(*view, y, L("Show mouse tips"), "ZADisplayMouseTips");
    addCheckbox(*view, y, L("Show notes in mouse tips"), "ZADisplayNoteMouseTips");
    addCheckbox(*view, y, L("Show graphic IDs in lists"), "ShowGraphicIDs");
    addCheckbox(*view, y, L("Show toolbars in full screen"), "ShowToolbarsInFullScreen");
    addCheckbox(*view, y, L("Hide inspectors automatically"), "AutoHideInspectors");
    addCheckbox(*view, y, L("Use canvas units for stroke widths"), "UseCanvasUnitsForStroke");
    addCheckbox(*view, y, L("Name new canvases and layers as they are made"), "RenameCanvasAndLayerUponCreation");
    y += 8;
    // Not a plain key: turning it on asks first.
    auto allow = kit::Button::checkbox(draw::Rect(kLeft, y + 2, kPaneWidth - 2 * kLeft - 150, 20),
                                       L("Allow script actions"));
    allow->setTarget(this);
    allow->setAction(kit::Selector("updateAllowRunningScriptActions:"));
    allowScriptsCheckbox_ = view->addSubview(std::move(allow));
    // Shares a row with the checkbox before it: the box ends at 24 + 322 = 346 and this button
    // runs from 356 to 496. The extra 2 in the y of the box centres its height of 20 against the
    // button's 24.
    auto reset = std::make_unique<kit::Button>(draw::Rect(kPaneWidth - 24 - 140, y, 140, 24), L("Reset Trusted Scripts"));
    reset->setTarget(this);
    reset->setAction(kit::Selector("resetTrustedScriptActions:"));
    resetTrustedButton_ = view->addSubview(std::move(reset));
    y += 32;
    addLabel(*view, y, L("Stencils:"));
    auto popUp = std::make_unique<kit::PopUpButton>(draw::Rect(kLeft, y, 260, 26));
    // Tag n is display mode n.
    const char* titles[] = {"In a popover", "In a floating window", "In the inspectors", "In the sidebar"};
    // Each item sends the stencil display action to the pane, which asks
    // whether it may be chosen (the inspectors need a sidebar).
    for (long tag = 0; tag < 4; ++tag) {
        // The titles are plain English in the array and are translated here. The loop bound has to
        // follow the length of the array, and the order of the titles fixes the stored numbers, so
        // a new mode goes at the end.
        popUp->addItemWithTitle(L(titles[tag]));
        popUp->lastItem()->setTag(tag);
        popUp->lastItem()->setAction(kit::Selector("changeStencilDisplayPreference:"));
        popUp->lastItem()->setTarget(this);
    }
    stencilDisplayPopUp_ = view->addSubview(std::move(popUp));
    return view;
}

// Reads every value again from where it is stored, so it can be called after any change. The check
// comes first because the control pointers are set only by makeControlBox.
void ZDGeneralPreferences::updateUI() {
    if (!isControlBoxLoaded()) return;
    const bool useTemplate = ZUIResourceBrowserController::useDocumentTemplatePreference(defaults().userDefaults());
    openTemplateMatrix_->cellAtRow(1, 0)->setTitle(L("Use Template: ") + templateName());
    openTemplateMatrix_->selectCellAtRow(useTemplate ? 1 : 0, 0);
    // Choosing a template matters only while new documents use one, so the button follows the
    // radio. setValueForSender calls updateUI after each change, which keeps the two in step.
    chooseButton_->setEnabled(useTemplate);
    updateCheckboxes();
    const bool allowed = ZDScriptApproval::allowsScriptActions();
    allowScriptsCheckbox_->setState(allowed ? kit::ControlState::On : kit::ControlState::Off);
    resetTrustedButton_->setEnabled(allowed);
    stencilDisplayPopUp_->selectItemWithTag(defaults().integerForKey("StencilBrowserDisplayPreference"));
}

// The checkbox has already changed when this runs. Turning it off takes effect at once. Turning it
// on only opens the question: until the user confirms, the box shows On while the stored
// permission is still off.
void ZDGeneralPreferences::updateAllowRunningScriptActions(kit::Object*) {
    if (!allowScriptsCheckbox_) return;
    if (allowScriptsCheckbox_->state() != kit::ControlState::On) {
        ZDScriptApproval::setAllowsScriptActions(false);
        valuesHaveChanged();
        updateUI();
        return;
    }
    auto alert = std::make_shared<kit::Alert>();
    alert->setMessageText(L("Allow AppleScript actions?"));
    alert->setInformativeText(
        L("Enabling this will allow running AppleScripts attached to objects by clicking them with the Browse tool "
          "active, or while in Presentation mode.\n\nEach script will be presented for confirmation, unless it has "
          "previously been marked as trusted.\n\nScripts can access and edit information in ZorvDravel and should "
          "be reviewed carefully before accepting."));
    // Cancel first: Return keeps them off.
    alert->addButtonWithTitle(fnd::localizedString("Cancel"));
    // addButtonWithTitle returns the response that stands for its button. Comparing with that
    // value, and not with a fixed number, keeps the test right if the buttons are reordered.
    const kit::ModalResponse enable = alert->addButtonWithTitle(L("Enable AppleScript Actions"));
    kit::Window* window = isControlBoxLoaded() ? controlBox()->window() : nullptr;
    alert->beginSheetModalForWindow(window, [this, enable](kit::ModalResponse response) {
        if (response == enable) {
            ZDScriptApproval::setAllowsScriptActions(true);
            valuesHaveChanged();
        }
        // Cancel turns the checkbox off again.
        updateUI();
    });
}

// Leaves the permission itself alone. Nothing this pane displays depends on the list of trusted
// scripts, so no refresh follows.
void ZDGeneralPreferences::resetTrustedScriptActions(kit::Object*) { ZDScriptApproval::forgetTrustedScripts(); }

// Has a side effect: the first call records the current default template as the original, which
// restoreDefaultsNoPrompt later puts back. If that call finds A, a later one that finds B returns
// true. Script actions being allowed counts as a change, since restoring turns them off.
bool ZDGeneralPreferences::haveAnyDefaultsChanged() {
    const std::string current = ZUIResourceBrowserController::defaultTemplateURL(defaults().userDefaults());
    if (!originalDefaultTemplate_) originalDefaultTemplate_ = current;
    if (!originalDefaultTemplate_->empty() && current != *originalDefaultTemplate_) return true;
    return ZDScriptApproval::allowsScriptActions() || ZDPreferencePane::haveAnyDefaultsChanged();
}

// Gives the file name without folder and last extension: a template "Plans/Grid.v2.ext" is shown
// as "Grid.v2". With no default template, or one whose file no longer exists, the localised name
// for a blank document is used.
std::string ZDGeneralPreferences::templateName() {
    const std::string url = ZUIResourceBrowserController::defaultTemplateURL(defaults().userDefaults());
    if (url.empty() || !std::filesystem::exists(url)) return fnd::localizedString("Blank", "TemplateNames");
    return std::filesystem::path(url).stem().string();
}

// Handles the radios here, row 0 for the chooser and row 1 for the template, and leaves the
// checkboxes to the base class. The refresh at the end runs in both cases, so that controls
// depending on the changed one follow.
void ZDGeneralPreferences::setValueForSender(kit::Object* sender) {
    if (sender == openTemplateMatrix_) {
        ZUIResourceBrowserController::setUseDocumentTemplatePreference(defaults().userDefaults(),
                                                              openTemplateMatrix_->selectedRow() != 0);
        valuesHaveChanged();
    } else {
        ZDPreferencePane::setValueForSender(sender);
    }
    updateUI();
}

// The sender is the chosen menu item, not the pop-up button, because makeControlBox gives each
// item its own action. Its tag is stored as it is, from 0 for the popover to 3 for the sidebar.
void ZDGeneralPreferences::changeStencilDisplayPreference(kit::Object* sender) {
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    if (!item) return;
    // Only the setting changes: the places that show stencils follow it
    // themselves (the inspectors' stencil tab, the floating browser they keep,
    // the canvas sidebar's stencils), and the popover opens when the user
    // next asks for the stencils, not while Preferences is in front.
    defaults().setInteger(item->tag(), "StencilBrowserDisplayPreference");
    valuesHaveChanged();
    updateUI();
}

// Tag 2 is the item for the inspectors, which can be chosen only when the main window's registry
// has embedded inspectors. The other items stay enabled.
bool ZDGeneralPreferences::validateMenuItem(kit::MenuItem& item) {
    if (item.action() == kit::Selector("changeStencilDisplayPreference:") && item.tag() == 2)
        return ZDInspectorRegistry::inspectorRegistryForMainWindow()->hasEmbeddedInspectors();
    return true;
}

// Called by the base setValueForSender once the new value is stored, so observers that read the
// default see the new state. A key not named here is saved without a notification.
void ZDGeneralPreferences::checkboxDidChange(const std::string& key) {
    if (key == "ShowGraphicIDs") post(ListViewPreferencesDidChangeNotification);
    else if (key == "ShowToolbarsInFullScreen") post(ShowToolbarsInFullScreenDidChangeNotification);
    else if (key == "AutoHideInspectors") post(AutoHideInspectorsPreferencesDidChangeNotification);
    else if (key == "UseCanvasUnitsForStroke") post(UseCanvasScaleForStrokeDidChangeNotification);
}

void ZDGeneralPreferences::restoreDefaultsNoPrompt() {
    // The default template the pane found first is the default again.
    if (originalDefaultTemplate_ && !originalDefaultTemplate_->empty())
        ZUIResourceBrowserController::setDefaultTemplateURL(defaults().userDefaults(), *originalDefaultTemplate_);
    else
        ZUIResourceBrowserController::setDefaultTemplateURL(defaults().userDefaults(), std::string());
    // The settings outside keys() are reset before the base class restores the rest. The
    // notification and updateUI come last, so the observers and the pane read the restored values.
    ZDScriptApproval::setAllowsScriptActions(false);
    ZDPreferencePane::restoreDefaultsNoPrompt();
    post(ListViewPreferencesDidChangeNotification);
    updateUI();
}

// ---- Canvas -----------------------------------------------------------------------------

std::vector<std::string> CanvasPreferences::keys() {
    return {ReturnInsertsNewlineKey, TabInsertsTabKey, ZDClickThroughUnfilledPreferenceKey,
            "ChangeActiveLayerOnSelection", "AlignHelperBehaviorPreference"};
}

std::unique_ptr<kit::View> CanvasPreferences::makeControlBox() {
    observeUnitsAndTemplates();
    auto view = std::make_unique<ZAFlippedView>(draw::Rect(0, 0, kPaneWidth, 400));
    double y = 20;
    addLabel(*view, y, L("Return while editing text:"));
    // In this group and in the one for Tab, row 0 stands for true in the default and row 1 for
    // false. updateUI and setValueForSender both count on that, so swapping the two titles alone
    // would invert the setting.
    returnMatrix_ = addRadios(*view, y, {L("Begins a new line"), L("Ends editing")});
    returnLabel_ = addHint(*view, y);
    addLabel(*view, y, L("Tab while editing text:"));
    tabMatrix_ = addRadios(*view, y, {L("Inserts a tab character"), L("Edits the next shape")});
    tabLabel_ = addHint(*view, y);
    addCheckbox(*view, y, L("Click through unfilled shapes"), ZDClickThroughUnfilledPreferenceKey);
    addCheckbox(*view, y, L("Selecting a shape makes its layer active"), "ChangeActiveLayerOnSelection");
    y += 8;
    addLabel(*view, y, L("Align to:"));
    alignMatrix_ = addRadios(*view, y, {L("The first selected object"), L("The selection")});
    alignLabel_ = addHint(*view, y);
    return view;
}

// The hint names the key for the behaviour that was not chosen: when Return begins a new line, it
// tells how to end editing, and the other way round. tabText and alignText follow the same
// pattern.
std::string CanvasPreferences::returnText() {
    return defaults().boolForKey(ReturnInsertsNewlineKey) ? L("Press Alt-Return to end editing")
                                                           : L("Press Alt-Return to begin a new line of text");
}

std::string CanvasPreferences::tabText() {
    // Alt-Tab is the window manager's: the hint names the key that reaches the program.
    return defaults().boolForKey(TabInsertsTabKey) ? L("Press Ctrl-Tab to edit the next shape")
                                                   : L("Press Ctrl-Tab to insert a tab character");
}

// A behaviour of 1 is the second radio, alignment to the selection, so the hint then offers the
// first selected object as the alternative.
std::string CanvasPreferences::alignText() {
    // A right-click on the button offers the same alignment in its menu,
    // where the window manager takes Alt-clicks.
    return AlignHelper::alignHelper()->alignBehavior() == 1
               ? L("Hold the Alt key while clicking an alignment button, or right-click it, to align based on first "
                   "object selected")
               : L("Hold the Alt key while clicking an alignment button, or right-click it, to align based on "
                   "selection");
}

void CanvasPreferences::updateUI() {
    if (!isControlBoxLoaded()) return;
    returnMatrix_->selectCellAtRow(defaults().boolForKey(ReturnInsertsNewlineKey) ? 0 : 1, 0);
    returnLabel_->setStringValue(returnText());
    tabMatrix_->selectCellAtRow(defaults().boolForKey(TabInsertsTabKey) ? 0 : 1, 0);
    tabLabel_->setStringValue(tabText());
    updateCheckboxes();
    // Selects by tag, which equals the row here because addRadios numbers the cells from 0. The
    // value comes from AlignHelper, the same object setValueForSender writes to, so the radios
    // show what the helper will use.
    alignMatrix_->selectCellWithTag(AlignHelper::alignHelper()->alignBehavior() == 1 ? 1 : 0);
    alignLabel_->setStringValue(alignText());
}

// Stores the changed radio group or passes a checkbox on to the base class. The updateUI at the
// end also rewrites the three hints, which would otherwise still describe the previous choice.
void CanvasPreferences::setValueForSender(kit::Object* sender) {
    if (sender == returnMatrix_) {
        defaults().setBool(returnMatrix_->selectedRow() == 0, ReturnInsertsNewlineKey);
        valuesHaveChanged();
    } else if (sender == tabMatrix_) {
        defaults().setBool(tabMatrix_->selectedRow() == 0, TabInsertsTabKey);
        valuesHaveChanged();
    } else if (sender == alignMatrix_) {
        // A matrix can be without a selected cell, and then the preference keeps its value. The
        // choice is stored as one of AlignHelper's own string constants, not as the row number.
        if (kit::ButtonCell* cell = alignMatrix_->selectedCell())
            AlignHelper::alignHelper()->alignBehaviorPreference()->setStringValue(
                cell->tag() == 1 ? AlignHelper::Selection : AlignHelper::FirstSelectedObject);
        valuesHaveChanged();
    } else {
        ZDPreferencePane::setValueForSender(sender);
    }
    updateUI();
}

void CanvasPreferences::restoreDefaultsNoPrompt() {
    ZDPreferencePane::restoreDefaultsNoPrompt();
    post(ListViewPreferencesDidChangeNotification);
    updateUI();
}

// ---- Appearance -------------------------------------------------------------------------

std::vector<std::string> AppearancePreferences::keys() {
    return {"GuidesColor", "SmartGuidesColor", "BezierControlHandlesColor", "ControlPointSize"};
}

// Used both for the first entry of each colour pop-up and as the fallback in updateUI. Sharing it
// makes an unset key show the very colour offered as "Default". Any key other than the two named
// gets the mid grey, which here serves the Bézier handles.
draw::Color AppearancePreferences::defaultColorForKey(const std::string& key) {
    if (key == "GuidesColor") return draw::Color::calibratedRGB(0.2, 0.5, 1.0, 1);
    if (key == "SmartGuidesColor") return draw::Color::calibratedRGB(1.0, 0.2, 0.6, 1);
    return draw::Color::calibratedRGB(0.5, 0.5, 0.5, 1);
}

std::unique_ptr<kit::View> AppearancePreferences::makeControlBox() {
    auto view = std::make_unique<ZAFlippedView>(draw::Rect(0, 0, kPaneWidth, 220));
    double y = 20;
    // Adds one labelled colour pop-up and moves y down by 34, so the three rows start at 20, 54
    // and 88 and the size control at 122. The key only picks the default colour; which key a
    // pop-up saves to is decided in setValueForSender.
    auto popUp = [&](const char* title, const char* key) {
        view->addSubview(kit::TextField::labelWithString(draw::Rect(kLeft, y + 4, 200, 18), L(title)));
        auto p = std::make_unique<ZDColorPopUpButton>(draw::Rect(kLeft + 210, y, 140, 26));
        // The colour the canvas uses unset comes first, then common ones.
        p->setAvailableColorsAndNames({{defaultColorForKey(key), L("Default")},
                                       {draw::Color::calibratedRGB(0, 0, 1, 1), L("Blue")},
                                       {draw::Color::calibratedRGB(0, 0.6, 0, 1), L("Green")},
                                       {draw::Color::calibratedRGB(1, 0.5, 0, 1), L("Orange")},
                                       {draw::Color::calibratedRGB(0.85, 0, 0, 1), L("Red")},
                                       {draw::Color::calibratedRGB(0.6, 0, 0.8, 1), L("Purple")},
                                       {draw::Color::calibratedGray(0, 1), L("Black")}});
        p->setTarget(this);
        p->setAction(kit::Selector("setValueForSender:"));
        y += 34;
        return view->addSubview(std::move(p));
    };
    guides_ = popUp("Guides:", "GuidesColor");
    smartGuides_ = popUp("Smart guides:", "SmartGuidesColor");
    handles_ = popUp("B\u00E9zier control handles:", "BezierControlHandlesColor");
    view->addSubview(kit::TextField::labelWithString(draw::Rect(kLeft, y + 4, 200, 18), L("Control point size:")));
    auto seg = std::make_unique<kit::SegmentedControl>(draw::Rect(kLeft + 210, y, 186, 32));
    // The segment index is the number stored under ControlPointSize: 0 small, 1 medium, 2 large.
    // Images, tool tips and the selection in updateUI all use this order.
    seg->setSegmentCount(3);
    // Each segment shows a selected shape with knobs of its size (added
    // when the pane is first shown); the tool tip names it.
    seg->setImagesAtNaturalSize(true);
    seg->setToolTip(L("Small"), 0);
    seg->setToolTip(L("Medium"), 1);
    seg->setToolTip(L("Large"), 2);
    seg->setTarget(this);
    seg->setAction(kit::Selector("setValueForSender:"));
    size_ = view->addSubview(std::move(seg));
    return view;
}

void AppearancePreferences::updateUI() {
    if (!isControlBoxLoaded()) return;
    if (!didAddImagesToSegmentedControl_) {
        // The images depend on the scale of the window's screen, known only once the control is in
        // a window; without one, 2.0 is used. The flag makes this a single step, so later
        // refreshes do not draw them again.
        const double scale = size_->window() ? size_->window()->backingScaleFactor() : 2.0;
        for (int i = 0; i < size_->segmentCount(); ++i) size_->setImage(ZDControlPointSizeImage(i, scale), i);
        didAddImagesToSegmentedControl_ = true;
    }
    const std::pair<ZDColorPopUpButton*, const char*> popUps[] = {
        {guides_, "GuidesColor"}, {smartGuides_, "SmartGuidesColor"}, {handles_, "BezierControlHandlesColor"}};
    // An unset (or unreadable) key shows the colour the canvas draws with.
    for (auto [p, key] : popUps) p->setSelectedColor(defaults().colorForKey(key).value_or(defaultColorForKey(key)));
    // The size the canvas draws its handles at, also while none is chosen.
    size_->setSelectedSegment(int(preferredHandleSize()));
}

// Each control has its own key, so the sender decides what is written. An unknown sender returns
// before valuesHaveChanged. This pane has no checkboxes, so nothing is passed on to the base
// class.
void AppearancePreferences::setValueForSender(kit::Object* sender) {
    if (sender == guides_) defaults().setColor(guides_->selectedColor(), "GuidesColor");
    else if (sender == smartGuides_) defaults().setColor(smartGuides_->selectedColor(), "SmartGuidesColor");
    else if (sender == handles_) defaults().setColor(handles_->selectedColor(), "BezierControlHandlesColor");
    else if (sender == size_) {
        defaults().setInteger(size_->selectedSegment(), "ControlPointSize");
        // An explicit choice of size takes the place of this other setting, so the two are not
        // left stored side by side after a click here.
        defaults().removeObjectForKey("AlwaysUseSmallKnobs");
    } else {
        return;
    }
    valuesHaveChanged();
}

// ---- Multi-touch ------------------------------------------------------------------------

std::vector<std::string> MultiTouchPreferences::keys() {
    return {"EnableMultiTouchGestures", "EnableMultiTouchZoomGesture", "EnableMultiTouchRotationGesture"};
}

std::unique_ptr<kit::View> MultiTouchPreferences::makeControlBox() {
    auto view = std::make_unique<ZAFlippedView>(draw::Rect(0, 0, kPaneWidth, 140));
    double y = 20;
    // All three are plain key checkboxes, so the base class loads and saves them through
    // checkboxKeys_ with no action code of this pane's own. Each key also has to appear in keys()
    // above.
    addCheckbox(*view, y, L("Use touchpad gestures"), "EnableMultiTouchGestures");
    addCheckbox(*view, y, L("Pinch to zoom"), "EnableMultiTouchZoomGesture");
    addCheckbox(*view, y, L("Rotate with two fingers"), "EnableMultiTouchRotationGesture");
    return view;
}
