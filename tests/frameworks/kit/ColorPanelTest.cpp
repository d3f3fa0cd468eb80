// The shared colour panel: what it sends and to whom, its opacity controls,
// the hex field, continuous and end-of-drag sending, colour wells attached
// to it, and the desktop palette notification.

#include <cmath>

#include "KitTestEnvironment.h"
#include "foundation/NotificationCenter.h"
#include "kit/ColorPanel.h"
#include "kit/ColorWell.h"
#include "kit/PopUpButton.h"
#include "kit/Slider.h"
#include "kit/SystemColors.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;

namespace {

// A view that takes changeColor: and remembers the colour read from the sender.
struct ColorReceiver : View {
    using View::View;
    // Kept apart from colors, so an action from something other than the panel would show as a
    // sender without a colour.
    std::vector<Object*> senders;
    std::vector<draw::Color> colors;
    bool acceptsFirstResponder() const override { return true; }
    const ActionTable& actionTable() const override {
        static const ActionTable t =
            ActionTable::of<ColorReceiver>(View::actionTable(), {{"changeColor:", &ColorReceiver::changeColor}});
        return t;
    }
    void changeColor(Object* sender) {
        senders.push_back(sender);
        if (auto* p = dynamic_cast<ColorPanel*>(sender)) colors.push_back(p->color());
    }
};

// Allows a little over one step of an 8-bit component (1/255, about 0.004), so a colour rounded to
// whole steps still matches; the 1e-9 keeps a difference of exactly one step from failing on
// floating-point rounding.
bool near(const draw::Color& a, const draw::Color& b) { return a.isSimilarTo(b, 1.0 / 255 + 1e-9); }

class ColorPanelTest : public kittest::KitTest {
protected:
    // The panel is shared by the whole process, so it is reset before and after each test. The
    // receiver becomes first responder of the key window, which puts it at the start of the chain
    // that colours travel.
    void SetUp() override {
        KitTest::SetUp();
        ColorPanel::shared().resetForTesting();
        window = std::make_unique<Window>(draw::Rect(100, 100, 400, 300));
        auto r = std::make_unique<ColorReceiver>();
        receiver = r.get();
        window->contentView()->addSubview(std::move(r));
        window->makeKeyAndOrderFront();
        ASSERT_TRUE(window->makeFirstResponder(receiver));
    }
    void TearDown() override {
        ColorPanel::shared().resetForTesting();
        window->close();
        window.reset();
        KitTest::TearDown();
    }
    ColorPanel& panel() { return ColorPanel::shared(); }
    // Stands for a user's move of the slider: the value is set first, so that whatever the action
    // runs finds it in place.
    void slide(Slider& s, double v) {
        s.setDoubleValue(v);
        s.sendAction();
    }
    // Only queues the event; nothing happens until the test calls processEvents.
    void postToPanel(EventType t, draw::Point p) { app->postEvent(Event::mouse(t, p, &panel())); }

    std::unique_ptr<Window> window;
    ColorReceiver* receiver = nullptr;
};

TEST_F(ColorPanelTest, ChangesGoAlongTheMainWindowsChainEvenWhileThePanelIsKey) {
    // A responder of the panel's own that would take changeColor: is passed over.
    auto inner = std::make_unique<ColorReceiver>(draw::Rect(0, 0, 10, 10));
    ColorReceiver* panelOwn = panel().contentView()->addSubview(std::move(inner));
    panel().orderFrontPanel();
    panel().makeKeyWindow();
    ASSERT_TRUE(panel().makeFirstResponder(panelOwn));
    ASSERT_EQ(app->keyWindow(), &panel());
    ASSERT_EQ(app->mainWindow(), window.get());

    // The component sliders run from 0 to 255 in RGB mode, so 255 is a full red. Green and blue
    // are still 0 from the reset, which gives (1, 0, 0).
    slide(panel().componentSlider(0), 255);  // red
    ASSERT_EQ(receiver->senders.size(), 1u);
    EXPECT_EQ(receiver->senders[0], &panel());
    EXPECT_TRUE(near(receiver->colors[0], draw::Color::calibratedRGB(1, 0, 0)));
    EXPECT_TRUE(panelOwn->senders.empty());

    // HSB sliders: a full-saturation, full-brightness hue of 120 degrees is green.
    panel().modePopUp().selectItemAtIndex(1);
    // Selecting an item from code is followed by the action by hand, as a user's choice would send
    // it; the mode is checked after that.
    panel().modePopUp().sendAction();
    ASSERT_EQ(panel().mode(), ColorPanel::Mode::HSB);
    // Saturation and brightness carry over from the red just set, both full, so moving the hue
    // alone from 0 to 120 gives pure green.
    slide(panel().componentSlider(0), 120);
    ASSERT_EQ(receiver->colors.size(), 2u);
    EXPECT_TRUE(near(receiver->colors[1], draw::Color::calibratedRGB(0, 1, 0)));

    // The panel lives on after this test, so the view added to it is taken out again.
    panelOwn->removeFromSuperview();
}

TEST_F(ColorPanelTest, OpacityShowsOnlyWhenAllowedAndPickedColoursAreOpaqueOtherwise) {
    panel().orderFrontPanel();
    // Noted before the opacity control is shown; the height must grow with it and come back to
    // exactly this value at the end.
    const double opaqueHeight = panel().contentRect().size.height;
    EXPECT_TRUE(panel().opacitySlider().isHidden());
    // Hidden: the opacity slider sends nothing, and a colour with alpha arrives opaque.
    slide(panel().opacitySlider(), 40);
    EXPECT_TRUE(receiver->colors.empty());
    panel().userPickedColor(draw::Color::calibratedRGB(0, 0, 1, 0.25));
    ASSERT_EQ(receiver->colors.size(), 1u);
    EXPECT_EQ(receiver->colors[0].alpha(), 1.0);

    panel().setShowsAlpha(true);
    EXPECT_FALSE(panel().opacitySlider().isHidden());
    EXPECT_GT(panel().contentRect().size.height, opaqueHeight);
    slide(panel().opacitySlider(), 40);
    ASSERT_EQ(receiver->colors.size(), 2u);
    // The slider counts in percent: 40 gives an alpha of 0.4. The blue picked before stays, and
    // allowing opacity sent nothing by itself, as the count went up by just one.
    EXPECT_NEAR(receiver->colors[1].alpha(), 0.4, 1e-9);
    EXPECT_TRUE(near(receiver->colors[1].withAlpha(1), draw::Color::calibratedRGB(0, 0, 1)));
    // A hex colour keeps the opacity in effect.
    panel().hexEntered("#00ff00");
    ASSERT_EQ(receiver->colors.size(), 3u);
    EXPECT_NEAR(receiver->colors[2].alpha(), 0.4, 1e-9);

    panel().setShowsAlpha(false);
    EXPECT_TRUE(panel().opacitySlider().isHidden());
    EXPECT_EQ(panel().contentRect().size.height, opaqueHeight);
}

TEST_F(ColorPanelTest, HexField) {
    // The colour is read for valid entries alone; the others leave it at its default.
    struct Case {
        const char* text;
        bool valid;
        draw::Color color;
    };
    // Three digits are doubled one by one: f80 becomes ff, 88, 00, that is 255, 136, 0. Blanks
    // around the text are dropped, but one inside it makes it invalid, as do lengths other than
    // three or six such as 5 and 7.
    const std::vector<Case> cases = {
        {"#FF8000", true, draw::Color::fromRGB255(255, 128, 0)},
        {"ff8000", true, draw::Color::fromRGB255(255, 128, 0)},
        {"  #f80 ", true, draw::Color::fromRGB255(255, 136, 0)},
        {"", false, {}},
        {"#", false, {}},
        {"12345", false, {}},
        {"#1234567", false, {}},
        {"#gg0000", false, {}},
        {"red", false, {}},
        {"0x12ab", false, {}},
        {"12 345", false, {}},
    };
    // A colour whose hex text is easy to recognise: a refused entry must put 123456 back in the
    // field.
    panel().setColor(draw::Color::fromRGB255(0x12, 0x34, 0x56));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Colour, beeps and sends are noted anew for each case, so a check speaks of that entry
        // alone.
        const draw::Color before = panel().color();
        const int beeps = app->beepCount();
        const std::size_t sent = receiver->colors.size();
        panel().hexField().setStringValue(c.text);
        panel().hexField().sendAction();
        if (c.valid) {
            ASSERT_EQ(receiver->colors.size(), sent + 1);
            EXPECT_TRUE(near(receiver->colors.back(), c.color));
            EXPECT_EQ(app->beepCount(), beeps);
            // Puts the starting colour back, as the refused entries further down expect to find
            // 123456 again.
            panel().setColor(before);
        } else {
            EXPECT_EQ(app->beepCount(), beeps + 1);
            EXPECT_EQ(receiver->colors.size(), sent);
            EXPECT_EQ(panel().color(), before);
            EXPECT_EQ(panel().hexField().stringValue(), "123456");  // the colour in effect again
        }
    }
}

TEST_F(ColorPanelTest, TheWheelSendsWhileDraggingOnlyWhenContinuous) {
    // A grey of brightness 0.5 and no saturation. The wheel changes hue and saturation and leaves
    // brightness alone, so red at the rim comes out as (0.5, 0, 0) instead of full red.
    panel().setColor(draw::Color::calibratedRGB(0.5, 0.5, 0.5));
    panel().orderFrontPanel();
    View& wheel = panel().colorWheel();
    const draw::Size s = wheel.bounds().size;
    // Takes fractions of the wheel's size and converts to window coordinates, which mouse events
    // carry.
    auto at = [&](double fx, double fy) { return wheel.convertPointToView({s.width * fx, s.height * fy}, nullptr); };
    // The whole drag is queued before any of it is handled, so the release is already waiting when
    // the press is dispatched.
    auto drag = [&] {
        postToPanel(EventType::LeftMouseDown, at(0.5, 0.5));
        postToPanel(EventType::LeftMouseDragged, at(0.75, 0.5));
        postToPanel(EventType::LeftMouseDragged, at(0.5, 0.75));
        postToPanel(EventType::LeftMouseUp, at(1.0, 0.5));  // the rim, to the right: red
        app->processEvents();
    };
    drag();
    // A lower bound, as the exact number of sends during a continuous drag is not what is tested;
    // the last colour is.
    EXPECT_GE(receiver->colors.size(), 3u);
    ASSERT_FALSE(receiver->colors.empty());
    // Full saturation at the rim, hue 0, the brightness in effect.
    EXPECT_TRUE(near(receiver->colors.back(), draw::Color::calibratedRGB(0.5, 0, 0)));

    receiver->colors.clear();
    panel().setContinuous(false);
    drag();
    // The same drag now sends once, with the colour of the release and none from the points on the
    // way.
    ASSERT_EQ(receiver->colors.size(), 1u);
    EXPECT_TRUE(near(receiver->colors[0], draw::Color::calibratedRGB(0.5, 0, 0)));
}

TEST_F(ColorPanelTest, AnActiveWellTakesThePanelsColoursUntilItDeactivates) {
    std::vector<draw::Color> wellColors;
    // Its action casts the sender to ColorWell unchecked, which holds because the two wells below
    // are the only senders it is given. The out pointer must be set before a well can fire, and
    // the vector behind it outlives the target.
    struct WellTarget : Responder {
        std::vector<draw::Color>* out;
        const ActionTable& actionTable() const override {
            static const ActionTable t = ActionTable::of<WellTarget>(Responder::actionTable(), {{"took:", &WellTarget::took}});
            return t;
        }
        void took(Object* sender) { out->push_back(static_cast<ColorWell*>(sender)->color()); }
    } target;
    target.out = &wellColors;
    auto* a = window->contentView()->addSubview(std::make_unique<ColorWell>(draw::Rect(0, 100, 40, 20), draw::Color::yellowColor()));
    auto* b = window->contentView()->addSubview(std::make_unique<ColorWell>(draw::Rect(0, 140, 40, 20), draw::Color::cyanColor()));
    for (ColorWell* w : {a, b}) {
        w->setTarget(&target);
        w->setAction(Selector("took:"));
    }

    a->activate(true);
    EXPECT_TRUE(a->isActive());
    EXPECT_TRUE(ColorPanel::isSharedColorPanelVisible());
    EXPECT_EQ(panel().attachedColorWell(), a);
    // Activating a well loads its colour into the panel without sending an action: the count below
    // is still one after the first hex entry.
    EXPECT_TRUE(near(panel().color(), draw::Color::yellowColor()));
    panel().hexEntered("ff0000");
    ASSERT_EQ(wellColors.size(), 1u);
    EXPECT_TRUE(near(a->color(), draw::Color::redColor()));
    EXPECT_TRUE(receiver->colors.empty());  // the well took it, not the chain

    // Another well takes over; the first keeps its colour and stops following.
    b->activate(true);
    EXPECT_FALSE(a->isActive());
    EXPECT_TRUE(b->isActive());
    EXPECT_TRUE(near(panel().color(), draw::Color::cyanColor()));
    panel().hexEntered("0000ff");
    EXPECT_TRUE(near(a->color(), draw::Color::redColor()));
    EXPECT_TRUE(near(b->color(), draw::Color::blueColor()));

    // Closing the panel ends the well's session; the chain gets the colours again.
    panel().close();
    EXPECT_FALSE(b->isActive());
    EXPECT_EQ(panel().attachedColorWell(), nullptr);
    panel().hexEntered("00ff00");
    // Exactly one: the two hex entries made while a well was attached never came here.
    EXPECT_EQ(receiver->colors.size(), 1u);
    EXPECT_TRUE(near(b->color(), draw::Color::blueColor()));

    // A well that goes away while attached is forgotten.
    a->activate(true);
    // The panel must drop its pointer to the well here, since the next hex entry would otherwise
    // go to a view no longer in the window. The white goes along the chain instead, as the
    // receiver's second colour.
    a->removeFromSuperview();
    EXPECT_EQ(panel().attachedColorWell(), nullptr);
    panel().hexEntered("ffffff");
    EXPECT_EQ(receiver->colors.size(), 2u);
}

TEST_F(ColorPanelTest, APaletteChangeOfTheDesktopIsAnnounced) {
    int seen = 0;
    const void* object = nullptr;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        SystemColorsDidChangeNotification, nullptr, [&](const fnd::Notification& n) {
            ++seen;
            object = n.object;
        });
    changeDesktopPaletteForTesting();
    // Checked straight after the call with no events processed between, so the notification has to
    // arrive before the change returns.
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(object, app);
    // The pair of calls also leaves the palette as it was found for whatever runs next in this
    // process.
    changeDesktopPaletteForTesting();  // back to the previous palette: a change as well
    EXPECT_EQ(seen, 2);
}

}  // namespace
