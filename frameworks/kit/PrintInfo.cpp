/*
 * Answers questions about paper and print jobs from two stores: fields for paper, margins,
 * orientation and scale, and a settings dictionary that callers may also write directly. The field
 * setters for size, margins and scale therefore clamp on writing, while copies and page range are
 * corrected on reading. The size is kept as it was set; paperSize() turns it for the orientation,
 * and imageableRect() builds on that.
 */
#include "kit/PrintInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kit {

draw::Size PrintInfo::paperSize() const {
    // Sides are swapped only when shape and orientation disagree: A4 in landscape gives 841.89 x
    // 595.28, and a size set as 792 x 612 comes out 612 x 792 in portrait.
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
    // Margins wider than the paper still leave one point on the sheet: left and right of 400 on a
    // width of 612 give a width of 1 at x 400.
    const double w = std::max(1.0, paper.width - left_ - right_);
    const double h = std::max(1.0, paper.height - top_ - bottom_);
    return {{std::min(left_, paper.width - w), std::min(top_, paper.height - h)}, {w, h}};
}

std::string PrintInfo::printer() const { return settings_[PrinterKey].stringValue(); }

int PrintInfo::copies() const { return std::max(1, settings_[CopiesKey].intValue(1)); }

const std::vector<PrintInfo::Paper>& PrintInfo::papers() {
    static const std::vector<Paper> list = {
        {"US Letter", {612, 792}}, {"US Legal", {612, 1008}}, {"Tabloid", {792, 1224}},
        {"A3", {841.89, 1190.55}}, {"A4", {595.28, 841.89}},  {"A5", {419.53, 595.28}},
        {"B5", {498.9, 708.66}},   {"Executive", {522, 756}},
    };
    return list;
}

std::string PrintInfo::paperName() const {
    // Sorting the sides makes a turned sheet match the portrait table; the half-point tolerance
    // lets 595 x 842 count as A4.
    const double w = std::min(paperSize_.width, paperSize_.height), h = std::max(paperSize_.width, paperSize_.height);
    for (const auto& p : papers())
        if (std::fabs(p.size.width - w) < 0.5 && std::fabs(p.size.height - h) < 0.5) return p.name;
    return {};
}

std::string PrintInfo::cupsMediaName() const {
    static const std::pair<const char*, const char*> names[] = {
        {"US Letter", "Letter"}, {"US Legal", "Legal"}, {"Tabloid", "Tabloid"}, {"A3", "A3"},
        {"A4", "A4"},            {"A5", "A5"},          {"B5", "ISOB5"},       {"Executive", "Executive"},
    };
    const std::string name = paperName();
    for (const auto& [ours, cups] : names)
        if (name == ours) return cups;
    // Uses the size as set, not turned for landscape: 400.4 x 600.6 becomes Custom.400x601.
    return "Custom." + std::to_string(static_cast<long>(std::lround(paperSize_.width))) + "x" +
           std::to_string(static_cast<long>(std::lround(paperSize_.height)));
}

bool PrintInfo::isHorizontallyCentered() const { return settings_[HorizontallyCenteredKey].boolValue(); }
bool PrintInfo::isVerticallyCentered() const { return settings_[VerticallyCenteredKey].boolValue(); }

bool PrintInfo::setPaperName(const std::string& name) {
    for (const auto& p : papers())
        if (p.name == name) {
            setPaperSize(p.size);
            return true;
        }
    return false;
}

void PrintInfo::setScale(double scale) {
    // NaN would pass through clamp, so a scale that is not finite leaves the old one in place.
    if (!std::isfinite(scale)) return;
    scale_ = std::clamp(scale, 0.01, 100.0);
}

// The first page alone decides: a last page without it is ignored.
bool PrintInfo::printsAllPages() const { return !settings_[FirstPageKey].isNumber(); }

int PrintInfo::firstPage() const { return printsAllPages() ? 1 : std::max(1, settings_[FirstPageKey].intValue(1)); }

int PrintInfo::lastPage() const {
    if (printsAllPages()) return INT_MAX;
    const fnd::Value& last = settings_[LastPageKey];
    // A stored range of 5 to 3 reads as 5 to 5; without a last page the range is open-ended and
    // the page count limits it.
    return last.isNumber() ? std::max(firstPage(), last.intValue(INT_MAX)) : INT_MAX;
}

void PrintInfo::setPageRange(int first, int last) {
    first = std::max(1, first);
    settings_.set(FirstPageKey, fnd::Value(first));
    settings_.set(LastPageKey, fnd::Value(std::max(first, last)));
}

void PrintInfo::setPrintsAllPages() {
    settings_.remove(FirstPageKey);
    settings_.remove(LastPageKey);
}

}  // namespace kit
