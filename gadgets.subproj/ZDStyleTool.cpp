#include "gadgets.subproj/ZDStyleTool.h"

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "canvas/GraphicView.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDModeController.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"

void ZDWriteStylePropertyList(const fnd::Value& style, kit::Pasteboard& board) {
    auto data = fnd::writeBinaryPropertyList(style);
    if (!data.ok()) {
        fnd::logf("Error serializing style data %s", data.error().message().c_str());
        return;
    }
    board.declareTypes({GraphicStyleType}, nullptr);
    board.setData(*data, GraphicStyleType);
}

std::optional<fnd::Value> ZDReadStylePropertyList(kit::Pasteboard& board) {
    auto data = board.dataForType(GraphicStyleType);
    if (!data) return std::nullopt;
    auto plist = fnd::readPropertyList(*data);
    if (!plist.ok() || !plist->isDictionary()) {
        fnd::logf("Error reading style data: %s", plist.ok() ? "not a dictionary" : plist.error().message().c_str());
        return std::nullopt;
    }
    return *plist;
}

std::string ZDStyleTool::toolTip() const {
    return "Style Brush Tool" + parentheticalHotKeyString() + ": Option-click to pick up a style; click to apply it";
}

kit::Cursor ZDStyleTool::brushCursor() { return kit::Cursor::named("StyleBrushCursor", {3, 13}, {16, 16}); }

StyleDictionary ZDStyleTool::pickedStyle() const {
    auto plist = ZDReadStylePropertyList(kit::Pasteboard::withName(PasteboardName));
    return plist ? styleDictionaryFromPropertyList(*plist) : StyleDictionary{};
}

void ZDStyleTool::pickStyleFromGraphic(const Graphic& graphic) {
    StyleDictionary style;
    graphic.addStylesToDictionary(style);
    ZDWriteStylePropertyList(styleDictionaryPropertyList(style), kit::Pasteboard::withName(PasteboardName));
    fnd::NotificationCenter::defaultCenter().post(ZDToolIconDidChangeNotification, this);
}

bool ZDStyleTool::brushGraphic(Graphic& graphic, fnd::UndoManager* undo) {
    const StyleDictionary style = pickedStyle();
    const bool accepts = std::any_of(style.begin(), style.end(),
                                     [&](const auto& entry) { return graphic.canApplyStyle(entry.first); });
    if (!accepts) return false;
    graphic.applyStyle(style, undo);
    if (undo) undo->setActionName(fnd::localizedString("Apply Style", "UndoStrings", nullptr, "Apply Style"));
    return true;
}

void ZDStyleTool::mouseMoved(const kit::Event& e, GraphicView& view) {
    hover_ = view.graphicUnderPoint(view.convertPointFromView(e.locationInWindow, nullptr), GraphicView::HitDeepestInGroups);
}

bool ZDStyleTool::mouseDown(const kit::Event& e, GraphicView& view) {
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    auto hit = view.graphicUnderPoint(p, GraphicView::HitDeepestInGroups);
    if (!hit) return true;
    if (e.has(kit::EventModifierFlags::Option)) {
        pickStyleFromGraphic(*hit);
        return true;
    }
    if (view.isReadOnly() || hit->isLocked()) return true;
    if (brushGraphic(*hit, view.undoManager())) view.setNeedsDisplay(true);
    return true;
}
