/*
 * Keeps a grid of style slots that live in the user defaults and take part in drag and drop in
 * both directions. A drop arrives at concludeDragOperation, which reads the pasteboard and hands
 * the list to dropStyleAtPoint; that fills the slot, redraws, writes the whole shelf and renews
 * the tooltips. A press goes through mouseDown to dragSlotAtRow, which packs the slot's style into
 * a dictionary and starts a drag. Slots lie row by row in chits_, so index = row * columns +
 * column holds throughout, and the saved array uses the same order.
 */
#include "inspectors.subproj/controls/ZDStyleShelf.h"

#include "DravelShapes/ModelNotifications.h"
#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Targets.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"
#include "kit/DragAndDrop.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"

namespace {

fnd::UserDefaults* gDefaults = nullptr;

// Loading and storing both come through here, so they agree on the store. The standard defaults
// are looked up at each call, not remembered.
fnd::UserDefaults& defaults() { return gDefaults ? *gDefaults : fnd::UserDefaults::standardUserDefaults(); }

draw::Color namedOr(const char* name, const draw::Color& fallback) {
    auto c = draw::Color::named(name);
    return c ? *c : fallback;
}

}  // namespace

// Shared by every shelf and not owned, so the object must outlive its use here. The constructor
// already reads the defaults, so set this before making a shelf that should load from d.
void ZDStyleShelfMatrix::setUserDefaults(fnd::UserDefaults* d) { gDefaults = d; }

ZDStyleShelfMatrix::ZDStyleShelfMatrix(const draw::Rect& frame, int rows, int columns)
    : ZDStyleMatrix(frame, rows <= 1) {
    setCellSize({24, 24});
    // Negative counts become 0, and a grid with either count 0 gets no rows, columns or slots. The
    // division by columns below therefore runs only when columns is at least 1.
    const int n = std::max(0, rows) * std::max(0, columns);
    renewRows(n ? std::max(1, rows) : 0, n ? std::max(1, columns) : 0);
    for (int i = 0; i < n; ++i) {
        auto slot = std::make_shared<ZDStyleShelfCell>();
        slot->setTitleAsTooltip(true);
        chits_.push_back(slot);
        // Row by row: with 3 columns, slot 4 goes to row 1, column 1.
        putCell(slot, i / columns, i % columns);
    }
    registerForDraggedTypes({GraphicStyleType});
    // The slots must exist before loading, since loading fills what is in chits_ and adds none.
    // The tooltips come last because their text is taken from the loaded styles.
    loadDefaults();
    fixTooltips();
}

ZDStyleShelfCell* ZDStyleShelfMatrix::slotAtIndex(int index) const {
    return index >= 0 && index < int(chits_.size()) ? chits_[std::size_t(index)].get() : nullptr;
}

void ZDStyleShelfMatrix::loadDefaults() {
    const fnd::Value stored = defaults().objectForKey(StyleShelfDefaultsKey);
    if (!stored.isArray()) return;
    const auto& entries = stored.arrayValue();
    // The shorter of the two lengths decides: surplus entries are ignored and surplus slots stay
    // as they are. An empty dictionary marks an empty slot and is passed over, so loading does not
    // clear a slot that is already filled.
    for (std::size_t i = 0; i < entries.size() && i < chits_.size(); ++i)
        if (entries[i].isDictionary() && !entries[i].dictionaryValue().empty())
            chits_[i]->setPropertyListRepresentation(entries[i]);
}

void ZDStyleShelfMatrix::storeDefaults() const {
    fnd::Array entries;
    for (const auto& slot : chits_) {
        fnd::Dictionary d;
        // An empty slot still writes its empty dictionary. Leaving it out would move the later
        // styles one slot forward at the next load.
        if (slot->graphic()) slot->addPropertyListRepresentation(d);
        entries.emplace_back(std::move(d));
    }
    defaults().setObject(StyleShelfDefaultsKey, fnd::Value(std::move(entries)));
}

void ZDStyleShelfMatrix::fixTooltips() {
    // The rectangles hold the text they were added with, so after a change the old ones are
    // dropped and the set is built anew from the slots.
    removeAllToolTips();
    for (int i = 0; i < int(chits_.size()); ++i) {
        auto& slot = chits_[std::size_t(i)];
        slot->setTitleAsTooltip(true);
        int r = 0, c = 0;
        const std::string tip = slot->toolTipString();
        if (!tip.empty() && getRow(r, c, slot.get())) addToolTipRect(cellFrameAtRow(r, c), tip);
    }
}

bool ZDStyleShelfMatrix::dropStyleAtPoint(const fnd::Value& list, draw::Point point) {
    if (!list.isDictionary()) return false;
    int row = -1, column = -1;
    if (!getRow(row, column, point)) return false;
    const int index = row * numberOfColumns() + column;
    auto* slot = slotAtIndex(index);
    // The list is tried on the slot first; if the slot refuses it, nothing is redrawn or saved.
    if (!slot || !slot->setPropertyListRepresentation(list)) return false;
    setNeedsDisplay(true);
    storeDefaults();
    fixTooltips();
    return true;
}

kit::DragOperation ZDStyleShelfMatrix::sourceOperationMaskForDraggingContext(kit::DraggingSession&,
                                                                             kit::DraggingContext context) {
    return context == kit::DraggingContext::WithinApplication ? kit::DragOperationCopy : kit::DragOperationNone;
}

kit::DragOperation ZDStyleShelfMatrix::dragOperationForDraggingInfo(kit::DraggingInfo& info) const {
    auto* pb = info.draggingPasteboard();
    // A pasteboard without GraphicStyleType gets no operation, so the shelf refuses the drag while
    // it is still hovering.
    return pb && pb->availableTypeFromArray({GraphicStyleType}) == GraphicStyleType ? kit::DragOperationCopy
                                                                                     : kit::DragOperationNone;
}

void ZDStyleShelfMatrix::concludeDragOperation(kit::DraggingInfo* info) {
    // The prepare and perform steps just answer true; reading the data and storing the style
    // happen here, at the end of the drop. Missing data ends quietly, while data that is no
    // dictionary is logged.
    if (!info || !info->draggingPasteboard()) return;
    auto data = info->draggingPasteboard()->dataForType(GraphicStyleType);
    if (!data) return;
    auto list = fnd::readPropertyList(*data);
    if (!list.ok() || !list.value().isDictionary()) {
        fnd::logLine("Style shelf: the dropped style is not a style list");
        return;
    }
    dropStyleAtPoint(list.value(), convertPointFromView(info->draggingLocation(), nullptr));
}

namespace {

// A slot as the shelf shows it: a grey frame round its chit.
void drawSlot(draw::Context& ctx, const draw::Rect& f, const ZDStyleCell* slot) {
    ctx.setStrokeColor(draw::Color::grayColor());
    ctx.setLineWidth(1);
    ctx.strokeRect(draw::insetRect(f, 1.5, 1.5));
    // The image is 18 by 18 and centred: in a 24 by 24 cell it starts at 12 - 9 = 3 and leaves 3
    // on each side, clear of the frame line.
    if (slot && slot->image()) ctx.drawImage(*slot->image(), {f.midX() - 9, f.midY() - 9, 18, 18});
}

}  // namespace

bool ZDStyleShelfMatrix::dragSlotAtRow(int row, int column, const kit::Event& event, draw::Size offset) {
    auto* slot = slotAtIndex(row * numberOfColumns() + column);
    if (!slot || !slot->graphic()) return false;
    fnd::Dictionary d;
    slot->addPropertyListRepresentation(d);
    const draw::Rect f = cellFrameAtRow(row, column);
    // The picture is the slot as drawn, of its size; it starts at the
    // slot's bottom edge.
    std::shared_ptr<const draw::Image> image;
    draw::BitmapOptions o;
    o.scale = ZDStyleCell::screenScale();
    o.flipped = true;
    // A bitmap that cannot be made leaves image null, and the drag still starts with the style
    // itself.
    if (auto target = draw::BitmapTarget::create(f.size, o); target.ok()) {
        drawSlot(target.value()->context(), {{0, 0}, f.size}, slot);
        if (auto made = target.value()->makeImage(); made.ok()) image = made.value();
    }
    const draw::Rect frame{f.origin.x + offset.width, f.origin.y + f.size.height + offset.height, f.size.width,
                           f.size.height};
    startDrag(fnd::Value(std::move(d)), image, frame, event);
    return true;
}

void ZDStyleShelfMatrix::mouseDown(const kit::Event& e) {
    auto [row, column] = rowAndColumnAtPoint(convertPointFromView(e.locationInWindow, nullptr));
    // The column is checked as well as the index, because a column past the end would name a slot
    // of the next row: with 3 columns, row 0 and column 3 give index 3, the first slot of row 1.
    auto* slot = row >= 0 && column >= 0 && row < numberOfRows() && column < numberOfColumns()
                     ? slotAtIndex(row * numberOfColumns() + column)
                     : nullptr;
    if (!slot || !slot->graphic()) return;
    // The drag begins once the next event shows the mouse moving with the button down. A plain
    // click does nothing.
    if (auto next = peekMouseUpOrDrag(); next && next->type == kit::EventType::LeftMouseDragged)
        dragSlotAtRow(row, column, e, {0, 0});
}

void ZDStyleShelfMatrix::drawRect(const draw::Rect& dirty, draw::Context& ctx) {
    for (int r = 0; r < numberOfRows(); ++r)
        for (int c = 0; c < numberOfColumns(); ++c) {
            const draw::Rect f = cellFrameAtRow(r, c);
            // Cells outside the dirty rectangle are left alone. A cell without a slot still gets
            // its grey frame, as drawSlot accepts null.
            if (!draw::intersectsRect(f, dirty)) continue;
            drawSlot(ctx, f, slotAtIndex(r * numberOfColumns() + c));
        }
}

void ZDStyleBoxBackground::drawRect(const draw::Rect&, draw::Context& ctx) {
    // Half a unit inwards, so that the line of width 1 lies wholly inside the bounds and is not
    // cut off at the edge.
    const auto path = draw::BezierPath::roundedRect(draw::insetRect(bounds(), 0.5, 0.5), 3, 3);
    ctx.fill(path, namedOr("styleTrayBackground", draw::Color::calibratedGray(0.91, 1)));
    ctx.setLineWidth(1);
    ctx.stroke(path, namedOr("styleTrayBorder", draw::Color::calibratedGray(0.7, 1)), draw::LineStyleSource::Context);
}

ZDStyleBox::ZDStyleBox(const draw::Rect& frame) : kit::View(frame) {
    // The subview list owns the tray; background_ is a plain pointer to it, valid as long as the
    // tray stays in this view.
    background_ = addSubview(std::make_unique<ZDStyleBoxBackground>(bounds()));
}
