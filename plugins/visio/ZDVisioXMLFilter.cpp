// ZDVisioXMLFilter: the import filter of Visio 2003 XML drawings, stencils and
// templates (.vdx, .vsx, .vtx). It reads the file into new document contents
// and installs them in the document.

#include <filesystem>
#include <string>

#include "DravelDocument/GraphDocument.h"
#include "DravelShapes/ZDImportFilter.h"
#include "DravelShapes/ZDPortfolio.h"
#include "binary/DPVisioBinaryConverter.h"
#include "foundation/Bundle.h"
#include "foundation/ClassRegistry.h"
#include "VisioPrintInfo.h"
#include "iPad/Import/DPVisioXMLImporter.h"

namespace {

std::string localized(const std::shared_ptr<fnd::Bundle>& bundle, const char* key) {
    return bundle ? bundle->localizedString(key, key, "VisioImport") : key;
}

}  // namespace

// The plug-in's resources, helper and metafile converter, from the filter's bundle.
void useVisioBundleResources(const std::shared_ptr<fnd::Bundle>& bundle) {
    if (bundle) {
        DPVisioXMLImporter::setResourceFolder(bundle->resourcePath());
        // Metafile pictures are converted by the bundle's helper.
        DPVisioBinaryConverter::setHelperPath((std::filesystem::path(bundle->bundlePath()) / "zd-visio-convert").string());
        DPVisioXMLImporter::setMetafileConverter(&DPVisioBinaryConverter::convertMetafile);
    }
}

class ZDVisioXMLFilter final : public ZDImportFilter {
public:
    void prepareToReadContents() override { useVisioBundleResources(bundle()); }
    // A stencil's masters land on its first canvas, named after them.
    fnd::Result<std::shared_ptr<ZDPortfolio>> readContentsOfLocation(const std::string& path) override {
        DPVisioXMLImporter::Outcome outcome = DPVisioXMLImporter::portfolioFromVisioXMLDocumentAtPath(path, fileType());
        const std::string name = std::filesystem::path(path).filename().string();
        if (outcome.parseError)
            return fnd::Error(DravelErrorDomain, 2, localized(bundle(), "Visio read error"),
                              name + ": " + outcome.parseError->localizedDescription);
        if (!outcome.portfolio || outcome.portfolio->models().empty())
            return fnd::Error(DravelErrorDomain, 2, localized(bundle(), "Visio read error"), name + ": the file holds no page.");
        return outcome.portfolio;
    }

protected:
    bool loadNib() override { return false; }
    bool settingsAreComplete() override {
        setTargetChoice(1);
        return true;
    }
    fnd::Status readFromFileWithError() override {
        const std::shared_ptr<fnd::Bundle> bundle = this->bundle();
        useVisioBundleResources(bundle);
        // The path is a file path already: no percent decoding.
        const std::string& path = fileToBeOpened();
        DPVisioXMLImporter::Outcome outcome =
            DPVisioXMLImporter::portfolioFromVisioXMLDocumentAtPath(path, typeToBeOpened());
        const std::string name = std::filesystem::path(path).filename().string();
        if (outcome.parseError) {
            // Not well-formed Visio XML: refused, with the parser's line and message.
            return fnd::Error(DravelErrorDomain, 2, localized(bundle, "Visio read error"),
                              name + ": " + outcome.parseError->localizedDescription);
        }
        if (!outcome.portfolio || outcome.portfolio->models().empty())
            return fnd::Error(DravelErrorDomain, 2, localized(bundle, "Visio read error"), name + ": the file holds no page.");
        if (GraphDocument* doc = document()) {
            doc->setPortfolio(outcome.portfolio);
            // The file's print set-up: its paper without margins, the margins in force.
            if (kit::PrintInfo* info = doc->documentPrintInfo(); info && outcome.printSettings) {
                doc->setUseEntireImageablePageBounds(false, nullptr);
                applyVisioPrintSettings(*info, *outcome.printSettings);
            }
        }
        return {};
    }
};

// The binary filter's registration (ZDVisioBinaryFilter.cpp).
void registerVisioBinaryFilter(fnd::ClassRegistry& registry);

extern "C" void zd_register_classes(fnd::ClassRegistry& registry) {
    registry.add<ZDVisioXMLFilter, ZDImportFilter>("ZDVisioXMLFilter");
    registerVisioBinaryFilter(registry);
}
