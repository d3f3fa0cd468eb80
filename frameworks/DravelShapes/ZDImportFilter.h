#pragma once
// ZDImportFilter: the base class of every import filter. A filter lives in an
// import plug-in, is registered by the file types its plug-in's description
// lists, and is made fresh for each import. The application sends
// setFileType() first, then one of the two entry operations.

#include <memory>
#include <string>

#include "foundation/Result.h"

class GraphDocument;

class ZDImportFilter {
public:
    ZDImportFilter();
    virtual ~ZDImportFilter();
    ZDImportFilter(const ZDImportFilter&) = delete;
    ZDImportFilter& operator=(const ZDImportFilter&) = delete;

    // The type identifier the filter was chosen for; sent once, before anything else.
    virtual void setFileType(std::string type);
    const std::string& fileType() const { return fileType_; }

    // Reads the file into an existing document. The base class reads nothing
    // and fails.
    virtual fnd::Status readFromLocation(const std::string& path, GraphDocument* document);
    // Makes a complete new document from the file. The base class fails.
    virtual fnd::Result<std::shared_ptr<GraphDocument>> makeDocumentFromLocation(const std::string& path);

private:
    std::string fileType_;
};
