#include "stencils/ZDStencilListView.h"

#include <cmath>

#include "draw/AttributedString.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/Strings.h"
#include "kit/Event.h"

ZDStencilListView::ZDStencilListView(const draw::Rect& frame) : kit::View(frame) {
    setAutoresizingMask(WidthSizable | HeightSizable);
}

void ZDStencilListView::setStencils(std::vector<ZDStencilItem> stencils) {
    stencils_ = std::move(stencils);
    if (selected_ >= static_cast<long>(stencils_.size())) selected_ = -1;
    setNeedsDisplay(true);
}

void ZDStencilListView::setSelectedRow(long row) {
    selected_ = row >= 0 && row < static_cast<long>(stencils_.size()) ? row : -1;
    setNeedsDisplay(true);
}

void ZDStencilListView::setTitle(std::string title) {
    title_ = std::move(title);
    setNeedsDisplay(true);
}

long ZDStencilListView::rowAtPoint(draw::Point p) const {
    double y = p.y - HeaderHeight;
    if (y < 0 || p.x < 0 || p.x > bounds().size.width) return -1;
    long row = static_cast<long>(std::floor(y / RowHeight));
    return row < static_cast<long>(stencils_.size()) ? row : -1;
}

void ZDStencilListView::mouseDown(const kit::Event& e) {
    setSelectedRow(rowAtPoint(convertPointFromView(e.locationInWindow, nullptr)));
}

void ZDStencilListView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    const double width = bounds().size.width;
    context.fillRect(dirty, draw::Color::calibratedGray(0.97, 1));
    draw::TextAttributes bold = draw::AttributedString::defaultAttributes();
    bold.font = draw::Font::boldSystemFont(13);
    draw::TextLayout head(draw::AttributedString(title_, bold), width - 24);
    context.drawTextLayout(head, {12, 7});

    draw::TextAttributes plain = draw::AttributedString::defaultAttributes();
    plain.font = draw::Font::systemFont(12);
    if (stencils_.empty()) {
        plain.foregroundColor = draw::Color::calibratedGray(0.45, 1);
        draw::TextLayout none(draw::AttributedString(fnd::localizedString("No Stencils"), plain), width - 24);
        context.drawTextLayout(none, {12, HeaderHeight + 4});
        return;
    }
    for (std::size_t i = 0; i < stencils_.size(); ++i) {
        const double y = HeaderHeight + static_cast<double>(i) * RowHeight;
        if (y > dirty.origin.y + dirty.size.height) break;
        if (y + RowHeight < dirty.origin.y) continue;
        const bool selected = static_cast<long>(i) == selected_;
        if (selected) context.fillRect({0, y, width, RowHeight}, draw::Color::calibratedRGB(0.22, 0.46, 0.84, 1));
        draw::TextAttributes row = plain;
        row.foregroundColor = selected ? draw::Color::calibratedGray(1, 1) : draw::Color::calibratedGray(0.1, 1);
        draw::TextLayout name(draw::AttributedString(stencils_[i].name, row), width - 36);
        context.drawTextLayout(name, {24, y + 3});
    }
}
