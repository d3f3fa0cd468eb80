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
#include "iPad/Import/DPVisioXMLImporter.h"

class ZDVisioBinaryFilter final : public ZDImportFilter {
protected:
    bool loadNib() override { return false; }
    bool settingsAreComplete() override {
        setTargetChoice(1);
        return true;
    }
    fnd::Status readFromFileWithError() override {
        if (auto bundle = fnd::Bundle::bundleWithIdentifier("com.zorvworks.ZorvDravel.VisioImport")) {
            DPVisioXMLImporter::setResourceFolder(bundle->resourcePath());
            DPVisioBinaryConverter::setHelperPath(
                (std::filesystem::path(bundle->bundlePath()) / "zd-visio-convert").string());
            DPVisioXMLImporter::setMetafileConverter(&DPVisioBinaryConverter::convertMetafile);
        }
        auto contents = DPVisioBinaryConverter::portfolioFromVisioFileAtPath(fileToBeOpened(), typeToBeOpened());
        if (!contents.ok()) return contents.error();
        if (GraphDocument* doc = document()) doc->setPortfolio(contents.value());
        return {};
    }
};

void registerVisioBinaryFilter(fnd::ClassRegistry& registry) {
    registry.add<ZDVisioBinaryFilter, ZDImportFilter>("ZDVisioBinaryFilter");
}
