#pragma once
// kit::Pasteboard: named places for data of several types at once (copy and
// paste, drag and drop, the shared find string, fonts, rulers).
//
// Writing starts with declareTypes (which clears the contents, takes a new
// owner and counts a change) and goes on with setData for each type. An owner
// may leave a declared type's data out and give it when first asked:
// provideDataForType is called once, the first time the type's data is read,
// and what it sets is kept.
//
// The general and drag pasteboards are bridged to Qt's clipboard and drag
// data in a running application, with type identifiers mapped to MIME types
// (public.utf8-plain-text <-> text/plain;charset=utf-8, public.png <->
// image/png, ..., other types as application/x-zorvdravel-<type>). File
// URLs and URLs (one per line) travel together as text/uri-list: what comes
// in splits into file: URIs (file URLs) and the others (URLs). Under
// tests (ZD_RUNNING_TESTS, or the offscreen platform) every pasteboard lives
// in memory only.
//
// Owners are non-owning pointers: an owner that goes away first calls
// Pasteboard::forgetOwner.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Value.h"

namespace kit {

class Pasteboard;

inline constexpr const char* PasteboardNameGeneral = "ZorvGeneralPboard";
inline constexpr const char* PasteboardNameDrag = "ZorvDragPboard";
inline constexpr const char* PasteboardNameFind = "ZorvFindPboard";
inline constexpr const char* PasteboardNameFont = "ZorvFontPboard";
inline constexpr const char* PasteboardNameRuler = "ZorvRulerPboard";

inline constexpr const char* PasteboardTypeString = "public.utf8-plain-text";
inline constexpr const char* PasteboardTypePNG = "public.png";
inline constexpr const char* PasteboardTypeTIFF = "public.tiff";
inline constexpr const char* PasteboardTypePDF = "com.adobe.pdf";
inline constexpr const char* PasteboardTypeSVG = "public.svg-image";
inline constexpr const char* PasteboardTypeRTF = "public.rtf";
inline constexpr const char* PasteboardTypeHTML = "public.html";
inline constexpr const char* PasteboardTypeFileURL = "public.file-url";
inline constexpr const char* PasteboardTypeURL = "public.url";
// Eight bytes: red, green, blue and alpha as 16-bit native-endian numbers
// (what application/x-color carries).
inline constexpr const char* PasteboardTypeColor = "com.zorvworks.kit.color";
inline constexpr const char* PasteboardTypeJPEG = "public.jpeg";
inline constexpr const char* PasteboardTypeGIF = "com.compuserve.gif";
inline constexpr const char* PasteboardTypeBMP = "com.microsoft.bmp";
inline constexpr const char* PasteboardTypeEPS = "com.adobe.encapsulated-postscript";
// A URL and its title separated by "\r" (text/x-moz-url, whose separator is a newline).
inline constexpr const char* PasteboardTypeURLWithTitle = "org.mozilla.url-with-title";

class PasteboardOwner {
public:
    virtual ~PasteboardOwner() = default;
    // Sets the data of a declared type the first time it is asked for.
    virtual void provideDataForType(Pasteboard& pasteboard, const std::string& type) = 0;
    // The owner lost the pasteboard (someone declared new contents).
    virtual void pasteboardChangedOwner(Pasteboard&) {}
};

class Pasteboard {
public:
    static Pasteboard& general();
    // The pasteboard of that name, made on first use (kept until releaseGlobally).
    static Pasteboard& withName(const std::string& name);
    // A new pasteboard with a name nobody else uses.
    static Pasteboard& withUniqueName();
    // Forgets the pasteboard's name and contents (a later withName makes a new one).
    // The pasteboard object itself stays valid until the process ends.
    void releaseGlobally();
    // Clears owner from every pasteboard that has it.
    static void forgetOwner(PasteboardOwner* owner);

    const std::string& name() const;

    // New contents of these types; answers the new change count.
    long declareTypes(const std::vector<std::string>& types, PasteboardOwner* owner);
    // More types in the current contents; answers the change count (0 when
    // the pasteboard refused them: declare anew with all the types then).
    long addTypes(const std::vector<std::string>& types, PasteboardOwner* owner);
    // Tests: addTypes refuses every type while on (as some desktops' clipboards do).
    static void setRefusesAddedTypesForTesting(bool on);
    // Empties the pasteboard; answers the new change count.
    long clearContents();

    // Setting data of a type not declared adds it. False when the value cannot be stored.
    bool setData(std::string bytes, const std::string& type);
    bool setString(const std::string& text, const std::string& type = PasteboardTypeString);
    // Stored as an XML property list (binary when binary is true).
    bool setPropertyList(const fnd::Value& plist, const std::string& type, bool binary = false);

    // The data of the type (asking the owner once when it was left out); none when absent.
    std::optional<std::string> dataForType(const std::string& type);
    std::optional<std::string> stringForType(const std::string& type = PasteboardTypeString);
    // Null when absent or not a property list.
    fnd::Value propertyListForType(const std::string& type);

    // The lines of a URL type (file URLs or URLs), comments and blanks left out.
    std::vector<std::string> URLsForType(const std::string& type);
    // Writes URLs, one per line, under a URL type.
    bool setURLs(const std::vector<std::string>& urls, const std::string& type);
    // A colour as red, green, blue and alpha (0..1).
    bool setColorComponents(const std::array<double, 4>& rgba);
    std::optional<std::array<double, 4>> colorComponents();

    // The first of types the pasteboard holds, "" when none.
    std::string availableTypeFromArray(const std::vector<std::string>& types);
    std::vector<std::string> types();
    long changeCount() const;

    // The type-to-MIME table of the Qt bridge.
    static std::string mimeTypeForType(const std::string& type);
    static std::string typeForMimeType(const std::string& mime);

    struct Impl;
    Impl& impl() const { return *d_; }
    ~Pasteboard();

private:
    explicit Pasteboard(std::string name);
    std::unique_ptr<Impl> d_;
};

}  // namespace kit
