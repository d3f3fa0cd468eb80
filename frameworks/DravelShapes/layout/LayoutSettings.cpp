/*
 * Changes layout settings by copy and store: a setter copies the model's LayoutInfo, alters the
 * copy and hands it to change(), which writes it back with the undo manager. Values are checked
 * before the copy is made, so a refused value leaves the model and the undo stack as they were.
 * The rank and line length setters alter entries for several graphics in one copy, so one call
 * makes one change to undo.
 */
#include "DravelShapes/layout/LayoutSettings.h"

#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/layout/LayoutGraph.h"

namespace {
// Both ends, 0 and 1000, pass; negative numbers, NaN and infinities do not.
bool usable(double v) { return std::isfinite(v) && v >= 0 && v <= 1000; }
}  // namespace

void LayoutSettings::change(LayoutInfo info, fnd::UndoManager* um) {
    // Storing an equal value would record an undo step that does nothing.
    if (info == model_.layoutInfo()) return;
    model_.setLayoutInfo(info, um);
}

// The check is an expression over v, the setter's parameter; a setter given true as its check
// takes every value. A refused value returns silently.
#define ZD_LAYOUT_SETTER(name, type, field, check)          \
    void LayoutSettings::name(type v, fnd::UndoManager* um) { \
        if (!(check)) return;                                 \
        LayoutInfo info = model_.layoutInfo();                \
        info.field = v;                                       \
        change(info, um);                                     \
    }

ZD_LAYOUT_SETTER(setLayoutTarget, int, layoutTarget, true)
ZD_LAYOUT_SETTER(setHierarchicalOrientation, int, hierarchicalOrientation, v >= 0 && v <= 3)
ZD_LAYOUT_SETTER(setLayoutType, int, layoutType, true)
ZD_LAYOUT_SETTER(setDotRankSep, double, dotRankSep, usable(v))
ZD_LAYOUT_SETTER(setDotNodeSep, double, dotNodeSep, usable(v))
ZD_LAYOUT_SETTER(setNeatoLineLength, double, neatoLineLength, usable(v))
ZD_LAYOUT_SETTER(setNeatoSeparation, double, neatoSeparation, usable(v))
ZD_LAYOUT_SETTER(setNeatoOverlap, bool, neatoOverlap, true)
ZD_LAYOUT_SETTER(setCircoMinDist, double, circoMinDist, usable(v))
ZD_LAYOUT_SETTER(setTwoPiRankSep, double, twoPiRankSep, usable(v))
ZD_LAYOUT_SETTER(setTwopiSeparation, double, twopiSeparation, usable(v))
ZD_LAYOUT_SETTER(setTwopiOverlap, bool, twopiOverlap, true)
ZD_LAYOUT_SETTER(setLayoutNow, bool, layoutNow, true)
#undef ZD_LAYOUT_SETTER

void LayoutSettings::setAutoLayout(int v, fnd::UndoManager* um) {
    if (v < 0) return;
    LayoutInfo info = model_.layoutInfo();
    // Goes through LayoutInfo's own setter rather than a plain field, which is why the macro does
    // not generate this one.
    info.setAutoLayout(v);
    change(info, um);
}

void LayoutSettings::setLayoutEngine(const std::string& engine, fnd::UndoManager* um) {
    // An unknown engine name keeps the current engine.
    if (!LayoutEngineIsKnown(engine)) return;
    LayoutInfo info = model_.layoutInfo();
    info.engine = engine;
    change(info, um);
}

int LayoutSettings::rankForGraphic(Graphic& g) const { return info().rankForGraphicID(g.getUID()); }

void LayoutSettings::setRank(const std::vector<Graphic*>& graphics, int rank, fnd::UndoManager* um) {
    LayoutInfo info = model_.layoutInfo();
    for (Graphic* g : graphics) {
        if (!g) continue;
        // AnyRank is stored as the absence of an entry, so the map holds only graphics with a rank
        // set.
        if (rank == LayoutInfo::AnyRank) info.ranks.erase(g->getUID());
        else info.ranks[g->getUID()] = rank;
    }
    change(info, um);
}

void LayoutSettings::makeGraphicsAnyRank(const std::vector<Graphic*>& g, fnd::UndoManager* um) { setRank(g, LayoutInfo::AnyRank, um); }
void LayoutSettings::makeGraphicsMinRank(const std::vector<Graphic*>& g, fnd::UndoManager* um) { setRank(g, LayoutInfo::MinRank, um); }
void LayoutSettings::makeGraphicsMaxRank(const std::vector<Graphic*>& g, fnd::UndoManager* um) { setRank(g, LayoutInfo::MaxRank, um); }

void LayoutSettings::makeGraphicsSameRank(const std::vector<Graphic*>& g, fnd::UndoManager* um) {
    // Ends one above the highest stored rank, counting from 0: ranks 0 and 2 give 3, and no ranks
    // give 0. The graphics' own old ranks count too, so repeating the call moves them to a higher
    // rank.
    int next = 0;
    for (const auto& [uid, rank] : info().ranks)
        if (rank >= next) next = rank + 1;
    setRank(g, next, um);
}

std::optional<double> LayoutSettings::lineLengthForLine(Graphic& line) const {
    return info().lineLengthForLineID(line.getUID());
}

void LayoutSettings::setLineLength(const std::vector<Graphic*>& lines, std::optional<double> inches, fnd::UndoManager* um) {
    // One bad length refuses the whole call; no length at all removes the lines' own entries.
    if (inches && !usable(*inches)) return;
    LayoutInfo info = model_.layoutInfo();
    for (Graphic* g : lines) {
        if (!g) continue;
        if (inches) info.lineLengths[g->getUID()] = *inches;
        else info.lineLengths.erase(g->getUID());
    }
    change(info, um);
}
