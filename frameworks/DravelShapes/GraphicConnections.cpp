// Connections of graphics: the lists of connections that target a graphic,
// finding and making connections, following a target that changes, labels.

#include <algorithm>
#include <cmath>
#include <set>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "foundation/UndoManager.h"

// Target is compared by identity and the rest by value; the dependent is left out, so connections
// held by two different graphics can be similar.
bool Connection::isSimilarToConnection(const Connection& other) const {
    return targetGraphic() == other.targetGraphic() && targetInfo_ == other.targetInfo_ && position_ == other.position_ &&
           offset_ == other.offset_ && rotationType_ == other.rotationType_;
}

// Undo calls this same setter with the old value, which registers the step back again as redo. The
// closure holds the connection strongly, so it must be owned by a shared_ptr whenever an undo
// manager is passed.
void Connection::setPosition(double p, fnd::UndoManager* undoManager) {
    // NaN has to be turned away first: std::clamp would let it through and it never equals the
    // stored value.
    if (!std::isfinite(p)) return;
    // Clamping comes before the comparison, so asking for 1.7 when the position is already 1
    // changes nothing and registers no undo.
    p = std::clamp(p, 0.0, 1.0);
    if (p == position_) return;
    double old = position_;
    if (undoManager)
        undoManager->registerUndo(this, [self = shared_from_this(), old, undoManager] { self->setPosition(old, undoManager); });
    position_ = p;
}

// Unlike the position, the offset has no range; for labels its sign picks the side of the line.
void Connection::setOffset(double o, fnd::UndoManager* undoManager) {
    if (!std::isfinite(o) || o == offset_) return;
    double old = offset_;
    if (undoManager)
        undoManager->registerUndo(this, [self = shared_from_this(), old, undoManager] { self->setOffset(old, undoManager); });
    offset_ = o;
}

// The type is stored as given; readConnectionLater makes its own check before it gets here.
void Connection::setRotationType(int t, fnd::UndoManager* undoManager) {
    if (t == rotationType_) return;
    int old = rotationType_;
    if (undoManager)
        undoManager->registerUndo(this, [self = shared_from_this(), old, undoManager] { self->setRotationType(old, undoManager); });
    rotationType_ = t;
}

// The copy has no dependent and is not in its target's list. Both are set up only when
// replaceConnectionInSlot puts it into a slot.
std::shared_ptr<Connection> Connection::copy() const {
    auto c = std::make_shared<Connection>(target(), targetInfo_);
    c->position_ = position_;
    c->offset_ = offset_;
    c->rotationType_ = rotationType_;
    return c;
}

// Values equal to the defaults are left out, and readConnectionLater fills in the same zeros for a
// missing offset or orientation. Position, offset and orientation are written for labels only.
fnd::Value connectionPropertyList(const Connection& c, bool label) {
    fnd::Value v{fnd::Dictionary{}};
    if (Graphic* t = c.targetGraphic()) v.set("ID", t->getUID());
    if (c.targetInfo() != Connection::NoMagnet) v.set("TargetInfo", c.targetInfo());
    if (label) {
        v.set("Position", c.position());
        if (c.offset() != 0) v.set("Offset", c.offset());
        if (c.rotationType() != 0) v.set("Orientation", c.rotationType());
    }
    return v;
}

// Makes the connection in a fixup rather than at once, because the target is known only by its
// archived ID and may be read after the dependent. The attach callback decides where the finished
// connection goes.
void readConnectionLater(const fnd::Value& plist, PropertyListImportContext* context, Graphic& dependent,
                         std::function<void(Graphic&, std::shared_ptr<Connection>)> attach) {
    if (!context || !plist.isDictionary()) return;
    long id = plist["ID"].integerValue(0);
    if (id == 0) return;
    // TargetInfo is used as it stands, while Info counts from one lower: Info 2 becomes 3, and
    // with neither key present -1 + 1 gives 0.
    long long rawInfo = plist.contains("TargetInfo") ? plist["TargetInfo"].integerValue(0)
                                                     : plist["Info"].integerValue(-1) + 1;
    // Anything outside 1 to 999999 falls back to 0, which also keeps the cast within the range of
    // int.
    int info = rawInfo > 0 && rawInfo < 1000000 ? static_cast<int>(rawInfo) : 0;
    double position = plist["Position"].realValue(0.5);
    double offset = plist["Offset"].realValue(0);
    int rotationType = 0;
    if (plist.contains("Orientation")) {
        long long t = plist["Orientation"].integerValue(0);
        rotationType = Connection::isValidRotationType(static_cast<int>(t)) ? static_cast<int>(t) : 0;
    } else {
        // Without Orientation, RotationType is mapped by value: 1 is parallel, 2 is parallel but
        // readable, and anything else becomes 0.
        long long t = plist["RotationType"].integerValue(0);
        rotationType = t == 1 ? Connection::RotationParallel : t == 2 ? Connection::RotationParallelReadable : 0;
    }
    if (!std::isfinite(position)) position = 0.5;
    if (!std::isfinite(offset)) offset = 0;
    // Held weakly, so a waiting fixup does not keep alive a dependent that is dropped before the
    // fixups run.
    std::weak_ptr<Graphic> weak = dependent.weak_from_this();
    context->addFixup([weak, id, info, position, offset, rotationType, attach](PropertyListImportContext& cx) {
        auto self = weak.lock();
        Graphic* target = cx.graphicForArchivedUniqueID(id);
        // The connection is silently dropped when the dependent is gone, the ID leads to no
        // graphic, or the graphic would be connected to itself.
        if (!self || !target || target == self.get()) return;
        auto t = target->weak_from_this().lock();
        if (!t) return;
        auto c = std::make_shared<Connection>(t, info);
        // All values are set before attaching, so a callback that places a label at once works
        // with the final position, offset and rotation.
        c->setPosition(std::clamp(position, 0.0, 1.0));
        c->setOffset(offset);
        c->setRotationType(rotationType);
        attach(*self, c);
    });
}

// ---- lists ---------------------------------------------------------------------------

std::vector<std::shared_ptr<Connection>> Graphic::connections() const {
    // Returns strong references in a separate vector, so a caller can walk it while the list
    // itself changes. Expired entries are skipped here and erased only by addConnection and
    // removeConnection.
    std::vector<std::shared_ptr<Connection>> out;
    for (const auto& w : connections_)
        if (auto c = w.lock()) out.push_back(std::move(c));
    return out;
}

// A dependent with several connections to this graphic, such as a line with both ends on it, is
// listed once, at its first place.
std::vector<Graphic*> Graphic::connectedGraphics() const {
    std::vector<Graphic*> out;
    for (const auto& c : connections())
        if (Graphic* d = c->dependent(); d && std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
    return out;
}

// Adding a connection that is already listed moves it to the end instead of listing it twice;
// expired entries go in the same pass. The list does not own its connections, the dependents'
// slots do.
void Graphic::addConnection(const std::shared_ptr<Connection>& connection) {
    if (!connection) return;
    std::erase_if(connections_, [&](const std::weak_ptr<Connection>& w) {
        auto c = w.lock();
        return !c || c == connection;
    });
    connections_.push_back(connection);
}

// Matches by address and clears out expired entries on the way. The connection's own dependent is
// left for the caller to reset.
void Graphic::removeConnection(const Connection* connection) {
    std::erase_if(connections_, [&](const std::weak_ptr<Connection>& w) {
        auto c = w.lock();
        return !c || c.get() == connection;
    });
}

// The early return guarantees that the old value is the opposite of the new one, so undo can
// simply pass !on.
void Graphic::setAllowConnectionsToBeMade(bool on, fnd::UndoManager* undoManager) {
    if (on == allowConnectionsToBeMade_) return;
    registerUndo(undoManager, [on, undoManager](Graphic& g) { g.setAllowConnectionsToBeMade(!on, undoManager); });
    willChange();
    allowConnectionsToBeMade_ = on;
    didChange(GraphicChangeConnections);
}

// ---- making connections ------------------------------------------------------------------

std::shared_ptr<Connection> Graphic::createConnectionAtPoint(draw::Point, int targetInfo) {
    // Yields null for a graphic not owned by a shared_ptr. The new connection is not yet in this
    // graphic's list; that happens once it is put into a slot.
    auto self = weak_from_this().lock();
    if (!self) return nullptr;
    return std::make_shared<Connection>(self, targetInfo);
}

namespace {
// Parameter t along a->b where it crosses the segment c-d, when it does.
std::optional<double> crossing(draw::Point a, draw::Point b, draw::Point c, draw::Point d) {
    // Solves a + t*r = c + u*s with cross products. For a (0,0), b (10,0), c (4,-1), d (4,1): den
    // is 20, t is 8/20 = 0.4 and u is 10/20 = 0.5, so they cross at (4,0).
    draw::Point r = b - a, s = d - c;
    double den = r.x * s.y - r.y * s.x;
    // Parallel segments and segments of no length have no single crossing, and dividing by den
    // would blow up.
    if (std::fabs(den) < 1e-12) return std::nullopt;
    draw::Point q = c - a;
    double t = (q.x * s.y - q.y * s.x) / den;
    double u = (q.x * r.y - q.y * r.x) / den;
    // Both ends count as part of the segments, so a ray through a corner of the outline still
    // finds a crossing.
    if (t < 0 || t > 1 || u < 0 || u > 1) return std::nullopt;
    return t;
}
}  // namespace

// Gives the untransformed outline relative to the box's origin, so moving the graphic keeps the
// cached path valid; a new key or box size rebuilds it. With a null key it is rebuilt on each
// call. The reference refers to the cache member, whose contents the next rebuild replaces.
const draw::BezierPath& Graphic::outlineForConnections() const {
    const void* key = outlineKey();
    if (key && key == connectionOutlineKey_ && bounds_.size == connectionOutlineSize_) return connectionOutline_;
    draw::BezierPath p = untransformedPath();
    p.transform(draw::AffineTransform::translation(-bounds_.x(), -bounds_.y()));
    bool curved = false;
    // One curve is enough to have the whole path flattened, since the caller treats each element
    // as a straight edge to its end point.
    for (const auto& e : p.elements()) curved |= e.type == draw::PathElementType::CurveTo;
    connectionOutline_ = curved ? p.flattened(0.1) : p;
    connectionOutlineKey_ = key;
    connectionOutlineSize_ = key ? bounds_.size : draw::Size{-1, -1};
    return connectionOutline_;
}

draw::Point Graphic::connectionPointForOutsidePoint(draw::Point point, const Connection*) const {
    // Worked out in the graphic's own axes, with the box's origin at (0, 0),
    // where the flattened outline can be kept from one move to the next.
    draw::Point origin = bounds_.origin;
    // Example with an unrotated 100 by 60 rectangle at (0,0) and the point (200,30): the centre is
    // (50,30), the ray runs to the right, and the result is (100,30) on the right edge.
    draw::Point c = bounds_.center() - origin;
    draw::Point local = inverseTransform().transformPoint(point) - origin;
    draw::Point dir = local - c;
    double len = std::hypot(dir.x, dir.y);
    // A point on the centre gives no direction, and len is a divisor below.
    if (len < 1e-9) return center();
    const draw::BezierPath& outline = outlineForConnections();
    if (outline.isEmpty()) return center();
    // Longer than the box's diagonal, so the ray ends beyond an outline that lies within the box
    // even when the outside point is close to the centre.
    double reach = std::hypot(bounds_.width(), bounds_.height()) + len + 1;
    draw::Point far = c + dir * (reach / len);
    // The outermost crossing of the ray from the centre through the point.
    double best = -1;
    draw::Point start, prev;
    bool open = false;
    auto edge = [&](draw::Point a, draw::Point b) {
        if (auto t = crossing(c, far, a, b); t && *t > best) best = *t;
    };
    for (const auto& e : outline.elements()) {
        switch (e.type) {
        case draw::PathElementType::MoveTo:
            // A subpath left open is treated as closed by a straight edge back to its start; the
            // same is done after the loop for the last one.
            if (open) edge(prev, start);
            start = prev = e.points[0];
            open = true;
            break;
        case draw::PathElementType::LineTo:
        case draw::PathElementType::CurveTo:
            edge(prev, e.endPoint());
            prev = e.endPoint();
            break;
        case draw::PathElementType::ClosePath:
            edge(prev, start);
            // Elements that follow a close without a new move continue from the subpath's start.
            prev = start;
            open = false;
            break;
        }
    }
    if (open) edge(prev, start);
    if (best < 0) return center();
    // Adds the box's origin back before applying the transform, reversing the two steps that led
    // into local axes.
    return transform().transformPoint(c + (far - c) * best + origin);
}

// Magnets are tried before the body, so a point near a magnet takes it even inside the shape. When
// the result is false, targetInfo is left untouched.
bool Graphic::canConnectAtPoint(draw::Point point, int& targetInfo, double knobScale, double padding) const {
    if (!allowConnections()) return false;
    if (isMagneticGraphic()) {
        auto locations = static_cast<const ZDMagneticGraphic*>(this)->magnetLocations();
        // The reach grows with the knob scale: 10 at scale 2. A zero or negative scale counts as
        // 1.
        double reach = 5.0 * (knobScale > 0 ? knobScale : 1);
        for (std::size_t i = 0; i < locations.size(); ++i) {
            if (draw::distance(locations[i], point) <= reach) {
                // Magnets are numbered from 1, and the first one within reach wins, not the
                // nearest.
                targetInfo = static_cast<int>(i) + 1;
                return true;
            }
        }
    }
    // The padded frame counts as well as the shape, so a point in an empty corner of the box still
    // connects.
    if (isHitByPoint(point, padding, false) || draw::pointInRect(point, draw::insetRect(trueFrame(), -padding, -padding))) {
        targetInfo = Connection::NoMagnet;
        return true;
    }
    return false;
}

// The first graphic in the vector's order that accepts the point wins, so the order of the vector
// decides between overlapping graphics. The info is written only on success.
Graphic* Graphic::connectionUnderPoint(draw::Point point, const std::vector<std::shared_ptr<Graphic>>& graphics,
                                       int* targetInfo, double knobScale, bool overrideAllowConnections) {
    for (const auto& g : graphics) {
        if (!g) continue;
        Graphic* candidate = g.get();
        if (g->isGroup()) {
            auto* group = static_cast<Group*>(g.get());
            // A group lines may not connect to takes none at its members
            // either (it shows none of their magnets), unless overridden.
            if (!group->allowConnections() && !overrideAllowConnections) continue;
            // Such a group is never a target itself: a point that misses its members goes on to
            // the next graphic, even inside the group's frame.
            if (!group->onlyConnectToTheGroup()) {
                int info = Connection::NoMagnet;
                if (Graphic* member = connectionUnderPoint(point, group->graphics(), &info, knobScale, overrideAllowConnections)) {
                    if (targetInfo) *targetInfo = info;
                    return member;
                }
                continue;
            }
        }
        int info = Connection::NoMagnet;
        bool allowed = candidate->allowConnections();
        if (!allowed && !overrideAllowConnections) continue;
        // canConnectAtPoint would refuse such a graphic outright, so only its shape is tested and
        // no magnet is chosen.
        if (!allowed) {
            // Ask as if connections were allowed.
            if (!candidate->isHitByPoint(point, 2, false)) continue;
        } else if (!candidate->canConnectAtPoint(point, info, knobScale, 2)) {
            continue;
        }
        if (targetInfo) *targetInfo = info;
        return candidate;
    }
    return nullptr;
}

// ---- following --------------------------------------------------------------------------

void Graphic::resetConnectionsWithUndoManager(fnd::UndoManager* undoManager) {
    // The flag stops recursion: when moving a dependent leads back to this graphic while it is
    // still telling its dependents, the inner call returns at once.
    if (resettingConnections_ || connections_.empty()) return;
    resettingConnections_ = true;
    // Walks a snapshot of strong references, so a dependent may drop or replace its connection
    // while it is being told.
    for (const auto& c : connections()) {
        Graphic* d = c->dependent();
        // A dependent that left the canvas (kept by the undo stack) stays put.
        if (d && d != this && d->owner()) d->connectionTargetDidChange(*c, undoManager);
    }
    resettingConnections_ = false;
}

// Reacts to the label connection alone; a change reported for another connection is ignored here.
void Graphic::connectionTargetDidChange(Connection& connection, fnd::UndoManager* undoManager) {
    if (&connection == labelConnection_.get()) placeOnLabelConnection(undoManager);
}

// Goes through setLabelConnection, so undo brings the label's connection back.
void Graphic::detachConnectionsToGraphic(Graphic& target, fnd::UndoManager* undoManager) {
    if (labelConnection_ && labelConnection_->targetGraphic() == &target) setLabelConnection(nullptr, undoManager);
}

void Graphic::prepareForRemovalWithUndoManager(fnd::UndoManager* undoManager) {
    prepareGraphicsForRemoval({this}, undoManager);
}

// Works in two passes: it notes each staying dependent with the leaving graphic it hangs on, then
// detaches them. Removing a box alone detaches a line that stays; removing both leaves their
// connection as it is, so bringing both back needs no reconnecting.
void Graphic::prepareGraphicsForRemoval(const std::vector<Graphic*>& graphics, fnd::UndoManager* undoManager) {
    // Every graphic that leaves, members of groups included (one given twice
    // has its connections gone over twice, noted once), and the same sorted
    // for look-ups.
    std::vector<Graphic*> flat;
    flat.reserve(graphics.size());
    for (Graphic* g : graphics) {
        if (!g) continue;
        const std::size_t start = flat.size();
        g->addFlattenedGraphics(flat);
        if (flat.size() == start || flat.back() != g) flat.push_back(g);  // a group's list holds only its members
    }
    std::vector<const Graphic*> leaving(flat.begin(), flat.end());
    std::sort(leaving.begin(), leaving.end());
    // The dependents first: detaching changes the lists being walked.
    std::vector<std::pair<Graphic*, Graphic*>> detach;
    std::set<std::pair<Graphic*, Graphic*>> noted;
    for (Graphic* g : flat)
        for (Graphic* d : g->connectedGraphics()) {
            // Graphics removed together keep their connections.
            if (std::binary_search(leaving.begin(), leaving.end(), d)) continue;
            if (noted.emplace(d, g).second) detach.emplace_back(d, g);
        }
    for (auto& [d, g] : detach) d->detachConnectionsToGraphic(*g, undoManager);
}

// ---- labels -----------------------------------------------------------------------------

void Graphic::addLabelGraphics(std::vector<Graphic*>& out) const {
    // A dependent is a label only if this very connection sits in its label slot, which leaves out
    // lines attached by an end. Results are appended to out without duplicates, and groups add the
    // labels of their members at every depth.
    for (const auto& c : connections())
        if (Graphic* d = c->dependent(); d && d->labelConnection_ == c && std::find(out.begin(), out.end(), d) == out.end())
            out.push_back(d);
    if (isGroup())
        for (const auto& m : static_cast<const Group*>(this)->graphics()) m->addLabelGraphics(out);
}

// Outgoing means that the line's tail is on this graphic, otherwise the head is tested. Graphics
// already in the set are passed over.
void Graphic::addConnectedLinesToSet(std::vector<Graphic*>& set, bool outgoing) const {
    for (const auto& c : connections()) {
        Graphic* d = c->dependent();
        if (!d || std::find(set.begin(), set.end(), d) != set.end()) continue;
        if (d->isLineGraphic()) {
            auto* line = static_cast<LineGraphic*>(d);
            if ((outgoing ? line->tail() : line->head()) == c) set.push_back(d);
        }
    }
}

std::vector<Graphic*> Graphic::connectedLinelikeGraphics() const {
    std::vector<Graphic*> out;
    // Outgoing lines come first, and a line with both ends on this graphic appears only once,
    // among them.
    addConnectedLinesToSet(out, true);
    addConnectedLinesToSet(out, false);
    return out;
}

// The target is not checked to be a line here; placeOnLabelConnection and followsPath test that
// for themselves.
Graphic* Graphic::labelConnectionLine() const { return labelConnection_ ? labelConnection_->targetGraphic() : nullptr; }

// Keeps the three links in step: the slot that owns the connection, its dependent, and the
// target's weak list. It registers no undo, so the caller does that first.
void Graphic::replaceConnectionInSlot(std::shared_ptr<Connection>& slot, std::shared_ptr<Connection> connection) {
    willChange();
    // The local reference keeps the old connection alive until it is unhooked and the slot has
    // been reassigned.
    if (auto old = slot) {
        if (Graphic* t = old->targetGraphic()) t->removeConnection(old.get());
        old->setDependent(nullptr);
    }
    slot = std::move(connection);
    if (slot) {
        slot->setDependent(this);
        if (Graphic* t = slot->targetGraphic()) t->addConnection(slot);
    }
    didChange(GraphicChangeConnections);
}

// Passing null removes the label connection, and a connection to the graphic itself is refused.
void Graphic::setLabelConnection(std::shared_ptr<Connection> connection, fnd::UndoManager* undoManager) {
    if (connection == labelConnection_) return;
    if (connection && connection->targetGraphic() == this) return;
    // The undo closure owns the replaced connection, so it survives outside the slot with its
    // position, offset and rotation.
    auto old = labelConnection_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) { g.setLabelConnection(old, undoManager); });
    replaceConnectionInSlot(labelConnection_, std::move(connection));
    if (labelConnection_) placeOnLabelConnection(undoManager);
}

// Moves the label's centre to its place on the line, then turns it according to the rotation type.
// Nothing happens when the target is gone or is not a line.
void Graphic::placeOnLabelConnection(fnd::UndoManager* undoManager) {
    if (!labelConnection_) return;
    Graphic* t = labelConnection_->targetGraphic();
    if (!t || !t->isLineGraphic()) return;
    auto* line = static_cast<LineGraphic*>(t);
    double position = labelConnection_->position();
    int type = labelConnection_->rotationType();
    double offset = labelConnection_->offset();
    if (type == Connection::RotationBeside) {
        // The offset counts from the label's edge: the label touches the
        // line (on the side the offset's sign names) rather than covering it.
        double angle = line->angleAtPosition(position) * M_PI / 180;
        // Half the box's extent measured across the line. A label 80 wide and 20 high needs 10
        // beside a horizontal line and 40 beside a vertical one; with a horizontal line an offset
        // of 4 becomes 14 and -4 becomes -14.
        double across = std::fabs(std::sin(angle)) * bounds_.width() / 2 + std::fabs(std::cos(angle)) * bounds_.height() / 2;
        offset += offset < 0 ? -across : across;
    }
    draw::Point p = line->getPointForPosition(position, offset);
    setCenter(p, bounds_.size, undoManager);
    // A label turned by hand still follows the line's position but keeps its own angle.
    if (!canRotate() || type == Connection::RotationByHand) return;
    auto normalized = [](double a) {
        a = std::fmod(a, 360.0);
        return a < 0 ? a + 360 : a;
    };
    // Angles above 90 and up to 270 are turned by half a circle so text is not upside down: 200
    // becomes 20, 270 becomes 90, while 90 stays. 135 gives -45, which the final normalizing turns
    // into 315.
    auto readable = [&](double a) {
        a = normalized(a);
        return a > 90 && a <= 270 ? a - 180 : a;
    };
    double along = line->angleAtPosition(position);
    double angle = 0;
    // For a line at 200 degrees, parallel gives 200, its readable form 20, perpendicular 290, and
    // parallel reversed 380, normalized to 20.
    switch (type) {
    case Connection::RotationVertical: angle = 270; break;
    case Connection::RotationParallel: angle = along; break;
    case Connection::RotationPerpendicular: angle = along + 90; break;
    case Connection::RotationParallelReadable: angle = readable(along); break;
    case Connection::RotationPerpendicularReadable: angle = readable(along + 90); break;
    case Connection::RotationParallelReversed: angle = along + 180; break;
    case Connection::RotationPerpendicularReversed: angle = along + 270; break;
    default: angle = 0; break;  // horizontal, beside, and text along the line (drawn upright, bent by the line)
    }
    angle = normalized(angle);
    // A tiny negative angle plus 360 can round to 360 itself, which is folded back to 0.
    if (std::fabs(angle - 360) < 1e-9) angle = 0;
    setRotation(angle, undoManager);
}

// Only a label set to follow the line gets a path, and only while its target is a line. The path
// is the line's own; the label's position and offset are not applied here.
std::optional<draw::BezierPath> Graphic::followsPath() const {
    if (!labelConnection_ || labelConnection_->rotationType() != Connection::RotationFollowsLine) return std::nullopt;
    Graphic* t = labelConnection_->targetGraphic();
    if (!t || !t->isLineGraphic()) return std::nullopt;
    return static_cast<const LineGraphic*>(t)->bezierPath();
}
