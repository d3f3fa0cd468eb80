// Opens a window with a menu bar and a scroll view onto a 100,000 x 100,000
// point canvas at zoom 64, then quits after a few seconds (or at once with
// --quit-after 0).

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "draw/Context.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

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
        cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
        cairo_rectangle(cr, 50000, 50000, 2, 2);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.1, 0.4, 0.85);
        cairo_arc(cr, 50004, 50002, 1.5, 0, 6.2832);
        cairo_fill(cr);
    }
};

struct Quitter : Responder {
    const ActionTable& actionTable() const override {
        static const ActionTable t = ActionTable::of<Quitter>(Responder::actionTable(), {{"terminate:", &Quitter::quit}});
        return t;
    }
    void quit(Object*) { Application::shared().terminate(nullptr); }
};

}  // namespace

int main(int argc, char** argv) {
    double quitAfter = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--quit-after") == 0) quitAfter = std::atof(argv[i + 1]);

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

    Window window(Rect(80, 200, 800, 560));
    window.setTitle("Canvas at zoom 64");
    auto scroll = std::make_unique<ScrollView>(Rect(0, 0, 800, 560));
    scroll->setAutoresizingMask(View::WidthSizable | View::HeightSizable);
    ScrollView* sv = window.contentView()->addSubview(std::move(scroll));
    sv->setDocumentView(std::make_unique<Canvas>(Rect(0, 0, 100000, 100000)));
    sv->setMaxMagnification(64);
    sv->setMagnification(64);
    sv->contentView()->scrollToPoint(Point(50000 - 200.0 / 64, 50000 - 150.0 / 64));
    window.makeKeyAndOrderFront();

    fnd::RunLoop::main().scheduleTimer(quitAfter, false, [&](fnd::Timer&) { app.terminate(nullptr); });
    return app.run();
}
