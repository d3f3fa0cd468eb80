// The keyboard on kit events: a table of key sequences typed into a window of
// text fields and controls (focus, text, actions), the key-view loop's links,
// the focus ring, full keyboard access and the keys no view takes.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "draw/Image.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/OutlineView.h"
#include "kit/QtBridge.h"
#include "kit/ScrollView.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "kit/TableView.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

// Records the actions it receives by name.
struct Recorder : Responder {
    std::vector<std::string> actions;
    // The table is built on the first call and shared by later recorders. That works because an
    // entry keeps just its name and casts whichever responder it is handed; `this` is used only
    // while building, to reach the base table. A control wired to an action missing from this list
    // would leave no trace in `actions`.
    const ActionTable& actionTable() const override {
        static const ActionTable t = [this] {
            ActionTable table(&Responder::actionTable(), {});
            for (const char* name : {"ok:", "other:", "check:", "popup:", "slider:", "segment:", "name:", "refresh:",
                                     "bare:", "erase:"})
                table.add(name, [name](Responder& r, Object*) { static_cast<Recorder&>(r).actions.push_back(name); });
            return table;
        }();
        return t;
    }
};

// A window that answers cancelOperation: (as a sheet's does).
struct CancellingWindow : Window {
    using Window::Window;
    int cancels = 0;
    void cancelOperation(Object*) { ++cancels; }
    // Chaining onto Window's table keeps the window's own actions reachable by name, which a later
    // test needs when it performs selectNextKeyView: on this class.
    const ActionTable& actionTable() const override {
        static const ActionTable t =
            ActionTable::of<CancellingWindow>(Window::actionTable(), {{"cancelOperation:", &CancellingWindow::cancelOperation}});
        return t;
    }
};

// A multi-line text view: it takes Return (a new line) itself.
struct NotesView : View {
    using View::View;
    std::string text;
    bool acceptsFirstResponder() const override { return true; }
    // Return is consumed by not calling the base class; other keys are passed on to View::keyDown,
    // so they can still reach whatever handles them after this view.
    void keyDown(const Event& e) override {
        if (e.charactersIgnoringModifiers == "\r") text += "\n";
        else View::keyDown(e);
    }
};

// Turns a token of the key tables into a key-down event for the window. A listed name gives its
// character and modifier flags, and any other token is sent literally without flags, so a misspelt
// name would arrive as text instead of failing. The key code is 0 throughout, so these tests rely
// on the characters.
Event keyEvent(const std::string& token, Window* w) {
    // Function keys are counted from F1, so F5 is F1 + 4 and F6 is F1 + 5. Back-tab is a character
    // of its own (25) with Shift, not a tab with Shift.
    static const std::map<std::string, std::pair<std::string, unsigned>> named = {
        {"Tab", {"\t", 0}},
        {"BackTab", {std::string(1, char(25)), EventModifierFlags::Shift}},
        {"Return", {"\r", 0}},
        {"Enter", {"\r", EventModifierFlags::NumericPad}},
        {"Space", {" ", 0}},
        {"Esc", {"\x1b", 0}},
        {"Left", {utf8FromCodePoint(FunctionKey::LeftArrow), EventModifierFlags::Function}},
        {"Right", {utf8FromCodePoint(FunctionKey::RightArrow), EventModifierFlags::Function}},
        {"F5", {utf8FromCodePoint(FunctionKey::F1 + 4), EventModifierFlags::Function}},
        {"F6", {utf8FromCodePoint(FunctionKey::F1 + 5), EventModifierFlags::Function}},
        {"Del", {utf8FromCodePoint(FunctionKey::Delete), EventModifierFlags::Function}},
    };
    auto it = named.find(token);
    if (it != named.end()) return Event::key(EventType::KeyDown, it->second.first, it->second.first, it->second.second, 0, false, w);
    return Event::key(EventType::KeyDown, token, token, 0, 0, false, w);
}

class Keyboard : public kittest::KitTest {
protected:
    // Builds the window, its menu and the wiring afresh for each test. The base set-up runs first
    // because the lines after it use `app`.
    void SetUp() override {
        KitTest::SetUp();
        app->setFullKeyboardAccessEnabled(true);
        window = std::make_unique<CancellingWindow>(Rect(100, 100, 400, 300));
        // The content view owns the controls added below; the fixture keeps plain pointers, valid
        // until the window is reset or the control is taken out and destroyed.
        View* content = window->contentView();
        // Rows top to bottom: two fields; check box and pop-up; slider and
        // segmented control; the notes; the buttons.
        name = content->addSubview(std::make_unique<TextField>(Rect(20, 250, 150, 22)));
        email = content->addSubview(std::make_unique<TextField>(Rect(200, 250, 150, 22)));
        check = content->addSubview(Button::checkbox(Rect(20, 200, 100, 20), "Check"));
        // Controls of one row differ in height but share a centre: the check box spans 200 to 220
        // and the pop-up 198 to 222, both centred on 210. The slider and segmented control are
        // likewise both centred on 160. Changing one frame can change the order that the Tab tests
        // expect.
        popup = content->addSubview(std::make_unique<PopUpButton>(Rect(200, 198, 120, 24)));
        popup->addItemsWithTitles({"One", "Two", "Three"});
        slider = content->addSubview(std::make_unique<Slider>(Rect(20, 150, 150, 20), 0.5, 0, 1));
        segments = content->addSubview(std::make_unique<SegmentedControl>(Rect(200, 148, 150, 24), 3));
        notes = content->addSubview(std::make_unique<NotesView>(Rect(20, 60, 200, 50)));
        other = content->addSubview(std::make_unique<Button>(Rect(180, 20, 80, 24), "Other"));
        ok = content->addSubview(std::make_unique<Button>(Rect(280, 20, 80, 24), "OK"));
        // Return as key equivalent makes this the default button, which is why "ok:" shows up in
        // cases where another view has the focus.
        ok->setKeyEquivalent("\r");
        // The two fields and the notes are left without an action on purpose of the table below:
        // Return in a field then has nothing of its own to send and goes to the default button.
        const std::pair<Control*, const char*> actions[] = {{ok, "ok:"},         {other, "other:"},     {check, "check:"},
                                                            {popup, "popup:"},   {slider, "slider:"},   {segments, "segment:"}};
        for (auto& [c, a] : actions) {
            c->setAction(a);
            c->setTarget(&recorder);
        }
        views = {{"name", name},     {"email", email},       {"check", check}, {"popup", popup}, {"slider", slider},
                 {"segments", segments}, {"notes", notes}, {"other", other}, {"ok", ok}};
        auto menu = std::make_shared<Menu>("Main");
        auto view = std::make_shared<Menu>("View");
        menu->addItem("View", {})->setSubmenu(view);
        // A modifier mask of 0 makes the item answer the bare key. This is the same F1 + 4 that
        // the token "F5" types.
        view->addItem("Refresh", "refresh:", utf8FromCodePoint(FunctionKey::F1 + 4))->setKeyEquivalentModifierMask(0);
        view->addItem("Bare", "bare:", "b")->setKeyEquivalentModifierMask(0);
        view->addItem("Erase", "erase:", utf8FromCodePoint(FunctionKey::Delete))->setKeyEquivalentModifierMask(0);
        for (auto& item : view->items()) item->setTarget(&recorder);
        app->setMainMenu(menu);
        // Stands in for the user's choice, so pressing the pop-up picks index 2 ("Three") without
        // waiting for a menu. The handler is static and would outlast the test, so TearDown clears
        // it.
        PopUpButton::setChoiceHandler([](PopUpButton&) { return 2L; });
        window->makeKeyAndOrderFront();
        app->processEvents();
    }
    // Undoes what lives outside the fixture and destroys the window before the base tear-down. The
    // explicit reset also matters for the controls' target: members die in reverse order, so
    // `recorder` would otherwise go before the window whose controls point to it.
    void TearDown() override {
        PopUpButton::setChoiceHandler(nullptr);
        app->setMainMenu(nullptr);
        window.reset();
        // One test switches this off; restoring it keeps the setting from leaking into later
        // tests.
        app->setFullKeyboardAccessEnabled(true);
        KitTest::TearDown();
    }
    // Handles each key before posting the next, so a key after Tab is typed with the focus already
    // moved, and a failed case reflects the order of the tokens.
    void type(const std::vector<std::string>& keys) {
        for (const auto& k : keys) {
            app->postEvent(keyEvent(k, window.get()));
            app->processEvents();
        }
    }
    // Names the first responder by comparing pointers only, so a stale entry in `views` is never
    // dereferenced here. "window" means the window itself has the focus; "?" covers no responder
    // or one not in the map.
    std::string focused() const {
        for (auto& [n, v] : views)
            if (window->firstResponder() == v) return n;
        return window->firstResponder() == window.get() ? "window" : "?";
    }
    std::unique_ptr<CancellingWindow> window;
    Recorder recorder;
    TextField *name, *email;
    Button *check, *ok, *other;
    PopUpButton* popup;
    Slider* slider;
    SegmentedControl* segments;
    NotesView* notes;
    std::map<std::string, View*> views;
};

}  // namespace

TEST_F(Keyboard, KeySequencesMoveTheFocusTypeAndAct) {
    struct Case {
        const char* focus;
        std::vector<std::string> keys;
        const char* nameText;
        const char* emailText;
        const char* focusAfter;
        std::vector<std::string> actions;
    } cases[] = {
        // No key is lost after Return, Enter or Tab; Return in a field
        // without an action clicks the default button.
        {"name", {"A", "Return", "B", "C", "D"}, "ABCD", "", "name", {"ok:"}},
        {"name", {"A", "Enter", "B"}, "AB", "", "name", {"ok:"}},
        {"name", {"A", "Tab", "B"}, "A", "B", "email", {}},
        {"email", {"BackTab", "X"}, "X", "", "name", {}},
        // The automatic loop: rows top to bottom, left to right, wrapping.
        {"name", {"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab"}, "", "", "ok", {}},
        {"ok", {"Tab"}, "", "", "name", {}},
        {"name", {"BackTab"}, "", "", "ok", {}},
        {"popup", {"BackTab", "BackTab"}, "", "", "email", {}},
        // Space presses the focused control; Return the default button.
        {"other", {"Space"}, "", "", "other", {"other:"}},
        {"other", {"Return"}, "", "", "other", {"ok:"}},
        {"check", {"Space", "Return"}, "", "", "check", {"check:", "ok:"}},
        {"popup", {"Space"}, "", "", "popup", {"popup:"}},
        {"slider", {"Right", "Left", "Left"}, "", "", "slider", {"slider:", "slider:", "slider:"}},
        {"segments", {"Right", "Space", "Tab"}, "", "", "notes", {"segment:"}},
        // A view that takes Return keeps it from the default button.
        {"notes", {"Return"}, "", "", "notes", {}},
        // Keys no view takes go to the main menu: F-keys, forward delete and
        // bare letters; a field types letters and deletes itself.
        {"name", {"F5", "x"}, "x", "", "name", {"refresh:"}},
        {"other", {"b", "Del", "F6"}, "", "", "other", {"bare:", "erase:"}},
        {"name", {"b"}, "b", "", "name", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.focus << " then " << ::testing::PrintToString(c.keys));
        ASSERT_TRUE(window->makeFirstResponder(nullptr));
        name->setStringValue("");
        email->setStringValue("");
        recorder.actions.clear();
        ASSERT_TRUE(window->makeFirstResponder(views[c.focus]));
        type(c.keys);
        EXPECT_EQ(name->stringValue(), c.nameText);
        EXPECT_EQ(email->stringValue(), c.emailText);
        EXPECT_EQ(focused(), c.focusAfter);
        EXPECT_EQ(recorder.actions, c.actions);
    }
    EXPECT_EQ(popup->indexOfSelectedItem(), 2);
    EXPECT_EQ(segments->selectedSegment(), 1);
    EXPECT_NEAR(slider->doubleValue(), 0.49, 1e-9);
    EXPECT_EQ(check->state(), ControlState::On);
    EXPECT_EQ(notes->text, "\n");
}

TEST_F(Keyboard, TabIntoAFieldSelectsItsTextSoTypingReplacesIt) {
    email->setStringValue("old");
    name->setStringValue("kept");
    ASSERT_TRUE(window->makeFirstResponder(name));
    type({"Tab"});
    EXPECT_TRUE(email->isWholeTextSelected());
    type({"n", "e", "w"});
    EXPECT_EQ(email->stringValue(), "new");
    // Back-tab selects too; Backspace then clears the whole text.
    type({"BackTab"});
    EXPECT_TRUE(name->isWholeTextSelected());
    // Backspace is the character 0x7f, unlike the forward delete that the "Del" token sends.
    app->postEvent(Event::key(EventType::KeyDown, "\x7f", "\x7f", 0, 22, false, window.get()));
    app->processEvents();
    EXPECT_EQ(name->stringValue(), "");
    // A click into a field does not select: typing goes on at the end.
    ASSERT_TRUE(window->makeFirstResponder(nullptr));
    // The point lies inside the email field, which spans 200 to 350 across and 250 to 272 up. The
    // clicks are only queued here; type() then processes them together with its key.
    app->postEvent(Event::mouse(EventType::LeftMouseDown, Point(250, 260), window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, Point(250, 260), window.get()));
    type({"s"});
    EXPECT_EQ(email->stringValue(), "news");
}

TEST_F(Keyboard, EscapeReachesTheWindowsCancelOperationFromAFieldAndAControl) {
    for (View* from : std::initializer_list<View*>{name, other}) {
        ASSERT_TRUE(window->makeFirstResponder(from));
        if (from == name) type({"a"});
        const int before = window->cancels;
        type({"Esc"});
        EXPECT_EQ(window->cancels, before + 1);
        EXPECT_EQ(window->firstResponder(), from);
    }
    EXPECT_EQ(name->stringValue(), "");  // the typing dropped as the window cancels
}

// A list and an outline in the loop: Tab and Shift+Tab leave them for the
// next and previous key views (they never trap the focus), while the arrows
// still move their selection.
struct ThreeRows : TableViewDataSource {
    long numberOfRowsInTableView(TableView&) override { return 3; }
    fnd::Value objectValueForTableColumn(TableView&, const TableColumn*, long row) override {
        return fnd::Value(std::string("Row ") + std::to_string(row + 1));
    }
};
struct TwoLayers : OutlineViewDataSource {
    std::string root = "Canvas 1", kids[2] = {"Layer 1", "Layer 2"};
    long numberOfChildrenOfItem(OutlineView&, OutlineItem item) override { return !item ? 1 : item == &root ? 2 : 0; }
    OutlineItem childOfItem(OutlineView&, long index, OutlineItem item) override {
        return !item ? static_cast<OutlineItem>(&root) : &kids[index];
    }
    bool isItemExpandable(OutlineView&, OutlineItem item) override { return item == &root; }
    fnd::Value objectValueForTableColumn(OutlineView&, const TableColumn*, OutlineItem item) override {
        return fnd::Value(*static_cast<const std::string*>(item));
    }
};

TEST_F(Keyboard, TabAndShiftTabLeaveAListOrAnOutline) {
    ThreeRows rows;
    TwoLayers tree;
    View* content = window->contentView();
    // Both beside the notes, between the slider row and the buttons.
    auto* listScroll = content->addSubview(std::make_unique<ScrollView>(Rect(230, 60, 70, 60)));
    auto t = std::make_unique<TableView>(Rect(0, 0, 70, 60));
    TableView* list = t.get();
    listScroll->setDocumentView(std::move(t));
    list->addTableColumn({"name", "Name", 70, false});
    list->setDataSource(&rows);
    list->reloadData();
    auto* outlineScroll = content->addSubview(std::make_unique<ScrollView>(Rect(310, 60, 80, 60)));
    auto o = std::make_unique<OutlineView>(Rect(0, 0, 80, 60));
    OutlineView* outline = o.get();
    outlineScroll->setDocumentView(std::move(o));
    outline->addTableColumn({"name", "Name", 80, false});
    outline->setDataSource(&tree);
    outline->reloadData();
    outline->expandItem(&tree.root);
    views["list"] = list;
    views["outline"] = outline;
    app->processEvents();
    struct Case {
        const char* from;
        const char* key;
        const char* to;
    };
    const Case cases[] = {
        {"notes", "Tab", "list"},      {"list", "Tab", "outline"},  {"outline", "Tab", "other"},
        {"outline", "BackTab", "list"}, {"list", "BackTab", "notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.key);
        ASSERT_TRUE(window->makeFirstResponder(views[c.from]));
        type({c.key});
        EXPECT_EQ(focused(), c.to);
    }
    // The arrows stay with the list.
    ASSERT_TRUE(window->makeFirstResponder(list));
    list->selectRowIndexes({0}, false);
    app->postEvent(Event::key(EventType::KeyDown, utf8FromCodePoint(FunctionKey::DownArrow),
                              utf8FromCodePoint(FunctionKey::DownArrow), EventModifierFlags::Function, 0, false,
                              window.get()));
    app->processEvents();
    EXPECT_EQ(list->selectedRow(), 1);
    EXPECT_EQ(focused(), "list");
}

TEST_F(Keyboard, WithoutFullKeyboardAccessTabWalksTheTextFieldsOnly) {
    // Tab now passes over the check box, pop-up, slider and segments on its way from email to the
    // notes, then over both buttons on its way back to name.
    app->setFullKeyboardAccessEnabled(false);
    EXPECT_FALSE(app->isFullKeyboardAccessEnabled());
    ASSERT_TRUE(window->makeFirstResponder(email));
    type({"Tab"});
    EXPECT_EQ(focused(), "notes");  // a view that takes the focus itself stays in the loop
    type({"Tab"});
    EXPECT_EQ(focused(), "name");
    // The setting also governs direct requests: a button refuses the focus, not just Tab.
    EXPECT_FALSE(window->makeFirstResponder(ok));
    // Return still reaches the default button.
    recorder.actions.clear();
    type({"Return"});
    EXPECT_EQ(recorder.actions, std::vector<std::string>{"ok:"});
}

TEST_F(Keyboard, ExplicitLinksOverrideTheGeometricOrderAndForgetDestroyedViews) {
    // email -> ok -> name -> email; the rest is outside the loop.
    email->setNextKeyView(ok);
    // Setting a next view also sets the other's previous view, so these three calls are enough for
    // walking the loop both ways.
    ok->setNextKeyView(name);
    name->setNextKeyView(email);
    EXPECT_EQ(email->nextKeyView(), ok);
    EXPECT_EQ(ok->previousKeyView(), email);
    EXPECT_EQ(name->previousValidKeyView(), ok);
    ASSERT_TRUE(window->makeFirstResponder(email));
    type({"Tab"});
    EXPECT_EQ(focused(), "ok");
    type({"Tab"});
    EXPECT_EQ(focused(), "name");
    type({"BackTab", "BackTab"});
    EXPECT_EQ(focused(), "email");

    // A hidden view is passed over; a view outside the links falls back on
    // the geometric order.
    ok->setHidden(true);
    // The links themselves stay as they were: the valid next view is found by following them past
    // the hidden button, email to ok to name.
    EXPECT_EQ(email->nextValidKeyView(), name);
    ok->setHidden(false);
    ASSERT_TRUE(window->makeFirstResponder(slider));
    window->selectNextKeyView();
    EXPECT_EQ(focused(), "segments");

    // Destroying a linked view unlinks it.
    auto gone = ok->removeFromSuperview();
    // removeFromSuperview hands over ownership, so this reset destroys the button. `ok` and its
    // entry in `views` dangle from here on and may only be compared, not used.
    gone.reset();
    EXPECT_EQ(email->nextKeyView(), nullptr);
    EXPECT_EQ(name->previousKeyView(), nullptr);

    // Automatic recalculation ignores the links.
    name->setNextKeyView(slider);
    ASSERT_TRUE(window->makeFirstResponder(name));
    window->selectNextKeyView();
    EXPECT_EQ(focused(), "slider");
    window->setAutorecalculatesKeyViewLoop(true);
    // The link from name to slider is still set, yet the geometric neighbour email now wins.
    ASSERT_TRUE(window->makeFirstResponder(name));
    window->selectNextKeyView();
    EXPECT_EQ(focused(), "email");
}

TEST_F(Keyboard, RecalculateLinksTheKeyViewsInGeometricOrderIntoALoop) {
    window->recalculateKeyViewLoop();
    const std::vector<View*> expected = {name, email, check, popup, slider, segments, notes, other, ok};
    EXPECT_EQ(window->automaticKeyViewLoop(), expected);
    // The modulo closes the loop: for the last index, 8, the expected next view is (8 + 1) % 9 =
    // 0, the name field.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i]->nextKeyView(), expected[(i + 1) % expected.size()]) << i;
        EXPECT_EQ(expected[i]->nextValidKeyView(), expected[(i + 1) % expected.size()]) << i;
    }
    // With nothing focused, Tab starts at the initial first responder, else the first key view.
    ASSERT_TRUE(window->makeFirstResponder(nullptr));
    window->setInitialFirstResponder(popup);
    window->selectNextKeyView();
    EXPECT_EQ(focused(), "popup");
    ASSERT_TRUE(window->makeFirstResponder(nullptr));
    // The initial first responder is still the pop-up, but going backwards from no focus ignores
    // it and lands on the last key view.
    window->selectPreviousKeyView();
    EXPECT_EQ(focused(), "ok");
    // The window's actions select the key views too.
    EXPECT_TRUE(window->tryToPerform("selectNextKeyView:", nullptr));
    EXPECT_EQ(focused(), "name");
    EXPECT_TRUE(window->tryToPerform("selectPreviousKeyView:", nullptr));
    EXPECT_EQ(focused(), "ok");
}

TEST_F(Keyboard, ABoxBesideATallViewKeepsItsOwnRows) {
    // Hides the fixture's window of the same name, so the layout below starts empty.
    Window window(Rect(100, 100, 500, 300));
    View* content = window.contentView();
    // A tall multi-line view on the left the height of the window, and a
    // box on the right: a field and a short one on its top row, a wider
    // control starting left of the short field on the row below.
    auto* tall = content->addSubview(std::make_unique<NotesView>(Rect(0, 0, 200, 300)));
    auto* box = content->addSubview(std::make_unique<View>(Rect(220, 0, 280, 300)));
    auto* major = box->addSubview(std::make_unique<TextField>(Rect(90, 260, 90, 22)));
    auto* steps = box->addSubview(std::make_unique<TextField>(Rect(220, 260, 46, 22)));
    // In window coordinates this starts at 220 + 92 = 312, left of the short field at 440. Sorting
    // by left edge alone would put it before that field, and treating everything beside the tall
    // view as one row would do just that.
    auto* colour = box->addSubview(std::make_unique<PopUpButton>(Rect(92, 230, 180, 22)));
    auto* below = box->addSubview(std::make_unique<TextField>(Rect(10, 200, 60, 22)));
    const std::vector<View*> expected = {tall, major, steps, colour, below};
    // The box is missing from the loop although its children are in it: a plain View does not take
    // the focus.
    EXPECT_EQ(window.automaticKeyViewLoop(), expected);
    window.makeFirstResponder(major);
    window.selectKeyViewFollowingView(major);
    EXPECT_EQ(window.firstResponder(), steps) << "Tab goes along the row before the next one";
}

TEST_F(Keyboard, AClickPressesAControlWithoutTakingTheFocusFromAField) {
    ASSERT_TRUE(window->makeFirstResponder(name));
    type({"q"});
    // The point is inside the OK button, which spans 280 to 360 across and 20 to 44 up.
    app->postEvent(Event::mouse(EventType::LeftMouseDown, Point(300, 30), window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, Point(300, 30), window.get()));
    app->processEvents();
    EXPECT_EQ(recorder.actions, std::vector<std::string>{"ok:"});
    EXPECT_EQ(focused(), "name");
    EXPECT_TRUE(name->isEditing());
    // A click into a field takes the focus.
    app->postEvent(Event::mouse(EventType::LeftMouseDown, Point(250, 260), window.get()));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, Point(250, 260), window.get()));
    app->processEvents();
    EXPECT_EQ(focused(), "email");
    EXPECT_EQ(name->stringValue(), "q");
}

TEST_F(Keyboard, TheFocusedControlShowsAFocusRing) {
    // Pixels just outside the frame's left edge, mid-height.
    auto beside = [&](View* v) {
        auto img = window->snapshot();
        // Snapshots may hold more than one pixel per point, so positions are scaled before
        // sampling.
        const double scale = double(img->pixelWidth()) / window->frame().size.width;
        const Rect f = v->frame();
        // Image rows count from the top while view coordinates count from the bottom, hence 300,
        // the window's height, minus the middle. For `other` at scale 1 this samples x = 178 and y
        // = 300 - 32 = 268. It works for direct children of the content view, whose frames are in
        // its coordinates.
        return img->bitmap().colorAt(int((f.minX() - 1.5) * scale), int((300 - f.midY()) * scale));
    };
    // Asks for strong blue with little red, so white or light grey, high in all channels, does not
    // pass as a ring.
    auto isRing = [](draw::Rgba8 c) { return c.b > 200 && c.r < 150; };
    ASSERT_TRUE(window->makeFirstResponder(other));
    EXPECT_TRUE(isRing(beside(other)));
    EXPECT_FALSE(isRing(beside(ok)));
    ASSERT_TRUE(window->makeFirstResponder(ok));
    EXPECT_FALSE(isRing(beside(other)));
    EXPECT_TRUE(isRing(beside(ok)));
    // Only in the key window.
    window->resignKeyWindow();
    EXPECT_FALSE(isRing(beside(ok)));
    window->becomeKeyWindow();
    EXPECT_TRUE(isRing(beside(ok)));
    // The ring moves with its control.
    ok->setFrameOrigin(Point(300, 60));
    EXPECT_TRUE(isRing(beside(ok)));
    EXPECT_FALSE(isRing(beside(other)));
    // The segmented control's ring surrounds the focused segment.
    ASSERT_TRUE(window->makeFirstResponder(segments));
    EXPECT_EQ(segments->focusedSegment(), 0);
    EXPECT_TRUE(isRing(beside(segments)));
    type({"Right"});
    EXPECT_EQ(segments->focusedSegment(), 1);
    // The ring now encloses the second segment, so the pixel left of the whole control is no
    // longer covered.
    EXPECT_FALSE(isRing(beside(segments)));
    EXPECT_EQ(segments->focusRingMaskBounds(), segments->rectForSegment(1));
}

// A focused control taken out of the window takes its ring with it, also
// the part of the ring beyond its superview, which no view repaints.
TEST_F(Keyboard, AFocusedControlRemovedLeavesNoPieceOfItsRing) {
    View* box = window->contentView()->addSubview(std::make_unique<View>(Rect(40, 100, 120, 30)));
    auto* button = box->addSubview(std::make_unique<Button>(Rect(0, 0, 120, 30), "Inside"));
    ASSERT_TRUE(window->makeFirstResponder(button));
    window->displayIfNeeded();
    ASSERT_EQ(0, kit::testing::pixelsDifferingFromFreshRender(*window));
    auto removed = button->removeFromSuperview();
    window->displayIfNeeded();
    EXPECT_EQ(0, kit::testing::pixelsDifferingFromFreshRender(*window));
}

TEST_F(Keyboard, DefaultButtonTakesOnlyPlainReturnAndDisabledOrHiddenItDoesNot) {
    // The check box leaves Return alone, so whether anything is recorded depends on the default
    // button.
    ASSERT_TRUE(window->makeFirstResponder(check));
    struct Case {
        unsigned flags;
        bool enabled, hidden;
        bool clicks;
    } cases[] = {
        {0, true, false, true},
        {EventModifierFlags::Shift, true, false, true},
        {EventModifierFlags::Option, true, false, false},
        {EventModifierFlags::Control, true, false, false},
        {0, false, false, false},
        {0, true, true, false},
    };
    for (const Case& c : cases) {
        recorder.actions.clear();
        // Both states are set in every round, so a case does not inherit a disabled or hidden
        // button from the one before.
        ok->setEnabled(c.enabled);
        ok->setHidden(c.hidden);
        // Built directly because the "Return" token carries no modifiers. Shift still clicks the
        // button; Option and Control do not.
        app->postEvent(Event::key(EventType::KeyDown, "\r", "\r", c.flags, 36, false, window.get()));
        app->processEvents();
        EXPECT_EQ(!recorder.actions.empty(), c.clicks) << c.flags << c.enabled << c.hidden;
    }
}

TEST(KeyEquivalentText, MenusShowFunctionAndEditingKeysByName) {
    using kit::qtbridge::keyEquivalentText;
    // Command is shown as Ctrl and Option as Alt. A capital letter implies Shift when combined
    // with Command, so "S" gives Ctrl+Shift+S while "s" gives Ctrl+S; a lower-case "b" is shown as
    // B without adding Shift.
    const unsigned cmd = EventModifierFlags::Command;
    struct Case {
        std::string key;
        unsigned mask;
        const char* shown;
    } cases[] = {
        {"s", cmd, "Ctrl+S"},
        {"S", cmd, "Ctrl+Shift+S"},
        {"p", cmd | EventModifierFlags::Option, "Ctrl+Alt+P"},
        {utf8FromCodePoint(FunctionKey::F1 + 4), 0, "F5"},
        {utf8FromCodePoint(FunctionKey::F1 + 11), EventModifierFlags::Shift, "Shift+F12"},
        {utf8FromCodePoint(FunctionKey::Delete), 0, "Del"},
        {"\x7f", 0, "Backspace"},
        {"\r", 0, "Return"},
        {"\x1b", 0, "Esc"},
        {utf8FromCodePoint(FunctionKey::LeftArrow), cmd, "Ctrl+Left"},
        {"b", 0, "B"},
        {",", cmd, "Ctrl+,"},
    };
    for (const Case& c : cases) EXPECT_EQ(keyEquivalentText(c.key, c.mask), c.shown) << c.shown;
}
