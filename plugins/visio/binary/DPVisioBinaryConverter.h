#pragma once
// DPVisioBinaryConverter: the binary road of the Visio import. A binary
// drawing, stencil or template is a compound file: its "VisioDocument"
// stream is read with the plug-in's compound-file library and handed to the
// helper program zd-visio-convert (libvisio), which writes Visio 2003 XML;
// the XML reader then makes the document contents. Files of the zipped XML
// family (.vsdx and the like) go to the helper whole. The helper runs in its
// own process with a time limit; everything it writes lives in a private
// temporary folder removed on every path.

#include <memory>
#include <optional>
#include <string>

#include "foundation/Value.h"
#include "foundation/Result.h"
#include "iPad/Import/DPVisioXMLImporter.h"

class ZDPortfolio;

class DPVisioBinaryConverter {
public:
    // The helper program (set from the plug-in's bundle).
    static void setHelperPath(std::string path);
    static const std::string& helperPath();
    // Seconds the helper may run (60 unless set).
    static void setTimeLimit(double seconds);
    // A metafile (EMF or WMF) as PDF bytes, through the helper (the same time
    // limit); empty with the reason when it cannot be converted.
    static fnd::Bytes convertMetafile(const fnd::Bytes& emf, std::string& reason);

    // A binary drawing, stencil or template (a compound file) as Visio 2003
    // XML: the helper's conversion of its "VisioDocument" stream, carrying
    // the file's summary properties (both property sets) as the document's
    // DocumentProperties. Errors as below.
    static fnd::Result<std::string> visioXMLFromCompoundFileAtPath(const std::string& path, bool stencil);

    // The contents of the file; errors are DravelErrorDomain code 4, "Could
    // not parse Visio document", with the reason. printSettings, when given,
    // receives the file's print set-up.
    static fnd::Result<std::shared_ptr<ZDPortfolio>> portfolioFromVisioFileAtPath(
        const std::string& path, const std::string& fileType,
        std::optional<DPVisioXMLImporter::PrintSettings>* printSettings = nullptr);
};
