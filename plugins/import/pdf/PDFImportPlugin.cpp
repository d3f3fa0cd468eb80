// The PDF import plug-in: registers the PDF filter and lets it reach the
// document it fills.

#include "DravelDocument/GraphDocument.h"
#include "PDFReader/ZDPDFFilter.h"
#include "foundation/ClassRegistry.h"

extern "C" void zd_register_classes(fnd::ClassRegistry& registry) {
    ZDPDFFilter::hooks().portfolioOfDocument = [](GraphDocument& d) { return d.portfolio(); };
    registry.add<ZDPDFFilter, ZDImportFilter>("ZDPDFFilter");
}
