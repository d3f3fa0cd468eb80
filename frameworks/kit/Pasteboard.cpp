#include "kit/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <map>
#include <set>

#include "foundation/PropertyList.h"
#include "kit/PasteboardQt.h"
#include "kit/QtBridge.h"

namespace kit {

struct Pasteboard::Impl {
    std::string name;
    std::vector<std::string> types;
    std::map<std::string, std::string> data;
    std::set<std::string> asked;  // lazy types whose owner was asked already
    PasteboardOwner* owner = nullptr;
    long changeCount = 0;
    bool bridged = false;        // the general pasteboard in a running application
    long importedQtChanges = -1; // the Qt clipboard change last imported
};

namespace {

std::map<std::string, Pasteboard*>& registry() {
    static std::map<std::string, Pasteboard*> r;
    return r;
}
std::vector<std::unique_ptr<Pasteboard>>& released() {
    static std::vector<std::unique_ptr<Pasteboard>> r;
    return r;
}
long uniqueCounter = 0;
long qtClipboardChanges = 0;

struct MimeEntry {
    const char* type;
    const char* mime;
};
constexpr MimeEntry kMimeTable[] = {
    {PasteboardTypeString, "text/plain;charset=utf-8"},
    {PasteboardTypePNG, "image/png"},
    {PasteboardTypeTIFF, "image/tiff"},
    {PasteboardTypePDF, "application/pdf"},
    {PasteboardTypeSVG, "image/svg+xml"},
    {PasteboardTypeRTF, "text/rtf"},
    {PasteboardTypeHTML, "text/html"},
    {PasteboardTypeFileURL, "text/uri-list"},
};
constexpr const char* kPrivateMimePrefix = "application/x-zorvdravel-";

// Lazy clipboard data: Qt asks for a format when someone pastes.
class PasteboardMimeData : public QMimeData {
public:
    explicit PasteboardMimeData(Pasteboard* pb) : pb_(pb) {}
    QStringList formats() const override {
        QStringList out;
        for (auto& t : pb_->impl().types) out << QString::fromStdString(Pasteboard::mimeTypeForType(t));
        if (pb_->impl().data.count(PasteboardTypeString) || std::count(pb_->impl().types.begin(), pb_->impl().types.end(),
                                                                       std::string(PasteboardTypeString)))
            out << QStringLiteral("text/plain");
        return out;
    }
    bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

protected:
    QVariant retrieveData(const QString& mime, QMetaType) const override {
        std::string type = mime == QStringLiteral("text/plain") ? std::string(PasteboardTypeString)
                                                                : Pasteboard::typeForMimeType(mime.toStdString());
        auto d = pb_->dataForType(type);
        if (!d) return {};
        return QByteArray(d->data(), qsizetype(d->size()));
    }

private:
    Pasteboard* pb_;
};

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
    if (!cb || cb->ownsClipboard()) {
        d.importedQtChanges = qtClipboardChanges;
        return;
    }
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
    if (name == PasteboardNameGeneral && !qtbridge::isHeadless()) {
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
        std::string name = "ZorvUniquePboard-" + std::to_string(++uniqueCounter);
        if (!registry().count(name)) return withName(name);
    }
}

void Pasteboard::releaseGlobally() {
    registry().erase(d_->name);
    d_->types.clear();
    d_->data.clear();
    d_->asked.clear();
    d_->owner = nullptr;
    d_->bridged = false;
}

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
    if (old && old != owner) old->pasteboardChangedOwner(*this);
    pushToQt(*this);
    return d_->changeCount;
}

long Pasteboard::addTypes(const std::vector<std::string>& types, PasteboardOwner* owner) {
    for (auto& t : types)
        if (std::find(d_->types.begin(), d_->types.end(), t) == d_->types.end()) d_->types.push_back(t);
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

std::string Pasteboard::availableTypeFromArray(const std::vector<std::string>& types) {
    pullFromQt(*this);
    for (auto& t : types)
        if (std::find(d_->types.begin(), d_->types.end(), t) != d_->types.end()) return t;
    return {};
}

std::vector<std::string> Pasteboard::types() {
    pullFromQt(*this);
    return d_->types;
}

long Pasteboard::changeCount() const {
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
    if (mime.rfind(kPrivateMimePrefix, 0) == 0) return mime.substr(std::string(kPrivateMimePrefix).size());
    return {};
}

namespace pasteboardqt {

void* makeMimeData(Pasteboard& pb) {
    auto* m = new QMimeData;
    for (const auto& type : pb.types()) {
        auto d = pb.dataForType(type);
        if (!d) continue;
        QByteArray bytes(d->data(), qsizetype(d->size()));
        m->setData(QString::fromStdString(Pasteboard::mimeTypeForType(type)), bytes);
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
    for (const QString& f : m->formats()) {
        std::string type = Pasteboard::typeForMimeType(f.toStdString());
        if (type.empty() || d.data.count(type)) continue;
        QByteArray bytes = m->data(f);
        d.types.push_back(type);
        d.data[type] = std::string(bytes.constData(), std::size_t(bytes.size()));
    }
}

}  // namespace pasteboardqt

}  // namespace kit
