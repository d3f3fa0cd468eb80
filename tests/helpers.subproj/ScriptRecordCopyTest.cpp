// Copy As AppleScript with the scripting library's record writer installed.

#include <gtest/gtest.h>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/Subgraph.h"
#include "helpers.subproj/GraphicViewPasteboard.h"

namespace {

struct WriterScope {
    explicit WriterScope(std::function<std::string(const Graphic&)> w) { GraphicViewPasteboard::setScriptRecordWriter(std::move(w)); }
    ~WriterScope() { GraphicViewPasteboard::setScriptRecordWriter(nullptr); }
};

TEST(CopyAsAppleScriptRecords, GraphicsWriteTheirRecordsAndGroupsAPropertiesLineWhenTheirsIsNotEmpty) {
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 20});
    auto line = LineGraphic::lineWithPoints({{0, 0}, {10, 10}});
    auto group = Group::groupGraphics({a, line}, nullptr);
    ASSERT_NE(group, nullptr);
    std::string groupRecord = "{}";
    WriterScope scope([&](const Graphic& g) {
        if (&g == group.get()) return groupRecord;
        return std::string(dynamic_cast<const LineGraphic*>(&g) ? "{point list:{}}" : "{fill color:{1, 2, 3}}");
    });
    EXPECT_EQ(GraphicViewPasteboard::appleScriptMakeCommand(*a, "end of graphics", 1),
              "\tmake new shape at end of graphics with properties {fill color:{1, 2, 3}}\r");
    EXPECT_EQ(GraphicViewPasteboard::appleScriptMakeCommand(*line, "end of graphics", 0),
              "make new line at end of graphics with properties {point list:{}}\r");
    const std::string plain = GraphicViewPasteboard::appleScriptMakeCommand(*group, "end of graphics", 2);
    EXPECT_EQ(plain.substr(plain.rfind("\t\tassemble")), "\t\tassemble graphics -2 through -1\r");
    groupRecord = "{name:\"G\"}";
    const std::string named = GraphicViewPasteboard::appleScriptMakeCommand(*group, "end of graphics", 2);
    EXPECT_EQ(named.substr(named.rfind("\t\tassemble")),
              "\t\tassemble graphics -2 through -1\r\t\tset properties of group -1 to {name:\"G\"}\r");
}

}  // namespace

#include "DravelShapes/ZDPropertyTable.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/StyleElements.h"
#include "canvas/GraphicView.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "tests/control.subproj/ControlTestSupport.h"

namespace {

class CopyAsAppleScriptInAWindowTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        GraphicViewPasteboard::registerCommands();
        wc = open();
        ASSERT_NE(wc, nullptr);
        view = wc->graphicView();
        ASSERT_NE(view, nullptr);
        kit::Pasteboard::general().clearContents();
    }
    void TearDown() override {
        GraphicViewPasteboard::setScriptRecordWriter(nullptr);
        if (wc && wc->window()) wc->window()->orderOut();
        ControlTest::TearDown();
    }
    DravelWindowController* wc = nullptr;
    GraphicView* view = nullptr;
};

TEST_F(CopyAsAppleScriptInAWindowTest, TheCopiedScriptCarriesTheFullRecord) {
    auto box = controltest::addBox(view->graphModel(), 0, 0);
    box->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0, 1)), nullptr);
    view->selection()->clearAndSelectGraphic(box);
    ASSERT_TRUE(view->tryToPerform(kit::Selector("copyAsAppleScript:"), nullptr));
    const auto text = kit::Pasteboard::general().stringForType();
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("fill color:{65535, 0, 0}"), std::string::npos) << *text;
    EXPECT_NE(text->find("shape name:"), std::string::npos) << *text;
}

}  // namespace
