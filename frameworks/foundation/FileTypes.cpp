/*
 * Answers which file type an extension, a MIME type, a block of bytes or a file on disk has, and
 * which types conform to which, from one process-wide table. The table is filled from a built-in
 * list on first use and can be extended at run time. Lookups hold one mutex shared and
 * registration holds it exclusively; internal helpers pass pointers into the table, so the public
 * functions copy what they return before the lock goes. For a file, its kind (folder or not) and
 * its extension decide first, and its leading bytes are read only when those settle nothing.
 */
#include "foundation/FileTypes.h"

#include <cctype>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <unordered_map>

namespace fnd {
namespace {

// Changes the ASCII letters alone, whatever the locale; bytes of UTF-8 sequences pass through
// untouched.
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// The built-in table. Order matters: for an extension listed by several types,
// typeForExtension answers the first. The platform's types come first, then
// other applications' types, then the types the application declares.
std::vector<FileType> builtInTypes() {
    // Names the last field of the entries below, declaredByApplication, which choose() looks at
    // when native types are preferred. The three lists before it are the parent types, the
    // extensions and the MIME types; in the last two the first item is the preferred one.
    const bool app = true;
    return {
        // Generic kinds.
        {TypeItem, "Item", {}, {}, {}, false},
        {TypeContent, "Content", {TypeItem}, {}, {}, false},
        {TypeCompositeContent, "Document", {TypeContent}, {}, {}, false},
        {TypeData, "Data", {TypeItem}, {}, {"application/octet-stream"}, false},
        {TypeDirectory, "Directory", {TypeItem}, {}, {"inode/directory"}, false},
        {TypeFolder, "Folder", {TypeDirectory}, {}, {"inode/directory"}, false},
        {TypeVolume, "Volume", {TypeFolder}, {}, {"inode/mount-point"}, false},
        {TypePackage, "Package", {TypeDirectory}, {}, {}, false},
        {TypeArchive, "Archive", {TypeData}, {}, {}, false},
        {TypeImage, "Image", {TypeData, TypeContent}, {}, {}, false},
        {TypeText, "Text", {TypeData, TypeContent}, {}, {}, false},

        // The platform's document, text and image types.
        {TypePlainText, "Plain Text", {TypeText}, {"txt", "text"}, {"text/plain"}, false},
        {TypeRTF, "Rich Text Document", {TypeText}, {"rtf"}, {"text/rtf", "application/rtf"}, false},
        {TypeHTML, "HTML Document", {TypeText}, {"html", "htm", "shtml"}, {"text/html"}, false},
        {TypeXML, "XML Document", {TypeText}, {"xml"}, {"application/xml", "text/xml"}, false},
        {TypePropertyList, "Property List", {TypeData}, {"plist"}, {}, false},
        {TypeXMLPropertyList, "XML Property List", {TypePropertyList, TypeXML}, {"plist"},
         {"application/x-plist"}, false},
        {TypeBinaryPropertyList, "Binary Property List", {TypePropertyList}, {"plist"},
         {"application/x-bplist"}, false},
        {TypePDF, "PDF Document", {TypeData, TypeCompositeContent}, {"pdf"}, {"application/pdf"}, false},
        {TypeEPS, "Encapsulated PostScript", {TypeData, TypeImage}, {"eps", "epsf"},
         {"image/x-eps", "application/postscript"}, false},
        {TypeSVG, "SVG Image", {TypeImage, TypeXML}, {"svg"}, {"image/svg+xml"}, false},
        {TypePNG, "PNG Image", {TypeImage}, {"png"}, {"image/png"}, false},
        {TypeJPEG, "JPEG Image", {TypeImage}, {"jpeg", "jpg", "jpe"}, {"image/jpeg"}, false},
        {TypeTIFF, "TIFF Image", {TypeImage}, {"tiff", "tif"}, {"image/tiff"}, false},
        {TypeGIF, "GIF Image", {TypeImage}, {"gif"}, {"image/gif"}, false},
        {TypeBMP, "BMP Image", {TypeImage}, {"bmp"}, {"image/bmp"}, false},
        {TypeGzip, "Gzip Archive", {TypeArchive}, {"gz", "gzip"}, {"application/gzip"}, false},
        {TypeZip, "Zip Archive", {TypeArchive}, {"zip"}, {"application/zip"}, false},

        // Types of other applications that share extensions with ours.
        {TypeVectorScriptSource, "VectorScript Source", {TypePlainText}, {"vss"}, {}, false},
        {TypeVectorWorksScript, "VectorScript", {TypePlainText}, {"vss"}, {}, false},
        {TypeXcodeProjectOther, "Xcode Project", {TypePackage}, {"xcodeproj"}, {}, false},

        // The application's native types. Single-file and package forms share
        // an extension; typeForFile tells them apart by kind.
        {TypeDravel, "ZorvDravel Drawing", {TypeData, TypeCompositeContent}, {"dravel"},
         {"application/vnd.zorvworks.dravel", "application/vnd.zorvworks.dravel+gzip",
          "application/vnd.zorvworks.dravel+zip"},
         app},
        {TypeDravelPackage, "ZorvDravel Drawing", {TypePackage, TypeCompositeContent}, {"dravel"}, {}, app},
        {TypeStencil, "ZorvDravel Stencil", {TypeData, TypeCompositeContent}, {"dvstencil"},
         {"application/vnd.zorvworks.dvstencil", "application/vnd.zorvworks.dvstencil+gzip",
          "application/vnd.zorvworks.dvstencil+zip"},
         app},
        {TypeStencilPackage, "ZorvDravel Stencil", {TypePackage, TypeCompositeContent}, {"dvstencil"}, {}, app},
        {TypeTemplate, "ZorvDravel Template", {TypeData, TypeCompositeContent}, {"dvtemplate"},
         {"application/vnd.zorvworks.dvtemplate", "application/vnd.zorvworks.dvtemplate+gzip",
          "application/vnd.zorvworks.dvtemplate+zip"},
         app},
        {TypeTemplatePackage, "ZorvDravel Template", {TypePackage, TypeCompositeContent}, {"dvtemplate"}, {}, app},
        {TypeDiagramStyle, "ZorvDravel Diagram Style", {TypeData, TypeCompositeContent}, {"diagramstyle"},
         {"application/vnd.zorvworks.diagramstyle", "application/vnd.zorvworks.diagramstyle+gzip",
          "application/vnd.zorvworks.diagramstyle+zip"},
         app},
        {TypeDiagramStylePackage, "ZorvDravel Diagram Style", {TypePackage, TypeCompositeContent},
         {"diagramstyle"}, {}, app},
        {TypeShortcuts, "ZorvDravel Keyboard Shortcuts", {TypeData, TypeContent}, {"dravel-shortcuts"},
         {"application/vnd.zorvworks.dravel-shortcuts"}, app},

        // Foreign types read by the import plug-ins.
        {TypeVisioDrawing, "Visio Drawing", {TypeData, TypeCompositeContent}, {"vsd", "vsdx", "vsdm"},
         {"application/vnd.visio", "application/vnd.ms-visio.drawing.main+xml",
          "application/vnd.ms-visio.drawing.macroEnabled.main+xml"},
         app},
        {TypeVisioStencil, "Visio Stencil", {TypeData, TypeCompositeContent}, {"vss", "vssx", "vssm"},
         {"application/vnd.visio", "application/vnd.ms-visio.stencil.main+xml",
          "application/vnd.ms-visio.stencil.macroEnabled.main+xml"},
         app},
        {TypeVisioTemplate, "Visio Template", {TypeData, TypeCompositeContent}, {"vst", "vstx", "vstm"},
         {"application/vnd.visio", "application/vnd.ms-visio.template.main+xml",
          "application/vnd.ms-visio.template.macroEnabled.main+xml"},
         app},
        {TypeVisioXML, "Visio XML Drawing", {TypeXML, TypeCompositeContent}, {"vdx"},
         {"application/vnd.visio.xml"}, app},
        {TypeVisioXMLStencil, "Visio XML Stencil", {TypeXML, TypeCompositeContent}, {"vsx"},
         {"application/vnd.visio.xml.stencil"}, app},
        {TypeVisioXMLTemplate, "Visio XML Template", {TypeXML, TypeCompositeContent}, {"vtx"},
         {"application/vnd.visio.xml.template"}, app},
        {TypeGraphvizDot, "Graphviz Graph", {TypePlainText}, {"dot", "gv"}, {"text/vnd.graphviz"}, app},
        {TypeTessaryTyline, "Tessary Outline", {TypeData, TypeCompositeContent}, {"tyline"},
         {"application/vnd.zorvworks.tessary.tyline"}, app},
        {TypeTessaryTyxline, "Tessary Outline", {TypeData, TypeCompositeContent}, {"tyxline"},
         {"application/vnd.zorvworks.tessary.tyxline"}, app},
        // The folder forms: a package holding contents.xml (and encryption.xml
        // when encrypted), read as the single-file type is.
        {TypeTessaryTylinePackage, "Tessary Outline", {TypePackage, TypeTessaryTyline}, {"tyline"}, {}, app},
        {TypeTessaryTyxlinePackage, "Tessary Outline", {TypePackage, TypeTessaryTyxline}, {"tyxline"}, {}, app},
        {TypeTessaryXMLTyline, "Tessary XML Outline", {TypeXML, TypeCompositeContent}, {"xmltyline"},
         {"application/vnd.zorvworks.tessary.xmltyline"}, app},
        {TypeTessaryXMLTylinePackage, "Tessary XML Outline", {TypePackage, TypeCompositeContent},
         {"xmltyline"}, {}, app},
        {TypeTessaryTy3, "Tessary 3 Outline", {TypeData, TypeCompositeContent}, {"ty3"},
         {"application/vnd.zorvworks.tessary.ty3"}, app},
        {TypeTessaryTy3Package, "Tessary 3 Outline", {TypePackage, TypeCompositeContent}, {"ty3"}, {}, app},
        {TypeNib, "Interface Builder Document", {TypeData, TypeCompositeContent}, {"nib", "xib"},
         {"application/x-interface-builder-nib"}, app},
        {TypeNibPackage, "Interface Builder Document", {TypePackage, TypeCompositeContent}, {"nib"}, {}, app},
        {TypeDiagramDocument, "Diagram! Document", {TypePackage, TypeCompositeContent}, {"diagram2"}, {}, app},
        {TypeDiagramPalette, "Diagram! Palette", {TypePackage, TypeCompositeContent}, {"diagram2palette"}, {}, app},
        {TypeXcodeProject, "Xcode Project", {TypePackage}, {"xcodeproj", "pbproj"}, {}, app},
        {TypeFramework, "Framework", {TypeDirectory}, {"framework"}, {}, app},
        {TypeEOModel, "EOModel", {TypePackage}, {"eomodeld"}, {}, app},
        {TypeIllustrator, "Adobe Illustrator Document", {TypeData, TypeImage}, {"ai"},
         {"application/illustrator"}, app},
    };
}

// The types in registration order, with an index from identifier to position. The order is part of
// the answer, because lookups by extension or MIME type take the first match. The class does no
// locking itself; callers hold tableMutex().
class Table {
public:
    // Goes through add() so that built-in entries get the same lower-casing and indexing as those
    // registered later.
    Table() {
        for (auto& t : builtInTypes()) add(std::move(t));
    }

    // Adds a type or replaces the one with the same identifier. A replacement keeps its old
    // position and so its rank among types sharing an extension, while a new type goes to the end,
    // behind the built-in ones.
    void add(FileType t) {
        // candidates() lower-cases only the extension it is asked for, so the stored ones must be
        // lower case already. MIME types stay as written; typeForMIMEType lowers both sides.
        for (auto& e : t.extensions) e = lower(e);
        auto it = index_.find(t.identifier);
        if (it != index_.end()) {
            types_[it->second] = std::move(t);
        } else {
            // The index entry has to be made first: it copies the identifier before t is moved
            // away, and size() is still the position the new type will get.
            index_.emplace(t.identifier, types_.size());
            types_.push_back(std::move(t));
        }
    }

    // The pointer aims into types_, so it holds only until the next add(), which may reallocate
    // the vector or overwrite the entry. Null for an unknown identifier.
    const FileType* find(std::string_view id) const {
        auto it = index_.find(std::string(id));
        return it == index_.end() ? nullptr : &types_[it->second];
    }

    // Whether parent is type itself or can be reached through conformsTo. TypeSVG, for one,
    // conforms to TypeText by way of TypeXML. An empty name on either side conforms to nothing.
    bool conforms(std::string_view type, std::string_view parent) const {
        if (type.empty() || parent.empty()) return false;
        // Breadth-first over the parents; the visited set guards against cycles
        // that a run-time registration might introduce.
        std::vector<std::string> queue{std::string(type)};
        std::set<std::string> seen;
        for (std::size_t i = 0; i < queue.size(); ++i) {
            // A copy, not a reference: the push_back below may reallocate the queue while cur is
            // in use.
            const std::string cur = queue[i];
            // Tested before the table is consulted, so an unregistered type still conforms to
            // itself, and a parent that is named in conformsTo but not registered is still found.
            if (cur == parent) return true;
            // Also saves work without any cycle: TypeImage and TypeText share parents, so a type
            // under both would otherwise walk them twice.
            if (!seen.insert(cur).second) continue;
            if (const FileType* t = find(cur))
                for (const auto& p : t->conformsTo) queue.push_back(p);
        }
        return false;
    }

    const std::vector<FileType>& all() const { return types_; }

private:
    std::vector<FileType> types_;
    std::unordered_map<std::string, std::size_t> index_;
};

// A function-local static, so it is ready even when a type is registered during static
// initialisation of another file. The mutex is not recursive: code holding it must use the
// internal helpers and not the public functions below, which lock it again.
std::shared_mutex& tableMutex() {
    static std::shared_mutex m;
    return m;
}

// Built by the first caller. The language makes other threads wait for that construction, so it is
// sound even when the first callers hold just the shared lock. Callers take tableMutex() before
// using the result.
Table& table() {
    static Table t;
    return t;
}

// The types listing the extension, in table order and without regard to case. The pointers aim
// into the table, so the caller must keep the lock for as long as it uses them. An empty extension
// matches nothing.
std::vector<const FileType*> candidates(const Table& t, std::string_view extension) {
    std::vector<const FileType*> r;
    if (extension.empty()) return r;
    const std::string ext = lower(extension);
    for (const auto& type : t.all())
        if (std::find(type.extensions.begin(), type.extensions.end(), ext) != type.extensions.end())
            r.push_back(&type);
    return r;
}

// The first candidate, or the first the application declares when preferNative.
std::string choose(const std::vector<const FileType*>& c, bool preferNative) {
    // For "vss" the candidates are two VectorScript types and then the Visio stencil: the plain
    // choice is the first VectorScript type, the native one is TypeVisioStencil. With no native
    // candidate the first one is still answered.
    if (c.empty()) return {};
    if (preferNative)
        for (const FileType* t : c)
            if (t->declaredByApplication) return t->identifier;
    return c.front()->identifier;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

std::string pathFromURL(std::string_view s) {
    if (!startsWith(s, "file://")) return std::string(s);
    s.remove_prefix(7);
    // "file://localhost/x" and "file:///x".
    if (startsWith(s, "localhost/")) s.remove_prefix(9);
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // Decodes only a complete escape: "%41" becomes 4 * 16 + 1 = 65, 'A'. A percent sign
        // without two hex digits after it is kept as it stands.
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
            // Skips the two digits; the loop's own step passes the percent sign.
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Tells a volume from an ordinary folder by comparing the folder with its parent. st must be the
// stat result for path itself. When the parent cannot be examined the answer is false, and the
// caller reports a folder.
bool isMountPoint(const std::string& path, const struct stat& st) {
    if (path == "/") return true;
    std::string parent = path;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    // Appending "/.." lets the file system find the parent, so for a symbolic link to a folder it
    // is the parent of the target, which matches the stat that followed the link.
    parent += "/..";
    struct stat pst;
    if (::stat(parent.c_str(), &pst) != 0) return false;
    // A different device means something is mounted here. On the same device, an equal inode means
    // the folder is its own parent, which is the root reached under another spelling such as "//".
    return pst.st_dev != st.st_dev || pst.st_ino == st.st_ino;
}

}  // namespace

// Waits until running lookups are done, since the change may move or overwrite entries they point
// to. An existing type with the same identifier is replaced.
void registerFileType(FileType type) {
    std::unique_lock lock(tableMutex());
    table().add(std::move(type));
}

// Copies the whole entry while the lock is held, so the caller's copy is unaffected by later
// registrations. When the identifier is unknown, out is left as it was.
bool fileTypeWithIdentifier(std::string_view identifier, FileType& out) {
    std::shared_lock lock(tableMutex());
    const FileType* t = table().find(identifier);
    if (!t) return false;
    out = *t;
    return true;
}

bool isKnownType(std::string_view identifier) {
    std::shared_lock lock(tableMutex());
    return table().find(identifier) != nullptr;
}

bool isTypeDeclaredByApplication(std::string_view identifier) {
    std::shared_lock lock(tableMutex());
    const FileType* t = table().find(identifier);
    return t && t->declaredByApplication;
}

// A type conforms to itself, registered or not; an empty name gives false.
bool typeConformsTo(std::string_view type, std::string_view parent) {
    std::shared_lock lock(tableMutex());
    return table().conforms(type, parent);
}

// In table order, so the first item is what typeForExtension answers. Folder and single-file forms
// both appear: "nib" gives TypeNib and TypeNibPackage.
std::vector<std::string> typesForExtension(std::string_view extension) {
    std::shared_lock lock(tableMutex());
    std::vector<std::string> r;
    for (const FileType* t : candidates(table(), extension)) r.push_back(t->identifier);
    return r;
}

std::string typeForExtension(std::string_view extension) {
    std::shared_lock lock(tableMutex());
    return choose(candidates(table(), extension), false);
}

std::string typeForExtensionPreferringNative(std::string_view extension) {
    std::shared_lock lock(tableMutex());
    return choose(candidates(table(), extension), true);
}

// The first extension listed, in lower case and without a dot: "jpeg" for TypeJPEG. Empty both for
// an unknown type and for one without extensions, such as TypeFolder.
std::string preferredExtensionForType(std::string_view type) {
    std::shared_lock lock(tableMutex());
    const FileType* t = table().find(type);
    return t && !t->extensions.empty() ? t->extensions.front() : std::string();
}

std::vector<std::string> extensionsForType(std::string_view type) {
    std::shared_lock lock(tableMutex());
    const FileType* t = table().find(type);
    return t ? t->extensions : std::vector<std::string>{};
}

std::string preferredMIMETypeForType(std::string_view type) {
    std::shared_lock lock(tableMutex());
    const FileType* t = table().find(type);
    return t && !t->mimeTypes.empty() ? t->mimeTypes.front() : std::string();
}

// Several types may list one MIME type, and the first in the table wins: "application/vnd.visio"
// gives TypeVisioDrawing, though the stencil and template list it too. The string is compared
// whole, so parameters such as "; charset=utf-8" must be removed beforehand.
std::string typeForMIMEType(std::string_view mimeType) {
    std::shared_lock lock(tableMutex());
    const std::string m = lower(mimeType);
    for (const auto& t : table().all())
        for (const auto& tm : t.mimeTypes)
            if (lower(tm) == m) return t.identifier;
    return {};
}

// Works byte by byte, so a space becomes %20 and a UTF-8 "é" becomes %C3%A9. Slashes stay, as they
// separate the components, and a percent sign itself turns into %25, which lets pathFromURL
// restore the path exactly.
std::string percentEncodedPath(std::string_view path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // unsigned char matters twice: isalnum is undefined for negative values, and c >> 4 must stay
    // within 0 to 15 to index the digits.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string fileURLForPath(std::string_view path) { return "file://" + percentEncodedPath(path); }

// Accepts a path or a file URL and looks at the last component alone, after dropping trailing
// slashes, so "x/plan.dravel/" gives "dravel". The case is kept as written; the lookups by
// extension ignore it.
std::string pathExtension(std::string_view pathOrURL) {
    std::string path = pathFromURL(pathOrURL);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    const std::string_view name =
        std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    // The last dot counts, so "a.tar.gz" gives "gz".
    const std::size_t dot = name.rfind('.');
    // No dot, a leading dot only (".hidden"), or a trailing dot: no extension.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return std::string(name.substr(dot + 1));
}

// Recognises a type by the leading bytes; they may be cut off anywhere, and input too short for a
// signature just fails to match it. Empty when nothing matches.
std::string typeForContents(std::string_view b) {
    if (startsWith(b, "%PDF")) return TypePDF;
    if (startsWith(b, "\x89PNG\r\n\x1a\n")) return TypePNG;
    if (startsWith(b, "\xFF\xD8\xFF")) return TypeJPEG;
    if (startsWith(b, "GIF87a") || startsWith(b, "GIF89a")) return TypeGIF;
    // These two signatures contain a zero byte, at which a plain literal would be cut off, so
    // their length is given explicitly.
    if (startsWith(b, std::string_view("II*\0", 4)) || startsWith(b, std::string_view("MM\0*", 4)))
        return TypeTIFF;
    if (startsWith(b, "bplist00")) return TypeBinaryPropertyList;
    if (startsWith(b, "\x1f\x8b")) return TypeGzip;
    std::string_view x = b;
    // Text may begin with a byte order mark and blank space before its first tag; the binary
    // signatures above must stand at the very start.
    if (startsWith(x, "\xEF\xBB\xBF")) x.remove_prefix(3);
    while (!x.empty() && (x.front() == ' ' || x.front() == '\n' || x.front() == '\r' || x.front() == '\t'))
        x.remove_prefix(1);
    if (startsWith(x, "<?xml") || startsWith(x, "<!DOCTYPE") || startsWith(x, "<plist")) {
        // Searches all the bytes passed in, because the plist tag usually follows the XML
        // declaration. Through typeForFile that is at most the first 1024 bytes.
        if (x.find("<!DOCTYPE plist") != std::string_view::npos || x.find("<plist") != std::string_view::npos)
            return TypeXMLPropertyList;
        return TypeXML;
    }
    return {};
}

// Decides from the file's kind and extension first, and from its contents only for a plain file
// that no type fits. A known extension therefore wins over the contents: a PNG image named "x.txt"
// is plain text.
Result<std::string> typeForFile(const std::string& pathOrURL, bool preferNative) {
    const std::string path = pathFromURL(pathOrURL);
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        // errno is saved before the calls that follow can change it. An empty path never reached
        // stat, so it gets the code of a missing file.
        const int err = path.empty() ? ENOENT : errno;
        Error e = Error::posix(err, path);
        // ENOTDIR arises when a component in the middle is a plain file, as in "a.txt/b"; for the
        // user that is also a missing file. Other failures, such as denied permission, go back as
        // the POSIX error.
        if (err == ENOENT || err == ENOTDIR) {
            Error r(PlatformErrorDomain, FileReadNoSuchFileError,
                    "The file “" + path + "” couldn't be opened because there is no such file.");
            r.withUnderlying(std::move(e));
            return r;
        }
        return e;
    }
    const std::string ext = pathExtension(path);
    const bool isDir = S_ISDIR(st.st_mode);

    std::vector<const FileType*> fitting;
    {
        // Held for this block alone, so no file is read under the lock. The pointers in fitting
        // must not be used once it ends.
        std::shared_lock lock(tableMutex());
        // Keeps the types whose kind matches the disk: a folder "Main.nib" leaves TypeNibPackage,
        // a plain file of that name TypeNib. A folder called "notes.txt" leaves nothing and ends
        // up as a folder below.
        for (const FileType* t : candidates(table(), ext))
            if (table().conforms(t->identifier, TypeDirectory) == isDir) fitting.push_back(t);
        std::string chosen = choose(fitting, preferNative);
        if (!chosen.empty()) return chosen;
    }
    if (isDir) return std::string(isMountPoint(path, st) ? TypeVolume : TypeFolder);

    // A file that cannot be opened is not an error here: the read yields no bytes, nothing is
    // recognised, and the answer is TypeData.
    std::ifstream in(path, std::ios::binary);
    char buf[1024];
    in.read(buf, sizeof buf);
    // gcount() is the number of bytes really read; for a file under 1024 bytes the rest of buf is
    // uninitialised.
    const std::string sniffed = typeForContents(std::string_view(buf, static_cast<std::size_t>(in.gcount())));
    return sniffed.empty() ? std::string(TypeData) : sniffed;
}

}  // namespace fnd
