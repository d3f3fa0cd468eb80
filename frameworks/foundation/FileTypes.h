#pragma once
// File types: one table of type identifiers (dotted names such as
// "com.zorvworks.zorvdravel.dravel") with their conformance, filename
// extensions and MIME types. Type identifiers are the identity of file types
// everywhere in the program; extensions and MIME types map onto them here.
//
// Conformance is reflexive and transitive: a drawing package conforms to
// "public.package", which conforms to "public.directory" and "public.item".
// Extensions are compared without regard to ASCII case.
//
// The table starts with the platform's types, the types of other applications
// that the application must know about, and the types the application itself
// declares (its native types and the foreign types its import plug-ins read).
// More can be registered at run time. Thread-safe.

#include <string>
#include <string_view>
#include <vector>

#include "foundation/Result.h"

namespace fnd {

// Generic kinds and the platform's types.
inline constexpr const char* TypeItem = "public.item";
inline constexpr const char* TypeContent = "public.content";
inline constexpr const char* TypeCompositeContent = "public.composite-content";
inline constexpr const char* TypeData = "public.data";
inline constexpr const char* TypeDirectory = "public.directory";
inline constexpr const char* TypeFolder = "public.folder";
inline constexpr const char* TypeVolume = "public.volume";
inline constexpr const char* TypePackage = "public.package";
inline constexpr const char* TypeArchive = "public.archive";
inline constexpr const char* TypeImage = "public.image";
inline constexpr const char* TypeText = "public.text";
inline constexpr const char* TypePlainText = "public.plain-text";
inline constexpr const char* TypeRTF = "public.rtf";
inline constexpr const char* TypeHTML = "public.html";
inline constexpr const char* TypeXML = "public.xml";
inline constexpr const char* TypePropertyList = "public.property-list";
inline constexpr const char* TypeXMLPropertyList = "public.xml-property-list";
inline constexpr const char* TypeBinaryPropertyList = "public.binary-property-list";
inline constexpr const char* TypePDF = "com.adobe.pdf";
inline constexpr const char* TypeEPS = "com.adobe.encapsulated-postscript";
inline constexpr const char* TypeSVG = "public.svg-image";
inline constexpr const char* TypePNG = "public.png";
inline constexpr const char* TypeJPEG = "public.jpeg";
inline constexpr const char* TypeTIFF = "public.tiff";
inline constexpr const char* TypeGIF = "com.compuserve.gif";
inline constexpr const char* TypeBMP = "com.microsoft.bmp";
inline constexpr const char* TypeGzip = "org.gnu.gnu-zip-archive";
inline constexpr const char* TypeZip = "public.zip-archive";

// The application's native types.
inline constexpr const char* TypeDravel = "com.zorvworks.zorvdravel.dravel";
inline constexpr const char* TypeDravelPackage = "com.zorvworks.zorvdravel.dravel-package";
inline constexpr const char* TypeStencil = "com.zorvworks.zorvdravel.dvstencil";
inline constexpr const char* TypeStencilPackage = "com.zorvworks.zorvdravel.dvstencil-package";
inline constexpr const char* TypeTemplate = "com.zorvworks.zorvdravel.template";
inline constexpr const char* TypeTemplatePackage = "com.zorvworks.zorvdravel.template-package";
inline constexpr const char* TypeDiagramStyle = "com.zorvworks.zorvdravel.diagramstyle";
inline constexpr const char* TypeDiagramStylePackage = "com.zorvworks.zorvdravel.diagramstyle-package";
inline constexpr const char* TypeShortcuts = "com.zorvworks.zorvdravel.dravel-shortcuts";

// Foreign types that the import plug-ins read.
inline constexpr const char* TypeVisioDrawing = "com.zorvworks.foreign-types.ms-visio";
inline constexpr const char* TypeVisioStencil = "com.zorvworks.foreign-types.ms-visio.stencil";
inline constexpr const char* TypeVisioTemplate = "com.zorvworks.foreign-types.ms-visio.template";
inline constexpr const char* TypeVisioXML = "com.zorvworks.foreign-types.ms-visio.xml";
inline constexpr const char* TypeVisioXMLStencil = "com.zorvworks.foreign-types.ms-visio.xml.stencil";
inline constexpr const char* TypeVisioXMLTemplate = "com.zorvworks.foreign-types.ms-visio.xml.template";
inline constexpr const char* TypeVectorScriptSource = "com.barebones.bbedit.vectorscript-source";
inline constexpr const char* TypeVectorWorksScript = "net.nemetschek.vectorworks.vectorscript";
inline constexpr const char* TypeGraphvizDot = "com.zorvworks.foreign-types.graphviz-dot";
inline constexpr const char* TypeTessaryTyline = "com.zorvworks.tessary.tyline";
inline constexpr const char* TypeTessaryTyxline = "com.zorvworks.tessary.tyxline";
inline constexpr const char* TypeTessaryXMLTyline = "com.zorvworks.tessary.xmltyline";
inline constexpr const char* TypeTessaryTylinePackage = "com.zorvworks.tessary.tyline-package";
inline constexpr const char* TypeTessaryTyxlinePackage = "com.zorvworks.tessary.tyxline-package";
inline constexpr const char* TypeTessaryXMLTylinePackage = "com.zorvworks.tessary.xmltyline-package";
inline constexpr const char* TypeTessaryTy3 = "com.zorvworks.tessary.ty3";
inline constexpr const char* TypeTessaryTy3Package = "com.zorvworks.tessary.ty3-package";
inline constexpr const char* TypeNib = "com.zorvworks.foreign-types.interface-builder-nib";
inline constexpr const char* TypeNibPackage = "com.zorvworks.foreign-types.interface-builder-nib-package";
inline constexpr const char* TypeDiagramDocument = "com.zorvworks.foreign-types.diagram2";
inline constexpr const char* TypeDiagramPalette = "com.zorvworks.foreign-types.diagram2-palette";
inline constexpr const char* TypeXcodeProject = "com.zorvworks.foreign-types.apple-xcode";
inline constexpr const char* TypeXcodeProjectOther = "com.apple.xcode.project";
inline constexpr const char* TypeFramework = "com.zorvworks.foreign-types.apple-framework";
inline constexpr const char* TypeEOModel = "com.zorvworks.foreign-types.eomodel";
inline constexpr const char* TypeIllustrator = "com.zorvworks.foreign-types.ai";

struct FileType {
    std::string identifier;
    std::string description;              // for people: "ZorvDravel Drawing"
    std::vector<std::string> conformsTo;  // direct parents
    std::vector<std::string> extensions;  // the first is the preferred one; lower case
    std::vector<std::string> mimeTypes;   // the first is the preferred one
    // Declared by the application itself (its native types and the foreign
    // types it imports), as opposed to the platform's or other applications'.
    bool declaredByApplication = false;
};

// Adds a type, or replaces the type with the same identifier (keeping its
// place in the table, which decides which type an extension answers first).
void registerFileType(FileType type);
// The type with the identifier; false when unknown.
bool fileTypeWithIdentifier(std::string_view identifier, FileType& out);
bool isKnownType(std::string_view identifier);
bool isTypeDeclaredByApplication(std::string_view identifier);

// True when type is parent or one of its ancestors. An unknown type conforms
// to nothing but itself; an empty identifier conforms to nothing.
bool typeConformsTo(std::string_view type, std::string_view parent);

// Every type that lists the extension, in table order.
std::vector<std::string> typesForExtension(std::string_view extension);
// The first type that lists the extension; empty when none does.
std::string typeForExtension(std::string_view extension);
// As typeForExtension, but a type the application declares wins over the
// platform's and other applications' types for the same extension.
std::string typeForExtensionPreferringNative(std::string_view extension);
// The preferred (first) extension of the type; empty when unknown or none.
std::string preferredExtensionForType(std::string_view type);
std::vector<std::string> extensionsForType(std::string_view type);
std::string preferredMIMETypeForType(std::string_view type);
// The first type that lists the MIME type; empty when none does.
std::string typeForMIMEType(std::string_view mimeType);

// The extension of the last component of a path or file URL, without the dot:
// "a/b.dravel" and "a/b.dravel/" give "dravel"; "a/b", "a/.hidden" and "" give "".
std::string pathExtension(std::string_view pathOrURL);

// The path with every byte but letters, digits and "/-_.~" percent-encoded,
// and "file://" followed by that.
std::string percentEncodedPath(std::string_view path);
std::string fileURLForPath(std::string_view path);

// The type of a file on disk. A directory takes the directory type of its
// extension (a package) or else is a folder (a volume when it is a mount
// point); a file takes the non-directory type of its extension, or else is
// recognised by its first bytes (PDF, PNG, JPEG, GIF, TIFF, XML and binary
// property lists, XML, gzip), or else is plain data.
// Fails when the file cannot be examined (no such file: FileReadNoSuchFileError).
Result<std::string> typeForFile(const std::string& pathOrURL, bool preferNative = false);
// The type recognised from the first bytes of a file's contents; empty when none.
std::string typeForContents(std::string_view firstBytes);

}  // namespace fnd
