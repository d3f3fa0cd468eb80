// The strip's item classes: the popover item's show and hide callbacks and
// its observation of the popover bar, the equal-width button list and the
// button that carries an object; and the bar's lookup of items.

#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "draw/Context.h"
#include "kit/Image.h"
#include "kit/ImageRegistry.h"
#include "kit/StackView.h"
#include "kit/TouchBar.h"
#include "kit/TouchBarItems.h"

using namespace kit;

namespace {

// The item is built with the fixture, before SetUp runs, and each test gets a fresh one along with
// an empty log. Callbacks and the recording host write to the same log, so comparing it checks
// their order against each other as well as their number.
struct Popovers : kittest::KitTest {
    std::vector<std::string> log;
    std::shared_ptr<PopoverTouchBarItem> item = std::make_shared<PopoverTouchBarItem>("test.Popover");
};

// A host that shows nothing but records the requests.
struct RecordingHost : TouchBarPopoverHost {
    // Not owned: it points at the fixture's log, which has to outlive the host.
    std::vector<std::string>* log;
    explicit RecordingHost(std::vector<std::string>* l) : log(l) {}
    void showPopoverBar(TouchBarPopoverItem&) override { log->push_back("host show"); }
    void dismissPopoverBar(TouchBarPopoverItem&) override { log->push_back("host dismiss"); }
};

// With only a willShow callback set, the item has no reason to watch the bar, so the observer
// count stays 0 even between show and dismiss.
TEST_F(Popovers, WillShowRunsBeforeEveryShowingAndNeverObservesWithoutDidHide) {
    RecordingHost host(&log);
    item->setPopoverHost(&host);
    item->setWillShow([&](PopoverTouchBarItem& i) {
        log.push_back(std::string("willShow ") + (i.popoverTouchBar().isVisible() ? "visible" : "hidden"));
    });
    // Two rounds tell a callback that runs for each showing from one that runs only the first
    // time.
    for (int i = 0; i < 2; ++i) {
        item->showPopover(nullptr);
        EXPECT_FALSE(item->isObserving());
        EXPECT_EQ(item->popoverTouchBar().visibilityObserverCount(), 0u);
        item->dismissPopover(nullptr);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"willShow hidden", "host show", "host dismiss", "willShow hidden",
                                             "host show", "host dismiss"}));
}

TEST_F(Popovers, DidHideRunsOnceAfterTheBarHasGoneAndTwoShowsObserveOnce) {
    item->setDidHide([&](PopoverTouchBarItem& i) {
        // The state is read inside the callback, so "hidden" in the log shows that the bar had
        // already changed when didHide ran.
        log.push_back(std::string("didHide ") + (i.popoverTouchBar().isVisible() ? "visible" : "hidden"));
    });
    item->showPopover(nullptr);
    // A second observer here would make the count 2 and let the single dismissal below report
    // twice.
    item->showPopover(nullptr);  // shown again while open
    EXPECT_TRUE(item->isObserving());
    EXPECT_EQ(item->popoverTouchBar().visibilityObserverCount(), 1u);
    EXPECT_TRUE(log.empty());

    item->dismissPopover(nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"didHide hidden"});
    // The observation ends with the hide it reported, which is why switching the bar on and off
    // below leaves the log at one entry.
    EXPECT_FALSE(item->isObserving());
    EXPECT_EQ(item->popoverTouchBar().visibilityObserverCount(), 0u);

    // A later change of the bar, with no showing in between, reports nothing.
    item->popoverTouchBar().setVisible(true);
    item->popoverTouchBar().setVisible(false);
    EXPECT_EQ(log.size(), 1u);

    // The next showing reports its own hide.
    item->showPopover(nullptr);
    item->dismissPopover(nullptr);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(Popovers, TheBarBecomingVisibleDoesNotCallDidHide) {
    int hides = 0;
    item->setDidHide([&](PopoverTouchBarItem&) { ++hides; });
    item->showPopover(nullptr);
    // Hiding the bar directly, without dismissPopover, counts as a hide too: it takes the counter
    // to 1 and ends the observation.
    item->popoverTouchBar().setVisible(false);
    item->popoverTouchBar().setVisible(true);  // no longer observed
    EXPECT_EQ(hides, 1);

    // Observed and made visible from hidden: still no hide.
    auto other = std::make_shared<PopoverTouchBarItem>("test.Other");
    other->setDidHide([&](PopoverTouchBarItem&) { ++hides; });
    // The fixture's address serves as the key for this do-nothing observer, and the same key
    // removes it at the end. The bar therefore already has an observer when the item adds its own.
    other->popoverTouchBar().addVisibilityObserver(this, [] {});
    other->showPopover(nullptr);
    // The counter is shared with the first item, so 1 is that item's earlier hide; 2 would mean
    // that showing was taken for hiding.
    EXPECT_EQ(hides, 1);
    other->popoverTouchBar().removeVisibilityObserver(this);
}

struct ButtonLists : kittest::KitTest {
    void SetUp() override {
        KitTest::SetUp();
        // The list finds images by name, so both names need an entry; the drawings are empty
        // because only the lookup matters.
        for (const char* name : {"TestRemoveTemplate", "TestAddTemplate"}) {
            ImageRegistry::shared().registerImage(
                Image::fromDrawing(name, {16, 16}, [](draw::Context&, const draw::Rect&) {}));
        }
    }
    // The registry is shared by the whole process, so names left in it would still resolve in
    // later tests.
    void TearDown() override {
        ImageRegistry::shared().unregisterImage("TestRemoveTemplate");
        ImageRegistry::shared().unregisterImage("TestAddTemplate");
        KitTest::TearDown();
    }
};

TEST_F(ButtonLists, ButtonsShareTheRowAtTheButtonWidthEachAndUnknownImagesAddNothing) {
    ButtonListTouchBarItem list("test.List");
    EXPECT_FALSE(list.widthConstraint());
    Responder target;
    // The rows run in order on one list, so the count and width are running totals after the row's
    // call, not what that row adds.
    struct Case {
        std::string image;
        bool added;
        std::size_t buttons;
        double width;
    };
    // Width is count times 69: one button gives 69, two give 138, and the unknown image leaves
    // both figures as they were.
    const std::vector<Case> cases = {
        {"TestRemoveTemplate", true, 1, 69},
        {"TestAddTemplate", true, 2, 138},
        {"NoSuchImageAnywhere", false, 2, 138},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        Button* b = list.addWithImageName(c.image, &target, Selector("listButton:"));
        EXPECT_EQ(b != nullptr, c.added);
        if (b) {
            EXPECT_EQ(b->target(), &target);
            EXPECT_EQ(b->action(), Selector("listButton:"));
            EXPECT_NE(dynamic_cast<TouchBarButton*>(b), nullptr);
        }
        ASSERT_EQ(list.stackView()->arrangedSubviews().size(), c.buttons);
        // Stops the test before the next line dereferences an empty width.
        ASSERT_TRUE(list.widthConstraint());
        EXPECT_DOUBLE_EQ(*list.widthConstraint(), c.width);
        EXPECT_DOUBLE_EQ(list.view()->frame().size.width, c.width);
        for (View* v : list.stackView()->arrangedSubviews()) EXPECT_DOUBLE_EQ(v->frame().size.width, TouchBarItemWidth);
    }
    // Ties the constant to the literal widths in the table, which have to change with it.
    EXPECT_DOUBLE_EQ(TouchBarItemWidth, 69.0);
}

TEST(TouchBarButtons, CarryTheObjectTheyAreGiven) {
    TouchBarButton button;
    EXPECT_EQ(button.representedObject(), nullptr);
    auto object = std::make_shared<Object>();
    button.setRepresentedObject(object);
    EXPECT_EQ(button.representedObject(), object);
    button.setRepresentedObject(nullptr);
    EXPECT_EQ(button.representedObject(), nullptr);
}

struct Supplier : TouchBarDelegate {
    // Counts the items made, so a test can tell whether the delegate was asked.
    int made = 0;
    std::shared_ptr<TouchBarItem> touchBarMakeItemForIdentifier(TouchBar&, const std::string& id) override {
        if (id != "made") return nullptr;
        ++made;
        return std::make_shared<CustomTouchBarItem>(id);
    }
};

TEST(TouchBars, TemplateItemsComeFirstAndCustomisationReplacesTheDefaults) {
    TouchBar bar;
    Supplier supplier;
    bar.setDelegate(&supplier);
    auto own = std::make_shared<CustomTouchBarItem>("made");
    EXPECT_NE(bar.itemForIdentifier("made"), nullptr);
    EXPECT_EQ(supplier.made, 1);
    // The template item has the same identifier as the one the delegate makes. Getting this very
    // object back, with the count still 1, shows that the delegate was not consulted.
    bar.setTemplateItems({own});
    EXPECT_EQ(bar.itemForIdentifier("made"), own);
    EXPECT_EQ(supplier.made, 1);
    EXPECT_EQ(bar.itemForIdentifier("unknown"), nullptr);

    bar.setCustomizationIdentifier("test.Bar");
    bar.setDefaultItemIdentifiers({"a", "b"});
    EXPECT_EQ(bar.itemIdentifiers(), (std::vector<std::string>{"a", "b"}));
    // The store is static, so it serves every bar and picks by customization identifier; nullopt
    // means nothing is stored for that bar.
    TouchBar::setCustomizationStore([](const std::string& id) -> std::optional<std::vector<std::string>> {
        if (id == "test.Bar") return std::vector<std::string>{"b"};
        return std::nullopt;
    });
    EXPECT_EQ(bar.itemIdentifiers(), std::vector<std::string>{"b"});
    // Clearing it keeps the store from reaching later tests, and the defaults coming back shows
    // they were overridden, not overwritten.
    TouchBar::setCustomizationStore(nullptr);
    EXPECT_EQ(bar.itemIdentifiers(), (std::vector<std::string>{"a", "b"}));
}

TEST(TouchBarItems, AStripBorrowsAnItemsViewAndGivesItBack) {
    CustomTouchBarItem item("borrowed");
    item.setView(std::make_unique<View>(draw::Rect{0, 0, 10, 10}));
    // This raw pointer stays good throughout, because only ownership of the view moves: to the
    // borrower, then back to the item.
    View* v = item.view();
    EXPECT_FALSE(item.isViewHosted());
    auto borrowed = item.takeViewForHosting();
    EXPECT_EQ(borrowed.get(), v);
    EXPECT_TRUE(item.isViewHosted());
    // While lent out, the view is still reachable through the item, though the item no longer owns
    // it.
    EXPECT_EQ(item.view(), v);
    item.returnHostedView(std::move(borrowed));
    EXPECT_FALSE(item.isViewHosted());
}

}  // namespace
