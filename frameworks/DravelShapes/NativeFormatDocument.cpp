#include "DravelShapes/NativeFormatDocument.h"

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDStreamedRead.h"
#include "foundation/PropertyList.h"

void NativeDocumentInfo::addToPropertyList(fnd::Value& plist) const {
    if (!creator.empty()) plist.set(CreatorKey, creator);
    if (!lastModifier.empty()) plist.set(LastModifierKey, lastModifier);
    if (creationDate.secondsSinceReferenceDate != 0) plist.set(CreationDateKey, creationDate);
    if (modificationDate.secondsSinceReferenceDate != 0) plist.set(ModificationDateKey, modificationDate);
    if (windowInfo.isDictionary()) plist.set(WindowInfoKey, windowInfo);
}

NativeDocumentInfo NativeDocumentInfo::fromPropertyList(const fnd::Value& plist) {
    NativeDocumentInfo info;
    info.creator = plist[CreatorKey].stringValue();
    info.lastModifier = plist[LastModifierKey].stringValue();
    info.creationDate = plist[CreationDateKey].dateValue();
    info.modificationDate = plist[ModificationDateKey].dateValue();
    if (plist[WindowInfoKey].isDictionary()) info.windowInfo = plist[WindowInfoKey];
    return info;
}

std::string nativeDocumentProgramName() { return "ZorvDravel"; }

fnd::Value nativeDocumentPropertyList(const ZDPortfolio& portfolio, const NativeDocumentInfo& info) {
    fnd::Value plist = portfolio.propertyListRepresentation();
    info.addToPropertyList(plist);
    return plist;
}

fnd::Status writeNativeDocumentInPieces(const ZDPortfolio::PropertyListInPieces& pieces, const fnd::Value& plist,
                                        const std::string& path, const NativeWriteOptions& options,
                                        const std::function<fnd::Value()>& whole) {
    bool imagesMissed = false;
    NativeStreamedLists lists;
    lists.producer.maxDepth = 3;
    lists.producer.array = [&](const std::vector<fnd::PropertyListPathStep>& at,
                               const std::function<bool(const fnd::Value&)>& element) -> std::optional<bool> {
        if (at.size() != 3 || at[2].key != ZDModel::GraphicsListKey) return std::nullopt;
        bool master = at[0].key == ZDPortfolio::MasterModelsKey;
        if (!master && at[0].key != ZDPortfolio::ModelsKey) return std::nullopt;
        return pieces.graphics(master, at[1].index, element);
    };
    lists.check = [&]() -> fnd::Status {
        if (pieces.imagesAsListed()) return {};
        imagesMissed = true;
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, "The image list is incomplete.");
    };
    fnd::Status st = writeNativeDocument(plist, path, options, &lists);
    // A graphic used an image the list made ahead lacks: the write is made
    // again from the whole list.
    if (st || !imagesMissed) return st;
    return writeNativeDocument(whole(), path, options);
}

namespace {

// Writes the portfolio with each canvas's graphics made as they are written,
// so the save never holds the whole property list.
fnd::Status writeStreamedPortfolio(const ZDPortfolio& portfolio, const NativeDocumentInfo& info, const std::string& path,
                                   const NativeWriteOptions& options) {
    ZDPortfolio::PropertyListInPieces pieces = portfolio.propertyListInPieces();
    fnd::Value plist = std::move(pieces.plist);
    info.addToPropertyList(plist);
    return writeNativeDocumentInPieces(pieces, plist, path, options,
                                       [&] { return nativeDocumentPropertyList(portfolio, info); });
}

}  // namespace

fnd::Status writePortfolio(const ZDPortfolio& portfolio, const std::string& path, const NativeWriteOptions& options,
                           NativeDocumentInfo* info) {
    NativeDocumentInfo local;
    NativeDocumentInfo& i = info ? *info : local;
    NativeDocumentInfo next = i;
    // Property lists keep dates to the second.
    fnd::Date now{std::floor(fnd::Date::now().secondsSinceReferenceDate)};
    if (next.creator.empty()) next.creator = nativeDocumentProgramName();
    if (next.creationDate.secondsSinceReferenceDate == 0) next.creationDate = now;
    next.modificationDate = now;
    next.lastModifier = nativeDocumentProgramName();
    fnd::Status st = writeStreamedPortfolio(portfolio, next, path, options);
    if (st) i = std::move(next);
    return st;
}

namespace {

// Whether the file is an uncompressed XML property list of a size the
// whole read accepts too: the one form read as it streams in.
bool isPlainXMLFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (static_cast<unsigned long long>(st.st_size) > (1ull << 31)) return false;
    std::ifstream in(path, std::ios::binary);
    char head[64] = {};
    in.read(head, sizeof head);
    std::string_view bytes(head, static_cast<std::size_t>(in.gcount()));
    if (bytes.empty() || hasGzipMagic(bytes) || hasZipMagic(bytes)) return false;
    std::size_t i = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r')) ++i;
    return bytes.substr(i, 5) == "<?xml" || bytes.substr(i, 6) == "<plist" || bytes.substr(i, 9) == "<!DOCTYPE";
}

}  // namespace

std::optional<fnd::Result<fnd::Value>> readNativeDocumentAsItStreams(const std::string& path, ZDStreamedRead& read,
                                                                     NativeReadInfo* info) {
    if (!isPlainXMLFile(path)) return std::nullopt;
    bool builtAny = false, retry = false;
    fnd::XMLArrayElementHook hook;
    hook.maxDepth = 4;
    hook.element = [&](const std::vector<fnd::PropertyListPathStep>& at, fnd::Value& element) {
        if (retry) return;
        if (at[0].key == ImageListKey) {
            if (at.size() != 2) return;  // the list's own entries
            // Graphics made so far could not see the image; image files
            // belong to packages, and damaged entries fail in the whole read.
            if (builtAny || !element.isDictionary() || element.contains(ImageFileNameKey)) {
                retry = true;
                return;
            }
            auto ref = ImageReference::fromPropertyList(element, PropertyListImportContext::CurrentPropertyListVersion);
            long id = static_cast<long>(element[ImageReferenceIDKey].integerValue(0));
            if (id > 0) ref->setIdentifier(id);
            if (!read.images) read.images = std::make_shared<ZDPortfolio>();
            ref = read.images->addImageReference(ref);
            read.context.setImageReference(ref, ref->identifier());
            element = read.context.addStreamedImage(ref);
            return;
        }
        if (at.size() != 4 || at[2].key != ZDModel::GraphicsListKey) return;
        bool master = at[0].key == ZDPortfolio::MasterModelsKey;
        if (!master && at[0].key != ZDPortfolio::ModelsKey) return;
        if (!element.isDictionary() || !Graphic::isGraphicClassRegistered(element["Class"].stringValue())) return;
        auto& made = master ? read.masters : read.models;
        std::size_t index = at[1].index;
        if (made.size() <= index) made.resize(index + 1);
        if (!made[index]) made[index] = ZDModel::create();
        read.context.setModel(made[index].get());
        auto g = Graphic::graphicWithPropertyListRepresentation(element, &read.context, true);
        if (!g) return;
        long layerIndex = static_cast<long>(element[LayerIndexKey].integerValue(0));
        element = read.context.addStreamedGraphic(std::move(g), layerIndex);
        builtAny = true;
    };
    auto plist = fnd::readXMLPropertyListFile(path, hook);
    if (!plist || retry) {
        read = ZDStreamedRead();
        return std::nullopt;
    }
    NativeReadInfo found;
    if (auto st = checkNativeDocumentVersion(*plist, path, &found); !st) return fnd::Result<fnd::Value>(st.error());
    found.fileType = NativeFileTypeSingleFile;
    found.compressed = false;
    if (info) *info = found;
    noteNativeDocumentRead(path);
    return plist;
}

fnd::Status readPortfolio(ZDPortfolio& portfolio, const std::string& path, NativeDocumentInfo* info,
                          NativeReadInfo* readInfo, fnd::Value* documentPropertyList) {
    // A file that needs more memory than there is fails alone: the exception
    // stops here instead of ending the program and every other open document.
    try {
        // The whole property list, when asked for, is read the usual way.
        ZDStreamedRead streamed;
        if (auto plist = documentPropertyList ? std::nullopt : readNativeDocumentAsItStreams(path, streamed, readInfo)) {
            if (!*plist) return plist->error();
            fnd::Status st = portfolio.loadStreamedPropertyListRepresentation(**plist, path, streamed);
            if (!st) return st;
            if (info) *info = NativeDocumentInfo::fromPropertyList(**plist);
            return {};
        }
        auto plist = readNativeDocument(path, readInfo);
        if (!plist) return plist.error();
        fnd::Status st = portfolio.loadPropertyListRepresentation(*plist, path);
        if (!st) return st;
        if (info) *info = NativeDocumentInfo::fromPropertyList(*plist);
        if (documentPropertyList) *documentPropertyList = std::move(*plist);
        return {};
    } catch (const std::bad_alloc&) {
        return nativeDocumentOutOfMemoryError(path);
    } catch (const std::length_error&) {
        return nativeDocumentOutOfMemoryError(path);
    }
}
