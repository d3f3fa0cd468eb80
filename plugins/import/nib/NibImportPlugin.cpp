// The nib import plug-in: registers the filter that draws nibs from Apple's ibtool output (it has no panel).

#include "DravelDocument/GraphDocument.h"
#include "NibReader/NibFilter.h"
#include "foundation/ClassRegistry.h"

extern "C" void zd_register_classes(fnd::ClassRegistry& registry) {
    NibFilter::hooks() = {[](GraphDocument& d) { return d.portfolio(); }};
    registry.add<NibFilter, ZDImportFilter>("NibFilter");
}
