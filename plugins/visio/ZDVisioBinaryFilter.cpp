// ZDVisioBinaryFilter: the import filter of binary and zipped Visio drawings,
// stencils and templates (.vsd, .vss, .vst, .vsdx, .vssx, .vstx and their
// macro forms): converted to Visio XML by the plug-in's helper, then read as
// the XML filter reads.

#include <filesystem>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDImportFilter.h"
#include "DravelShapes/ZDPortfolio.h"
#include "binary/DPVisioBinaryConverter.h"
#include "foundation/Bundle.h"
#include "foundation/ClassRegistry.h"
#include "VisioPrintInfo.h"
#include "iPad/Import/DPVisioXMLImporter.h"

// ZDVisioXMLFilter.cpp: the plug-in's resources, helper and metafile converter.
void useVisioBundleResources(const std::shared_ptr<fnd::Bundle>& bundle);

class ZDVisioBinaryFilter final : public ZDImportFilter {
public:
    void prepareToReadContents() override { useVisioBundleResources(bundle()); }
    // Zipped stencils are read in process, binary ones by the helper (within its time limit).
    fnd::Result<std::shared_ptr<ZDPortfolio>> readContentsOfLocation(const std::string& path) override {
        return DPVisioBinaryConverter::portfolioFromVisioFileAtPath(path, fileType(), nullptr);
    }

protected:
    bool loadNib() override { return false; }
    bool settingsAreComplete() override {
        setTargetChoice(1);
        return true;
    }
    fnd::Status readFromFileWithError() override {
        useVisioBundleResources(bundle());
        std::optional<DPVisioXMLImporter::PrintSettings> print;
        auto contents = DPVisioBinaryConverter::portfolioFromVisioFileAtPath(fileToBeOpened(), typeToBeOpened(), &print);
        if (!contents.ok()) return contents.error();
        if (GraphDocument* doc = document()) {
            doc->setPortfolio(contents.value());
            if (kit::PrintInfo* info = doc->documentPrintInfo(); info && print) {
                doc->setUseEntireImageablePageBounds(false, nullptr);
                applyVisioPrintSettings(*info, *print);
            }
        }
        return {};
    }
};

void registerVisioBinaryFilter(fnd::ClassRegistry& registry) {
    registry.add<ZDVisioBinaryFilter, ZDImportFilter>("ZDVisioBinaryFilter");
}
