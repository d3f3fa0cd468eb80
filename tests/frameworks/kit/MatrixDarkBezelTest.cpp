// A matrix of toggle cells (a tab row) in the light and the dark appearance:
// light keeps its grey faces; dark takes the palette's button face, the
// cell that is on lighter than the others, and light labels.
#include "KitTestEnvironment.h"
#include "draw/Color.h"
#include "draw/Image.h"
#include "kit/Button.h"
#include "kit/Matrix.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"

using namespace kit;

namespace {

class MatrixDarkBezelTest : public kittest::KitTest {};

TEST_F(MatrixDarkBezelTest, TabBezelsFollowTheAppearance) {
    Window window(draw::Rect(0, 0, 200, 40));
    auto* m = window.contentView()->addSubview(
        std::make_unique<Matrix>(draw::Rect(0, 0, 200, 30), MatrixMode::Highlight, nullptr, 1, 2));
    m->setCellSize({100, 30});
    m->setIntercellSpacing({0, 0});
    for (int c = 0; c < 2; ++c) m->putCell(std::make_shared<ButtonCell>("", ButtonType::PushOnPushOff), 0, c);
    m->cellAtRow(0, 0)->setState(ControlState::On);
    window.makeKeyAndOrderFront();
    // The faces' brightness, off the edges, of the cell that is on and of the other.
    auto faces = [&] {
        m->setNeedsDisplay(true);
        window.displayIfNeeded();
        auto shot = window.snapshot(1);
        EXPECT_TRUE(shot);
        if (!shot) return std::pair<double, double>{0, 0};
        // The snapshot's rows run from the top; the matrix sits at the window's bottom in y-up base coordinates.
        const int y = int(shot->pixelHeight()) - 15;
        const draw::Rgba8 on = shot->colorAt(50, y), off = shot->colorAt(150, y);
        return std::pair<double, double>{on.g / 255.0, off.g / 255.0};
    };
    const auto light = faces();
    EXPECT_NEAR(light.second, 0.96, 0.02) << "the light face is unchanged";
    EXPECT_LT(light.first, light.second) << "the tab shown is darker in the light";
    setDarkAppearance(true);
    const auto dark = faces();
    setDarkAppearance(false);
    EXPECT_LT(dark.second, 0.5) << "a dark face on a dark window";
    EXPECT_GT(dark.first, dark.second) << "the tab shown is lighter in the dark";
    const auto back = faces();
    EXPECT_DOUBLE_EQ(back.second, light.second);
}

}  // namespace
