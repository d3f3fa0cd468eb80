// The Presentation pane: how a graphic clicked while presenting is
// highlighted (behaviour, colour, width, badge). The drawing views read the
// same four defaults each time they highlight.

#include "ZorvAppKit/ZAFlippedView.h"
#include "ZorvAppKit/ZAPreferenceClient.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Strings.h"
#include "kit/Button.h"
#include "kit/ColorWell.h"
#include "kit/Matrix.h"
#include "kit/Slider.h"
#include "kit/TextField.h"

namespace {

// updateUI reads these keys and setValueForSender writes them, each with one type: an integer, a
// colour, a float and a boolean, in this order. A renamed key no longer finds a value stored under
// the old name.
constexpr const char* BehaviorKey = "PresentationHighlightBehavior";
constexpr const char* ColorKey = "PresentationHighlightColor";
constexpr const char* WidthKey = "PresentationHighlightWidth";
constexpr const char* BadgeKey = "PresentationHighlightBadge";

std::string L(const char* english) { return fnd::localizedString(english, "Preferences"); }

// The defaults hold the state and the controls only mirror it: a click stores the sender's value,
// then updateUI reads it all back. The view made by makeControlBox owns the controls; this class
// keeps plain pointers to them.
class ZDPresentationPreferences : public ZAPreferenceClient {
public:
    bool wantsAutosizing() const override { return true; }

    // The control pointers are null until makeControlBox has run, hence the early return.
    void updateUI() override {
        if (!isControlBoxLoaded()) return;
        const long behavior = long(defaults().integerForKey(BehaviorKey));
        highlightBehaviorMatrix_->selectCellWithTag(behavior);
        // With no stored colour the well keeps the one it shows.
        if (auto c = defaults().colorForKey(ColorKey)) highlightColorWell_->setColor(*c);
        highlightWidthSlider_->setDoubleValue(defaults().floatForKey(WidthKey));
        // Tag 2 is the third radio row, "Do not highlight it". The tags are the row indexes set in
        // makeControlBox, so reordering the titles there changes what this test means.
        if (behavior == 2) {
            // No badge with this behaviour; the stored choice stays for the others.
            badgeSwitch_->setEnabled(false);
            badgeSwitch_->setState(kit::ControlState::Off);
        } else {
            // An earlier pass may have disabled the switch and shown it off, so both its enabling
            // and its stored state are restored here.
            badgeSwitch_->setEnabled(true);
            badgeSwitch_->setState(defaults().boolForKey(BadgeKey) ? kit::ControlState::On : kit::ControlState::Off);
        }
    }

    // The shared action of the four controls. The sender is told apart by pointer, and only its
    // own key is written.
    void setValueForSender(kit::Object* sender) override {
        if (sender == highlightBehaviorMatrix_) {
            // With no cell selected, the stored behaviour stays as it was.
            if (kit::ButtonCell* cell = highlightBehaviorMatrix_->selectedCell()) defaults().setInteger(cell->tag(), BehaviorKey);
        } else if (sender == badgeSwitch_) {
            defaults().setBool(badgeSwitch_->state() != kit::ControlState::Off, BadgeKey);
        } else if (sender == highlightColorWell_) {
            defaults().setColor(highlightColorWell_->color(), ColorKey);
        } else if (sender == highlightWidthSlider_) {
            defaults().setFloat(float(highlightWidthSlider_->doubleValue()), WidthKey);
        }
        // updateUI must follow the store: choosing behaviour 2 then greys out the badge switch at
        // once, and leaving it brings the stored badge choice back.
        valuesHaveChanged();
        updateUI();
    }

protected:
    // The view is flipped, so y grows downwards and each step of y moves on to the next row.
    std::unique_ptr<kit::View> makeControlBox() override {
        auto view = std::make_unique<ZAFlippedView>(draw::Rect(0, 0, 520, 260));
        double y = 20;
        view->addSubview(kit::TextField::labelWithString(draw::Rect(24, y, 470, 18), L("When a graphic with an action is clicked:")));
        y += 24;
        auto prototype = std::make_shared<kit::ButtonCell>("", kit::ButtonType::Radio);
        auto matrix = std::make_unique<kit::Matrix>(draw::Rect(24, y, 470, 66), kit::MatrixMode::Radio, prototype, 3, 1);
        matrix->setCellSize(draw::Size(470, 20));
        matrix->setIntercellSpacing(draw::Size(0, 2));
        const char* titles[] = {"Highlight it under the pointer", "Highlight it while the button is down",
                                "Do not highlight it"};
        for (int i = 0; i < 3; ++i) {
            matrix->cellAtRow(i, 0)->setTitle(L(titles[i]));
            matrix->cellAtRow(i, 0)->setTag(i);
        }
        // Three rows of 20 with two gaps of 2 make 64, so the step of 74 below leaves 10 before
        // the check box.
        matrix->sizeToCells();
        matrix->setTarget(this);
        matrix->setAction(kit::Selector("setValueForSender:"));
        highlightBehaviorMatrix_ = view->addSubview(std::move(matrix));
        y += 74;
        auto badge = kit::Button::checkbox(draw::Rect(24, y, 470, 20), L("Show a badge on graphics with actions"));
        badge->setTarget(this);
        badge->setAction(kit::Selector("setValueForSender:"));
        badgeSwitch_ = view->addSubview(std::move(badge));
        y += 32;
        // The label's offset centres it on the well: 4 + 18 + 4 is the well's height of 26. The
        // width row does the same with 2 + 18 + 2 = 22.
        view->addSubview(kit::TextField::labelWithString(draw::Rect(24, y + 4, 120, 18), L("Highlight colour:")));
        auto well = std::make_unique<kit::ColorWell>(draw::Rect(150, y, 60, 26));
        well->setTarget(this);
        well->setAction(kit::Selector("setValueForSender:"));
        highlightColorWell_ = view->addSubview(std::move(well));
        y += 36;
        view->addSubview(kit::TextField::labelWithString(draw::Rect(24, y + 2, 120, 18), L("Highlight width:")));
        auto slider = std::make_unique<kit::Slider>(draw::Rect(150, y, 240, 22), 2, 0, 10);
        slider->setTarget(this);
        slider->setAction(kit::Selector("setValueForSender:"));
        highlightWidthSlider_ = view->addSubview(std::move(slider));
        return view;
    }

private:
    kit::Matrix* highlightBehaviorMatrix_ = nullptr;
    kit::Button* badgeSwitch_ = nullptr;
    kit::ColorWell* highlightColorWell_ = nullptr;
    kit::Slider* highlightWidthSlider_ = nullptr;

public:
    // For tests: the controls once the view is made.
    kit::Matrix* highlightBehaviorMatrix() const { return highlightBehaviorMatrix_; }
    kit::Button* badgeSwitch() const { return badgeSwitch_; }
    kit::ColorWell* highlightColorWell() const { return highlightColorWell_; }
    kit::Slider* highlightWidthSlider() const { return highlightWidthSlider_; }
};

}  // namespace

// C linkage keeps this symbol's name unmangled, so it can be looked up by name. The class sits in
// an unnamed namespace, so other code reaches it through this registration.
extern "C" void zd_register_classes(fnd::ClassRegistry& registry) {
    registry.add<ZDPresentationPreferences, ZAPreferenceClient>("ZDPresentationPreferences");
}
