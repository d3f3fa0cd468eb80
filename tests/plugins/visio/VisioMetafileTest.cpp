// Metafile pictures: enhanced and Windows metafiles become PDF pictures
// through the helper; a damaged one, or no converter, keep the grey stand-in
// and the import's picture error.

#include <filesystem>

#include <gtest/gtest.h>

#include "DravelShapes/Shape.h"
#include "DravelShapes/StyleElements.h"
#include "draw/Image.h"
#include "VisioTestSupport.h"
#include "binary/DPVisioBinaryConverter.h"
#include "foundation/PropertyListSupport.h"

namespace fs = std::filesystem;
using namespace visiotest;

namespace {

void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 255);
}

// A small enhanced metafile: its header, one rectangle and the end record.
std::string rectangleMetafile() {
    std::string r;
    for (std::uint32_t v : {1u, 88u, 0u, 0u, 100u, 100u, 0u, 0u, 2540u, 2540u, 0x464D4520u, 0x10000u, 132u, 3u}) put32(r, v);
    r += std::string("\x01\x00\x00\x00", 4);  // handles 1, reserved 0
    for (std::uint32_t v : {0u, 0u, 0u, 1024u, 768u, 320u, 240u}) put32(r, v);
    for (std::uint32_t v : {43u, 24u, 10u, 10u, 90u, 90u}) put32(r, v);  // rectangle
    for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) put32(r, v);         // end of file
    return r;
}

void put16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 255);
    s += static_cast<char>(v >> 8);
}

// A small placeable Windows metafile, one inch square: its window and one rectangle.
std::string rectangleWindowsMetafile() {
    std::string records;
    auto record = [&](std::uint16_t function, std::initializer_list<std::uint16_t> params) {
        put32(records, static_cast<std::uint32_t>(3 + params.size()));
        put16(records, function);
        for (std::uint16_t p : params) put16(records, p);
    };
    record(0x020B, {0, 0});                 // window origin
    record(0x020C, {1440, 1440});           // window extent
    record(0x041B, {1300, 1300, 140, 140});  // rectangle
    record(0x0000, {});                     // end of file
    std::string placeable;
    put32(placeable, 0x9AC6CDD7u);
    for (std::uint16_t v : {0, 0, 0, 1440, 1440, 1440}) put16(placeable, v);
    put32(placeable, 0);
    std::uint16_t checksum = 0;
    for (std::size_t i = 0; i < 20; i += 2)
        checksum ^= static_cast<std::uint16_t>(static_cast<unsigned char>(placeable[i]) |
                                               static_cast<unsigned char>(placeable[i + 1]) << 8);
    put16(placeable, checksum);
    std::string header;
    for (std::uint16_t v : {1, 9, 0x300}) put16(header, v);
    put32(header, static_cast<std::uint32_t>(9 + records.size() / 2));
    put16(header, 0);
    put32(header, 7);
    put16(header, 0);
    return placeable + header + records;
}

std::string fromBase64(std::string_view text) {
    fnd::Bytes bytes;
    if (!fnd::plist::decodeBase64(text, bytes)) return {};
    return std::string(bytes.begin(), bytes.end());
}

std::string base64(const std::string& bytes) {
    std::string out;
    fnd::plist::appendBase64(out, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return out;
}

std::string picture(const std::string& id, double x, const std::string& type, const std::string& data) {
    return "<Shape ID='" + id + "' Type='Foreign'>" + xform(x, 1, 1, 1) + "<ForeignData ForeignType='" + type + "'>" +
           data + "</ForeignData>" + polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>";
}

}  // namespace

TEST(VisioMetafileTest, EnhancedMetafilesBecomePDFPictures) {
    const fs::path helper = fs::path(ZD_VISIO_PLUGIN_BUNDLE) / "zd-visio-convert";
    if (!fs::exists(helper)) GTEST_SKIP() << "the helper is not built";
    Shape::LibraryScope library;
    DPVisioBinaryConverter::setHelperPath(helper.string());
    DPVisioBinaryConverter::setTimeLimit(60);
    ASSERT_EQ(rectangleMetafile().size(), 132u);

    std::string reason;
    const std::string emf = rectangleMetafile();
    const fnd::Bytes pdf = DPVisioBinaryConverter::convertMetafile(fnd::Bytes(emf.begin(), emf.end()), reason);
    ASSERT_FALSE(pdf.empty()) << reason;
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
    const std::string wmf = rectangleWindowsMetafile();
    const fnd::Bytes wmfPDF = DPVisioBinaryConverter::convertMetafile(fnd::Bytes(wmf.begin(), wmf.end()), reason);
    ASSERT_FALSE(wmfPDF.empty()) << reason;
    EXPECT_EQ(std::string(wmfPDF.begin(), wmfPDF.begin() + 5), "%PDF-");
    // Neither picture selects a brush, so neither rectangle may fill black:
    // the enhanced one fills with the device context's white stock brush (the
    // converter starts with a black one); libwmf fills nothing. Both keep the
    // margins of their frame (the Windows one by its placeable header, where
    // libwmf would crop to the drawing) and draw a black outline.
    struct Drawn {
        const char* name;
        const fnd::Bytes& pdf;
        int size;          // points
        int outline;       // x of the left edge, points
        bool whiteInside;  // else clear
    } drawn[] = {{"enhanced", pdf, 100, 10, true}, {"Windows", wmfPDF, 72, 7, false}};
    for (const Drawn& d : drawn) {
        auto image = draw::Image::fromData(d.pdf);
        ASSERT_TRUE(image.ok()) << d.name;
        auto pixels = (*image)->rasterize(1.0);
        ASSERT_TRUE(pixels.ok()) << d.name;
        EXPECT_EQ((*pixels)->pixelWidth(), d.size) << d.name;
        EXPECT_EQ((*pixels)->pixelHeight(), d.size) << d.name;
        const draw::Rgba8 inside = (*pixels)->colorAt(d.size / 2, d.size / 2);
        const draw::Rgba8 white{255, 255, 255, 255}, clear{};
        EXPECT_EQ(inside, d.whiteInside ? white : clear) << d.name;
        EXPECT_EQ((*pixels)->colorAt(2, 2).a, 0) << d.name;
        const draw::Rgba8 edge = (*pixels)->colorAt(d.outline, d.size / 2);
        EXPECT_GT(edge.a, 128) << d.name;
        EXPECT_LT(edge.r, 100) << d.name;
    }
    struct Refused {
        const char* name;
        std::string bytes;
    } refused[] = {
        {"no metafile", "not EMF"},
        {"a Windows metafile cut in its records", wmf.substr(0, 60)},
        {"an enhanced metafile cut in its header", emf.substr(0, 60)},
        // Fuzzing findings: an enhanced metafile whose header claims more bytes
        // than it has, a header whose largest record is 3 GB.
        {"an enhanced metafile claiming more bytes than it has",
         fromBase64("AQAAAFgAAAAAAAAAAAAAZAAAAABkAAAAAAAAAAAAAADsCQAA7AkAACBFTUYAAAEAhAAAAAMAAAABAAAAAAAAAFoAAABaAAAADgAAABQAA"
                    "AAAAAAAEAAAABQAAAA=")},
        {"an enhanced metafile whose records run past its end", emf.substr(0, 112) + std::string(20, '\0')},
        {"a Windows metafile claiming a huge record",
         fromBase64("183GmgAAAAAAAKAFoAWgBQAAAACxUgEACQAAAycAAABDAAAFAFsAAAAAAAUAAAALAgAAAAAFAAAADAKgBaAFCgAAACQDAwBkAG"
                                  "QAFAXIALwUAgUHAAAAGwQUBRQFCgCMAAMAAAAAAA==")},
    };
    for (const Refused& r : refused) {
        reason.clear();
        EXPECT_TRUE(DPVisioBinaryConverter::convertMetafile(fnd::Bytes(r.bytes.begin(), r.bytes.end()), reason).empty())
            << r.name;
        EXPECT_FALSE(reason.empty()) << r.name;
    }

    DPVisioXMLImporter::setMetafileConverter(&DPVisioBinaryConverter::convertMetafile);
    // Either kind of metafile under either foreign type: the bytes tell which.
    auto o = importXML(pageWith(picture("1", 1, "EnhMetaFile", base64(emf)) + picture("2", 3, "MetaFile", base64(wmf)) +
                                picture("3", 5, "MetaFile", base64(emf))));
    ASSERT_EQ(graphicsOf(o, 0).size(), 3u);
    for (const auto& g : graphicsOf(o, 0)) EXPECT_TRUE(g->imageFill());
    EXPECT_FALSE(o.imageReadError);

    // Damaged metafiles keep the grey stand-in.
    auto bad = importXML(pageWith(picture("1", 1, "MetaFile", base64(wmf.substr(0, 60))) +
                                  picture("2", 3, "EnhMetaFile", "AQAAAGwAAAA=")));
    ASSERT_EQ(graphicsOf(bad, 0).size(), 2u);
    for (const auto& g : graphicsOf(bad, 0)) {
        EXPECT_FALSE(g->imageFill());
        EXPECT_EQ(g->fillStyle()->color().hexString(), draw::Color::fromRGB255(128, 128, 128).hexString());
    }
    EXPECT_TRUE(bad.imageReadError);
    DPVisioXMLImporter::setMetafileConverter({});
}
