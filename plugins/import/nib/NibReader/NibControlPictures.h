#pragma once
// Pictures of Interface Builder controls, drawn with cairo in the look of
// the desktop's controls: push buttons, check boxes and radio buttons, text
// fields, pop-up buttons, sliders, progress bars, boxes, scroll views,
// tables with their column headers, colour wells, steppers and the like.
// The picture is of the control without its title: the title is the
// graphic's text. Pixel counts are capped, so a huge frame costs no more
// than a screenful.

#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "draw/Image.h"

struct NibControlLook {
    std::string className;  // the view's class, without a final "Cell"
    int buttonType = -1;    // 2 check box, 3 radio button (the cell's "gButtonCellType")
    int state = 0;          // 1 on
    int bezelStyle = 1;
    bool bordered = true;
    bool drawsBackground = true;
    int borderType = -1;  // boxes, scroll views, text fields (0 none, 1 line, 2 bezel, 3 groove)
    bool hasVerticalScroller = false, hasHorizontalScroller = false;
    double value = 0, minimum = 0, maximum = 1;  // sliders and progress bars
    bool vertical = false;
    // Tables: the column titles and widths (points), alternating rows, row height.
    std::vector<std::pair<std::string, double>> columns;
    // Each column's header alignment (0 left, 1 right, 2 centre), by column; missing: left.
    std::vector<int> columnAlignments;
    double headerFontSize = 11;
    bool alternatingRows = false;
    double rowHeight = 17;
    // The table's grid lines: 1 between columns, 2 between rows.
    int gridStyleMask = 0;
};

class NibControlPictures {
public:
    // At most this many pixels per picture, and per import in all.
    static constexpr double MaximumPicturePixels = 4.0e6;
    static constexpr double MaximumImportPixels = 64.0e6;

    // A picture of the size (points) at up to twice the resolution; null for
    // a class it draws nothing for, an empty size, or once the import's
    // pixel budget is spent.
    draw::Image::Ptr pictureForControl(const NibControlLook& look, draw::Size size);
    // Whether the class has a picture of its own.
    static bool drawsClass(const std::string& className);
    double pixelsDrawn() const { return pixels_; }

private:
    double pixels_ = 0;
};
