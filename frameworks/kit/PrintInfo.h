#pragma once
// kit::PrintInfo: how a document is laid out on paper (paper size, margins,
// orientation, scale: what the page set-up panel sets) together with the
// print settings dictionary the print panel and callers fill in (printer,
// copies, page range, ...).

#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "foundation/Value.h"

namespace kit {

enum class PrintOrientation { Portrait, Landscape };

class PrintInfo {
public:
    // Keys of the settings dictionary that the print operation reads.
    static constexpr const char* PrinterKey = "printer";  // string; empty: the default printer
    static constexpr const char* CopiesKey = "copies";    // integer, at least 1
    // string; not empty: the pages go as a PDF to this file, not to a printer
    static constexpr const char* SavingPathKey = "savingPath";
    // The page range, numbered from 1, both ends included; without them every page prints.
    static constexpr const char* FirstPageKey = "firstPage";  // integer
    static constexpr const char* LastPageKey = "lastPage";    // integer
    // booleans: pages are centred within the margins across and down
    static constexpr const char* HorizontallyCenteredKey = "horizontallyCentered";
    static constexpr const char* VerticallyCenteredKey = "verticallyCentered";

    // A paper the page set-up panel offers.
    struct Paper {
        std::string name;  // "A4", "US Letter"
        draw::Size size;   // portrait, in points
    };
    static const std::vector<Paper>& papers();

    PrintInfo() = default;

    // The paper in points as it lies for the orientation (width and height
    // swapped for landscape when the paper is taller than wide).
    draw::Size paperSize() const;
    // The paper in portrait form, as set.
    draw::Size portraitPaperSize() const { return paperSize_; }
    // Sizes below one point are raised to one point.
    void setPaperSize(draw::Size size);
    // The name of the paper of papers() this size is (either way round), or "".
    std::string paperName() const;
    // The paper as CUPS names it for "-o media=": a known paper's name
    // ("Letter", "A4"), else "Custom.WxH" in whole points.
    std::string cupsMediaName() const;
    // Sets the paper of papers() with this name; false when there is none.
    bool setPaperName(const std::string& name);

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

    // How much the drawing is enlarged on paper (1 = actual size); kept
    // between 0.01 and 100.
    double scale() const { return scale_; }
    void setScale(double scale);

    const fnd::Value& dictionary() const { return settings_; }
    fnd::Value& dictionary() { return settings_; }

    std::string printer() const;
    bool isHorizontallyCentered() const;
    bool isVerticallyCentered() const;
    int copies() const;
    // The page range; all pages when no range is set.
    bool printsAllPages() const;
    int firstPage() const;  // 1 when every page prints
    int lastPage() const;   // a very large number when every page prints
    // Sets the range (first at least 1, last at least first).
    void setPageRange(int first, int last);
    void setPrintsAllPages();

private:
    draw::Size paperSize_{612, 792};  // US Letter
    PrintOrientation orientation_ = PrintOrientation::Portrait;
    double top_ = 18, left_ = 18, bottom_ = 18, right_ = 18;
    double scale_ = 1;
    fnd::Value settings_ = fnd::Value(fnd::Dictionary{});
};

}  // namespace kit
