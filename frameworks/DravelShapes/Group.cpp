/*
 * Makes a front-to-back list of graphics act as one graphic, with index 0 frontmost. The group's
 * box is derived from its members' frames, so geometry operations change the members first and
 * then compute the box again. While such an operation runs, memberChangeDepth_ is above zero and
 * the members' own change notices are held back, so that the group announces one change. Style,
 * text and hit-test calls are passed on to the members. Grouping and ungrouping move members
 * between owners through undoable list changes.
 */
#include "DravelShapes/Group.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StrokeDrawing.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "draw/Context.h"
#include "draw/PathBoolean.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"

Group::Group() { stroke_ = nullptr; }

Group::~Group() {
    // Members are shared and can outlive the group, so their back pointers are cleared, but only
    // where they still point here: a member may have been adopted elsewhere since.
    for (auto& g : graphics_)
        if (g && g->owner() == this) g->setOwner(nullptr);
}

std::shared_ptr<Group> Group::groupWithGraphics(std::vector<std::shared_ptr<Graphic>> graphics) {
    auto g = std::make_shared<Group>();
    g->adoptGraphics(std::move(graphics));
    return g;
}

// Replaces the list without undo or change notices; setGraphics wraps it with both. Old members
// are released before new ones are adopted, so a graphic in both lists ends up owned by the group
// again.
void Group::adoptGraphics(std::vector<std::shared_ptr<Graphic>> graphics) {
    for (auto& g : graphics_)
        if (g && g->owner() == this) g->setOwner(nullptr);
    graphics_.clear();
    for (auto& g : graphics) {
        // Null entries and the group itself are dropped; a group holding itself would recurse
        // without end.
        if (!g || g.get() == this) continue;
        // A virtual group leaves its members with their owners.
        if (!virtual_) g->setOwner(this);
        graphics_.push_back(std::move(g));
    }
    // IDs are assigned once the list is complete, and only if the group already reaches a model.
    if (!virtual_)
        if (ZDModel* m = model())
            for (auto& g : graphics_) m->assignUniqueIDsToGraphic(*g);
    recomputeBounds();
}

draw::Rect Group::computeBoundsWithGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    draw::Rect r;
    // The flag lets the first frame replace the empty start box, which would otherwise pull the
    // origin into the result. Frames (10,10,20,20) and (50,0,10,10) give (10,0,50,30).
    bool first = true;
    for (const auto& g : graphics) {
        if (!g) continue;
        draw::Rect f = g->frame();
        if (first) { r = f; first = false; }
        else {
            double x0 = std::fmin(r.minX(), f.minX()), y0 = std::fmin(r.minY(), f.minY());
            double x1 = std::fmax(r.maxX(), f.maxX()), y1 = std::fmax(r.maxY(), f.maxY());
            r = {x0, y0, x1 - x0, y1 - y0};
        }
    }
    return r;
}

// The box is always upright round the members' frames, so the group's own rotation goes back to 0
// with it.
void Group::recomputeBounds() {
    bounds_ = computeBoundsWithGraphics(graphics_);
    rotation_ = 0;
}

// The undoable way to change the member list. The old list is registered before it is replaced,
// and the shared pointers in it keep removed members alive for undo. The same members in the same
// order record nothing.
void Group::setGraphics(std::vector<std::shared_ptr<Graphic>> graphics, fnd::UndoManager* undoManager) {
    if (graphics == graphics_) return;
    undoManager = recorded(undoManager);
    auto old = graphics_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) { static_cast<Group&>(g).setGraphics(old, undoManager); });
    willChange();
    adoptGraphics(std::move(graphics));
    didChange(GraphicChangeGeometry | GraphicChangeContent);
    fnd::NotificationCenter::defaultCenter().post(GroupDidSetGraphicsNotification, this);
}

// ---- owner of the members ------------------------------------------------------------

void Group::graphicWillChange(Graphic&) {
    // At depth above zero the group is changing its members itself and has already called
    // willChange.
    if (memberChangeDepth_ == 0) willChange();
}

void Group::graphicDidChange(Graphic&, int code, const draw::Rect&) {
    if (memberChangeDepth_ != 0) {
        // moveBy compares this count before and after its loop to learn whether a member did
        // something other than move.
        if (!translationBeingNoticed()) ++memberChangesBesidesMoves_;
        return;
    }
    // The box is brought up to date first, so that whoever didChange tells finds the new one.
    if (code & GraphicChangeGeometry) recomputeBounds();
    didChange(code);
}

// Edits a copy of the list, since setGraphics needs the old one intact to compare and to record.
// Returns false if the graphic is not a direct member.
bool Group::takeOutGraphic(Graphic& member, fnd::UndoManager* undoManager) {
    auto it = std::find_if(graphics_.begin(), graphics_.end(), [&](const auto& g) { return g.get() == &member; });
    if (it == graphics_.end()) return false;
    auto list = graphics_;
    list.erase(list.begin() + (it - graphics_.begin()));
    setGraphics(std::move(list), undoManager);
    return true;
}

// Asks up the chain of owners; a group without an owner answers 0.
long Group::nextUniqueID() {
    if (GraphicOwner* o = owner()) return o->nextUniqueID();
    return 0;
}

// ---- geometry -------------------------------------------------------------------------

void Group::setBoundsRaw(const draw::Rect& nb) {
    // Scales each member's centre and size from the old box to the new one. Going from
    // (0,0,100,50) to (0,0,200,50), a member centred at x = 25 and 20 wide moves to x = 50 and
    // becomes 40 wide.
    draw::Rect ob = bounds_;
    ++memberChangeDepth_;
    for (auto& g : graphics_) {
        draw::Rect gb = g->geometricBounds();
        // A box with no width or height cannot give a ratio, so that direction keeps its scale.
        double sx = ob.width() > 0 ? nb.width() / ob.width() : 1, sy = ob.height() > 0 ? nb.height() / ob.height() : 1;
        draw::Point c = g->center();
        draw::Point nc{nb.x() + (c.x - ob.x()) * sx, nb.y() + (c.y - ob.y()) * sy};
        // Members get no undo manager here, so they record no steps of their own for this resize.
        g->setCenter(nc, {gb.width() * sx, gb.height() * sy}, nullptr);
    }
    --memberChangeDepth_;
    bounds_ = nb;
    // The box is taken from what the members now cover, which can differ from the one asked for.
    // An empty group keeps the requested box.
    if (!graphics_.empty()) recomputeBounds();
}

void Group::setBounds(const draw::Rect& bounds, fnd::UndoManager* undoManager) {
    Graphic::setBounds(bounds, recorded(undoManager));
}

void Group::moveBy(double dx, double dy, fnd::UndoManager* undoManager) {
    if ((dx == 0 && dy == 0) || !std::isfinite(dx) || !std::isfinite(dy)) return;
    undoManager = recorded(undoManager);
    // A move of the group where each member's change was a move that it
    // told the group of, and the box kept its size.
    bool told = true;
    for (auto& g : graphics_) told = told && g->notificationsAllowed();
    const unsigned long besidesMoves = memberChangesBesidesMoves_;
    // Lives until the function returns, so the final didChange still runs within it.
    Translating translating(*this);
    willChange();
    ++memberChangeDepth_;
    for (auto& g : graphics_) g->moveBy(dx, dy, undoManager);
    --memberChangeDepth_;
    // Must come before didChange, which is what reports the change. A member with its notices off
    // counts as well, since the group could not hear what it did.
    if (!told || memberChangesBesidesMoves_ != besidesMoves) changeIsNotAMove();
    recomputeBounds();
    didChange(GraphicChangeGeometry);
}

// The angle is a turn from the present position, not a target: because the group's rotation stays
// 0, setting 30 twice turns the members by 60.
void Group::setRotation(double degrees, fnd::UndoManager* undoManager) {
    // A group has no rotation of its own: it turns its members about its centre.
    rotateAbout(degrees, center(), undoManager);
}

void Group::rotateAbout(double degrees, draw::Point c, fnd::UndoManager* undoManager) {
    if (!std::isfinite(degrees) || degrees == 0 || !std::isfinite(c.x) || !std::isfinite(c.y)) return;
    undoManager = recorded(undoManager);
    // Read from the last call back: move c to the origin, turn, move back. Points keep their
    // distance from c.
    draw::AffineTransform t = draw::AffineTransform::translation(c.x, c.y);
    t.rotateDegrees(degrees);
    t.translate(-c.x, -c.y);
    willChange();
    ++memberChangeDepth_;
    for (auto& g : graphics_) {
        draw::Rect gb = g->geometricBounds();
        // The centre travels round c while the size stays; the member's own angle follows
        // separately. A member at 15 degrees turned by 90 gets 105, and one that cannot rotate
        // only changes place.
        g->setCenter(t.transformPoint(g->center()), gb.size, undoManager);
        if (g->canRotate()) g->setRotation(g->rotation() + degrees, undoManager);
    }
    --memberChangeDepth_;
    recomputeBounds();
    didChange(GraphicChangeGeometry);
}

// This and the style setters below leave memberChangeDepth_ alone, so each member that tells its
// owner of a change makes the group announce one too.
void Group::scaleStroke(double factor, fnd::UndoManager* um) {
    for (auto& g : graphics_) g->scaleStroke(factor, um);
}
void Group::scaleText(double factor, fnd::UndoManager* um) {
    for (auto& g : graphics_) g->scaleText(factor, um);
}
void Group::setFillStyle(std::shared_ptr<const FillStyleElement> f, fnd::UndoManager* um) {
    for (auto& g : graphics_) g->setFillStyle(f, um);
}
void Group::setStrokeStyle(std::shared_ptr<const StrokeStyleElement> s, fnd::UndoManager* um) {
    for (auto& g : graphics_) g->setStrokeStyle(s, um);
}
void Group::setShadowStyle(std::shared_ptr<const ShadowStyleElement> s, fnd::UndoManager* um) {
    for (auto& g : graphics_) g->setShadowStyle(s, um);
}
void Group::addFillStyles(std::vector<std::shared_ptr<const FillStyleElement>>& out) const {
    for (auto& g : graphics_) g->addFillStyles(out);
}
void Group::addStrokeStyles(std::vector<std::shared_ptr<const StrokeStyleElement>>& out) const {
    for (auto& g : graphics_) g->addStrokeStyles(out);
}
void Group::addEditableText(std::vector<TextArea*>& out) const {
    for (auto& g : graphics_) g->addEditableText(out);
}
// One member that can take the style is enough, while applyStyle hands it to all of them.
bool Group::canApplyStyle(std::string_view name) const {
    for (auto& g : graphics_)
        if (g->canApplyStyle(name)) return true;
    return false;
}
void Group::applyStyle(const StyleDictionary& d, fnd::UndoManager* um) {
    for (auto& g : graphics_) g->applyStyle(d, um);
}

bool Group::isSimilarToGraphic(const Graphic& other, bool filterStyles, long styleMask) const {
    auto* o = dynamic_cast<const Group*>(&other);
    // The class names are compared as well because the cast also accepts subclasses of Group.
    // Members are then compared pairwise, so the same members in another order are not similar.
    if (!o || std::string_view(className()) != other.className() || o->graphics_.size() != graphics_.size()) return false;
    for (std::size_t i = 0; i < graphics_.size(); ++i)
        if (!graphics_[i]->isSimilarToGraphic(*o->graphics_[i], filterStyles, styleMask)) return false;
    return true;
}

// The group's own name wins; otherwise the frontmost member with any text supplies it.
std::string Group::displayText() const {
    if (!graphicName().empty()) return graphicName();
    for (auto& g : graphics_) {
        std::string t = g->displayText();
        if (!t.empty()) return t;
    }
    return {};
}

draw::Rect Group::drawingBounds() const {
    draw::Rect r;
    for (auto& g : graphics_) r = draw::unionRect(r, g->drawingBounds());
    return r;
}

draw::Rect Group::drawingBoundsWithoutShadow() const {
    draw::Rect r;
    for (auto& g : graphics_) r = draw::unionRect(r, g->drawingBoundsWithoutShadow());
    return r;
}

draw::BezierPath Group::untransformedPath() const { return draw::BezierPath::rect(bounds_); }

draw::BezierPath Group::solidPath() const {
    draw::BezierPath p;
    // Outlines are appended from back to front, the order in which the members are drawn.
    for (auto it = graphics_.rbegin(); it != graphics_.rend(); ++it) p.append((*it)->solidPath());
    return p;
}

// ---- hit testing -----------------------------------------------------------------------

bool Group::isHitByPoint(draw::Point p, double padding, bool clickThrough) const {
    for (auto& g : graphics_)
        if (g->isHitByPoint(p, padding, clickThrough)) return true;
    return false;
}

// The search runs from the front, so where members overlap the frontmost one is returned.
Graphic* Group::hitGraphic(draw::Point p, double padding, bool clickThrough) {
    for (auto& g : graphics_)
        if (g->isHitByPoint(p, padding, clickThrough)) return g.get();
    return nullptr;
}

TextArea* Group::textAreaAtPoint(draw::Point p) const {
    for (auto& g : graphics_)
        if (TextArea* t = g->textAreaAtPoint(p)) return t;
    return nullptr;
}

// A nested group contributes its members rather than itself, at any depth.
void Group::addFlattenedGraphics(std::vector<Graphic*>& out) {
    for (auto& g : graphics_) g->addFlattenedGraphics(out);
}

void Group::resetConnectionsWithUndoManager(fnd::UndoManager* um) {
    Graphic::resetConnectionsWithUndoManager(recorded(um));
    for (auto& g : graphics_) g->resetConnectionsWithUndoManager(recorded(um));
}

void Group::detachConnectionsToGraphic(Graphic& target, fnd::UndoManager* um) {
    Graphic::detachConnectionsToGraphic(target, um);
    for (auto& g : graphics_) g->detachConnectionsToGraphic(target, um);
}

// ---- drawing -----------------------------------------------------------------------------

void Group::drawWithViewSettingsAndNoShadow(draw::Context& cx, const ZDDrawingViewProperties& properties) const {
    ZDDrawingViewProperties inner = properties;
    // Members of a selected group are not highlighted one by one.
    bool selected = properties.drawSelection && properties.graphicIsSelected(*this);
    // Merged, the members are not drawn at all: one combined outline takes their place. The
    // selection goes on top in either case.
    if (drawMerged_ && !graphics_.empty()) {
        drawMergedGraphic(cx);
        if (selected) drawSelection(cx, properties);
        return;
    }
    for (auto it = graphics_.rbegin(); it != graphics_.rend(); ++it) (*it)->drawWithViewSettings(cx, inner);
    if (selected) drawSelection(cx, properties);
}

void Group::drawShadow(draw::Context& cx, const ZDDrawingViewProperties& properties) const {
    // Merged, the group casts its frontmost member's shadow from the merged outline.
    if (drawMerged_) drawMergedShadowAtLevel(cx, properties, 1);
}

void Group::setDrawMerged(bool on, fnd::UndoManager* undoManager) {
    if (on == drawMerged_) return;
    // Undo can use the negated value because the early return leaves only real switches.
    registerUndo(recorded(undoManager), [on, undoManager](Graphic& g) { static_cast<Group&>(g).setDrawMerged(!on, undoManager); });
    willChange();
    drawMerged_ = on;
    didChange(GraphicChangeStyle);
}

void Group::setDrawMergedType(int type, fnd::UndoManager* undoManager) {
    // Unknown types become 0 before the comparison. mergedPath uses the value as an index into a
    // table of four, so it must stay within 0 to 3.
    if (type < 0 || type > 3) type = 0;
    if (type == drawMergedType_) return;
    int old = drawMergedType_;
    registerUndo(recorded(undoManager), [old, undoManager](Graphic& g) { static_cast<Group&>(g).setDrawMergedType(old, undoManager); });
    willChange();
    drawMergedType_ = type;
    didChange(GraphicChangeStyle);
}

draw::BezierPath Group::mergedPath() const {
    draw::BezierPath out;
    bool first = true;
    const draw::PathOperation ops[4] = {draw::PathOperation::Union, draw::PathOperation::Intersection,
                                        draw::PathOperation::Difference, draw::PathOperation::ExclusiveOr};
    for (const auto& g : graphics_) {
        draw::BezierPath p = g->solidPath();
        if (first) {
            out = p;
            first = false;
        } else {
            // Operations run from front to back on the result so far. For difference, members A, B
            // and C give (A - B) - C: the frontmost shape is cut by those behind it.
            out = draw::combinePaths(out, p, ops[drawMergedType_]);
        }
    }
    return out;
}

// Picks the member whose fill, stroke and shadow the merged outline takes. Without a solid member
// it is the frontmost one, and null only for an empty group.
const Graphic* Group::frontmostSolidMember() const {
    for (const auto& g : graphics_)
        if (g->isSolidGraphic()) return g.get();
    return graphics_.empty() ? nullptr : graphics_.front().get();
}

void Group::drawMergedShadowAtLevel(draw::Context& cx, const ZDDrawingViewProperties&, int level) const {
    const Graphic* front = frontmostSolidMember();
    auto shadow = front ? front->shadowStyle() : nullptr;
    if (!shadow || !shadow->draws() || shadow->shadowType() != level) return;
    draw::AffineTransform ctm = cx.getTransform();
    // Offset and blur are carried through the current transform by hand before they are set on the
    // context.
    draw::Size off = ctm.transformSize({shadow->shadowVector().x, shadow->shadowVector().y});
    draw::Shadow sh;
    sh.offset = off;
    // The root of the determinant is the mean scale: at scale 2 the determinant is 4, so a
    // fuzziness of 3 becomes a blur of 6.
    sh.blurRadius = shadow->fuzziness() * std::sqrt(std::fabs(ctm.determinant()));
    sh.color = shadow->color();
    // Saving and restoring the state confines the shadow to this one fill.
    cx.saveGState();
    cx.setShadow(sh);
    cx.fill(mergedPath(), draw::Color::blackColor());
    cx.restoreGState();
}

void Group::drawMergedGraphic(draw::Context& cx) const {
    const Graphic* front = frontmostSolidMember();
    if (!front) return;
    draw::BezierPath path = mergedPath();
    // The fill is painted before the stroke so that it does not cover the inner half of the line.
    if (auto f = front->fillStyle(); f && f->draws()) SolidGraphic::drawFill(cx, path, *f, path.bounds());
    if (auto s = front->strokeStyle(); s && s->draws() && s->drawnLineWidth() > 0) {
        s->applyToPath(path);
        drawStyledStroke(cx, path, *s, true);
    }
}

void Group::drawShadowAtLevel(draw::Context& cx, const ZDDrawingViewProperties& properties, int level) const {
    if (drawMerged_) return drawMergedShadowAtLevel(cx, properties, level);
    for (auto it = graphics_.rbegin(); it != graphics_.rend(); ++it) (*it)->drawShadowAtLevel(cx, properties, level);
}

// ---- archiving ------------------------------------------------------------------------------

fnd::Value Group::propertyListRepresentation(PropertyListExportContext* context) const {
    fnd::Value v = Graphic::propertyListRepresentation(context);
    fnd::Array members;
    for (auto& g : graphics_) members.push_back(g->propertyListRepresentation(context));
    v.set("Graphics", fnd::Value(std::move(members)));
    // The options are written only when they differ from the defaults the loader assumes for
    // absent keys.
    if (onlyConnectToTheGroup_) v.set("OnlyConnectToTheGroup", true);
    if (drawMerged_) v.set("DrawMerged", true);
    if (drawMergedType_ != 0) v.set("DrawMergedType", drawMergedType_);
    return v;
}

void Group::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context, bool preserveUniqueID) {
    Graphic::loadPropertyListRepresentation(plist, context, preserveUniqueID);
    // Clears any stroke the base class may have loaded, as the constructor does.
    stroke_ = nullptr;
    onlyConnectToTheGroup_ = plist["OnlyConnectToTheGroup"].boolValue(false);
    drawMerged_ = plist["DrawMerged"].boolValue(false);
    long long mergedType = plist["DrawMergedType"].integerValue(0);
    // The range is checked on the wide integer, before narrowing could turn a huge value into a
    // valid one.
    drawMergedType_ = mergedType >= 0 && mergedType <= 3 ? static_cast<int>(mergedType) : 0;
    std::vector<std::shared_ptr<Graphic>> members;
    for (const auto& m : plist["Graphics"].arrayValue())
        if (auto g = Graphic::graphicWithPropertyListRepresentation(m, context, preserveUniqueID)) members.push_back(g);
    // Comes last, since it replaces the loaded box with one computed from the members just read.
    // Entries that give no graphic have been left out.
    adoptGraphics(std::move(members));
}

void Group::restoreFromArchiveWithContext(PropertyListImportContext* context) {
    Graphic::restoreFromArchiveWithContext(context);
    for (auto& g : graphics_) g->restoreFromArchiveWithContext(context);
    // Restoring may alter the members' frames, so the box waits for all of them.
    recomputeBounds();
}

// ---- grouping ------------------------------------------------------------------------------

std::shared_ptr<Group> Group::groupGraphics(const std::vector<std::shared_ptr<Graphic>>& given,
                                            fnd::UndoManager* undoManager) {
    // A graphic named twice is grouped once (it would stay on its layer while
    // the group also held it).
    std::vector<std::shared_ptr<Graphic>> graphics;
    std::unordered_set<const Graphic*> seen;
    for (const auto& g : given)
        if (seen.insert(g.get()).second) graphics.push_back(g);
    // Counted after duplicates are dropped, so the same graphic given twice makes no group. This
    // refusal and the next come before anything is changed.
    if (graphics.size() < 2) return nullptr;
    ZDLayer* layer = graphics.front() ? graphics.front()->layer() : nullptr;
    GraphicOwner* owner = graphics.front() ? graphics.front()->owner() : nullptr;
    // All members must share one owner, because a single list gives them up and receives the
    // group.
    for (const auto& g : graphics)
        if (!g || g->owner() != owner) return nullptr;
    // Members in the owner's front-to-back order.
    std::vector<std::shared_ptr<Graphic>> ordered = graphics;
    long front = -1;
    if (layer && owner == static_cast<GraphicOwner*>(layer)) {
        std::sort(ordered.begin(), ordered.end(),
                  [&](const auto& a, const auto& b) { return layer->indexOfGraphic(a.get()) < layer->indexOfGraphic(b.get()); });
        // Read before the members are taken out. It stays valid because nothing ahead of the
        // frontmost member is removed: members at 2 and 5 give a group at 2.
        front = layer->indexOfGraphic(ordered.front().get());
    }
    // Done while the members still belong to the old owner; joining the new group changes their
    // owner.
    for (const auto& g : ordered)
        if (owner) owner->takeOutGraphic(*g, undoManager);
    // The members join the group with undo, so redoing the grouping gives
    // the group its members back.
    auto group = std::make_shared<Group>();
    group->setGraphics(ordered, undoManager);
    if (front >= 0) layer->insertGraphic(group, static_cast<std::size_t>(front), undoManager);
    else if (owner && owner->ownerGroup()) {
        // Inside a parent group no index was worked out, so the new group goes to the front of the
        // parent's list. Without any owner it is simply returned unowned.
        Group* parent = owner->ownerGroup();
        auto list = parent->graphics();
        list.insert(list.begin(), group);
        parent->setGraphics(std::move(list), undoManager);
    }
    return group;
}

// Replaces the group by its members at its place in the layer or parent group. The result is empty
// if the group has no owner or no members, or if the owner is neither of these.
std::vector<std::shared_ptr<Graphic>> Group::ungroupWithUndoManager(fnd::UndoManager* undoManager) {
    std::vector<std::shared_ptr<Graphic>> members = graphics_;
    GraphicOwner* o = owner();
    if (!o || members.empty()) return {};
    // Keeps the group alive once its owner's list lets go of it; the code below still uses it.
    auto self = std::static_pointer_cast<Group>(selfReference());
    if (ZDLayer* l = layer(); l && o == static_cast<GraphicOwner*>(l)) {
        // The index has to be read before the group leaves the layer.
        long index = l->indexOfGraphic(this);
        l->takeOutGraphic(*this, undoManager);
        // The members leave the group (undo gives them back to it).
        setGraphics({}, undoManager);
        // Inserting from last to first at one index keeps the order: for A, B, C at index 2, C
        // goes in first and is pushed back by B and then A, ending at 2, 3 and 4.
        for (std::size_t i = members.size(); i-- > 0;)
            l->insertGraphic(members[i], static_cast<std::size_t>(std::max(0L, index)), undoManager);
    } else if (Group* parent = o->ownerGroup()) {
        // Works on a copy, so the parent's list changes in one undoable step, with the members
        // going in where the group stood.
        auto list = parent->graphics();
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& g) { return g.get() == this; });
        std::size_t at = static_cast<std::size_t>(it - list.begin());
        if (it != list.end()) list.erase(it);
        setGraphics({}, undoManager);
        list.insert(list.begin() + static_cast<long>(std::min(at, list.size())), members.begin(), members.end());
        parent->setGraphics(std::move(list), undoManager);
    } else {
        return {};
    }
    return members;
}

void Group::setOnlyConnectToTheGroup(bool on, fnd::UndoManager* undoManager) {
    if (on == onlyConnectToTheGroup_) return;
    registerUndo(recorded(undoManager), [on, undoManager](Graphic& g) {
        static_cast<Group&>(g).setOnlyConnectToTheGroup(!on, undoManager);
    });
    willChange();
    onlyConnectToTheGroup_ = on;
    didChange(GraphicChangeConnections);
}

Graphic* Group::firstLevelHitGraphic(draw::Point p, double padding) {
    for (auto& g : graphics_)
        if (g->isHitByPoint(p, padding, false)) return g.get();
    return nullptr;
}

// Goes down through nested groups as long as one of their members is hit. If a hit group has no
// such member, the group itself is the answer.
Graphic* Group::deepestHitGraphic(draw::Point p, double padding) {
    Graphic* hit = firstLevelHitGraphic(p, padding);
    while (hit && hit->isGroup()) {
        Graphic* inner = static_cast<Group*>(hit)->firstLevelHitGraphic(p, padding);
        if (!inner) break;
        hit = inner;
    }
    return hit;
}

void Group::flipHorizontallyWithUndoManager(fnd::UndoManager* undoManager) {
    undoManager = recorded(undoManager);
    double cx = bounds_.midX();
    willChange();
    ++memberChangeDepth_;
    for (auto& g : graphics_) {
        draw::Point c = g->center();
        // Mirrors the centre across the box's middle; the member then flips in place. With the
        // middle at 50, a centre at 20 moves to 80.
        g->setCenter({2 * cx - c.x, c.y}, g->geometricBounds().size, undoManager);
        g->flipHorizontallyWithUndoManager(undoManager);
    }
    --memberChangeDepth_;
    recomputeBounds();
    didChange(GraphicChangeGeometry);
}

void Group::flipVerticallyWithUndoManager(fnd::UndoManager* undoManager) {
    undoManager = recorded(undoManager);
    double cy = bounds_.midY();
    willChange();
    ++memberChangeDepth_;
    for (auto& g : graphics_) {
        draw::Point c = g->center();
        // The same mirroring along y: with the middle at 30, a centre at 10 moves to 50.
        g->setCenter({c.x, 2 * cy - c.y}, g->geometricBounds().size, undoManager);
        g->flipVerticallyWithUndoManager(undoManager);
    }
    --memberChangeDepth_;
    recomputeBounds();
    didChange(GraphicChangeGeometry);
}

void Group::endTrackingKnobWithUndoManager(fnd::UndoManager* undoManager) {
    // Compared before the base class ends the tracking, while trackingKnob_ still holds the box
    // from which the resize is judged.
    const bool resized = trackingKnob_ && !(trackingKnob_->bounds == bounds_);
    Graphic::endTrackingKnobWithUndoManager(recorded(undoManager));
    // Members joined to graphics outside were pulled back by their
    // connections once the resize ended: the box is made again round what
    // they cover now, whether or not each told the group.
    if (resized && _containsExternalConnection()) {
        forceRecomputeBounds();
        resetPath();
    }
}

// Saves the state of the innermost members only; stopManipulationByGroupWithUndoManager finishes
// the same flattened set.
void Group::startManipulationByGroupWithUndoManager(fnd::UndoManager*) {
    std::vector<Graphic*> flat;
    addFlattenedGraphics(flat);
    for (Graphic* g : flat) g->saveGeometricBoundsStateForImpendingManipulation();
}

void Group::stopManipulationByGroupWithUndoManager(fnd::UndoManager* undoManager) {
    std::vector<Graphic*> flat;
    addFlattenedGraphics(flat);
    for (Graphic* g : flat) g->finishGeometricManipulationWithUndoManager(recorded(undoManager));
    // Made again after the last member is finished, so the box reflects all their final places.
    forceRecomputeBounds();
}

bool Group::_containsExternalConnection() const {
    std::vector<Graphic*> flat;
    const_cast<Group*>(this)->addFlattenedGraphics(flat);
    // Links between two graphics of the group do not count; only a connected graphic, label line
    // or line end beyond this set does.
    auto inside = [&](const Graphic* g) { return g == this || std::find(flat.begin(), flat.end(), g) != flat.end(); };
    for (Graphic* g : flat) {
        for (Graphic* d : g->connectedGraphics())
            if (!inside(d)) return true;
        if (Graphic* line = g->labelConnectionLine(); line && !inside(line)) return true;
        if (g->isLineGraphic()) {
            auto* l = static_cast<LineGraphic*>(g);
            if ((l->headGraphic() && !inside(l->headGraphic())) || (l->tailGraphic() && !inside(l->tailGraphic()))) return true;
        }
    }
    return false;
}

// Members of a virtual group keep their real owner, so the backmost one can tell which group it
// comes from. The out parameter receives that group even when it is not a table, and is left
// untouched on the early return.
bool Group::_containsGraphicsFromTableGroup(Group** table) const {
    if (!virtual_ || graphics_.empty()) return false;
    Group* g = graphics_.back()->group();
    if (table) *table = g;
    return g && std::string_view(g->className()) == "TableGroup";
}

// Announces a geometry change even if the box comes out the same.
void Group::forceRecomputeBounds() {
    willChange();
    recomputeBounds();
    didChange(GraphicChangeGeometry);
}

// Unlike the flattened variant above, this saves the group's own state too, and that of nested
// groups on the way down.
void Group::saveGeometricBoundsStateForImpendingManipulation() {
    Graphic::saveGeometricBoundsStateForImpendingManipulation();
    for (auto& g : graphics_) g->saveGeometricBoundsStateForImpendingManipulation();
}
