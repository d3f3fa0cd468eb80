/*
 * Keeps an ordered list of panes, sorts each incoming set of objects into lists by kind for the
 * panes to read, and stacks the pane views or lines them up in a bar. An inspection reaches the
 * panes all at once or in stages, one pane per run loop turn, with staged_ holding those still
 * waiting; on both paths the sorting comes first, so that a pane reads current lists. Pane order
 * and state leave through configuration and return through loadConfiguration. After invalidate,
 * the calls that inspect, update or lay out do nothing.
 */
#include "inspectors.subproj/framework/ZDContainingInspector.h"

#include "foundation/RunLoop.h"
#include "inspectors.subproj/framework/ZDViewResizeAnimation.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "inspectors.subproj/framework/ZDInspectorConfiguration.h"
#include "inspectors.subproj/framework/ZDInspectorViews.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/framework/ZDViewResizeAnimation.h"
#include "kit/Application.h"
#include "kit/Document.h"

namespace {
// Never destroyed by the exit handlers: a pane still waiting holds views.
std::shared_ptr<ZIInspector>& pendingPane() {
    static auto* pane = new std::shared_ptr<ZIInspector>;
    return *pane;
}
// Null for an empty pointer and for a pane of another class, so callers test the result before
// using the disclosable interface.
ZDDisclosableInspector* asPane(const std::shared_ptr<ZIInspector>& p) {
    return dynamic_cast<ZDDisclosableInspector*>(p.get());
}
// Empties the lists; long ones go on the next turn of the run loop.
void emptyLists(std::initializer_list<std::vector<std::shared_ptr<Graphic>>*> lists) {
    std::shared_ptr<std::vector<std::vector<std::shared_ptr<Graphic>>>> later;
    for (auto* list : lists) {
        if (list->size() < ZDContainingInspector::ReleasedLaterCount) {
            list->clear();
            continue;
        }
        if (!later) later = std::make_shared<std::vector<std::vector<std::shared_ptr<Graphic>>>>();
        // Moving hands over the vector's buffer, so the cost here does not grow with the number of
        // graphics.
        later->push_back(std::move(*list));
        list->clear();
    }
    // The task has an empty body on purpose: its capture owns the lists, and the graphics are
    // released when the run loop drops the task.
    if (later) fnd::RunLoop::main().performOnNextTurn([later] {});
}
}  // namespace

// A slot for one pane: the next group constructed takes it as its last pane, and a second call
// before that replaces the first pane.
void ZDContainingInspector::doSomethingReallyUgly(std::shared_ptr<ZIInspector> pane) { pendingPane() = std::move(pane); }
bool ZDContainingInspector::hasPendingPane() { return pendingPane() != nullptr; }

// A missing "subInspectors" is accepted and gives a group without panes; one that is present but
// not an array is refused, as is an empty identifier.
std::unique_ptr<ZDContainingInspector> ZDContainingInspector::fromDictionary(const fnd::Value& d, bool horizontal) {
    if (!d.isDictionary() || d["class"].stringValue() != "ZDContainingInspector" || !d["identifier"].isString() ||
        d["identifier"].stringValue().empty() || (d.contains("subInspectors") && !d["subInspectors"].isArray())) {
        fnd::logf("Inspector group not built: class \"%s\" with identifier \"%s\"", d["class"].stringValue().c_str(),
                  d["identifier"].stringValue().c_str());
        return nullptr;
    }
    return std::make_unique<ZDContainingInspector>(d, horizontal);
}

ZDContainingInspector::ZDContainingInspector(const fnd::Value& d, bool horizontal)
    : InspectorPanel(d), horizontal_(horizontal) {
    setVisible(ZDInspectorConfiguration::flag(d["visible"], true));
    setDefaultOrderingWithinGroup(d["order"].intValue(0));
    for (const auto& sub : d["subInspectors"].arrayValue()) {
        // Panes not built yet are left out quietly; the tab strip names them once.
        if (sub.isDictionary() && sub["class"].isString() &&
            !ZIInspector::isRegisteredInspectorClass(sub["class"].stringValue()))
            continue;
        auto pane = ZIInspector::inspectorWithDictionary(sub);
        if (!pane) continue;
        // A horizontal group leaves out a disclosable pane that names no horizontal nib. Panes
        // that are not disclosable pass this test.
        if (auto* dp = asPane(pane); horizontal_ && dp && dp->horizontalNibName().empty()) continue;
        adopt(pane);
        inspectors_.push_back(std::move(pane));
    }
    // The reference is to the shared slot itself, so emptying it below keeps the next group from
    // taking the same pane again.
    if (auto& pane = pendingPane()) {
        adopt(pane);
        inspectors_.push_back(std::move(pane));
        pane.reset();
    }
    // Turning automatic hiding on or off shows or hides the empty panes at once.
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, AutoHideInspectorsPreferencesDidChangeNotification, nullptr,
        [this](const fnd::Notification&) { autohidePreferenceChanged(); });
}

void ZDContainingInspector::autohidePreferenceChanged() {
    // Without a loaded view there is nothing to rearrange; the test for hidden panes is made again
    // at the next layout.
    if (invalidated_ || !isViewLoaded()) return;
    layoutInspectorViews();
}

ZDContainingInspector::~ZDContainingInspector() {
    // The observer, the animation callbacks and the adopted panes hold a plain pointer to this
    // group, so they must be detached before it goes.
    if (!invalidated_) invalidate();
}

void ZDContainingInspector::animatePaneHeights(const std::vector<std::pair<std::string, double>>& heights) {
    if (invalidated_) return;
    // The running animation is stopped before the start heights are read below, so the new one
    // begins from the frames left by that stop.
    finishAnimation();
    std::vector<ZDViewResizeAnimation::Target> targets;
    for (const auto& [id, height] : heights) {
        auto pane = inspectorWithIdentifier(id);
        // Unknown identifiers and panes without a loaded view are dropped, since there is no frame
        // to animate.
        if (!pane || !pane->isViewLoaded()) continue;
        targets.push_back({id, pane->view()->frame().size.height, height});
    }
    if (targets.empty()) return;
    // The view is looked up by identifier whenever the animation asks for it. A pane removed in
    // the meantime gives null instead of a dangling pointer.
    animation_ = std::make_unique<ZDViewResizeAnimation>(
        std::move(targets), ZDViewResizeAnimation::PaneDuration, [this](const std::string& id) -> kit::View* {
            auto pane = inspectorWithIdentifier(id);
            return pane && pane->isViewLoaded() ? pane->view() : nullptr;
        });
    // A change in one pane's height moves the panes below it, so each step stacks the whole group
    // again.
    animation_->onStep = [this] { layoutInspectorViews(); };
    animation_->onEnd = [this] {
        // After the end, when the last frame has shown.
        fnd::RunLoop::main().perform(this, "paneAnimationDidEnd", nullptr, 0.05, [this] {
            if (invalidated_) return;
            layoutInspectorViews();
            // The change is announced once, after the final layout, and not for the heights passed
            // through on the way.
            configurationChanged();
        });
    };
    animation_->start();
}

bool ZDContainingInspector::isAnimating() const { return animation_ && animation_->isAnimating(); }

void ZDContainingInspector::slidePane(const std::string& identifier, double fromY) {
    if (invalidated_) return;
    // The stacking has just put every view in its place: a running slide is dropped, not finished.
    slide_.reset();
    auto pane = inspectorWithIdentifier(identifier);
    if (!pane || !pane->isViewLoaded()) return;
    const draw::Rect f = pane->view()->frame();
    // The pane is already where the slide would start, so nothing would move.
    if (f.origin.y == fromY) return;
    // Start and end height are the same, so just the vertical position travels. A pane now stacked
    // at y 120 with fromY 40 runs from 40 to 120.
    ZDViewResizeAnimation::Target t{identifier, f.size.height, f.size.height, true, fromY, f.origin.y};
    slide_ = std::make_unique<ZDViewResizeAnimation>(
        std::vector<ZDViewResizeAnimation::Target>{t}, ZDViewResizeAnimation::SlideDuration,
        [this](const std::string& id) -> kit::View* {
            auto p = inspectorWithIdentifier(id);
            return p && p->isViewLoaded() ? p->view() : nullptr;
        });
    // Steps ask for a redraw and do not lay out: layoutInspectorViews would set the pane straight
    // to its final place and undo the slide.
    slide_->onStep = [this] {
        if (isViewLoaded()) view()->setNeedsDisplay(true);
    };
    slide_->start();
}

bool ZDContainingInspector::isSliding() const { return slide_ && slide_->isAnimating(); }

void ZDContainingInspector::finishAnimation() {
    // Stops the height animation and leaves a slide running.
    if (animation_) animation_->stop();
}

// Cuts the ties to the notification center, run loop, panes and view, then drops the inspected
// objects. The flag is set first, so anything reached from here that calls back into the group
// finds it closed.
void ZDContainingInspector::invalidate() {
    invalidated_ = true;
    fnd::NotificationCenter::defaultCenter().removeObserver(this, AutoHideInspectorsPreferencesDidChangeNotification,
                                                            nullptr);
    for (auto* a : {animation_.get(), slide_.get()})
        if (a) {
            // The callbacks are cleared before stop, so an end reported by it cannot lay out the
            // group or post a change.
            a->onStep = nullptr;
            a->onEnd = nullptr;
            a->stop();
        }
    // Takes back the delayed end of a pane animation, whose closure holds this pointer.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    // Panes and group point at each other. A pane that has since been adopted by another group
    // keeps its new owner.
    for (auto& p : inspectors_)
        if (auto* dp = asPane(p); dp && dp->containingInspector() == this) dp->setContainingInspector(nullptr);
    if (auto* v = isViewLoaded() ? dynamic_cast<ZDContainingInspectorView*>(view()) : nullptr)
        v->setContainingInspector(nullptr);
    selected_.clear();
    withoutContents_.clear();
    shaped_.clear();
    solid_.clear();
    lines_.clear();
    backgrounds_.clear();
    model_ = nullptr;
    document_.reset();
}

// Gives the pane a plain pointer back to this group. Whoever takes the pane out of inspectors_
// must clear it again, as removeInspectorWithIdentifier and invalidate do.
void ZDContainingInspector::adopt(const std::shared_ptr<ZIInspector>& pane) {
    if (auto* dp = asPane(pane)) {
        dp->setHorizontal(horizontal_);
        dp->setContainingInspector(this);
    }
}

// The first match wins when two panes share an identifier.
std::shared_ptr<ZIInspector> ZDContainingInspector::inspectorWithIdentifier(const std::string& identifier) const {
    for (const auto& p : inspectors_)
        if (p->identifier() == identifier) return p;
    return nullptr;
}

void ZDContainingInspector::addInspector(std::shared_ptr<ZIInspector> pane) {
    if (!pane || invalidated_) return;
    adopt(pane);
    inspectors_.push_back(pane);
    if (isViewLoaded()) {
        if (pane->isViewLoaded() && pane->view()->superview()) {
            // A view still sitting in another group's view is taken out and given back to its
            // pane, so that takeView can hand it over below. A view already in this group stays in
            // place.
            auto v = pane->view()->superview() == view() ? nullptr : pane->view()->removeFromSuperview();
            if (v) pane->giveBackView(std::move(v));
        }
        if (!pane->view()->superview()) view()->addSubview(pane->takeView());
        layoutInspectorViews();
    }
}

// Returns the pane to the caller, with its view back in its own hands, ready to be put into
// another group. The remaining panes are not laid out again here.
std::shared_ptr<ZIInspector> ZDContainingInspector::removeInspectorWithIdentifier(const std::string& identifier) {
    auto it = std::find_if(inspectors_.begin(), inspectors_.end(),
                           [&](const auto& p) { return p->identifier() == identifier; });
    if (it == inspectors_.end()) return nullptr;
    // This copy keeps the pane alive once it is erased from the list.
    auto pane = *it;
    inspectors_.erase(it);
    if (pane->isViewLoaded() && pane->view()->superview() && isViewLoaded() && pane->view()->superview() == view())
        pane->giveBackView(pane->view()->removeFromSuperview());
    // The pane may already have been adopted elsewhere; its new group must not be cleared.
    if (auto* dp = asPane(pane); dp && dp->containingInspector() == this) dp->setContainingInspector(nullptr);
    return pane;
}

void ZDContainingInspector::moveInspector(const std::string& identifier, std::size_t index) {
    auto it = std::find_if(inspectors_.begin(), inspectors_.end(),
                           [&](const auto& p) { return p->identifier() == identifier; });
    if (it == inspectors_.end()) return;
    auto pane = *it;
    inspectors_.erase(it);
    // The index counts positions after the pane has been taken out. In A, B, C, moving A to 2
    // gives B, C, A, and so does any larger index.
    inspectors_.insert(inspectors_.begin() + std::ptrdiff_t(std::min(index, inspectors_.size())), pane);
    if (isViewLoaded()) putPaneViews();
}

// ---- names and images

std::string ZDContainingInspector::groupIdentifierForInspectorIdentifier(const std::string& paneIdentifier) {
    static const std::string p = "com.zorvworks.ZorvDravel.";
    // Built on the first call and kept. It maps full pane identifiers to the group whose name and
    // image they stand for.
    static const std::map<std::string, std::string> kinds = [] {
        std::map<std::string, std::string> m;
        for (const char* n : {"CanvasFillInspector", "CanvasDataInspector", "CanvasSizeInspector", "CanvasImageInspector",
                              "RulerUnitsInspector", "GridInspector", "LayoutInspector"})
            m[p + n] = p + "inspectorGroup.canvas";
        for (const char* n : {"ActionInspector", "NotesInspector", "MagnetInspector"}) m[p + n] = p + "inspectorGroup.properties";
        for (const char* n : {"DocumentFormatInspector", "DocumentMarginsInspector", "SpotlightInspector"})
            m[p + n] = p + "inspectorGroup.document";
        for (const char* n : {"TypeTextInspector", "TypeCharacterInspector", "TypeFlowInspector", "TypeMarginsInspector"})
            m[p + n] = p + "inspectorGroup.type";
        for (const char* n : {"AlignInspector", "FillInspector", "ImagePlacementInspector", "PositionInspector",
                              "ShadowInspector", "StrokeInspector", "ShapeInspector", "LineInspector"})
            m[p + n] = p + "inspectorGroup.object";
        return m;
    }();
    // The identifier is brought to its canonical form before the lookup, as the map holds one
    // spelling for each pane. An unknown pane gives an empty string.
    auto it = kinds.find(ZDInspectorConfiguration::canonicalPaneIdentifier(paneIdentifier));
    return it == kinds.end() ? std::string() : it->second;
}

std::string ZDContainingInspector::tabImageForGroupIdentifier(const std::string& group) {
    static const std::map<std::string, std::string> images{
        {"com.zorvworks.ZorvDravel.inspectorGroup.canvas", "TabCanvas"},
        {"com.zorvworks.ZorvDravel.inspectorGroup.properties", "TabProperties"},
        {"com.zorvworks.ZorvDravel.inspectorGroup.document", "TabDocumentProps"},
        {"com.zorvworks.ZorvDravel.inspectorGroup.type", "TabType"},
        {"com.zorvworks.ZorvDravel.inspectorGroup.object", "TabObject"},
    };
    auto it = images.find(group);
    return it == images.end() ? std::string() : it->second;
}

// A single pane lends the group its own name. With several, the first pane decides which group
// name is looked up, so reordering panes can rename the group.
std::string ZDContainingInspector::displayName() const {
    if (inspectors_.size() == 1) return inspectors_.front()->displayName();
    if (inspectors_.empty()) return InspectorPanel::displayName();
    const std::string group = groupIdentifierForInspectorIdentifier(inspectors_.front()->identifier());
    if (!group.empty()) {
        std::string name = fnd::localizedString(group, "ZIInspectors");
        // A lookup that answers with the key itself counts as untranslated, and the base class's
        // name is used instead.
        if (!name.empty() && name != group) return name;
    }
    return InspectorPanel::displayName();
}

std::string ZDContainingInspector::tabImageName() const {
    const std::string own = dictionary()["tabImage"].stringValue();
    // The stencils group and an empty group keep the image from their own dictionary whatever
    // their panes say.
    if (identifier() == "com.zorvworks.ZorvDravel.inspectorGroup.stencils" || inspectors_.empty()) return own;
    if (inspectors_.size() == 1) {
        const std::string& pane = inspectors_.front()->dictionary()["tabImage"].stringValue();
        return pane.empty() ? own : pane;
    }
    // With several panes the first one decides, as in displayName; the group's own image is the
    // fallback.
    const std::string image = tabImageForGroupIdentifier(groupIdentifierForInspectorIdentifier(inspectors_.front()->identifier()));
    return image.empty() ? own : image;
}

// ---- inspecting

void ZDContainingInspector::addSelectedGraphicsFromGroup(const Graphic& group) {
    const auto* g = dynamic_cast<const Group*>(&group);
    if (!g) return;
    for (const auto& member : g->graphics()) {
        if (member->isLineGraphic()) {
            lines_.push_back(member);
            selected_.push_back(member);
        } else if (member->isShapedGraphic()) {
            shaped_.push_back(member);
            solid_.push_back(member);
            selected_.push_back(member);
        } else if (member->isGroup()) {
            addSelectedGraphicsFromGroup(*member);
        } else if (member->isSolidGraphic()) {
            // A plain text graphic: its text is inspected like a shape's.
            solid_.push_back(member);
            selected_.push_back(member);
        }
    }
}

void ZDContainingInspector::inspectSelectedCanvasesWithTheirBackgrounds() {
    ZDShownObjectSet set;
    // sortInspection takes the window from the set it is given, so the present one has to be
    // carried over or the group would lose it.
    set.setShownWindow(shownWindow());
    for (ZDModel* m : selectedModels()) {
        set.addCanvas(m);
        if (const auto& bg = m->canvasBackgroundGraphic()) set.addGraphic(bg);
    }
    set.addGraphics(selectedGraphicsWithoutGroupContents());
    if (GraphDocument* doc = graphDocument()) set.addDocument(static_cast<kit::Document*>(doc));
    // The set must be complete by now, as this call empties the lists it was gathered from.
    inspectObjects(set);
}

// The panes a staged inspection or update has not read yet.
struct ZDContainingInspector::Staged {
    std::shared_ptr<const ZDShownObjectSet> set;  // what the inspection's panes are handed
    struct Pane {
        // Weak, so that waiting in the queue does not keep a removed pane alive; runStage passes
        // over the ones that are gone.
        std::weak_ptr<ZIInspector> pane;
        bool inspect;  // handed the set (else only read again)
    };
    std::vector<Pane> panes;
    int waits = 0;       // turns the next stage has waited for queued events
    double started = 0;  // when the inspection came (the run loop's clock)
};

void ZDContainingInspector::inspectObjects(const ZDShownObjectSet& set) {
    if (invalidated_) return;
    // Cancels stages still waiting: their scheduled turn finds that its queue is no longer the
    // current one and returns.
    staged_.reset();
    // Must come before the panes are called, as they read the lists this fills.
    sortInspection(set);
    if (set.empty()) {
        // Nothing inspected: the panes already shown read the emptied lists and
        // show that they have nothing to show. They are not handed the set, which
        // would take the keyboard focus from wherever it is.
        for (const auto& p : inspectors_)
            if (auto* dp = asPane(p); dp && dp->isViewLoaded()) dp->runUpdate();
        return;
    }
    for (const auto& p : inspectors_)
        if (auto* dp = asPane(p)) dp->inspectObjects(set);
    // Layout is where panes are asked whether to be skipped. With automatic hiding on, a new
    // selection can change the answers.
    if (fnd::UserDefaults::standardUserDefaults().boolForKey(AutoHideInspectorsKey)) layoutInspectorViews();
}

void ZDContainingInspector::inspectObjectsInStages(std::shared_ptr<const ZDShownObjectSet> set) {
    if (invalidated_ || !set) return;
    // An empty set has its own handling in inspectObjects and is not worth spreading over turns.
    if (set->empty()) {
        inspectObjects(*set);
        return;
    }
    staged_.reset();
    sortInspection(*set);
    auto staged = std::make_shared<Staged>();
    // The queue shares ownership of the set, so it lasts until the last pane has been handed it.
    staged->set = std::move(set);
    staged->started = fnd::RunLoop::main().now();
    for (const auto& p : inspectors_)
        if (asPane(p)) staged->panes.push_back({p, true});
    if (staged->panes.empty()) return;
    staged_ = std::move(staged);
    scheduleStage();
}

void ZDContainingInspector::setNeedsUpdateInStages(int changeCodes) {
    if (invalidated_) return;
    // Panes are added to an inspection already under way, if there is one. Otherwise a new queue
    // without a set is built, and it becomes current below once it has a pane in it.
    auto staged = staged_;
    if (!staged) {
        staged = std::make_shared<Staged>();
        staged->started = fnd::RunLoop::main().now();
    }
    for (const auto& p : inspectors_) {
        auto* dp = asPane(p);
        if (!dp || !dp->showsChanges(changeCodes)) continue;
        // A pane that is waiting already will read the current state when its turn comes. Queueing
        // it again would read it twice, and its inspect flag must stay as it is.
        const bool waiting = std::any_of(staged->panes.begin(), staged->panes.end(),
                                         [&](const Staged::Pane& s) { return s.pane.lock() == p; });
        if (!waiting) staged->panes.push_back({p, false});
    }
    if (staged->panes.empty()) return;
    // Read before staged_ is assigned: a queue that was current already has a turn scheduled, and
    // a second one would start a parallel chain of stages.
    const bool scheduled = staged_ != nullptr;
    staged_ = std::move(staged);
    if (!scheduled) scheduleStage();
}

void ZDContainingInspector::scheduleStage() {
    // The closure holds the queue weakly, so dropping staged_ is enough to cancel it, and a
    // destroyed group is noticed before any member is touched.
    std::weak_ptr<Staged> weak = staged_;
    fnd::RunLoop::main().performOnNextTurn([this, weak] {
        // Gone with the group, or replaced by an inspection since.
        std::shared_ptr<Staged> staged = weak.lock();
        if (!staged || staged != staged_ || invalidated_) return;
        // Waiting input goes first, within two bounds: the number of turns one stage gives up, and
        // the time since the inspection came. A steady stream of events can therefore delay the
        // panes but not starve them.
        if (kit::Application::inputIsWaiting() &&
            staged->waits < MaxStageWaits &&
            fnd::RunLoop::main().now() - staged->started < MaxStagesWaitSeconds) {
            ++staged->waits;
            scheduleStage();
            return;
        }
        // The count starts over for each stage, while the clock in started runs on through the
        // whole queue.
        staged->waits = 0;
        runStage(*staged);
        // Reading a pane can itself start another inspection or finish this one. The local pointer
        // kept the old queue alive during the call, but it must not schedule anything more.
        if (staged_ != staged) return;
        if (!staged->panes.empty()) {
            scheduleStage();
            return;
        }
        staged_.reset();
        // A queue made of updates alone has no set and skips this layout, since no new selection
        // was handed out.
        if (staged->set && fnd::UserDefaults::standardUserDefaults().boolForKey(AutoHideInspectorsKey))
            layoutInspectorViews();
    });
}

// Reads the first waiting pane still in the group.
void ZDContainingInspector::runStage(Staged& staged) {
    while (!staged.panes.empty()) {
        Staged::Pane next = staged.panes.front();
        // Copied and taken out before the pane is called, because the call may come back to the
        // group and change the queue.
        staged.panes.erase(staged.panes.begin());
        std::shared_ptr<ZIInspector> p = next.pane.lock();
        auto* dp = p ? asPane(p) : nullptr;
        // Passes over panes that are gone or have left this group since they were queued, without
        // using up the turn on them.
        if (!dp || std::find(inspectors_.begin(), inspectors_.end(), p) == inspectors_.end()) continue;
        if (next.inspect) dp->inspectObjects(*staged.set);
        else dp->runUpdate();
        // Drawn again whole, as the sidebar is after an update at once
        // (controls whose state changed without asking for it included).
        if (dp->isViewLoaded()) dp->view()->setNeedsDisplay(true);
        // One pane per call; the loop goes round again just for skipped entries.
        return;
    }
}

void ZDContainingInspector::finishStagedPanes() {
    // Moving the queue out leaves staged_ null, which makes the turn already scheduled return
    // without reading anything.
    std::shared_ptr<Staged> staged = std::move(staged_);
    if (!staged || invalidated_) return;
    while (!staged->panes.empty()) runStage(*staged);
    if (staged->set && fnd::UserDefaults::standardUserDefaults().boolForKey(AutoHideInspectorsKey))
        layoutInspectorViews();
}

// Clears the graphics ahead of an inspection that is still to come, so that the panes do not go on
// showing the old selection. Canvases, backgrounds, model and document are kept; sortInspection
// ends this state.
void ZDContainingInspector::emptyGraphicsUntilInspected() {
    if (invalidated_) return;
    // Lists empty already (nothing selected before, Escape): the panes were
    // read over them, as no stage waits with graphics to read.
    const bool showsGraphics = !selected_.empty() || !withoutContents_.empty() || !shaped_.empty() ||
                               !solid_.empty() || !lines_.empty() || staged_ != nullptr;
    staged_.reset();
    emptied_ = true;
    // Spares the panes a second reading of lists that were empty anyway.
    if (!showsGraphics) return;
    emptyLists({&selected_, &withoutContents_, &shaped_, &solid_, &lines_, &selectedNoArtboards_, &shapedNoArtboards_});
    selectedNoArtboardsMade_ = shapedNoArtboardsMade_ = false;
    for (const auto& p : inspectors_)
        if (auto* dp = asPane(p); dp && dp->isViewLoaded()) {
            dp->runUpdate();
            dp->view()->setNeedsDisplay(true);
        }
}

// Replaces everything known about the inspected objects from one set. Each graphic goes into the
// lists for its kind, in the order of the set, and the filtered lists are marked as not made.
void ZDContainingInspector::sortInspection(const ZDShownObjectSet& set) {
    emptied_ = false;
    setShownWindow(set.shownWindow());
    emptyLists({&selected_, &withoutContents_, &shaped_, &solid_, &lines_, &backgrounds_, &selectedNoArtboards_,
                &shapedNoArtboards_});
    canvases_.clear();
    selectedNoArtboardsMade_ = shapedNoArtboardsMade_ = false;
    others_ = 0;
    document_.reset();
    model_ = nullptr;
    selected_.reserve(set.count());
    withoutContents_.reserve(set.count());
    for (const auto& e : set.allObjects()) {
        switch (ZDShownObjectSet::kindOf(e)) {
        case ZDShownObjectSet::Kind::Document:
            // Kept as a weak pointer, so the group does not hold a closed document open. With
            // several documents in the set the last one stays.
            document_ = std::any_cast<const std::weak_ptr<kit::Document>&>(e.object);
            continue;
        case ZDShownObjectSet::Kind::Graphic: break;
        case ZDShownObjectSet::Kind::Canvas:
            canvases_.push_back(std::any_cast<ZDModel*>(e.object));
            // Canvases and objects of other kinds are counted here; documents and graphics are
            // not.
            ++others_;
            continue;
        default: ++others_; continue;
        }
        // The cast throws when the stored type differs, so kindOf must report Graphic for exactly
        // this pointer type.
        const auto& g = std::any_cast<const std::shared_ptr<Graphic>&>(e.object);
        // Tested before the kinds below: a background that is also a shape must not turn up among
        // the selected graphics.
        if (g->isCanvasBackgroundGraphic()) {
            backgrounds_.push_back(g);
        } else if (g->isLineGraphic()) {
            lines_.push_back(g);
            selected_.push_back(g);
            withoutContents_.push_back(g);
        } else if (g->isShapedGraphic()) {
            shaped_.push_back(g);
            solid_.push_back(g);
            selected_.push_back(g);
            withoutContents_.push_back(g);
        } else if (g->isGroup()) {
            // The contents go into the lists by kind, while the outer group goes whole into
            // withoutContents_.
            addSelectedGraphicsFromGroup(*g);
            withoutContents_.push_back(g);
        } else {
            // A plain solid graphic (a text graphic) carries text like a shape.
            if (g->isSolidGraphic()) solid_.push_back(g);
            selected_.push_back(g);
        }
    }
    // The first canvas names the model. Without one, the first graphic of the first list that is
    // not empty does, backgrounds before the selection.
    if (!canvases_.empty()) model_ = canvases_.front();
    if (!model_)
        for (const auto* list : {&backgrounds_, &selected_, &shaped_, &lines_, &solid_})
            if (!list->empty()) {
                model_ = list->front()->model();
                break;
            }
}

// Reads the concerned panes at once and takes over a waiting queue. With A waiting for its
// inspection, B waiting for an update and C not waiting, A is handed the set, B is read again, and
// C is read if it shows one of the changes.
void ZDContainingInspector::setNeedsUpdate(int changeCodes) {
    if (invalidated_) return;
    // Panes a staged inspection has not read yet are read with the others.
    std::shared_ptr<Staged> staged = std::move(staged_);
    auto waiting = [&](const std::shared_ptr<ZIInspector>& p) -> const Staged::Pane* {
        if (!staged) return nullptr;
        for (const auto& s : staged->panes)
            if (s.pane.lock() == p) return &s;
        return nullptr;
    };
    for (const auto& p : inspectors_) {
        auto* dp = asPane(p);
        if (!dp) continue;
        if (const Staged::Pane* s = waiting(p); s && s->inspect) dp->inspectObjects(*staged->set);
        else if (s || dp->showsChanges(changeCodes)) dp->runUpdate();
    }
    if (staged && staged->set && fnd::UserDefaults::standardUserDefaults().boolForKey(AutoHideInspectorsKey))
        layoutInspectorViews();
}

namespace {
void withoutArtboards(const std::vector<std::shared_ptr<Graphic>>& list, std::vector<std::shared_ptr<Graphic>>& out) {
    out.clear();
    out.reserve(list.size());
    for (const auto& g : list) {
        const ZDLayer* layer = g->layer();
        // A graphic without a layer is kept.
        if (!(layer && layer->isArtboardLayer())) out.push_back(g);
    }
}
}  // namespace

const std::vector<std::shared_ptr<Graphic>>& ZDContainingInspector::selectedGraphicsWithoutArtboards() const {
    // The filtered list is made on the first request after an inspection and then reused by all
    // panes. The returned reference shows new contents after the next inspection, so callers
    // should not hold on to it.
    if (!selectedNoArtboardsMade_) withoutArtboards(selected_, selectedNoArtboards_);
    selectedNoArtboardsMade_ = true;
    return selectedNoArtboards_;
}

const std::vector<std::shared_ptr<Graphic>>& ZDContainingInspector::shapedGraphicsWithoutArtboards() const {
    // Made on demand and kept in the same way, from the shaped graphics.
    if (!shapedNoArtboardsMade_) withoutArtboards(shaped_, shapedNoArtboards_);
    shapedNoArtboardsMade_ = true;
    return shapedNoArtboards_;
}

GraphDocument* ZDContainingInspector::graphDocument() const {
    // The document handed in with the inspection is preferred while it still exists and is a
    // GraphDocument. Otherwise the base class searches the open documents for the canvas's
    // portfolio.
    if (auto shown = document_.lock())
        if (auto* g = dynamic_cast<GraphDocument*>(shown.get())) return g;
    return InspectorPanel::graphDocument();
}

std::vector<ZDModel*> ZDContainingInspector::selectedModels() const {
    if (canvases_.empty()) return {};
    return canvases_;
}

// ---- views and layout

std::unique_ptr<kit::View> ZDContainingInspector::loadView() {
    // Starts with no height; the vertical layout sets the height to the sum of the panes shown.
    auto v = std::make_unique<ZDContainingInspectorView>(draw::Rect{0, 0, ZDDisclosableInspector::minSize().width, 0});
    v->setContainingInspector(this);
    return v;
}

ZDContainingInspectorView* ZDContainingInspector::containingView() {
    ZDContainingInspectorView* v = dynamic_cast<ZDContainingInspectorView*>(view());
    // The pane views are put in on first use. No subviews while there are panes means that this
    // has not happened yet.
    if (v && v->subviews().empty() && !inspectors_.empty()) putPaneViews();
    return v;
}

// The order of the subviews is what layoutInspectorViews stacks by and configuration saves, so a
// change in inspectors_ shows once this has run.
void ZDContainingInspector::putPaneViews() {
    kit::View* root = view();
    // Every pane view out of the group's view (back to its pane), then in again in pane order.
    for (const auto& p : inspectors_)
        if (p->isViewLoaded() && p->view()->superview() == root) p->giveBackView(p->view()->removeFromSuperview());
    for (const auto& p : inspectors_) {
        // Still in another view, as with a pane taken over from another group: it has to come out
        // there before it can be handed over.
        if (p->view()->superview()) {
            if (auto v = p->view()->removeFromSuperview()) p->giveBackView(std::move(v));
        }
        if (auto owned = p->takeView()) root->addSubview(std::move(owned));
    }
    layoutInspectorViews();
}

void ZDContainingInspector::layoutInspectorViews() {
    if (invalidated_ || !isViewLoaded()) return;
    auto* root = dynamic_cast<ZDContainingInspectorView*>(view());
    if (!root) return;
    bool first = true;
    for (const auto& sub : root->subviews()) {
        kit::View* v = sub.get();
        // The insertion mark is not a pane and takes no part in hiding or stacking.
        if (dynamic_cast<ZDInsertionMarkView*>(v)) continue;
        if (v == root->draggedInspectorView()) {
            v->setHidden(true);
            continue;
        }
        auto* dv = dynamic_cast<ZDDisclosableView*>(v);
        ZDDisclosableInspector* pane = dv ? dv->disclosableInspector() : nullptr;
        // A skipped pane is hidden here, and the stacking below then gives it no space.
        if (pane && pane->skipInspector()) {
            v->setHidden(true);
            continue;
        }
        if (!horizontal_) {
            // The separator sits between panes, so the first one shown goes without. This is set
            // anew on each layout because hiding a pane can make another the first.
            if (dv) dv->setShowsSeparator(!first);
            v->setHidden(false);
            first = false;
        }
    }
    if (!horizontal_) {
        // Stacks from the top without gaps. Panes of height 120, 80 (hidden) and 60 land at 0 and
        // 120, and the group's view becomes 180 high.
        double y = 0;
        const double width = root->frame().size.width;
        for (const auto& sub : root->subviews()) {
            kit::View* v = sub.get();
            if (dynamic_cast<ZDInsertionMarkView*>(v)) continue;
            // The dragged pane is hidden but keeps its space, so the others do not close up while
            // it is being moved.
            if (v->isHidden() && v != root->draggedInspectorView()) continue;
            v->setFrame({0, y, width, v->frame().size.height});
            y += v->frame().size.height;
        }
        root->setFrameSize({width, y});
        // Comes after the new size is set, since the tabs around this group are arranged by it.
        if (tabbed_) tabbed_->layoutSelectedTabs();
    } else {
        // Side by side, each centred in the bar's height.
        double x = 0;
        const double height = root->frame().size.height;
        for (const auto& sub : root->subviews()) {
            kit::View* v = sub.get();
            if (dynamic_cast<ZDInsertionMarkView*>(v)) continue;
            // Whole points, and not above the bar: in a bar 30 high a pane of 21 sits at 4, and
            // one of 40 at 0.
            v->setFrameOrigin({x, std::max(0.0, std::floor((height - v->frame().size.height) / 2))});
            x += v->frame().size.width;
        }
        // In a bar the first pass does not show panes again, so each pane settles its own
        // visibility here.
        for (const auto& p : inspectors_)
            if (auto* dp = asPane(p)) dp->updateVisibility();
    }
    root->setNeedsDisplay(true);
}

void ZDContainingInspector::updateInspectors() {
    if (invalidated_) return;
    for (const auto& p : inspectors_)
        if (auto* dp = asPane(p)) dp->updateVisibility();
}

void ZDContainingInspector::configurationChanged() {
    if (invalidated_) return;
    if (horizontal_) {
        // A bar sends its whole configuration along with the notification; the vertical group's
        // own notification carries none.
        fnd::Value c = configuration();
        fnd::NotificationCenter::defaultCenter().post(RulerConfigurationNotification, this, c);
        return;
    }
    // A group inside a tabbed inspector leaves the announcement to it, so that one change is not
    // posted twice from here.
    if (tabbed_) tabbed_->postConfigurationChangeNotification();
    else fnd::NotificationCenter::defaultCenter().post(ContainingInspectorConfigurationDidChangeNotification, this);
}

// ---- configuration

fnd::Value ZDContainingInspector::configuration() const {
    // Starts from the dictionary the group was made from, so keys not set below are carried along.
    fnd::Value d = dictionary();
    fnd::Array subs;
    std::vector<const ZIInspector*> listed;
    // The order the panes show in is the order saved.
    if (isViewLoaded()) {
        // view() is not const, but the view is loaded already and is just read here.
        kit::View* root = const_cast<ZDContainingInspector*>(this)->view();
        for (const auto& sub : root->subviews()) {
            auto* dv = dynamic_cast<ZDDisclosableView*>(sub.get());
            if (ZDDisclosableInspector* pane = dv ? dv->disclosableInspector() : nullptr) {
                subs.push_back(pane->configuration());
                listed.push_back(pane);
            }
        }
    }
    // Panes not found among the subviews follow in list order, so a pane without a view in the
    // group is still saved. One that is not disclosable is saved as the dictionary it was made
    // from.
    for (const auto& p : inspectors_) {
        if (std::find(listed.begin(), listed.end(), p.get()) != listed.end()) continue;
        if (auto* dp = asPane(p)) subs.push_back(dp->configuration());
        else subs.push_back(p->dictionary());
    }
    d.set("subInspectors", fnd::Value(std::move(subs)));
    d.set("identifier", identifier());
    d.set("class", "ZDContainingInspector");
    const std::string image = tabImageName();
    if (!image.empty()) {
        d.set("tabImage", image);
        d.set("image", image);
    }
    d.set("visible", ZDInspectorConfiguration::flagValue(isVisible()));
    return d;
}

// Brings the list to the saved panes in the saved order. Each one is looked for in this group,
// then through findElsewhere, and is built new as the last resort.
void ZDContainingInspector::loadConfiguration(
    const fnd::Value& c, const std::function<std::shared_ptr<ZIInspector>(const std::string&)>& findElsewhere) {
    if (invalidated_ || !c.isDictionary()) return;
    // The number of saved panes placed so far, and the position the next one belongs at. Entries
    // that are skipped do not advance it.
    std::size_t k = 0;
    for (const auto& sub : c["subInspectors"].arrayValue()) {
        if (!sub.isDictionary() || !sub["identifier"].isString()) continue;
        const std::string id = sub["identifier"].stringValue();
        std::shared_ptr<ZIInspector> pane = inspectorWithIdentifier(id);
        if (!pane && findElsewhere) {
            pane = findElsewhere(id);
            if (pane) {
                adopt(pane);
                inspectors_.push_back(pane);
            }
        }
        if (!pane) {
            if (sub["class"].isString() && !ZIInspector::isRegisteredInspectorClass(sub["class"].stringValue())) continue;
            pane = ZIInspector::inspectorWithDictionary(sub);
            if (!pane) continue;
            adopt(pane);
            inspectors_.push_back(pane);
        }
        auto* dp = asPane(pane);
        // A pane without a horizontal form is taken out again, even if it was in the group before.
        if (horizontal_ && dp && dp->horizontalNibName().empty()) {
            removeInspectorWithIdentifier(id);
            continue;
        }
        if (dp) dp->loadConfiguration(sub);
        auto it = std::find(inspectors_.begin(), inspectors_.end(), pane);
        const std::size_t at = std::size_t(it - inspectors_.begin());
        // With panes A, B, C and a saved order C, A, the pane C moves from 2 to 0 and gives C, A,
        // B. A is then at 1 already, and B is left over for the loop below.
        if (at != k) {
            inspectors_.erase(it);
            // An identifier saved twice can bring k past the end of the shortened list, so the
            // position is held to its size.
            inspectors_.insert(inspectors_.begin() + std::ptrdiff_t(std::min(k, inspectors_.size())), pane);
        }
        ++k;
    }
    // What remains behind the placed panes is not in the saved list. Removing it by identifier
    // also gives back its view and clears its pointer to this group.
    while (inspectors_.size() > k) {
        auto pane = inspectors_.back();
        removeInspectorWithIdentifier(pane->identifier());
    }
    // Until the views are put in again, the old order would still be shown, and saved by
    // configuration.
    if (isViewLoaded()) putPaneViews();
}
