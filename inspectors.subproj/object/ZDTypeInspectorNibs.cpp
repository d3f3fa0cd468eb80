// The bodies of the type panes and the image placement pane, with their
// outlets and actions connected (the panes' nibs).
#include <memory>

#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "ZorvUI/ZUIFontPopUpButton.h"
#include "foundation/Strings.h"
#include "inspectors.subproj/controls/ZDLabelButton.h"
#include "inspectors.subproj/controls/ZDColorPopUpButton.h"
#include "inspectors.subproj/controls/ZDOffsetImageView.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/object/ZDImagePlacementInspector.h"
#include "inspectors.subproj/object/ZDTypeInspectors.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "kit/Button.h"
#include "kit/ComboBox.h"
#include "kit/Image.h"
#include "kit/ImageRegistry.h"
#include "kit/PopUpButton.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "kit/TextField.h"

namespace {

// The English text is itself the lookup key, so rewording a label here also changes which string
// table entry it finds.
std::string L(const char* s) { return fnd::localizedString(s); }

// Rows from the top of a body of the given height (views are not flipped).
struct Rows {
    // `height` must be the height of the body the controls go into, because rows are measured down
    // from its top edge.
    double height, rowHeight = 28, top = 10;
    // Answers the bottom edge of a control. In a body 150 high, row 0 gives 150 - 10 - 0 - 22 =
    // 118 and row 1 gives 90. Controls of different heights in the same row share their top edge,
    // not their bottom one.
    double y(int row, double controlHeight = 22) const {
        return height - top - row * rowHeight - controlHeight;
    }
};

// The body takes ownership and the plain pointer returned is for an outlet, good for as long as
// the view lives. The cast relies on addSubview answering the very view it was given.
template <class T>
T* add(kit::View& body, std::unique_ptr<T> v) {
    return static_cast<T*>(body.addSubview(std::move(v)));
}

kit::TextField* label(kit::View& body, const draw::Rect& r, const std::string& text) {
    auto l = kit::TextField::labelWithString(r, text);
    return add(body, std::move(l));
}

// The action is plain text that the compiler does not check against the pane, so a renamed action
// has to be changed here by hand. A null control is passed over.
template <class Pane>
void wire(kit::Control* c, Pane* pane, const char* action) {
    if (!c) return;
    c->setTarget(pane);
    c->setAction(kit::Selector(action));
}

ZDTextField* numberField(kit::View& body, const draw::Rect& r) {
    auto f = std::make_unique<ZDTextField>(r);
    return add(body, std::move(f));
}

kit::SegmentedControl* segments(kit::View& body, const draw::Rect& r, std::initializer_list<const char*> labels) {
    auto s = std::make_unique<kit::SegmentedControl>(r, int(labels.size()));
    int i = 0;
    for (const char* l : labels) {
        s->setLabel(L(l), i);
        // Tags start out equal to the segment index; textBody replaces them for the flow control,
        // whose codes follow a table of their own.
        s->setTag(i, i);
        ++i;
    }
    return add(body, std::move(s));
}

// Segments that show pictures (setTextSegmentPictures), their names as tool tips.
kit::SegmentedControl* pictureSegments(kit::View& body, const draw::Rect& r, std::initializer_list<const char*> tips) {
    // The segments leave here with tags and tool tips but neither label nor picture, so they stay
    // blank until setTextSegmentPictures is called on the control.
    auto s = std::make_unique<kit::SegmentedControl>(r, int(tips.size()));
    int i = 0;
    for (const char* tip : tips) {
        s->setToolTip(L(tip), i);
        s->setTag(i, i);
        ++i;
    }
    return add(body, std::move(s));
}

// In points. The fixed coordinates in drawAlignment and drawPlacement are laid out for this box
// and do not scale with it.
constexpr draw::Size PictureSize{16, 16};

// Four lines of text, 12 or 8 points long, set as the alignment sets them (3: justified).
void drawAlignment(draw::Context& c, int alignment) {
    for (int line = 0; line < 4; ++line) {
        // Justified text has three long lines and a short last one (12, 12, 12, 8); the other
        // alignments alternate 12, 8, 12, 8.
        const bool lastOrShort = alignment == 3 ? line == 3 : line % 2 == 1;
        const double length = lastOrShort ? 8 : 12;
        double x = 2;
        // The text column runs from x = 2 to 14. An 8 point line starts at 4 when centred and at 6
        // when set right; left and justified lines stay at 2.
        if (alignment == 1) x = 2 + (12 - length) / 2;
        if (alignment == 2) x = 14 - length;
        c.fillRect({x, 12.0 - line * 3.0, length, 1}, draw::Color::controlTextColor());
    }
}

// A frame with two lines of text at its top (0), middle (1) or bottom (2).
void drawPlacement(draw::Context& c, int placement) {
    // The half points put the 1 point line on whole units: centred on 2.5, it covers 2 to 3 and is
    // not smeared over two pixels.
    draw::BezierPath frame = draw::BezierPath::rect({2.5, 2.5, 11, 11});
    frame.setLineWidth(1);
    c.stroke(frame, draw::Color::controlTextColor());
    // This is the upper line's y; the second lies 2.5 lower. The pairs are 10 and 7.5 at the top,
    // 8.5 and 6 in the middle, 7 and 4.5 at the bottom.
    const double top = placement == 0 ? 10 : placement == 1 ? 8.5 : 7;
    for (int line = 0; line < 2; ++line) c.fillRect({5, top - line * 2.5, 6, 1}, draw::Color::controlTextColor());
}

// Registering and rendering both take their names from here, so they cannot drift apart. Alignment
// 2, for instance, is "ZDTextAlignment-2".
std::string pictureName(bool alignment, int i) { return (alignment ? "ZDTextAlignment-" : "ZDTextPlacement-") + std::to_string(i); }

void registerSegmentPictures() {
    auto& registry = kit::ImageRegistry::shared();
    for (int i = 0; i < 4; ++i) {
        // This runs on each call of setTextSegmentPictures, so a name already in the registry is
        // skipped and its image stays as it is.
        if (registry.imageNamed(pictureName(true, i))) continue;
        // The lambda captures `i` by value because the drawing can run after the loop has ended.
        auto image = kit::Image::fromDrawing(pictureName(true, i), PictureSize,
                                             [i](draw::Context& c, const draw::Rect&) { drawAlignment(c, i); });
        image->setTemplate(true);
        registry.registerImage(image);
    }
    for (int i = 0; i < 3; ++i) {
        if (registry.imageNamed(pictureName(false, i))) continue;
        auto image = kit::Image::fromDrawing(pictureName(false, i), PictureSize,
                                             [i](draw::Context& c, const draw::Rect&) { drawPlacement(c, i); });
        image->setTemplate(true);
        registry.registerImage(image);
    }
}

// Builds the tall pane or, with `ruler`, a bar of one row. An owner that is not a ZDITypeFont gets
// no body. The bar leaves the kerning and spacing outlets unset, so code shared by both forms must
// not count on them being filled in here.
std::unique_ptr<kit::View> fontBody(ZDDisclosableInspector& owner, bool ruler) {
    auto* pane = dynamic_cast<ZDITypeFont*>(&owner);
    if (!pane) return nullptr;
    // 150 is enough for five rows: row 4 ends 150 - 10 - 112 - 22 = 6 points above the bottom.
    // Another row needs a taller body.
    const double h = ruler ? 30 : 150;
    auto body = std::make_unique<kit::View>(draw::Rect{0, 0, ruler ? 560.0 : 296.0, h});
    Rows rows{h};
    // With a top margin of 4, a 22 point control sits at 30 - 4 - 22 = 4, centred in the bar.
    if (ruler) rows.top = 4;
    const double y0 = rows.y(0);
    pane->fontFamilyPopUp = add(*body, std::make_unique<ZUIFontPopUpButton>(draw::Rect{8, y0, ruler ? 150.0 : 150.0, 22}));
    // Made second, but in the bar it stands at the right end. From left to right the bar holds
    // family (8 to 158), face (162 to 282), size (286 to 350), fonts button (354 to 444) and
    // colour (448 to 548) in a body 560 wide.
    auto* fontColor = add(*body, std::make_unique<ZDColorPopUpButton>(
                                     ruler ? draw::Rect{448, y0, 100, 22} : draw::Rect{164, y0, 124, 22}));
    fontColor->setIsTextColorPopUpButton(true);
    pane->fontColorWell = fontColor;
    pane->fontColorWell->setAvailableColorsAndNames(ZDDisclosableInspector::accentColorsAndNames());
    pane->fontColorWell->setTarget(pane);
    pane->fontColorWell->setAction(kit::Selector("fontColorWellAction:"));
    pane->fontColorWell->setToolTip(L("Text color"));
    // The bar has only row 0, so there the controls of the second row move sideways instead of
    // down.
    const double y1 = ruler ? y0 : rows.y(1);
    pane->fontFacePopUp = add(*body, std::make_unique<kit::PopUpButton>(
                                         ruler ? draw::Rect{162, y0, 120, 22} : draw::Rect{8, y1, 150, 22}));
    wire(pane->fontFacePopUp, pane, "fontFacePopUpAction:");
    pane->fontFacePopUp->setToolTip(L("Typeface"));
    pane->fontSizeTextField = add(*body, std::make_unique<kit::ComboBox>(
                                             ruler ? draw::Rect{286, y0, 64, 22} : draw::Rect{164, y1, 60, 22}));
    wire(pane->fontSizeTextField, pane, "fontSizeAction:");
    pane->fontSizeTextField->setToolTip(L("Font size"));
    pane->fontPanelButton = add(*body, std::make_unique<kit::Button>(
                                           ruler ? draw::Rect{354, y0, 90, 22} : draw::Rect{228, y1, 60, 22}, L("Fonts")));
    wire(pane->fontPanelButton, pane, "orderFrontFontPanel:");
    if (!ruler) {
        const double y2 = rows.y(2), y3 = rows.y(3), y4 = rows.y(4);
        pane->characterKerningCheckbox = add(*body, kit::Button::checkbox({8, y2, 140, 22}, L("Kerning")));
        // Lets the checkbox show a selection in which some of the text has kerning and some has
        // not.
        pane->characterKerningCheckbox->setAllowsMixedState(true);
        wire(pane->characterKerningCheckbox, pane, "characterKerningAction:");
        pane->characterSpacingTitle = add(*body, std::make_unique<kit::Button>(draw::Rect{8, y3, 150, 22}, L("Character spacing")));
        pane->characterSpacingTitle->setBordered(false);
        pane->characterSpacingTextField = numberField(*body, {164, y3, 64, 22});
        pane->characterSpacingTextField->setIncrement(0.5);
        wire(pane->characterSpacingTextField, pane, "characterSpacingAction:");
        pane->interlineSpacingButton = add(*body, std::make_unique<kit::Button>(draw::Rect{8, y4, 150, 22}, L("Line spacing")));
        pane->interlineSpacingButton->setBordered(false);
        pane->interLineSpacingTextField = numberField(*body, {164, y4, 64, 22});
        wire(pane->interLineSpacingTextField, pane, "interLineSpacingAction:");
    }
    // Called last, when the outlets and actions of this form are in place, as the pane's own
    // set-up may use them. New controls belong above this line.
    pane->awakeFromNib();
    return body;
}

// A separator standing at x from y, h high.
void separator(kit::View& body, double x, double y, double h) {
    body.addSubview(std::make_unique<ZDTypeTextSeparator>(draw::Rect{x, y, 1, h}));
}

// Follows the pattern of fontBody. The bar stops after alignment, placement and flow; the outlets
// for wrap, padding, position, size and rotation are set only in the tall form.
std::unique_ptr<kit::View> textBody(ZDDisclosableInspector& owner, bool ruler) {
    auto* pane = dynamic_cast<ZDITypeText*>(&owner);
    if (!pane) return nullptr;
    // The tall form has nine rows; row 8 ends at 270 - 10 - 224 - 22 = 14 points above the bottom.
    const double h = ruler ? 30 : 270;
    auto body = std::make_unique<kit::View>(draw::Rect{0, 0, ruler ? 420.0 : 296.0, h});
    Rows rows{h};
    if (ruler) rows.top = 4;
    const double y0 = rows.y(0);
    // The order of the tips is the order of the codes drawAlignment draws (0 left, 1 centre, 2
    // right, 3 justified), and tag and picture both go by segment index. Moving one entry would
    // part the picture from its meaning.
    pane->textAlignmentMatrix = pictureSegments(*body, ruler ? draw::Rect{8, y0, 140, 22} : draw::Rect{8, y0, 150, 22},
                                                {"Align Left", "Center", "Align Right", "Justify"});
    wire(pane->textAlignmentMatrix, pane, "setTextAlignmentAction:");
    pane->textPlacementMatrix = pictureSegments(*body, ruler ? draw::Rect{152, y0, 110, 22} : draw::Rect{176, y0, 112, 22},
                                                {"Top", "Middle", "Bottom"});
    wire(pane->textPlacementMatrix, pane, "setTextPlacementAction:");
    const double y1 = ruler ? y0 : rows.y(1);
    pane->textFlowMatrix = segments(*body, ruler ? draw::Rect{266, y0, 150, 22} : draw::Rect{8, y1, 200, 22},
                                    {"Shape", "Over", "Clip", "Fit", "Path"});
    // Overwrites the index tags given by segments. FlowForSegment needs one entry for each of the
    // five labels, in the order they are shown.
    for (int i = 0; i < 5; ++i) pane->textFlowMatrix->setTag(ZDITypeText::FlowForSegment[i], i);
    // The tips go by segment index, not by the flow tag just set.
    pane->textFlowMatrix->setToolTip(L("Wrap to shape"), 0);
    pane->textFlowMatrix->setToolTip(L("Overflow the shape"), 1);
    pane->textFlowMatrix->setToolTip(L("Clip to shape"), 2);
    pane->textFlowMatrix->setToolTip(L("Resize the shape to fit the text"), 3);
    pane->textFlowMatrix->setToolTip(L("Text along the outline"), 4);
    wire(pane->textFlowMatrix, pane, "autosizingAction:");
    // Lines between the groups: alignment | placement (| flow in the ruler bar).
    if (ruler) {
        // The lines stand in the middle of the 4 point gaps: alignment ends at 148 and placement
        // starts at 152, placement ends at 262 and flow starts at 266.
        separator(*body, 150, y0, 22);
        separator(*body, 264, y0, 22);
    } else {
        // Halfway between the alignment control's end at 158 and the placement control's start at
        // 176.
        separator(*body, 167, y0, 22);
    }
    if (!ruler) {
        pane->textWrapButton = add(*body, kit::Button::checkbox({214, y1, 76, 22}, L("Wrap")));
        wire(pane->textWrapButton, pane, "wrapAction:");
        const double y2 = rows.y(2), y3 = rows.y(3);
        pane->marginLabel = label(*body, {8, y2, 120, 20}, L("Padding"));
        pane->horizontalButton = add(*body, std::make_unique<kit::Button>(draw::Rect{8, y3, 60, 22}, L("Sides")));
        pane->horizontalButton->setBordered(false);
        pane->horizontalPaddingTextField = numberField(*body, {70, y3, 64, 22});
        wire(pane->horizontalPaddingTextField, pane, "horizontalPaddingAction:");
        pane->verticalButton = add(*body, std::make_unique<kit::Button>(draw::Rect{146, y3, 80, 22}, L("Top/Bottom")));
        pane->verticalButton->setBordered(false);
        pane->verticalPaddingTextField = numberField(*body, {228, y3, 60, 22});
        wire(pane->verticalPaddingTextField, pane, "verticalPaddingAction:");
        // Stands in the gap between the side padding field, which ends at 134, and the next title
        // at 146.
        separator(*body, 140, y3, 22);
        const double y4 = rows.y(4), y5 = rows.y(5), y6 = rows.y(6);
        pane->useDefaultsButton = add(*body, kit::Button::checkbox({8, y4, 200, 22}, L("Default position and size")));
        wire(pane->useDefaultsButton, pane, "useDefaultsAction:");
        // Each entry holds the addresses of two of the pane's outlets, so that one loop can create
        // the controls and fill the members in. A title is 56 wide and its field starts 60 to the
        // right of it: X has its title from 8 to 64 and its field from 68 to 138.
        struct Field {
            kit::Button** title;
            ZDTextField** field;
            const char* name;
            const char* action;
            double x, y;
        } fields[] = {{&pane->xTitleButton, &pane->xTextField, "X", "xTextFieldAction:", 8, y5},
                      {&pane->yTitleButton, &pane->yTextField, "Y", "yTextFieldAction:", 146, y5},
                      {&pane->widthTitleButton, &pane->widthTextField, "Width", "widthTextFieldAction:", 8, y6},
                      {&pane->heightTitleButton, &pane->heightTextField, "Height", "heightTextFieldAction:", 146, y6}};
        for (const Field& f : fields) {
            *f.title = add(*body, std::make_unique<ZDLabelButton>(draw::Rect{f.x, f.y, 56, 22}, L(f.name)));
            (*f.title)->setBordered(false);
            *f.field = numberField(*body, {f.x + 60, f.y, 70, 22});
            wire(*f.field, pane, f.action);
        }
        separator(*body, 140, y5, y6 + 22 - y5);
        const double y7 = rows.y(7), y8 = rows.y(8);
        label(*body, {8, y7, 60, 20}, L("Rotation"));
        // The slider ends at 359, since a full turn of 360 would look the same as 0. The field
        // beside it takes -360 to 360.
        pane->rotationSlider = add(*body, std::make_unique<kit::Slider>(draw::Rect{70, y7, 140, 22}, 0, 0, 359));
        wire(pane->rotationSlider, pane, "rotationAction:");
        pane->rotationTextField = numberField(*body, {218, y7, 70, 22});
        pane->rotationTextField->setMinimumValue(-360);
        pane->rotationTextField->setMaximumValue(360);
        // The same action as the slider's, so only the sender shows which of the two was used.
        wire(pane->rotationTextField, pane, "rotationAction:");
        pane->relativeButton = add(*body, kit::Button::radioButton({70, y8, 100, 22}, L("Relative")));
        wire(pane->relativeButton, pane, "relativeAction:");
        pane->absoluteButton = add(*body, kit::Button::radioButton({176, y8, 100, 22}, L("Absolute")));
        // Both radio buttons send relativeAction:, so the action's name alone does not tell which
        // one was clicked.
        wire(pane->absoluteButton, pane, "relativeAction:");
    }
    pane->awakeFromNib();
    return body;
}

// There is one form only, without a bar for the ruler. An owner that is not a ZDIImagePlacement
// gets no body.
std::unique_ptr<kit::View> imageBody(ZDDisclosableInspector& owner) {
    auto* pane = dynamic_cast<ZDIImagePlacement*>(&owner);
    if (!pane) return nullptr;
    const double h = 352;
    auto body = std::make_unique<kit::View>(draw::Rect{0, 0, 296, h});
    Rows rows{h};
    // The upper block is placed from h - 10, the same top margin as Rows, because the 96 point
    // image view spans several rows. The controls beside it end at 352 - 10 - 112 = 230, exactly
    // the top edge of row 4, where Rows takes over.
    pane->offsetImageView = add(*body, std::make_unique<ZDOffsetImageView>(draw::Rect{8, h - 10 - 96, 120, 96}));
    pane->offsetImageView->setTarget(pane);
    pane->offsetImageView->setAction(kit::Selector("imageWellAction:"));
    pane->offsetImageView->setAccessibilityTitle(L("Image position"));
    auto* xField = numberField(*body, {136, h - 10 - 22, 60, 22});
    xField->setAccessibilityTitle(L("Horizontal offset"));
    auto* yField = numberField(*body, {204, h - 10 - 22, 60, 22});
    yField->setAccessibilityTitle(L("Vertical offset"));
    // The two fields get no target or action here; they are handed to the offset view, which is
    // wired to the pane itself.
    pane->offsetImageView->setFields(xField, yField);
    pane->imageButton = add(*body, std::make_unique<kit::PopUpButton>(draw::Rect{136, h - 10 - 112, 152, 22}, true));
    // This first item gets neither action nor target: it is the title a pull-down button shows,
    // and the commands start with the item after it.
    pane->imageButton->addItemWithTitle(L("Image"));
    for (auto [title, action] : {std::pair{"Choose Image\u2026", "addImageAction:"}, std::pair{"Remove Image", "removeImageAction:"},
                                 std::pair{"Show Linked File", "aliasReveal:"}, std::pair{"Copy Linked Image into Document", "aliasEmbed:"},
                                 std::pair{"Edit Image", "editLinkBack:"}}) {
        pane->imageButton->addItemWithTitle(L(title));
        // lastItem() is the item just added, so both settings must follow their addItemWithTitle
        // before the next one is added. The target is set on each item because the pop-up itself
        // is not wired.
        pane->imageButton->lastItem()->setAction(kit::Selector(action));
        pane->imageButton->lastItem()->setTarget(pane);
    }
    pane->setImageButton = add(*body, std::make_unique<kit::Button>(draw::Rect{136, h - 10 - 52, 76, 22}, L("Choose\u2026")));
    // The button sends the same action as the menu's first command, and the Remove button likewise
    // shares the second one's.
    wire(pane->setImageButton, pane, "addImageAction:");
    pane->removeImageButton = add(*body, std::make_unique<kit::Button>(draw::Rect{214, h - 10 - 52, 74, 22}, L("Remove")));
    wire(pane->removeImageButton, pane, "removeImageAction:");
    pane->croppingButton = add(*body, std::make_unique<kit::Button>(draw::Rect{136, h - 10 - 82, 152, 22}, L("Crop"),
                                                                    kit::ButtonType::PushOnPushOff));
    pane->croppingButton->setTarget(pane);
    pane->croppingButton->setAction(kit::Selector("editCropping:"));
    const double y4 = rows.y(4), y5 = rows.y(5), y6 = rows.y(6);
    // The tags are the segment indexes: 0 for natural, 1 for stretch and 2 for tile. Reordering
    // the labels would change the tag each of them carries.
    pane->imageSizingMatrix = segments(*body, {8, y4, 280, 22}, {"Natural", "Stretch", "Tile"});
    wire(pane->imageSizingMatrix, pane, "imageSizingMatrixAction:");
    pane->imageSizingMatrix->setAccessibilityTitle(L("Image sizing"));
    label(*body, {8, y5, 50, 20}, L("Scale"));
    pane->widthScaleField = numberField(*body, {60, y5, 70, 22});
    pane->widthScaleField->setAccessibilityTitle(L("Horizontal scale"));
    // Both scale fields send this action, so the sender tells width from height.
    wire(pane->widthScaleField, pane, "imageScaleAction:");
    pane->heightScaleField = numberField(*body, {140, y5, 70, 22});
    pane->heightScaleField->setAccessibilityTitle(L("Vertical scale"));
    wire(pane->heightScaleField, pane, "imageScaleAction:");
    label(*body, {8, y6, 50, 20}, L("Opacity"));
    pane->transparentButton = add(*body, std::make_unique<kit::Button>(draw::Rect{60, y6, 24, 22}, "\u2212"));
    // Minus button, slider, plus button and field all send imageOpacityAction:. The tags 0 and 1
    // tell the two buttons apart.
    pane->transparentButton->setTag(0);
    wire(pane->transparentButton, pane, "imageOpacityAction:");
    // The slider works from 0 to 100 and starts at 100, fully opaque.
    pane->imageOpacitySlider = add(*body, std::make_unique<kit::Slider>(draw::Rect{86, y6, 110, 22}, 100, 0, 100));
    wire(pane->imageOpacitySlider, pane, "imageOpacityAction:");
    pane->opaqueButton = add(*body, std::make_unique<kit::Button>(draw::Rect{198, y6, 24, 22}, "+"));
    pane->opaqueButton->setTag(1);
    wire(pane->opaqueButton, pane, "imageOpacityAction:");
    pane->opacityTextField = numberField(*body, {226, y6, 62, 22});
    pane->opacityTextField->setAccessibilityTitle(L("Opacity"));
    wire(pane->opacityTextField, pane, "imageOpacityAction:");
    // As with the fields in textBody, an entry holds an outlet's address. The order here is the
    // order on screen from the top. Only the value labels are kept in outlets, and they start
    // empty.
    struct Info {
        kit::TextField** field;
        const char* title;
    } infos[] = {{&pane->fileTypeLabel, "Type"},
                 {&pane->imageSizeLabel, "Image size"},
                 {&pane->visibleSizeLabel, "Shown size"},
                 {&pane->resolutionLabel, "Resolution"},
                 {&pane->fileSizeLabel, "File size"},
                 {&pane->colorSpaceLabel, "Color space"}};
    // Starts at 352 - 10 - 196 - 18 = 128, and each line takes 4 + 18 points, so the six labels
    // sit at 124, 102, 80, 58, 36 and 14. A seventh would land at -8, below the body, unless `h`
    // grows.
    double y = rows.y(7, 18);
    for (const Info& i : infos) {
        y -= 4;
        label(*body, {8, y, 90, 18}, L(i.title));
        *i.field = label(*body, {100, y, 188, 18}, "");
        y -= 18;
    }
    pane->awakeFromNib();
    return body;
}

}  // namespace

// Either control may be null and is then skipped. The pictures are registered first because the
// rendering below looks them up by name.
void setTextSegmentPictures(kit::SegmentedControl* alignment, kit::SegmentedControl* placement) {
    registerSegmentPictures();
    kit::Image::RenderOptions options;
    options.size = PictureSize;
    // Two pixels to the point, so a 16 point picture is rendered 32 pixels wide.
    options.scale = 2.0;
    // Tinted, so each appearance's ink has its own cached rendering.
    options.tint = draw::Color::controlTextColor();
    for (auto [control, isAlignment] : {std::pair{alignment, true}, std::pair{placement, false}}) {
        if (!control) continue;
        // Segment i gets picture i whatever its tag, so a control passed in must have its segments
        // in the code order of drawAlignment or drawPlacement. A segment for which nothing is
        // rendered is left as it was.
        for (int i = 0; i < control->segmentCount(); ++i)
            if (auto picture = kit::ImageRegistry::shared().render(pictureName(isAlignment, i), options))
                control->setImage(picture, i);
    }
}

// The rectangle to redraw is ignored and the line drawn whole. It is 1 point wide at the left edge
// even if the view is wider.
void ZDTypeTextSeparator::drawRect(const draw::Rect&, draw::Context& context) {
    const draw::Rect b = bounds();
    context.fillRect({b.origin.x, b.origin.y, 1, b.size.height}, lineColor());
}

const draw::Color& ZDTypeTextSeparator::lineColor() {
    // Looked up once; the named colour resolves for the appearance when drawn.
    static const draw::Color color = draw::Color::separatorColor();
    return color;
}

// Registers builders, not bodies: nothing is made until one is called with a pane. The flag picks
// the tall form or the ruler bar, and the names must match those the panes ask for.
void registerTypeInspectorNibs() {
    ZDDisclosableInspector::registerNib("TypeFont-6", [](ZDDisclosableInspector& o) { return fontBody(o, false); });
    ZDDisclosableInspector::registerNib("TypeFont-Ruler", [](ZDDisclosableInspector& o) { return fontBody(o, true); });
    ZDDisclosableInspector::registerNib("TypeText-6", [](ZDDisclosableInspector& o) { return textBody(o, false); });
    ZDDisclosableInspector::registerNib("TypeText-Ruler", [](ZDDisclosableInspector& o) { return textBody(o, true); });
}

void registerImagePlacementNibs() {
    ZDDisclosableInspector::registerNib("ImagePlacement-6", [](ZDDisclosableInspector& o) { return imageBody(o); });
}
