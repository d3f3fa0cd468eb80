#include "ZorvInspector/ZIMatrix.h"

#include "draw/AttributedString.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "kit/Button.h"
#include "kit/Event.h"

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
