#pragma once
// What the import filters that build diagrams from scratch share: a
// one-column table of rows sized to them, and the dot settings of the
// layout that follows an import.

#include <memory>
#include <vector>

#include "draw/Geometry.h"

class Graphic;
class LayoutSettings;
class TableGroup;
class ZDPortfolio;

namespace zdimport {

// A one-column table of the rows from origin: as wide as the widest row, each
// row as high as itself. Null when there are no rows or the table refuses them.
std::shared_ptr<TableGroup> oneColumnTable(std::vector<std::shared_ptr<Graphic>> rows, draw::Point origin);

// The dot layout an import ends with: hierarchical, of the whole canvas, with
// the given rank and node separations; the portfolio's page breaks (when
// given) hidden. Does not lay out.
void setDotLayoutSettings(LayoutSettings& settings, double rankSep, double nodeSep, ZDPortfolio* portfolio);

}  // namespace zdimport
