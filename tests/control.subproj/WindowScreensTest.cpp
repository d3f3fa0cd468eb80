// Stored frames against the desktop's real screens: the offscreen platform is
// given two screens, a small primary one and a larger one to its right.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ControlTestSupport.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "kit/Screen.h"
#include "kit/Window.h"

using namespace controltest;
namespace fs = std::filesystem;

namespace {

class WindowScreensTest : public ControlTest {
protected:
    void SetUp() override {
        // Before the first window: the platform reads its screens once.
        config = fs::temp_directory_path() / ("zd-screens-" + std::to_string(::getpid()) + ".json");
        std::ofstream(config) << R"({"screens": [
            {"name": "Primary", "x": 0, "y": 0, "width": 1440, "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
            {"name": "Second", "x": 1440, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
        ]})";
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
        ControlTest::SetUp();
        DravelWindowController::useDesktopScreens();
    }
    void TearDown() override {
        ControlTest::TearDown();
        DravelWindowController::setScreenFramesForTesting({});
        std::error_code ec;
        fs::remove(config, ec);
    }
    fs::path config;
};

TEST_F(WindowScreensTest, AFrameStoredOnTheSecondScreenStaysThere) {
    const auto screens = kit::Screen::screens();
    if (screens.size() != 2) GTEST_SKIP() << "the platform was started before this test (run it in its own process)";
    // Every screen counts, the primary one first.
    const auto frames = ZDScreenVisibleFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].size.width, 1440);
    EXPECT_EQ(frames[1].origin.x, 1440);

    const draw::Rect second = frames[1];
    const draw::Rect stored{second.origin.x + 100, second.origin.y + 100, 1000, 700};
    fnd::Value info;
    info.set("Frame", ZDStringFromRect(stored));
    info.set("ShowInfo", true);
    info.set("Sidebar", true);
    DravelWindowController* wc = open(1, info);
    EXPECT_EQ(wc->window()->frame(), stored);

    // Larger than the primary screen: reduced to its visible area.
    doc->close();
    info.set("Frame", ZDStringFromRect({0, 0, 1900, 1000}));
    wc = open(1, info);
    EXPECT_LE(wc->window()->frame().size.width, frames[0].size.width);
    EXPECT_LE(wc->window()->frame().size.height, frames[0].size.height);
}

}  // namespace
