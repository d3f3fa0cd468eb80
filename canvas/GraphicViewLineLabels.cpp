// A double click on a line: its text, a label at the click, or a point
// inserted there; the font and text colour a new label starts with.

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDKnob.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewInteraction.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDToolModes.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Event.h"

// Returns true when the double click was used up here and false when the caller should go on with
// it. The text under the click is tried first, so a line's own text can be edited even where a
// label or a point would also fit; only then do the DoubleClickCreatesLabel default and the Option
// key decide between label and point. A locked line gets none of the three.
bool GraphicViewDirectEditing::doubleClickLine(LineGraphic& line, const kit::Event& e) {
    if (view_.isReadOnly() || view_.presentationMode()) return false;
    const draw::Point P = view_.convertPointFromView(e.locationInWindow, nullptr);
    if (TextArea* text = line.textAreaAtPoint(P); text && !line.isLocked()) {
        if (ZDSelection* sel = view_.selection()) sel->clearAndSelectGraphic(line.shared_from_this());
        return view_.startEditingText(text) != nullptr;
    }
    if (line.isLocked()) return false;
    const bool labels = fnd::UserDefaults::standardUserDefaults().boolForKey("DoubleClickCreatesLabel");
    // Option swaps the two actions. With the default on, a plain double click gives true != false
    // and adds a label, while with Option true != true fails and a point is inserted; with the
    // default off it is the other way round.
    if (labels != e.has(kit::EventModifierFlags::Option)) {
        // A label goes where the click meets the line's path; a click on an
        // arrowhead beside it is left to the single click.
        if (!line.bezierPath().isStrokeHitByPoint(P, view_.hitPadding())) return false;
        return addLabelToLine(line, P) != nullptr;
    }
    fnd::UndoManager* undo = view_.undoManager();
    if (undo) undo->beginUndoGrouping();
    const int i = line.insertKnobAtPoint(P, undo);
    // The result is an index into the line's points, negative when no point was inserted. Knob
    // numbers start at 1, so index 2 is selected as knob 3.
    if (i >= 0) {
        if (ZDSelection* sel = view_.selection()) {
            // The steps between begin and end form one selection change. The knob comes last, once
            // the line itself is the selected graphic.
            sel->beginSelectionChange();
            sel->clearSelection();
            if (line.group()) view_.resetOpenGroups(&line);
            sel->selectGraphics({line.shared_from_this()});
            sel->setSelectedKnob({i + 1, ZDKnob::PointKnob});
            sel->endSelectionChange();
        }
        ZDDocumentWindow* wc = view_.documentWindow();
        ZDToolModes* mc = wc ? wc->modeController() : nullptr;
        // The change of line type stays inside the undo group, so a single undo takes back both
        // the point and the curve.
        if (mc && mc->lastToolIs(ZDToolModes::ToolKind::BezierPoints))
            line.setLineType(StrokeStyleElement::BezierLine, undo);
    }
    if (undo) {
        undo->setActionName(fnd::localizedString("Point", "UndoStrings", nullptr, "Point"));
        undo->endUndoGrouping();
    }
    view_.setNeedsDisplay(true);
    return true;
}

namespace canvasinteraction {

// The document's font is used only for HelveticaNeue at a positive size other than 16:
// HelveticaNeue 12 is taken, while HelveticaNeue 16 or another family at 12 gives the text tool's
// font. The same happens when the font can't be made, and the result is empty if the text tool has
// none either.
std::optional<draw::Font> defaultLabelFont(const fnd::Value& info, const std::optional<draw::Font>& textToolFont) {
    const fnd::Value& name = info[DravelFontNameKey];
    const fnd::Value& size = info[DravelFontSizeKey];
    if (name.isString() && name.stringValue() == "HelveticaNeue" && size.isNumber() && size.realValue(0) != 16.0 &&
        size.realValue(0) > 0)
        if (std::optional<draw::Font> own = draw::Font::withName(name.stringValue(), size.realValue(0))) return own;
    return textToolFont;
}

draw::Color defaultLabelFontColor(const fnd::Value& info, bool autoStyleWithoutOutline,
                                  const std::optional<draw::Color>& textToolColor) {
    // Both conditions are needed: a document colour without the flag is passed over in favour of
    // the text tool's colour, and black is the last resort.
    if (autoStyleWithoutOutline && info.contains(DravelFontColorKey))
        return colorFromPropertyList(info[DravelFontColorKey], draw::Color::blackColor());
    return textToolColor ? *textToolColor : draw::Color::blackColor();
}

}  // namespace canvasinteraction

// Styles only a SolidGraphic; any other label is left as it is. The setters get a null undo
// manager, so this adds no undo step of its own.
void GraphicViewDirectEditing::setDefaultLabelFont(Graphic& label) {
    auto* solid = dynamic_cast<SolidGraphic*>(&label);
    if (!solid) return;
    // A line has no font of its own: its font info is the document's default.
    const fnd::Value lineInfo = defaultFontInfo();
    ZDDocumentWindow* wc = view_.documentWindow();
    // Without a document window both stay empty: the label then keeps the font of its style, and
    // the colour falls back to black unless the document's own applies.
    std::optional<draw::Font> toolFont;
    std::optional<draw::Color> toolColor;
    if (wc) {
        // Without its tool modes (while the window is torn down) the window
        // answers no font and black.
        ZDToolModes* mc = wc->modeController();
        toolFont = mc ? mc->defaultFontFromTextToolPrototype() : std::nullopt;
        toolColor = mc ? mc->defaultTextColorFromTextToolPrototype() : draw::Color::blackColor();
    }
    const ZDModel* canvas = label.model();
    const bool ownColour = canvas && canvas->layoutInfo().autoStyle && canvas->outlineStyleURL().empty();
    const std::optional<draw::Font> font = canvasinteraction::defaultLabelFont(lineInfo, toolFont);
    const draw::Color colour = canvasinteraction::defaultLabelFontColor(lineInfo, ownColour, toolColor);
    auto style = solid->fontStyle() ? solid->fontStyle() : FontStyleElement::defaultFontStyle();
    if (font) style = style->styleWithFont(*font);
    solid->setFontStyle(style->styleWithTextColor(colour), nullptr);
    // Text already in the label gets the same font and colour directly; an empty text area is
    // skipped.
    if (TextArea* text = solid->textArea(); text && !text->isEmpty()) {
        if (font) text->setFont(*font, nullptr);
        text->setTextColor(colour, nullptr);
    }
}
