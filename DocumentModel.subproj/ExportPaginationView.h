#pragma once
// ExportPaginationView: a row of subviews laid side by side, one printed
// page per subview, each page placed at the paper's origin. The multi-page
// PDF export hands an empty, tiled one to the PDF fix-up.

#include <optional>
#include <string>

#include "draw/Geometry.h"
#include "kit/PrintOperation.h"
#include "kit/View.h"

class ExportPaginationView : public kit::View, public kit::PrintPagesProvider {
public:
    explicit ExportPaginationView(const draw::Rect& frame = {});

    // The title of the print job; the default title while unset.
    void setPrintJobTitle(std::string title) { jobTitle_ = std::move(title); }
    std::string printJobTitle() const;
    static const char* defaultPrintJobTitle();

    // Places the subviews from x = 0, each one point after the rounded-up
    // right edge of the one before, and sizes the view to hold them.
    void tile();
    // The largest width and the largest height among the subviews at the last tiling.
    draw::Size largestViewSize() const { return largest_; }

    // Pages 1 to the number of subviews.
    bool knowsPageRange(int& firstPage, int& pageCount) const;
    // Page n (from 1): the frame of subview n - 1; the zero rectangle outside the range.
    draw::Rect rectForPage(int page) const;
    // Every page is placed at the paper's origin.
    draw::Point locationOfPrintRect(const draw::Rect&) const { return {0, 0}; }

    int numberOfPages(const kit::PrintInfo& info) override;
    draw::Size pageSize(int index, const kit::PrintInfo& info) override;
    void drawPage(int index, draw::Context& context, const kit::PrintInfo& info) override;

private:
    std::optional<std::string> jobTitle_;
    draw::Size largest_{};
};
