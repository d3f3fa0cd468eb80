// A tab strip's row of buttons: the spacing between them by the number of
// tabs (nine overlap by a point so they still fit the strip; any other
// number sits edge to edge), and where each button then lies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZorvInspector/ZIMatrix.h"
#include "draw/AttributedString.h"
#include "draw/Font.h"
#include "draw/Image.h"
#include "draw/TextLayout.h"
#include "kit/Application.h"
#include "kit/Window.h"

namespace {

TEST(ZIMatrixTabs, NineButtonsOverlapByAPointAndOtherCountsDoNot) {
    kit::Application::shared();
    const struct {
        int tabs;
        double spacing;  // horizontal, between neighbouring buttons
    } cases[] = {{1, 0}, {2, 0}, {8, 0}, {9, -1}, {10, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tabs) + " tabs");
        ZIMatrix matrix(draw::Rect{0, 0, 296, 32});
        std::vector<std::string> titles;
        for (int i = 0; i < c.tabs; ++i) titles.push_back("Tab " + std::to_string(i + 1));
        matrix.setTabs(titles, 30);
        ASSERT_EQ(matrix.numberOfColumns(), c.tabs);
        EXPECT_EQ(matrix.intercellSpacing().width, c.spacing);
        EXPECT_EQ(matrix.intercellSpacing().height, 0);
        for (int i = 0; i < c.tabs; ++i) {
            const draw::Rect cell = matrix.cellFrameAtRow(0, i);
            EXPECT_EQ(cell.origin.x, i * (30 + c.spacing)) << "button " << i;
            EXPECT_EQ(cell.size.width, 30);
        }
    }
    // The same matrix given nine tabs and then eight takes each count's spacing.
    ZIMatrix matrix(draw::Rect{0, 0, 296, 32});
    matrix.setTabs(std::vector<std::string>(9, "Tab"), 30);
    EXPECT_EQ(matrix.intercellSpacing().width, -1);
    matrix.setTabs(std::vector<std::string>(8, "Tab"), 30);
    EXPECT_EQ(matrix.intercellSpacing().width, 0);
}

// A title too long for its button ends in an ellipsis, drawn as the longest
// start of it that fits followed by "…" would be, and shows whole as the
// button's tool tip; a title that fits has no tip.
TEST(ZIMatrixTabs, ATitleTooLongForItsButtonEndsInAnEllipsisAndShowsWholeAsItsTip) {
    kit::Application::shared();
    const double cell = 48;
    // "Document" is too long for the small size, so both rows use the mini one (9 points).
    auto width = [](const std::string& t) {
        draw::TextAttributes attrs;
        attrs.font = draw::Font::systemFont(9);
        return draw::TextLayout(draw::AttributedString(t, attrs)).usedSize().width;
    };
    const std::string title = "Properties";
    ASSERT_GT(width(title), cell - 8) << "the title does not fit its button";
    std::string cut;
    for (std::size_t n = title.size(); n > 0 && cut.empty(); --n)
        if (width(title.substr(0, n) + "\u2026") <= cell - 8) cut = title.substr(0, n) + "\u2026";
    ASSERT_FALSE(cut.empty());
    auto picture = [&](const std::string& first, std::string* tip, std::string* otherTip) {
        kit::Window window(draw::Rect(0, 0, 200, 32));
        auto m = std::make_unique<ZIMatrix>(draw::Rect{0, 0, 200, 32});
        ZIMatrix* matrix = window.contentView()->addSubview(std::move(m));
        matrix->setTabs({first, "Document", "Type"}, cell);
        EXPECT_EQ(matrix->controlSize(), kit::ControlSize::Mini);
        window.makeKeyAndOrderFront();
        window.displayIfNeeded();
        const draw::Rect f = matrix->cellFrameAtRow(0, 0);
        if (tip) *tip = matrix->toolTipAtPoint({f.midX(), f.midY()});
        const draw::Rect g = matrix->cellFrameAtRow(0, 2);
        if (otherTip) *otherTip = matrix->toolTipAtPoint({g.midX(), g.midY()});
        std::vector<draw::Rgba8> pixels;
        auto shot = window.snapshot(1);
        EXPECT_TRUE(shot);
        if (!shot) return pixels;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < int(cell); ++x) pixels.push_back(shot->colorAt(x, y));
        return pixels;
    };
    std::string tip, typeTip;
    const auto drawn = picture(title, &tip, &typeTip);
    const auto expected = picture(cut, nullptr, nullptr);
    ASSERT_EQ(drawn.size(), expected.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i)
        if (!(drawn[i] == expected[i])) ++differing;
    EXPECT_EQ(differing, 0u) << "the button reads \"" << cut << "\"";
    EXPECT_EQ(tip, title) << "the whole title as the tip";
    EXPECT_EQ(typeTip, "") << "a title that fits has no tip";
}

}  // namespace
