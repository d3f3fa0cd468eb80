// kit's controls as a screen reader sees them through Qt: each kind's role,
// name (its title, the label beside or above it, its tool tip, the menu
// command it stands for, or the name its maker gave), value, states and
// actions; the parts of the controls that hold several things (pop-up items,
// segments, matrix cells, tabs, rows); actions that act as the user's gesture
// would, on the next turn of the loop; and the notices of changed values.

#include <algorithm>
#include <functional>

#include "KitTestEnvironment.h"
#include "draw/Color.h"
#include "kit/AccessibilityTesting.h"
#include "kit/Button.h"
#include "kit/ColorWell.h"
#include "kit/ComboBox.h"
#include "kit/ImageView.h"
#include "kit/Matrix.h"
#include "kit/Menu.h"
#include "kit/OutlineView.h"
#include "kit/PopUpButton.h"
#include "kit/ProgressIndicator.h"
#include "kit/ScrollView.h"
#include "kit/SegmentedControl.h"
#include "kit/Slider.h"
#include "kit/Stepper.h"
#include "kit/TabView.h"
#include "kit/TableView.h"
#include "kit/TextField.h"
#include "kit/TextView.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"

using namespace kit;
namespace ax = kit::accessibility::testing;
using draw::Rect;

namespace {

// Records the actions sent to it, by name and sender.
struct Target : Responder {
    // Senders are kept as bare addresses for comparison with the control a test pressed; the
    // record does not keep a control alive.
    std::vector<std::pair<std::string, Object*>> calls;
    // Binds the name "changed:", which aimed() gives to controls, to the member function below, on
    // top of the Responder's own table. The table is static, so it is built at the first call and
    // shared by later targets.
    const ActionTable& actionTable() const override {
        static const ActionTable t = ActionTable::of<Target>(Responder::actionTable(), {{"changed:", &Target::changed}});
        return t;
    }
    void changed(Object* sender) { calls.emplace_back("changed:", sender); }
};

using Strings = std::vector<std::string>;

// The helpers are public because the makers in kinds() are plain lambdas outside the class and
// build their controls through add() and label().
class ControlAccessibility : public kittest::KitTest {
public:
    // The base sets up first, since the window is made on what it prepares. content is borrowed
    // from the window and has to be fetched again whenever a test replaces the window.
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 500, 400));
        content = window->contentView();
    }
    // Undoes what outlives a single test: the recording of events, the main menu and the pop-ups'
    // static choice handler. The window goes here rather than with the fixture's members: they are
    // destroyed in reverse order, so target would otherwise die before the controls that point at
    // it.
    void TearDown() override {
        ax::recordEvents(false);
        app->setMainMenu(nullptr);
        PopUpButton::setChoiceHandler(nullptr);
        window.reset();
        KitTest::TearDown();
    }
    // Shows the window (the desktop sees only shown windows) and answers the view's object.
    ax::ObjectId shown(View& v) {
        // The window is ordered front just once, but the loop is turned at each call. An action
        // requested earlier with doAction() is therefore performed inside the next shown(), which
        // matters where a test asks for several in a row.
        if (!window->isVisible()) window->makeKeyAndOrderFront();
        app->processEvents();
        return ax::viewObject(v);
    }
    template <class T>
    T* add(std::unique_ptr<T> v) {
        // The content view takes the control over; the pointer returned is borrowed and dangles
        // once the window is replaced or the control is taken out of it.
        return content->addSubview(std::move(v));
    }
    void label(const std::string& text, const Rect& frame) { add(TextField::labelWithString(frame, text)); }
    template <class T>
    T* aimed(T* control) {
        // Several controls may share the one target; a test tells them apart by the sender
        // recorded with the call.
        control->setTarget(&target);
        control->setAction("changed:");
        return control;
    }
    static bool has(const Strings& all, const std::string& s) { return std::find(all.begin(), all.end(), s) != all.end(); }

    std::unique_ptr<Window> window;
    // Points into window and owns nothing. The tests that loop over cases set both together.
    View* content = nullptr;
    Target target;
};

// One case of the table: how to build the control, and what the desktop must be told of it. The
// strings are compared whole, so an empty value means that the control must report no value, not
// that the value is ignored.
struct Kind {
    const char* what;
    // Adds the control to the fixture's present window, along with any neighbours that should or
    // should not name it, and returns the one to examine.
    std::function<View*(ControlAccessibility&)> make;
    std::string role, name, value;
    Strings actions;  // exactly these, besides SetFocus (which follows full keyboard access)
    Strings states;   // at least these
};

// A control beside its label on a row (x 10..70, then the control at 80),
// or with its label above it.
const Rect Row{80, 300, 120, 22}, LabelLeft{10, 300, 60, 22}, LabelAbove{80, 326, 100, 18};

// The table is built once, but its makers run when the test calls them, so the controls land in
// the window of that moment. A case that needs a label, a neighbour or a menu sets it up itself
// and relies on no other case.
const std::vector<Kind>& kinds() {
    using T = ControlAccessibility;
    static const std::vector<Kind> all = {
        {"push button", [](T& t) { return t.add(std::make_unique<Button>(Row, "OK")); }, "Button", "OK", "",
         {"Press"}, {}},
        {"check box",
         [](T& t) {
             auto* b = t.add(Button::checkbox(Row, "Snap to grid"));
             b->setState(ControlState::On);
             return b;
         },
         "CheckBox", "Snap to grid", "on", {"Press", "Toggle"}, {"checkable", "checked"}},
        {"mixed check box",
         [](T& t) {
             // A third state besides on and off: it shows both in the value and as a state of its
             // own, in place of "checked".
             auto* b = t.add(Button::checkbox(Row, "Shadow"));
             b->setAllowsMixedState(true);
             b->setState(ControlState::Mixed);
             return b;
         },
         "CheckBox", "Shadow", "mixed", {"Press", "Toggle"}, {"checkable", "mixed"}},
        {"radio button", [](T& t) { return t.add(Button::radioButton(Row, "Inches")); }, "RadioButton", "Inches",
         "off", {"Press", "Toggle"}, {"checkable"}},
        {"picture button with a tool tip",
         [](T& t) {
             // Made with an empty title and no picture, so the tool tip is all there is to name it
             // by.
             auto* b = t.add(Button::imageButton(Row, nullptr));
             b->setToolTip("Rotate");
             return b;
         },
         "Button", "Rotate", "", {"Press"}, {}},
        {"picture button of a menu command",
         [](T& t) {
             // The button and the menu item share nothing but the action "zoomIn:"; the name is
             // found by looking that action up in the main menu. The menu belongs to the
             // application, not the window, so the test removes it after each case.
             auto bar = std::make_shared<Menu>("Main");
             auto view = std::make_shared<Menu>("View");
             view->addItem("Zoom In", "zoomIn:");
             bar->addItem("View", {})->setSubmenu(view);
             Application::shared().setMainMenu(bar);
             auto* b = t.add(Button::imageButton(Row, nullptr));
             b->setAction("zoomIn:");
             return b;
         },
         "Button", "Zoom In", "", {"Press"}, {}},
        {"disabled button",
         [](T& t) {
             // It keeps its role and name but must offer no action at all, not even one that would
             // do nothing.
             auto* b = t.add(std::make_unique<Button>(Row, "Apply"));
             b->setEnabled(false);
             return b;
         },
         "Button", "Apply", "", {}, {"disabled"}},
        {"name given by its maker",
         [](T& t) {
             // The given name comes before the button's own title "x".
             auto* b = t.add(std::make_unique<Button>(Row, "x"));
             b->setAccessibilityTitle("Close the panel");
             return b;
         },
         "Button", "Close the panel", "", {"Press"}, {}},
        {"field beside its label",
         [](T& t) {
             // The label ends at x 70 and the field begins at 80 on the same row. The colon is
             // punctuation for the eye and is dropped: "Width:" gives "Width".
             t.label("Width:", LabelLeft);
             return t.add(std::make_unique<TextField>(Row, "12 pt"));
         },
         "EditableText", "Width", "12 pt", {}, {"editable", "focusable"}},
        {"field under its label",
         [](T& t) {
             // y grows upwards here: the field's top is at 300 + 22 = 322 and the label starts at
             // 326, so it sits 4 points above the field.
             t.label("Name", LabelAbove);
             return t.add(std::make_unique<TextField>(Row, "Box"));
         },
         "EditableText", "Name", "Box", {}, {"editable", "focusable"}},
        {"field with a tool tip and no label",
         [](T& t) {
             auto* f = t.add(std::make_unique<TextField>(Row, "3"));
             f->setToolTip("Number of copies");
             return f;
         },
         "EditableText", "Number of copies", "3", {}, {"focusable"}},
        {"field named by its placeholder",
         [](T& t) {
             // The placeholder serves as the name but must not pass for content: the value stays
             // empty.
             auto* f = t.add(std::make_unique<TextField>(Row, ""));
             f->setPlaceholderString("Search");
             return f;
         },
         "EditableText", "Search", "", {}, {"focusable"}},
        {"label", [](T& t) { return t.add(TextField::labelWithString(Row, "Units")); }, "StaticText", "Units", "Units",
         {}, {}},
        {"pop-up beside its label",
         [](T& t) {
             // The second item is selected so that the value "Large" cannot come from merely
             // reading the first one.
             t.label("Size:", LabelLeft);
             auto* p = t.add(std::make_unique<PopUpButton>(Row));
             p->addItemsWithTitles({"Small", "Large"});
             p->selectItemAtIndex(1);
             return p;
         },
         "ComboBox", "Size", "Large", {"Press", "ShowMenu"}, {}},
        {"pull-down named by its title",
         [](T& t) {
             // In a pull-down the first item is the title on the button, not a choice. It gives
             // the name, before the tool tip, and since nothing is chosen there is no value.
             auto* p = t.add(std::make_unique<PopUpButton>(Row, true));
             p->addItemsWithTitles({"Actions", "Duplicate", "Delete"});
             p->setToolTip("Layer actions");
             return p;
         },
         "ButtonMenu", "Actions", "", {"Press", "ShowMenu"}, {}},
        {"pop-up under a label that names the field beside it",
         [](T& t) {
             // The label lies 8 points above the pop-up (322 to 330), near enough to be taken for
             // its title, but it already names the field on its own row. The pop-up must pass it
             // over and fall back on its tool tip.
             t.label("Width", Rect(10, 330, 60, 22));
             t.add(std::make_unique<TextField>(Rect(80, 330, 120, 22), "1"));
             auto* p = t.add(std::make_unique<PopUpButton>(Rect(10, 300, 120, 22)));
             p->addItemsWithTitles({"Solid", "Dashed"});
             p->setToolTip("Dash pattern");
             return p;
         },
         "ComboBox", "Dash pattern", "Solid", {"Press", "ShowMenu"}, {}},
        {"field beside a flat title",
         [](T& t) {
             // A button without a border or an action looks like plain text, so it can label the
             // field beside it as a real label does.
             auto* title = t.add(std::make_unique<Button>(LabelLeft, "Amount"));
             title->setBordered(false);
             return t.add(std::make_unique<TextField>(Row, "4"));
         },
         "EditableText", "Amount", "4", {}, {"editable"}},
        {"flat title without an action",
         [](T& t) {
             // The same flat title seen for itself: with nothing to press it is read as text and
             // offers no action.
             auto* title = t.add(std::make_unique<Button>(Row, "Amount"));
             title->setBordered(false);
             return title;
         },
         "StaticText", "Amount", "", {}, {}},
        {"field beside a label that reaches under it",
         [](T& t) {
             // The label's frame runs from 10 to 85 and the field starts at 80. Frames are often
             // wider than their text, so an overlap of 5 points must not stop the label from
             // naming the field.
             t.label("Steps:", Rect(10, 300, 75, 22));
             return t.add(std::make_unique<TextField>(Row, "4"));
         },
         "EditableText", "Steps", "4", {}, {"editable"}},
        {"value field of a slider",
         [](T& t) {
             // The label's direct neighbour is the slider (80 to 200); the field at 204 comes
             // after it. The name has to carry across the slider to the field that shows its
             // value.
             t.label("Opacity", LabelLeft);
             t.add(std::make_unique<Slider>(Row, 50, 0, 100));
             return t.add(std::make_unique<TextField>(Rect(204, 300, 50, 22), "50"));
         },
         "EditableText", "Opacity", "50", {}, {"editable"}},
        {"stepper of a field",
         [](T& t) {
             // The name comes from the label beyond the field, but the value is the stepper's own
             // 0, not the field's "1 pt".
             t.label("Width:", LabelLeft);
             t.add(std::make_unique<TextField>(Row, "1 pt"));
             return t.add(std::make_unique<Stepper>(Rect(204, 300, 16, 22)));
         },
         "SpinBox", "Width", "0", {"Increase", "Decrease"}, {}},
        {"slider beside its label",
         [](T& t) {
             t.label("Opacity", LabelLeft);
             return t.add(std::make_unique<Slider>(Row, 0.25, 0, 1));
         },
         "Slider", "Opacity", "0.25", {"Increase", "Decrease"}, {}},
        {"stepper with a tool tip",
         [](T& t) {
             auto* s = t.add(std::make_unique<Stepper>(Rect(80, 300, 16, 22)));
             s->setToolTip("Line width");
             s->setIntValue(3);
             return s;
         },
         "SpinBox", "Line width", "3", {"Increase", "Decrease"}, {}},
        {"colour well with a tool tip",
         [](T& t) {
             // The colour is reported as hexadecimal red, green and blue: components 1, 0, 0
             // become FF, 00, 00.
             auto* w = t.add(std::make_unique<ColorWell>(Rect(80, 300, 40, 22), draw::Color::deviceRGB(1, 0, 0)));
             w->setToolTip("Fill colour");
             return w;
         },
         "ColorChooser", "Fill colour", "#FF0000", {"Press"}, {}},
        {"combo box beside its label",
         [](T& t) {
             // Unlike a pop-up it can be typed into, so it is editable, and it offers ShowMenu but
             // no Press.
             t.label("Font size", LabelLeft);
             auto* c = t.add(std::make_unique<ComboBox>(Row));
             c->addItemsWithObjectValues({fnd::Value("9"), fnd::Value("12")});
             c->setStringValue("12");
             return c;
         },
         "ComboBox", "Font size", "12", {"ShowMenu"}, {"editable"}},
        {"segmented control beside its label",
         [](T& t) {
             // The labels of the segments belong to the parts; the group itself takes the name
             // beside it and has no value.
             t.label("Align", LabelLeft);
             auto* s = t.add(std::make_unique<SegmentedControl>(Row, 2));
             s->setLabel("Left", 0);
             s->setLabel("Right", 1);
             return s;
         },
         "Grouping", "Align", "", {}, {}},
        {"segmented control beside a label that reaches under it",
         [](T& t) {
             // A much deeper overlap than the field's above: the label spans 10 to 128 and the
             // control starts at 66, so 62 of the label's 118 points lie under it. It still counts
             // as the label before the control.
             t.label("Sizes:", Rect(10, 300, 118, 22));
             auto* s = t.add(std::make_unique<SegmentedControl>(Rect(66, 300, 200, 22), 2));
             s->setLabel("Scale", 0);
             s->setLabel("Fit to Size", 1);
             return s;
         },
         "Grouping", "Sizes", "", {}, {}},
        // Its segments carry the names: the group is only layout.
        {"segmented control nothing names",
         [](T& t) {
             auto* s = t.add(std::make_unique<SegmentedControl>(Row, 2));
             s->setLabel("Top", 0);
             s->setLabel("Bottom", 1);
             return s;
         },
         "Client", "", "", {}, {}},
        {"pop-up list of the values of the field beside it",
         [](T& t) {
             // Here label, field (80 to 150) and pop-up (from 158) share one row, so the pop-up
             // takes the field's name. In the case of the label above a pop-up, the field kept the
             // label to itself. The value is the pop-up's first item, selected by default, and not
             // the field's 12.
             t.label("Size:", LabelLeft);
             t.add(std::make_unique<TextField>(Rect(80, 300, 70, 22), "12"));
             auto* p = t.add(std::make_unique<PopUpButton>(Rect(158, 300, 120, 22)));
             p->addItemsWithTitles({"9", "12"});
             return p;
         },
         "ComboBox", "Size", "9", {"Press", "ShowMenu"}, {}},
        {"pop-up nothing names",
         [](T& t) {
             // With no label or tool tip the selected item's title serves as the name too, so name
             // and value are the same and the control is never left nameless.
             auto* p = t.add(std::make_unique<PopUpButton>(Row));
             p->addItemsWithTitles({"Color Wheel", "RGB Sliders"});
             p->selectItemAtIndex(1);
             return p;
         },
         "ComboBox", "RGB Sliders", "RGB Sliders", {"Press", "ShowMenu"}, {}},
        {"matrix named by its maker",
         [](T& t) {
             auto* m = t.add(std::make_unique<Matrix>(Rect(80, 250, 100, 42), MatrixMode::Radio,
                                                      std::make_shared<ButtonCell>("", ButtonType::Radio), 2, 1));
             // These titles name the cells, not the group: the matrix goes by the name set on
             // itself below.
             m->cellAtRow(0, 0)->setTitle("Portrait");
             m->cellAtRow(1, 0)->setTitle("Landscape");
             m->setAccessibilityTitle("Orientation");
             return m;
         },
         "Grouping", "Orientation", "", {}, {}},
        {"picture named by its maker",
         [](T& t) {
             auto* i = t.add(std::make_unique<ImageView>(Row));
             i->setAccessibilityTitle("Preview");
             return i;
         },
         "Graphic", "Preview", "", {}, {}},
        {"progress bar",
         [](T& t) {
             // A determinate bar reports its progress as a percentage: 40 in the range the bar is
             // made with reads "40%".
             auto* p = t.add(std::make_unique<ProgressIndicator>(Row));
             p->setIndeterminate(false);
             p->setDoubleValue(40);
             p->setAccessibilityTitle("Export");
             return p;
         },
         "ProgressBar", "Export", "40%", {}, {}},
        {"text view under its label",
         [](T& t) {
             // The label starts 6 points above the text view's top (240 + 80 = 320). The value is
             // the whole text, not just a selection or a line.
             t.label("Notes", Rect(80, 326, 100, 18));
             auto* v = t.add(std::make_unique<TextView>(Rect(80, 240, 200, 80)));
             v->setString("Remember the milk");
             return v;
         },
         "EditableText", "Notes", "Remember the milk", {}, {"editable", "focusable"}},
    };
    return all;
}

TEST_F(ControlAccessibility, EachKindOfControlReportsItsRoleNameValueStatesAndActions) {
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.what);
        // A new window for each case, or the labels of the last one would name the controls of the
        // next, as most of them sit at the same place. Assigning it destroys the old window with
        // its controls, so content is fetched anew.
        window = std::make_unique<Window>(Rect(100, 100, 500, 400));
        content = window->contentView();
        View* v = k.make(*this);
        ax::ObjectId o = shown(*v);
        // 0 stands for no object. An ASSERT leaves the whole test, so the kinds after a failing
        // one are not looked at, whereas a failed EXPECT lets the loop go on.
        ASSERT_NE(o, 0u);
        EXPECT_EQ(ax::role(o), k.role);
        EXPECT_EQ(ax::name(o), k.name);
        EXPECT_EQ(ax::value(o), k.value);
        Strings actions = ax::actionNames(o);
        // SetFocus comes and goes with a setting outside this test, so it is taken out before the
        // exact comparison. What remains must match in order as well as in content.
        actions.erase(std::remove(actions.begin(), actions.end(), "SetFocus"), actions.end());
        EXPECT_EQ(actions, k.actions);
        // A subset check: further states on the control are allowed, and the failing one is
        // printed.
        for (const auto& s : k.states) EXPECT_TRUE(ax::hasState(o, s)) << s;
        EXPECT_FALSE(ax::hasState(o, "invisible"));
        // The desktop reaches it from the window.
        const ax::ObjectId content = ax::windowContent(*window);
        // The tree must agree both ways: the content lists the control among its direct children,
        // and the control names the content as its parent. A reader walks in either direction.
        EXPECT_GE(ax::indexOfChild(content, o), 0);
        EXPECT_EQ(ax::parent(o), content);
        // Takes away the menu that the "Zoom In" case installed, so that it cannot name a button
        // of a later case.
        app->setMainMenu(nullptr);
    }
}

TEST_F(ControlAccessibility, NumbersAndTextsReachTheDesktopsValueAndTextInterfaces) {
    auto* slider = add(std::make_unique<Slider>(Row, 0.25, 0, 1));
    auto* field = add(std::make_unique<TextField>(Rect(80, 200, 120, 22), "12 pt"));
    // The starting values differ from the results expected (0.25, 0 and 1), so a call that
    // returned true without writing them would be caught.
    double value = 0, minimum = -1, maximum = -1;
    ASSERT_TRUE(ax::numericValue(shown(*slider), value, minimum, maximum));
    EXPECT_DOUBLE_EQ(value, 0.25);
    EXPECT_DOUBLE_EQ(minimum, 0);
    EXPECT_DOUBLE_EQ(maximum, 1);
    // A field has no numeric interface even when its text begins with a number, as "12 pt" does.
    EXPECT_FALSE(ax::numericValue(shown(*field), value, minimum, maximum));
    EXPECT_EQ(ax::characterCount(shown(*field)), 5);
    // The end is exclusive: 0 to 2 covers the characters at 0 and 1, "12".
    EXPECT_EQ(ax::text(shown(*field), 0, 2), "12");
    // -1 means that the object offers no text at all, as opposed to 0 for an empty text.
    EXPECT_EQ(ax::characterCount(shown(*slider)), -1);
    // A pop-up's text is its selected item's title.
    auto* popUp = add(std::make_unique<PopUpButton>(Rect(80, 100, 120, 22)));
    popUp->addItemsWithTitles({"Small", "Large"});
    popUp->selectItemAtIndex(1);
    EXPECT_EQ(ax::text(shown(*popUp), 0, 5), "Large");
}

TEST_F(ControlAccessibility, ThePartsOfControlsAreTheirChildren) {
    auto* popUp = add(std::make_unique<PopUpButton>(Rect(10, 350, 120, 22)));
    popUp->addItemsWithTitles({"Small", "Large"});
    popUp->selectItemAtIndex(1);
    auto* segments = add(std::make_unique<SegmentedControl>(Rect(10, 300, 120, 22), 2));
    segments->setLabel("Left", 0);
    // This segment gets a tool tip and no label, like one that shows just a picture.
    segments->setToolTip("Align right", 1);
    segments->setSelectedSegment(0);
    auto* matrix = add(std::make_unique<Matrix>(Rect(10, 200, 100, 42), MatrixMode::Radio,
                                                std::make_shared<ButtonCell>("", ButtonType::Radio), 2, 1));
    matrix->cellAtRow(0, 0)->setTitle("Portrait");
    matrix->cellAtRow(1, 0)->setTitle("Landscape");
    matrix->selectCellAtRow(1, 0);
    auto* tabs = add(std::make_unique<TabView>(Rect(200, 150, 250, 200)));
    // No tab is selected by the test; the first one added becomes the selected one, which the
    // check of the strip relies on.
    for (const char* label : {"General", "Advanced"}) {
        auto item = std::make_unique<TabViewItem>(label);
        item->setLabel(label);
        item->setView(std::make_unique<View>());
        tabs->addTabViewItem(std::move(item));
    }

    // The parts are objects of their own although no view stands behind them; the items are there
    // while the pop-up's menu is closed.
    ax::ObjectId items = shown(*popUp);
    ASSERT_EQ(ax::childCount(items), 2);
    EXPECT_EQ(ax::role(ax::child(items, 0)), "MenuItem");
    EXPECT_EQ(ax::name(ax::child(items, 0)), "Small");
    EXPECT_TRUE(ax::hasState(ax::child(items, 1), "selected"));
    EXPECT_FALSE(ax::hasState(ax::child(items, 0), "selected"));
    EXPECT_EQ(ax::parent(ax::child(items, 1)), items);

    ax::ObjectId segs = shown(*segments);
    ASSERT_EQ(ax::childCount(segs), 2);
    EXPECT_EQ(ax::role(ax::child(segs, 0)), "RadioButton");
    EXPECT_EQ(ax::name(ax::child(segs, 0)), "Left");
    EXPECT_EQ(ax::name(ax::child(segs, 1)), "Align right");  // a picture segment: its tool tip
    EXPECT_TRUE(ax::hasState(ax::child(segs, 0), "checked"));
    // A part needs a place on the screen for a reader to outline it; an empty rectangle would
    // leave it unreachable by pointing.
    EXPECT_FALSE(ax::rect(ax::child(segs, 1)).isEmpty());
    EXPECT_EQ(ax::actionNames(ax::child(segs, 1)), Strings{"Press"});

    ax::ObjectId cells = shown(*matrix);
    ASSERT_EQ(ax::childCount(cells), 2);
    EXPECT_EQ(ax::role(ax::child(cells, 1)), "RadioButton");
    EXPECT_EQ(ax::name(ax::child(cells, 1)), "Landscape");
    EXPECT_TRUE(ax::hasState(ax::child(cells, 1), "checked"));

    // The strip of tabs is the tab view's first object.
    ax::ObjectId strip = 0;
    const ax::ObjectId c = ax::windowContent(*window);
    // The strip is searched for by its role among the content's children, so the test does not
    // depend on where it stands in their order.
    for (int i = 0; i < ax::childCount(c); ++i)
        if (ax::role(ax::child(c, i)) == "PageTabList") strip = ax::child(c, i);
    ASSERT_NE(strip, 0u);
    ASSERT_EQ(ax::childCount(strip), 2);
    EXPECT_EQ(ax::role(ax::child(strip, 1)), "PageTab");
    EXPECT_EQ(ax::name(ax::child(strip, 1)), "Advanced");
    EXPECT_TRUE(ax::hasState(ax::child(strip, 0), "selected"));
}

// A list of three rows; an outline of one row with two children.
struct Rows : TableViewDataSource {
    long numberOfRowsInTableView(TableView&) override { return 3; }
    fnd::Value objectValueForTableColumn(TableView&, const TableColumn*, long row) override {
        // Rows count from 0 and the text from 1: row 1 reads "Row 2".
        return fnd::Value(std::string("Row ") + std::to_string(row + 1));
    }
};
// The outline knows its items by address, so each string here is both an item and its text. The
// object must stay where it is, and live, for as long as the outline uses it as its source.
struct Tree : OutlineViewDataSource {
    std::string root = "Canvas 1", kids[2] = {"Layer 1", "Layer 2"};
    // A null item stands for the outline itself, which has one top row; "Canvas 1" has two
    // children, and the layers have none.
    long numberOfChildrenOfItem(OutlineView&, OutlineItem item) override { return !item ? 1 : item == &root ? 2 : 0; }
    OutlineItem childOfItem(OutlineView&, long index, OutlineItem item) override {
        // At the top there is a single row, so the index is not needed; below it the index picks
        // the layer. The counts given above keep it at 0 or 1.
        return !item ? static_cast<OutlineItem>(&root) : &kids[index];
    }
    bool isItemExpandable(OutlineView&, OutlineItem item) override { return item == &root; }
    fnd::Value objectValueForTableColumn(OutlineView&, const TableColumn*, OutlineItem item) override {
        return fnd::Value(*static_cast<const std::string*>(item));
    }
};

TEST_F(ControlAccessibility, RowsOfListsAndOutlinesAreNamedSelectedAndExpandable) {
    Rows rows;
    Tree tree;
    auto* listScroll = add(std::make_unique<ScrollView>(Rect(10, 10, 200, 150)));
    auto table = std::make_unique<TableView>(Rect(0, 0, 200, 150));
    // Taken before the table moves into the scroll view, which owns it from then on.
    TableView* list = table.get();
    listScroll->setDocumentView(std::move(table));
    list->addTableColumn({"name", "Name", 200, false});
    list->setDataSource(&rows);
    list->reloadData();
    // The label lies 5 points above the scroll view's top (160). The table itself has no label
    // next to it inside the scroll view, so the name must be looked for around the scroll view. It
    // also comes before the column's title "Name".
    label("Canvases", Rect(10, 165, 100, 18));  // above the list's scroll view
    auto* outlineScroll = add(std::make_unique<ScrollView>(Rect(250, 10, 200, 150)));
    auto o = std::make_unique<OutlineView>(Rect(0, 0, 200, 150));
    OutlineView* outline = o.get();
    outlineScroll->setDocumentView(std::move(o));
    outline->addTableColumn({"name", "Name", 200, false});
    outline->setDataSource(&tree);
    outline->setAccessibilityTitle("Layers");
    outline->reloadData();
    list->selectRowIndexes({1}, false);

    ax::ObjectId l = shown(*list);
    EXPECT_EQ(ax::role(l), "List");
    EXPECT_EQ(ax::name(l), "Canvases");
    ASSERT_EQ(ax::childCount(l), 3);
    EXPECT_EQ(ax::role(ax::child(l, 1)), "ListItem");
    EXPECT_EQ(ax::name(ax::child(l, 1)), "Row 2");
    EXPECT_TRUE(ax::hasState(ax::child(l, 1), "selected"));
    EXPECT_FALSE(ax::hasState(ax::child(l, 0), "selected"));

    ax::ObjectId t = shown(*outline);
    EXPECT_EQ(ax::role(t), "Tree");
    // While "Canvas 1" is collapsed its layers are no objects yet; just the visible rows count.
    ASSERT_EQ(ax::childCount(t), 1);
    ax::ObjectId top = ax::child(t, 0);
    EXPECT_EQ(ax::role(top), "TreeItem");
    EXPECT_EQ(ax::name(top), "Canvas 1");
    EXPECT_TRUE(ax::hasState(top, "expandable"));
    EXPECT_TRUE(ax::hasState(top, "collapsed"));
    EXPECT_EQ(ax::actionNames(top), (Strings{"Press", "Toggle"}));

    // Toggling a row expands it; its children then show as rows.
    ax::doAction(top, "Toggle");
    app->processEvents();
    // Asked by the item's address, as the outline knows it, and not by its row number.
    EXPECT_TRUE(outline->isItemExpanded(&tree.root));
    // The rows are direct children of the tree in the order shown, not nested: "Canvas 1" at 0,
    // "Layer 1" at 1 and "Layer 2" at 2.
    ASSERT_EQ(ax::childCount(t), 3);
    EXPECT_EQ(ax::name(ax::child(t, 2)), "Layer 2");
    // Pressing a row selects it.
    ax::doAction(ax::child(t, 2), "Press");
    app->processEvents();
    EXPECT_EQ(outline->selectedRow(), 2);
    // The sources are locals and die with this function, while the tables live until TearDown()
    // drops the window. Cut the link first, or a table could ask a source that is gone.
    list->setDataSource(nullptr);
    outline->setDataSource(nullptr);
}

// A list that no label, title or tool tip names goes by its columns' titles.
TEST_F(ControlAccessibility, AListWithNothingBesideItGoesByItsColumnsTitles) {
    Rows rows;
    struct Case {
        std::vector<std::string> titles;
        std::string name;
    };
    // Columns without a title are skipped, and the rest are joined with a comma: "Key", "" and
    // "Value" give "Key, Value", with no gap for the empty one.
    const Case cases[] = {{{"Workspace"}, "Workspace"}, {{"Key", "", "Value"}, "Key, Value"}};
    double x = 10;
    for (const Case& c : cases) {
        auto* scroll = add(std::make_unique<ScrollView>(Rect(x, 10, 200, 150)));
        auto t = std::make_unique<TableView>(Rect(0, 0, 200, 150));
        TableView* list = t.get();
        scroll->setDocumentView(std::move(t));
        // The identifier is derived from the title, so the untitled column still has one, "-id",
        // that differs from its neighbours'.
        for (const std::string& title : c.titles) list->addTableColumn({title + "-id", title, 60, false});
        list->setDataSource(&rows);
        list->reloadData();
        EXPECT_EQ(ax::name(shown(*list)), c.name);
        // A title given by its maker still comes first.
        list->setAccessibilityTitle("Saved");
        EXPECT_EQ(ax::name(shown(*list)), "Saved");
        // Detached at the end of each pass; the table itself stays in the window beside the next
        // one.
        list->setDataSource(nullptr);
        x += 220;
    }
}

// Rows whose cells are fields.
struct FieldRows : TableViewDataSource, TableViewDelegate {
    long numberOfRowsInTableView(TableView&) override { return 2; }
    // Builds a cell as a plain view with the field inside it, so the field is a grandchild of its
    // row's place in the table and finds its column through its cell. Both fields of a row hold
    // the same number, and so the text cannot tell the columns apart.
    std::unique_ptr<View> viewForTableColumn(TableView&, const TableColumn* column, long row) override {
        auto cell = std::make_unique<View>(Rect(0, 0, column->width, 20));
        cell->addSubview(std::make_unique<TextField>(Rect(2, 2, column->width - 4, 16), std::to_string(row + 1)));
        return cell;
    }
};

TEST_F(ControlAccessibility, AFieldInATableCellGoesByItsColumnsTitle) {
    FieldRows rows;
    auto* scroll = add(std::make_unique<ScrollView>(Rect(10, 10, 300, 150)));
    auto t = std::make_unique<TableView>(Rect(0, 0, 300, 150));
    TableView* table = t.get();
    scroll->setDocumentView(std::move(t));
    table->addTableColumn({"width", "Width", 100, false});
    table->addTableColumn({"suffix", "Suffix", 150, false});
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    table->reloadData();
    // Called for its effect: the table is shown and the loop turned before a cell is asked for.
    shown(*table);
    // The column comes first, then the row: column 1 is "Suffix", row 0 the first row. The field
    // is the cell's one subview; at() throws if the cell is empty instead of reading past the end.
    auto* second = dynamic_cast<TextField*>(table->viewAtColumn(1, 0, true)->subviews().at(0).get());
    ASSERT_TRUE(second);
    EXPECT_EQ(ax::name(shown(*second)), "Suffix");
    // The same local object is both source and delegate, so both links are cut before it dies.
    table->setDataSource(nullptr);
    table->setDelegate(nullptr);
}

// A button that shows only a symbol is read out by what it does: its tool
// tip, else, for a plus or a minus beside a slider or a field, as the step
// it makes, and for one elsewhere (under a list) as adding or removing.
// A word or a figure stays the name.
TEST_F(ControlAccessibility, AButtonShowingOnlyASymbolGoesByWhatItDoes) {
    // One row in sequence: label, slider (84 to 234), minus (238), plus (262). The plus finds the
    // name past both the minus and the slider, and the sign decides between "Increase" and
    // "Decrease".
    label("Density", {10, 300, 70, 20});
    add(std::make_unique<Slider>(Rect(84, 300, 150, 22), 0.5, 0, 1));
    auto* less = add(std::make_unique<Button>(Rect(238, 300, 22, 22), "\u2212"));
    auto* more = add(std::make_unique<Button>(Rect(262, 300, 22, 22), "+"));
    label("Width", {10, 260, 70, 20});
    add(std::make_unique<TextField>(Rect(84, 258, 80, 22), "3"));
    // A plain hyphen here, the real minus sign above: both must be taken for a minus.
    auto* thinner = add(std::make_unique<Button>(Rect(168, 258, 22, 22), "-"));
    auto* gear = add(std::make_unique<Button>(Rect(10, 200, 30, 22), "\u2699"));
    gear->setToolTip("Rename, delete, import and export sets");
    auto* help = add(std::make_unique<Button>(Rect(50, 200, 30, 22), "?"));
    help->setToolTip("Help");
    // Not a letter, but a figure that can be read out, so it keeps its own name although a tool
    // tip is there.
    auto* half = add(std::make_unique<Button>(Rect(90, 200, 26, 22), "\u00BD"));
    half->setToolTip("Half a point");
    // No slider or field stands on this row, so there is no value to step and the two signs mean
    // adding and removing.
    auto* adds = add(std::make_unique<Button>(Rect(10, 120, 28, 22), "+"));
    auto* removes = add(std::make_unique<Button>(Rect(42, 120, 28, 22), "\u2212"));
    auto* named = add(std::make_unique<Button>(Rect(130, 200, 60, 22), "Crop"));
    named->setToolTip("Crop the image");
    const struct {
        Button* button;
        const char* name;
    } cases[] = {{less, "Decrease Density"},
                 {more, "Increase Density"},
                 {thinner, "Decrease Width"},
                 {gear, "Rename, delete, import and export sets"},
                 {help, "Help"},
                 {adds, "Add"},
                 {removes, "Remove"},
                 {half, "\u00BD"},
                 {named, "Crop"}};
    for (const auto& c : cases) EXPECT_EQ(ax::name(shown(*c.button)), c.name) << c.button->title();
}

// Rows whose fields are still empty (a size not typed yet) or whose cells
// hold only buttons show no text to read.
struct BlankRows : TableViewDataSource, TableViewDelegate {
    long numberOfRowsInTableView(TableView&) override { return 2; }
    // The "add" column gets nothing but a button and the other an empty field. The button's "+" is
    // no text of the row and must not become its name.
    std::unique_ptr<View> viewForTableColumn(TableView&, const TableColumn* column, long) override {
        auto cell = std::make_unique<View>(Rect(0, 0, column->width, 20));
        if (column->identifier == "add") cell->addSubview(std::make_unique<Button>(Rect(2, 2, 20, 16), "+"));
        else cell->addSubview(std::make_unique<TextField>(Rect(2, 2, column->width - 4, 16), ""));
        return cell;
    }
};

TEST_F(ControlAccessibility, ARowThatShowsNoTextGoesByItsPlace) {
    BlankRows rows;
    auto* scroll = add(std::make_unique<ScrollView>(Rect(10, 10, 300, 150)));
    auto t = std::make_unique<TableView>(Rect(0, 0, 300, 150));
    TableView* table = t.get();
    scroll->setDocumentView(std::move(t));
    table->addTableColumn({"width", "Width", 100, false});
    table->addTableColumn({"add", "", 30, false});
    table->setAccessibilityTitle("Sizes");
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    table->reloadData();
    ax::ObjectId l = shown(*table);
    ASSERT_EQ(ax::childCount(l), 2);
    // The place is counted from 1, as a person would say it.
    EXPECT_EQ(ax::name(ax::child(l, 0)), "Row 1");
    EXPECT_EQ(ax::name(ax::child(l, 1)), "Row 2");
    // Once a field holds text, the row goes by it.
    auto* width = dynamic_cast<TextField*>(table->viewAtColumn(0, 1, true)->subviews().at(0).get());
    ASSERT_TRUE(width);
    width->setStringValue("640");
    // The same object answers with the new name without a reload of the table, so the name is
    // worked out from the cells as they are and not fixed when the row was made.
    EXPECT_EQ(ax::name(ax::child(l, 1)), "640");
    table->setDataSource(nullptr);
    table->setDelegate(nullptr);
}

TEST_F(ControlAccessibility, ActionsActAsTheUserWouldOnTheNextTurnOfTheLoop) {
    // The controls below share the fixture's target, so the last recorded call shows which control
    // acted last.
    auto* button = aimed(add(std::make_unique<Button>(Rect(10, 350, 80, 22), "OK")));
    auto* check = aimed(add(Button::checkbox(Rect(100, 350, 120, 22), "Grid")));
    auto* slider = aimed(add(std::make_unique<Slider>(Rect(10, 300, 120, 22), 0.5, 0, 1)));
    auto* stepper = aimed(add(std::make_unique<Stepper>(Rect(150, 300, 16, 22))));
    auto* popUp = aimed(add(std::make_unique<PopUpButton>(Rect(10, 250, 120, 22))));
    popUp->addItemsWithTitles({"Small", "Large"});
    auto* segments = aimed(add(std::make_unique<SegmentedControl>(Rect(150, 250, 120, 22), 2)));
    segments->setLabel("A", 0);
    segments->setLabel("B", 1);
    auto* matrix = aimed(add(std::make_unique<Matrix>(Rect(10, 150, 100, 42), MatrixMode::Radio,
                                                      std::make_shared<ButtonCell>("x", ButtonType::Radio), 2, 1)));

    // The desktop's call returns before the action runs (it may open a
    // menu or a modal window); the next turn performs it.
    ax::doAction(shown(*button), "Press");
    EXPECT_TRUE(target.calls.empty());
    app->processEvents();
    // Exactly one call: a press must not send the action twice.
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].second, button);

    ax::doAction(shown(*check), "Toggle");
    app->processEvents();
    EXPECT_EQ(check->state(), ControlState::On);
    EXPECT_EQ(target.calls.back().second, check);

    ax::doAction(shown(*slider), "Increase");
    app->processEvents();
    // One step is a hundredth of the range here: 0.5 + 0.01 = 0.51. The comparison leaves room for
    // rounding.
    EXPECT_NEAR(slider->doubleValue(), 0.51, 1e-9);
    EXPECT_EQ(target.calls.back().second, slider);
    // Each shown() turns the loop, so the first two steps run while the next is being asked for
    // and the last runs in processEvents(). From 0 the value goes to 1, 2 and back to 1.
    ax::doAction(shown(*stepper), "Increase");
    ax::doAction(shown(*stepper), "Increase");
    ax::doAction(shown(*stepper), "Decrease");
    app->processEvents();
    EXPECT_EQ(stepper->intValue(), 1);

    // An item can be pressed without opening the menu: it is selected and the pop-up, not the
    // item, is the sender.
    ax::doAction(ax::child(shown(*popUp), 1), "Press");
    app->processEvents();
    EXPECT_EQ(popUp->indexOfSelectedItem(), 1);
    EXPECT_EQ(target.calls.back().second, popUp);
    // ShowMenu opens the menu as a press does; the user's choice is taken.
    PopUpButton::setChoiceHandler([](PopUpButton&) { return 0L; });
    // The handler stands in for the user and picks item 0. The selection was at 1 from the step
    // before, so its change to 0 shows that the choice was taken. The handler stays set until
    // TearDown().
    ax::doAction(shown(*popUp), "ShowMenu");
    app->processEvents();
    EXPECT_EQ(popUp->indexOfSelectedItem(), 0);

    ax::doAction(ax::child(shown(*segments), 1), "Press");
    app->processEvents();
    EXPECT_EQ(segments->selectedSegment(), 1);
    EXPECT_EQ(target.calls.back().second, segments);

    // The children of the matrix are its cells; in its single column the child's index equals the
    // row.
    ax::doAction(ax::child(shown(*matrix), 1), "Press");
    app->processEvents();
    EXPECT_EQ(matrix->selectedRow(), 1);
    EXPECT_EQ(target.calls.back().second, matrix);

    // Disabled: no action offered, none taken.
    const std::size_t before = target.calls.size();
    // The count is compared rather than the last sender, since the earlier calls are still in the
    // record.
    button->setEnabled(false);
    ax::doAction(shown(*button), "Press");
    app->processEvents();
    EXPECT_EQ(target.calls.size(), before);
}

TEST_F(ControlAccessibility, AnActionWhoseControlWentMeanwhileDoesNothing) {
    auto* button = aimed(add(std::make_unique<Button>(Rect(10, 350, 80, 22), "OK")));
    // The id is taken while the button lives, so that the test can ask about it after the button
    // is gone.
    ax::ObjectId o = shown(*button);
    ax::doAction(o, "Press");
    // Between the request and its turn. The queued action must notice that its control has gone;
    // otherwise it would press a destroyed button.
    button->removeFromSuperview();  // and destroyed
    app->processEvents();
    EXPECT_TRUE(target.calls.empty());
    EXPECT_FALSE(ax::isValid(o));
}

// A tool bar whose items are a picture button, a segmented control and two
// selectable items of its own (as a preferences window's panes).
struct BarItems : ToolbarDelegate {
    // Borrowed from the fixture and set before the bar asks for its items, since the items made
    // below are aimed at it.
    Target* target = nullptr;
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override { return {"Rotate", "Align", "General", "Canvas"}; }
    std::vector<std::string> toolbarAllowedItemIdentifiers(Toolbar& t) override { return toolbarDefaultItemIdentifiers(t); }
    // The two panes are the ones that can stay selected; this is why the bar shows them as
    // checkable buttons later in the test.
    std::vector<std::string> toolbarSelectableItemIdentifiers(Toolbar&) override { return {"General", "Canvas"}; }
    // Makes the three sorts of item: panes with an action and no view, for which the bar makes its
    // own button, and two that bring a control along. The controls have no name of their own and
    // must take the item's label.
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& id, bool) override {
        auto item = std::make_shared<ToolbarItem>(id);
        item->setLabel(id);
        if (id == "General" || id == "Canvas") {
            item->setTarget(target);
            item->setAction("changed:");
        } else if (id == "Rotate") {
            item->setView(Button::imageButton(Rect(0, 0, 32, 32), nullptr));
        } else {
            auto s = std::make_unique<SegmentedControl>(Rect(0, 0, 90, 28), 3);
            // Labels counted up from 'A': the segments read A, B and C.
            for (int i = 0; i < 3; ++i) s->setLabel(std::string(1, char('A' + i)), i);
            item->setView(std::move(s));
        }
        return item;
    }
};

TEST_F(ControlAccessibility, ToolbarItemsGoByTheirLabelsAndTheirPartsLieWhereTheyShow) {
    BarItems items;
    items.target = &target;
    auto bar = std::make_shared<Toolbar>("Bar");
    bar->setDelegate(&items);
    // shown() does not serve here: the controls lie in the bar and not in the content view, so the
    // window is shown first and the loop turned once the bar is on.
    window->makeKeyAndOrderFront();
    setWindowToolbar(*window, bar);
    app->processEvents();
    View* rotate = bar->itemWithIdentifier("Rotate")->view();
    View* align = bar->itemWithIdentifier("Align")->view();
    ax::ObjectId r = ax::viewObject(*rotate), a = ax::viewObject(*align);
    EXPECT_EQ(ax::name(r), "Rotate");
    EXPECT_EQ(ax::name(a), "Align");
    // The segments lie inside the control as the bar shows it.
    ASSERT_EQ(ax::childCount(a), 3);
    // The parts are measured against the control's own rectangle with one point of slack. That the
    // first ends before the last begins shows that the segments are spread out and not all
    // reported at one place.
    const Rect whole = ax::rect(a), first = ax::rect(ax::child(a, 0)), last = ax::rect(ax::child(a, 2));
    EXPECT_FALSE(first.isEmpty());
    EXPECT_FALSE(ax::hasState(ax::child(a, 0), "invisible"));
    EXPECT_GE(first.minX(), whole.minX() - 1);
    EXPECT_LE(last.maxX(), whole.maxX() + 1);
    EXPECT_LT(first.maxX(), last.minX() + 1);
    // The bar's own button for the items a narrow window has no room for is named too.
    bool more = false;
    // A std::function because the walk calls itself, which a lambda held by auto cannot do by its
    // own name. It goes through the whole tree below the object it is given.
    std::function<void(ax::ObjectId)> find = [&](ax::ObjectId o) {
        if (ax::name(o) == "More Toolbar Items") more = true;
        for (int i = 0; i < ax::childCount(o); ++i) find(ax::child(o, i));
    };
    find(ax::windowObject(*window));
    EXPECT_TRUE(more);
    // The bar's own buttons: the desktop's toggle runs the item's action (a
    // click's), on the next turn, and the item becomes the selected one.
    ax::ObjectId canvas = 0;
    std::function<void(ax::ObjectId)> findCanvas = [&](ax::ObjectId o) {
        // The role is checked along with the name, so another object that also reads "Canvas" is
        // not mistaken for the button.
        if (ax::name(o) == "Canvas" && ax::role(o) == "CheckBox") canvas = o;
        for (int i = 0; i < ax::childCount(o); ++i) findCanvas(ax::child(o, i));
    };
    findCanvas(ax::windowObject(*window));
    ASSERT_NE(canvas, 0u);
    EXPECT_EQ(ax::actionNames(canvas), (Strings{"Press", "Toggle"}));
    ax::doAction(canvas, "Toggle");
    // Nothing may run inside the desktop's call, as with the controls in the window.
    EXPECT_TRUE(target.calls.empty());
    app->processEvents();
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(bar->selectedItemIdentifier(), "Canvas");
    // The old id is dropped before the second search. If the button were not found again, the
    // check below would then fail on 0 instead of passing on a stale object.
    canvas = 0;  // the bar shows the selection anew
    findCanvas(ax::windowObject(*window));
    EXPECT_TRUE(ax::hasState(canvas, "checked"));
    // Takes the bar off the window while its delegate, a local of this test, is still alive.
    setWindowToolbar(*window, nullptr);
}

TEST_F(ControlAccessibility, ChangedValuesAndNamesAreToldToTheDesktop) {
    auto* check = add(Button::checkbox(Rect(10, 350, 120, 22), "Grid"));
    auto* slider = add(std::make_unique<Slider>(Rect(10, 300, 120, 22), 0.5, 0, 1));
    // The objects are fetched before recording begins, so what showing the window gives rise to
    // stays out of the record.
    ax::ObjectId c = shown(*check), s = shown(*slider);
    ax::recordEvents(true);
    check->setState(ControlState::On);
    slider->setDoubleValue(0.75);
    check->setAccessibilityTitle("Show the grid");
    auto events = ax::takeRecordedEvents();
    // Counts by kind and object together, so notices about other objects do not disturb the
    // result. The loop is not turned between the changes and this count: the notices are sent as
    // the values change.
    auto count = [&](const std::string& type, ax::ObjectId o) {
        return std::count_if(events.begin(), events.end(), [&](const ax::Event& e) { return e.type == type && e.object == o; });
    };
    // One change of a check box makes two different notices, for its value and for its state, each
    // sent exactly once; a repeated one would be read out twice.
    EXPECT_EQ(count("ValueChanged", c), 1);
    EXPECT_EQ(count("StateChanged", c), 1);
    EXPECT_EQ(count("ValueChanged", s), 1);
    EXPECT_EQ(count("NameChanged", c), 1);
    EXPECT_EQ(ax::name(c), "Show the grid");
    EXPECT_TRUE(ax::hasState(c, "checked"));
}

}  // namespace

// The list of choices a pop-up shows as Qt pops it up (the keyboard opens it
// so) is a window of its own: a screen reader meets it named as its pop-up is.
TEST_F(ControlAccessibility, ThePopUpListOfAPopUpGoesByThePopUpsName) {
    // In each case exactly one of label and tool tip is given, so it is clear where the name came
    // from.
    const struct {
        const char* what;
        const char* label;    // a label left of the pop-up, or none
        const char* toolTip;  // or none
        const char* name;
    } cases[] = {
        {"named by the label before it", "Paper:", nullptr, "Paper"},
        {"named by its tool tip", nullptr, "Dash pattern", "Dash pattern"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window, so that the label "Paper:" of the first case cannot name the pop-up of the
        // second.
        window = std::make_unique<Window>(Rect(100, 100, 500, 400));
        content = window->contentView();
        if (c.label) label(c.label, Rect(10, 300, 60, 22));
        auto* p = add(std::make_unique<PopUpButton>(Rect(80, 300, 120, 22)));
        p->addItemsWithTitles({"A4", "Letter"});
        if (c.toolTip) p->setToolTip(c.toolTip);
        const ax::ObjectId popUp = shown(*p);
        // The pop-up's own name is settled first; if it were wrong, comparing the list's would say
        // nothing.
        ASSERT_EQ(ax::name(popUp), c.name);
        const ax::ObjectId list = ax::showChoiceList(popUp);
        ASSERT_NE(list, 0u) << "the list shows";
        EXPECT_EQ(ax::role(list), "List");
        EXPECT_EQ(ax::name(list), c.name);
    }
}

// Qt's own combo boxes (the file panels' "Look in:" and "Files of type:") go
// by the labels whose buddies they are, with the entry shown as their value;
// their list is still their child, and a press opens it.
TEST_F(ControlAccessibility, AQtComboBoxGoesByItsLabelAndShowsItsEntryAsItsValue) {
    // The ampersand marks the letter of the keyboard shortcut and the colon ends the label;
    // neither is read out, so the name is "Files of type".
    const ax::ObjectId combo = ax::showQtDialogWithComboBox("Files of &type:", {"PDF documents (*.pdf)", "SVG drawings (*.svg)"});
    ASSERT_NE(combo, 0u);
    EXPECT_EQ(ax::role(combo), "ComboBox");
    EXPECT_EQ(ax::name(combo), "Files of type");
    EXPECT_EQ(ax::value(combo), "PDF documents (*.pdf)");
    // A screen reader reads the entry as its text too, as a kit pop-up's.
    EXPECT_EQ(ax::text(combo, 0, ax::characterCount(combo)), "PDF documents (*.pdf)");
    // Choosing changes the value and the text while the name stays, which shows that the name
    // comes from the label and not from the entry.
    ax::chooseQtComboBoxEntry(combo, 1);
    EXPECT_EQ(ax::value(combo), "SVG drawings (*.svg)");
    EXPECT_EQ(ax::text(combo, 0, ax::characterCount(combo)), "SVG drawings (*.svg)");
    EXPECT_EQ(ax::name(combo), "Files of type");
    // Its list is its first child, the list's parent chain leads back.
    ASSERT_GE(ax::childCount(combo), 1);
    const ax::ObjectId list = ax::child(combo, 0);
    ASSERT_NE(list, 0u);
    EXPECT_EQ(ax::role(list), "List");
    EXPECT_EQ(ax::indexOfChild(combo, list), 0);
    EXPECT_TRUE(ax::hasState(combo, "collapsed"));
    const auto actions = ax::actionNames(combo);
    EXPECT_NE(std::find(actions.begin(), actions.end(), "Press"), actions.end());
    // No turn of the loop before the check: Qt's own combo box opens at once, unlike the kit's
    // controls, whose actions wait for the next turn. A second press closes the list again.
    ax::doAction(combo, "Press");
    EXPECT_TRUE(ax::isQtComboBoxListShown(combo));
    EXPECT_TRUE(ax::hasState(combo, "expanded"));
    ax::doAction(combo, "Press");
    EXPECT_FALSE(ax::isQtComboBoxListShown(combo));
    // The first dialog is closed before another is shown, and the ids taken from it are not used
    // after this.
    ax::closeQtDialog();

    // Without a label Qt's own naming stays.
    const ax::ObjectId lone = ax::showQtDialogWithComboBox("", {"Only"});
    ASSERT_NE(lone, 0u);
    // The entry is still the value without a label; the name is not checked here.
    EXPECT_EQ(ax::value(lone), "Only");
    ax::closeQtDialog();
}
