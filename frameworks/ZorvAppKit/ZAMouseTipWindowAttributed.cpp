// The mouse-tip window's attributed tips: rich text on several lines.

#include <algorithm>
#include <cmath>

#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "draw/AttributedString.h"
#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/TextLayout.h"
#include "foundation/RunLoop.h"
#include "kit/Screen.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace {

constexpr double kPadding = 6, kGap = 2;

// Draws the laid-out text on the tip's plate while the window shows it;
// transparent while the window shows one of its plain tips.
class AttributedTipView : public kit::View {
public:
    // Keeps a reference to the tip window object, whose text() decides at each drawing whether
    // this view paints.
    AttributedTipView(const draw::Rect& frame, const ZAMouseTipWindow& tip) : kit::View(frame), tip_(tip) {
        setAutoresizingMask(WidthSizable | HeightSizable);
    }
    bool isFlipped() const override { return true; }
    void setLayout(draw::TextLayout layout, std::string plain) {
        layout_ = std::move(layout);
        plain_ = std::move(plain);
        setNeedsDisplay(true);
    }
    const draw::TextLayout& layout() const { return layout_; }
    // The view counts as active while the window's text is still the one stored with its layout. A
    // plain tip that sets another text thus turns it transparent without having to know about it.
    // An empty title never draws.
    bool isActive() const { return tip_.text() == plain_ && !plain_.empty(); }
    void drawRect(const draw::Rect& dirty, draw::Context& c) override {
        if (!isActive()) return;
        c.fillRect(dirty, draw::Color::calibratedRGB(1.0, 1.0, 0.88));
        c.setLineWidth(1);
        c.stroke(draw::BezierPath::rect(draw::insetRect(bounds(), 0.5, 0.5)), draw::Color::calibratedGray(0.6),
                 draw::LineStyleSource::Context);
        c.drawTextLayout(layout_, {kPadding, kPadding});
    }

private:
    const ZAMouseTipWindow& tip_;
    draw::TextLayout layout_;
    std::string plain_;
};

// One title for the whole process, allocated once and never freed, so no exit handler destroys it.
// The reference attributedTitle returns shows the new text after the next attributed tip.
draw::AttributedString& lastTitle() {
    static auto* title = new draw::AttributedString;
    return *title;
}

}  // namespace

const draw::AttributedString& ZAMouseTipWindow::attributedTitle() const { return lastTitle(); }

std::size_t ZAMouseTipWindow::attributedTitleLineCount() const {
    // Zero until the first attributed tip creates the view; later the count of the last layout,
    // even when a plain tip is showing.
    return attributedView_ ? static_cast<AttributedTipView*>(attributedView_)->layout().lineCount() : 0;
}

void ZAMouseTipWindow::showMouseTipWithAttributedTitle(const draw::AttributedString& title, const draw::Rect& active,
                                                       double maxWidth, draw::RectEdge edge, double delay) {
    if (!mouseTipsAreOn()) return;
    kit::View* content = window_->contentView();
    if (!attributedView_) {
        attributedView_ = content->addSubview(std::make_unique<AttributedTipView>(content->bounds(), *this));
    } else if (content->subviews().back().get() != attributedView_) {
        // A view added since (the large title) would cover the tip.
        content->addSubview(attributedView_->removeFromSuperview());
    }
    lastTitle() = title;
    text_ = title.string();
    // Empties the label underneath. It also makes the next plain tip differ from the label's
    // stored text, so that tip is laid out and redrawn even if it repeats an earlier one.
    setPlainText({});
    const unsigned long generation = ++showGeneration_;

    // Lines break where the text says and where it would pass the width.
    const double textWidth = maxWidth > 0 ? maxWidth - 2 * kPadding : draw::TextLayout::UnboundedWidth;
    // The padding comes off the limit first: maxWidth 200 leaves 188 for text. A limit of 12 or
    // less would leave nothing, so the width is held to at least 1.
    draw::TextLayout layout(title, std::max(1.0, textWidth));
    const draw::Size used = layout.usedSize();
    // A measured width of 150.2 gives 151 + 12 = 163. The inner minimum keeps a text that measures
    // wider than the limit from widening the plate.
    const draw::Size size{std::ceil(std::min(used.width, std::max(1.0, textWidth))) + 2 * kPadding,
                          std::ceil(used.height) + 2 * kPadding};
    // The layout is moved away here, so used had to be read before. Passing text_ makes isActive
    // true for this tip.
    static_cast<AttributedTipView*>(attributedView_)->setLayout(std::move(layout), text_);

    // Starts as the MinY case, below the rectangle and left-aligned. The side cases align the
    // tip's top with the rectangle's top instead.
    draw::Rect f{active.minX(), active.minY() - kGap - size.height, size.width, size.height};
    switch (edge) {
        case draw::RectEdge::MinY: break;
        case draw::RectEdge::MaxY: f.origin.y = active.maxY() + kGap; break;
        case draw::RectEdge::MinX:
            f.origin = {active.minX() - kGap - size.width, active.maxY() - size.height};
            break;
        case draw::RectEdge::MaxX: f.origin = {active.maxX() + kGap, active.maxY() - size.height}; break;
    }
    // Kept on the screen: flipped to the other side of the rectangle when it would leave it.
    const draw::Rect screen = kit::Screen::mainScreenVisibleFrame();
    if (screen.size.width > 0) {
        // A rectangle starting at y 10 with a 30-high tip gives 10 - 2 - 30 = -22, so on a screen
        // starting at 0 the tip goes above it. The top limit comes next because that move may
        // overshoot it.
        if (f.minY() < screen.minY()) f.origin.y = active.maxY() + kGap;
        if (f.maxY() > screen.maxY()) f.origin.y = screen.maxY() - f.size.height;
        if (f.maxX() > screen.maxX()) f.origin.x = screen.maxX() - f.size.width;
        // Comes after the right-hand limit, so a tip wider than the screen keeps its left end
        // visible.
        f.origin.x = std::max(f.origin.x, screen.minX());
    }
    f.origin.x = std::round(f.origin.x);
    f.origin.y = std::round(f.origin.y);
    auto show = [this, f, generation] {
        // The counter is shared with the titled tips, so a newer tip of either kind cancels this
        // one.
        if (generation != showGeneration_) return;  // a later tip or a hide came first
        window_->setFrame(f);
        attributedView_->setNeedsDisplay(true);
        window_->orderFront();
    };
    if (delay > 0) fnd::RunLoop::main().perform(this, "showMouseTip", {}, delay, show);
    else show();
}
