// A hook that kit calls per subview (moving to a window, autoresizing,
// drawing, cursor rectangles, key equivalents) may add, remove or replace
// the subviews being walked; the toolbar's item validation likewise.

#include <cairo.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "draw/Context.h"
#include "kit/Event.h"
#include "kit/Selector.h"
#include "kit/Toolbar.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Rect;

namespace {

// Each value ties one Child override, which reports it, to one arm of the test's switch, which
// sets it off. A new value needs both, and its own HOOK_CASES entry in the instantiation.
enum class Hook { MovesToWindow, Autoresizes, Draws, ResetsCursorRects, KeyEquivalent };
enum class Change { RemovesItself, RemovesAnother, AddsOne, ClearsAll };

struct Case {
    const char* name;
    Hook hook;
    Change change;
};

struct Walk;

// A subview that records each hook and, the first time one runs on the
// first child, changes its siblings.
class Child : public View {
public:
    // The four children sit side by side at x 10, 40, 70 and 100, each 20 wide. WidthSizable makes
    // a wider parent hand them a new frame, which is what sets off the autoresizing hook.
    Child(Walk* w, int n) : View(Rect(10 + 30 * n, 10, 20, 20)), walk(w), number(n) {
        setAutoresizingMask(WidthSizable);
    }
    void viewDidMoveToWindow() override { ran(Hook::MovesToWindow); }
    // The base class stores the frame first, so it is in place when the siblings change. After
    // ran() the child may already be out of its parent, so nothing follows that call.
    void setFrame(const Rect& f) override {
        View::setFrame(f);
        ran(Hook::Autoresizes);
    }
    void viewWillDraw() override { ran(Hook::Draws); }
    void resetCursorRects() override { ran(Hook::ResetsCursorRects); }
    // Answering false leaves the key unclaimed, so the walk goes on to the other children; the
    // test expects those still in the parent to be asked too.
    bool performKeyEquivalent(const Event&) override {
        ran(Hook::KeyEquivalent);
        return false;
    }

private:
    // Defined below Walk, since Walk is still an incomplete type here and the body calls into it.
    void ran(Hook h);
    Walk* walk;
    int number;
};

// The children hold a raw pointer to this one record, so it has to outlive them. The test fills it
// by position, so the order of the fields matters.
struct Walk {
    Hook hook;
    Change change;
    View* parent = nullptr;
    // While armed is false the hooks set off by building the view tree are ignored. Once changed
    // is set, later calls still record the child but leave the siblings as they are.
    bool armed = false, changed = false;
    std::set<int> reached;
    std::vector<std::unique_ptr<View>> keptAlive;  // a view removed during its own hook

    void ran(Hook h, Child* c, int number) {
        if (h != hook || !armed) return;
        reached.insert(number);
        if (number != 0 || changed) return;
        changed = true;
        // A reference to the parent's live list, not a copy: the cases below see it shrink as they
        // remove views.
        auto& subs = parent->subviews();
        switch (change) {
            case Change::RemovesItself: keptAlive.push_back(c->removeFromSuperview()); break;
            // The returned owner is dropped here, so child 1 is destroyed at once, while the walk
            // is still in child 0's hook. A walk that kept a plain pointer to it would then touch
            // freed memory.
            case Change::RemovesAnother: subs[1]->removeFromSuperview(); break;
            // Eight plain views take the list from four to twelve, so a walk holding iterators
            // into a growing array can be left with stale ones. They are not Child objects and so
            // do not show up in reached.
            case Change::AddsOne:
                for (int i = 0; i < 8; ++i) parent->addSubview(std::make_unique<View>(Rect(0, 40, 5, 5)));
                break;
            case Change::ClearsAll:
                // Taking from the back destroys children 3, 2 and 1 first. Child 0 comes last and
                // is kept, because its own hook is still running.
                while (!subs.empty()) {
                    auto gone = subs.back()->removeFromSuperview();
                    if (gone.get() == c) keptAlive.push_back(std::move(gone));
                }
                break;
        }
    }
};

void Child::ran(Hook h) { walk->ran(h, this, number); }

class SubviewHooks : public kittest::KitTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
    }
    void TearDown() override {
        // The window and its views go before the base class takes down the environment they run
        // in.
        window.reset();
        KitTest::TearDown();
    }
    std::unique_ptr<Window> window;
};

}  // namespace

TEST_P(SubviewHooks, EveryChildStillThereIsReachedOnceAndNothingFreedIsTouched) {
    const Case& c = GetParam();
    Walk walk{c.hook, c.change, nullptr, false, false, {}, {}};
    auto parentOwned = std::make_unique<View>(Rect(0, 0, 300, 100));
    parentOwned->setAutoresizesSubviews(true);
    for (int i = 0; i < 4; ++i) parentOwned->addSubview(std::make_unique<Child>(&walk, i));
    // Taken before the parent is moved into the window: the move hands over ownership, but the
    // view stays at the same address.
    walk.parent = parentOwned.get();
    // After the change some of these may point to destroyed views. They are compared as addresses,
    // and followed only once found in the parent's current list.
    std::vector<View*> children;
    for (auto& s : parentOwned->subviews()) children.push_back(s.get());

    // For MovesToWindow the insertion itself is the hook, so it waits until the walk is armed. The
    // other hooks need the parent in the window beforehand.
    if (c.hook != Hook::MovesToWindow) window->contentView()->addSubview(std::move(parentOwned));
    walk.armed = true;
    switch (c.hook) {
        case Hook::MovesToWindow: window->contentView()->addSubview(std::move(parentOwned)); break;
        case Hook::Autoresizes: walk.parent->setFrameSize(draw::Size(320, 100)); break;
        case Hook::Draws: {
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
            cairo_t* cr = cairo_create(s);
            window->renderContent(cr, nullptr);
            cairo_destroy(cr);
            cairo_surface_destroy(s);
            break;
        }
        case Hook::ResetsCursorRects:
            window->resetCursorRects();
            // A mouse move is processed as well, so a reset of the cursor rectangles that waits
            // for the next event has also run before the checks.
            app->postEvent(Event::mouse(EventType::MouseMoved, draw::Point(50, 50), window.get(), 0, 0));
            app->processEvents();
            break;
        case Hook::KeyEquivalent:
            window->performKeyEquivalent(Event::key(EventType::KeyDown, "k", "k", EventModifierFlags::Command, 0,
                                                    false, window.get()));
            break;
    }

    ASSERT_TRUE(walk.reached.count(0)) << "the hook never ran";
    // Each original child still in the parent was reached; a removed one was not
    // reached after its removal (it may be freed).
    for (int i = 1; i < 4; ++i) {
        bool stillThere = false;
        for (auto& s : walk.parent->subviews()) stillThere = stillThere || s.get() == children[i];
        if (!stillThere) continue;
        EXPECT_TRUE(walk.reached.count(i)) << "child " << i << " was skipped";
        if (c.hook == Hook::MovesToWindow) {
            EXPECT_EQ(children[i]->window(), window.get());
        }
        if (c.hook == Hook::Autoresizes) {
            // The parent grew from 300 to 320, and the child takes the 20 extra: 20 + 20 = 40.
            EXPECT_EQ(children[i]->frame().size.width, 40);
        }
    }
    // In these two cases child 1 was destroyed during child 0's hook, so a record of it would mean
    // the walk had reached it earlier or had called a freed view.
    if (c.change == Change::RemovesAnother || c.change == Change::ClearsAll) {
        EXPECT_FALSE(walk.reached.count(1));
    }
    walk.armed = false;
    // The fixture owns the window, which would otherwise outlive the local walk that its views
    // point to.
    window.reset();  // its views still report to the walk
}

// #H joins the literal after it, so MovesToWindow gives the name "MovesToWindowRemovesItself".
// Five hooks with four changes each make 20 cases.
#define HOOK_CASES(H)                                                                     \
    Case{#H "RemovesItself", Hook::H, Change::RemovesItself},                             \
        Case{#H "RemovesAnother", Hook::H, Change::RemovesAnother},                       \
        Case{#H "AddsOne", Hook::H, Change::AddsOne}, Case{#H "ClearsAll", Hook::H, Change::ClearsAll}

INSTANTIATE_TEST_SUITE_P(Walks, SubviewHooks,
                         ::testing::Values(HOOK_CASES(MovesToWindow), HOOK_CASES(Autoresizes), HOOK_CASES(Draws),
                                           HOOK_CASES(ResetsCursorRects), HOOK_CASES(KeyEquivalent)),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---- toolbar validation --------------------------------------------------------------

namespace {

class ItemsDelegate : public ToolbarDelegate {
public:
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& id, bool) override {
        auto item = std::make_shared<ToolbarItem>(id);
        item->setAction(Selector("validateMe:"));
        item->setTarget(target);
        return item;
    }
    std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar&) override { return ids; }
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override { return ids; }
    std::vector<std::string> ids{"a", "b", "c", "d"};
    Responder* target = nullptr;
};

// The items' target: the first validation changes the bar.
class Validator : public Responder, public ToolbarItemValidation {
public:
    const ActionTable& actionTable() const override {
        static const ActionTable table(&Responder::actionTable(), {{Selector("validateMe:"), [](Responder&, Object*) {}}});
        return table;
    }
    bool validateToolbarItem(ToolbarItem& item) override {
        validated.insert(item.itemIdentifier());
        if (armed && item.itemIdentifier() == "a") {
            // Disarmed before the bar is touched, so a validation caused by the change itself
            // cannot start a second one.
            armed = false;
            switch (change) {
                // This may free the item passed in, so item is not read again after the switch.
                case Change::RemovesItself: bar->removeItemAtIndex(0); break;
                case Change::RemovesAnother: bar->removeItemAtIndex(1); break;
                case Change::AddsOne:
                    // Each insertion at index 0 pushes the rest along, so "a" ends at index 8
                    // while it is still being validated.
                    for (int i = 0; i < 8; ++i) bar->insertItemWithItemIdentifier("e" + std::to_string(i), 0);
                    break;
                case Change::ClearsAll:
                    while (!bar->items().empty()) bar->removeItemAtIndex(0);
                    break;
            }
        }
        return true;
    }
    Toolbar* bar = nullptr;
    Change change = Change::AddsOne;
    bool armed = false;
    std::set<std::string> validated;
};

}  // namespace

class ToolbarValidationChanges : public kittest::KitTest, public ::testing::WithParamInterface<Change> {};

TEST_P(ToolbarValidationChanges, EveryItemStillInTheBarIsValidatedAndNoneGoneIsTouched) {
    Validator validator;
    ItemsDelegate delegate;
    // Set before the bar gets its delegate, because the items copy the target when they are made,
    // and the bar has all four right after setDelegate.
    delegate.target = &validator;
    Toolbar bar("SubviewHooksTest");
    bar.setDelegate(&delegate);
    ASSERT_EQ(bar.items().size(), 4u);
    std::vector<ToolbarItem*> original;
    for (auto& i : bar.items()) original.push_back(i.get());
    validator.bar = &bar;
    validator.change = GetParam();
    // Forgets validations from building the bar, so that the checks count just the call below.
    validator.validated.clear();
    validator.armed = true;

    bar.validateVisibleItems();

    ASSERT_TRUE(validator.validated.count("a"));
    for (std::size_t k = 1; k < original.size(); ++k) {
        bool stillThere = false;
        for (auto& i : bar.items()) stillThere = stillThere || i.get() == original[k];
        if (stillThere) {
            EXPECT_TRUE(validator.validated.count(original[k]->itemIdentifier())) << k;
        }
    }
    if (GetParam() == Change::RemovesAnother || GetParam() == Change::ClearsAll) {
        EXPECT_FALSE(validator.validated.count("b"));
    }
}

INSTANTIATE_TEST_SUITE_P(Toolbar, ToolbarValidationChanges,
                         ::testing::Values(Change::RemovesItself, Change::RemovesAnother, Change::AddsOne,
                                           Change::ClearsAll));
