// The Diagram! import plug-in: registers the filter for Diagram! documents and palettes (it has no panel).

#include "DiagramReader/ZDDiagramFilter.h"
#include "DravelDocument/GraphDocument.h"
#include "foundation/ClassRegistry.h"

extern "C" void zd_register_classes(fnd::ClassRegistry& registry) {
    ZDDiagramFilter::hooks() = {[](GraphDocument& d) { return d.portfolio(); }};
    registry.add<ZDDiagramFilter, ZDImportFilter>("ZDDiagramFilter");
}
