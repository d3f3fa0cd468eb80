// The PDF import plug-in: registers the PDF filter and lets it reach the
// document it fills.

#include "DravelDocument/GraphDocument.h"
#include "PDFReader/ZDPDFFilter.h"
#include "foundation/ClassRegistry.h"
#include "kit/PrintInfo.h"

extern "C" void zd_register_classes(fnd::ClassRegistry& registry) {
    ZDPDFFilter::hooks().portfolioOfDocument = [](GraphDocument& d) { return d.portfolio(); };
    // The pages fill the paper: the print info becomes a copy without margins.
    ZDPDFFilter::hooks().clearPageMargins = [](GraphDocument& d) {
        if (kit::PrintInfo* info = d.documentPrintInfo()) {
            kit::PrintInfo copy = *info;
            copy.setMargins(0, 0, 0, 0);
            *info = copy;
        }
    };
    registry.add<ZDPDFFilter, ZDImportFilter>("ZDPDFFilter");
}
