// The nib import: the run of ibtool (a fake one here: a script printing a
// fixture property list with a chosen exit status), the failures it
// reports, and the drawing of the tool's output: windows, views, icons and
// the routed connection lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvFoundation/ZFPreference.h"
#include "foundation/PropertyList.h"
#include "plugins/import/nib/NibReader/NibFilter.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"

#include <cmath>

namespace fs = std::filesystem;

namespace {

// Each import test feeds the nib reader a hand-built property list and checks the graphics that
// come out. windowNib() builds one shared document from small helpers. Tests of the tool's run go
// through fakeTool() and open(), which reads from a path and so starts the script; tests of the
// drawing call setModel() and then importProperties(), with no tool at all. Afterwards
// graphicForObject() maps nib ids to graphics, and the canvas's layers hold the lines and icons.
// The picture tests need no fixture: they call NibControlPictures directly and compare pixels.
fnd::Value object(std::initializer_list<std::pair<const char*, fnd::Value>> entries) {
    fnd::Value v;
    for (const auto& [k, x] : entries) v.set(k, x);
    return v;
}

// Empty children and a null label leave their keys out altogether, so a node without a label makes
// the import fall back on the object's class for its text.
fnd::Value node(const char* id, fnd::Array children = {}, const char* label = nullptr) {
    fnd::Value v;
    v.set("object-id", id);
    if (!children.empty()) v.set("children", fnd::Value(std::move(children)));
    if (label) v.set("label", label);
    return v;
}

// A null destination leaves "destination-id" out of the entry, which is how an action without a
// fixed target is given.
fnd::Value connection(const char* source, const char* destination, const char* type, const char* label) {
    fnd::Value v;
    v.set("source-id", source);
    if (destination) v.set("destination-id", destination);
    v.set("type", type);
    v.set("label", label);
    return v;
}

// A window (id 5, 300 wide, its content view 6 of 300 x 200) with a push
// button (7, cell 8), a text field (9, cell 10) reaching past the right
// edge, a matrix (11) of two by two radio cells plus a prototype, and an
// unhandled view (20) with a button inside; a menu (30); the file's owner
// (-2), first responder (-1) and application (-3).
fnd::Value windowNib() {
    fnd::Value objects;
    objects.set("-2", object({{"class", "NSObject"}, {"className", "AppController"}}));
    objects.set("-1", object({{"class", "FirstResponder"}}));
    objects.set("-3", object({{"class", "NSApplication"}}));
    objects.set("5", object({{"class", "NSWindowTemplate"}, {"title", "Main"}, {"contentRectSize", "{300, 200}"}}));
    objects.set("6", object({{"class", "NSView"}, {"frameOrigin", "{0, 0}"}, {"frameSize", "{300, 200}"}}));
    // Frames count from the bottom left: this button fills y 150 to 180 of a view 200 high, so it
    // lies 20 below the top once flipped.
    objects.set("7", object({{"class", "NSButton"}, {"frameOrigin", "{20, 150}"}, {"frameSize", "{80, 30}"}}));
    objects.set("8", object({{"class", "NSButtonCell"}, {"title", "Push"}, {"alignment", 2}}));
    // 250 + 100 = 350 passes the content view's 300 by 50, so half of the field must be cut off.
    objects.set("9", object({{"class", "NSTextField"}, {"frameOrigin", "{250, 100}"}, {"frameSize", "{100, 22}"}}));
    objects.set("10", object({{"class", "NSTextFieldCell"}, {"stringValue", "Name"}, {"alignment", 0}}));
    // 100 x 40 divided into cells of 50 x 20 with no spacing gives the two columns and two rows.
    objects.set("11", object({{"class", "NSMatrix"}, {"frameOrigin", "{20, 20}"}, {"frameSize", "{100, 40}"},
                              {"cellSize", "{50, 20}"}, {"intercellSpacing", "{0, 0}"}}));
    // Each cell's title is its own id. The "16" made here is the prototype, told apart only by its
    // label in the hierarchy.
    for (const char* id : {"12", "13", "14", "15", "16"})
        objects.set(id, object({{"class", "NSButtonCell"}, {"title", id}, {"gButtonCellType", 3}}));
    objects.set("20", object({{"class", "NSSplitView"}, {"frameOrigin", "{150, 20}"}, {"frameSize", "{50, 50}"}}));
    objects.set("21", object({{"class", "NSButton"}, {"frameOrigin", "{0, 0}"}, {"frameSize", "{10, 10}"}}));
    objects.set("30", object({{"class", "NSMenu"}, {"title", "Menu"}}));

    // The prototype comes first, so an import that merely counted children would put "12" in the
    // second place; the cells' expected positions catch that.
    fnd::Array matrixCells{node("16", {}, "Prototype Button Cell"), node("12"), node("13"), node("14"), node("15")};
    fnd::Array content{node("7", {node("8")}), node("9", {node("10")}), node("11", matrixCells), node("20", {node("21")})};
    // An object is drawn for its place in this tree; the objects dictionary alone supplies only
    // its attributes.
    fnd::Array hierarchy{node("-2", {}, "File's Owner"), node("-1", {}, "First Responder"), node("-3", {}, "Application"),
                         node("5", {node("6", content)}), node("30")};
    fnd::Value connections;
    // An action is stored from the control to its target, the reverse of the direction its line is
    // drawn in.
    connections.set("a", connection("7", "-2", "IBCocoaActionConnection", "push:"));
    connections.set("b", connection("-2", "9", "IBCocoaOutletConnection", "nameField"));
    // This is an ordinary outlet by type; its label alone sends it to the Next Key View layer and
    // leaves its line without a label.
    connections.set("c", connection("9", "7", "IBCocoaOutletConnection", "nextKeyView"));
    connections.set("d", connection("12", nullptr, "IBCocoaActionConnection", "choose:"));
    // The menu at the source has no graphic, so there is nothing for a line to start from and this
    // outlet is left out.
    connections.set("e", connection("30", "-2", "IBCocoaOutletConnection", "menu"));
    // It joins the same two objects as the outlet "b", so a drawn binding would show up as a fifth
    // line.
    connections.set("f", connection("-2", "9", "IBBindingConnection", "value"));
    fnd::Value out;
    out.set("com.apple.ibtool.document.objects", objects);
    out.set("com.apple.ibtool.document.hierarchy", fnd::Value(hierarchy));
    out.set("com.apple.ibtool.document.connections", connections);
    return out;
}

class NibImport : public ::testing::Test {
protected:
    // RowsOfLeavingLines also calls this by hand for a fresh canvas, so it must work when the
    // directory and portfolio already exist.
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        portfolio = std::make_shared<ZDPortfolio>();
        canvas = portfolio->addModelAtIndex(0, nullptr);
    }
    void TearDown() override {
        fs::remove_all(dir);
        // The preference is shared by the whole process; a null value brings back the default
        // path, so no later test runs a script that has been deleted.
        ZFPreferenceWrapper::sharedPreferenceWrapper().setObject(IBToolPathKey, fnd::Value());
    }
    // A fake ibtool printing `output` and exiting with `status`; it writes its arguments, one a line, to args.txt.
    std::string fakeTool(const std::string& output, int status) {
        // The output goes into its own file, which the script prints with cat, so its quotes and
        // dollar signs need no escaping for the shell.
        std::ofstream(dir / "output.plist", std::ios::binary) << output;
        fs::path tool = dir / "ibtool";
        // The stream is a temporary and closes at the end of this statement. That matters: the
        // script must be completely written, and no longer open for writing, before it is run.
        std::ofstream(tool) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir / "args.txt").string() << "'\ncat '"
                            << (dir / "output.plist").string() << "'\nexit " << status << "\n";
        // A newly created file has no execute permission, and without it the script could not be
        // started.
        fs::permissions(tool, fs::perms::owner_all);
        ZFPreferenceWrapper::sharedPreferenceWrapper().setObject(IBToolPathKey, fnd::Value(tool.string()));
        return tool.string();
    }
    // The canvas is set before reading, since the import draws into it. The returned status tests
    // true on success, and the error is read only after a failure.
    fnd::Status open(NibFilter& filter, const std::string& nib) {
        filter.setModel(canvas);
        return filter.readFromLocation(nib, nullptr);
    }
    // A null graphic, one that is not solid and one without a text area all give "", so callers
    // can pass a lookup's result unchecked.
    static std::string text(Graphic* g) {
        auto* s = dynamic_cast<SolidGraphic*>(g);
        return s && s->textArea() ? s->textArea()->string() : "";
    }
    // The process id keeps test programs running at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("zd-nib-" + std::to_string(::getpid()));
    std::shared_ptr<ZDPortfolio> portfolio;
    std::shared_ptr<ZDModel> canvas;
};

TEST_F(NibImport, AMissingToolIsNamed) {
    // SetUp() empties the directory, so nothing can exist at this path.
    ZFPreferenceWrapper::sharedPreferenceWrapper().setObject(IBToolPathKey, fnd::Value((dir / "none" / "ibtool").string()));
    NibFilter filter;
    fnd::Status status = open(filter, (dir / "Main.nib").string());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().localizedDescription,
              "Importing Interface Builder files needs Apple's ibtool, which is not installed (looked for at " +
                  (dir / "none" / "ibtool").string() + ").");
    // The default path, where Linux has none.
    ZFPreferenceWrapper::sharedPreferenceWrapper().setObject(IBToolPathKey, fnd::Value());
    // With the preference cleared, the path comes from the built-in default, not from the missing
    // one set above.
    EXPECT_EQ(NibFilter::ibtoolPath(), "/usr/bin/ibtool");
    // A machine that does have the tool would go on to run it, so the message is checked only
    // where the file cannot be executed.
    if (::access("/usr/bin/ibtool", X_OK) != 0) {
        NibFilter other;
        EXPECT_EQ(open(other, "x.nib").error().localizedDescription,
                  "Importing Interface Builder files needs Apple's ibtool, which is not installed (looked for at /usr/bin/ibtool).");
    }
}

TEST_F(NibImport, TheToolsFailures) {
    // Two errors are listed and the expected reason quotes only the second, so the last
    // description wins.
    fnd::Value errors;
    errors.set("com.apple.ibtool.errors", fnd::Value(fnd::Array{object({{"description", "first"}}), object({{"description", "The nib is damaged."}})}));
    const std::string errorList = *fnd::writeXMLPropertyList(errors);
    struct Case {
        std::string output;
        int status;
        std::string reason;  // the failure reason's end
    } cases[] = {
        {errorList, 1, "exited with status 1: The nib is damaged."},
        {"garbage", 1, "exited with status 1: do you have developer tools installed?"},
        {"", 0, "exited with status 0: do you have developer tools installed?"},
        {"", 3, "exited with status 3: do you have developer tools installed?"},
    };
    // An exit status of 0 does not save an empty output: the third case fails like the others.
    // Output that cannot be read as an error list, such as "garbage", gives the general hint.
    for (const auto& c : cases) {
        std::string tool = fakeTool(c.output, c.status);
        NibFilter filter;
        fnd::Status status = open(filter, (dir / "Main.nib").string());
        ASSERT_FALSE(status) << c.reason;
        EXPECT_EQ(status.error().domain, "DravelErrorDomain");
        EXPECT_EQ(status.error().code, 2);
        EXPECT_EQ(status.error().localizedDescription, "Error running ibtool");
        // The reason opens with the path that was run, so a wrong preference can be seen in the
        // message.
        EXPECT_EQ(status.error().failureReason, tool + " " + c.reason);
    }
    // Output that is no property list, with a normal exit: the reader's error.
    fakeTool("<plist><dict><key>x", 0);
    NibFilter filter;
    fnd::Status status = open(filter, (dir / "Main.nib").string());
    ASSERT_FALSE(status);
    // The cut-off list came with status 0 and was not empty, so the run itself counts as good and
    // a different error has to come back.
    EXPECT_NE(status.error().localizedDescription, "Error running ibtool");
}

TEST_F(NibImport, ThePathReachesTheToolAsOneArgument) {
    fakeTool(*fnd::writeXMLPropertyList(windowNib()), 0);
    // Unquoted in a shell command, this name would split at its spaces, end at the semicolon and
    // have $HOME replaced. The file need not exist, as the fake tool only records its arguments.
    const std::string nib = (dir / "My Window; rm -rf $HOME.nib").string();
    NibFilter filter;
    ASSERT_TRUE(open(filter, nib));
    std::ifstream in(dir / "args.txt");
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    // Exactly two lines must come back: the option and the whole path, unchanged. A split name
    // would give more.
    EXPECT_EQ(args, (std::vector<std::string>{"--all", nib}));
    auto layers = canvas->layers();
    // The other tests pick layers by these positions: 0 for actions, 1 for outlets, 2 for next key
    // views and 3 for objects.
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0]->name(), "Actions");
    EXPECT_EQ(layers[1]->name(), "Outlets");
    EXPECT_EQ(layers[2]->name(), "Next Key View");
    EXPECT_EQ(layers[3]->name(), "Objects");
}

TEST_F(NibImport, OnlyTopLevelObjectsGiveThreeIcons) {
    fnd::Value nib = windowNib();
    // The window and the menu stay in the objects dictionary but lose their nodes here, so they
    // must not be drawn. "-1" also loses its label, to test the fallback to its class.
    nib.set("com.apple.ibtool.document.hierarchy",
            fnd::Value(fnd::Array{node("-2", {}, "File's Owner"), node("-1"), node("-3", {}, "Application")}));
    nib.set("com.apple.ibtool.document.connections", fnd::Value(fnd::Dictionary{}));
    NibFilter filter;
    filter.setModel(canvas);
    ASSERT_TRUE(filter.importProperties(nib));
    ASSERT_EQ(filter.topLevelObjects().size(), 3u);
    EXPECT_TRUE(filter.viewGroups().empty());
    EXPECT_EQ(text(filter.topLevelObjects()[0].get()), "File's Owner");
    EXPECT_EQ(text(filter.topLevelObjects()[1].get()), "FirstResponder");  // no label: the class
    for (const auto& icon : filter.topLevelObjects()) {
        // The icons stand in one column with a common left edge, and only their heights on the
        // canvas differ.
        EXPECT_EQ(icon->geometricBounds().origin.x, 20);
        EXPECT_EQ(icon->layer(), canvas->layers()[3].get());
    }
    // 75 points at least between icons.
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_GE(filter.topLevelObjects()[i]->geometricBounds().origin.y,
                  filter.topLevelObjects()[i - 1]->geometricBounds().origin.y + filter.topLevelObjects()[i - 1]->geometricBounds().size.height + 75 - 1e-9);
}

TEST_F(NibImport, AWindowAndItsControls) {
    NibFilter filter;
    filter.setModel(canvas);
    ASSERT_TRUE(filter.importProperties(windowNib()));
    ASSERT_EQ(filter.viewGroups().size(), 1u);
    // The window's own id leads to its title bar; the area below it belongs to the content view's
    // id.
    Graphic* bar = filter.graphicForObject("5");
    ASSERT_TRUE(bar);
    draw::Rect barBounds = bar->geometricBounds();
    EXPECT_EQ(barBounds.size.height, 18);
    EXPECT_EQ(barBounds.size.width, 300);
    EXPECT_EQ(text(bar), "Main");
    Graphic* content = filter.graphicForObject("6");
    // Canvas y grows downwards, so the content view starts where the 18 points of the bar end.
    EXPECT_EQ(content->geometricBounds().origin.y, barBounds.origin.y + 18);
    EXPECT_EQ(content->geometricBounds().origin.x, 500);
    // The button: flipped into the content view, its cell's title as its text, reached by both ids.
    Graphic* button = filter.graphicForObject("7");
    // A control and its cell share one graphic, which lets a connection to either id find an end.
    EXPECT_EQ(filter.graphicForObject("8"), button);
    EXPECT_EQ(text(button), "Push");
    EXPECT_EQ(dynamic_cast<SolidGraphic*>(button)->horizontalAlignment(), 1);  // centred (platform 2)
    draw::Rect cb = content->geometricBounds();
    // The top edge is turned round as 200 - 150 - 30 = 20, so the button sits at 20, 20 from the
    // content view's top left corner.
    EXPECT_EQ(button->geometricBounds().origin, (draw::Point{cb.origin.x + 20, cb.origin.y + 200 - 150 - 30}));
    // The text field reaches past the right edge and is cut there.
    EXPECT_EQ(filter.graphicForObject("9")->geometricBounds().size.width, 50);
    // The matrix: four cells in two rows; the prototype is not drawn.
    EXPECT_FALSE(filter.graphicForObject("16"));
    // Cells fill the matrix from its top left corner, row by row: "12" and "13" above, "14" and
    // "15" one cell height of 20 below.
    draw::Rect m = filter.graphicForObject("11")->geometricBounds();
    EXPECT_EQ(filter.graphicForObject("12")->geometricBounds().origin, m.origin);
    EXPECT_EQ(filter.graphicForObject("13")->geometricBounds().origin, (draw::Point{m.origin.x + 50, m.origin.y}));
    EXPECT_EQ(filter.graphicForObject("14")->geometricBounds().origin, (draw::Point{m.origin.x, m.origin.y + 20}));
    EXPECT_EQ(filter.graphicForObject("15")->geometricBounds().origin, (draw::Point{m.origin.x + 50, m.origin.y + 20}));
    // An unhandled view and what is inside it are not drawn; nor is the menu.
    EXPECT_FALSE(filter.graphicForObject("20"));
    EXPECT_FALSE(filter.graphicForObject("21"));
    EXPECT_FALSE(filter.graphicForObject("30"));
}

TEST_F(NibImport, ConnectionsAreColouredLinesOnTheirLayers) {
    NibFilter filter;
    filter.setModel(canvas);
    ASSERT_TRUE(filter.importProperties(windowNib()));
    // Action, outlet, next key view and the action without destination; the
    // menu's outlet and the binding draw nothing.
    ASSERT_EQ(filter.connectionLines().size(), 4u);
    auto layers = canvas->layers();
    // Both ends must match, in order, so a line drawn the wrong way round is not found. The result
    // is null when there is none, hence the checks before each use.
    auto find = [&](Graphic* tail, Graphic* head) -> LineGraphic* {
        for (const auto& l : filter.connectionLines())
            if (l->tailGraphic() == tail && l->headGraphic() == head) return l.get();
        return nullptr;
    };
    Graphic* owner = filter.graphicForObject("-2");
    LineGraphic* action = find(owner, filter.graphicForObject("7"));  // actions run from the target to the control
    ASSERT_TRUE(action);
    EXPECT_EQ(action->layer(), layers[0].get());
    EXPECT_EQ(action->strokeStyle()->color(), draw::Color::deviceRGB(1, 0, 0, 0.4));
    EXPECT_EQ(action->strokeStyle()->lineWidth(), 1.5);
    // Routed: from the owner's icon, through the channel at x = 200, to an exit point left of the window.
    ASSERT_EQ(action->points().size(), 4u);
    EXPECT_EQ(action->points()[1].x, 200);
    EXPECT_LT(action->points()[2].x, 500);
    // Both bends have the same y, so the stretch between the channel and the window is level.
    EXPECT_EQ(action->points()[1].y, action->points()[2].y);
    std::vector<Graphic*> labels;
    action->addLabelGraphics(labels);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(text(labels[0]), "push:");

    // An outlet keeps its stored direction, from the owner that holds it to the object it names.
    LineGraphic* outlet = find(owner, filter.graphicForObject("9"));
    ASSERT_TRUE(outlet);
    EXPECT_EQ(outlet->layer(), layers[1].get());
    EXPECT_EQ(outlet->strokeStyle()->color(), draw::Color::deviceRGB(0, 0, 1, 0.4));

    LineGraphic* next = find(filter.graphicForObject("9"), filter.graphicForObject("7"));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->layer(), layers[2].get());
    EXPECT_EQ(next->points().size(), 2u);  // within the window: not routed
    // addLabelGraphics() adds to the vector it is given, so the label of the action line must go
    // first.
    labels.clear();
    next->addLabelGraphics(labels);
    EXPECT_TRUE(labels.empty());

    EXPECT_TRUE(find(filter.graphicForObject("-1"), filter.graphicForObject("12")));  // no destination: the first responder
}

// A connection's name is one word: its label shows it on one line, whole,
// however narrow a new label starts.
TEST_F(NibImport, ConnectionLabelsKeepTheirNamesOnOneLine) {
    NibFilter filter;
    filter.setModel(canvas);
    ASSERT_TRUE(filter.importProperties(windowNib()));
    // The names are gathered across all lines and sorted before the comparison, so the order of
    // the lines does not matter.
    std::vector<std::string> names;
    for (const auto& line : filter.connectionLines()) {
        std::vector<Graphic*> labels;
        line->addLabelGraphics(labels);
        for (Graphic* label : labels) {
            SCOPED_TRACE(text(label));
            names.push_back(text(label));
            EXPECT_EQ(label->textArea()->layout().lineCount(), 1u);
            // One line alone would not prove the name is whole; the text's natural width must fit
            // the frame as well.
            EXPECT_LE(label->textArea()->sizeToFit().width, label->frame().size.width);
        }
    }
    std::sort(names.begin(), names.end());
    // Four lines give three names, because the next key view line carries no label.
    EXPECT_EQ(names, (std::vector<std::string>{"choose:", "nameField", "push:"}));
}

TEST_F(NibImport, RowsOfLeavingLines) {
    // n lines leaving a window 100 points high: spread over its height, or 15 apart when they do not fit.
    struct Case {
        int lines;
        double spacing;
    } cases[] = {{3, 50}, {20, 15}};
    for (const auto& c : cases) {
        // The framework calls this once per test, but each round needs an empty canvas, or the
        // second would draw on top of the first.
        SetUp();
        fnd::Value objects;
        // 82 points of content and 18 of title bar make the window 100 high. Three lines then lie
        // 100 / 2 = 50 apart; twenty would have only 100 / 19, about 5, so they take the minimum
        // of 15.
        objects.set("5", object({{"class", "NSWindowTemplate"}, {"contentRectSize", "{100, 82}"}}));
        objects.set("6", object({{"class", "NSView"}, {"frameOrigin", "{0, 0}"}, {"frameSize", "{100, 82}"}}));
        objects.set("-2", object({{"class", "NSObject"}}));
        fnd::Value connections;
        // The buttons all lie in the same place, so the spacing of the rows cannot come from the
        // buttons' positions.
        for (int i = 0; i < c.lines; ++i) {
            std::string id = std::to_string(100 + i);
            objects.set(id, object({{"class", "NSButton"}, {"frameOrigin", "{10, 10}"}, {"frameSize", "{10, 10}"}}));
            connections.set(id, connection("-2", nullptr, "IBCocoaOutletConnection", "o"));
            // The destination was left out above and is filled in here, so each line ends at its
            // own button.
            connections.mutableDictionary()[id].set("destination-id", id);
        }
        fnd::Array buttons;
        // The id "0" is a placeholder, replaced by the real one in the next loop.
        for (int i = 0; i < c.lines; ++i) buttons.push_back(node("0"));
        for (int i = 0; i < c.lines; ++i) buttons[static_cast<std::size_t>(i)].set("object-id", std::to_string(100 + i));
        fnd::Value nib;
        nib.set("com.apple.ibtool.document.objects", objects);
        nib.set("com.apple.ibtool.document.hierarchy", fnd::Value(fnd::Array{node("-2"), node("5", {node("6", buttons)})}));
        nib.set("com.apple.ibtool.document.connections", connections);
        NibFilter filter;
        filter.setModel(canvas);
        ASSERT_TRUE(filter.importProperties(nib));
        std::vector<double> rows;
        for (const auto& l : filter.connectionLines()) {
            ASSERT_EQ(l->points().size(), 4u);
            rows.push_back(l->points()[1].y);  // from the icon to (200, row), then the exit point
            EXPECT_EQ(l->points()[1].x, 200);
        }
        // The rows need not come in the order of the lines; sorted, each neighbouring pair must
        // show the same gap.
        std::sort(rows.begin(), rows.end());
        for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_NEAR(rows[i] - rows[i - 1], c.spacing, 1.0) << c.lines;
    }
}

}  // namespace

TEST_F(NibImport, ControlsArePicturedWithoutTheirTitles) {
    NibFilter filter;
    filter.setModel(canvas);
    ASSERT_TRUE(filter.importProperties(windowNib()));
    // A push button, a text field and two radio cells: one of each kind of control the window
    // draws.
    for (const char* id : {"7", "9", "12", "13"}) {
        SCOPED_TRACE(id);
        auto* g = dynamic_cast<SolidGraphic*>(filter.graphicForObject(id));
        ASSERT_TRUE(g);
        ASSERT_TRUE(g->imageFill() && g->imageFill()->imageReference());
        const auto& image = g->imageFill()->imageReference()->image();
        ASSERT_TRUE(image);
        // Twice the points: the picture is as sharp on a high-resolution screen.
        EXPECT_EQ(image->pixelWidth(), static_cast<int>(std::ceil(g->geometricBounds().size.width * 2)));
        // The picture shows the control's edges itself; a stroke on the graphic would draw a
        // second frame around it.
        EXPECT_FALSE(g->strokeStyle() && g->strokeStyle()->draws());
    }
    // The title stays the graphic's text.
    EXPECT_EQ(text(filter.graphicForObject("7")), "Push");
    // The window's content view is a view, not a control: no picture.
    auto* content = dynamic_cast<SolidGraphic*>(filter.graphicForObject("6"));
    EXPECT_FALSE(content->imageFill() && content->imageFill()->imageReference());
}

TEST(NibControlPictures, ClassesSizesAndBudget) {
    struct Case {
        const char* className;
        int buttonType, state;
        draw::Size size;
        bool drawn;
    } cases[] = {
        {"NSButton", -1, 0, {80, 30}, true},         {"NSButton", 2, 1, {120, 18}, true},
        {"NSButton", 3, 0, {120, 18}, true},         {"NSTextField", -1, 0, {100, 22}, true},
        {"NSPopUpButton", -1, 0, {120, 26}, true},   {"NSSlider", -1, 0, {200, 20}, true},
        {"NSProgressIndicator", -1, 0, {32, 32}, true}, {"NSBox", -1, 0, {200, 100}, true},
        {"NSTableView", -1, 0, {300, 200}, true},    {"NSColorWell", -1, 0, {44, 23}, true},
        {"NSView", -1, 0, {80, 30}, false},          {"NSButton", -1, 0, {0.5, 30}, false},
        {"NSButton", -1, 0, {NAN, 30}, false},
    };
    // One object serves the whole test, and its count of drawn pixels grows with each picture, so
    // the budget check has to come last.
    NibControlPictures pictures;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        NibControlLook look;
        look.className = c.className;
        look.buttonType = c.buttonType;
        look.state = c.state;
        look.columns = {{"Name", 120}, {"Size", 80}};
        // A null result means no picture: for a plain view, a width under one point and a width
        // that is not a number.
        EXPECT_EQ(pictures.pictureForControl(look, c.size) != nullptr, c.drawn);
    }
    // A checked box looks unlike an empty one.
    NibControlLook box;
    // Only the state changes between the two pictures, so any difference in pixels comes from the
    // check.
    box.className = "NSButton";
    box.buttonType = 2;
    auto off = pictures.pictureForControl(box, {20, 20});
    box.state = 1;
    auto on = pictures.pictureForControl(box, {20, 20});
    ASSERT_TRUE(off && on);
    // A point inside the box, off the check mark: the accent fill when checked, white when empty.
    auto a = off->bitmap(), b = on->bitmap();
    ASSERT_TRUE(a.isValid() && b.isValid());
    // The point is a share of the bitmap's size, so it holds at any scale: in a bitmap 40 pixels
    // square it is 24, 28.
    int x = a.width * 61 / 100, y = a.height * 71 / 100;
    EXPECT_NE(a.premultipliedAt(x, y), b.premultipliedAt(x, y));
    // A frame larger than any screen is drawn at a capped pixel count; the import's budget ends pictures.
    NibControlLook big;
    big.className = "NSTextView";
    auto huge = pictures.pictureForControl(big, {20000, 20000});
    ASSERT_TRUE(huge);
    // One percent of slack is allowed above the limit.
    EXPECT_LE(double(huge->pixelWidth()) * huge->pixelHeight(), NibControlPictures::MaximumPicturePixels * 1.01);
    // While a picture of the largest size still fits the budget, each request must succeed. The
    // loop ends because pixelsDrawn() rises with each picture.
    while (pictures.pixelsDrawn() + NibControlPictures::MaximumPicturePixels <= NibControlPictures::MaximumImportPixels)
        ASSERT_TRUE(pictures.pictureForControl(big, {20000, 20000}));
    EXPECT_FALSE(pictures.pictureForControl(big, {20000, 20000}));
}

TEST_F(NibImport, TheCanvasHoldsTheWindowsAndLabelsShowWhole) {
    NibFilter filter;
    filter.setModel(canvas);
    // A new canvas is one page wide; without this the two pages found below would not prove that
    // the import widened it.
    ASSERT_EQ(canvas->horizontalPages(), 1);
    ASSERT_TRUE(filter.importProperties(windowNib()));
    // The window at x = 500 and 300 wide reaches past one portrait page.
    EXPECT_GE(canvas->finiteCanvasRect().maxX(), filter.graphicForObject("5")->geometricBounds().maxX());
    EXPECT_EQ(canvas->horizontalPages(), 2);
    // An icon's name may be wider than its picture: it overflows, it is not cut.
    auto* owner = dynamic_cast<SolidGraphic*>(filter.graphicForObject("-2"));
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->textFlow(), TextPositionStyle::FlowOverflow);
    EXPECT_EQ(owner->textFlow(), 0) << "the number overflowing text is stored as";
}

// Whatever the canvas's sizing, it ends holding every graphic the import
// drew, as the model sizes canvases after any import, and the page breaks
// are hidden.
TEST_F(NibImport, EveryKindOfCanvasHoldsTheImport) {
    // The four cases pair both ways of measuring a canvas with autosizing off and on. Autosizing
    // is a set of direction bits, and 0 lets the canvas grow in none.
    const struct {
        bool inPages;
        int autosizing;
    } cases[] = {{true, 0}, {false, 0}, {true, ZDAutosizeRight | ZDAutosizeDown}, {false, ZDAutosizeRight | ZDAutosizeDown | ZDAutosizeLeft | ZDAutosizeUp}};
    for (const auto& c : cases) {
        auto made = std::make_shared<ZDPortfolio>();
        auto sheet = made->addModelAtIndex(0, nullptr);
        // The sheet starts far too small: the window alone spans x from 500 to 800 against a width
        // of 300.
        sheet->setPageSize({300, 200}, nullptr);
        sheet->setCanvasSizeIsMeasuredInPages(c.inPages, nullptr);
        if (c.inPages) sheet->setHorizontalPages(1, 1, nullptr);
        else sheet->setCanvasSize({300, 200}, nullptr);
        sheet->setAutosizingBehavior(c.autosizing, nullptr);
        // Page breaks are switched on first, so finding them off afterwards shows that the import
        // hid them.
        made->setPageBreaksVisible(true, nullptr);
        NibFilter filter;
        filter.setModel(sheet);
        ASSERT_TRUE(filter.importProperties(windowNib()));
        // The rectangle is read after the import, when the canvas has its final size.
        const draw::Rect r = sheet->finiteCanvasRect();
        for (const auto& g : sheet->graphics())
            EXPECT_TRUE(draw::containsRect(r, g->frame()))
                << c.inPages << "/" << c.autosizing << ": " << r.maxX() << "x" << r.maxY() << " and a graphic to "
                << g->frame().maxX() << "," << g->frame().maxY();
        EXPECT_FALSE(made->pageBreaksVisible()) << c.inPages << "/" << c.autosizing;
    }
}

TEST(NibControlPictures, LabelsHaveNoFieldBorder) {
    NibControlPictures pictures;
    NibControlLook label;
    label.className = "NSTextField";
    // With neither border nor background a label has nothing to picture, yet an image still comes
    // back: a fully clear one.
    label.borderType = 0;
    label.drawsBackground = false;
    auto image = pictures.pictureForControl(label, {90, 17});
    ASSERT_TRUE(image);
    auto bits = image->bitmap();
    ASSERT_TRUE(bits.isValid());
    // Nothing drawn: the corner and the middle stay clear.
    EXPECT_EQ(bits.premultipliedAt(1, 1), 0u);
    EXPECT_EQ(bits.premultipliedAt(bits.width / 2, bits.height / 2), 0u);
    // The background stays off; the border type alone is enough to paint the middle of the field.
    label.borderType = 2;  // a bezelled field
    auto field = pictures.pictureForControl(label, {90, 17});
    ASSERT_TRUE(field);
    EXPECT_NE(field->bitmap().premultipliedAt(field->bitmap().width / 2, field->bitmap().height / 2), 0u);
}

TEST_F(NibImport, CellsTakeTheirFonts) {
    struct Case {
        const char* name;
        fnd::Value font;
        // The expected families are asked of the font code itself, so the test passes on machines
        // that lack Helvetica and use a fallback.
        std::string family;  // "" : the graphic keeps its own font
        double size;
    } cases[] = {
        {"the platform's system font", object({{"Name", "LucidaGrande"}, {"Size", 11}}),
         draw::Font::systemFont(11).familyName(), 11},
        {"a named font, size as text", object({{"Name", "Helvetica"}, {"Size", "18"}}),
         draw::Font::withNameOrFallback("Helvetica", 18).familyName(), 18},
        {"a size out of reach", object({{"Name", "Helvetica"}, {"Size", 5000}}), "", 0},
        {"no name", object({{"Size", 12}}), "", 0},
        {"not a dictionary", fnd::Value("Helvetica 12"), "", 0},
    };
    for (const Case& c : cases) {
        fnd::Value nib = windowNib();
        // The list is taken apart level by level: the cell gets its font, goes back into the
        // objects, and these go back into the nib. Leaving out a step would import the unchanged
        // font.
        fnd::Value objects = nib["com.apple.ibtool.document.objects"];
        fnd::Value cell = objects["8"];
        cell.set("font", c.font);
        objects.set("8", cell);
        nib.set("com.apple.ibtool.document.objects", objects);
        // Each case draws on a canvas of its own, so the fixture's canvas stays unused here.
        auto local = std::make_shared<ZDPortfolio>();
        NibFilter filter;
        filter.setModel(local->addModelAtIndex(0, nullptr));
        ASSERT_TRUE(filter.importProperties(nib)) << c.name;
        // The font was set on cell "8", but it shows in the text of button "7", which draws that
        // cell.
        auto* button = dynamic_cast<SolidGraphic*>(filter.graphicForObject("7"));
        ASSERT_TRUE(button && button->textArea()) << c.name;
        const draw::AttributedString& contents = button->textArea()->contents();
        // Attributes are read at the first character, so the text must not be empty.
        ASSERT_GT(contents.length(), 0u) << c.name;
        const auto& font = contents.attributesAtIndex(0).font;
        if (c.family.empty()) {
            // For a rejected font only the size 5000 is ruled out; having no font, or keeping
            // another one, both pass.
            EXPECT_TRUE(!font || font->pointSize() != 5000) << c.name;
        } else {
            ASSERT_TRUE(font) << c.name;
            EXPECT_EQ(font->familyName(), c.family) << c.name;
            EXPECT_DOUBLE_EQ(font->pointSize(), c.size) << c.name;
        }
    }
}

TEST(NibControlPictures, TablesShowTheirGridAndHeaderDetails) {
    NibControlPictures pictures;
    NibControlLook plain;
    plain.className = "NSTableView";
    plain.columns = {{"Name", 120}, {"Size", 80}};
    // Each variant is a copy of the plain table with one setting changed, so a difference in its
    // picture has only that cause.
    NibControlLook grid = plain;
    grid.gridStyleMask = 3;
    NibControlLook centred = plain;
    // One alignment for each of the two columns, in their order.
    centred.columnAlignments = {2, 1};
    NibControlLook bigHeader = plain;
    bigHeader.headerFontSize = 20;
    const draw::Size size{300, 200};
    auto a = pictures.pictureForControl(plain, size), b = pictures.pictureForControl(grid, size),
         c = pictures.pictureForControl(centred, size), d = pictures.pictureForControl(bigHeader, size);
    // All four pictures must exist before they are dereferenced below.
    ASSERT_TRUE(a && b && c && d);
    // Grid lines, aligned titles and a taller header each change the picture.
    auto differ = [](const draw::Image& x, const draw::Image& y) {
        const draw::BitmapView px = x.bitmap(), py = y.bitmap();
        if (!px.isValid() || !py.isValid() || px.width != py.width || px.height != py.height) return true;
        for (int row = 0; row < px.height; ++row)
            for (int col = 0; col < px.width; ++col)
                if (px.premultipliedAt(col, row) != py.premultipliedAt(col, row)) return true;
        return false;
    };
    EXPECT_TRUE(differ(*a, *b));
    EXPECT_TRUE(differ(*a, *c));
    EXPECT_TRUE(differ(*a, *d));
}
