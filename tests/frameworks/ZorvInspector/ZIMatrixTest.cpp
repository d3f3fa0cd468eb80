// A tab strip's row of buttons: the spacing between them by the number of
// tabs (nine overlap by a point so they still fit the strip; any other
// number sits edge to edge), and where each button then lies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZorvInspector/ZIMatrix.h"
#include "kit/Application.h"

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

}  // namespace
