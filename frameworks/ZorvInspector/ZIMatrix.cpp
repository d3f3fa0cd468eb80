#include "ZorvInspector/ZIMatrix.h"

#include "draw/AttributedString.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/PaletteColors.h"

ZIMatrix::ZIMatrix(const draw::Rect& frame) : kit::Matrix(frame, kit::MatrixMode::Highlight, nullptr, 0, 0) {
    setIntercellSpacing({0, 0});
    setControlSize(kit::ControlSize::Small);
}

void ZIMatrix::setTabs(const std::vector<std::string>& titles, double cellWidth) {
    // The small label size, or the mini one when a title would not fit its button.
    setControlSize(kit::ControlSize::Small);
    for (const auto& t : titles) {
        draw::TextAttributes attrs;
        attrs.font = draw::Font::systemFont(11);
        if (draw::TextLayout(draw::AttributedString(t, attrs)).usedSize().width > cellWidth - 10) {
            setControlSize(kit::ControlSize::Mini);
            break;
        }
    }
    renewRows(titles.empty() ? 0 : 1, int(titles.size()));
    setCellSize({cellWidth, frame().size.height});
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto cell = std::make_shared<kit::ButtonCell>(titles[i], kit::ButtonType::PushOnPushOff);
        cell->setTag(long(i));
        putCell(cell, 0, int(i));
    }
    setNeedsDisplay(true);
}

void ZIMatrix::setTabShown(int column, bool on) {
    if (kit::ButtonCell* c = cellAtRow(0, column)) c->setState(on ? kit::ControlState::On : kit::ControlState::Off);
    setNeedsDisplay(true);
}

bool ZIMatrix::isTabShown(int column) const {
    const kit::ButtonCell* c = cellAtRow(0, column);
    return c && c->state() == kit::ControlState::On;
}

void ZIMatrix::mouseDown(const kit::Event& e) {
    int row = -1, column = -1;
    if (!isEnabled() || !getRow(row, column, convertPointFromView(e.locationInWindow, nullptr))) return;
    if (onTabClick) onTabClick(column, e.modifierFlags);
}

void ZIMatrix::setDropTargetColumn(int column) {
    if (column < -1) column = -1;
    if (column == targetColumn_) return;
    targetColumn_ = column;
    setNeedsDisplay(true);
}

void ZIMatrix::drawRect(const draw::Rect& dirty, draw::Context& context) {
    kit::Matrix::drawRect(dirty, context);
    if (targetColumn_ < 0) return;
    // A ring in the accent colour around the target button, inset a little.
    const draw::Size cell = cellSize();
    const draw::Rect r{cell.width * targetColumn_ + 2, 2, cell.width - 4, frame().size.height - 4};
    context.saveGState();
    context.setLineWidth(2);
    context.stroke(draw::BezierPath::roundedRect(r, 4, 4), kit::paletteColor(kit::PaletteRole::Highlight),
                   draw::LineStyleSource::Context);
    context.restoreGState();
}
