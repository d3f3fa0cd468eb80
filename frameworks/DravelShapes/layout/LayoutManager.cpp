/*
 * Lays out a canvas in three stages: the graphics and their lines are copied into a LayoutGraph,
 * Graphviz runs on that copy, and the places it finds are given back to the live graphics, looked
 * up by identifier. The middle stage runs on a queue or in the calling thread; starting and
 * finishing are shared by both. current_ ties the stages together: a new layout or a cancel
 * replaces or clears it, and a result whose job is no longer current_ is dropped. The canvas is
 * held weakly, so it may go away while the engine runs.
 */
#include "DravelShapes/layout/LayoutManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelManipulation.h"
#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"

// One layout from snapshot to result, shared by the worker and the completion. The worker reads
// graph and writes result; operation stays null when the layout runs in the calling thread.
struct LayoutManager::Job {
    LayoutGraph graph;
    LayoutResult result;
    bool canvasBounds = true;
    std::string actionName;
    std::chrono::steady_clock::time_point started;
    std::shared_ptr<fnd::Operation> operation;
};

namespace {

using Clock = std::chrono::steady_clock;

// Layouts queued whose completion has not run yet (main thread only).
std::size_t inFlight = 0;

// One queue for the layouts of all canvases, made when the first is queued.
fnd::OperationQueue& layoutQueue() {
    static fnd::OperationQueue queue("layout");
    return queue;
}

// The map owns the manager but holds the canvas weakly. The weak pointer tells whether the address
// used as key still belongs to a living canvas.
struct Entry {
    std::weak_ptr<ZDModel> model;
    std::shared_ptr<LayoutManager> manager;
};
std::map<const ZDModel*, Entry>& managers() {
    static std::map<const ZDModel*, Entry> m;
    return m;
}
// Contents read on a worker (a stencil for the browser) are laid out there.
std::mutex& managersLock() {
    // Guards the map of managers, not what a manager holds.
    static std::mutex lock;
    return lock;
}

LayoutManager::MoveAnimationHook& moveAnimationHook() {
    static LayoutManager::MoveAnimationHook hook;
    return hook;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The graphic of the list that holds g (g itself or a group around it).
Graphic* nodeOf(Graphic* g, const std::unordered_map<Graphic*, std::size_t>& index) {
    // Climbs from the graphic outwards, so the innermost graphic with a node number wins: a line
    // ending at a shape inside a collapsed group reaches the group. A free line end (null) gives
    // null.
    for (Graphic* p = g; p; p = p->group())
        if (index.count(p)) return p;
    return nullptr;
}

// What may become a node. A graphic that can't be moved is none, so lines to it drop out of the
// layout unless a group around it is a node.
bool isNodeGraphic(const Graphic& g) {
    return !g.isLineGraphic() && !g.isConsideredALine() && !g.isLineLabel() && !g.isCanvasBackgroundGraphic() &&
           (g.isMagneticGraphic() || g.isGroup()) && g.isMovable();
}

}  // namespace

void LayoutManager::setMoveAnimationHook(MoveAnimationHook hook) { moveAnimationHook() = std::move(hook); }

// An unset preference counts as 1, the value apply() requires before it calls the animation hook.
int LayoutManager::animationType() {
    fnd::Value v = fnd::UserDefaults::standardUserDefaults().objectForKey(LayoutAnimationTypePreferenceKey);
    return v.isNull() ? 1 : static_cast<int>(v.integerValue(1));
}

void LayoutManager::setAnimationType(int type) {
    // Compares with the effective value, so setting 1 while nothing is stored writes nothing and
    // posts nothing.
    if (type == animationType()) return;
    fnd::UserDefaults::standardUserDefaults().setInteger(LayoutAnimationTypePreferenceKey, type);
    fnd::NotificationCenter::defaultCenter().post(LayoutAnimationTypeDidChangeNotification, nullptr);
}

std::shared_ptr<LayoutManager> LayoutManager::layoutManagerForModel(ZDModel& model) {
    std::lock_guard<std::mutex> guard(managersLock());
    auto& all = managers();
    // Expired entries go before the lookup: a new canvas may be allocated at a dead one's address
    // and would otherwise be handed that one's manager.
    for (auto it = all.begin(); it != all.end();)
        it = it->second.model.expired() ? all.erase(it) : std::next(it);
    auto& e = all[&model];
    if (!e.manager) {
        // The canvas must be owned by a shared_ptr. Otherwise this weak pointer is empty, the
        // entry counts as expired, and the next call makes another manager.
        e.model = model.weak_from_this();
        e.manager = std::make_shared<LayoutManager>(e.model);
    }
    return e.manager;
}

// Null also for a layout running in the calling thread, which has no operation.
std::shared_ptr<fnd::Operation> LayoutManager::layoutOperationInQueue(ZDModel& model) {
    std::lock_guard<std::mutex> guard(managersLock());
    auto it = managers().find(&model);
    if (it == managers().end() || it->second.model.expired() || !it->second.manager->current_) return nullptr;
    return it->second.manager->current_->operation;
}

void LayoutManager::layoutModel(ZDModel& model) { layoutManagerForModel(model)->layout(); }

void LayoutManager::layout() {
    auto m = model_.lock();
    if (!m) return;
    layoutGraphics(m->graphics(), true);
}

// Nodes and clusters are gathered first, because lines are resolved through the node numbers.
// Positions in graph.nodes and graph.edges are the only link to the engine's answer, so nothing
// may reorder them after this returns.
LayoutGraph LayoutManager::snapshotForGraphics(ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& graphics) {
    LayoutGraph graph;
    graph.settings = model.layoutInfo();
    // Node number by graphic; it also keeps a graphic listed twice from becoming two nodes.
    std::unordered_map<Graphic*, std::size_t> index;
    // An expanded subgraph is laid out as a cluster of its members; lines to
    // the group itself reach its first member.
    std::unordered_map<Graphic*, std::size_t> clusterEntry;
    // Calls itself for the members of expanded subgraphs; cluster is the index of the enclosing
    // cluster, -1 at the top level.
    std::function<void(const std::shared_ptr<Graphic>&, int)> add = [&](const std::shared_ptr<Graphic>& g, int cluster) {
        if (!g || !isNodeGraphic(*g) || index.count(g.get())) return;
        auto* sub = dynamic_cast<Subgraph*>(g.get());
        // A subgraph failing one of these tests becomes a single node like any other group. The
        // two members required include the background.
        if (sub && !sub->isCollapsed() && sub->backgroundGraphic() && sub->graphics().size() >= 2 &&
            graph.clusters.size() < 1000) {
            LayoutGraph::Cluster c;
            c.uid = g->getUID();
            c.parent = cluster;
            // A cluster has one margin for all sides, so the widest is taken: 8, 12, 8 and 20 give
            // 20.
            c.margin = std::max({sub->margins().left, sub->margins().top, sub->margins().right, sub->margins().bottom, 0.0});
            // Pushed before its members are visited, which puts parents ahead of children; apply()
            // walks the list backwards and relies on that. The cluster is then addressed by index,
            // since nested ones may reallocate the vector.
            graph.clusters.push_back(c);
            int me = static_cast<int>(graph.clusters.size()) - 1;
            std::size_t first = graph.nodes.size();
            const auto& members = sub->graphics();
            // Back to front, the background (the backmost member) left out.
            for (auto it = members.rbegin(); it != members.rend(); ++it)
                if (it->get() != sub->backgroundGraphic()) add(*it, me);
            // When no member became a node the group gets no entry, and lines to it are left out.
            if (graph.nodes.size() > first) clusterEntry[g.get()] = first;
            return;
        }
        index[g.get()] = graph.nodes.size();
        if (cluster >= 0) graph.clusters[cluster].nodes.push_back(graph.nodes.size());
        LayoutGraph::Node n;
        n.uid = g->getUID();
        n.size = g->geometricBounds().size;
        n.rank = graph.settings.rankForGraphicID(n.uid);
        graph.nodes.push_back(n);
    };
    // Back to front, the order the graphics were drawn in: the engine's result follows it.
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) add(*it, -1);
    // From here a line ending at a subgraph's background climbs to the group and lands on its
    // first member's number.
    for (auto& [group, first] : clusterEntry) index.emplace(group, first);
    // Lines come from the whole canvas, not from the list passed in: one counts as soon as both
    // its ends reach nodes.
    const std::vector<Graphic*> all = model.allGraphics();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        Graphic* g = *it;
        if (!g->isLineGraphic()) continue;
        auto* line = static_cast<LineGraphic*>(g);
        Graphic* tail = nodeOf(line->tailGraphic(), index);
        Graphic* head = nodeOf(line->headGraphic(), index);
        if (tail && tail == head) {
            graph.loops.push_back({line->getUID(), tail->getUID()});
            continue;
        }
        // Two different graphics can share a number, an expanded group and its first member; a
        // line between them would be an edge from a node to itself.
        if (!tail || !head || index[tail] == index[head]) continue;
        LayoutGraph::Edge e;
        e.uid = line->getUID();
        e.tail = index[tail];
        e.head = index[head];
        e.length = graph.settings.lineLengthForLineID(e.uid);
        graph.edges.push_back(e);
    }
    if (graph.settings.layoutTarget == 1) {
        // Only the graphics some line joins.
        std::vector<bool> joined(graph.nodes.size(), false);
        for (const auto& e : graph.edges) joined[e.tail] = joined[e.head] = true;
        // New number of each kept node. With nodes 0, 1, 2 and one edge 0 to 2, renumber is 0, 1,
        // 1, nodes 0 and 2 are kept and the edge becomes 0 to 1. The entry of a dropped node means
        // nothing, hence the joined test for cluster members. Loops don't count as joining.
        std::vector<std::size_t> renumber(graph.nodes.size());
        std::vector<LayoutGraph::Node> kept;
        for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
            renumber[i] = kept.size();
            if (joined[i]) kept.push_back(graph.nodes[i]);
        }
        for (auto& e : graph.edges) e.tail = renumber[e.tail], e.head = renumber[e.head];
        // Clusters stay in the list even when emptied, so the parent indexes remain valid.
        for (auto& c : graph.clusters) {
            std::vector<std::size_t> members;
            for (std::size_t n : c.nodes)
                if (joined[n]) members.push_back(renumber[n]);
            c.nodes = std::move(members);
        }
        graph.nodes = std::move(kept);
    }
    return graph;
}

void LayoutManager::setStatus(std::string status) {
    status_ = std::move(status);
    if (beforeShowing_) return;  // nothing shows the canvas yet (and it may be on a worker)
    if (auto m = model_.lock()) fnd::NotificationCenter::defaultCenter().post(ZDModelLayoutStatusChangeNotification, m.get());
}

// Doesn't wait for the worker. With current_ cleared, the completion that arrives later finds its
// job outdated and applies nothing.
void LayoutManager::cancel() {
    if (!current_) return;
    if (current_->operation) current_->operation->cancel();
    current_.reset();
    setStatus("Layout cancelled.");
}

bool LayoutManager::isLayingOut() const { return current_ != nullptr; }

// Time so far while a layout runs, else that of the last one finished; 0 after one refused for its
// size.
double LayoutManager::duration() const {
    if (current_) return seconds(Clock::now() - current_->started);
    return lastDuration_;
}

// Makes the snapshot and the current job, or returns null with the reason in error_ and the
// status. The earlier layout is given up even when the new one is then refused.
std::shared_ptr<LayoutManager::Job> LayoutManager::startJob(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                           bool canvasBounds, const std::string& actionName) {
    auto m = model_.lock();
    if (!m) return nullptr;
    // A newer layout replaces the one not yet applied.
    if (current_ && current_->operation) current_->operation->cancel();
    current_.reset();

    auto job = std::make_shared<Job>();
    job->graph = snapshotForGraphics(*m, graphics);
    job->canvasBounds = canvasBounds;
    job->actionName = actionName;
    // The clock starts after the snapshot; time spent waiting in the queue counts.
    job->started = Clock::now();

    std::int64_t limit = fnd::UserDefaults::standardUserDefaults().integerForKey("LMGraphVizMaximumGraphics");
    // Zero or a negative preference means the default limit. The limit is compared with the nodes
    // left after unjoined ones were dropped.
    std::size_t maximum = limit > 0 ? static_cast<std::size_t>(limit) : LayoutManagerDefaultMaximumGraphics;
    if (job->graph.nodes.empty() || job->graph.nodes.size() > maximum) {
        error_ = job->graph.nodes.empty()
                     ? "There is nothing to lay out."
                     : "The diagram has " + std::to_string(job->graph.nodes.size()) +
                           " graphics to lay out, more than the limit of " + std::to_string(maximum) + ".";
        lastDuration_ = 0;
        setStatus(error_);
        return nullptr;
    }
    current_ = job;
    return job;
}

// Blocks the caller until the engine is done and the places are applied.
void LayoutManager::layoutGraphicsNow(const std::vector<std::shared_ptr<Graphic>>& graphics, bool canvasBounds,
                                      const std::string& actionName) {
    auto job = startJob(graphics, canvasBounds, actionName);
    if (!job) return;
    job->result = runGraphvizLayout(job->graph);
    finish(job, false);
}

void LayoutManager::layoutBeforeShowing() {
    auto m = model_.lock();
    if (!m) return;
    // Puts the flag back on every way out, exceptions included. While it is set, no status is
    // posted, no undo is recorded and no move is animated.
    struct Scope {
        bool& flag;
        bool was;
        ~Scope() { flag = was; }
    } scope{beforeShowing_, beforeShowing_};
    beforeShowing_ = true;
    layoutGraphicsNow(m->graphics(), true);
}

void LayoutManager::layoutGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, bool canvasBounds,
                                   const std::string& actionName) {
    auto job = startJob(graphics, canvasBounds, actionName);
    if (!job) return;
    ++inFlight;
    // The queued work keeps the job alive but not the manager, which may be gone when the
    // completion runs.
    std::weak_ptr<LayoutManager> weak = weak_from_this();
    job->operation = layoutQueue().addOperation(
        [job](const fnd::Operation& op) {
            // A job cancelled before its turn skips the engine; its result stays not ok.
            if (!op.isCancelled()) job->result = runGraphvizLayout(job->graph);
        },
        [weak, job](bool cancelled) {
            // Counted down before looking for the manager, so the count also falls when the layout
            // was cancelled or the manager is gone.
            --inFlight;
            if (auto self = weak.lock()) self->finish(job, cancelled);
        });
    setStatus("Laying out\u2026");
}

std::size_t LayoutManager::layoutsInFlight() { return inFlight; }

void LayoutManager::finish(const std::shared_ptr<Job>& job, bool cancelled) {
    // A cancelled or replaced layout applies nothing.
    if (cancelled || job != current_ || (job->operation && job->operation->isCancelled())) return;
    // Cleared before anything is applied: a layout started by the animation hook or a status
    // observer becomes current_ and must not be wiped out here.
    current_.reset();
    lastDuration_ = seconds(Clock::now() - job->started);
    auto m = model_.lock();
    if (!m) return;
    if (!job->result.ok) {
        error_ = job->result.error;
        setStatus(error_);
        return;
    }
    error_.clear();
    const bool recorded = apply(*m, *job);
    // A requested layout is served (not undoable: no edit of the user's).
    if (m->layoutInfo().layoutNow) {
        LayoutInfo info = m->layoutInfo();
        info.layoutNow = false;
        m->setLayoutInfo(info, nullptr);
    }
    // A first pass that moved nothing is over here. One recorded as an undo
    // step is marked when its outermost group closes: the canvas view then
    // makes that step undo the whole pass, the settings above included.
    if (!recorded) m->setHasHadFirstLayoutPass(true);
    // The count is of the graphics laid out, moved or not.
    char buf[96];
    std::snprintf(buf, sizeof buf, "Laid out %zu graphics in %.2f seconds.", job->graph.nodes.size(), lastDuration_);
    setStatus(buf);
}

// Works out all new places and routes first and changes the canvas only if something differs. True
// means the move sits in an undo group that is still open; false covers both nothing moved and
// nothing left open.
bool LayoutManager::apply(ZDModel& model, Job& job) {
    const LayoutResult& r = job.result;
    // Centers are matched to nodes by position, so the two lists must be equally long.
    if (r.centers.size() != job.graph.nodes.size()) return false;
    // The graphics still on the canvas, by identifier.
    std::vector<std::shared_ptr<Graphic>> nodes(job.graph.nodes.size());
    draw::Rect old;
    bool any = false;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Graphic* g = model.getGraphicForUniqueID(job.graph.nodes[i].uid);
        // A graphic deleted while the engine ran leaves a null slot, which keeps the other
        // positions aligned.
        if (!g) continue;
        nodes[i] = g->shared_from_this();
        old = any ? draw::unionRect(old, g->geometricBounds()) : g->geometricBounds();
        any = true;
    }
    if (!any) return false;
    // The engine's coordinates start at the corner of its whole drawing, which
    // reaches past the graphics for cluster margins and labels and for lines
    // routed around them. The graphics' own top-left corner stays where it was,
    // so that laying out a laid-out graph again leaves it in place; on a
    // bounded canvas the whole drawing still starts inside it.
    draw::Point low{0, 0};
    bool first = true;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i]) continue;
        draw::Size s = nodes[i]->geometricBounds().size;
        draw::Point c = r.centers[i];
        draw::Point corner{std::round(c.x - s.width / 2), std::round(c.y - s.height / 2)};
        low = first ? corner : draw::Point{std::min(low.x, corner.x), std::min(low.y, corner.y)};
        first = false;
    }
    // A 100 by 50 graphic centered at (80, 45) has its corner at (30, 20). If the old corner was
    // (200, 100), origin is (170, 80) and the graphic lands at (200, 100) again.
    draw::Point origin{old.origin.x - low.x, old.origin.y - low.y};
    // With an old corner of (10, 10) and low at (30, 20), origin would be (-20, -10); it becomes
    // (0, 0) and the graphic lands at (30, 20).
    if (job.canvasBounds) origin = {std::max(0.0, origin.x), std::max(0.0, origin.y)};

    std::vector<draw::Rect> placed(nodes.size());
    bool moves = false;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i]) continue;
        // The present size, not the snapshot's: a graphic resized while the engine ran is still
        // centered on its place.
        draw::Size s = nodes[i]->geometricBounds().size;
        draw::Point c = r.centers[i];
        placed[i] = draw::Rect{{std::round(origin.x + c.x - s.width / 2), std::round(origin.y + c.y - s.height / 2)}, s};
        if (placed[i].origin.x != nodes[i]->geometricBounds().origin.x ||
            placed[i].origin.y != nodes[i]->geometricBounds().origin.y)
            moves = true;
    }
    std::vector<std::pair<LineGraphic*, std::vector<draw::Point>>> routes;
    for (std::size_t i = 0; i < job.graph.edges.size() && i < r.routes.size(); ++i) {
        if (r.routes[i].empty()) continue;
        Graphic* g = model.getGraphicForUniqueID(job.graph.edges[i].uid);
        if (!g || !g->isLineGraphic()) continue;
        auto* line = static_cast<LineGraphic*>(g);
        std::vector<draw::Point> pts{line->tailPoint()};
        // An orthogonal line turns its own corners between its ends; the
        // engine's curve points taken as corners would make it double back.
        if (line->lineType() != StrokeStyleElement::OrthogonalLine)
            for (draw::Point p : r.routes[i]) pts.push_back({std::round(origin.x + p.x), std::round(origin.y + p.y)});
        pts.push_back(line->headPoint());
        // An orthogonal line is compared by its two ends alone, so corners it has now count as a
        // change.
        if (pts != line->points()) moves = true;
        routes.emplace_back(line, std::move(pts));
    }
    // Loops: out of the graphic's side across the ranks (the right for
    // top-to-bottom layouts, the top for left-to-right ones) and back.
    const bool vertical = job.graph.settings.isVertical();
    for (const auto& loop : job.graph.loops) {
        Graphic* g = model.getGraphicForUniqueID(loop.uid);
        Graphic* node = model.getGraphicForUniqueID(loop.nodeUid);
        if (!g || !g->isLineGraphic() || !node) continue;
        auto* line = static_cast<LineGraphic*>(g);
        // The present frame serves when the graphic is no node of this layout, such as one with
        // only a loop when just joined graphics are laid out.
        draw::Rect frame = node->geometricBounds();
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].get() == node) frame = placed[i];
        // Half the shorter side, but at least 18 points. For a vertical layout, a 100 by 60
        // graphic at (0, 0) gets reach 30 and d 15, so the loop passes (130, 15) and (130, 45).
        const double reach = std::max(18.0, std::min(frame.size.width, frame.size.height) / 2);
        std::vector<draw::Point> pts{line->tailPoint()};
        if (vertical) {
            const double x = std::round(frame.maxX() + reach), d = std::round(frame.size.height / 4);
            pts.push_back({x, std::round(frame.midY()) - d});
            pts.push_back({x, std::round(frame.midY()) + d});
        } else {
            const double y = std::round(frame.minY() - reach), d = std::round(frame.size.width / 4);
            pts.push_back({std::round(frame.midX()) - d, y});
            pts.push_back({std::round(frame.midX()) + d, y});
        }
        pts.push_back(line->headPoint());
        if (pts != line->points()) moves = true;
        routes.emplace_back(line, std::move(pts));
    }
    if (!moves) return false;  // nothing to record: a repeated layout leaves no empty undo step

    // Taken before the bounds change, for the animation hook; graphics that stay where they are
    // aren't listed.
    MovedFrames oldFrames;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i] && placed[i].origin != nodes[i]->geometricBounds().origin)
            oldFrames.emplace_back(nodes[i], nodes[i]->frame());

    // Null before the canvas is shown: no group is opened and the subgraph backgrounds are fitted
    // without undo either.
    fnd::UndoManager* um = beforeShowing_ ? nullptr : model.undoManager();
    if (um) um->beginUndoGrouping();
    std::vector<std::shared_ptr<Graphic>> base;
    for (const auto& n : nodes)
        if (n) base.push_back(n);
    for (auto& [line, pts] : routes) base.push_back(line->shared_from_this());
    // The same prepared list must go through beginning the change, finishing the move and ending
    // the change, in that order, with all the moves in between.
    auto prepared = prepareToEfficientlyMoveBaseGraphics(base);
    if (!beforeShowing_) UndoableModelManipulationController::beginChangeType(0, prepared);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i]) nodes[i]->setBounds(placed[i], nullptr);
    // Lines come after the graphics, so the routed points are what remains should moving a graphic
    // have touched its lines.
    for (auto& [line, pts] : routes) line->setPoints(pts, nullptr);
    // Subgraphs laid out as clusters fit their backgrounds around their members
    // again, innermost first.
    for (auto it = job.graph.clusters.rbegin(); it != job.graph.clusters.rend(); ++it)
        if (auto* sub = dynamic_cast<Subgraph*>(model.getGraphicForUniqueID(it->uid))) sub->fitBackgroundWithUndoManager(um);
    finishEfficientMoveOfModifiableGraphics(prepared, nullptr);
    if (!beforeShowing_) UndoableModelManipulationController::endChangeWithAppropriateUndoManager(prepared);
    if (um) {
        um->setActionName(job.actionName);
        um->endUndoGrouping();
    }
    // Counts layouts that changed something; the early returns above skip it.
    ++applied_;
    // The graphics already stand in their new places here; the hook gets the old frames to animate
    // from.
    if (!beforeShowing_ && !oldFrames.empty() && moveAnimationHook() && animationType() == 1) {
        // A copy: the hook may replace itself.
        MoveAnimationHook hook = moveAnimationHook();
        hook(model, oldFrames);
    }
    // This layout's own group is closed by now, so a level above zero means an enclosing one is
    // still open. finish() then leaves the first-pass mark to the closing of that group.
    return um && um->groupingLevel() > 0;
}
