// Compound-file property sets: streams built here byte by byte answer each
// property by kind, and the shared binary drawings' summaries agree with
// libgsf's `gsf props`.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "storage/CompoundFileWriter.h"
#include "storage/PropertySet.h"

namespace fs = std::filesystem;
using namespace cfb;

namespace {

// The 16 bytes are kept in the order in which propertyStream copies them into the stream. The
// reader selects a section by this identifier, so a stream carrying another one yields no summary
// properties.
const std::uint8_t SummaryFormat[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                        0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
const std::uint8_t DocumentSummaryFormat[16] = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                                0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

void put32(std::string& s, std::uint32_t v) {
    // Appends the lowest byte first: 0x00020006 becomes 06 00 02 00.
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 255);
}

// One property: its identifier, type and the bytes after the type.
struct Prop {
    std::uint32_t id, type;
    // Holds any count the type calls for but no padding, which propertyStream adds.
    std::string value;
};

// The count is passed separately from the bytes so that a test can store one that does not match,
// such as 0x7FFFFFFF in front of two bytes.
std::string counted(const std::string& bytes, std::uint32_t count) {
    std::string s;
    put32(s, count);
    return s + bytes;
}

// A property-set stream of one section with the given format identifier.
std::string propertyStream(const std::uint8_t (&format)[16], const std::vector<Prop>& props) {
    std::string section;
    // Size and count take 8 bytes and each table entry 8 more. Offsets count from the start of the
    // section, so with 11 properties the first value is at 8 + 88 = 96. If it has a 4-byte type
    // and 2 bytes of data, it is padded from 6 to 8 and the second value starts at 104.
    const std::uint32_t headerSize = 8 + 8 * static_cast<std::uint32_t>(props.size());
    std::string values;
    std::string table;
    for (const Prop& p : props) {
        put32(table, p.id);
        put32(table, headerSize + static_cast<std::uint32_t>(values.size()));
        put32(values, p.type);
        values += p.value;
        while (values.size() % 4) values += '\0';
    }
    // Has to follow the loop, since the section size includes every value with its padding.
    put32(section, headerSize + static_cast<std::uint32_t>(values.size()));
    put32(section, static_cast<std::uint32_t>(props.size()));
    section += table + values;
    std::string s = "\xFE\xFF";
    // Zeros are added by count because a literal of zeros would convert to an empty string.
    s += std::string(2, '\0');  // format version
    put32(s, 0x00020006);       // system version
    s += std::string(16, '\0'); // class identifier
    // The number of sections, at offset 24; the format identifier follows at offset 28. A later
    // test patches both places directly.
    put32(s, 1);
    s.append(reinterpret_cast<const char*>(format), 16);
    // Offset of the section from the start of the stream: 2 + 2 + 4 + 16 + 4 + 16 + 4 = 48, the
    // length of everything written before it.
    put32(s, 48);
    return s + section;
}

// Holds the temporary directory and builds the input files. Tests compose property streams as
// strings, and fileWith stores them in a real compound file and reopens it, so that each property
// read passes through the writer and the reader as well.
class PropertySetTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "propsettest-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    // A compound file with the given summary and document summary streams ("" for none).
    static std::u32string propertyStreamName(const char* name) {
        std::u32string n = widen(name);
        // The leading \x05 is inserted separately because a hex escape takes in every hex digit
        // that follows. Written in one literal in front of DocumentSummaryInformation, it would
        // swallow the D and become a single character 0x5D.
        n.insert(n.begin(), U'\x05');
        return n;
    }
    // Writes the given streams to a new file and returns it opened. An empty string leaves the
    // stream out altogether, which is not the same as storing an empty one. The returned pointer
    // may be null if the open failed.
    std::unique_ptr<CompoundFile> fileWith(const std::string& summary, const std::string& documentSummary) {
        CompoundFileWriter w;
        std::uint32_t s = 0;
        if (!summary.empty()) {
            w.createChildStream(0, propertyStreamName("SummaryInformation"), s);
            w.writeStream(s, summary.data(), summary.size());
        }
        if (!documentSummary.empty()) {
            w.createChildStream(0, propertyStreamName("DocumentSummaryInformation"), s);
            w.writeStream(s, documentSummary.data(), documentSummary.size());
        }
        // Added in every case, so a file without property streams still contains one stream.
        w.createChildStream(0, widen("VisioDocument"), s);
        w.writeStream(s, "x", 1);
        // A new number for each call gives 1.vsd, 2.vsd and so on, so a test can keep several
        // files open without one overwriting another.
        std::string file = std::to_string(++count);
        file.append(".vsd");
        const std::string path = (dir / file).string();
        EXPECT_EQ(w.write(path), StatusOK);
        std::unique_ptr<CompoundFile> f;
        EXPECT_EQ(CompoundFile::openCompoundFile(path, 0, f), StatusOK);
        return f;
    }

    fs::path dir;
    int count = 0;
};

}  // namespace

TEST_F(PropertySetTest, ValuesByKind) {
    const std::string filetimeZero(8, '\0');
    std::string pi(8, '\0');
    const double v = 3.25;
    // Copies the double in the machine's own byte order, which matches the little-endian stream on
    // a little-endian host.
    std::memcpy(pi.data(), &v, 8);
    // Where a literal converts to std::string without a length, it ends at its first zero byte.
    // The page count therefore arrives as the single byte 07, and the padding in propertyStream
    // brings it back to 07 00 00 00. Values whose zeros must survive as they are, such as the
    // title's closing zero, are built with an explicit length.
    auto f = fileWith(propertyStream(SummaryFormat,
                                     {
                                         {1, 2, std::string("\xE4\x04", 2)},              // code page 1252
                                         {2, 30, counted(std::string("Hello\0", 6), 6)},  // title
                                         {3, 30, counted("", 0)},                          // a count of 0
                                         {14, 3, "\x07\x00\x00\x00"},                      // page count
                                         {15, 22, "\x01\x00\x00\x00"},                     // machine integer
                                         {12, 64, filetimeZero},                           // creation time
                                         {17, 71, counted("abcd", 4)},                     // clipboard thumbnail
                                         {19, 11, "\xFF\xFF"},                             // boolean
                                         {20, 5, pi},                                      // double
                                         {21, 65, counted("xyz", 3)},                      // blob
                                         {22, 10, "\x00\x00\x00\x00"},                     // error value
                                     }),
                      "");
    ASSERT_TRUE(f);
    // A property that is not delivered has kind -1 and no bytes. Strings come back without their
    // closing zero, whereas a blob keeps its four-byte count in front: 03 00 00 00, then xyz. A
    // time of zero is delivered as eight zero bytes, but a string with a count of 0 is reported as
    // not present.
    struct Case {
        std::uint32_t id;
        int status, kind;
        std::string bytes;
    } cases[] = {
        {2, StatusOK, KindString, "Hello"},
        {3, StatusPropertyNotPresent, -1, ""},
        {14, StatusOK, KindInt32, std::string("\x07\x00\x00\x00", 4)},
        {15, StatusPropertyUnsupported, -1, ""},
        {12, StatusOK, KindTime, std::string(8, '\0')},
        {17, StatusPropertyNotPresent, -1, ""},
        {19, StatusOK, KindBoolean, "\xFF\xFF"},
        {20, StatusOK, KindDouble, pi},
        {21, StatusOK, KindBlob, std::string("\x03\x00\x00\x00xyz", 7)},
        {22, StatusPropertyNotPresent, -1, ""},
        {99, StatusPropertyNotPresent, -1, ""},
        {0xFFFFFFFF, StatusPropertyNotPresent, -1, ""},
        {1, StatusOK, KindInt16, std::string("\xE4\x04", 2)},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that no kind or bytes from the previous property can remain
        // when a read fails.
        PropertyValue value;
        EXPECT_EQ(readDocumentProperty(*f, SummaryInformation, c.id, value), c.status) << "property " << c.id;
        EXPECT_EQ(value.kind, c.kind) << "property " << c.id;
        EXPECT_EQ(value.bytes, c.bytes) << "property " << c.id;
    }
    // The stored bytes E4 04 are 0x04E4, which is 1252.
    EXPECT_EQ(propertySetCodePage(*f, SummaryInformation), 1252);
}

TEST_F(PropertySetTest, SetsStreamsAndLimits) {
    PropertyValue value;
    // No property streams at all: every identifier is absent.
    auto bare = fileWith("", "");
    EXPECT_EQ(readDocumentProperty(*bare, SummaryInformation, 2, value), StatusPropertyNotPresent);
    EXPECT_EQ(readDocumentProperty(*bare, DocumentSummaryInformation, 2, value), StatusPropertyNotPresent);
    // Selectors 4 and 0 name no set at all, which is an error by the caller and gets a different
    // status from a set that is merely missing.
    EXPECT_EQ(readDocumentProperty(*bare, 4, 2, value), StatusInvalidArgument);
    EXPECT_EQ(readDocumentProperty(*bare, 0, 2, value), StatusInvalidArgument);

    // The document summary stream with only its own section: no user-defined set.
    auto docOnly = fileWith("", propertyStream(DocumentSummaryFormat, {{2, 30, counted(std::string("Cat\0", 4), 4)}}));
    // User-defined properties live in a second section of the document summary stream. The stream
    // exists here but has one section, so this set is absent while the next read succeeds.
    EXPECT_EQ(readDocumentProperty(*docOnly, UserDefinedProperties, 2, value), StatusPropertyNotPresent);
    EXPECT_EQ(readDocumentProperty(*docOnly, DocumentSummaryInformation, 2, value), StatusOK);
    EXPECT_EQ(value.bytes, "Cat");

    // Over 40 properties: unsupported once, then absent.
    std::vector<Prop> many;
    // Identifiers 2 to 43 make 42 properties, just over the limit.
    for (std::uint32_t i = 2; i < 44; ++i) many.push_back({i, 3, "\x01\x00\x00\x00"});
    auto crowded = fileWith(propertyStream(SummaryFormat, many), "");
    // The order of these two calls matters: the same request gives a different status the second
    // time. A check of the first answer needs a newly opened file.
    EXPECT_EQ(readDocumentProperty(*crowded, SummaryInformation, 2, value), StatusPropertyUnsupported);
    EXPECT_EQ(readDocumentProperty(*crowded, SummaryInformation, 2, value), StatusPropertyNotPresent);

    // A string whose count runs past the stream, and a huge section count: no allocation, no value.
    auto lying = fileWith(propertyStream(SummaryFormat, {{2, 30, counted("ab", 0x7FFFFFFF)}, {4, 3, "\x05\x00\x00\x00"}}), "");
    EXPECT_EQ(readDocumentProperty(*lying, SummaryInformation, 2, value), StatusPropertyNotPresent);
    // One bad value does not discard the set: the property next to it is still read.
    EXPECT_EQ(readDocumentProperty(*lying, SummaryInformation, 4, value), StatusOK);
    std::string huge = propertyStream(SummaryFormat, {{2, 3, "\x01\x00\x00\x00"}});
    // Offset 24 holds the section count, which becomes 0xFFFFFFFF. With the identifier at offset
    // 28 replaced as well, the real entry does not match, so the search must end at the stream's
    // limits and not at the count.
    huge[24] = huge[25] = huge[26] = huge[27] = '\xFF';
    huge.replace(28, 16, std::string(16, '\x11'));  // the only entry is not the summary's
    auto wrong = fileWith(huge, "");
    EXPECT_EQ(readDocumentProperty(*wrong, SummaryInformation, 2, value), StatusPropertyNotPresent);

    // A dictionary whose name is longer than its section is dropped; the values stay.
    std::string dictionary;
    put32(dictionary, 1);
    put32(dictionary, 5);
    put32(dictionary, 0x10000);
    auto dict = fileWith("", propertyStream(DocumentSummaryFormat, {{0, 0, dictionary}, {14, 30, counted(std::string("Boss\0", 5), 5)}}));
    EXPECT_EQ(readDocumentProperty(*dict, DocumentSummaryInformation, 14, value), StatusOK);
    EXPECT_EQ(value.bytes, "Boss");
}

TEST_F(PropertySetTest, SummaryTextDecodesByTheSetsCodePage) {
    struct Case {
        // Stored low byte first: E4 04 is 1252, E3 04 is 1251 and E9 FD is 65001. The expected
        // text is UTF-8, so the single byte E9 becomes C3 A9 under 1252, while text stored under
        // 65001 comes through unchanged.
        const char* codePage;  // the code page property's two bytes, or null for none
        std::string stored, expected;
    } cases[] = {
        {"\xE4\x04", "caf\xE9", "caf\xC3\xA9"},                       // 1252
        {nullptr, "caf\xE9", "caf\xC3\xA9"},                          // none: 1252
        {"\xE3\x04", "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},     // 1251
        {"\xE9\xFD", "caf\xC3\xA9", "caf\xC3\xA9"},                   // 65001
    };
    for (const Case& c : cases) {
        std::vector<Prop> props;
        if (c.codePage) props.push_back({1, 2, std::string(c.codePage, 2)});
        // The count includes the closing zero: four stored bytes give a count of 5.
        props.push_back({2, 30, counted(c.stored + '\0', static_cast<std::uint32_t>(c.stored.size() + 1))});
        props.push_back({4, 30, counted(std::string("me\0", 3), 3)});
        auto f = fileWith(propertyStream(SummaryFormat, props),
                          propertyStream(DocumentSummaryFormat, {{2, 30, counted(std::string("plans\0", 6), 6)}}));
        const SummaryProperties s = readSummaryProperties(*f);
        EXPECT_EQ(s.title, c.expected);
        EXPECT_EQ(s.author, "me");
        // The category has its own field: it does not replace the title.
        EXPECT_EQ(s.category, "plans");
        EXPECT_TRUE(s.subject.empty());
    }
}

// gsf's C-style quoting: \\, \" and octal escapes.
static std::string unquoteGsf(const std::string& line) {
    // The value starts right after this three-character mark, hence open + 3 below. A line without
    // it has no quoted value and gives an empty string.
    const std::size_t open = line.find("= \"");
    if (open == std::string::npos) return {};
    std::string out;
    for (std::size_t i = open + 3; i < line.size(); ++i) {
        // Only an unescaped quote gets here, because the branch below consumes a backslash
        // together with the character after it.
        if (line[i] == '"') break;
        if (line[i] == '\\' && i + 1 < line.size()) {
            if (line[i + 1] >= '0' && line[i + 1] <= '7' && i + 3 < line.size()) {
                // Three octal digits make one byte: \303 is 195, or C3. Advancing by 3 lands on
                // the last digit, and the loop's own increment then moves past it.
                out += static_cast<char>(std::stoi(line.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                out += line[++i];
            }
            continue;
        }
        out += line[i];
    }
    return out;
}

TEST_F(PropertySetTest, SummariesAgreeWithLibgsf) {
    if (!fs::exists("/usr/bin/gsf")) GTEST_SKIP() << "gsf (libgsf-bin, installed by scripts/deps.sh) is missing";
    const fs::path folder = fs::path(ZD_SHARED_FIXTURES) / "visio";
    if (!fs::exists(folder)) GTEST_SKIP() << "no shared fixtures at \"" << ZD_SHARED_FIXTURES << "\"";
    int compared = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() != ".vsd") continue;
        std::unique_ptr<CompoundFile> f;
        ASSERT_EQ(CompoundFile::openCompoundFile(e.path().string(), 0, f), StatusOK) << e.path();
        const SummaryProperties s = readSummaryProperties(*f);
        // Pairs gsf's name for a property with a pointer to our field. The pointers refer into s,
        // which has to stay alive while the table is in use.
        const std::pair<const char*, const std::string*> fields[] = {
            {"dc:title", &s.title},         {"dc:subject", &s.subject},         {"dc:creator", &s.author},
            {"dc:keywords", &s.keywords},   {"dc:description", &s.comments},   {"meta:template", &s.templateName},
            {"gsf:last-saved-by", &s.lastAuthor}, {"meta:generator", &s.application}, {"gsf:category", &s.category},
            {"gsf:manager", &s.manager},    {"dc:publisher", &s.company}};
        for (const auto& [name, ours] : fields) {
            std::string out;
            const std::string command = "gsf props '" + e.path().string() + "' " + name + " 2>/dev/null";
            if (FILE* p = ::popen(command.c_str(), "r")) {
                char buf[4096];
                std::size_t n;
                while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
                ::pclose(p);
            }
            // gsf names absent properties "No property named ..."; ours are empty.
            const std::string theirs = out.find("= \"") == std::string::npos ? "" : unquoteGsf(out);
            EXPECT_EQ(*ours, theirs) << e.path().filename() << " " << name;
            ++compared;
        }
    }
    // Fails if the folder had no .vsd file, since nothing would have been compared.
    EXPECT_GT(compared, 0);
}
