#pragma once
// DuplicationContext: copies graphics (of one canvas or several) through
// their property lists so that references among the copies (connections,
// labels, jumps) point at the copies, not at the originals. The copies take
// fresh unique identifiers once their references are restored.

#include <memory>
#include <vector>

#include "DravelShapes/PropertyListContext.h"

class Graphic;
class ZDModel;

class DuplicationContext {
public:
    explicit DuplicationContext(ZDModel* sourceModel = nullptr);
    ~DuplicationContext();

    PropertyListExportContext& exportContext() { return export_; }
    PropertyListImportContext& importContext() { return import_; }

    // Copies of the graphics, in the same order, with no owner; their
    // references among each other are restored. Graphics that cannot be
    // copied are left out (and noted in the import context's errors).
    std::vector<std::shared_ptr<Graphic>> duplicateGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);

    // Two steps for callers that place the copies before fixing them up:
    // make the copies (identifiers kept), then restore and give fresh identifiers.
    std::vector<std::shared_ptr<Graphic>> copyGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    void finish(const std::vector<std::shared_ptr<Graphic>>& copies);

private:
    PropertyListExportContext export_;
    PropertyListImportContext import_;
};
