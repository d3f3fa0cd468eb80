/*
 * Draws a laid-out line one caret step at a time along a flattened copy of the path. Each step
 * finds the character's box, its distance along the path and the direction there, then draws the
 * layout through a matching transform and clip.
 */
#include "DravelShapes/TextOnPath.h"

#include <cmath>

#include "draw/Context.h"
#include "draw/TextLayout.h"

void drawTextAlongPath(draw::Context& cx, const draw::TextLayout& layout, const draw::BezierPath& path,
                       double centerDistance, double scale) {
    const draw::AttributedString& text = layout.attributedString();
    if (text.empty() || path.isEmpty() || !(scale > 0)) return;
    draw::BezierPath flat = path.flattened();
    double length = flat.length();
    if (!(length > 0)) return;
    double width = layout.usedSize().width * scale;
    double start = centerDistance - width / 2;
    double middleY = layout.usedSize().height / 2;
    std::size_t i = 0;
    while (i < text.length()) {
        std::size_t next = layout.nextCaretIndex(i);
        // Guarantees progress if the caret index doesn't advance.
        if (next <= i) next = i + 1;
        draw::Rect r = layout.boundingRectForRange({i, next - i});
        i = next;
        if (!(r.width() > 0)) continue;
        // With a layout 100 wide, scale 2 and centre 150, start is 50, and a character centred at
        // 10 lands at 70.
        double at = start + (r.midX()) * scale;
        // Wrap around closed outlines; open paths end where they end.
        if (at < 0 || at > length) continue;
        draw::Point p = flat.pointAtLength(at);
        // The direction is that of a chord reaching half a point to each side, shortened at the
        // path's ends.
        draw::Point a = flat.pointAtLength(std::fmax(0, at - 0.5)), b = flat.pointAtLength(std::fmin(length, at + 0.5));
        double angle = std::atan2(b.y - a.y, b.x - a.x);
        cx.saveGState();
        cx.translate(p.x, p.y);
        cx.rotate(angle);
        cx.scale(scale, scale);
        cx.translate(-r.midX(), -middleY);
        // The whole layout is drawn every time, so this clip is what leaves a single character
        // visible.
        cx.clipToRect(draw::insetRect(r, -0.5, -layout.usedSize().height));
        cx.drawTextLayout(layout, {0, 0});
        cx.restoreGState();
    }
}
