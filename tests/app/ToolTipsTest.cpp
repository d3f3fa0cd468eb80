/*
 * Drives ZDToolTips against a fake canvas, calling checkToolTips directly for each poll instead of
 * waiting for time to pass. A test sets the pointer, the graphic under it and perhaps the edited
 * graphic, polls, then reads the state reached and the texts the canvas recorded. The first tip
 * takes two polls with the pointer in one place: one to start waiting and one to show. The
 * preference test works on the shared user defaults and so has to remove its keys again.
 */
#include <gtest/gtest.h>

#include "DravelShapes/ShapedGraphic.h"
#include "app/ZDToolTips.h"
#include "foundation/UserDefaults.h"

namespace {

// An empty pointer stands for one outside the view. showTip keeps the text and drops the position,
// so these tests say nothing about where a tip appears.
struct FakeCanvas : ZDToolTips::Source {
    std::optional<draw::Point> pointer;
    std::shared_ptr<Graphic> under;
    const Graphic* edited = nullptr;
    std::vector<std::string> shown;
    int hidden = 0;
    std::optional<draw::Point> pointerInView() override { return pointer; }
    draw::Point pointerOnScreen() override { return {500, 400}; }
    std::shared_ptr<Graphic> graphicUnderPoint(draw::Point) override { return under; }
    const Graphic* editedGraphicAncestor() override { return edited; }
    void showTip(const draw::AttributedString& text, draw::Point) override { shown.push_back(text.string()); }
    void hideTip() override { ++hidden; }
};

// An empty string leaves the notes unset instead of storing empty text.
std::shared_ptr<Graphic> withNotes(const char* notes) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    if (*notes) g->setNotesString(notes, nullptr);
    return g;
}

TEST(ToolTips, ShownAfterThePointerStoodStillAndFollowingItAcrossGraphics) {
    FakeCanvas canvas;
    ZDToolTips tips;
    // The provider hands out the address of a local, so canvas is declared before tips and is
    // destroyed after it.
    tips.setSourceProvider([&] { return &canvas; });
    tips.enableToolTips();
    EXPECT_TRUE(tips.isPolling());

    auto a = withNotes("First\n\n"), b = withNotes(""), c = withNotes("Third");
    canvas.under = a;
    canvas.pointer = draw::Point{10, 10};
    tips.checkToolTips();
    EXPECT_EQ(tips.state(), ZDToolTips::Waiting);
    canvas.pointer = draw::Point{11, 10};  // moved: still waiting
    tips.checkToolTips();
    EXPECT_EQ(tips.state(), ZDToolTips::Waiting);
    tips.checkToolTips();  // stood still: shown, trailing line breaks cut
    EXPECT_EQ(tips.state(), ZDToolTips::Showing);
    EXPECT_EQ(canvas.shown, (std::vector<std::string>{"First"}));

    tips.checkToolTips();  // same graphic: nothing new
    EXPECT_EQ(canvas.shown.size(), 1u);

    canvas.under = b;  // a graphic without notes: one more try
    tips.checkToolTips();
    EXPECT_EQ(tips.state(), ZDToolTips::Missed);
    // The pointer has not moved and the state is Missed, so one poll is enough here: the tip shows
    // without a second wait.
    canvas.under = c;
    tips.checkToolTips();
    EXPECT_EQ(tips.state(), ZDToolTips::Showing);
    EXPECT_EQ(canvas.shown.back(), "Third");

    canvas.pointer.reset();  // left the canvas: hidden, idle
    // Compared with a count taken just before, since hideTip may already have been called while
    // the pointer passed over the other graphics.
    const int before = canvas.hidden;
    tips.checkToolTips();
    EXPECT_EQ(tips.state(), ZDToolTips::Idle);
    EXPECT_GT(canvas.hidden, before);

    tips.disableToolTips();
    EXPECT_FALSE(tips.isPolling());
    EXPECT_EQ(tips.state(), ZDToolTips::Disabled);
}

// User data comes after the notes and a blank line, one line per entry: a tab, the key, a tab, the
// value. Notes made of white space alone give an empty text.
TEST(ToolTips, NoteTextWithUserDataAndTheEditedGroup) {
    auto g = withNotes("Owner");
    fnd::Value data;
    data.set("Cost", fnd::Value("12"));
    data.set("Department", fnd::Value("Sales"));
    g->setUserData(data, nullptr);
    EXPECT_EQ(ZDToolTips::noteText(*g), "Owner\n\n\tCost\t12\n\tDepartment\tSales");
    EXPECT_EQ(ZDToolTips::noteText(*withNotes("  \n")), "");

    FakeCanvas canvas;
    ZDToolTips tips;
    tips.setSourceProvider([&] { return &canvas; });
    canvas.under = g;
    // The graphic under the pointer is also the edited one, so two polls at one point, enough to
    // show a tip elsewhere, leave the state Idle.
    canvas.edited = g.get();  // its text is being edited
    canvas.pointer = draw::Point{1, 1};
    tips.checkToolTips();
    tips.checkToolTips();
    EXPECT_TRUE(canvas.shown.empty());
    EXPECT_EQ(tips.state(), ZDToolTips::Idle);
}

// The General pane's "Show mouse tips" and "Show notes in mouse tips": the
// notes pop-up shows only while both are on (as they are until changed).
TEST(ToolTips, TheNotesPopUpFollowsTheMouseTipPreferences) {
    fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
    const struct {
        const char* what;
        fnd::Value mouseTips, noteTips;
        bool shown;
    } cases[] = {
        {"never set", fnd::Value(), fnd::Value(), true},
        {"both on", fnd::Value(true), fnd::Value(true), true},
        {"notes off", fnd::Value(true), fnd::Value(false), false},
        {"mouse tips off", fnd::Value(false), fnd::Value(true), false},
        {"both off", fnd::Value(false), fnd::Value(false), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        defaults.setObject("ZADisplayMouseTips", c.mouseTips);
        defaults.setObject("ZADisplayNoteMouseTips", c.noteTips);
        FakeCanvas canvas;
        ZDToolTips tips;
        tips.setSourceProvider([&] { return &canvas; });
        tips.enableToolTips();
        canvas.under = withNotes("Owner");
        canvas.pointer = draw::Point{10, 10};
        // Two polls, so that an Idle result comes from the preferences and not from a wait still
        // going on.
        tips.checkToolTips();
        tips.checkToolTips();
        EXPECT_EQ(tips.state(), c.shown ? ZDToolTips::Showing : ZDToolTips::Idle);
        EXPECT_EQ(canvas.shown, c.shown ? std::vector<std::string>{"Owner"} : std::vector<std::string>{});
        tips.disableToolTips();
    }
    // The standard defaults are shared by the whole process; values left here would reach later
    // tests.
    defaults.removeObjectForKey("ZADisplayMouseTips");
    defaults.removeObjectForKey("ZADisplayNoteMouseTips");
}

}  // namespace
