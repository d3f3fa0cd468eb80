#pragma once
// The metadata record of a document, as the desktop's indexer takes it: the
// searchable text (canvas titles, layer names, graphic names, texts, notes,
// labels and user data), the counts of canvases, layers, graphics and pages,
// the creator and the document's own user data. Built by walking the
// document's property list; printed as JSON by zorvdravel-metadata.

#include <cstdint>
#include <string>

#include "foundation/Result.h"
#include "foundation/Value.h"

struct ZDMetadataRecord {
    std::string text;
    std::int64_t canvases = 0;
    std::int64_t layers = 0;
    std::int64_t graphics = 0;
    std::int64_t pages = 0;
    std::string creator = "ZorvDravel";
    fnd::Dictionary userInfo;

    // The record of a document property list (flat or with "Sheets").
    static ZDMetadataRecord recordForDocumentPropertyList(const fnd::Value& document);
    // Reads the file through DravelShapes' DocumentReader.
    static fnd::Result<ZDMetadataRecord> recordForFile(const std::string& path);

    std::string JSON() const;
};

// JSON of a property-list value (dates as ISO 8601 strings, data as base64).
std::string ZDJSONForValue(const fnd::Value& v);
