/*
 * Keeps one borderless window for the process and shows a short text in it, either beside a screen
 * point or along an edge of a rectangle. The text routes fill the plain label, measure it and move
 * the window to fit; the titled route uses the label or the large title, depending on style_, and
 * fixes the frame at once even when the window comes up later. showGeneration_ ties a delayed show
 * to the request that made it, so an outdated one does nothing.
 */
#include "ZorvAppKit/ZAMouseTipWindow.h"

#include <algorithm>
#include <cmath>

#include "draw/AttributedString.h"
#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "foundation/UserDefaults.h"
#include "draw/TextLayout.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Screen.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace {
constexpr double kOffset = 16;  // from the pointer
constexpr double kPadding = 6, kVerticalPadding = 3, kMinimumWidth = 24;
constexpr double kLargeFontSize = 24, kLargePadding = 14;

draw::TextAttributes plainAttributes() {
    draw::TextAttributes a = draw::AttributedString::defaultAttributes();
    a.font = draw::Font::systemFont(draw::Font::SmallSystemFontSize);
    a.foregroundColor = draw::Color::blackColor();
    return a;
}

// The plain tip: its text on a pale plate, a line for each line of the text
// (a size tip reads "w: ..." above "h: ...").
class PlainTipView : public kit::View {
public:
    explicit PlainTipView(const draw::Rect& frame) : kit::View(frame) {
        setAutoresizingMask(WidthSizable | HeightSizable);
    }
    bool isFlipped() const override { return true; }
    void setText(const std::string& text) {
        // A drag may send the same text many times; the layout is rebuilt and the view redrawn
        // only when it differs.
        if (text == text_) return;
        text_ = text;
        layout_ = draw::TextLayout(draw::AttributedString(text_, plainAttributes()));
        setNeedsDisplay(true);
    }
    draw::Size fittingSize() const {
        const draw::Size used = layout_.usedSize();
        // Text measuring 30.2 by 14.1 gives 31 + 12 = 43 by 15 + 6 = 21; text 5 wide would give 17
        // and is widened to 24.
        return {std::max(kMinimumWidth, std::ceil(used.width) + 2 * kPadding), std::ceil(used.height) + 2 * kVerticalPadding};
    }
    void drawRect(const draw::Rect& dirty, draw::Context& c) override {
        c.fillRect(dirty, draw::Color::calibratedRGB(1.0, 1.0, 0.88));
        c.setLineWidth(1);
        // Half a point in, the one-point line fills the outermost point of the bounds instead of
        // being cut in half by them.
        c.stroke(draw::BezierPath::rect(draw::insetRect(bounds(), 0.5, 0.5)), draw::Color::calibratedGray(0.6),
                 draw::LineStyleSource::Context);
        c.drawTextLayout(layout_, {kPadding, kVerticalPadding});
    }

private:
    std::string text_;
    draw::TextLayout layout_;
};

draw::TextAttributes largeAttributes() {
    draw::TextAttributes a = draw::AttributedString::defaultAttributes();
    a.font = draw::Font::systemFont(kLargeFontSize);
    a.foregroundColor = draw::Color::whiteColor();
    return a;
}

// The large title of style 1: white text on a dark plate.
class TipTitleView : public kit::View {
public:
    explicit TipTitleView(const draw::Rect& frame) : kit::View(frame) {
        setAutoresizingMask(WidthSizable | HeightSizable);
    }
    bool isFlipped() const override { return true; }
    void setTitle(std::string t) {
        title = std::move(t);
        setNeedsDisplay(true);
    }
    draw::Size fittingSize() const {
        draw::TextLayout l(draw::AttributedString(title, largeAttributes()));
        draw::Size s = l.usedSize();
        // kLargePadding goes on each side but only once in height, so 7 points remain above and 7
        // below the text.
        return {std::ceil(s.width) + 2 * kLargePadding, std::ceil(s.height) + kLargePadding};
    }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override {
        context.fillRect(dirty, draw::Color::calibratedGray(0.1, 0.85));
        draw::TextLayout l(draw::AttributedString(title, largeAttributes()));
        draw::Size s = l.usedSize();
        // A plate narrower than the title, as maxWidth can make it, gives a negative x: 100 wide
        // for 120 of text starts at -10, cutting both ends alike.
        context.drawTextLayout(l, {(bounds().size.width - s.width) / 2, (bounds().size.height - s.height) / 2});
    }
    std::string title;
};

}  // namespace

ZAMouseTipWindow& ZAMouseTipWindow::sharedMouseTipWindow() {
    // Lives for the process: its window must not be torn down by the exit
    // handlers, after the desktop library's own state is gone.
    static auto* w = new ZAMouseTipWindow;
    return *w;
}

ZAMouseTipWindow::ZAMouseTipWindow() {
    window_ = std::make_unique<kit::Window>(draw::Rect(0, 0, 60, 18), kit::WindowStyle::Borderless);
    window_->setLevel(kit::WindowLevel::PopUpMenu);
    // The window's starting size is provisional, since a frame is set before it is ordered front.
    // The label's autoresizing mask makes it follow each new frame.
    label_ = window_->contentView()->addSubview(std::make_unique<PlainTipView>(window_->contentView()->bounds()));
}

// The cast holds because the constructor alone assigns label_, and with a PlainTipView. The header
// can then name just kit::View, while the view class stays local to this file.
void ZAMouseTipWindow::setPlainText(const std::string& text) { static_cast<PlainTipView*>(label_)->setText(text); }

// Must run after setPlainText, as it measures the label's current layout. Screen y grows upwards,
// so below the pointer means subtracting the height: for a point at (100, 500) and a 60 by 20 tip,
// the origin is (116, 464).
void ZAMouseTipWindow::place(draw::Point p) {
    const draw::Size size = static_cast<PlainTipView*>(label_)->fittingSize();
    draw::Rect f(p.x + kOffset, p.y - kOffset - size.height, size.width, size.height);
    draw::Rect screen = kit::Screen::mainScreenVisibleFrame();
    // Past the right or bottom edge, the tip moves to the pointer's other side rather than sliding
    // under it. With the screen ending at x 1000, a pointer at 980 and a width of 60, 1056 is too
    // far, so x becomes 904.
    if (f.maxX() > screen.maxX()) f.origin.x = p.x - kOffset - size.width;
    if (f.minY() < screen.minY()) f.origin.y = p.y + kOffset;
    // Applied last, so the left end of the text stays on the screen even when the tip fits on
    // neither side.
    f.origin.x = std::max(f.origin.x, screen.minX());
    window_->setFrame(f);
}

void ZAMouseTipWindow::showText(const std::string& text) {
    showTextAtPoint(text, kit::Application::shared().mouseLocation());
}

bool ZAMouseTipWindow::mouseTipsAreOn() {
    // The null check separates a key that was never set, which counts as on, from one stored as
    // false.
    const fnd::Value on = fnd::UserDefaults::standardUserDefaults().objectForKey("ZADisplayMouseTips");
    return on.isNull() || fnd::UserDefaults::standardUserDefaults().boolForKey("ZADisplayMouseTips");
}

void ZAMouseTipWindow::showTextAtPoint(const std::string& text, draw::Point p) {
    // Returns before text_ changes, so text() still gives the last tip that was accepted.
    if (!mouseTipsAreOn()) return;
    text_ = text;
    setPlainText(text);
    place(p);
    window_->orderFront();
}

void ZAMouseTipWindow::updateText(const std::string& text) {
    // A hidden tip takes the full showing route, with its check of the user's setting; a visible
    // one is only refilled and moved, without being ordered front again.
    if (!isVisible()) {
        showText(text);
        return;
    }
    text_ = text;
    setPlainText(text);
    place(kit::Application::shared().mouseLocation());
}

void ZAMouseTipWindow::hide() { window_->orderOut(); }
bool ZAMouseTipWindow::isVisible() const { return window_->isVisible(); }
draw::Rect ZAMouseTipWindow::frame() const { return window_->frame(); }
std::shared_ptr<const draw::Image> ZAMouseTipWindow::snapshot() const { return window_->snapshot(1); }

void ZAMouseTipWindow::setStyle(int style) {
    // style_ starts at -1, so the first call with 0 or 1 gets past this test.
    if (style == style_) return;
    style_ = style;
    // The large title view is made once, when style 1 is first chosen, and after that only hidden
    // or shown. Whenever style_ is 1, titleView_ is therefore set.
    if (style_ == 1 && !titleView_) {
        auto v = std::make_unique<TipTitleView>(window_->contentView()->bounds());
        titleView_ = window_->contentView()->addSubview(std::move(v));
    }
    if (titleView_) titleView_->setHidden(style_ != 1);
    label_->setHidden(style_ == 1);
}

void ZAMouseTipWindow::showMouseTipWithTitle(const std::string& title, const draw::Rect& active, double maxWidth,
                                             draw::RectEdge edge, double delay) {
    if (!mouseTipsAreOn()) return;
    text_ = title;
    // Taking a new number here cancels any titled tip still waiting on its delay, because its
    // stored number no longer matches.
    unsigned long generation = ++showGeneration_;
    draw::Size size;
    if (style_ == 1 && titleView_) {
        auto* tv = static_cast<TipTitleView*>(titleView_);
        tv->setTitle(title);
        size = tv->fittingSize();
    } else {
        setPlainText(title);
        size = static_cast<PlainTipView*>(label_)->fittingSize();
    }
    // Only the width is limited; the text is not wrapped again and the height stays as measured.
    if (maxWidth > 0) size.width = std::min(size.width, maxWidth);
    activeRect_ = active;
    edge_ = edge;
    const draw::Rect f = frameForTip(size, active, edge);
    // Frame and number are captured by value, so later calls cannot alter what this request shows.
    // Capturing this relies on the shared window never being destroyed.
    auto show = [this, f, generation] {
        if (generation != showGeneration_) return;  // a later tip or a hide came first
        window_->setFrame(f);
        window_->orderFront();
    };
    if (delay > 0) fnd::RunLoop::main().perform(this, "showMouseTip", {}, delay, show);
    else show();
}

// For an 80 by 20 tip and an active rectangle at (100, 100) of 200 by 100, MinY gives (160, 100),
// MaxY (160, 180), MinX (100, 140) and MaxX (220, 140). The result is not fitted to the screen.
draw::Rect ZAMouseTipWindow::frameForTip(draw::Size size, const draw::Rect& active, draw::RectEdge edge) {
    draw::Rect f{0, 0, size.width, size.height};
    // Centred along the edge, inside the active rectangle.
    switch (edge) {
        case draw::RectEdge::MinX:
        case draw::RectEdge::MaxX:
            f.origin.y = active.midY() - size.height / 2;
            f.origin.x = edge == draw::RectEdge::MinX ? active.minX() : active.maxX() - size.width;
            break;
        case draw::RectEdge::MinY:
        case draw::RectEdge::MaxY:
            f.origin.x = active.midX() - size.width / 2;
            f.origin.y = edge == draw::RectEdge::MinY ? active.minY() : active.maxY() - size.height;
            break;
    }
    f.origin.x = std::round(f.origin.x);
    f.origin.y = std::round(f.origin.y);
    return f;
}

void ZAMouseTipWindow::hideMouseTipForOwner(const void* owner) {
    if (owner != owner_) return;
    // Ordering the window out would not stop a show that is still waiting; the new number does.
    ++showGeneration_;
    hide();
}
