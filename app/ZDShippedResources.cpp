/*
 * Draws the application's templates, stencils, starter files and reference documents with the
 * model's own code and writes them as native files below a root folder. One list pairs each
 * relative path with the function that builds its content; both public functions walk that list,
 * so the paths reported and the files written agree. For each entry the writer makes an empty
 * portfolio, lets the builder fill it, and saves it with a fixed author and date. Builders work
 * without undo and share one Sources, which brings the main menu in and carries a missing shortcut
 * back out. The first failure ends the run.
 */
#include "app/ZDShippedResources.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>

#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/Color.h"
#include "gadgets.subproj/ZDPenShape.h"
#include "gadgets.subproj/ZDTextShape.h"
#include "kit/Menu.h"
#include "kit/MenuKeyLabel.h"

namespace fs = std::filesystem;

namespace {

// Letter-sized canvases, as a new drawing's first canvas.
constexpr draw::Size PageSize{612, 792};

// What the resources are made from besides the model's code.
struct Sources {
    // Held by reference, so the menu must live as long as the writing takes.
    const kit::Menu& mainMenu;
    std::string missing;  // a command of the card the menu gives no key
};

// Lets builders of two signatures stand in one list. The argument picks the constructor: blank
// takes only a portfolio and is wrapped so that the sources are dropped, while keyboardShortcuts
// takes both and is stored directly. The path is kept as a bare pointer, so it has to be a string
// literal or something that lives as long.
struct Resource {
    Resource(const char* p, std::function<void(ZDPortfolio&)> b)
        : path(p), build([b = std::move(b)](ZDPortfolio& portfolio, Sources&) { b(portfolio); }) {}
    Resource(const char* p, std::function<void(ZDPortfolio&, Sources&)> b) : path(p), build(std::move(b)) {}
    const char* path;
    std::function<void(ZDPortfolio&, Sources&)> build;
};

// Returns a reference to a canvas that the portfolio holds, so it may be used only while the
// portfolio lives.
ZDModel& firstCanvas(ZDPortfolio& p, const char* title) {
    auto model = p.addModelWithUndoManager(nullptr);
    model->setSheetTitle(title, nullptr);
    model->setPageSize(PageSize, nullptr);
    return *model;
}

std::shared_ptr<ShapedGraphic> shape(ZDModel& canvas, const char* shapeName, draw::Rect bounds, const char* text = "",
                                     std::optional<draw::Color> fill = {}) {
    // The result is used without a test, so the name must be one the shape library knows. A caller
    // that can't be sure of its names has to create the graphic itself and check it, as
    // toolPresets does.
    auto g = ShapedGraphic::graphicWithShapeName(shapeName, bounds);
    if (*text) g->setTextContents(text, nullptr);
    // Without a colour the graphic keeps the fill it was created with.
    if (fill) g->setFillStyle(FillStyleElement::fillWithColor(*fill), nullptr);
    canvas.addGraphic(g, nullptr);
    return g;
}

std::shared_ptr<LineGraphic> line(ZDModel& canvas, std::vector<draw::Point> points, const char* head = "FilledArrow",
                                  const char* tail = nullptr) {
    // A null head or tail leaves that end as the line was created. The head has a default, so a
    // line without an arrow has to pass null explicitly; leaving the argument out gives a filled
    // arrow.
    auto l = LineGraphic::lineWithPoints(std::move(points));
    if (head) l->setHeadArrow(LineEnd::lineEndWithName(head), nullptr);
    if (tail) l->setTailArrow(LineEnd::lineEndWithName(tail), nullptr);
    canvas.addGraphic(l, nullptr);
    return l;
}

// The line runs from the tail graphic to the head graphic, attached to both.
void connect(LineGraphic& line, Graphic& tail, Graphic& head) {
    line.setTail(&tail, nullptr);
    line.setHead(&head, nullptr);
}

void gridSnaps(ZDModel& canvas, double spacing) {
    // The settings are read, changed and stored back as a whole, so grid settings not named here
    // keep their values.
    GridInfo grid = canvas.gridInfo();
    grid.snapsToGrid = true;
    grid.showsGrid = true;
    grid.gridSpacing = spacing;
    canvas.setGridInfo(grid, nullptr);
}

void blank(ZDPortfolio& p) { firstCanvas(p, "Canvas 1"); }

void diagram(ZDPortfolio& p) {
    ZDModel& c = firstCanvas(p, "Diagram");
    LayoutInfo layout;
    layout.engine = "dot";
    layout.flags = 1;  // automatic layout on
    c.setLayoutInfo(layout, nullptr);
    // The line ends used below follow from these frames. "Idea" has its bottom centre at 252 + 54
    // = 306 across and 72 + 54 = 126 down; "Plan" has its top centre at 144 + 54 = 198, 198, and
    // "Build" at 360 + 54 = 414, 198. Moving a box means moving its line ends too.
    auto idea = shape(c, "RoundedRectangle", {252, 72, 108, 54}, "Idea");
    auto plan = shape(c, "RoundedRectangle", {144, 198, 108, 54}, "Plan");
    auto build = shape(c, "RoundedRectangle", {360, 198, 108, 54}, "Build");
    // Connected, parent to child: the lines make the outline that styles
    // each level of an outline drawn with this template, and its lines.
    connect(*line(c, {{306, 126}, {198, 198}}), *idea, *plan);
    connect(*line(c, {{306, 126}, {414, 198}}), *idea, *build);
}

void flowchart(ZDPortfolio& p) {
    ZDModel& c = firstCanvas(p, "Flowchart");
    // The frames keep to this spacing: 54, 108 and 252 are multiples of 18. The diamond's left
    // edge at 243 is not, because its centre is what lines up: 243 + 63 = 306, the same as 252 +
    // 54 for the other boxes.
    gridSnaps(c, 18);
    const auto start = draw::Color::calibratedRGB(0.80, 0.92, 0.80, 1);
    const auto decision = draw::Color::calibratedRGB(1.00, 0.93, 0.75, 1);
    auto first = shape(c, "RoundedRectangle", {252, 54, 108, 54}, "Start", start);
    auto process = shape(c, "Rectangle", {252, 162, 108, 54}, "Process");
    auto question = shape(c, "Diamond", {243, 270, 126, 90}, "Decision?", decision);
    auto last = shape(c, "RoundedRectangle", {252, 414, 108, 54}, "End", start);
    connect(*line(c, {{306, 108}, {306, 162}}), *first, *process);
    connect(*line(c, {{306, 216}, {306, 270}}), *process, *question);
    connect(*line(c, {{306, 360}, {306, 414}}), *question, *last);
}

// A stencil canvas: the graphics in rows of four with their names as text.
void stencil(ZDPortfolio& p, const char* title, const std::vector<std::pair<const char*, const char*>>& shapes) {
    ZDModel& c = firstCanvas(p, title);
    int i = 0;
    for (const auto& [shapeName, label] : shapes) {
        // Cells are 126 by 108 around graphics of 90 by 72, which leaves gaps of 36 both ways. The
        // sixth graphic (i = 5) is in column 1 of row 1, at x = 162 and y = 144. The fourth column
        // ends at 414 + 90 = 504, within the page width of 612.
        const double x = 36 + (i % 4) * 126, y = 36 + (i / 4) * 108;
        auto g = shape(c, shapeName, {x, y, 90, 72}, label);
        // The label serves twice, as visible text and as the graphic's name.
        g->setGraphicName(label, nullptr);
        ++i;
    }
}

void basicShapes(ZDPortfolio& p) {
    // In each pair the first string is looked up in the shape library and the second is what the
    // user reads, so "VerticalTriangle" appears as "Triangle". Only the second may be reworded
    // freely.
    stencil(p, "Basic Shapes", {{"Rectangle", "Rectangle"},
                                {"RoundedRectangle", "Rounded Rectangle"},
                                {"Circle", "Circle"},
                                {"Diamond", "Diamond"},
                                {"VerticalTriangle", "Triangle"},
                                {"Pentagon", "Pentagon"},
                                {"Hexagon", "Hexagon"},
                                {"Octagon", "Octagon"},
                                {"Star", "Star"},
                                {"Cross", "Cross"},
                                {"Cloud", "Cloud"},
                                {"Heart", "Heart"},
                                {"HorizontalArrow", "Arrow"},
                                {"SpeechBubble", "Speech Bubble"}});
}

void flowchartSymbols(ZDPortfolio& p) {
    // Here one shape takes a different label than in the basic stencil, such as "Rectangle" for
    // "Process". The keys must be spelled as the library spells them, "Trapazoid" included.
    stencil(p, "Flowchart", {{"RoundedRectangle", "Terminator"},
                             {"Rectangle", "Process"},
                             {"Diamond", "Decision"},
                             {"Parallelogram", "Data"},
                             {"Document", "Document"},
                             {"Cylinder", "Database"},
                             {"Circle", "Connector"},
                             {"House", "Off-page Connector"},
                             {"Hexagon", "Preparation"},
                             {"Trapazoid", "Manual Operation"}});
}

void connectors(ZDPortfolio& p) {
    ZDModel& c = firstCanvas(p, "Connectors");
    // Null stands for an end without an arrow and is handed on as it is, which keeps the default
    // filled arrow of line() from appearing on the plain "Line".
    const struct {
        const char* head;
        const char* tail;
        const char* name;
    } ends[] = {{nullptr, nullptr, "Line"},
                {"FilledArrow", nullptr, "Arrow"},
                {"FilledArrow", "FilledArrow", "Double Arrow"},
                {"Arrow", nullptr, "Open Arrow"},
                {"FilledDiamond", nullptr, "Composition"},
                {"Diamond", nullptr, "Aggregation"},
                {"FilledBall", nullptr, "Ball"},
                {"StickArrow", nullptr, "Stick Arrow"}};
    int i = 0;
    for (const auto& e : ends) {
        // Lines lie 54 apart, from y = 36 for the first to 36 + 7 * 54 = 414 for the eighth.
        const double y = 36 + i * 54;
        auto l = line(c, {{36, y}, {180, y}}, e.head, e.tail);
        l->setGraphicName(e.name, nullptr);
        ++i;
    }
}

// The first item of the menu (its submenus included, in menu order) sending
// action with a key equivalent.
const kit::MenuItem* itemWithKeyFor(const kit::Menu& menu, const char* action) {
    // An item's submenu is searched before the item itself is considered. An item that sends the
    // action but has no key does not end the search, so a later one with a key is still found. The
    // result belongs to the menu; null means that no item qualifies.
    for (const auto& item : menu.items()) {
        if (item->isSeparatorItem()) continue;
        if (const kit::Menu* sub = item->submenu())
            if (const kit::MenuItem* found = itemWithKeyFor(*sub, action)) return found;
        if (item->action() == kit::Selector(action) && !item->keyEquivalent().empty()) return item.get();
    }
    return nullptr;
}

// The reference card of the main menu's shortcuts, each key as the menu
// item beside it shows it.
void keyboardShortcuts(ZDPortfolio& p, Sources& sources) {
    ZDModel& c = firstCanvas(p, "Keyboard Shortcuts");
    // The second string must equal the action of a menu item. The key is not written here but read
    // from the menu, so a changed shortcut reaches the card when it is next written.
    const std::pair<const char*, const char*> commands[] = {
        {"New document", "newDravelDocument:"},    {"New from template", "newResourceBrowser:"},
        {"Open", "openDocument:"},                 {"Close", "performClose:"},
        {"Save", "saveDocument:"},                 {"Save As", "saveDocumentAs:"},
        {"Save a Copy", "saveDocumentTo:"},        {"Print", "printDocument:"},
        {"Undo", "undo:"},                         {"Redo", "redo:"},
        {"Cut", "cut:"},                           {"Copy", "copy:"},
        {"Paste", "paste:"},                       {"Select All", "selectAll:"},
        {"Copy Style", "copyGraphicStyle:"},       {"Paste Style", "pasteGraphicStyle:"},
        {"Minimize", "performMiniaturize:"},       {"Help", "showHelp:"},
        {"Quit", "terminate:"}};
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& [command, action] : commands) {
        const kit::MenuItem* item = itemWithKeyFor(sources.mainMenu, action);
        if (!item) {
            // Only the first missing action is remembered, for the error message. The row is left
            // out and the card is finished all the same; the writer then refuses to save it.
            if (sources.missing.empty()) sources.missing = action;
            continue;
        }
        rows.emplace_back(command, kit::keyEquivalentLabel(*item));
    }
    const std::pair<const char*, const char*> gestures[] = {
        // Dragging graphics out: window managers often take Alt with the
        // press, not Alt pressed after it.
        {"Drag out of the window", "Alt+drag a graphic"},
        {"Drag out (where Alt+drag moves the window)", "Press, Alt, drag"},
        // The Alt-click gestures and the menus that do the same where the
        // window manager takes Alt-clicks.
        {"Bend a line while drawing it", "Alt-click"},
        {"... from the keyboard, where its free end is", "Tab"},
        {"... with clicks alone: Preferences > Tools", "Double-click ends the line"},
        {"Add a point or a label to a line", "Alt-Double-click"},
        {"... from a menu: right-click the line", "Add Point, Add Label"},
        {"Align by the other reference", "Alt-click an align button"},
        {"... from a menu: right-click the align button", "Align to ..."}};
    for (const auto& [gesture, how] : gestures) rows.emplace_back(gesture, how);
    // The heading spans both columns: 360 for the command and 180 for the keys make its 540, and
    // the second column starts at 36 + 360 = 396.
    shape(c, "Rectangle", {36, 36, 540, 36}, "Keyboard Shortcuts", draw::Color::calibratedRGB(0.85, 0.9, 1.0, 1));
    double y = 84;
    for (const auto& [command, keys] : rows) {
        shape(c, "Rectangle", {36, y, 360, 28}, command.c_str());
        shape(c, "Rectangle", {396, y, 180, 28}, keys.c_str());
        y += 28;
    }
}

// The graphic tools' presets: one canvas per tool, titled by its label, its
// graphics the tool's styles from the back (the current style, as the tool
// makes it by default) to the front (the favourites).
void toolPresets(ZDPortfolio& p) {
    // The return type has to be spelled out: a lambda with a deduced type would return the canvas
    // by value instead of the one in the portfolio.
    auto canvas = [&](const char* label) -> ZDModel& {
        auto model = p.addModelWithUndoManager(nullptr);
        model->setSheetTitle(label, nullptr);
        model->setPageSize(PageSize, nullptr);
        return *model;
    };
    auto styled = [](std::shared_ptr<ShapedGraphic> g, std::optional<draw::Color> fill, double strokeWidth,
                     bool shadow) {
        if (fill) g->setFillStyle(FillStyleElement::fillWithColor(*fill), nullptr);
        // The new stroke is derived from the graphic's present one and only the width is given, so
        // this has to run on a graphic that already has a stroke style.
        g->setStrokeStyle(g->strokeStyle()->styleWithLineWidth(strokeWidth), nullptr);
        if (shadow) g->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
        return g;
    };
    // One preset per built-in shape: the plain rectangle first (the current
    // style), then every other shape of the model's library in its order,
    // in a few fills and outlines by turns, ten to a row.
    ZDModel& shapes = canvas("Shape");
    std::vector<std::string> names;
    {
        // The braces limit the life of the library scope to the reset and the query. The list of
        // names is declared outside so that it outlasts them.
        Shape::LibraryScope builtIn;
        Shape::resetShapeLibraryToBuiltInShapes();
        names = Shape::allShapeNames();
    }
    // Removing the name first and then inserting it leaves exactly one "Rectangle", at index 0,
    // wherever the library listed it.
    names.erase(std::remove(names.begin(), names.end(), "Rectangle"), names.end());
    names.insert(names.begin(), "Rectangle");
    struct Look {
        std::optional<draw::Color> fill;
        double strokeWidth;
        bool shadow;
    };
    const Look looks[] = {{draw::Color::calibratedRGB(0.85, 0.92, 1.0), 1, true},
                          {draw::Color::calibratedRGB(1.0, 0.95, 0.75), 2, false},
                          {draw::Color::calibratedRGB(0.85, 1.0, 0.85), 1, false}};
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Places are counted in tens with a pitch of 100, so i = 23 lands at x = 300, y = 200.
        // Graphics of 72 leave 28 between them.
        const draw::Rect bounds{100.0 * static_cast<double>(i % 10), 100.0 * static_cast<double>(i / 10), 72, 72};
        auto g = ShapedGraphic::graphicWithShapeName(names[i], bounds);
        // A name that yields no graphic is skipped but keeps its index, so it leaves a hole in the
        // grid and the later presets keep their places and looks.
        if (!g) continue;
        // Index 0 stays as created, because the rearmost graphic stands for the tool's current
        // style. From there the looks take turns: i = 1, 4 and 7 get the first, i = 2 and 5 the
        // second.
        if (i > 0) {
            const Look& look = looks[(i - 1) % std::size(looks)];
            g = styled(g, look.fill, look.strokeWidth, look.shadow);
        }
        shapes.addGraphic(g, nullptr);
    }
    // Boards are outlines: drawn above every ordinary layer, a filled board
    // would hide what it is drawn over.
    ZDModel& artboards = canvas("Artboard");
    auto board = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 32, 32});
    // Derived from the board's own fill with drawing switched off, rather than by taking the fill
    // style away.
    board->setFillStyle(board->fillStyle()->styleWithDraws(false), nullptr);
    artboards.addGraphic(board, nullptr);
    ZDModel& lines = canvas("Line");
    // A zero type, a null head and a zero pattern each mean "leave as created".
    auto lineWith = [](double y, int type, const char* head, int pattern) {
        auto l = LineGraphic::lineWithPoints({{0, y}, {72, y}});
        if (type) l->setLineType(type, nullptr);
        if (head) l->setHeadArrow(LineEnd::lineEndWithName(head), nullptr);
        if (pattern) l->setStrokeStyle(l->strokeStyle()->styleWithLinePattern(pattern), nullptr);
        return l;
    };
    // The call with no settings has to come first: it is the line tool's current style, and the
    // ones after it are favourites.
    lines.addGraphic(lineWith(0, 0, nullptr, 0), nullptr);
    lines.addGraphic(lineWith(40, 0, "FilledArrow", 0), nullptr);
    lines.addGraphic(lineWith(80, 1, "FilledArrow", 0), nullptr);
    lines.addGraphic(lineWith(120, 2, "FilledArrow", 0), nullptr);
    lines.addGraphic(lineWith(160, 0, nullptr, 1), nullptr);
    ZDModel& text = canvas("Text");
    text.addGraphic(textshape::defaultTextShape(), nullptr);
    ZDModel& pen = canvas("Pen");
    // The rectangle is only a starting graphic with the pen's default bounds; the pen code gives
    // it its shape before it joins the canvas.
    auto curve = ShapedGraphic::graphicWithShapeName("Rectangle", penshape::kDefaultBounds);
    penshape::setDefaultShape(*curve);
    pen.addGraphic(curve, nullptr);
}

const std::vector<Resource>& resources() {
    // Built on first use and written in this order. Paths are relative to the root, and the
    // folders "Templates" and "InternalStencils" and the extensions are the ones
    // ZDResourceInstaller looks for, so a rename must be made in both places. A builder may serve
    // several entries: blank makes three of these files.
    static const std::vector<Resource> list = {
        {"Templates/UX and UI/Blank.dvtemplate", blank},
        {"Templates/Diagrams/Diagram.dvtemplate", diagram},
        {"Templates/Diagrams/Flowchart.dvtemplate", flowchart},
        {"InternalStencils/Basic Shapes.dvstencil", basicShapes},
        {"InternalStencils/Flowchart.dvstencil", flowchartSymbols},
        {"InternalStencils/Connectors.dvstencil", connectors},
        // Starter files of New Stencil, New Template and New Diagram Style.
        {"StencilTemplate.dvstencil", blank},
        {"NewTemplate.dvtemplate", blank},
        {"DiagramStyleTemplate.dvtemplate", diagram},
        // Reference documents the Help menu opens.
        {"Keyboard Shortcuts.dravel", keyboardShortcuts},
        // The graphic tools' presets, taken until the user stores styles of their own.
        {"ToolPresets.dravel", toolPresets},
    };
    return list;
}

}  // namespace

std::vector<std::string> ZDShippedResourcePaths() {
    std::vector<std::string> out;
    for (const auto& r : resources()) out.push_back(r.path);
    return out;
}

fnd::Status ZDWriteShippedResources(const std::string& root, const kit::Menu& mainMenu) {
    Sources sources{mainMenu, {}};
    for (const auto& r : resources()) {
        // A new portfolio for each entry keeps the canvases of one resource out of the next.
        ZDPortfolio portfolio;
        portfolio.disallowNotifications();
        r.build(portfolio, sources);
        // Tested after the build and before the write, so a card with a row missing never reaches
        // the disk. Entries earlier in the list have been written by then and stay there.
        if (!sources.missing.empty())
            return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError,
                              "The main menu has no key for \"" + sources.missing +
                                  "\", which the keyboard shortcuts card names.");
        NativeDocumentInfo info;
        info.creator = info.lastModifier = "ZorvDravel";
        // A constant instead of the current time, so repeated runs stamp the same dates into the
        // files.
        info.creationDate = info.modificationDate = fnd::Date::fromUnixTime(1767225600);  // 2026-01-01
        const fs::path path = fs::path(root) / r.path;
        std::error_code ec;
        // Folders that exist already are no error, so the root may hold the files of an earlier
        // run.
        fs::create_directories(path.parent_path(), ec);
        if (ec) return fnd::Error::posix(ec.value(), path.parent_path().string());
        auto status = writeNativeDocument(nativeDocumentPropertyList(portfolio, info), path.string(),
                                          NativeWriteOptions{NativeFileTypeSingleFile, false});
        if (!status) return status;
    }
    return {};
}
