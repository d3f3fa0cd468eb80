// The EOModel import plug-in: registers the entity-relationship filter (it has no panel).

#include "DravelDocument/GraphDocument.h"
#include "EOModelReader/ZDEOModelFilter.h"
#include "foundation/ClassRegistry.h"

extern "C" void zd_register_classes(fnd::ClassRegistry& registry) {
    ZDEOModelFilter::hooks() = {[](GraphDocument& d) { return d.portfolio(); }};
    registry.add<ZDEOModelFilter, ZDImportFilter>("ZDEOModelFilter");
}
