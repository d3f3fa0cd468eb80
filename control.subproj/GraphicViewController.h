#pragma once
// GraphicViewController: the canvas area, the middle pane of the document
// window. It hosts the canvas view in a zooming scroll view, keeps the zoom
// controls (the zoom list, the fit-in-window switch), the selection summary
// and the status bar in step with the view model, and frames the canvas in
// presentation mode.
//
// StatusBarView: the translucent strip along the bottom of a pane, with a
// one-point separator line along its top edge.

#include <memory>
#include <string>
#include <vector>

#include "control.subproj/core/ZDPaneController.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Value.h"
#include "kit/TextField.h"
#include "gadgets.subproj/ZDToolManager.h"  // ActiveToolPreferencesDidChangeNotification

namespace draw {
class Image;
}
namespace kit {
class Button;
class ComboBox;
}

class DravelWindowController;

class GraphicView;
class Graphic;
class ZoomScrollView;
class ZDModel;
class ZDLayer;
class ZDStyleWidgetController;

// The Zoom to Fit button's picture in the current appearance's ink.
std::shared_ptr<const draw::Image> fitInWindowPicture();

class StatusBarView : public kit::View {
public:
    explicit StatusBarView(const draw::Rect& frame);
    ~StatusBarView() override;
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    // The separator's rectangle in the bar's coordinates (the top line).
    draw::Rect separatorFrame() const;
    void setLeftText(std::string text);
    void setRightText(std::string text);
    const std::string& leftText() const { return left_; }
    const std::string& rightText() const { return right_; }
    static constexpr double Height = 22;
    // The Zoom to Fit button among the bar's subviews: its picture is drawn
    // anew with the bar on a light/dark switch.
    void setFitButton(kit::Button* button) { fit_ = button; }

private:
    std::string left_, right_;
    kit::Button* fit_ = nullptr;
    fnd::ObserverToken colorsToken_;
};

class GraphicViewController : public ZDPaneController, public kit::TextFieldDelegate {
public:
    GraphicViewController();
    ~GraphicViewController() override;

    // The window controller of the pane (non-owning; set by the window).
    void setWindowController(DravelWindowController* controller) { windowController_ = controller; }
    DravelWindowController* windowController() const { return windowController_; }

    // ---- set-up and observation
    void setViewModel(DravelViewModel* viewModel) override;
    void setupNewGraphicViewForModel(DravelViewModel* viewModel);
    GraphicView* graphicView() const { return graphicView_; }
    ZoomScrollView* graphicViewContainer() const { return scrollView_; }
    void currentModelWillChange(const fnd::Notification& n);
    void currentModelChanged(const fnd::Notification& n);
    void selectionChanged(const fnd::Notification& n);
    void scrollCanvasToVisible();
    void updateForResize();
    // Keeps the view model's visible rectangle (canvas points) what the
    // canvas view shows: after a scroll, a zoom and a resize.
    void recordVisibleRect();
    void invalidate() override;
    bool isInvalid() const { return invalid_; }

    // ---- selection summary
    void updateSelectionButtonText();
    std::string selectionButtonTextForGraphics() const;
    // "canvas"/"canvases" or "layer"/"layers"; empty for an empty list.
    static std::string selectionButtonTextForCanvasesAndLayers(const std::vector<ZDModel*>& canvases,
                                                              const std::vector<ZDLayer*>& layers);
    const std::string& selectionButtonTitle() const { return selectionButtonTitle_; }
    bool isSelectionButtonHidden() const { return selectionButtonHidden_; }
    // The status bar's controls: the selection summary (a click shows the
    // selection), the zoom box and the fit-in-window switch (non-owning).
    kit::Button* selectionButton() const { return selectionButton_; }
    kit::ComboBox* zoomComboBox() const { return zoomComboBox_; }
    kit::Button* fitInWindowButton() const { return fitInWindowButton_; }
    // A zoom typed out of range (or no number) is refused with a message.
    bool controlDidFailToFormatString(kit::Control& control, const std::string& string,
                                      const std::string& errorDescription) override;
    void controlTextDidEndEditing(kit::TextField& field, int textMovement) override;

    // ---- rulers, inspectables, read-only
    void setRulersShouldBeVisible(bool on);
    bool rulersVisible() const;
    std::vector<std::shared_ptr<Graphic>> inspectableGraphics() const;
    void setUpForReadOnly(bool readOnly);
    // The canvas area's style widget, floating over the canvas's bottom
    // right corner: its matrices (and the widget) make way while the
    // inspector sidebar shows them instead.
    ZDStyleWidgetController* alternateStyleWidget() const { return alternateStyleWidget_.get(); }
    void setAlternateStyleWidget(std::unique_ptr<ZDStyleWidgetController> widget);
    // Refreshes the widget, only while its short matrix shows.
    void updateStyleMatrix();
    void adjustStyleWidgetsForFloating();
    void updateStyleMatrixVisibility() { adjustStyleWidgetsForFloating(); }
    // The view holding the style widget's view in the canvas area.
    kit::View* styleWidgetHost() const { return styleWidgetHost_; }

    // ---- zoom
    static const std::vector<double>& defaultZoomValues();
    std::vector<double> zoomValues() const;
    void updateZoomComboBox(bool showCurrentZoom);
    void updateZoomSettings();
    void zoomChanged(const fnd::Notification& n);
    // The combo box: its items, how many it shows, and the value it shows.
    const std::vector<double>& zoomComboBoxItems() const { return comboItems_; }
    std::size_t zoomComboBoxVisibleItems() const { return comboItems_.size(); }
    double zoomComboBoxValue() const { return comboValue_; }
    void setZoomComboBoxValue(double v);
    // The combo box's action (reads zoomComboBoxValue).
    void zoomComboBoxTextChange(kit::Object* sender);
    void zoomUp(kit::Object* sender);
    void zoomDown(kit::Object* sender);
    bool fitInWindowButtonState() const { return fitButtonOn_; }
    void setFitInWindowButtonState(bool on);
    void fitInWindowButtonAction(kit::Object* sender);
    fnd::Value zoomPropertyList() const;
    void reloadZoomValues(const fnd::Value& list);
    double zoomValue() const;
    // Out-of-range values are stored too; the answer is then the error
    // message for the running script command (empty when in range).
    std::string setZoomValue(const fnd::Value& value);
    void zoomCanvasToFit();

    // ---- presentation mode
    bool presentationMode() const { return presentationMode_; }
    void setPresentationMode(bool on);
    void enterPresentationMode();
    void exitPresentationMode();
    void focusOnSelectedGraphics();
    void focusOnGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    void zoomCanvasToFitOnCanvasGraphics();
    void showPresentationModeToolTip();
    void showZoomToolTip();
    void hidePresentationModeToolTip();
    // The text of this controller's tip in the mouse-tip window while it
    // shows (empty when none).
    std::string mouseTipText() const;
    bool ignoreModelAndSelectionChangeNotifications() const { return ignoreChanges_; }
    void setIgnoreModelAndSelectionChangeNotifications(bool on) { ignoreChanges_ = on; }
    bool disableZoomToolTip() const { return disableZoomTip_; }
    void setDisableZoomToolTip(bool on) { disableZoomTip_ = on; }
    bool wasShowingRulers() const { return wasShowingRulers_; }
    // The scroll view's scroller style: 0 legacy, 1 overlay.
    long scrollerStyle() const;

    // ---- status bar
    StatusBarView* statusBar() const { return statusBar_; }
    // The grip in the status bar that moves the sidebar's divider.
    class ZDTractionBar* sidebarTractionBar() const { return sidebarTractionBar_; }
    bool isShowingStatusBar() const;
    void hideStatusBar();
    void showStatusBar();
    void toggleStatusBar();

    const kit::ActionTable& actionTable() const override;

protected:
    std::unique_ptr<kit::View> loadView() override;

private:
    void startObservingViewModel(DravelViewModel* vm);
    void stopObservingViewModel();
    std::vector<ZDModel*> targetCanvases() const;

    DravelWindowController* windowController_ = nullptr;
    GraphicView* graphicView_ = nullptr;
    ZoomScrollView* scrollView_ = nullptr;
    StatusBarView* statusBar_ = nullptr;
    class ZDTractionBar* sidebarTractionBar_ = nullptr;
    std::vector<fnd::ObserverToken> observers_;
    std::unique_ptr<ZDStyleWidgetController> alternateStyleWidget_;
    kit::View* styleWidgetHost_ = nullptr;
    void hostStyleWidget();
    // Places a graph growing every way again once its pending layout applied.
    fnd::ObserverToken layoutScroll_;
    std::string selectionButtonTitle_;
    bool selectionButtonHidden_ = true;
    kit::Button* selectionButton_ = nullptr;
    kit::ComboBox* zoomComboBox_ = nullptr;
    kit::Button* fitInWindowButton_ = nullptr;
    std::vector<double> comboItems_;
    double comboValue_ = 1.0;
    bool fitButtonOn_ = false;
    bool presentationMode_ = false;
    bool ignoreChanges_ = false;
    bool disableZoomTip_ = false;
    bool wasShowingRulers_ = false;
    long scrollerStyle_ = 1;  // the scroll view's style before presenting (overlay until recorded)
    bool invalid_ = false;
    // Cleared when the controller goes, so delayed hides that outlive it do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
