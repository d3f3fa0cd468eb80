// The style panes in the ruler bar, over groups, and an element the plastic
// base cannot name.
#include "DravelShapes/Group.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "foundation/Log.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/object/ZDIFill.h"
#include "inspectors.subproj/object/ZDIShadow.h"
#include "inspectors.subproj/object/ZDIStroke.h"
#include "kit/Button.h"
#include "kit/PopUpButton.h"
#include "tests/inspectors.subproj/object/StylePaneTestSupport.h"

using namespace stylepanetest;

namespace {

// Opens the fill, stroke and shadow panes on graphics and drives them by setting a control's value
// and calling the pane's action inside step(). It then checks the controls against the graphics'
// styles. A pane from open() lives in group_, and the next open() replaces that group, so a pane
// pointer must not be used after a later open() in the same test. The last test brings its own
// pane class and nib, which it has to take out of the shared registries again.
class StylePaneLayoutsTest : public StylePaneTest {};

TEST_F(StylePaneLayoutsTest, TheRulerLayoutsShowAndChangeTheSelection) {
    auto a = shape();
    auto* fill = open<ZDIFill>("ZDIFill", {a}, true);
    EXPECT_EQ(fill->tabView, nullptr) << "the ruler layout";
    ASSERT_NE(fill->fillColorPopUp, nullptr);
    EXPECT_EQ(fill->fillTypePopUp()->selectedItem()->tag(), 1);
    fill->fillColorPopUp->setSelectedColor(draw::Color::calibratedRGB(1, 0, 0));
    // The action is called by hand with the pop-up as its sender, so no event loop has to run.
    step([&] { fill->fillColorWellAction(fill->fillColorPopUp); });
    EXPECT_EQ(a->fillStyle()->color(), draw::Color::calibratedRGB(1, 0, 0));
    auto* stroke = open<ZDIStroke>("ZDIStroke", {a}, true);
    EXPECT_EQ(stroke->lineWidthTextField->doubleValue(), 1.0);
    EXPECT_EQ(stroke->linePatternPopUpButton, nullptr);
    auto* shadow = open<ZDIShadow>("ZDIShadow", {a}, true);
    EXPECT_EQ(shadow->xField, nullptr);
    EXPECT_TRUE(shadow->shadowPopUpButton->isEnabled());
}

TEST_F(StylePaneLayoutsTest, AGroupShowsItsMembersStyles) {
    auto single = std::make_shared<ShapedGraphic>(), twin = std::make_shared<ShapedGraphic>();
    setStroke(single, [](const StrokeStyleElement& e) { return e.styleWithStrokeType(1); });
    setStroke(twin, [](const StrokeStyleElement& e) { return e.styleWithStrokeType(2)->styleWithLineWidth(4); });
    auto group = Group::groupWithGraphics({single, twin});
    // The group must be on the layer: a graphic on no canvas changes without an undo step, and the
    // last check reads an undo name.
    layer->addGraphic(group, nullptr);
    auto* p = open<ZDIStroke>("ZDIStroke", {group});
    // The members differ in stroke type (1 and 2) and in width, so the pop-up shows an empty title
    // and the field "--".
    EXPECT_EQ(p->doubleLinePopUpButton->title(), "");
    EXPECT_EQ(p->lineWidthTextField->stringValue(), "--");
    p->lineWidthTextField->setStringValue("2");
    step([&] { p->lineWidthFormCellAction(p->lineWidthTextField); });
    EXPECT_EQ(single->strokeStyle()->lineWidth(), 2.0);
    EXPECT_EQ(twin->strokeStyle()->lineWidth(), 2.0);
    EXPECT_EQ(undo.undoActionName(), "Set Line Width");
}

// A plastic pane that names neither element.
class Unnamed : public ZDIPlastic {
public:
    using ZDIPlastic::ZDIPlastic;
    // Must match the name given to registerNib() below.
    std::string nibName() const override { return "Unnamed-6"; }
    void update() override {}
    std::string primaryElementName() const override { return "Image"; }
    ZUIColorWellPopUpButton* highlightColorWell() const override { return nullptr; }
};

TEST_F(StylePaneLayoutsTest, AnElementTheBaseCannotNameIsLeftAloneWithARecordedBacktrace) {
    ZIInspector::registerInspectorClass("ZDITestUnnamed", [](const fnd::Value& d) { return std::make_shared<Unnamed>(d); });
    ZDDisclosableInspector::registerNib("Unnamed-6", [](ZDDisclosableInspector&) {
        return std::make_unique<kit::View>(draw::Rect{0, 0, 296, 40});
    });
    auto a = shape();
    auto before = a->strokeStyle();
    auto* p = open<Unnamed>("ZDITestUnnamed", {a});
    kit::Button button({0, 0, 20, 20}, "+");
    // The count runs on across tests, so only the difference matters.
    const std::size_t records = fnd::backtraceRecordCount();
    step([&] { p->plasticCurveAction(&button); });
    EXPECT_EQ(fnd::backtraceRecordCount(), records + 1);
    EXPECT_EQ(fnd::lastBacktraceRecord().message, "NOTREACHED");
    // This compares pointers, so even an equal copy put in its place would fail.
    EXPECT_EQ(a->strokeStyle(), before);
    ZIInspector::unregisterInspectorClass("ZDITestUnnamed");
    ZDDisclosableInspector::unregisterNib("Unnamed-6");
}

}  // namespace
