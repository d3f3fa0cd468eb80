/*
 * Creates, links, moves, indents and outdents the topics of a canvas, keeping its outline tree,
 * its graphics and the lines joining them in step. A cache holds one outline tree per canvas,
 * derived by LayoutManager and normally rebuilt when the canvas's structure generation moves on;
 * during an edit the tree is kept, so node pointers stay usable between steps. Creating a topic
 * starts with a node in the tree, from whose place the look of its graphic follows, and then adds
 * line, position and container. Moving a topic removes lines that no longer apply, shifts or
 * copies the graphics, relinks them, and finally forgets the tree. Callers must therefore look
 * nodes up again after a move.
 */
#include "DravelShapes/layout/ZDOutlineEditing.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "DravelShapes/Connection.h"
#include "DravelShapes/DuplicationContext.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelManipulation.h"
#include "DravelShapes/ZDStructuralChanges.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"

namespace {

using GraphicPtr = std::shared_ptr<Graphic>;
using Nodes = std::vector<ZDOutlineNode*>;

// Keeps the installed source in a function-local static, built on first use. It is returned by
// reference so that setToolPrototypeSource assigns to the very object toolPrototypes reads.
std::function<ZDOutlineEditing::ToolPrototypes()>& prototypeSource() {
    static std::function<ZDOutlineEditing::ToolPrototypes()> source;
    return source;
}

// Asks the installed source anew on each call, so a change of the current tools shows in the next
// topic made. An empty function counts as no source.
ZDOutlineEditing::ToolPrototypes toolPrototypes() {
    if (prototypeSource()) return prototypeSource()();
    // No tools installed: a plain rectangle and the default line.
    ZDOutlineEditing::ToolPrototypes p;
    // The line prototype is left unset here; lineFromParent then has no tool line to fall back on,
    // and addNewLine applies no style to the line it makes.
    p.shape = ShapedGraphic::graphicWithShapeName("Rectangle", {{0, 0}, ZDOutlineEditing::defaultNewGraphicSize});
    return p;
}

// A derived outline with what is needed to judge whether it still holds: the weak pointer tells
// whether the canvas it was made for is alive, the generation which structure it was last matched
// with. The entry shares ownership of the tree, so replacing or erasing it can free the nodes.
struct CachedOutline {
    std::weak_ptr<ZDModel> model;
    std::shared_ptr<ZDOutlineTree> tree;
    unsigned long generation = 0;
};
// Keyed by the canvas's address, which a new canvas may get after an old one is gone. The address
// alone thus proves nothing, and the weak pointer in the entry is checked as well.
std::map<const ZDModel*, CachedOutline>& outlines() {
    static std::map<const ZDModel*, CachedOutline> m;
    return m;
}
// Edits in progress: the tree they work on is kept even though the canvas changes under it.
int editing = 0;
// Marks an edit for as long as it lives, whichever way the function is left. It is a count and not
// a flag, so that the end of a nested scope does not end the outer edit. The count is shared by
// the outlines of all canvases.
struct EditScope {
    EditScope() { ++editing; }
    ~EditScope() { --editing; }
};

// Null gives null, so the missing graphic of the outline's root can be passed without a test.
Subgraph* asSubgraph(Graphic* g) { return dynamic_cast<Subgraph*>(g); }

// The graphic itself when it is a subgraph, else the first subgraph around it.
Subgraph* enclosingSubgraph(Graphic* g) {
    // The walk starts at g itself, so a topic that is a subgraph is its own answer, and a null g
    // gives null.
    for (Graphic* p = g; p; p = p->group())
        if (Subgraph* s = asSubgraph(p)) return s;
    return nullptr;
}

// Position by identity, -1 when the graphic is not a direct entry; members of groups in the list
// are not searched.
long indexIn(const std::vector<GraphicPtr>& list, const Graphic* g) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == g) return static_cast<long>(i);
    return -1;
}

// Whether g is container or lies in it at some depth. A graphic counts as within itself.
bool within(const Graphic* g, const Graphic* container) {
    for (const Graphic* p = g; p; p = p->group())
        if (p == container) return true;
    return false;
}

// A shared layer's appearance cannot take new graphics: the canvas uses its own layer.
void leaveSharedLayer(ZDModel& model) {
    if (dynamic_cast<ZDLayerClone*>(model.activeLayer())) model.setActiveLayer(nullptr);
}

// The own layer that holds the canvas's position z (its last layer past the end).
ZDLayer* layerAtIndex(ZDModel& model, std::size_t z) {
    // First looks for the layer whose half-open range holds z: a layer at location 3 with length 2
    // takes 3 and 4 but not 5.
    std::vector<std::shared_ptr<ZDLayer>> layers = model.layers();
    for (const auto& l : layers) {
        ZDLayer::Range r = l->graphicRange();
        if (z >= r.location && z < r.location + r.length) return l.get();
    }
    // No range holds z, as when it is past the end. From the back, the last layer starting at or
    // before z is taken: with ranges 0 to 3 and 3 to 5, position 5 goes to the second. An empty
    // layer, whose range holds nothing, can be chosen here too.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        if ((*it)->graphicRange().location <= z) return it->get();
    // Every layer starts after z, so the first one serves; null means the canvas has no layers of
    // its own.
    return layers.empty() ? nullptr : layers.front().get();
}

// Puts a graphic at position z of the canvas's list, on layer.
void insertAtCanvasIndex(ZDModel&, ZDLayer& layer, const GraphicPtr& g, std::size_t z, fnd::UndoManager* um) {
    // Turns the canvas position into one within the layer. With the layer starting at 4, z 6
    // becomes 2. A z before the start becomes 0, since the unsigned subtraction would wrap round
    // to a huge number, and one past the layer's end appends.
    std::size_t start = layer.graphicIndex();
    std::size_t local = z > start ? z - start : 0;
    layer.insertGraphic(g, std::min(local, layer.graphicCount()), um);
}

// Takes a graphic out of its group or layer, leaving its connections alone.
void takeOut(Graphic& g, fnd::UndoManager* um) {
    // The group is asked first, since a member leaves through its group's list. A graphic with
    // neither group nor layer is left as it is. The caller must hold a shared pointer to the
    // graphic if it is to be used again, because the list given up here may have been its owner.
    if (Group* group = g.group()) {
        std::vector<GraphicPtr> rest;
        for (const auto& m : group->graphics())
            if (m.get() != &g) rest.push_back(m);
        group->setGraphics(std::move(rest), um);
    } else if (ZDLayer* layer = g.layer()) {
        layer->takeOutGraphic(g, um);
    }
}

// The lines attached to g that are on a canvas (a deleted line keeps its
// ends for its undo).
std::vector<Graphic*> liveLines(const Graphic& g) {
    // Builds a list of its own, so callers may attach or delete lines afterwards without
    // disturbing the loop that reads it.
    std::vector<Graphic*> out;
    for (Graphic* l : g.connectedLinelikeGraphics())
        if (l->model()) out.push_back(l);
    return out;
}

// The graphic a re-attached line's tail goes to.
Graphic* connectableGraphic(Graphic* x) {
    // Prefers a graphic that lines already meet: x itself when it has live lines, else the first
    // such member of the group, searched depth first. A group that takes connections only as a
    // whole is not searched. Null means no line was found, and relinkNodes then turns to
    // connectionTarget.
    if (!x) return nullptr;
    if (!liveLines(*x).empty()) return x;
    if (auto* g = dynamic_cast<Group*>(x); g && !g->onlyConnectToTheGroup())
        for (const auto& m : g->graphics())
            if (Graphic* c = connectableGraphic(m.get())) return c;
    return nullptr;
}

// The choice when nothing has lines yet: goes down through first members until it meets a plain
// graphic, an empty group, or a group that takes connections only as a whole. Null comes back as
// null.
Graphic* connectionTarget(Graphic* x) {
    auto* g = dynamic_cast<Group*>(x);
    if (!g || g->onlyConnectToTheGroup() || g->graphics().empty()) return x;
    return connectionTarget(g->graphics().front().get());
}

// The graphics of the nodes and everything below them, each once even when a node and its own
// descendant are both given. The nodes must not be null; moveWithChildren filters them first.
std::vector<GraphicPtr> subtreeGraphicsOf(const Nodes& nodes) {
    std::vector<GraphicPtr> out;
    std::unordered_set<const Graphic*> seen;
    for (ZDOutlineNode* n : nodes)
        for (ZDOutlineNode* s : n->subtreeNodes())
            if (s->graphic() && seen.insert(s->graphic().get()).second) out.push_back(s->graphic());
    return out;
}

}  // namespace

// Installs where tool prototypes come from. Passing an empty function brings back the plain
// rectangle and default line.
void ZDOutlineEditing::setToolPrototypeSource(std::function<ToolPrototypes()> source) {
    prototypeSource() = std::move(source);
}

// ---- the outline ----------------------------------------------------------------------

ZDOutlineTree& ZDOutlineEditing::outlineForModel(ZDModel& model) {
    // Each request also drops the entries of canvases that are gone. An expired entry at this
    // canvas's own address is spared, because it is refilled below.
    auto& all = outlines();
    for (auto it = all.begin(); it != all.end();)
        it = it->second.model.expired() && it->first != &model ? all.erase(it) : std::next(it);
    // On the first request this creates an empty entry, whose missing tree forces the build below.
    CachedOutline& c = all[&model];
    // A change of generation makes the tree stale only outside an edit. During one the steps still
    // hold nodes of this tree, and a rebuild would free them.
    const bool stale = c.tree && editing == 0 && c.generation != model.structureGeneration();
    // An expired canvas forces a new tree even during an edit: the entry belongs to an earlier
    // canvas at the same address. The canvas must be owned by a shared pointer, as its weak
    // pointer would otherwise be empty and the tree rebuilt on each request.
    if (!c.tree || stale || c.model.expired()) {
        // The top-level topics hang under a root without graphic or parent. Other methods
        // recognize the root by that, and a topic under it gets no line.
        auto root = std::make_shared<ZDOutlineNode>();
        root->setChildren(LayoutManager::outlineForGraphics(model.graphics(), model, true));
        c.tree = std::make_shared<ZDOutlineTree>(root);
        c.model = model.weak_from_this();
    }
    // The number is renewed even when the tree was kept. If an edit takes the structure from
    // generation 7 to 10 and asks for the outline at 10, the tree it worked on counts as current
    // afterwards, until the next change.
    c.generation = model.structureGeneration();
    return *c.tree;
}

// Node pointers taken from the cached tree must not be used after this unless something else owns
// the nodes.
void ZDOutlineEditing::forgetOutline(const ZDModel& model) { outlines().erase(&model); }

// Takes a tree made elsewhere as the canvas's outline; null forgets the cached one instead. The
// tree must match the canvas as it is now, because nothing here compares them.
void ZDOutlineEditing::adoptOutline(ZDModel& model, std::shared_ptr<ZDOutlineTree> tree) {
    if (!tree) {
        forgetOutline(model);
        return;
    }
    CachedOutline& c = outlines()[&model];
    c.tree = std::move(tree);
    c.model = model.weak_from_this();
    // Stamped with the present structure, the tree is handed out until the next structural change
    // outside an edit.
    c.generation = model.structureGeneration();
}

// Nodes come in the order of the graphics given. Graphics without a topic are left out, and
// several graphics leading to one topic yield it once. The pointers last as long as the cached
// tree does.
std::vector<ZDOutlineNode*> ZDOutlineEditing::nodesForGraphics(ZDModel& model, const std::vector<Graphic*>& graphics) {
    ZDOutlineTree& tree = outlineForModel(model);
    std::vector<ZDOutlineNode*> out;
    for (Graphic* g : graphics)
        if (ZDOutlineNode* n = tree.rootNode()->descendantNodeForGraphic(g);
            n && std::find(out.begin(), out.end(), n) == out.end())
            out.push_back(n);
    return out;
}

// Does nothing unless the canvas styles itself. The first null means all topics rather than a
// chosen set; the second passes no undo manager, so callers may run this after closing their undo
// group.
void ZDOutlineEditing::restyleIfAutomatic(ZDModel& model) {
    if (!model.layoutInfo().autoStyle) return;
    ZDOutlineTree& tree = outlineForModel(model);
    OutlineStyler::applyAutoStyleToTreeRootedAt(*tree.rootNode(), tree, model, nullptr, nullptr);
}

// ---- placing --------------------------------------------------------------------------

int ZDOutlineEditing::offsetDirection(const ZDModel& model, const Graphic* parent, const Graphic* sibling) {
    // Answers 0 left, 1 up, 2 right or 3 down: where a new topic goes from its sibling if there is
    // one, else from its parent.
    const LayoutInfo& info = model.layoutInfo();
    if (info.layoutType == 1) {
        switch (info.hierarchicalOrientation) {
        // A first child goes along the direction of the hierarchy and a further one across it.
        // Orientation 0 puts the first child to the right and the next below that child; 1 puts
        // the first below and the next to its right; 2 grows to the left and 3 upwards.
        case 0: return sibling ? 3 : 2;
        case 1: return sibling ? 2 : 3;
        case 2: return sibling ? 3 : 0;
        case 3: return sibling ? 2 : 1;
        default: return 2;
        }
    }
    if (parent && sibling) {
        // Without a hierarchy the existing pair shows the direction. With the parent's center at
        // (100, 120) and the sibling's at (300, 100), the distance is 200 across and 20 down:
        // children lie beside the parent, so the next one goes below its sibling. Equal distances
        // answer right.
        draw::Point s = sibling->center(), p = parent->center();
        return std::abs(s.x - p.x) > std::abs(s.y - p.y) ? 3 : 2;
    }
    if (sibling) return 3;
    if (parent) return 2;
    return 3;
}

// Moves graphic next to from, lined up on the other axis. The gaps come from the canvas of from,
// else that of graphic, which matters for a new graphic not yet on a canvas; with neither they are
// 0.
void ZDOutlineEditing::offsetGraphic(Graphic& graphic, const Graphic& from, int direction, fnd::UndoManager* um) {
    const ZDModel* model = from.model() ? from.model() : graphic.model();
    const double row = model ? model->spaceBetweenObjectsInRow() : 0;
    const double column = model ? model->spaceBetweenObjectsInColumn() : 0;
    // Lined up with from and clear of it: the far edge of the one that
    // comes first, then the gap.
    const draw::Rect f = from.frame(), g = graphic.frame();
    // These offsets alone would put graphic exactly on from's origin; the switch then adds the
    // step. With from at x 100 and 80 wide, graphic at x 0 and 50 wide, and a gap of 20, direction
    // 2 moves it by 200 (100 + 20 + 80). Direction 0 moves it by 30 (100 - 20 - 50), so it ends at
    // 80, one gap before from.
    double dx = f.origin.x - g.origin.x, dy = f.origin.y - g.origin.y;
    switch (direction) {
    case 0: dx -= row + g.size.width; break;
    case 1: dy -= column + g.size.height; break;
    case 2: dx += row + f.size.width; break;
    case 3: dy += column + f.size.height; break;
    default: break;
    }
    // No move is made, and so none handed to the undo manager, when the graphic is in place
    // already.
    if (dx != 0 || dy != 0) graphic.moveBy(dx, dy, um);
}

void ZDOutlineEditing::offsetGraphic(Graphic& graphic, const Graphic* parent, const Graphic* sibling,
                                     const ZDModel& model, fnd::UndoManager* um) {
    // The sibling is the anchor whenever there is one; the parent then only helps to choose the
    // direction.
    if (parent || sibling) {
        offsetGraphic(graphic, sibling ? *sibling : *parent, offsetDirection(model, parent, sibling), um);
        return;
    }
    const draw::Rect g = graphic.frame();
    // With nothing to stand beside, the topic goes one row gap and one column gap in from the
    // canvas's origin.
    const draw::Point at{model.spaceBetweenObjectsInRow(), model.spaceBetweenObjectsInColumn()};
    if (g.origin != at) graphic.moveBy(at.x - g.origin.x, at.y - g.origin.y, um);
}

// ---- new graphics ---------------------------------------------------------------------

TextArea* ZDOutlineEditing::firstTextAreaWithContents(const Graphic& graphic) {
    return LayoutManager::firstTextAreaWithContents(graphic);
}

// Makes the node's graphic but does not put it on the canvas; that is left to the caller. The node
// must be in the tree already, since its path there selects the prototype. On failure the node
// keeps no new graphic, and callers test for that.
void ZDOutlineEditing::createGraphicForNode(ZDOutlineNode& node, ZDModel& model) {
    ZDOutlineTree& tree = outlineForModel(model);
    const std::vector<std::size_t> path = tree.styleLookupPath(node);
    GraphicPtr made;
    if (Graphic* prototype = OutlineStyler::stylePrototype(node, path, model)) {
        made = prototype->copy();
        if (!made) return;
    } else {
        // With no style for this place the tool's shape is copied. A line cannot be a topic, so a
        // line tool yields nothing.
        GraphicPtr shape = toolPrototypes().shape;
        if (!shape || shape->isLineGraphic()) return;
        made = shape->copy();
        if (!made) return;
        // The tool's shape takes the default size at its own origin, while a copy of a style
        // prototype above keeps the prototype's size.
        made->setBounds({made->geometricBounds().origin, defaultNewGraphicSize}, nullptr);
    }
    if (TextArea* text = firstTextAreaWithContents(*made))
        // Translators: initial contents of new outline item.
        text->setTextContents(fnd::localizedString("Topic", {}, nullptr, "Topic"), nullptr);
    node.setGraphic(made);
}

// ---- lines ----------------------------------------------------------------------------

std::shared_ptr<LineGraphic> ZDOutlineEditing::addNewLine(ZDModel& model, Graphic& tail, Graphic& head,
                                                          const LineGraphic* fallback, fnd::UndoManager* um) {
    // Starts as a line between the two centers; attaching the ends comes last.
    auto line = LineGraphic::lineWithPoints({tail.center(), head.center()});
    if (fallback) {
        // Only the look is taken from fallback, as a dictionary of styles; its points and ends are
        // not.
        StyleDictionary styles;
        fallback->addStylesToDictionary(styles);
        line->applyStyle(styles, nullptr);
    }
    // On the layer of whichever end is on the canvas, behind nothing: at its front.
    ZDLayer* layer = head.layer() ? head.layer() : tail.layer();
    // In createWithRelationship one end is usually not on the canvas yet, so the layer of the
    // other end decides. A layer of another canvas does not count.
    if (!layer || layer->model() != &model) layer = model.activeLayer();
    if (!layer || dynamic_cast<ZDLayerClone*>(layer)) {
        std::vector<std::shared_ptr<ZDLayer>> own = model.layers();
        if (own.empty()) return nullptr;
        // A shared or missing active layer gives way to the canvas's first own layer; without one
        // no line is made, and the callers handle null.
        layer = own.front().get();
    }
    // The line is on the canvas before its ends are attached. Undo runs backwards, so it detaches
    // the ends first and then takes the line away.
    layer->insertGraphic(line, 0, um);
    line->setTail(&tail, um);
    line->setHead(&head, um);
    return line;
}

std::shared_ptr<LineGraphic> ZDOutlineEditing::lineFromParent(ZDOutlineNode& parent, ZDOutlineNode& child,
                                                              fnd::UndoManager* um) {
    // Needs a graphic at both ends. A top-level topic's parent is the root, which has none, so
    // such a topic gets no line and the null is no error.
    Graphic* pg = parent.graphic().get();
    Graphic* cg = child.graphic().get();
    if (!pg || !cg) return nullptr;
    // A new child has no canvas yet, and a new parent has none either, so whichever end is placed
    // supplies it.
    ZDModel* model = pg->model() ? pg->model() : cg->model();
    if (!model) return nullptr;

    // Held by a shared pointer of its own, because toolPrototypes returns a temporary and fallback
    // below is only a raw pointer to this line.
    std::shared_ptr<LineGraphic> toolLine = toolPrototypes().line;
    const LineGraphic* fallback = nullptr;
    // A new line takes its look from a sibling's line before the tool's. Here the children are
    // looked through for a live line whose tail is attached to this very parent.
    if (parent.children().size() >= 2) {
        for (const auto& other : parent.children()) {
            if (other.get() == &child) continue;
            if (Graphic* og = other->graphic().get())
                for (Graphic* l : liveLines(*og))
                    if (l->isLineGraphic()) {
                        auto* line = static_cast<LineGraphic*>(l);
                        if (line->tail() && line->tail()->targetGraphic() == pg) {
                            fallback = line;
                            break;
                        }
                    }
            break;  // only the first other child
        }
    }
    if (!fallback) fallback = toolLine.get();
    std::shared_ptr<LineGraphic> line = addNewLine(*model, *pg, *cg, fallback, um);
    if (!line) return nullptr;

    Group* g = cg->group();
    // When both ends are members of one group, the line joins them there, at the child's place in
    // the list, so that it moves with the group.
    if (g && pg->group() == g && line->group() != g) {
        long at = indexIn(g->graphics(), cg);
        insertGraphics({line}, *g, at < 0 ? 0 : static_cast<std::size_t>(at), um);
    }
    // On a canvas that styles itself the diagram style has the last word over the look taken
    // above. The child's path in the tree picks the prototype line.
    if (model->layoutInfo().autoStyle) {
        ZDOutlineTree& tree = outlineForModel(*model);
        OutlineStyler::applyAutoStyle(*line, tree.styleLookupPath(child), *model, nullptr);
    }
    return line;
}

// Puts the graphics into container in the order given, starting at index, and takes them from
// wherever they were. An index past the end appends.
void ZDOutlineEditing::insertGraphics(const std::vector<GraphicPtr>& graphics, Group& container, std::size_t index,
                                      fnd::UndoManager* um) {
    std::size_t i = std::min(index, container.graphics().size());
    for (const auto& g : graphics) {
        // Null, the container itself and any group the container lies in are passed over; a group
        // inside itself would make the walks up through groups endless.
        if (!g || g.get() == &container || within(&container, g.get())) continue;
        std::vector<GraphicPtr> list = container.graphics();
        long p = indexIn(list, g.get());
        // The graphic is in its place already, so only the position moves on and the list is not
        // set again.
        if (p == static_cast<long>(i)) {
            ++i;
            continue;
        }
        if (p < 0) {
            takeOut(*g, um);
        } else {
            list.erase(list.begin() + p);
            // Taking a member out from before the position shifts everything after it. In A B C D,
            // moving A to 3 leaves B C D and position 2, which gives B C A D: A still ends up
            // before D.
            if (static_cast<std::size_t>(p) < i) --i;
        }
        i = std::min(i, list.size());
        list.insert(list.begin() + static_cast<long>(i), g);
        container.setGraphics(std::move(list), um);
        // The next graphic goes right after this one, which keeps the given order.
        ++i;
    }
}

// Deletes the lines from the old parent to the topics, including those that end at members of a
// topic that is a group. The root has no graphic and so no lines to remove.
void ZDOutlineEditing::unlinkNodes(const Nodes& nodes, ZDOutlineNode& oldParent, fnd::UndoManager* um) {
    Graphic* op = oldParent.graphic().get();
    if (!op) return;
    for (ZDOutlineNode* n : nodes) {
        Graphic* g = n ? n->graphic().get() : nullptr;
        if (!g) continue;
        for (LineGraphic* line : OutlineStyler::allLines(op, g)) line->deleteGraphicWithUndoManager(um);
        if (auto* group = dynamic_cast<Group*>(g)) {
            // Lines from the old parent to members, recorded with the rest.
            std::vector<LineGraphic*> doomed;
            // The lines are gathered first and deleted afterwards, as deleting while walking the
            // members' connections would change what is being read. A line met twice is listed
            // once.
            for (const auto& m : group->graphics())
                for (Graphic* l : liveLines(*m))
                    if (l->isLineGraphic()) {
                        auto* line = static_cast<LineGraphic*>(l);
                        if (line->tailGraphic() == op && line->headGraphic() == m.get() &&
                            std::find(doomed.begin(), doomed.end(), line) == doomed.end())
                            doomed.push_back(line);
                    }
            // A line that has lost its owner in the meantime is passed over, so it is not deleted
            // a second time.
            for (LineGraphic* line : doomed)
                if (line->owner()) line->deleteGraphicWithUndoManager(um);
        }
    }
}

void ZDOutlineEditing::relinkNodes(const Nodes& nodes, ZDOutlineNode* oldParent, ZDModel* oldModel,
                                   ZDOutlineNode* newParent, ZDModel& newModel, fnd::UndoManager* um) {
    // Without a new parent the topics become top-level and need no line.
    if (!newParent) return;
    for (ZDOutlineNode* n : nodes) {
        if (!n) continue;
        Graphic* ng = n->graphic().get();
        Graphic* op = oldParent ? oldParent->graphic().get() : nullptr;
        Graphic* np = newParent->graphic().get();
        bool relinked = false;
        // Old lines can be re-attached only within one canvas and between topics that have
        // graphics. The test for a parent node rules out the outline's root as the new parent.
        // Otherwise a new line is made below.
        if (oldModel == &newModel && newParent->parentNode() && op && ng && np) {
            for (LineGraphic* line : OutlineStyler::allLines(op, ng)) {
                if (!line->tail()) continue;
                Graphic* t = connectableGraphic(np);
                if (!t) t = connectionTarget(np);
                if (!t) continue;
                // Moving the tail keeps the line itself, with its look and its head. The new
                // connection takes over the target information of the old one.
                line->setTail(t->createConnectionAtPoint({0, 0}, line->tail()->targetInfo()), um);
                relinked = true;
                // The line has to follow the topic's container. If topic and new parent share a
                // group the line goes into it; if the topic is in no group but the line still is,
                // the line goes out to its layer.
                Group* gn = ng->group();
                if (gn && np->group() == gn && line->group() != gn) {
                    insertGraphics({line->shared_from_this()}, *gn, 0, um);
                } else if (!gn && line->group()) {
                    // Layer and line are remembered before the line is taken out of its group,
                    // since afterwards the group no longer owns it.
                    ZDLayer* layer = line->layer();
                    GraphicPtr keep = line->shared_from_this();
                    takeOut(*line, um);
                    if (layer) layer->addGraphic(keep, um);
                }
            }
        }
        // No line could be re-attached, because there was none or the canvases differ, so a new
        // one is made.
        if (!relinked) lineFromParent(*newParent, *n, um);
    }
}

// ---- creating topics ------------------------------------------------------------------

namespace {

// Beside a sibling on the side a topic that comes before it goes: the other
// way from where the next sibling would go. Past the edge of a canvas that
// does not grow that way it would be off the page: it stops at the edge,
// still lined up with the sibling and so still before it.
void offsetBefore(Graphic& graphic, const Graphic* parent, const Graphic& sibling, const ZDModel& model,
                  fnd::UndoManager* um) {
    // Indexed by direction: left and right change places, and so do up and down.
    static constexpr int opposite[] = {2, 3, 0, 1};
    const int d = ZDOutlineEditing::offsetDirection(model, parent, &sibling);
    const int before = d >= 0 && d < 4 ? opposite[d] : d;
    ZDOutlineEditing::offsetGraphic(graphic, sibling, before, um);
    const draw::Rect edge = model.finiteCanvasRect(), f = graphic.frame();
    const int grows = model.autosizingBehavior();
    // With the edge at 0, a sibling at x 10, a topic 50 wide and a gap of 20, the topic would
    // start at -60 and is brought back to 0. If the sibling itself sticks out to -15, the topic
    // stops at -15, so it is not to the right of the sibling it must come before.
    if (before == 0 && !(grows & ZDAutosizeLeft) && f.minX() < edge.minX())
        graphic.moveBy(std::min(edge.minX(), sibling.frame().minX()) - f.minX(), 0, um);
    else if (before == 1 && !(grows & ZDAutosizeUp) && f.minY() < edge.minY())
        graphic.moveBy(0, std::min(edge.minY(), sibling.frame().minY()) - f.minY(), um);
}

// Moves a topic's graphic and those of the topics below it.
void moveSubtree(const ZDOutlineNode& node, double dx, double dy, const ZDModel& model, fnd::UndoManager* um,
                 std::vector<const Graphic*>& moved) {
    // The moved list keeps a graphic from being shifted twice when it is met again. A graphic on
    // another canvas stays, but the topics below it are still visited.
    if (Graphic* g = node.graphic().get(); g && g->model() == &model &&
                                           std::find(moved.begin(), moved.end(), g) == moved.end()) {
        moved.push_back(g);
        g->moveBy(dx, dy, um);
    }
    for (const auto& child : node.children())
        if (child) moveSubtree(*child, dx, dy, model, um, moved);
}

// The siblings from index first on, in turn, each clear of the one before
// it by the canvas's gap in direction (0 left, 1 up, 2 right, 3 down); each
// that is not moves that way with its subtree.
void makeRoomAfter(const Graphic& placed, const ZDOutlineNode& parent, std::size_t first, int direction,
                   const ZDModel& model, fnd::UndoManager* um) {
    const double row = model.spaceBetweenObjectsInRow(), column = model.spaceBetweenObjectsInColumn();
    // The new topic counts as moved from the start, so no subtree can push it out of the place it
    // was just given.
    std::vector<const Graphic*> moved{&placed};
    draw::Rect before = placed.frame();
    for (std::size_t i = first; i < parent.children().size(); ++i) {
        const ZDOutlineNode* sibling = parent.childAt(i);
        Graphic* sg = sibling ? sibling->graphic().get() : nullptr;
        if (!sg || sg->model() != &model) continue;
        const draw::Rect f = sg->frame();
        // The shift is what is missing to a full gap. If the previous topic ends at y 140, the gap
        // is 20 and this sibling starts at 130, direction 3 gives 30 and the sibling starts at
        // 160. A sibling that is far enough away gives 0.
        double dx = 0, dy = 0;
        switch (direction) {
        case 0: dx = std::min(0.0, before.minX() - row - f.maxX()); break;
        case 1: dy = std::min(0.0, before.minY() - column - f.maxY()); break;
        case 2: dx = std::max(0.0, before.maxX() + row - f.minX()); break;
        case 3: dy = std::max(0.0, before.maxY() + column - f.minY()); break;
        default: return;
        }
        if (dx == 0 && dy == 0) return;  // this one is clear, so are the ones after it
        moveSubtree(*sibling, dx, dy, model, um, moved);
        // The next sibling is measured against this one's new frame, so a push is passed along the
        // row until a wide enough space takes it up.
        before = sg->frame();
    }
}

// The canvas holds back its structural-change notices while a new child is
// placed, and reports the change once when it is done, whichever way it ends.
struct OneStructuralChange {
    // Remembers whether notices were held back already, so that the end of this scope does not let
    // them through while an outer holder still wants quiet.
    OneStructuralChange(ZDOutlineNode& node, ZDModel& model)
        : node(node), model(model), was(ZDIgnoresStructuralChanges(model)) {
        ZDSetIgnoresStructuralChanges(model, true);
    }
    // The former state comes back before the change is reported; the other way round, the report
    // would fall under the hold itself. The graphic is read only now, because it is made during
    // the scope, and it is null when none was made.
    ~OneStructuralChange() {
        ZDSetIgnoresStructuralChanges(model, was);
        ZDStructuralChange(model, node.graphic().get());
    }
    ZDOutlineNode& node;
    ZDModel& model;
    const bool was;
};

// A new topic goes only onto a layer one sees and may change: a sibling on a
// hidden, locked or shared layer does not take its new neighbour there.
bool takesNewTopics(const ZDLayer* layer) {
    return layer && !layer->isLayerClone() && !layer->isLocked() && layer->isVisible();
}

void placeNewChild(ZDOutlineNode& node, ZDOutlineNode& parent, std::size_t /*index*/, ZDOutlineNode* neighbour,
                   ZDModel& model, fnd::UndoManager* um) {
    // Lives until the function returns, so the line, the moves and the restyling at the end fall
    // within the one report.
    const OneStructuralChange report(node, model);
    ZDOutlineEditing::createGraphicForNode(node, model);
    GraphicPtr g = node.graphic();
    if (!g) return;
    // The line is made while the topic is not on the canvas yet, so addNewLine goes by the
    // parent's layer. It is null for a top-level topic.
    std::shared_ptr<LineGraphic> line = ZDOutlineEditing::lineFromParent(parent, node, um);
    Graphic* pg = parent.graphic().get();
    Graphic* ng = neighbour ? neighbour->graphic().get() : nullptr;

    if (Subgraph* s = enclosingSubgraph(pg)) {
        // Inside a subgraph the topic and its line go in at the neighbour's place, or at the front
        // when the neighbour is missing or not a direct member. The subgraph stands in for the
        // parent when the position is worked out.
        long k = ng ? indexIn(s->graphics(), ng) : -1;
        ZDOutlineEditing::offsetGraphic(*g, s, ng, model, um);
        std::vector<GraphicPtr> put{g};
        if (line) put.push_back(line);
        ZDOutlineEditing::insertGraphics(put, *s, k < 0 ? 0 : static_cast<std::size_t>(k), um);
    } else if (ZDLayer* layer = ng ? ng->layer() : nullptr;
               takesNewTopics(layer) && ng->group() == nullptr && layer->model() == &model) {
        // The conditions above make the neighbour an ungrouped graphic on a usable layer of this
        // canvas, so its index in the canvas's list can serve as the insertion point.
        long j = indexIn(model.graphics(), ng);
        // Of topics at one place the one in front comes first: the new one
        // goes in front of the sibling after it too.
        const long at = parent.indexOfChild(&node);
        const ZDOutlineNode* nextNode = at >= 0 ? parent.childAt(static_cast<std::size_t>(at) + 1) : nullptr;
        const Graphic* next = nextNode ? nextNode->graphic().get() : nullptr;
        // A following sibling on another layer does not count, since the topic is inserted on the
        // neighbour's layer.
        if (next && next->layer() != layer) next = nullptr;
        if (next)
            if (const long k = indexIn(model.graphics(), next); k >= 0 && k < j) j = k;
        // With the neighbour at 5 and the next sibling at 3, the topic goes in at 3 and lies in
        // front of both.
        insertAtCanvasIndex(model, *layer, g, static_cast<std::size_t>(j), um);
        // The neighbour is the sibling before the new topic, or the one after it
        // when the topic comes first: siblings are listed in the order of their
        // places, so the topic lies on that side of it.
        const int d = ZDOutlineEditing::offsetDirection(model, pg, ng);
        // The neighbour is the next sibling only when the new topic comes first; then it steps
        // back from it, otherwise it steps on from the one before.
        if (neighbour == nextNode) offsetBefore(*g, pg, *ng, model, um);
        else ZDOutlineEditing::offsetGraphic(*g, pg, ng, model, um);
        // Siblings closer than a step: those after the new topic move on
        // to make room, so it covers none and the order of places stays.
        if (at >= 0) makeRoomAfter(*g, parent, static_cast<std::size_t>(at) + 1, d, model, um);
    } else {
        // No neighbour can be used: the topic is a first child, or its neighbour is in a group or
        // on a layer that takes no new topics. The active layer is tried instead.
        ZDLayer* active = model.activeLayer();
        if (!takesNewTopics(active)) {
            // A hidden or locked active layer gives way to the first own layer
            // that shows and takes topics; with none such an own active layer
            // stays, a shared one gives way to the first own layer.
            std::vector<std::shared_ptr<ZDLayer>> own = model.layers();
            if (!active || active->isLayerClone()) active = own.empty() ? nullptr : own.front().get();
            for (const auto& l : own)
                if (takesNewTopics(l.get())) {
                    active = l.get();
                    break;
                }
        }
        if (!active) {
            // Nowhere to put it: the line made for it goes too.
            if (line) line->deleteGraphicWithUndoManager(um);
            // The node must not keep a graphic that is on no canvas.
            node.setGraphic(nullptr);
            return;
        }
        // Goes in front on its layer and is then set off from the parent. With no parent graphic
        // it lands one gap in from the canvas's origin.
        active->insertGraphic(g, 0, um);
        ZDOutlineEditing::offsetGraphic(*g, pg, nullptr, model, um);
    }
    ZDOutlineEditing::restyleIfAutomatic(model);
}

void placeInSubgraph(ZDOutlineNode& node, ZDOutlineNode& parent, ZDOutlineNode* neighbour, ZDModel& model,
                     fnd::UndoManager* um) {
    // Being a member of the subgraph is what makes the topic a child here, so unlike placeNewChild
    // this makes no line.
    Subgraph* s = asSubgraph(parent.graphic().get());
    if (!s) return;
    ZDOutlineEditing::createGraphicForNode(node, model);
    GraphicPtr g = node.graphic();
    if (!g) return;
    Graphic* ng = neighbour ? neighbour->graphic().get() : nullptr;
    ZDOutlineEditing::offsetGraphic(*g, nullptr, ng, model, um);
    long at = ng ? indexIn(s->graphics(), ng) : -1;
    // Takes the neighbour's place in the subgraph's list, or the end when there is no neighbour
    // among the members.
    ZDOutlineEditing::insertGraphics({g}, *s, at < 0 ? s->graphics().size() : static_cast<std::size_t>(at), um);
    ZDOutlineEditing::restyleIfAutomatic(model);
}

// The new graphic beside its line's other end: in that end's subgraph, else on the canvas.
void putBeside(const GraphicPtr& g, const std::shared_ptr<LineGraphic>& line, Graphic* other, ZDModel& model,
               fnd::UndoManager* um) {
    // The line is handed over with the graphic so that both end up in the same subgraph. In the
    // other case addNewLine has put the line on a layer already, and only the graphic is still to
    // be added.
    if (Subgraph* s = enclosingSubgraph(other)) {
        std::vector<GraphicPtr> put{g};
        if (line) put.push_back(line);
        ZDOutlineEditing::insertGraphics(put, *s, 0, um);
    } else {
        leaveSharedLayer(model);
        model.addGraphic(g, um);
    }
}

void placeNewParent(ZDOutlineNode& np, ZDOutlineNode& n, ZDModel& model, fnd::UndoManager* um) {
    ZDOutlineTree& tree = ZDOutlineEditing::outlineForModel(model);
    ZDOutlineEditing::createGraphicForNode(np, model);
    GraphicPtr g = np.graphic();
    if (!g) return;
    // No line leads into the new parent, so it ends up as the last top-level
    // topic, whatever place the tree gave it; it goes beside the one before it.
    Graphic* sibling = nullptr;
    // Searched from the back for the last top-level topic other than the new one; if there is
    // none, sibling stays null and the topic goes near the canvas's origin.
    const auto& roots = tree.rootNode()->children();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        if (it->get() == &np) continue;
        sibling = (*it)->graphic().get();
        break;
    }
    // Positioned before the line is made, because the line is first drawn from the graphic's
    // center.
    ZDOutlineEditing::offsetGraphic(*g, nullptr, sibling, model, um);
    std::shared_ptr<LineGraphic> line = ZDOutlineEditing::lineFromParent(np, n, um);
    // Without a line nothing would make this topic the parent, so its graphic is dropped before it
    // reaches the canvas.
    if (!line) {
        np.setGraphic(nullptr);
        return;
    }
    putBeside(g, line, n.graphic().get(), model, um);
    ZDOutlineEditing::restyleIfAutomatic(model);
}

void placeNewSpouse(ZDOutlineNode& ns, ZDOutlineNode& n, ZDModel& model, fnd::UndoManager* um) {
    ZDOutlineEditing::createGraphicForNode(ns, model);
    GraphicPtr g = ns.graphic();
    if (!g) return;
    // The position is worked out as for a sibling of n, although the line below runs from n to the
    // new topic.
    ZDOutlineEditing::offsetGraphic(*g, nullptr, n.graphic().get(), model, um);
    std::shared_ptr<LineGraphic> line = ZDOutlineEditing::lineFromParent(n, ns, um);
    // The line alone would put the new topic a rank further on in a dot layout. A rank shared by
    // just these two keeps them level.
    if (n.graphic()) LayoutSettings(model).makeGraphicsSameRank({g.get(), n.graphic().get()}, um);
    putBeside(g, line, n.graphic().get(), model, um);
    ZDOutlineEditing::restyleIfAutomatic(model);
}

}  // namespace

std::vector<std::shared_ptr<ZDOutlineNode>> ZDOutlineEditing::createWithRelationship(int relationship,
                                                                                     const Nodes& nodes,
                                                                                     ZDModel& model,
                                                                                     fnd::UndoManager* um) {
    // Holds the tree, and with it the nodes passed in, while the canvas changes with every topic
    // made.
    EditScope scope;
    ZDOutlineTree& tree = outlineForModel(model);
    // Can end up shorter than nodes: a null node, a missing parent or grandparent and an unknown
    // relationship add nothing.
    std::vector<std::shared_ptr<ZDOutlineNode>> made;
    // One group around the loop makes the topics created in one call a single undo step.
    if (um) um->beginUndoGrouping();
    for (ZDOutlineNode* n : nodes) {
        if (!n) continue;
        switch (relationship) {
        case Child: {
            // The number of children is the index past the last one, so the new child is appended.
            std::size_t c = n->children().size();
            leaveSharedLayer(model);
            auto [node, neighbour] = tree.insertChild(*n, c);
            placeNewChild(*node, *n, c, neighbour, model, um);
            made.push_back(node);
            break;
        }
        case Sibling: {
            ZDOutlineNode* p = n->parentNode();
            if (!p) break;
            // Directly after n: for index 2 the new sibling goes to 3. An index of -1 is raised to
            // 0 before the addition, which keeps the conversion to an unsigned type from wrapping.
            std::size_t i = static_cast<std::size_t>(std::max(0L, p->indexOfChild(n))) + 1;
            leaveSharedLayer(model);
            // A sibling within a subgraph is another member of it and gets no line; elsewhere the
            // new sibling is linked to the common parent.
            if (asSubgraph(p->graphic().get())) {
                auto [node, neighbour] = tree.insertSubgraphChild(*p, i);
                placeInSubgraph(*node, *p, neighbour, model, um);
                made.push_back(node);
            } else {
                auto [node, neighbour] = tree.insertChild(*p, i);
                placeNewChild(*node, *p, i, neighbour, model, um);
                made.push_back(node);
            }
            break;
        }
        case Parent: {
            auto node = tree.insertParent(*n, 0);
            placeNewParent(*node, *n, model, um);
            made.push_back(node);
            break;
        }
        case Spouse: {
            auto node = tree.insertSpouse(*n);
            placeNewSpouse(*node, *n, model, um);
            made.push_back(node);
            break;
        }
        case Aunt: {
            ZDOutlineNode* p = n->parentNode();
            // A top-level topic's parent is the root, which has no parent, so no aunt can be made
            // for it.
            ZDOutlineNode* g = p ? p->parentNode() : nullptr;
            if (!g) break;
            // The aunt comes right after the parent among the grandparent's children. If the
            // grandparent is the root, she is a top-level topic without a line.
            std::size_t i = static_cast<std::size_t>(std::max(0L, g->indexOfChild(p))) + 1;
            leaveSharedLayer(model);
            auto [node, neighbour] = tree.insertChild(*g, i);
            placeNewChild(*node, *g, i, neighbour, model, um);
            made.push_back(node);
            break;
        }
        default: break;
        }
    }
    if (um) um->endUndoGrouping();
    return made;
}

std::shared_ptr<ZDOutlineNode> ZDOutlineEditing::createNewItemAsChildAtIndex(std::size_t index, ZDOutlineNode* item,
                                                                             ZDModel& model, bool preferSubgraph,
                                                                             fnd::UndoManager* um) {
    EditScope scope;
    ZDOutlineTree& tree = outlineForModel(model);
    // No item means the root, so the new topic becomes a top-level one.
    ZDOutlineNode& parent = item ? *item : *tree.rootNode();
    leaveSharedLayer(model);
    if (um) um->beginUndoGrouping();
    std::shared_ptr<ZDOutlineNode> node;
    // Membership in the subgraph is used only on request and only if the parent is one; otherwise
    // the child is joined by a line.
    if (preferSubgraph && asSubgraph(parent.graphic().get())) {
        auto [made, neighbour] = tree.insertSubgraphChild(parent, index);
        placeInSubgraph(*made, parent, neighbour, model, um);
        node = made;
    } else {
        auto [made, neighbour] = tree.insertChild(parent, index);
        placeNewChild(*made, parent, std::min(index, parent.children().size() - 1), neighbour, model, um);
        node = made;
    }
    if (um) um->endUndoGrouping();
    return node;
}

// ---- moving topics --------------------------------------------------------------------

namespace {

// Position z for topics moved to the canvas's top level.
std::size_t topLevelPosition(ZDModel& model, long beforeIndex) {
    ZDOutlineTree& tree = ZDOutlineEditing::outlineForModel(model);
    const auto& tops = tree.rootNode()->children();
    const long n = static_cast<long>(tops.size());
    if (n == 0) return 0;
    // An index from 0 up to the last topic is used; -1 and anything outside that range falls back
    // to the last top-level topic.
    const bool used = beforeIndex != -1 && beforeIndex >= 0 && beforeIndex < n;
    const long k = used ? beforeIndex : n - 1;
    long j = indexIn(model.graphics(), tops[static_cast<std::size_t>(k)]->graphic().get());
    if (j < 0) return 0;
    // With the chosen topic at 4 in the canvas's list, a usable index answers 5, right behind it.
    // The fallback answers the last topic's own position, in front of it.
    return static_cast<std::size_t>(used ? j + 1 : j);
}

// The graphic of the canvas's list that holds g (g or a group around it).
Graphic* topLevelGraphic(Graphic* g) {
    while (g && g->group()) g = g->group();
    return g;
}

// Position z for topics moved under parent.
std::size_t parentPosition(ZDModel& model, ZDOutlineNode& parent, long beforeIndex) {
    // Positions count in the canvas's own list, so a parent inside groups is represented by the
    // outermost group around it. The fallback is 0 when it is not found.
    long i = indexIn(model.graphics(), topLevelGraphic(parent.graphic().get()));
    if (i < 0) return 0;
    const long n = static_cast<long>(parent.children().size());
    if (n == 0 || beforeIndex == -1) return static_cast<std::size_t>(i);
    const long k = beforeIndex >= 0 && beforeIndex < n ? beforeIndex : n - 1;
    long j = indexIn(model.graphics(), topLevelGraphic(parent.childAt(static_cast<std::size_t>(k))->graphic().get()));
    if (j < 0) return static_cast<std::size_t>(i);
    // With the chosen child at 6, an index among the children gives 7, and one past the last child
    // gives 6. With no children, or with -1, the parent's own position was returned above.
    return static_cast<std::size_t>(beforeIndex >= n ? j : j + 1);
}

// Copies of the topics' subtrees and of the lines among them, through one
// duplication so the copied lines join the copies. Empty when any of them
// cannot be copied.
struct SubtreeCopy {
    // The two lists run in parallel: the copy of an original has the same index. They also keep
    // alive the graphics that the raw pointers in copyOf lead to.
    std::vector<GraphicPtr> originals, copies;
    std::map<const Graphic*, Graphic*> copyOf;  // members of groups included
};

SubtreeCopy duplicateSubtrees(const Nodes& nodes, ZDModel* source) {
    SubtreeCopy out;
    std::vector<GraphicPtr> subtree;
    std::unordered_set<const Graphic*> inSubtree;
    for (ZDOutlineNode* n : nodes)
        for (ZDOutlineNode* s : n->subtreeNodes()) {
            Graphic* g = s->graphic().get();
            if (!g) continue;
            // A member of a copied group comes with its group.
            bool inner = false;
            // Copying a member on its own as well as with its group would produce it twice. The
            // test works because the group has been collected by the time its member is met.
            for (Graphic* p = g->group(); p; p = p->group())
                if (inSubtree.count(p)) inner = true;
            if (!inner && inSubtree.insert(g).second) subtree.push_back(s->graphic());
        }
    if (subtree.empty()) return out;
    // A line may end at a member of a copied group, so the groups around each end count too.
    auto inside = [&](const Graphic* g) {
        for (const Graphic* p = g; p; p = p->group())
            if (inSubtree.count(p)) return true;
        return false;
    };
    std::vector<GraphicPtr> lines;
    // Only lines with both ends among the copied topics come along, as a copied line needs copies
    // to attach to. Lines inside a group are not gathered here. Without a source canvas no lines
    // are added.
    if (source)
        for (Graphic* g : source->allGraphics())
            if (g->isLineGraphic() && !g->group()) {
                auto* line = static_cast<LineGraphic*>(g);
                if (inside(line->tailGraphic()) && inside(line->headGraphic()) && !inSubtree.count(g))
                    lines.push_back(g->shared_from_this());
            }
    out.originals = subtree;
    out.originals.insert(out.originals.end(), lines.begin(), lines.end());
    DuplicationContext context(source);
    out.copies = context.duplicateGraphics(out.originals);
    // All or nothing: a shorter result would break the pairing by index, so an empty one tells the
    // caller to leave everything as it was.
    if (out.copies.size() != out.originals.size()) return {};
    // Follows groups down so that members get an entry too, matched by position. Groups of unequal
    // size are not followed, because their positions need not correspond.
    std::function<void(Graphic*, Graphic*)> pair = [&](Graphic* a, Graphic* b) {
        out.copyOf[a] = b;
        auto* ga = dynamic_cast<Group*>(a);
        auto* gb = dynamic_cast<Group*>(b);
        if (ga && gb && ga->graphics().size() == gb->graphics().size())
            for (std::size_t i = 0; i < ga->graphics().size(); ++i) pair(ga->graphics()[i].get(), gb->graphics()[i].get());
    };
    for (std::size_t i = 0; i < out.originals.size(); ++i) pair(out.originals[i].get(), out.copies[i].get());
    return out;
}

// Copies the topics with their subtrees (and the lines among them) onto
// another canvas at z, deletes the originals, and gives the nodes the copies.
void copyTopicsToCanvas(const Nodes& nodes, ZDModel* oldModel, ZDModel& newModel, std::size_t z, fnd::UndoManager* um) {
    SubtreeCopy dup = duplicateSubtrees(nodes, oldModel);
    if (dup.copies.empty()) return;  // nothing, or something could not be copied: leave everything
    const std::vector<GraphicPtr>& originals = dup.originals;
    const std::vector<GraphicPtr>& copies = dup.copies;
    const std::map<const Graphic*, Graphic*>& copyOf = dup.copyOf;

    // Without a layer on the target the function ends before any original is deleted.
    ZDLayer* layer = layerAtIndex(newModel, z);
    if (!layer) return;
    // Consecutive positions keep the copies in the order of the originals, lines last.
    std::size_t at = z;
    for (const auto& c : copies) insertAtCanvasIndex(newModel, *layer, c, at++, um);
    // The nodes get their copies before the originals go. relinkNodes runs afterwards and reads
    // the graphics from the nodes, so its new lines must find the copies there.
    for (ZDOutlineNode* n : nodes)
        for (ZDOutlineNode* s : n->subtreeNodes())
            if (auto it = copyOf.find(s->graphic().get()); it != copyOf.end()) s->setGraphic(it->second->shared_from_this());
    // Deleting a topic may already have removed another original, such as a line attached to it;
    // whatever has no owner any more is skipped.
    for (const auto& g : originals)
        if (g->owner()) g->deleteGraphicWithUndoManager(um);
}

}  // namespace

std::vector<std::shared_ptr<ZDOutlineNode>> ZDOutlineTree::rootNodesAfterDuplicating(
    const std::vector<ZDOutlineNode*>& nodes, ZDModel& into, fnd::UndoManager* um) {
    // The canvas of the first graphic found supplies the lines to be copied as well.
    ZDModel* source = nullptr;
    for (ZDOutlineNode* n : nodes)
        for (ZDOutlineNode* s : n ? n->subtreeNodes() : std::vector<ZDOutlineNode*>{})
            if (!source && s->graphic()) source = s->graphic()->model();
    SubtreeCopy dup = duplicateSubtrees(ZDOutlineNode::subtreeRoots(nodes), source);
    if (dup.copies.empty()) return {};
    leaveSharedLayer(into);
    ZDLayer* layer = into.activeLayer();
    if (!layer) {
        std::vector<std::shared_ptr<ZDLayer>> own = into.layers();
        if (own.empty()) return {};
        layer = own.front().get();
    }
    // Front to back as they were.
    for (auto it = dup.copies.rbegin(); it != dup.copies.rend(); ++it) layer->insertGraphic(*it, 0, um);
    // The copies have to be on the canvas by now, because outlineForGraphics reads the lines from
    // the canvas and not from the list it is given.
    return LayoutManager::outlineForGraphics(dup.copies, into, true);
}

void ZDOutlineEditing::moveWithChildren(const Nodes& given, ZDOutlineNode* oldParent, ZDModel* oldModel,
                                        ZDOutlineNode* newParent, ZDModel& newModel, long beforeIndex,
                                        fnd::UndoManager* um) {
    // Keeps the cached trees, and so the nodes given, through the structural changes below. The
    // trees are forgotten at the end.
    EditScope scope;
    // A topic cannot go under itself or its own descendants.
    Nodes nodes;
    for (ZDOutlineNode* n : given)
        if (n && n != newParent && !(newParent && newParent->isDescendantOf(n)) &&
            std::find(nodes.begin(), nodes.end(), n) == nodes.end())
            nodes.push_back(n);
    if (nodes.empty()) return;
    // From here on a null newParent stands for the top level, and the tree itself is then not
    // updated.
    if (newParent && !newParent->parentNode() && !newParent->graphic()) newParent = nullptr;  // the root: top level
    if (um) um->beginUndoGrouping();

    Graphic* npg = newParent ? newParent->graphic().get() : nullptr;
    Subgraph* d = asSubgraph(npg);
    leaveSharedLayer(newModel);
    // Looks only at the new parent's immediate group: topics moved under a member of a subgraph
    // join that subgraph.
    Subgraph* around = npg ? asSubgraph(npg->group()) : nullptr;
    const bool sameCanvas = oldModel == &newModel;
    // The old lines are deleted when no new line will take their place: at the top level, under a
    // parent without graphic, or in a subgraph, where membership makes the child.
    if (oldParent && (!newParent || !npg || d)) unlinkNodes(nodes, *oldParent, um);

    // Lines from outside the moved topics go (before the topics leave for
    // another canvas), except the new parent's and, within one canvas, the
    // old parent's, which the relink below re-attaches.
    Graphic* opg = oldParent ? oldParent->graphic().get() : nullptr;
    // No relinking when the parent's graphic stays the same, as in a mere change of order, or when
    // the new parent is a subgraph.
    const bool relinks = newParent && !d && !(opg && npg && opg == npg) && (opg || npg);
    const bool keepsOldLines = relinks && sameCanvas && opg && npg;
    // Contains the descendants too, so that a line between two moved topics is recognized as
    // internal and stays.
    std::vector<GraphicPtr> moved = subtreeGraphicsOf(nodes);
    std::unordered_set<const Graphic*> movedSet;
    for (const auto& g : moved) movedSet.insert(g.get());
    std::vector<GraphicPtr> foreign;
    for (const auto& g : moved)
        for (Graphic* l : liveLines(*g)) {
            if (!l->isLineGraphic()) continue;
            auto* line = static_cast<LineGraphic*>(l);
            // Only lines arriving at a moved topic are examined; those leaving it keep their place
            // in the outline.
            if (line->headGraphic() != g.get()) continue;
            Graphic* t = line->tailGraphic();
            // Say X moves from A to B while C also points to X: the line from C goes, while that
            // from A stays for relinkNodes within one canvas. If it stayed, X could be derived as
            // a child of C again.
            if (!t || movedSet.count(t) || t == npg || (keepsOldLines && t == opg)) continue;
            if (indexIn(foreign, line) < 0) foreign.push_back(line->shared_from_this());
        }
    for (const auto& line : foreign)
        if (line->owner()) line->deleteGraphicWithUndoManager(um);

    if (d || around) {
        Subgraph* container = d ? d : around;
        std::size_t k = 0;
        const long n = static_cast<long>(newParent->children().size());
        if (beforeIndex >= 0 && beforeIndex < n)
            if (Graphic* c = newParent->childAt(static_cast<std::size_t>(beforeIndex))->graphic().get()) {
                // Goes behind the child at beforeIndex; without a usable index, or with that child
                // elsewhere, the topics go to the front of the subgraph.
                long at = indexIn(container->graphics(), c);
                k = at < 0 ? 0 : static_cast<std::size_t>(at) + 1;
            }
        // The whole subtree joins the subgraph, descendants included, as members side by side.
        insertGraphics(subtreeGraphicsOf(nodes), *container, k, um);
    } else {
        // Out of subgraphs, onto their layers.
        for (ZDOutlineNode* n : nodes) {
            Graphic* g = n->graphic().get();
            if (!g || !asSubgraph(g->group())) continue;
            // The layer is read while the graphic is still in the subgraph, and keep holds the
            // graphic between its two owners.
            ZDLayer* layer = g->layer();
            GraphicPtr keep = g->shared_from_this();
            takeOut(*g, um);
            if (layer) layer->addGraphic(keep, um);
        }
        // Worked out only after the topics have left their subgraphs, because that has added
        // entries to the canvas's list.
        std::size_t z = npg ? parentPosition(newModel, *newParent, beforeIndex) : topLevelPosition(newModel, beforeIndex);
        if (sameCanvas) {
            ZDLayer* layer = layerAtIndex(newModel, z);
            // Only the topics themselves change their stacking here; their descendants stay where
            // they are in the list.
            for (ZDOutlineNode* n : nodes) {
                // A member of a plain group keeps its place in the group.
                Graphic* g = n->graphic().get();
                if (!g || g->group() || !layer || g->model() != &newModel) continue;
                newModel.moveGraphic(*g, z, layer, um);
                // The position is read back after the move, as taking the graphic out of the list
                // may have shifted it, and it is the starting point for the next topic.
                long now = indexIn(newModel.graphics(), g);
                if (now >= 0) z = static_cast<std::size_t>(now);
            }
        } else {
            copyTopicsToCanvas(nodes, oldModel, newModel, z, um);
        }
    }

    // The nodes are put under the new parent after relinking. At the top level nothing is done, as
    // the outline is derived afresh from the canvas anyway.
    if (newParent) {
        if (relinks) relinkNodes(nodes, oldParent, oldModel, newParent, newModel, um);
        for (ZDOutlineNode* n : nodes) newParent->insertChild(n->shared_from_this(), newParent->children().size());
    }
    if (um) um->endUndoGrouping();

    // Frees the nodes that only the cached tree owned. The restyling below then works on an
    // outline derived from the new lines.
    forgetOutline(newModel);
    if (oldModel && oldModel != &newModel) forgetOutline(*oldModel);
    restyleIfAutomatic(newModel);
    if (oldModel && oldModel != &newModel) restyleIfAutomatic(*oldModel);
}

void ZDOutlineEditing::moveWithChildren(const Nodes& nodes, Item from, Item to, long beforeIndex) {
    // A node brings the canvas of its graphic, or the given one if it has no graphic. A canvas
    // alone stands for the root of its outline, that is for the top level.
    auto resolve = [](Item item) -> std::pair<ZDOutlineNode*, ZDModel*> {
        if (item.node) return {item.node, item.node->graphic() ? item.node->graphic()->model() : item.model};
        if (item.model) return {outlineForModel(*item.model).rootNode().get(), item.model};
        return {nullptr, nullptr};
    };
    auto [oldNode, oldModel] = resolve(from);
    auto [newNode, newModel] = resolve(to);
    if (!oldModel || !newModel) return;
    // The group and the steps of the move go to the old canvas's undo manager, even when two
    // canvases take part.
    fnd::UndoManager* um = oldModel->undoManager();
    if (um) um->beginUndoGrouping();
    // The geometry of both canvases comes back exactly on undo.
    auto registerSnapshot = [](ZDModel& m) {
        fnd::UndoManager* mu = m.undoManager();
        if (!mu) return;
        fnd::Value snapshot = snapshotForUndoIncludeLayoutInfo(m, false);
        std::weak_ptr<ZDModel> weak = m.weak_from_this();
        // Registered before the move and therefore run last on undo, after the individual steps
        // have been taken back. The weak pointer lets the action do nothing if the canvas is gone
        // by then.
        mu->registerUndo(&m, [weak, snapshot, mu] {
            if (auto model = weak.lock()) applySnapshotPropertyList(*model, snapshot, mu);
        });
    };
    registerSnapshot(*newModel);
    if (oldModel != newModel) registerSnapshot(*oldModel);
    // A root as the old parent is passed as null, because it has no graphic and no lines to undo.
    moveWithChildren(nodes, oldNode && oldNode->graphic() ? oldNode : nullptr, oldModel, newNode, *newModel,
                     beforeIndex, um);
    if (um) um->endUndoGrouping();
}

namespace {

// Each move builds the outline afresh and frees the old nodes, so the topics
// are kept by their graphics and found again before each move.
std::vector<GraphicPtr> graphicsOfNodes(const std::vector<ZDOutlineNode*>& nodes) {
    std::vector<GraphicPtr> out;
    for (ZDOutlineNode* n : nodes)
        if (n && n->graphic()) out.push_back(n->graphic());
    return out;
}

}  // namespace

// Moves each topic under the sibling before it and tells whether anything moved. With A, B and C
// in a row, indenting B and C puts B under A; in the new outline A is then the sibling before C,
// so C goes there too, not under B.
bool ZDOutlineEditing::indentNodes(const Nodes& nodes, ZDModel& model) {
    bool any = false;
    fnd::UndoManager* um = model.undoManager();
    for (const GraphicPtr& topic : graphicsOfNodes(nodes)) {
        ZDOutlineNode* n = outlineForModel(model).rootNode()->descendantNodeForGraphic(topic.get());
        ZDOutlineNode* p = n ? n->parentNode() : nullptr;
        long i = p ? p->indexOfChild(n) : -1;
        // Covers a topic no longer in the outline as well as a first child, which has no sibling
        // before it to go under.
        if (i <= 0) continue;
        ZDOutlineNode* before = p->childAt(static_cast<std::size_t>(i - 1));
        if (!before->graphic()) continue;
        if (!any && um) um->beginUndoGrouping();  // one step, and none when nothing moves
        any = true;
        moveWithChildren({n}, Item{p->graphic() ? p : nullptr, &model}, Item{before, &model}, -1);
    }
    if (any && um) um->endUndoGrouping();
    return any;
}

// Moves each topic to its grandparent, next to its former parent, and tells whether anything
// moved.
bool ZDOutlineEditing::outdentNodes(const Nodes& nodes, ZDModel& model) {
    bool any = false;
    fnd::UndoManager* um = model.undoManager();
    for (const GraphicPtr& topic : graphicsOfNodes(nodes)) {
        ZDOutlineNode* n = outlineForModel(model).rootNode()->descendantNodeForGraphic(topic.get());
        ZDOutlineNode* p = n ? n->parentNode() : nullptr;
        ZDOutlineNode* g = p ? p->parentNode() : nullptr;
        // A top-level topic stays, since its parent is the root and there is nothing further out.
        if (!g || !p->graphic()) continue;
        long at = g->indexOfChild(p);
        // If the grandparent is the root there is no node to name, so the item carries the canvas
        // instead and resolves to the top level.
        ZDOutlineNode* target = g->graphic() ? g : nullptr;
        if (!any && um) um->beginUndoGrouping();  // one step, and none when nothing moves
        any = true;
        // For a former parent at index 1 this passes 2, the place after it. When that is past the
        // last topic, the position helpers fall back to the last one.
        moveWithChildren({n}, Item{p, &model}, Item{target, target ? nullptr : &model}, at + 1);
    }
    if (any && um) um->endUndoGrouping();
    return any;
}
