/*
 * Keeps a grid of button cells, row after row in one vector, and turns mouse and key input into
 * selection changes and actions. Three row and column pairs run through it: the selected cell, the
 * key cell and the anchor of list ranges, with -1, -1 for none. Edits to the grid rebuild the
 * cells, move or clear these pairs, then restore the radio rule in ensureRadioSelection before
 * calling changed. Mouse and key input meet in clickCellAtRow and listSelect, which set the states
 * before the action goes out. Drawing only reads this state.
 */
#include "kit/Matrix.h"

#include <algorithm>
#include <cmath>

#include "draw/AttributedString.h"
#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/Image.h"
#include "draw/TextLayout.h"
#include "kit/ImageRegistry.h"
#include "kit/PaletteColors.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"

namespace kit {

// ---- cells ---------------------------------------------------------------------------------

ButtonCell::ButtonCell(std::string title, ButtonType type) : type_(type), title_(std::move(title)) {}

// The momentary type makes nextState return the state unchanged, so clicking an image cell sends
// its action without leaving it on.
std::shared_ptr<ButtonCell> ButtonCell::imageCell(std::shared_ptr<const draw::Image> image) {
    auto c = std::make_shared<ButtonCell>(std::string(), ButtonType::MomentaryPushIn);
    c->setImage(std::move(image));
    c->setImagePosition(ImagePosition::ImageOnly);
    return c;
}

// Only the name is kept here; drawCell asks the image registry for a picture of the right size and
// scale when the cell is drawn.
std::shared_ptr<ButtonCell> ButtonCell::imageCell(std::string imageName) {
    auto c = std::make_shared<ButtonCell>(std::string(), ButtonType::MomentaryPushIn);
    c->setImageName(std::move(imageName));
    c->setImagePosition(ImagePosition::ImageOnly);
    return c;
}

// Mixed is accepted only where the cell allows it and otherwise becomes On, so a cell never enters
// a third state that its own click cycle does not have.
void ButtonCell::setState(ControlState s) {
    state_ = (s == ControlState::Mixed && !allowsMixed_) ? ControlState::On : s;
}

// Answers the state a click would lead to without setting it; clickCellAtRow applies the result. A
// radio cell only ever goes to On, because turning it off is left to the matrix when another cell
// is chosen.
ControlState ButtonCell::nextState() const {
    switch (type_) {
    case ButtonType::MomentaryPushIn: return state_;
    case ButtonType::Radio: return ControlState::On;
    default:
        // With mixed allowed the cycle is On, Off, Mixed, On. Without it, On goes to Off and
        // anything else goes to On.
        if (allowsMixed_) {
            switch (state_) {
            case ControlState::On: return ControlState::Off;
            case ControlState::Off: return ControlState::Mixed;
            case ControlState::Mixed: return ControlState::On;
            }
        }
        return state_ == ControlState::On ? ControlState::Off : ControlState::On;
    }
}

// ---- the matrix: cells ------------------------------------------------------------------

Matrix::Matrix(const draw::Rect& frame, MatrixMode mode, std::shared_ptr<ButtonCell> prototype, int rows, int columns)
    : Control(frame), mode_(mode), prototype_(std::move(prototype)) {
    // makeCell copies the prototype without a null check, so a default one has to be in place
    // before renewRows fills the grid.
    if (!prototype_) prototype_ = std::make_shared<ButtonCell>();
    renewRows(rows, columns);
}

Matrix::~Matrix() = default;

// Each cell is a copy, so its state and title change apart from the prototype's. The highlight is
// cleared because a prototype copied while pressed would otherwise give a cell that looks held
// down.
std::shared_ptr<ButtonCell> Matrix::makeCell() const {
    auto c = prototype_->copy();
    c->setHighlighted(false);
    return c;
}

// Affects only cells made from now on; those already in the grid stay as they are. Null gives a
// default cell, as in the constructor.
void Matrix::setPrototype(std::shared_ptr<ButtonCell> cell) {
    prototype_ = cell ? std::move(cell) : std::make_shared<ButtonCell>();
}

// Going to radio mode may turn cells off, since several can be on in the other modes. Going the
// other way leaves the states alone.
void Matrix::setMode(MatrixMode m) {
    mode_ = m;
    ensureRadioSelection();
    changed();
}

// In radio mode, switching this off while nothing is chosen selects a cell at once.
void Matrix::setAllowsEmptySelection(bool on) {
    allowsEmpty_ = on;
    ensureRadioSelection();
    changed();
}

// Resizes the grid and keeps each cell whose row and column exist in both sizes; new places get
// copies of the prototype. Negative counts are taken as 0.
void Matrix::renewRows(int rows, int columns) {
    rows = std::max(0, rows);
    columns = std::max(0, columns);
    std::vector<std::shared_ptr<ButtonCell>> next(std::size_t(rows) * std::size_t(columns));
    // The old rows_ and columns_ must stay in force during this loop, as the old cells are looked
    // up through them. Growing from 2 by 2 to 3 by 3, the cell at row 1, column 0 moves from index
    // 2 to index 3.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            next[std::size_t(r * columns + c)] = valid(r, c) ? at(r, c) : makeCell();
    cells_ = std::move(next);
    rows_ = rows;
    columns_ = columns;
    // A pair that now lies outside the grid is cleared rather than moved to a neighbour;
    // ensureRadioSelection may then pick another cell.
    if (!valid(selRow_, selColumn_)) selRow_ = selColumn_ = -1;
    if (!valid(keyRow_, keyColumn_)) keyRow_ = keyColumn_ = -1;
    if (!valid(anchorRow_, anchorColumn_)) anchorRow_ = anchorColumn_ = -1;
    ensureRadioSelection();
    changed();
}

// A row number outside the grid is clamped, so rows_ appends. A matrix without columns gets one,
// as the new row would otherwise hold no cell.
void Matrix::insertRow(int row) {
    row = std::clamp(row, 0, rows_);
    if (columns_ == 0) columns_ = 1;
    std::vector<std::shared_ptr<ButtonCell>> next;
    for (int r = 0; r <= rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            if (r == row) next.push_back(makeCell());
            else {
                int src = r < row ? r : r - 1;
                // The index uses the old row number. Inserting at row 1 of a 2 by 3 grid, new row
                // 2 reads old row 1, indices 3 to 5. The size check matters after renewRows(2, 0):
                // there are rows but no stored cells, and columns_ has just become 1, so the
                // places are filled with new cells.
                std::size_t i = std::size_t(src * columns_ + c);
                next.push_back(i < cells_.size() && cells_[i] ? cells_[i] : makeCell());
            }
        }
    cells_ = std::move(next);
    ++rows_;
    // Selection, key and anchor stay with their cells, not with their row numbers: with a row
    // inserted at 1, a selection in row 2 moves to row 3 and one in row 0 stays.
    auto shift = [row](int& r) {
        if (r >= row) ++r;
    };
    if (selRow_ >= 0) shift(selRow_);
    if (keyRow_ >= 0) shift(keyRow_);
    if (anchorRow_ >= 0) shift(anchorRow_);
    ensureRadioSelection();
    changed();
}

// The counterpart of insertRow: the column is clamped, and a matrix without rows gets one first.
void Matrix::insertColumn(int column) {
    column = std::clamp(column, 0, columns_);
    if (rows_ == 0) rows_ = 1;
    std::vector<std::shared_ptr<ButtonCell>> next;
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c <= columns_; ++c) {
            if (c == column) next.push_back(makeCell());
            else {
                int src = c < column ? c : c - 1;
                // columns_ is still the old width here and is raised only after the copy.
                // Inserting at column 1 of a 2 by 3 grid, the new place at row 1, column 2 reads
                // old index 4.
                std::size_t i = std::size_t(r * columns_ + src);
                next.push_back(i < cells_.size() && cells_[i] ? cells_[i] : makeCell());
            }
        }
    cells_ = std::move(next);
    ++columns_;
    auto shift = [column](int& c) {
        if (c >= column) ++c;
    };
    if (selColumn_ >= 0) shift(selColumn_);
    if (keyColumn_ >= 0) shift(keyColumn_);
    if (anchorColumn_ >= 0) shift(anchorColumn_);
    ensureRadioSelection();
    changed();
}

void Matrix::addRow() { insertRow(rows_); }
void Matrix::addColumn() { insertColumn(columns_); }

void Matrix::removeRow(int row) {
    if (row < 0 || row >= rows_) return;
    // A row is one unbroken run in the vector: row 1 of a grid with 3 columns is indices 3 to 5.
    cells_.erase(cells_.begin() + long(row) * columns_, cells_.begin() + long(row + 1) * columns_);
    --rows_;
    // A pair on the removed row is cleared whole, so row and column are never left half set; pairs
    // below move up with their cells. A cleared pair matches neither test and stays cleared.
    auto fix = [row](int& r, int& c) {
        if (r == row) r = c = -1;
        else if (r > row) --r;
    };
    fix(selRow_, selColumn_);
    fix(keyRow_, keyColumn_);
    fix(anchorRow_, anchorColumn_);
    // An emptied grid goes back to 0 by 0, so the column count is forgotten: removing the only row
    // of a 1 by 4 matrix and adding one again gives a single cell.
    if (rows_ == 0) columns_ = 0, cells_.clear();
    ensureRadioSelection();
    changed();
}

void Matrix::removeColumn(int column) {
    if (column < 0 || column >= columns_) return;
    // A column's cells are spread through the vector, so the rest is copied to a new one. This is
    // done before columns_ drops, because the lookup needs the old width.
    std::vector<std::shared_ptr<ButtonCell>> next;
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c)
            if (c != column) next.push_back(at(r, c));
    cells_ = std::move(next);
    --columns_;
    auto fix = [column](int& r, int& c) {
        if (c == column) r = c = -1;
        else if (c > column) --c;
    };
    fix(selRow_, selColumn_);
    fix(keyRow_, keyColumn_);
    fix(anchorRow_, anchorColumn_);
    if (columns_ == 0) rows_ = 0, cells_.clear();
    ensureRadioSelection();
    changed();
}

// Null for a position off the grid, including -1, -1; mouseDown and clickCellAtRow rely on this as
// their test for no cell.
ButtonCell* Matrix::cellAtRow(int row, int column) const {
    return valid(row, column) ? cells_[std::size_t(row * columns_ + column)].get() : nullptr;
}

// A position off the grid or a null cell is ignored, so the vector holds no null cell, which the
// loops over it count on.
void Matrix::putCell(std::shared_ptr<ButtonCell> cell, int row, int column) {
    if (!valid(row, column) || !cell) return;
    at(row, column) = std::move(cell);
    // The selection belongs to the place, not to the replaced cell. Without this, a new cell that
    // is off would make ensureRadioSelection look for another one to choose.
    if (mode_ == MatrixMode::Radio && row == selRow_ && column == selColumn_) at(row, column)->setState(ControlState::On);
    ensureRadioSelection();
    changed();
}

std::vector<ButtonCell*> Matrix::cells() const {
    std::vector<ButtonCell*> out;
    for (auto& c : cells_) out.push_back(c.get());
    return out;
}

// Where several cells share a tag, the first one in row order is found.
ButtonCell* Matrix::cellWithTag(long tag) const {
    for (auto& c : cells_)
        if (c->tag() == tag) return c.get();
    return nullptr;
}

// A null cell is never found, which lets selectCellWithTag pass on the result of an unsuccessful
// search. On failure both outputs are -1.
bool Matrix::getRow(int& row, int& column, const ButtonCell* cell) const {
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c)
            if (cellAtRow(r, c) == cell && cell) {
                row = r;
                column = c;
                return true;
            }
    row = column = -1;
    return false;
}

bool Matrix::getRow(int& row, int& column, draw::Point p) const {
    row = column = -1;
    const draw::Rect& b = bounds();
    double x = p.x - b.origin.x, y = p.y - b.origin.y;
    // The pitch is the distance between the starts of neighbouring cells and must match
    // cellFrameAtRow. With width 20 and spacing 4, x = 22 falls in column 0 but past its 20
    // points, so no cell is hit.
    double pitchX = cellSize_.width + spacing_.width, pitchY = cellSize_.height + spacing_.height;
    if (x < 0 || y < 0 || pitchX <= 0 || pitchY <= 0) return false;
    // Past the last pitch a point may still be in the last cell (cells that overlap).
    int c = int(std::min<double>(std::floor(x / pitchX), columns_ - 1));
    // With 3 columns of width 20 and spacing -1 the pitch is 19 and the last cell spans 38 to 58.
    // A point at 57.5 works out as column 3, is held to 2, and lies 19.5 into that cell: a hit.
    // Taking the minimum before the conversion to int also keeps far away points in range. An
    // empty grid gives -1 and fails the check below.
    int r = int(std::min<double>(std::floor(y / pitchY), rows_ - 1));
    if (!valid(r, c)) return false;
    // A point in the spacing between cells is in no cell.
    if (x - c * pitchX >= cellSize_.width || y - r * pitchY >= cellSize_.height) return false;
    row = r;
    column = c;
    return true;
}

// ---- selection ----------------------------------------------------------------------------

std::vector<ButtonCell*> Matrix::selectedCells() const {
    // Goes by the cells' states, not by the selected position: a momentary cell that was clicked
    // holds the position without being listed, and Mixed does not count as selected.
    std::vector<ButtonCell*> out;
    for (auto& c : cells_)
        if (c->state() == ControlState::On) out.push_back(c.get());
    return out;
}

// Restores the radio rule after a change that may have broken it and does nothing in the other
// modes. It sends no action and does not call changed, which its callers do.
void Matrix::ensureRadioSelection() {
    if (mode_ != MatrixMode::Radio) return;
    // One on at most: the selected cell, else the first one that is on.
    ButtonCell* keep = selectedCell();
    if (!keep || keep->state() != ControlState::On) {
        keep = nullptr;
        for (int r = 0; r < rows_ && !keep; ++r)
            for (int c = 0; c < columns_ && !keep; ++c)
                if (cellAtRow(r, c)->state() == ControlState::On) {
                    keep = cellAtRow(r, c);
                    selRow_ = r;
                    selColumn_ = c;
                }
    }
    // Nothing is on and an empty selection is not allowed, so the first cell is taken.
    if (!keep && !allowsEmpty_ && !cells_.empty()) {
        selRow_ = selColumn_ = 0;
        keep = cellAtRow(0, 0);
    }
    if (!keep) selRow_ = selColumn_ = -1;
    for (auto& c : cells_) c->setState(c.get() == keep ? ControlState::On : ControlState::Off);
    // Gives arrow keys and Space a place to start from; a key cell that already exists is left
    // where it is.
    if (keep && keyCell() == nullptr) {
        keyRow_ = selRow_;
        keyColumn_ = selColumn_;
    }
}

// Moves only the selected and key positions. The states, the anchor and the call to changed are
// the callers' business; leaving the anchor alone is what lets a list range keep its fixed corner
// while its other end moves.
void Matrix::setSelection(int row, int column) {
    selRow_ = row;
    selColumn_ = column;
    keyRow_ = row;
    keyColumn_ = column;
}

// Selects from code: no action is sent, and a disabled cell can be selected too. A position off
// the grid means selecting nothing, which deselectAllCells may refuse.
void Matrix::selectCellAtRow(int row, int column) {
    if (!valid(row, column)) {
        deselectAllCells();
        return;
    }
    setSelection(row, column);
    anchorRow_ = row;
    anchorColumn_ = column;
    ButtonCell* cell = cellAtRow(row, column);
    // Radio and list modes leave just this cell on. In the other modes the rest keep their states,
    // and a momentary cell takes the position without being turned on.
    if (mode_ == MatrixMode::Radio || mode_ == MatrixMode::List) {
        for (auto& c : cells_) c->setState(c.get() == cell ? ControlState::On : ControlState::Off);
    } else if (cell->buttonType() != ButtonType::MomentaryPushIn) {
        cell->setState(ControlState::On);
    }
    changed();
}

bool Matrix::selectCellWithTag(long tag) {
    int r, c;
    if (!getRow(r, c, cellWithTag(tag))) return false;
    selectCellAtRow(r, c);
    return true;
}

void Matrix::deselectAllCells() {
    // A radio matrix that must have a choice ignores the request, so callers cannot count on an
    // empty selection afterwards.
    if (mode_ == MatrixMode::Radio && !allowsEmpty_ && !cells_.empty()) return;
    // The key cell and the anchor are kept, so keyboard use goes on from the same place.
    for (auto& c : cells_) c->setState(ControlState::Off);
    selRow_ = selColumn_ = -1;
    changed();
}

// Works in list mode only. Disabled cells keep the state they have, the selected position does not
// move, and no action is sent.
void Matrix::selectAll(Object*) {
    if (mode_ != MatrixMode::List) return;
    for (auto& c : cells_)
        if (c->isEnabled()) c->setState(ControlState::On);
    changed();
}

void Matrix::setState(ControlState state, int row, int column) {
    ButtonCell* cell = cellAtRow(row, column);
    if (!cell) return;
    if (mode_ == MatrixMode::Radio) {
        // Turning a radio cell on has to go through the selection so that the others go off. Off
        // and Mixed both mean off here, and are ignored for the chosen cell unless an empty
        // selection is allowed.
        if (state == ControlState::On) selectCellAtRow(row, column);
        else if (allowsEmpty_ || !(row == selRow_ && column == selColumn_)) {
            cell->setState(ControlState::Off);
            if (row == selRow_ && column == selColumn_) selRow_ = selColumn_ = -1;
        }
    } else {
        cell->setState(state);
    }
    changed();
}

// Moves the keyboard position without selecting anything; a position off the grid clears it.
void Matrix::setKeyCell(int row, int column) {
    if (!valid(row, column)) row = column = -1;
    keyRow_ = row;
    keyColumn_ = column;
    changed();
}

// ---- geometry ------------------------------------------------------------------------------

void Matrix::setCellSize(draw::Size s) {
    // Negative sizes become 0, and so does a value that is not a number, since std::max keeps its
    // first argument when the comparison fails.
    cellSize_ = draw::Size(std::max(0.0, s.width), std::max(0.0, s.height));
    changed();
}
void Matrix::setIntercellSpacing(draw::Size s) {
    // A negative spacing overlaps neighbouring cells (a row of buttons whose
    // borders share a line); what is not a number is none.
    auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    spacing_ = draw::Size(finite(s.width), finite(s.height));
    changed();
}

// The inverse of the point lookup in getRow; both must use the same pitch. The position is not
// checked. With width 20 and spacing 4, column 2 starts 48 to the right of the bounds' origin.
draw::Rect Matrix::cellFrameAtRow(int row, int column) const {
    const draw::Rect& b = bounds();
    return draw::Rect(b.origin.x + column * (cellSize_.width + spacing_.width),
                      b.origin.y + row * (cellSize_.height + spacing_.height), cellSize_.width, cellSize_.height);
}

void Matrix::sizeToCells() {
    // There is one spacing fewer than there are cells: 3 columns of 20 with spacing 4 take 68. A
    // strongly negative spacing could bring the sum below one cell, as 3 of 20 with -25 give 10,
    // so a single cell's size is the least.
    double w = columns_ ? std::max(cellSize_.width, columns_ * cellSize_.width + (columns_ - 1) * spacing_.width) : 0;
    double h = rows_ ? std::max(cellSize_.height, rows_ * cellSize_.height + (rows_ - 1) * spacing_.height) : 0;
    setFrameSize(draw::Size(w, h));
    changed();
}

// ---- acting --------------------------------------------------------------------------------

bool Matrix::sendActionForCell(ButtonCell* cell) {
    // A cell's own action goes to its own target. A null cell, or one without an action, falls
    // back to the matrix's action.
    if (cell && cell->action()) return sendAction(cell->action(), cell->target());
    return sendAction();
}

// The tag of the selected cell stands for the value, and -1 for no selection, so a cell tagged -1
// reads the same as none.
fnd::Value Matrix::objectValue() const {
    ButtonCell* c = selectedCell();
    return fnd::Value(static_cast<long long>(c ? c->tag() : -1));
}

// Applies one step of list selection; the position must be in the grid, as it is used unchecked. A
// press passes dragging as false and sets up the snapshot and the anchor, and later drag steps
// rebuild the states from those two. Callers call changed and send the action.
void Matrix::listSelect(int row, int column, unsigned flags, bool dragging) {
    const bool extend = (flags & EventModifierFlags::Shift) != 0;
    const bool toggle = (flags & EventModifierFlags::Command) != 0;
    if (!dragging) {
        // The snapshot is what lets a Shift drag shrink again: a cell the range has left goes back
        // to its state from before the press instead of staying on.
        listBase_.clear();
        for (auto& c : cells_) listBase_.push_back(c->state() == ControlState::On);
        // A Command press flips one cell and leaves the others. The cell becomes the anchor, so a
        // later Shift press extends from it, even if it was just turned off.
        if (toggle) {
            ButtonCell* cell = cellAtRow(row, column);
            cell->setState(cell->state() == ControlState::On ? ControlState::Off : ControlState::On);
            anchorRow_ = row;
            anchorColumn_ = column;
            setSelection(row, column);
            return;
        }
        // A plain press starts a new range here. Shift keeps the earlier anchor, unless there is
        // none to extend from.
        if (!extend || !valid(anchorRow_, anchorColumn_)) {
            anchorRow_ = row;
            anchorColumn_ = column;
        }
    }
    if (toggle) return;  // a Command press toggles its one cell
    // The rectangle from the anchor to here, added to the selection from
    // before the press when Shift is held, else alone.
    int r0 = std::min(anchorRow_, row), r1 = std::max(anchorRow_, row);
    // Sorting the ends lets the range run in any direction: anchor at row 0, column 1 and pointer
    // at row 2, column 0 cover rows 0 to 2 and columns 0 to 1.
    int c0 = std::min(anchorColumn_, column), c1 = std::max(anchorColumn_, column);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            bool inside = r >= r0 && r <= r1 && c >= c0 && c <= c1 && cellAtRow(r, c)->isEnabled();
            // Disabled cells inside the range are not added, but with Shift one that was on before
            // stays on. The size check treats a cell beyond the snapshot as not selected before.
            bool before = extend && std::size_t(r * columns_ + c) < listBase_.size() && listBase_[std::size_t(r * columns_ + c)];
            cellAtRow(r, c)->setState(inside || before ? ControlState::On : ControlState::Off);
        }
    setSelection(row, column);
}

// A whole click as mouse and keyboard share it: change the state by mode, call changed, then send
// the action, so its receiver reads the new state. Disabled and transparent cells, and positions
// off the grid, do nothing and send nothing.
void Matrix::clickCellAtRow(int row, int column, unsigned flags) {
    ButtonCell* cell = cellAtRow(row, column);
    if (!cell || !isEnabled() || !cell->isEnabled() || cell->isTransparent()) return;
    switch (mode_) {
    case MatrixMode::Radio:
        if (allowsEmpty_ && row == selRow_ && column == selColumn_ && (flags & EventModifierFlags::Command)) {
            deselectAllCells();  // Command-click on the chosen one leaves none chosen
        } else {
            selectCellAtRow(row, column);
        }
        break;
    case MatrixMode::List: listSelect(row, column, flags, false); break;
    case MatrixMode::Highlight:
    case MatrixMode::Track:
        // nextState leaves a momentary cell as it is, so for a plain push cell the click only
        // moves the position and sends the action.
        cell->setState(cell->nextState());
        setSelection(row, column);
        break;
    }
    changed();
    sendActionForCell(cell);
}

// ---- events --------------------------------------------------------------------------------

void Matrix::mouseDown(const Event& down) {
    if (!isEnabled()) return;
    // Focus is taken before the hit test, so a click in the gap between cells also gives the
    // matrix the keyboard.
    if (window() && acceptsFirstResponder()) window()->makeFirstResponder(this);
    int row, column;
    if (!getRow(row, column, locationOf(down))) return;
    ButtonCell* pressed = cellAtRow(row, column);
    if (!pressed->isEnabled() || pressed->isTransparent()) return;
    // The modifiers of the press hold for the whole gesture; releasing Shift during a drag does
    // not change how the range is built.
    const unsigned flags = down.modifierFlags;

    if (mode_ == MatrixMode::List) {
        listSelect(row, column, flags, false);
        changed();
        const bool toggle = (flags & EventModifierFlags::Command) != 0;
        trackPress(down, [&](const Event& e, bool) {
            int r, c;
            // The range is rebuilt only when the pointer enters another cell. Between cells or
            // outside the matrix the last range stays, and a Command press does not drag at all.
            if (!toggle && getRow(r, c, locationOf(e)) && (r != selRow_ || c != selColumn_)) {
                listSelect(r, c, flags, true);
                changed();
            }
            return true;
        });
        // One action for the whole gesture, sent after tracking and not for each cell passed.
        sendActionForCell(selectedCell());
        return;
    }

    // Radio, highlight and track: the cell under the pointer is pressed; the
    // release over a cell clicks it (radio selection follows the pointer).
    const bool shows = mode_ != MatrixMode::Track;
    // The cell now under the press, or -1, -1 when the pointer is over none that counts. The
    // callback updates it, and the code after trackPress reads it to decide what is clicked.
    int overRow = row, overColumn = column;
    if (shows) pressed->setHighlighted(true);
    changed();
    trackPress(down, [&](const Event& e, bool) {
        int r, c;
        bool over = getRow(r, c, locationOf(e)) && cellAtRow(r, c)->isEnabled();
        // Outside radio mode only the cell first pressed can be clicked: leaving it cancels the
        // click, and coming back restores it. In radio mode the press may slide to any enabled
        // cell.
        if (mode_ != MatrixMode::Radio && over && (r != row || c != column)) over = false;
        ButtonCell* now = over ? cellAtRow(r, c) : nullptr;
        ButtonCell* before = cellAtRow(overRow, overColumn);
        if (now != before) {
            if (before) before->setHighlighted(false);
            if (now && shows) now->setHighlighted(true);
            overRow = over ? r : -1;
            overColumn = over ? c : -1;
            changed();
        }
        return true;
    });
    // The highlight goes before the click, so the action's receiver finds the cell no longer
    // pressed. Off every cell the lookup is null and nothing is clicked.
    if (ButtonCell* last = cellAtRow(overRow, overColumn)) {
        last->setHighlighted(false);
        clickCellAtRow(overRow, overColumn, flags);
    }
    pressed->setHighlighted(false);
    changed();
}

void Matrix::moveKey(int dRow, int dColumn) {
    if (cells_.empty()) return;
    int r = keyRow_, c = keyColumn_;
    // Without a key cell the first arrow key settles on the selected cell, or the first cell,
    // rather than stepping past it. If that cell is disabled, the search below goes on from there.
    if (!valid(r, c)) {
        r = std::max(0, selRow_);
        c = std::max(0, selColumn_);
        if (!valid(r, c)) r = c = 0;
        if (cellAtRow(r, c)->isEnabled() && !valid(keyRow_, keyColumn_) && (dRow || dColumn)) {
            setKeyCell(r, c);
            // In radio mode moving the key cell also chooses it and sends the action, as a click
            // would.
            if (mode_ == MatrixMode::Radio) clickCellAtRow(r, c);
            return;
        }
    }
    // The next enabled cell that way; the edge stops the move.
    for (int nr = r + dRow, nc = c + dColumn; valid(nr, nc); nr += dRow, nc += dColumn) {
        // Disabled cells are stepped over: from column 0 with column 1 disabled, the right arrow
        // lands on column 2. If no enabled cell lies that way, nothing changes and no action is
        // sent.
        if (!cellAtRow(nr, nc)->isEnabled()) continue;
        setKeyCell(nr, nc);
        if (mode_ == MatrixMode::Radio) clickCellAtRow(nr, nc);
        else if (mode_ == MatrixMode::List) {
            // No modifiers are passed, so the move replaces the selection and puts the anchor on
            // the new cell. In highlight and track modes only the key cell moves.
            listSelect(nr, nc, 0, false);
            sendActionForCell(cellAtRow(nr, nc));
        }
        return;
    }
}

void Matrix::keyDown(const Event& e) {
    if (!isEnabled()) {
        Control::keyDown(e);
        return;
    }
    switch (e.firstCharacterIgnoringModifiers()) {
    case FunctionKey::UpArrow: moveKey(-1, 0); return;
    case FunctionKey::DownArrow: moveKey(1, 0); return;
    case FunctionKey::LeftArrow: moveKey(0, -1); return;
    case FunctionKey::RightArrow: moveKey(0, 1); return;
    case U' ': {
        // Space needs a cell to act on: the key cell, else the selected one, else the first.
        if (!valid(keyRow_, keyColumn_)) {
            if (valid(selRow_, selColumn_)) setKeyCell(selRow_, selColumn_);
            else if (!cells_.empty()) setKeyCell(0, 0);
        }
        if (mode_ == MatrixMode::List) {
            // Space toggles the key cell's membership of the selection.
            ButtonCell* cell = keyCell();
            if (cell && cell->isEnabled()) {
                // Passing Command reuses the toggle path of a mouse press, so the other cells keep
                // their states.
                listSelect(keyRow_, keyColumn_, EventModifierFlags::Command, false);
                changed();
                sendActionForCell(cell);
            }
            return;
        }
        // In an empty matrix the position is still -1, -1, which clickCellAtRow ignores.
        clickCellAtRow(keyRow_, keyColumn_);
        return;
    }
    default: Control::keyDown(e);
    }
}

// ---- drawing -------------------------------------------------------------------------------

namespace {

const draw::Color& ink() {
    static const draw::Color c = draw::Color::deviceRGB(0.15, 0.15, 0.16);
    return c;
}
const draw::Color& accent() {
    static const draw::Color c = draw::Color::deviceRGB(0.16, 0.44, 0.86);
    return c;
}

// Push and toggle cells' labels and faces: fixed greys in the light
// appearance; in the dark one the palette's button colours, lighter while
// pressed or on, so a tab row reads on a dark window.
draw::Color labelInk() { return isDarkAppearance() ? paletteColor(PaletteRole::ButtonText) : ink(); }

// Pressed wins over on. In the dark appearance the face is mixed with 28% white when pressed and
// 16% when on; if the blend yields no colour, the plain face is used.
draw::Color bezelFace(bool pressed, bool on) {
    if (!isDarkAppearance()) return draw::Color::deviceGray(pressed ? 0.78 : (on ? 0.84 : 0.96));
    const draw::Color face = paletteColor(PaletteRole::Button);
    const double lighter = pressed ? 0.28 : (on ? 0.16 : 0);
    return face.blended(lighter, draw::Color::whiteColor()).value_or(face);
}

// Radio and check-box marks: a white face with a dark rim in the light
// appearance; the palette's button face with a light rim in the dark one.
draw::Color markFace(bool pressed) {
    if (!isDarkAppearance()) return pressed ? draw::Color::deviceGray(0.85) : draw::Color::whiteColor();
    const draw::Color face = paletteColor(PaletteRole::Button);
    return pressed ? face.blended(0.2, draw::Color::whiteColor()).value_or(face) : face;
}
// Derived from the label colour, so the rim turns light or dark with the appearance.
draw::Color markRim() { return labelInk().withAlpha(0.5); }

void drawTitle(draw::Context& ctx, const std::string& title, const draw::Rect& area, bool centred,
               double pointSize = 12) {
    if (title.empty() || area.size.width <= 0) return;
    draw::TextAttributes attrs;
    attrs.font = draw::Font::systemFont(pointSize);
    attrs.foregroundColor = labelInk();
    draw::TextLayout text(draw::AttributedString(title, attrs));
    draw::Size s = text.usedSize();
    // Too long for its cell: the longest start of it that fits, with an
    // ellipsis after it (whole characters only).
    for (std::size_t n = title.size(); s.width > area.size.width && n > 0;) {
        do --n;
        while (n > 0 && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80);
        text = draw::TextLayout(draw::AttributedString(title.substr(0, n) + "\u2026", attrs));
        s = text.usedSize();
    }
    double x = centred ? area.midX() - s.width / 2 : area.minX();
    double y = area.midY() - s.height / 2;  // flipped: the top of the text
    ctx.saveGState();
    ctx.clipToRect(area);
    text.draw(ctx, draw::Point(x, y));
    ctx.restoreGState();
}

}  // namespace

// Paints from back to front: list tint, mark or bezel, image, title, key ring. titleArea is passed
// along the way, and each part that takes room on the left moves its start to the right.
void Matrix::drawCell(draw::Context& ctx, const ButtonCell& cell, const draw::Rect& f, bool isKey) const {
    const bool on = cell.state() == ControlState::On, mixed = cell.state() == ControlState::Mixed;
    const bool pressed = cell.isHighlighted();
    ctx.saveGState();
    // The fading covers everything drawn up to the key ring, and applies when either the cell or
    // the whole matrix is disabled.
    if (!cell.isEnabled() || !isEnabled()) ctx.setAlpha(0.4);
    if (mode_ == MatrixMode::List && on) ctx.fillRect(f, accent().withAlpha(0.25));

    // An image: the picture (registry images drawn at the screen's scale).
    std::shared_ptr<const draw::Image> image = cell.image();
    const double imageSide = std::min(f.size.height - 4, 24.0);
    // An image set on the cell wins over a name. The scale passed on is at least 1, so the picture
    // is not asked for below one pixel per point.
    if (!image && !cell.imageName().empty()) {
        double side = cell.imagePosition() == ImagePosition::ImageOnly ? std::min(f.size.width, f.size.height) - 4 : imageSide;
        image = ImageRegistry::shared().render(cell.imageName(), draw::Size(side, side),
                                               std::max(1.0, ctx.deviceScale()));
    }

    draw::Rect titleArea = draw::insetRect(f, 4, 0);
    switch (cell.buttonType()) {
    case ButtonType::Radio: {
        // The mark is 14 points at most and shrinks with low cells: a height of 12 gives 10.
        const double d = std::min(14.0, f.size.height - 2);
        draw::Rect dot(f.minX() + 2, f.midY() - d / 2, d, d);
        ctx.fill(draw::BezierPath::oval(dot), markFace(pressed));
        // The path is inset by half the line width, so the 1 point rim stays inside the mark.
        ctx.setLineWidth(1);
        ctx.stroke(draw::BezierPath::oval(draw::insetRect(dot, 0.5, 0.5)), on ? accent() : markRim(),
                   draw::LineStyleSource::Context);
        if (on) ctx.fill(draw::BezierPath::oval(draw::insetRect(dot, d * 0.3, d * 0.3)), accent());
        if (mixed) ctx.fillRect(draw::Rect(dot.minX() + d * 0.25, dot.midY() - 1, d * 0.5, 2), labelInk());
        // The title starts 5 points after the mark. In a cell too narrow for it the width is held
        // at 0, and drawTitle then draws nothing.
        titleArea = draw::Rect(dot.maxX() + 5, f.minY(), std::max(0.0, f.maxX() - dot.maxX() - 5), f.size.height);
        break;
    }
    case ButtonType::Switch: {
        const double d = std::min(14.0, f.size.height - 2);
        draw::Rect box(f.minX() + 2, f.midY() - d / 2, d, d);
        draw::BezierPath frame = draw::BezierPath::roundedRect(draw::insetRect(box, 0.5, 0.5), 3, 3);
        ctx.fill(frame, on || mixed ? accent() : markFace(pressed));
        ctx.setLineWidth(1);
        ctx.stroke(frame, on || mixed ? accent() : markRim(), draw::LineStyleSource::Context);
        if (on) {
            // y grows downwards, so the larger factor is the lower point. With d = 14 the tick
            // runs from (3.08, 7) down to (5.88, 10.08) and up to (10.92, 3.92) within the box.
            draw::BezierPath check = draw::BezierPath::polygon(
                {{box.minX() + d * 0.22, box.midY()}, {box.minX() + d * 0.42, box.minY() + d * 0.72},
                 {box.minX() + d * 0.78, box.minY() + d * 0.28}},
                false);
            ctx.setLineWidth(2);
            ctx.stroke(check, draw::Color::whiteColor(), draw::LineStyleSource::Context);
        } else if (mixed) {
            ctx.fillRect(draw::Rect(box.minX() + d * 0.25, box.midY() - 1, d * 0.5, 2), draw::Color::whiteColor());
        }
        titleArea = draw::Rect(box.maxX() + 5, f.minY(), std::max(0.0, f.maxX() - box.maxX() - 5), f.size.height);
        break;
    }
    default: {
        // Push, toggle and image cells: a bezel, darker while pressed or on.
        const bool imageOnly = cell.imagePosition() == ImagePosition::ImageOnly && image;
        // A picture alone has no bezel at rest and gets one while pressed or on. If no picture
        // could be had, the cell is drawn as an ordinary button.
        if (!imageOnly || pressed || on) {
            draw::BezierPath bezel = draw::BezierPath::roundedRect(draw::insetRect(f, 1, 1), 4, 4);
            // A momentary cell that is on keeps the resting face; only other types show being on
            // in their colour.
            ctx.fill(bezel, bezelFace(pressed, on && cell.buttonType() != ButtonType::MomentaryPushIn));
            ctx.setLineWidth(1);
            ctx.stroke(bezel, labelInk().withAlpha(0.3), draw::LineStyleSource::Context);
        }
        break;
    }
    }

    if (image) {
        // A cell without a title is laid out as image only, with the picture centred and larger.
        const bool only = cell.imagePosition() == ImagePosition::ImageOnly || cell.title().empty();
        draw::Size is = image->size();
        double side = only ? std::min(f.size.width, f.size.height) - 4 : imageSide;
        // The smaller ratio keeps the proportions: a 48 by 24 image in a side of 20 is drawn 20 by
        // 10. Small images are enlarged the same way, and taking at least 1 as the divisor avoids
        // dividing by zero.
        double k = std::min(side / std::max(1.0, is.width), side / std::max(1.0, is.height));
        draw::Size ds(is.width * k, is.height * k);
        draw::Rect dest = only ? draw::Rect(f.midX() - ds.width / 2, f.midY() - ds.height / 2, ds.width, ds.height)
                               : draw::Rect(titleArea.minX(), f.midY() - ds.height / 2, ds.width, ds.height);
        ctx.drawImage(*image, dest);
        if (!only) titleArea = draw::Rect(dest.maxX() + 4, f.minY(), std::max(0.0, f.maxX() - dest.maxX() - 4), f.size.height);
    }
    // An image-only cell whose picture is missing still shows its title.
    if (!(cell.imagePosition() == ImagePosition::ImageOnly && image)) {
        const bool centred = cell.buttonType() != ButtonType::Radio && cell.buttonType() != ButtonType::Switch && !image;
        // Small and mini matrices (tab rows, palettes) take the desktop's smaller label sizes.
        const double size = controlSize() == ControlSize::Small ? 11 : controlSize() == ControlSize::Mini ? 9 : 12;
        drawTitle(ctx, cell.title(), titleArea, centred, size);
    }
    if (isKey) {
        // Full strength again, so the ring stays clear on a faded cell; restoreGState puts the old
        // alpha back.
        ctx.setAlpha(1);
        ctx.setLineWidth(2);
        ctx.stroke(draw::BezierPath::roundedRect(draw::insetRect(f, 1, 1), 4, 4), accent().withAlpha(0.6),
                   draw::LineStyleSource::Context);
    }
    ctx.restoreGState();
}

void Matrix::drawRect(const draw::Rect& dirty, draw::Context& ctx) {
    // The key ring appears only while the matrix has the window's focus, though the key cell is
    // remembered without it.
    const bool focused = window() && window()->firstResponder() == this;
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            draw::Rect f = cellFrameAtRow(r, c);
            // A transparent cell keeps its place in the grid but is neither drawn nor clickable.
            // Where negative spacing makes cells overlap, the later one in row order is painted on
            // top.
            if (!draw::intersectsRect(f, dirty) || cellAtRow(r, c)->isTransparent()) continue;
            drawCell(ctx, *cellAtRow(r, c), f, focused && r == keyRow_ && c == keyColumn_);
        }
}

}  // namespace kit
