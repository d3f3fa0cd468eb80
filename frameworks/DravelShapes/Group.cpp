#include "DravelShapes/Group.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/PropertyListContext.h"
#include "draw/Context.h"
#include "foundation/UndoManager.h"

Group::Group() { stroke_ = nullptr; }

Group::~Group() {
    for (auto& g : graphics_)
        if (g && g->owner() == this) g->setOwner(nullptr);
}

std::shared_ptr<Group> Group::groupWithGraphics(std::vector<std::shared_ptr<Graphic>> graphics) {
    auto g = std::make_shared<Group>();
    g->adoptGraphics(std::move(graphics));
    return g;
}

void Group::adoptGraphics(std::vector<std::shared_ptr<Graphic>> graphics) {
    for (auto& g : graphics_)
        if (g && g->owner() == this) g->setOwner(nullptr);
    graphics_.clear();
    for (auto& g : graphics) {
        if (!g || g.get() == this) continue;
        g->setOwner(this);
        graphics_.push_back(std::move(g));
    }
    recomputeBounds();
}

draw::Rect Group::computeBoundsWithGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    draw::Rect r;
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

void Group::recomputeBounds() {
    bounds_ = computeBoundsWithGraphics(graphics_);
    rotation_ = 0;
}

void Group::setGraphics(std::vector<std::shared_ptr<Graphic>> graphics, fnd::UndoManager* undoManager) {
    if (graphics == graphics_) return;
    auto old = graphics_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) { static_cast<Group&>(g).setGraphics(old, undoManager); });
    willChange();
    adoptGraphics(std::move(graphics));
    didChange(GraphicChangeGeometry | GraphicChangeContent);
}

// ---- owner of the members ------------------------------------------------------------

void Group::graphicWillChange(Graphic&) {
    if (memberChangeDepth_ == 0) willChange();
}

void Group::graphicDidChange(Graphic&, int code, const draw::Rect&) {
    if (memberChangeDepth_ != 0) return;
    if (code & GraphicChangeGeometry) recomputeBounds();
    didChange(code);
}

bool Group::removeGraphic(Graphic& member, fnd::UndoManager* undoManager) {
    auto it = std::find_if(graphics_.begin(), graphics_.end(), [&](const auto& g) { return g.get() == &member; });
    if (it == graphics_.end()) return false;
    auto list = graphics_;
    list.erase(list.begin() + (it - graphics_.begin()));
    setGraphics(std::move(list), undoManager);
    return true;
}

long Group::nextUniqueID() {
    if (GraphicOwner* o = owner()) return o->nextUniqueID();
    return 0;
}

// ---- geometry -------------------------------------------------------------------------

void Group::setBoundsRaw(const draw::Rect& nb) {
    draw::Rect ob = bounds_;
    ++memberChangeDepth_;
    for (auto& g : graphics_) {
        draw::Rect gb = g->geometricBounds();
        double sx = ob.width() > 0 ? nb.width() / ob.width() : 1, sy = ob.height() > 0 ? nb.height() / ob.height() : 1;
        draw::Point c = g->center();
        draw::Point nc{nb.x() + (c.x - ob.x()) * sx, nb.y() + (c.y - ob.y()) * sy};
        g->setCenter(nc, {gb.width() * sx, gb.height() * sy}, nullptr);
    }
    --memberChangeDepth_;
    bounds_ = nb;
    if (!graphics_.empty()) recomputeBounds();
}

void Group::moveBy(double dx, double dy, fnd::UndoManager* undoManager) {
    if ((dx == 0 && dy == 0) || !std::isfinite(dx) || !std::isfinite(dy)) return;
    willChange();
    ++memberChangeDepth_;
    for (auto& g : graphics_) g->moveBy(dx, dy, undoManager);
    --memberChangeDepth_;
    recomputeBounds();
    didChange(GraphicChangeGeometry);
}

void Group::setRotation(double degrees, fnd::UndoManager* undoManager) {
    // A group has no rotation of its own: it turns its members about its centre.
    if (!std::isfinite(degrees) || degrees == 0) return;
    draw::Point c = center();
    draw::AffineTransform t = draw::AffineTransform::translation(c.x, c.y);
    t.rotateDegrees(degrees);
    t.translate(-c.x, -c.y);
    willChange();
    ++memberChangeDepth_;
    for (auto& g : graphics_) {
        draw::Rect gb = g->geometricBounds();
        g->setCenter(t.transformPoint(g->center()), gb.size, undoManager);
        if (g->canRotate()) g->setRotation(g->rotation() + degrees, undoManager);
    }
    --memberChangeDepth_;
    recomputeBounds();
    didChange(GraphicChangeGeometry);
}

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
bool Group::canApplyStyle(std::string_view name) const {
    for (auto& g : graphics_)
        if (g->canApplyStyle(name)) return true;
    return false;
}
void Group::applyStyle(const StyleDictionary& d, fnd::UndoManager* um) {
    for (auto& g : graphics_) g->applyStyle(d, um);
}

bool Group::isSimilarToGraphic(const Graphic& other, bool filterStyles) const {
    auto* o = dynamic_cast<const Group*>(&other);
    if (!o || std::string_view(className()) != other.className() || o->graphics_.size() != graphics_.size()) return false;
    for (std::size_t i = 0; i < graphics_.size(); ++i)
        if (!graphics_[i]->isSimilarToGraphic(*o->graphics_[i], filterStyles)) return false;
    return true;
}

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

draw::BezierPath Group::untransformedPath() const { return draw::BezierPath::rect(bounds_); }

draw::BezierPath Group::solidPath() const {
    draw::BezierPath p;
    for (auto it = graphics_.rbegin(); it != graphics_.rend(); ++it) p.append((*it)->solidPath());
    return p;
}

// ---- hit testing -----------------------------------------------------------------------

bool Group::isHitByPoint(draw::Point p, double padding, bool clickThrough) const {
    for (auto& g : graphics_)
        if (g->isHitByPoint(p, padding, clickThrough)) return true;
    return false;
}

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

void Group::addFlattenedGraphics(std::vector<Graphic*>& out) {
    for (auto& g : graphics_) g->addFlattenedGraphics(out);
}

void Group::resetConnectionsWithUndoManager(fnd::UndoManager* um) {
    for (auto& g : graphics_) g->resetConnectionsWithUndoManager(um);
}

// ---- drawing -----------------------------------------------------------------------------

void Group::drawWithViewSettingsAndNoShadow(draw::Context& cx, const ZDDrawingViewProperties& properties) const {
    ZDDrawingViewProperties inner = properties;
    // Members of a selected group are not highlighted one by one.
    bool selected = properties.drawSelection && properties.graphicIsSelected(*this);
    for (auto it = graphics_.rbegin(); it != graphics_.rend(); ++it) (*it)->drawWithViewSettings(cx, inner);
    if (selected) drawSelection(cx, properties);
}

void Group::drawShadow(draw::Context&, const ZDDrawingViewProperties&) const {}

// ---- archiving ------------------------------------------------------------------------------

fnd::Value Group::propertyListRepresentation(PropertyListExportContext* context) const {
    fnd::Value v = Graphic::propertyListRepresentation(context);
    fnd::Array members;
    for (auto& g : graphics_) members.push_back(g->propertyListRepresentation(context));
    v.set("Graphics", fnd::Value(std::move(members)));
    return v;
}

void Group::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context, bool preserveUniqueID) {
    Graphic::loadPropertyListRepresentation(plist, context, preserveUniqueID);
    stroke_ = nullptr;
    std::vector<std::shared_ptr<Graphic>> members;
    for (const auto& m : plist["Graphics"].arrayValue())
        if (auto g = Graphic::graphicWithPropertyListRepresentation(m, context, preserveUniqueID)) members.push_back(g);
    adoptGraphics(std::move(members));
}

void Group::restoreFromArchiveWithContext(PropertyListImportContext* context) {
    Graphic::restoreFromArchiveWithContext(context);
    for (auto& g : graphics_) g->restoreFromArchiveWithContext(context);
    recomputeBounds();
}
