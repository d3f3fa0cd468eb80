#pragma once
// ZDIAlign: the Alignment pane. Its buttons line the selected graphics
// up in a column or a row, stack them with the canvas's gaps, spread them
// evenly and snap them to the grid, relative to the selection or to the
// canvas (one choice for the whole program); its fields show and set the
// canvas's two gaps. The align, spread and grid buttons send the Arrange
// menu's commands to the canvas view; the helper does the work directly
// when there is no canvas view or the Option key inverts the reference.

#include <string>

#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "kit/Responder.h"

class AlignHelper;
class GraphicView;
class UnitTextField;
namespace kit {
class Button;
class MenuItem;
class SegmentedControl;
}  // namespace kit

class ZDIAlign : public ZDDisclosableInspector, public kit::Responder {
public:
    explicit ZDIAlign(const fnd::Value& dictionary);

    std::string nibName() const override { return "Align-6"; }
    // Written into saved workspaces whatever name the pane was loaded under.
    std::string className() const override { return "ZDIAlign"; }
    std::string displayName() const override;
    bool skipIfNotEnabled() const override { return editableGraphics().empty(); }
    void update() override;
    void awakeFromNib();
    const kit::ActionTable& actionTable() const override;

    // The process-wide reference: false the selection, true the canvas.
    static bool alignsToCanvas();
    static void setAlignsToCanvas(bool on);

    // A new helper; with Option held it inverts the reference rule.
    std::unique_ptr<AlignHelper> alignHelper() const;

    void columnSpacingFieldAction(kit::Object* sender);
    void rowSpacingFieldAction(kit::Object* sender);
    void makeColumn(kit::Object* sender);
    void makeRow(kit::Object* sender);
    void spaceColumn(kit::Object* sender);
    void spaceRow(kit::Object* sender);
    void distributeColumn(kit::Object* sender);
    void distributeRow(kit::Object* sender);
    void alignColumn(kit::Object* sender);
    void alignRow(kit::Object* sender);
    // Both: the stored alignment, then the menu command (or the helper when none answers).
    void alignLine(kit::Object* sender, bool column);
    void alignToGrid(kit::Object* sender);
    void alignCenterToGrid(kit::Object* sender);
    void pageOrCanvasAction(kit::Object* sender);
    // The menu item on each align button: that alignment with the other
    // reference (first selected object or farthest object), as an
    // Option-click does; titled after the reference it will use, disabled
    // while the pane aligns to the canvas.
    void alignWithOtherReference(kit::Object* sender);
    bool validateMenuItem(kit::MenuItem& item) override;

    UnitTextField* columnSpacingField = nullptr;
    UnitTextField* rowSpacingField = nullptr;
    kit::SegmentedControl* pageOrCanvasAlignSegmentedControl = nullptr;
    kit::Button* makeColumnButton = nullptr;
    kit::Button* makeRowButton = nullptr;
    kit::Button* distributeColumnButton = nullptr;
    kit::Button* distributeRowButton = nullptr;
    kit::Button* alignColumnLeftButton = nullptr;
    kit::Button* alignColumnCenterButton = nullptr;
    kit::Button* alignColumnRightButton = nullptr;
    kit::Button* alignRowTopButton = nullptr;
    kit::Button* alignRowCenterButton = nullptr;
    kit::Button* alignRowBottomButton = nullptr;
    kit::Button* snapToGridButton = nullptr;
    kit::Button* snapToCenterOfGridButton = nullptr;

    // The image name each align and distribute button shows now.
    std::string imageNameOf(const kit::Button* button) const;

private:
    void updateButtonTooltips();
    // The canvas view of the pane's window (null in a floating window without one).
    GraphicView* graphicView() const;
    bool optionHeld() const;
    void installAlignButtonMenus();
    bool forceOption_ = false;  // an align button's menu item: as with Option held
    // Sends an Arrange menu command to the canvas view; false when there is none.
    bool sendMenuCommand(const char* selector, kit::Object* sender);
    void line(bool column, int alignment, int spacing, bool toPage);

    std::vector<std::pair<const kit::Button*, std::string>> imageNames_;
};

void registerAlignmentNibs();
