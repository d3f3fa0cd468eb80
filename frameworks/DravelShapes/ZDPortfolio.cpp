/*
 * Keeps a document's canvases, master canvases, images and settings, changes them undoably, and
 * writes and reads them as one property list. Insertions and removals of canvases go through
 * placeModels and takeModels, each of which registers the other as its undo. Changes to graphics
 * gather per canvas in pending_ and leave through flushGraphicChanges: at the end of a main loop
 * turn, at the end of an undo or redo, or at once. An accumulating bracket holds them back until
 * it closes. Reading goes in a fixed order, images, masters, canvases, then jumps, because the
 * later parts refer to the earlier ones.
 */
#include "DravelShapes/ZDPortfolio.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "DravelShapes/DuplicationContext.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDStreamedRead.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "foundation/UndoManagerLiveness.h"
#include "foundation/UndoManagerReplay.h"

namespace {
// An undo or redo of the manager is replaying. (A portfolio kept past its
// document, by a script say, may hold a manager that is gone.)
bool isReplaying(const fnd::UndoManager* manager) {
    // The order of the tests matters: the manager may be asked for its state after it is known to
    // be alive.
    return manager && fnd::undoManagerIsAlive(manager) && (manager->isUndoing() || manager->isRedoing());
}
}  // namespace

// Notices name objects by their address as a number. It serves to compare with an object at hand
// and keeps nothing alive.
long long identityValue(const void* object) { return static_cast<long long>(reinterpret_cast<std::intptr_t>(object)); }

// One graphic goes under GraphicKey as a plain number; any other count, none included, goes under
// GraphicsKey as an array. A receiver has to look for both.
void setNotifiedGraphics(fnd::Value& info, const std::vector<Graphic*>& graphics) {
    if (graphics.size() == 1) {
        info.set(GraphicKey, identityValue(graphics[0]));
        return;
    }
    fnd::Array ids;
    ids.reserve(graphics.size());
    for (Graphic* g : graphics) ids.emplace_back(identityValue(g));
    info.set(GraphicsKey, fnd::Value(std::move(ids)));
}

namespace {
fnd::Value identities(const std::vector<std::shared_ptr<ZDModel>>& list) {
    fnd::Array out;
    for (const auto& m : list) out.emplace_back(identityValue(m.get()));
    return fnd::Value(std::move(out));
}
}  // namespace

ZDPortfolio::ZDPortfolio() : exportSettings_(ZDExportSettings::defaultExportSettings()) {}

std::shared_ptr<ZDPortfolio> ZDPortfolio::newPortfolio() {
    auto p = std::make_shared<ZDPortfolio>();
    // The first canvas is part of making the document, so it is added without a notice and without
    // undo.
    p->disallowNotifications();
    auto canvas = p->addModelAtIndex(0, nullptr);
    p->setActiveModel(canvas.get());
    p->allowNotifications();
    return p;
}

// A canvas can outlive the portfolio through other shared pointers, so its pointer back is cleared
// here.
ZDPortfolio::~ZDPortfolio() {
    for (auto& m : models_) m->setPortfolio(nullptr);
    for (auto& m : masters_) m->setPortfolio(nullptr);
}

// Searches the canvases and not the masters; -1 stands for not found, which the callers test as
// below zero.
long ZDPortfolio::indexOfModel(const ZDModel* model) const {
    for (std::size_t i = 0; i < models_.size(); ++i)
        if (models_[i].get() == model) return static_cast<long>(i);
    return -1;
}

void ZDPortfolio::attachModel(const std::shared_ptr<ZDModel>& model) {
    // Read before setPortfolio overwrites it. Loading sets the portfolio early, so canvases read
    // from a file skip assignUniqueIDs below, while one that comes from elsewhere, or comes back
    // by undo, goes through it.
    bool wasOurs = model->portfolio() == this;
    model->setPortfolio(this);
    // 0 means that the canvas has no identifier yet; one it already has is kept and noted.
    if (model->uniqueID() == 0)
        model->setUniqueID(nextUniqueID());
    else
        noteUniqueID(model->uniqueID());
    if (!wasOurs) model->assignUniqueIDs();
}

// ---- notifications ------------------------------------------------------------------------

void ZDPortfolio::postDocumentDidChange(const std::vector<std::shared_ptr<ZDModel>>& previousModels,
                                        const std::vector<std::shared_ptr<ZDModel>>& previousMasters) {
    // Tested before the identity lists are built, which would be wasted work without a notice.
    if (!notificationsAllowed()) return;
    fnd::Value info = fnd::Value(fnd::Dictionary{});
    info.set(PreviousModelsKey, identities(previousModels));
    info.set(PreviousMasterModelsKey, identities(previousMasters));
    postDocumentDidChange(std::move(info));
}

void ZDPortfolio::postDocumentDidChange(fnd::Value previousLists) {
    if (!notificationsAllowed()) return;
    // Two notices go out: first the one with the previous lists, then the structural one without
    // any information.
    fnd::NotificationCenter::defaultCenter().post(DocumentDidChangeNotification, this, std::move(previousLists));
    fnd::NotificationCenter::defaultCenter().post(StructuralChangeNotification, this);
}

ZDPortfolio::Pending& ZDPortfolio::pendingFor(ZDModel* model) {
    // Few canvases change at once: a linear search beats a map here.
    for (auto& p : pending_)
        if (p.model == model) return p;
    // The reference returned points into the vector, so it holds until the next entry is added or
    // pending_ is emptied.
    pending_.push_back({});
    pending_.back().model = model;
    return pending_.back();
}

void ZDPortfolio::noteGraphicsChange(ZDModel* model, const std::vector<Graphic*>& graphics,
                                     const std::vector<draw::Rect>& rects, int changeCode,
                                     const std::vector<ZDModel*>& alsoShownIn) {
    if (!notificationsAllowed() || !model) return;
    Pending& p = pendingFor(model);
    // Repeats are taken as they come here; flushGraphicChanges names each graphic once.
    p.graphics.insert(p.graphics.end(), graphics.begin(), graphics.end());
    if (accumulating_) p.accumulated.insert(p.accumulated.end(), graphics.begin(), graphics.end());
    p.rects.insert(p.rects.end(), rects.begin(), rects.end());
    noteAlso(p, changeCode, alsoShownIn);
}

void ZDPortfolio::noteGraphicChange(ZDModel* model, Graphic* graphic, const draw::Rect& before, const draw::Rect& after,
                                    int changeCode, const std::vector<ZDModel*>& alsoShownIn) {
    if (!notificationsAllowed() || !model) return;
    Pending& p = pendingFor(model);
    p.graphics.push_back(graphic);
    if (accumulating_) p.accumulated.push_back(graphic);
    // Both places count as damage: the old one has to be redrawn to remove the graphic, the new
    // one to show it.
    p.rects.push_back(before);
    p.rects.push_back(after);
    noteAlso(p, changeCode, alsoShownIn);
}

void ZDPortfolio::noteAlso(Pending& p, int changeCode, const std::vector<ZDModel*>& alsoShownIn) {
    // The codes are joined bit by bit, so one notice can carry several kinds of change: 1 and 4
    // give 5.
    p.changeCode |= changeCode;
    for (ZDModel* m : alsoShownIn)
        if (m != p.model && std::find(p.shownIn.begin(), p.shownIn.end(), m) == p.shownIn.end()) p.shownIn.push_back(m);
    // Each property change open at this moment is noted, outer ones included, so the notice tells
    // which keys were being set.
    for (const auto& k : propertyKeys_)
        if (std::find(p.keys.begin(), p.keys.end(), k) == p.keys.end()) p.keys.push_back(k);
    // Has to stay last: it may flush at once, which empties pending_ and leaves p referring to
    // nothing.
    scheduleFlush();
}

// Keys form a stack, so property changes may nest. Each begin needs its end; a key left open would
// be named with every later change.
void ZDPortfolio::beginPropertyChange(std::string_view key) { propertyKeys_.emplace_back(key); }

void ZDPortfolio::endPropertyChange() {
    if (!propertyKeys_.empty()) propertyKeys_.pop_back();
}

void ZDPortfolio::scheduleFlush() {
    // Inside the bracket changes just gather; setIsAccumulatingGraphicChanges(false) calls this
    // again once it closes.
    if (accumulating_) return;
    // Inside a turn of the main loop the turn's changes go out together when
    // it ends; outside any turn (direct calls) each change goes out at once.
    if (fnd::RunLoop::isMainThread() && fnd::RunLoop::main().turnDepth() > 0) {
        // Added once and kept for later turns, which is why the block itself tests whether there
        // is anything to send.
        if (!turnObserver_)
            turnObserver_ = fnd::RunLoop::main().addTurnObserver(
                fnd::TurnPhase::TurnEnd, [this](std::string_view) {
                    if (!accumulating_ && !pending_.empty()) flushGraphicChanges();
                },
                1000);
        return;
    }
    // An undo or redo called outside any turn gathers its changes as a turn
    // would and posts them as its actions end, while it still reports itself
    // undoing or redoing (observers that leave a replay alone still can): the
    // graphics of a large move put back one by one would each send a notice
    // of their own.
    if (isReplaying(undoManager_)) {
        // Added once per undo manager; setUndoManager drops it when the manager changes.
        if (!undoEndObserver_)
            undoEndObserver_ = undoManager_->notificationCenter().addObserver(
                fnd::UndoManagerWillEndReplayNotification, undoManager_, [this](const fnd::Notification&) {
                    // What observers change in answer to the notices goes
                    // out before the undo returns too (a few rounds at most:
                    // observers answering one another stop there).
                    for (int round = 0; round < 16; ++round) {
                        // Asked anew in each round, since an observer may have opened a bracket or
                        // answered with further changes. Within a turn, the turn's end sends what
                        // is left.
                        const bool inTurn = fnd::RunLoop::isMainThread() && fnd::RunLoop::main().turnDepth() > 0;
                        if (accumulating_ || pending_.empty() || inTurn) break;
                        flushGraphicChanges();
                    }
                });
        return;
    }
    flushGraphicChanges();
}

void ZDPortfolio::setUndoManager(fnd::UndoManager* undoManager) {
    if (undoManager == undoManager_) return;
    // What an undo of the old manager gathered goes out now.
    if (!pending_.empty() && !accumulating_ && isReplaying(undoManager_)) flushGraphicChanges();
    // The observer belongs to the old manager. Dropping it lets scheduleFlush add one for the new
    // manager when that one first replays.
    undoEndObserver_ = {};
    undoManager_ = undoManager;
}

void ZDPortfolio::setIsAccumulatingGraphicChanges(bool on) {
    if (on == accumulating_) return;
    // Set before scheduleFlush is called, which returns at once while the bracket is open.
    accumulating_ = on;
    // Closing the bracket inside a turn leaves the notice to the turn's end,
    // with whatever else the turn changes.
    if (!on && !pending_.empty()) scheduleFlush();
}

namespace {
// All four numbers must be 0: an empty rectangle at (5, 5) still counts as a place, while one at
// the origin is taken as no rectangle.
bool isZeroRect(const draw::Rect& r) {
    return r.size.width == 0 && r.size.height == 0 && r.origin.x == 0 && r.origin.y == 0;
}
}  // namespace

namespace {

// The graphics in their order, each where it comes first. A move of
// thousands names each once: a sorted copy tells so without a set.
std::vector<Graphic*> eachOnce(const std::vector<Graphic*>& graphics) {
    std::vector<Graphic*> unique;
    // For one or two graphics a plain search does without the sorted copy and the set.
    if (graphics.size() <= 2) {
        for (Graphic* g : graphics)
            if (std::find(unique.begin(), unique.end(), g) == unique.end()) unique.push_back(g);
        return unique;
    }
    std::vector<Graphic*> sorted = graphics;
    std::sort(sorted.begin(), sorted.end());
    // Equal pointers lie side by side once sorted. Without such a pair the list is returned as it
    // came; for A, B, A the set below is needed and gives A, B.
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) return graphics;
    std::unordered_set<const Graphic*> named;
    named.reserve(graphics.size());
    unique.reserve(graphics.size());
    for (Graphic* g : graphics)
        if (named.insert(g).second) unique.push_back(g);
    return unique;
}

}  // namespace

void ZDPortfolio::flushGraphicChanges() {
    // Taken out before the first notice is posted: observers may change graphics in answer, and
    // those changes must go into a fresh list, not into the one being walked.
    auto pending = std::move(pending_);
    pending_.clear();
    // What was gathered is dropped here, not kept until notices are allowed again.
    if (!notificationsAllowed()) return;
    auto& center = fnd::NotificationCenter::defaultCenter();
    for (auto& batch : pending) {
        // A graphic met several times is named once.
        const std::vector<Graphic*> unique = eachOnce(batch.graphics);
        // The damage, in canvas points: one graphic's own rectangles, or for
        // several the union (what the views redraw).
        fnd::Array rects;
        // A graphic of 10 by 10 moved from (0, 0) to (20, 0) gives its two rectangles. Two
        // graphics with the same two rectangles give one of 30 by 10, which also covers the gap.
        if (unique.size() <= 1) {
            std::vector<draw::Rect> seen;
            for (const auto& r : batch.rects)
                if (!isZeroRect(r) && std::find(seen.begin(), seen.end(), r) == seen.end()) seen.push_back(r);
            for (const auto& r : seen) rects.emplace_back(fnd::stringFromRect(draw::toValue(r)));
        } else {
            draw::Rect all;
            // Tells the first rectangle from the later ones: all starts at the origin with no size
            // and must not take part in the union.
            bool any = false;
            for (const auto& r : batch.rects) {
                if (isZeroRect(r)) continue;
                all = any ? draw::unionRect(all, r) : r;
                any = true;
            }
            if (any) rects.emplace_back(fnd::stringFromRect(draw::toValue(all)));
        }
        fnd::Value rectList(std::move(rects));
        // Round 0 posts for the changed canvas itself, the others for the canvases that also show
        // it, so there is one notice more than shownIn has entries. The information is built anew
        // each time because posting moves it away.
        for (std::size_t i = 0; i <= batch.shownIn.size(); ++i) {
            fnd::Value info = fnd::Value(fnd::Dictionary{});
            setNotifiedGraphics(info, unique);
            info.set(DrawingBoundsKey, rectList);
            info.set(ChangeCodeKey, static_cast<long long>(batch.changeCode));
            center.post(GraphicsInvalidationNotification, i == 0 ? batch.model : batch.shownIn[i - 1], std::move(info));
        }
        // One notice for the whole document follows those of the canvases. It names the changed
        // canvas and the ones that also show it, which GraphicsDidChangeNotificationAffectsModel
        // reads.
        fnd::Value info = fnd::Value(fnd::Dictionary{});
        setNotifiedGraphics(info, unique);
        info.set(ModelKey, identityValue(batch.model));
        info.set(ChangeCodeKey, static_cast<long long>(batch.changeCode));
        fnd::Array keys;
        for (auto& k : batch.keys) keys.emplace_back(std::move(k));
        info.set(ChangedKeysKey, fnd::Value(std::move(keys)));
        fnd::Array shown;
        for (ZDModel* m : batch.shownIn) shown.emplace_back(identityValue(m));
        info.set(AffectedModelsKey, fnd::Value(std::move(shown)));
        center.post(GraphicsDidChangeNotification, this, std::move(info));
        // The graphics whose changes were gathered and applied together, each once.
        if (batch.accumulated.empty()) continue;
        // Here the graphic itself is the sender, so an observer can listen for a single graphic.
        for (Graphic* g : eachOnce(batch.accumulated))
            if (g) center.post(AccumulatedGraphicChangeNotification, g);
    }
}

// True when the canvas is the changed one or is listed among those that also show it. When the
// notice cannot tell, the answer is true, so that a receiver refreshes once too often rather than
// misses a change.
bool GraphicsDidChangeNotificationAffectsModel(const fnd::Notification& notification, const ZDModel* model) {
    if (!model) return false;
    const fnd::Value* m = notification.userInfo.isDictionary() ? notification.userInfo.find(ModelKey) : nullptr;
    if (!m) return true;  // a notice that names no canvas may touch any
    long long id = identityValue(model);
    if (m->isInteger() && m->integerValue() == id) return true;
    if (const fnd::Value* shown = notification.userInfo.find(AffectedModelsKey); shown && shown->isArray())
        for (const auto& v : shown->arrayValue())
            if (v.isInteger() && v.integerValue() == id) return true;
    return false;
}

// ---- canvases ----------------------------------------------------------------------------------

std::string ZDPortfolio::uniqueSheetTitle(const std::string& base, const ZDModel* except) const {
    // Canvases and masters share one set of titles. except leaves out the canvas being named,
    // whose own title would otherwise count as taken.
    auto taken = [&](const std::string& t) {
        for (const auto& m : models_)
            if (m.get() != except && m->sheetTitle() == t) return true;
        for (const auto& m : masters_)
            if (m.get() != except && m->sheetTitle() == t) return true;
        return false;
    };
    if (!taken(base)) return base;
    // Counting starts at 2, as the bare title stands for the first: with "Plan" and "Plan 2"
    // taken, "Plan" becomes "Plan 3". The loop ends because finitely many titles are taken.
    for (int n = 2;; ++n) {
        std::string t = base + " " + std::to_string(n);
        if (!taken(t)) return t;
    }
}

void ZDPortfolio::checkSheetTitleForInsertedModel(ZDModel* model) {
    if (!model) return;
    // A canvas without a title is named from "Canvas". The change of title is not recorded for
    // undo.
    std::string base = model->sheetTitle().empty() ? std::string("Canvas") : model->sheetTitle();
    std::string title = uniqueSheetTitle(base, model);
    if (title != model->sheetTitle()) model->setSheetTitle(title, nullptr);
}

std::shared_ptr<ZDModel> ZDPortfolio::addModelAtIndex(std::size_t index, fnd::UndoManager* um) {
    // Titled as the canvases made ahead are: a free "Canvas N".
    std::shared_ptr<ZDModel> model = modelsToAdd(1).front();
    insertModel(model, index, um);
    return model;
}

// Makes canvases without putting them into the portfolio, so a caller can fill them first and then
// insert them together. The titles are free at this moment and differ from each other.
std::vector<std::shared_ptr<ZDModel>> ZDPortfolio::modelsToAdd(std::size_t count) const {
    std::vector<std::shared_ptr<ZDModel>> made;
    if (count == 0) return made;
    std::unordered_set<std::string> taken;
    for (const auto& m : models_) taken.insert(m->sheetTitle());
    for (const auto& m : masters_) taken.insert(m->sheetTitle());
    made.reserve(count);
    // "Canvas N" from the number after the canvases there are, each a free one.
    std::size_t n = models_.size() + 1;
    // With "Canvas 1" and "Canvas 3" there, n starts at 3. Two new canvases become "Canvas 4" and
    // "Canvas 5", since 3 is taken.
    for (std::size_t i = 0; i < count; ++i) {
        std::string title = "Canvas " + std::to_string(n);
        while (taken.count(title)) title = "Canvas " + std::to_string(++n);
        ++n;
        // Added so that the titles given in this call count as taken as well.
        taken.insert(title);
        auto model = ZDModel::makeModel();
        model->sheetTitle_ = std::move(title);
        made.push_back(std::move(model));
    }
    return made;
}

std::shared_ptr<ZDModel> ZDPortfolio::addModelWithUndoManager(fnd::UndoManager* um) { return addModelAtIndex(models_.size(), um); }

// Must be called before the lists change. While notices are not allowed it gives an empty value,
// which postDocumentDidChange then does not send.
fnd::Value ZDPortfolio::previousListsForNotice() const {
    if (!notificationsAllowed()) return {};
    fnd::Value info = fnd::Value(fnd::Dictionary{});
    info.set(PreviousModelsKey, identities(models_));
    info.set(PreviousMasterModelsKey, identities(masters_));
    return info;
}

// Each index is the place in the finished list, and the entries must come in ascending order. The
// canvases must not be in the lists yet; insertModel, insertModels and insertMasterModel see to
// that.
void ZDPortfolio::placeModels(std::vector<Placed> models, std::vector<Placed> masters, fnd::UndoManager* um) {
    if (models.empty() && masters.empty()) return;
    fnd::Value previous = previousListsForNotice();
    // One pass over each list, however many are placed.
    auto place = [this](std::vector<std::shared_ptr<ZDModel>>& list, const std::vector<Placed>& placed) {
        if (placed.empty()) return;
        std::vector<std::shared_ptr<ZDModel>> next;
        next.reserve(list.size() + placed.size());
        std::size_t from = 0;
        // With A, B, C in the list, X placed at 1 and Y at 3 give A, X, B, Y, C. An index past the
        // end puts the canvas last.
        for (const Placed& p : placed) {
            while (next.size() < p.index && from < list.size()) next.push_back(std::move(list[from++]));
            attachModel(p.model);
            next.push_back(p.model);
        }
        while (from < list.size()) next.push_back(std::move(list[from++]));
        list = std::move(next);
    };
    place(models_, models);
    place(masters_, masters);
    if (um) {
        // Plain pointers do here: takeModels compares them with the canvases in the lists and does
        // not follow them.
        std::vector<ZDModel*> placedModels, placedMasters;
        placedModels.reserve(models.size());
        for (const Placed& p : models) placedModels.push_back(p.model.get());
        for (const Placed& p : masters) placedMasters.push_back(p.model.get());
        um->registerUndo(this, [this, placedModels, placedMasters, um] { takeModels(placedModels, placedMasters, um); });
    }
    // Posted after the lists and the undo step are complete, so observers meet the finished state.
    postDocumentDidChange(std::move(previous));
}

void ZDPortfolio::takeModels(const std::vector<ZDModel*>& models, const std::vector<ZDModel*>& masters,
                             fnd::UndoManager* um) {
    std::unordered_set<const ZDModel*> taking(models.begin(), models.end());
    std::unordered_set<const ZDModel*> takingMasters(masters.begin(), masters.end());
    auto isTaken = [](const std::vector<std::shared_ptr<ZDModel>>& list, const std::unordered_set<const ZDModel*>& set) {
        if (set.empty()) return false;
        for (const auto& m : list)
            if (set.count(m.get())) return true;
        return false;
    };
    // When none of the canvases is here, nothing is recorded and no notice goes out.
    if (!isTaken(models_, taking) && !isTaken(masters_, takingMasters)) return;
    fnd::Value previous = previousListsForNotice();
    // The taken ones with their indices in the list as it was, which is
    // where putting them back in ascending order lands them again.
    auto take = [](std::vector<std::shared_ptr<ZDModel>>& list, const std::unordered_set<const ZDModel*>& set) {
        std::vector<Placed> taken;
        if (set.empty()) return taken;
        std::vector<std::shared_ptr<ZDModel>> kept;
        kept.reserve(list.size());
        // i counts in the old list: taking X and Y from A, X, B, Y, C gives 1 and 3, the very
        // indices with which placeModels rebuilds that list.
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (set.count(list[i].get())) taken.push_back({i, std::move(list[i])});
            else kept.push_back(std::move(list[i]));
        }
        list = std::move(kept);
        return taken;
    };
    std::vector<Placed> takenModels = take(models_, taking);
    std::vector<Placed> takenMasters = take(masters_, takingMasters);
    // Without a portfolio the canvas counts as coming from outside when attachModel meets it
    // again.
    for (const Placed& p : takenModels) p.model->setPortfolio(nullptr);
    for (const Placed& p : takenMasters) p.model->setPortfolio(nullptr);
    // The active canvas must be one that is still here: the first one left takes over, or none
    // when the list is empty.
    if (activeModel_ && taking.count(activeModel_)) activeModel_ = models_.empty() ? nullptr : models_[0].get();
    // The block holds the canvases by shared pointer, which keeps them alive while the undo step
    // exists and they are in no list.
    if (um)
        um->registerUndo(this, [this, takenModels, takenMasters, um] { placeModels(takenModels, takenMasters, um); });
    postDocumentDidChange(std::move(previous));
}

void ZDPortfolio::insertModel(const std::shared_ptr<ZDModel>& model, std::size_t index, fnd::UndoManager* um) {
    // Inserting a canvas that is already here does nothing; moving one is the task of moveModel.
    // An index past the end is brought back to the end.
    if (!model || indexOfModel(model.get()) >= 0) return;
    placeModels({{std::min(index, models_.size()), model}}, {}, um);
}

void ZDPortfolio::insertModels(const std::vector<std::shared_ptr<ZDModel>>& models, std::size_t index,
                               fnd::UndoManager* um) {
    // Holds the canvases that may not be placed: those already here and those met earlier in
    // models.
    std::unordered_set<const ZDModel*> seen;
    // Only a canvas that already names this portfolio can be one of its canvases.
    bool anyOurs = false;
    for (const auto& m : models) anyOurs = anyOurs || (m && m->portfolio() == this);
    if (anyOurs)
        for (const auto& m : models_) seen.insert(m.get());
    std::vector<Placed> placed;
    placed.reserve(models.size());
    // Rises by one for each canvas really placed, which gives the ascending indices placeModels
    // asks for. From index 2, a canvas, a null and another canvas land at 2 and 3.
    std::size_t at = std::min(index, models_.size());
    for (const auto& m : models)
        if (m && seen.insert(m.get()).second) placed.push_back({at++, m});
    placeModels(std::move(placed), {}, um);
}

std::shared_ptr<ZDModel> ZDPortfolio::duplicateModel(ZDModel* model, std::size_t index, fnd::UndoManager* um) {
    if (!model) return nullptr;
    auto copy = model->duplicate();
    // The new number is added to the whole title: the copy of "Canvas 1" becomes "Canvas 1 2". It
    // is set before the insertion, so the undo step has just the insertion to take back.
    copy->sheetTitle_ = uniqueSheetTitle(model->sheetTitle());
    insertModel(copy, index, um);
    return copy;
}

void ZDPortfolio::deleteModels(const std::vector<ZDModel*>& models, const std::vector<ZDModel*>& masterModels,
                               fnd::UndoManager* um) {
    std::unordered_set<const ZDModel*> deleting(models.begin(), models.end());
    // Narrowed to masters held here, so a foreign pointer neither opens an undo group nor removes
    // layers.
    std::unordered_set<const ZDModel*> deletingMasters;
    for (const auto& m : masters_)
        if (std::find(masterModels.begin(), masterModels.end(), m.get()) != masterModels.end()) deletingMasters.insert(m.get());
    bool anyModel = false;
    for (const auto& m : models_) anyModel = anyModel || deleting.count(m.get());
    if (!anyModel && deletingMasters.empty()) return;
    // The removed layers and the removed canvases form one step. Undo runs it backwards, so the
    // masters are back before the layers that show them.
    if (um) um->beginUndoGrouping();
    // A deleted master leaves the canvases that showed it.
    if (!deletingMasters.empty())
        for (const auto& m : models_) {
            // A canvas that is deleted too keeps its shared layers and comes back whole with undo.
            if (deleting.count(m.get())) continue;
            // Gathered before the first removal, since removeLayer changes the layers of the
            // canvas.
            auto clones = m->sharedLayers();
            for (const auto& c : clones)
                if (deletingMasters.count(c->masterModel().get())) m->removeLayer(c.get(), um);
        }
    takeModels(models, masterModels, um);
    if (um) um->endUndoGrouping();
}

// toIndex is the place the canvas has after the move, so moving it back to from is the exact
// reverse.
void ZDPortfolio::moveModel(ZDModel* model, std::size_t toIndex, fnd::UndoManager* um) {
    long from = indexOfModel(model);
    if (from < 0) return;
    // A canvas was found, so the list is not empty and size() - 1 cannot wrap around.
    std::size_t to = std::min(toIndex, models_.size() - 1);
    if (to == static_cast<std::size_t>(from)) return;
    fnd::Value previous = previousListsForNotice();
    auto first = models_.begin();
    // With A, B, C, D, moving 0 to 2 turns the first three by one to B, C, A, D. Moving 2 to 0
    // turns them the other way to C, A, B, D. The canvases between shift by one place.
    if (to > static_cast<std::size_t>(from)) std::rotate(first + from, first + from + 1, first + static_cast<long>(to) + 1);
    else std::rotate(first + static_cast<long>(to), first + from, first + from + 1);
    if (um) um->registerUndo(this, [this, model, from, um] { moveModel(model, static_cast<std::size_t>(from), um); });
    postDocumentDidChange(std::move(previous));
}

std::shared_ptr<ZDModel> ZDPortfolio::addMasterModelWithUndoManager(fnd::UndoManager* um) {
    auto master = ZDModel::makeModel();
    // The first master is called "Shared Layer", the next "Shared Layer 2", as long as no canvas
    // or master has that title.
    master->sheetTitle_ = uniqueSheetTitle("Shared Layer");
    insertMasterModel(master, masters_.size(), um);
    return master;
}

// A master already in the list is left where it is, and an index past the end means the end.
void ZDPortfolio::insertMasterModel(const std::shared_ptr<ZDModel>& master, std::size_t index, fnd::UndoManager* um) {
    if (!master || std::find(masters_.begin(), masters_.end(), master) != masters_.end()) return;
    placeModels({}, {{std::min(index, masters_.size()), master}}, um);
}

std::shared_ptr<ZDModel> ZDPortfolio::masterModelWithUniqueID(long uid) const {
    for (const auto& m : masters_)
        if (m->uniqueID() == uid) return m;
    return nullptr;
}

// ---- switches, metadata, images ------------------------------------------------------------------

void ZDPortfolio::setFlag(Flag f, bool on, fnd::UndoManager* um) {
    // Leaving when nothing changes is what makes !on the former state in the undo step below.
    if (flag(f) == on) return;
    flags_ = on ? (flags_ | f) : (flags_ & ~static_cast<unsigned>(f));
    if (um) um->registerUndo(this, [this, f, on, um] { setFlag(f, !on, um); });
    // The notice carries no previous lists, because no canvas came or went.
    if (notificationsAllowed()) fnd::NotificationCenter::defaultCenter().post(DocumentDidChangeNotification, this);
}

// The undo step holds the old value and goes through this method again, which records the way
// forward for redo.
void ZDPortfolio::setUserData(fnd::Value data, fnd::UndoManager* um) {
    if (data == userData_) return;
    fnd::Value old = userData_;
    userData_ = std::move(data);
    if (um) um->registerUndo(this, [this, old, um] { setUserData(old, um); });
    if (notificationsAllowed()) fnd::NotificationCenter::defaultCenter().post(DocumentDidChangeNotification, this);
}

// The caller must go on with the reference returned: when an equal image with the same link is
// already held, that one comes back and the one passed in is not stored.
std::shared_ptr<ImageReference> ZDPortfolio::addImageReference(const std::shared_ptr<ImageReference>& reference) {
    if (!reference) return nullptr;
    for (const auto& [id, held] : images_)
        // A linked image and an embedded copy of the same bytes stay apart.
        if (held == reference || (held->linkedPath() == reference->linkedPath() && held->isEqualToReference(*reference)))
            return held;
    // A positive identifier that is free is kept. Otherwise the next after the highest so far is
    // given: with 1, 2 and 7 held, a new image that brings 2 gets 8.
    long id = reference->identifier();
    if (id <= 0 || images_.count(id)) id = lastImageID_ + 1;
    lastImageID_ = std::max(lastImageID_, id);
    reference->setIdentifier(id);
    images_[id] = reference;
    return reference;
}

std::shared_ptr<ImageReference> ZDPortfolio::imageReferenceForIdentifier(long identifier) const {
    auto it = images_.find(identifier);
    return it == images_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<ImageReference>> ZDPortfolio::imageReferences() const {
    std::vector<std::shared_ptr<ImageReference>> out;
    for (const auto& [id, ref] : images_) out.push_back(ref);
    return out;
}

bool ZDPortfolio::addLocalizations(std::string_view stringsText, std::string* problem, fnd::UndoManager* um) {
    // The text is read and checked as a whole before anything is merged, so one bad entry leaves
    // the table as it was. problem is written on failure and left alone on success.
    auto table = fnd::readOpenStepPropertyList(stringsText);
    std::string why;
    if (!table.ok()) why = table.error().localizedDescription;
    else if (!table->isDictionary()) why = "it is not a table of keys and texts";
    else
        for (const auto& [key, text] : table->dictionaryValue())
            if (!text.isString()) {
                why = "the entry \"" + key + "\" is not a text";
                break;
            }
    if (!why.empty()) {
        if (problem) *problem = why;
        return false;
    }
    // Starts from a copy of the present table: a new text replaces the one with the same key, and
    // the other keys stay. setLocalizations then records a single undo step.
    std::map<std::string, std::string> added = localizations_;
    for (const auto& [key, text] : table->dictionaryValue()) added[key] = text.stringValue();
    setLocalizations(std::move(added), um);
    return true;
}

void ZDPortfolio::setLocalizations(std::map<std::string, std::string> table, fnd::UndoManager* um) {
    if (table == localizations_) return;
    // Moved out before the new table moves in, for the undo step to hold. Undo puts back the whole
    // table, not single entries.
    std::map<std::string, std::string> old = std::move(localizations_);
    localizations_ = std::move(table);
    if (um) um->registerUndo(this, [this, old, um] { setLocalizations(old, um); });
    if (notificationsAllowed()) fnd::NotificationCenter::defaultCenter().post(DocumentDidChangeNotification, this);
}

void ZDPortfolio::setExportSettings(std::shared_ptr<ZDExportSettings> settings) {
    // A null argument means the default settings, so exportSettings_ stays set and propertyList
    // can use it without a test.
    exportSettings_ = settings ? std::move(settings) : ZDExportSettings::defaultExportSettings();
}

// ---- archiving ---------------------------------------------------------------------------------------

fnd::Value ZDPortfolio::propertyListRepresentation() const {
    PropertyListExportContext context;
    return propertyList(context, false);
}

ZDPortfolio::PropertyListInPieces ZDPortfolio::propertyListInPieces() const {
    // Shared with the functions below, which are called after this method has returned and must
    // write with the same image identifiers.
    auto context = std::make_shared<PropertyListExportContext>();
    PropertyListInPieces pieces;
    pieces.plist = propertyList(*context, true);
    std::size_t listed = context->imageReferences().size();
    // Copies of the lists: the functions find each canvas at the index it has in plist even if
    // canvases come, go or move meanwhile, and the canvases stay alive.
    std::vector<std::shared_ptr<ZDModel>> masters = masters_, models = models_;
    pieces.graphicsFrom = [context, masters, models](bool master, std::size_t index, ZDGraphicsListPlace& at,
                                                     const PropertyListInPieces::Element& element) {
        const auto& list = master ? masters : models;
        // An index past the end gives false, as does a canvas whose own writing reports false.
        return index < list.size() && list[index]->graphicsPropertyLists(context.get(), at, element);
    };
    pieces.graphics = [from = pieces.graphicsFrom](bool master, std::size_t index,
                                                   const PropertyListInPieces::Element& element) {
        // A new place for each call, so this form starts from a fresh one, while graphicsFrom lets
        // the caller keep the place between calls.
        ZDGraphicsListPlace at;
        return from(master, index, at, element);
    };
    // Writing graphics can bring further images into the context after the image list of plist was
    // made. Asked once all graphics are written, false tells that this list is no longer complete.
    pieces.imagesAsListed = [context, listed] { return context->imageReferences().size() == listed; };
    return pieces;
}

fnd::Value ZDPortfolio::propertyList(PropertyListExportContext& context, bool inPieces) const {
    fnd::Value d = fnd::Value(fnd::Dictionary{});
    d.set(VersionKey, PropertyListImportContext::CurrentPropertyListVersion);
    auto modelIndex = [this](const ZDModel* m) { return indexOfModel(m); };
    // Images of the table first, so their identifiers stay as they are.
    context.setModelIndexFunction(modelIndex);
    for (const auto& [id, ref] : images_) context.identifierForImageReference(ref);
    auto canvas = [&](const ZDModel& m) {
        return inPieces ? m.propertyListRepresentationWithoutGraphics(&context) : m.propertyListRepresentation(&context);
    };
    // The canvases are written before the image list, because writing them can add images to the
    // context. Masters and canvases keep their order, which the indices in the file rely on.
    fnd::Array masters;
    for (const auto& m : masters_) masters.push_back(canvas(*m));
    fnd::Array sheets;
    for (const auto& m : models_) sheets.push_back(canvas(*m));
    d.set(MasterModelsKey, fnd::Value(std::move(masters)));
    d.set(ModelsKey, fnd::Value(std::move(sheets)));
    fnd::Array images;
    for (const auto& ref : context.imageReferences()) images.push_back(ref->propertyListRepresentation(true));
    if (!images.empty()) d.set(ImageListKey, fnd::Value(std::move(images)));
    fnd::Value display = fnd::Value(fnd::Dictionary{});
    display.set("MagnetsVisible", magnetsVisible());
    display.set("LinksVisible", linksVisible());
    display.set("NotesVisible", notesVisible());
    display.set("OriginVisible", originVisible());
    display.set("MovementHandleVisible", movementHandleVisible());
    display.set("ShowGuides", showGuides());
    display.set("GuidesLocked", guidesLocked());
    display.set("SmartGuidesEnabled", smartGuidesEnabled());
    display.set("DistanceGuidesEnabled", distanceGuidesEnabled());
    display.set("PageBreaksVisible", pageBreaksVisible());
    d.set(DisplaySettingsKey, display);
    // User data, texts and the read-only mark are written just when there is something to say;
    // loadPropertyList takes a missing entry as none.
    if (!userData_.isNull()) d.set(UserDataKey, userData_);
    if (!localizations_.empty()) {
        fnd::Value table = fnd::Value(fnd::Dictionary{});
        for (const auto& [key, text] : localizations_) table.set(key, text);
        d.set(LocalizationsKey, table);
    }
    if (readOnly_) d.set(ReadOnlyKey, true);
    d.set(ExportSettingsKey, exportSettings_->propertyListRepresentation());
    // Left out when the active canvas is not among the canvases, since the entry is an index into
    // their list.
    if (activeModel_ && indexOfModel(activeModel_) >= 0) d.set("ActiveSheet", indexOfModel(activeModel_));
    return d;
}

fnd::Status ZDPortfolio::loadPropertyListRepresentation(const fnd::Value& p, const std::string& name) {
    return loadPropertyList(p, name, nullptr);
}

fnd::Status ZDPortfolio::loadStreamedPropertyListRepresentation(const fnd::Value& p, const std::string& name,
                                                                ZDStreamedRead& read) {
    return loadPropertyList(p, name, &read);
}

fnd::Status ZDPortfolio::loadPropertyList(const fnd::Value& p, const std::string& name, ZDStreamedRead* streamed) {
    // These checks come before anything is cleared, so a property list of the wrong shape leaves
    // the portfolio as it was. Past them the former content is gone, even when an error is
    // returned later.
    if (!p.isDictionary()) return nativeDocumentReadError(name, "it does not hold a document");
    const fnd::Value& sheets = p[ModelsKey];
    const fnd::Value& masterList = p[MasterModelsKey];
    const fnd::Value& imageList = p[ImageListKey];
    if (!sheets.isArray()) return nativeDocumentReadError(name, "its canvas list is damaged");
    // A missing list is accepted and means that there are none; a value of another kind is an
    // error.
    if (!masterList.isNull() && !masterList.isArray()) return nativeDocumentReadError(name, "its shared layer list is damaged");
    if (!imageList.isNull() && !imageList.isArray()) return nativeDocumentReadError(name, "its image list is damaged");

    disallowNotifications();
    // Allows notices again on each way out, the early returns with an error included.
    struct Allow {
        ZDPortfolio* p;
        ~Allow() { p->allowNotifications(); }
    } allow{this};

    // The old canvases may be held elsewhere, so they are told that they have left.
    for (auto& m : models_) m->setPortfolio(nullptr);
    for (auto& m : masters_) m->setPortfolio(nullptr);
    models_.clear();
    masters_.clear();
    images_.clear();
    lastImageID_ = 0;
    activeModel_ = nullptr;
    readProblems_.clear();

    PropertyListImportContext ownContext(p);
    PropertyListImportContext& context = streamed ? streamed->context : ownContext;
    // The streamed context is used in place of ownContext, but the version is read from p, so it
    // is carried over.
    if (streamed) context.setPropertyListVersion(ownContext.propertyListVersion());
    // Canvases the streamed read made ahead for the graphics it built.
    auto premade = [](const std::vector<std::shared_ptr<ZDModel>>* made, std::size_t i) {
        return made && i < made->size() && (*made)[i] ? (*made)[i] : ZDModel::create();
    };
    for (const fnd::Value& entry : imageList.arrayValue()) {
        if (!entry.isDictionary()) return nativeDocumentReadError(name, "its image list is damaged");
        if (streamed)
            if (auto ref = context.takeStreamedImage(entry)) {
                // Read, numbered and registered as the file streamed in (ZDStreamedRead).
                ref = addImageReference(ref);
                context.setImageReference(ref, ref->identifier());
                continue;
            }
        auto ref = ImageReference::fromPropertyList(entry, context.propertyListVersion());
        if (!ref) return nativeDocumentReadError(name, "an image in it is damaged");
        long id = static_cast<long>(entry[ImageReferenceIDKey].integerValue(0));
        if (id > 0) ref->setIdentifier(id);
        // May return an image already held or give a new number, so the context is told the
        // identifier the reference has afterwards.
        ref = addImageReference(ref);
        context.setImageReference(ref, ref->identifier());
    }

    // Master canvases first: the canvases' shared layers refer to them.
    for (const fnd::Value& entry : masterList.arrayValue()) {
        // Masters are made and numbered here, and their contents follow below, so a reference to a
        // master is not bound to the order of the list. One master is added per entry, which makes
        // masters_.size() the index of this entry.
        auto m = premade(streamed ? &streamed->masters : nullptr, masters_.size());
        m->setPortfolio(this);
        masters_.push_back(m);
        if (!entry.isDictionary()) return nativeDocumentReadError(name, "its shared layer list is damaged");
        m->setUniqueID(static_cast<long>(entry[ZDModel::UniqueIDKey].integerValue(0)));
        noteUniqueID(m->uniqueID());
    }
    std::vector<ZDModel*> all;
    // All canvases exist before the contents of any are read, so a reference to a canvas further
    // on in the document can be resolved through the context.
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        auto m = premade(streamed ? &streamed->models : nullptr, i);
        m->setPortfolio(this);
        models_.push_back(m);
    }
    for (const auto& m : models_) all.push_back(m.get());
    context.setModels(all);
    for (std::size_t i = 0; i < masters_.size(); ++i) {
        auto st = masters_[i]->loadPropertyListRepresentation(masterList[i], &context, false);
        if (!st) return nativeDocumentReadError(name, st.error().failureReason);
        // The portfolio is already set, so this settles the identifier and nothing else: a canvas
        // with 0 gets a new one.
        attachModel(masters_[i]);
    }
    // The shared layers' links were bound as they were read.
    context.takeLinkedGraphics();
    for (std::size_t i = 0; i < models_.size(); ++i) {
        auto st = models_[i]->loadPropertyListRepresentation(sheets[i], &context, false);
        if (!st) return nativeDocumentReadError(name, st.error().failureReason);
        attachModel(models_[i]);
    }
    // Jumps and layer actions refer to canvases and layers of the whole document.
    for (Graphic* g : context.takeLinkedGraphics()) {
        g->restoreArchivedJump(all, &context);
        g->restoreArchivedLayerActionLink(&context);
    }

    const fnd::Value& display = p[DisplaySettingsKey];
    // Works on flags_ directly, without undo or notice. A key that is missing or not a number
    // leaves the switch as it stands.
    auto setFlagRaw = [&](Flag f, const char* key) {
        if (display[key].isNumber()) flags_ = display[key].boolValue() ? (flags_ | f) : (flags_ & ~static_cast<unsigned>(f));
    };
    setFlagRaw(MagnetsVisible, "MagnetsVisible");
    setFlagRaw(LinksVisible, "LinksVisible");
    setFlagRaw(NotesVisible, "NotesVisible");
    setFlagRaw(OriginVisible, "OriginVisible");
    setFlagRaw(MovementHandle, "MovementHandleVisible");
    setFlagRaw(ShowGuides, "ShowGuides");
    setFlagRaw(GuidesLocked, "GuidesLocked");
    setFlagRaw(SmartGuides, "SmartGuidesEnabled");
    setFlagRaw(DistanceGuides, "DistanceGuidesEnabled");
    setFlagRaw(PageBreaks, "PageBreaksVisible");
    userData_ = p[UserDataKey];
    // Only the entries that are texts: a damaged entry is dropped, the others kept.
    localizations_.clear();
    for (const auto& [key, text] : p[LocalizationsKey].dictionaryValue())
        if (text.isString()) localizations_[key] = text.stringValue();
    readOnly_ = p[ReadOnlyKey].boolValue(false);
    exportSettings_ = ZDExportSettings::fromPropertyList(p[ExportSettingsKey]);
    long active = static_cast<long>(p["ActiveSheet"].integerValue(0));
    // An index outside the list is brought to the nearest canvas: with three canvases 7 gives the
    // last and -1 the first. Without the entry no canvas is active.
    if (!models_.empty() && p.contains("ActiveSheet")) activeModel_ = models_[static_cast<std::size_t>(std::clamp<long>(active, 0, static_cast<long>(models_.size()) - 1))].get();
    // Problems that did not stop the reading are kept for the caller to ask for, and the load
    // still counts as a success.
    readProblems_ = context.errors();
    for (const std::string& problem : readProblems_) fnd::logf("%s: %s", name.c_str(), problem.c_str());
    return {};
}

std::string ZDPortfolio::truncatedFilenameForUploadingToKessavale(const std::string& filename, bool zipExtension) {
    // Counted in bytes, not characters, and for the whole name with its extension.
    constexpr std::size_t Limit = 255;
    std::string stem = filename, extension;
    const std::size_t dot = filename.rfind('.');
    // A dot at the very start does not begin an extension: ".profile" is all stem. An ending as
    // long as the limit is treated as part of the stem too, so that it can be shortened.
    if (dot != std::string::npos && dot > 0 && filename.size() - dot < Limit) {
        stem = filename.substr(0, dot);
        extension = filename.substr(dot);
    }
    // "plan.zip" stays as it is, while "plan.txt" gets the extension ".txt.zip". The stem alone is
    // shortened, so the ending survives.
    if (zipExtension && extension != ".zip") extension += ".zip";
    const std::size_t room = Limit > extension.size() ? Limit - extension.size() : 0;
    if (stem.size() > room) {
        // stem is longer than room, so stem[cut] exists. With ".zip" room is 251: if a two-byte
        // character fills bytes 250 and 251, byte 251 is a continuation, cut falls to 250 and the
        // character goes as a whole.
        std::size_t cut = room;
        // Back to the first byte of a character: a UTF-8 continuation byte is 10xxxxxx.
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    return stem + extension;
}
