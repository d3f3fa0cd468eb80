#pragma once
// The baseline the outline benchmark compares with: a plain QTreeView over a
// QStandardItemModel of one text row per name, scrolled a page at a time and
// rendered into an image of its size with QWidget::render. Linked only into
// the benchmark; the header names no Qt type.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit::benchmarking {

class BareQtTreeView {
public:
    // A tree view of width x height pixels (not shown) with one row per name.
    BareQtTreeView(int width, int height, const std::vector<std::string>& names);
    ~BareQtTreeView();
    BareQtTreeView(const BareQtTreeView&) = delete;
    BareQtTreeView& operator=(const BareQtTreeView&) = delete;

    // Scrolls down by one page (back to the top after the last) and renders
    // the view into the image.
    void scrollPageAndRender();
    // The first row shown; the height of a row in pixels.
    int firstVisibleRow() const;
    int rowHeight() const;
    int width() const;
    int height() const;
    // Row y of the image, premultiplied ARGB words.
    const std::uint32_t* row(int y) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit::benchmarking
