// The canvas commands' three-valued validation: 0 disabled, 1 enabled, 2 not
// decided here. A read-only document or presentation mode first disables
// every command that changes the drawing or the selection.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDGraphicOrdering.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDTextConversion.h"
#include "DravelScale/ZDScaleUnits.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "DravelShapes/ZDApplicationServices.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "helpers.subproj/TextAlignHelper.h"
#include "foundation/Strings.h"
#include "kit/Menu.h"
#include "DravelScale/ZDScale.h"
#include "kit/Toolbar.h"
#include "DravelShapes/ModelNotifications.h"

namespace canvascommands {

namespace {

// The set is built from the names on the first call and kept for the rest of the run. Membership
// is what makes validateSelector answer 0 in a read-only document or in presentation mode, so a
// command that must be off there needs its name in this list; having a rule further down is not
// enough. Names left out, such as zoomToSelection: and deselectAll:, are still decided by their
// own rules in both modes.
const std::unordered_set<kit::Selector>& gatedSelectors() {
    static const std::unordered_set<kit::Selector> set = [] {
        std::unordered_set<kit::Selector> s;
        for (const char* name : {
                 "unlock:", "lock:", "autoLayoutSelection:", "autoLayout:", "selectAll:", "bringToFront:",
                 "bringForward:", "sendBackward:", "sendToBack:", "selectSimilar:", "removePointsAction:",
                 "sizeToFitImage:", "group:", "groupAsSubgraph:", "ungroup:", "expandSubgraph:", "collapseSubgraph:",
                 "makeArtboardForSelectedGraphics:", "makeTable:", "insertTableRow:", "insertTableColumn:",
                 "selectRow:", "selectColumn:", "selectRelated:", "addChild:", "addSibling:", "addParent:",
                 "addSpouse:", "addAunt:", "selectDescendents:", "paste:", "pasteInPlace:",
                 "pasteAsPlainText:", "clearGuides:", "copyTargetToToolbar:", "useAsLineToolStyle:", "copyAsPDF:", "copyAsPNG:",
                 "copyAsTIFF:", "copyAsEPS:", "copyAsSVG:", "copyAsAppleScript:", "copyAsJavaScript:", "duplicate:",
                 "copy:", "gridSelectedGraphicsAction:", "sizeToGridSelectedGraphicsAction:", "delete:", "cut:",
                 "alignLeftEdges:", "alignRightEdges:", "alignTopEdges:", "alignBottomEdges:",
                 "alignHorizontalCenters:", "alignVerticalCenters:", "distributeRow:", "distributeColumn:",
                 "makeSameWidth:", "makeSameSize:", "makeSameHeight:", "alignTop:", "alignMiddle:", "alignBottom:",
                 "alignLeft:", "alignCenter:", "alignJustified:", "alignRight:", "alignEdgeToGrid:",
                 "alignCenterToGrid:", "alignLeftEdgeToCanvas:", "alignRightEdgeToCanvas:", "alignTopEdgeToCanvas:",
                 "alignBottomEdgeToCanvas:", "distributeRowAlongCanvas:", "distributeColumnAlongCanvas:",
                 "alignVerticalCentersToCanvas:", "alignHorizontalCentersToCanvas:", "selectGraphicAbove:",
                 "selectGraphicBelow:", "selectGraphicLeft:", "selectGraphicRight:", "newGraphicAbove:",
                 "newGraphicBelow:", "newGraphicLeft:", "newGraphicRight:", "newConnectedGraphicAbove:",
                 "newConnectedGraphicBelow:", "newConnectedGraphicLeft:", "newConnectedGraphicRight:",
                 "newHorizontalGuide:", "newVerticalGuide:", "offsetVertically:", "offsetHorizontally:",
                 "spreadRow:", "spreadColumn:", "alignMiddleCenter:", "placeImage:",
                 // the further commands that change the drawing
                 "unionShapes:", "intersectShapes:", "subtractShapes:", "uncombineShapes:", "recombineShapes:", "convertLineToShape:", "toggleShapePointsEditable:", "flipSelectionHorizontally:",
                 "flipSelectionVertically:", "gridCenters:", "alignColumn:", "alignRow:", "smartGroup:",
                 "smartUngroup:", "smartGroupUngroup:", "smartLock:", "smartUnlock:", "smartLockUnlock:",
                 "lockTarget:", "unlockTarget:", "ungroupTarget:", "bringTargetToFront:", "bringTargetForward:",
                 "sendTargetToBack:", "sendTargetBackward:", "toggleSnapsToGrid:", "snapsToGridMenuAction:",
                 "lockGuides:",
                 // and those of the context menu, text and style commands
                 "toggleHyphenation:", "synchronizeStyle:", "newLayerFromSelection:", "cutTarget:", "_mergeShapes:",
                 "reverseLine:", "pasteObjectStyle:", "convertTextToPaths:", "setCanvasUnits:"})
            s.emplace(name);
        return s;
    }();
    return set;
}

// False for an empty list, so a command answered through it is off when nothing is selected.
bool anyUnlocked(const Graphics& graphics) {
    return std::any_of(graphics.begin(), graphics.end(), [](const auto& g) { return !g->isLocked(); });
}

// Two unlocked graphics, or one unlocked and any locked ones (a locked
// graphic counts once), walked from the last.
bool twoGraphicsCount(const Graphics& graphics) {
    // One unlocked and five locked graphics reach 2 and give true; three locked ones stay at 1 and
    // give false, so a selection with nothing to move never passes.
    int count = 0;
    bool lockedSeen = false;
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        if (!(*it)->isLocked()) ++count;
        else if (!lockedSeen) {
            ++count;
            lockedSeen = true;
        }
        // Stopping here keeps the test cheap on a large selection: when the last two graphics are
        // unlocked, only those two are looked at.
        if (count >= 2) return true;
    }
    return false;
}

// Compares each graphic's canvas with that of the first. An empty list counts as one canvas,
// because front() may not be called on it; callers that need a graphic have to test for that
// themselves, as makeTable: does.
bool oneCanvas(const Graphics& graphics) {
    if (graphics.empty()) return true;
    ZDModel* m = graphics.front()->model();
    return std::all_of(graphics.begin(), graphics.end(), [m](const auto& g) { return g->model() == m; });
}

bool hasLine(const Graphic& g) { return !g.connectedLinelikeGraphics().empty(); }

// Some selected graphic has a connected line, not itself selected, whose
// head (or tail) is that graphic.
bool followsLines(ZDSelection& sel, const Graphics& graphics, bool heads) {
    for (const auto& g : graphics)
        for (Graphic* l : g->connectedLinelikeGraphics()) {
            // Connected graphics that are not a LineGraphic are passed over, and so are lines
            // already in the selection. With a line whose tail is A and head is B, selecting only
            // B gives true for heads and false for tails; selecting B and the line gives false for
            // both.
            auto* line = dynamic_cast<LineGraphic*>(l);
            if (!line || sel.graphicIsSelected(line)) continue;
            if ((heads ? line->headGraphic() : line->tailGraphic()) == g.get()) return true;
        }
    return false;
}

// Yields only 0 and 1. The third value, 2, comes from the last line of validateSelector and
// nowhere else in it.
unsigned answer(bool on) { return on ? 1 : 0; }

// The answers that walk the whole selection, kept for one state of the
// selection, the canvas and the view: every turn validates each toolbar item
// again, and those walks over thousands of selected graphics cost more than
// the turn itself. Any change of a selection, a graphic, a layer or a canvas
// starts them afresh, but for graphics moved whole (no answer depends on
// where a graphic stands). Holds no graphic.
class KeptAnswers {
public:
    // One object serves all views; it is made on first use and never deleted. Each call first
    // compares the state of the view it is given, so validating two canvas views in turn clears
    // the answers at each switch, which costs new walks but mixes up no answers.
    static KeptAnswers& of(GraphicView& view) {
        static KeptAnswers* kept = new KeptAnswers;
        kept->follow(view);
        return *kept;
    }
    // Returns the number kept under the key, or computes and keeps it. The key must name one
    // question only, and the computation may depend only on what State covers, or the answer goes
    // stale. A computation may call get itself, as "group" does for "onCanvas": its own entry is
    // added only after it has returned.
    template <class Compute>
    unsigned get(const std::string& key, Compute&& compute) {
        if (auto it = answers_.find(key); it != answers_.end()) return it->second;
        const unsigned value = compute();
        answers_.emplace(key, value);
        return value;
    }

private:
    // The pointers serve as identities to compare and are not followed. The two change counters
    // catch what leaves the pointers and the count equal, such as a graphic being locked while the
    // selection stays as it is.
    struct State {
        const GraphicView* view = nullptr;
        const ZDSelection* selection = nullptr;
        unsigned long selectionChanges = 0;
        std::size_t count = 0;
        const Graphic* first = nullptr;
        const ZDModel* model = nullptr;
        unsigned long modelChanges = 0;
        const Group* openGroup = nullptr;
        // The defaulted comparison covers all fields, so a field added to State takes part in the
        // test without more code.
        bool operator==(const State&) const = default;
    };
    void follow(GraphicView& view) {
        // Starts from the default values, so a view without a selection compares with null
        // pointers and zero counts there.
        State now;
        now.view = &view;
        if (ZDSelection* sel = view.selection()) {
            now.selection = sel;
            now.selectionChanges = sel->changeCount();
            now.count = sel->count();
            // The empty test has to come first, as front() on an empty list is undefined.
            now.first = sel->isEmpty() ? nullptr : sel->selectedGraphics().front().get();
        }
        now.model = view.graphModel();
        // The stamp is asked of the class and not of this view's canvas. A change on another
        // canvas can therefore clear the answers too, which costs one more walk and nothing else.
        now.modelChanges = ZDModel::changeStampBesidesMoves();
        now.openGroup = view.openGroup();
        if (now == state_) return;
        state_ = now;
        answers_.clear();
    }
    State state_;
    std::map<std::string, unsigned> answers_;
};

// The face of a combined item: its tag, title or label, and image.
void face(kit::MenuItem* menuItem, kit::ToolbarItem* toolbarItem, bool tag, const char* title, const char* image) {
    // Both pointers come from casts of the same item, so either may be null, and with both null
    // the call does nothing. The title is localized; the image name is passed on as it is.
    if (menuItem) {
        menuItem->setTag(tag ? 1 : 0);
        menuItem->setTitle(fnd::localizedString(title));
    }
    if (toolbarItem) {
        toolbarItem->setTag(tag ? 1 : 0);
        toolbarItem->setLabel(fnd::localizedString(title));
        toolbarItem->setImageName(image);
    }
}

}  // namespace

namespace {

// Separate bits, so that one kept number carries both answers: 3 means both ways are open, 0
// neither.
constexpr unsigned CanGoFront = 1, CanGoBack = 2;

// Whether the graphics can go towards the front and towards the back, from
// one walk of them.
unsigned frontBackAnswers(GraphicView& view, const Graphics& given) {
    // Nothing is restacked while a group is open, so both directions are off.
    if (view.openGroup()) return 0;
    Graphics list;
    // Locked graphics, those without a layer and those inside a group do not count. The order of
    // the given list is kept, and the walk below relies on it: graphics of one layer must stand
    // together, in the order they have in that layer.
    for (const auto& g : given)
        if (!g->isLocked() && g->layer() && !g->group()) list.push_back(g);
    if (list.empty()) return 0;
    ZDModel* model = view.graphModel();
    // When the remaining graphics are as many as all those on the visible layers, there is nothing
    // to pass. With visible layers of 3 and 2 graphics, a list of 5 ends here with 0.
    if (model && !model->combinedLayers().empty()) {
        std::size_t visible = 0;
        for (const auto& l : model->combinedLayers())
            if (l->isVisible()) visible += l->graphicCount();
        if (list.size() == visible) return 0;
    }
    unsigned answers = 0;
    // Each turn takes one run of graphics on the same layer, from i up to but not including j, and
    // the loop ends early once both bits are set. For layers A, A, B the first turn has i 0, j 2
    // and n 2, the second i 2, j 3 and n 1.
    for (std::size_t i = 0; i < list.size() && answers != (CanGoFront | CanGoBack);) {
        ZDLayer* layer = list[i]->layer();
        std::size_t j = i;
        while (j < list.size() && list[j]->layer() == layer) ++j;
        const Graphic* first = list[i].get();
        const Graphic* last = list[j - 1].get();
        const std::size_t n = j - i;
        // Advanced before the test that may skip the run; moved below it, a fully selected layer
        // would repeat without end.
        i = j;
        auto range = layer->graphicRange();
        const auto& graphics = layer->modelGraphics();
        // A run that fills the layer's whole range has no neighbour to pass there, though another
        // layer's run may still set a bit.
        if (n == range.length) continue;
        // An index past the end gives null, which compares as a different graphic, in place of a
        // read outside the list.
        auto at = [&](std::size_t k) { return k < graphics.size() ? graphics[k].get() : nullptr; };
        // The start of the range is the front. Comparing both ends of the run is enough: if the
        // first and the last of n ordered graphics stand n - 1 places apart, the rest fill the
        // places between. In a range a, b, c, d the run a, b is already at the front and sets only
        // CanGoBack, while a, c has a gap and sets both bits.
        if (at(range.location) != first || (n >= 2 && at(range.location + n - 1) != last)) answers |= CanGoFront;
        // The length test keeps the index of the last place from falling before the start of an
        // empty range.
        if (range.length != 0 && (at(range.location + range.length - 1) != last ||
                                  (n >= 2 && at(range.location + range.length - n) != first)))
            answers |= CanGoBack;
    }
    return answers;
}

// A selector not named here is taken as going towards the back, so callers should pass only the
// front and back commands.
bool towardsFront(kit::Selector action) {
    return action == kit::Selector("bringToFront:") || action == kit::Selector("bringForward:") ||
           action == kit::Selector("bringTargetToFront:") || action == kit::Selector("bringTargetForward:");
}

}  // namespace

// Walks the given list afresh on each call and keeps nothing. It serves the context menu's target,
// which is a list of at most one; the selection's own commands take the same bits from the kept
// answers.
unsigned validateFrontBack(GraphicView& view, kit::Selector action, const Graphics& given) {
    return answer((frontBackAnswers(view, given) & (towardsFront(action) ? CanGoFront : CanGoBack)) != 0);
}

// The rules run from top to bottom and the first one that names the action answers, so their order
// matters. Besides answering, many rules set the item's title, image, tag, check mark or tool tip.
// The read-only and presentation gate comes before all of them, so a command stopped there keeps
// the face it last had.
unsigned validateSelector(GraphicView& view, kit::Selector action, kit::UserInterfaceItem* item) {
    // A cast gives null for an item of another kind or for no item at all, so each rule tests the
    // pointer before it changes the item.
    auto* menuItem = dynamic_cast<kit::MenuItem*>(item);
    auto* toolbarItem = dynamic_cast<kit::ToolbarItem*>(item);
    auto is = [&](std::string_view name) { return action == kit::Selector(std::string(name)); };
    auto oneOf = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char* n) { return action == kit::Selector(n); });
    };
    // A view without a view model counts as writable.
    const bool readOnly = view.viewModel() && view.viewModel()->isReadOnly();
    if ((readOnly || view.presentationMode()) && gatedSelectors().count(action)) return 0;

    ZDSelection* sel = view.selection();
    ZDModel* model = view.graphModel();
    auto isGroup = [](const Graphic& g) { return g.isGroup(); };

    // What the tool bar shows, from answers kept while nothing changes.
    KeptAnswers& kept = KeptAnswers::of(view);
    // The selection itself while it lies on the view's canvas whole (asked
    // once while nothing changes), else its graphics that do.
    std::optional<Graphics> walked;
    // A lasting empty list, so that selectedNow can return a reference when there is no selection.
    static const Graphics none;
    // The reference returned points at the selection's own list, at walked or at none. It is good
    // only within this call and while the selection is not changed, so it must not be stored.
    auto selectedNow = [&]() -> const Graphics& {
        if (!sel) return none;
        if (walked) return *walked;
        const auto& all = sel->selectedGraphics();
        // Equal sizes mean that no graphic was dropped, so the selection's list can be used
        // without a copy. Only this yes or no is kept between calls; a filtered list is built at
        // most once per call and lives in walked.
        if (kept.get("onCanvas", [&] { return answer(onCanvas(view, all).size() == all.size()); })) return all;
        walked = onCanvas(view, all);
        return *walked;
    };
    // The graphics that can be grouped are counted as all minus those filterUngroupables returns.
    // Five selected with four of them ungroupable leave 1, which is too few. An empty selection
    // passes oneCanvas but fails the count.
    auto canGroup = [&] {
        return kept.get("group", [&] {
            const Graphics& s = selectedNow();
            return answer(oneCanvas(s) && s.size() - filterUngroupables(s).size() >= 2);
        }) != 0;
    };
    auto canUngroup = [&] {
        return kept.get("ungroup", [&] {
            const Graphics& s = selectedNow();
            return answer(std::any_of(s.begin(), s.end(), [&](const auto& g) { return isGroup(*g) && !g->isLocked(); }));
        }) != 0;
    };
    auto someUnlocked = [&] { return kept.get("unlocked", [&] { return answer(anyUnlocked(selectedNow())); }) != 0; };
    if (oneOf({"group:", "groupAsSubgraph:"})) return answer(canGroup());
    if (is("ungroup:")) return answer(canUngroup());
    if (oneOf({"smartGroup:", "smartUngroup:", "smartGroupUngroup:"})) {
        // The combined button: tag 1 ungroups. smartGroup: shows ungrouping
        // only when the selection can be ungrouped but not grouped;
        // smartUngroup: the other way round.
        const bool g = canGroup();
        const bool u = canUngroup();
        // If the selection can only be ungrouped, smartGroup: shows Ungroup and is enabled, while
        // smartUngroup: shows Group and is disabled. If both are possible, they show Group and
        // Ungroup, both enabled. So the two never show the same face for one selection.
        // smartGroupUngroup: behaves as smartGroup:.
        const bool tag = (!g && u) != is("smartUngroup:");
        face(menuItem, toolbarItem, tag, tag ? "Ungroup" : "Group", tag ? "Ungroup" : "Group");
        return answer(tag ? u : g);
    }
    if (is("unlock:")) {
        if (view.openGroup()) return 0;
        return kept.get("unlock", [&] {
            const Graphics& s = selectedNow();
            return answer(std::any_of(s.begin(), s.end(), [](const auto& g) {
                if (!g->isLocked()) return false;
                // A locked label does not count while the line it belongs to is locked as well;
                // the line itself, if selected, still does.
                Graphic* line = g->isLineLabel() ? g->labelConnectionLine() : nullptr;
                return !(line && line->isLocked());
            }));
        });
    }
    if (is("lock:") || is("autoLayoutSelection:")) return answer(!view.openGroup() && someUnlocked());
    if (oneOf({"smartLock:", "smartUnlock:", "smartLockUnlock:"})) {
        // The combined button: tag 1 unlocks.
        if (view.openGroup()) return 0;
        // Bit 1 stands for a locked graphic and bit 2 for an unlocked one, so 3 is a mixed
        // selection. Once both are seen the walk ends, as nothing further can change the number.
        const unsigned seen = kept.get("lockedOrNot", [&] {
            const Graphics& s = selectedNow();
            bool locked = false, unlocked = false;
            for (auto it = s.rbegin(); it != s.rend() && !(locked && unlocked); ++it) {
                Graphic* line = (*it)->isLineLabel() ? (*it)->labelConnectionLine() : nullptr;
                // A label of a locked line counts neither as locked nor as unlocked, in line with
                // the rule for unlock: above.
                if (line && line->isLocked()) continue;
                ((*it)->isLocked() ? locked : unlocked) = true;
            }
            return (locked ? 1u : 0u) | (unlocked ? 2u : 0u);
        });
        const bool locked = seen & 1, unlocked = seen & 2;
        // Leaves before the face is set, so with nothing to lock or unlock the item keeps its last
        // title and image.
        if (!locked && !unlocked) return 0;
        // For a mixed selection smartLock: shows Unlock and smartUnlock: shows Lock, both enabled.
        // For one that is all unlocked smartLock: shows Lock and is enabled, while smartUnlock:
        // shows Unlock and is disabled.
        const bool tag = is("smartUnlock:") ? !locked : locked;
        face(menuItem, toolbarItem, tag, tag ? "Unlock" : "Lock", tag ? "Unlocked" : "Locked");
        return answer(tag ? locked : unlocked);
    }
    // Front and back from one walk of the selection.
    if (oneOf({"bringToFront:", "bringForward:", "sendBackward:", "sendToBack:"}))
        return sel ? answer((kept.get("frontBack", [&] { return frontBackAnswers(view, selectedNow()); }) &
                             (towardsFront(action) ? CanGoFront : CanGoBack)) != 0)
                   : 0;

    // Neither reads the selection.
    if (oneOf({"lockGuides:", "toggleSmartGuides:", "toggleDistanceGuides:", "toggleSmartAndDistanceGuides:"})) {
        // Without a canvas or its portfolio the item's face is left alone and the answer is 0.
        ZDPortfolio* p = model ? model->portfolio() : nullptr;
        if (toolbarItem && p && is("toggleSmartAndDistanceGuides:"))
            toolbarItem->setImageName(p->smartGuidesEnabled() || p->distanceGuidesEnabled() ? "SmartGuidesOn"
                                                                                             : "SmartGuidesOff");
        // Lock Guides reads as the command it would run, with no check mark.
        if (menuItem && p && is("lockGuides:")) {
            menuItem->setTitle(fnd::localizedString(p->guidesLocked() ? "Unlock Guides" : "Lock Guides"));
            menuItem->setState(kit::ControlState::Off);
        } else if (menuItem && p) {
            bool on = is("lockGuides:")           ? p->guidesLocked()
                      : is("toggleSmartGuides:")  ? p->smartGuidesEnabled()
                      : is("toggleDistanceGuides:") ? p->distanceGuidesEnabled()
                                                    : p->smartGuidesEnabled() || p->distanceGuidesEnabled();
            menuItem->setState(on ? kit::ControlState::On : kit::ControlState::Off);
        }
        return answer(p != nullptr);
    }
    if (oneOf({"toggleSnapsToGrid:", "snapsToGridMenuAction:"})) {
        if (toolbarItem && model)
            toolbarItem->setImageName(model->gridInfo().snapsToGrid ? "SnapToGrid" : "DontSnapToGrid");
        if (menuItem)
            menuItem->setState(model && model->gridInfo().snapsToGrid ? kit::ControlState::On : kit::ControlState::Off);
        return answer(model != nullptr);
    }

    // From here on the rules walk the selection again at each call, apart from the kept test of
    // whether it lies on the canvas. An answer that toolbar items ask for at every turn belongs
    // above, under a key of its own.
    const Graphics& selected = selectedNow();
    // May be null, so each rule for a target tests it first.
    auto target = view.contextMenuGraphic();

    if (oneOf({"scrollSelectionToVisible:", "zoomToSelection:", "makeArtboardForSelectedGraphics:", "selectSimilar:",
               "duplicate:", "deselectAll:"}))
        return answer(!selected.empty());
    // A copy takes the topics selected in the sidebar's outline when it has the focus.
    if (oneOf({"copy:", "copyAsPDF:", "copyAsPNG:", "copyAsTIFF:", "copyAsEPS:", "copyAsSVG:", "copyAsAppleScript:",
               "copyAsJavaScript:"}))
        return answer(!GraphicViewPasteboard::graphicsToCopy(view).empty());
    if (is("selectAll:")) {
        if (!model) return 0;
        for (const auto& l : model->combinedLayers())
            if (l->isVisible() && !l->isLocked() && l->graphicCount() > 0) return 1;
        return 0;
    }
    if (is("autoLayout:")) return answer(model && !model->graphics().empty());
    if (is("clearGuides:")) return answer(model && (!model->horizontalGuides().empty() || !model->verticalGuides().empty()));
    if (oneOf({"newHorizontalGuide:", "newVerticalGuide:"})) return 1;
    // A graphic being edited is a starting point too, so these stay enabled during editing even
    // when nothing is selected.
    if (oneOf({"selectGraphicAbove:", "selectGraphicBelow:", "selectGraphicLeft:", "selectGraphicRight:",
               "newGraphicAbove:", "newGraphicBelow:", "newGraphicLeft:", "newGraphicRight:",
               "newConnectedGraphicAbove:", "newConnectedGraphicBelow:", "newConnectedGraphicLeft:",
               "newConnectedGraphicRight:"}))
        return answer(!selected.empty() || view.editingGraphic());

    // The target has to be in the selection as well as be an unlocked group.
    if (is("ungroupTarget:")) return answer(target && isGroup(*target) && !target->isLocked() && sel && sel->graphicIsSelected(target.get()));
    if (is("expandSubgraph:") || is("collapseSubgraph:")) {
        // Holds the state to look for: expanding needs a collapsed subgraph and collapsing an
        // expanded one. One match in the selection is enough.
        bool collapsed = is("expandSubgraph:");
        return answer(std::any_of(selected.begin(), selected.end(), [&](const auto& g) {
            auto* s = dynamic_cast<const Subgraph*>(g.get());
            return s && s->isCollapsed() == collapsed;
        }));
    }
    if (is("makeTable:")) {
        // The canvas test needs the empty test beside it, since oneCanvas is true for an empty
        // list.
        if (view.openGroup() || selected.empty() || !oneCanvas(selected)) return 0;
        return answer(std::any_of(selected.begin(), selected.end(), [](const auto& g) {
            return g->isSolidGraphic() && !g->isLocked() && !g->isLineLabel() && !g->group();
        }));
    }
    if (oneOf({"insertTableRow:", "insertTableColumn:", "selectRow:", "selectColumn:"})) {
        // The graphic being edited goes first; otherwise exactly one must be selected. The table
        // is the group directly around that graphic, so a selected table itself does not count
        // unless it lies in another table.
        Graphic* g = view.editingGraphic();
        if (!g && selected.size() == 1) g = selected.front().get();
        // A table read without its grid (0 rows or columns) is none.
        auto* table = g ? dynamic_cast<TableGroup*>(g->group()) : nullptr;
        return answer(table && table->numberOfRows() > 0 && table->numberOfColumns() > 0);
    }

    if (is("lockTarget:")) return answer(target && !target->isLocked());
    if (is("unlockTarget:")) return answer(target && target->isLocked());
    if (oneOf({"bringTargetToFront:", "bringTargetForward:", "sendTargetBackward:", "sendTargetToBack:"}))
        return target ? validateFrontBack(view, action, onCanvas(view, {target})) : 0;

    if (oneOf({"addChild:", "addSibling:", "addParent:", "addSpouse:"}))
        return answer(std::any_of(selected.begin(), selected.end(),
                                  [](const auto& g) { return !g->isLocked() && !g->isConsideredALine(); }));
    if (oneOf({"selectAncestorGraphicsToTarget:", "selectRelatedGraphicsToTarget:",
               "selectDescendentGraphicsToTarget:"}))
        return answer(target && hasLine(*target));
    if (oneOf({"selectSimilarGraphicsToTarget:", "selectNeighborGraphicsToTarget:"})) return answer(target != nullptr);
    // Ancestors are sought through lines that have a selected graphic at their head, descendents
    // through lines that have one at their tail.
    if (is("selectAncestors:")) return answer(sel && followsLines(*sel, selected, true));
    if (is("selectDescendents:")) return answer(sel && followsLines(*sel, selected, false));
    if (is("selectRelated:")) {
        if (std::any_of(selected.begin(), selected.end(), [](const auto& g) { return hasLine(*g); })) return 1;
        return answer(model && !model->graphics().empty() && !selected.empty());
    }

    if (oneOf({"gridSelectedGraphicsAction:", "sizeToGridSelectedGraphicsAction:", "delete:", "cut:",
               "alignEdgeToGrid:", "alignCenterToGrid:", "alignLeftEdgeToCanvas:", "alignRightEdgeToCanvas:",
               "alignTopEdgeToCanvas:", "alignBottomEdgeToCanvas:", "distributeRowAlongCanvas:",
               "distributeColumnAlongCanvas:", "alignVerticalCentersToCanvas:", "alignHorizontalCentersToCanvas:",
               "gridCenters:", "flipSelectionHorizontally:", "flipSelectionVertically:"}))
        return answer(anyUnlocked(selected));
    // This step only sets the title and does not return. Both commands are answered by the rule
    // just below, which counts the graphics.
    if (menuItem && model && model->displayScale() && oneOf({"offsetVertically:", "offsetHorizontally:"})) {
        // The title names the gap: "Offset Vertically by 18 pt".
        const bool vertical = is("offsetVertically:");
        std::string title = fnd::localizedString(vertical ? "Offset Vertically by %@" : "Offset Horizontally by %@");
        const std::string gap = model->displayScale()->unitStringForValue(
            vertical ? model->spaceBetweenObjectsInColumn() : model->spaceBetweenObjectsInRow(), false);
        // A localized title without the placeholder is used unchanged, since replacing at a
        // position that was not found would throw.
        if (auto at = title.find("%@"); at != std::string::npos) title.replace(at, 2, gap);
        if (menuItem->title() != title) menuItem->setTitle(title);
    }
    if (oneOf({"alignLeftEdges:", "alignRightEdges:", "alignTopEdges:", "alignBottomEdges:", "alignHorizontalCenters:",
               "alignVerticalCenters:", "distributeRow:", "distributeColumn:", "makeSameWidth:", "makeSameSize:",
               "makeSameHeight:", "spreadRow:", "spreadColumn:", "offsetVertically:", "offsetHorizontally:",
               "alignColumn:", "alignRow:"}))
        return answer(twoGraphicsCount(selected));

    if (oneOf({"alignTop:", "alignMiddle:", "alignBottom:"})) return answer(TextAlignHelper::canPlaceGraphics(selected));
    if (oneOf({"alignLeft:", "alignCenter:", "alignJustified:", "alignRight:"}))
        return answer(TextAlignHelper::canAlignGraphics(selected));
    if (is("alignMiddleCenter:"))
        return answer(TextAlignHelper::canAlignGraphics(selected) && TextAlignHelper::canPlaceGraphics(selected));
    if (oneOf({"unionShapes:", "intersectShapes:", "subtractShapes:"})) {
        // Two shapes or more on usable layers, all unlocked shapes outside groups.
        if (view.openGroup() || selected.empty()) return 0;
        int shapes = 0;
        for (const auto& g : selected) {
            ZDLayer* layer = g->layer();
            // Graphics on a hidden or locked layer are skipped and do not spoil the answer,
            // whereas an unfit graphic on a usable layer does. Two shapes on a visible layer and a
            // line on a hidden one count 2 and pass; with that line on the visible layer the
            // answer is 0.
            if (!layer || !layer->isVisible() || layer->isLocked()) continue;
            if (g->isLocked() || !g->isShapedGraphic() || g->group()) return 0;
            ++shapes;
        }
        return answer(shapes >= 2 && oneCanvas(selected));
    }
    if (is("convertLineToShape:"))
        return answer(std::any_of(selected.begin(), selected.end(), [](const auto& g) {
            // The layer is tested for null before it is asked anything; keep that order.
            return g->isLineGraphic() && !g->isLocked() && g->layer() && g->layer()->isVisible() &&
                   !g->layer()->isLocked();
        }));
    // Natural size: the image's; locked graphics keep theirs.
    if (is("makeNaturalSize:"))
        return answer(std::any_of(selected.begin(), selected.end(),
                                  [](const auto& g) { return !g->isLocked() && hasNaturalSize(*g); }));
    if (is("sizeToFitImage:"))
        return answer(std::any_of(selected.begin(), selected.end(), [](const auto& g) { return hasImageSize(*g); }));
    if (is("toggleShapePointsEditable:")) {
        // Edited shapes and merged groups against stock shapes: the title
        // says which way the toggle goes; it acts only on one kind.
        std::size_t editable = 0, stock = 0;
        for (const auto& g : selected) {
            if (g->isLocked()) continue;
            // The flag adds 1 for a group drawn merged and 0 for any other, so plain groups count
            // on neither side.
            if (auto* group = dynamic_cast<const Group*>(g.get())) editable += group->drawMerged();
            else if (auto* shape = dynamic_cast<const ShapedGraphic*>(g.get()))
                ++(std::dynamic_pointer_cast<const BezierShape>(shape->shape()) ? editable : stock);
        }
        // The title is set before the editing test below, so it fits the selection even when the
        // command is then disabled.
        if (menuItem) {
            const std::string title =
                fnd::localizedString(editable > stock ? "Make Custom Shape" : "Make Points Editable");
            if (menuItem->title() != title) menuItem->setTitle(title);
        }
        if (view.editingGraphic()) return 0;
        // True when exactly one of the counts is zero. Two edited shapes and no stock one give 1;
        // two and one give 0, as do none of either.
        return answer((editable == 0) != (stock == 0));
    }
    if (is("setCanvasUnits:")) {
        // The current unit checked.
        const int current = model && model->displayScale() ? model->displayScale()->displayUnits() : -1;
        if (current < 0) return 0;
        // The tag of a menu item is the unit it sets, so one unit's item is checked and the others
        // are cleared.
        if (menuItem) menuItem->setState(menuItem->tag() == current ? kit::ControlState::On : kit::ControlState::Off);
        return answer(ZDScaleUnits::isValidUnit(int(menuItem ? menuItem->tag() : current)));
    }
    if (is("recombineShapes:")) {
        // Stays null unless exactly one graphic is selected and it is a ShapedGraphic; the size
        // test also protects front().
        auto* shape = selected.size() == 1 ? dynamic_cast<const ShapedGraphic*>(selected.front().get()) : nullptr;
        return answer(!view.openGroup() && shape && !shape->isLocked() && !shape->group() && !shape->combinedShapes().empty() &&
                      shape->combinedShapesType() != 0);
    }
    if (is("uncombineShapes:")) {
        auto* shape = selected.size() == 1 ? dynamic_cast<const ShapedGraphic*>(selected.front().get()) : nullptr;
        return answer(!view.openGroup() && shape && !shape->isLocked() && !shape->group() &&
                      !shape->combinedShapes().empty());
    }
    if (is("toggleHyphenation:")) {
        // Titled by what the toggle would do; a title edited elsewhere stays.
        const int code = allowHyphenation(view, false);
        if (code < 0) return 0;
        if (menuItem) {
            const std::string allow = fnd::localizedString("Allow Hyphenation"),
                              disallow = fnd::localizedString("Disallow Hyphenation");
            const std::string& title = menuItem->title();
            if (code == 1 && title == disallow) menuItem->setTitle(allow);
            if (code == 0 && title == allow) menuItem->setTitle(disallow);
        }
        return 1;
    }
    if (is("convertTextToPaths:")) return answer(!view.editingGraphic() && graphicsHaveConvertibleText(selected));
    if (is("synchronizeStyle:")) {
        // Without an outline style the command is off and the tool tip gives the reason; with one,
        // the tool tip is cleared again so that an old reason does not linger.
        const bool styled = model && hasOutlineStyle(*model);
        if (menuItem) menuItem->setToolTip(styled ? std::string() : fnd::localizedString(ZDNoDiagramStyleToolTip));
        return answer(styled && anyUnlocked(selected));
    }
    if (is("newLayerFromSelection:")) {
        if (selected.empty()) return 0;
        // A single unfit graphic disables the command: one without a layer, on a locked or cloned
        // layer, or inside a group.
        return answer(std::none_of(selected.begin(), selected.end(), [](const auto& g) {
            return !g->layer() || g->layer()->isLocked() || g->layer()->isLayerClone() || g->group();
        }));
    }
    if (oneOf({"copyTarget:", "cutTarget:"}))
        return answer(target && !onCanvas(view, {target}).empty() && (is("copyTarget:") || !target->isLocked()));
    if (is("copyObjectStyle:")) return answer(GraphicViewPasteboard::graphicsToCopy(view).size() == 1);
    if (is("pasteObjectStyle:")) {
        // The window says whether the pasteboard holds a style.
        ZDDocumentWindow* window = view.documentWindow();
        return answer(anyUnlocked(selected) && window && window->pasteStyleEnabled());
    }
    if (is("_mergeShapes:")) {
        // The tag picks the kind of merge: a menu item's first, then a toolbar item's, and 1 when
        // there is neither. Type 0 asks for an unlocked group that is drawn merged, types 1 to 3
        // ask whether that merge can be made, and other values are refused.
        const long type = menuItem ? menuItem->tag() : toolbarItem ? toolbarItem->tag() : 1;
        if (view.openGroup()) return 0;
        if (type == 0)
            return answer(std::any_of(selected.begin(), selected.end(), [](const auto& g) {
                auto* group = dynamic_cast<const Group*>(g.get());
                return group && group->drawMerged() && !group->isLocked();
            }));
        if (type < 1 || type > 3) return 0;
        if (selected.size() == 1) {
            auto* group = dynamic_cast<const Group*>(selected.front().get());
            // A single group can take any type but the one it already shows. Drawn merged with
            // type 2, it answers 0 for tag 2 and 1 for tag 3; a group not drawn merged accepts all
            // three. A single graphic that is no group gives 0.
            return answer(group && !group->isLocked() && !(group->drawMerged() && group->drawMergedType() == type));
        }
        // Locked graphics are removed before the count, so they neither help nor hinder: three
        // selected with one locked leave two, which pass if both can be grouped and lie on one
        // canvas.
        Graphics unlocked;
        for (const auto& g : selected)
            if (!g->isLocked()) unlocked.push_back(g);
        return answer(unlocked.size() - filterUngroupables(unlocked).size() >= 2 && oneCanvas(unlocked));
    }
    if (is("reverseLine:"))
        return answer(std::any_of(selected.begin(), selected.end(), [](const auto& g) {
            // A line with fewer than two points has no direction to turn round.
            auto* line = dynamic_cast<const LineGraphic*>(g.get());
            return line && !line->isLocked() && line->pointCount() >= 2;
        }));
    // No rule named the action, so the decision is left to the caller. A new command without a
    // rule ends up here, not disabled, unless the gate at the top has stopped it.
    return 2;
}

// Hands the rules to the GraphicView class, not to one view; the view in question comes in as an
// argument at each call. The function captures nothing, so it depends on no object's lifetime.
// Until this has run, the class does not have these rules.
void installValidation() {
    GraphicView::setSelectorValidator([](GraphicView& view, kit::Selector action, kit::UserInterfaceItem* item) {
        return validateSelector(view, action, item);
    });
}

}  // namespace canvascommands
