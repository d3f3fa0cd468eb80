#include "app/ZDAbstractDocument.h"

#include <map>

#include "DravelShapes/ZDImportFilter.h"
#include "ZorvBase/ZBAssertions.h"
#include "ZorvBase/ZBLoadAction.h"
#include "ZorvFoundation/ZFBundleRegistry.h"
#include "ZorvFoundation/ZFBundledClass.h"
#include "ZorvFoundation/ZFFileTypes.h"
#include "foundation/Bundle.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"

namespace {

// Type identifier -> filter class. Made at the first registration, never
// shrinks; keys are compared as exact strings. Main thread only.
using FilterTable = std::map<std::string, std::shared_ptr<ZFBundledClass>>;
std::unique_ptr<FilterTable>& filterTable() {
    static std::unique_ptr<FilterTable> table;
    return table;
}

// Files of these types are Visio stencils whose ".vss" extension another
// application's type claimed; they are treated as Visio stencils.
bool isVectorScriptType(const std::string& type) {
    return type == "com.barebones.bbedit.vectorscript-source" || type == "net.nemetschek.vectorworks.vectorscript";
}

std::shared_ptr<ZFBundledClass> lookup(const std::string& key) {
    const auto& table = filterTable();
    if (!table) return nullptr;
    auto it = table->find(key);
    return it == table->end() ? nullptr : it->second;
}

}  // namespace

// The import plug-ins' filters reach the table through the bundle registry,
// which the process walks at start-up after running the load actions.
ZB_LOAD_ACTION("registerImportFilters") { ZDAbstractDocument::registerWithBundleRegistry(); }

void ZDAbstractDocument::registerItemName(const std::string& itemName, const std::shared_ptr<fnd::Bundle>& bundle,
                                          const fnd::Value& description) {
    auto& table = filterTable();
    if (!table) table = std::make_unique<FilterTable>();
    auto record = ZFBundledClass::createBundledClassWithName(itemName, bundle, description);
    for (const fnd::Value& type : description["types"].arrayValue())
        if (type.isString()) (*table)[type.stringValue()] = record;
}

std::shared_ptr<ZDImportFilter> ZDAbstractDocument::importFilterForType(const std::string& type,
                                                                        const std::string& path) {
    std::string key = type;
    std::shared_ptr<ZFBundledClass> record = lookup(key);
    if (!record) {
        const std::string extension = fnd::pathExtension(path);
        if (!extension.empty()) {
            key = ZFUTIForFileExtensionPreferringNative(extension);
        } else if (isVectorScriptType(type)) {
            key = ZFUTIForFileExtensionPreferringNative(
                fnd::preferredExtensionForType("com.zorvworks.foreign-types.ms-visio.stencil"));
        } else {
            NOTREACHED();
            return nullptr;
        }
        record = key.empty() ? nullptr : lookup(key);
        if (!record) return nullptr;
    }

    auto filterClass = record->bundledClass();
    std::shared_ptr<ZDImportFilter> filter = filterClass ? filterClass->make<ZDImportFilter>() : nullptr;
    if (!filter) {
        fnd::logf("No import filter for type %s: class %s could not be loaded or made", key.c_str(),
                  record->className().c_str());
        return nullptr;
    }
    filter->setFileType(key);
    return filter;
}

void ZDAbstractDocument::registerWithBundleRegistry() {
    ZFBundleRegistry::registerItemKind(ImportFilterItemKind, &ZDAbstractDocument::registerItemName);
}

void ZDAbstractDocument::resetImportFiltersForTesting() { filterTable().reset(); }
