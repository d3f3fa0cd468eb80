/*
 * Implements a canvas: its stack of layers, its size and settings, its notices and its property
 * list form. Most setters compare, store, register the inverse as an undo step and end in a post
 * function that bumps the change stamps before notifying. Own layers and clones of master canvases
 * share one combined list; the flat graphics list, the identifier index and the spatial index
 * derive from it and are invalidated when it changes. Size changes from autosizing pass through
 * heldRect and resizeTo. Loading and duplicating place all graphics first and finish their
 * references afterwards.
 */
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDRectTest.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_set>
#include <unordered_map>

#include "DravelShapes/DuplicationContext.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/LayerChangeNotice.h"
#include "DravelShapes/GraphicNoticeArea.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextLayoutsShared.h"
#include "DravelShapes/ZDGuideList.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "DravelShapes/ZDStructuralChanges.h"
#include "foundation/Prefetch.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "DravelScale/ZDScale.h"

namespace {

// Gathers the notices of a change of many graphics into one batch (unless
// the portfolio is gathering already).
class ChangeBatch {
public:
    // Keeps a null pointer when there is no portfolio or an outer batch is open. The destructor
    // then does nothing, so of nested batches only the outermost ends the gathering.
    explicit ChangeBatch(ZDPortfolio* p) : p_(p && !p->isAccumulatingGraphicChanges() ? p : nullptr) {
        if (p_) p_->setIsAccumulatingGraphicChanges(true);
    }
    ~ChangeBatch() {
        if (p_) p_->setIsAccumulatingGraphicChanges(false);
    }

private:
    ZDPortfolio* p_;
};

fnd::Value rectStrings(const std::vector<draw::Rect>& rects) {
    fnd::Array out;
    out.reserve(rects.size());
    for (const auto& r : rects) out.emplace_back(fnd::stringFromRect(draw::toValue(r)));
    return fnd::Value(std::move(out));
}

}  // namespace

// ---- GridInfo, LayoutInfo ------------------------------------------------------------------

bool GridInfo::operator==(const GridInfo& o) const {
    // Colours are compared in their archived form: two colours are equal here when they would be
    // saved alike. setValue relies on this operator to tell whether a new grid is a change at all.
    return showsGrid == o.showsGrid && gridSpacing == o.gridSpacing && majorGridSpacing == o.majorGridSpacing &&
           snapsToGrid == o.snapsToGrid && gridAbove == o.gridAbove &&
           colorPropertyList(gridColor) == colorPropertyList(o.gridColor) &&
           colorPropertyList(majorGridColor) == colorPropertyList(o.majorGridColor) && printsGrid == o.printsGrid &&
           drawMajorGrid == o.drawMajorGrid;
}

fnd::Value GridInfo::propertyListRepresentation() const {
    fnd::Value d = fnd::Value(fnd::Dictionary{});
    d.set("ShowsGrid", showsGrid);
    d.set("GridSpacing", gridSpacing);
    d.set("MajorGridSpacing", majorGridSpacing);
    d.set("SnapsToGrid", snapsToGrid);
    d.set("GridAbove", gridAbove);
    d.set("GridColor", colorPropertyList(gridColor));
    d.set("MajorGridColor", colorPropertyList(majorGridColor));
    d.set("PrintsGrid", printsGrid);
    d.set("DrawMajorGrid", drawMajorGrid);
    return d;
}

// Starts from a default GridInfo, so a missing key keeps that default.
GridInfo GridInfo::fromPropertyList(const fnd::Value& p) {
    GridInfo g;
    g.showsGrid = p["ShowsGrid"].boolValue(g.showsGrid);
    double spacing = p["GridSpacing"].realValue(g.gridSpacing);
    // gridPoint divides by the spacing, so zero, negative and non-finite values are refused and
    // the default stays.
    if (spacing > 0 && std::isfinite(spacing)) g.gridSpacing = spacing;
    g.majorGridSpacing = std::max(0, p["MajorGridSpacing"].intValue(g.majorGridSpacing));
    g.snapsToGrid = p["SnapsToGrid"].boolValue(g.snapsToGrid);
    g.gridAbove = p["GridAbove"].boolValue(g.gridAbove);
    if (p.contains("GridColor")) g.gridColor = colorFromPropertyList(p["GridColor"], g.gridColor);
    if (p.contains("MajorGridColor")) g.majorGridColor = colorFromPropertyList(p["MajorGridColor"], g.majorGridColor);
    g.printsGrid = p["PrintsGrid"].boolValue(g.printsGrid);
    g.drawMajorGrid = p["DrawMajorGrid"].boolValue(g.drawMajorGrid);
    return g;
}

// ---- life ------------------------------------------------------------------------------------

ZDModel::ZDModel(ConstructionKey) : guides_(ZDGuideList::create()), displayScale_(std::make_shared<ZDScale>()) {
    // The handler captures a bare pointer to the canvas, which is why the destructor has to clear
    // it.
    guides_->setChangeHandler([this] { postModelChange(); });
}

ZDModel::~ZDModel() {
    textlayouts::forget(*this);
    // The set of ignoring canvases is keyed by address. Without this a later canvas created at the
    // same address would start out with its notices held back.
    ZDSetIgnoresStructuralChanges(*this, false);
    // The list may outlive the canvas (its undo steps or a caller hold it).
    guides_->setChangeHandler(nullptr);
    // Undo steps and callers may still hold the layers, so their back pointers are cleared. A
    // layer that has since joined another canvas keeps its new one.
    for (auto& layer : combined_)
        if (layer->model() == this) layer->setModel(nullptr);
    // The background points at a member of this canvas as its owner, which is about to go; a
    // graphic that has another owner by now is left alone.
    if (background_ && background_->owner() == &backgroundOwner_) background_->setOwner(nullptr);
}

std::shared_ptr<ZDModel> ZDModel::create() { return std::make_shared<ZDModel>(ConstructionKey{}); }

// create() gives a canvas with no layers at all, as the loader and duplicate() need; this one gets
// a first layer, without an undo step or a notice.
std::shared_ptr<ZDModel> ZDModel::makeModel() {
    auto m = create();
    m->attachLayer(ZDLayer::create("Layer 1"), 0);
    return m;
}

fnd::UndoManager* ZDModel::undoManager() const { return portfolio_ ? portfolio_->undoManager() : nullptr; }

// A canvas outside a portfolio has nobody to silence it, so it may notify.
bool ZDModel::notificationsAllowed() const { return !portfolio_ || portfolio_->notificationsAllowed(); }

bool ZDModel::isMasterModel() const {
    if (!portfolio_) return false;
    for (const auto& m : portfolio_->masterModels())
        if (m.get() == this) return true;
    return false;
}

// The canvases, ordinary ones first and then masters, that show this canvas through a clone layer.
// The break keeps a canvas with two such clones from being listed twice.
std::vector<ZDModel*> ZDModel::dependentModels() const {
    std::vector<ZDModel*> out;
    if (!portfolio_) return out;
    auto scan = [&](const std::vector<std::shared_ptr<ZDModel>>& list) {
        for (const auto& m : list)
            for (const auto& layer : m->combinedLayers())
                if (layer->isLayerClone() && layer->graphicsModel() == this) {
                    out.push_back(m.get());
                    break;
                }
    };
    scan(portfolio_->models());
    scan(portfolio_->masterModels());
    return out;
}

// ---- notices -------------------------------------------------------------------------------------

namespace {
// Three counters shared by all canvases, not kept per canvas. noteMove raises the first,
// noteListChange the first two, noteChange all three. From zero, one move, one list change and one
// other change leave 3, 2 and 1. A reader that kept a stamp knows its figures still hold as long
// as the stamp is equal.
std::atomic<unsigned long> modelChangeStamp{0};
std::atomic<unsigned long> modelChangeStampBesidesMoves{0};
std::atomic<unsigned long> modelChangeStampBesidesMovesAndLists{0};
}  // namespace

// Relaxed order makes the count itself exact but orders no other memory, so a stamp says that
// something changed and does not publish the change to another thread.
unsigned long ZDModel::changeStamp() { return modelChangeStamp.load(std::memory_order_relaxed); }
unsigned long ZDModel::changeStampBesidesMoves() { return modelChangeStampBesidesMoves.load(std::memory_order_relaxed); }
unsigned long ZDModel::changeStampBesidesMovesAndLists() {
    return modelChangeStampBesidesMovesAndLists.load(std::memory_order_relaxed);
}
void ZDModel::noteChange() {
    noteListChange();
    modelChangeStampBesidesMovesAndLists.fetch_add(1, std::memory_order_relaxed);
}
void ZDModel::noteListChange() {
    modelChangeStamp.fetch_add(1, std::memory_order_relaxed);
    modelChangeStampBesidesMoves.fetch_add(1, std::memory_order_relaxed);
}
// Leaves the other two stamps alone, so whatever is kept against them survives a graphic being
// moved.
void ZDModel::noteMove() { modelChangeStamp.fetch_add(1, std::memory_order_relaxed); }

// The stamps and the background are brought up to date even while notices are off. The background
// is fitted before the post, so observers already see it at its new size.
void ZDModel::postModelChange() {
    noteChange();
    fitCanvasBackground();
    if (!notificationsAllowed()) return;
    fnd::NotificationCenter::defaultCenter().post(ModelDidChangeNotification, this);
}

namespace {
// The canvases holding back their structural-change notices.
std::unordered_set<const ZDModel*>& ignoringStructuralChanges() {
    static std::unordered_set<const ZDModel*> s;
    return s;
}
}  // namespace

bool ZDIgnoresStructuralChanges(const ZDModel& model) { return ignoringStructuralChanges().count(&model) != 0; }

void ZDSetIgnoresStructuralChanges(ZDModel& model, bool ignore) {
    if (ignore) ignoringStructuralChanges().insert(&model);
    else ignoringStructuralChanges().erase(&model);
}

// While structural notices are held back this posts nothing, not even the general change;
// postStructuralChange differs in that it still posts the latter. The cached list is dropped in
// either case, since it would otherwise go on naming the old graphics. The graphic travels as its
// address in integer form and may be null.
void ZDStructuralChange(ZDModel& model, Graphic* graphic) {
    model.invalidateGraphicsCache();
    if (ZDIgnoresStructuralChanges(model) || !model.notificationsAllowed()) return;
    fnd::Value info{fnd::Dictionary{}};
    if (graphic)
        info.set(StructuralChangeGraphicKey, fnd::Value(static_cast<long>(reinterpret_cast<std::intptr_t>(graphic))));
    fnd::NotificationCenter::defaultCenter().post(StructuralChangeNotification, &model, std::move(info));
    fnd::NotificationCenter::defaultCenter().post(ModelDidChangeNotification, &model);
}

void ZDModel::postStructuralChange() {
    invalidateGraphicsCache();
    if (!notificationsAllowed()) return;
    // Only the structural notice is subject to the holding back; the general change below goes out
    // regardless.
    if (!ZDIgnoresStructuralChanges(*this))
        fnd::NotificationCenter::defaultCenter().post(StructuralChangeNotification, this);
    fnd::NotificationCenter::defaultCenter().post(ModelDidChangeNotification, this);
}

void ZDModel::postLayerChange(ZDLayer* layer) { postLayerChangeNotice(*this, layer, false); }

// The stamps rise even when nobody may be told. Canvases that show this one through a clone get
// the same layer notice, each as sender of its own.
void postLayerChangeNotice(ZDModel& model, ZDLayer* layer, bool visibilityChanged) {
    ZDModel::noteChange();
    if (!model.notificationsAllowed()) return;
    // Built anew for every post, so each notification carries a dictionary of its own.
    auto info = [&] {
        return fnd::dict({{ZDNotificationUserInfoDictionaryLayerKey, fnd::Value(identityValue(layer))},
                          {ZDNotificationUserInfoDictionaryLayerVisibilityKey, fnd::Value(visibilityChanged)}});
    };
    fnd::NotificationCenter::defaultCenter().post(LayerDidChangeInModelNotification, &model, info());
    // A shared layer's master shows in other canvases too.
    for (ZDModel* dependent : model.dependentModels())
        fnd::NotificationCenter::defaultCenter().post(LayerDidChangeInModelNotification, dependent, info());
}

namespace {
void postInvalidation(ZDModel* model, const std::vector<Graphic*>& graphics, const std::vector<draw::Rect>& rects) {
    fnd::Value info = fnd::Value(fnd::Dictionary{});
    setNotifiedGraphics(info, graphics);
    info.set(DrawingBoundsKey, rectStrings(rects));
    fnd::NotificationCenter::defaultCenter().post(GraphicsInvalidationNotification, model, std::move(info));
}
}  // namespace

// Common way out for additions, removals and changes. The change code reaches only the portfolio;
// the direct post below has no place for it.
static void invalidate(ZDModel* model, const std::vector<Graphic*>& graphics, const std::vector<draw::Rect>& rects,
                       int changeCode) {
    if (ZDPortfolio* p = model->portfolio()) {
        // The portfolio gathers the changes and posts them per canvas.
        p->noteGraphicsChange(model, graphics, rects, changeCode, model->dependentModels());
        return;
    }
    postInvalidation(model, graphics, rects);
}

// Called after the graphic has changed, with the drawing bounds it had before. A pure move is
// recognised by the translation Graphic is announcing at this moment, and only when that names
// this very graphic; then the cheaper stamp and the index's own shift are used.
void ZDModel::noteGraphicChanged(Graphic& graphic, const draw::Rect& oldDrawingBounds, int changeCode) {
    const auto moved = Graphic::translationBeingNoticed();
    const bool translated = moved && moved->graphic == &graphic;
    if (translated) noteMove();
    else noteChange();
    // The index adds its waiting copies first: from their originals, once
    // their texts took their originals' layouts.
    if (indexHasWaitingGraphics_) textlayouts::shareWaiting(*this);
    if (spatialIndex_) {
        if (translated) spatialIndex_->graphicTranslated(graphic, moved->dx, moved->dy);
        else spatialIndex_->graphicChanged(graphic);
    }
    // Placed after the index update: a silenced canvas still needs an index that matches its
    // graphics.
    if (!notificationsAllowed()) return;
    // What a view redraws: the drawing and the frame the knobs sit on, with
    // no handle margin (the views add theirs in view pixels). The old bounds
    // come as Graphic::invalidationBounds, which adds 6 points.
    const draw::Rect before = draw::insetRect(oldDrawingBounds, kNoticeHandlesMargin, kNoticeHandlesMargin);
    const draw::Rect after = noticeAreaOf(graphic);
    if (ZDPortfolio* p = portfolio()) {
        p->noteGraphicChange(this, &graphic, before, after, changeCode, dependentModels());
        return;
    }
    invalidate(this, {&graphic}, {before, after}, changeCode);
}

// The list cache and the index are updated before the check for silence and for an empty list, so
// they stay right in both cases.
void ZDModel::noteGraphicsAdded(const std::vector<Graphic*>& graphics) {
    invalidateGraphicsCache();
    if (spatialIndex_) {
        spatialIndex_->graphicsAdded(graphics);
        // Remembered here so that noteGraphicChanged can skip sharing text layouts when nothing
        // waits.
        indexHasWaitingGraphics_ = spatialIndex_->hasWaitingGraphics();
    }
    if (!notificationsAllowed() || graphics.empty()) return;
    std::vector<draw::Rect> rects;
    // The drawing and the frame the knobs sit on, as a change tells.
    for (Graphic* g : graphics) rects.push_back(noticeAreaOf(*g));
    invalidate(this, graphics, rects, GraphicChangeGeometry);
}

// The caller measures the bounds before the graphics leave and must keep the graphics alive until
// this returns, as the notices name them. The removal is announced before the area to redraw.
void ZDModel::noteGraphicsRemoved(const std::vector<Graphic*>& graphics, const std::vector<draw::Rect>& bounds) {
    invalidateGraphicsCache();
    if (spatialIndex_) spatialIndex_->graphicsRemoved(graphics);
    if (!notificationsAllowed() || graphics.empty()) return;
    fnd::Value info = fnd::Value(fnd::Dictionary{});
    setNotifiedGraphics(info, graphics);
    fnd::NotificationCenter::defaultCenter().post(ModelRemovedGraphicsNotification, this, std::move(info));
    invalidate(this, graphics, bounds, GraphicChangeGeometry);
}

// ---- simple properties -------------------------------------------------------------------------

template <class T>
void ZDModel::setValue(T ZDModel::*member, T value, fnd::UndoManager* um, void (ZDModel::*post)()) {
    // Setting the present value leaves no undo step and no notice.
    if (this->*member == value) return;
    // The old value goes into the undo step. Running that step calls setValue again, which
    // registers the redo in the same way. The step holds a shared pointer to the canvas and so
    // keeps it alive; this needs a canvas that is itself owned by a shared pointer.
    T old = this->*member;
    this->*member = std::move(value);
    if (um)
        um->registerUndo(this, [self = shared_from_this(), member, old, um, post] { self->setValue(member, old, um, post); });
    (this->*post)();
}

void ZDModel::setSheetTitle(const std::string& title, fnd::UndoManager* um) {
    setValue(&ZDModel::sheetTitle_, title, um, &ZDModel::postModelChange);
    // The title is the name of the shared layer a master shows as.
    for (ZDModel* d : dependentModels()) d->postModelChange();
}

void ZDModel::setBackgroundColor(std::optional<draw::Color> color, fnd::UndoManager* um) {
    // Two absent colours are equal, an absent and a present one differ, and two present ones are
    // compared in archived form.
    auto same = [](const std::optional<draw::Color>& a, const std::optional<draw::Color>& b) {
        return a.has_value() == b.has_value() && (!a || colorPropertyList(*a) == colorPropertyList(*b));
    };
    if (same(color, backgroundColor_)) return;
    auto old = backgroundColor_;
    backgroundColor_ = std::move(color);
    if (um) um->registerUndo(this, [self = shared_from_this(), old, um] { self->setBackgroundColor(old, um); });
    postModelChange();
}

long ZDModel::BackgroundOwner::nextUniqueID() {
    // Zero stands for no identifier; assignUniqueIDsToGraphic replaces it once there is a
    // portfolio.
    return model_.portfolio() ? model_.portfolio()->nextUniqueID() : 0;
}

// The address of backgroundOwner_ is the mark of ownership that the destructor and the setter look
// for before they clear the owner.
void ZDModel::adoptBackground() {
    if (!background_) return;
    background_->setIsCanvasBackgroundGraphic(true);
    background_->setOwner(&backgroundOwner_);
}

// Remembers the canvas area without touching the background; fitCanvasBackground compares against
// it later.
void ZDModel::noteBackgroundCanvasRect() { backgroundCanvasRect_ = finiteCanvasRect(); }

// The background follows the canvas only while it covers exactly the area last noted. If the
// canvas goes from 500 by 400 to 600 by 400, a background of 500 by 400 becomes 600 by 400, while
// one that was resized to 300 by 400 stays. The flag stops a second fitting if setBounds leads
// back here through a change notice.
void ZDModel::fitCanvasBackground() {
    const draw::Rect now = finiteCanvasRect();
    if (background_ && !fittingBackground_ && now != backgroundCanvasRect_ &&
        background_->bounds() == backgroundCanvasRect_ && now.width() > 0 && now.height() > 0) {
        // Follows the canvas's own changes, which undo themselves: no undo of its own.
        fittingBackground_ = true;
        background_->setBounds(now, nullptr);
        fittingBackground_ = false;
    }
    // Noted even when nothing was fitted, so the next comparison starts from the present area.
    backgroundCanvasRect_ = now;
}

// Builds a rectangle the size of the canvas but does not install it; setCanvasBackgroundGraphic
// does that. Nothing here is undoable, since the graphic is new and belongs to nobody yet.
std::shared_ptr<Graphic> ZDModel::makeCanvasBackgroundGraphic() const {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", finiteCanvasRect());
    if (!g) {
        g = std::make_shared<ShapedGraphic>();
        g->setBounds(finiteCanvasRect(), nullptr);
    }
    g->setStrokeStyleDraws(false, nullptr);
    g->setShadowStyleDraws(false, nullptr);
    // The fill is made solid, drawn and opaque whatever it was before: the canvas colour loses its
    // transparency, and without a canvas colour it is white.
    auto fill = g->fillStyle() ? g->fillStyle() : FillStyleElement::defaultFill();
    fill = fill->styleWithFillType(FillStyleElement::Solid)->styleWithDraws(true)->styleWithColor(
        backgroundColor_ ? backgroundColor_->withAlpha(1.0) : draw::Color::whiteColor());
    g->setFillStyle(fill, nullptr);
    g->setIsCanvasBackgroundGraphic(true);
    return g;
}

void ZDModel::setCanvasBackgroundGraphic(std::shared_ptr<Graphic> graphic, fnd::UndoManager* um) {
    if (graphic == background_) return;
    auto old = background_;
    // The old graphic is released only if this canvas still owns it. Either graphic may be null,
    // so the same method adds, replaces and removes the background, and its undo step does the
    // reverse.
    if (old && old->owner() == &backgroundOwner_) old->setOwner(nullptr);
    background_ = std::move(graphic);
    adoptBackground();
    // Noted before postModelChange, which fits the background: with the present area already
    // noted, the new graphic keeps the bounds it came with.
    noteBackgroundCanvasRect();
    if (um) um->registerUndo(this, [self = shared_from_this(), old, um] { self->setCanvasBackgroundGraphic(old, um); });
    postModelChange();
}

void ZDModel::setPageSize(draw::Size size, fnd::UndoManager* um) {
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(size.width > 0) || !(size.height > 0)) return;
    setValue(&ZDModel::pageSize_, size, um, &ZDModel::postModelChange);
}

void ZDModel::setHorizontalPages(int across, int down, fnd::UndoManager* um) {
    // Both counts change in one undo step and one notice. They are clamped before the comparison,
    // so 0 on a canvas that is one page wide is no change.
    across = std::clamp(across, 1, 10000);
    down = std::clamp(down, 1, 10000);
    if (across == hPages_ && down == vPages_) return;
    int oldA = hPages_, oldD = vPages_;
    hPages_ = across;
    vPages_ = down;
    if (um) um->registerUndo(this, [self = shared_from_this(), oldA, oldD, um] { self->setHorizontalPages(oldA, oldD, um); });
    postModelChange();
}

void ZDModel::setCanvasSizeIsMeasuredInPages(bool on, fnd::UndoManager* um) {
    setValue(&ZDModel::inPages_, on, um, &ZDModel::postModelChange);
}

void ZDModel::setCanvasSize(draw::Size size, fnd::UndoManager* um) {
    if (!(size.width > 0) || !(size.height > 0)) return;
    setValue(&ZDModel::canvasSize_, size, um, &ZDModel::postModelChange);
}

void ZDModel::setAutosizingBehavior(int bits, fnd::UndoManager* um) {
    // Keeps the four edge bits and drops the rest: 19 becomes 3.
    setValue(&ZDModel::autosizing_, bits & 15, um, &ZDModel::postModelChange);
}

void ZDModel::setCanvasSizingMode(int mode, fnd::UndoManager* um) {
    // Anything but 1 and 2 becomes 0. Mode 2 is the one in which updateGeometryForViewRect also
    // holds the visible area.
    setValue(&ZDModel::sizingMode_, mode == 1 || mode == 2 ? mode : 0, um, &ZDModel::postModelChange);
}

void ZDModel::setAutosizingMargin(int margin, fnd::UndoManager* um) {
    setValue(&ZDModel::autosizingMargin_, std::max(0, margin), um, &ZDModel::postModelChange);
}

void ZDModel::setPrintCanvasOnOnePage(bool on, fnd::UndoManager* um) {
    setValue(&ZDModel::printOnOnePage_, on, um, &ZDModel::postModelChange);
}

void ZDModel::setPageOrientation(int o, fnd::UndoManager* um) { setValue(&ZDModel::orientation_, o, um, &ZDModel::postModelChange); }

void ZDModel::setGridInfo(const GridInfo& grid, fnd::UndoManager* um) {
    setValue(&ZDModel::grid_, grid, um, &ZDModel::postModelChange);
}

void ZDModel::setRulerOrigin(draw::Point origin, fnd::UndoManager* um) {
    setValue(&ZDModel::rulerOrigin_, origin, um, &ZDModel::postModelChange);
}

void ZDModel::setLayoutInfo(const LayoutInfo& info, fnd::UndoManager* um) {
    setValue(&ZDModel::layout_, info, um, &ZDModel::postModelChange);
}

// Goes through setLayoutInfo, so its undo step puts back the whole layout information and not just
// this switch.
void ZDModel::setAutoStyle(bool on, fnd::UndoManager* um) {
    if (layout_.autoStyle == on) return;
    LayoutInfo info = layout_;
    info.autoStyle = on;
    setLayoutInfo(info, um);
}

void ZDModel::setOutlineStyleURL(const std::string& url, fnd::UndoManager* um) {
    setValue(&ZDModel::outlineStyleURL_, url, um, &ZDModel::postModelChange);
}

void ZDModel::setOutlineStyleName(const std::string& name, fnd::UndoManager* um) {
    setValue(&ZDModel::outlineStyleName_, name, um, &ZDModel::postModelChange);
}

void ZDModel::setUserData(fnd::Value data, fnd::UndoManager* um) {
    setValue(&ZDModel::userData_, std::move(data), um, &ZDModel::postModelChange);
}

// ---- arrangement settings ------------------------------------------------------------------------

void ZDModel::setSpaceBetweenObjectsInColumn(double points, fnd::UndoManager* um) {
    // Negative gaps are accepted. NaN is refused; it is unequal even to itself, so setValue would
    // take each repeat as a change.
    if (!std::isfinite(points)) return;
    setValue(&ZDModel::columnSpacing_, points, um, &ZDModel::postModelChange);
}

void ZDModel::setSpaceBetweenObjectsInRow(double points, fnd::UndoManager* um) {
    if (!std::isfinite(points)) return;
    setValue(&ZDModel::rowSpacing_, points, um, &ZDModel::postModelChange);
}

void ZDModel::setColumnAlignment(int alignment, fnd::UndoManager* um) {
    setValue(&ZDModel::columnAlignment_, std::clamp(alignment, 0, 2), um, &ZDModel::postModelChange);
}

void ZDModel::setRowAlignment(int alignment, fnd::UndoManager* um) {
    setValue(&ZDModel::rowAlignment_, std::clamp(alignment, 0, 2), um, &ZDModel::postModelChange);
}

// ---- guides ----------------------------------------------------------------------------------------

const std::vector<std::shared_ptr<ZDManualGuide>>& ZDModel::horizontalGuides() const { return guides_->horizontalGuides(); }
const std::vector<std::shared_ptr<ZDManualGuide>>& ZDModel::verticalGuides() const { return guides_->verticalGuides(); }

// The guide list registers the undo step itself, and the change handler set in the constructor
// turns its changes into this canvas's notice.
void ZDModel::addHorizontalGuide(std::shared_ptr<ZDManualGuide> guide, fnd::UndoManager* um) {
    guides_->addHorizontalGuide(std::move(guide), um);
}

void ZDModel::addVerticalGuide(std::shared_ptr<ZDManualGuide> guide, fnd::UndoManager* um) {
    guides_->addVerticalGuide(std::move(guide), um);
}

void ZDModel::removeHorizontalGuide(const std::shared_ptr<ZDManualGuide>& guide, fnd::UndoManager* um) {
    guides_->removeHorizontalGuide(guide, um);
}

void ZDModel::removeVerticalGuide(const std::shared_ptr<ZDManualGuide>& guide, fnd::UndoManager* um) {
    guides_->removeVerticalGuide(guide, um);
}

std::shared_ptr<ZDPositionGuide> ZDModel::verticalGuideNearPosition(double x, const std::optional<draw::Rect>& frame,
                                                                    double closerThan, bool left, bool middle,
                                                                    bool right) const {
    // The list does not know its canvas, so the canvas area is handed over with each question.
    return guides_->verticalGuideNearPosition(x, frame, closerThan, finiteCanvasRect(), left, middle, right);
}

std::shared_ptr<ZDPositionGuide> ZDModel::horizontalGuideNearPosition(double y, const std::optional<draw::Rect>& frame,
                                                                      double closerThan, bool top, bool middle,
                                                                      bool bottom) const {
    return guides_->horizontalGuideNearPosition(y, frame, closerThan, finiteCanvasRect(), top, middle, bottom);
}

std::shared_ptr<ZDPositionGuide> ZDModel::verticalGuideNearPosition(double x, const std::optional<draw::Rect>& frame,
                                                                    double closerThan, bool includeAlignments) const {
    // One switch for the three alignments of the frame: all of them or none.
    return verticalGuideNearPosition(x, frame, closerThan, includeAlignments, includeAlignments, includeAlignments);
}

std::shared_ptr<ZDPositionGuide> ZDModel::horizontalGuideNearPosition(double y, const std::optional<draw::Rect>& frame,
                                                                      double closerThan, bool includeAlignments) const {
    return horizontalGuideNearPosition(y, frame, closerThan, includeAlignments, includeAlignments, includeAlignments);
}

// ---- geometry ------------------------------------------------------------------------------------

draw::Rect ZDModel::finiteCanvasRect() const {
    // Pages of 500 by 700, two across and three down, make 1000 by 2100. Both measures are kept
    // side by side, so switching between pages and points loses neither.
    draw::Size size = inPages_ ? draw::Size(pageSize_.width * hPages_, pageSize_.height * vPages_) : canvasSize_;
    return {canvasOrigin_, size};
}

void ZDModel::setFiniteCanvasRect(const draw::Rect& rect, fnd::UndoManager* um) {
    if (!(rect.width() > 0) || !(rect.height() > 0)) return;
    const draw::Rect old = finiteCanvasRect();
    // resizeTo registers no undo, so it is done here, and only when the area really changed. In a
    // canvas measured in pages the size is rounded to whole pages, so the result can differ from
    // the rectangle asked for.
    if (!resizeTo(rect)) return;
    if (um) um->registerUndo(this, [self = shared_from_this(), old, um] { self->setFiniteCanvasRect(old, um); });
}

ZDModel::Extent ZDModel::graphicsExtent() const {
    // The stamp is read before measuring: a change meanwhile leaves the
    // kept figures stale for the next question, never taken as current.
    const unsigned long stamp = changeStamp();
    // Held during the whole measuring: a second caller waits and then finds the figures ready. The
    // lock is not recursive, so nothing called below may ask for the extent again.
    std::lock_guard<std::mutex> hold(keptExtent_.lock);
    if (!keptExtent_.valid || keptExtent_.stamp != stamp) {
        // One pass over the graphics for both unions (a large canvas's
        // graphics are read from memory once).
        draw::Rect frames, drawn;
        bool any = false;
        // After a read the graphics were built on other threads and are
        // mostly out of this one's caches: the one a few places on is asked
        // of memory while this one is measured.
        const auto& all = graphics();
        // An unbuilt spatial index (after a read) is about to scan the
        // graphics for the first display: each is boxed for it here, while
        // it is in this thread's caches, not in a second pass over them all.
        ZDSpatialIndex* index = fnd::RunLoop::isMainThread() && spatialIndex().wantsMadeBoxes() ? &spatialIndex() : nullptr;
        // One box per place in the list, so that the box at i belongs to the graphic at i; a null
        // graphic leaves its box as constructed.
        std::vector<ZDSpatialIndex::MadeBox> boxes(index ? all.size() : 0);
        constexpr std::size_t kAhead = 16, kTextAhead = 8, kLines = 8, kTextLines = 4;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i + kAhead < all.size()) fnd::prefetch(all[i + kAhead].get(), kLines);
            if (index && i + kTextAhead < all.size())
                if (const Graphic* next = all[i + kTextAhead].get()) fnd::prefetch(next->textArea(), kTextLines);
            if (const Graphic* g = all[i].get()) {
                const draw::Rect frame = g->frame(), bounds = g->drawingBounds();
                frames = draw::unionRect(frames, frame);
                // The first bounds are taken as they are, so the default rectangle at the origin
                // does not widen the result.
                drawn = any ? draw::unionRect(drawn, bounds) : bounds;
                any = true;
                if (index) index->makeBox(*g, bounds, frame, boxes[i]);
            }
        }
        // Handed over with the stamp read before measuring, so the boxes are dated no later than
        // the graphics they describe.
        if (index) index->keepMadeBoxes(std::move(boxes), stamp);
        // Rounded out only when there was a graphic; an empty canvas keeps the default rectangle.
        keptExtent_.drawn = any ? draw::integralRect(drawn) : drawn;
        keptExtent_.frames = frames;
        keptExtent_.any = any;
        keptExtent_.stamp = stamp;
        keptExtent_.valid = true;
    }
    return {keptExtent_.any, keptExtent_.drawn, keptExtent_.frames};
}

draw::Rect ZDModel::integralDrawingBoundsOfGraphics() const { return graphicsExtent().drawn; }

draw::Rect ZDModel::drawingRectWithPageSize(draw::Size ps, bool paginate) const {
    const draw::Rect finite = finiteCanvasRect();
    const bool empty = graphics().empty();
    const Extent extent = graphicsExtent();
    // Never smaller than the canvas itself.
    const draw::Rect drawn = empty ? finite : draw::unionRect(finite, extent.drawn);
    if (!paginate || !(ps.width > 0) || !(ps.height > 0)) return drawn;
    // Whole pages where the graphics' frames reach, on the sides the canvas
    // grows to (its next pages); a stroke or shadow just past a page edge
    // adds only its own reach, not a page. Past a side the canvas does not
    // grow to there are no pages, only the graphics that reach out there: a
    // page's width of room would put the canvas off to one side of its view.
    // (Empty rectangles count for nothing in a union, so the frames' union
    // joined to the finite canvas is the canvas widened frame by frame.)
    const draw::Rect r = extent.any ? draw::unionRect(finite, extent.frames) : finite;
    const draw::Point o = canvasOrigin_;
    // Page edges are counted from the canvas origin. With the origin at 0, pages 500 wide and a
    // frame reaching to 620, the right side gives ceil(1.24) * 500 = 1000; without the bit for
    // that side the canvas's own edge stands.
    const double minX = autosizing_ & ZDAutosizeLeft ? o.x + std::floor((r.minX() - o.x) / ps.width) * ps.width : finite.minX();
    const double minY = autosizing_ & ZDAutosizeUp ? o.y + std::floor((r.minY() - o.y) / ps.height) * ps.height : finite.minY();
    const double maxX = autosizing_ & ZDAutosizeRight ? o.x + std::ceil((r.maxX() - o.x) / ps.width) * ps.width : finite.maxX();
    const double maxY = autosizing_ & ZDAutosizeDown ? o.y + std::ceil((r.maxY() - o.y) / ps.height) * ps.height : finite.maxY();
    // Joined with the drawn area again, because strokes and shadows may reach past the last page
    // edge, or past a side that does not grow.
    return draw::unionRect(draw::Rect{minX, minY, maxX - minX, maxY - minY}, drawn);
}

bool ZDModel::updateGeometryForViewRect(const draw::Rect& viewRect) {
    // A canvas with no growing side keeps its size whatever the view shows. The answer tells
    // whether the geometry changed.
    if (autosizing_ == 0) return false;
    // An unbounded canvas also holds what the view shows.
    return growToHold(sizingMode_ == 2 && !viewRect.isEmpty() ? std::optional<draw::Rect>(viewRect) : std::nullopt);
}

bool ZDModel::autoAdjustPageCount() {
    if (autosizing_ != 0) return growToHold(std::nullopt);
    // A canvas that does not size itself still takes what an import or a
    // script asks it to hold: it grows right and down from its origin, and
    // never shrinks.
    const draw::Rect r = finiteCanvasRect();
    // Asked as if the right and lower sides were growing, whatever the canvas's own bits say. The
    // allowance of 1e-6 below keeps rounding noise from counting as growth.
    const draw::Rect held = heldRect(std::nullopt, ZDAutosizeRight | ZDAutosizeDown);
    if (held.maxX() <= r.maxX() + 1e-6 && held.maxY() <= r.maxY() + 1e-6) return false;
    return resizeTo(draw::Rect{r.minX(), r.minY(), std::max(r.maxX(), held.maxX()) - r.minX(),
                               std::max(r.maxY(), held.maxY()) - r.minY()});
}

// First fits the canvas to its graphics, then lengthens one side toward the proportions of the
// viewport. The second part is only for canvases sized in points. The answer is true when either
// part changed something; no undo step is registered.
bool ZDModel::autoAdjustPageCount(draw::Size viewport, bool preferRatio) {
    if (autosizing_ == 0) return false;
    bool changed = growToHold(std::nullopt);
    if (inPages_ || !preferRatio || !(viewport.width > 0) || !(viewport.height > 0)) return changed;
    // Grow the side that is short for the viewport's ratio, where the canvas may grow.
    const draw::Rect r = finiteCanvasRect();
    if (!(r.width() > 0) || !(r.height() > 0)) return changed;
    const double ratio = viewport.width / viewport.height;
    draw::Rect next = r;
    if (r.width() / r.height() < ratio && (autosizing_ & (ZDAutosizeRight | ZDAutosizeLeft))) {
        // A canvas of 400 by 300 in a viewport twice as wide as high gets 300 * 2 - 400 = 200
        // points more width. If the right side may not grow, the origin moves left by the same
        // amount, so the right edge stays where it is.
        const double grow = std::ceil(r.height() * ratio - r.width());
        next.size.width += grow;
        if (!(autosizing_ & ZDAutosizeRight)) next.origin.x -= grow;
    } else if (r.width() / r.height() > ratio && (autosizing_ & (ZDAutosizeDown | ZDAutosizeUp))) {
        const double grow = std::ceil(r.width() / ratio - r.height());
        next.size.height += grow;
        if (!(autosizing_ & ZDAutosizeDown)) next.origin.y -= grow;
    }
    // Less than a point of growth is not worth a change and a notice.
    if (next.width() - r.width() < 1 && next.height() - r.height() < 1) return changed;
    canvasOrigin_ = next.origin;
    canvasSize_ = next.size;
    postModelChange();
    return true;
}

// Changes how much empty space the view allows, not the document's content: no undo step is
// registered. The clamp comes before the comparison, so values beyond 10 count as 10.
void ZDModel::setVisibleVoidAsAPercentageOfViewportSize(double fraction) {
    if (!std::isfinite(fraction)) return;
    fraction = std::clamp(fraction, 0.0, 10.0);
    if (fraction == visibleVoid_) return;
    visibleVoid_ = fraction;
    postModelChange();
}

bool ZDModel::growToHold(const std::optional<draw::Rect>& extra) { return resizeTo(heldRect(extra, autosizing_)); }

// Works out the area without applying it; resizeTo applies it. The sides to move are given as
// bits, which lets autoAdjustPageCount ask for sides the canvas itself does not grow.
draw::Rect ZDModel::heldRect(const std::optional<draw::Rect>& extra, int autosizing) const {
    // The graphics' frames: a stroke or shadow reaching a few points past an
    // edge adds no page.
    draw::Rect content;
    bool any = false;
    for (const auto& g : graphics()) {
        content = any ? draw::unionRect(content, g->frame()) : g->frame();
        any = true;
    }
    if (extra) {
        content = any ? draw::unionRect(content, *extra) : *extra;
        any = true;
    }
    // With nothing to hold the canvas keeps its present area instead of shrinking to a single
    // page.
    if (!any) return finiteCanvasRect();
    // The margin is kept around the graphics of a canvas sized in points;
    // one measured in pages grows by whole pages only where a graphic reaches.
    if (!inPages_) content = draw::insetRect(content, -autosizingMargin_, -autosizingMargin_);
    draw::Rect r = finiteCanvasRect();
    double minX = r.minX(), minY = r.minY(), maxX = r.maxX(), maxY = r.maxY();
    double stepX = inPages_ ? pageSize_.width : 1, stepY = inPages_ ? pageSize_.height : 1;
    // The steps are divisors below; zero or NaN falls back to single points.
    if (!(stepX > 0)) stepX = 1;
    if (!(stepY > 0)) stepY = 1;
    // An edge that autosizes follows the content (on the page grid of the
    // canvas's origin), out and back in, so a graphic that only passed an
    // edge for a moment (a graph before its layout) leaves no pages behind;
    // the other edges stay. At least one page (one point) remains.
    const double ox = r.minX(), oy = r.minY();
    // With pages 500 wide and the origin at 0, content to 620 gives 2 pages and an edge at 1000.
    // The small allowance keeps content that ends at 1000 and a rounding error from adding a third
    // page.
    if (autosizing & ZDAutosizeRight) maxX = ox + std::ceil((content.maxX() - ox) / stepX - 1e-9) * stepX;
    if (autosizing & ZDAutosizeDown) maxY = oy + std::ceil((content.maxY() - oy) / stepY - 1e-9) * stepY;
    // Rounds the other way: content starting at -10 gives floor(-0.02) = -1, which is one page to
    // the left and an edge at -500.
    if (autosizing & ZDAutosizeLeft) minX = ox + std::floor((content.minX() - ox) / stepX + 1e-9) * stepX;
    if (autosizing & ZDAutosizeUp) minY = oy + std::floor((content.minY() - oy) / stepY + 1e-9) * stepY;
    // Content wholly beyond a fixed side could leave a width below one step or even a negative
    // one. The side that may move is then pushed out to make one step.
    if (maxX - minX < stepX) {
        if (autosizing & ZDAutosizeRight) maxX = minX + stepX;
        else minX = maxX - stepX;
    }
    if (maxY - minY < stepY) {
        if (autosizing & ZDAutosizeDown) maxY = minY + stepY;
        else minY = maxY - stepY;
    }
    return draw::Rect{minX, minY, maxX - minX, maxY - minY};
}

// The last stage of the size changes: stores the area, posts the notice and answers whether
// anything changed. It registers no undo step; setFiniteCanvasRect does that for its own callers.
// Only the measure in use, pages or points, is altered.
bool ZDModel::resizeTo(const draw::Rect& next) {
    const draw::Rect r = finiteCanvasRect();
    if (draw::nearlyEqual(next, r)) return false;
    double stepX = inPages_ ? pageSize_.width : 1, stepY = inPages_ ? pageSize_.height : 1;
    if (!(stepX > 0)) stepX = 1;
    if (!(stepY > 0)) stepY = 1;
    canvasOrigin_ = next.origin;
    if (inPages_) {
        // The rectangle is turned back into a count: 1000 wide with pages of 500 is 2. Rounding to
        // the nearest takes up small errors in the division, and at least one page remains.
        hPages_ = std::clamp(static_cast<int>(std::lround(next.width() / stepX)), 1, 10000);
        vPages_ = std::clamp(static_cast<int>(std::lround(next.height() / stepY)), 1, 10000);
    } else {
        canvasSize_ = next.size;
    }
    postModelChange();
    return true;
}

draw::Point ZDModel::gridPoint(draw::Point p) const {
    if (!grid_.snapsToGrid || !(grid_.gridSpacing > 0)) return p;
    double s = grid_.gridSpacing;
    // The grid starts at coordinate 0, not at the canvas origin. With a spacing of 10, 14 goes to
    // 10 and 15 to 20; halves go away from zero, so -15 goes to -20.
    return {std::round(p.x / s) * s, std::round(p.y / s) * s};
}

// ---- layers ----------------------------------------------------------------------------------------

std::vector<std::shared_ptr<ZDLayer>> ZDModel::layers() const {
    std::vector<std::shared_ptr<ZDLayer>> out;
    for (const auto& l : combined_)
        if (!l->isLayerClone()) out.push_back(l);
    return out;
}

std::vector<std::shared_ptr<ZDLayer>> ZDModel::artboardLayers() const {
    std::vector<std::shared_ptr<ZDLayer>> out;
    for (const auto& l : combined_)
        if (l->isArtboardLayer()) out.push_back(l);
    return out;
}

std::vector<std::shared_ptr<ZDLayerClone>> ZDModel::sharedLayers() const {
    std::vector<std::shared_ptr<ZDLayerClone>> out;
    for (const auto& l : combined_)
        if (l->isLayerClone()) out.push_back(std::static_pointer_cast<ZDLayerClone>(l));
    return out;
}

long ZDModel::indexOfLayer(const ZDLayer* layer) const {
    for (std::size_t i = 0; i < combined_.size(); ++i)
        if (combined_[i].get() == layer) return static_cast<long>(i);
    return -1;
}

ZDLayer* ZDModel::activeLayer() const {
    // The kept pointer may name a layer that is no longer in the list. It is only compared by
    // address here and is handed out after it has been found; otherwise the first layer of the
    // canvas's own answers, or null if all are clones.
    if (activeLayer_ && indexOfLayer(activeLayer_) >= 0) return activeLayer_;
    return ownLayerForGraphics();
}

void ZDModel::setActiveLayer(ZDLayer* layer) {
    // A layer of another canvas is ignored. Null clears the choice, after which activeLayer()
    // falls back to the first own layer.
    if (layer && indexOfLayer(layer) < 0) return;
    activeLayer_ = layer;
}

// The step holds both layers by shared pointer, so they outlive their time in the list, but the
// canvas only weakly. When it runs it registers the same step with the two swapped, which serves
// redo.
void ZDModel::registerActiveLayerChange(const std::shared_ptr<ZDLayer>& from, const std::shared_ptr<ZDLayer>& to,
                                        fnd::UndoManager* um) {
    if (!um) return;
    // Set directly: on redo this step runs before the layer it names is back
    // in the list, and activeLayer() only answers a layer that is.
    um->registerUndo(this, [weakSelf = weak_from_this(), from, to, um] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->activeLayer_ = from.get();
        self->registerActiveLayerChange(to, from, um);
        self->postStructuralChange();
    });
}

ZDLayer* ZDModel::ownLayerForGraphics() const {
    for (const auto& l : combined_)
        if (!l->isLayerClone()) return l.get();
    return nullptr;
}

// Bare insertion, without undo or notice, which are left to insertLayer and the loader. An index
// past the end appends.
void ZDModel::attachLayer(const std::shared_ptr<ZDLayer>& layer, std::size_t index) {
    index = std::min(index, combined_.size());
    combined_.insert(combined_.begin() + static_cast<long>(index), layer);
    layer->setModel(this);
    invalidateGraphicsCache();
    // A clone's graphics belong to its master canvas and get their identifiers there.
    if (portfolio_ && !layer->isLayerClone())
        for (const auto& g : layer->graphics_) assignUniqueIDsToGraphic(*g);
}

void ZDModel::assignUniqueIDsToGraphic(Graphic& graphic) {
    // Dropped even without a portfolio, because the graphic itself is new to the index.
    uniqueIDIndexValid_ = false;
    if (!portfolio_) return;
    // A graphic that already has an identifier keeps it, and the portfolio is told of the number;
    // one with 0 gets a fresh one.
    if (graphic.uniqueID() == 0)
        graphic.setUniqueID(portfolio_->nextUniqueID());
    else
        portfolio_->noteUniqueID(graphic.uniqueID());
    // Nested groups too (a group's flattened list holds only its leaves).
    if (graphic.isGroup())
        for (const auto& member : static_cast<Group&>(graphic).graphics()) assignUniqueIDsToGraphic(*member);
}

// Needed when a canvas joins a portfolio after it was filled: attachLayer gives no identifiers
// while there is none. The background is in no layer and is treated separately.
void ZDModel::assignUniqueIDs() {
    if (!portfolio_) return;
    for (const auto& layer : layers())
        if (!layer->isLayerClone())
            for (const auto& g : layer->graphics()) assignUniqueIDsToGraphic(*g);
    if (background_) assignUniqueIDsToGraphic(*background_);
}

// The index must be valid. The returned pointer may be the last one to the layer, so a caller that
// still needs its graphics has to keep it.
std::shared_ptr<ZDLayer> ZDModel::detachLayerAt(std::size_t index) {
    std::shared_ptr<ZDLayer> layer = combined_[index];
    combined_.erase(combined_.begin() + static_cast<long>(index));
    layer->setModel(nullptr);
    if (activeLayer_ == layer.get()) activeLayer_ = nullptr;
    invalidateGraphicsCache();
    return layer;
}

// Answers the name itself when it is free. The layer given is left out of the comparison, so a
// layer does not collide with its own name.
std::string ZDModel::uniqueName(const std::string& base, const ZDLayer* forLayer) const {
    auto taken = [&](const std::string& name) {
        for (const auto& l : combined_)
            if (l.get() != forLayer && l->name() == name) return true;
        return false;
    };
    if (!taken(base)) return base;
    // "Layer 3" continues from 3; "Layer" from 2.
    std::string stem = base;
    // If "Layer 3" is taken the search goes on with "Layer 4"; if "Layer" is taken, with "Layer
    // 2". At most seven digits are read as a number, which keeps std::stoi and the count after it
    // in range; a longer number stays part of the stem.
    int n = 2;
    auto space = base.rfind(' ');
    if (space != std::string::npos && space + 1 < base.size() &&
        std::all_of(base.begin() + static_cast<long>(space) + 1, base.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        base.size() - space < 9) {
        stem = base.substr(0, space);
        n = std::stoi(base.substr(space + 1)) + 1;
    }
    for (;; ++n) {
        std::string candidate = stem + " " + std::to_string(n);
        if (!taken(candidate)) return candidate;
    }
}

std::shared_ptr<ZDLayer> ZDModel::addLayerAtCombinedIndex(std::size_t index, fnd::UndoManager* um) {
    // Two own layers give "Layer 3", or the next free number if that name is in use.
    auto layer = ZDLayer::create(uniqueName("Layer " + std::to_string(layers().size() + 1), nullptr));
    insertLayer(layer, index, um);
    return layer;
}

void ZDModel::insertLayer(const std::shared_ptr<ZDLayer>& layer, std::size_t index, fnd::UndoManager* um) {
    if (!layer) return;
    // Re-inserting a layer of this canvas moves it.
    if (long at = indexOfLayer(layer.get()); at >= 0) {
        moveLayer(layer.get(), index, um);
        return;
    }
    attachLayer(layer, index);
    // The layer may bring graphics (undoing its removal): the index counts again.
    if (spatialIndex_) spatialIndex_->invalidateMembership();
    // The undo step names the layer by bare pointer; removeLayer looks it up in the list first and
    // does nothing when it is not there.
    if (um) um->registerUndo(this, [self = shared_from_this(), l = layer.get(), um] { self->removeLayer(l, um); });
    postStructuralChange();
    if (layer->isLayerClone() && notificationsAllowed())
        fnd::NotificationCenter::defaultCenter().post(ModelDidAddLayerCloneNotification, this,
                                                      fnd::dict({{"layer", fnd::Value(identityValue(layer.get()))}}));
}

void ZDModel::removeLayer(ZDLayer* layer, fnd::UndoManager* um) {
    long index = indexOfLayer(layer);
    if (index < 0) return;
    // The areas are measured while the graphics are still on the canvas, for the notice sent after
    // they have left. A clone takes no graphics away from this canvas.
    std::vector<Graphic*> gone;
    std::vector<draw::Rect> bounds;
    if (!layer->isLayerClone())
        for (const auto& g : layer->graphics()) {
            gone.push_back(g.get());
            bounds.push_back(noticeAreaOf(*g));
        }
    if (um) um->beginUndoGrouping();
    // Lines of other layers attached to the leaving graphics let go of them.
    Graphic::prepareGraphicsForRemoval(gone, um);
    // Registered after the lines let go, so undo puts the layer back first and then lets the lines
    // take hold again. Both the undo step and this local pointer hold the layer, so its graphics
    // are alive for noteGraphicsRemoved.
    std::shared_ptr<ZDLayer> keep = detachLayerAt(static_cast<std::size_t>(index));
    if (um)
        um->registerUndo(this, [self = shared_from_this(), keep, index, um] {
            self->insertLayer(keep, static_cast<std::size_t>(index), um);
        });
    if (um) um->endUndoGrouping();
    postStructuralChange();
    noteGraphicsRemoved(gone, bounds);
}

std::shared_ptr<ZDLayer> ZDModel::duplicateLayer(ZDLayer* layer, fnd::UndoManager* um) {
    long index = indexOfLayer(layer);
    if (index < 0) return nullptr;
    if (layer->isLayerClone()) {
        // A clone is duplicated as another clone of the same master; no graphics are copied.
        auto clone = addMasterModel(static_cast<ZDLayerClone*>(layer)->masterModel(), static_cast<std::size_t>(index), um);
        if (clone) clone->loadPropertyListRepresentation(layer->propertyListRepresentation());
        return clone;
    }
    auto copy = ZDLayer::create(uniqueName(layer->name(), nullptr));
    copy->loadPropertyListRepresentation(layer->propertyListRepresentation());
    // Set again because loading the original's properties also brings its name.
    copy->name_ = uniqueName(layer->name(), nullptr);
    DuplicationContext context(this);
    auto graphics = context.copyGraphics(layer->graphics());
    for (const auto& g : graphics) copy->takeGraphic(g, copy->graphics_.size());
    // Finished after the copies have their layer and before that layer joins the canvas.
    context.finish(graphics);
    // Takes the place of the original, which moves one further down the list.
    insertLayer(copy, static_cast<std::size_t>(index), um);
    noteGraphicsAdded([&] {
        std::vector<Graphic*> v;
        for (const auto& g : graphics) v.push_back(g.get());
        return v;
    }());
    return copy;
}

void ZDModel::moveLayer(ZDLayer* layer, std::size_t to, fnd::UndoManager* um) {
    long from = indexOfLayer(layer);
    if (from < 0) return;
    // The target is the place in the list after the layer has been taken out. Moving A of A, B, C
    // to 2 leaves B, C and then gives B, C, A; undo moves it back to 0.
    to = std::min(to, combined_.size() - 1);
    if (static_cast<std::size_t>(from) == to) return;
    std::shared_ptr<ZDLayer> keep = combined_[static_cast<std::size_t>(from)];
    combined_.erase(combined_.begin() + from);
    combined_.insert(combined_.begin() + static_cast<long>(to), keep);
    invalidateGraphicsCache();
    if (um)
        um->registerUndo(this, [self = shared_from_this(), l = keep.get(), from, um] {
            self->moveLayer(l, static_cast<std::size_t>(from), um);
        });
    postStructuralChange();
}

// Moves the graphics into the next own layer further down, passing over clones, and removes the
// emptied layer. Without such a layer nothing is changed and the answer is false.
bool ZDModel::mergeLayerDown(ZDLayer* layer, fnd::UndoManager* um) {
    long index = indexOfLayer(layer);
    if (index < 0 || layer->isLayerClone()) return false;
    ZDLayer* below = nullptr;
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < combined_.size() && !below; ++i)
        if (!combined_[i]->isLayerClone()) below = combined_[i].get();
    if (!below) return false;
    ChangeBatch batch(portfolio_);
    // A copy of the list, since each removal alters the layer's own. Going from last to first and
    // inserting at 0 keeps the order: of a and b, b goes in first and a then lands before it.
    auto list = layer->graphics();
    for (std::size_t i = list.size(); i-- > 0;) {
        layer->takeOutGraphic(*list[i], um);
        below->insertGraphic(list[i], 0, um);
    }
    removeLayer(layer, um);
    return true;
}

// Moves the layer's graphics to a new master canvas and puts a clone of that master in its place.
// Only a canvas in a portfolio can do this, because the portfolio holds the masters.
std::shared_ptr<ZDLayerClone> ZDModel::convertLayerToShared(ZDLayer* layer, fnd::UndoManager* um) {
    long index = indexOfLayer(layer);
    if (index < 0 || layer->isLayerClone() || !portfolio_) return nullptr;
    ChangeBatch batch(portfolio_);
    auto keepLayer = combined_[static_cast<std::size_t>(index)];
    auto master = portfolio_->addMasterModelWithUndoManager(um);
    master->setSheetTitle(portfolio_->uniqueSheetTitle(layer->name(), master.get()), nullptr);
    ZDLayer* target = master->ownLayerForGraphics();
    auto list = layer->graphics();
    for (std::size_t i = list.size(); i-- > 0;) {
        layer->takeOutGraphic(*list[i], um);
        target->insertGraphic(list[i], 0, um);
    }
    bool visible = layer->isVisible(), printable = layer->isPrintable(), locked = layer->isLocked();
    // The layer the user works on stays the active one in its shared form.
    const bool wasActive = activeLayer() == layer;
    auto clone = ZDLayerClone::create(master);
    clone->visible_ = visible;
    clone->printable_ = printable;
    clone->locked_ = locked;
    // Registered before the layers change places, so undo runs it last.
    if (wasActive) registerActiveLayerChange(keepLayer, clone, um);
    removeLayer(layer, um);
    // The removal freed this place, so the clone lands exactly where the layer was.
    insertLayer(clone, static_cast<std::size_t>(index), um);
    if (wasActive) setActiveLayer(clone.get());
    return clone;
}

// The reverse of convertLayerToShared, except that the master's graphics are copied and not moved,
// as other canvases may still show them. A clone whose master is gone becomes an empty layer.
std::shared_ptr<ZDLayer> ZDModel::convertSharedLayerToOwn(ZDLayer* layer, fnd::UndoManager* um) {
    long index = indexOfLayer(layer);
    if (index < 0 || !layer->isLayerClone()) return nullptr;
    auto clone = std::static_pointer_cast<ZDLayerClone>(combined_[static_cast<std::size_t>(index)]);
    std::shared_ptr<ZDModel> master = clone->masterModel();
    ChangeBatch batch(portfolio_);
    if (um) um->beginUndoGrouping();
    auto own = ZDLayer::create(clone->name());
    own->visible_ = clone->isVisible();
    own->printable_ = clone->isPrintable();
    own->locked_ = clone->isLocked();
    own->artboard_ = clone->isArtboardLayer();
    std::vector<std::shared_ptr<Graphic>> copies;
    if (master) {
        DuplicationContext context(master.get());
        copies = context.copyGraphics(master->graphics());
        for (const auto& g : copies) own->takeGraphic(g, own->graphics_.size());
        context.finish(copies);
    }
    // The kept pointer can be compared directly: the fallback of activeLayer() is never a clone.
    const bool wasActive = activeLayer_ == clone.get();
    // Registered before the layers change places, so undo runs it last.
    if (wasActive) registerActiveLayerChange(clone, own, um);
    removeLayer(clone.get(), um);
    insertLayer(own, static_cast<std::size_t>(index), um);
    noteGraphicsAdded([&] {
        std::vector<Graphic*> v;
        for (const auto& g : copies) v.push_back(g.get());
        return v;
    }());
    if (wasActive) setActiveLayer(own.get());
    // Nothing would reach a master no canvas shows: it goes in the same step.
    if (portfolio_ && master && master->isMasterModel() && master->dependentModels().empty())
        portfolio_->deleteModels({}, {master.get()}, um);
    if (um) um->endUndoGrouping();
    return own;
}

void ZDModel::convertLayerToArtboard(ZDLayer* layer, bool artboard, fnd::UndoManager* um) {
    if (layer && indexOfLayer(layer) >= 0) layer->setIsArtboardLayer(artboard, um);
}

std::shared_ptr<ZDLayerClone> ZDModel::addMasterModel(const std::shared_ptr<ZDModel>& master, std::size_t index,
                                                      fnd::UndoManager* um) {
    // A canvas cannot show itself as a shared layer.
    if (!master || master.get() == this) return nullptr;
    auto clone = ZDLayerClone::create(master);
    insertLayer(clone, index, um);
    return clone;
}

// ---- graphics -------------------------------------------------------------------------------------------

const std::vector<std::shared_ptr<Graphic>>& ZDModel::graphics() const {
    // Rebuilt on the first question after an invalidation, in layer order and without the clones'
    // graphics. The caller gets a reference to the cache, whose contents change with the next
    // rebuild, so it should not be held across an edit.
    if (!graphicsCacheValid_) {
        graphicsCache_.clear();
        for (const auto& l : combined_)
            if (!l->isLayerClone()) graphicsCache_.insert(graphicsCache_.end(), l->graphics_.begin(), l->graphics_.end());
        graphicsCacheValid_ = true;
    }
    return graphicsCache_;
}

namespace {

// A graphic, then its members (nested groups too), depth first.
void addWithMembers(Graphic* g, std::vector<Graphic*>& out) {
    out.push_back(g);
    if (g->isGroup())
        for (const auto& m : static_cast<Group*>(g)->graphics()) addWithMembers(m.get(), out);
}

}  // namespace

std::vector<Graphic*> ZDModel::allGraphics() const {
    std::vector<Graphic*> out;
    for (const auto& g : graphics()) addWithMembers(g.get(), out);
    return out;
}

// Looks an identifier up among the own layers, the members of groups at any depth and the
// background. Zero is never found.
Graphic* ZDModel::getGraphicForUniqueID(long uniqueID) const {
    if (uniqueID == 0) return nullptr;
    // An entry counts only while its graphic is alive, still has that identifier and is still on
    // this canvas. The background is exempt from the last test.
    auto lookUp = [&]() -> Graphic* {
        auto it = uniqueIDIndex_.find(uniqueID);
        if (it == uniqueIDIndex_.end()) return nullptr;
        auto g = it->second.lock();
        if (!g || g->uniqueID() != uniqueID) return nullptr;
        if (g.get() != background_.get() && g->model() != this) return nullptr;
        return g.get();
    };
    // A valid index without the identifier answers at once; only an entry that turned out stale
    // leads to a rebuild. Otherwise each question for an unknown identifier would walk the whole
    // canvas.
    if (uniqueIDIndexValid_) {
        if (!uniqueIDIndex_.count(uniqueID)) return nullptr;
        if (Graphic* g = lookUp()) return g;
    }
    // Rebuilt when the lists changed, or when an entry went stale (a member
    // that left a group, a graphic given another identifier).
    uniqueIDIndex_.clear();
    std::vector<Graphic*> all;
    for (const auto& layer : combined_)
        if (!layer->isLayerClone())
            for (const auto& g : layer->graphics()) addWithMembers(g.get(), all);
    if (background_) addWithMembers(background_.get(), all);
    // When two graphics carry the same identifier the first in layer order is kept, since emplace
    // does not replace an entry.
    for (Graphic* g : all)
        if (g->uniqueID() != 0) uniqueIDIndex_.emplace(g->uniqueID(), g->weak_from_this());
    uniqueIDIndexValid_ = true;
    return lookUp();
}

// Shared layers count only with includeMasters; hidden layers never do.
std::vector<std::shared_ptr<Graphic>> ZDModel::visibleGraphics(bool includeMasters) const {
    std::vector<std::shared_ptr<Graphic>> out;
    for (const auto& l : combined_) {
        if (!l->isVisible() || (l->isLayerClone() && !includeMasters)) continue;
        const auto& list = l->graphics();
        out.insert(out.end(), list.begin(), list.end());
    }
    return out;
}

namespace {

// Tells the frame of a straight horizontal or vertical line, or of a point: finite but without
// height or width.
bool frameIsFlat(const draw::Rect& f) {
    const draw::Rect s = f.standardized();
    return std::isfinite(s.x()) && std::isfinite(s.y()) && std::isfinite(s.width()) && std::isfinite(s.height()) &&
           (s.width() == 0 || s.height() == 0);
}

// Frames with extent use the ordinary intersection. A flat one is tested axis by axis: a line from
// x 2 to 8 at y 10 meets a band from 0 to 10 both ways, because the edge of the band counts along
// the axis without extent.
bool bandMeetsFrame(const draw::Rect& band, const draw::Rect& frame) {
    if (!frameIsFlat(frame)) return draw::intersectsRect(band, frame);
    if (band.isEmpty()) return false;
    const draw::Rect b = band.standardized(), f = frame.standardized();
    // Along an axis with extent the two overlap; along one without, the
    // frame's coordinate lies within the band.
    auto meets = [](double b0, double b1, double f0, double f1) { return f0 == f1 ? b0 <= f0 && f0 <= b1 : f0 < b1 && b0 < f1; };
    return meets(b.minX(), b.maxX(), f.minX(), f.maxX()) && meets(b.minY(), b.maxY(), f.minY(), f.maxY());
}

bool bandEnclosesFrame(const draw::Rect& band, const draw::Rect& frame) {
    if (!frameIsFlat(frame)) return draw::containsRect(band, frame);
    const draw::Rect b = band.standardized(), f = frame.standardized();
    // Edges count as inside, so a line running along the border of the band is enclosed.
    return b.minX() <= f.minX() && b.minY() <= f.minY() && f.maxX() <= b.maxX() && f.maxY() <= b.maxY();
}

}  // namespace

// The spatial index proposes candidates from visible, unlocked layers, and each frame is then
// tested exactly. Hits are added to what the set already holds.
void ZDModel::addGraphicsInRect(const draw::Rect& rect, int options, std::set<Graphic*>& set) const {
    auto wanted = [](const ZDLayer& l) { return l.isVisible() && !l.isLocked(); };
    for (const auto& layer : ZDSpatialIndex::candidatesInRect(*this, rect, wanted))
        for (Graphic* g : layer.graphics) {
            if (ZDRectTakesFrame(rect, g->frame(), options)) set.insert(g);
        }
}

bool ZDRectTakesFrame(const draw::Rect& rect, const draw::Rect& frame, int options) {
    return (options & ZDRectOptionEnclosed) ? bandEnclosesFrame(rect, frame) : bandMeetsFrame(rect, frame);
}

draw::Rect ZDModel::boundsForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) const {
    // Null entries are skipped, and without any graphic the result is the default rectangle. The
    // first frame is taken as it is, so that rectangle never joins the union.
    draw::Rect r;
    bool any = false;
    for (const auto& g : graphics) {
        if (!g) continue;
        r = any ? draw::unionRect(r, g->frame()) : g->frame();
        any = true;
    }
    return r;
}

draw::Rect ZDModel::integralDrawingBoundsForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    draw::Rect r;
    bool any = false;
    for (const auto& g : graphics) {
        if (!g) continue;
        r = any ? draw::unionRect(r, g->drawingBounds()) : g->drawingBounds();
        any = true;
    }
    return any ? draw::integralRect(r) : r;
}

draw::Rect ZDModel::integralDrawingBoundsForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                     bool includeHidden) {
    return drawingBoundsForGraphics(graphics, includeHidden, true, true);
}

draw::Rect ZDModel::drawingBoundsForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, bool includeHidden,
                                             bool withShadow, bool makeIntegral) {
    draw::Rect r;
    bool any = false;
    for (const auto& g : graphics) {
        if (!g) continue;
        // A graphic in no layer cannot be hidden by one and is always counted.
        if (!includeHidden)
            if (const ZDLayer* layer = g->layer(); layer && !layer->isVisible()) continue;
        const draw::Rect b = withShadow ? g->drawingBounds() : g->drawingBoundsWithoutShadow();
        r = any ? draw::unionRect(r, b) : b;
        any = true;
    }
    return any && makeIntegral ? draw::integralRect(r) : r;
}

void ZDModel::addGraphic(const std::shared_ptr<Graphic>& graphic, std::size_t toLayerIndex, fnd::UndoManager* um) {
    // The index counts only the canvas's own layers and is cut to the last of them; the graphic
    // goes to the front of that layer. A canvas with nothing but clones gets a new layer first, in
    // an undoable way.
    auto own = layers();
    if (own.empty()) {
        addLayerAtCombinedIndex(combined_.size(), um);
        own = layers();
    }
    own[std::min(toLayerIndex, own.size() - 1)]->insertGraphic(graphic, 0, um);
}

void ZDModel::addGraphic(const std::shared_ptr<Graphic>& graphic, fnd::UndoManager* um) {
    ZDLayer* layer = activeLayer();
    // Graphics cannot be put into a clone, so the first own layer takes over, and a new one is
    // made if there is none.
    if (!layer || layer->isLayerClone()) layer = ownLayerForGraphics();
    if (!layer) layer = addLayerAtCombinedIndex(combined_.size(), um).get();
    layer->insertGraphic(graphic, 0, um);
}

// Takes graphics out of layers and groups together with their labels, as one batch and one undo
// group. Null entries and graphics without an owner are ignored.
void ZDModel::removeGraphics(const std::vector<Graphic*>& graphics, fnd::UndoManager* um) {
    std::vector<Graphic*> members;
    members.reserve(graphics.size());
    for (Graphic* g : graphics)
        if (g && g->owner()) members.push_back(g);
    // The graphics given, sorted for look-ups; one given twice counts once.
    std::vector<const Graphic*> given(members.begin(), members.end());
    // Sorted by address only for the searches below; the order of members, in which the graphics
    // are taken out, is kept even when duplicates go.
    std::sort(given.begin(), given.end());
    if (std::adjacent_find(given.begin(), given.end()) != given.end()) {
        given.erase(std::unique(given.begin(), given.end()), given.end());
        std::unordered_set<const Graphic*> once;
        std::erase_if(members, [&](const Graphic* g) { return !once.insert(g).second; });
    }
    if (members.empty()) return;
    // A line's labels leave with it (those inside a graphic that leaves go with that graphic).
    std::unordered_set<const Graphic*> addedLabels;
    // True when the graphic itself or a group around it at any depth is leaving.
    auto leavesAnyway = [&](const Graphic* g) {
        for (; g; g = g->group())
            if (std::binary_search(given.begin(), given.end(), g) || addedLabels.count(g)) return true;
        return false;
    };
    std::vector<Graphic*> labels;
    for (Graphic* g : members) g->addLabelGraphics(labels);
    // Labels already covered are not added a second time, and each one added is remembered, so a
    // label reported by two lines is listed once.
    for (Graphic* label : labels)
        if (label->owner() && !leavesAnyway(label)) {
            addedLabels.insert(label);
            members.push_back(label);
        }
    // A graphic inside a group that leaves goes with the group and stays in
    // it: a group taken out of another that leaves too frees its members
    // when nothing else holds them, and they would still be on this list.
    std::erase_if(members, [&](const Graphic* g) { return g->group() && leavesAnyway(g->group()); });
    ChangeBatch batch(portfolio_);
    // The lines attached from outside let go first, in the same undo group.
    if (um) um->beginUndoGrouping();
    Graphic::prepareGraphicsForRemoval(members, um);
    // Graphics of a layer leave it together; members of groups one by one.
    std::vector<std::pair<ZDLayer*, std::vector<Graphic*>>> byLayer;
    std::unordered_map<const ZDLayer*, std::size_t> layerSlot;
    const ZDLayer* lastLayer = nullptr;  // graphics come layer by layer: its slot kept
    std::size_t lastSlot = 0;
    for (Graphic* g : members) {
        // Asked again at this point, because letting go of the connections comes between the first
        // check and the removal.
        GraphicOwner* owner = g->owner();
        if (!owner) continue;
        ZDLayer* layer = owner->ownerLayer();
        // The graphic lies directly in a layer only when that layer is its owner; otherwise the
        // owner is a group, which takes it out itself.
        if (layer && static_cast<GraphicOwner*>(layer) == owner) {
            // The map is consulted only when the layer changes from one graphic to the next; a run
            // of graphics from one layer reuses the slot.
            if (layer != lastLayer) {
                auto [it, fresh] = layerSlot.emplace(layer, byLayer.size());
                if (fresh) byLayer.emplace_back(layer, std::vector<Graphic*>{});
                lastLayer = layer;
                lastSlot = it->second;
            }
            byLayer[lastSlot].second.push_back(g);
        } else {
            owner->takeOutGraphic(*g, um);
        }
    }
    for (auto& [layer, list] : byLayer) layer->takeOutGraphics(list, um);
    if (um) um->endUndoGrouping();
}

void ZDModel::moveGraphic(Graphic& graphic, std::size_t toIndex, ZDLayer* layer, fnd::UndoManager* um) {
    if (!layer || layer->model() != this || layer->isLayerClone()) return;
    // toIndex names the graphic of the canvas's list (as it is before the
    // graphic leaves its place) that the graphic goes in front of; indices
    // outside the layer's range give its front or its back.
    std::size_t start = layer->graphicIndex();
    // For a layer that starts at 5 in the canvas's list, index 7 is place 2 in the layer. Anything
    // up to 5 gives its front, and anything past its end its back.
    std::size_t local = toIndex > start ? std::min(toIndex - start, layer->graphicCount()) : 0;
    if (graphic.owner() == layer) {
        long from = layer->indexOfGraphic(&graphic);
        if (from < 0) return;
        // The place was counted with the graphic still in the list. Moving from 0 to in front of
        // place 2 means place 1 once it has been taken out.
        if (local > static_cast<std::size_t>(from)) --local;
        layer->moveGraphic(graphic, local, um);
        return;
    }
    // From another layer of this canvas.
    ZDLayer* from = graphic.layer();
    if (!from || graphic.owner() != from || from->model() != this || from->isLayerClone()) return;
    ChangeBatch batch(portfolio_);
    if (um) um->beginUndoGrouping();
    // Keeps the graphic alive between leaving one layer and joining the other.
    std::shared_ptr<Graphic> keep = graphic.shared_from_this();
    from->takeOutGraphic(graphic, um);
    layer->insertGraphic(keep, local, um);
    if (um) um->endUndoGrouping();
}

// Runs the block over the graphics with one batch of notices and one undo group, so the user
// undoes the whole manipulation at once.
void ZDModel::performMultiGraphicManipulationOnBaseGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                             const std::function<void(Graphic&)>& block,
                                                             fnd::UndoManager* um) {
    ChangeBatch batch(portfolio_);
    if (um) um->beginUndoGrouping();
    for (const auto& g : graphics)
        if (g) block(*g);
    if (um) um->endUndoGrouping();
}

void ZDModel::moveGraphicsToLayer(const std::vector<Graphic*>& graphics, ZDLayer* layer, fnd::UndoManager* um) {
    if (!layer || layer->model() != this || layer->isLayerClone()) return;
    ChangeBatch batch(portfolio_);
    // From last to first, each inserted at the front, so the graphics keep their order in the new
    // layer. Those directly in that layer already stay where they are, and members of groups are
    // taken out of their group.
    for (std::size_t i = graphics.size(); i-- > 0;) {
        Graphic* g = graphics[i];
        if (!g || g->owner() == layer) continue;
        std::shared_ptr<Graphic> keep = g->shared_from_this();
        if (g->owner()) g->owner()->takeOutGraphic(*g, um);
        layer->insertGraphic(keep, 0, um);
    }
}

// ---- archiving ---------------------------------------------------------------------------------------------

namespace {

void registerImagesOf(const Graphic& g, PropertyListExportContext& context) {
    // Asked only for its effect: the context gives the image an identifier on first sight. The
    // answer is not needed here.
    if (auto fill = g.imageFill(); fill && fill->imageReference()) context.identifierForImageReference(fill->imageReference());
    if (g.isGroup())
        for (const auto& member : static_cast<const Group&>(g).graphics())
            if (member) registerImagesOf(*member, context);
}

}  // namespace

fnd::Value ZDModel::propertyListRepresentationWithoutGraphics(PropertyListExportContext* context) const {
    // The list written here has no graphics, whose export would otherwise bring their images to
    // the context. They are registered beforehand, so the context knows all images although the
    // graphics follow separately.
    if (context) {
        for (std::size_t i = 0; i < combined_.size(); ++i) {
            if (combined_[i]->isLayerClone()) continue;
            for (const auto& g : combined_[i]->graphics())
                if (g) registerImagesOf(*g, *context);
        }
        if (background_) registerImagesOf(*background_, *context);
    }
    return propertyListRepresentation(context, false);
}

bool ZDModel::graphicsPropertyLists(PropertyListExportContext* context,
                                    const std::function<bool(const fnd::Value&)>& element) const {
    ZDGraphicsListPlace at;
    return graphicsPropertyLists(context, at, element);
}

bool ZDModel::graphicsPropertyLists(PropertyListExportContext* context, ZDGraphicsListPlace& at,
                                    const std::function<bool(const fnd::Value&)>& element) const {
    // Each layer's identifier is its place in the combined list, the same number every entry
    // carries under LayerIndexKey.
    if (context)
        for (std::size_t i = 0; i < combined_.size(); ++i) context->setIdentifierForLayer(combined_[i].get(), static_cast<long>(i));
    // Starts at the place given and moves it along, so a later call can go on from there. The
    // graphic count is reset with each step to the next layer.
    for (; at.layer < combined_.size(); ++at.layer, at.graphic = 0) {
        const ZDLayer& layer = *combined_[at.layer];
        if (layer.isLayerClone()) continue;
        const auto& graphics = layer.graphics();
        while (at.graphic < graphics.size()) {
            // The place moves on before the entry is handed over. If the callback answers false,
            // the next call begins with the following graphic and does not repeat the refused one.
            fnd::Value entry = graphics[at.graphic++]->propertyListRepresentation(context);
            entry.set(LayerIndexKey, static_cast<long long>(at.layer));
            if (!element(entry)) return false;
        }
    }
    return true;
}

fnd::Value ZDModel::propertyListRepresentation(PropertyListExportContext* context) const {
    return propertyListRepresentation(context, true);
}

fnd::Value ZDModel::propertyListRepresentation(PropertyListExportContext* context, bool withGraphics) const {
    fnd::Value d = fnd::Value(fnd::Dictionary{});
    d.set(SheetTitleKey, sheetTitle_);
    if (uniqueID_) d.set(UniqueIDKey, uniqueID_);
    fnd::Array layerList, titles;
    for (std::size_t i = 0; i < combined_.size(); ++i) {
        // Set before any graphic is written, as the graphics are given the same context.
        if (context) context->setIdentifierForLayer(combined_[i].get(), static_cast<long>(i));
        layerList.push_back(combined_[i]->propertyListRepresentation());
        titles.emplace_back(combined_[i]->name());
    }
    d.set(LayersKey, fnd::Value(std::move(layerList)));
    d.set(CombinedLayersKey, fnd::Value(std::move(titles)));
    fnd::Array list;
    if (withGraphics) list.reserve(graphics().size());
    for (std::size_t i = 0; withGraphics && i < combined_.size(); ++i) {
        // A clone's graphics are written with its master canvas, not once for every canvas that
        // shows them.
        if (combined_[i]->isLayerClone()) continue;
        for (const auto& g : combined_[i]->graphics()) {
            fnd::Value entry = g->propertyListRepresentation(context);
            entry.set(LayerIndexKey, static_cast<long long>(i));
            list.push_back(std::move(entry));
        }
    }
    d.set(GraphicsListKey, fnd::Value(std::move(list)));
    if (activeLayer_) d.set("ActiveLayer", indexOfLayer(activeLayer_));
    if (background_) d.set("CanvasBackgroundGraphic", background_->propertyListRepresentation(context));
    if (backgroundColor_) d.set("BackgroundColor", colorPropertyList(*backgroundColor_));
    d.set("PageSize", fnd::stringFromSize(draw::toValue(pageSize_)));
    d.set("HorizontalPages", hPages_);
    d.set("VerticalPages", vPages_);
    d.set("CanvasSizeIsMeasuredInPages", inPages_);
    d.set("CanvasSize", fnd::stringFromSize(draw::toValue(canvasSize_)));
    d.set("CanvasOrigin", pointPropertyList(canvasOrigin_));
    d.set("AutosizingBehavior", autosizing_);
    d.set("CanvasSizingMode", sizingMode_);
    // Left out at its default; the loader takes 0.5 when the key is missing.
    if (visibleVoid_ != 0.5) d.set("VisibleVoidPercentage", visibleVoid_);
    if (zoomWYSIWYG_ != 0) d.set("ZoomWYSIWYG", zoomWYSIWYG_);
    d.set("AutosizingMargin", autosizingMargin_);
    d.set("PrintCanvasOnOnePage", printOnOnePage_);
    d.set("PageOrientation", orientation_);
    d.set("GridInfo", grid_.propertyListRepresentation());
    d.set("RulerOrigin", pointPropertyList(rulerOrigin_));
    d.set("LayoutInfo", layout_.propertyListRepresentation());
    d.set("ColumnSpacing", columnSpacing_);
    d.set("RowSpacing", rowSpacing_);
    d.set("ColumnAlignment", columnAlignment_);
    d.set("RowAlignment", rowAlignment_);
    if (!outlineStyleURL_.empty()) d.set("OutlineStyleURL", outlineStyleURL_);
    if (!outlineStyleName_.empty()) d.set("OutlineStyleName", outlineStyleName_);
    if (!userData_.isNull()) d.set("UserData", userData_);
    if (!guides_->horizontalGuides().empty() || !guides_->verticalGuides().empty())
        d.set("Guides", guides_->propertyListRepresentation());
    d.set("DisplayScale", displayScale_->propertyListRepresentation());
    return d;
}

// Reads a canvas in place, or with merging adds the layers and graphics of another to this one.
// The checks on the overall shape come before any change, so an error leaves the canvas as it was.
// Damaged layers are only reported to the context and skipped.
fnd::Status ZDModel::loadPropertyListRepresentation(const fnd::Value& p, PropertyListImportContext* context, bool merging) {
    auto damaged = [&](const std::string& what) {
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError, what, what);
    };
    if (!p.isDictionary()) return damaged("a canvas entry is not a canvas");
    std::string title = p[SheetTitleKey].stringValue();
    std::string label = title.empty() ? std::string("untitled canvas") : "canvas “" + title + "”";
    const fnd::Value& layerList = p[LayersKey];
    const fnd::Value& graphicList = p[GraphicsListKey];
    if (!layerList.isNull() && !layerList.isArray()) return damaged("the layer list of the " + label + " is damaged");
    if (!graphicList.isNull() && !graphicList.isArray()) return damaged("the graphics list of the " + label + " is damaged");

    // Merging keeps this canvas's own title, size, grid and other settings, and its present
    // layers.
    if (!merging) {
        while (!combined_.empty()) detachLayerAt(combined_.size() - 1);
        sheetTitle_ = title;
        uniqueID_ = static_cast<long>(p[UniqueIDKey].integerValue(0));
        if (portfolio_ && uniqueID_) portfolio_->noteUniqueID(uniqueID_);
        if (p["BackgroundColor"].isDictionary()) backgroundColor_ = colorFromPropertyList(p["BackgroundColor"]);
        fnd::SizeValue sv;
        if (fnd::sizeFromString(p["PageSize"].stringValue(), sv) && sv.width > 0 && sv.height > 0) pageSize_ = draw::sizeFromValue(sv);
        hPages_ = std::clamp(p["HorizontalPages"].intValue(hPages_), 1, 10000);
        vPages_ = std::clamp(p["VerticalPages"].intValue(vPages_), 1, 10000);
        inPages_ = p["CanvasSizeIsMeasuredInPages"].boolValue(inPages_);
        if (fnd::sizeFromString(p["CanvasSize"].stringValue(), sv) && sv.width > 0 && sv.height > 0) canvasSize_ = draw::sizeFromValue(sv);
        canvasOrigin_ = pointFromPropertyList(p["CanvasOrigin"], canvasOrigin_);
        autosizing_ = p["AutosizingBehavior"].intValue(0) & 15;
        sizingMode_ = std::clamp(p["CanvasSizingMode"].intValue(0), 0, 2);
        visibleVoid_ = std::clamp(p["VisibleVoidPercentage"].realValue(0.5), 0.0, 10.0);
        // NaN passes through the clamp, since all its comparisons are false; infinity has already
        // become 10.
        if (!std::isfinite(visibleVoid_)) visibleVoid_ = 0.5;
        zoomWYSIWYG_ = std::clamp(p["ZoomWYSIWYG"].intValue(0), 0, 2);
        autosizingMargin_ = std::max(0, p["AutosizingMargin"].intValue(0));
        printOnOnePage_ = p["PrintCanvasOnOnePage"].boolValue(false);
        orientation_ = p["PageOrientation"].intValue(0);
        if (p["GridInfo"].isDictionary()) grid_ = GridInfo::fromPropertyList(p["GridInfo"]);
        rulerOrigin_ = pointFromPropertyList(p["RulerOrigin"], rulerOrigin_);
        if (p["LayoutInfo"].isDictionary()) layout_ = LayoutInfo::fromPropertyList(p["LayoutInfo"]);
        // The gaps and alignments of the arranging commands; files without them keep the defaults.
        if (double v = p["ColumnSpacing"].realValue(columnSpacing_); std::isfinite(v)) columnSpacing_ = v;
        if (double v = p["RowSpacing"].realValue(rowSpacing_); std::isfinite(v)) rowSpacing_ = v;
        columnAlignment_ = std::clamp(p["ColumnAlignment"].intValue(columnAlignment_), 0, 2);
        rowAlignment_ = std::clamp(p["RowAlignment"].intValue(rowAlignment_), 0, 2);
        outlineStyleURL_ = p["OutlineStyleURL"].stringValue();
        outlineStyleName_ = p["OutlineStyleName"].stringValue();
        userData_ = p["UserData"];
        guides_->setFromPropertyList(p["Guides"]);
        if (p["DisplayScale"].isDictionary()) displayScale_->setFromPropertyList(p["DisplayScale"], nullptr);
    }

    // Layers, in combined order; their identifiers are their places in the list.
    std::size_t firstNew = combined_.size();
    // Counts every entry, damaged ones too, because graphics name their layer by its place in the
    // file. If entry 1 is skipped, the layer of entry 2 still has identifier 2 although it stands
    // at place 1.
    long identifier = 0;
    for (const fnd::Value& entry : layerList.arrayValue()) {
        long id = identifier++;
        if (!entry.isDictionary()) {
            if (context) context->addError("a layer of the " + label + " is damaged");
            continue;
        }
        std::shared_ptr<ZDLayer> layer;
        // An entry with this key is a shared layer. Its master has to be in the portfolio already,
        // and a canvas naming itself is refused.
        if (const fnd::Value* masterID = entry.find(ZDLayer::MasterSheetKey)) {
            auto master = portfolio_ ? portfolio_->masterModelWithUniqueID(static_cast<long>(masterID->integerValue(0))) : nullptr;
            if (!master || master.get() == this) {
                if (context) context->addError("a shared layer of the " + label + " has no master canvas");
                continue;
            }
            layer = ZDLayerClone::create(master);
        } else {
            layer = ZDLayer::create();
        }
        layer->loadPropertyListRepresentation(entry);
        if (merging && !layer->isLayerClone()) layer->name_ = uniqueName(layer->name_, nullptr);
        attachLayer(layer, combined_.size());
        if (context) context->setLayerForIdentifier(layer.get(), id);
    }
    // A canvas is left with at least one layer of its own, so there is always a place for
    // graphics.
    if (layers().empty()) attachLayer(ZDLayer::create(uniqueName("Layer 1", nullptr)), combined_.size());
    // Takes graphics whose layer is unknown. When merging this is the first newly added own layer,
    // so that they do not land among the existing graphics if that can be avoided.
    ZDLayer* fallback = nullptr;
    for (std::size_t i = firstNew; i < combined_.size() && !fallback; ++i)
        if (!combined_[i]->isLayerClone()) fallback = combined_[i].get();
    if (!fallback) fallback = ownLayerForGraphics();
    if (!merging && p["ActiveLayer"].isNumber()) {
        long a = static_cast<long>(p["ActiveLayer"].integerValue());
        if (a >= 0 && static_cast<std::size_t>(a) < combined_.size()) activeLayer_ = combined_[static_cast<std::size_t>(a)].get();
    }

    // Tells the context the canvas before the graphics are built with it; finishModelImport below
    // closes what is begun here.
    if (context) {
        context->setModel(this);
        context->beginModelImport(p, this);
    }
    std::vector<std::shared_ptr<Graphic>> read;
    read.reserve(graphicList.size());
    // The read graphics that need restoring after all are placed.
    std::vector<Graphic*> toRestore;
    toRestore.reserve(graphicList.size());
    const bool streamed = context && context->hasStreamedGraphics();
    for (std::size_t i = 0; i < graphicList.size(); ++i) {
        const fnd::Value& entry = graphicList[i];
        long layerIndex = 0;
        std::shared_ptr<Graphic> g;
        // A graphic built as the file streamed in comes with its layer, its
        // path and text layout forgotten by its builder, and whether
        // restoring it would do more (a link, members).
        bool restored = false;
        if (streamed) {
            auto taken = context->takeStreamedGraphic(this, i);
            g = std::move(taken.graphic);
            layerIndex = taken.layerIndex;
            restored = g && !taken.needsRestoring;
        }
        // Reached without streaming, and also when the stream has no graphic for this place; the
        // entry is then read in the ordinary way.
        if (!g) {
            layerIndex = static_cast<long>(entry[LayerIndexKey].integerValue(0));
            g = Graphic::graphicWithPropertyListRepresentation(entry, context, true);
        }
        if (!g) continue;  // the context notes why
        ZDLayer* layer = nullptr;
        if (context) layer = context->layerForIdentifier(layerIndex);
        // A clone cannot take graphics, and a layer from another canvas must not; both cases go to
        // the fallback.
        if (!layer || layer->isLayerClone() || layer->model() != this) layer = fallback;
        layer->takeGraphic(g, layer->graphics_.size());
        if (!restored) toRestore.push_back(g.get());
        read.push_back(std::move(g));
    }
    if (!merging && p["CanvasBackgroundGraphic"].isDictionary()) {
        background_ = Graphic::graphicWithPropertyListRepresentation(p["CanvasBackgroundGraphic"], context, true);
        adoptBackground();
    }
    // Receives itself as an argument so that it can call itself for the members of nested groups.
    auto noteLinked = [context](auto& self, Graphic* g) -> void {
        if (g->link()) context->noteLinkedGraphic(g);
        if (g->isGroup())
            for (const auto& m : static_cast<Group*>(g)->graphics()) self(self, m.get());
    };
    for (Graphic* g : toRestore) {
        g->restoreFromArchiveWithContext(context);
        if (context) noteLinked(noteLinked, g);
    }
    if (background_ && !merging) background_->restoreFromArchiveWithContext(context);
    // Only noted, not fitted: the background keeps the bounds it was saved with and follows later
    // changes if they match the canvas.
    if (!merging) noteBackgroundCanvasRect();
    if (context) context->finishModelImport();
    if (merging && portfolio_) {
        // Merged graphics come from elsewhere: their identifiers are not this document's.
        for (const auto& g : read) {
            std::vector<Graphic*> all;
            addWithMembers(g.get(), all);
            // Members of groups get new numbers as well. This comes after the restoring, which
            // still works with the identifiers of the source.
            for (Graphic* f : all) f->setUniqueID(portfolio_->nextUniqueID());
        }
    }
    invalidateGraphicsCache();
    // The read graphics were placed and fixed up unheard.
    invalidateSpatialIndex();
    // Merging alters a canvas in use and is announced; a plain load posts no structural change.
    if (merging) postStructuralChange();
    return {};
}

// The copy stands outside any portfolio and does not take over the canvas's unique identifier. A
// context handed in is used in place of a local one, so a caller can share it between several
// copies.
std::shared_ptr<ZDModel> ZDModel::duplicate(DuplicationContext* given) const {
    DuplicationContext local(const_cast<ZDModel*>(this));
    DuplicationContext& context = given ? *given : local;
    auto copy = create();
    copy->sheetTitle_ = sheetTitle_;
    copy->backgroundColor_ = backgroundColor_;
    copy->pageSize_ = pageSize_;
    copy->hPages_ = hPages_;
    copy->vPages_ = vPages_;
    copy->inPages_ = inPages_;
    copy->canvasSize_ = canvasSize_;
    copy->canvasOrigin_ = canvasOrigin_;
    copy->autosizing_ = autosizing_;
    copy->sizingMode_ = sizingMode_;
    copy->visibleVoid_ = visibleVoid_;
    copy->zoomWYSIWYG_ = zoomWYSIWYG_;
    copy->autosizingMargin_ = autosizingMargin_;
    copy->printOnOnePage_ = printOnOnePage_;
    copy->orientation_ = orientation_;
    copy->grid_ = grid_;
    copy->rulerOrigin_ = rulerOrigin_;
    copy->layout_ = layout_;
    copy->columnSpacing_ = columnSpacing_;
    copy->rowSpacing_ = rowSpacing_;
    copy->columnAlignment_ = columnAlignment_;
    copy->rowAlignment_ = rowAlignment_;
    copy->outlineStyleURL_ = outlineStyleURL_;
    copy->outlineStyleName_ = outlineStyleName_;
    copy->userData_ = userData_;
    // Guides are copied one by one, as both canvases would otherwise move the same guide objects.
    for (const auto& g : guides_->horizontalGuides()) copy->guides_->addHorizontalGuide(g->copy(), nullptr);
    for (const auto& g : guides_->verticalGuides()) copy->guides_->addVerticalGuide(g->copy(), nullptr);
    *copy->displayScale_ = *displayScale_;
    std::vector<std::shared_ptr<Graphic>> all;
    for (const auto& layer : combined_) {
        std::shared_ptr<ZDLayer> l;
        if (layer->isLayerClone()) {
            // A clone in the copy shows the same master; the master itself is not duplicated.
            l = ZDLayerClone::create(static_cast<ZDLayerClone*>(layer.get())->masterModel());
            l->loadPropertyListRepresentation(layer->propertyListRepresentation());
        } else {
            l = ZDLayer::create();
            l->loadPropertyListRepresentation(layer->propertyListRepresentation());
            auto graphics = context.copyGraphics(layer->graphics());
            for (const auto& g : graphics) l->takeGraphic(g, l->graphics_.size());
            all.insert(all.end(), graphics.begin(), graphics.end());
        }
        copy->attachLayer(l, copy->combined_.size());
        // The active layer is carried over by its counterpart, never by the original's pointer.
        if (layer.get() == activeLayer_) copy->activeLayer_ = l.get();
    }
    if (background_) {
        auto bg = context.copyGraphics({background_});
        if (!bg.empty()) {
            copy->background_ = bg[0];
            copy->adoptBackground();
            // Carried over so that a background that followed its canvas goes on doing so in the
            // copy.
            copy->backgroundCanvasRect_ = backgroundCanvasRect_;
            all.push_back(bg[0]);
        }
    }
    // Called once, when the copies from every own layer and the background are together.
    context.finish(all);
    return copy;
}
