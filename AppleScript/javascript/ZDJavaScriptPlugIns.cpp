/*
 * Keeps the installed plug-ins in memory and loads them from disk. loadPlugInsInFolder reads the
 * action sources of each subfolder, takes titles from its manifest and hands the actions to
 * registerPlugIn; the lookups then answer from the maps. Titles are stored apart from actions, so
 * registering a plug-in again leaves its earlier titles in place. A pointer from action() is good
 * only until that plug-in is registered again or all are removed.
 */
#include "AppleScript/javascript/ZDJavaScriptPlugIns.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/Log.h"
#include "kit/JavaScript.h"

namespace fs = std::filesystem;

namespace {

// The manifest read as JSON by an engine with nothing else in reach.
kit::JSValue readManifest(const fs::path& path) {
    std::error_code ec;
    // A missing manifest is normal and is not logged, unlike one that fails to parse.
    if (!fs::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    kit::JSEngine engine;
    engine.setTimeLimit(2);
    // The text enters as a string value and goes through JSON.parse, so it is parsed as data
    // instead of being run as code.
    engine.setGlobal("__text", kit::JSValue(text.str()));
    kit::JSResult r = engine.evaluate("JSON.parse(__text)", "manifest");
    if (!r.ok() || !r.value.isDictionary()) {
        fnd::logf("The plug-in manifest %s cannot be read", path.c_str());
        return {};
    }
    return r.value;
}

}  // namespace

ZDJavaScriptPlugIns& ZDJavaScriptPlugIns::shared() {
    static ZDJavaScriptPlugIns plugIns;
    return plugIns;
}

void ZDJavaScriptPlugIns::registerPlugIn(const std::string& identifier, std::vector<ZDJavaScriptPlugInAction> actions) {
    // Sorting gives the actions a fixed order, since directory_iterator promises none.
    std::sort(actions.begin(), actions.end(), [](auto& a, auto& b) { return a.identifier < b.identifier; });
    plugIns_[identifier] = std::move(actions);
}

int ZDJavaScriptPlugIns::loadPlugInsInFolder(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    int found = 0;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_directory(ec)) continue;
        std::vector<ZDJavaScriptPlugInAction> actions;
        for (const auto& file : fs::directory_iterator(entry.path(), ec)) {
            if (!file.is_regular_file(ec) || file.path().extension() != ".js") continue;
            std::ifstream in(file.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            // A file that cannot be opened has failbit without eofbit. An empty file sets failbit
            // on text, not on in, so it is still registered, with an empty source.
            if (!in && !in.eof()) {
                fnd::logf("Unable to read the plug-in action %s", file.path().c_str());
                continue;
            }
            actions.push_back({file.path().stem().string(), text.str(), file.path().string()});
        }
        // A folder without .js files is not counted, and its manifest is not read.
        if (actions.empty()) continue;
        const kit::JSValue manifest = readManifest(entry.path() / "manifest.json");
        const auto& m = manifest.dictionary();
        // The folder's name is the identifier, so a plug-in of the same name from a folder loaded
        // later replaces the earlier one.
        const std::string id = entry.path().filename().string();
        if (auto t = m.find("actions"); t != m.end())
            for (const auto& [action, title] : t->second.dictionary())
                if (title.isString()) actionTitles_[{id, action}] = title.toString();
        if (auto t = m.find("title"); t != m.end() && t->second.isString()) titles_[id] = t->second.toString();
        registerPlugIn(id, std::move(actions));
        ++found;
    }
    return found;
}

const ZDJavaScriptPlugInAction* ZDJavaScriptPlugIns::action(const std::string& plugIn, const std::string& action) const {
    auto it = plugIns_.find(plugIn);
    if (it == plugIns_.end()) return nullptr;
    for (const auto& a : it->second)
        if (a.identifier == action) return &a;
    return nullptr;
}

std::vector<std::string> ZDJavaScriptPlugIns::plugInIdentifiers() const {
    std::vector<std::string> out;
    for (const auto& [id, actions] : plugIns_) out.push_back(id);
    return out;
}

std::vector<std::string> ZDJavaScriptPlugIns::actionIdentifiers(const std::string& plugIn) const {
    std::vector<std::string> out;
    auto it = plugIns_.find(plugIn);
    if (it != plugIns_.end())
        for (const auto& a : it->second) out.push_back(a.identifier);
    return out;
}

std::string ZDJavaScriptPlugIns::plugInTitle(const std::string& plugIn) const {
    auto it = titles_.find(plugIn);
    // An empty title counts as none and gives way to the identifier.
    return it != titles_.end() && !it->second.empty() ? it->second : plugIn;
}

std::string ZDJavaScriptPlugIns::actionTitle(const std::string& plugIn, const std::string& action) const {
    auto it = actionTitles_.find({plugIn, action});
    return it != actionTitles_.end() && !it->second.empty() ? it->second : action;
}
