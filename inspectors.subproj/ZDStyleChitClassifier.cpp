/*
 * Decides which style chits a list of graphics earns by comparing each graphic with the first, the
 * representative. ZDStyleChitSnapshot::of copies out what the comparisons read;
 * ZDClassifyStyleChits then starts from the chits the representative could offer and strikes out
 * those on which some graphic differs. Two paths give the same answers: ZDStyleChitSimilar
 * compares one pair afresh, while Similarity keeps the answer for each distinct fill, shadow and
 * stroke over a whole list. A change to the rules of one path has to be made in the other as well.
 */
#include "inspectors.subproj/ZDStyleChitClassifier.h"

#include <string_view>
#include <unordered_map>

#include "DravelShapes/Group.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "inspectors.subproj/controls/ZDStyleCell.h"

namespace {

// An absent end reads as type 0, so it compares equal to an end whose type() is 0.
int endType(const std::shared_ptr<const LineEnd>& end) { return end ? end->type() : 0; }

// The stroke without what the line-type and arrowhead chits stand for.
std::shared_ptr<const StyleElement> bareStroke(const std::shared_ptr<const StrokeStyleElement>& s) {
    // The calls below go through the stroke, so a graphic without one has to stop here; two
    // missing strokes then compare as two nulls.
    if (!s) return nullptr;
    // Two strokes that differ only in their head arrow become equal here: the stroke chit stays
    // and only the arrowhead chit goes.
    return s->styleWithLineType(0)->styleWithHeadArrow(nullptr)->styleWithTailArrow(nullptr);
}

// Having an image or not must agree in both modes. With exact false that is all that counts, so
// two different pictures pass; with exact true they must be the same object or equal by
// isEqualToImageFill.
bool sameImage(const ZDStyleChitSnapshot& a, const ZDStyleChitSnapshot& b, bool exact) {
    if ((a.image == nullptr) != (b.image == nullptr)) return false;
    return !exact || !a.image || a.image == b.image || a.image->isEqualToImageFill(*b.image);
}

// Two missing shapes are equal, one missing shape is not equal to a present one.
bool sameShape(const ZDStyleChitSnapshot& a, const ZDStyleChitSnapshot& b) {
    if (a.shape == b.shape) return true;
    return a.shape && b.shape && a.shape->isEqualToShape(*b.shape);
}

// Every style at once: the same class, elements and shape; groups member by member.
bool similarInEveryStyle(const ZDStyleChitSnapshot& g, const ZDStyleChitSnapshot& r) {
    using Kind = ZDStyleChitSnapshot::Kind;
    // The class is compared besides the kind because several classes can share one kind.
    if (g.className != r.className || g.kind != r.kind) return false;
    if (g.kind == Kind::Table || g.kind == Kind::Group) {
        // Unequal counts end it here, which also keeps r.members[i] in range below.
        if (g.members.size() != r.members.size()) return false;
        // Members pair up by position, so the same members in another order do not match. Nested
        // groups recurse through the same test.
        for (std::size_t i = 0; i < g.members.size(); ++i)
            if (!similarInEveryStyle(g.members[i], r.members[i])) return false;
        return true;
    }
    // The stroke is compared whole here, line type and arrowheads included, unlike in the stroke
    // aspect, which strips them.
    if (!stylesEqual(g.stroke, r.stroke) || !stylesEqual(g.fill, r.fill) || !stylesEqual(g.shadow, r.shadow))
        return false;
    // Only solids carry a font, a text position, an image or a shape in their snapshot; the other
    // kinds are decided by now.
    if (g.kind != Kind::Solid) return true;
    if (!stylesEqual(g.font, r.font) || !stylesEqual(g.textPosition, r.textPosition) || !sameImage(g, r, false))
        return false;
    return !r.shaped || sameShape(g, r);
}

// The representative's element of one aspect against the graphics' elements:
// the same object is the same style; otherwise the two property lists compare
// (as the elements' isEqualToStyle compares them), the representative's made
// once and each other element's once however many graphics share it.
template <class Element>
class SameAsRepresentative {
public:
    using Pointer = std::shared_ptr<const Element>;
    using Bare = std::shared_ptr<const StyleElement> (*)(const Pointer&);
    // A null bare compares the elements as they are; otherwise both sides pass through it before
    // their lists are made.
    SameAsRepresentative(Pointer representative, Bare bare) : r_(std::move(representative)), bare_(bare) {}
    bool operator()(const Pointer& g) {
        // Also answers true when both are null, so the next line only sees the case of one null.
        if (g == r_) return true;
        if (!g || !r_) return false;
        // The key is a plain address, so every element passed in must outlive this object; the
        // snapshots in the caller's list hold them. The false stored here is a placeholder that is
        // overwritten when the entry is new.
        auto [at, fresh] = seen_.try_emplace(g.get(), false);
        if (fresh) {
            // Made only when some element is a different object. With 100 graphics on the
            // representative's fill and 100 sharing another, two lists are made in all: one here
            // and one for the other fill.
            if (!madeList_) {
                rList_ = listOf(r_);
                madeList_ = true;
            }
            at->second = listOf(g) == rList_;
        }
        return at->second;
    }

private:
    // Dereferences e, or what bare makes of it, so callers must have ruled out null first.
    fnd::Value listOf(const Pointer& e) const {
        return bare_ ? bare_(e)->propertyListRepresentation() : e->propertyListRepresentation();
    }
    Pointer r_;
    Bare bare_;
    bool madeList_ = false;
    fnd::Value rList_;
    std::unordered_map<const Element*, bool> seen_;
};

// The cheap pointer test spares the comparison when graphics share the element. Nothing is
// remembered between calls, unlike in SameAsRepresentative.
template <class Element>
bool sameElement(const std::shared_ptr<const Element>& a, const std::shared_ptr<const Element>& b) {
    return a == b || stylesEqual(a, b);
}

// ZDStyleChitSimilar against one representative, for a whole list.
class Similarity {
public:
    // The stroke needs two memories because the answers differ: a stroke with only another
    // arrowhead fails stroke_ and passes bareStroke_.
    explicit Similarity(const ZDStyleChitSnapshot& r)
        : r_(r), fill_(r.fill, nullptr), shadow_(r.shadow, nullptr), stroke_(r.stroke, nullptr),
          bareStroke_(r.stroke, &bareStroke) {}

    // Not const, since the element memories fill as it runs; one Similarity must therefore not be
    // used by two threads at once.
    bool operator()(const ZDStyleChitSnapshot& g, unsigned filter) {
        using namespace ZDStyleKind;
        using Kind = ZDStyleChitSnapshot::Kind;
        // Has to come before the bit tests: All is a mask that would also satisfy them, and they
        // never compare the class.
        if (filter == All) return everyStyle(g);
        if (g.kind != r_.kind || g.shaped != r_.shaped) return false;
        if ((filter & Fill) && !fill_(g.fill)) return false;
        if ((filter & Shadow) && !shadow_(g.shadow)) return false;
        if ((filter & Stroke) && !bareStroke_(g.stroke)) return false;
        if (r_.kind == Kind::Line) {
            if ((filter & LineType) && g.lineType != r_.lineType) return false;
            // Ends compare by type alone; any other difference between two ends of one type does
            // not count here.
            if ((filter & Arrows) && (g.headArrow != r_.headArrow || g.tailArrow != r_.tailArrow)) return false;
        }
        if (r_.kind == Kind::Solid) {
            if ((filter & Font) && !sameElement(g.font, r_.font)) return false;
            if ((filter & Image) && !sameImage(g, r_, true)) return false;
            if ((filter & TextPlacement) && !sameElement(g.textPosition, r_.textPosition)) return false;
            if ((filter & ZDStyleKind::Shape) && r_.shaped && !sameShape(g, r_)) return false;
        }
        return true;
    }

private:
    // similarInEveryStyle with the representative's lists kept.
    bool everyStyle(const ZDStyleChitSnapshot& g) {
        using Kind = ZDStyleChitSnapshot::Kind;
        if (g.className != r_.className || g.kind != r_.kind) return false;
        // Members are compared with the matching members, not with the representative itself, so
        // the kept lists cannot serve them.
        if (g.kind == Kind::Table || g.kind == Kind::Group) return similarInEveryStyle(g, r_);
        if (!stroke_(g.stroke) || !fill_(g.fill) || !shadow_(g.shadow)) return false;
        if (g.kind != Kind::Solid) return true;
        if (!sameElement(g.font, r_.font) || !sameElement(g.textPosition, r_.textPosition) || !sameImage(g, r_, false))
            return false;
        return !r_.shaped || sameShape(g, r_);
    }

    // A reference, not a copy: the representative must stay in place while this object lives.
    const ZDStyleChitSnapshot& r_;
    SameAsRepresentative<FillStyleElement> fill_;
    SameAsRepresentative<ShadowStyleElement> shadow_;
    SameAsRepresentative<StrokeStyleElement> stroke_, bareStroke_;
};

}  // namespace

// Must sort graphics as of() does, in the same order of tests, because callers use it to decide
// whether snapshots are worth taking at all.
std::pair<ZDStyleChitSnapshot::Kind, bool> ZDStyleChitSnapshot::kindOf(const Graphic& graphic) {
    if (dynamic_cast<const Group*>(&graphic))
        return {dynamic_cast<const TableGroup*>(&graphic) ? Kind::Table : Kind::Group, false};
    if (dynamic_cast<const SolidGraphic*>(&graphic))
        return {Kind::Solid, dynamic_cast<const ShapedGraphic*>(&graphic) != nullptr};
    if (dynamic_cast<const LineGraphic*>(&graphic)) return {Kind::Line, false};
    return {Kind::Other, false};
}

ZDStyleChitSnapshot ZDStyleChitSnapshot::of(const Graphic& graphic) {
    ZDStyleChitSnapshot s;
    s.className = graphic.className();
    s.fill = graphic.fillStyle();
    s.stroke = graphic.strokeStyle();
    s.shadow = graphic.shadowStyle();
    if (auto* group = dynamic_cast<const Group*>(&graphic)) {
        s.kind = dynamic_cast<const TableGroup*>(&graphic) ? Kind::Table : Kind::Group;
        s.members.reserve(group->graphics().size());
        // Null members are left out, so members can be shorter than the group's own list.
        for (const auto& m : group->graphics())
            if (m) s.members.push_back(of(*m));
    } else if (auto* solid = dynamic_cast<const SolidGraphic*>(&graphic)) {
        s.kind = Kind::Solid;
        s.font = solid->fontStyle();
        s.textPosition = solid->textPositionStyle();
        s.image = solid->imageFill();
        const TextArea* text = solid->textArea();
        // A solid with no text area at all counts as having empty text.
        s.textEmpty = !text || text->isEmpty();
        if (auto* shaped = dynamic_cast<const ShapedGraphic*>(&graphic)) {
            s.shaped = true;
            s.shape = shaped->shape();
        }
    } else if (auto* line = dynamic_cast<const LineGraphic*>(&graphic)) {
        s.kind = Kind::Line;
        s.lineType = line->lineType();
        // Without a stroke both ends stay 0, the value endType gives for an absent end.
        if (s.stroke) {
            s.headArrow = endType(s.stroke->headArrow());
            s.tailArrow = endType(s.stroke->tailArrow());
        }
    }
    return s;
}

// Sets the upper limit for the classification: a chit not offered here cannot appear, however
// alike the graphics are.
unsigned ZDStyleChitCandidates(const ZDStyleChitSnapshot& r, bool isCanvasBackground) {
    using namespace ZDStyleKind;
    using Kind = ZDStyleChitSnapshot::Kind;
    if (r.kind == Kind::Solid) {
        // The background never offers shadow, shape, font or text placement, even when its
        // snapshot holds them.
        if (isCanvasBackground) return Fill | Stroke | Image;
        unsigned c = Fill | Stroke | Shadow | Image | TextPlacement;
        if (r.shaped) c |= ZDStyleKind::Shape;
        // Font: text to show, or a font of its own for new text.
        if (!r.textEmpty || r.font) c |= Font;
        return c;
    }
    // Lines carry no font of their own here: their labels are graphics.
    if (r.kind == Kind::Line) return Stroke | Shadow | LineType | Arrows;
    // Tables, groups and other graphics offer no single aspect; a table can still earn the
    // all-styles chit.
    return 0;
}

// Bits that do not apply to the kind are ignored rather than failed: asking for Font between two
// lines answers true. Callers should therefore limit filter to what ZDStyleChitCandidates offers.
bool ZDStyleChitSimilar(const ZDStyleChitSnapshot& g, const ZDStyleChitSnapshot& r, unsigned filter) {
    using namespace ZDStyleKind;
    using Kind = ZDStyleChitSnapshot::Kind;
    if (filter == All) return similarInEveryStyle(g, r);
    // Aspects compare only between graphics of one kind: a shape's fill
    // never matches a line.
    const bool sameKind = g.kind == r.kind && g.shaped == r.shaped;
    if (!sameKind) return false;
    if ((filter & Fill) && !stylesEqual(g.fill, r.fill)) return false;
    if ((filter & Shadow) && !stylesEqual(g.shadow, r.shadow)) return false;
    if ((filter & Stroke) && !stylesEqual(bareStroke(g.stroke), bareStroke(r.stroke))) return false;
    if (r.kind == Kind::Line) {
        if ((filter & LineType) && g.lineType != r.lineType) return false;
        if ((filter & Arrows) && (g.headArrow != r.headArrow || g.tailArrow != r.tailArrow)) return false;
    }
    if (r.kind == Kind::Solid) {
        if ((filter & Font) && !stylesEqual(g.font, r.font)) return false;
        if ((filter & Image) && !sameImage(g, r, true)) return false;
        if ((filter & TextPlacement) && !stylesEqual(g.textPosition, r.textPosition)) return false;
        if ((filter & ZDStyleKind::Shape) && r.shaped && !sameShape(g, r)) return false;
    }
    return true;
}

// Works on the snapshots alone. An empty list, or one with mixed kinds, returns a result with no
// chits at all.
ZDStyleChitClassification ZDClassifyStyleChits(const std::vector<ZDStyleChitSnapshot>& graphics,
                                               bool isCanvasBackground) {
    using Kind = ZDStyleChitSnapshot::Kind;
    ZDStyleChitClassification out;
    if (graphics.empty()) return out;
    const ZDStyleChitSnapshot& r = graphics.front();
    // A graphic of another kind matches the representative in no aspect and
    // not in every style.
    for (const ZDStyleChitSnapshot& g : graphics)
        if (g.kind != r.kind || g.shaped != r.shaped) return out;
    // Plain groups and other graphics start without the all-styles chit, so nothing can earn it
    // for them.
    bool all = r.kind == Kind::Solid || r.kind == Kind::Line || r.kind == Kind::Table;
    unsigned candidates = ZDStyleChitCandidates(r, isCanvasBackground);
    bool stopped = false;
    Similarity similar(r);
    for (const ZDStyleChitSnapshot& g : graphics) {
        // Nothing is left that a further graphic could strike out, so the rest of a long list is
        // skipped.
        if (!all && candidates == 0) {
            stopped = true;
            break;
        }
        // Once false it stays false, and the costly whole comparison is not run again.
        if (all) all = similar(g, ZDStyleKind::All);
        // Bits are only ever removed. If the representative offers Fill and Stroke and the second
        // graphic has another fill, Stroke alone is tested from the third on.
        for (unsigned code : ZDStyleChitOrder)
            if ((candidates & code) && !similar(g, code)) candidates &= ~code;
    }
    out.allStyles = all && !stopped;
    // Follows the showing order, not the numeric one: candidates of 21 (1, 4 and 16) give the list
    // 1, 16, 4.
    for (unsigned code : ZDStyleChitOrder)
        if (candidates & code) out.kinds.push_back(code);
    return out;
}
