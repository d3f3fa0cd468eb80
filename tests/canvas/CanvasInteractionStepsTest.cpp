// The plain steps of direct editing: the slop of a drag's start, one move
// step (grid edges, centres, the Shift axis lock and its hysteresis), the
// nudge distance, the rotation steps and the size tip.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "DravelScale/ZDScale.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDGuideCache.h"
#include "DravelShapes/ZDKnob.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewInteraction.h"

namespace canvasinteraction {
double rotationStep(double degrees, bool shift);
}  // namespace canvasinteraction

namespace {

using namespace canvasinteraction;

TEST(CanvasMoveSlop, TheStartMovesAtMostOnePointTowardsThePointer) {
    struct Case {
        draw::Point down, current, start;
    };
    const Case cases[] = {
        {{10, 10}, {20, 30}, {11, 11}},     // towards larger: one point
        {{10, 10}, {10.5, 9.2}, {10.5, 9.2}},  // closer than a point: the pointer itself
        {{10, 10}, {0, 10}, {9, 10}},       // towards smaller, the other axis equal
        {{10, 10}, {10, 10}, {10, 10}},
    };
    for (const Case& c : cases) {
        const draw::Point s = GraphicViewDirectEditing::slopAdjustedStartPoint(c.down, c.current);
        EXPECT_DOUBLE_EQ(s.x, c.start.x);
        EXPECT_DOUBLE_EQ(s.y, c.start.y);
    }
}

draw::Point gridOf10(draw::Point p) { return {std::round(p.x / 10) * 10, std::round(p.y / 10) * 10}; }

TEST(CanvasMoveStep, GridSnapsTheNearerEdgeOrTheOriginOfAOnePointWideGraphic) {
    struct Case {
        draw::Rect bounds;
        draw::Point pointer;
        bool edges, mixed;
        draw::Point delta;
    };
    const Case cases[] = {
        // Edges: the far edge (x: 3 + 25 + 17 = 45 -> 40 off by 5; near 28 -> 30 off by 2): near wins in x;
        // in y the far edge (0 + 25 + 17 = 42 -> 40 off by 2, near 25 -> 30 off by 5) wins.
        {{3, 0, 17, 17}, {25, 25}, true, false, {27, 23}},
        // One point wide: the origin snaps, not the nearer edge.
        {{3, 0, 1.0, 17}, {25, 25}, true, false, {27, 30}},
        // Centre snapping: centre (11.5 + 25, 8.5 + 25) -> (40, 30).
        {{3, 0, 17, 17}, {25, 25}, false, false, {28.5, 21.5}},
        // Mixed: the origin.
        {{3, 0, 17, 17}, {25, 25}, false, true, {27, 30}},
    };
    for (const Case& c : cases) {
        MoveStepInput in;
        in.movableBounds = c.bounds;
        in.currentPoint = c.pointer;
        in.startPoint = {0, 0};
        in.gridEdges = c.edges;
        in.gridMixed = c.mixed;
        in.gridPoint = gridOf10;
        MoveStepState state;
        const draw::Point d = deltaForStep(in, state);
        EXPECT_DOUBLE_EQ(d.x, c.delta.x) << c.bounds.width() << " " << c.edges;
        EXPECT_DOUBLE_EQ(d.y, c.delta.y) << c.bounds.width() << " " << c.edges;
    }
}

TEST(CanvasMoveStep, ShiftLocksTheLeadingAxisUntilTheOtherLeadsByFiftyPoints) {
    MoveStepState state;
    MoveStepInput in;
    in.movableBounds = {0, 0, 10, 10};
    in.startPoint = {0, 0};
    in.shift = true;
    struct Step {
        draw::Point pointer;
        int constraint;
    };
    // Horizontal first; y must lead x by more than 50 to switch, and back.
    const Step steps[] = {{{30, 10}, 2}, {{30, 70}, 2}, {{30, 81}, 1}, {{80, 81}, 1}, {{132, 81}, 2}};
    draw::Point total{0, 0};
    for (const Step& s : steps) {
        in.currentPoint = s.pointer;
        in.totalMove = total;
        const draw::Point d = deltaForStep(in, state);
        EXPECT_EQ(state.axisConstraint, s.constraint) << s.pointer.x << "," << s.pointer.y;
        total = {total.x + d.x, total.y + d.y};
        in.movableBounds = draw::offsetRect(in.movableBounds, d.x, d.y);
        // The graphics stay on the start line of the locked axis.
        if (s.constraint == 2) {
            EXPECT_DOUBLE_EQ(total.y, 0);
        }
        if (s.constraint == 1) {
            EXPECT_DOUBLE_EQ(total.x, 0);
        }
    }
    in.shift = false;
    deltaForStep(in, state);
    EXPECT_EQ(state.axisConstraint, 0);
}

TEST(CanvasNudge, GridOrOneScreenPointByAlternateAndZoom) {
    struct Case {
        bool snaps, alternate;
        double ppp;
        draw::Point expected;
    };
    const Case cases[] = {
        {true, false, 1, {10, 0}},    // snapping grid: its spacing
        {true, true, 1, {1, 0}},      // with Shift: one screen point
        {false, true, 1, {10, 0}},    // Shift without a snapping grid: the spacing
        {false, false, 2, {0.5, 0}},  // one screen point at 200 %
    };
    for (const Case& c : cases) {
        const draw::Point d = nudgeDistance(1, 0, c.snaps, 10, c.alternate, c.ppp);
        EXPECT_DOUBLE_EQ(d.x, c.expected.x) << c.snaps << c.alternate << c.ppp;
        EXPECT_DOUBLE_EQ(d.y, 0);
    }
    EXPECT_DOUBLE_EQ(nudgeDistance(0, -1, false, 10, false, 1).y, -1);  // Up is a negative step
}

TEST(CanvasRotationKnob, ShiftTurnsInWholeFifteenDegreeStepsDownwards) {
    const std::pair<double, double> cases[] = {{44, 30}, {-1, -15}, {45, 45}, {0, 0}, {-15, -15}};
    for (auto [in, out] : cases) EXPECT_DOUBLE_EQ(rotationStep(in, true), out) << in;
    EXPECT_DOUBLE_EQ(rotationStep(44, false), 44);
}

// Each dimension with its share of the size at the press, truncated; a
// dimension still at its size at the press is formatted for editing, with
// no step finer than a pixel. While creating, the size alone.
TEST(CanvasResizeTip, ShowsBothDimensionsWithTheirTruncatedPercentages) {
    // v, the step and "E" when formatted for editing.
    auto fmt = [](double v, double step, bool editing) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g/%g%s", v, step, editing ? "E" : "");
        return std::string(buf);
    };
    struct Case {
        draw::Size now, original;
        bool creating;
        double ppp;
        const char* tip;
    };
    const Case cases[] = {
        {{75, 30}, {50, 20}, false, 1, "w: 75/1 (150%)\nh: 30/1 (150%)"},
        {{149.9, 20}, {100, 20}, false, 1, "w: 149.9/1 (149%)\nh: 20/1E (100%)"},  // truncated, not rounded
        {{50, 19.99}, {50, 20}, false, 2, "w: 50/0.5E (100%)\nh: 19.99/0.5 (99%)"},
        {{12, 8}, {4, 4}, false, 1, "w: 12/1 (300%)\nh: 8/1 (200%)"},
        {{75, 30}, {50, 20}, true, 1, "w: 75/1\nh: 30/1"},
    };
    for (const Case& c : cases) {
        ZDKnobTrackingState state;
        state.setOriginalSize(c.original);
        state.setMouseTipSize(c.original);
        state.setCreating(c.creating);
        state.setPixelsPerPoint(c.ppp);
        EXPECT_EQ(mouseTipWhileMovingKnob(state, c.now, fmt), c.tip);
    }
}

TEST(CanvasResizeTip, AWidthGrownFrom96To144PointsReadsInInchesAt150Percent) {
    ZDScale inches;
    ZDKnobTrackingState state;
    state.setOriginalSize({96, 48});
    state.setMouseTipSize({96, 48});
    const std::string tip = mouseTipWhileMovingKnob(
        state, {144, 48}, [&](double v, double step, bool editing) { return inches.unitStringForValue(v, step, editing); });
    EXPECT_EQ(tip, "w: " + inches.unitStringForValue(144, 1, false) + " (150%)\nh: " +
                       inches.unitStringForValue(48, 1, true) + " (100%)");
    EXPECT_NE(tip.find(" in (150%)\n"), std::string::npos) << tip;
}

// A label takes its line's font only for HelveticaNeue at a size other
// than 16 (and only when that face exists), else the text tool's.
TEST(CanvasLabelDefaults, TheLinesFontOnlyForHelveticaNeueNotAt16) {
    const draw::Font tool = draw::Font::withNameOrFallback("Courier", 21);
    auto info = [](fnd::Value name, fnd::Value size) {
        fnd::Value v{fnd::Dictionary{}};
        if (!name.isNull()) v.set(DravelFontNameKey, name);
        if (!size.isNull()) v.set(DravelFontSizeKey, size);
        return v;
    };
    const std::optional<draw::Font> neue = draw::Font::withName("HelveticaNeue", 12);
    struct Case {
        fnd::Value info;
        std::optional<draw::Font> tool, font;
    };
    const Case cases[] = {
        {info("HelveticaNeue", 12.0), tool, neue ? neue : tool},
        {info("HelveticaNeue", 16.0), tool, tool},
        {info("Helvetica", 12.0), tool, tool},
        {info("HelveticaNeue", fnd::Value()), tool, tool},
        {info(fnd::Value(), 12.0), tool, tool},
        {info("Helvetica", 12.0), std::nullopt, std::nullopt},
    };
    int i = 0;
    for (const Case& c : cases) EXPECT_EQ(defaultLabelFont(c.info, c.tool), c.font) << "case " << i++;
}

// Its text colour is its line's only on a canvas that styles itself without
// an outline style; else the text tool's, else black.
TEST(CanvasLabelDefaults, TheLinesColourOnlyOnACanvasThatStylesItself) {
    const draw::Color red = draw::Color::calibratedRGB(1, 0, 0, 1), blue = draw::Color::calibratedRGB(0, 0, 1, 1);
    fnd::Value coloured{fnd::Dictionary{}};
    coloured.set(DravelFontColorKey, colorPropertyList(red));
    const fnd::Value plain{fnd::Dictionary{}};
    struct Case {
        const fnd::Value& info;
        bool ownStyle;
        std::optional<draw::Color> tool;
        draw::Color colour;
    };
    const Case cases[] = {
        {coloured, true, blue, red},
        {coloured, false, blue, blue},
        {plain, true, blue, blue},
        {plain, true, std::nullopt, draw::Color::blackColor()},
        {coloured, false, std::nullopt, draw::Color::blackColor()},
    };
    int i = 0;
    for (const Case& c : cases) EXPECT_EQ(defaultLabelFontColor(c.info, c.ownStyle, c.tool), c.colour) << "case " << i++;
}

}  // namespace

namespace {

// One snapping step against a still graphic 40 x 40 at (100, 100), turned
// by 30 degrees: a frame far from it meets no edge guide.
TEST(CanvasGuideSnapping, GuidesAngledGuidesAndTheWholeStepDecideTheMovement) {
    const double kAngle = 30;
    const draw::Point dir{std::cos(kAngle * M_PI / 180), std::sin(kAngle * M_PI / 180)};
    // A point 100 along the still graphic's axis from its centre (120, 120),
    // and a 20 x 20 frame centred 1.5 below it.
    const draw::Point onAxis{120 + 100 * dir.x, 120 + 100 * dir.y};
    const draw::Rect nearAxis{{onAxis.x - 10, onAxis.y + 1.5 - 10}, {20, 20}};
    struct Case {
        const char* name;
        draw::Rect frame;  // already moved by delta
        double rotation;
        bool involved, grid;
        double ppp, trip, step;
        draw::Point expected;  // the delta, from (0, 0)
        std::size_t guides;
    };
    const Case cases[] = {
        // No guide, no snapping grid: the origin lands on a whole step.
        {"whole step", {{310.3, 420.6}, {20, 20}}, 0, true, false, 1, 4, 1, {-0.3, 0.4}, 0},
        {"half step at 200 %", {{310.3, 420.6}, {20, 20}}, 0, true, false, 2, 4, 0.5, {0.2, -0.1}, 0},
        {"snapping grid keeps the delta", {{310.3, 420.6}, {20, 20}}, 0, true, true, 1, 4, 1, {0, 0}, 0},
        // The top edge 2.5 below the still graphic's top (100): pulled onto
        // it; x still rounds.
        {"edge guide", {{310.3, 102.5}, {20, 20}}, 0, true, false, 1, 4, 1, {-0.3, -2.5}, 1},
        // At 50 % the reach stays 4 points (not 8): 3.5 snaps, 4.5 does not.
        {"reach at 50 %", {{310, 103.5}, {20, 20}}, 0, true, false, 0.5, 4, 2, {0, -3.5}, 1},
        {"out of reach at 50 %", {{310, 104.5}, {20, 20}}, 0, true, false, 0.5, 4, 2, {0, -0.5}, 0},
        // At 200 % a trip of 4 pixels reaches 2 points.
        {"reach at 200 %", {{310, 102.5}, {20, 20}}, 0, true, false, 2, 4, 0.5, {0, 0}, 0},
        // A graphic turned like the still one snaps onto its axis: the
        // centre moves to the foot of the perpendicular.
        {"angled guide", nearAxis, kAngle, true, false, 1, 4, 1, {1.5 * dir.x * dir.y, -1.5 * dir.x * dir.x}, 1},
        // Unturned, the same frame only rounds.
        {"unturned: no angled guide", nearAxis, 0, true, false, 1, 4, 1,
         {-std::remainder(nearAxis.origin.x, 1), -std::remainder(nearAxis.origin.y, 1)}, 0},
        // A graphic that takes no part in guides keeps its delta.
        {"not involved", {{310.3, 102.5}, {20, 20}}, kAngle, false, false, 1, 4, 1, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZDGuideCache cache({{reinterpret_cast<const void*>(1), {{100, 100}, {40, 40}}, kAngle}}, true);
        cache.setDisableCanvasGuides(true);
        GuideSnapInput in;
        in.delta = {0, 0};
        in.proposedFrame = c.frame;
        in.rotation = c.rotation;
        in.canBeInvolved = c.involved;
        in.pixelsPerPoint = c.ppp;
        in.tripPixels = c.trip;
        in.gridSnaps = c.grid;
        in.smallestDistance = c.step;
        const GuideSnapResult r = snapDeltaToGuides(in, cache);
        EXPECT_NEAR(r.delta.x, c.expected.x, 1e-9);
        EXPECT_NEAR(r.delta.y, c.expected.y, 1e-9);
        EXPECT_EQ(r.guides.size(), c.guides);
        EXPECT_EQ(r.involved, c.involved);
        // Manual canvas guides take part whenever guides are looked at.
        EXPECT_EQ(cache.disableCanvasGuides(), !c.involved);
    }
}

TEST(CanvasGuideSnapping, ExistingGuidesListTheAngledGuideOnceWithinHalfAPixel) {
    ZDGuideCache cache({{reinterpret_cast<const void*>(1), {{100, 100}, {40, 40}}, 30}}, true);
    const draw::Point dir{std::cos(M_PI / 6), std::sin(M_PI / 6)};
    const draw::Point onAxis{120 + 100 * dir.x, 120 + 100 * dir.y};
    const draw::Rect on{{onAxis.x - 10, onAxis.y - 10 + 0.2}, {20, 20}};
    EXPECT_EQ(existingGuides(on, 30, true, 1, cache).size(), 1u);
    const draw::Rect off{{onAxis.x - 10, onAxis.y - 10 + 0.8}, {20, 20}};
    EXPECT_TRUE(existingGuides(off, 30, true, 1, cache).empty());
    // Unturned on the still graphic's top edge: the edge guide alone.
    EXPECT_EQ(existingGuides({{onAxis.x - 10, 100}, {20, 20}}, 0, true, 1, cache).size(), 1u);
    EXPECT_TRUE(existingGuides(on, 30, false, 1, cache).empty());
}

}  // namespace
