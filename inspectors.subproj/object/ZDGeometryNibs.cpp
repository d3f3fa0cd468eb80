// The layouts of the Position pane ("Geometry-6" in the sidebar,
// "Geometry-Ruler" in the ruler bar) and the pictures of its buttons.
#include <memory>

#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDSnappingSliderCell.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/object/ZDPaneBody.h"
#include "inspectors.subproj/object/ZDIGeometry.h"
#include "kit/Button.h"
#include "kit/Image.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/Slider.h"
#include "kit/TextField.h"
#include "kit/View.h"

namespace {

// A box with a marker at the reference edge or centre: horizontal (a
// vertical bar at the left, centre or right) or vertical.
void drawReference(draw::Context& c, const draw::Rect& r, bool horizontal, int state) {
    const draw::Color ink = draw::Color::blackColor();
    // The half-unit offsets put the one-unit outline on whole pixels: in a 16 by 16 picture the
    // box starts at 2.5, 3.5 and measures 11 by 9, so its left edge covers 2 to 3.
    draw::BezierPath box = draw::BezierPath::rect({r.origin.x + 2.5, r.origin.y + 3.5, r.size.width - 5, r.size.height - 7});
    c.setLineWidth(1);
    c.stroke(box, ink);
    const double f = state == 0 ? 0 : state == 1 ? 0.5 : 1;
    if (horizontal) {
        // At width 16 the bar starts at 1, 7 or 13 for states 0, 1 and 2. Being 2 wide, it lies
        // across the box's left edge, its middle or its right edge.
        const double x = r.origin.x + 1 + (r.size.width - 4) * f;
        c.fillRect({x, r.origin.y + 1, 2, r.size.height - 2}, ink);
    } else {
        // y up in the drawing: state 0 (top) is at the top.
        const double y = r.origin.y + r.size.height - 3 - (r.size.height - 4) * f;
        // At height 16 the bar starts at 13, 7 or 1 for states 0, 1 and 2.
        c.fillRect({r.origin.x + 1, y, r.size.width - 2, 2}, ink);
    }
}

// Hands the control over to the body and returns a plain pointer of its own type. The cast is
// sound because the view that comes back is the one just passed in; the pointer lasts as long as
// the body keeps the control.
template <class T>
T* add(kit::View& body, std::unique_ptr<T> control) {
    return static_cast<T*>(body.addSubview(std::move(control)));
}

// A null action leaves the button without one, which the W and H buttons use: they stand as
// captions for the fields beside them.
kit::Button* button(kit::View& body, ZDIGeometry& pane, draw::Rect frame, const std::string& title, const char* action,
                    kit::ButtonType type = kit::ButtonType::MomentaryPushIn) {
    auto* b = add(body, std::make_unique<kit::Button>(frame, title, type));
    b->setTarget(&pane);
    if (action) b->setAction(kit::Selector(action));
    return b;
}

// The X, Y, width and height fields share this one action, so the pane has to tell them apart by
// the sender.
UnitTextField* unitField(kit::View& body, ZDIGeometry& pane, draw::Rect frame) {
    auto* f = add(body, std::make_unique<UnitTextField>(frame));
    f->setTarget(&pane);
    f->setAction(kit::Selector("dimensionTextFieldAction:"));
    return f;
}

// Builds the controls of either layout; rows gives each control's frame.
struct Frames {
    draw::Rect xButton, xField, yButton, yField, wButton, wField, hButton, hField, aspect, flipH, flipV, rotSlider, rotField;
    // In both layouts these label frames lie over the X and Y frames (in "Geometry-6" posDown
    // spans 54 to 76 and xField 34 to 134 on the same row), so the two groups cannot be visible
    // together.
    draw::Rect labelTitle, posDown, posSlider, posUp, offDown, offSlider, offUp, orientation;
};

// Fills the pane's control pointers while it builds the view, then wakes the pane. The caller gets
// the only ownership of the view; the pane's pointers are valid as long as that view lives. An
// owner that is not a ZDIGeometry makes the reference cast throw.
std::unique_ptr<kit::View> buildGeometry(ZDDisclosableInspector& owner, draw::Size size, const Frames& fr) {
    auto& pane = dynamic_cast<ZDIGeometry&>(owner);
    auto body = std::make_unique<ZDPaneBody>(draw::Rect{0, 0, size.width, size.height});
    pane.xTextFieldButton = button(*body, pane, fr.xButton, "", "xStateAction:");
    pane.xTextFieldButton->setToolTip("Horizontal reference point");
    pane.xTextField = unitField(*body, pane, fr.xField);
    pane.yTextFieldButton = button(*body, pane, fr.yButton, "", "yStateAction:");
    pane.yTextFieldButton->setToolTip("Vertical reference point");
    pane.yTextField = unitField(*body, pane, fr.yField);
    // Beside them are the reference point buttons, no labels: the names W and H have.
    pane.xTextField->setAccessibilityTitle("X");
    pane.yTextField->setAccessibilityTitle("Y");
    pane.widthTextFieldButton = button(*body, pane, fr.wButton, "W", nullptr);
    pane.widthTextField = unitField(*body, pane, fr.wField);
    pane.heightTextFieldButton = button(*body, pane, fr.hButton, "H", nullptr);
    pane.heightTextField = unitField(*body, pane, fr.hField);
    // The W and H beside them are buttons, which name no field.
    pane.widthTextField->setAccessibilityTitle("Width");
    pane.heightTextField->setAccessibilityTitle("Height");

    pane.aspectRatioPopup = add(*body, std::make_unique<kit::PopUpButton>(fr.aspect));
    pane.aspectRatioPopup->addItemsWithTitles(
        {"Free", "Keep Proportions", "Scale Stroke", "Scale Text", "Scale Text and Stroke"});
    pane.aspectRatioPopup->setTarget(&pane);
    pane.aspectRatioPopup->setAction(kit::Selector("aspectRatioAction:"));

    // The push-on, push-off type keeps a state between clicks, so the button can show whether the
    // flip is on.
    pane.flipHorizontallyButton = button(*body, pane, fr.flipH, "Flip H", "flipHorizontally:", kit::ButtonType::PushOnPushOff);
    pane.flipHorizontallyButton->setToolTip("Flip horizontally");
    pane.flipVerticallyButton = button(*body, pane, fr.flipV, "Flip V", "flipVertically:", kit::ButtonType::PushOnPushOff);
    pane.flipVerticallyButton->setToolTip("Flip vertically");

    pane.rotationSlider = add(*body, std::make_unique<ZDSnappingSliderCell>(fr.rotSlider, 0, 0, 360));
    // The action is sent during the drag and not just on release, so the rotation can follow the
    // knob.
    pane.rotationSlider->setContinuous(true);
    pane.rotationSlider->setTarget(&pane);
    pane.rotationSlider->setAction(kit::Selector("rotationAction:"));
    pane.rotationTextField = add(*body, std::make_unique<ZDTextField>(fr.rotField));
    // The limits are far wider than the slider's 0 to 360, so an angle such as -90 or 450 can be
    // typed. Slider and field send the same action, and the pane has to cope with values from
    // either range.
    pane.rotationTextField->setMinimumValue(-100000);
    pane.rotationTextField->setMaximumValue(100000);
    pane.rotationTextField->setTarget(&pane);
    pane.rotationTextField->setAction(kit::Selector("rotationAction:"));
    pane.rotationSlider->setAccessibilityTitle("Rotation");
    pane.rotationTextField->setAccessibilityTitle("Rotation angle");

    pane.labelTitle = add(*body, kit::TextField::labelWithString(fr.labelTitle, "Label"));
    // A button despite the member's name: the "<" at the slider's left. It, the slider and the ">"
    // button share one action, so the sender decides between a step and a value.
    pane.labelPositionTitleTextField = button(*body, pane, fr.posDown, "<", "labelPositionSliderAction:");
    pane.labelPositionTitleTextField->setToolTip("Toward the tail");
    // Starts at 0.5, the middle of the range 0 to 1.
    pane.labelPositionSlider = add(*body, std::make_unique<kit::Slider>(fr.posSlider, 0.5, 0, 1));
    pane.labelPositionSlider->setTarget(&pane);
    pane.labelPositionSlider->setAction(kit::Selector("labelPositionSliderAction:"));
    pane.labelPositionRightButton = button(*body, pane, fr.posUp, ">", "labelPositionSliderAction:");
    pane.labelPositionRightButton->setToolTip("Toward the head");
    pane.labelOffsetLeftButton = button(*body, pane, fr.offDown, "<", "labelOffsetSliderAction:");
    // Zero lies in the middle of -50 to 50, so the offset can go to either side.
    pane.labelOffsetSlider = add(*body, std::make_unique<kit::Slider>(fr.offSlider, 0, -50, 50));
    pane.labelOffsetSlider->setTarget(&pane);
    pane.labelOffsetSlider->setAction(kit::Selector("labelOffsetSliderAction:"));
    pane.labelPositionSlider->setAccessibilityTitle("Label position");
    pane.labelOffsetSlider->setAccessibilityTitle("Label offset");
    pane.labelOffsetRightButton = button(*body, pane, fr.offUp, ">", "labelOffsetSliderAction:");
    pane.orientationPopUp = add(*body, std::make_unique<kit::PopUpButton>(fr.orientation));
    const char* titles[] = {"Horizontal", "Vertical", "Parallel", "Perpendicular", "Rotated", "Parallel Upright",
                            "Perpendicular Upright", "Parallel Flipped", "Perpendicular Flipped", "Parallel Centered",
                            "Along the Line"};
    // The bound is the index of the last title, 10 for eleven titles; a title added to the array
    // also needs a higher bound.
    for (long t = 0; t <= 10; ++t) {
        pane.orientationPopUp->addItemWithTitle(titles[t]);
        // Each tag equals the title's place in the array, for example 10 for "Along the Line".
        // Moving a title therefore changes the number its choice stands for. Looking the item up
        // by t works because the popup starts empty.
        pane.orientationPopUp->itemAtIndex(t)->setTag(t);
    }
    pane.orientationPopUp->setTarget(&pane);
    pane.orientationPopUp->setAction(kit::Selector("orientationPopUpAction:"));

    // Runs after the last control pointer is set, so the pane can set up its controls there.
    pane.awakeFromNib();
    return body;
}

}  // namespace

// The flag makes later calls return at once, so callers need not know whether the pictures are
// already registered.
void registerGeometryImages() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* xs[] = {"positionX", "positionX1", "positionX2"};
    const char* ys[] = {"positionY", "positionY1", "positionY2"};
    for (int s = 0; s < 3; ++s) {
        // The state is captured by value because the picture may be drawn after the loop has
        // ended. The name without a digit belongs to state 0, those ending in 1 and 2 to states 1
        // and 2.
        auto xi = kit::Image::fromDrawing(xs[s], {16, 16}, [s](draw::Context& c, const draw::Rect& r) { drawReference(c, r, true, s); });
        // As a template the picture serves as a mask: its shape counts, and the black ink may be
        // replaced by the control's colour.
        xi->setTemplate(true);
        kit::ImageRegistry::shared().registerImage(xi);
        auto yi = kit::Image::fromDrawing(ys[s], {16, 16}, [s](draw::Context& c, const draw::Rect& r) { drawReference(c, r, false, s); });
        yi->setTemplate(true);
        kit::ImageRegistry::shared().registerImage(yi);
    }
}

void registerGeometryNibs() {
    // The builder runs for an owner each time the layout is needed and makes a new set of controls
    // for it.
    ZDDisclosableInspector::registerNib("Geometry-6", [](ZDDisclosableInspector& owner) {
        Frames f;
        f.xButton = {8, 8, 24, 22};
        f.xField = {34, 8, 100, 22};
        f.yButton = {150, 8, 24, 22};
        f.yField = {176, 8, 100, 22};
        f.labelTitle = {8, 10, 44, 18};
        f.posDown = {54, 8, 22, 22};
        f.posSlider = {78, 8, 170, 22};
        f.posUp = {250, 8, 22, 22};
        f.offDown = {54, 34, 22, 22};
        f.offSlider = {78, 34, 80, 22};
        f.offUp = {160, 34, 22, 22};
        f.orientation = {186, 34, 102, 22};
        f.wButton = {8, 62, 24, 22};
        f.wField = {34, 62, 100, 22};
        f.hButton = {150, 62, 24, 22};
        f.hField = {176, 62, 100, 22};
        f.aspect = {8, 92, 150, 24};
        f.flipH = {164, 92, 60, 24};
        f.flipV = {228, 92, 60, 24};
        f.rotSlider = {8, 124, 180, 22};
        f.rotField = {196, 124, 80, 22};
        // The size encloses the frames with a margin of 8: the rightmost controls end at 228 + 60
        // = 288 and the rotation row at 124 + 22 = 146. A further row or column needs a larger
        // size here.
        return buildGeometry(owner, {296, 154}, f);
    });
    // The same controls in a single row: each is 22 high at y 5 except the label title, which is
    // 18 high at y 7.
    ZDDisclosableInspector::registerNib("Geometry-Ruler", [](ZDDisclosableInspector& owner) {
        Frames f;
        f.xButton = {4, 5, 22, 22};
        f.xField = {28, 5, 80, 22};
        f.yButton = {112, 5, 22, 22};
        f.yField = {136, 5, 80, 22};
        f.labelTitle = {4, 7, 40, 18};
        f.posDown = {46, 5, 20, 22};
        f.posSlider = {68, 5, 60, 22};
        f.posUp = {130, 5, 20, 22};
        f.offDown = {152, 5, 20, 22};
        f.offSlider = {174, 5, 40, 22};
        f.offUp = {216, 5, 20, 22};
        f.orientation = {238, 5, 90, 22};
        f.wButton = {334, 5, 22, 22};
        f.wField = {358, 5, 80, 22};
        f.hButton = {442, 5, 22, 22};
        f.hField = {466, 5, 80, 22};
        f.aspect = {550, 5, 120, 22};
        f.flipH = {674, 5, 50, 22};
        f.flipV = {726, 5, 50, 22};
        f.rotSlider = {780, 5, 90, 22};
        f.rotField = {874, 5, 60, 22};
        // The last field ends at 874 + 60 = 934, and 5 + 22 + 5 gives the height of 32.
        return buildGeometry(owner, {940, 32}, f);
    });
}
