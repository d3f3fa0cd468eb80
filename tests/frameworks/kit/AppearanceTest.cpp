// The program's own dark palette: announced as a palette change, and light
// puts the desktop's palette back.
#include "KitTestEnvironment.h"
#include "foundation/NotificationCenter.h"
#include "kit/SystemColors.h"

using namespace kit;

namespace {
class AppearanceTest : public kittest::KitTest {};
}  // namespace

TEST_F(AppearanceTest, TheDarkAppearanceIsAnnouncedAndUndone) {
    int seen = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(SystemColorsDidChangeNotification, nullptr,
                                                                      [&](const fnd::Notification&) { ++seen; });
    watchSystemColors();
    EXPECT_FALSE(isDarkAppearance());
    setDarkAppearance(true);
    EXPECT_TRUE(isDarkAppearance());
    EXPECT_EQ(seen, 1);
    setDarkAppearance(false);
    EXPECT_FALSE(isDarkAppearance());
    EXPECT_EQ(seen, 2) << "back to the desktop's palette: a change as well";
}
