// The colour panel's palette: named and user swatches (kept in the user
// defaults) and fill patterns in the last plain colour.

#include "KitTestEnvironment.h"
#include "foundation/UserDefaults.h"
#include "kit/Button.h"
#include "kit/ColorPanel.h"
#include "kit/PopUpButton.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;

namespace {

// Sits in the test window as first responder, so what the panel sends along the responder chain
// ends here. The length of colors tells a test whether anything was sent, its last entry what it
// was.
struct ColorReceiver : View {
    using View::View;
    std::vector<draw::Color> colors;
    bool acceptsFirstResponder() const override { return true; }
    // Adds one entry to View's table, tying the selector name to the member function; the static
    // is built on the first call and shared by later ones.
    const ActionTable& actionTable() const override {
        static const ActionTable t =
            ActionTable::of<ColorReceiver>(View::actionTable(), {{"changeColor:", &ColorReceiver::changeColor}});
        return t;
    }
    // The action carries no colour of its own: it is read from the panel at the moment of sending.
    // A sender that is not a ColorPanel leaves no trace.
    void changeColor(Object* sender) {
        if (auto* p = dynamic_cast<ColorPanel*>(sender)) colors.push_back(p->color());
    }
};

class ColorPanelPages : public kittest::KitTest {
protected:
    // The panel and the user defaults outlive a single test. The stored swatches go first, because
    // resetting the panel reads them again.
    void SetUp() override {
        KitTest::SetUp();
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(ColorPanel::UserSwatchesDefaultsKey);
        ColorPanel::shared().resetForTesting();
        window = std::make_unique<Window>(draw::Rect(100, 100, 400, 300));
        auto r = std::make_unique<ColorReceiver>();
        // The plain pointer is taken before ownership moves into the view tree; it stays good
        // until the window is released.
        receiver = r.get();
        window->contentView()->addSubview(std::move(r));
        window->makeKeyAndOrderFront();
        ASSERT_TRUE(window->makeFirstResponder(receiver));
    }
    void TearDown() override {
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(ColorPanel::UserSwatchesDefaultsKey);
        ColorPanel::shared().resetForTesting();
        window->close();
        window.reset();
        KitTest::TearDown();
    }
    ColorPanel& panel() { return ColorPanel::shared(); }
    std::unique_ptr<Window> window;
    ColorReceiver* receiver = nullptr;
};

}  // namespace

TEST_F(ColorPanelPages, ASwatchClickPicksItsColour) {
    const auto& named = ColorPanel::namedSwatches();
    ASSERT_GE(named.size(), 8u);
    EXPECT_EQ(named.front().first, "Black");
    // Index 5 is within range, as at least 8 named swatches were asserted above.
    panel().swatchClicked(5);
    ASSERT_EQ(receiver->colors.size(), 1u);
    EXPECT_TRUE(receiver->colors.back().isSimilarTo(named[5].second));
    panel().swatchClicked(named.size() + 3);  // no such swatch: nothing is sent
    EXPECT_EQ(receiver->colors.size(), 1u);
}

TEST_F(ColorPanelPages, UserSwatchesAreAddedStoredAndReadBack) {
    const draw::Color teal = draw::Color::fromRGB255(10, 120, 130);
    panel().setColor(teal);
    panel().addSwatchButton().performClick(nullptr);
    ASSERT_EQ(panel().userSwatches().size(), 1u);
    EXPECT_TRUE(panel().userSwatches()[0].isSimilarTo(teal));
    const auto stored = fnd::UserDefaults::standardUserDefaults().arrayForKey(ColorPanel::UserSwatchesDefaultsKey);
    ASSERT_EQ(stored.size(), 1u);
    // Two hex digits per component, alpha last: 10 is 0a, 120 is 78, 130 is 82, and opaque is ff.
    EXPECT_EQ(stored[0].stringValue(), "#0a7882ff");

    // The list is capped: the oldest go.
    for (int i = 0; i < int(ColorPanel::MaxUserSwatches) + 2; ++i) panel().addUserSwatch(draw::Color::fromRGB255(i, 0, 0));
    EXPECT_EQ(panel().userSwatches().size(), ColorPanel::MaxUserSwatches);
    // Teal and the loop make MaxUserSwatches + 3 swatches, so three fall off the front: teal, then
    // red 0 and red 1. Red 2 is now the oldest.
    EXPECT_TRUE(panel().userSwatches().front().isSimilarTo(draw::Color::fromRGB255(2, 0, 0)));

    // Read again from the defaults (as a new panel does); a damaged entry is skipped.
    fnd::Array entries{fnd::Value("#ff000080"), fnd::Value("nonsense"), fnd::Value("#00ff00ff")};
    fnd::UserDefaults::standardUserDefaults().setObject(ColorPanel::UserSwatchesDefaultsKey, fnd::Value(entries));
    panel().resetForTesting();
    ASSERT_EQ(panel().userSwatches().size(), 2u);
    EXPECT_NEAR(panel().userSwatches()[0].alpha(), 128.0 / 255, 1e-9);
    // User swatches are numbered on from the named ones, so size() + 1 is the second that
    // survived, the green.
    panel().swatchClicked(ColorPanel::namedSwatches().size() + 1);
    ASSERT_FALSE(receiver->colors.empty());
    EXPECT_TRUE(receiver->colors.back().isSimilarTo(draw::Color::fromRGB255(0, 255, 0)));
}

TEST_F(ColorPanelPages, APatternIsSentAsAPatternColourInTheLastPlainColour) {
    panel().setPage(ColorPanel::Page::Patterns);
    EXPECT_EQ(panel().pagePopUp().indexOfSelectedItem(), 1);
    const draw::Color red = draw::Color::fromRGB255(200, 0, 0);
    panel().setColor(red);
    ASSERT_GE(ColorPanel::numberOfPatterns(), 4u);
    panel().patternClicked(2);
    ASSERT_EQ(receiver->colors.size(), 1u);
    const draw::Color sent = receiver->colors.back();
    EXPECT_TRUE(sent.isPattern());
    EXPECT_TRUE(sent.patternImage());
    EXPECT_TRUE(panel().color().isPattern());  // the panel keeps the pattern
    // The earlier setColor sent nothing, yet it set the colour the pattern is drawn in, and
    // picking the pattern did not replace it.
    EXPECT_TRUE(panel().patternForegroundColor().isSimilarTo(red));
    // One past the last pattern gives a colour that is no pattern.
    EXPECT_FALSE(panel().patternColorAtIndex(ColorPanel::numberOfPatterns()).isPattern());

    // A plain colour afterwards is what the patterns are drawn in.
    const draw::Color blue = draw::Color::fromRGB255(0, 0, 200);
    panel().setColor(blue);
    EXPECT_FALSE(panel().color().isPattern());
    EXPECT_TRUE(panel().patternForegroundColor().isSimilarTo(blue));
    // Switching pages keeps the panel's size.
    const double height = panel().contentRect().size.height;
    panel().setPage(ColorPanel::Page::Swatches);
    EXPECT_EQ(panel().contentRect().size.height, height);
}
