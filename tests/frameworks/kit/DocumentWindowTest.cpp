/*
 * Checks a document window from the outside: what it draws when a very large view is magnified,
 * and how the application asks before it quits. The first test puts a canvas into a scroll view,
 * scrolls it, runs the event loop and then reads both the snapshot's pixels and the rectangles the
 * canvas was asked to draw. The second test answers a quit request with a delay and then cancels
 * it.
 */
#include <cairo.h>

#include "KitTestEnvironment.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;

using DocumentWindow = kittest::KitTest;

namespace {

// A virtual canvas: white, with one red square of 2 x 2 points at (50000, 50000).
class CanvasView : public View {
public:
    using View::View;
    Rect largestDirty;
    int draws = 0;
    void drawRect(const Rect& dirty, draw::Context& ctx) override {
        ++draws;
        // Keeps the dirty rectangle of the greatest area, so one oversized request still shows
        // after later, smaller ones.
        if (dirty.size.width * dirty.size.height > largestDirty.size.width * largestDirty.size.height) largestDirty = dirty;
        cairo_t* cr = ctx.cairo();
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, dirty.origin.x, dirty.origin.y, dirty.size.width, dirty.size.height);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 50000, 50000, 2, 2);
        cairo_fill(cr);
    }
};

}  // namespace

TEST_F(DocumentWindow, HugeDocumentViewAtZoom64DrawsOnlyItsVisiblePart) {
    auto bar = std::make_shared<Menu>("Main");
    auto file = std::make_shared<Menu>("File");
    file->addItem("Close", "performClose:", "w");
    bar->addItem("File", {})->setSubmenu(file);
    app->setMainMenu(bar);

    Window window(Rect(100, 100, 400, 300));
    auto scroll = std::make_unique<ScrollView>(Rect(0, 0, 400, 300));
    ScrollView* sv = window.contentView()->addSubview(std::move(scroll));
    auto canvas = std::make_unique<CanvasView>(Rect(0, 0, 100000, 100000));
    // Taken before the move below, which leaves the unique_ptr empty.
    CanvasView* cv = canvas.get();
    sv->setDocumentView(std::move(canvas));
    // The limit is raised first so that 64 lies within it when the magnification is set.
    sv->setMaxMagnification(64);
    sv->setMagnification(64);
    EXPECT_DOUBLE_EQ(sv->magnification(), 64);
    // Put document point (50000, 50000) 100 pixels right of and above the bottom-left corner.
    sv->contentView()->scrollToPoint(Point(50000 - 100.0 / 64, 50000 - 100.0 / 64));
    window.makeKeyAndOrderFront();
    app->processEvents();

    auto image = window.snapshot();
    ASSERT_TRUE(image);
    auto px = image->bitmap();
    ASSERT_TRUE(px.isValid());
    ASSERT_EQ(px.width, 400);
    ASSERT_EQ(px.height, 300);
    // Takes window points with a bottom-left origin and turns y over, as bitmap rows count from
    // the top: y 227 is row 73. The square covers 100 to 228 both ways, so 227 is just inside and
    // 240 is outside.
    auto at = [&](double wx, double wy) { return px.colorAt(int(wx), int(300 - wy)); };
    EXPECT_EQ(at(150, 150), (draw::Rgba8{255, 0, 0, 255}));   // inside the square (128 pixels wide)
    EXPECT_EQ(at(227, 227), (draw::Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(at(50, 50), (draw::Rgba8{255, 255, 255, 255}));  // beside it
    EXPECT_EQ(at(240, 150), (draw::Rgba8{255, 255, 255, 255}));
    EXPECT_GT(cv->draws, 0);
    // Only the visible area (400 x 300 pixels = 6.25 x 4.7 points) was asked for.
    EXPECT_LE(cv->largestDirty.size.width, 400.0 / 64 + 1e-6);
    EXPECT_LE(cv->largestDirty.size.height, 300.0 / 64 + 1e-6);

    // A later change redraws only what is dirty.
    cv->largestDirty = Rect();
    // The reset above is needed because largestDirty only grows within drawRect.
    cv->setNeedsDisplayInRect(Rect(50000, 50000, 1, 1));
    app->processEvents();
    EXPECT_LE(cv->largestDirty.size.width, 1.0 + 1e-6);

    // Conversions go through the bounds scaling.
    Point inWindow = cv->convertPointToView(Point(50000, 50000), nullptr);
    // The visible part starts 100 / 64 = 1.5625 points before 50000, and 1.5625 x 64 gives 100.
    EXPECT_NEAR(inWindow.x, 100, 1e-6);
    EXPECT_NEAR(inWindow.y, 100, 1e-6);
    EXPECT_EQ(window.contentView()->hitTest(Point(150, 150)), cv);

    window.close();
    EXPECT_FALSE(window.isVisible());
    app->setMainMenu(nullptr);
}

namespace {
// Answers Later, which leaves the quit pending until replyToApplicationShouldTerminate is called.
struct QuitDelegate : ApplicationDelegate {
    int asked = 0, willTerminate = 0;
    TerminateReply applicationShouldTerminate(Application&) override {
        ++asked;
        return TerminateReply::Later;
    }
    void applicationWillTerminate(Application&) override { ++willTerminate; }
};
}  // namespace

TEST_F(DocumentWindow, TerminateAsksTheDelegateAndWaitsForALaterReply) {
    QuitDelegate d;
    app->setDelegate(&d);
    app->terminate(nullptr);
    EXPECT_EQ(d.asked, 1);
    EXPECT_EQ(d.willTerminate, 0);
    app->replyToApplicationShouldTerminate(false);  // the user cancelled
    EXPECT_FALSE(app->hasTerminated());
    EXPECT_EQ(d.willTerminate, 0);
    // The delegate is a local whose address the application was given, so it is taken back before
    // d is destroyed.
    app->setDelegate(nullptr);
}
