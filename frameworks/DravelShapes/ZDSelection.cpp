/*
 * Keeps an ordered list of selected graphics beside a hash set of the same pointers, and turns
 * edits to them and to the knobs into paired notifications. Each mutator that finds something to
 * change opens a bracket, calls willMutate before touching the state and didMutate after it, then
 * closes the bracket. Brackets nest by depth, so compound operations wrap simpler ones and
 * observers get one did-change when the outermost closes. The list and the set must always be
 * edited together.
 */
#include "DravelShapes/ZDSelection.h"

#include <algorithm>
#include <unordered_set>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "foundation/NotificationCenter.h"

ZDSelection::ZDSelection(ZDModel* model) : model_(model) {}
ZDSelection::~ZDSelection() = default;

bool ZDSelection::graphicIsSelected(const Graphic* graphic) const { return graphic && members_.count(graphic) != 0; }

// The will-change notice goes out right before the first real change of a
// bracket, so a bracket that changes nothing announces nothing.
void ZDSelection::willMutate() {
    // The flag holds until the outermost bracket ends, so later edits in the same bracket do not
    // post again.
    if (!willPosted_) {
        willPosted_ = true;
        fnd::NotificationCenter::defaultCenter().post(GraphicSelectionWillChangeNotification, this);
    }
}

void ZDSelection::didMutate(bool changed) {
    // Moves at each edit, not at the end of the bracket: clearing and then selecting two graphics
    // in one bracket adds 3 to the count but posts one did-change.
    ++changeCount_;
    if (changed) changedInBracket_ = actualChangeInBracket_ = true;
}

bool ZDSelection::notificationIncludesActualChange(const fnd::Notification& n) {
    return n.info(SelectionActualChangeKey).boolValue(false);
}

void ZDSelection::beginSelectionChange() { ++changeDepth_; }

void ZDSelection::endSelectionChange() {
    // An end without a begin is ignored, so the depth cannot go negative.
    if (changeDepth_ == 0) return;
    if (--changeDepth_ > 0) return;
    bool changed = changedInBracket_;
    const bool actual = actualChangeInBracket_;
    // The flags are copied to locals and reset before posting, with the depth already 0. An
    // observer that changes the selection from inside the notification therefore starts a fresh
    // bracket with its own pair of notices.
    changedInBracket_ = actualChangeInBracket_ = false;
    willPosted_ = false;
    if (changed)
        fnd::NotificationCenter::defaultCenter().post(GraphicSelectionDidChangeNotification, this,
                                                      fnd::dict({{SelectionActualChangeKey, actual}}));
}

void ZDSelection::postSelectionChange() {
    beginSelectionChange();
    willMutate();
    // actualChangeInBracket_ stays as it is, so the notice carries false unless a real edit
    // happened in the same outer bracket.
    changedInBracket_ = true;  // announced, though nothing was selected or deselected
    ++changeCount_;
    endSelectionChange();
}

void ZDSelection::selectGraphic(const std::shared_ptr<Graphic>& graphic) {
    // Null and already selected graphics are ignored, which keeps the list free of duplicates and
    // leaves the knob selection alone.
    if (!graphic || graphicIsSelected(graphic.get())) return;
    beginSelectionChange();
    willMutate();
    graphics_.push_back(graphic);
    members_.insert(graphic.get());
    // Knob references hold only a number and a type, not their graphic, so they are dropped
    // whenever the set of graphics changes.
    knobs_.clear();
    didMutate(true);
    endSelectionChange();
}

void ZDSelection::selectGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    beginSelectionChange();
    for (const auto& g : graphics) selectGraphic(g);
    endSelectionChange();
}

void ZDSelection::deselectGraphic(const Graphic* graphic) {
    if (!graphicIsSelected(graphic)) return;
    beginSelectionChange();
    willMutate();
    // The membership test above guarantees that find_if succeeds; erasing end() would be undefined
    // behaviour.
    graphics_.erase(std::find_if(graphics_.begin(), graphics_.end(), [&](const auto& g) { return g.get() == graphic; }));
    members_.erase(graphic);
    knobs_.clear();
    didMutate(true);
    endSelectionChange();
}

void ZDSelection::deselectGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    // The whole selection in its own order (a Delete of what is selected):
    // everything leaves at once, without a set of what leaves.
    if (!graphics_.empty() && graphics.size() == graphics_.size() &&
        std::equal(graphics.begin(), graphics.end(), graphics_.begin(),
                   [](const auto& a, const auto& b) { return a.get() == b.get(); })) {
        beginSelectionChange();
        willMutate();
        graphics_.clear();
        members_.clear();
        knobs_.clear();
        didMutate(true);
        endSelectionChange();
        return;
    }
    // Collecting into a set first drops duplicates and graphics that are not selected, and lets
    // the list be filtered in one pass with the order of the rest kept.
    std::unordered_set<const Graphic*> leaving;
    for (const auto& g : graphics)
        if (graphicIsSelected(g.get())) leaving.insert(g.get());
    if (leaving.empty()) return;
    beginSelectionChange();
    willMutate();
    std::erase_if(graphics_, [&](const auto& g) { return leaving.count(g.get()) != 0; });
    for (const Graphic* g : leaving) members_.erase(g);
    knobs_.clear();
    didMutate(true);
    endSelectionChange();
}

void ZDSelection::clearSelection() {
    if (graphics_.empty() && knobs_.empty()) return;
    beginSelectionChange();
    willMutate();
    graphics_.clear();
    members_.clear();
    knobs_.clear();
    hasPressedKnob_ = false;
    didMutate(true);
    endSelectionChange();
}

void ZDSelection::clearAndSelectGraphic(const std::shared_ptr<Graphic>& graphic) {
    // Selecting the sole selected graphic again returns here, so its selected knobs survive.
    if (graphic && graphics_.size() == 1 && graphics_[0] == graphic) return;
    // The outer bracket joins the clear and the select into one pair of notices; without it
    // observers would see an empty selection in between.
    beginSelectionChange();
    clearSelection();
    selectGraphic(graphic);
    endSelectionChange();
}

void ZDSelection::clearAndSelectGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    if (graphics == graphics_) return;
    beginSelectionChange();
    clearSelection();
    selectGraphics(graphics);
    endSelectionChange();
}

void ZDSelection::setSelectedKnob(const ZDKnobRef& knob, bool extend) {
    // The new list is built in a copy and compared, so an unchanged result announces nothing. With
    // A selected, extending by B gives A, B; extending by A gives an empty list; A without extend
    // changes nothing.
    std::vector<ZDKnobRef> next = knobs_;
    auto it = std::find(next.begin(), next.end(), knob);
    if (!extend)
        next.assign(1, knob);
    else if (it != next.end())
        next.erase(it);
    else
        next.push_back(knob);
    if (next == knobs_) return;
    beginSelectionChange();
    willMutate();
    knobs_ = std::move(next);
    didMutate(true);
    endSelectionChange();
}

bool ZDSelection::isKnobSelected(const ZDKnobRef& knob) const {
    return std::find(knobs_.begin(), knobs_.end(), knob) != knobs_.end();
}

void ZDSelection::clearKnobSelection() {
    hasPressedKnob_ = false;
    if (knobs_.empty()) return;
    beginSelectionChange();
    willMutate();
    knobs_.clear();
    didMutate(true);
    endSelectionChange();
}

void ZDSelection::setPressedKnob(const ZDKnobRef* knob) {
    // The pressed knob is stored by value, and setting it neither posts a notice nor moves
    // changeCount_.
    hasPressedKnob_ = knob != nullptr;
    if (knob) pressedKnob_ = *knob;
}
