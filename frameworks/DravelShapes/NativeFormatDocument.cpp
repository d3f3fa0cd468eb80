#include "DravelShapes/NativeFormatDocument.h"

#include <cmath>
#include <new>
#include <stdexcept>

#include "DravelShapes/ZDPortfolio.h"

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
    fnd::Status st = writeNativeDocument(nativeDocumentPropertyList(portfolio, next), path, options);
    if (st) i = std::move(next);
    return st;
}

fnd::Status readPortfolio(ZDPortfolio& portfolio, const std::string& path, NativeDocumentInfo* info,
                          NativeReadInfo* readInfo, fnd::Value* documentPropertyList) {
    // A file that needs more memory than there is fails alone: the exception
    // stops here instead of ending the program and every other open document.
    try {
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
