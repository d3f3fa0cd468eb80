// The fill, stroke, shadow, image, position and shape (corner) panes show the same
// whether they read the inspected graphics several keys in one walk (as they
// do) or key by key and graphic by graphic through the property layer: every
// control's value, title, state, colour and visibility, over selections of
// shapes alike and differing, lines, groups, a mix of them, and nothing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "DravelShapes/Group.h"
#include "DravelShapes/ZDSelection.h"
#include "inspectors.subproj/object/ZDIGeometry.h"
#include "inspectors.subproj/object/ZDStylePaneSupport.h"
#include "kit/Menu.h"
#include "tests/inspectors.subproj/object/StylePaneTestSupport.h"

namespace {

using stylepanetest::Graphics;

// Renders a pane's views to text twice, once for each way of reading the graphics, and requires
// the two texts to be equal. shown() does one rendering: it sets the static read switch, opens a
// new pane on the graphics, describes its views and sets the switch back. The test builds its
// selections once from small factory lambdas and runs every listed pane class over each of them.
class PaneReadPathTest : public stylepanetest::StylePaneTest {
protected:
    void SetUp() override {
        StylePaneTest::SetUp();
        registerGeometryInspectorPanes();
        registerTypeInspectorPanes();
    }
    // The switch is static and would outlast the fixture. shown() sets it back itself, but not if
    // it is left early by an exception.
    void TearDown() override {
        ZDStylePanes::setReadsThroughPropertyLayer(false);
        StylePaneTest::TearDown();
    }
    // What a new pane of the class shows for the graphics.
    std::string shown(const std::string& className, const Graphics& graphics, bool throughLayer) {
        // Has to come before open(), so that the pane already reads the chosen way when it is
        // given the graphics.
        ZDStylePanes::setReadsThroughPropertyLayer(throughLayer);
        auto* pane = open<ZDDisclosableInspector>(className, graphics);
        // The geometry pane also needs a selection source, which can be set only once the pane
        // exists; the graphics are therefore inspected again afterwards, still under the same
        // switch.
        if (auto* geometry = dynamic_cast<ZDIGeometry*>(pane)) {
            geometry->setSelectionSource([this] { return &selection; });
            reinspect(graphics);
        }
        std::ostringstream out;
        // Without a pane the text stays empty, which the test rejects; otherwise two missing panes
        // would compare as equal.
        if (pane) stylepanetest::describeViews(pane->view(), out);
        ZDStylePanes::setReadsThroughPropertyLayer(false);
        return out.str();
    }
    std::shared_ptr<ShapedGraphic> shapeWith(const std::function<void(const std::shared_ptr<ShapedGraphic>&)>& f) {
        auto s = shape();
        f(s);
        return s;
    }
    // The geometry pane's source hands out this object's address, so it lives in the fixture and
    // not in shown(). No test here puts anything in it.
    ZDSelection selection;
};

TEST_F(PaneReadPathTest, PanesShowWhatThePropertyLayerReadShows) {
    const auto red = draw::Color::redColor(), blue = draw::Color::blueColor();
    auto plain = [&] { return shape(); };
    auto redFill = [&] { return shapeWith([&](const auto& s) { setFill(s, [&](const auto& f) { return f.styleWithColor(red); }); }); };
    auto gradient = [&](double angle) {
        return shapeWith([&](const auto& s) {
            setFill(s, [&](const auto& f) { return f.styleWithFillType(2)->styleWithGradientAngle(angle)->styleWithGradientColor(blue); });
        });
    };
    auto radial = [&](draw::Point centre) {
        return shapeWith([&](const auto& s) {
            setFill(s, [&](const auto& f) { return f.styleWithFillType(3)->styleWithGradientCenter(centre); });
        });
    };
    auto stroked = [&](double width, int pattern) {
        return shapeWith([&](const auto& s) {
            setStroke(s, [&](const auto& st) { return st.styleWithLineWidth(width)->styleWithLinePattern(pattern); });
        });
    };
    auto shadowed = [&](draw::Point offset) {
        return shapeWith([&](const auto& s) {
            setShadow(s, [&](const auto& sh) { return sh.styleWithDraws(true)->styleWithShadowVector(offset); });
        });
    };
    // The corner radius belongs to the stroke style, so it is set through setStroke.
    auto rounded = [&](double r) {
        return shapeWith([&](const auto& s) { setStroke(s, [&](const auto& st) { return st.styleWithCornerRadius(r); }); });
    };
    auto placed = [&](draw::Rect r, double angle) {
        return shapeWith([&](const auto& s) {
            s->setBounds(r, nullptr);
            s->setRotation(angle, nullptr);
        });
    };
    // Members are taken out of the layer before the group goes in; otherwise they would be in the
    // layer directly and in the group too.
    auto grouped = [&](Graphics members) {
        for (const auto& m : members) layer->takeOutGraphic(*m, nullptr);
        auto g = Group::groupWithGraphics(members);
        layer->addGraphic(g, nullptr);
        return std::shared_ptr<Graphic>(g);
    };
    struct Case {
        const char* what;
        Graphics graphics;
    };
    // The graphics are made once, here, and shared by all panes, which is possible because the
    // test only reads them. Where values differ, the place matters: in "fills that differ last"
    // the first two agree, so a walk that stopped early would miss the third, and the shadows {3,
    // -3} and {5, -3} differ in x while y stays common.
    const Case cases[] = {
        {"nothing", {}},
        {"one shape", {plain()}},
        {"shapes alike", {redFill(), redFill(), redFill()}},
        {"fills that differ last", {redFill(), redFill(), gradient(0)}},
        {"gradients at two angles", {gradient(30), gradient(75)}},
        {"radial gradients, centres apart", {radial({0.2, 0.1}), radial({-0.5, 0.4})}},
        {"strokes of two widths and patterns", {stroked(1, 0), stroked(3, 2), stroked(1, 0)}},
        {"shadows with offsets apart in x only", {shadowed({3, -3}), shadowed({5, -3})}},
        {"corners of two radii", {rounded(4), rounded(4), rounded(9)}},
        {"shapes placed and turned apart", {placed({10, 20, 30, 40}, 0), placed({50, 20, 30, 45}, 20)}},
        {"a line alone", {line()}},
        {"lines", {line(), line()}},
        {"a line among shapes", {redFill(), line(), stroked(2, 1)}},
        {"a group whose members agree", {grouped({redFill(), redFill()})}},
        {"a group whose members differ, and a shape", {grouped({redFill(), gradient(10)}), plain()}},
        {"a mix of everything", {grouped({stroked(2, 0), line()}), shadowed({1, 1}), radial({0, 0}), line(), rounded(3)}},
    };
    // Six panes over sixteen selections give 96 comparisons, each from two newly opened panes.
    for (const char* pane : {"ZDIFill", "ZDIStroke", "ZDIShadow", "ZDIImagePlacement", "ZDIGeometry", "ZDIShape"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(pane) + ": " + c.what);
            // The two calls run one after the other, left to right, so they never overlap in their
            // use of the shared switch.
            const std::string inWalk = shown(pane, c.graphics, false), byLayer = shown(pane, c.graphics, true);
            EXPECT_FALSE(inWalk.empty());
            EXPECT_EQ(inWalk, byLayer);
        }
}

}  // namespace
