#pragma once
// The baseline the sidebar benchmark compares with: a plain QTreeView over a
// plain item model (one root row, expanded, with one child per name, each
// child with a pixmap of its own); a one-row move as the model tells it
// (beginMoveRows / endMoveRows), then the view rendered into an image of its
// size with QWidget::render. Linked only into the benchmark; the header names no
// Qt type.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit::benchmarking {

class BareQtTreeReload {
public:
    BareQtTreeReload(int width, int height, const std::vector<std::string>& names, int pixmapSize);
    ~BareQtTreeReload();
    BareQtTreeReload(const BareQtTreeReload&) = delete;
    BareQtTreeReload& operator=(const BareQtTreeReload&) = delete;

    // Moves the front child one place back (swapping it with the next) and
    // renders the view.
    void moveRowAndRender();
    int rowCount() const;
    const std::uint32_t* row(int y) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kit::benchmarking
