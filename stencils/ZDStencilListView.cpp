/*
 * Shows the stencil names in a table and paints a title strip in the inset above the first row.
 * The nested Source answers the table's questions straight from the list's stencils_, so it holds
 * no copy that could fall out of step. Whoever changes stencils_ must reload the table afterwards,
 * as setStencils does.
 */
#include "stencils/ZDStencilListView.h"

#include "draw/AttributedString.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/Strings.h"

// The stencils' names, one a row.
class ZDStencilListView::Source : public kit::TableViewDataSource, public kit::TableViewDelegate {
public:
    explicit Source(ZDStencilListView* list) : list_(list) {}
    long numberOfRowsInTableView(kit::TableView&) override { return static_cast<long>(list_->stencils_.size()); }
    fnd::Value objectValueForTableColumn(kit::TableView&, const kit::TableColumn*, long row) override {
        // A row outside the list yields an empty value instead of reading past the vector.
        if (row < 0 || row >= static_cast<long>(list_->stencils_.size())) return {};
        return fnd::Value(list_->stencils_[static_cast<std::size_t>(row)].name);
    }
    bool shouldEditTableColumn(kit::TableView&, const kit::TableColumn*, long) override { return false; }

private:
    // Not owned: the list owns this Source, so the pointer outlives its use.
    ZDStencilListView* list_;
};

ZDStencilListView::ZDStencilListView(const draw::Rect& frame)
    : kit::TableView(frame), source_(std::make_unique<Source>(this)) {
    setAutoresizingMask(WidthSizable | HeightSizable);
    addTableColumn({"name", "Name", frame.size.width, false});
    setAllowsMultipleSelection(false);
    setRowHeight(RowHeight);
    setTopInset(HeaderHeight);
    setDataSource(source_.get());
    setDelegate(source_.get());
}

ZDStencilListView::~ZDStencilListView() {
    // Members are destroyed before the base class, so the table must let go of source_ here, or
    // its own destructor would run with dangling pointers.
    setDataSource(nullptr);
    setDelegate(nullptr);
}

void ZDStencilListView::setStencils(std::vector<ZDStencilItem> stencils) {
    stencils_ = std::move(stencils);
    reloadData();  // a selection past the new end goes
    setNeedsDisplay(true);
}

void ZDStencilListView::setSelectedRow(long row) {
    // A row out of range, -1 included, clears the selection.
    if (row >= 0 && row < numberOfRows()) selectRowIndexes({row}, false);
    else deselectAll();
}

void ZDStencilListView::setTitle(std::string title) {
    title_ = std::move(title);
    setNeedsDisplayInRect({0, 0, bounds().size.width, HeaderHeight});
}

void ZDStencilListView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    kit::TableView::drawRect(dirty, context);
    const double width = bounds().size.width;
    // Painted after the table's own drawing, so that the strip lies over anything the table drew
    // there.
    context.fillRect(draw::intersectionRect(dirty, {0, 0, width, HeaderHeight}), draw::Color::calibratedGray(0.97, 1));
    draw::TextAttributes bold = draw::AttributedString::defaultAttributes();
    bold.font = draw::Font::boldSystemFont(13);
    // Leaves 12 points free at each side.
    draw::TextLayout head(draw::AttributedString(title_, bold), width - 24);
    context.drawTextLayout(head, {12, 7});
    if (stencils_.empty()) {
        draw::TextAttributes plain = draw::AttributedString::defaultAttributes();
        plain.font = draw::Font::systemFont(12);
        plain.foregroundColor = draw::Color::calibratedGray(0.45, 1);
        draw::TextLayout none(draw::AttributedString(fnd::localizedString("No Stencils"), plain), width - 24);
        context.drawTextLayout(none, {12, HeaderHeight + 4});
    }
}
