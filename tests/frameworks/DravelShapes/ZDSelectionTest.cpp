// The selection: order, one announcement per outermost bracket and only when
// something changed, knob selection.

#include <gtest/gtest.h>

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDSelection.h"
#include "ZDModelTestSupport.h"
#include "foundation/NotificationCenter.h"

using namespace zdtest;

namespace {
// Records the names of both selection notifications in order of arrival. The handlers capture
// this, so an instance must stay where it was built while it is observing.
struct SelectionWatch {
    std::vector<std::string> names;
    fnd::ObserverToken will, did;
    explicit SelectionWatch(ZDSelection& s) {
        will = fnd::NotificationCenter::defaultCenter().addObserver(GraphicSelectionWillChangeNotification, &s,
                                                                    [this](const fnd::Notification& n) { names.push_back(n.name); });
        did = fnd::NotificationCenter::defaultCenter().addObserver(GraphicSelectionDidChangeNotification, &s,
                                                                   [this](const fnd::Notification& n) { names.push_back(n.name); });
    }
};
// Comparing with this list checks number and order at once: one will-change followed by one
// did-change.
const std::vector<std::string> kOnePair = {GraphicSelectionWillChangeNotification, GraphicSelectionDidChangeNotification};
}  // namespace

TEST(ZDSelection, KeepsSelectionOrderWithoutDuplicates) {
    ZDSelection s;
    auto a = shape("Rectangle", {0, 0, 1, 1}), b = shape("Circle", {0, 0, 1, 1}), c = shape("Diamond", {0, 0, 1, 1});
    s.selectGraphic(c);
    // The graphic already selected keeps its place at the front and the new ones follow in the
    // order given: c, then a and b.
    s.selectGraphics({a, c, b});
    EXPECT_EQ(s.selectedGraphics(), (std::vector<std::shared_ptr<Graphic>>{c, a, b}));
    s.deselectGraphic(a.get());
    EXPECT_FALSE(s.graphicIsSelected(a.get()));
    EXPECT_TRUE(s.graphicIsSelected(b.get()));
    // Replacing the selection takes the order of the argument, so b now comes before a.
    s.clearAndSelectGraphics({b, a});
    EXPECT_EQ(s.selectedGraphics(), (std::vector<std::shared_ptr<Graphic>>{b, a}));
    s.deselectGraphics({a, b});
    EXPECT_TRUE(s.isEmpty());
}

TEST(ZDSelection, OneAnnouncementPerOutermostBracket) {
    ZDSelection s;
    auto a = shape("Rectangle", {0, 0, 1, 1}), b = shape("Circle", {0, 0, 1, 1});
    {
        // Each block makes its own watch, so its list of names starts empty.
        SelectionWatch w(s);
        s.selectGraphic(a);  // alone: its own pair
        EXPECT_EQ(w.names, kOnePair);
    }
    {
        SelectionWatch w(s);
        s.beginSelectionChange();
        s.deselectGraphic(a.get());
        // The inner bracket only deepens the nesting. Its end must stay silent, and the did-change
        // waits for the outer end.
        s.beginSelectionChange();
        // Selecting b before a leaves the order b, a, which the next block relies on.
        s.selectGraphic(b);
        s.selectGraphic(a);
        s.endSelectionChange();
        EXPECT_EQ(w.names.size(), 1u);  // the will-change went out before the first change
        s.endSelectionChange();
        EXPECT_EQ(w.names, kOnePair);
    }
    {
        // Brackets that change nothing say nothing; neither do no-op calls.
        SelectionWatch w(s);
        s.beginSelectionChange();
        s.selectGraphic(a);
        s.deselectGraphic(shape("Rectangle", {0, 0, 1, 1}).get());
        s.endSelectionChange();
        // The selection already is b, a in this order, so replacing it with the same list changes
        // nothing and must not announce anything.
        s.clearAndSelectGraphics({b, a});
        s.endSelectionChange();  // unbalanced: ignored
        EXPECT_TRUE(w.names.empty());
    }
    {
        SelectionWatch w(s);
        s.clearSelection();
        // The second call finds an empty selection, so only the first one produces a pair.
        s.clearSelection();
        EXPECT_EQ(w.names, kOnePair);
    }
}

TEST(ZDSelection, KnobSelectionAndPressedKnob) {
    ZDSelection s;
    auto a = shape("Rectangle", {0, 0, 10, 10});
    s.selectGraphic(a);
    ZDKnobRef k5{5, 0}, k11{11, 1};
    s.setSelectedKnob(k5);
    // With true as the second argument the knob is added to those selected instead of replacing
    // them.
    s.setSelectedKnob(k11, true);
    EXPECT_TRUE(s.isKnobSelected(k5));
    EXPECT_TRUE(s.isKnobSelected(k11));
    s.setSelectedKnob(k5, true);  // extending with a selected knob takes it away
    EXPECT_FALSE(s.isKnobSelected(k5));
    s.setPressedKnob(&k11);
    ASSERT_TRUE(s.pressedKnob());
    // The pressed knob is compared by value, separately from the selected ones.
    EXPECT_EQ(*s.pressedKnob(), k11);
    // Clearing drops the pressed knob along with the selected ones.
    s.clearKnobSelection();
    EXPECT_TRUE(s.selectedKnobs().empty());
    EXPECT_FALSE(s.pressedKnob());
    // Changing the selected graphics forgets the knobs.
    s.setSelectedKnob(k5);
    // The first graphic stays selected here; merely adding another is enough to drop the knob
    // selection.
    s.selectGraphic(shape("Circle", {0, 0, 1, 1}));
    EXPECT_TRUE(s.selectedKnobs().empty());
}
