#pragma once
// DPVisioXMLMaster: a Master element (a reusable shape of a stencil) with its
// page size and scales and every shape it holds, groups flattened depth first.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DPVisioXMLShape.h"

class DPVisioXMLMaster {
public:
    // None when the element is not a Master.
    static std::unique_ptr<DPVisioXMLMaster> masterFromXMLElement(const VisioXMLElement& element,
                                                                  DPVisioXMLShapeContext& context);
    // The same read from a copy of the element.
    static std::unique_ptr<DPVisioXMLMaster> masterFromXMLElement(const ZFXMLElement& element,
                                                                  DPVisioXMLShapeContext& context);

    // The shape of that ID (groups' children included); the first shape without an ID.
    DPVisioXMLShape* shapeWithID(const std::optional<std::string>& shapeID) const;

    double pageHeight = 792, pageWidth = 612, pageScale = 1, drawingScale = 1;
    std::optional<std::string> masterID, stencilName;
    // The top-level shapes (owning).
    std::vector<std::unique_ptr<DPVisioXMLShape>> topLevelShapes;
    // Every shape: each top-level one followed by its group descendants.
    std::vector<DPVisioXMLShape*> shapes;
};
