#pragma once
// AlignHelper: aligns and spaces graphics along a column (aligned left,
// centre or right, stacked top to bottom) or a row (aligned top, centre or
// bottom, placed left to right), relative to a reference graphic or to the
// canvas's finite area, as one undo step. It owns the preference that says
// which graphic is the reference: the first given one ("first selected
// object") or the one furthest in the alignment's direction ("selection").

#include <memory>
#include <vector>

class Graphic;
class ZDModel;
class ZFPreference;
namespace fnd {
class UndoManager;
}

class AlignHelper {
public:
    using Graphics = std::vector<std::shared_ptr<Graphic>>;

    static constexpr const char* BehaviorPreferenceKey = "AlignHelperBehaviorPreference";
    static constexpr const char* FirstSelectedObject = "first selected object";  // 0, the default
    static constexpr const char* Selection = "selection";                        // 1

    // A new helper (callers do not share one).
    static std::unique_ptr<AlignHelper> alignHelper() { return std::make_unique<AlignHelper>(); }

    // The preference of BehaviorPreferenceKey, its default registered on first use.
    std::shared_ptr<ZFPreference> alignBehaviorPreference();
    // 0 "first selected object", 1 "selection" (an unknown stored name reads 0).
    int alignBehavior();
    // Whether the reference is chosen by place: "selection" without the
    // option flag, or "first selected object" with it.
    bool alignBySelection();

    // The locked graphics of the list, in order.
    static Graphics lockedGraphics(const Graphics& graphics);
    // Those that may be aligned: movable, no line label, not the canvas background.
    static Graphics alignableGraphics(const Graphics& graphics);
    // Those that may be resized: movable and not their canvas's background.
    static Graphics moveableGraphics(const Graphics& graphics);

    // alignment: column 0 left, 1 centres, 2 right; row 0 top, 1 centres,
    // 2 bottom; -1 none. spacing: 0 none, 1 the canvas's spacing, 2 spread
    // evenly. toPage: relative to the canvas's finite area. Answers whether
    // anything moved; the step is named "Align Column" ("Align Row"), or
    // "Distribute" (spread) or "Spacing" without alignment.
    bool makeColumn(int alignment, int spacing, const Graphics& graphics, ZDModel* model, bool toPage,
                    fnd::UndoManager* undoManager);
    bool makeRow(int alignment, int spacing, const Graphics& graphics, ZDModel* model, bool toPage,
                 fnd::UndoManager* undoManager);

    // Set while the Option key is down: inverts the reference rule for the
    // next column or row carried out.
    bool optionFlag() const { return optionFlag_; }
    void setOptionFlag(bool on) { optionFlag_ = on; }

private:
    bool makeLine(bool column, int alignment, int spacing, const Graphics& graphics, ZDModel* model, bool toPage,
                  fnd::UndoManager* undoManager);

    bool optionFlag_ = false;
    std::shared_ptr<ZFPreference> behaviorPreference_;
};
