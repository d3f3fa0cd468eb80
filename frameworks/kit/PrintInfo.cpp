#include "kit/PrintInfo.h"

#include <algorithm>

namespace kit {

draw::Size PrintInfo::paperSize() const {
    draw::Size s = paperSize_;
    const bool wide = s.width > s.height;
    if ((orientation_ == PrintOrientation::Landscape) != wide) std::swap(s.width, s.height);
    return s;
}

void PrintInfo::setPaperSize(draw::Size size) {
    paperSize_ = {std::max(1.0, size.width), std::max(1.0, size.height)};
}

void PrintInfo::setMargins(double top, double left, double bottom, double right) {
    top_ = std::max(0.0, top);
    left_ = std::max(0.0, left);
    bottom_ = std::max(0.0, bottom);
    right_ = std::max(0.0, right);
}

draw::Rect PrintInfo::imageableRect() const {
    const draw::Size paper = paperSize();
    const double w = std::max(1.0, paper.width - left_ - right_);
    const double h = std::max(1.0, paper.height - top_ - bottom_);
    return {{std::min(left_, paper.width - w), std::min(top_, paper.height - h)}, {w, h}};
}

std::string PrintInfo::printer() const { return settings_[PrinterKey].stringValue(); }

int PrintInfo::copies() const { return std::max(1, settings_[CopiesKey].intValue(1)); }

}  // namespace kit
