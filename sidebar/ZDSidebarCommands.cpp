// Duplicate and Delete on the rows selected in the sidebar: canvases,
// layers, graphics, topics and guides, each command one undo step.

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDWindowCommands.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

namespace {

// Compares with ==, so for the pointer lists used here it asks whether the very same object is
// listed, not an equal one.
template <class T>
bool contains(const std::vector<T>& list, T value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Null is dropped here, so callers can pass a lookup's result unchecked. The first occurrence
// keeps its place. Both arguments deduce T, so a LineGraphic* for a Graphic* list needs T spelled
// out, as addOutlineLines does.
template <class T>
void addUnique(std::vector<T>& list, T value) {
    if (value && !contains(list, value)) list.push_back(value);
}

// The English text is both the lookup key and the fallback value.
std::string undoName(const char* english) { return fnd::localizedString(english, "UndoStrings", nullptr, english); }

// The graphic selected once the topics' graphics are gone: that of the first
// deleted topic's nearest surviving sibling (earlier ones first), else of its
// parent; null for a top-level topic without one.
std::shared_ptr<Graphic> graphicToSelectAfterDeleting(const std::vector<ZDOutlineNode*>& nodes,
                                                      const std::vector<Graphic*>& doomed) {
    // The first topic whose graphic is doomed decides alone: every path after the continue
    // returns.
    for (ZDOutlineNode* node : nodes) {
        if (!contains(doomed, node->graphic().get())) continue;
        ZDOutlineNode* parent = node->parentNode();
        if (!parent) return nullptr;
        const auto& siblings = parent->children();
        const long index = parent->indexOfChild(node);
        // With siblings A B C D and B, C doomed, the search starts at index 1 and finds A. With A
        // and B doomed there is nothing before index 0, so the second loop passes over B and finds
        // C. A sibling without a graphic counts as gone.
        auto survives = [&](long i) { return siblings[i]->graphic() && !contains(doomed, siblings[i]->graphic().get()); };
        for (long i = index - 1; i >= 0; --i)
            if (survives(i)) return siblings[i]->graphic();
        for (long i = index + 1; i < static_cast<long>(siblings.size()); ++i)
            if (survives(i)) return siblings[i]->graphic();
        // This may be null or doomed itself. The caller therefore tests the pointer, and after the
        // deletion its model, before selecting it.
        return parent->graphic();
    }
    return nullptr;
}

// The lines that make the topics part of the outline: from each topic's
// parent to it and from it to each of its children. Left behind they would
// hang loose on the canvas.
void addOutlineLines(const std::vector<ZDOutlineNode*>& nodes, std::vector<Graphic*>& graphics) {
    // A line between two listed topics is met twice, from the parent through its children and from
    // the child through its parent. addUnique keeps it from being deleted twice.
    for (ZDOutlineNode* node : nodes) {
        Graphic* g = node->graphic().get();
        if (!g) continue;
        if (ZDOutlineNode* parent = node->parentNode(); parent && parent->graphic())
            for (LineGraphic* line : OutlineStyler::allLines(parent->graphic().get(), g)) addUnique<Graphic*>(graphics, line);
        for (auto& child : node->children())
            if (child->graphic())
                for (LineGraphic* line : OutlineStyler::allLines(g, child->graphic().get())) addUnique<Graphic*>(graphics, line);
    }
}

}  // namespace

ZDDocumentWindow* ZDCanvasController::documentWindow() const {
    return outline_ && outline_->window() ? ZDPaneController::documentWindow() : nullptr;
}

ZDWindowCommands* ZDCanvasController::windowCommands() const {
    return outline_ && outline_->window() ? windowCommands_ : nullptr;
}

void ZDCanvasController::duplicateSelection() {
    ZDCanvasOutlineView* o = canvasOutlineView();
    ZDDocumentWindow* window = documentWindow();
    ZDWindowCommands* commands = windowCommands();
    ZDPortfolio* p = portfolio();
    if (!window || !commands || !p || isReadOnly()) return;
    std::vector<kit::OutlineItem> items;
    for (long row : o->selectedRowIndexes()) items.push_back(o->itemAtRow(row));
    fnd::UndoManager* um = p->undoManager();
    if (um) um->beginUndoGrouping();
    bool duplicated = false;
    for (kit::OutlineItem item : items) {
        if (!o->isLiveItem(item)) continue;
        const ZDSidebarItemKind kind = o->kindOfItem(item);
        if (kind == ZDSidebarItemKind::Canvas) {
            ZDModel* source = kit::itemAs<ZDModel>(item);
            willAddModel();
            auto copy = commands->duplicateWorksheet(source, false);
            if (copy) didAddModel(copy.get(), source);
            duplicated = duplicated || copy;
        } else if (kind == ZDSidebarItemKind::Layer) {
            ZDLayer* source = kit::itemAs<ZDLayer>(item);
            // The copy goes next to its source on the source's canvas.
            window->displayModel(source->model());
            willAddLayer();
            ZDLayer* copy = commands->duplicateLayerAtEnd(source, false);
            if (copy) didAddLayer(copy);
            duplicated = duplicated || copy;
        } else if (kind == ZDSidebarItemKind::Graphic || kind == ZDSidebarItemKind::SharedLayerGraphic) {
            // Graphic rows stand for the canvas selection: it is duplicated once.
            if (um) um->endUndoGrouping();
            GraphicView* gv = window->graphicView();
            if (gv) performSelectionAlteringBlock([&] { gv->tryToPerform(kit::Selector("duplicate:"), nullptr); }, true);
            if (Graphic* g = o->graphicOfItem(item); g && g->model()) reloadNextTurnOfRunLoop({g->model()});
            return;
        }
    }
    if (um) {
        if (duplicated) um->setActionName(undoName("Duplicate"));
        um->endUndoGrouping();
    }
}

bool ZDCanvasController::deleteSelection() {
    ZDCanvasOutlineView* o = canvasOutlineView();
    ZDWindowCommands* commands = windowCommands();
    ZDPortfolio* p = portfolio();
    if (!p || isReadOnly()) return true;  // a read-only document ignores it
    std::vector<ZDModel*> canvases;
    std::vector<ZDLayer*> layers;
    std::vector<Graphic*> graphics;
    std::vector<std::pair<ZDModel*, ZDManualGuide*>> guides;
    std::vector<ZDOutlineNode*> nodes;
    const kit::IndexSet rows = o->selectedRowIndexes();
    for (long row : rows) {
        kit::OutlineItem item = o->itemAtRow(row);
        if (!o->isLiveItem(item)) continue;
        switch (o->kindOfItem(item)) {
        case ZDSidebarItemKind::Canvas:
            addUnique(canvases, kit::itemAs<ZDModel>(item));
            break;
        case ZDSidebarItemKind::Layer:
            addUnique(layers, kit::itemAs<ZDLayer>(item));
            break;
        case ZDSidebarItemKind::Graphic:
        case ZDSidebarItemKind::SharedLayerGraphic:
            addUnique(graphics, o->graphicOfItem(item));
            break;
        case ZDSidebarItemKind::Guide:
            if (ZDModel* m = o->canvasOfItem(item)) guides.emplace_back(m, kit::itemAs<ZDManualGuide>(item));
            break;
        case ZDSidebarItemKind::Topic:
            // A topic stands for its graphic.
            if (auto* node = kit::itemAs<ZDOutlineNode>(item); node->graphic()) {
                addUnique(graphics, node->graphic().get());
                nodes.push_back(node);
            }
            break;
        default:
            break;
        }
    }
    // What lies on a canvas or layer deleted with it goes with it.
    std::erase_if(layers, [&](ZDLayer* l) { return !l->model() || contains(canvases, l->model()); });
    std::erase_if(graphics, [&](Graphic* g) {
        return !g->layer() || !g->model() || contains(canvases, g->model()) || contains(layers, g->layer());
    });
    std::erase_if(guides, [&](auto& pair) { return contains(canvases, pair.first); });
    // Deleted topics take their lines with them; the nearest sibling left is selected afterwards.
    std::shared_ptr<Graphic> selectAfter;
    if (!nodes.empty()) {
        std::erase_if(nodes, [&](ZDOutlineNode* n) { return !contains(graphics, n->graphic().get()); });
        selectAfter = graphicToSelectAfterDeleting(nodes, graphics);
        addOutlineLines(nodes, graphics);
        std::erase_if(graphics, [&](Graphic* g) {
            return !g->layer() || !g->model() || contains(canvases, g->model()) || contains(layers, g->layer());
        });
    }
    if (canvases.empty() && layers.empty() && graphics.empty() && guides.empty()) return false;
    // A single row at the bottom of its parent: the row above it is selected afterwards.
    bool bottom = false;
    if (rows.size() == 1 && viewType_ != 2) {
        if (layers.size() == 1 && layers.front()->model()) {
            const auto& all = layers.front()->model()->combinedLayers();
            bottom = !all.empty() && all.back().get() == layers.front();
        } else if (graphics.size() == 1 && !graphics.front()->group()) {
            const auto& all = graphics.front()->layer()->graphics();
            bottom = !all.empty() && all.back().get() == graphics.front();
        }
    }
    const long first = rows.empty() ? -1 : *rows.begin();

    fnd::UndoManager* um = p->undoManager();
    if (um) um->beginUndoGrouping();
    performSelectionAlteringBlock([&] {
        if (!canvases.empty()) {
            // The document keeps at least one canvas: removeCanvases beeps otherwise.
            if (commands) commands->removeCanvases(canvases);
            else kit::Application::shared().beep();
        }
        if (!layers.empty() && commands) commands->removeLayers(layers);
        if (!graphics.empty()) {
            DravelViewModel* vm = viewModel();
            std::shared_ptr<ZDSelection> sel = vm ? vm->currentSelection() : nullptr;
            std::vector<const void*> touched;
            for (Graphic* g : graphics) {
                if (sel) sel->deselectGraphic(g);
                touched.push_back(g->model());
                g->deleteGraphicWithUndoManager(um);
            }
            if (um) um->setActionName(undoName("Delete Graphic"));
            reloadNextTurnOfRunLoop(touched);
            if (auto after = selectAfter && selectAfter->model() && vm ? vm->selectionForModel(selectAfter->model()) : nullptr) {
                after->clearAndSelectGraphic(selectAfter);
                // The pass shows the canvas selection in the rows once they are rebuilt.
                if (preparingToReload_) preparingToReloadSelection_ = true;
            }
        }
        for (auto [m, g] : guides) {
            for (auto& v : std::vector<std::shared_ptr<ZDManualGuide>>(m->verticalGuides()))
                if (v.get() == g) m->removeVerticalGuide(v, um);
            for (auto& h : std::vector<std::shared_ptr<ZDManualGuide>>(m->horizontalGuides()))
                if (h.get() == g) m->removeHorizontalGuide(h, um);
        }
        if (!guides.empty()) {
            if (um && canvases.empty() && layers.empty() && graphics.empty())
                um->setActionName(undoName(guides.size() > 1 ? "Delete Guides" : "Delete Guide"));
            for (auto [m, g] : guides) o->reloadItem(m, true);
        }
    }, true);
    if (um) um->endUndoGrouping();
    // A canvas or layer the document keeps (its last one) was refused, with
    // a beep, or a sheet asks about a shared layer's last copy: the rows stay
    // as they were, so that no row the user never chose, such as the canvas
    // above, is selected for the next Delete.
    const bool removed =
        !graphics.empty() || !guides.empty() ||
        std::any_of(canvases.begin(), canvases.end(),
                    [p](const ZDModel* m) { return p->indexOfModel(m) < 0; }) ||
        std::any_of(layers.begin(), layers.end(),
                    [](const ZDLayer* l) { return !l->model() || l->model()->indexOfLayer(l) < 0; });
    if (!removed) return true;
    // Rows of removed canvases are rebuilt now, not on the next turn: the
    // inspectors read the rows' selection before then, and a row left
    // standing for a removed canvas would keep its graphics inspected.
    if (!canvases.empty() && preparingToReload_) doAccumulatedReloads();
    if (bottom && first > 0 && first - 1 < o->numberOfRows()) o->selectRowIndexes({first - 1}, false);
    return true;
}
