#pragma once
// Subgraph: a group that can be collapsed to a single shape and expanded
// back (the collapse, expand and margins come with the group code). Here: a
// group with a collapsed flag and margins that it archives.

#include "DravelShapes/Group.h"

class Subgraph : public Group {
public:
    const char* className() const override { return "Subgraph"; }
    bool isCollapsed() const { return collapsed_; }
    void setCollapsedFlag(bool on) { collapsed_ = on; }
    double margin() const { return margin_; }
    void setMargin(double m) { margin_ = m; }

    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const override;
    void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                        bool preserveUniqueID) override;

protected:
    bool collapsed_ = false;
    double margin_ = 10;
};
