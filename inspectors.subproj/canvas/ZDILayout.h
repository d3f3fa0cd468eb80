#pragma once
// ZDILayout: the automatic layout pane of the canvas tab: the engine (dot,
// neato, circo, fdp, twopi) with its options, the orientation and spacings
// of hierarchical layouts, which graphics are laid out, automatic layout,
// the diagram style and automatic styling, over the selected canvases'
// LayoutInfo. "Lay Out Now" lays each canvas out after the
// "LMGraphVizLayoutDelay" seconds as one undo step "Layout"; while a layout
// has run for half a second a spinner and a Stop button show. While Option
// is held the two buttons become "Lay Out Selection" and "Restyle Selection"
// (the selected graphics of one canvas; Format ▸ Lay Out Selection and
// Restyle Selection do the same). A canvas of a read-only document counts as
// none.

#include <memory>
#include <string>
#include <vector>

#include "foundation/ObserverToken.h"
#include "inspectors.subproj/canvas/ZDCanvasPaneSupport.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "kit/EventMonitor.h"

struct LayoutInfo;
class UnitTextField;
namespace kit {
class PopUpButton;
class ProgressIndicator;
class SegmentedControl;
class Slider;
class TabView;
}  // namespace kit

// The user default: seconds between Lay Out Now and the layout (0 when unset).
inline constexpr const char* LMGraphVizLayoutDelayKey = "LMGraphVizLayoutDelay";

class ZDILayout : public ZDDisclosableInspector {
public:
    explicit ZDILayout(const fnd::Value& dictionary);
    ~ZDILayout() override;
    std::string nibName() const override { return "Layout-6"; }
    void update() override;
    std::string displayName() const override { return zdpane::title(*this, "Automatic Layout"); }
    static void registerPane();

    static int tagForEngine(const std::string& name);
    static int segmentForOrientation(int orientation);
    static int orientationForSegment(int segment);
    static double currentVerticalSpacingInches(const LayoutInfo& info);
    static double currentHorizontalSpacingInches(const LayoutInfo& info);
    static bool modelHasStyle(ZDModel* model);
    // Lays the canvas out after the user default's delay, as one undo step
    // "Layout".
    static void layoutModel(ZDModel& model);

    bool enableControls() const { return enableControls_; }
    void updateProgressButton();

    // The buttons' "Selection" titles and actions, shown while Option is held.
    void setUsingAlternateButtonTitles(bool on);
    bool usingAlternateButtonTitles() const { return alternateTitles_; }
    // Follows the Option key: the pane's flags-changed monitor.
    void modifierFlagsChanged(const kit::Event& event);

    void layoutNowButtonAction(kit::Object* sender);
    // Lays out the selected graphics of the current canvas.
    void layoutSelectionButtonAction(kit::Object* sender);
    void stopLayoutAction(kit::Object* sender);
    void autoLayoutCheckboxAction(kit::Object* sender);
    void includeGraphicsAction(kit::Object* sender);
    void graphvizEngineMatrixAction(kit::Object* sender);
    void neatoLineLengthAction(kit::Object* sender);
    void neatoSeparationSliderAction(kit::Object* sender);
    void circoMinDistSliderAction(kit::Object* sender);
    void twopiRankSepAction(kit::Object* sender);
    void graphvizOrientationMatrixAction(kit::Object* sender);
    void verticalSpacingAction(kit::Object* sender);
    void horizontalSpacingAction(kit::Object* sender);
    void chooseStyleButtonAction(kit::Object* sender);
    void styleCheckboxAction(kit::Object* sender);
    void restyleNowButtonAction(kit::Object* sender);
    // Re-applies the canvas's diagram style to the selected graphics only.
    void restyleSelectionButtonAction(kit::Object* sender);

    kit::PopUpButton* includeGraphicsPopup = nullptr;
    kit::Button* autoLayoutButton = nullptr;
    kit::Button* autoLayoutCheckbox = nullptr;
    kit::TabView* graphvizTabView = nullptr;
    kit::PopUpButton* graphvizEnginePopup = nullptr;
    kit::SegmentedControl* graphvizOrientationMatrix = nullptr;
    UnitTextField* verticalSpacingField = nullptr;
    UnitTextField* horizontalSpacingField = nullptr;
    kit::Slider* neatoLineLength = nullptr;
    kit::Slider* neatoSeparationSlider = nullptr;
    kit::Slider* circoMinDistSlider = nullptr;
    kit::Slider* twopiRankSep = nullptr;
    kit::ProgressIndicator* progressIndicator = nullptr;
    kit::Button* stopButton = nullptr;
    kit::TextField* styleLabel = nullptr;
    kit::Button* autoStyleCheckbox = nullptr;
    kit::Button* autoStyleButton = nullptr;
    kit::Button* chooseStyleTemplateButton = nullptr;

private:
    std::unique_ptr<kit::View> makeBody();
    ZDModel* currentModel() const;
    void sliderAction(kit::Object* sender, kit::Slider* slider, int which);
    bool enableControls_ = false;
    bool alternateTitles_ = false;
    kit::EventMonitorId eventMonitor_ = 0;
    fnd::ObserverToken statusObserver_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    ZDPaneActions actions_;
    fnd::ObserverToken unitObserver_;
};
