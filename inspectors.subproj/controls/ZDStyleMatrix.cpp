/*
 * Lays chits out one cell high or one cell wide and turns mouse events into a selection, a request
 * for inspectors or a drag. An index into chits_ is also the column of a horizontal matrix or the
 * row of a vertical one, and the kit matrix holds the same cells for layout. The selection has no
 * store of its own: it is the On state of the chits, which the mouse code sets and the drag code
 * reads. A drag gathers the chits' styles into one dictionary, paints their images into a bitmap
 * and passes both to a dragging session.
 */
#include "inspectors.subproj/controls/ZDStyleMatrix.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/ModelNotifications.h"
#include "draw/Targets.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/SystemColors.h"

ZDStyleMatrix::ZDStyleMatrix(const draw::Rect& frame, bool horizontal)
    : kit::Matrix(frame, kit::MatrixMode::List, std::make_shared<ZDStyleCell>(), 0, 0), horizontal_(horizontal) {
    // A 22 point cell leaves a 2 point margin on each side of the 18 point picture.
    setCellSize({22, 22});
    setIntercellSpacing({0, 0});
    setAllowsEmptySelection(true);
    // Setting the same kinds and graphic again makes a chit redraw its stored image, which a mere
    // redisplay of the matrix would not do. Cells without a graphic have no image to renew.
    appearanceToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kit::SystemColorsDidChangeNotification, nullptr, [this](const fnd::Notification&) {
            for (const auto& chit : chits_)
                if (chit->graphic()) chit->setCellStyle(chit->cellStyle(), chit->graphic());
            setNeedsDisplay(true);
        });
}

void ZDStyleMatrix::setChits(std::vector<std::shared_ptr<ZDStyleCell>> chits) {
    chits_ = std::move(chits);
    const int n = int(chits_.size());
    // No chits gives 0 x 0, not a row without columns. Three chits give 1 x 3 when horizontal and
    // 3 x 1 when vertical.
    renewRows(horizontal_ ? (n ? 1 : 0) : n, horizontal_ ? n : (n ? 1 : 0));
    for (int i = 0; i < n; ++i) {
        // A chit may arrive still On from earlier use, and that would count as selected here.
        chits_[std::size_t(i)]->setState(kit::ControlState::Off);
        putCell(chits_[std::size_t(i)], horizontal_ ? 0 : i, horizontal_ ? i : 0);
    }
    // Must follow the placing of the cells, because the tips are found through chitAtRow and the
    // cell frames.
    updateToolTips();
    setNeedsDisplay(true);
}

void ZDStyleMatrix::updateToolTips() {
    removeAllToolTips();
    for (int r = 0; r < numberOfRows(); ++r)
        for (int c = 0; c < numberOfColumns(); ++c)
            if (auto* chit = chitAtRow(r, c)) {
                const std::string tip = chit->toolTipString();
                if (!tip.empty()) addToolTipRect(cellFrameAtRow(r, c), tip);
            }
}

// Accepts any row and column, including negative ones from a point outside the matrix, and returns
// null for them. In a horizontal matrix (0, 2) is index 2, while (1, 2) becomes -1. The pointer is
// borrowed from chits_.
ZDStyleCell* ZDStyleMatrix::chitAtRow(int row, int column) const {
    const int index = horizontal_ ? (row == 0 ? column : -1) : (column == 0 ? row : -1);
    if (index < 0 || index >= int(chits_.size()) || !cellAtRow(row, column)) return nullptr;
    ZDStyleCell* chit = chits_[std::size_t(index)].get();
    return chit->graphic() ? chit : nullptr;
}

std::size_t ZDStyleMatrix::shownChitCount() const {
    return std::size_t(std::count_if(chits_.begin(), chits_.end(), [](const auto& c) { return c->graphic() != nullptr; }));
}

void ZDStyleMatrix::deselectAllChits() {
    for (const auto& c : chits_) c->setState(kit::ControlState::Off);
    setNeedsDisplay(true);
}

std::vector<ZDStyleCell*> ZDStyleMatrix::selectedChits() const {
    std::vector<ZDStyleCell*> out;
    for (const auto& c : chits_)
        if (c->state() == kit::ControlState::On) out.push_back(c.get());
    return out;
}

// Rounds down rather than towards zero: with 22 point cells x = -5 gives column -1, where a plain
// cast would give 0 and hit the first chit. The lower limit of 1 on the cell size prevents
// division by zero.
std::pair<int, int> ZDStyleMatrix::rowAndColumnAtPoint(draw::Point p) const {
    const draw::Size s = cellSize();
    return {int(std::floor(p.y / std::max(1.0, s.height))), int(std::floor(p.x / std::max(1.0, s.width)))};
}

std::pair<int, int> ZDStyleMatrix::clampedRowAndColumnAtPoint(draw::Point p) const {
    auto [r, c] = rowAndColumnAtPoint(p);
    // The inner max keeps the upper bound at 0 for an empty matrix, since std::clamp needs bounds
    // in order.
    return {std::clamp(r, 0, std::max(0, numberOfRows() - 1)), std::clamp(c, 0, std::max(0, numberOfColumns() - 1))};
}

std::set<std::string> ZDStyleMatrix::preferredInspectorIdentifiers(unsigned kinds) {
    using namespace ZDStyleKind;
    static const std::string prefix = "com.zorvworks.ZorvDravel.";
    std::set<std::string> ids;
    // LineType and Arrows share one inspector; the other tests are independent, so a chit of
    // several kinds can ask for several inspectors at once.
    if (kinds & (LineType | Arrows)) ids.insert(prefix + "LineInspector");
    if (kinds & ZDStyleKind::Shape) ids.insert(prefix + "ShapeInspector");
    if (kinds & Fill) ids.insert(prefix + "FillInspector");
    if (kinds & Shadow) ids.insert(prefix + "ShadowInspector");
    if (kinds & Image) ids.insert(prefix + "ImageInspector");
    if (kinds & TextPlacement) ids.insert(prefix + "TextPositionInspector");
    if (kinds & Font) ids.insert(prefix + "TypeFontInspector");
    return ids;
}

void ZDStyleMatrix::showPreferredInspectors(const ZDStyleCell& chit) {
    const auto ids = preferredInspectorIdentifiers(chit.cellStyle());
    if (ids.empty()) return;
    // An installed handler replaces the registry entirely. Without either one, nothing happens.
    if (showInspectors_) {
        showInspectors_(ids);
        return;
    }
    if (auto* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow()) registry->forceInspectorsVisible(ids);
}

fnd::Value ZDStyleMatrix::stylePropertyListForDragAtRow(int row, int column) const {
    ZDStyleCell* chit = chitAtRow(row, column);
    if (!chit) return {};
    fnd::Dictionary d;
    // Pressing a selected chit takes the whole selection along, all written into the same
    // dictionary; an unselected chit goes alone and leaves the selection as it is.
    if (chit->state() == kit::ControlState::On) {
        for (auto* c : selectedChits()) c->addPropertyListRepresentation(d);
    } else {
        chit->addPropertyListRepresentation(d);
    }
    return fnd::Value(std::move(d));
}

std::shared_ptr<const draw::Image> ZDStyleMatrix::dragImage(const std::vector<ZDStyleCell*>& chits, bool single) const {
    if (chits.empty()) return nullptr;
    // The bitmap covers the whole matrix, or just the one cell when single is set.
    draw::Rect area = bounds();
    if (single) {
        int r = 0, c = 0;
        if (getRow(r, c, chits.front())) area = cellFrameAtRow(r, c);
    }
    draw::BitmapOptions o;
    o.scale = ZDStyleCell::screenScale();
    // Flipped so that y grows downwards, as the row numbers do.
    o.flipped = true;
    auto target = draw::BitmapTarget::create(area.size, o);
    if (!target.ok()) return nullptr;
    auto& ctx = target.value()->context();
    for (auto* chit : chits) {
        int r = 0, c = 0;
        if (!getRow(r, c, chit) || !chit->image()) continue;
        draw::Rect f = cellFrameAtRow(r, c);
        // A single chit's bitmap starts at its own cell, so the cell's place in the matrix is
        // dropped.
        if (single) f.origin = {0, 0};
        else f.origin = {f.origin.x - area.origin.x, f.origin.y - area.origin.y};
        // Centres the picture: a cell from 0 to 22 has its middle at 11, so the picture starts at
        // 2.
        ctx.drawImage(*chit->image(), {f.midX() - 9, f.midY() - 9, 18, 18});
    }
    auto image = target.value()->makeImage();
    return image.ok() ? image.value() : nullptr;
}

void ZDStyleMatrix::startDrag(const fnd::Value& list, std::shared_ptr<const draw::Image> image, const draw::Rect& frame,
                              const kit::Event& event) {
    // Serialized before anything else, so a failure is logged and no session begins.
    auto data = fnd::writeBinaryPropertyList(list);
    if (!data.ok()) {
        fnd::logf("Error serializing style data %s", data.error().message().c_str());
        return;
    }
    kit::DraggingItem item;
    item.pasteboardData.push_back({GraphicStyleType, data.value()});
    item.image = std::move(image);
    item.draggingFrame = frame;
    auto session = kit::beginDraggingSession(*this, {std::move(item)}, event, this);
    if (session) session->setAnimatesToStartingPositionsOnCancelOrFail(true);
}

bool ZDStyleMatrix::dragCellAtRow(int row, int column, const kit::Event& event, draw::Size offset) {
    ZDStyleCell* chit = chitAtRow(row, column);
    if (!chit || !chit->graphic()) return false;
    const fnd::Value list = stylePropertyListForDragAtRow(row, column);
    // A selection of one counts as a single chit, which keeps the image and frame to its cell
    // instead of the whole matrix.
    const bool several = chit->state() == kit::ControlState::On && selectedChits().size() > 1;
    const auto chits = several ? selectedChits() : std::vector<ZDStyleCell*>{chit};
    draw::Rect frame = several ? bounds() : cellFrameAtRow(row, column);
    if (several) frame.origin = {0, 0};
    frame.origin.x += offset.width;
    frame.origin.y += offset.height;
    startDrag(list, dragImage(chits, !several), frame, event);
    return true;
}

// The event stays queued so that trackSelection can still read it when no drag begins.
std::optional<kit::Event> ZDStyleMatrix::peekMouseUpOrDrag() {
    return kit::Application::shared().nextEventMatchingMask(
        kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp, std::nullopt, fnd::EventTrackingRunLoopMode,
        false);
}

void ZDStyleMatrix::mouseDown(const kit::Event& e) {
    using namespace kit::EventModifierFlags;
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    auto [row, column] = rowAndColumnAtPoint(p);
    // Tested first, so a second click neither drags nor changes the selection.
    if (e.clickCount >= 2) {
        if (auto* chit = chitAtRow(row, column)) showPreferredInspectors(*chit);
        return;
    }
    const unsigned flags = e.modifiers();
    if (!(flags & (Shift | Command))) {
        if (auto next = peekMouseUpOrDrag(); next && next->type == kit::EventType::LeftMouseDragged) {
            const draw::Point q = convertPointFromView(next->locationInWindow, nullptr);
            // In a horizontal matrix any drag from a chit carries its styles. In a vertical one
            // the direction decides: 6 points across and 2 down starts a drag, 2 across and 6 down
            // goes on to selecting. A press on an empty cell makes dragCellAtRow return false and
            // also ends in tracking.
            if (horizontal_) {
                if (dragCellAtRow(0, column, e, {0, 0})) return;
            } else if (std::fabs(q.x - p.x) > std::fabs(q.y - p.y)) {
                if (dragCellAtRow(row, 0, e, {0, 0})) return;
            }
        }
    }
    if (flags & Command) {
        if (auto* chit = chitAtRow(row, column)) {
            chit->setState(chit->state() == kit::ControlState::On ? kit::ControlState::Off : kit::ControlState::On);
            setNeedsDisplay(true);
        }
        return;
    }
    trackSelection(e, row, column);
    // With just one chit shown, the selection is cleared once tracking ends.
    if (shownChitCount() == 1) deselectAllCells();
}

void ZDStyleMatrix::trackSelection(const kit::Event& down, int row, int column) {
    const bool shift = down.modifiers() & kit::EventModifierFlags::Shift;
    // Recorded before deselecting, as the loop below clears the states and needs these indexes on
    // every pass.
    std::vector<std::size_t> before;
    for (std::size_t i = 0; i < chits_.size(); ++i)
        if (chits_[i]->state() == kit::ControlState::On) before.push_back(i);
    if (!shift) deselectAllCells();
    const int rows = numberOfRows(), columns = numberOfColumns();
    // A press outside the cells starts from the nearest one.
    const int startRow = std::clamp(row, 0, std::max(0, rows - 1)), startColumn = std::clamp(column, 0, std::max(0, columns - 1));
    kit::Event e = down;
    for (;;) {
        auto [r, c] = clampedRowAndColumnAtPoint(convertPointFromView(e.locationInWindow, nullptr));
        // Each pass rebuilds the selection from nothing, so chits drop out again when the pointer
        // moves back. The first pass uses the press itself, so a plain click selects without any
        // movement.
        for (auto& chit : chits_) chit->setState(kit::ControlState::Off);
        auto select = [this](int rr, int cc) {
            if (auto* chit = chitAtRow(rr, cc)) chit->setState(kit::ControlState::On);
        };
        if (shift && !before.empty()) {
            for (std::size_t i : before) select(horizontal_ ? 0 : int(i), horizontal_ ? int(i) : 0);
            // With chits 1 and 4 selected before and the pointer at 6, the run is 1 to 6; at 0 it
            // is 0 to 1, and 4 stays selected through the loop above.
            const int first = int(before.front()), to = horizontal_ ? c : r;
            for (int i = std::min(first, to); i <= std::max(first, to); ++i) select(horizontal_ ? 0 : i, horizontal_ ? i : 0);
        } else {
            for (int rr = std::min(startRow, r); rr <= std::max(startRow, r); ++rr)
                for (int cc = std::min(startColumn, c); cc <= std::max(startColumn, c); ++cc) select(rr, cc);
        }
        setNeedsDisplay(true);
        // Checked after selecting, so the place of release counts too.
        if (e.type == kit::EventType::LeftMouseUp) break;
        auto next = kit::Application::shared().nextEventMatchingMask(
            kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp, std::nullopt, fnd::EventTrackingRunLoopMode,
            true);
        if (!next) break;
        e = *next;
    }
}
