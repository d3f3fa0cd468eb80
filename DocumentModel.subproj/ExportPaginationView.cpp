/*
 * Lays subviews out in a row and offers each one as a printed page. Tiling sets the frames that
 * the page rectangles and page sizes are read from, so it has to be repeated after subviews are
 * added or resized. Drawing works from a subview's own bounds and does not depend on its place in
 * the row.
 */
#include "DocumentModel.subproj/ExportPaginationView.h"

#include <algorithm>
#include <cmath>

#include "draw/Context.h"

ExportPaginationView::ExportPaginationView(const draw::Rect& frame) : kit::View(frame) {}

const char* ExportPaginationView::defaultPrintJobTitle() { return "Untitled"; }

std::string ExportPaginationView::printJobTitle() const { return jobTitle_ ? *jobTitle_ : defaultPrintJobTitle(); }

void ExportPaginationView::tile() {
    double x = 0;
    draw::Size largest{0, 0};
    for (const auto& v : subviews()) {
        draw::Rect f = v->frame();
        v->setFrameOrigin({x, 0});
        // Rounding up and adding one keeps neighbours apart on whole points: widths 100.5 and 50
        // give origins 0 and 102, and a total width of 153, which includes the gap after the last
        // subview.
        x = std::ceil(x + f.size.width) + 1;
        largest.width = std::max(largest.width, f.size.width);
        largest.height = std::max(largest.height, f.size.height);
    }
    largest_ = largest;
    setFrame(subviews().empty() ? draw::Rect{0, 0, 0, 0} : draw::Rect{0, 0, x, std::ceil(largest.height)});
}

bool ExportPaginationView::knowsPageRange(int& firstPage, int& pageCount) const {
    firstPage = 1;
    pageCount = int(subviews().size());
    return true;
}

draw::Rect ExportPaginationView::rectForPage(int page) const {
    if (page < 1 || page > int(subviews().size())) return {};
    return subviews()[std::size_t(page - 1)]->frame();
}

int ExportPaginationView::numberOfPages(const kit::PrintInfo&) {
    int first = 1, count = 0;
    knowsPageRange(first, count);
    return count;
}

// Print indexes start at 0 and page numbers at 1. An index out of range gives a zero size.
draw::Size ExportPaginationView::pageSize(int index, const kit::PrintInfo&) { return rectForPage(index + 1).size; }

void ExportPaginationView::drawPage(int index, draw::Context& context, const kit::PrintInfo&) {
    if (index < 0 || index >= int(subviews().size())) return;
    kit::View* page = subviews()[std::size_t(index)].get();
    // The page's top left at the paper's origin, in the subview's own y-up space.
    context.saveGState();
    const draw::Rect b = page->bounds();
    // An unflipped view has y growing upwards while the page grows downwards. Moving down by the
    // height and then mirroring sends y = height to the top edge and y = 0 to the bottom.
    if (!page->isFlipped()) {
        context.translate(0, b.size.height);
        context.scale(1, -1);
    }
    // Bounds need not start at zero; this brings their corner to the origin.
    context.translate(-b.origin.x, -b.origin.y);
    page->drawRect(b, context);
    context.restoreGState();
}
