#pragma once
// The application's preference panes:
//   ZDGeneralPreferences   new documents, mouse tips, graphic IDs, full
//                          screen and inspectors, stroke units, naming,
//                          script actions, stencils
//   CanvasPreferences      Return and Tab while editing text, click-through,
//                          the active layer, the alignment reference
//   ZDModePreferences      the tool order (drag rows), sticky tools, double
//                          clicks of lines, and the button to the keyboard shortcuts
//   AppearancePreferences  guide, smart guide and Bézier handle colours, the
//                          control point size
//   MultiTouchPreferences  the three gesture switches
// Each writes its defaults when a control changes, tells the window, and
// posts the notification other parts of the program listen for.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZorvAppKit/ZAPreferenceClient.h"
#include "draw/Color.h"
#include "foundation/ObserverToken.h"
#include "kit/TableView.h"

namespace kit {
class Button;
class Control;
class Matrix;
class MenuItem;
class PopUpButton;
class SegmentedControl;
class TextField;
class WrappingLabel;
}
class ZDColorPopUpButton;
class ZDTool;

inline constexpr const char* ListViewPreferencesDidChangeNotification = "ListPreferencesChangedNotification";
inline constexpr const char* ShowToolbarsInFullScreenDidChangeNotification = "ShowToolbarsInFullScreenDidChangeNotification";
inline constexpr const char* AutoHideInspectorsPreferencesDidChangeNotification =
    "AutoHideInspectorsPreferencesDidChangeNotification";
inline constexpr const char* UseCanvasScaleForStrokeDidChangeNotification = "UseCanvasScaleForStrokeDidChangeNotification";
inline constexpr const char* ReturnInsertsNewlineKey = "ReturnInsertsNewline";
inline constexpr const char* TabInsertsTabKey = "TabInsertsTab";
inline constexpr const char* ToolOrderDragType = "MyPrivateTableViewDataType";

// Registers the pane classes by name (done by PreferencesController::install).
void ZDRegisterPreferencePaneClasses();

// The common part: checkboxes bound to boolean keys, radio choices.
class ZDPreferencePane : public ZAPreferenceClient {
public:
    ~ZDPreferencePane() override;
    bool wantsAutosizing() const override { return true; }
    void setValueForSender(kit::Object* sender) override;
    // The checkbox that edits key (after the view was made), or null.
    kit::Button* checkboxForKey(const std::string& key) const;

protected:
    kit::Button* addCheckbox(kit::View& view, double& y, const std::string& title, const std::string& key);
    kit::Matrix* addRadios(kit::View& view, double& y, const std::vector<std::string>& titles);
    kit::TextField* addLabel(kit::View& view, double& y, const std::string& text, bool small = false);
    // An indented hint under a choice, two lines tall, its text broken between words.
    kit::WrappingLabel* addHint(kit::View& view, double& y);
    // A checkbox changed the boolean of key (after it was stored).
    virtual void checkboxDidChange(const std::string& key) { (void)key; }
    void updateCheckboxes();
    void post(const char* notification);
    // Refreshes the pane when the drawing units change (once, in the next
    // turn), when the default template changes and when new documents start
    // from a template or not; until the pane goes.
    void observeUnitsAndTemplates();
    void stopObserving();
    std::map<const kit::Control*, std::string> checkboxKeys_;

private:
    fnd::ObserverToken useTemplateToken_;
    bool observing_ = false;
};

class ZUIResourceManager;
class ZUIResourceBrowserController;

class ZDGeneralPreferences : public ZDPreferencePane {
public:
    ZDGeneralPreferences();
    ~ZDGeneralPreferences() override;
    static std::vector<std::string> keys();
    // The application's templates, for the Choose… button (set at launch).
    static void setResourceManagerProvider(std::function<ZUIResourceManager*()> provider);
    // Opens the default-template chooser as a sheet on the pane's window.
    void chooseTemplate(kit::Object* sender);
    ZUIResourceBrowserController* templateBrowser() const { return templateBrowser_.get(); }
    kit::Button* templateChooseButton() const { return chooseButton_; }
    const kit::ActionTable& actionTable() const override;
    std::vector<std::string> defaultsKeys() const override { return keys(); }
    void updateUI() override;
    void setValueForSender(kit::Object* sender) override;
    void restoreDefaultsNoPrompt() override;
    kit::Matrix* openTemplateMatrix() const { return openTemplateMatrix_; }
    kit::PopUpButton* stencilDisplayPopUp() const { return stencilDisplayPopUp_; }
    // The name shown in the template row: the default template's, else "Blank".
    std::string templateName();
    // Script actions: turning the checkbox on asks first (a sheet; only
    // "Enable AppleScript Actions" allows them), off disallows them at once.
    void updateAllowRunningScriptActions(kit::Object* sender);
    // Forgets every trusted script.
    void resetTrustedScriptActions(kit::Object* sender);
    kit::Button* allowRunningScriptActionsCheckbox() const { return allowScriptsCheckbox_; }
    kit::Button* resetTrustedScriptActionsButton() const { return resetTrustedButton_; }
    // Allowed script actions, or a default template other than the one
    // remembered the first time this was asked, count as a change.
    bool haveAnyDefaultsChanged() override;
    const std::optional<std::string>& originalDefaultTemplate() const { return originalDefaultTemplate_; }
    // The stencil display pop-up's items: stores and applies the item's tag.
    void changeStencilDisplayPreference(kit::Object* sender);
    // "In the inspectors" only while the inspectors live in the sidebars.
    bool validateMenuItem(kit::MenuItem& item) override;

protected:
    std::unique_ptr<kit::View> makeControlBox() override;
    void checkboxDidChange(const std::string& key) override;

private:
    kit::Matrix* openTemplateMatrix_ = nullptr;
    kit::Button* chooseButton_ = nullptr;
    kit::PopUpButton* stencilDisplayPopUp_ = nullptr;
    kit::Button* allowScriptsCheckbox_ = nullptr;
    kit::Button* resetTrustedButton_ = nullptr;
    std::unique_ptr<ZUIResourceBrowserController> templateBrowser_;
    // The default template when the pane first compared with the defaults;
    // restoring makes it the default again.
    std::optional<std::string> originalDefaultTemplate_;
};

class CanvasPreferences : public ZDPreferencePane {
public:
    static std::vector<std::string> keys();
    std::vector<std::string> defaultsKeys() const override { return keys(); }
    void updateUI() override;
    void setValueForSender(kit::Object* sender) override;
    void restoreDefaultsNoPrompt() override;
    kit::Matrix* returnNewlineMatrix() const { return returnMatrix_; }
    kit::Matrix* tabMatrix() const { return tabMatrix_; }
    kit::Matrix* alignMatrix() const { return alignMatrix_; }
    kit::WrappingLabel* alignHint() const { return alignLabel_; }
    std::string returnText();
    std::string tabText();
    std::string alignText();

protected:
    std::unique_ptr<kit::View> makeControlBox() override;

private:
    kit::Matrix* returnMatrix_ = nullptr;
    kit::Matrix* tabMatrix_ = nullptr;
    kit::Matrix* alignMatrix_ = nullptr;
    kit::WrappingLabel* returnLabel_ = nullptr;
    kit::WrappingLabel* tabLabel_ = nullptr;
    kit::WrappingLabel* alignLabel_ = nullptr;
};

class ZDModePreferences : public ZDPreferencePane, public kit::TableViewDataSource, public kit::TableViewDelegate {
public:
    ZDModePreferences();
    ~ZDModePreferences() override;
    static std::vector<std::string> keys();
    std::vector<std::string> defaultsKeys() const override { return keys(); }

    // A drop onto a row counts as a drop above the next row.
    static long dropRowForProposedRow(long row, kit::TableViewDropOperation op);
    // Where the tool of row source lands when dropped above row dropRow.
    static long destinationIndex(long source, long dropRow);
    // Whether another tool has the same non-zero hot key as the tool of row.
    static bool isRowInConflict(const std::vector<std::shared_ptr<ZDTool>>& tools, long row);
    // Moves the tool of row source above row dropRow: stores "Tool Ordering",
    // rebuilds the tool manager's list and posts ActiveToolPreferencesDidChangeNotification.
    bool moveTool(long source, long dropRow);
    // The characters a key typed in the hot-key column stands for: one
    // character (upper case), " " for the space bar ("Space" or only
    // spaces), "" for none (blank); nullopt when the text is not one key.
    static std::optional<std::string> hotKeyCharactersForText(const std::string& text);
    // Makes the typed key the hot key of the tool of row, through the tool's
    // keyboard shortcut (stored with the user's shortcuts); false (and a
    // beep) when the text is not one key or the row holds no tool.
    bool setHotKeyOfRow(long row, const std::string& text);

    std::string lineCreationText();
    std::string lineEditingText();
    kit::TableView* toolTable() const { return table_; }
    kit::Matrix* persistentMatrix() const { return persistentMatrix_; }
    kit::Matrix* lineCreationMatrix() const { return lineCreationMatrix_; }
    kit::Matrix* lineEditingMatrix() const { return lineEditingMatrix_; }

    void updateUI() override;
    void setValueForSender(kit::Object* sender) override;
    void restoreDefaultsNoPrompt() override;

    // table
    long numberOfRowsInTableView(kit::TableView&) override;
    fnd::Value objectValueForTableColumn(kit::TableView&, const kit::TableColumn*, long row) override;
    void setObjectValue(kit::TableView&, const fnd::Value&, const kit::TableColumn*, long row) override;
    bool writeRowsWithIndexes(kit::TableView&, const kit::IndexSet& rows, kit::Pasteboard& pasteboard) override;
    kit::DragOperation validateDrop(kit::TableView&, kit::DraggingInfo&, long row, kit::TableViewDropOperation op) override;
    bool acceptDrop(kit::TableView&, kit::DraggingInfo& info, long row, kit::TableViewDropOperation op) override;
    std::unique_ptr<kit::View> viewForTableColumn(kit::TableView& table, const kit::TableColumn* column, long row) override;
    bool shouldEditTableColumn(kit::TableView&, const kit::TableColumn* column, long row) override;
    // Typing a tool's name selects its row (the first column is its picture).
    std::string typeSelectString(kit::TableView&, const kit::TableColumn*, long row) override;

protected:
    std::unique_ptr<kit::View> makeControlBox() override;

private:
    void showKeyboardPreferences(kit::Object* sender);
    const kit::ActionTable& actionTable() const override;
    kit::TableView* table_ = nullptr;
    kit::Matrix* persistentMatrix_ = nullptr;
    kit::Matrix* lineCreationMatrix_ = nullptr;
    kit::Matrix* lineEditingMatrix_ = nullptr;
    kit::WrappingLabel* lineCreationLabel_ = nullptr;
    kit::WrappingLabel* lineEditingLabel_ = nullptr;
    fnd::ObserverToken toolsToken_;
};

class AppearancePreferences : public ZDPreferencePane {
public:
    static std::vector<std::string> keys();
    std::vector<std::string> defaultsKeys() const override { return keys(); }
    void updateUI() override;
    void setValueForSender(kit::Object* sender) override;
    ZDColorPopUpButton* guidesColorButton() const { return guides_; }
    ZDColorPopUpButton* smartGuidesColorButton() const { return smartGuides_; }
    ZDColorPopUpButton* bezierControlHandlesColorButton() const { return handles_; }
    // What the canvas draws with while a colour key holds no colour.
    static draw::Color defaultColorForKey(const std::string& key);
    kit::SegmentedControl* controlPointSizeSegmentedControl() const { return size_; }

protected:
    std::unique_ptr<kit::View> makeControlBox() override;

private:
    bool didAddImagesToSegmentedControl_ = false;
    ZDColorPopUpButton* guides_ = nullptr;
    ZDColorPopUpButton* smartGuides_ = nullptr;
    ZDColorPopUpButton* handles_ = nullptr;
    kit::SegmentedControl* size_ = nullptr;
};

class MultiTouchPreferences : public ZDPreferencePane {
public:
    static std::vector<std::string> keys();
    std::vector<std::string> defaultsKeys() const override { return keys(); }
    void updateUI() override { updateCheckboxes(); }

protected:
    std::unique_ptr<kit::View> makeControlBox() override;
};
