/*
 * Finds one document property in a compound file and hands back its kind and bytes. The first
 * request for a set opens its stream and parses the whole section into the cache kept by the file;
 * later requests search that parsed list. A value passes through two forms: readValue keeps it as
 * stored, and readDocumentProperty shapes it for the caller when asked. Text stays in the set's
 * own code page until propertyTextAsUTF8 converts it, as readSummaryProperties does for each field
 * it fills.
 */
#include "PropertySet.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace cfb {

namespace {

constexpr std::uint32_t MaxProperties = 40;
constexpr std::uint32_t MaxDictionaryNames = 40;
constexpr std::uint32_t TypeInt16 = 2, TypeInt32 = 3, TypeDouble = 5, TypeError = 10, TypeBool = 11, TypeUInt = 22,
                        TypeString = 30, TypeFileTime = 64, TypeBlob = 65;

// The format identifiers, as stored (the first three fields little-endian).
constexpr std::uint8_t SummaryID[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                        0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
constexpr std::uint8_t DocumentSummaryID[16] = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                                0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
// Differs from DocumentSummaryID in the first byte only. Both sections are looked for in the same
// stream, so the comparison in parseSet must cover all 16 bytes.
constexpr std::uint8_t UserDefinedID[16] = {0x05, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                            0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

// The stream may deliver fewer bytes than asked and still report success, with the real count in
// n. A short read becomes StatusEndOfStream here, so callers never use a half-filled buffer.
int readExactly(Stream& s, void* into, std::uint32_t count) {
    std::uint32_t n = count;
    if (int st = s.read(into, n)) return st;
    return n == count ? StatusOK : StatusEndOfStream;
}

// A counted byte run (string or blob): the count is checked against what the stream holds.
int readCounted(Stream& s, std::string& out) {
    std::uint32_t count = 0;
    if (int st = s.readUInt32(count)) return st;
    // An empty string or blob counts as absent: readValue sees a failure status and leaves the
    // property without a value.
    if (count == 0) return StatusPropertyNotPresent;
    // This must come before the resize, or a damaged count could ask for up to 4 GB of memory.
    if (count > s.remaining()) return StatusEndOfStream;
    out.resize(count);
    return readExactly(s, out.data(), count);
}

// Reads the value at the stream's position into the property; a value that cannot be read is dropped.
void readValue(Stream& s, PropertySet::Property& p) {
    std::uint32_t type = 0;
    if (s.readUInt32(type)) return;
    // The bytes go into a local string first and reach the property only after a complete read, so
    // a failed read leaves type 0, which readDocumentProperty reports as not present.
    std::string data;
    int st = StatusOK;
    switch (type) {
        case TypeInt16:
        case TypeBool:
            data.resize(2);
            st = readExactly(s, data.data(), 2);
            break;
        case TypeInt32:
        // Unsigned values are read and kept like signed ones, but readDocumentProperty has no case
        // for them and answers StatusPropertyUnsupported.
        case TypeUInt:
            data.resize(4);
            st = readExactly(s, data.data(), 4);
            break;
        case TypeDouble:
        case TypeFileTime:
            data.resize(8);
            st = readExactly(s, data.data(), 8);
            break;
        case TypeString:
        case TypeBlob: st = readCounted(s, data); break;
        default: return;
    }
    if (st == StatusOK) {
        p.type = type;
        p.data = std::move(data);
    }
    // Other types (clipboard data and the like) are not read: the property has no value.
}

// Property 0 has no type field: its offset leads straight to a count of names, followed by an
// identifier, a length and the name's bytes for each. The names are collected in a local map that
// replaces the set's dictionary only when all were read. If an identifier repeats, the last name
// wins.
void readDictionary(Stream& s, std::uint32_t sectionSize, PropertySet& set) {
    std::uint32_t names = 0;
    if (s.readUInt32(names) || names > MaxDictionaryNames) return;
    std::map<std::uint32_t, std::string> dictionary;
    for (std::uint32_t i = 0; i < names; ++i) {
        std::uint32_t id = 0, length = 0;
        if (s.readUInt32(id) || s.readUInt32(length)) return;
        if (length >= sectionSize || length > s.remaining()) return;  // drops the whole dictionary
        std::string name(length, '\0');
        if (readExactly(s, name.data(), length)) return;
        // The stored length may include a terminating zero and padding; the name ends at its first
        // zero.
        name.resize(std::strlen(name.c_str()));
        dictionary[id] = std::move(name);
    }
    set.dictionary = std::move(dictionary);
}

// Parses the section with the format identifier; 0 or 15 (end of stream) is success.
int parseSet(Stream& s, const std::uint8_t (&formatID)[16], PropertySet& set) {
    if (int st = s.seek(0, 0)) return st;
    std::uint8_t header[28];
    // The header is 28 bytes with the section count in its last four, so the section list starts
    // right after it. Each list entry is a 16-byte identifier and a 4-byte offset from the start
    // of the stream.
    if (int st = readExactly(s, header, sizeof header)) return st;
    std::uint32_t sections = 0;
    std::memcpy(&sections, header + 24, 4);
    std::uint32_t offset = 0;
    bool found = false;
    // At least one entry; each is 20 bytes, so the stream ends a huge count.
    for (std::uint32_t i = 0; i < std::max<std::uint32_t>(sections, 1) && !found; ++i) {
        std::uint8_t id[16];
        if (int st = readExactly(s, id, 16)) return st;
        std::uint32_t at = 0;
        if (int st = s.readUInt32(at)) return st;
        if (std::memcmp(id, formatID, 16) == 0) {
            found = true;
            offset = at;
        }
    }
    // A set without its section is not an error: the property list stays empty and lookups answer
    // not present. Offset 0 would point back at the stream header, so it is treated the same way.
    if (!found || offset == 0) return StatusOK;
    set.sectionOffset = offset;
    if (int st = s.seek(offset, 0)) return st;
    std::uint32_t size = 0, count = 0;
    if (int st = s.readUInt32(size)) return st;
    if (int st = s.readUInt32(count)) return st;
    if (count > MaxProperties) return StatusPropertyUnsupported;
    for (std::uint32_t i = 0; i < count; ++i) {
        PropertySet::Property p;
        if (int st = s.readUInt32(p.identifier)) return st;
        if (int st = s.readUInt32(p.offset)) return st;
        // The table entries lie next to each other while their values lie elsewhere, so the place
        // in the table is saved before the jump. Value offsets count from the section: with the
        // section at 48 and a property offset of 24, the value is read at 72, and then the
        // position returns to the next table entry.
        const std::uint64_t back = s.position();
        // An offset that cannot be reached ends the parse but keeps the properties gathered so
        // far.
        if (s.seek(static_cast<std::int64_t>(offset) + p.offset, 0)) return StatusOK;
        if (p.identifier == 0) readDictionary(s, size, set);
        else readValue(s, p);
        set.properties.push_back(std::move(p));
        if (int st = s.seek(static_cast<std::int64_t>(back), 0)) return st;
    }
    return StatusOK;
}

}  // namespace

int readDocumentProperty(CompoundFile& file, int streamType, std::uint32_t identifier, PropertyValue& out) {
    out = {};
    if (streamType < 1 || streamType > 3) return StatusInvalidArgument;
    PropertyCache& cache = file.propertyCache();
    PropertySet& set = cache.sets[streamType - 1];
    if (!set.parsed) {
        // Types 2 and 3 are sections of one stream, so they share the documentSummary pointer and
        // whichever is asked for first opens it. Each still has its own parsed set.
        std::unique_ptr<Stream>& stream = streamType == 1 ? cache.summary : cache.documentSummary;
        if (!stream) {
            const std::u32string name =
                U"\x05" + widen(streamType == 1 ? "SummaryInformation" : "DocumentSummaryInformation");
            if (file.openChildStream(file.rootStorage(), name, stream) != StatusOK) stream.reset();
        }
        if (!stream) return StatusPropertyNotPresent;
        // Set before parsing, so a set is parsed once even if that fails: the first caller gets
        // the failure status, later ones search whatever was kept. A stream that did not open
        // returns above this line and is tried again on the next request.
        set.parsed = true;
        const std::uint8_t(&id)[16] =
            streamType == 1 ? SummaryID : streamType == 2 ? DocumentSummaryID : UserDefinedID;
        const int st = parseSet(*stream, id, set);
        // A stream that ends early is accepted, and the properties read before its end can still
        // be found.
        if (st != StatusOK && st != StatusEndOfStream) {
            // Over 40 properties: the set stays empty.
            if (st == StatusPropertyUnsupported) set.properties.clear();
            return st;
        }
    }
    if (identifier == 0xFFFFFFFF) return StatusPropertyNotPresent;
    const PropertySet::Property* p = nullptr;
    // The search does not stop at the first match, so the last of several properties with the same
    // identifier is used.
    for (const auto& candidate : set.properties)
        if (candidate.identifier == identifier) p = &candidate;
    if (!p || p->type == 0 || p->type == TypeError) return StatusPropertyNotPresent;
    switch (p->type) {
        case TypeInt16: out.kind = KindInt16; out.bytes = p->data; break;
        case TypeInt32: out.kind = KindInt32; out.bytes = p->data; break;
        case TypeBool: out.kind = KindBoolean; out.bytes = p->data; break;
        case TypeDouble: out.kind = KindDouble; out.bytes = p->data; break;
        case TypeString:
            out.kind = KindString;
            // The stored count may cover a terminator and padding: five bytes holding "abc" and
            // two zeros come out as "abc".
            out.bytes = p->data.substr(0, std::strlen(p->data.c_str()));
            break;
        case TypeFileTime: {
            // The time is stored as two 32-bit halves, low half first. A high half of 1 and a low
            // half of 5 join to 0x100000005 before the conversion to seconds.
            std::uint32_t low = 0, high = 0;
            std::memcpy(&low, p->data.data(), 4);
            std::memcpy(&high, p->data.data() + 4, 4);
            const std::int64_t seconds = secondsFromFileTime((static_cast<std::uint64_t>(high) << 32) | low);
            out.kind = KindTime;
            out.bytes.assign(reinterpret_cast<const char*>(&seconds), 8);
            break;
        }
        case TypeBlob: {
            // The caller's form puts the length in front of the data, so a 3-byte blob is returned
            // as 7 bytes.
            const std::uint32_t n = static_cast<std::uint32_t>(p->data.size());
            out.kind = KindBlob;
            out.bytes.assign(reinterpret_cast<const char*>(&n), 4);
            out.bytes += p->data;
            break;
        }
        default: return StatusPropertyUnsupported;
    }
    return StatusOK;
}

int propertySetCodePage(CompoundFile& file, int streamType) {
    PropertyValue v;
    if (readDocumentProperty(file, streamType, 1, v) != StatusOK || v.kind != KindInt16) return 0;
    // The property is a signed 16-bit value, but code pages go above 32767. Copying into an
    // unsigned type keeps them right: 65001 is stored as -535 and comes back as 65001.
    std::uint16_t page = 0;
    std::memcpy(&page, v.bytes.data(), 2);
    return page;
}

std::string propertyTextAsUTF8(const std::string& bytes, int codePage) {
    if (codePage == 65001) return bytes;
    // A page of 0 or less selects CP1252, while 932, for example, gives the name "CP932". If the
    // system does not know the name, CP1252 is tried next, and if that fails too the bytes are
    // returned unconverted.
    std::string from = codePage == 1200 ? "UTF-16LE" : "CP" + std::to_string(codePage > 0 ? codePage : 1252);
    iconv_t cd = iconv_open("UTF-8", from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "CP1252");
    if (cd == reinterpret_cast<iconv_t>(-1)) return bytes;
    std::string out;
    char buffer[256];
    char* in = const_cast<char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        char* o = buffer;
        std::size_t room = sizeof buffer;
        // iconv moves in and left past what it consumed. Output goes through the small buffer, and
        // E2BIG only means that it is full, so the loop appends it and goes on. The append comes
        // before the error check so that text converted ahead of a bad byte is kept.
        const std::size_t r = iconv(cd, &in, &left, &o, &room);
        out.append(buffer, static_cast<std::size_t>(o - buffer));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A byte the code page does not have: a replacement character, then go on.
            out += "\xEF\xBF\xBD";
            ++in;
            --left;
        }
    }
    iconv_close(cd);
    return out;
}

bool SummaryProperties::empty() const {
    return title.empty() && subject.empty() && author.empty() && keywords.empty() && comments.empty() &&
           templateName.empty() && lastAuthor.empty() && application.empty() && category.empty() &&
           manager.empty() && company.empty();
}

SummaryProperties readSummaryProperties(CompoundFile& file) {
    SummaryProperties s;
    auto text = [&file](int set, std::uint32_t id, std::string& into) {
        PropertyValue v;
        // Any failure leaves the field empty, as does a property that is not text.
        if (readDocumentProperty(file, set, id, v) != StatusOK || v.kind != KindString || v.bytes.empty()) return;
        // The code page comes from the same set as the text, since the two sets may use different
        // ones. The set is already parsed by now, so this is only a search of its list.
        into = propertyTextAsUTF8(v.bytes, propertySetCodePage(file, set));
    };
    text(SummaryInformation, 2, s.title);
    text(SummaryInformation, 3, s.subject);
    text(SummaryInformation, 4, s.author);
    text(SummaryInformation, 5, s.keywords);
    text(SummaryInformation, 6, s.comments);
    text(SummaryInformation, 7, s.templateName);
    text(SummaryInformation, 8, s.lastAuthor);
    text(SummaryInformation, 18, s.application);
    // Identifiers have meaning only within their set: 2 is the title in the summary set and the
    // category in this one.
    text(DocumentSummaryInformation, 2, s.category);
    text(DocumentSummaryInformation, 14, s.manager);
    text(DocumentSummaryInformation, 15, s.company);
    return s;
}

}  // namespace cfb
