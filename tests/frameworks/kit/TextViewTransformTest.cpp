// A text view whose layout lies under a transform (scaled and turned): its
// clicks, caret and selection follow the transform, the caret stays one
// window point wide, and attribute changes are one undo step that keeps
// the selection.

#include <cmath>
#include <memory>

#include "KitTestEnvironment.h"
#include "draw/TextLayout.h"
#include "foundation/UndoManager.h"
#include "kit/Event.h"
#include "kit/TextView.h"
#include "kit/Window.h"

using namespace kit;
using draw::AttributedString;
using draw::Point;
using draw::Range;
using draw::Rect;

namespace {

// Scaled by 3 and turned by 25 degrees about a point inside the view.
class TurnedTextView : public TextView {
public:
    using TextView::TextView;
    // The scale is the same on both axes, so right angles survive the turn, and a caret one window
    // point wide is only a third of a unit wide in layout coordinates.
    draw::AffineTransform layoutToViewTransform() const override {
        draw::AffineTransform m = draw::AffineTransform::scaling(3, 3);
        m.append(draw::AffineTransform::rotationDegrees(25));
        m.append(draw::AffineTransform::translation(60, 40));
        return m;
    }
    // Kept in call order. The text set in SetUp must not land here, because the edit test expects
    // its own first insertion at the front.
    std::vector<std::pair<Range, std::string>> replaced;

protected:
    void textDidReplaceCharacters(Range range, const AttributedString& text) override {
        replaced.emplace_back(range, text.string());
    }
};

class TextViewTransform : public kittest::KitTest {
protected:
    // The base set-up runs before any window is made, and TearDown mirrors this by destroying the
    // window before the base tear-down.
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 500, 300));
        window->makeKeyAndOrderFront();
        tv = window->contentView()->addSubview(std::make_unique<TurnedTextView>(Rect(10, 10, 400, 250)));
        tv->setVerticallyResizable(false);
        draw::TextAttributes a = AttributedString::defaultAttributes();
        a.font = draw::Font::withFamily("DejaVu Sans", 12);
        // Thirteen characters: "one" is 0-2, "two" 4-6 and "three" 8-12, so 13 is the end of the
        // text. The tests' indexes and ranges rely on this.
        tv->setAttributedString(AttributedString("one two three", a));
        window->makeFirstResponder(tv);
    }
    void TearDown() override {
        window.reset();
        KitTest::TearDown();
    }
    // Goes from layout to view through the transform, then from view to window; the null view
    // stands for window coordinates.
    Point windowPointOfLayout(Point p) const {
        return tv->convertPointToView(tv->layoutToViewTransform().transformPoint(p), nullptr);
    }
    std::unique_ptr<Window> window;
    // Borrowed: the window's content view owns the text view, so this pointer dangles once the
    // window is reset.
    TurnedTextView* tv = nullptr;
};

TEST_F(TextViewTransform, ClicksCaretAndSelectionFollowTheTransform) {
    const draw::AffineTransform m = tv->layoutToViewTransform();
    // The start of the text, the start of "two", a place inside "three" and the end of the text.
    for (std::size_t index : {0u, 4u, 9u, 13u}) {
        const Rect caret = tv->layout().caretRect(index);
        // A nudge of 0.3 layout units, 0.9 after scaling, stays on the near side of the next
        // glyph, so the click should resolve to this index and not the one after.
        const Point click = windowPointOfLayout({caret.x() + 0.3, caret.midY()});
        tv->mouseDown(Event::mouse(EventType::LeftMouseDown, click, window.get()));
        tv->mouseUp(Event::mouse(EventType::LeftMouseUp, click, window.get()));
        ASSERT_EQ(tv->selectedRange(), (Range{index, 0})) << index;
        // The path is drawn for the current selection, so it is only meaningful once the click has
        // put the caret at the index.
        const draw::BezierPath path = tv->caretPathInView();
        const Point top = m.transformPoint({caret.x(), caret.y()});
        EXPECT_NEAR(path.elementAt(0).points[0].x, top.x, 1e-9);
        EXPECT_NEAR(path.elementAt(0).points[0].y, top.y, 1e-9);
        const Point a = tv->convertPointToView(path.elementAt(0).points[0], nullptr);
        const Point b = tv->convertPointToView(path.elementAt(1).points[0], nullptr);
        // Elements 0 and 1 are the two ends of the caret's top edge. That edge is turned, so its
        // length needs both differences, not just the one in x.
        EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 1.0, 1e-9) << "one window point wide";
    }
    tv->setSelectedRange({4, 3});
    const draw::BezierPath selection = tv->selectionPathInView({4, 3});
    const Rect r = tv->layout().selectionRects({4, 3}).front();
    // Element 2 is the corner diagonally opposite the path's start, hence the rectangle's maximum
    // x and y taken through the transform.
    const Point corner = m.transformPoint({r.maxX(), r.maxY()});
    EXPECT_NEAR(selection.elementAt(2).points[0].x, corner.x, 1e-9);
    EXPECT_NEAR(selection.elementAt(2).points[0].y, corner.y, 1e-9);
    // The input method's rectangle is the turned selection's box, in the window.
    const Rect first = tv->firstRectForCharacterRange({4, 3});
    const Rect expected = tv->convertRectToView(selection.bounds(), nullptr);
    EXPECT_NEAR(first.x(), expected.x(), 1e-9);
    EXPECT_NEAR(first.width(), expected.width(), 1e-9);
}

TEST_F(TextViewTransform, EditsAreMirroredToTheSubclass) {
    tv->setSelectedRange({3, 0});
    tv->insertText("!");
    // The caret is at 4 after the "!", so the marked text goes in there, and unmarking keeps it as
    // ordinary text.
    tv->setMarkedText("ab", {2, 0});
    tv->unmarkText();
    ASSERT_FALSE(tv->replaced.empty());
    EXPECT_EQ(tv->replaced.front(), (std::pair<Range, std::string>{{3, 0}, "!"}));
    EXPECT_EQ(tv->string(), "one!ab two three");
}

TEST_F(TextViewTransform, AttributeChangesAreOneStepAndKeepTheSelection) {
    tv->setSelectedRange({4, 3});
    // The callback's second argument is the position of the range in the list: characters 0-1 get
    // 1.0 and characters 4-6 get 2.0.
    const bool changed = tv->changeAttributesInRanges(
        {{0, 2}, {4, 3}}, [](draw::TextAttributes& a, std::size_t i) { a.kerning = i == 0 ? 1.0 : 2.0; }, "Kern");
    ASSERT_TRUE(changed);
    EXPECT_EQ(tv->selectedRange(), (Range{4, 3}));
    EXPECT_EQ(tv->attributedString().attributesAtIndex(1).kerning, 1.0);
    // Index 2 is the first character past {0, 2}, so it must stay without kerning.
    EXPECT_FALSE(tv->attributedString().attributesAtIndex(2).kerning.has_value());
    EXPECT_EQ(tv->attributedString().attributesAtIndex(5).kerning, 2.0);
    EXPECT_FALSE(tv->changeAttributesInRanges({{20, 4}}, [](draw::TextAttributes& a, std::size_t) { a.kerning = 3.0; },
                                              "Kern"))
        << "a range past the end changes nothing";
    fnd::UndoManager* um = window->undoManager();
    ASSERT_TRUE(um->canUndo());
    EXPECT_EQ(um->undoActionName(), "Kern");
    // A single undo must clear both ranges. It also shows that the refused change left no step of
    // its own, since this undo would then have taken that one and kept the kerning.
    um->undo();
    EXPECT_FALSE(tv->attributedString().attributesAtIndex(1).kerning.has_value());
    EXPECT_FALSE(tv->attributedString().attributesAtIndex(5).kerning.has_value());
}

}  // namespace
