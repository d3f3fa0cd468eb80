// Metafile pictures: an enhanced metafile becomes a PDF picture through the
// helper; a damaged one, a Windows metafile, or no converter keep the grey
// stand-in and the import's picture error.

#include <filesystem>

#include <gtest/gtest.h>

#include "DravelShapes/Shape.h"
#include "DravelShapes/StyleElements.h"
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
    const fnd::Bytes junk{'n', 'o', 't', ' ', 'E', 'M', 'F'};
    EXPECT_TRUE(DPVisioBinaryConverter::convertMetafile(junk, reason).empty());
    EXPECT_NE(reason.find("not an enhanced metafile"), std::string::npos) << reason;

    DPVisioXMLImporter::setMetafileConverter(&DPVisioBinaryConverter::convertMetafile);
    auto o = importXML(pageWith(picture("1", 1, "EnhMetaFile", base64(emf))));
    ASSERT_EQ(graphicsOf(o, 0).size(), 1u);
    EXPECT_TRUE(graphicsOf(o, 0)[0]->imageFill());
    EXPECT_FALSE(o.imageReadError);

    // A Windows metafile and a damaged enhanced one keep the grey stand-in.
    auto bad = importXML(pageWith(picture("1", 1, "MetaFile", base64(emf)) + picture("2", 3, "EnhMetaFile", "AQAAAGwAAAA=")));
    for (const auto& g : graphicsOf(bad, 0)) {
        EXPECT_FALSE(g->imageFill());
        EXPECT_EQ(g->fillStyle()->color().hexString(), draw::Color::fromRGB255(128, 128, 128).hexString());
    }
    EXPECT_TRUE(bad.imageReadError);
    DPVisioXMLImporter::setMetafileConverter({});
}
