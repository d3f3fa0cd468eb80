/*
 * Measures graphics before stacking them into a table and sets layout options one by one, leaving
 * the layout itself to the caller.
 */
#include "ZDImportDiagram.h"

#include <algorithm>

#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/layout/LayoutSettings.h"

namespace zdimport {

std::shared_ptr<TableGroup> oneColumnTable(std::vector<std::shared_ptr<Graphic>> rows, draw::Point origin) {
    if (rows.empty()) return nullptr;
    // Rows of 80 by 20 and 120 by 30 give width 120, heights {20, 30} and a table of 120 by 50.
    double width = 0, height = 0;
    std::vector<double> heights;
    for (const auto& r : rows) {
        width = std::max(width, r->geometricBounds().size.width);
        heights.push_back(r->geometricBounds().size.height);
        height += heights.back();
    }
    // Counted before rows is moved into the call below, after which its size can no longer be
    // relied on.
    int count = static_cast<int>(rows.size());
    return TableGroup::tableWithGraphics(std::move(rows), {origin, {width, height}}, count, heights, 1, {width});
}

void setDotLayoutSettings(LayoutSettings& settings, double rankSep, double nodeSep, ZDPortfolio* portfolio) {
    settings.setDotRankSep(rankSep, nullptr);
    settings.setDotNodeSep(nodeSep, nullptr);
    if (portfolio) portfolio->setPageBreaksVisible(false, nullptr);
    settings.setLayoutEngine("dot", nullptr);
    settings.setLayoutType(1, nullptr);
    settings.setLayoutTarget(0, nullptr);
    settings.setHierarchicalOrientation(0, nullptr);
}

}  // namespace zdimport
