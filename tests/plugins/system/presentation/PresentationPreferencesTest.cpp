// The Presentation pane, loaded from its plug-in bundle as the preferences
// window loads it: its controls write the four defaults, behaviour 2 turns
// the badge off without forgetting it, and the drawing views and the browse
// tool read the modes 129/137/257/265/1/9, width 0 as 1 and red for no colour.

#include <gtest/gtest.h>

#include "ZorvAppKit/ZAPreferenceClient.h"
#include "ZorvAppKit/ZAPreferenceController.h"
#include "ZorvAppKit/ZAPreferenceDefaults.h"
#include "ZorvFoundation/ZFBundleRegistry.h"
#include "canvas/ZDAbstractDrawingView.h"
#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDBrowseTool.h"
#include "kit/Button.h"
#include "kit/ColorWell.h"
#include "kit/Matrix.h"
#include "kit/Slider.h"
#include "kit/View.h"

namespace {

constexpr const char* kIdentifier = "com.zorvworks.ZorvDravel.ZDPresentationPreferences.Basic";

fnd::UserDefaults& standard() { return fnd::UserDefaults::standardUserDefaults(); }

// Searches depth first, the view itself before its subviews, and returns the first match or null.
// The cast accepts classes derived from T as well, so with several matches in the tree the order
// of the subviews decides which one is returned.
template <class T>
T* find(kit::View& v) {
    if (auto* t = dynamic_cast<T*>(&v)) return t;
    for (const auto& s : v.subviews())
        if (T* t = find<T>(*s)) return t;
    return nullptr;
}

class PresentationPane : public ::testing::Test {
protected:
    void SetUp() override {
        ZFBundleRegistry::registerBundle(
            fnd::Bundle::bundleWithPath(std::string(ZD_BINARY_DIR) + "/app/plug-ins/PresentationPrefs.zdplugin"));
        ZAPreferenceController::registerBundleItemKind();
        // The loop doesn't stop at a match, so the last record with the identifier is kept.
        // Without a match, record keeps its initial value and the assertion below ends the set-up,
        // in which case gtest doesn't run the test body.
        for (const auto& r : ZAPreferenceController::registeredClientRecords())
            if (r.identifier == kIdentifier) record = r;
        ASSERT_EQ(record.identifier, kIdentifier);
        pane = record.makeClient();
        ASSERT_NE(pane, nullptr);
        pane->setRecord(record, nullptr);
        kit::View* box = pane->controlBox();
        matrix = find<kit::Matrix>(*box);
        badge = find<kit::Button>(*box);
        well = find<kit::ColorWell>(*box);
        slider = find<kit::Slider>(*box);
        ASSERT_TRUE(matrix && badge && well && slider);
        pane->updateUI();
    }
    // Plays a click on the matrix: the cell is selected by its tag, then the matrix is handed to
    // the pane as the sender. The tag is the behaviour number itself, which the tests read back
    // from PresentationHighlightBehavior.
    void choose(long behavior) {
        matrix->selectCellWithTag(behavior);
        pane->setValueForSender(matrix);
    }
    ZAPreferenceClientRecord record;
    std::shared_ptr<ZAPreferenceClient> pane;
    // These four point into the pane's control box and own nothing; they are null until SetUp has
    // searched the box.
    kit::Matrix* matrix = nullptr;
    kit::Button* badge = nullptr;
    kit::ColorWell* well = nullptr;
    kit::Slider* slider = nullptr;
};

TEST_F(PresentationPane, ItsRecordComesFromTheBundle) {
    EXPECT_EQ(record.title, "Presentation");
    EXPECT_EQ(record.defaultsKeys().size(), 4u);
    EXPECT_EQ(record.ordering, 50);  // after the application's five panes
    EXPECT_TRUE(pane->wantsAutosizing());
}

TEST_F(PresentationPane, BehaviourAndBadgeGiveTheHighlightModes) {
    // The modes are sums: behaviour 0 gives 128 + 1 and behaviour 1 gives 256 + 1, and the badge
    // adds 8, so 1 with the badge is 256 + 8 + 1 = 265. Behaviour 2 stays at 1 whatever the badge
    // says.
    struct Case {
        long behavior;
        bool badgeOn;
        unsigned mode;
    } cases[] = {{0, false, 129}, {0, true, 137}, {1, false, 257}, {1, true, 265}, {2, false, 1}, {2, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The badge goes straight into the defaults, before choose(), so the button state checked
        // below has to come from the stored value and not from a click.
        standard().setBool("PresentationHighlightBadge", c.badgeOn);
        choose(c.behavior);
        EXPECT_EQ(standard().integerForKey("PresentationHighlightBehavior"), c.behavior);
        EXPECT_EQ(ZDAbstractDrawingView::presentationHighlightMode(), c.mode);
        EXPECT_EQ(ZDBrowseTool::presentationHighlightMode(), c.mode);
        EXPECT_EQ(badge->isEnabled(), c.behavior != 2);
        EXPECT_EQ(badge->state() == kit::ControlState::On, c.badgeOn && c.behavior != 2);
        EXPECT_EQ(standard().boolForKey("PresentationHighlightBadge"), c.badgeOn);  // kept under behaviour 2
    }
    // An unknown behaviour: 1, with the badge 9.
    standard().setInteger("PresentationHighlightBehavior", 7);
    // The last case of the loop left the badge stored as on, hence 8 + 1 = 9 here; switching it
    // off then leaves 1.
    EXPECT_EQ(ZDAbstractDrawingView::presentationHighlightMode(), 9u);
    standard().setBool("PresentationHighlightBadge", false);
    EXPECT_EQ(ZDAbstractDrawingView::presentationHighlightMode(), 1u);
}

TEST_F(PresentationPane, TheBadgeSwitchAndTheWidthAndColour) {
    // Behaviour 2 would disable the badge button, so one that leaves it enabled is chosen first.
    choose(0);
    badge->setState(kit::ControlState::On);
    pane->setValueForSender(badge);
    EXPECT_TRUE(standard().boolForKey("PresentationHighlightBadge"));
    slider->setDoubleValue(0);
    pane->setValueForSender(slider);
    // The default keeps the 0 as entered; the replacement by 1 happens when the drawing view reads
    // it.
    EXPECT_EQ(standard().doubleForKey("PresentationHighlightWidth"), 0);
    EXPECT_EQ(ZDAbstractDrawingView::presentationHighlightWidth(), 1);  // 0 draws as 1
    slider->setDoubleValue(3.5);
    pane->setValueForSender(slider);
    EXPECT_EQ(ZDAbstractDrawingView::presentationHighlightWidth(), 3.5);
    well->setColor(draw::Color::deviceRGB(0, 0, 1));
    pane->setValueForSender(well);
    EXPECT_EQ(ZDAbstractDrawingView::presentationHighlightColor().blue(), 1);
    // The well has just stored blue, whose red part is 0, so the red of 1 read next can't be left
    // over from it.
    standard().removeObjectForKey("PresentationHighlightColor");
    const draw::Color missing = ZDAbstractDrawingView::presentationHighlightColor();
    EXPECT_EQ(missing.red(), 1);
    EXPECT_EQ(missing.green(), 0);
    // Restoring the pane's defaults forgets the four keys.
    pane->restoreDefaultsNoPrompt();
    // Asks whether a value is present, because a stored false would read the same as a forgotten
    // one through boolForKey.
    EXPECT_FALSE(standard().hasApplicationValue("PresentationHighlightBadge"));
    EXPECT_FALSE(standard().hasApplicationValue("PresentationHighlightWidth"));
}

}  // namespace
