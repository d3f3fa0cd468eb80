#pragma once
// ZDAbstractDocument: the application's document class. For now it holds the
// class side of importing: the table from file type to import filter that the
// bundle registry fills at start-up, and the choice of a filter for a file.

#include <memory>
#include <string>

#include "foundation/Value.h"

namespace fnd {
class Bundle;
}
class ZDImportFilter;

class ZDAbstractDocument {
public:
    // The item kind under which import plug-ins list their filters.
    static constexpr const char* ImportFilterItemKind = "ZDAbstractDocument";

    // Registers the filter class itemName of bundle for every type identifier
    // in description's "types" array; a type listed again later is taken over
    // by the later registration. Loads nothing.
    static void registerItemName(const std::string& itemName, const std::shared_ptr<fnd::Bundle>& bundle,
                                 const fnd::Value& description);

    // A new filter for a file of the type, found by the type itself, else by the
    // file's extension (path may be empty when there is no file). Its file type
    // is the identifier it was found under. nullptr when there is none.
    static std::shared_ptr<ZDImportFilter> importFilterForType(const std::string& type,
                                                               const std::string& path = {});

    // Registers registerItemName with the bundle registry for ImportFilterItemKind.
    // A load action does this at start-up.
    static void registerWithBundleRegistry();

    // Empties the filter table (tests).
    static void resetImportFiltersForTesting();
};
