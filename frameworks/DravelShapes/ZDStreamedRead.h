#pragma once
// What a read that builds graphics while its file streams in keeps until
// the document property list is complete: the import context the graphics
// were read with (they are registered in it, their fix-ups wait in it, the
// graphics lists hold placeholders for them) and the canvases made ahead for
// them, by index in the document's lists.

#include <memory>
#include <vector>

#include "DravelShapes/PropertyListContext.h"

class ZDModel;
class ZDPortfolio;

struct ZDStreamedRead {
    PropertyListImportContext context;
    std::vector<std::shared_ptr<ZDModel>> masters;
    std::vector<std::shared_ptr<ZDModel>> models;
    std::shared_ptr<ZDPortfolio> images;
};
