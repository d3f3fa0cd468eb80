#pragma once
// ZDSelection: the selected graphics of one canvas in one window, as an
// ordered set (selection order), and the selected and pressed knobs.
//
// Changes are announced with "ZDGraphicSelectionWillChange" and
// "ZDGraphicSelectionDidChange" (object: the selection). Inside
// beginSelectionChange/endSelectionChange brackets (which nest) observers see
// one pair for the outermost bracket, and only when something changed.

#include <memory>
#include <unordered_set>
#include <vector>

class Graphic;
class ZDModel;
namespace fnd {
struct Notification;
}

// Key of the selection notification's user information: true when graphics or
// knobs were selected or deselected.
inline constexpr const char* SelectionActualChangeKey = "ZDSelectionActualChange";

// A knob of a graphic: its number and its type (0 resize knobs, numbered
// 1 top-left, 2 left, 3 bottom-left, 4 bottom, 5 bottom-right, 6 right,
// 7 top-right, 8 top; shape handles from 11).
struct ZDKnobRef {
    int number = 0;
    int type = 0;
    bool operator==(const ZDKnobRef&) const = default;
};

class ZDSelection {
public:
    // model: the canvas the selection belongs to (non-owning; may be null).
    explicit ZDSelection(ZDModel* model = nullptr);
    ~ZDSelection();
    ZDSelection(const ZDSelection&) = delete;
    ZDSelection& operator=(const ZDSelection&) = delete;

    ZDModel* model() const { return model_; }

    // In the order they were selected.
    const std::vector<std::shared_ptr<Graphic>>& selectedGraphics() const { return graphics_; }
    const std::vector<std::shared_ptr<Graphic>>& orderedSelectedGraphics() const { return graphics_; }
    std::size_t count() const { return graphics_.size(); }
    bool isEmpty() const { return graphics_.empty(); }
    bool graphicIsSelected(const Graphic* graphic) const;
    // Counts the changes of the selected graphics and knobs, announcements
    // included: answers kept for one count hold until it moves.
    unsigned long changeCount() const { return changeCount_; }

    void selectGraphic(const std::shared_ptr<Graphic>& graphic);
    void selectGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    void deselectGraphic(const Graphic* graphic);
    void deselectGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    void clearSelection();
    void clearAndSelectGraphic(const std::shared_ptr<Graphic>& graphic);
    void clearAndSelectGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);

    void beginSelectionChange();
    void endSelectionChange();
    // Inside a beginSelectionChange/endSelectionChange bracket.
    bool doingSelectionChange() const { return changeDepth_ > 0; }
    // Announces a change even when the set did not change (after the
    // selected graphics were reordered on their layers, for instance).
    void postSelectionChange();
    // Whether a selection notification reports graphics or knobs selected or
    // deselected, rather than only an announcement.
    static bool notificationIncludesActualChange(const fnd::Notification& notification);

    // Knobs of the selected graphic(s).
    const std::vector<ZDKnobRef>& selectedKnobs() const { return knobs_; }
    // Makes knob the only selected knob (extend: adds it, or removes it when it was selected).
    void setSelectedKnob(const ZDKnobRef& knob, bool extend = false);
    bool isKnobSelected(const ZDKnobRef& knob) const;
    void clearKnobSelection();
    const ZDKnobRef* pressedKnob() const { return hasPressedKnob_ ? &pressedKnob_ : nullptr; }
    void setPressedKnob(const ZDKnobRef* knob);

private:
    void willMutate();
    void didMutate(bool changed);

    ZDModel* model_;
    std::vector<std::shared_ptr<Graphic>> graphics_;
    std::unordered_set<const Graphic*> members_;
    std::vector<ZDKnobRef> knobs_;
    ZDKnobRef pressedKnob_;
    bool hasPressedKnob_ = false;
    int changeDepth_ = 0;
    unsigned long changeCount_ = 0;
    bool changedInBracket_ = false;
    bool actualChangeInBracket_ = false;
    bool willPosted_ = false;
};
