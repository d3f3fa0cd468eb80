/*
 * Builds a single window of sample inspector controls the first time window() is called, and keeps
 * it for later calls. build() lays the controls out by hand in three columns, and along the way
 * makes a small sample canvas with a shape and a line. The canvas has to be filled before the
 * preview and the style chits, because they are given those same two graphics. The Dark Appearance
 * button reaches toggleDarkAppearance through the action table.
 */
#include "inspectors.subproj/ZDControlsGallery.h"

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Strings.h"
#include "inspectors.subproj/controls/CanvasSelectionView.h"
#include "inspectors.subproj/controls/EditableTitlePopUpButton.h"
#include "inspectors.subproj/controls/ZDColorPopUpButton.h"
#include "inspectors.subproj/controls/RotationView.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDActionTextView.h"
#include "inspectors.subproj/controls/ZDCenterPointView.h"
#include "inspectors.subproj/controls/ZDColorPickerWheelView.h"
#include "inspectors.subproj/controls/ZDNotesTextView.h"
#include "inspectors.subproj/controls/ZDShadowVectorView.h"
#include "inspectors.subproj/controls/ZDSnappingSliderCell.h"
#include "inspectors.subproj/controls/ZDStyleCell.h"
#include "inspectors.subproj/controls/ZDStyleMatrix.h"
#include "inspectors.subproj/controls/ZDStyleShelf.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/framework/ZDIColorSwatchButton.h"
#include "kit/Button.h"
#include "kit/SystemColors.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace {

// Size of the window; Height also turns distances from the top into the content view's upward
// coordinates.
constexpr double Width = 780, Height = 560;

std::string tr(const char* s) { return fnd::localizedString(s); }

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares the window
// and portfolio types, and unique_ptr needs them complete to delete them.
ZDControlsGallery::ZDControlsGallery() = default;
ZDControlsGallery::~ZDControlsGallery() = default;

ZDControlsGallery& ZDControlsGallery::shared() {
    // Allocated once and never deleted, so the window and its canvas are not torn down among the
    // static destructors at exit.
    static ZDControlsGallery* gallery = new ZDControlsGallery();
    return *gallery;
}

kit::Window& ZDControlsGallery::window() {
    // build() assigns window_ before anything else, so the dereference below holds and later calls
    // return the same window.
    if (!window_) build();
    return *window_;
}

void ZDControlsGallery::build() {
    window_ = std::make_unique<kit::Window>(draw::Rect{80, 80, Width, Height},
                                            kit::WindowStyle::Titled | kit::WindowStyle::Closable);
    window_->setTitle(tr("Controls Gallery"));
    kit::View* content = window_->contentView();
    // Rows from the top of the (unflipped) content view.
    auto label = [&](double x, double top, const char* text) {
        // As wide as its words, so that it names the control under it and not one further along its row.
        auto* l = content->addSubview(kit::TextField::labelWithString({x, Height - top - 16, 170, 16}, tr(text)));
        l->sizeToFit();
    };
    // Hands the view to the content view, which then owns it, and returns a plain pointer of the
    // view's own type so the caller can go on to set sample values.
    auto place = [&](auto view, double x, double top) {
        auto* v = content->addSubview(std::move(view));
        draw::Rect f = v->frame();
        // The origin is the lower left corner, so the view's height comes off too: the unit field,
        // 22 high at top 40, gets y = 560 - 40 - 22 = 498.
        f.origin = {x, Height - top - f.size.height};
        v->setFrame(f);
        return v;
    };

    // Column 1: fields.
    label(20, 20, "Unit field");
    auto* unit = place(std::make_unique<UnitTextField>(draw::Rect{0, 0, 90, 22}), 20, 40);
    unit->setDoubleValue(72);
    label(20, 72, "Number field");
    auto* number = place(std::make_unique<ZDTextField>(draw::Rect{0, 0, 70, 22}), 20, 92);
    number->setDoubleValue(2.5);
    label(20, 124, "Snapping slider");
    place(std::make_unique<ZDSnappingSliderCell>(draw::Rect{0, 0, 160, 22}, 0.5, 0, 1), 20, 144);
    label(20, 176, "Editable title pop-up");
    place(std::make_unique<EditableTitlePopUpButton>(draw::Rect{0, 0, 160, 24}), 20, 196);
    label(20, 232, "Action script");
    place(std::make_unique<ZDActionTextView>(draw::Rect{0, 0, 220, 70}), 20, 252);
    label(20, 334, "Notes");
    place(std::make_unique<ZDNotesTextView>(draw::Rect{0, 0, 220, 70}), 20, 354);

    // Column 2: dials and wells.
    label(270, 20, "Centre point");
    auto* centre = place(std::make_unique<ZDCenterPointView>(draw::Rect{0, 0, 90, 90}), 270, 40);
    centre->setCenterPoint({0.2, -0.15});
    label(380, 20, "Shadow vector");
    auto* shadow = place(std::make_unique<ZDShadowVectorView>(draw::Rect{0, 0, 90, 90}), 380, 40);
    shadow->setShadowVector({4, 6});
    label(270, 150, "Rotation");
    auto* dial = place(std::make_unique<RotationView>(draw::Rect{0, 0, 64, 64}), 270, 170);
    dial->setFloatValue(30);
    label(380, 150, "Hue and saturation");
    auto* wheel = place(std::make_unique<ZDColorPickerWheelView>(draw::Rect{0, 0, 110, 110}), 380, 170);
    wheel->setColor(draw::Color::calibratedRGB(0.9, 0.4, 0.2, 1));

    // The sample canvas the chits and the preview show.
    portfolio_ = std::make_unique<ZDPortfolio>();
    // Comes before the canvas is added, so it already applies to all the setup edits that follow.
    portfolio_->disallowNotifications();
    canvas_ = portfolio_->addModelAtIndex(0, nullptr);
    canvas_->setCanvasSizeIsMeasuredInPages(false, nullptr);
    canvas_->setCanvasSize({400, 300}, nullptr);
    auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 40, 140, 90});
    shape->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.3, 0.6, 0.95, 1)), nullptr);
    shape->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(3)->styleWithCornerRadius(8), nullptr);
    shape->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
    shape->setTextContents("Shape", nullptr);
    // The points span x 200 to 340, clear of the shape, which ends at x = 180; both fit the 400 by
    // 300 canvas.
    auto line = LineGraphic::lineWithPoints({{200, 200}, {260, 150}, {340, 220}});
    line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(2)->styleWithLineType(1), nullptr);
    // Relies on a new canvas already having a layer.
    canvas_->layers()[0]->addGraphics({shape, line}, nullptr);

    label(270, 300, "Canvas selection");
    auto* preview = place(std::make_unique<CanvasSelectionView>(draw::Rect{0, 0, 200, 150}), 270, 320);
    preview->setAccessibilityTitle(tr("Canvas selection"));
    preview->setGraphModel(canvas_);
    // The selected graphic has to belong to the canvas shown, which it joined just above.
    preview->setSelectedGraphic(shape);

    // Column 3: chits and the shelf.
    label(520, 20, "Style chits (shape)");
    std::vector<std::shared_ptr<ZDStyleCell>> chits;
    for (unsigned k : {ZDStyleKind::All, ZDStyleKind::Fill, ZDStyleKind::Stroke, ZDStyleKind::Shadow, ZDStyleKind::Font,
                       ZDStyleKind::Image, ZDStyleKind::Shape, ZDStyleKind::TextPlacement}) {
        auto c = std::make_shared<ZDStyleCell>();
        c->setCellStyle(k, shape);
        chits.push_back(c);
    }
    // The width allows 22 points for each of the eight kinds listed above, 176 in all. It is not
    // computed from the vector, so list and factor change together.
    auto* matrix = place(std::make_unique<ZDStyleMatrix>(draw::Rect{0, 0, 22.0 * 8, 22}, true), 520, 40);
    matrix->setChits(chits);
    label(520, 72, "Style chits (line)");
    std::vector<std::shared_ptr<ZDStyleCell>> lineChits;
    for (unsigned k : {ZDStyleKind::All, ZDStyleKind::Stroke, ZDStyleKind::LineType, ZDStyleKind::Arrows}) {
        auto c = std::make_shared<ZDStyleCell>();
        c->setCellStyle(k, line);
        lineChits.push_back(c);
    }
    // Four kinds here, hence the factor 4.
    auto* lineMatrix = place(std::make_unique<ZDStyleMatrix>(draw::Rect{0, 0, 22.0 * 4, 22}, true), 520, 92);
    lineMatrix->setChits(lineChits);
    label(520, 124, "Style shelf");
    // The box is 204 by 36 and the shelf inside it 192 by 24 at (6, 6), which leaves a margin of 6
    // points on every side.
    auto box = std::make_unique<ZDStyleBox>(draw::Rect{0, 0, 24.0 * 8 + 12, 36});
    box->setAccessibilityTitle(tr("Style shelf"));
    box->addSubview(std::make_unique<ZDStyleShelfMatrix>(draw::Rect{6, 6, 24.0 * 8, 24}, 1, 8));
    // The box is moved away here, so its title and shelf had to be set first.
    place(std::move(box), 520, 144);

    label(520, 200, "Colour swatches");
    for (int i = 0; i < 6; ++i) {
        // Steps of 24 leave 4 points between the 20 point swatches.
        auto* swatch = place(std::make_unique<ZDIColorSwatchButton>(draw::Rect{0, 0, 20, 20}), 520 + 24.0 * i, 220);
        swatch->setPreferenceName("Large " + std::to_string(i + 1));
    }
    for (int i = 0; i < 6; ++i) {
        auto* swatch = place(std::make_unique<ZDIColorSwatchButton>(draw::Rect{0, 0, 16, 16}), 520 + 24.0 * i, 246);
        // Gives "Small A1" to "Small F1"; 'A' + i is an int, and the cast turns it back into a
        // letter.
        swatch->setPreferenceName(std::string("Small ") + char('A' + i) + "1");
    }

    label(520, 276, "Colour pop-ups (plain, text colour)");
    // The first pop-up is the plain one, showing blue; the second is the text colour one, showing
    // black.
    for (int i = 0; i < 2; ++i) {
        auto* popUp = place(std::make_unique<ZDColorPopUpButton>(draw::Rect{0, 0, 120, 24}), 520 + 130.0 * i, 296);
        popUp->setAvailableColorsAndNames({{draw::Color::blackColor(), tr("Black")},
                                           {draw::Color::calibratedRGB(0.2, 0.5, 1.0, 1), tr("Blue")},
                                           {draw::Color::calibratedRGB(0.85, 0, 0, 1), tr("Red")}});
        popUp->setSelectedColor(i == 0 ? draw::Color::calibratedRGB(0.2, 0.5, 1.0, 1) : draw::Color::blackColor());
        popUp->setIsTextColorPopUpButton(i == 1);
    }

    // Ends 20 points from the right edge and 20 from the bottom: y = 560 - 512 - 28 = 20.
    auto* dark = place(std::make_unique<kit::Button>(draw::Rect{0, 0, 160, 28}, tr("Dark Appearance"), kit::ButtonType::PushOnPushOff),
                       Width - 180, Height - 48);
    // Read once, when the window is built; later clicks go through the action.
    dark->setState(kit::isDarkAppearance() ? kit::ControlState::On : kit::ControlState::Off);
    dark->setTarget(this);
    // The name must match the key in actionTable().
    dark->setAction(kit::Selector("toggleDarkAppearance:"));
}

void ZDControlsGallery::showControlsGallery(kit::Object*) { window().makeKeyAndOrderFront(nullptr); }

void ZDControlsGallery::toggleDarkAppearance(kit::Object*) {
    kit::setDarkAppearance(!kit::isDarkAppearance());
    // Tests window_ rather than calling window(), so switching the palette before the gallery was
    // ever shown does not build it.
    if (window_) window_->contentView()->setNeedsDisplay(true);
}

const kit::ActionTable& ZDControlsGallery::actionTable() const {
    // Made on the first call and shared afterwards. The base table is named with its class, since
    // an unqualified call would re-enter this override while the static is still being
    // initialised.
    static const kit::ActionTable table = kit::ActionTable::of<ZDControlsGallery>(
        kit::Responder::actionTable(), {{"showControlsGallery:", &ZDControlsGallery::showControlsGallery},
                                        {"toggleDarkAppearance:", &ZDControlsGallery::toggleDarkAppearance}});
    return table;
}
