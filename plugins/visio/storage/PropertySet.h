#pragma once
// Document properties of a compound file: the summary information, document
// summary information and user-defined property sets ([MS-OLEPS]), read one
// property at a time by identifier. A set is parsed on first use and kept
// with its compound file; every count read is checked against the stream
// before anything is allocated, and a section holds at most 40 properties.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CompoundFile.h"

namespace cfb {

enum PropertyStreamType : int {
    SummaryInformation = 1,
    DocumentSummaryInformation = 2,
    UserDefinedProperties = 3,  // a section of the document summary stream
};

enum PropertyStatus : int {
    StatusPropertyUnsupported = 12,  // a type this reader does not hand out, or over 40 properties
    StatusPropertyNotPresent = 13,
    StatusPropertyDictionary = 14,   // a dictionary name longer than its section (never reaches callers)
};

// What a caller receives: the value kind and its bytes.
enum PropertyKind : int {
    KindInt16 = 0,     // 2 bytes, signed
    KindInt32 = 1,     // 4 bytes
    KindString = 2,    // the text up to its first zero, in the set's code page
    KindTime = 3,      // 8 bytes: signed seconds since 1970
    KindClipboard = 4, // never produced (clipboard data reads as absent)
    KindBoolean = 5,   // 2 bytes as stored
    KindBlob = 6,      // 4-byte length, then the bytes
    KindDouble = 7,    // 8 bytes
};

struct PropertyValue {
    int kind = -1;
    std::string bytes;
};

struct PropertySet {
    struct Property {
        std::uint32_t identifier = 0, offset = 0;
        std::uint32_t type = 0;  // 0: no value
        std::string data;        // as read: fixed-size values, or a string's or blob's bytes
    };
    std::vector<Property> properties;
    std::map<std::uint32_t, std::string> dictionary;
    std::uint32_t sectionOffset = 0;
    bool parsed = false;
};

// The cache of one compound file: the three sets and their streams.
struct PropertyCache {
    PropertySet sets[3];
    std::unique_ptr<Stream> summary, documentSummary;
};

// Status 0 with the value; 6 for a kind other than 1 to 3, 12 unsupported,
// 13 not present, or the stream's status when it cannot be read.
int readDocumentProperty(CompoundFile& file, int streamType, std::uint32_t identifier, PropertyValue& out);

// The code page of a set (property 1), 0 when it has none.
int propertySetCodePage(CompoundFile& file, int streamType);

// A text value's bytes as UTF-8, decoded by the code page (1252 when it is 0
// or unknown to the system); bytes that do not decode become U+FFFD.
std::string propertyTextAsUTF8(const std::string& bytes, int codePage);

// The document's summary for the converter: title, subject, author,
// keywords, comments, template, last author, application, category,
// manager, company, as UTF-8 text; absent properties stay empty.
struct SummaryProperties {
    std::string title, subject, author, keywords, comments, templateName, lastAuthor, application, category,
        manager, company;
    bool empty() const;
};
SummaryProperties readSummaryProperties(CompoundFile& file);

}  // namespace cfb
