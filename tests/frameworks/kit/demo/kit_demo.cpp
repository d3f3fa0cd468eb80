// Opens the test window: a menu bar, a toolbar, a split view with a sidebar
// and a scroll view with rulers onto a 100,000 x 100,000 point canvas at zoom
// 64; then quits after a few seconds (or at once with --quit-after 0).
// With --text the sidebar holds a text view of rich text with a selection,
// and a field editor editing a cell below it.

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "draw/Color.h"
#include "draw/Context.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/RulerView.h"
#include "kit/ScrollView.h"
#include "kit/SplitView.h"
#include "kit/TextView.h"
#include "kit/Toolbar.h"
#include "kit/ViewController.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

// The grid is drawn over the dirty rectangle alone: at four lines a point, the full 100,000 points
// would take 400,000 lines in each direction. The line width of 1/64 comes out one point wide at
// the zoom of 64 set in main.
class Canvas : public View {
public:
    using View::View;
    void drawRect(const Rect& dirty, draw::Context& ctx) override {
        cairo_t* cr = ctx.cairo();
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, dirty.origin.x, dirty.origin.y, dirty.size.width, dirty.size.height);
        cairo_fill(cr);
        // A grid line every point, bolder every 4.
        cairo_set_line_width(cr, 1.0 / 64);
        // Starting from a whole number and stepping by 0.25, which a double holds exactly, x meets
        // the integers without drift, so the remainder can be compared with zero. With a dirty
        // edge at 49996.875 the lines begin at 49996, then 49996.25, and 49997 is the next darker
        // one.
        for (double x = std::floor(dirty.minX()); x <= dirty.maxX(); x += 0.25) {
            bool major = std::fmod(x, 1.0) == 0;
            cairo_set_source_rgb(cr, major ? 0.6 : 0.85, major ? 0.7 : 0.9, 1);
            cairo_move_to(cr, x, dirty.minY());
            cairo_line_to(cr, x, dirty.maxY());
            cairo_stroke(cr);
        }
        for (double y = std::floor(dirty.minY()); y <= dirty.maxY(); y += 0.25) {
            bool major = std::fmod(y, 1.0) == 0;
            cairo_set_source_rgb(cr, major ? 0.6 : 0.85, major ? 0.7 : 0.9, 1);
            cairo_move_to(cr, dirty.minX(), y);
            cairo_line_to(cr, dirty.maxX(), y);
            cairo_stroke(cr);
        }
        // Two marks near the point main scrolls to: a square from 50000 to 50002 and a circle
        // around 50004 with radius 1.5, which starts at 50002.5, half a point past the square.
        // cairo_fill clears the path, so the arc is not joined to the square.
        cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
        cairo_rectangle(cr, 50000, 50000, 2, 2);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.1, 0.4, 0.85);
        cairo_arc(cr, 50004, 50002, 1.5, 0, 6.2832);
        cairo_fill(cr);
    }
};

struct Sidebar : View {
    using View::View;
    void drawRect(const Rect& dirty, draw::Context& ctx) override {
        ctx.fillRect(dirty, draw::Color::deviceRGB(0.9, 0.92, 0.95));
    }
};

// A self-drawn text cell edited in place by the window's field editor.
struct Cell : View {
    using View::View;
    void drawRect(const Rect&, draw::Context& ctx) override {
        ctx.fillRect(bounds(), draw::Color::whiteColor());
        ctx.setStrokeColor(draw::Color::grayColor());
        ctx.strokeRect(bounds());
    }
};

// Does nothing when editing ends, so the edited text is not written back to the cell.
struct CellEnding : FieldEditorDelegate {
    void fieldEditorDidEndEditing(TextView&, const draw::AttributedString&, TextMovement) override {}
};

void addTextViews(View* sidebar, Window& window, CellEnding& ending) {
    draw::TextAttributes body = draw::AttributedString::defaultAttributes();
    body.font = draw::Font::withFamily("DejaVu Sans", 12);
    draw::TextAttributes title = body;
    title.font = draw::Font::withFamily("DejaVu Sans", 16, draw::FontWeightBold);
    draw::TextAttributes accent = body;
    accent.foregroundColor = draw::Color::deviceRGB(0.8, 0.2, 0.1);
    draw::AttributedString text("Notes\n", title);
    text.append(draw::AttributedString("A text view lays out rich text with pango, ", body));
    text.append(draw::AttributedString("wraps it", accent));
    text.append(draw::AttributedString(" at its width and draws the selection and caret itself.", body));
    auto* tv = sidebar->addSubview(std::make_unique<TextView>(Rect(8, 300, 164, 200)));
    tv->setAttributedString(text);
    // The location counts from the start of the whole text, title included. "Notes" and its line
    // break take six characters, so 12 lies six into the body, and the nine characters selected
    // are " view lay".
    tv->setSelectedRange({12, 9});
    auto* cell = sidebar->addSubview(std::make_unique<Cell>(Rect(8, 250, 164, 24)));
    window.editWithFieldEditor(cell, Rect(2, 2, 160, 20), draw::AttributedString("Cell being edited", body), &ending);
    // "Cell being edited" has 17 characters, so this is a caret after the last one.
    window.fieldEditor(false)->setSelectedRange({17, 0});
}

struct Items : ToolbarDelegate {
    std::vector<std::string> toolbarDefaultItemIdentifiers(Toolbar&) override {
        return {"Zoom In", ToolbarFlexibleSpaceItemIdentifier, "Sidebar"};
    }
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& id, bool) override {
        auto item = std::make_shared<ToolbarItem>(id);
        item->setLabel(id);
        item->setAction(id == "Sidebar" ? "toggleSidebar:" : "zoomIn:");
        return item;
    }
};

struct Quitter : Responder {
    const ActionTable& actionTable() const override {
        // Built once, on the first call, on top of Responder's table, so the inherited actions
        // stay available.
        static const ActionTable t = ActionTable::of<Quitter>(Responder::actionTable(), {{"terminate:", &Quitter::quit}});
        return t;
    }
    void quit(Object*) { Application::shared().terminate(nullptr); }
};

}  // namespace

int main(int argc, char** argv) {
    double quitAfter = 5;
    bool withText = false;
    for (int i = 1; i < argc; ++i) {
        // Without a value after --quit-after the default of five seconds stays. atof gives 0 for
        // text that isn't a number, which quits at once.
        if (i + 1 < argc && std::strcmp(argv[i], "--quit-after") == 0) quitAfter = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--text") == 0) withText = true;
    }

    Application& app = Application::shared();
    Quitter quitter;
    auto bar = std::make_shared<Menu>("Main");
    auto file = std::make_shared<Menu>("File");
    file->addItem("Quit", "terminate:", "q")->setTarget(&quitter);
    bar->addItem("File", {})->setSubmenu(file);
    auto view = std::make_shared<Menu>("View");
    view->addItem("Zoom In", "zoomIn:", "+");
    bar->addItem("View", {})->setSubmenu(view);
    app.setMainMenu(bar);

    Window window(Rect(80, 120, 800, 560));
    window.setTitle("Canvas at zoom 64");
    auto split = std::make_shared<SplitViewController>();
    split->splitView()->setFrame(Rect(0, 0, 800, 560));
    auto sidebar = std::make_unique<Sidebar>(Rect(0, 0, 180, 560));
    // The raw pointer is taken before the move empties sidebar, since addTextViews needs the view
    // later. sv below is taken early for the same reason.
    View* sidebarView = sidebar.get();
    auto side = SplitViewItem::splitViewItemWithViewController(std::make_shared<ViewController>(std::move(sidebar)));
    // 180 for the sidebar and 619 here leave one of the 800 points between the two.
    auto scroll = std::make_unique<ScrollView>(Rect(0, 0, 619, 560));
    ScrollView* sv = scroll.get();
    split->addSplitViewItem(side);
    split->addSplitViewItem(SplitViewItem::splitViewItemWithViewController(std::make_shared<ViewController>(std::move(scroll))));
    side->setCanCollapse(true);
    side->setMinimumThickness(120);
    sv->setDocumentView(std::make_unique<Canvas>(Rect(0, 0, 100000, 100000)));
    sv->setHasHorizontalRuler(true);
    sv->setHasVerticalRuler(true);
    sv->setRulersVisible(true);
    sv->horizontalRulerView()->setMeasurementUnits("Points");
    sv->verticalRulerView()->setMeasurementUnits("Points");
    sv->setMaxMagnification(64);
    sv->setMagnification(64);
    // The offsets are divided by the zoom: 200 / 64 = 3.125 and 150 / 64 = 2.34375 put the visible
    // origin at (49996.875, 49997.65625). The red square's corner then shows 200 and 150 window
    // points in from that origin.
    sv->contentView()->scrollToPoint(Point(50000 - 200.0 / 64, 50000 - 150.0 / 64));
    auto* sp = window.contentView()->addSubview(split->takeView());
    sp->setFrame(window.contentView()->bounds());
    sp->setAutoresizingMask(View::WidthSizable | View::HeightSizable);
    Items items;
    auto toolbar = std::make_shared<Toolbar>("DemoToolbar");
    toolbar->setDelegate(&items);
    window.makeKeyAndOrderFront();
    setWindowToolbar(window, toolbar);
    CellEnding ending;
    if (withText) addTextViews(sidebarView, window, ending);

    fnd::RunLoop::main().scheduleTimer(quitAfter, false, [&](fnd::Timer&) { app.terminate(nullptr); });
    int status = app.run();
    setWindowToolbar(window, nullptr);
    // The split view was handed to the window's content view through takeView, and goes back to
    // its controller here before both are destroyed. back() relies on it still being the last
    // subview, so a view added to the content view after it would be taken instead.
    split->setView(window.contentView()->subviews().back()->removeFromSuperview());
    return status;
}
