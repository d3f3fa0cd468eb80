#include "gadgets.subproj/ZDRubberStampTool.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/NotificationCenter.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDToolMenuTarget.h"
#include "kit/Event.h"
#include "kit/Menu.h"

ZDRubberStampTool::ZDRubberStampTool()
    : ZDTool("Rubber Stamp"),
      menuTarget_(std::make_unique<ZDToolMenuTarget>([this](kit::Menu& m) { popupMenu(m); })) {
    menuTarget_->addAction("clearContents:", [this](kit::Object*) { clearContents(); });
}

ZDRubberStampTool::~ZDRubberStampTool() = default;

void ZDRubberStampTool::clearContents() {
    stamp_.clear();
    fnd::NotificationCenter::defaultCenter().post(ToolPreferencesDidChangeNotification, this);
}

void ZDRubberStampTool::popupMenu(kit::Menu& menu) {
    menu.removeAllItems();
    menu.setAutoenablesItems(false);
    menu.setDelegate(menuTarget_.get());
    menuTarget_->addItem(menu, fnd::localizedString("Clear Contents"), "clearContents:")->setEnabled(!stamp_.empty());
}

std::string ZDRubberStampTool::toolTip() const {
    return "Rubber Stamp Tool" + parentheticalHotKeyString() + ": Option-click to pick up objects; click to stamp copies";
}

kit::Cursor ZDRubberStampTool::stampCursor() { return kit::Cursor::named("RubberStampCursor", {8, 15}, {16, 16}); }

void ZDRubberStampTool::setStampGraphics(std::vector<std::shared_ptr<Graphic>> graphics) {
    stamp_.clear();
    for (const auto& g : graphics)
        if (g)
            if (auto c = g->copy()) stamp_.push_back(std::move(c));
}

std::vector<std::shared_ptr<Graphic>> ZDRubberStampTool::stampAtPoint(draw::Point p, GraphicView& view) {
    std::vector<std::shared_ptr<Graphic>> made;
    ZDLayer* layer = stamp_.empty() ? nullptr : view.layerToAddGraphics();
    if (!layer) return made;
    draw::Rect bounds;
    bool first = true;
    for (const auto& g : stamp_) {
        bounds = first ? g->frame() : draw::unionRect(bounds, g->frame());
        first = false;
    }
    const double dx = p.x - bounds.midX(), dy = p.y - bounds.midY();
    fnd::UndoManager* undo = view.undoManager();
    if (undo) undo->beginUndoGrouping();
    for (const auto& g : stamp_) {
        auto c = g->copy();
        if (!c) continue;
        const draw::Rect b = c->geometricBounds();
        c->setBounds({b.x() + dx, b.y() + dy, b.width(), b.height()}, nullptr);
        layer->addGraphic(c, undo);
        made.push_back(c);
    }
    if (undo) {
        undo->setActionName(fnd::localizedString("Create", "UndoStrings", nullptr, "Create"));
        undo->endUndoGrouping();
    }
    if (ZDSelection* sel = view.selection(); sel && !made.empty()) sel->clearAndSelectGraphics(made);
    return made;
}

bool ZDRubberStampTool::mouseDown(const kit::Event& e, GraphicView& view) {
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    if (e.has(kit::EventModifierFlags::Option)) {
        auto hit = view.graphicUnderPoint(p, 0);
        if (!hit) return true;
        ZDSelection* sel = view.selection();
        if (sel && sel->graphicIsSelected(hit.get())) setStampGraphics(sel->selectedGraphics());
        else setStampGraphics({hit});
        return true;
    }
    if (!view.isReadOnly()) stampAtPoint(p, view);
    return true;
}
