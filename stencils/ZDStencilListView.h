#pragma once
// ZDStencilListView: the installed stencils as a list of names under a title,
// one row per stencil, with one selected row (a click selects it).

#include <string>
#include <vector>

#include "kit/View.h"
#include "stencils/ZDStencilLibrary.h"

class ZDStencilListView : public kit::View {
public:
    explicit ZDStencilListView(const draw::Rect& frame);

    bool isFlipped() const override { return true; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void mouseDown(const kit::Event& e) override;
    // Takes the keyboard focus (the inspectors then leave the window's selection alone).
    bool acceptsFirstResponder() const override { return true; }

    const std::vector<ZDStencilItem>& stencils() const { return stencils_; }
    void setStencils(std::vector<ZDStencilItem> stencils);
    // -1 when no row is selected.
    long selectedRow() const { return selected_; }
    void setSelectedRow(long row);
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    // The row under a point of the view (-1 when none).
    long rowAtPoint(draw::Point p) const;

    static constexpr double HeaderHeight = 28;
    static constexpr double RowHeight = 22;

private:
    std::vector<ZDStencilItem> stencils_;
    std::string title_ = "Stencils";
    long selected_ = -1;
};
