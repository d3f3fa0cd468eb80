/*
 * Looks up interface text by key in a bundle's string tables. The first request for a table reads
 * its file into a process-wide cache, and later requests search that cached dictionary. When there
 * is no bundle, no usable table, no such key or an entry that is not a string, the caller gets the
 * fallback text instead of an error.
 */
#include "foundation/Strings.h"

#include <sys/stat.h>

#include <map>
#include <mutex>

#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"

namespace fnd {
namespace {

struct Tables {
    std::mutex mutex;
    // (bundle path, table name) -> strings; an unreadable or missing table is
    // kept as an empty one so it is not read again.
    std::map<std::pair<std::string, std::string>, Dictionary> tables;
};

Tables& tables() {
    static Tables t;
    return t;
}

Dictionary readTable(const Bundle& bundle, const std::string& table) {
    const std::string path = bundle.pathForResource(table, "strings");
    if (path.empty()) return {};
    auto r = readPropertyListFile(path);
    if (!r) {
        logf("Could not read the string table %s: %s", path.c_str(), r.error().message().c_str());
        return {};
    }
    if (!r->isDictionary()) {
        logf("The string table %s is not a dictionary of strings", path.c_str());
        return {};
    }
    return r->dictionaryValue();
}

}  // namespace

std::string localizedString(std::string_view key, std::string_view table, const Bundle* bundle,
                            std::string_view value) {
    // Holds the main bundle for the whole call, since bundle is only a raw pointer into it.
    std::shared_ptr<Bundle> main;
    if (!bundle) {
        main = Bundle::mainBundle();
        bundle = main.get();
    }
    const std::string tableName(table.empty() ? std::string_view(DefaultStringTable) : table);
    // With key "Save", an empty value gives "Save" and the value "Store" gives "Store".
    const std::string fallback(value.empty() ? key : value);
    if (!bundle) return fallback;

    auto& t = tables();
    // Held across the file read as well, so two threads asking for a new table cannot both load
    // it, and a flush cannot free the entry before its string is copied out.
    std::lock_guard lock(t.mutex);
    auto id = std::make_pair(bundle->bundlePath(), tableName);
    auto it = t.tables.find(id);
    if (it == t.tables.end()) it = t.tables.emplace(id, readTable(*bundle, tableName)).first;
    auto s = it->second.find(key);
    if (s == it->second.end() || !s->second.isString()) return fallback;
    return s->second.stringValue();
}

void flushStringTables() {
    auto& t = tables();
    std::lock_guard lock(t.mutex);
    t.tables.clear();
}

}  // namespace fnd
