#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"

#include <cmath>

#include "DravelShapes/PropertyListContext.h"

fnd::Value Subgraph::propertyListRepresentation(PropertyListExportContext* context) const {
    fnd::Value v = Group::propertyListRepresentation(context);
    if (collapsed_) v.set("Collapsed", true);
    v.set("Margin", margin_);
    return v;
}

void Subgraph::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                              bool preserveUniqueID) {
    Group::loadPropertyListRepresentation(plist, context, preserveUniqueID);
    collapsed_ = plist["Collapsed"].boolValue(false);
    double m = plist["Margin"].realValue(10);
    margin_ = std::isfinite(m) && m >= 0 ? m : 10;
}

Graphic* TableGroup::graphicAtRow(int row, int column) const {
    if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return nullptr;
    std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
    return i < graphics_.size() ? graphics_[i].get() : nullptr;
}

fnd::Value TableGroup::propertyListRepresentation(PropertyListExportContext* context) const {
    fnd::Value v = Group::propertyListRepresentation(context);
    v.set("Rows", rows_);
    v.set("Columns", columns_);
    return v;
}

void TableGroup::loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                                bool preserveUniqueID) {
    Group::loadPropertyListRepresentation(plist, context, preserveUniqueID);
    long r = plist["Rows"].integerValue(0), c = plist["Columns"].integerValue(0);
    // A grid that does not match the members is dropped rather than trusted.
    if (r > 0 && c > 0 && static_cast<std::size_t>(r * c) == graphics_.size()) {
        rows_ = static_cast<int>(r);
        columns_ = static_cast<int>(c);
    } else {
        rows_ = columns_ = 0;
        if (context && (r != 0 || c != 0)) context->addError("A table's rows and columns do not match its cells.");
    }
}
