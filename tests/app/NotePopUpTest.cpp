// The notes pop-up's text (notes, then the user-data table, on several
// lines) and its window: below the pointer, wrapped at its width, and held
// back by windows above the canvas.

#include <gtest/gtest.h>

#include "DravelShapes/ShapedGraphic.h"
#include "ZorvAppKit/ZAAttributedTable.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "app/ZDCanvasToolTipSource.h"
#include "app/ZDToolTips.h"
#include "canvas/GraphicView.h"
#include "draw/Color.h"
#include "draw/TextLayout.h"
#include "kit/Application.h"
#include "kit/Screen.h"
#include "kit/Window.h"

namespace {

std::shared_ptr<Graphic> graphic(const char* notes, fnd::Value data = {}) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    if (*notes) g->setNotesString(notes, nullptr);
    if (!data.isNull()) g->setUserData(data, nullptr);
    return g;
}

fnd::Value costAndDepartment() {
    fnd::Value data;
    data.set("Cost", fnd::Value("12"));
    data.set("Department", fnd::Value("Sales"));
    return data;
}

TEST(NotePopUp, TextIsTheNotesThenABlankLineThenTheTable) {
    const struct {
        const char* notes;
        bool data;
        const char* text;
    } cases[] = {
        {"Owner", true, "Owner\n\n\tCost\t12\n\tDepartment\tSales"},
        {"Owner\n", true, "Owner\n\n\tCost\t12\n\tDepartment\tSales"},
        {"Owner\n\n\n", true, "Owner\n\n\n\tCost\t12\n\tDepartment\tSales"},
        {" \n\t", true, "\tCost\t12\n\tDepartment\tSales"},  // white space only: the table alone
        {"Two\nlines\n\n\n", false, "Two\nlines"},           // trailing line breaks cut
        {"", false, ""},
        {"  \n", false, ""},
    };
    for (const auto& c : cases) {
        auto g = graphic(c.notes, c.data ? costAndDepartment() : fnd::Value());
        EXPECT_EQ(ZDToolTips::noteText(*g), c.text) << '"' << c.notes << '"';
    }
}

TEST(NotePopUp, KeysAreRightAlignedBeforeTheValueColumnAndAllIsInTheLabelColour) {
    const draw::AttributedString text = ZDToolTips::noteAttributedText(*graphic("Owner", costAndDepartment()));
    const std::size_t row = text.string().find("\tCost");
    ASSERT_NE(row, std::string::npos);
    const draw::ParagraphStyle& style = text.attributesAtIndex(row).paragraphStyleOrDefault();
    ASSERT_EQ(style.tabStops.size(), 2u);
    EXPECT_EQ(style.tabStops[0].type, draw::TabStopType::Right);
    EXPECT_EQ(style.tabStops[1].type, draw::TabStopType::Left);
    // The key column is as wide as the widest key.
    const double department = draw::TextLayout::sizeToFit(draw::AttributedString("Department")).width;
    EXPECT_NEAR(style.tabStops[0].location, department, 1.0);
    EXPECT_GT(style.tabStops[1].location, style.tabStops[0].location);
    const draw::Color label = text.attributesAtIndex(0).foregroundColorOrDefault();
    for (std::size_t i : {std::size_t(0), row, text.length() - 1})
        EXPECT_EQ(text.attributesAtIndex(i).foregroundColorOrDefault(), label);

    // A table of a list value joins it; an empty dictionary gives nothing.
    fnd::Value list;
    fnd::Array items{fnd::Value("a"), fnd::Value("b")};
    list.set("Tags", fnd::Value(items));
    EXPECT_EQ(ZATableFromDict(list, {}, {}, 0).string(), "Tags\ta, b");
    EXPECT_TRUE(ZATableFromDict(fnd::Value(fnd::Dictionary{}), {}, {}, 0).empty());
}

TEST(NotePopUp, TheTipShowsEveryLineBelowThePointerWithinItsWidth) {
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    ZDCanvasToolTipSource source;
    // Near the top left of the screen, so the tip has room below and to the right.
    const draw::Rect screen = kit::Screen::mainScreenVisibleFrame();
    const draw::Point pointer{screen.minX() + 4, screen.maxY() - 4};
    source.showTip(ZDToolTips::noteAttributedText(*graphic("Owner", costAndDepartment())), pointer);
    ASSERT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.owner(), &source);
    EXPECT_EQ(tip.attributedTitleLineCount(), 4u);  // notes, blank line, two rows
    EXPECT_LE(tip.frame().maxY(), pointer.y - ZDCanvasToolTipSource::ActiveSize);
    EXPECT_GE(tip.frame().minX(), pointer.x - 1);
    const double fourLines = tip.frame().size.height;

    std::string longNote;
    for (int i = 0; i < 60; ++i) longNote += "word ";
    source.showTip(ZDToolTips::noteAttributedText(*graphic(longNote.c_str())), pointer);
    EXPECT_GT(tip.attributedTitleLineCount(), 1u);
    EXPECT_LE(tip.frame().size.width, ZDCanvasToolTipSource::MaxWidth);
    EXPECT_TRUE(draw::containsRect(screen, tip.frame()) || screen.size.width < ZDCanvasToolTipSource::MaxWidth);
    EXPECT_GT(tip.frame().size.height, fourLines / 4);

    // Another owner's hide leaves the notes; ours hides them.
    tip.hideMouseTipForOwner(nullptr);
    EXPECT_TRUE(tip.isVisible());
    source.hideTip();
    EXPECT_FALSE(tip.isVisible());
}

TEST(NotePopUp, AWindowAboveThePointerHoldsThePopUpBackButTheTipWindowDoesNot) {
    kit::Window window(draw::Rect(100, 100, 400, 300));
    auto* view = window.contentView()->addSubview(std::make_unique<GraphicView>(draw::Rect(0, 0, 400, 300)));
    window.orderFront();
    ZDCanvasToolTipSource source;
    source.setView(view);
    kit::Application::shared().setMouseLocation({250, 250});
    ASSERT_TRUE(source.pointerInView().has_value());

    // The notes themselves over the pointer do not count.
    source.showTip(draw::AttributedString("Notes"), {250, 262});
    EXPECT_TRUE(source.pointerInView().has_value());
    source.hideTip();

    kit::Window panel(draw::Rect(200, 200, 120, 120), kit::WindowStyle::Titled);
    panel.setLevel(kit::WindowLevel::Floating);
    panel.orderFront();
    EXPECT_FALSE(source.pointerInView().has_value());
    // Away from the panel the canvas answers again.
    kit::Application::shared().setMouseLocation({450, 150});
    EXPECT_TRUE(source.pointerInView().has_value());
    panel.orderOut();
    window.orderOut();
}

}  // namespace
