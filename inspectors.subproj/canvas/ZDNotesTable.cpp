/*
 * Implements a two-column table whose rows show a remove button on hover, and the cell view that
 * draws its text. Mouse moves, exits and explicit rechecks all end in mouseDidMoveToPoint, which
 * turns a point into a row and calls showButtonsOfRow only when that row differs from
 * lastRowUnderMouse_. Clicks and keys either go to the notes delegate as add and remove requests
 * or fall through to kit::TableView. The delegate may be null, in which case there is no ghost row
 * and the keys keep their ordinary table meaning.
 */
#include "inspectors.subproj/canvas/ZDNotesTable.h"

#include <algorithm>

#include "draw/Context.h"
#include "draw/TextLayout.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/Window.h"

// ---- the cell view

ZDMetaDataCellView::ZDMetaDataCellView(const draw::Rect& frame)
    : kit::TableCellView(frame), color_(draw::Color::labelColor()) {}

void ZDMetaDataCellView::setTextColor(const draw::Color& color) {
    color_ = color;
    setNeedsDisplay(true);
}

// Creates the button on the first call and returns the same one afterwards. The view tree owns it
// through addSubview; button_ is only a plain pointer to it. It is 16 points wide and ends 2
// points before the right edge.
kit::Button* ZDMetaDataCellView::addRemoveButton() {
    if (button_) return button_;
    const draw::Rect b = bounds();
    auto button = std::make_unique<kit::Button>(draw::Rect{b.size.width - 18, 1, 16, std::max(1.0, b.size.height - 2)}, "−");
    button->setBordered(false);
    button->setToolTip("Remove");
    button->setHidden(true);
    button_ = addSubview(std::move(button));
    return button_;
}

// Repeats the geometry of addRemoveButton, so the two must change together. The height is kept at
// 1 or more even for a cell less than 3 points high.
void ZDMetaDataCellView::setFrame(const draw::Rect& frame) {
    kit::TableCellView::setFrame(frame);
    if (button_) button_->setFrame({frame.size.width - 18, 1, 16, std::max(1.0, frame.size.height - 2)});
}

void ZDMetaDataCellView::drawRect(const draw::Rect&, draw::Context& context) {
    const std::string text = stringValue();
    if (text.empty()) return;
    draw::TextAttributes a = draw::AttributedString::defaultAttributes();
    a.font = draw::Font::systemFont(11);
    a.foregroundColor = isSelected() && enabled_ ? draw::Color::whiteColor() : color_;
    draw::ParagraphStyle p;
    p.lineBreakMode = draw::LineBreakMode::TruncatingTail;
    a.paragraphStyle = p;
    // Text starts at x = 2 and gives up 18 more points while the button shows: a cell 100 wide
    // leaves 96, or 78 with the button, which begins at 82. Showing or hiding the button therefore
    // calls for a redraw of the cell.
    const double room = bounds().size.width - 4 - (button_ && !button_->isHidden() ? 18 : 0);
    draw::TextLayout layout(draw::AttributedString(text, a), std::max(1.0, room));
    const double h = layout.usedRect().size.height;
    // Centres the line vertically: 14 points of text in a 20 point cell start at y = 3. Text
    // taller than the cell is pinned to the top.
    context.drawTextLayout(layout, {2, std::max(0.0, (bounds().size.height - h) / 2)});
}

// ---- the table

ZDNotesTable::ZDNotesTable(const draw::Rect& frame) : kit::TableView(frame) {
    kit::TrackingArea area;
    area.options = kit::TrackingAreaOptions::MouseMoved | kit::TrackingAreaOptions::MouseEnteredAndExited |
                   kit::TrackingAreaOptions::InVisibleRect | kit::TrackingAreaOptions::ActiveAlways;
    addTrackingArea(area);
}

void ZDNotesTable::viewDidMoveToWindow() {
    kit::TableView::viewDidMoveToWindow();
    // Forgets the remembered row, so the next move over any real row counts as a change and
    // updates the buttons.
    lastRowUnderMouse_ = -1;
}

void ZDNotesTable::mouseDidMove() {
    kit::Window* w = window();
    if (!w) return;
    mouseDidMoveToPoint(convertPointFromView(w->mouseLocationOutsideOfEventStream(), nullptr));
}

void ZDNotesTable::mouseDidMoveToPoint(draw::Point p) {
    const draw::Rect b = bounds();
    const bool inside = p.x >= b.origin.x && p.y >= b.origin.y && p.x < b.maxX() && p.y < b.maxY();
    long row = inside ? rowAtPoint(p) : -1;
    // The ghost row has nothing to remove.
    if (notesDelegate_ && notesDelegate_->hasGhostRow() && row == numberOfRows() - 1) row = -1;
    if (row == lastRowUnderMouse_) return;
    lastRowUnderMouse_ = row;
    showButtonsOfRow(row);
}

// Shows the button in column 1 of the given row and hides it in the others; -1 hides them all.
// Only the first button found in a cell is switched.
void ZDNotesTable::showButtonsOfRow(long row) {
    for (long r = 0; r < numberOfRows(); ++r) {
        // Rows not laid out (scrolled away) have no views to change.
        kit::View* cell = viewAtColumn(1, r, false);
        if (!cell) continue;
        for (const auto& v : cell->subviews())
            if (auto* button = dynamic_cast<kit::Button*>(v.get())) {
                button->setHidden(r != row);
                cell->setNeedsDisplay(true);
                break;
            }
    }
}

void ZDNotesTable::mouseMoved(const kit::Event& e) { mouseDidMoveToPoint(convertPointFromView(e.locationInWindow, nullptr)); }

// The point (-1, -1) fails the inside test for bounds that start at zero, so the row becomes -1
// and the buttons are hidden.
void ZDNotesTable::mouseExited(const kit::Event&) { mouseDidMoveToPoint({-1, -1}); }

kit::View* ZDNotesTable::hitTest(draw::Point pointInSuperview) {
    // The plain view search comes first, bypassing the table's own hitTest, to find out whether a
    // button lies under the point.
    kit::View* hit = kit::View::hitTest(pointInSuperview);
    if (auto* button = dynamic_cast<kit::Button*>(hit); button && !button->isHiddenOrHasHiddenAncestor()) return hit;
    return kit::TableView::hitTest(pointInSuperview);
}

void ZDNotesTable::mouseDown(const kit::Event& e) {
    if (kit::Window* w = window()) {
        if (w->firstResponder() != this) w->makeFirstResponder(this);
        w->makeKeyWindow();
    }
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    const long row = rowAtPoint(p);
    const long column = row >= 0 ? columnAtPoint(p) : -1;
    // Handled before any selection code, so a click here never selects or edits the ghost row.
    // Columns other than 0 and 1 swallow the click.
    if (row >= 0 && notesDelegate_ && notesDelegate_->hasGhostRow() && row == numberOfRows() - 1) {
        if (column == 0 || column == 1) notesDelegate_->notesTableAddItem(nullptr);
        return;
    }
    if (row < 0 || e.has(kit::EventModifierFlags::Shift) || e.has(kit::EventModifierFlags::Command)) {
        kit::TableView::mouseDown(e);
        return;
    }
    // A plain click edits only when its row is already the sole selection. With rows 2 and 4
    // selected, a click on 4 just sets the selection, and a later click on it starts the edit.
    if (!isRowSelected(row) || selectedRowIndexes().size() != 1) {
        selectRowIndexes(kit::IndexSet{row}, false);
        return;
    }
    if (column >= 0) editColumn(column, row, nullptr, true);
}

void ZDNotesTable::keyDown(const kit::Event& e) {
    // An event without characters yields 0, which matches none of the keys below and goes on to
    // the table.
    const char32_t c = e.characters.empty() ? 0 : e.firstCharacterIgnoringModifiers();
    if (notesDelegate_ && (c == '\r' || c == 3)) {
        notesDelegate_->notesTableAddItem(this);
        return;
    }
    if (notesDelegate_ && (c == 0x7f || c == 8 || c == kit::FunctionKey::Delete)) {
        notesDelegate_->notesTableRemoveItem(this);
        return;
    }
    kit::TableView::keyDown(e);
}
