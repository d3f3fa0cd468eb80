// Direct copies of graphics: what reading a graphic's written property list
// back gives, made without the list. Each part is copied as the reader would
// read it from what the writer writes (reals and points through their
// shortest round-trip strings come back as they were, but for a zero's sign
// and values that are no number), and the parts that are not kept as they
// stand (styles, shapes, texts' attributes) are read back once through the
// copier. Kinds and contents that are not copied here (images, links, label
// and end connections, tables, subgraphs, other classes) answer false to
// copiesDirectly and are copied through their property lists.

#include <cmath>
#include <cstddef>
#include <memory>
#include <new>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/GraphicCopier.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"

namespace {

// Storage for many copies at once: graphics are placed one after another,
// and each holds its block (through its allocator, kept with its counts), so
// the block is freed with the last of them.
struct CopyBlock {
    static constexpr std::size_t Size = 256 * 1024;
    std::unique_ptr<std::byte[]> bytes{new std::byte[Size]};
    std::size_t used = 0;

    void* take(std::size_t size, std::size_t align) {
        const std::size_t at = (used + align - 1) / align * align;
        if (at > Size || Size - at < size) return nullptr;
        used = at + size;
        return bytes.get() + at;
    }
    bool holds(const void* p) const {
        const auto* b = static_cast<const std::byte*>(p);
        return b >= bytes.get() && b < bytes.get() + Size;
    }
};

template <class T>
struct BlockAllocator {
    using value_type = T;
    std::shared_ptr<CopyBlock> block;

    explicit BlockAllocator(std::shared_ptr<CopyBlock> b) : block(std::move(b)) {}
    template <class U>
    BlockAllocator(const BlockAllocator<U>& other) : block(other.block) {}

    T* allocate(std::size_t n) {
        if (void* p = block->take(n * sizeof(T), alignof(T))) return static_cast<T*>(p);
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
    }
    void deallocate(T* p, std::size_t) {
        // Storage in the block goes with the block.
        if (!block->holds(p)) ::operator delete(p, std::align_val_t(alignof(T)));
    }
    template <class U>
    bool operator==(const BlockAllocator<U>& other) const { return block == other.block; }
};

// A real written as its shortest string and read back: a zero loses its sign.
double realReadBack(double v) { return v == 0 ? 0.0 : v; }

// A point written as a point string and read back: one that is no number
// reads as the origin.
draw::Point pointReadBack(draw::Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {0, 0};
    return {realReadBack(p.x), realReadBack(p.y)};
}

}  // namespace

template <class T>
std::shared_ptr<T> GraphicCopier::make() {
    if (!inBlocks_) return std::make_shared<T>();
    // A block's room is aligned for any fundamental type, no further.
    static_assert(alignof(T) <= alignof(std::max_align_t));
    // Room for the graphic and its counts; a block with less is left as it is.
    constexpr std::size_t room = sizeof(T) + 128;
    auto* block = static_cast<CopyBlock*>(block_.get());
    if (!block || CopyBlock::Size - block->used < room) {
        auto fresh = std::make_shared<CopyBlock>();
        block = fresh.get();
        block_ = std::move(fresh);
    }
    return std::allocate_shared<T>(BlockAllocator<T>(std::shared_ptr<CopyBlock>(block_, block)));
}

std::shared_ptr<Graphic> Graphic::copiedDirectly(GraphicCopier& copier, PropertyListImportContext* context) const {
    (void)copier;
    (void)context;
    return nullptr;
}

bool Graphic::basePartsCopyDirectly() const { return !labelConnection_ && !link_; }

void Graphic::copyBasePartsInto(Graphic& copy, GraphicCopier& copier, PropertyListImportContext* context) const {
    // Graphics that others connect to always carry an identifier (as written).
    long archivedID = uniqueID_;
    if (archivedID == 0 && !connections_.empty()) archivedID = const_cast<Graphic*>(this)->getUID();
    if (context && archivedID != 0) context->registerGraphic(&copy, archivedID);
    copy.uniqueID_ = 0;
    const draw::Rect& b = bounds_;
    if (std::isfinite(b.x()) && std::isfinite(b.y()) && std::isfinite(b.width()) && std::isfinite(b.height()))
        copy.bounds_ = draw::Rect{realReadBack(b.x()), realReadBack(b.y()), realReadBack(b.width()),
                                  realReadBack(b.height())}
                           .standardized();
    else
        copy.bounds_ = draw::Rect{0, 0, 0, 0}.standardized();
    const double rot = rotation_ != 0 ? rotation_ : 0.0;
    copy.rotation_ = std::isfinite(rot) ? std::fmod(rot, 360.0) : 0;
    if (copy.rotation_ < 0) copy.rotation_ += 360;
    copy.flippedH_ = flippedH_;
    copy.flippedV_ = flippedV_;
    copy.locked_ = locked_;
    copy.isCanvasBackground_ = isCanvasBackground_;
    copy.maintainAspect_ = maintainAspect_;
    // Options of 0 are not written: the reader takes the aspect ratio's.
    const int options = scaling_ != 0 ? scaling_ : (maintainAspect_ ? 1 : 0);
    copy.scaling_ = options >= 0 && options <= 4 ? options : 0;
    copy.allowConnections_ = allowConnections_;
    copy.allowConnectionsToBeMade_ = allowConnectionsToBeMade_;
    copy.flags_ = flags_;
    copy.notes_.reset();
    if (notes_) {
        draw::AttributedString notes =
            TextArea::attributedStringFromPropertyList(TextArea::attributedStringPropertyList(*notes_));
        if (!notes.empty()) copy.notes_ = std::move(notes);
    }
    copy.userData_ = userData_.isDictionary() ? userData_ : fnd::Value();
    copy.name_ = name_;
    // Groups write no style; every other graphic writes its stroke, or none
    // (the classes copied directly answer their own for strokeStyle, and the
    // copier tells an element only this graphic holds by its holders).
    if (!isGroup()) copy.stroke_ = copier.stroke(stroke_);
}

bool ZDMagneticGraphic::magneticPartsCopyDirectly() const {
    // Tags of the earliest numbering are found again from the magnets by the reader.
    return basePartsCopyDirectly() && !(magnetTag_ >= 0 && magnetTag_ <= 5);
}

void ZDMagneticGraphic::copyMagneticPartsInto(ZDMagneticGraphic& copy, GraphicCopier& copier,
                                              PropertyListImportContext* context) const {
    copyBasePartsInto(copy, copier, context);
    copy.magnets_.clear();
    copy.magnets_.reserve(magnets_.size());
    for (draw::Point m : magnets_) copy.magnets_.push_back(pointReadBack(m));
    copy.magnetTag_ = magnetTag_ >= 0 ? magnetTag_ : -1;
}

bool SolidGraphic::solidPartsCopyDirectly() const { return magneticPartsCopyDirectly() && !imageFill_; }

void SolidGraphic::copySolidPartsInto(SolidGraphic& copy, GraphicCopier& copier, PropertyListImportContext* context) const {
    copyMagneticPartsInto(copy, copier, context);
    // A style the list does not hold reads as none (fill, shadow) or as the default.
    copy.fill_ = copier.fill(fill_);
    copy.shadow_ = copier.shadow(shadow_);
    copy.font_ = font_ ? copier.font(font_) : FontStyleElement::defaultFontStyle();
    copy.textPosition_ = textPosition_ ? copier.textPosition(textPosition_) : TextPositionStyle::defaultTextPosition();
    if (!copy.textPosition_) copy.textPosition_ = TextPositionStyle::defaultTextPosition();
    copy.imageFill_ = nullptr;
    if (text_ && !text_->isEmpty())
        copy.text_->setCopiedContentsNoUndo(copier.text(text_->contents()), *text_);
    else
        copy.text_->invalidateLayout();
    copy.textOnCurvePosition_.reset();
    if (textOnCurvePosition_ && *textOnCurvePosition_ >= 0 && *textOnCurvePosition_ <= 1)
        copy.textOnCurvePosition_ = *textOnCurvePosition_;
    copy.autosizing_ = autosizing_ == 1 || autosizing_ == 2 ? autosizing_ : 0;
}

bool ShapedGraphic::copiesDirectly() const {
    return std::string_view(className()) == "ShapedGraphic" && solidPartsCopyDirectly();
}

std::shared_ptr<Graphic> ShapedGraphic::copiedDirectly(GraphicCopier& copier, PropertyListImportContext* context) const {
    auto copy = copier.make<ShapedGraphic>();
    // As graphicWithPropertyListRepresentation reads a graphic: with its notices held.
    copy->disallowNotifications();
    copySolidPartsInto(*copy, copier, context);
    copy->shape_ = copier.shape(shape_);
    copy->combinedShapes_ = combinedShapes_;
    copy->combinedShapesType_ =
        !combinedShapes_.empty() && combinedShapesType_ >= 1 && combinedShapesType_ <= 3 ? combinedShapesType_ : 0;
    copy->pathCache_.reset();
    copy->forgetOutlines();
    copy->invalidateConnectionOutline();
    copy->allowNotifications();
    copy->takeKeptMeasuresOf(*this);
    copier.noteCopy(*this, copy);
    return copy;
}

bool LineGraphic::copiesDirectly() const {
    // An attached end is written with its target and found again by the reader.
    const bool headAttached = head_ && head_->targetGraphic();
    const bool tailAttached = tail_ && tail_->targetGraphic();
    return std::string_view(className()) == "LineGraphic" && basePartsCopyDirectly() && !headAttached && !tailAttached;
}

std::shared_ptr<Graphic> LineGraphic::copiedDirectly(GraphicCopier& copier, PropertyListImportContext* context) const {
    auto copy = copier.make<LineGraphic>();
    // As graphicWithPropertyListRepresentation reads a graphic: with its notices held.
    copy->disallowNotifications();
    copyBasePartsInto(*copy, copier, context);
    // A line writes no bounds: they come from its points.
    copy->bounds_ = draw::Rect{0, 0, 0, 0}.standardized();
    copy->points_.clear();
    copy->points_.reserve(points_.size());
    for (draw::Point p : points_) copy->points_.push_back(pointReadBack(p));
    copy->controlPoints_.clear();
    copy->controlPoints_.reserve(controlPoints_.size());
    for (draw::Point p : controlPoints_) copy->controlPoints_.push_back(pointReadBack(p));
    if (copy->points_.size() < 2 || copy->controlPoints_.size() != 2 * (copy->points_.size() - 1))
        copy->controlPoints_.clear();
    copy->barPosition_ = barPosition_ >= 0 && std::isfinite(barPosition_) ? std::fmin(barPosition_, 1.0) : -1;
    copy->allowLabels_ = allowLabels_;
    copy->labelsClip_ = labelsClip_;
    copy->oldPathLayout_ = oldPathLayout_;
    copy->rotation_ = 0;
    copy->updateBoundsFromPoints();
    copy->allowNotifications();
    copier.noteCopy(*this, copy);
    return copy;
}

bool Group::copiesDirectly() const {
    if (std::string_view(className()) != "Group" || !basePartsCopyDirectly()) return false;
    for (const auto& g : graphics_)
        if (!g || !g->copiesDirectly()) return false;
    return true;
}

std::shared_ptr<Graphic> Group::copiedDirectly(GraphicCopier& copier, PropertyListImportContext* context) const {
    auto copy = copier.make<Group>();
    // As graphicWithPropertyListRepresentation reads a graphic: with its notices held.
    copy->disallowNotifications();
    copyBasePartsInto(*copy, copier, context);
    copy->stroke_ = nullptr;
    copy->onlyConnectToTheGroup_ = onlyConnectToTheGroup_;
    copy->drawMerged_ = drawMerged_;
    copy->drawMergedType_ = drawMergedType_ >= 0 && drawMergedType_ <= 3 ? drawMergedType_ : 0;
    std::vector<std::shared_ptr<Graphic>> members;
    members.reserve(graphics_.size());
    for (const auto& g : graphics_) {
        members.push_back(g->copiedDirectly(copier, context));
    }
    copy->adoptGraphics(std::move(members));
    copy->allowNotifications();
    return copy;
}
