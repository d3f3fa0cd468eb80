// Accessible views through Qt's accessibility interfaces: the window's
// content lists the view, the view its elements; roles, names, rectangles on
// the screen, hit testing, navigation, the press action, one object per
// element however often it is made, and the notices of changes.

#include <algorithm>
#include <map>

#include "KitTestEnvironment.h"
#include "kit/Accessibility.h"
#include "kit/AccessibilityTesting.h"
#include "kit/Screen.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
namespace ax = kit::accessibility::testing;
using draw::Point;
using draw::Rect;

namespace {

// A board of cells drawn by one view; a cell may hold other cells.
struct Cell {
    std::string name;
    Rect frame;  // view coordinates
    // Indexes into BoardView::cells. Nothing derives them from container, so the two must be kept
    // in agreement by hand.
    std::vector<int> members;
    // Index of the cell that holds this one, or -1 at the top level.
    int container = -1;
    // Cleared instead of erasing the cell, because elements refer to cells by index and an erased
    // entry would shift the later ones.
    bool present = true;
};

// CellElement only stores and compares the pointer inside its class body; the methods that look
// into the board are defined after BoardView is complete.
class BoardView;

// A light handle made of a board and an index, with no state of its own. A fresh one is built for
// each request, so identity rests on isAccessibilityEqual and accessibilityHash rather than on the
// address.
class CellElement : public AccessibilityElement {
public:
    CellElement(BoardView* board, int index) : board_(board), index_(index) {}
    AccessibilityRole accessibilityRole() const override;
    std::string accessibilityTitle() const override;
    std::string accessibilityValue() const override { return "value " + accessibilityTitle(); }
    std::size_t accessibilityCharacterCount() const override { return accessibilityTitle().size(); }
    std::optional<std::string> accessibilityStringForRange(std::size_t at, std::size_t n) const override {
        std::string t = accessibilityTitle();
        // The start is tested first so that the unsigned subtraction cannot wrap. For "alpha",
        // start 3 and length 3 fail because only 2 characters are left.
        if (at > t.size() || n > t.size() - at) return std::nullopt;
        return t.substr(at, n);
    }
    Rect accessibilityFrame() const override;
    std::vector<AccessibilityElementRef> accessibilityChildElements() const override;
    AccessibilityElementRef accessibilityParentElement() const override;
    bool isAccessibilityFocused() const override;
    bool accessibilitySupportsPress() const override { return true; }
    bool accessibilityPerformPress() override;
    bool isAccessibilityValid() const override;
    bool isAccessibilityEqual(const AccessibilityElement& o) const override {
        // An element of another class makes the cast give null and so compares unequal.
        auto* c = dynamic_cast<const CellElement*>(&o);
        return c && c->board_ == board_ && c->index_ == index_;
    }
    // Equal elements have the same index and therefore the same hash. Cells of different boards
    // may share one, which the comparison then tells apart.
    std::size_t accessibilityHash() const override { return std::size_t(index_); }

private:
    // Not owned; most methods read through it, so the board must outlive their use.
    BoardView* board_;
    int index_;
};

class BoardView : public View, public AccessibleView {
public:
    explicit BoardView(const Rect& frame) : View(frame) {}
    std::vector<Cell> cells;
    int selected = -1;
    // Mutable because element() is const. The tests use it to tell a new request to the view from
    // an answer out of a cache.
    mutable int made = 0;  // elements made so far

    AccessibilityElementRef element(int i) const {
        ++made;
        // The const is cast away because a press on the element changes the board's selection.
        return std::make_shared<CellElement>(const_cast<BoardView*>(this), i);
    }
    std::string accessibilityLabel() const override { return "Board"; }
    std::vector<AccessibilityElementRef> accessibilityChildElements() const override {
        std::vector<AccessibilityElementRef> out;
        // Lists just the present top-level cells; members are reached through their container's
        // children.
        for (int i = 0; i < int(cells.size()); ++i)
            if (cells[std::size_t(i)].present && cells[std::size_t(i)].container < 0) out.push_back(element(i));
        return out;
    }
    AccessibilityElementRef accessibilityHitTestElement(Point screen) const override {
        // Goes from the screen to the window and then to this view, since cell frames are in view
        // coordinates.
        Point p = convertPointFromView(window()->convertPointFromScreen(screen), nullptr);
        // Searching from the end finds a member before its container, because members have higher
        // indexes in this data. A point in "left" meets cell 2 before cell 1.
        for (int i = int(cells.size()) - 1; i >= 0; --i)  // members lie above their container
            if (cells[std::size_t(i)].present && draw::pointInRect(p, cells[std::size_t(i)].frame)) return element(i);
        return nullptr;
    }
    AccessibilityElementRef accessibilityFocusedElement() const override {
        return selected >= 0 ? element(selected) : nullptr;
    }
};

// A cell with members is a group; one without is plain text.
AccessibilityRole CellElement::accessibilityRole() const {
    return board_->cells[std::size_t(index_)].members.empty() ? AccessibilityRole::StaticText : AccessibilityRole::Group;
}
std::string CellElement::accessibilityTitle() const { return board_->cells[std::size_t(index_)].name; }
Rect CellElement::accessibilityFrame() const {
    // Without a window there is no way to reach screen coordinates, so the frame is empty.
    if (!board_->window()) return {};
    return board_->window()->convertRectToScreen(board_->convertRectToView(board_->cells[std::size_t(index_)].frame, nullptr));
}
std::vector<AccessibilityElementRef> CellElement::accessibilityChildElements() const {
    std::vector<AccessibilityElementRef> out;
    for (int m : board_->cells[std::size_t(index_)].members) out.push_back(board_->element(m));
    return out;
}
AccessibilityElementRef CellElement::accessibilityParentElement() const {
    int c = board_->cells[std::size_t(index_)].container;
    return c >= 0 ? board_->element(c) : nullptr;
}
bool CellElement::isAccessibilityFocused() const { return board_->selected == index_; }
bool CellElement::accessibilityPerformPress() {
    // The selection must change before the notice goes out, so that whoever asks for the focus in
    // response gets this cell.
    board_->selected = index_;
    board_->accessibilityPostFocusChanged();
    return true;
}
bool CellElement::isAccessibilityValid() const { return board_->cells[std::size_t(index_)].present; }

// Qt's global rectangle of a screen rectangle.
Rect qtRect(const Rect& screen) {
    // Screen rectangles here grow upward from the bottom, Qt's downward from the top, so the upper
    // edge becomes the new y. On a screen 1000 high, y 160 with height 30 gives 1000 - 190 = 810.
    const double h = Screen::mainScreenFrame().size.height;
    return {screen.origin.x, h - screen.maxY(), screen.size.width, screen.size.height};
}
Point centre(const Rect& r) { return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }

class Accessibility : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        auto b = std::make_unique<BoardView>(Rect(50, 50, 300, 200));
        // Cell 1 holds cells 2 and 3, whose frames lie inside its own. That overlap is what the
        // hit tests depend on.
        b->cells = {{"alpha", Rect(10, 10, 40, 30), {}, -1},
                    {"pair", Rect(100, 10, 120, 60), {2, 3}, -1},
                    {"left", Rect(105, 15, 40, 40), {}, 1},
                    {"right", Rect(160, 15, 40, 40), {}, 1}};
        // The content view takes ownership; the plain pointer stays valid until the view is
        // removed or the window goes.
        board = window->contentView()->addSubview(std::move(b));
        window->makeKeyAndOrderFront();
        content = ax::windowContent(*window);
        ASSERT_NE(content, 0u);
        // The board was added last, so it is the last child of the content.
        view = ax::child(content, ax::childCount(content) - 1);
        ASSERT_NE(view, 0u);
    }
    void TearDown() override {
        // Recording is switched off before the window is torn down, so the destruction adds no
        // events that a later test could pick up.
        ax::recordEvents(false);
        window.reset();
        KitTest::TearDown();
    }
    ax::ObjectId topLevel(int i) { return ax::child(view, i); }

    std::unique_ptr<Window> window;
    BoardView* board = nullptr;
    // Ids instead of pointers, so that a test can still ask about an object that has been deleted;
    // 0 means none.
    ax::ObjectId content = 0, view = 0;
};

TEST_F(Accessibility, TheWindowListsTheViewAndTheViewItsElements) {
    EXPECT_EQ(ax::role(content), "Client");
    EXPECT_EQ(ax::role(view), "Grouping");
    EXPECT_EQ(ax::name(view), "Board");
    EXPECT_EQ(ax::parent(view), content);
    EXPECT_EQ(ax::indexOfChild(content, view), ax::childCount(content) - 1);
    EXPECT_EQ(ax::rect(view), qtRect(window->convertRectToScreen(board->frame())));

    ASSERT_EQ(ax::childCount(view), 2);
    ax::ObjectId alpha = topLevel(0), pair = topLevel(1);
    EXPECT_EQ(ax::role(alpha), "StaticText");
    EXPECT_EQ(ax::name(alpha), "alpha");
    EXPECT_EQ(ax::value(alpha), "value alpha");
    // Window (100, 100) + view (50, 50) + cell (10, 10), flipped into Qt's top-left pixels.
    EXPECT_EQ(ax::rect(alpha), qtRect(Rect(160, 160, 40, 30)));
    EXPECT_EQ(ax::parent(alpha), view);
    EXPECT_EQ(ax::indexOfChild(view, pair), 1);

    EXPECT_EQ(ax::role(pair), "Grouping");
    ASSERT_EQ(ax::childCount(pair), 2);
    ax::ObjectId right = ax::child(pair, 1);
    EXPECT_EQ(ax::name(right), "right");
    EXPECT_EQ(ax::parent(right), pair);
    EXPECT_EQ(ax::indexOfChild(pair, right), 1);

    EXPECT_EQ(ax::characterCount(alpha), 5);
    // The arguments are start and end offsets, so 1 to 4 asks the element for 3 characters from
    // position 1.
    EXPECT_EQ(ax::text(alpha, 1, 4), "lph");
    EXPECT_EQ(ax::text(alpha, 3, 6), "");  // past the end
}

// The view builds new elements on each listing, yet the desktop must see stable objects. The match
// is made through the elements' equality and hash.
TEST_F(Accessibility, FreshElementsMapToTheSameObjects) {
    ax::ObjectId alpha = topLevel(0);
    const int made = board->made;
    board->accessibilityPostChildrenChanged();  // the list is asked again
    EXPECT_EQ(topLevel(0), alpha);
    EXPECT_GT(board->made, made);  // made again, answered by the same object
    EXPECT_EQ(ax::child(ax::child(view, 1), 0), ax::child(ax::child(view, 1), 0));

    // Listing the children one index at a time asks the view for one list.
    board->accessibilityPostChildrenChanged();
    const int before = board->made;
    for (int i = 0; i < ax::childCount(view); ++i) EXPECT_NE(ax::child(view, i), 0u);
    // One element for each of the two top-level cells. A new listing for every childCount or child
    // call would push the number higher.
    EXPECT_EQ(board->made - before, 2);
}

TEST_F(Accessibility, ChildAtAPointFindsTheTopLevelElementThenItsMember) {
    const Rect leftOnScreen = qtRect(Rect(255, 165, 40, 40));  // 100 + 50 + 105, 100 + 50 + 15
    // The view's own hit test answers with "left", the innermost cell. A caller expects a direct
    // child, so the result is its container "pair", and asking that one leads to the member.
    ax::ObjectId pair = ax::childAt(view, centre(leftOnScreen));
    EXPECT_EQ(pair, topLevel(1));
    EXPECT_EQ(ax::name(ax::childAt(pair, centre(leftOnScreen))), "left");
    EXPECT_EQ(ax::childAt(content, centre(ax::rect(topLevel(0)))), view);
    // Empty board: the view itself, so no child.
    EXPECT_EQ(ax::childAt(view, centre(qtRect(Rect(160, 300, 10, 10)))), 0u);
}

TEST_F(Accessibility, PressFocusesTheElementAndTellsTheDesktop) {
    ax::recordEvents(true);
    ax::ObjectId alpha = topLevel(0);
    EXPECT_FALSE(ax::isFocused(alpha));
    ASSERT_EQ(ax::actionNames(alpha), std::vector<std::string>{"Press"});
    // Leads to accessibilityPerformPress, which selects cell 0 and posts the focus change, the one
    // event expected below.
    ax::doAction(alpha, "Press");
    EXPECT_EQ(board->selected, 0);
    EXPECT_TRUE(ax::isFocused(alpha));
    EXPECT_TRUE(ax::isFocusable(alpha));
    // The view answers with a newly made element here too, and it has to resolve to the object
    // already known as alpha.
    EXPECT_EQ(ax::focusChild(view), alpha);
    auto events = ax::takeRecordedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "Focus");
    EXPECT_EQ(events[0].object, alpha);
}

TEST_F(Accessibility, ElementsThatGoAwayAreDroppedWhenTheViewReportsTheChange) {
    ax::ObjectId alpha = topLevel(0), pair = topLevel(1);
    ax::ObjectId left = ax::child(pair, 0);
    ax::recordEvents(true);
    board->cells[0].present = false;
    // Validity is read from the cell itself, so the answer changes before the view has reported
    // anything.
    EXPECT_FALSE(ax::isValid(alpha));  // already answers as gone
    board->accessibilityPostChildrenChanged();
    auto events = ax::takeRecordedEvents();
    ASSERT_EQ(events.size(), 2u);
    // The destruction is announced before the reorder, so a listener has let go of alpha by the
    // time it lists the children again.
    EXPECT_EQ(events[0].type, "ObjectDestroyed");
    EXPECT_EQ(events[0].object, alpha);
    EXPECT_EQ(events[1].type, "ObjectReorder");
    EXPECT_EQ(events[1].object, view);
    EXPECT_FALSE(ax::isValid(alpha));  // deleted
    ASSERT_EQ(ax::childCount(view), 1);
    EXPECT_EQ(topLevel(0), pair);
    // The member was not touched by the change: its container is still listed, so its object
    // survives.
    EXPECT_TRUE(ax::isValid(left));
}

TEST_F(Accessibility, ObjectsGoWithTheirView) {
    ax::ObjectId alpha = topLevel(0);
    // Ownership passes to the test, so the view still exists but belongs to no window. This
    // separates leaving the window from being destroyed.
    std::unique_ptr<View> gone = board->removeFromSuperview();
    EXPECT_FALSE(ax::isValid(view));  // out of the window
    EXPECT_EQ(ax::childCount(content), 0);
    gone.reset();
    // The board is gone, so this has to be answered without asking the element, whose board
    // pointer now dangles.
    EXPECT_FALSE(ax::isValid(alpha));
    EXPECT_FALSE(ax::isValid(view));
}

}  // namespace
