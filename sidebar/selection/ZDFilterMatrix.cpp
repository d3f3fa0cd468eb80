/*
 * Runs a grid of on/off cells switched with the mouse, and separately keeps a pop-up button in
 * step with the canvases of a document window. In the grid, a press is turned into a cell index,
 * the cell states are changed directly, and one action is sent when the gesture is over. The
 * pop-up has two conditions: closed, it need only show the current canvas's title; about to open,
 * it is refilled with one entry per canvas in portfolio order. Choosing an entry relies on that
 * order, because its index is used directly as the canvas index.
 */
#include "sidebar/selection/ZDFilterMatrix.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "foundation/NotificationCenter.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/PopUpButton.h"
#include "kit/SystemColors.h"

// ---- ZDFilterMatrix ------------------------------------------------------------------

ZDFilterMatrix::ZDFilterMatrix(const draw::Rect& frame) : kit::Matrix(frame) {
    setMode(kit::MatrixMode::Track);
    setAllowsEmptySelection(true);
    // A changed accent colour shows at once.
    colorsToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kit::SystemColorsDidChangeNotification, nullptr, [this](const fnd::Notification&) { setNeedsDisplay(true); });
}

ZDFilterMatrix::~ZDFilterMatrix() = default;

// Cells are addressed by pitch, cell plus spacing, so a gap belongs to the cell before it. A point
// exactly on a boundary also goes to the earlier cell: with a pitch of 20, y = 20 gives row 0 and
// y = 21 gives row 1. Points outside the grid land on the nearest edge cell, so the result is
// always true.
bool ZDFilterMatrix::getRow(int& row, int& column, draw::Point point) const {
    const draw::Size cell = cellSize(), spacing = intercellSpacing();
    const double ch = cell.height + spacing.height, cw = cell.width + spacing.width;
    auto clampIndex = [](double v, int count) {
        if (!std::isfinite(v)) v = 0;
        // Clamping happens on the double, since converting one beyond the range of int is
        // undefined. The inner max keeps the upper bound at 0 for a grid without rows or columns.
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(std::max(0, count - 1))));
    };
    row = clampIndex(ch > 0 ? std::ceil(point.y / ch) - 1 : 0, numberOfRows());
    column = clampIndex(cw > 0 ? std::ceil(point.x / cw) - 1 : 0, numberOfColumns());
    return true;
}

namespace {
kit::ControlState flipped(kit::ControlState s) {
    return s == kit::ControlState::Off ? kit::ControlState::On : kit::ControlState::Off;
}
}  // namespace

// Flips the run from cell i to the nearest cell whose saved state differs from s, counting row by
// row across row ends. With s off, i = 2 and cells 0 and 5 on, the distances are 2 and 3, so cells
// 0 to 2 are turned on. If no cell differs, l and r both stay at i and only the pressed cell
// flips.
void ZDFilterMatrix::applyShiftRun(int i, std::vector<kit::ControlState>& saved, kit::ControlState s) {
    const int n = static_cast<int>(saved.size());
    int l = i, r = i;
    for (int k = i - 1; k >= 0; --k)
        if (saved[std::size_t(k)] != s) {
            l = k;
            break;
        }
    for (int k = i + 1; k < n; ++k)
        if (saved[std::size_t(k)] != s) {
            r = k;
            break;
        }
    // Towards the nearer cell already in the other state; a tie goes to the
    // earlier side.
    const bool left = (i - l >= 1 && i - l <= r - i) || r == i;
    const int from = left ? l : i, to = left ? i : r;
    auto all = cells();
    for (int k = from; k <= to; ++k) all[std::size_t(k)]->setState(flipped(s));
}

void ZDFilterMatrix::mouseDown(const kit::Event& e) {
    auto all = cells();
    if (all.empty()) return;
    std::vector<kit::ControlState> saved;
    // The states before the press are the base for the Shift search and for every repaint during a
    // drag.
    for (auto* c : all) saved.push_back(c->state());
    const draw::Point start = convertPointFromView(e.locationInWindow, nullptr);
    int row = 0, column = 0;
    getRow(row, column, start);
    const int index = row * numberOfColumns() + column;
    kit::ButtonCell* clicked = cellAtRow(row, column);
    if (!clicked) return;
    const kit::ControlState s = saved[std::size_t(index)];

    if (e.has(kit::EventModifierFlags::Shift)) {
        applyShiftRun(index, saved, s);
        setNeedsDisplay(true);
        sendAction();
        return;
    }
    if (e.has(kit::EventModifierFlags::Command)) {
        setState(flipped(s), row, column);
        setNeedsDisplay(true);
        sendAction();
        return;
    }
    clicked->setState(flipped(s));
    setNeedsDisplay(true);
    // Tracks the mouse in a nested event loop until the button is released. The action waits until
    // after the loop, so a drag over many cells reports once.
    if (e.type != kit::EventType::LeftMouseUp) {
        bool painting = false;
        int lastRow = row, lastColumn = column;
        kit::Application& app = kit::Application::shared();
        for (;;) {
            auto next = app.nextEventMatchingMask(kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp,
                                                  std::nullopt);
            if (!next) break;
            const draw::Point p = convertPointFromView(next->locationInWindow, nullptr);
            // Up to 3 points of movement still counts as a click; once exceeded, painting stays on
            // even if the pointer returns.
            if (!painting && (std::abs(p.x - start.x) > 3 || std::abs(p.y - start.y) > 3)) painting = true;
            if (painting) {
                int r = 0, c = 0;
                getRow(r, c, p);
                if (r != lastRow || c != lastColumn) {
                    // Restoring first lets a shrinking block give cells back. Pressing at row 0,
                    // column 0 and dragging to row 1, column 2 sets six cells; moving back to row
                    // 0, column 1 leaves two set. Every cell in the block gets the pressed cell's
                    // new state rather than being toggled by itself.
                    for (std::size_t k = 0; k < all.size(); ++k) all[k]->setState(saved[k]);
                    for (int rr = std::min(row, r); rr <= std::max(row, r); ++rr)
                        for (int cc = std::min(column, c); cc <= std::max(column, c); ++cc)
                            if (auto* cell = cellAtRow(rr, cc)) cell->setState(flipped(s));
                    lastRow = r;
                    lastColumn = c;
                }
            }
            // Scrolls as soon as the 10-point square around the pointer is partly hidden, so a
            // drag can reach cells outside the visible part.
            const draw::Rect around{p.x - 5, p.y - 5, 10, 10};
            if (!draw::containsRect(visibleRect(), around)) scrollRectToVisible(around);
            setNeedsDisplay(true);
            if (next->type == kit::EventType::LeftMouseUp) break;
        }
    }
    sendAction();
}

// ---- ZDCanvasPopupController ------------------------------------------------------------

ZDCanvasPopupController::ZDCanvasPopupController(kit::PopUpButton* popUp,
                                                 std::function<ZDDocumentWindow*()> documentWindow)
    : popUp_(popUp), documentWindow_(std::move(documentWindow)) {
    popUp_->setTarget(this);
    popUp_->setAction(kit::Selector("popUpAction:"));
    if (popUp_->menu()) popUp_->menu()->setDelegate(this);
    auto& center = fnd::NotificationCenter::defaultCenter();
    selectionToken_ = center.addObserver(GraphicSelectionDidChangeNotification, nullptr,
                                         [this](const fnd::Notification&) { documentChanged(); });
    documentToken_ = center.addObserver(DocumentDidChangeNotification, nullptr,
                                        [this](const fnd::Notification&) { documentChanged(); });
}

ZDCanvasPopupController::~ZDCanvasPopupController() {
    // Both links are cleared only if they still point here, so a later owner of the button is left
    // alone. The button must outlive this controller.
    if (popUp_->menu() && popUp_->menu()->delegate() == this) popUp_->menu()->setDelegate(nullptr);
    if (popUp_->target() == this) popUp_->setTarget(nullptr);
}

const kit::ActionTable& ZDCanvasPopupController::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDCanvasPopupController>(
        kit::Responder::actionTable(), {{"popUpAction:", &ZDCanvasPopupController::popUpAction}});
    return table;
}

// The bounds check covers no selection (-1) and a portfolio that has become shorter than the menu.
void ZDCanvasPopupController::popUpAction(kit::Object*) {
    ZDDocumentWindow* wc = documentWindow_ ? documentWindow_() : nullptr;
    if (!wc || !wc->viewModel() || !wc->viewModel()->portfolio()) return;
    const auto& models = wc->viewModel()->portfolio()->models();
    const long index = popUp_->indexOfSelectedItem();
    if (index < 0 || static_cast<std::size_t>(index) >= models.size()) return;
    wc->displayModel(models[std::size_t(index)].get());
}

void ZDCanvasPopupController::setPopUpTitle(const std::string& title) {
    lastString_ = title;
    // Tells "no title set yet" from an empty title, so the first update is never skipped.
    hasLast_ = true;
    // A closed pop-up shows its chosen entry: the one of that title, else an
    // entry of its own until the menu is next rebuilt.
    for (std::size_t i = 0; i < popUp_->numberOfItems(); ++i)
        if (popUp_->itemAtIndex(long(i))->title() == title) {
            popUp_->selectItemAtIndex(long(i));
            return;
        }
    popUp_->removeAllItems();
    popUp_->addItemWithTitle(title);
    popUp_->selectItemAtIndex(0);
}

void ZDCanvasPopupController::documentChanged() {
    ZDDocumentWindow* wc = documentWindow_ ? documentWindow_() : nullptr;
    if (!wc) return;
    ZDModel* current = wc->currentModel();
    const std::string title = current ? current->sheetTitle() : std::string();
    // Many notifications leave the title as it was; returning here avoids needless menu changes.
    // Switching between canvases of equal title also stops here, as the closed button would look
    // the same.
    if (hasLast_ && lastString_ == title) return;
    setPopUpTitle(title);
}

// Refills the menu at each opening, which also replaces the single entry setPopUpTitle may have
// left.
void ZDCanvasPopupController::willPopUp() {
    ZDDocumentWindow* wc = documentWindow_ ? documentWindow_() : nullptr;
    if (!wc || !wc->viewModel() || !wc->viewModel()->portfolio()) return;
    popUp_->removeAllItems();
    ZDModel* current = wc->currentModel();
    long chosen = -1;
    long i = 0;
    for (auto& m : wc->viewModel()->portfolio()->models()) {
        // Entry i stands for canvas i, whatever the titles.
        popUp_->menu()->addItem(std::make_shared<kit::MenuItem>(m->sheetTitle()));
        if (m.get() == current) chosen = i;
        ++i;
    }
    // Stays -1 when the current canvas is not in the portfolio, and then no entry is selected
    // here.
    if (chosen >= 0) popUp_->selectItemAtIndex(chosen);
}
