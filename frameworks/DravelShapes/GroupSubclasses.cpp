/*
 * Implements two special groups. One can use its last member as a background that frames the
 * others with margins, and can collapse until that background alone shows. The other keeps its
 * members as a grid of cells, row after row in one list, and lays them out from the widest and
 * tallest cell of each column and row. Both derive their bounds from the members, so a change runs
 * from the members or margins to a recompute and then to the change notice. While they edit their
 * own members they raise memberChangeDepth_, which marks the resulting notices as the group's own
 * doing.
 */
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/PropertyListContext.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"

// ---- Subgraph ---------------------------------------------------------------------------

draw::Rect Subgraph::innerBounds() const {
    // The background is the last member, so leaving one off the end gives the framed members. This
    // relies on backgroundGraphic() being null when there are no members.
    std::vector<std::shared_ptr<Graphic>> others(graphics_.begin(), graphics_.end() - (backgroundGraphic() ? 1 : 0));
    return computeBoundsWithGraphics(others);
}

void Subgraph::setHasBackground(bool on, fnd::UndoManager* undoManager) {
    if (on == hasBackground_) return;
    // The undo step calls the same setter with the opposite value, which registers the redo in its
    // turn. The early return above keeps calls that change nothing out of the undo stack.
    registerUndo(undoManager, [on, undoManager](Graphic& g) { static_cast<Subgraph&>(g).setHasBackground(!on, undoManager); });
    willChange();
    hasBackground_ = on;
    // Whether the last member frames the others changes the bounds.
    recomputeBounds();
    didChange(GraphicChangeGeometry);
}

void Subgraph::setMargins(Margins m, fnd::UndoManager* undoManager) {
    // One margin out of range refuses the whole set, so the four sides never change in part.
    for (double v : {m.left, m.top, m.right, m.bottom})
        if (!isValidMargin(v)) return;
    if (m == margins_) return;
    Margins old = margins_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) { static_cast<Subgraph&>(g).setMargins(old, undoManager); });
    willChange();
    margins_ = m;
    recomputeBounds();
    didChange(GraphicChangeGeometry);
    // Comes last because connected lines have to be placed against the new bounds.
    resetConnectionsWithUndoManager(undoManager);
}

void Subgraph::setBackgroundGraphic(std::shared_ptr<Graphic> background, fnd::UndoManager* undoManager) {
    if (!background) return;
    auto list = graphics_;
    // A graphic that is already a member is moved to the back instead of being listed twice:
    // choosing B from A, B, C gives A, C, B.
    std::erase(list, background);
    list.push_back(std::move(background));
    willChange();
    // The list first and the flag after it: undone, the flag goes before the
    // list, so the last member is never fitted as if it were the background.
    setGraphics(std::move(list), undoManager);
    setHasBackground(true, undoManager);
    // setHasBackground returns at once when the flag was already on, so a new graphic taking over
    // as background is fitted here explicitly.
    if (framesMembers()) fitBackgroundWithUndoManager(undoManager);
    didChange(GraphicChangeGeometry);
}

void Subgraph::fitBackgroundWithUndoManager(fnd::UndoManager* undoManager) {
    if (!framesMembers()) return;
    draw::Rect inner = innerBounds();
    // Grows the members' box by the margins. Members from x 100 to 300 with margins of 10 left and
    // 20 right give x 90 and width 230, so the right edge lies at 320.
    draw::Rect r{inner.x() - margins_.left, inner.y() - margins_.top, inner.width() + margins_.left + margins_.right,
                 inner.height() + margins_.top + margins_.bottom};
    if (Graphic* bg = backgroundGraphic()) {
        ++memberChangeDepth_;
        bg->setBounds(r, undoManager);
        --memberChangeDepth_;
    }
    // Assigned directly, because setBoundsRaw would read the rectangle as a request to move the
    // members or change the margins.
    bounds_ = r;
    rotation_ = 0;
}

void Subgraph::recomputeBounds() {
    // Collapsed is tested first: fitting the background here would stretch it over the hidden
    // members again and lose the collapsed size.
    if (collapsed_ && backgroundGraphic()) {
        bounds_ = backgroundGraphic()->frame();
        rotation_ = 0;
        return;
    }
    if (framesMembers()) {
        // The background follows the members (derived, so it records nothing).
        fitBackgroundWithUndoManager(nullptr);
        return;
    }
    Group::recomputeBounds();
}

void Subgraph::setBoundsRaw(const draw::Rect& nb) {
    if (!framesMembers()) return Group::setBoundsRaw(nb);
    // Moving keeps the margins: the members go along.
    draw::Rect ob = bounds_;
    // An unchanged size means a move. The background is left out of the loop because
    // recomputeBounds fits it to the moved members afterwards; moving it as well would be wasted
    // work.
    if (nb.width() == ob.width() && nb.height() == ob.height()) {
        ++memberChangeDepth_;
        for (auto& g : graphics_)
            if (g.get() != backgroundGraphic()) g->moveBy(nb.x() - ob.x(), nb.y() - ob.y(), nullptr);
        --memberChangeDepth_;
        recomputeBounds();
        return;
    }
    // Otherwise the margins take the difference around the members.
    draw::Rect inner = innerBounds();
    // With members starting at x 100, a new left edge at 85 gives a left margin of 15. An edge at
    // 120 would cut into the members, so the margin becomes 0 and the recompute puts the edge back
    // at 100. The resulting bounds can therefore differ from the ones asked for.
    margins_ = {std::fmax(0, inner.minX() - nb.minX()), std::fmax(0, inner.minY() - nb.minY()),
                std::fmax(0, nb.maxX() - inner.maxX()), std::fmax(0, nb.maxY() - inner.maxY())};
    recomputeBounds();
}

Graphic::SavedGeometry Subgraph::saveGeometry() const {
    SavedGeometry g = Group::saveGeometry();
    // The margins are saved beside the bounds because a framed subgraph's bounds follow from
    // members and margins. The order left, top, right, bottom must match the indexes read in
    // restoreGeometry.
    g.extra = fnd::Value(fnd::array({margins_.left, margins_.top, margins_.right, margins_.bottom}));
    return g;
}

void Subgraph::restoreGeometry(const SavedGeometry& saved, fnd::UndoManager* undoManager) {
    const fnd::Value& m = saved.extra;
    if (framesMembers() && m.isArray() && m.size() == 4) {
        // Margins are restored first, since they recompute the bounds. If that already gives the
        // saved bounds, nothing more is needed; otherwise the base class restores the rest,
        // bypassing Group's version.
        setMargins({m[0].realValue(10), m[1].realValue(10), m[2].realValue(10), m[3].realValue(10)}, undoManager);
        if (!(bounds_ == saved.bounds)) Graphic::restoreGeometry(saved, undoManager);
        return;
    }
    Group::restoreGeometry(saved, undoManager);
}

void Subgraph::updateGraphicByTrackingKnob(ZDKnobTrackingState& state, draw::Point point, fnd::UndoManager* undoManager) {
    if (!framesMembers()) return Group::updateGraphicByTrackingKnob(state, point, undoManager);
    const draw::Rect& G = bounds_;
    Margins m = margins_;
    // These four are the edges of the members' box, found by taking the margins off the bounds.
    // Bounds at x 90 with width 230 and margins 10 and 20 give left 100 and right 300.
    double left = G.x() + m.left, top = G.y() + m.top;
    double right = left + G.width() - (m.left + m.right), bottom = top + G.height() - (m.top + m.bottom);
    // The pointer in the subgraph's own axes.
    draw::Point c = center();
    double th = draw::degreesToRadians(rotation_);
    draw::Point d = point - c;
    // Turns the pointer back by the rotation about the centre so it can be compared with upright
    // edges. At 90 degrees, a pointer 5 below the centre reads as 5 to its right.
    draw::Point p{c.x + std::cos(th) * d.x + std::sin(th) * d.y, c.y - std::sin(th) * d.x + std::cos(th) * d.y};
    int k = state.knob();
    bool centring = state.shouldCenter();
    // Knobs 1 to 3 set the left margin and 5 to 7 the right; the second chain handles top and
    // bottom. The corners 1, 3, 5 and 7 match in both chains and so change two margins. A pointer
    // inside the members' box gives 0, never a negative margin: with left at 100, x 85 gives 15
    // and x 110 gives 0.
    if (k == 1 || k == 2 || k == 3) {
        m.left = p.x < left ? left - p.x : 0;
        // When centring, the opposite side takes the same margin, so the frame grows evenly around
        // the members.
        if (centring) m.right = m.left;
    } else if (k == 5 || k == 6 || k == 7) {
        m.right = p.x > right ? p.x - right : 0;
        if (centring) m.left = m.right;
    }
    if (k == 1 || k == 7 || k == 8) {
        m.top = p.y < top ? top - p.y : 0;
        if (centring) m.bottom = m.top;
    } else if (k == 3 || k == 4 || k == 5) {
        m.bottom = p.y > bottom ? p.y - bottom : 0;
        if (centring) m.top = m.bottom;
    }
    // No undo of its own: the end of the drag records it.
    setMargins(m, nullptr);
}

// Switches the state only and leaves the background's size alone; collapseWithUndoManager and
// expandWithUndoManager do the resizing and moving around it.
void Subgraph::setCollapsed(bool on, fnd::UndoManager* undoManager) {
    if (on == collapsed_) return;
    registerUndo(undoManager, [on, undoManager](Graphic& g) { static_cast<Subgraph&>(g).setCollapsed(!on, undoManager); });
    willChange();
    collapsed_ = on;
    recomputeBounds();
    didChange(GraphicChangeGeometry | GraphicChangeContent);
}

void Subgraph::setCollapsedSize(draw::Size size, fnd::UndoManager* undoManager) {
    // Written as a negated comparison so that NaN is refused too, since any comparison with NaN is
    // false.
    if (!(size.width > 0) || !(size.height > 0) || !std::isfinite(size.width) || !std::isfinite(size.height)) return;
    if (size == collapsedSize_) return;
    draw::Size old = collapsedSize_;
    registerUndo(undoManager, [old, undoManager](Graphic& g) { static_cast<Subgraph&>(g).setCollapsedSize(old, undoManager); });
    willChange();
    collapsedSize_ = size;
    // While expanded the size is only remembered for the next collapse. While collapsed the
    // background takes it at once, keeping its centre.
    if (collapsed_) {
        if (Graphic* bg = backgroundGraphic()) {
            ++memberChangeDepth_;
            bg->setCenter(bg->center(), size, undoManager);
            --memberChangeDepth_;
        }
        recomputeBounds();
    }
    didChange(GraphicChangeGeometry);
}

void Subgraph::collapseWithUndoManager(fnd::UndoManager* undoManager) {
    Graphic* bg = backgroundGraphic();
    if (collapsed_ || !bg) return;
    willChange();
    draw::Point c = bg->center();
    // The state changes before the background shrinks, so a recompute reads the background's frame
    // instead of fitting it to the members. Undo runs in reverse: the background regains its size
    // while still collapsed, and only then does the subgraph expand.
    setCollapsed(true, undoManager);
    ++memberChangeDepth_;
    bg->setCenter(c, collapsedSize_, undoManager);
    --memberChangeDepth_;
    recomputeBounds();
    didChange(GraphicChangeGeometry);
    resetConnectionsWithUndoManager(undoManager);
}

void Subgraph::expandWithUndoManager(fnd::UndoManager* undoManager) {
    if (!collapsed_ || !backgroundGraphic()) return;
    willChange();
    draw::Point c = backgroundGraphic()->center();
    // Set directly, because setCollapsed would register its undo step here, ahead of the members'
    // moves.
    collapsed_ = false;
    // Needs at least one member besides the background; otherwise there is no inner box to centre.
    if (graphics_.size() >= 2) {
        // The members come back where the collapsed background now stands.
        draw::Rect inner = innerBounds();
        // Moves the members' box so that its centre falls on the background's. A background
        // centred at x 200 and members centred at x 150 give a move of 50 to the right.
        double dx = c.x - inner.midX(), dy = c.y - inner.midY();
        ++memberChangeDepth_;
        for (auto& g : graphics_)
            if (g.get() != backgroundGraphic()) g->moveBy(dx, dy, undoManager);
        --memberChangeDepth_;
        fitBackgroundWithUndoManager(undoManager);
    }
    // Recorded last, so undoing collapses first and the members then go back
    // while the background alone gives the bounds (undone expanded, each move
    // would fit the background to the members again).
    registerUndo(undoManager, [undoManager](Graphic& g) { static_cast<Subgraph&>(g).setCollapsed(true, undoManager); });
    recomputeBounds();
    didChange(GraphicChangeGeometry);
    resetConnectionsWithUndoManager(undoManager);
}

bool Subgraph::isHitByPoint(draw::Point p, double padding, bool clickThrough) const {
    if (collapsed_) return backgroundGraphic() && backgroundGraphic()->isHitByPoint(p, padding, clickThrough);
    return Group::isHitByPoint(p, padding, clickThrough);
}

Graphic* Subgraph::hitGraphic(draw::Point p, double padding, bool clickThrough) {
    // The members keep their places while collapsed, so without this test a click could select one
    // that is not shown.
    if (collapsed_) return isHitByPoint(p, padding, clickThrough) ? backgroundGraphic() : nullptr;
    return Group::hitGraphic(p, padding, clickThrough);
}

void Subgraph::drawWithViewSettingsAndNoShadow(draw::Context& cx, const ZDDrawingViewProperties& properties) const {
    if (!collapsed_) return Group::drawWithViewSettingsAndNoShadow(cx, properties);
    // The hidden members are skipped, but the selection is still drawn for the subgraph itself,
    // around its collapsed bounds.
    if (Graphic* bg = backgroundGraphic()) bg->drawWithViewSettings(cx, properties);
    if (properties.drawSelection && properties.graphicIsSelected(*this)) drawSelection(cx, properties);
}

void Subgraph::drawShadowAtLevel(draw::Context& cx, const ZDDrawingViewProperties& properties, int level) const {
    if (!collapsed_) return Group::drawShadowAtLevel(cx, properties, level);
    // Collapsed, only the background shows.
    if (Graphic* bg = backgroundGraphic()) bg->drawShadowAtLevel(cx, properties, level);
}

fnd::Value Subgraph::propertyListRepresentation(PropertyListExportContext* context) const {
    fnd::Value v = Group::propertyListRepresentation(context);
    // The two flags are written only when set; loading reads a missing flag as false.
    if (collapsed_) v.set("Collapsed", true);
    if (hasBackground_) v.set("HasBackground", true);
    v.set("Margins", fnd::array({margins_.left, margins_.top, margins_.right, margins_.bottom}));
    v.set("CollapsedSize", fnd::stringFromSize({collapsedSize_.width, collapsedSize_.height}));
    return v;
}

void Subgraph::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                              bool preserveUniqueID) {
    Group::loadPropertyListRepresentation(plist, context, preserveUniqueID);
    // A background needs a member to serve as one, and collapsing needs a background. Without
    // these checks a loaded subgraph could be collapsed with nothing to draw or hit.
    hasBackground_ = plist["HasBackground"].boolValue(false) && !graphics_.empty();
    collapsed_ = plist["Collapsed"].boolValue(false) && hasBackground_;
    // Each bad margin is replaced on its own, where setMargins refuses the whole set, so one bad
    // number does not lose the other three.
    auto valid = [](double m) {
        if (isValidMargin(m)) return m;
        fnd::logf("A subgraph margin that is not a finite number from 0 to 1000000 points was refused; it reads as 10");
        return 10.0;
    };
    const fnd::Value& ms = plist["Margins"];
    if (ms.isArray() && ms.size() == 4) {
        margins_ = {valid(ms[0].realValue(10)), valid(ms[1].realValue(10)), valid(ms[2].realValue(10)), valid(ms[3].realValue(10))};
    } else {
        // Without a list of four, a single Margin value serves all sides, and 10 is used when that
        // is absent too.
        double m = valid(plist["Margin"].realValue(10));
        margins_ = {m, m, m, m};
    }
    fnd::SizeValue size;
    if (plist["CollapsedSize"].isString() && fnd::sizeFromString(plist["CollapsedSize"].stringValue(), size) &&
        std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0)
        collapsedSize_ = {size.width, size.height};
    else if (collapsed_ && backgroundGraphic())
        collapsedSize_ = backgroundGraphic()->geometricBounds().size;  // older lists: the background's size
    // Has to follow the flags and margins, which were not yet read when Group loaded the members.
    recomputeBounds();
}

// ---- TableGroup -------------------------------------------------------------------------

void TableGroup::drawWithViewSettingsAndNoShadow(draw::Context& cx, const ZDDrawingViewProperties& properties) const {
    // All shadows are drawn before any cell, and the cells then without theirs, so a cell's shadow
    // cannot fall on a neighbour.
    if (properties.drawShadows) Group::drawShadowAtLevel(cx, properties, 1);
    bool selected = properties.drawSelection && properties.graphicIsSelected(*this);
    // Members are listed front first, so going backwards paints the frontmost last.
    for (auto it = graphics_.rbegin(); it != graphics_.rend(); ++it) (*it)->drawWithViewSettingsAndNoShadow(cx, properties);
    if (selected) drawSelection(cx, properties);
}

std::shared_ptr<TableGroup> TableGroup::tableWithGraphics(std::vector<std::shared_ptr<Graphic>> graphics,
                                                          const draw::Rect& bounds, int rows,
                                                          const std::vector<double>& rowHeights, int columns,
                                                          const std::vector<double>& columnWidths) {
    // The count and the null check come before any graphic is resized, so a refused call leaves
    // them all as they were.
    if (rows <= 0 || columns <= 0 || graphics.size() != static_cast<std::size_t>(rows * columns)) return nullptr;
    for (const auto& g : graphics)
        if (!g) return nullptr;
    // A size missing, negative or not finite takes an equal share of the bounds.
    auto sizeAt = [](const std::vector<double>& sizes, int i, double share) {
        // The share is always taken from the full bounds, not from what is left. Width 300 with
        // three columns and a single given width of 50 yields 50, 100 and 100, so the table may
        // end up narrower or wider than the bounds.
        double v = static_cast<std::size_t>(i) < sizes.size() ? sizes[static_cast<std::size_t>(i)] : share;
        return std::isfinite(v) && v >= 0 ? v : share;
    };
    double y = bounds.y();
    for (int r = 0; r < rows; ++r) {
        double h = sizeAt(rowHeights, r, bounds.height() / rows);
        double x = bounds.x();
        for (int c = 0; c < columns; ++c) {
            double w = sizeAt(columnWidths, c, bounds.width() / columns);
            // Cells are stored row by row: in a table of three columns, row 1 column 2 is index 5.
            // The rest of the class depends on this order.
            graphics[static_cast<std::size_t>(r * columns + c)]->setBounds({x, y, w, h}, nullptr);
            x += w;
        }
        y += h;
    }
    auto t = std::make_shared<TableGroup>();
    t->adoptGraphics(std::move(graphics));
    t->rows_ = rows;
    t->columns_ = columns;
    return t;
}

// Answers null outside the grid, and also for a place inside it that the member list does not
// reach.
Graphic* TableGroup::graphicAtRow(int row, int column) const {
    if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return nullptr;
    std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
    return i < graphics_.size() ? graphics_[i].get() : nullptr;
}

// The inverse of graphicAtRow: with three columns, index 5 gives row 1, column 2. Testing columns_
// in the loop condition prevents a division by zero. A member beyond the last row still fills in
// row and column but answers false, so callers must check the result.
bool TableGroup::rowAndColumnOfGraphic(const Graphic* graphic, int& row, int& column) const {
    for (std::size_t i = 0; i < graphics_.size() && columns_ > 0; ++i) {
        if (graphics_[i].get() != graphic) continue;
        row = static_cast<int>(i) / columns_;
        column = static_cast<int>(i) % columns_;
        return row < rows_;
    }
    return false;
}

// A column is as wide as its widest cell. Enlarging one cell therefore widens the column, but
// shrinking one from 100 to 60 beside an 80 still gives 80, which is why spreadCellSize must run
// before a new layout.
std::vector<double> TableGroup::columnWidths() const {
    std::vector<double> out(static_cast<std::size_t>(std::max(columns_, 0)), 0.0);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c)
            if (Graphic* g = graphicAtRow(r, c)) out[static_cast<std::size_t>(c)] = std::fmax(out[static_cast<std::size_t>(c)], g->frame().width());
    return out;
}

std::vector<double> TableGroup::rowHeights() const {
    std::vector<double> out(static_cast<std::size_t>(std::max(rows_, 0)), 0.0);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c)
            if (Graphic* g = graphicAtRow(r, c)) out[static_cast<std::size_t>(r)] = std::fmax(out[static_cast<std::size_t>(r)], g->frame().height());
    return out;
}

// Computed from the column and row sizes, not from the cell's own frame. With the table at x 10
// and widths 50, 100, 100, column 2 starts at 160. A graphic that is not a cell gives an empty
// rectangle.
draw::Rect TableGroup::tableBoundsOfGraphic(const Graphic* graphic) const {
    int row = 0, column = 0;
    if (!rowAndColumnOfGraphic(graphic, row, column)) return {};
    auto widths = columnWidths();
    auto heights = rowHeights();
    double x = bounds_.x(), y = bounds_.y();
    for (int c = 0; c < column; ++c) x += widths[static_cast<std::size_t>(c)];
    for (int r = 0; r < row; ++r) y += heights[static_cast<std::size_t>(r)];
    return {x, y, widths[static_cast<std::size_t>(column)], heights[static_cast<std::size_t>(row)]};
}

// Its undo step holds the cell list and the counts but no frames, and it does no layout. The row
// and column operations therefore pass null here, record the structure themselves and lay out
// afterwards.
void TableGroup::setCells(std::vector<std::shared_ptr<Graphic>> cells, int rows, int columns, fnd::UndoManager* undoManager) {
    int oldRows = rows_, oldColumns = columns_;
    auto oldCells = graphics_;
    registerUndo(recorded(undoManager), [oldCells, oldRows, oldColumns, undoManager](Graphic& g) {
        static_cast<TableGroup&>(g).setCells(oldCells, oldRows, oldColumns, undoManager);
    });
    willChange();
    // Between adopting the cells and setting the counts, list and grid disagree. The raised depth
    // keeps graphicDidChange from laying out by the stale counts.
    ++memberChangeDepth_;
    adoptGraphics(std::move(cells));
    rows_ = rows;
    columns_ = columns;
    --memberChangeDepth_;
    didChange(GraphicChangeGeometry | GraphicChangeContent);
}

// Must be called before the change, as it captures the current cells, their frames and the counts.
// The shared pointers keep removed cells alive for as long as the undo step exists.
void TableGroup::recordStructureForUndo(fnd::UndoManager* undoManager) {
    undoManager = recorded(undoManager);
    if (!undoManager) return;
    std::vector<draw::Rect> frames;
    frames.reserve(graphics_.size());
    for (const auto& g : graphics_) frames.push_back(g->geometricBounds());
    registerUndo(undoManager, [cells = graphics_, frames = std::move(frames), rows = rows_, columns = columns_,
                               undoManager](Graphic& g) {
        static_cast<TableGroup&>(g).restoreStructure(cells, frames, rows, columns, undoManager);
    });
}

void TableGroup::restoreStructure(std::vector<std::shared_ptr<Graphic>> cells, std::vector<draw::Rect> frames, int rows,
                                  int columns, fnd::UndoManager* undoManager) {
    // Records the present state first, so that undoing can be redone and the two snapshots
    // alternate.
    recordStructureForUndo(undoManager);
    willChange();
    ++memberChangeDepth_;
    adoptGraphics(std::move(cells));
    rows_ = rows;
    columns_ = columns;
    // The frames are set without undo because the snapshot just recorded already covers them.
    for (std::size_t i = 0; i < graphics_.size() && i < frames.size(); ++i) graphics_[i]->setBounds(frames[i], nullptr);
    --memberChangeDepth_;
    recomputeBounds();
    didChange(GraphicChangeGeometry | GraphicChangeContent);
}

void TableGroup::_fixupAllCells(fnd::UndoManager* undoManager) { layOutCellsFrom(bounds_.origin, undoManager); }

void TableGroup::layOutCellsFrom(draw::Point origin, fnd::UndoManager* undoManager) {
    if (rows_ <= 0 || columns_ <= 0) return;
    // Both lists are measured before any cell is resized, so the layout works from one consistent
    // set of sizes.
    auto widths = columnWidths();
    auto heights = rowHeights();
    double y0 = origin.y, x0 = origin.x;
    willChange();
    ++memberChangeDepth_;
    double y = y0;
    for (int r = 0; r < rows_; ++r) {
        double x = x0;
        for (int c = 0; c < columns_; ++c) {
            if (Graphic* g = graphicAtRow(r, c))
                g->setBounds({x, y, widths[static_cast<std::size_t>(c)], heights[static_cast<std::size_t>(r)]}, recorded(undoManager));
            // Advances even where there is no cell, so the later columns stay in line.
            x += widths[static_cast<std::size_t>(c)];
        }
        y += heights[static_cast<std::size_t>(r)];
    }
    --memberChangeDepth_;
    recomputeBounds();
    didChange(GraphicChangeGeometry);
}

void TableGroup::duplicateRow(int row, fnd::UndoManager* undoManager) {
    if (row < 0 || row >= rows_) return;
    auto cells = graphics_;
    std::vector<std::shared_ptr<Graphic>> copies;
    for (int c = 0; c < columns_; ++c) copies.push_back(graphicAtRow(row, c)->copy());
    // The copies go directly below their row: with three columns, duplicating row 1 inserts at
    // index 6.
    cells.insert(cells.begin() + static_cast<long>((row + 1) * columns_), copies.begin(), copies.end());
    // One snapshot covers the whole operation, so the cell change and the layout after it are
    // given no undo manager. Passing it on would add further steps for the same edit.
    recordStructureForUndo(undoManager);
    setCells(std::move(cells), rows_ + 1, columns_, nullptr);
    _fixupAllCells(nullptr);
}

void TableGroup::duplicateColumn(int column, fnd::UndoManager* undoManager) {
    if (column < 0 || column >= columns_) return;
    std::vector<std::shared_ptr<Graphic>> cells;
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            // The list is rebuilt because a new column shifts the index of nearly every cell: A B
            // over C D with column 0 duplicated becomes A A B over C C D, the second of each pair
            // being the copy.
            cells.push_back(graphics_[static_cast<std::size_t>(r * columns_ + c)]);
            if (c == column) cells.push_back(graphicAtRow(r, c)->copy());
        }
    recordStructureForUndo(undoManager);
    setCells(std::move(cells), rows_, columns_ + 1, nullptr);
    _fixupAllCells(nullptr);
}

void TableGroup::removeRow(int row, fnd::UndoManager* undoManager) {
    // The last row stays, as an empty grid could not be laid out or extended again.
    if (row < 0 || row >= rows_ || rows_ <= 1) return;
    auto cells = graphics_;
    // With three columns, removing row 1 erases indexes 3 to 5.
    cells.erase(cells.begin() + static_cast<long>(row * columns_), cells.begin() + static_cast<long>((row + 1) * columns_));
    recordStructureForUndo(undoManager);
    setCells(std::move(cells), rows_ - 1, columns_, nullptr);
    _fixupAllCells(nullptr);
}

void TableGroup::removeColumn(int column, fnd::UndoManager* undoManager) {
    if (column < 0 || column >= columns_ || columns_ <= 1) return;
    std::vector<std::shared_ptr<Graphic>> cells;
    // A column's cells are scattered through the list, one to each row, so the others are
    // collected in order instead of erasing a range.
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c)
            if (c != column) cells.push_back(graphics_[static_cast<std::size_t>(r * columns_ + c)]);
    recordStructureForUndo(undoManager);
    setCells(std::move(cells), rows_, columns_ - 1, nullptr);
    _fixupAllCells(nullptr);
}

void TableGroup::spreadCellSize(const Graphic& member, fnd::UndoManager* undoManager) {
    int row = 0, column = 0;
    if (!rowAndColumnOfGraphic(&member, row, column)) return;
    draw::Rect cell = member.frame();
    // Without the raised depth, each resized neighbour would come back through graphicDidChange
    // and spread its own size in turn.
    ++memberChangeDepth_;
    // Column mates take the member's width and row mates its height, each keeping its other
    // dimension. Positions are left as they are, so cells may overlap until layOutCellsFrom runs.
    for (int r = 0; r < rows_; ++r)
        if (Graphic* g = graphicAtRow(r, column); g && g != &member && g->frame().width() != cell.width()) {
            draw::Rect b = g->geometricBounds();
            g->setBounds({b.x(), b.y(), cell.width(), b.height()}, undoManager);
        }
    for (int c = 0; c < columns_; ++c)
        if (Graphic* g = graphicAtRow(row, c); g && g != &member && g->frame().height() != cell.height()) {
            draw::Rect b = g->geometricBounds();
            g->setBounds({b.x(), b.y(), b.width(), cell.height()}, undoManager);
        }
    --memberChangeDepth_;
}

void TableGroup::graphicDidChange(Graphic& member, int changeCode, const draw::Rect& oldDrawingBounds) {
    int row = 0, column = 0;
    // Only a geometry change made to a cell from outside leads to a new layout. During a
    // manipulation it waits for the end, and changes the table makes itself are passed on without
    // one.
    if (manipulating_ || memberChangeDepth_ != 0 || !(changeCode & GraphicChangeGeometry) ||
        !rowAndColumnOfGraphic(&member, row, column)) {
        Group::graphicDidChange(member, changeCode, oldDrawingBounds);
        return;
    }
    // The table keeps its origin; the others of the cell's column and row
    // take its size. The layout follows from the sizes, so undoing the
    // cell's change brings the others back too.
    draw::Point origin = bounds_.origin;
    spreadCellSize(member, nullptr);
    Group::graphicDidChange(member, changeCode, oldDrawingBounds);
    layOutCellsFrom(origin, nullptr);
}

void TableGroup::startManipulationOfContainedGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, bool) {
    manipulated_.clear();
    for (const auto& g : graphics) {
        int r = 0, c = 0;
        if (g && rowAndColumnOfGraphic(g.get(), r, c)) manipulated_.push_back(g);
    }
    // Every member saves its state, not just the manipulated ones, because the layout at the end
    // may move or resize any cell.
    for (const auto& g : graphics_) g->saveGeometricBoundsStateForImpendingManipulation();
    manipulationOrigin_ = bounds_.origin;
    // From here on graphicDidChange leaves the other cells alone, so the manipulated ones can move
    // freely until the end.
    manipulating_ = true;
}

void TableGroup::endManipulationOfContainedGraphics() {
    if (!manipulating_) return;
    manipulating_ = false;
    fnd::UndoManager* um = undoManager();
    // If two manipulated cells share a column, the first decides its width, having already given
    // it to the second by the time that one is spread.
    for (const auto& g : manipulated_) spreadCellSize(*g, nullptr);
    layOutCellsFrom(manipulationOrigin_, nullptr);
    // One step back to the cells as they were.
    if (um) um->beginUndoGrouping();
    // The spread and layout above recorded nothing. Each member records its own change here,
    // against the state saved at the start, and the grouping joins these into one step.
    for (const auto& g : graphics_) g->finishGeometricManipulationWithUndoManager(um);
    if (um) um->endUndoGrouping();
    manipulated_.clear();
}

bool TableGroup::_extendAxis(int axis, double extent, fnd::UndoManager* undoManager) {
    // Also guarantees that the size lists below are not empty, which the call to back() needs.
    if (rows_ <= 0 || columns_ <= 0 || !std::isfinite(extent)) return false;
    bool changed = false;
    for (;;) {
        auto sizes = axis == 1 ? columnWidths() : rowHeights();
        double far = axis == 1 ? bounds_.maxX() : bounds_.maxY();
        double last = sizes.back();
        // A last column or row without size would leave the far edge where it is however many were
        // added.
        if (last <= 0) break;
        // A pointer far off grows the table only up to the largest table.
        if (extent >= far + last / 2 && static_cast<int>(sizes.size()) < MaximumRowsOrColumns) {
            axis == 1 ? duplicateColumn(columns_ - 1, undoManager) : duplicateRow(rows_ - 1, undoManager);
        } else if (extent < far - last / 2 && sizes.size() > 1) {
            axis == 1 ? removeColumn(columns_ - 1, undoManager) : removeRow(rows_ - 1, undoManager);
        } else {
            break;
        }
        changed = true;
    }
    return changed;
}

void TableGroup::updateGraphicByTrackingKnob(ZDKnobTrackingState& state, draw::Point point, fnd::UndoManager* undoManager) {
    int k = state.knob();
    // Knob 6 works on columns and knob 4 on rows. The pointer is compared directly with the
    // upright bounds, so a rotated table falls back to the ordinary resize.
    if ((k == 6 || k == 4) && rotation_ == 0) {
        _extendAxis(k == 6 ? 1 : 0, k == 6 ? point.x : point.y, undoManager);
        resetConnectionsWithUndoManager(undoManager);
        return;
    }
    Group::updateGraphicByTrackingKnob(state, point, undoManager);
}

fnd::Value TableGroup::propertyListRepresentation(PropertyListExportContext* context) const {
    fnd::Value v = Group::propertyListRepresentation(context);
    v.set("Rows", rows_);
    v.set("Columns", columns_);
    return v;
}

void TableGroup::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                                bool preserveUniqueID) {
    // Runs first, because the counts below are checked against the members it loads.
    Group::loadPropertyListRepresentation(plist, context, preserveUniqueID);
    long r = plist["Rows"].integerValue(0), c = plist["Columns"].integerValue(0);
    // A grid that does not match the members is dropped rather than trusted
    // (each count at most the members' number, so the product cannot overflow).
    const long cells = static_cast<long>(graphics_.size());
    if (r > 0 && c > 0 && r <= cells && c <= cells && r * c == cells) {
        rows_ = static_cast<int>(r);
        columns_ = static_cast<int>(c);
    } else {
        // With a grid of 0 by 0 the members remain but no cell can be looked up and layouts do
        // nothing. An error is added only if the list gave some count; one without either is
        // accepted silently.
        rows_ = columns_ = 0;
        if (context && (r != 0 || c != 0)) context->addError("A table's rows and columns do not match its cells.");
    }
}
