#include "DravelShapes/ZDImportFilter.h"

namespace {

fnd::Error cannotImport(const std::string& path) {
    std::string name = path;
    if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
    return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError,
                      "The file “" + name + "” couldn't be imported.",
                      "This import filter cannot read files of this kind.");
}

}  // namespace

ZDImportFilter::ZDImportFilter() = default;
ZDImportFilter::~ZDImportFilter() = default;

void ZDImportFilter::setFileType(std::string type) { fileType_ = std::move(type); }

fnd::Status ZDImportFilter::readFromLocation(const std::string& path, GraphDocument*) { return cannotImport(path); }

fnd::Result<std::shared_ptr<GraphDocument>> ZDImportFilter::makeDocumentFromLocation(const std::string& path) {
    return cannotImport(path);
}
