// The Outline view's commands on the sidebar controller: related topics for
// the selected ones, a new topic after or before the selection, indent and
// outdent. Each command is one undo step of the document. The canvas view
// answers the same commands (for its context menu and the Arrange menu) by
// handing them to its window's sidebar.

#include "sidebar/ZDOutlineCommands.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDCanvasSidebar.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDOutliningSidebarLogicProvider.h"
#include "ZorvAppKit/ZAOutlineViewExtensions.h"

namespace {

using Nodes = std::vector<ZDOutlineNode*>;

ZDModel* modelOfNode(const ZDOutlineNode* n) { return n && n->graphic() ? n->graphic()->model() : nullptr; }

// One undo step of the document around a command (nested steps join it).
struct OneStep {
    // May be null; opening, naming and closing the step then do nothing.
    fnd::UndoManager* um;
    explicit OneStep(fnd::UndoManager* u) : um(u) {
        if (um) um->beginUndoGrouping();
    }
    // Call it inside the block that holds the step, while the group is still open.
    void name(const char* action) {
        if (um) um->setActionName(fnd::localizedString(action, "UndoStrings", nullptr, action));
    }
    ~OneStep() {
        if (um) um->endUndoGrouping();
    }
};

// The topics with no ancestor among them, in their order.
Nodes withoutDescendants(const Nodes& nodes) {
    Nodes out;
    for (ZDOutlineNode* n : nodes) {
        bool inner = false;
        // Looks at the whole chain of parents, not just the nearest one: with A and its grandchild
        // C given, C is left out although the topic between them is not in the list. The test
        // after the loop also keeps a repeated topic once.
        for (ZDOutlineNode* p = n->parentNode(); p && !inner; p = p->parentNode())
            inner = std::find(nodes.begin(), nodes.end(), p) != nodes.end();
        if (!inner && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    }
    return out;
}

}  // namespace

// ---- the provider and the selected topics ---------------------------------------------

OutliningSidebarLogicProvider& ZDCanvasController::outliningLogicProvider() {
    if (!outlining_) outlining_ = std::make_unique<OutliningSidebarLogicProvider>();
    // The list of canvases is handed over on every call, not just when the provider is made, so
    // canvases added or removed since are taken into account. Without a document the list is
    // empty.
    std::vector<ZDModel*> models;
    if (ZDPortfolio* p = portfolio())
        for (auto& m : p->models()) models.push_back(m.get());
    outlining_->setModels(std::move(models));
    return *outlining_;
}

std::shared_ptr<ZDOutlineTree> ZDCanvasController::outlineTreeForModel(ZDModel& model) {
    return outliningLogicProvider().outlineForModel(model);
}

// Rebuilds the outlines of the given canvases and returns the nodes that now stand for
// graphicsToFind. Nodes fetched before the call can belong to trees retired by it, so callers
// carry graphics across and go on with the returned nodes.
std::vector<ZDOutlineNode*> ZDCanvasController::reloadOutlineCanvases(const std::vector<ZDModel*>& canvases,
                                                                     const std::vector<Graphic*>& graphicsToFind) {
    // Pending passes first, so that none reloads the rows again after this.
    doAccumulatedReloads();
    ZDCanvasOutlineView* o = canvasOutlineView();
    // Read before the structure changes and put back after it. Keys are used because the rows'
    // nodes may be replaced in between.
    const std::vector<std::string> keys = expansionKeys();
    OutliningSidebarLogicProvider& provider = outliningLogicProvider();
    for (ZDModel* m : canvases) provider.structuralChange(m, o);
    restoreExpansionKeys(keys);
    // Topics moved are selected now that their rows exist.
    DravelViewModel* vm = viewModel();
    if (provider.hasSelectionToApplyAfterReload() && vm && vm->currentSelection()) {
        provider.updateSelectionAfterReload(*vm->currentSelection(), vm->currentModel().get());
        updateInterfaceForSelection();
    }
    // Comes after the rows have been reloaded and the expansion restored, and before the lookup
    // whose nodes are returned.
    retireOutlineTrees();
    return provider.nodesFor(graphicsToFind);
}

void ZDCanvasController::retireOutlineTrees() {
    if (!outlining_) return;
    // The outline view's kinds are keyed by node address. They are erased while the retired tree
    // still holds its nodes; an entry left behind could later be taken for a new node at the same
    // address.
    for (const auto& tree : outlining_->takeRetiredTrees())
        if (outline_)
            for (ZDOutlineNode* n : tree->rootNode()->subtreeNodes()) outline_->kinds_.erase(n);
}

std::vector<ZDOutlineNode*> ZDCanvasController::selectedOutlineNodes() {
    // In the Outline view the rows say which topics; elsewhere the canvas selection.
    if (viewType_ != 2 || presentationMode_) return outlineNodesForGraphicViewSelection();
    std::vector<Graphic*> graphics;
    ZDCanvasOutlineView* o = canvasOutlineView();
    // Canvas rows and rows that are no longer live are passed over before a graphic is asked for.
    for (kit::OutlineItem item : ::selectedItems(*o))
        if (o->kindOfItem(item) == ZDSidebarItemKind::Topic && o->isLiveItem(item))
            graphics.push_back(o->graphicOfItem(item));
    // The rows may show a tree the canvas has left since: the topics are
    // taken from the canvas's outline as it is now.
    return outliningLogicProvider().nodesFor(graphics);
}

// Keeps the order of the canvas selection. Lines, graphics of another canvas and graphics without
// a node in the outline are skipped, so the result can be shorter than the selection or empty.
std::vector<ZDOutlineNode*> ZDCanvasController::outlineNodesForGraphicViewSelection() {
    Nodes nodes;
    DravelViewModel* vm = viewModel();
    if (!vm || !vm->currentModel() || !vm->currentSelection()) return nodes;
    ZDModel& canvas = *vm->currentModel();
    std::shared_ptr<ZDOutlineTree> tree = outliningLogicProvider().outlineForModel(canvas);
    if (!tree) return nodes;
    for (const auto& g : vm->currentSelection()->orderedSelectedGraphics())
        if (g && !g->isLineGraphic() && g->model() == &canvas)
            if (ZDOutlineNode* n = tree->rootNode()->descendantNodeForGraphic(g.get())) nodes.push_back(n);
    return nodes;
}

// ---- showing the result ---------------------------------------------------------------

void ZDCanvasController::expandNode(ZDOutlineNode* node, bool ancestors) {
    ZDCanvasOutlineView* o = canvasOutlineView();
    if (!node) return;
    if (ZDModel* m = modelOfNode(node)) o->expandItem(m);
    if (ancestors) {
        std::vector<ZDOutlineNode*> up;
        // Collected from the nearest parent upwards, then expanded in reverse, since a row has to
        // be showing before its children can. For C below B below A the order is A, B, C. The walk
        // ends at the root, which has no graphic and no row.
        for (ZDOutlineNode* p = node->parentNode(); p && p->graphic(); p = p->parentNode()) up.push_back(p);
        for (auto it = up.rbegin(); it != up.rend(); ++it) o->expandItem(*it);
    }
    o->expandItem(node);
}

// Adds an action to the undo step that marks these topics for revealing. Weak pointers are stored,
// so the undo history does not keep a deleted topic alive by this action.
void ZDCanvasController::registerTopicReveal(fnd::UndoManager* um, const std::vector<std::weak_ptr<Graphic>>& topics) {
    if (!um || topics.empty()) return;
    // The action registers itself again as it runs, so that the opposite direction has it too. The
    // alive token is checked first: once the controller is gone, its members must not be touched.
    um->registerUndo(this, [this, alive = std::weak_ptr<bool>(alive_), um, topics] {
        if (!alive.lock()) return;
        topicsToReveal_ = topics;
        registerTopicReveal(um, topics);
    });
}

void ZDCanvasController::selectAndEditItem(ZDOutlineNode* node) {
    ZDCanvasOutlineView* o = canvasOutlineView();
    if (!node || viewType_ != 2 || presentationMode_) return;
    // A topic under a collapsed row has no row number, and then nothing is selected or edited.
    // Callers therefore expand its ancestors first.
    const long row = o->rowForItem(node);
    if (row < 0) return;
    performSelectionAlteringBlock([&] { o->selectRowIndexes({row}, false); }, false);
    o->noteSelection();
    o->scrollRowToVisible(row);
    o->editColumn(0, row, nullptr, true);
}

namespace {

Nodes reloadCanvases(ZDCanvasController& cc, const std::vector<ZDModel*>& canvases,
                     const std::vector<Graphic*>& graphicsToFind) {
    return cc.reloadOutlineCanvases(canvases, graphicsToFind);
}

// Topics without a graphic are dropped, so positions in the result need not match those in the
// input. The pointers do not own the graphics.
std::vector<Graphic*> graphicsOf(const Nodes& nodes) {
    std::vector<Graphic*> out;
    for (ZDOutlineNode* n : nodes)
        if (n && n->graphic()) out.push_back(n->graphic().get());
    return out;
}

}  // namespace

// ---- related topics -------------------------------------------------------------------

std::vector<std::shared_ptr<Graphic>> ZDCanvasController::addRelationship(int relationship,
                                                                           const std::vector<ZDOutlineNode*>& nodes) {
    DravelViewModel* vm = viewModel();
    ZDPortfolio* p = portfolio();
    // An unknown relationship value is turned away here, before an undo step is opened.
    if (!vm || !p || isReadOnly() || !OutliningSidebarLogicProvider::relationshipFromRawValue(relationship)) return {};
    Nodes topics = nodes;
    if (preparingToReload_) {
        // A pending pass retires the trees the topics belong to: they are
        // looked up again, by their graphics, in the outlines it leaves.
        std::vector<std::shared_ptr<Graphic>> held;
        // Shared pointers carry the graphics over the reload; the nodes they came from may not
        // outlast it.
        for (ZDOutlineNode* n : nodes)
            if (n && n->graphic()) held.push_back(n->graphic());
        doAccumulatedReloads();
        // If a reload is still pending after the call, the topics stay as they were given.
        if (!preparingToReload_) {
            std::vector<Graphic*> graphics;
            for (auto& g : held) graphics.push_back(g.get());
            topics = outliningLogicProvider().nodesFor(graphics);
        }
    }
    ZDModel* current = vm->currentModel().get();
    // By canvas, in the order first met (a topic without a canvas counts for the current one).
    std::vector<std::pair<ZDModel*, Nodes>> groups;
    // Topics a1, b1, a2 on canvases A, B, A become the groups A with a1 and a2, then B with b1.
    // The provider is thus called once for each canvas, and the new topics come back in that
    // order.
    for (ZDOutlineNode* n : topics) {
        if (!n) continue;
        ZDModel* m = modelOfNode(n) ? modelOfNode(n) : current;
        if (!m) continue;
        auto it = std::find_if(groups.begin(), groups.end(), [m](auto& g) { return g.first == m; });
        if (it == groups.end()) groups.emplace_back(m, Nodes{n});
        else it->second.push_back(n);
    }
    if (groups.empty()) return {};
    // Pending reloads first: the rows then show the outline the topics came from.
    doAccumulatedReloads();
    OutliningSidebarLogicProvider& provider = outliningLogicProvider();
    std::vector<std::shared_ptr<ZDOutlineNode>> made;
    std::vector<ZDModel*> canvases;
    // Taken before anything is created, while the nodes are current. After the reload these
    // graphics lead to the rows to expand, so that the new topics show.
    const std::vector<Graphic*> given = graphicsOf(topics);
    {
        OneStep step(p->undoManager());
        // Switched on and off by hand, unlike the step, which closes at the end of the block.
        // Nothing between the two calls may return early, or the document would go on
        // accumulating.
        p->setIsAccumulatingGraphicChanges(true);
        for (auto& [m, group] : groups) {
            // Every canvas answers the document's undo manager.
            auto add = provider.createWithRelationship(relationship, group, *m, m->undoManager());
            made.insert(made.end(), add.begin(), add.end());
            canvases.push_back(m);
        }
        p->setIsAccumulatingGraphicChanges(false);
    }
    Nodes madeNodes;
    for (auto& n : made) madeNodes.push_back(n.get());
    std::vector<std::shared_ptr<Graphic>> result = OutliningSidebarLogicProvider::existingGraphicsForNodes(madeNodes);
    std::vector<Graphic*> madeGraphics;
    for (auto& g : result) madeGraphics.push_back(g.get());

    doAccumulatedReloads();
    const bool was = updatingSelection_;
    // Set while rows are reloaded and expanded. The former value is put back instead of false, so
    // a caller that had already set it keeps its setting.
    updatingSelection_ = true;
    for (ZDOutlineNode* n : reloadCanvases(*this, canvases, given)) expandNode(n, true);
    updatingSelection_ = was;
    // One new topic is selected, its text edited in its row; several select nothing new.
    if (result.size() == 1) {
        // The nodes in made date from before the reload, so the topic's present node is looked up
        // by its graphic. Expanding comes before editing, which needs a visible row.
        Nodes now = outliningLogicProvider().nodesFor(madeGraphics);
        if (!now.empty()) expandNode(now.front(), true);
        if (auto sel = vm->selectionForModel(result.front()->model())) sel->clearAndSelectGraphic(result.front());
        if (!now.empty()) selectAndEditItem(now.front());
    }
    return result;
}

void ZDCanvasController::addForCurrentlySelectedNodes(int relationship) {
    // Pending passes first: the topics are then taken from the outlines they leave.
    doAccumulatedReloads();
    Nodes nodes = selectedOutlineNodes();
    if (nodes.empty()) {
        kit::Application::shared().beep();
        return;
    }
    // Read beforehand, because adding and reloading can move the focus. It is taken back
    // afterwards unless a row is being edited, as the editor would lose it.
    const bool focused = canvasOutlineView()->hasFocus();
    addRelationship(relationship, nodes);
    if (focused && !canvasOutlineView()->isEditing()) canvasOutlineView()->forceFirstResponder();
}

void ZDCanvasController::addChildren(kit::Object*) { addForCurrentlySelectedNodes(OutliningSidebarLogicProvider::Child); }
void ZDCanvasController::addSiblings(kit::Object*) { addForCurrentlySelectedNodes(OutliningSidebarLogicProvider::Sibling); }
void ZDCanvasController::addParents(kit::Object*) { addForCurrentlySelectedNodes(OutliningSidebarLogicProvider::Parent); }
void ZDCanvasController::addSpouses(kit::Object*) { addForCurrentlySelectedNodes(OutliningSidebarLogicProvider::Spouse); }
void ZDCanvasController::addAunts(kit::Object*) { addForCurrentlySelectedNodes(OutliningSidebarLogicProvider::Aunt); }

// ---- a new topic at a place -----------------------------------------------------------

namespace {

// Works out a parent and an index from the selection, creates one topic there, then reloads,
// selects and edits it. The controller passes its reload pass as flushReloads, to be run between
// creating and editing.
void addOneTopic(ZDCanvasController& cc, bool after, const std::function<void()>& flushReloads) {
    DravelViewModel* vm = cc.viewModel();
    ZDPortfolio* p = cc.portfolio();
    if (!vm || !p || !vm->currentModel() || cc.isReadOnly()) return;
    ZDModel* model = vm->currentModel().get();
    Nodes selected = cc.selectedOutlineNodes();
    // Topics of the current canvas only: the new one goes on it.
    std::erase_if(selected, [&](ZDOutlineNode* n) { return modelOfNode(n) != model; });
    OutliningSidebarLogicProvider& provider = cc.outliningLogicProvider();
    ZDOutlineNode* parent = nullptr;
    long index = 0;
    bool preferSubgraph = false;
    std::shared_ptr<ZDOutlineTree> tree = provider.outlineForModel(*model);
    // With nothing selected the new topic goes to the top level: at the end for after, at index 0
    // for before. With several topics selected, after goes by the last and before by the first.
    if (selected.empty()) {
        parent = tree->rootNode().get();
        index = after ? static_cast<long>(parent->children().size()) : 0;
    } else {
        ZDOutlineNode* taken = after ? selected.back() : selected.front();
        parent = taken->parentNode();
        if (!parent) return;
        // With children A, B, C and B selected, after gives index 2, between B and C, and before
        // gives index 1, which pushes B down.
        index = parent->indexOfChild(taken) + (after ? 1 : 0);
        auto* s = dynamic_cast<Subgraph*>(parent->graphic().get());
        // True when the parent is a subgraph and the selected topic is a member of that very
        // group. The new topic can then become a member like its neighbour, not merely a topic
        // below the subgraph in the outline.
        preferSubgraph = s && taken->graphic() && taken->graphic()->group() == s;
    }
    std::shared_ptr<ZDOutlineNode> made;
    {
        OneStep step(p->undoManager());
        p->setIsAccumulatingGraphicChanges(true);
        // The root node has no graphic, so null is passed to stand for the top level.
        made = provider.createNewItemAsChildAtIndex(index, parent->graphic() ? parent : nullptr, *model,
                                                    preferSubgraph, model->undoManager());
        p->setIsAccumulatingGraphicChanges(false);
    }
    if (!made || !made->graphic()) {
        kit::Application::shared().beep();
        return;
    }
    // Holds the graphic through the reload, which may replace the node just made.
    std::shared_ptr<Graphic> g = made->graphic();
    flushReloads();  // the pass would end the editing below
    Nodes now = reloadCanvases(cc, {model}, {g.get()});
    if (now.empty()) return;
    cc.expandNode(now.front(), true);
    if (auto sel = vm->selectionForModel(model)) sel->clearAndSelectGraphic(g);
    cc.selectAndEditItem(now.front());
}

}  // namespace

void ZDCanvasController::newItem(kit::Object*) {
    doAccumulatedReloads();
    addOneTopic(*this, true, [this] { doAccumulatedReloads(); });
}

void ZDCanvasController::newItemBeforeSelection(kit::Object*) {
    doAccumulatedReloads();
    addOneTopic(*this, false, [this] { doAccumulatedReloads(); });
}

// ---- indent and outdent ---------------------------------------------------------------

namespace {

// Automatic styling stays off while topics move and restyles once at the end.
struct AutoStylePause {
    std::vector<ZDModel*> paused;
    ZDPortfolio* portfolio;
    explicit AutoStylePause(ZDPortfolio* p) : portfolio(p) {}
    // May be called for every topic moved: a canvas already in the list is left alone. One whose
    // automatic style was off is not listed either, so resume does not switch it on.
    void pause(ZDModel* m) {
        if (!m || !m->layoutInfo().autoStyle || std::find(paused.begin(), paused.end(), m) != paused.end()) return;
        LayoutInfo info = m->layoutInfo();
        info.autoStyle = false;
        portfolio->disallowNotifications();
        m->setLayoutInfo(info, nullptr);
        portfolio->allowNotifications();
        paused.push_back(m);
    }
    // No destructor does this. The caller has to call it after the last move, or the paused
    // canvases keep automatic styling off.
    void resume(OutliningSidebarLogicProvider& provider) {
        for (ZDModel* m : paused) {
            LayoutInfo info = m->layoutInfo();
            info.autoStyle = true;
            portfolio->disallowNotifications();
            m->setLayoutInfo(info, nullptr);
            portfolio->allowNotifications();
            // Fetched here, after the moves, so that styling follows the new structure.
            auto tree = provider.outlineForModel(*m);
            OutlineStyler::applyAutoStyleToTreeRootedAt(*tree->rootNode(), *tree, *m, nullptr, nullptr);
        }
        paused.clear();
    }
};

}  // namespace

// Indents: each topic becomes the last child of a sibling before it. When edit is true, the first
// row selected at the start is opened for editing at the end.
void ZDCanvasController::insertTabAndEdit(bool edit) {
    ZDPortfolio* p = portfolio();
    if (!p || isReadOnly()) return;
    doAccumulatedReloads();
    ZDCanvasOutlineView* o = canvasOutlineView();
    // Row numbers are noted because the nodes may be replaced by the reload.
    const kit::IndexSet noted = o->selectedRowIndexes();
    // Topics that have a sibling before them, without their descendants.
    Nodes candidates;
    for (ZDOutlineNode* n : selectedOutlineNodes())
        if (n->parentNode() && n->parentNode()->indexOfChild(n) > 0) candidates.push_back(n);
    // Descendants are dropped after the test for an earlier sibling, and the order matters. If a
    // first child P and its own second child Q are both selected, P cannot move and is already
    // out, so Q is still indented.
    candidates = withoutDescendants(candidates);
    OutliningSidebarLogicProvider& provider = outliningLogicProvider();
    std::vector<ZDModel*> canvases;
    ZDOutlineNode* lastParentRow = nullptr;
    ZDOutlineNode* newParent = nullptr;
    std::vector<Graphic*> newParents;
    {
        OneStep step(p->undoManager());
        AutoStylePause styling(p);
        for (ZDOutlineNode* n : candidates) {
            ZDOutlineNode* parentRow = n->parentNode();
            if (!parentRow) continue;
            // Neighbours in the list with the same parent share the new parent found for the first
            // of them. With siblings A, B, C, D and B and D selected, both go to the end of A's
            // children, although C stands just before D.
            if (parentRow != lastParentRow || !newParent) {
                const long i = parentRow->indexOfChild(n);
                newParent = i > 0 ? parentRow->childAt(static_cast<std::size_t>(i - 1)) : nullptr;
                lastParentRow = parentRow;
            }
            ZDModel* m = modelOfNode(newParent);
            if (!newParent || !m || newParent == n) continue;
            styling.pause(m);
            OutliningSidebarLogicProvider::Item from{parentRow->graphic() ? parentRow : nullptr, m};
            provider.moveWithChildren({n}, from, OutliningSidebarLogicProvider::Item{newParent, nullptr},
                                      static_cast<long>(newParent->children().size()));
            if (std::find(canvases.begin(), canvases.end(), m) == canvases.end()) canvases.push_back(m);
            // Filled in the same pass as canvases, so newParents has a last element whenever
            // canvases is not empty; the reload below relies on that.
            newParents.push_back(newParent->graphic().get());
        }
        // Restyles after the last move, once per paused canvas, and still inside the undo step.
        styling.resume(provider);
        if (!canvases.empty()) {
            std::vector<std::weak_ptr<Graphic>> moved;
            for (ZDOutlineNode* n : candidates)
                if (n->graphic()) moved.push_back(n->graphic());
            registerTopicReveal(p->undoManager(), moved);
        }
        step.name("Indent");
    }
    if (!canvases.empty()) {
        doAccumulatedReloads();
        Nodes parents = reloadCanvases(*this, canvases, {newParents.back()});
        if (!parents.empty()) expandNode(parents.front(), true);
        // The moved topics' rows show the canvas selection again.
        updateInterfaceForSelection();
    }
    // The reload can change the number of rows, so the noted number is checked against the present
    // count, and the row must still show a topic.
    if (edit && !noted.empty() && *noted.begin() < o->numberOfRows()) {
        kit::OutlineItem item = o->itemAtRow(*noted.begin());
        if (o->kindOfItem(item) == ZDSidebarItemKind::Topic)
            selectAndEditItem(const_cast<ZDOutlineNode*>(kit::itemAs<ZDOutlineNode>(item)));
    }
}

// Outdents: topics move to the place right after their parent. The last run of topics with one
// parent also takes its later siblings along as children; earlier runs leave theirs behind.
void ZDCanvasController::insertBacktabAndEdit(bool edit) {
    ZDPortfolio* p = portfolio();
    if (!p || isReadOnly()) return;
    doAccumulatedReloads();
    ZDCanvasOutlineView* o = canvasOutlineView();
    const kit::IndexSet noted = o->selectedRowIndexes();
    // Unlike indenting, descendants go first and topics that cannot move are skipped later. A
    // child selected together with its top-level parent therefore stays where it is, as the parent
    // does.
    Nodes kept = withoutDescendants(selectedOutlineNodes());
    OutliningSidebarLogicProvider& provider = outliningLogicProvider();
    std::vector<ZDModel*> canvases;
    std::vector<Graphic*> movedGraphics = graphicsOf(kept);
    auto note = [&](ZDModel* m) {
        if (m && std::find(canvases.begin(), canvases.end(), m) == canvases.end()) canvases.push_back(m);
    };
    {
        OneStep step(p->undoManager());
        Nodes run;
        ZDOutlineNode* runParent = nullptr;
        auto item = [](ZDOutlineNode* n, ZDModel* m) {
            return OutliningSidebarLogicProvider::Item{n && n->graphic() ? n : nullptr, m};
        };
        for (ZDOutlineNode* n : kept) {
            ZDOutlineNode* parent = n->parentNode();
            ZDOutlineNode* grand = parent ? parent->parentNode() : nullptr;
            if (!grand) continue;  // a top-level topic stays
            // A change of parent ends the run collected so far. It is moved at once, to just after
            // its old parent.
            if (parent != runParent && !run.empty()) {
                // An earlier run moves on its own: its later siblings stay.
                ZDModel* m = modelOfNode(runParent);
                ZDOutlineNode* g = runParent->parentNode();
                provider.moveWithChildren(run, item(runParent, m), item(g, m), g->indexOfChild(runParent) + 1);
                note(m);
                run.clear();
            }
            runParent = parent;
            run.push_back(n);
        }
        // A run is cleared only when another topic is about to join it, so it is empty here just
        // when no topic could be outdented. The reveal and the step's name can therefore wait for
        // this block.
        if (!run.empty()) {
            ZDModel* m = modelOfNode(runParent);
            ZDOutlineNode* grand = runParent->parentNode();
            const long at = grand->indexOfChild(runParent) + 1;
            // Each topic adopts its later siblings up to the next one of the run.
            for (ZDOutlineNode* n : run) {
                Nodes later;
                const auto& siblings = runParent->children();
                // With children a, b, c, d and a and c selected, a adopts b and c adopts d; then a
                // and c move up behind their old parent. The siblings are collected first and
                // moved after the loop, so the list does not change while it is walked.
                for (long i = runParent->indexOfChild(n) + 1; i < static_cast<long>(siblings.size()); ++i) {
                    ZDOutlineNode* s = siblings[static_cast<std::size_t>(i)].get();
                    if (std::find(run.begin(), run.end(), s) != run.end()) break;
                    later.push_back(s);
                }
                if (!later.empty()) provider.moveWithChildren(later, item(runParent, m), item(n, m), -1);
            }
            if (m) {
                provider.moveWithChildren(run, runParent, m, grand, *m, at, m->undoManager());
                note(m);
            }
            std::vector<std::weak_ptr<Graphic>> moved;
            for (ZDOutlineNode* n : kept)
                if (n->graphic()) moved.push_back(n->graphic());
            if (!canvases.empty()) registerTopicReveal(p->undoManager(), moved);
            step.name("Outdent");
        }
    }
    if (!canvases.empty()) {
        doAccumulatedReloads();
        // These are all the topics considered, including top-level ones that stayed, so those are
        // expanded too.
        for (ZDOutlineNode* n : reloadCanvases(*this, canvases, movedGraphics)) expandNode(n, true);
        updateInterfaceForSelection();
    }
    if (edit && !noted.empty() && *noted.begin() < o->numberOfRows()) {
        kit::OutlineItem it = o->itemAtRow(*noted.begin());
        if (o->kindOfItem(it) == ZDSidebarItemKind::Topic)
            selectAndEditItem(const_cast<ZDOutlineNode*>(kit::itemAs<ZDOutlineNode>(it)));
    }
}

// ---- validation -----------------------------------------------------------------------

bool ZDCanvasController::validateOutlineCommand(const std::string& action) {
    DravelViewModel* vm = viewModel();
    if (!vm || !vm->currentModel() || isReadOnly()) return false;
    // Answered before the selection is read: without one, a new topic still has a place at the top
    // level.
    if (action == "newItem:" || action == "newItemBeforeSelection:") return true;
    Nodes nodes = selectedOutlineNodes();
    if (nodes.empty()) return false;
    // One topic that can move is enough, since the command passes over the others.
    if (action == "indentTopics:")
        return std::any_of(nodes.begin(), nodes.end(),
                           [](ZDOutlineNode* n) { return n->parentNode() && n->parentNode()->indexOfChild(n) > 0; });
    if (action == "outdentTopics:")
        return std::any_of(nodes.begin(), nodes.end(), [](ZDOutlineNode* n) {
            // A top-level topic has the root as its parent and nothing above that, so it fails
            // this test.
            return n->parentNode() && n->parentNode()->parentNode();
        });
    if (action == "addAunts:") {
        // An aunt is a sibling of the last topic's parent: that parent must
        // itself be below a topic.
        ZDOutlineNode* parent = nodes.back()->parentNode();
        ZDOutlineNode* grandparent = parent ? parent->parentNode() : nullptr;
        // In root, A, B, C, each below the one before, C passes because its grandparent A has a
        // graphic. B fails because its grandparent is the root.
        return grandparent && grandparent->graphic();
    }
    // Reached by the other relationship commands, which need no more than a selected topic, and by
    // a name not tested above.
    return true;
}

// ---- the commands of the canvas view --------------------------------------------------

const std::vector<ZDOutlineCommand>& outlineCommands() {
    static const std::vector<ZDOutlineCommand> list = {
        {"addChildren:", "Add Child"},   {"addSiblings:", "Add Sibling"}, {"addParents:", "Add Parent"},
        {"addSpouses:", "Add Spouse"},   {"addAunts:", "Add Aunt"},       {"newItem:", "New Topic"},
        {"indentTopics:", "Indent"},     {"outdentTopics:", "Outdent"},
    };
    return list;
}

void performOutlineCommand(ZDCanvasSidebar& cc, const std::string& action) {
    // A name that matches nothing is ignored. Indent and outdent pass false, so no row is opened
    // for editing when they come this way.
    if (action == "addChildren:") cc.addChildren(nullptr);
    else if (action == "addSiblings:") cc.addSiblings(nullptr);
    else if (action == "addParents:") cc.addParents(nullptr);
    else if (action == "addSpouses:") cc.addSpouses(nullptr);
    else if (action == "addAunts:") cc.addAunts(nullptr);
    else if (action == "newItem:") cc.newItem(nullptr);
    else if (action == "newItemBeforeSelection:") cc.newItemBeforeSelection(nullptr);
    else if (action == "indentTopics:") cc.insertTabAndEdit(false);
    else if (action == "outdentTopics:") cc.insertBacktabAndEdit(false);
}

void installOutlineModeCommands(const std::function<void(kit::Selector action)>& forwardToCanvasView) {
    // Commands are registered once per process. A later call does nothing, even with a different
    // forwarding function.
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::vector<std::string> actions;
    for (const ZDOutlineCommand& c : outlineCommands()) actions.push_back(c.action);
    // Has no entry in the command list above, so it is added here to be registered and forwarded
    // like the rest.
    actions.push_back("newItemBeforeSelection:");
    for (const std::string& action : actions) {
        // Both handlers copy the action name, because the list it comes from is gone when this
        // function returns.
        GraphicView::registerCommand(
            action.c_str(),
            [action](GraphicView& view, kit::Object*) {
                ZDDocumentWindow* window = view.documentWindow();
                if (ZDCanvasSidebar* cc = window ? window->canvasController() : nullptr) performOutlineCommand(*cc, action);
            },
            [action](GraphicView& view, const kit::UserInterfaceItem&) {
                // Without a window or a sidebar controller the command is disabled, matching the
                // handler above, which then does nothing.
                ZDDocumentWindow* window = view.documentWindow();
                ZDCanvasSidebar* cc = window ? window->canvasController() : nullptr;
                return cc && cc->validateOutlineCommand(action);
            });
        // The window sends them to its canvas view whatever has the focus.
        if (forwardToCanvasView) forwardToCanvasView(kit::Selector(action));
    }
}
