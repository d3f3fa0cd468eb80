/*
 * Chooses one of four Touch Bars from presentation mode and selection, makes their items on
 * demand, and applies what the user does with them to the selected graphics. Items are cached by
 * identifier and shared with the refresh, which touches only those already made. A selection
 * change picks the bar, notifies the owner and then refreshes, in that order. The resize slider
 * scales from sizes remembered at the last full refresh, while a rotation stays open until a short
 * timer ends it. Callbacks that may outlive the object check a weak pointer first.
 */
#include "helpers.subproj/GraphicViewTouchBar.h"

#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPropertyTableShapes.h"
#include "DravelShapes/ZDSelection.h"
#include "ZorvBase/ZBAssertions.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "helpers.subproj/TouchBarScrubber.h"
#include "kit/Application.h"
#include "kit/ColorWell.h"
#include "kit/Event.h"
#include "kit/Image.h"
#include "kit/ImageRegistry.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "kit/TouchBarItems.h"

// These strings are the keys for the bars' item lists, the item factory and the item cache. They
// are compared by their text, so a new item needs its constant in a bar's list and a branch in the
// factory.
const char* const AddShapeTouchBarItemIdentifier = "touchBar.AddShape";
const char* const ChooseStencilTouchBarItemIdentifier = "touchBar.ChooseStencil";
const char* const ChooseStencilSliderTouchBarItemIdentifier = "touchBar.ChooseStencilSlider";
const char* const PlaceImageTouchBarItemIdentifier = "touchBar.PlaceImage";
const char* const ZoomTouchBarItemIdentifier = "touchBar.Zoom";
const char* const FillAndStrokeColorTouchBarItemIdentifier = "touchBar.FillAndStrokeColor";
const char* const FillColorTouchBarItemIdentifier = "touchBar.FillColor";
const char* const StrokeColorTouchBarItemIdentifier = "touchBar.StrokeColor";
const char* const ChangeShapeTouchBarItemIdentifier = "touchBar.ChangeShape";
const char* const ChangeShapeSegmentsTouchBarItemIdentifier = "touchBar.ChangeShapeSegments";
const char* const FlipVerticalTouchBarItemIdentifier = "touchBar.FlipVertical";
const char* const FlipHorizontalTouchBarItemIdentifier = "touchBar.FlipHorizontal";
const char* const RotateTouchBarItemIdentifier = "touchBar.Rotate";
const char* const RotateSliderTouchBarItemIdentifier = "touchBar.RotateSlider";
const char* const ResizeTouchBarItemIdentifier = "touchBar.Resize";
const char* const ResizeSliderTouchBarItemIdentifier = "touchBar.ResizeSlider";
const char* const TextToShapeTouchBarItemIdentifier = "TouchBar.TextToShape";
const char* const MoveForwardTouchBarItemIdentifier = "touchBar.MoveForward";
const char* const MoveBackTouchBarItemIdentifier = "touchBar.MoveBack";
const char* const LockTouchBarItemIdentifier = "touchBar.Lock";

namespace {

using Graphics = std::vector<std::shared_ptr<Graphic>>;
const std::string Flexible = kit::TouchBarItemIdentifierFlexibleSpace;

std::string undoName(const char* english) { return fnd::localizedString(english, "UndoStrings", nullptr, english); }

// Gives null for a missing item as well as for one whose view is not a button, so callers need a
// single test.
kit::TouchBarButton* buttonOf(kit::TouchBarItem* item) {
    return item ? dynamic_cast<kit::TouchBarButton*>(item->view()) : nullptr;
}

// Walks groups depth first and appends the unlocked leaves that pass the filter. A group itself is
// not added. For a group holding a rectangle, a locked circle and a line, the shape filter yields
// the rectangle alone.
template <class Keep>
void collectEditable(const Graphics& graphics, Graphics& out, const Keep& keep) {
    for (const auto& g : graphics) {
        if (!g) continue;
        if (auto* group = dynamic_cast<Group*>(g.get())) {
            // Members count; the group's own lock is not asked.
            collectEditable(group->graphics(), out, keep);
        } else if (keep(*g) && !g->isLocked()) {
            out.push_back(g);
        }
    }
}

struct ShapeSegment {
    const char* shapeName;
    const char* image;
};
// A row's position is its segment number in the control, so reordering the rows reorders the
// segments. The names must be ones that Shape::shapeWithShapeName knows, or choosing the segment
// does nothing.
const ShapeSegment shapeSegments[] = {
    {"Rectangle", "TouchBar-square"},        {"Circle", "TouchBar-circle"},
    {"RoundRect", "TouchBar-squircle"},      {"Diamond", "TouchBar-diamond"},
    {"Pentagon", "TouchBar-pentagon"},       {"Hexagon", "TouchBar-hexagon"},
    {"Octagon", "TouchBar-octagon"},         {"HorizontalTriangle", "TouchBar-triangle1"},
    {"RightTriangle", "TouchBar-triangle3"},
};

}  // namespace

// Keeps a reference to the view, which must therefore outlive this object.
GraphicViewTouchBar::GraphicViewTouchBar(GraphicView& view) : view_(view) {}

GraphicViewTouchBar::~GraphicViewTouchBar() {
    *alive_ = false;
    // A pending timer would otherwise still be scheduled with a callback that refers to this
    // object.
    if (rotationSliderTimer_) rotationSliderTimer_->invalidate();
}

// Maps action names to methods, on top of the responder's own table. The names must match the
// selectors given to the items in the factory below. The table is static and is built on the first
// call.
const kit::ActionTable& GraphicViewTouchBar::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<GraphicViewTouchBar>(
        kit::Responder::actionTable(),
        {{"_touchBarAddShape:", &GraphicViewTouchBar::_touchBarAddShape},
         {"_colorPickerTouchBarItemChanged:", &GraphicViewTouchBar::_colorPickerTouchBarItemChanged},
         {"_touchBarChangeShape:", &GraphicViewTouchBar::_touchBarChangeShape},
         {"_touchBarRotationSliderChanged:", &GraphicViewTouchBar::_touchBarRotationSliderChanged},
         {"_touchBarResizeSliderChanged:", &GraphicViewTouchBar::_touchBarResizeSliderChanged},
         {"_touchBarFlipVertically:", &GraphicViewTouchBar::_touchBarFlipVertically},
         {"_touchBarFlipHorizontally:", &GraphicViewTouchBar::_touchBarFlipHorizontally},
         {"_touchBarToggleLocked:", &GraphicViewTouchBar::_touchBarToggleLocked}});
    return table;
}

// ---- entry points

void GraphicViewTouchBar::didChange() {
    if (didChange_) didChange_();
}

// The full refresh (true) also puts the resize slider back to 0 and remembers the sizes of the new
// selection.
void GraphicViewTouchBar::updateTouchBarForSelectionChange() {
    current_ = _touchBarForSelection();
    // The strip makes the new bar's items as it shows them: the refresh
    // comes after, so that items made now show the selection too.
    didChange();
    _updateCurrentTouchBarWithNewInitialState(true);
}

// Passing false keeps the remembered sizes, so after an undo or redo the resize slider moves to
// the ratio the graphics now have instead of starting over. The choice of bar is not made again.
void GraphicViewTouchBar::updateTouchBarForUndoGroupClose() { _updateCurrentTouchBarWithNewInitialState(false); }

// Opening a popover starts a new resize: 0 on the slider means the size the graphics have at this
// moment.
void GraphicViewTouchBar::popoverTouchBarItemWillShow(kit::PopoverTouchBarItem& item) {
    _updateCurrentTouchBarWithNewInitialState(true);
    if (item.identifier() == ChooseStencilTouchBarItemIdentifier && scrubberController_)
        scrubberController_->scrubberWillShow();
}

void GraphicViewTouchBar::updateTouchBarForFlagsChange(const kit::Event& event) {
    // Outside presentation mode this switches the three selection bars, during it the presentation
    // bar alone.
    switchOptionItems(event.has(kit::EventModifierFlags::Option), !view_.presentationMode(), view_.presentationMode());
    didChange();
}

void GraphicViewTouchBar::updateTouchBarForPresentationChange() {
    // While presenting, only the presentation bar follows the Option key: an
    // Option released (or pressed) meanwhile left the other bars as they were.
    // Entering or leaving brings every bar to the keys held now.
    const bool option = (kit::Application::shared().currentModifierFlags() & kit::EventModifierFlags::Option) != 0;
    switchOptionItems(option, true, true);
    updateTouchBarForSelectionChange();
}

// Swaps image and action of the zoom and ordering buttons for the state of the Option key. With
// the key up the zoom button sends zoomIn:, with it down zoomOut:. The ordering buttons go from
// all the way to one step, as from bringToFront: to bringForward:. Bars that do not exist yet are
// made by asking for them here.
void GraphicViewTouchBar::switchOptionItems(bool option, bool selectionBars, bool presentationBar) {
    struct Switch {
        const char* identifier;
        const char* upImage;
        const char* upAction;
        const char* downImage;
        const char* downAction;
    };
    static const Switch zoom{ZoomTouchBarItemIdentifier, "TouchBar-zoom", "zoomIn:", "TouchBar-zoomout", "zoomOut:"};
    static const Switch forward{MoveForwardTouchBarItemIdentifier, "TouchBar-sendforward", "bringToFront:",
                                "TouchBar-forward", "bringForward:"};
    static const Switch back{MoveBackTouchBarItemIdentifier, "TouchBar-sendback", "sendToBack:", "TouchBar-back",
                             "sendBackward:"};
    auto apply = [&](kit::TouchBar* bar, const Switch& s) {
        // Only what the bar gives: its shown identifiers, made already or now.
        const auto ids = bar->itemIdentifiers();
        if (std::find(ids.begin(), ids.end(), s.identifier) == ids.end()) return;
        auto item = bar->itemForIdentifier(s.identifier);
        kit::TouchBarButton* button = buttonOf(item.get());
        // An item that could not be made, or whose view is no button, is left alone.
        if (!button) return;
        button->setImageNamed(option ? s.downImage : s.upImage);
        button->setAction(kit::Selector(option ? s.downAction : s.upAction));
    };
    if (presentationBar) apply(presentationModeTouchBar(), zoom);
    if (selectionBars) {
        apply(emptySelectionTouchBar(), zoom);
        for (kit::TouchBar* bar : {shapeSelectionTouchBar(), lineSelectionTouchBar()}) {
            apply(bar, forward);
            apply(bar, back);
        }
    }
}

// ---- bars

kit::TouchBar* GraphicViewTouchBar::makeBar(std::unique_ptr<kit::TouchBar>& bar, const char* customizationId,
                                            std::vector<std::string> defaults, std::vector<std::string> allowed) {
    // The bar is made on the first call and kept. Later calls ignore the lists they pass and
    // return the same pointer, which the refresh relies on when it compares current_ with the
    // stored bars.
    if (!bar) {
        bar = std::make_unique<kit::TouchBar>();
        bar->setCustomizationIdentifier(customizationId);
        bar->setDefaultItemIdentifiers(std::move(defaults));
        bar->setCustomizationAllowedItemIdentifiers(std::move(allowed));
        // As delegate, this object is asked for the items through touchBarMakeItemForIdentifier.
        bar->setDelegate(this);
    }
    return bar.get();
}

kit::TouchBar* GraphicViewTouchBar::emptySelectionTouchBar() {
    std::vector<std::string> items{Flexible, AddShapeTouchBarItemIdentifier, PlaceImageTouchBarItemIdentifier,
                                   ZoomTouchBarItemIdentifier, Flexible};
    return makeBar(emptyBar_, "com.zorvworks.ZorvDravel.EmptySelection", items, items);
}

// Lock and Text to Shape appear in the second list alone: customizing may add them, but they are
// not there by default. Code that updates them must expect that they were not made.
kit::TouchBar* GraphicViewTouchBar::shapeSelectionTouchBar() {
    return makeBar(shapeBar_, "com.zorvworks.ZorvDravel.ShapeSelection",
                   {FillAndStrokeColorTouchBarItemIdentifier, ChangeShapeTouchBarItemIdentifier,
                    FlipVerticalTouchBarItemIdentifier, FlipHorizontalTouchBarItemIdentifier,
                    RotateTouchBarItemIdentifier, ResizeTouchBarItemIdentifier, MoveForwardTouchBarItemIdentifier,
                    MoveBackTouchBarItemIdentifier},
                   {FillAndStrokeColorTouchBarItemIdentifier, ChangeShapeTouchBarItemIdentifier,
                    FlipVerticalTouchBarItemIdentifier, FlipHorizontalTouchBarItemIdentifier,
                    RotateTouchBarItemIdentifier, MoveForwardTouchBarItemIdentifier, MoveBackTouchBarItemIdentifier,
                    LockTouchBarItemIdentifier, TextToShapeTouchBarItemIdentifier});
}

// Lines have no fill to set and no shape to change, so this bar starts with the stroke colour
// alone.
kit::TouchBar* GraphicViewTouchBar::lineSelectionTouchBar() {
    return makeBar(lineBar_, "com.zorvworks.ZorvDravel.LineSelection",
                   {StrokeColorTouchBarItemIdentifier, FlipVerticalTouchBarItemIdentifier,
                    FlipHorizontalTouchBarItemIdentifier, RotateTouchBarItemIdentifier, ResizeTouchBarItemIdentifier,
                    MoveForwardTouchBarItemIdentifier, MoveBackTouchBarItemIdentifier},
                   {StrokeColorTouchBarItemIdentifier, FlipVerticalTouchBarItemIdentifier,
                    FlipHorizontalTouchBarItemIdentifier, RotateTouchBarItemIdentifier,
                    MoveForwardTouchBarItemIdentifier, MoveBackTouchBarItemIdentifier, LockTouchBarItemIdentifier});
}

kit::TouchBar* GraphicViewTouchBar::presentationModeTouchBar() {
    std::vector<std::string> items{Flexible, ZoomTouchBarItemIdentifier, Flexible};
    return makeBar(presentationBar_, "com.zorvworks.ZorvDravel.PresentationMode", items, items);
}

Graphics GraphicViewTouchBar::selected() const { return canvascommands::selectedGraphics(view_); }

// The order of the tests decides. Presentation mode wins over the selection, and shapes win over
// lines, so a mixed selection gets the shape bar. Groups are looked into: one that holds only
// unlocked lines gets the line bar. A selection with nothing editable, such as locked graphics,
// gets the same bar as no selection.
kit::TouchBar* GraphicViewTouchBar::_touchBarForSelection() {
    if (view_.presentationMode()) return presentationModeTouchBar();
    const Graphics sel = selected();
    if (sel.empty()) return emptySelectionTouchBar();
    if (!editableShapedGraphics(sel).empty()) return shapeSelectionTouchBar();
    if (!editableLineGraphics(sel).empty()) return lineSelectionTouchBar();
    return emptySelectionTouchBar();
}

// ---- items

kit::TouchBarItem* GraphicViewTouchBar::cachedItem(const std::string& identifier) const {
    // Looks an item up without making it; null means it has not been asked for yet. The pointer is
    // borrowed from items_, which owns the item.
    auto it = items_.find(identifier);
    return it == items_.end() ? nullptr : it->second.get();
}

std::shared_ptr<kit::TouchBarItem> GraphicViewTouchBar::touchBarMakeItemForIdentifier(kit::TouchBar&,
                                                                                     const std::string& identifier) {
    // An identifier leads to one shared item, whichever bar asks. A failed attempt is not stored,
    // so the next request tries again.
    if (auto it = items_.find(identifier); it != items_.end()) return it->second;
    auto item = _touchBarMakeItemForIdentifier(identifier);
    if (item) items_[identifier] = item;
    return item;
}

// Changes just the width of the view's frame. It needs the view to be in place already; without
// one it does nothing.
void GraphicViewTouchBar::addTouchBarItemWidthConstraint(kit::TouchBarItem& item) {
    if (kit::View* v = item.view()) {
        draw::Rect f = v->frame();
        f.size.width = kit::TouchBarItemWidth;
        v->setFrame(f);
    }
}

// The label serves both as the tool tip and as the name shown while customizing.
std::shared_ptr<kit::TouchBarItem> GraphicViewTouchBar::buttonTouchBarItemWithIdentifier(
    const std::string& identifier, const std::string& imageName, const std::string& label, kit::Responder* target,
    kit::Selector action) {
    auto item = std::make_shared<kit::CustomTouchBarItem>(identifier);
    auto button = kit::TouchBarButton::buttonWithImage(imageName, target, action);
    button->setToolTip(label);
    item->setView(std::move(button));
    item->setCustomizationLabel(label);
    // Comes after setView, because the width is set on the item's view.
    addTouchBarItemWidthConstraint(*item);
    return item;
}

std::shared_ptr<kit::TouchBarItem> GraphicViewTouchBar::popoverItem(const std::string& identifier,
                                                                    const std::string& image, const std::string& label,
                                                                    std::vector<std::string> inner,
                                                                    const std::string& innerIdentifier,
                                                                    bool reportsHide) {
    auto item = std::make_shared<kit::PopoverTouchBarItem>(identifier);
    item->setCollapsedRepresentationImageName(image);
    item->setCustomizationLabel(label);
    if (item->view()) item->view()->setToolTip(label);
    kit::TouchBar& bar = item->popoverTouchBar();
    bar.setDefaultItemIdentifiers(std::move(inner));
    std::vector<std::shared_ptr<kit::TouchBarItem>> templates;
    // The inner item is made now, not when the popover first opens, and goes through the cache.
    // That lets a refresh find and set the slider or segments before they are shown. Flexible
    // spaces in the inner list need no template.
    if (auto innerItem = touchBarMakeItemForIdentifier(bar, innerIdentifier)) templates.push_back(innerItem);
    bar.setTemplateItems(std::move(templates));
    addTouchBarItemWidthConstraint(*item);
    // The item can be held by others and outlive this object. The weak pointer expires with
    // alive_, so a late callback sees that and does not touch this.
    std::weak_ptr<bool> alive = alive_;
    item->setWillShow([this, alive](kit::PopoverTouchBarItem& i) {
        if (alive.lock()) popoverTouchBarItemWillShow(i);
    });
    if (reportsHide)
        item->setDidHide([this, alive](kit::PopoverTouchBarItem& i) {
            if (alive.lock()) popoverTouchBarItemDidHide(i);
        });
    return item;
}

// Makes a fresh item for an identifier; callers go through touchBarMakeItemForIdentifier, which
// caches it. Popovers and the colour group ask for their inner items from here, so one request can
// make several. Buttons aimed at this object use the methods in actionTable(), those aimed at the
// view send it the action directly.
std::shared_ptr<kit::TouchBarItem> GraphicViewTouchBar::_touchBarMakeItemForIdentifier(const std::string& id) {
    auto button = [&](const char* image, const char* label, kit::Responder* target, const char* action) {
        return buttonTouchBarItemWithIdentifier(id, image, label, target, kit::Selector(action));
    };
    if (id == AddShapeTouchBarItemIdentifier) return button("TouchBar-createshape", "Create Shape", this, "_touchBarAddShape:");
    if (id == ChooseStencilTouchBarItemIdentifier)
        return popoverItem(id, "TouchBar-stencil", "Choose Shape from Stencil",
                           {ChooseStencilSliderTouchBarItemIdentifier}, ChooseStencilSliderTouchBarItemIdentifier, true);
    if (id == ChooseStencilSliderTouchBarItemIdentifier) {
        auto item = std::make_shared<kit::CustomTouchBarItem>(id);
        auto scrubber = std::make_unique<TouchBarScrubber>(draw::Rect{0, 0, 400, TouchBarScrubber::ItemSize});
        // Without a maker, or when it returns nothing, the scrubber is still made but has no data
        // source or delegate.
        if (const auto& maker = TouchBarScrubberController::maker()) scrubberController_ = maker();
        if (scrubberController_) {
            scrubberController_->setGraphicView(&view_);
            scrubberController_->setTouchBar(this);
            scrubber->setDataSource(scrubberController_.get());
            scrubber->setDelegate(scrubberController_.get());
            scrubberController_->setScrubber(scrubber.get());
        }
        // Ownership moves into the item on the next line, so the plain pointer is kept for the
        // reload at the end.
        TouchBarScrubber* made = scrubber.get();
        item->setView(std::move(scrubber));
        // The controller loads its items before the scrubber reloads, so that the scrubber has
        // them to read.
        if (scrubberController_) scrubberController_->loadItems();
        made->reloadData();
        return item;
    }
    if (id == PlaceImageTouchBarItemIdentifier) return button("TouchBar-placeimage", "Place Image", &view_, "placeImage:");
    if (id == ZoomTouchBarItemIdentifier) return button("TouchBar-zoom", "Zoom", nullptr, "zoomIn:");
    if (id == FlipVerticalTouchBarItemIdentifier)
        return button("TouchBar-flipvertical", "Flip Vertically", this, "_touchBarFlipVertically:");
    if (id == FlipHorizontalTouchBarItemIdentifier)
        return button("TouchBar-fliphorizontal", "Flip Horizontally", this, "_touchBarFlipHorizontally:");
    // The front and back buttons start in the state for a released Option key; switchOptionItems
    // changes them later.
    if (id == MoveForwardTouchBarItemIdentifier) return button("TouchBar-sendforward", "Front", &view_, "bringToFront:");
    if (id == MoveBackTouchBarItemIdentifier) return button("TouchBar-sendback", "Back", &view_, "sendToBack:");
    // The button starts out aimed at this object, which decides between locking and unlocking when
    // pressed. The first refresh that finds it re-aims it at the view with lock: or unlock:.
    if (id == LockTouchBarItemIdentifier) return button("TouchBar-lock", "Lock", this, "_touchBarToggleLocked:");
    if (id == TextToShapeTouchBarItemIdentifier)
        return button("TouchBar-text-to-shape", "Text to Shape", &view_, "convertTextToPaths:");
    if (id == FillAndStrokeColorTouchBarItemIdentifier) {
        // The two pickers are asked for from the shape bar and not built here, so that they end up
        // in the cache under their own identifiers, where the refresh looks for them.
        kit::TouchBar* shapes = shapeSelectionTouchBar();
        std::vector<std::shared_ptr<kit::TouchBarItem>> members;
        for (const char* inner : {FillColorTouchBarItemIdentifier, StrokeColorTouchBarItemIdentifier})
            if (auto m = shapes->itemForIdentifier(inner)) members.push_back(m);
        auto group = std::make_shared<kit::GroupTouchBarItem>(id, std::move(members));
        group->setCustomizationLabel("Colors");
        return group;
    }
    if (id == FillColorTouchBarItemIdentifier || id == StrokeColorTouchBarItemIdentifier) {
        const bool stroke = id == StrokeColorTouchBarItemIdentifier;
        auto picker = std::make_shared<kit::ColorPickerTouchBarItem>(id, stroke);
        picker->setShowsAlpha(true);
        picker->setCustomizationLabel(stroke ? "Stroke Color" : "Fill Color");
        picker->colorWell()->setToolTip(picker->customizationLabel());
        picker->setTarget(this);
        picker->setAction(kit::Selector("_colorPickerTouchBarItemChanged:"));
        addTouchBarItemWidthConstraint(*picker);
        return picker;
    }
    if (id == ChangeShapeTouchBarItemIdentifier)
        return popoverItem(id, "TouchBar-shape", "Change Shape", {Flexible, ChangeShapeSegmentsTouchBarItemIdentifier, Flexible},
                           ChangeShapeSegmentsTouchBarItemIdentifier, false);
    if (id == ChangeShapeSegmentsTouchBarItemIdentifier) {
        const int count = int(std::size(shapeSegments));
        auto control = std::make_unique<kit::SegmentedControl>(draw::Rect{0, 0, kit::TouchBarItemWidth * count, 30}, count);
        control->setTrackingMode(kit::SegmentSwitchTracking::SelectOne);
        // Filled in step with the segments in the loop below, so that an index means the same in
        // both. Clearing first keeps a second run from appending the names again.
        shapeNames_.clear();
        kit::Image::RenderOptions o;
        o.size = {20, 20};
        o.scale = 2.0;
        for (int i = 0; i < count; ++i) {
            control->setWidth(kit::TouchBarItemWidth, i);
            control->setImage(kit::ImageRegistry::shared().render(shapeSegments[i].image, o), i);
            control->setToolTip(shapeSegments[i].shapeName, i);
            shapeNames_.push_back(shapeSegments[i].shapeName);
        }
        control->setTarget(this);
        control->setAction(kit::Selector("_touchBarChangeShape:"));
        auto item = std::make_shared<kit::CustomTouchBarItem>(id);
        item->setView(std::move(control));
        return item;
    }
    if (id == RotateTouchBarItemIdentifier)
        return popoverItem(id, "TouchBar-rotate", "Rotate", {RotateSliderTouchBarItemIdentifier},
                           RotateSliderTouchBarItemIdentifier, false);
    if (id == ResizeTouchBarItemIdentifier)
        return popoverItem(id, "TouchBar-resize", "Resize", {ResizeSliderTouchBarItemIdentifier},
                           ResizeSliderTouchBarItemIdentifier, false);
    if (id == RotateSliderTouchBarItemIdentifier || id == ResizeSliderTouchBarItemIdentifier) {
        const bool rotate = id == RotateSliderTouchBarItemIdentifier;
        auto slider = std::make_shared<kit::SliderTouchBarItem>(id);
        // Rotation runs in degrees from -180 to 180. The resize slider holds a power of two: -3 is
        // an eighth of the size, 0 the size itself and 3 eight times it.
        slider->slider()->setMinValue(rotate ? -180 : -3);
        slider->slider()->setMaxValue(rotate ? 180 : 3);
        slider->setDoubleValue(0);
        slider->setTarget(this);
        slider->setAction(kit::Selector(rotate ? "_touchBarRotationSliderChanged:" : "_touchBarResizeSliderChanged:"));
        return slider;
    }
    // An unknown identifier gives no item, and nothing is cached for it.
    return nullptr;
}

// ---- selection

Graphics GraphicViewTouchBar::editableShapedGraphics(const Graphics& graphics) {
    Graphics out;
    collectEditable(graphics, out, [](const Graphic& g) { return g.isShapedGraphic(); });
    return out;
}

Graphics GraphicViewTouchBar::editableLineGraphics(const Graphics& graphics) {
    Graphics out;
    collectEditable(graphics, out, [](const Graphic& g) { return g.isLineGraphic(); });
    return out;
}

// Shapes come before lines whatever their order in the selection, so the first element, whose
// stroke colour the picker shows, is a shape whenever there is one.
Graphics GraphicViewTouchBar::editableGraphics() const {
    const Graphics sel = selected();
    Graphics out = editableShapedGraphics(sel);
    const Graphics lines = editableLineGraphics(sel);
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

// Runs the block on the graphics inside one undo group and one batch of portfolio changes, so that
// a single undo takes the whole back. An empty list returns first and leaves no empty group
// behind. The block records its changes itself, with the undo manager it captured; a null
// undoString leaves the action unnamed.
void GraphicViewTouchBar::applyBlock(const std::function<void(Graphic&)>& block, const Graphics& graphics,
                                     const char* undoString) {
    if (graphics.empty()) return;
    ZDModel* model = view_.graphModel();
    ZDPortfolio* portfolio = model ? model->portfolio() : nullptr;
    fnd::UndoManager* undo = view_.undoManager();
    if (undo) undo->beginUndoGrouping();
    if (portfolio) portfolio->setIsAccumulatingGraphicChanges(true);
    for (const auto& g : graphics) block(*g);
    // The batch of changes ends before the undo group closes, the reverse of the order in which
    // they began.
    if (portfolio) portfolio->setIsAccumulatingGraphicChanges(false);
    if (undo) {
        undo->endUndoGrouping();
        if (undoString) undo->setActionName(undoName(undoString));
    }
}

bool GraphicViewTouchBar::hasSelectedUnlockedShape() const {
    for (const auto& g : selected())
        if (!g->isLocked()) return true;
    return false;
}

// One locked graphic is enough for Unlock to be offered. In a mixed selection this and
// hasSelectedUnlockedShape are both true; with nothing selected both are false.
bool GraphicViewTouchBar::shouldLockItemUnlock() const {
    for (const auto& g : selected())
        if (g->isLocked()) return true;
    return false;
}

void GraphicViewTouchBar::_dismissPopoverForTouchBarItemIdentifier(const std::string& identifier) {
    if (auto* popover = dynamic_cast<kit::TouchBarPopoverItem*>(cachedItem(identifier))) popover->dismissPopover(nullptr);
    // An index of -1 clears the choice in the scrubber, so the stencil picked last is not still
    // marked when the popover opens again.
    if (identifier == ChooseStencilTouchBarItemIdentifier && scrubberController_ && scrubberController_->scrubber())
        scrubberController_->scrubber()->setSelectedIndex(-1);
}

// Works on a copy made by the pasteboard helper, so the tool's prototype itself is not moved or
// put on the canvas. It returns quietly when the canvas is read-only or something needed is
// absent.
void GraphicViewTouchBar::_touchBarAddGraphicFromPrototype(const std::shared_ptr<Graphic>& prototype) {
    ZDModel* model = view_.graphModel();
    ZDSelection* selection = view_.selection();
    if (!prototype || !model || !selection || view_.isReadOnly()) return;
    PasteboardHelper helper;
    helper.copyGraphics({prototype}, *model);
    if (helper.graphics().empty()) return;
    std::shared_ptr<Graphic> graphic = helper.graphics().front();
    const draw::Rect visible = view_.visibleRect();
    draw::Rect bounds = graphic->geometricBounds();
    // Centres the copy in the visible part of the canvas. With a visible area at (100, 50) of 800
    // by 600 and a graphic of 100 by 60, the origin becomes (450, 320).
    bounds.origin = {visible.origin.x + visible.size.width * 0.5 - bounds.size.width * 0.5,
                     visible.origin.y + visible.size.height * 0.5 - bounds.size.height * 0.5};
    // The copy is not on the canvas yet, so its move is made without an undo manager; undoing the
    // command has just the adding to take back.
    graphic->setBounds(bounds, nullptr);
    view_.addGraphic(graphic);
    selection->beginSelectionChange();
    selection->clearSelection();
    selection->selectGraphics({graphic});
    selection->endSelectionChange();
}

// ---- actions

void GraphicViewTouchBar::_touchBarAddShape(kit::Object*) {
    auto* tool = ZDToolManager::sharedToolManager().firstToolOfClass<ZDShapeTool>();
    // Without a shape tool or a prototype the action ends before an undo group is opened.
    if (!tool || !tool->prototype()) return;
    fnd::UndoManager* undo = view_.undoManager();
    if (undo) undo->beginUndoGrouping();
    _touchBarAddGraphicFromPrototype(tool->prototype());
    if (undo) {
        undo->endUndoGrouping();
        undo->setActionName(undoName("Create Shape"));
    }
}

void GraphicViewTouchBar::_colorPickerTouchBarItemChanged(kit::Object* sender) {
    auto* picker = dynamic_cast<kit::ColorPickerTouchBarItem*>(sender);
    if (!picker) return;
    const draw::Color color = picker->color();
    fnd::UndoManager* undo = view_.graphModel() ? view_.graphModel()->undoManager() : nullptr;
    // Both pickers send the same action; the identifier tells them apart. Fill goes to shapes
    // alone, stroke to shapes and lines, in both cases including unlocked members of groups.
    if (picker->identifier() == FillColorTouchBarItemIdentifier) {
        applyBlock(
            [&](Graphic& g) {
                std::shared_ptr<const FillStyleElement> fill = g.fillStyle();
                if (!fill) return;
                // A fill that was not drawn is given fill type 1 before it is switched on; one
                // already drawn keeps its type and changes colour. When the colour has no RGB form
                // it is used as it is.
                if (!fill->draws()) fill = fill->styleWithFillType(1);
                fill = fill->styleWithDraws(true)->styleWithColor(color.usingRGB().value_or(color));
                g.setFillStyle(fill, undo);
            },
            editableShapedGraphics(selected()), "Set Fill Color");
    } else if (picker->identifier() == StrokeColorTouchBarItemIdentifier) {
        applyBlock(
            [&](Graphic& g) {
                // Graphics without a stroke style are passed over, so no stroke is added to them.
                if (auto stroke = g.strokeStyle()) g.setStrokeStyle(stroke->styleWithColor(color), undo);
            },
            editableGraphics(), "Set Stroke Color");
    }
}

void GraphicViewTouchBar::_touchBarChangeShape(kit::Object* sender) {
    auto* control = dynamic_cast<kit::SegmentedControl*>(sender);
    if (!control) return;
    const int segment = control->selectedSegment();
    // A control without a selected segment gives -1, which must not reach the index below.
    if (segment < 0 || segment >= int(shapeNames_.size())) return;
    auto shape = Shape::shapeWithShapeName(shapeNames_[std::size_t(segment)]);
    if (!shape) return;
    Graphics shapes;
    // Takes the selected graphics themselves and does not look into groups, unlike the colour
    // actions. The filter is also what makes the cast in the block valid.
    for (const auto& g : view_.unlockedSelectedGraphics())
        if (g->isShapedGraphic()) shapes.push_back(g);
    applyBlock(
        [&](Graphic& g) {
            auto& target = static_cast<ShapedGraphic&>(g);
            ZDModel* m = g.model();
            // The present bounds are handed over with the new shape, which is first fitted to the
            // graphic it goes to.
            target.setShape(shapeFittedToGraphic(shape, target), g.geometricBounds(), m ? m->undoManager() : nullptr);
        },
        shapes, "Set Shape");
}

void GraphicViewTouchBar::_touchBarRotationSliderChanged(kit::Object* sender) {
    auto* slider = dynamic_cast<kit::SliderTouchBarItem*>(sender);
    if (!slider) return;
    // The first slider event opens the rotation and later ones continue it, so a whole drag is one
    // rotation.
    if (!view_.directEditing().isRotating()) view_.directEditing().startRotating();
    double angle = slider->doubleValue();
    // The slider's negative half is mapped to angles from 180 up to 360: -90 becomes 270, while 45
    // stays 45.
    if (angle < 0) angle += 360;
    view_.directEditing().updateRotationWithAbsoluteAngleInDegrees(angle);
    // Each slider event replaces the timer, so the rotation ends 0.3 seconds after the last one.
    // Without cancelling, an earlier timer would end the rotation in the middle of a drag.
    if (rotationSliderTimer_) {
        rotationSliderTimer_->invalidate();
        rotationSliderTimer_.reset();
    }
    std::weak_ptr<bool> alive = alive_;
    rotationSliderTimer_ = fnd::RunLoop::main().scheduleTimer(0.3, false, [this, alive](fnd::Timer&) {
        if (!alive.lock()) return;
        rotationSliderTimer_.reset();
        _endRotation();
    });
}

void GraphicViewTouchBar::_endRotation() {
    // The rotation may have been ended elsewhere before the timer fires, so it is checked again
    // here.
    if (view_.directEditing().isRotating()) view_.directEditing().endRotationWithGraphics();
}

void GraphicViewTouchBar::_touchBarResizeSliderChanged(kit::Object* sender) {
    auto* slider = dynamic_cast<kit::SliderTouchBarItem*>(sender);
    if (!slider) return;
    // The slider value is an exponent: 1 doubles the size, -1 halves it, 0 restores it.
    const float s = std::pow(2.0f, float(slider->doubleValue()));
    fnd::UndoManager* undo = view_.graphModel() ? view_.graphModel()->undoManager() : nullptr;
    for (const auto& g : view_.unlockedSelectedGraphics()) {
        // The factor applies to the remembered size, not the present one, so slider events do not
        // build on each other. A graphic of 100 by 50 becomes 200 by 100 at 1 and is 100 by 50
        // again at 0. Its centre stays in place.
        const draw::Size original = _originalSizeForGraphic(*g);
        g->setCenter(g->center(), {original.width * s, original.height * s}, undo);
    }
}

// Sets the base for the resize slider. Clearing first drops graphics that are no longer selected;
// the sizes are kept by unique ID and hold no reference to the graphics.
void GraphicViewTouchBar::_cacheOriginalSizeForSelectedGraphics() {
    originalSizes_.clear();
    for (const auto& g : view_.unlockedSelectedGraphics()) originalSizes_[g->uniqueID()] = g->geometricBounds().size;
}

draw::Size GraphicViewTouchBar::_originalSizeForGraphic(const Graphic& graphic) {
    if (auto it = originalSizes_.find(graphic.uniqueID()); it != originalSizes_.end()) return it->second;
    // A selected graphic is expected to have been cached by the last full refresh. Should
    // execution go on past this, its present size is stored and serves as the base from now on.
    NOTREACHED();
    const draw::Size size = graphic.geometricBounds().size;
    originalSizes_[graphic.uniqueID()] = size;
    return size;
}

void GraphicViewTouchBar::_flip(bool vertically) {
    fnd::UndoManager* undo = view_.undoManager();
    Graphics graphics = view_.unlockedSelectedGraphics();
    applyBlock(
        [&](Graphic& g) {
            // A graphic whose bounds cannot be set is left as it is while the others are flipped.
            if (!g.canSetBounds()) return;
            if (vertically) g.flipVerticallyWithUndoManager(undo);
            else g.flipHorizontallyWithUndoManager(undo);
        },
        graphics, "Flip");
}

void GraphicViewTouchBar::_touchBarFlipVertically(kit::Object*) { _flip(true); }
void GraphicViewTouchBar::_touchBarFlipHorizontally(kit::Object*) { _flip(false); }

void GraphicViewTouchBar::_touchBarToggleLocked(kit::Object* sender) {
    // The choice is made at the moment of the press, and the view carries it out through its own
    // lock: or unlock: command.
    view_.tryToPerform(kit::Selector(shouldLockItemUnlock() ? "unlock:" : "lock:"), sender);
}

// ---- refresh

void GraphicViewTouchBar::_updateCurrentTouchBarWithNewInitialState(bool newInitialState) {
    // Only the shape and line bars have items that follow the selection. Comparing with the stored
    // pointers does not make a bar, and a null current_ is ruled out first.
    if (!current_ || (current_ != shapeBar_.get() && current_ != lineBar_.get())) return;
    const Graphics sel = selected();
    const bool unlocked = hasSelectedUnlockedShape();
    // A popover item is enabled on the item itself, other items through the control that is their
    // view. Items not made yet are skipped.
    auto enableView = [&](const char* id, bool on) {
        kit::TouchBarItem* item = cachedItem(id);
        if (!item) return;
        if (auto* popover = dynamic_cast<kit::TouchBarPopoverItem*>(item)) popover->setEnabled(on);
        else if (auto* control = dynamic_cast<kit::Control*>(item->view())) control->setEnabled(on);
    };
    // The view judges the button by what it currently carries, so a button's action must be up to
    // date before this is called.
    auto validate = [&](const char* id) {
        kit::TouchBarButton* button = buttonOf(cachedItem(id));
        if (button) button->setEnabled(view_.validateUserInterfaceItem(*button));
    };
    // 1, 2: the colour pickers.
    if (auto* fill = dynamic_cast<kit::ColorPickerTouchBarItem*>(cachedItem(FillColorTouchBarItemIdentifier))) {
        const Graphics shapes = editableShapedGraphics(sel);
        auto style = shapes.empty() ? nullptr : shapes.front()->fillStyle();
        // The picker shows the first editable shape's fill colour, members of groups included, and
        // a clear colour when there is no shape or no fill style.
        fill->setColor(style ? style->color() : draw::Color::clearColor());
        fill->setEnabled(unlocked);
    }
    if (auto* stroke = dynamic_cast<kit::ColorPickerTouchBarItem*>(cachedItem(StrokeColorTouchBarItemIdentifier))) {
        const Graphics all = editableGraphics();
        auto style = all.empty() ? nullptr : all.front()->strokeStyle();
        stroke->setColor(style ? style->color() : draw::Color::clearColor());
        stroke->setEnabled(unlocked);
    }
    // 3, 4: the shape.
    enableView(ChangeShapeTouchBarItemIdentifier, unlocked);
    if (kit::TouchBarItem* item = cachedItem(ChangeShapeSegmentsTouchBarItemIdentifier))
        if (auto* control = dynamic_cast<kit::SegmentedControl*>(item->view())) {
            // The segment follows the first selected graphic alone and does not look into groups.
            // It stays -1, no segment, for another kind of graphic or a shape that is not among
            // the names.
            int segment = -1;
            if (!sel.empty() && sel.front()->isShapedGraphic()) {
                const auto& shape = static_cast<const ShapedGraphic&>(*sel.front()).shape();
                if (shape) {
                    auto it = std::find(shapeNames_.begin(), shapeNames_.end(), shape->shapeName());
                    if (it != shapeNames_.end()) segment = int(it - shapeNames_.begin());
                }
            }
            control->setSelectedSegment(segment);
        }
    // 5, 6: rotation.
    enableView(RotateTouchBarItemIdentifier, unlocked);
    if (auto* slider = dynamic_cast<kit::SliderTouchBarItem*>(cachedItem(RotateSliderTouchBarItemIdentifier))) {
        const double r = view_.directEditing().startingRotationWithGraphics(view_.unlockedSelectedGraphics());
        // Half a turn lies at both ends of the slider. If the knob is at 180 it stays there, so a
        // drag to the right end does not jump to the left; in other cases -180 is shown. Angles
        // above 180 move to the negative half: 270 becomes -90.
        if (r == 180) slider->setDoubleValue(slider->doubleValue() == 180 ? 180 : -180);
        else if (r > 180) slider->setDoubleValue(r - 360);
        else slider->setDoubleValue(r);
    }
    // 7, 8: resizing.
    enableView(ResizeTouchBarItemIdentifier, unlocked);
    if (auto* slider = dynamic_cast<kit::SliderTouchBarItem*>(cachedItem(ResizeSliderTouchBarItemIdentifier))) {
        // A full refresh, or having no remembered sizes, starts a new resize from the present
        // sizes with the slider in the middle.
        if (newInitialState || originalSizes_.empty()) {
            slider->setDoubleValue(0);
            _cacheOriginalSizeForSelectedGraphics();
        } else {
            float ratio = 1;
            for (const auto& g : view_.unlockedSelectedGraphics()) {
                const draw::Size original = _originalSizeForGraphic(*g);
                // An original width of 0 would divide by zero, so it counts as unchanged, which
                // puts the slider at 0.
                ratio = original.width != 0 ? float(g->geometricBounds().size.width) / float(original.width) : 1.0f;
            }
            // The inverse of the power of two in the slider's action: a width gone from 100 to 200
            // has ratio 2 and shows as 1.
            slider->setDoubleValue(std::log2(ratio));
        }
    }
    // 9, 10: flips and order.
    enableView(FlipVerticalTouchBarItemIdentifier, unlocked);
    enableView(FlipHorizontalTouchBarItemIdentifier, unlocked);
    validate(MoveForwardTouchBarItemIdentifier);
    validate(MoveBackTouchBarItemIdentifier);
    // 11: lock or unlock.
    if (kit::TouchBarItem* item = cachedItem(LockTouchBarItemIdentifier))
        if (kit::TouchBarButton* button = buttonOf(item)) {
            if (shouldLockItemUnlock()) {
                // The button is rewritten only when its action has to change. On the first refresh
                // it still carries the toggling action, so either branch re-aims it at the view.
                if (button->action() != kit::Selector("unlock:")) {
                    button->setAction(kit::Selector("unlock:"));
                    button->setTarget(&view_);
                    button->setImageNamed("TouchBar-unlock");
                    item->setCustomizationLabel("Unlock");
                    button->setToolTip("Unlock");
                }
            } else if (button->action() != kit::Selector("lock:")) {
                button->setAction(kit::Selector("lock:"));
                button->setTarget(&view_);
                button->setImageNamed("TouchBar-lock");
                item->setCustomizationLabel("Lock");
                button->setToolTip("Lock");
            }
            // Comes after the action was set, since the view must judge the new one.
            validate(LockTouchBarItemIdentifier);
        }
    // 12: text to shapes.
    validate(TextToShapeTouchBarItemIdentifier);
}
