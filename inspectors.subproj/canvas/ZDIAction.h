#pragma once
// ZDIAction: the pane that sets what a click on a graphic does where links
// are followed: open a web address, run a JavaScript script, jump elsewhere
// in the document, show, hide or toggle layers, open a file, or run a
// plug-in's action. Every change writes a new link on each editable graphic
// as one named undo step; the refresh never writes.

#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/Link.h"
#include "inspectors.subproj/canvas/ZDPaneBodyView.h"
#include "kit/ActionTarget.h"
#include "inspectors.subproj/controls/CanvasSelectionView.h"
#include "inspectors.subproj/controls/ZDActionInspectorDropView.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "kit/TableView.h"
#include "kit/TextField.h"
#include "kit/TextView.h"

class ZDActionTextView;
namespace kit {
class PopUpButton;
class ScrollView;
class Slider;
}

// What the address field and the script editor show over graphics whose actions differ.
inline constexpr const char* ZDMultipleActionsString = "(*multiple*)";

class ZDIAction : public ZDDisclosableInspector,
                  public CanvasSelectionViewDelegate,
                  public kit::TextViewDelegate,
                  public kit::TextFieldDelegate,
                  public kit::TableViewDataSource,
                  public kit::TableViewDelegate,
                  public ZDActionInspectorDropDelegate {
public:
    // Action kinds (tags of the type pop-up).
    enum : int { NoAction = 0, WebAction = 1, ScriptAction = 2, JumpAction = 3, LayersAction = 4, FileAction = 5,
                 PlugInAction = 6 };
    // Tabs: one per kind of action; the last shows a mixed selection.
    enum : int { NoneTab = 0, AddressTab = 1, ScriptTab = 2, JumpTab = 3, LayersTab = 4, PlugInTab = 5, MixedTab = 6 };

    explicit ZDIAction(const fnd::Value& dictionary);
    ~ZDIAction() override;

    std::string nibName() const override { return "Action-6"; }
    std::string displayName() const override;
    void update() override;
    bool skipIfNotEnabled() const override { return editableGraphics().empty(); }

    // ---- what the user does
    void selectLinkType(int tag);
    // The address field's text confirmed (Return or leaving the field).
    void urlTextFieldAction();
    void followLink();
    void chooseFile();
    // Links the file at path (the chooser's answer or a drop).
    void setLinkTargetPath(const std::string& path);
    void checkScript();
    void runScript();
    void selectModel(long index);
    void setJumpType(int tag);
    // The chooser's zoom (the slider's value, -100 to -10): its frame
    // becomes the scroll view's content size over value / -100, centred
    // where the pick is.
    void changeZoom(double value);
    void selectLayerActionItemType(long row, int type);
    void choosePlugin(long index);
    void chooseAction(long index);

    // ---- state shown (for tests and the drop view)
    int shownTab() const { return tab_; }
    int selectedLinkType() const;
    kit::TextField* urlTextField() const { return urlField_; }
    ZDActionTextView* sourceTextView() const { return source_; }
    kit::PopUpButton* actionTypePopup() const { return typePopup_; }
    kit::PopUpButton* jumpTypePopUp() const { return jumpPopup_; }
    kit::PopUpButton* modelPopUp() const { return modelPopup_; }
    kit::PopUpButton* pluginPopUp() const { return pluginPopup_; }
    kit::PopUpButton* actionPopUp() const { return actionPopup_; }
    CanvasSelectionView* canvasSelectionView() const { return chooser_; }
    kit::ScrollView* canvasSelectionScrollView() const { return chooserScroll_; }
    kit::Slider* zoomSlider() const { return zoomSlider_; }
    kit::Button* followLinkButton() const { return follow_; }
    kit::Button* scriptRunButton() const { return run_; }
    kit::Button* scriptCheckButton() const { return check_; }
    kit::Button* chooseFileButton() const { return chooseFile_; }
    kit::TableView* layersTable() const { return table_; }
    const std::shared_ptr<LayersActionLink>& layersLink() const { return layersLink_; }
    // The remembered folder of the file chooser (shared by every pane).
    static std::string& lastChosenFolder();

    // ---- delegates
    void canvasSelectionDidChange(CanvasSelectionView& view) override;
    void textDidChange(kit::TextView&) override;
    void textDidEndEditing(kit::TextView&) override;
    void controlTextDidChange(kit::TextField&) override;
    bool controlTextShouldEndEditing(kit::Control& control, kit::Responder* fieldEditor) override;
    void controlTextDidEndEditing(kit::TextField& field, int movement) override;
    long numberOfRowsInTableView(kit::TableView&) override;
    fnd::Value objectValueForTableColumn(kit::TableView&, const kit::TableColumn* column, long row) override;
    std::unique_ptr<kit::View> viewForTableColumn(kit::TableView& table, const kit::TableColumn* column, long row) override;
    bool shouldEditTableColumn(kit::TableView&, const kit::TableColumn*, long) override { return false; }
    std::vector<std::string> dragTypesAccepted() const override;
    kit::DragOperation draggingEntered(kit::DraggingInfo& info) override;
    void draggingExited(kit::DraggingInfo* info) override;
    bool performDragOperation(kit::DraggingInfo& info) override;
    // A web address dragged over the pane (the drag's URL); answers whether it is shown.
    bool showDraggedURL(const std::string& url);

    // The nib: the pane's controls.
    static std::unique_ptr<kit::View> makeView(ZDIAction& pane);

private:
    std::shared_ptr<Graphic> existingLinkGraphic() const;
    void setLink(const std::shared_ptr<const Link>& link, const std::string& undoName);
    void setURLLink();
    void setFileLink(const std::string& path);
    void setScriptLink();
    void setDocumentJumpLink();
    void setLayersLink();
    void showTab(int tab);
    void showAddress(const std::string& text);
    void showScript(const std::string& text);
    void setModelPopupForModel(ZDModel* model);
    std::vector<ZDModel*> documentModels() const;
    ZDModel* lastEditableModel() const;
    std::shared_ptr<LayersActionLink> layersForChooserModel() const;
    void setLayersActionLink(std::shared_ptr<LayersActionLink> link);
    void loadPluginPopup(const Link* link);
    void loadActionPopup(const std::string& plugIn, const std::string& action);
    void displayError(const std::string& message, int line);

    kit::ActionTarget actions_;
    kit::View* tabs_[7] = {};
    int tab_ = NoneTab;
    kit::PopUpButton* typePopup_ = nullptr;
    kit::TextField* clickOnLabel_ = nullptr;
    kit::TextField* urlField_ = nullptr;
    kit::Button* follow_ = nullptr;
    kit::Button* chooseFile_ = nullptr;
    ZDActionTextView* source_ = nullptr;
    kit::Button* run_ = nullptr;
    kit::Button* check_ = nullptr;
    kit::PopUpButton* modelPopup_ = nullptr;
    kit::PopUpButton* jumpPopup_ = nullptr;
    CanvasSelectionView* chooser_ = nullptr;
    kit::ScrollView* chooserScroll_ = nullptr;
    kit::Slider* zoomSlider_ = nullptr;
    kit::TableView* table_ = nullptr;
    kit::PopUpButton* pluginPopup_ = nullptr;
    kit::PopUpButton* actionPopup_ = nullptr;
    ZDActionInspectorDropView* dropView_ = nullptr;
    std::shared_ptr<LayersActionLink> layersLink_;
    // The compiled script last put into the editor: while the shown link
    // carries it, a refresh leaves the editor's text alone.
    std::string lastAssignedScript_;
    bool hasAssignedScript_ = false;
    bool currentlySwappingTabs_ = false;
    // The user has typed into the script editor since it was last filled.
    bool scriptTyping_ = false;
};
