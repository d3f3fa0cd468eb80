#pragma once
// GraphicViewTouchBar: the canvas view's Touch Bar. It keeps four bars (an
// empty selection, shapes, lines only, presentation mode) and shows one of
// them; its items create a shape, place an image, zoom, set the fill and
// stroke colours, change the shape, rotate and resize with sliders, flip,
// change the stacking order, lock or unlock and turn text to shapes. Items
// are made once per view and shared by every bar that lists them. The bar
// follows the selection, the Option key and closed undo groups.
//
// One per canvas view; the window's strip under the toolbar owns it and
// shows its current bar.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "kit/Responder.h"
#include "kit/TouchBar.h"

class Graphic;
class GraphicView;
class TouchBarScrubberController;
namespace fnd {
class Timer;
}
namespace kit {
struct Event;
class PopoverTouchBarItem;
}

extern const char* const AddShapeTouchBarItemIdentifier;
extern const char* const ChooseStencilTouchBarItemIdentifier;
extern const char* const ChooseStencilSliderTouchBarItemIdentifier;
extern const char* const PlaceImageTouchBarItemIdentifier;
extern const char* const ZoomTouchBarItemIdentifier;
extern const char* const FillAndStrokeColorTouchBarItemIdentifier;
extern const char* const FillColorTouchBarItemIdentifier;
extern const char* const StrokeColorTouchBarItemIdentifier;
extern const char* const ChangeShapeTouchBarItemIdentifier;
extern const char* const ChangeShapeSegmentsTouchBarItemIdentifier;
extern const char* const FlipVerticalTouchBarItemIdentifier;
extern const char* const FlipHorizontalTouchBarItemIdentifier;
extern const char* const RotateTouchBarItemIdentifier;
extern const char* const RotateSliderTouchBarItemIdentifier;
extern const char* const ResizeTouchBarItemIdentifier;
extern const char* const ResizeSliderTouchBarItemIdentifier;
extern const char* const TextToShapeTouchBarItemIdentifier;
extern const char* const MoveForwardTouchBarItemIdentifier;
extern const char* const MoveBackTouchBarItemIdentifier;
extern const char* const LockTouchBarItemIdentifier;

class GraphicViewTouchBar : public kit::Responder, public kit::TouchBarDelegate {
public:
    explicit GraphicViewTouchBar(GraphicView& view);  // non-owning; the view outlives it
    ~GraphicViewTouchBar() override;

    GraphicView& graphicView() const { return view_; }

    // ---- entry points
    kit::TouchBar* makeTouchBar() { return _touchBarForSelection(); }
    // The bar shown now (none before the first update).
    kit::TouchBar* currentTouchBar() const { return current_; }
    // Replaces the shown bar and refreshes its items as a new initial state.
    void updateTouchBarForSelectionChange();
    // Switches the Zoom and order buttons with the Option key.
    void updateTouchBarForFlagsChange(const kit::Event& event);
    // Entering or leaving presentation: every bar's switched items take the
    // modifier keys held now, then the bar is replaced as for a selection change.
    void updateTouchBarForPresentationChange();
    void updateTouchBarForUndoGroupClose();
    void popoverTouchBarItemWillShow(kit::PopoverTouchBarItem& item);
    void popoverTouchBarItemDidHide(kit::PopoverTouchBarItem&) {}
    // Told after each change of the shown bar (the strip rebuilds).
    void setTouchBarDidChange(std::function<void()> fn) { didChange_ = std::move(fn); }

    // ---- bars and items
    kit::TouchBar* emptySelectionTouchBar();
    kit::TouchBar* shapeSelectionTouchBar();
    kit::TouchBar* lineSelectionTouchBar();
    kit::TouchBar* presentationModeTouchBar();
    kit::TouchBar* _touchBarForSelection();
    std::shared_ptr<kit::TouchBarItem> touchBarMakeItemForIdentifier(kit::TouchBar& bar,
                                                                     const std::string& identifier) override;
    std::shared_ptr<kit::TouchBarItem> _touchBarMakeItemForIdentifier(const std::string& identifier);
    // The item made for the identifier so far, or none.
    kit::TouchBarItem* cachedItem(const std::string& identifier) const;
    static void addTouchBarItemWidthConstraint(kit::TouchBarItem& item);
    static std::shared_ptr<kit::TouchBarItem> buttonTouchBarItemWithIdentifier(const std::string& identifier,
                                                                              const std::string& imageName,
                                                                              const std::string& label,
                                                                              kit::Responder* target,
                                                                              kit::Selector action);

    // ---- selection
    static std::vector<std::shared_ptr<Graphic>> editableShapedGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    static std::vector<std::shared_ptr<Graphic>> editableLineGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    std::vector<std::shared_ptr<Graphic>> editableGraphics() const;
    void applyBlock(const std::function<void(Graphic&)>& block, const std::vector<std::shared_ptr<Graphic>>& graphics,
                    const char* undoString);
    void _dismissPopoverForTouchBarItemIdentifier(const std::string& identifier);
    // A copy of prototype, centred in the visible area and selected.
    void _touchBarAddGraphicFromPrototype(const std::shared_ptr<Graphic>& prototype);
    TouchBarScrubberController* scrubberController() const { return scrubberController_.get(); }

    // ---- actions
    void _touchBarAddShape(kit::Object* sender);
    void _colorPickerTouchBarItemChanged(kit::Object* sender);
    void _touchBarChangeShape(kit::Object* sender);
    void _touchBarRotationSliderChanged(kit::Object* sender);
    void _endRotation();
    void _touchBarResizeSliderChanged(kit::Object* sender);
    void _touchBarFlipVertically(kit::Object* sender);
    void _touchBarFlipHorizontally(kit::Object* sender);
    void _touchBarToggleLocked(kit::Object* sender);
    const std::shared_ptr<fnd::Timer>& rotationSliderTimer() const { return rotationSliderTimer_; }

    const kit::ActionTable& actionTable() const override;

    // The refresh of the shape and line bars' items.
    void _updateCurrentTouchBarWithNewInitialState(bool newInitialState);
    void _cacheOriginalSizeForSelectedGraphics();
    draw::Size _originalSizeForGraphic(const Graphic& graphic);

    // The shape names of the change-shape segments, in segment order.
    const std::vector<std::string>& touchBarShapeNames() const { return shapeNames_; }

private:
    // Sets the Zoom and order buttons of the selection bars and/or the presentation bar to the Option state.
    void switchOptionItems(bool option, bool selectionBars, bool presentationBar);
    kit::TouchBar* makeBar(std::unique_ptr<kit::TouchBar>& bar, const char* customizationId,
                           std::vector<std::string> defaults, std::vector<std::string> allowed);
    std::shared_ptr<kit::TouchBarItem> popoverItem(const std::string& identifier, const std::string& image,
                                                   const std::string& label, std::vector<std::string> inner,
                                                   const std::string& innerIdentifier, bool reportsHide);
    bool hasSelectedUnlockedShape() const;
    bool shouldLockItemUnlock() const;
    std::vector<std::shared_ptr<Graphic>> selected() const;
    void _flip(bool vertically);
    void didChange();

    GraphicView& view_;
    std::unique_ptr<kit::TouchBar> emptyBar_, shapeBar_, lineBar_, presentationBar_;
    kit::TouchBar* current_ = nullptr;
    std::map<std::string, std::shared_ptr<kit::TouchBarItem>> items_;
    std::vector<std::string> shapeNames_;
    std::unique_ptr<TouchBarScrubberController> scrubberController_;
    std::map<long, draw::Size> originalSizes_;
    std::shared_ptr<fnd::Timer> rotationSliderTimer_;
    std::function<void()> didChange_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
