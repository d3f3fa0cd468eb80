// In-place editing of the sidebar rows' names and the outline's focus
// permissions. The kit outline puts its text field over the row; this
// decides which rows edit, what a name may be and where the focus goes.

#include <cmath>
#include <cstdlib>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDGuideList.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDOutlineTopicCellView.h"

void ZDCanvasOutlineView::forceFirstResponder() {
    kit::Window* w = window();
    if (!w) return;
    setOkayToAcceptFirstResponder(true);
    w->makeFirstResponder(this);
    setOkayToAcceptFirstResponder(false);
}

void ZDCanvasOutlineView::restoreFocusAfterEditing() {
    forceFirstResponder();
    owner_->editingDidEnd();
}

bool ZDCanvasOutlineView::doCommandWhileEditing(kit::Selector sel) {
    const std::string& name = sel.name();
    const bool newline = name == "insertNewline:";
    if (!newline && name != "insertTab:" && name != "insertBacktab:" && name != "cancelOperation:") return false;
    // Ctrl+Return only ends the editing, as Return does elsewhere.
    const kit::Event* e = kit::Application::shared().currentEvent();
    const bool keyEvent = e && e->type == kit::EventType::KeyDown;
    if (newline && keyEvent && e->has(kit::EventModifierFlags::Command)) return false;
    // In the Outline view a topic's text is what the user typed, whatever
    // key ends the editing; Return, Tab and Shift+Tab then go on outlining.
    // Names elsewhere keep the field's own keys (Escape cancels).
    if (owner_->viewType() != 2 || kindOfItem(editedItem()) != ZDSidebarItemKind::Topic) return false;
    const bool shift = keyEvent && e->has(kit::EventModifierFlags::Shift);
    ZDModel* canvas = canvasOfItem(editedItem());
    fnd::UndoManager* um = canvas ? canvas->undoManager() : nullptr;
    endEditing(true);
    if (name == "cancelOperation:") return true;
    // The typed text and what follows undo one at a time.
    if (um && um->groupingLevel() == 1) um->endAutomaticGroupIfOpen();
    forceFirstResponder();
    if (newline) {
        if (shift) owner_->newItemBeforeSelection(nullptr);
        else owner_->newItem(nullptr);
    } else if (name == "insertTab:") {
        owner_->insertTabAndEdit(true);
    } else {
        owner_->insertBacktabAndEdit(true);
    }
    return true;
}

ZDModel* ZDCanvasOutlineView::editedCanvas() const {
    kit::OutlineItem item = editedItem();
    return kindOfItem(item) == ZDSidebarItemKind::Canvas ? kit::itemAs<ZDModel>(item) : nullptr;
}

void ZDCanvasOutlineView::editColumn(long column, long row, const kit::Event* event, bool select) {
    if (column != 0) return;
    // The outline lets its own field take the focus.
    const bool wasOkay = textFieldOkay_;
    textFieldOkay_ = true;
    kit::OutlineView::editColumn(column, row, event, select);
    textFieldOkay_ = wasOkay;
}

namespace {

// A number typed for a guide: the whole text must be one finite number.
bool parsePosition(const std::string& text, double& out) {
    const char* begin = text.c_str();
    while (*begin == ' ') ++begin;
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin) return false;
    while (*end == ' ') ++end;
    if (*end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

void ZDCanvasOutlineView::commitName(kit::OutlineItem item, const std::string& text) {
    owner_->editingDidEnd();
    // The object may have left the document while its name was edited.
    if (!item || !isLiveItem(item) || owner_->isReadOnly()) return;
    const ZDSidebarItemKind kind = kindOfItem(item);
    if (kind == ZDSidebarItemKind::Guide) {
        auto* guide = kit::itemAs<ZDManualGuide>(item);
        ZDModel* m = canvasOfItem(item);
        double position = 0;
        if (!m || !parsePosition(text, position)) {
            kit::Application::shared().beep();
            return;
        }
        if (position == guide->position()) return;
        std::shared_ptr<ZDManualGuide> shared;
        for (auto& g : m->verticalGuides())
            if (g.get() == guide) shared = g;
        for (auto& g : m->horizontalGuides())
            if (g.get() == guide) shared = g;
        if (!shared) return;
        fnd::UndoManager* um = m->undoManager();
        // One undo step, whatever the list records for a move.
        if (um) um->beginUndoGrouping();
        m->guideList()->moveGuide(shared, position, um);
        if (um) {
            um->setActionName(fnd::localizedString("Move Guide", "UndoStrings", nullptr, "Move Guide"));
            um->endUndoGrouping();
        }
        reloadItem(item);
        return;
    }
    if (kind == ZDSidebarItemKind::Topic) {
        // A topic's row edits the topic's text (which may be empty).
        ZDOutlineTopicCellView::setTitleOfNode(*const_cast<ZDOutlineNode*>(kit::itemAs<ZDOutlineNode>(item)), text);
        reloadItem(item);
        return;
    }
    if (text.empty()) {
        // A row keeps a name: the old one stays.
        kit::Application::shared().beep();
        return;
    }
    switch (kind) {
    case ZDSidebarItemKind::Canvas: {
        auto* canvas = kit::itemAs<ZDModel>(item);
        if (text != canvas->sheetTitle()) canvas->setSheetTitle(text, canvas->undoManager());
        break;
    }
    case ZDSidebarItemKind::Layer: {
        auto* layer = kit::itemAs<ZDLayer>(item);
        ZDModel* m = layer->model();
        if (text != layer->name()) layer->setName(text, m ? m->undoManager() : nullptr);
        break;
    }
    case ZDSidebarItemKind::Graphic:
    case ZDSidebarItemKind::SharedLayerGraphic: {
        Graphic* g = graphicOfItem(item);
        ZDModel* m = g->model();
        if (text != g->graphicName()) g->setGraphicName(text, m ? m->undoManager() : nullptr);
        break;
    }
    default:
        return;
    }
    reloadItem(item);
    if (auto* cell = dynamic_cast<kit::View*>(viewAtColumn(0, rowForItem(item), false))) cell->setNeedsDisplay(true);
}
