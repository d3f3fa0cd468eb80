// Menus of controls: a segment's menu on press-and-hold (at once without an
// action), the context button's menu, the font pop-up's families.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "KitTestEnvironment.h"
#include "draw/Font.h"
#include "draw/Image.h"
#include "kit/ContextButton.h"
#include "kit/FontManager.h"
#include "kit/FontPopUp.h"
#include "kit/Menu.h"
#include "kit/SegmentedControl.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

// Serves as target for the controls, the menu items and the font manager in these tests. Each
// handler appends its own selector name to calls, so a test can compare the exact order and number
// of actions sent.
struct Receiver : Responder {
    std::vector<std::string> calls;
    std::vector<std::string> families;
    // The table is a function-local static, built on the first call and shared by all Receivers.
    // It starts from the Responder's table and ties each selector string to a member function, so
    // a new handler needs an entry here too.
    const ActionTable& actionTable() const override {
        static const ActionTable t = ActionTable::of<Receiver>(
            Responder::actionTable(), {{"segment:", &Receiver::segment},
                                       {"itemOne:", &Receiver::itemOne},
                                       {"itemTwo:", &Receiver::itemTwo},
                                       {"changeFont:", &Receiver::changeFont},
                                       {"familyPicked:", &Receiver::familyPicked}});
        return t;
    }
    void segment(Object*) { calls.push_back("segment:"); }
    void itemOne(Object*) { calls.push_back("itemOne:"); }
    void itemTwo(Object*) { calls.push_back("itemTwo:"); }
    // Asks the sending manager to convert a fixed DejaVu Sans font and records the family that
    // comes back. A recorded "Liberation Serif" therefore shows that the manager carries the new
    // choice, since the input never had that family.
    void changeFont(Object* sender) {
        calls.push_back("changeFont:");
        if (auto* fm = dynamic_cast<FontManager*>(sender))
            families.push_back(fm->convertFont(draw::Font::withFamily("DejaVu Sans", 12)).familyName());
    }
    void familyPicked(Object*) { calls.push_back("familyPicked:"); }
};

// Replaces the user in front of a menu: both pop-up handlers answer with the fixture's choice, and
// shown keeps each menu that opened, in order. A test sets choice before it processes the press,
// because the handler reads it at the moment the menu opens.
class ControlMenus : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        window->makeKeyAndOrderFront();
        Menu::setPopUpHandler([this](Menu& m) {
            shown.push_back(&m);
            return choice;
        });
        PopUpButton::setChoiceHandler([this](PopUpButton&) { return long(choice); });
    }
    // The two handlers are static and capture this fixture, so they are cleared before it goes
    // away; otherwise a pop-up in a later test would call into a destroyed object.
    void TearDown() override {
        Menu::setPopUpHandler(nullptr);
        PopUpButton::setChoiceHandler(nullptr);
        // The window goes here, while receiver is still alive. Left to the destructor, members
        // would go in reverse order and receiver, which the controls target, would be destroyed
        // before the window.
        window.reset();
        KitTest::TearDown();
    }
    // Item 0 sends itemOne: and item 1 sends itemTwo:, so a choice of 1 shows up in the receiver
    // as "itemTwo:". Each call builds a separate menu, but all of them target the same receiver.
    std::shared_ptr<Menu> twoItems() {
        auto m = std::make_shared<Menu>();
        m->addItem("One", "itemOne:")->setTarget(&receiver);
        m->addItem("Two", "itemTwo:")->setTarget(&receiver);
        return m;
    }
    // Without an action the target is still set, so the missing action is the only difference
    // between the two variants. The returned pointer does not own the control; the content view
    // does.
    SegmentedControl* segmented(bool withAction) {
        auto s = std::make_unique<SegmentedControl>(Rect(10, 10, 120, 24), 2);
        if (withAction) s->setAction("segment:");
        s->setTarget(&receiver);
        s->setTrackingMode(SegmentSwitchTracking::Momentary);
        return window->contentView()->addSubview(std::move(s));
    }
    // Gives the centre of segment i in the window's coordinates, which the posted mouse events
    // use. Passing nullptr as the view asks for that conversion.
    Point inSegment(SegmentedControl* s, int i) {
        Rect r = s->rectForSegment(i);
        return s->convertPointToView(Point(r.midX(), r.midY()), nullptr);
    }
    std::unique_ptr<Window> window;
    Receiver receiver;
    std::vector<Menu*> shown;
    // Index of the item the handlers pick; -1 means the menu is dismissed without a choice.
    long choice = -1;
};

}  // namespace

TEST_F(ControlMenus, SegmentMenuShowsOnPressAndHoldAndAQuickClickStillClicks) {
    SegmentedControl* s = segmented(true);
    auto menu = twoItems();
    // Only segment 1 gets a menu. The control has two segments, so index 5 is out of range and
    // must give null just like the menuless segment 0.
    s->setMenu(menu, 1);
    EXPECT_EQ(s->menuForSegment(1), menu.get());
    EXPECT_EQ(s->menuForSegment(0), nullptr);
    EXPECT_EQ(s->menuForSegment(5), nullptr);

    // A quick click: the action, no menu.
    app->postEvent(Event::mouse(EventType::LeftMouseDown, inSegment(s, 1), window.get()));
    // Press and release are both queued before anything is processed, so the release is already
    // waiting when tracking starts and the hold delay never runs out.
    app->postEvent(Event::mouse(EventType::LeftMouseUp, inSegment(s, 1), window.get()));
    app->processEvents();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"segment:"}));

    // Held past the delay: the menu, the chosen item's action, no click.
    receiver.calls.clear();
    choice = 1;
    const double before = clock->now();
    // No release is queued this time, so the press is held until menuDelay has passed on the test
    // clock. The release posted after the menu has closed must not count as a second click.
    app->postEvent(Event::mouse(EventType::LeftMouseDown, inSegment(s, 1), window.get()));
    app->processEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], menu.get());
    EXPECT_GE(clock->now() - before, s->menuDelay());
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"itemTwo:"}));
    EXPECT_FALSE(s->isHighlighted());
    app->postEvent(Event::mouse(EventType::LeftMouseUp, inSegment(s, 1), window.get()));
    app->processEvents();
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"itemTwo:"}));

    // A segment without a menu never shows one, however long it is held.
    shown.clear();
    receiver.calls.clear();
    bool released = false;
    // Acts as the user's finger: once the queue is empty, it moves the test clock two seconds on
    // and then posts the release, so nothing really waits. The released flag makes this happen
    // once; later calls return false, meaning there was nothing to do.
    app->setIdleHandler([&] {
        if (released) return false;
        clock->setNow(clock->now() + 2);  // held for two seconds
        app->postEvent(Event::mouse(EventType::LeftMouseUp, inSegment(s, 0), window.get()));
        released = true;
        return true;
    });
    app->postEvent(Event::mouse(EventType::LeftMouseDown, inSegment(s, 0), window.get()));
    app->processEvents();
    EXPECT_TRUE(released);
    EXPECT_TRUE(shown.empty());
    // Without a menu, a long hold still ends as an ordinary click.
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"segment:"}));
}

// Queues the same quick press and release as the first test, but here the menu must open, since
// there is no click action for a hold to be told apart from.
TEST_F(ControlMenus, SegmentMenuShowsAtOnceWhenTheControlHasNoAction) {
    SegmentedControl* s = segmented(false);
    s->setMenu(twoItems(), 0);
    choice = 0;
    const double before = clock->now();
    app->postEvent(Event::mouse(EventType::LeftMouseDown, inSegment(s, 0), window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, inSegment(s, 0), window.get()));
    app->processEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_DOUBLE_EQ(clock->now(), before);  // no waiting for a hold
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"itemOne:"}));
    // A dismissed menu performs nothing.
    choice = -1;
    receiver.calls.clear();
    // The result tells whether a menu was shown, not whether an item was chosen: it is true for
    // the dismissed menu on segment 0 and false for segment 1, which has none.
    EXPECT_TRUE(s->showMenuForSegment(0));
    EXPECT_TRUE(receiver.calls.empty());
    EXPECT_FALSE(s->showMenuForSegment(1));
}

// Only a press is posted, so the menu has to open on mouse down and not wait for a release.
TEST_F(ControlMenus, ContextButtonShowsItsMenuOnPress) {
    auto* b = window->contentView()->addSubview(std::make_unique<ContextButton>(Rect(200, 10, 28, 22), twoItems()));
    EXPECT_TRUE(b->image());  // the registry's drawing
    choice = 1;
    app->postEvent(Event::mouse(EventType::LeftMouseDown, b->convertPointToView(Point(10, 10), nullptr), window.get()));
    app->processEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], b->contextMenu());
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"itemTwo:"}));
    b->performClick();  // the keyboard's click opens it too
    EXPECT_EQ(shown.size(), 2u);
    b->setContextMenu(nullptr);
    // With the menu removed there is nothing to open, and the call reports that with false.
    EXPECT_FALSE(b->showContextMenu());
}

// The button's own picture is line art in the appearance's ink, redrawn on
// a light/dark switch; an image set in its place is left alone.
TEST_F(ControlMenus, ContextButtonPictureFollowsTheAppearance) {
    // The appearance is global, so it is put back by a destructor. That also covers a failing
    // ASSERT, which returns from the test early, and keeps later tests in the light.
    struct Reset {
        ~Reset() { setDarkAppearance(false); }
    } reset;
    // The darkest and lightest grey among the clearly painted pixels.
    auto ink = [](const ContextButton& b) {
        // The range starts inverted. If no pixel qualifies, second stays -1, which would pass the
        // "below 110" check for dark ink; the ASSERT_GE against 0 further down rules that out
        // first.
        std::pair<int, int> range{255, -1};
        EXPECT_TRUE(b.image());
        if (!b.image()) return range;
        for (int y = 0; y < b.image()->pixelHeight(); ++y)
            for (int x = 0; x < b.image()->pixelWidth(); ++x) {
                const draw::Rgba8 c = b.image()->colorAt(x, y);
                // Faint pixels, such as softened line edges, are skipped so that they don't blur
                // the range. Green alone stands for the grey level.
                if (c.a < 200) continue;
                range.first = std::min<int>(range.first, c.g);
                range.second = std::max<int>(range.second, c.g);
            }
        return range;
    };
    auto* b = window->contentView()->addSubview(std::make_unique<ContextButton>(Rect(200, 10, 28, 22), twoItems()));
    auto* other = window->contentView()->addSubview(std::make_unique<ContextButton>(Rect(240, 10, 28, 22), twoItems()));
    auto own = draw::Image::fromBitmap(1, 1, 4, std::vector<std::uint8_t>{0, 0, 255, 255}.data(), 72, 72, true);
    ASSERT_TRUE(own);
    // This button gets its own picture before the switch, so the later comparison shows whether
    // the redraw leaves it alone.
    other->setImage(own.value());
    ASSERT_GE(ink(*b).second, 0) << "the picture paints something";
    EXPECT_LT(ink(*b).second, 110) << "dark ink in the light";

    setDarkAppearance(true);
    // Checks the darkest counted pixel, so all the clearly painted ink must have turned light, not
    // just some of it.
    EXPECT_GT(ink(*b).first, 150) << "light ink once switched";
    auto* later = window->contentView()->addSubview(std::make_unique<ContextButton>(Rect(280, 10, 28, 22), twoItems()));
    EXPECT_GT(ink(*later).first, 150) << "light ink on a button made in the dark";
    EXPECT_EQ(other->image(), own.value()) << "a picture of the caller's own stays";

    setDarkAppearance(false);
    EXPECT_LT(ink(*b).second, 110) << "and back";
}

TEST_F(ControlMenus, FontPopUpListsInstalledFamiliesAndSetsTheChosenOne) {
    auto* p = window->contentView()->addSubview(std::make_unique<FontPopUp>(Rect(10, 100, 200, 24)));
    const auto installed = draw::Font::availableFamilies();
    ASSERT_FALSE(installed.empty());
    EXPECT_EQ(p->families(), installed);
    ASSERT_EQ(p->numberOfItems(), installed.size());
    for (std::size_t i = 0; i < installed.size(); ++i) {
        EXPECT_EQ(p->itemAtIndex(long(i))->title(), installed[i]);
        // Items carry their own face only while the number of families is within the limit. On a
        // machine with more fonts this check is skipped and only the titles are compared.
        if (installed.size() <= FontPopUp::MaxFamiliesInOwnFace) {
            EXPECT_EQ(p->itemAtIndex(long(i))->fontFamily(), installed[i]);  // drawn in its own face
        }
    }
    // The test machine has DejaVu and Liberation fonts (scripts/deps.sh).
    auto at = std::find(installed.begin(), installed.end(), "Liberation Serif");
    // Must stop the test here, because choice is computed from this iterator and end() would give
    // an index one past the last item.
    ASSERT_NE(at, installed.end());

    FontManager::shared().setTarget(&receiver);
    p->setTarget(&receiver);
    p->setAction("familyPicked:");
    FontManager::shared().setSelectedFont(draw::Font::withFamily("DejaVu Sans", 12), false);
    // The position in installed serves as the item index, which holds because the loop above has
    // checked that both lists have the same order.
    choice = long(at - installed.begin());
    app->postEvent(Event::mouse(EventType::LeftMouseDown, p->convertPointToView(Point(20, 12), nullptr), window.get()));
    app->processEvents();
    EXPECT_EQ(p->selectedFamily(), "Liberation Serif");
    // The font manager's changeFont: comes first and the pop-up's own action second, so a handler
    // of the latter already finds the new font in place.
    EXPECT_EQ(receiver.calls, (std::vector<std::string>{"changeFont:", "familyPicked:"}));
    EXPECT_EQ(receiver.families, (std::vector<std::string>{"Liberation Serif"}));

    // Opening again shows the font manager's family first; dismissing keeps it.
    receiver.calls.clear();
    // Moves the manager back to DejaVu Sans behind the pop-up's back. The pop-up catches up when
    // it opens, so its selection changes even though the menu is dismissed and no action is sent.
    FontManager::shared().setSelectedFont(draw::Font::withFamily("DejaVu Sans", 12), false);
    choice = -1;
    app->postEvent(Event::mouse(EventType::LeftMouseDown, p->convertPointToView(Point(20, 12), nullptr), window.get()));
    app->processEvents();
    EXPECT_EQ(p->selectedFamily(), "DejaVu Sans");
    EXPECT_TRUE(receiver.calls.empty());
    EXPECT_FALSE(p->selectFamily("No Such Family Anywhere"));
    EXPECT_EQ(p->selectedFamily(), "DejaVu Sans");
    // The manager is shared by the whole process and would otherwise keep pointing at this test's
    // receiver.
    FontManager::shared().setTarget(nullptr);
}
