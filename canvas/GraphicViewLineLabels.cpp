// A double click on a line: its text, a label at the click, or a point
// inserted there; the font a new label starts with.

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDKnob.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Event.h"

bool GraphicView::doubleClickLine(LineGraphic& line, const kit::Event& e) {
    if (isReadOnly() || presentationMode()) return false;
    const draw::Point P = convertPointFromView(e.locationInWindow, nullptr);
    if (TextArea* text = line.textAreaAtPoint(P); text && !line.isLocked()) {
        if (ZDSelection* sel = selection()) sel->clearAndSelectGraphic(line.shared_from_this());
        return startEditingText(text) != nullptr;
    }
    if (line.isLocked()) return false;
    const bool labels = fnd::UserDefaults::standardUserDefaults().boolForKey("DoubleClickCreatesLabel");
    if (labels != e.has(kit::EventModifierFlags::Option)) return addLabelToLine(line, P) != nullptr;
    fnd::UndoManager* undo = undoManager();
    if (undo) undo->beginUndoGrouping();
    const int i = line.insertKnobAtPoint(P, undo);
    if (i >= 0) {
        if (ZDSelection* sel = selection()) {
            sel->beginSelectionChange();
            sel->clearSelection();
            if (line.group()) resetOpenGroups(&line);
            sel->selectGraphics({line.shared_from_this()});
            sel->setSelectedKnob({i + 1, ZDKnob::PointKnob});
            sel->endSelectionChange();
        }
        DravelWindowController* wc = dravelWindowController();
        ZDModeController* mc = wc ? wc->modeController() : nullptr;
        if (mc && mc->lastTool() && mc->lastTool()->isPointsTool())
            line.setLineType(StrokeStyleElement::BezierLine, undo);
    }
    if (undo) {
        undo->setActionName(fnd::localizedString("Point", "UndoStrings", nullptr, "Point"));
        undo->endUndoGrouping();
    }
    setNeedsDisplay(true);
    return true;
}

void GraphicView::setDefaultLabelFont(Graphic& label) {
    auto* solid = dynamic_cast<SolidGraphic*>(&label);
    // The window's text tool's prototype, else the plain text prototype.
    std::shared_ptr<Graphic> keep;
    if (DravelWindowController* wc = dravelWindowController(); wc && wc->modeController())
        for (ZDTool* tool : wc->modeController()->tools())
            if (auto* text = dynamic_cast<ZDTextTool*>(tool); text && text->prototype()) keep = text->prototype();
    if (!keep) keep = textToolPrototype();
    auto* prototype = dynamic_cast<SolidGraphic*>(keep.get());
    if (solid && prototype && prototype->fontStyle()) solid->setFontStyle(prototype->fontStyle(), nullptr);
}
