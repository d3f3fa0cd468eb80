// The portfolio's images added from files (embedded or as aliases) and
// dropped when no graphic shows them any more.

#include <fstream>
#include <iterator>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/UndoManager.h"

namespace {

// The dot must come after the last slash to count. "a.b/photo" has its dot before the slash and
// gives an empty string, while "a/Photo.PNG" gives "png".
std::string extensionOf(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    // tolower is undefined for a negative char, so each byte goes through unsigned char first.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// A file that cannot be opened, holds no bytes or whose bytes setOriginalData refuses is no
// failure here: the reference is then built from the image alone.
std::shared_ptr<ImageReference> referenceFromFile(const draw::Image::Ptr& image, const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (in) {
        fnd::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!bytes.empty()) {
            auto ref = std::make_shared<ImageReference>();
            // The file's own bytes when they are what was decoded.
            if (auto st = ref->setOriginalData(std::move(bytes), extensionOf(file), image); st) return ref;
        }
    }
    return ImageReference::referenceWithImage(image);
}

// Compares addresses, so another reference with equal content does not count. Groups are searched
// to any depth.
bool graphicShows(const Graphic& g, const ImageReference& reference) {
    if (auto fill = g.imageFill(); fill && fill->imageReference().get() == &reference) return true;
    if (g.isGroup())
        for (const auto& member : static_cast<const Group&>(g).graphics())
            if (member && graphicShows(*member, reference)) return true;
    return false;
}

}  // namespace

std::shared_ptr<ImageReference> ZDPortfolio::addImage(const draw::Image::Ptr& image, const std::string& file,
                                                      bool asAlias) {
    if (!image) return nullptr;
    auto ref = file.empty() ? ImageReference::referenceWithImage(image) : referenceFromFile(image, file);
    if (asAlias && !file.empty()) {
        ref->setLinkedPath(file);
        // An alias is held apart from embedded copies of the same bytes.
        for (const auto& [id, held] : images_)
            if (held->linkedPath() == file && held->isEqualToReference(*ref)) return held;
        // Numbers only count up here and a removal does not give one back, so an undone removal
        // can return under its old identifier.
        long id = lastImageID_ + 1;
        lastImageID_ = id;
        ref->setIdentifier(id);
        images_[id] = ref;
        return ref;
    }
    return addImageReference(ref);
}

// Masters count as well as models, so an image shown only on a master is kept.
bool ZDPortfolio::isImageReferenceUsed(const ImageReference& reference) const {
    for (const auto* list : {&models_, &masters_})
        for (const auto& model : *list)
            if (model)
                for (Graphic* g : model->allGraphics())
                    if (g && graphicShows(*g, reference)) return true;
    return false;
}

void ZDPortfolio::removeImageReferenceIfUnused(const std::shared_ptr<ImageReference>& reference,
                                               fnd::UndoManager* undoManager) {
    if (!reference || isImageReferenceUsed(*reference)) return;
    auto it = images_.find(reference->identifier());
    // The identifier alone is not enough: the entry must hold this very object, or it stays.
    if (it == images_.end() || it->second != reference) return;
    images_.erase(it);
    // The undo step holds the reference, so the image outlives its erasure. Redo runs the whole
    // removal again, with its use check, so an image shown again by then stays.
    if (undoManager)
        undoManager->registerUndo(this, [this, reference, undoManager] {
            images_[reference->identifier()] = reference;
            undoManager->registerUndo(this, [this, reference, undoManager] {
                removeImageReferenceIfUnused(reference, undoManager);
            });
        });
}
