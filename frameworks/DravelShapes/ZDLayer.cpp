/*
 * Edits a layer's list of graphics and keeps four things in step with it: each graphic's owner
 * pointer, the canvas's cached combined list, the undo stack and the change notices. An edit
 * changes the list first, then invalidates the cache, registers its inverse and tells the canvas.
 * Inverses go through the same public methods, so undoing registers the redo. Shared layers refuse
 * edits to their list, because what they show belongs to the master canvas.
 */
#include "DravelShapes/ZDLayer.h"

#include <algorithm>
#include <unordered_set>

#include "DravelShapes/LayerChangeNotice.h"
#include "DravelShapes/GraphicNoticeArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/UndoManager.h"

namespace {
const std::vector<std::shared_ptr<Graphic>>& emptyGraphics() {
    static const std::vector<std::shared_ptr<Graphic>> none;
    return none;
}
}  // namespace

ZDLayer::ZDLayer(ConstructionKey, std::string name) : name_(std::move(name)) {}

std::shared_ptr<ZDLayer> ZDLayer::create(std::string name) {
    return std::make_shared<ZDLayer>(ConstructionKey{}, std::move(name));
}

ZDLayer::~ZDLayer() {
    // Graphics are shared and may outlive the layer, so their raw owner pointer is cleared here.
    // The check leaves alone a graphic that has another owner by now.
    for (auto& g : graphics_)
        if (g && g->owner() == this) g->setOwner(nullptr);
}

fnd::UndoManager* ZDLayer::ownerUndoManager() const { return model_ ? model_->undoManager() : nullptr; }

long ZDLayer::nextUniqueID() {
    // A shared layer draws identifiers from its master's portfolio. The result is 0 while there is
    // no canvas or the canvas has no portfolio.
    ZDModel* m = graphicsModel();
    return m && m->portfolio() ? m->portfolio()->nextUniqueID() : 0;
}

void ZDLayer::postLayerChange() {
    if (model_) model_->postLayerChange(this);
}

void ZDLayer::setName(const std::string& name, fnd::UndoManager* um) {
    if (name == name_) return;
    std::string old = name_;
    name_ = name;
    // The action holds a shared_ptr to the layer, so it can still run after the canvas has dropped
    // the layer.
    if (um) um->registerUndo(this, [self = shared_from_this(), old, um] { self->setName(old, um); });
    postLayerChange();
}

// shows: the change alters what the canvas draws of the layer.
#define ZD_LAYER_FLAG_SETTER(Setter, member, shows)                                                 \
    void ZDLayer::Setter(bool on, fnd::UndoManager* um) {                                          \
        if (on == member) return;                                                                  \
        member = on;                                                                               \
        if (um) um->registerUndo(this, [self = shared_from_this(), on, um] { self->Setter(!on, um); }); \
        if (model_) postLayerChangeNotice(*model_, this, shows);                                    \
    }

// Undo can simply pass !on: the early return for an unchanged value means the old value was the
// opposite.
ZD_LAYER_FLAG_SETTER(setIsVisible, visible_, true)
ZD_LAYER_FLAG_SETTER(setIsPrintable, printable_, false)
ZD_LAYER_FLAG_SETTER(setIsLocked, locked_, false)
ZD_LAYER_FLAG_SETTER(setIsArtboardLayer, artboard_, true)
#undef ZD_LAYER_FLAG_SETTER

std::size_t ZDLayer::graphicIndex() const {
    // Sums the counts of the canvas's own layers in front of this one. With an own layer of 3
    // graphics, a shared layer of 5 and then this layer, the result is 3, because shared graphics
    // are not in the canvas's list.
    if (!model_ || isLayerClone()) return 0;
    std::size_t index = 0;
    for (const auto& layer : model_->combinedLayers()) {
        if (layer.get() == this) break;
        if (!layer->isLayerClone()) index += layer->graphicCount();
    }
    return index;
}

ZDLayer::Range ZDLayer::graphicRange() const {
    if (isLayerClone()) return {0, 0};
    return {graphicIndex(), graphicCount()};
}

const std::vector<std::shared_ptr<Graphic>>& ZDLayer::modelGraphics() const {
    return model_ ? model_->graphics() : emptyGraphics();
}

long ZDLayer::indexOfGraphic(const Graphic* graphic) const {
    const auto& list = graphics();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == graphic) return static_cast<long>(i);
    return -1;
}

void ZDLayer::takeGraphic(const std::shared_ptr<Graphic>& graphic, std::size_t index) {
    // The former owner gives the graphic up without an undo action. A caller that wants the move
    // undoable takes the graphic out itself first, as setLayer does.
    if (graphic->owner() && graphic->owner() != this) graphic->owner()->takeOutGraphic(*graphic, nullptr);
    index = std::min(index, graphics_.size());
    graphics_.insert(graphics_.begin() + static_cast<long>(index), graphic);
    graphic->setOwner(this);
    // The graphic and its members get identifiers of the document.
    if (ZDModel* m = graphicsModel()) m->assignUniqueIDsToGraphic(*graphic);
    if (ZDModel* m = graphicsModel()) m->invalidateGraphicsCache();
}

// The index must be below the layer's count. Neither undo nor notices happen here; takeOutGraphic
// adds both.
std::shared_ptr<Graphic> ZDLayer::dropGraphicAt(std::size_t index) {
    std::shared_ptr<Graphic> g = graphics_[index];
    graphics_.erase(graphics_.begin() + static_cast<long>(index));
    if (g->owner() == this) g->setOwner(nullptr);
    if (ZDModel* m = graphicsModel()) m->invalidateGraphicsCache();
    return g;
}

void ZDLayer::insertGraphic(const std::shared_ptr<Graphic>& graphic, std::size_t index, fnd::UndoManager* um) {
    if (!graphic || isLayerClone()) return;
    // A graphic already in this layer stays at its place; moveGraphic is the way to reorder.
    if (graphic->owner() == this) return;
    takeGraphic(graphic, index);
    if (um) {
        um->registerUndo(this, [self = shared_from_this(), graphic, um] { self->takeOutGraphic(*graphic, um); });
    }
    if (model_) model_->noteGraphicsAdded({graphic.get()});
}

void ZDLayer::addGraphic(const std::shared_ptr<Graphic>& graphic, fnd::UndoManager* um) { insertGraphic(graphic, 0, um); }

void ZDLayer::addGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, fnd::UndoManager* um) {
    // The first of the list ends frontmost; one pass however many there are.
    std::vector<std::size_t> indexes(graphics.size());
    // Indexes 0 to n-1 put the list in front in its own order: A, B added to X, Y gives A, B, X,
    // Y.
    for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = i;
    insertGraphicsAtIndexes(graphics, indexes, um);
}

bool ZDLayer::takeOutGraphic(Graphic& graphic, fnd::UndoManager* um) {
    long index = indexOfGraphic(&graphic);
    if (index < 0 || isLayerClone()) return false;
    // Where it was drawn and the frame its knobs sat on, as a change tells.
    draw::Rect bounds = noticeAreaOf(graphic);
    // Keeps the graphic alive once the list has let go of it; the notice below and the undo action
    // still need it.
    std::shared_ptr<Graphic> keep = dropGraphicAt(static_cast<std::size_t>(index));
    if (um)
        um->registerUndo(this, [self = shared_from_this(), keep, index, um] {
            self->insertGraphic(keep, static_cast<std::size_t>(index), um);
        });
    if (model_) model_->noteGraphicsRemoved({keep.get()}, {bounds});
    return true;
}

void ZDLayer::takeOutGraphics(const std::vector<Graphic*>& graphics, fnd::UndoManager* um) {
    if (isLayerClone() || graphics.empty()) return;
    std::vector<const Graphic*> wanted(graphics.begin(), graphics.end());
    // Sorted by address for the binary search below. The given pointers are only compared, so one
    // that is not in this layer has no effect.
    std::sort(wanted.begin(), wanted.end());
    std::vector<std::shared_ptr<Graphic>> kept, gone;
    // Places in the list as it was before the removal, in ascending order, which is what
    // insertGraphicsAtIndexes needs. Taking B and D out of A, B, C, D records 1 and 3.
    std::vector<std::size_t> indexes;
    std::vector<Graphic*> goneList;
    std::vector<draw::Rect> bounds;
    kept.reserve(graphics_.size());
    for (std::size_t i = 0; i < graphics_.size(); ++i) {
        const auto& g = graphics_[i];
        if (std::binary_search(wanted.begin(), wanted.end(), g.get())) {
            gone.push_back(g);
            indexes.push_back(i);
            goneList.push_back(g.get());
            // Measured while the graphic still has its owner and place; the canvas is told only
            // after the list has changed.
            bounds.push_back(noticeAreaOf(*g));
        } else {
            kept.push_back(g);
        }
    }
    if (gone.empty()) return;
    graphics_.swap(kept);
    for (const auto& g : gone)
        if (g->owner() == this) g->setOwner(nullptr);
    if (ZDModel* m = graphicsModel()) m->invalidateGraphicsCache();
    if (um)
        um->registerUndo(this, [self = shared_from_this(), gone, indexes, um] {
            self->insertGraphicsAtIndexes(gone, indexes, um);
        });
    if (model_) model_->noteGraphicsRemoved(goneList, bounds);
}

void ZDLayer::insertGraphicsAtIndexes(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                      const std::vector<std::size_t>& indexes, fnd::UndoManager* um) {
    if (isLayerClone() || graphics.empty() || graphics.size() != indexes.size()) return;
    std::vector<std::shared_ptr<Graphic>> merged;
    merged.reserve(graphics_.size() + graphics.size());
    std::vector<Graphic*> added;
    added.reserve(graphics.size());
    // A graphic given twice goes in once, at its first place; the set of
    // those met is kept only when the list holds one twice.
    bool repeats = false;
    {
        std::vector<const Graphic*> sorted;
        sorted.reserve(graphics.size());
        for (const auto& g : graphics) sorted.push_back(g.get());
        std::sort(sorted.begin(), sorted.end(), std::less<const Graphic*>());
        repeats = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    }
    std::unordered_set<const Graphic*> seen;
    std::size_t from = 0;
    for (std::size_t k = 0; k < graphics.size(); ++k) {
        const auto& g = graphics[k];
        // The owner test cannot catch a repeat within the list, because owners are set only after
        // the merge; the seen set does that.
        if (!g || g->owner() == this || (repeats && !seen.insert(g.get()).second)) continue;
        if (g->owner()) g->owner()->takeOutGraphic(*g, nullptr);
        while (merged.size() < indexes[k] && from < graphics_.size()) merged.push_back(graphics_[from++]);
        // Old graphics fill the merged list up to the wanted index, then the new one follows. With
        // A, C in the layer and B, D for 1 and 3: A, then B at 1, then C, then D at 3. An index
        // past the end appends.
        merged.push_back(g);
        added.push_back(g.get());
    }
    while (from < graphics_.size()) merged.push_back(graphics_[from++]);
    graphics_.swap(merged);
    ZDModel* m = graphicsModel();
    for (Graphic* g : added) {
        g->setOwner(this);
        if (m) m->assignUniqueIDsToGraphic(*g);
    }
    if (m) m->invalidateGraphicsCache();
    // Only the graphics really inserted are taken out again, not those skipped above.
    if (um) um->registerUndo(this, [self = shared_from_this(), added, um] { self->takeOutGraphics(added, um); });
    if (model_) model_->noteGraphicsAdded(added);
}

void ZDLayer::removeGraphics(const std::vector<Graphic*>& graphics, fnd::UndoManager* um) {
    std::vector<Graphic*> members;
    std::unordered_set<const Graphic*> seen;
    for (Graphic* g : graphics)
        if (g && g->owner() == this && seen.insert(g).second) members.push_back(g);
    if (members.empty() || isLayerClone()) return;
    // One group, so a single undo puts the graphics back and then reverts what the preparation
    // changed.
    if (um) um->beginUndoGrouping();
    // Must run before the graphics leave, while they still have their owner and layer.
    Graphic::prepareGraphicsForRemoval(members, um);
    takeOutGraphics(members, um);
    if (um) um->endUndoGrouping();
}

void ZDLayer::moveGraphic(Graphic& graphic, std::size_t toIndex, fnd::UndoManager* um) {
    long from = indexOfGraphic(&graphic);
    if (from < 0 || isLayerClone()) return;
    // The graphic was found, so the list is not empty and size - 1 cannot wrap around.
    toIndex = std::min(toIndex, graphics_.size() - 1);
    if (static_cast<std::size_t>(from) == toIndex) return;
    std::shared_ptr<Graphic> g = graphics_[static_cast<std::size_t>(from)];
    graphics_.erase(graphics_.begin() + from);
    // toIndex is the place in the finished list. Moving A in A, B, C, D to 2 leaves B, C, D after
    // the erase and then gives B, C, A, D; undo moves it back to 0.
    graphics_.insert(graphics_.begin() + static_cast<long>(toIndex), g);
    if (model_) model_->invalidateGraphicsCache();
    if (um)
        um->registerUndo(this, [self = shared_from_this(), g, from, um] {
            self->moveGraphic(*g, static_cast<std::size_t>(from), um);
        });
    // Only the stacking order changed, so the current bounds also serve as the old ones.
    if (model_) model_->noteGraphicChanged(*g, g->drawingBounds());
}

void ZDLayer::enumerateGraphicsUsingBlock(const std::function<void(Graphic&, bool&)>& block) const {
    // Graphics the block adds are not visited, and ones it removes still are, kept alive by the
    // copy.
    auto list = graphics();  // the block may change the layer
    bool stop = false;
    for (const auto& g : list) {
        block(*g, stop);
        if (stop) break;
    }
}

std::vector<Graphic*> ZDLayer::flattenedGraphics() const {
    // The result holds plain pointers, usable only while the graphics live.
    std::vector<Graphic*> out;
    for (const auto& g : graphics()) g->addFlattenedGraphics(out);
    return out;
}

void ZDLayer::graphicWillChange(Graphic&) {}

void ZDLayer::graphicDidChange(Graphic& graphic, int changeCode, const draw::Rect& oldDrawingBounds) {
    if (model_) model_->noteGraphicChanged(graphic, oldDrawingBounds, changeCode);
}

fnd::Value ZDLayer::propertyListRepresentation() const {
    fnd::Value d = fnd::Value(fnd::Dictionary{});
    d.set(NameKey, name_);
    d.set(VisibleKey, visible_);
    d.set(PrintableKey, printable_);
    d.set(LockedKey, locked_);
    // Written only when set; loading takes a missing entry as false.
    if (artboard_) d.set(ArtboardKey, true);
    return d;
}

void ZDLayer::loadPropertyListRepresentation(const fnd::Value& plist) {
    // Without a string entry the present name stays. The fields are set directly, so loading
    // registers no undo and posts nothing.
    if (plist[NameKey].isString()) name_ = plist[NameKey].stringValue();
    visible_ = plist[VisibleKey].boolValue(true);
    printable_ = plist[PrintableKey].boolValue(true);
    locked_ = plist[LockedKey].boolValue(false);
    artboard_ = plist[ArtboardKey].boolValue(false);
}

// Moving a graphic between layers belongs to the containers: members of a
// group stay with their group.
void Graphic::setLayer(ZDLayer* layer, fnd::UndoManager* um) {
    if (!layer || this->layer() == layer || layer->isLayerClone()) return;
    if (owner() && owner()->ownerGroup()) return;
    // Taking the graphic out may release the last other reference to it, so this one carries it to
    // the new layer.
    std::shared_ptr<Graphic> self = shared_from_this();
    // Leaving and entering each register an action. Undone in reverse order, they take the graphic
    // out of the new layer and then restore its old index.
    if (owner()) owner()->takeOutGraphic(*this, um);
    layer->insertGraphic(self, 0, um);
}

// ---- ZDLayerClone -------------------------------------------------------------------

ZDLayerClone::ZDLayerClone(ConstructionKey key, std::shared_ptr<ZDModel> masterModel)
    : ZDLayer(key, ""), master_(std::move(masterModel)) {}

std::shared_ptr<ZDLayerClone> ZDLayerClone::create(std::shared_ptr<ZDModel> masterModel) {
    return std::make_shared<ZDLayerClone>(ConstructionKey{}, std::move(masterModel));
}
ZDLayerClone::~ZDLayerClone() = default;

const std::vector<std::shared_ptr<Graphic>>& ZDLayerClone::graphics() const {
    return master_ ? master_->graphics() : emptyGraphics();
}

const std::string& ZDLayerClone::name() const { return master_ ? master_->sheetTitle() : name_; }

void ZDLayerClone::setName(const std::string& name, fnd::UndoManager* um) {
    // The undo action is left to the master, which holds the title. The post below goes to the
    // canvas showing this shared layer.
    if (master_) master_->setSheetTitle(name, um);
    postLayerChange();
}

fnd::Value ZDLayerClone::propertyListRepresentation() const {
    fnd::Value d = ZDLayer::propertyListRepresentation();
    // Replaces the name the base method wrote from the layer's own field with the master's sheet
    // title.
    d.set(NameKey, name());
    // An identifier of 0 stands for no master.
    d.set(MasterSheetKey, master_ ? master_->uniqueID() : 0L);
    return d;
}
