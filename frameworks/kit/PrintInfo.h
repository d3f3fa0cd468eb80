#pragma once
// kit::PrintInfo: how a document is laid out on paper (paper size, margins,
// orientation) together with the print settings dictionary the print panel
// and callers fill in (printer, copies, ...).

#include <string>

#include "draw/Geometry.h"
#include "foundation/Value.h"

namespace kit {

enum class PrintOrientation { Portrait, Landscape };

class PrintInfo {
public:
    // Keys of the settings dictionary that the print operation reads.
    static constexpr const char* PrinterKey = "printer";  // string; empty: the default printer
    static constexpr const char* CopiesKey = "copies";    // integer, at least 1

    PrintInfo() = default;

    // The paper in points as it lies for the orientation (width and height
    // swapped for landscape when the paper is taller than wide).
    draw::Size paperSize() const;
    // The paper in portrait form, as set.
    draw::Size portraitPaperSize() const { return paperSize_; }
    // Sizes below one point are raised to one point.
    void setPaperSize(draw::Size size);

    PrintOrientation orientation() const { return orientation_; }
    void setOrientation(PrintOrientation o) { orientation_ = o; }

    double topMargin() const { return top_; }
    double leftMargin() const { return left_; }
    double bottomMargin() const { return bottom_; }
    double rightMargin() const { return right_; }
    // Negative margins count as zero.
    void setMargins(double top, double left, double bottom, double right);
    // The part of the paper inside the margins (never smaller than one point).
    draw::Rect imageableRect() const;

    const fnd::Value& dictionary() const { return settings_; }
    fnd::Value& dictionary() { return settings_; }

    std::string printer() const;
    int copies() const;

private:
    draw::Size paperSize_{612, 792};  // US Letter
    PrintOrientation orientation_ = PrintOrientation::Portrait;
    double top_ = 18, left_ = 18, bottom_ = 18, right_ = 18;
    fnd::Value settings_ = fnd::Value(fnd::Dictionary{});
};

}  // namespace kit
