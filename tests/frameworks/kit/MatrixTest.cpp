// kit::Matrix: radio exclusivity, tags, the cell under a point, the modes'
// clicks, mixed states, the keyboard, and a click through Qt's real input.

#include <chrono>
#include <vector>

#include "KitTestEnvironment.h"
#include "draw/Image.h"
#include "kit/Matrix.h"
#include "kit/QtInputTesting.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;
using draw::Size;

namespace {

// Drives kit::Matrix through queued events and direct calls, then checks the cells' states, the
// selection and the actions sent. Each test has makeMatrix put a matrix into the fixture's window
// with the recorder as its target. The click and key helpers queue events and process them before
// they return, so states and the recorder can be read straight after. The recorder's calls add up
// over a test and are not cleared between steps, so an expected count covers every action sent up
// to that point.
struct Recorder : Responder {
    struct Call {
        std::string action;
        int row, column;
    };
    std::vector<Call> calls;
    const ActionTable& actionTable() const override {
        // Built once and shared by all recorders. Starting from Responder's own table keeps the
        // inherited actions reachable beside the two added here.
        static const ActionTable t = ActionTable::of<Recorder>(
            Responder::actionTable(), {{"picked:", &Recorder::picked}, {"cellOwn:", &Recorder::cellOwn}});
        return t;
    }
    void record(const char* name, Object* sender) {
        auto* m = dynamic_cast<Matrix*>(sender);
        // The selection is read while the action is being sent, so a call keeps what the matrix
        // had selected at that moment, whatever changes later. A sender that is no Matrix gives
        // -9, which cannot be mistaken for the -1 that a matrix answers when nothing is selected.
        calls.push_back({name, m ? m->selectedRow() : -9, m ? m->selectedColumn() : -9});
    }
    void picked(Object* s) { record("picked:", s); }
    void cellOwn(Object* s) { record("cellOwn:", s); }
};

class MatrixTest : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        window->makeKeyAndOrderFront();
    }
    void TearDown() override {
        // The window has to go before the base class tears down. It also owns the matrices whose
        // target is recorder, and recorder, declared after window, would otherwise be destroyed
        // first.
        window.reset();
        KitTest::TearDown();
    }
    // A rows x columns matrix at (10, 10) of the content view, cells 80 x 20
    // with 4 x 2 spacing, tags row * 10 + column.
    Matrix* makeMatrix(MatrixMode mode, ButtonType type, int rows, int columns) {
        // The frame has no size yet; sizeToCells below gives it one, which is why both the cell
        // size and the spacing are set before that call.
        auto m = std::make_unique<Matrix>(Rect(10, 10, 0, 0), mode, std::make_shared<ButtonCell>("Cell", type), rows,
                                          columns);
        m->setCellSize(Size(80, 20));
        m->setIntercellSpacing(Size(4, 2));
        m->sizeToCells();
        // Tags are unique for up to ten columns: 21 can only be row 2, column 1.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) m->cellAtRow(r, c)->setTag(r * 10 + c);
        m->setTarget(&recorder);
        m->setAction("picked:");
        // The content view takes ownership, so the returned pointer is good until the window is
        // reset.
        return window->contentView()->addSubview(std::move(m));
    }
    // The centre of a cell in window coordinates.
    Point centreOf(Matrix* m, int row, int column) {
        // The cell's frame is in the matrix's own coordinates. Passing nullptr as the view
        // converts the centre to the window's coordinates, which is what the mouse events carry.
        Rect f = m->cellFrameAtRow(row, column);
        return m->convertPointToView(Point(f.midX(), f.midY()), nullptr);
    }
    void click(Matrix* m, int row, int column, unsigned flags = 0) {
        Point p = centreOf(m, row, column);
        // Press and release are both queued before anything is processed, so the release is
        // already waiting when the press is handled.
        app->postEvent(Event::mouse(EventType::LeftMouseDown, p, window.get(), flags));
        app->postEvent(Event::mouse(EventType::LeftMouseUp, p, window.get(), flags));
        app->processEvents();
    }
    void key(char32_t c) {
        // Arrow keys are code points as well, so one helper serves both them and the space bar.
        // Only a key down is sent, and it goes to the window, so the matrix under test must be the
        // first responder.
        std::string s = utf8FromCodePoint(c);
        app->postEvent(Event::key(EventType::KeyDown, s, s, 0, 0, false, window.get()));
        app->processEvents();
    }
    // The list runs row by row, so a cell's index is row * columns + column.
    std::vector<ControlState> states(Matrix* m) {
        std::vector<ControlState> out;
        for (ButtonCell* c : m->cells()) out.push_back(c->state());
        return out;
    }
    std::unique_ptr<Window> window;
    Recorder recorder;
};

constexpr auto On = ControlState::On;
constexpr auto Off = ControlState::Off;
constexpr auto Mixed = ControlState::Mixed;

}  // namespace

TEST_F(MatrixTest, RadioModeKeepsExactlyOneCellOn) {
    Matrix* m = makeMatrix(MatrixMode::Radio, ButtonType::Radio, 3, 2);
    // Without empty selection the first cell starts on.
    EXPECT_EQ(states(m), (std::vector{On, Off, Off, Off, Off, Off}));
    // With two columns, (2, 1) is index 2 * 2 + 1 = 5, the last in the list.
    click(m, 2, 1);
    EXPECT_EQ(states(m), (std::vector{Off, Off, Off, Off, Off, On}));
    EXPECT_EQ(m->selectedRow(), 2);
    EXPECT_EQ(m->selectedColumn(), 1);
    EXPECT_EQ(m->selectedCell()->tag(), 21);
    // An assertion rather than an expectation, since the next line indexes into calls.
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].row, 2);
    // Clicking the chosen one again keeps it; deselecting is refused.
    click(m, 2, 1);
    m->deselectAllCells();
    EXPECT_EQ(states(m), (std::vector{Off, Off, Off, Off, Off, On}));
    // Turning a cell on from code turns the others off.
    m->setState(On, 0, 1);
    // (0, 1) is index 1.
    EXPECT_EQ(states(m), (std::vector{Off, On, Off, Off, Off, Off}));
    m->setState(Off, 0, 1);  // the only one on stays on
    EXPECT_EQ(m->selectedCells().size(), 1u);
    // With empty selection allowed, none may be on.
    m->setAllowsEmptySelection(true);
    m->deselectAllCells();
    // With nothing on, the queries agree on "none": an empty list, a null cell and row -1.
    EXPECT_TRUE(m->selectedCells().empty());
    EXPECT_EQ(m->selectedCell(), nullptr);
    EXPECT_EQ(m->selectedRow(), -1);
    // Changing the mode back to no empty selection puts one on again.
    m->setAllowsEmptySelection(false);
    EXPECT_EQ(m->selectedCells().size(), 1u);
}

TEST_F(MatrixTest, TagsFindAndSelectCells) {
    Matrix* m = makeMatrix(MatrixMode::Radio, ButtonType::Radio, 2, 3);
    // Row 1, column 2 has tag 1 * 10 + 2 = 12. The largest tag in this 2 x 3 matrix is 12, so 99
    // below matches nothing.
    ASSERT_NE(m->cellWithTag(12), nullptr);
    int r = -1, c = -1;
    EXPECT_TRUE(m->getRow(r, c, m->cellWithTag(12)));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(m->cellWithTag(99), nullptr);
    EXPECT_TRUE(m->selectCellWithTag(11));
    EXPECT_EQ(m->selectedCell(), m->cellAtRow(1, 1));
    // The matrix's value is the tag of its selected cell, not a row or an index.
    EXPECT_EQ(m->objectValue().intValue(), 11);
    // An unknown tag is reported by the result and must not clear the selection made above.
    EXPECT_FALSE(m->selectCellWithTag(99));
    EXPECT_EQ(m->selectedCell(), m->cellAtRow(1, 1));  // kept
    EXPECT_TRUE(recorder.calls.empty());               // selecting from code sends nothing
}

TEST_F(MatrixTest, CellAtPointAnswersTheCellOrNoneInTheSpacing) {
    // Spacing lies only between cells, with none after the last: the width is 2 * 80 + 4 = 164 and
    // the height 3 * 20 + 2 * 2 = 64.
    Matrix* m = makeMatrix(MatrixMode::Radio, ButtonType::Radio, 3, 2);
    // Cells are 80 x 20 with 4 x 2 spacing, row 0 at the top (flipped).
    EXPECT_EQ(m->frame().size, Size(164, 64));
    // Points are in the matrix's coordinates. A cell includes its left and top edges but not its
    // right and bottom ones: column 0 covers x from 0 up to but not including 80, the gap runs
    // from 80, and column 1 starts at 84. Rows likewise start at 0, 22 and 44, so y = 20.5 is in a
    // gap and y = 22 hits row 1.
    struct Case {
        Point p;
        bool hit;
        int row, column;
    } cases[] = {
        {{0, 0}, true, 0, 0},        {{79.9, 19.9}, true, 0, 0}, {{80, 10}, false, -1, -1},  // in the spacing
        {{83.9, 10}, false, -1, -1}, {{84, 10}, true, 0, 1},     {{10, 20.5}, false, -1, -1},
        {{10, 22}, true, 1, 0},      {{163, 63}, true, 2, 1},    {{164, 10}, false, -1, -1},  // right of the matrix
        {{10, 64}, false, -1, -1},   {{-1, 5}, false, -1, -1},   {{5, -1}, false, -1, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.p.x << "," << k.p.y);
        // The start value 7 is no valid answer here, so a miss passes only if getRow really writes
        // -1 to both, instead of leaving them alone.
        int r = 7, c = 7;
        EXPECT_EQ(m->getRow(r, c, k.p), k.hit);
        EXPECT_EQ(r, k.row);
        EXPECT_EQ(c, k.column);
    }
    // A click in the spacing changes nothing and sends nothing.
    Point gap = m->convertPointToView(Point(82, 10), nullptr);
    // x = 82 is in the middle of the gap between 80 and 84. The radio matrix began with (0, 0) on,
    // and that must survive the click.
    app->postEvent(Event::mouse(EventType::LeftMouseDown, gap, window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, gap, window.get()));
    app->processEvents();
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(m->selectedCell(), m->cellAtRow(0, 0));
}

// A negative spacing overlaps neighbouring cells: the shared point belongs to
// the later cell, and the frame that fits the cells is narrower by as much.
TEST_F(MatrixTest, ANegativeSpacingOverlapsTheCells) {
    Matrix* m = makeMatrix(MatrixMode::Radio, ButtonType::Radio, 1, 3);
    m->setIntercellSpacing(Size(-1, 0));
    EXPECT_EQ(m->intercellSpacing(), Size(-1, 0));
    m->sizeToCells();
    EXPECT_EQ(m->frame().size, Size(238, 20));
    EXPECT_EQ(m->cellFrameAtRow(0, 1), Rect(79, 0, 80, 20));
    EXPECT_EQ(m->cellFrameAtRow(0, 2), Rect(158, 0, 80, 20));
    const struct {
        double x;
        int column;
    } cases[] = {{0, 0}, {78.9, 0}, {79, 1}, {157.9, 1}, {158, 2}, {237.9, 2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.x);
        int r = 7, c = 7;
        EXPECT_TRUE(m->getRow(r, c, Point(k.x, 10)));
        EXPECT_EQ(c, k.column);
    }
    // Spacing that is not a number is none.
    m->setIntercellSpacing(Size(std::nan(""), 2));
    EXPECT_EQ(m->intercellSpacing(), Size(0, 2));
}

TEST_F(MatrixTest, MixedStateCyclesInHighlightModeAndIsRefusedWhenNotAllowed) {
    Matrix* m = makeMatrix(MatrixMode::Highlight, ButtonType::Switch, 1, 2);
    m->cellAtRow(0, 0)->setAllowsMixedState(true);
    std::vector<ControlState> seen;
    // Four clicks, one more than there are states, show that the cycle wraps round to where it
    // began.
    for (int i = 0; i < 4; ++i) {
        click(m, 0, 0);
        seen.push_back(m->cellAtRow(0, 0)->state());
    }
    // On -> Off -> Mixed -> On, starting from off.
    EXPECT_EQ(seen, (std::vector{Mixed, On, Off, Mixed}));
    // Cells are independent in highlight mode.
    EXPECT_EQ(m->cellAtRow(0, 1)->state(), Off);
    click(m, 0, 1);
    click(m, 0, 1);
    EXPECT_EQ(m->cellAtRow(0, 1)->state(), Off);  // a check box without mixed toggles
    m->cellAtRow(0, 1)->setState(Mixed);
    EXPECT_EQ(m->cellAtRow(0, 1)->state(), On);  // mixed refused: taken as on
    // Four clicks on the first cell and two on the second. The setState call above sent nothing.
    EXPECT_EQ(recorder.calls.size(), 6u);
    EXPECT_EQ(m->selectedColumn(), 1);
}

TEST_F(MatrixTest, CellActionWinsOverTheMatrixActionAndDisabledCellsIgnoreClicks) {
    Matrix* m = makeMatrix(MatrixMode::Track, ButtonType::PushOnPushOff, 1, 3);
    // Only this cell gets an action and target of its own; a click on (0, 0) falls back on the
    // matrix's "picked:".
    m->cellAtRow(0, 1)->setAction("cellOwn:");
    m->cellAtRow(0, 1)->setTarget(&recorder);
    m->cellAtRow(0, 2)->setEnabled(false);
    click(m, 0, 0);
    click(m, 0, 1);
    click(m, 0, 2);
    // Three clicks but two calls: the disabled cell neither sends an action nor changes its state,
    // which the last check confirms.
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].action, "picked:");
    EXPECT_EQ(recorder.calls[1].action, "cellOwn:");
    EXPECT_EQ(recorder.calls[1].column, 1);  // the matrix is the sender, the cell selected
    EXPECT_EQ(states(m), (std::vector{On, On, Off}));
}

TEST_F(MatrixTest, ReleaseOutsideThePressedCellDoesNotClickInHighlightMode) {
    Matrix* m = makeMatrix(MatrixMode::Highlight, ButtonType::Switch, 1, 2);
    // The press is in one cell and the release in its neighbour, so neither may count as clicked:
    // the first was left, the second never pressed.
    Point down = centreOf(m, 0, 0), up = centreOf(m, 0, 1);
    app->postEvent(Event::mouse(EventType::LeftMouseDown, down, window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseDragged, up, window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, up, window.get()));
    app->processEvents();
    EXPECT_EQ(states(m), (std::vector{Off, Off}));
    EXPECT_TRUE(recorder.calls.empty());
    // The highlight from the press must not linger once the pointer has left and the button is up.
    EXPECT_FALSE(m->cellAtRow(0, 0)->isHighlighted());
}

TEST_F(MatrixTest, RadioSelectionFollowsADragAndCommitsOnRelease) {
    Matrix* m = makeMatrix(MatrixMode::Radio, ButtonType::Radio, 3, 1);
    // The same gesture as in highlight mode, with the opposite outcome: the selection moves along
    // with the pointer, from row 0 over row 1 to row 2. Only one action is sent for the whole
    // drag, not one for each cell passed.
    app->postEvent(Event::mouse(EventType::LeftMouseDown, centreOf(m, 0, 0), window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseDragged, centreOf(m, 1, 0), window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseDragged, centreOf(m, 2, 0), window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, centreOf(m, 2, 0), window.get()));
    app->processEvents();
    EXPECT_EQ(m->selectedRow(), 2);
    EXPECT_EQ(states(m), (std::vector{Off, Off, On}));
    EXPECT_EQ(recorder.calls.size(), 1u);
}

TEST_F(MatrixTest, ListModeSelectsExtendsAndToggles) {
    // One column, so the index in the list of states is the row.
    Matrix* m = makeMatrix(MatrixMode::List, ButtonType::MomentaryPushIn, 4, 1);
    click(m, 1, 0);
    EXPECT_EQ(states(m), (std::vector{Off, On, Off, Off}));
    // The plain click on row 1 set the anchor, so Shift on row 3 selects rows 1 to 3.
    click(m, 3, 0, EventModifierFlags::Shift);  // a range from the anchor
    EXPECT_EQ(states(m), (std::vector{Off, On, On, On}));
    click(m, 2, 0, EventModifierFlags::Command);  // one cell out
    EXPECT_EQ(states(m), (std::vector{Off, On, Off, On}));
    click(m, 0, 0);  // a plain click selects only that one
    EXPECT_EQ(states(m), (std::vector{On, Off, Off, Off}));
    // A drag extends from the press.
    app->postEvent(Event::mouse(EventType::LeftMouseDown, centreOf(m, 1, 0), window.get()));
    // The press on row 1 first drops row 0, as a plain click does; dragging to row 2 then gives
    // rows 1 and 2.
    app->postEvent(Event::mouse(EventType::LeftMouseDragged, centreOf(m, 2, 0), window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, centreOf(m, 2, 0), window.get()));
    app->processEvents();
    EXPECT_EQ(states(m), (std::vector{Off, On, On, Off}));
    m->selectAll();
    EXPECT_EQ(m->selectedCells().size(), 4u);
}

TEST_F(MatrixTest, ArrowKeysMoveTheRadioSelectionAndSpaceToggles) {
    Matrix* m = makeMatrix(MatrixMode::Radio, ButtonType::Radio, 2, 3);
    // The matrix starts with (0, 0) on, so the disabled cell lies directly in the way of the first
    // right arrow.
    m->cellAtRow(0, 1)->setEnabled(false);
    // Key events reach the matrix only while it is the window's first responder.
    ASSERT_TRUE(window->makeFirstResponder(m));
    key(FunctionKey::RightArrow);  // skips the disabled cell
    EXPECT_EQ(m->selectedCell(), m->cellAtRow(0, 2));
    key(FunctionKey::RightArrow);  // the edge stops it
    EXPECT_EQ(m->selectedCell(), m->cellAtRow(0, 2));
    key(FunctionKey::DownArrow);
    EXPECT_EQ(m->selectedCell(), m->cellAtRow(1, 2));
    key(FunctionKey::LeftArrow);
    EXPECT_EQ(m->selectedCell(), m->cellAtRow(1, 1));
    key(FunctionKey::UpArrow);  // (0, 1) is disabled and nothing lies beyond it
    EXPECT_EQ(m->selectedCell(), m->cellAtRow(1, 1));
    EXPECT_EQ(m->selectedCells().size(), 1u);
    // The three moves went to (0, 2), (1, 2) and (1, 1). The two arrows that were stopped sent
    // nothing.
    EXPECT_EQ(recorder.calls.size(), 3u);  // each move sent the action

    // Space clicks the key cell: a check box toggles.
    Matrix* boxes = makeMatrix(MatrixMode::Highlight, ButtonType::Switch, 2, 1);
    // Both matrices start at y = 10, and the first is 2 * 20 + 2 = 42 high, so it ends at 52.
    // Moving this one to 120 keeps them from overlapping.
    boxes->setFrameOrigin(Point(10, 120));
    // Only the lower box has three states: space takes it from off to mixed and then to on, while
    // the upper one goes straight from off to on.
    boxes->cellAtRow(1, 0)->setAllowsMixedState(true);
    ASSERT_TRUE(window->makeFirstResponder(boxes));
    key(U' ');
    EXPECT_EQ(states(boxes), (std::vector{On, Off}));
    key(FunctionKey::DownArrow);  // moves the key cell only
    EXPECT_EQ(states(boxes), (std::vector{On, Off}));
    key(U' ');
    EXPECT_EQ(states(boxes), (std::vector{On, Mixed}));
    key(U' ');
    EXPECT_EQ(states(boxes), (std::vector{On, On}));
}

TEST_F(MatrixTest, RowsAndColumnsKeepTheirCellsAndTheSelection) {
    Matrix* m = makeMatrix(MatrixMode::Radio, ButtonType::Radio, 2, 2);
    m->selectCellAtRow(1, 1);
    // Keeping the pointer lets the checks below tell that the same cell object moved, not merely
    // that some cell is on at the new place.
    ButtonCell* chosen = m->selectedCell();
    m->insertRow(0);
    EXPECT_EQ(m->numberOfRows(), 3);
    EXPECT_EQ(m->selectedCell(), chosen);
    // The row inserted at the top pushed the chosen cell from row 1 to row 2.
    EXPECT_EQ(m->selectedRow(), 2);
    m->addColumn();
    EXPECT_EQ(m->numberOfColumns(), 3);
    EXPECT_EQ(m->cellAtRow(2, 1), chosen);
    // The cell behind chosen leaves the matrix here, so the pointer is not used again.
    m->removeRow(2);  // the chosen one goes: another is chosen, never none
    EXPECT_EQ(m->selectedCells().size(), 1u);
    EXPECT_NE(m->selectedCell(), nullptr);
    m->renewRows(1, 1);
    EXPECT_EQ(m->cells().size(), 1u);
    EXPECT_EQ(m->selectedCell(), m->cellAtRow(0, 0));
    // Positions outside the matrix answer null, whether past the end after shrinking or negative.
    EXPECT_EQ(m->cellAtRow(1, 0), nullptr);
    EXPECT_EQ(m->cellAtRow(-1, 0), nullptr);
}

TEST_F(MatrixTest, DrawsItsCellsWithStatesAndImages) {
    Matrix* m = makeMatrix(MatrixMode::Radio, ButtonType::Radio, 2, 1);
    // Replaces the radio cell in row 1, so the two rows test two different kinds of drawing.
    m->putCell(ButtonCell::imageCell("ContextButton"), 1, 0);
    m->selectCellAtRow(0, 0);
    app->processEvents();
    auto shot = window->snapshot();
    ASSERT_TRUE(shot);
    // Something is painted in each cell (the radio dot, the image).
    auto paintedIn = [&](int row) {
        // Window coordinates run upwards but the snapshot's rows run down from the top, so the
        // cell's upper edge, maxY, gives the first row. With a content height of 300 and a scale
        // of 1, row 0 covers y 32 to 52 and becomes snapshot rows 248 to 268.
        Rect f = m->convertRectToView(m->cellFrameAtRow(row, 0), nullptr);
        double scale = shot->pixelWidth() / window->contentView()->frame().size.width;
        int y0 = int((window->contentView()->frame().size.height - f.maxY()) * scale);
        int y1 = int((window->contentView()->frame().size.height - f.minY()) * scale);
        int first = -1, differing = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = int(f.minX() * scale); x < int(f.maxX() * scale); ++x) {
                auto c = shot->colorAt(x, y);
                int v = c.r + c.g + c.b;
                // The cell's top left pixel serves as the background. A sum of colour channels is
                // never negative, so -1 safely means "not read yet".
                if (first < 0) first = v;
                // The sum ranges from 0 to 765; a difference of more than 60 ignores faint
                // shading.
                if (std::abs(v - first) > 60) ++differing;
            }
        return differing;
    };
    EXPECT_GT(paintedIn(0), 10);
    EXPECT_GT(paintedIn(1), 10);
}

// A real press and release from Qt, on the real clock, select the cell.
TEST_F(MatrixTest, RealQtClickSelectsACell) {
    // The wait below is measured in real time, so the run loop must use a real clock too.
    fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    Matrix* m = makeMatrix(MatrixMode::Radio, ButtonType::Radio, 3, 1);
    app->processEvents();
    using namespace kit::qtinput::testing;
    Point at = centreOf(m, 2, 0);
    sendMouse(*window, QtMouse::Press, QtButton::Left, at, 0);
    sendMouse(*window, QtMouse::Release, QtButton::Left, at, 0);
    // Events are processed until the selection arrives, which ends the wait at once. If it never
    // does, the loop gives up after five seconds and the checks below fail instead of the test
    // hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (m->selectedRow() != 2 && std::chrono::steady_clock::now() < deadline) app->processEvents();
    EXPECT_EQ(m->selectedRow(), 2);
    EXPECT_EQ(states(m), (std::vector{Off, Off, On}));
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].row, 2);
}
