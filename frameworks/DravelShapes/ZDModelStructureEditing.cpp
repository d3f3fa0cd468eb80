// Copying canvases (with their masters) into a portfolio, copying graphics
// for a canvas and placing graphics in layers and groups.
#include "DravelShapes/ZDModelStructureEditing.h"

#include <algorithm>

#include "DravelShapes/DuplicationContext.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/UndoManager.h"

namespace {

// Collects depth first, each group ahead of its members: a group holding a shape and a group of
// two gives five entries, itself first.
void withMembers(Graphic& g, std::vector<Graphic*>& out) {
    out.push_back(&g);
    if (g.isGroup())
        for (const auto& m : static_cast<Group&>(g).graphics()) withMembers(*m, out);
}

void adoptImages(ZDPortfolio& target, const std::vector<Graphic*>& graphics);

// The copy's graphics forget the identifiers of the document they came from:
// the target gives them its own as the canvas joins it.
void forgetIdentifiers(ZDModel& copy, ZDPortfolio& target) {
    std::vector<Graphic*> all;
    // Shared layers are passed over here: duplicateModel replaces them with layers showing masters
    // of the target, and a copied master comes through this function itself.
    for (const auto& layer : copy.combinedLayers())
        if (!layer->isLayerClone())
            for (const auto& g : layer->graphics()) withMembers(*g, all);
    if (copy.canvasBackgroundGraphic()) withMembers(*copy.canvasBackgroundGraphic(), all);
    for (Graphic* g : all) g->wipeUniqueID();
    // Zero stands for no identifier; attachModel hands out a new one when the canvas joins the
    // target.
    copy.setUniqueID(0);
    copy.invalidateGraphicsCache();
    adoptImages(target, all);
}

// Graphics copied from another document show images of that document: each
// gets this document's own reference to the same bytes.
void adoptImages(ZDPortfolio& target, const std::vector<Graphic*>& graphics) {
    for (Graphic* g : graphics) {
        auto* solid = dynamic_cast<SolidGraphic*>(g);
        auto fill = solid ? solid->imageFill() : nullptr;
        const auto& ref = fill ? fill->imageReference() : nullptr;
        // The reference itself is compared, not just its number, because two documents may use the
        // same number for different images.
        if (!ref || target.imageReferenceForIdentifier(ref->identifier()) == ref) continue;
        auto own = ImageReference::fromPropertyList(ref->propertyListRepresentation(true));
        if (!own) continue;
        // Without a number the reference gets the next free one from addImageReference, or gives
        // way to an equal image already held there.
        own->setIdentifier(0);
        // (A fill showing equal bytes counts as the same fill: it is cleared first.)
        solid->setImageFill(nullptr, nullptr);
        solid->setImageFill(fill->fillWithImageReference(target.addImageReference(own)), nullptr);
    }
}

bool isIn(const std::vector<std::shared_ptr<ZDModel>>& list, const ZDModel* m) {
    return std::any_of(list.begin(), list.end(), [&](const auto& x) { return x.get() == m; });
}

}  // namespace

std::shared_ptr<ZDModel> ZDCanvasCopier::copyOfMaster(const ZDModel* sourceMaster) const {
    auto it = masters_.find(sourceMaster);
    return it == masters_.end() ? nullptr : it->second;
}

std::shared_ptr<ZDModel> ZDCanvasCopier::masterFor(const std::shared_ptr<ZDModel>& sourceMaster,
                                                   fnd::UndoManager* um) {
    // Three cases in order: a master that is already the target's is used as it is, one copied
    // earlier by this copier is reused, and any other is copied now and appended. The last case
    // goes back into duplicateModel, so masters that show further masters bring those along too.
    if (!sourceMaster) return nullptr;
    if (isIn(target_.masterModels(), sourceMaster.get())) return sourceMaster;
    if (auto made = copyOfMaster(sourceMaster.get())) return made;
    return duplicateModel(*sourceMaster, target_.masterModels().size(), true, um);
}

std::shared_ptr<ZDModel> ZDCanvasCopier::duplicateModel(ZDModel& source, std::size_t index, bool isMaster,
                                                        fnd::UndoManager* um) {
    const bool foreign = source.portfolio() != &target_;
    if (!isMaster && !foreign) return target_.duplicateModel(&source, index, um);
    if (isMaster && foreign)
        if (auto made = copyOfMaster(&source)) return made;
    std::shared_ptr<ZDModel> copy = source.duplicate();
    if (!copy) return nullptr;
    if (um) um->beginUndoGrouping();
    if (foreign) {
        forgetIdentifiers(*copy, target_);
        // Shared layers show this document's copies of their masters.
        auto clones = copy->sharedLayers();
        // The loop walks its own list, since it removes and adds layers of the copy as it goes.
        // These edits need no undo manager: the copy is not in the target yet, and taking it out
        // again undoes them all.
        for (const auto& clone : clones) {
            std::shared_ptr<ZDModel> master = masterFor(clone->masterModel(), um);
            // The place is read before the layer is removed, so its replacement lands at the same
            // depth. The settings and the active state are carried over the same way; a layer
            // whose master could not be copied is dropped.
            const long at = copy->indexOfLayer(clone.get());
            if (master == clone->masterModel() || at < 0) continue;
            const bool wasActive = copy->activeLayer() == clone.get();
            const fnd::Value flags = clone->propertyListRepresentation();
            copy->removeLayer(clone.get(), nullptr);
            if (!master) continue;
            if (auto shown = copy->addMasterModel(master, static_cast<std::size_t>(at), nullptr)) {
                shown->loadPropertyListRepresentation(flags);
                if (wasActive) copy->setActiveLayer(shown.get());
            }
        }
    }
    if (isMaster) {
        // The count is read afresh, because copying the masters this one shows may have lengthened
        // the list meanwhile.
        target_.insertMasterModel(copy, std::min(index, target_.masterModels().size()), um);
        if (foreign) masters_[&source] = copy;
    } else {
        copy->setSheetTitle(target_.uniqueSheetTitle(source.sheetTitle()), nullptr);
        target_.insertModel(copy, index, um);
    }
    if (um) um->endUndoGrouping();
    return copy;
}

std::vector<std::shared_ptr<Graphic>> ZDDuplicatedGraphics(ZDModel& canvas, const std::vector<Graphic*>& graphics) {
    std::vector<std::shared_ptr<Graphic>> originals;
    for (Graphic* g : graphics)
        if (g) originals.push_back(g->shared_from_this());
    if (originals.empty()) return {};
    DuplicationContext context(&canvas);
    auto copies = context.duplicateGraphics(originals);
    std::vector<Graphic*> all;
    for (const auto& c : copies) withMembers(*c, all);
    for (Graphic* g : all) g->wipeUniqueID();
    // The first graphic speaks for the whole list, so the graphics are expected to come from one
    // document. If it has no canvas the images are checked as well, which changes nothing for
    // references the target already holds.
    ZDPortfolio* from = graphics.front() && graphics.front()->model() ? graphics.front()->model()->portfolio() : nullptr;
    if (canvas.portfolio() && from != canvas.portfolio()) adoptImages(*canvas.portfolio(), all);
    return copies;
}

void ZDInsertGraphics(ZDModel& canvas, const std::vector<std::shared_ptr<Graphic>>& graphics, std::size_t canvasIndex,
                      ZDLayer& layer, fnd::UndoManager* um) {
    if (layer.model() != &canvas || layer.isLayerClone()) return;
    const std::size_t start = layer.graphicIndex();
    // Turns a place on the canvas into one in the layer. For a layer starting at 5 with 3
    // graphics, 7 becomes 2, 20 becomes 3 (the end) and 2 becomes 0.
    std::size_t at = canvasIndex < start ? 0 : std::min(canvasIndex - start, layer.graphicCount());
    if (um) um->beginUndoGrouping();
    for (const auto& g : graphics) {
        if (!g || g->owner()) continue;
        layer.insertGraphic(g, at++, um);
    }
    if (um) um->endUndoGrouping();
}

bool ZDAddGraphicToGroup(Group& group, const std::shared_ptr<Graphic>& graphic, std::size_t index,
                         fnd::UndoManager* um) {
    if (!graphic) return false;
    // Walks outward from the group through the groups around it; meeting the graphic on the way
    // means the group would end up inside itself.
    for (Graphic* outer = &group; outer; outer = outer->group())
        if (outer == graphic.get()) return false;
    if (um) um->beginUndoGrouping();
    if (GraphicOwner* owner = graphic->owner(); owner && owner != static_cast<GraphicOwner*>(&group))
        owner->takeOutGraphic(*graphic, um);
    // A graphic already in this group was not taken out above, so erasing it here turns the call
    // into a move. The index counts the members without it: moving A of A, B, C to 2 gives B, C,
    // A.
    auto members = group.graphics();
    members.erase(std::remove(members.begin(), members.end(), graphic), members.end());
    members.insert(members.begin() + static_cast<long>(std::min(index, members.size())), graphic);
    group.setGraphics(std::move(members), um);
    if (um) um->endUndoGrouping();
    return true;
}

void ZDTidyGroupAfterMembersLeft(Group& group, fnd::UndoManager* um) {
    GraphicOwner* owner = group.owner();
    // A group without an owner has no place to leave or to hand to its member, and a virtual group
    // stays as it is.
    if (!owner || group.isVirtual()) return;
    if (group.graphics().empty()) owner->removeGraphic(group, um);
    else if (group.graphics().size() == 1) group.ungroupWithUndoManager(um);
}
