/*
 * Draws a titled border around one content view and keeps that view fitted inside it. Changes to
 * the title, its position, the margins, the content or the frame end in tile(), which places the
 * content from borderRect() and titleRect(). Both are worked out afresh from bounds(), and
 * drawRect() uses the same two, so layout and drawing agree.
 */
#include "kit/Box.h"

#include <cairo.h>

#include <algorithm>

#include "draw/Context.h"

namespace kit {

namespace {
constexpr double kTitleHeight = 16;
}

Box::Box(const draw::Rect& frame, std::string title) : View(frame), title_(std::move(title)) {
    setContentView(std::make_unique<View>());
}

void Box::setTitle(std::string t) {
    title_ = std::move(t);
    tile();
    setNeedsDisplay(true);
}
void Box::setTitlePosition(TitlePosition p) {
    titlePosition_ = p;
    tile();
    setNeedsDisplay(true);
}
void Box::setBoxType(BoxType t) {
    type_ = t;
    setNeedsDisplay(true);
}
void Box::setContentViewMargins(draw::Size m) {
    margins_ = m;
    tile();
}

void Box::setContentView(std::unique_ptr<View> view) {
    // The box's subviews hold the view and content_ merely points to it, so the pointer is
    // replaced right after the removal. A null view leaves the box without content, and tile()
    // then does nothing.
    if (content_) content_->removeFromSuperview();
    content_ = view ? addSubview(std::move(view)) : nullptr;
    tile();
}

void Box::setFrame(const draw::Rect& frame) {
    View::setFrame(frame);
    tile();
}

draw::Rect Box::titleRect() const {
    const draw::Rect& b = bounds();
    if (titlePosition_ == TitlePosition::NoTitle || title_.empty()) return {};
    double y = isFlipped() ? b.minY() : b.maxY() - kTitleHeight;
    return draw::Rect(b.minX(), y, b.size.width, kTitleHeight);
}

draw::Rect Box::borderRect() const {
    draw::Rect b = bounds();
    draw::Rect t = titleRect();
    if (t.isEmpty() || titlePosition_ == TitlePosition::BelowTop) return b;
    // For AtTop the border starts at half the title band, so its line runs through the middle of
    // the title. With bounds 100 high the border is 92 high there, and 84 for AboveTop.
    double cut = titlePosition_ == TitlePosition::AtTop ? kTitleHeight / 2 : kTitleHeight;
    b.size.height = std::max(0.0, b.size.height - cut);
    if (isFlipped()) b.origin.y += cut;
    return b;
}

void Box::tile() {
    if (!content_) return;
    draw::Rect r = borderRect();
    // With AtTop the lower 8 points of the title lie inside the border. From a border 92 high and
    // margins of 5, the content gets 92 - 10 - 8 = 74.
    double top = (!titleRect().isEmpty() && titlePosition_ != TitlePosition::AboveTop) ? kTitleHeight / 2 : 0;
    r = draw::insetRect(r, margins_.width, margins_.height);
    r.size.height = std::max(0.0, r.size.height - top);
    if (isFlipped()) r.origin.y += top;
    content_->setFrame(r);
}

void Box::drawRect(const draw::Rect&, draw::Context& ctx) {
    cairo_t* cr = ctx.cairo();
    draw::Rect b = borderRect();
    cairo_save(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    if (type_ == BoxType::Separator) {
        cairo_move_to(cr, b.minX(), b.midY() + 0.5);
        cairo_line_to(cr, b.maxX(), b.midY() + 0.5);
        cairo_stroke(cr);
        cairo_restore(cr);
        return;
    }
    // The half-unit offsets let a line of width 1 cover whole pixels when nothing is scaled.
    cairo_rectangle(cr, b.minX() + 0.5, b.minY() + 0.5, std::max(0.0, b.size.width - 1), std::max(0.0, b.size.height - 1));
    cairo_set_source_rgba(cr, 0, 0, 0, 0.04);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_stroke(cr);
    draw::Rect t = titleRect();
    if (!t.isEmpty()) {
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 11);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        double baseline = t.midY() + 4;
        if (!isFlipped()) {
            // Text runs with y down: flip locally around the baseline.
            cairo_translate(cr, t.minX() + 8, t.midY() - 4);
            cairo_scale(cr, 1, -1);
            cairo_move_to(cr, 0, 0);
        } else {
            cairo_move_to(cr, t.minX() + 8, baseline);
        }
        cairo_show_text(cr, title_.c_str());
    }
    cairo_restore(cr);
}

}  // namespace kit
