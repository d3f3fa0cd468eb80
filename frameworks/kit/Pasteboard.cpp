#include "kit/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>

#include "foundation/PropertyList.h"
#include "kit/FilePromise.h"
#include "kit/PasteboardQt.h"
#include "kit/TestHooks.h"
#include "kit/QtBridge.h"

namespace kit {

struct Pasteboard::Impl {
    std::string name;
    // In order of declaration and without duplicates. A type listed here but missing from data is
    // a lazy one, still to be given by the owner.
    std::vector<std::string> types;
    std::map<std::string, std::string> data;
    std::set<std::string> asked;  // lazy types whose owner was asked already
    PasteboardOwner* owner = nullptr;
    // Raised when the contents are replaced (declareTypes, clearContents, loadMimeData), not when
    // types or data are added to them.
    long changeCount = 0;
    bool bridged = false;        // the general pasteboard in a running application
    // Starting at -1 while the counter starts at 0 makes the first read import what the clipboard
    // already holds.
    long importedQtChanges = -1; // the Qt clipboard change last imported
};

namespace {

// Names only: the pointers are owned by released(), so erasing an entry here does not destroy the
// pasteboard.
std::map<std::string, Pasteboard*>& registry() {
    static std::map<std::string, Pasteboard*> r;
    return r;
}
// Owns every pasteboard from the moment withName makes it, not just the released ones, which keeps
// references handed out earlier valid.
std::vector<std::unique_ptr<Pasteboard>>& released() {
    static std::vector<std::unique_ptr<Pasteboard>> r;
    return r;
}
long uniqueCounter = 0;
// Counts the clipboard's dataChanged signals; each bridged pasteboard compares it with its
// importedQtChanges.
long qtClipboardChanges = 0;
bool bridgesForTesting = false;

struct MimeEntry {
    const char* type;
    const char* mime;
};
// Searched from the top in both directions. Two types share text/uri-list, so a lookup by that
// MIME type answers the file URL type, which comes first; exportBytes and loadMimeData therefore
// treat URI lists before they use the table.
constexpr MimeEntry kMimeTable[] = {
    {PasteboardTypeString, "text/plain;charset=utf-8"},
    {PasteboardTypePNG, "image/png"},
    {PasteboardTypeTIFF, "image/tiff"},
    {PasteboardTypePDF, "application/pdf"},
    {PasteboardTypeSVG, "image/svg+xml"},
    {PasteboardTypeRTF, "text/rtf"},
    {PasteboardTypeHTML, "text/html"},
    {PasteboardTypeFileURL, "text/uri-list"},
    {PasteboardTypeURL, "text/uri-list"},
    {PasteboardTypeJPEG, "image/jpeg"},
    {PasteboardTypeGIF, "image/gif"},
    {PasteboardTypeBMP, "image/bmp"},
    {PasteboardTypeEPS, "application/postscript"},
    {PasteboardTypeColor, "application/x-color"},
    {PasteboardTypeURLWithTitle, "text/x-moz-url"},
};
constexpr const char* kURIListMime = "text/uri-list";
bool refusesAddedTypes = false;

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // A "\r\n" pair gives an empty line between its two characters, which is dropped, so all three
    // line endings work. The bound includes size() because substr may start there; the step past
    // the end then stops the loop.
    while (from <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line[0] != '#') out.push_back(line);
        from = end + 1;
    }
    return out;
}

bool isFileURI(const std::string& url) { return url.rfind("file:", 0) == 0; }

// UTF-16 (what browsers put under text/x-moz-url) to UTF-8; other bytes stay.
std::string fromUTF16IfWide(const QByteArray& bytes) {
    // A guess from the bytes: ASCII characters, which URLs consist of, have a zero byte each in
    // UTF-16, while UTF-8 text normally has none. "ab" in UTF-16 is four bytes with two zeros and
    // is converted.
    if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes.contains('\0')) {
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        QByteArray utf8 = text.toUtf8();
        return std::string(utf8.constData(), std::size_t(utf8.size()));
    }
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// The bytes of a MIME type as other programs read them.
QByteArray exportBytes(Pasteboard& pb, const std::string& mime) {
    // Both URL types travel under this one MIME type, so their lines are joined, files first, each
    // ended with "\r\n" as the format wants.
    if (mime == kURIListMime) {
        std::string out;
        for (const char* t : {PasteboardTypeFileURL, PasteboardTypeURL})
            for (const std::string& url : pb.URLsForType(t)) out += url + "\r\n";
        return QByteArray(out.data(), qsizetype(out.size()));
    }
    std::string type = mime == "text/plain" ? std::string(PasteboardTypeString) : Pasteboard::typeForMimeType(mime);
    auto d = pb.dataForType(type);
    if (!d) return {};
    // Undoes what loadMimeData does: the separator becomes a newline again and the UTF-8 text
    // becomes UTF-16 in native byte order, two bytes for each unit.
    if (type == PasteboardTypeURLWithTitle) {
        std::string text = *d;
        std::replace(text.begin(), text.end(), '\r', '\n');
        QString wide = QString::fromUtf8(text.data(), qsizetype(text.size()));
        return QByteArray(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
    }
    return QByteArray(d->data(), qsizetype(d->size()));
}
constexpr const char* kPrivateMimePrefix = "application/x-zorvdravel-";

// Lazy clipboard data: Qt asks for a format when someone pastes.
class PasteboardMimeData : public QMimeData {
public:
    // Holds a bare pointer, which cannot dangle while the process runs because pasteboards are
    // kept until its end.
    explicit PasteboardMimeData(Pasteboard* pb) : pb_(pb) {}
    QStringList formats() const override {
        QStringList out;
        // Reads the type list directly instead of through types(), which would start an import
        // from the clipboard while Qt is asking about it.
        for (auto& t : pb_->impl().types) {
            QString mime = QString::fromStdString(Pasteboard::mimeTypeForType(t));
            if (!out.contains(mime)) out << mime;
        }
        if (pb_->impl().data.count(PasteboardTypeString) || std::count(pb_->impl().types.begin(), pb_->impl().types.end(),
                                                                       std::string(PasteboardTypeString)))
            out << QStringLiteral("text/plain");
        return out;
    }
    bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

protected:
    QVariant retrieveData(const QString& mime, QMetaType) const override {
        QByteArray bytes = exportBytes(*pb_, mime.toStdString());
        if (bytes.isEmpty()) return {};
        return bytes;
    }

private:
    Pasteboard* pb_;
};

// The clipboard takes ownership of the object. The counter is noted after setMimeData, which can
// raise it through dataChanged; a signal that arrives later is caught by the type check in
// pullFromQt.
void pushToQt(Pasteboard& pb) {
    if (!pb.impl().bridged) return;
    if (auto* cb = QGuiApplication::clipboard()) {
        cb->setMimeData(new PasteboardMimeData(&pb));
        pb.impl().importedQtChanges = qtClipboardChanges;  // our own change
    }
}

// Takes the system clipboard's contents when another program changed it.
void pullFromQt(Pasteboard& pb) {
    auto& d = pb.impl();
    if (!d.bridged || d.importedQtChanges == qtClipboardChanges) return;
    QClipboard* cb = QGuiApplication::clipboard();
    // What we put there ourselves is this pasteboard already.
    if (!cb || dynamic_cast<const PasteboardMimeData*>(cb->mimeData())) {
        d.importedQtChanges = qtClipboardChanges;
        return;
    }
    // Noted before loading, because loading tells the old owner, who may read this pasteboard
    // again; that nested read must not import a second time.
    d.importedQtChanges = qtClipboardChanges;
    pasteboardqt::loadMimeData(pb, cb->mimeData());
}

}  // namespace

Pasteboard::Pasteboard(std::string name) : d_(std::make_unique<Impl>()) { d_->name = std::move(name); }
Pasteboard::~Pasteboard() = default;

Pasteboard& Pasteboard::withName(const std::string& name) {
    auto& r = registry();
    if (auto it = r.find(name); it != r.end()) return *it->second;
    auto* pb = new Pasteboard(name);
    released().emplace_back(pb);  // kept for the process
    r[name] = pb;
    // Decided once, when the pasteboard is made: a later change of bridgesForTesting has no effect
    // on one that exists.
    if (name == PasteboardNameGeneral && (!qtbridge::isHeadless() || bridgesForTesting)) {
        qtbridge::ensureQtApplication();
        if (auto* cb = QGuiApplication::clipboard()) {
            pb->d_->bridged = true;
            QObject::connect(cb, &QClipboard::dataChanged, [] { ++qtClipboardChanges; });
        }
    }
    return *pb;
}

Pasteboard& Pasteboard::general() { return withName(PasteboardNameGeneral); }

Pasteboard& Pasteboard::withUniqueName() {
    for (;;) {
        // The counter only goes up, so a released name is not handed out again; the loop steps
        // over names somebody took through withName.
        std::string name = "ZorvUniquePboard-" + std::to_string(++uniqueCounter);
        if (!registry().count(name)) return withName(name);
    }
}

// The owner is dropped without a pasteboardChangedOwner call, and clearing bridged stops both
// pushing to and pulling from Qt.
void Pasteboard::releaseGlobally() {
    registry().erase(d_->name);
    d_->types.clear();
    d_->data.clear();
    d_->asked.clear();
    d_->owner = nullptr;
    d_->bridged = false;
}

// Declared types whose data the owner had not given yet stay listed but read as absent from then
// on.
void Pasteboard::forgetOwner(PasteboardOwner* owner) {
    for (auto& [name, pb] : registry())
        if (pb->d_->owner == owner) pb->d_->owner = nullptr;
}

const std::string& Pasteboard::name() const { return d_->name; }

long Pasteboard::declareTypes(const std::vector<std::string>& types, PasteboardOwner* owner) {
    PasteboardOwner* old = d_->owner;
    d_->types.clear();
    d_->data.clear();
    d_->asked.clear();
    d_->owner = owner;
    for (auto& t : types)
        if (std::find(d_->types.begin(), d_->types.end(), t) == d_->types.end()) d_->types.push_back(t);
    ++d_->changeCount;
    // Called once the new state is in place, so the old owner sees the new contents. An owner that
    // declares again is not told it lost anything.
    if (old && old != owner) old->pasteboardChangedOwner(*this);
    pushToQt(*this);
    return d_->changeCount;
}

void Pasteboard::setRefusesAddedTypesForTesting(bool on) { refusesAddedTypes = on; }

long Pasteboard::addTypes(const std::vector<std::string>& types, PasteboardOwner* owner) {
    if (refusesAddedTypes) return 0;
    for (auto& t : types)
        if (std::find(d_->types.begin(), d_->types.end(), t) == d_->types.end()) d_->types.push_back(t);
    // A null owner leaves the present one in charge. The asked set is kept too, so a type already
    // asked for in vain is not asked for again, even from a new owner.
    if (owner) d_->owner = owner;
    pushToQt(*this);
    return d_->changeCount;
}

long Pasteboard::clearContents() {
    PasteboardOwner* old = d_->owner;
    d_->types.clear();
    d_->data.clear();
    d_->asked.clear();
    d_->owner = nullptr;
    ++d_->changeCount;
    if (old) old->pasteboardChangedOwner(*this);
    pushToQt(*this);
    return d_->changeCount;
}

// Neither counts a change nor pushes to Qt: the object put up by declareTypes looks the bytes up
// at paste time, so data set after declaring is still found.
bool Pasteboard::setData(std::string bytes, const std::string& type) {
    if (type.empty()) return false;
    if (std::find(d_->types.begin(), d_->types.end(), type) == d_->types.end()) d_->types.push_back(type);
    d_->data[type] = std::move(bytes);
    return true;
}

bool Pasteboard::setString(const std::string& text, const std::string& type) { return setData(text, type); }

bool Pasteboard::setPropertyList(const fnd::Value& plist, const std::string& type, bool binary) {
    auto bytes = binary ? fnd::writeBinaryPropertyList(plist) : fnd::writeXMLPropertyList(plist);
    if (!bytes) return false;
    return setData(std::move(*bytes), type);
}

std::optional<std::string> Pasteboard::dataForType(const std::string& type) {
    pullFromQt(*this);
    if (auto it = d_->data.find(type); it != d_->data.end()) return it->second;
    if (std::find(d_->types.begin(), d_->types.end(), type) == d_->types.end()) return std::nullopt;
    if (d_->owner && !d_->asked.count(type)) {
        // Marked before the call, so an owner that reads the same type while providing it gets
        // none instead of being called again without end.
        d_->asked.insert(type);
        const long count = d_->changeCount;
        d_->owner->provideDataForType(*this, type);
        if (count != d_->changeCount) return std::nullopt;  // the owner replaced the contents
        if (auto it = d_->data.find(type); it != d_->data.end()) return it->second;
    }
    return std::nullopt;
}

std::optional<std::string> Pasteboard::stringForType(const std::string& type) { return dataForType(type); }

fnd::Value Pasteboard::propertyListForType(const std::string& type) {
    auto d = dataForType(type);
    if (!d) return {};
    auto v = fnd::readPropertyList(*d);
    return v ? *v : fnd::Value();
}

std::vector<std::string> Pasteboard::URLsForType(const std::string& type) {
    auto d = dataForType(type);
    return d ? splitLines(*d) : std::vector<std::string>{};
}

bool Pasteboard::setURLs(const std::vector<std::string>& urls, const std::string& type) {
    std::string text;
    // The last URL ends with a newline as well, which splitLines ignores. An empty list stores
    // empty data, and the type still counts as present.
    for (const auto& u : urls) text += u + "\n";
    return setData(std::move(text), type);
}

bool Pasteboard::setColorComponents(const std::array<double, 4>& rgba) {
    std::uint16_t parts[4];
    for (int i = 0; i < 4; ++i)
        parts[i] = static_cast<std::uint16_t>(std::lround(std::clamp(rgba[std::size_t(i)], 0.0, 1.0) * 65535.0));
    return setData(std::string(reinterpret_cast<const char*>(parts), sizeof parts), PasteboardTypeColor);
}

std::optional<std::array<double, 4>> Pasteboard::colorComponents() {
    auto d = dataForType(PasteboardTypeColor);
    // Any size other than four 16-bit numbers is refused, so the copy below stays within the data.
    if (!d || d->size() != 8) return std::nullopt;
    std::uint16_t parts[4];
    std::memcpy(parts, d->data(), sizeof parts);
    return std::array<double, 4>{parts[0] / 65535.0, parts[1] / 65535.0, parts[2] / 65535.0, parts[3] / 65535.0};
}

std::string Pasteboard::availableTypeFromArray(const std::vector<std::string>& types) {
    pullFromQt(*this);
    // The caller's order decides, not the pasteboard's. Lazy types count as held, and their owner
    // is not asked for data.
    for (auto& t : types)
        if (std::find(d_->types.begin(), d_->types.end(), t) != d_->types.end()) return t;
    return {};
}

std::vector<std::string> Pasteboard::types() {
    pullFromQt(*this);
    return d_->types;
}

long Pasteboard::changeCount() const {
    // Importing changes the pasteboard, hence the cast; without it, code that polls the count
    // would miss copies made in other programs.
    pullFromQt(const_cast<Pasteboard&>(*this));
    return d_->changeCount;
}

std::string Pasteboard::mimeTypeForType(const std::string& type) {
    for (auto& e : kMimeTable)
        if (type == e.type) return e.mime;
    return kPrivateMimePrefix + type;
}

std::string Pasteboard::typeForMimeType(const std::string& mime) {
    for (auto& e : kMimeTable)
        if (mime == e.mime) return e.type;
    if (mime == "text/plain") return PasteboardTypeString;
    // The reverse of mimeTypeForType for types outside the table: the prefix comes off and the
    // type name is left. Unknown MIME types give "", which loadMimeData skips.
    if (mime.rfind(kPrivateMimePrefix, 0) == 0) return mime.substr(std::string(kPrivateMimePrefix).size());
    return {};
}

namespace testing {

// Call before the general pasteboard is first used, since withName reads the flag only on
// creation.
void bridgeGeneralPasteboardToSystemClipboard() { bridgesForTesting = true; }

std::vector<std::string> systemClipboardFormats() {
    qtbridge::ensureQtApplication();
    std::vector<std::string> out;
    if (QClipboard* cb = QGuiApplication::clipboard())
        if (const QMimeData* m = cb->mimeData())
            for (const QString& f : m->formats()) out.push_back(f.toStdString());
    return out;
}

std::optional<std::string> systemClipboardData(const std::string& mime) {
    qtbridge::ensureQtApplication();
    QClipboard* cb = QGuiApplication::clipboard();
    const QMimeData* m = cb ? cb->mimeData() : nullptr;
    if (!m || !m->hasFormat(QString::fromStdString(mime))) return std::nullopt;
    QByteArray bytes = m->data(QString::fromStdString(mime));
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Goes in as a plain QMimeData, so pullFromQt imports it as it would another program's copy.
void setSystemClipboardData(const std::vector<std::pair<std::string, std::string>>& data) {
    qtbridge::ensureQtApplication();
    auto* m = new QMimeData;
    for (const auto& [mime, bytes] : data)
        m->setData(QString::fromStdString(mime), QByteArray(bytes.data(), qsizetype(bytes.size())));
    if (QClipboard* cb = QGuiApplication::clipboard()) cb->setMimeData(m);
    else delete m;
}

}  // namespace testing

namespace pasteboardqt {

// Fetches all the data now, unlike PasteboardMimeData, so the result does not depend on the
// pasteboard afterwards. The caller owns it.
void* makeMimeData(Pasteboard& pb) {
    auto* m = new QMimeData;
    for (const auto& type : pb.types()) {
        const std::string mime = Pasteboard::mimeTypeForType(type);
        if (m->hasFormat(QString::fromStdString(mime))) continue;
        QByteArray bytes = exportBytes(pb, mime);
        // Empty data that is present still travels as an empty format; only a type with no data at
        // all is left out.
        if (bytes.isEmpty() && !pb.dataForType(type)) continue;
        m->setData(QString::fromStdString(mime), bytes);
        if (type == PasteboardTypeString) m->setData(QStringLiteral("text/plain"), bytes);
    }
    return m;
}

void loadMimeData(Pasteboard& pb, const void* mimeData) {
    const auto* m = static_cast<const QMimeData*>(mimeData);
    auto& d = pb.impl();
    PasteboardOwner* old = d.owner;
    d.types.clear();
    d.data.clear();
    d.asked.clear();
    d.owner = nullptr;
    ++d.changeCount;
    if (old) old->pasteboardChangedOwner(pb);
    if (!m) return;
    auto put = [&d](const std::string& type, std::string bytes) {
        if (type.empty() || d.data.count(type)) return;
        d.types.push_back(type);
        d.data[type] = std::move(bytes);
    };
    for (const QString& f : m->formats()) {
        const std::string mime = f.toStdString();
        // Asking for a promised file's data asks its source to write it: only at the drop.
        if (mime == PasteboardTypeFilePromise) continue;
        QByteArray bytes = m->data(f);
        if (mime == kURIListMime) {
            std::string files, others;
            for (const std::string& url : splitLines(std::string(bytes.constData(), std::size_t(bytes.size()))))
                (isFileURI(url) ? files : others) += url + "\n";
            if (!files.empty()) put(PasteboardTypeFileURL, files);
            if (!others.empty()) put(PasteboardTypeURL, others);
            continue;
        }
        std::string type = Pasteboard::typeForMimeType(mime);
        if (type == PasteboardTypeURLWithTitle) {
            std::string text = fromUTF16IfWide(bytes);
            std::replace(text.begin(), text.end(), '\n', '\r');
            put(type, text);
            continue;
        }
        put(type, std::string(bytes.constData(), std::size_t(bytes.size())));
    }
}

}  // namespace pasteboardqt

}  // namespace kit
