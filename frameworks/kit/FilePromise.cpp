#include "kit/FilePromise.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QMimeData>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "foundation/Error.h"
#include "foundation/FileTypes.h"
#include "foundation/OperationQueue.h"
#include "kit/DragQt.h"
#include "kit/Pasteboard.h"

namespace kit {

namespace {

std::function<bool(const std::string&)>& writerForTesting() {
    static std::function<bool(const std::string&)> w;
    return w;
}

// The drop from another program being handled now (its data), or null.
const QMimeData*& liveDrop() {
    static const QMimeData* m = nullptr;
    return m;
}

xcb_connection_t* connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x ? x->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// The drag's source window: the owner of the drag's selection.
xcb_window_t dragSource(xcb_connection_t* c) {
    xcb_get_selection_owner_reply_t* r =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atomNamed(c, "XdndSelection")), nullptr);
    const xcb_window_t w = r ? r->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(r);
    return w;
}

// A name the source gives, as a plain file name in the folder (no folders, no way out of it).
std::string plainName(std::string name) {
    while (!name.empty() && (name.back() == '\0' || name.back() == '\n' || name.back() == '\r')) name.pop_back();
    const auto slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return {};
    return name;
}

fnd::Error promiseError(const std::string& what) { return fnd::Error(fnd::PlatformErrorDomain, 1, what); }

// Asks the source of the live drop to write its file at path (the direct-save
// protocol): the file's address goes into the source window's property, then
// the drop's data of the promise type is the source's answer, "S" once written.
bool askSourceToWrite(const std::string& path) {
    const QMimeData* mime = liveDrop();
    xcb_connection_t* c = connection();
    if (!mime || !c) return false;
    const xcb_window_t source = dragSource(c);
    if (source == XCB_WINDOW_NONE) return false;
    char host[256] = {0};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = 0;
    const std::string uri = "file://" + std::string(host) + fnd::percentEncodedPath(path);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, source, atomNamed(c, PasteboardTypeFilePromise),
                        atomNamed(c, "text/plain"), 8, std::uint32_t(uri.size()), uri.data());
    xcb_flush(c);
    const QByteArray answer = mime->data(QString::fromLatin1(PasteboardTypeFilePromise));
    return answer.startsWith('S');
}

}  // namespace

std::vector<std::string> FilePromiseReceiver::fileTypes() const {
    const std::string ext = fnd::pathExtension(fileName_);
    if (ext.empty()) return {};
    return fnd::typesForExtension(ext);
}

void FilePromiseReceiver::receivePromisedFilesAtDestination(const std::string& folder, fnd::OperationQueue& queue,
                                                            Reader reader) const {
    const std::string path = folder + "/" + fileName_;
    bool written = false;
    if (!fileName_.empty()) {
        if (auto& writer = writerForTesting()) written = writer(path);
        else written = askSourceToWrite(path);
    }
    auto shared = std::make_shared<Reader>(std::move(reader));
    queue.addOperation([shared, path, written, name = fileName_](const fnd::Operation&) {
        std::error_code ec;
        if (written && std::filesystem::is_regular_file(path, ec)) {
            (*shared)(path, nullptr);
            return;
        }
        const fnd::Error error = promiseError("The file \"" + name + "\" did not arrive from the program it was dragged from.");
        (*shared)(path, &error);
    });
}

std::vector<FilePromiseReceiver> filePromiseReceivers(Pasteboard& pasteboard) {
    std::vector<FilePromiseReceiver> out;
    if (auto name = pasteboard.stringForType(PasteboardTypeFilePromise)) {
        std::string plain = plainName(*name);
        if (!plain.empty()) out.emplace_back(std::move(plain));
    }
    return out;
}

namespace testing {
void setFilePromiseWriter(std::function<bool(const std::string& path)> writer) { writerForTesting() = std::move(writer); }
}  // namespace testing

namespace dragqt {

void setLiveForeignDrop(const void* mimeData) { liveDrop() = static_cast<const QMimeData*>(mimeData); }

std::optional<std::string> promisedFileName(const void* mimeData) {
    const auto* mime = static_cast<const QMimeData*>(mimeData);
    if (!mime || !mime->hasFormat(QString::fromLatin1(PasteboardTypeFilePromise))) return std::nullopt;
    if (xcb_connection_t* c = connection()) {
        // The name is the source window's property; asking for the data would
        // ask the source to write the file before it knows where.
        const xcb_window_t source = dragSource(c);
        if (source == XCB_WINDOW_NONE) return std::nullopt;
        const xcb_atom_t promise = atomNamed(c, PasteboardTypeFilePromise);
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, source, promise, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::string name;
        if (r && r->format == 8)
            name.assign(static_cast<const char*>(xcb_get_property_value(r)), std::size_t(xcb_get_property_value_length(r)));
        std::free(r);
        return name;
    }
    // Another platform (a test's drag): the data is the name.
    const QByteArray bytes = mime->data(QString::fromLatin1(PasteboardTypeFilePromise));
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

}  // namespace dragqt

}  // namespace kit
