/*
 * Copies graphics by writing them to property lists and reading those back as new objects. One
 * export and one import context serve the whole batch, which lets the copies refer to each other.
 * copyGraphics must come before finish, and duplicateGraphics runs the two in that order.
 */
#include "DravelShapes/DuplicationContext.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ZDModel.h"

DuplicationContext::DuplicationContext(ZDModel* sourceModel) : export_(sourceModel, false, false) {}
DuplicationContext::~DuplicationContext() = default;

// Null entries and lists that cannot be read are skipped, so the result may be shorter than the
// input and must not be paired with it by index.
std::vector<std::shared_ptr<Graphic>> DuplicationContext::copyGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    std::vector<fnd::Value> plists;
    plists.reserve(graphics.size());
    for (const auto& g : graphics)
        if (g) plists.push_back(g->propertyListRepresentation(&export_));
    // The copies share the originals' images.
    for (const auto& ref : export_.imageReferences())
        if (auto id = ref ? ref->identifier() : 0) import_.setImageReference(ref, id);
    std::vector<std::shared_ptr<Graphic>> out;
    out.reserve(plists.size());
    for (const auto& plist : plists)
        if (auto copy = Graphic::graphicWithPropertyListRepresentation(plist, &import_, true)) out.push_back(std::move(copy));
    return out;
}

// Every entry must be non-null, as copyGraphics guarantees.
void DuplicationContext::finish(const std::vector<std::shared_ptr<Graphic>>& copies) {
    for (const auto& g : copies) g->restoreFromArchiveWithContext(&import_);
    import_.finishModelImport();
    for (const auto& g : copies) {
        std::vector<Graphic*> flat;
        g->addFlattenedGraphics(flat);
        for (Graphic* f : flat) f->wipeUniqueID();
        // Wiped separately because a subclass's flattened list need not contain the graphic
        // itself.
        g->wipeUniqueID();
    }
}

std::vector<std::shared_ptr<Graphic>> DuplicationContext::duplicateGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    auto copies = copyGraphics(graphics);
    finish(copies);
    return copies;
}
