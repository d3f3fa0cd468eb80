#pragma once
// ZDStencilListView: the installed stencils as a list of names under a title,
// one row per stencil, with one selected row (a click or the arrow keys
// select it, typing selects by name). A kit table whose title lies in the
// space above the first row.

#include <string>
#include <vector>

#include "kit/TableView.h"
#include "stencils/ZDStencilLibrary.h"

class ZDStencilListView : public kit::TableView {
public:
    explicit ZDStencilListView(const draw::Rect& frame);
    ~ZDStencilListView() override;

    void drawRect(const draw::Rect& dirty, draw::Context& context) override;

    const std::vector<ZDStencilItem>& stencils() const { return stencils_; }
    void setStencils(std::vector<ZDStencilItem> stencils);
    // -1 when no row is selected.
    long selectedRow() const { return kit::TableView::selectedRow(); }
    void setSelectedRow(long row);
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    // rowAtPoint (the table's): the row under a point of the view, -1 when none.

    static constexpr double HeaderHeight = 28;
    static constexpr double RowHeight = 22;

protected:
    // The names sit indented under the title.
    double indentationOfRow(long) const override { return 22; }

private:
    class Source;
    std::unique_ptr<Source> source_;
    std::vector<ZDStencilItem> stencils_;
    std::string title_ = "Stencils";
};
