/*
 * Checks how a file gets its type identifier: from a graph of parent types, from its extension or
 * MIME type, from its first bytes, and from what is found at a path on disk. The earlier tests
 * walk tables of cases and touch no files, while the FileTypesOnDisk fixture makes real files and
 * folders for typeForFile, which combines the other lookups. Types registered at run time are not
 * taken out again, so that test keeps to identifiers and extensions which no other case here
 * relies on.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/FileTypes.h"

namespace fs = std::filesystem;
using namespace fnd;

namespace {

// Conformance runs from a type up to its parents and never back down, so TypeDravel conforms to
// TypeData but TypeData does not conform to TypeDravel. A type may have several parents:
// TypeDravel reaches both TypeData and TypeCompositeContent.
TEST(FileTypes, ConformanceIsReflexiveAndTransitive) {
    struct Case {
        const char* type;
        const char* parent;
        bool conforms;
    };
    // The last rows fix the edges. An identifier that is not in the table still conforms to
    // itself, but not to TypeItem, and the empty string conforms to nothing, not even to itself,
    // so comparing the two strings is not enough.
    const Case cases[] = {
        {TypeDravel, TypeDravel, true},
        {TypeDravel, TypeData, true},
        {TypeDravel, TypeCompositeContent, true},
        {TypeDravel, TypeContent, true},
        {TypeDravel, TypeItem, true},
        {TypeDravel, TypePackage, false},
        {TypeDravelPackage, TypePackage, true},
        {TypeDravelPackage, TypeDirectory, true},
        {TypeDravelPackage, TypeData, false},
        {TypeStencilPackage, TypeCompositeContent, true},
        {TypeFolder, TypeDirectory, true},
        {TypeVolume, TypeFolder, true},
        {TypePackage, TypeFolder, false},  // a package opens as a document, not as a folder
        {TypePNG, TypeImage, true},
        {TypeJPEG, TypeData, true},
        {TypeSVG, TypeImage, true},
        {TypePDF, TypeCompositeContent, true},
        {TypeHTML, TypeText, true},
        {TypeVisioXMLStencil, TypeXML, true},
        {TypeVisioXMLStencil, TypeVisioStencil, false},
        {TypeXMLPropertyList, TypeXML, true},
        {TypeGraphvizDot, TypePlainText, true},
        {TypeData, TypeDravel, false},
        {"com.example.unknown", "com.example.unknown", true},
        {"com.example.unknown", TypeItem, false},
        {"", "", false},
        {TypeDravel, "", false},
    };
    // The pair is streamed into the message because one assertion line serves the whole table.
    for (const auto& c : cases)
        EXPECT_EQ(typeConformsTo(c.type, c.parent), c.conforms) << c.type << " -> " << c.parent;
}

// The two directions are not inverses. "jpg" gives TypeJPEG, which gives back "jpeg", and several
// extensions may share one type, as "vsd" and "vsdx" do.
TEST(FileTypes, ExtensionsMapToTypesAndBack) {
    struct Case {
        const char* extension;
        const char* type;
    };
    // Upper and lower case are alike here, and an unknown or empty extension answers an empty
    // string rather than an error.
    const Case cases[] = {
        {"dravel", TypeDravel},       {"DRAVEL", TypeDravel},         {"dvstencil", TypeStencil},
        {"dvtemplate", TypeTemplate}, {"diagramstyle", TypeDiagramStyle}, {"dravel-shortcuts", TypeShortcuts},
        {"pdf", TypePDF},             {"svg", TypeSVG},               {"png", TypePNG},
        {"jpg", TypeJPEG},            {"JPEG", TypeJPEG},             {"tif", TypeTIFF},
        {"gif", TypeGIF},             {"bmp", TypeBMP},               {"html", TypeHTML},
        {"txt", TypePlainText},       {"rtf", TypeRTF},               {"xml", TypeXML},
        {"vsd", TypeVisioDrawing},    {"vsdx", TypeVisioDrawing},     {"vdx", TypeVisioXML},
        {"vsx", TypeVisioXMLStencil}, {"vtx", TypeVisioXMLTemplate},  {"vst", TypeVisioTemplate},
        {"dot", TypeGraphvizDot},     {"gv", TypeGraphvizDot},        {"eomodeld", TypeEOModel},
        {"ai", TypeIllustrator},      {"eps", TypeEPS},               {"nosuchextension", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(typeForExtensionPreferringNative(c.extension), c.type) << c.extension;

    EXPECT_EQ(preferredExtensionForType(TypeDravel), "dravel");
    // The flat file and the package share one extension, so the extension alone cannot tell them
    // apart; typeForFile settles it by the kind of item on disk.
    EXPECT_EQ(preferredExtensionForType(TypeDravelPackage), "dravel");
    EXPECT_EQ(preferredExtensionForType(TypeTemplate), "dvtemplate");
    EXPECT_EQ(preferredExtensionForType(TypeVisioStencil), "vss");
    EXPECT_EQ(preferredExtensionForType(TypeJPEG), "jpeg");
    // A folder has no extension of its own, and it answers the same empty string as an unknown
    // identifier.
    EXPECT_EQ(preferredExtensionForType(TypeFolder), "");
    EXPECT_EQ(preferredExtensionForType("com.example.unknown"), "");
    EXPECT_EQ(preferredMIMETypeForType(TypePDF), "application/pdf");
    EXPECT_EQ(preferredMIMETypeForType(TypeSVG), "image/svg+xml");
    // MIME types are matched without regard to case too.
    EXPECT_EQ(typeForMIMEType("IMAGE/PNG"), TypePNG);
    EXPECT_EQ(typeForMIMEType("application/x-nothing"), "");
}

TEST(FileTypes, TypesTheApplicationDeclaresWinSharedExtensions) {
    // Other applications claim ".vss" and ".xcodeproj" too, and come first in the table.
    EXPECT_EQ(typeForExtension("vss"), TypeVectorScriptSource);
    // The plain lookup takes the first claimant, and the preferring one passes over it for a type
    // the application declares.
    EXPECT_EQ(typeForExtensionPreferringNative("vss"), TypeVisioStencil);
    EXPECT_EQ(typeForExtensionPreferringNative("VSS"), TypeVisioStencil);
    EXPECT_EQ(typeForExtension("xcodeproj"), TypeXcodeProjectOther);
    EXPECT_EQ(typeForExtensionPreferringNative("xcodeproj"), TypeXcodeProject);
    const auto all = typesForExtension("vss");
    // The size must hold before all[2] is read, hence ASSERT. The application's own type comes
    // last of the three, so a lookup that merely took the first would miss it.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2], TypeVisioStencil);
    // Without a type of the application's own, the first type answers.
    EXPECT_EQ(typeForExtensionPreferringNative("plist"), TypePropertyList);
}

TEST(FileTypes, RegisteringAtRunTimeAddsOrReplaces) {
    // The extension is given in capitals and found in small letters. The closing true is what
    // isTypeDeclaredByApplication answers below.
    registerFileType({"com.example.test.sketch", "Sketch", {TypeData}, {"SKTCH"}, {"application/x-sketch"}, true});
    EXPECT_EQ(typeForExtension("sktch"), "com.example.test.sketch");
    EXPECT_TRUE(typeConformsTo("com.example.test.sketch", TypeItem));
    EXPECT_TRUE(isTypeDeclaredByApplication("com.example.test.sketch"));

    // Registering a known identifier replaces the whole entry and merges nothing: the old
    // extension stops answering, and the parents change from data to package.
    registerFileType({"com.example.test.sketch", "Sketch", {TypePackage}, {"sketch2"}, {}, false});
    EXPECT_EQ(typeForExtension("sktch"), "");
    EXPECT_EQ(typeForExtension("sketch2"), "com.example.test.sketch");
    EXPECT_TRUE(typeConformsTo("com.example.test.sketch", TypeDirectory));
    EXPECT_FALSE(typeConformsTo("com.example.test.sketch", TypeData));

    // A cycle introduced by a registration does not hang conformance.
    registerFileType({"com.example.test.a", "", {"com.example.test.b"}, {}, {}, false});
    registerFileType({"com.example.test.b", "", {"com.example.test.a"}, {}, {}, false});
    // The walk goes from a to b and back to a without meeting TypeItem, so it has to notice
    // visited types and answer false.
    EXPECT_FALSE(typeConformsTo("com.example.test.a", TypeItem));
    EXPECT_TRUE(typeConformsTo("com.example.test.a", "com.example.test.b"));
}

TEST(FileTypes, PathExtension) {
    // Only the last path component counts, after a trailing slash is dropped, and a leading dot
    // begins a name, not an extension. File URLs are percent-decoded before the dot is sought:
    // "x%2Edot" becomes "x.dot" and gives "dot".
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b.dravel", "dravel"},   {"/a/b.dravel/", "dravel"}, {"b.tar.gz", "gz"},
        {"/a.b/c", ""},              {"/a/.hidden", ""},         {"/a/b.", ""},
        {"", ""},                    {"file:///tmp/My%20File.vss", "vss"},
        {"file:///tmp/x%2Edot", "dot"},
    };
    for (const auto& [path, ext] : cases) EXPECT_EQ(pathExtension(path), ext) << path;
}

TEST(FileTypes, ContentSniffing) {
    // The TIFF rows pass a length because they contain a NUL, at which a plain literal would be
    // cut short. A byte order mark and blanks before the XML declaration are skipped, and an
    // incomplete signature such as "%PD" matches nothing.
    const std::pair<std::string, const char*> cases[] = {
        {"%PDF-1.7\n", TypePDF},
        {"\x89PNG\r\n\x1a\n....", TypePNG},
        {"\xFF\xD8\xFF\xE0", TypeJPEG},
        {"GIF89a..", TypeGIF},
        {std::string("II*\0", 4), TypeTIFF},
        {std::string("MM\0*", 4), TypeTIFF},
        {"bplist00....", TypeBinaryPropertyList},
        {"\x1f\x8b\x08", TypeGzip},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"x\" \"y\">\n<plist>", TypeXMLPropertyList},
        {"\xEF\xBB\xBF  <?xml version=\"1.0\"?><svg/>", TypeXML},
        {"hello", ""},
        {"", ""},
        {"%PD", ""},
    };
    for (const auto& [bytes, type] : cases) EXPECT_EQ(typeForContents(bytes), type) << bytes;
}

class FileTypesOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's directory.
        dir_ = fs::temp_directory_path() / ("zd-filetypes-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string file(const std::string& name, const std::string& contents) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(dir_ / name, std::ios::binary) << contents;
        return (dir_ / name).string();
    }
    std::string folder(const std::string& name) {
        fs::create_directories(dir_ / name);
        return (dir_ / name).string();
    }
    fs::path dir_;
};

TEST_F(FileTypesOnDisk, KindDecidesBetweenFileAndPackageTypes) {
    EXPECT_EQ(*typeForFile(file("flat.dravel", "<?xml")), TypeDravel);
    EXPECT_EQ(*typeForFile(folder("pack.dravel")), TypeDravelPackage);
    // The trailing slash stays in the returned path, so this also covers finding the extension in
    // front of it.
    EXPECT_EQ(*typeForFile(folder("pack.dvstencil/")), TypeStencilPackage);
    EXPECT_EQ(*typeForFile(folder("pack.ty3")), TypeTessaryTy3Package);
    EXPECT_EQ(*typeForFile(file("outline.ty3", "x")), TypeTessaryTy3);
    EXPECT_EQ(*typeForFile(folder("pack.tyline")), TypeTessaryTylinePackage);
    EXPECT_EQ(*typeForFile(folder("pack.tyxline")), TypeTessaryTyxlinePackage);
    EXPECT_EQ(*typeForFile(file("outline.tyxline", "x")), TypeTessaryTyxline);
    // The folder forms are read as their single-file types are.
    EXPECT_TRUE(typeConformsTo(TypeTessaryTyxlinePackage, TypeTessaryTyxline));
    EXPECT_TRUE(typeConformsTo(TypeTessaryTylinePackage, TypePackage));
    EXPECT_EQ(*typeForFile(folder("Plain Folder")), TypeFolder);
    // A directory with a file type's extension is still a folder.
    EXPECT_EQ(*typeForFile(folder("odd.png")), TypeFolder);
    // Unlike "odd.png", this extension belongs to a type that a directory may have, so the folder
    // does not fall back to TypeFolder.
    EXPECT_EQ(*typeForFile(folder("Model.eomodeld")), TypeEOModel);
    EXPECT_EQ(*typeForFile("/"), TypeVolume);
}

TEST_F(FileTypesOnDisk, ExtensionThenContents) {
    // The extension decides when it is known, whatever the contents.
    EXPECT_EQ(*typeForFile(file("picture.png", "%PDF-1.4")), TypePNG);
    // Contents are consulted only when the extension is missing or, as in the next case, unknown.
    EXPECT_EQ(*typeForFile(file("noext", "%PDF-1.4")), TypePDF);
    EXPECT_EQ(*typeForFile(file("image.unknownext", "GIF87a")), TypeGIF);
    // The literal is converted up to its NUL, so three bytes reach the file, and they suffice.
    EXPECT_EQ(*typeForFile(file("compressed", "\x1f\x8b\x08\x00")), TypeGzip);
    EXPECT_EQ(*typeForFile(file("list", "bplist00")), TypeBinaryPropertyList);
    // With neither extension nor bytes to go by, typeForFile falls back to TypeData, where
    // typeForContents answers an empty string.
    EXPECT_EQ(*typeForFile(file("empty", "")), TypeData);
    EXPECT_EQ(*typeForFile(file("shapes.vss", "")), TypeVectorScriptSource);
    EXPECT_EQ(*typeForFile(file("shapes2.vss", ""), /*preferNative=*/true), TypeVisioStencil);
    // The helper's path starts with a slash, so the joined URL has an empty host.
    EXPECT_EQ(*typeForFile("file://" + file("url.dot", "digraph{}")), TypeGraphvizDot);
}

TEST_F(FileTypesOnDisk, MissingFileIsAnError) {
    // The extension is a known one, yet the answer is an error: the item must exist before its
    // name counts.
    auto r = typeForFile((dir_ / "missing.dravel").string());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is(PlatformErrorDomain, FileReadNoSuchFileError));
    EXPECT_FALSE(typeForFile(""));
}

}  // namespace
