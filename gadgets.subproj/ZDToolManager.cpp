/*
 * Turns the stored ordering, a list of class names, into the live tool objects, and finds tools by
 * typed character or by pointer. Names go through a registry of factories, and a new tool gets its
 * hot key from its label. The first request for the shared manager registers the defaults and
 * builds the list, so an extra class must be registered before that or wait for a reload. A reload
 * reads the ordering again, reuses tools by name, then notifies observers.
 */
#include "gadgets.subproj/ZDToolManager.h"

#include <map>

#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDArtboardTool.h"
#include "gadgets.subproj/ZDBrowseTool.h"
#include "gadgets.subproj/ZDDiagramTool.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDHandTool.h"
#include "gadgets.subproj/ZDMagnetTool.h"
#include "gadgets.subproj/ZDPenTool.h"
#include "gadgets.subproj/ZDRubberStampTool.h"
#include "gadgets.subproj/ZDStyleTool.h"
#include "gadgets.subproj/ZDTool.h"
#include "gadgets.subproj/ZDZoomTool.h"

namespace {

// Filled on first use, so a class can be registered even during static initialisation. It holds
// factories only; no tool is made here.
std::map<std::string, ZDToolManager::Factory>& registry() {
    static std::map<std::string, ZDToolManager::Factory> r = [] {
        std::map<std::string, ZDToolManager::Factory> m;
        auto add = [&m](const char* name, auto make) { m[name] = make; };
        add("ZDSelectionTool", [] { return std::make_unique<ZDSelectionTool>(); });
        add("ZDShapeTool", [] { return std::make_unique<ZDShapeTool>(); });
        add("ZDLineTool", [] { return std::make_unique<ZDLineTool>(); });
        add("ZDTextTool", [] { return std::make_unique<ZDTextTool>(); });
        add("ZDPenTool", [] { return std::make_unique<ZDPenTool>(); });
        // The pen's former class name, as orderings stored before still give it.
        add("ZDBezierTool", [] { return std::make_unique<ZDPenTool>(); });
        add("ZDDiagramTool", [] { return std::make_unique<ZDDiagramTool>(); });
        add("ZDDividerTool", [] { return std::make_unique<ZDDividerTool>(); });
        add("ZDBezierPointsTool", [] { return std::make_unique<ZDBezierPointsTool>(); });
        add("ZDArtboardTool", [] { return std::make_unique<ZDArtboardTool>(); });
        add("ZDStyleTool", [] { return std::make_unique<ZDStyleTool>(); });
        add("ZDRubberStampTool", [] { return std::make_unique<ZDRubberStampTool>(); });
        add("ZDMagnetTool", [] { return std::make_unique<ZDMagnetTool>(); });
        add("ZDBrowseTool", [] { return std::make_unique<ZDBrowseTool>(); });
        add("ZDHandTool", [] { return std::make_unique<ZDHandTool>(); });
        add("ZDZoomTool", [] { return std::make_unique<ZDZoomTool>(); });
        return m;
    }();
    return r;
}

std::unique_ptr<ZDTool> makeTool(const std::string& className) {
    auto it = registry().find(className);
    if (it == registry().end()) return nullptr;
    auto tool = it->second();
    // The key is looked up by label, not by class name, so a label missing from the table leaves
    // the tool with hot key 0.
    if (tool) tool->setHotKey(ZDToolManager::factoryHotKey(tool->label()));
    return tool;
}

}  // namespace

void ZDToolManager::registerToolClass(const std::string& className, Factory factory) {
    // Replaces the factory of a name already present, but a tool listed under that name stays,
    // since a rebuild reuses it.
    registry()[className] = std::move(factory);
}

bool ZDToolManager::isToolClass(const std::string& className) { return registry().count(className) != 0; }

std::vector<std::string> ZDToolManager::defaultToolOrdering() {
    return {"ZDSelectionTool",    "ZDShapeTool",    "ZDLineTool",        "ZDTextTool",   "ZDPenTool",
            "ZDDiagramTool",  "ZDDividerTool",  "ZDBezierPointsTool", "ZDArtboardTool", "ZDStyleTool",
            "ZDRubberStampTool",  "ZDMagnetTool",   "ZDBrowseTool",      "ZDHandTool",   "ZDZoomTool"};
}

char32_t ZDToolManager::factoryHotKey(const std::string& label) {
    static const std::map<std::string, char32_t> keys = {
        {"Artboard", 'a'}, {"Browse", 'b'},       {"Diagramming", 'd'},  {"Hand", ' '},         {"Line", 'c'},
        {"Magnet", 'm'},   {"Pen", 'e'},          {"Point Editor", 'f'}, {"Rubber Stamp", 'r'}, {"Selection", 'v'},
        {"Shape", 's'},    {"Style Brush", 'w'},  {"Text", 't'},         {"Zoom", 'z'}};
    auto it = keys.find(label);
    return it == keys.end() ? 0 : it->second;
}

void ZDToolManager::registerDefaults() {
    fnd::Array ordering;
    for (const auto& name : defaultToolOrdering()) ordering.emplace_back(name);
    fnd::Dictionary d;
    d[ToolOrderingPreferenceKey] = fnd::Value(ordering);
    d[StickyBehaviorPreferenceKey] = fnd::Value(1LL);
    d[ExpandedToolsPreferenceKey] = fnd::Value(false);
    fnd::UserDefaults::standardUserDefaults().registerDefaults(d);
}

ZDToolManager& ZDToolManager::sharedToolManager() {
    // Tools are made while this static is still being initialised, so a tool's constructor must
    // not ask for the shared manager.
    static ZDToolManager* manager = new ZDToolManager();  // kept for the life of the process
    return *manager;
}

ZDToolManager::ZDToolManager() {
    // The defaults are registered here too, so the list exists wherever the
    // manager is first asked for (the application registers them at start-up).
    registerDefaults();
    build(true);
}

// The flag is true for the constructor's build, when there is nothing to reuse, and false for a
// reload. The old list and its names stay untouched until the loop ends, because reuse searches
// them.
void ZDToolManager::build(bool logUnknown) {
    const fnd::Array names = fnd::UserDefaults::standardUserDefaults().arrayForKey(ToolOrderingPreferenceKey);
    std::vector<std::shared_ptr<ZDTool>> tools;
    std::vector<std::string> classes;
    for (const fnd::Value& v : names) {
        const std::string name = v.isString() ? v.stringValue() : std::string();
        std::shared_ptr<ZDTool> tool;
        // Reuse goes by the listed name: changing an entry from ZDBezierTool to ZDPenTool makes a
        // new pen, although both names make the same class.
        if (!logUnknown)  // a rebuild keeps the object of a class already listed
            for (std::size_t i = 0; i < allTools_.size() && !tool; ++i)
                if (classNames_[i] == name) tool = allTools_[i];
        if (!tool) tool = makeTool(name);
        if (!tool) {
            fnd::logf("Unknown tool %s", name.c_str());
            continue;
        }
        // Both vectors grow together, and only for a tool that exists, so they stay parallel and
        // free of nulls.
        tools.push_back(std::move(tool));
        classes.push_back(name);
    }
    // Tools still listed survive the clear because the local vector holds them too. The manager
    // gives up its share of the others, so raw pointers from floatingTools or toolForChar must not
    // be kept across a reload.
    allTools_.clear();
    allTools_.insert(allTools_.end(), tools.begin(), tools.end());
    classNames_ = std::move(classes);
}

void ZDToolManager::reloadTools(bool restoreDefault) {
    // The stored value has to go before the build reads the ordering; the notice is posted last so
    // that observers find the new list.
    if (restoreDefault) fnd::UserDefaults::standardUserDefaults().removeObjectForKey(ToolOrderingPreferenceKey);
    build(false);
    fnd::NotificationCenter::defaultCenter().post(ActiveToolPreferencesDidChangeNotification, this);
}

std::vector<ZDTool*> ZDToolManager::floatingTools() const {
    std::vector<ZDTool*> out;
    for (const auto& t : allTools_)
        if (!t->isDivider()) out.push_back(t.get());
    return out;
}

ZDTool* ZDToolManager::toolForChar(char32_t c) const {
    // Hot keys come first: a digit set as a hot key beats its position, and the earliest tool wins
    // when two share a key.
    for (const auto& t : allTools_)
        if (t->hotKey() != 0 && t->hotKey() == c) return t.get();
    if (c >= '0' && c <= '9') {
        const std::vector<ZDTool*> list = floatingTools();
        // '3' gives position 3, so list[2]; '0' gives 10, which yields null when the list has
        // fewer than ten tools.
        const std::size_t position = c == '0' ? 10 : static_cast<std::size_t>(c - '0');
        return position <= list.size() ? list[position - 1] : nullptr;
    }
    return nullptr;
}

std::string ZDToolManager::classNameOfTool(const ZDTool* tool) const {
    // Returns the name as listed, so a pen listed as ZDBezierTool gives that name. The pointer is
    // only compared, never followed.
    for (std::size_t i = 0; i < allTools_.size(); ++i)
        if (allTools_[i].get() == tool) return classNames_[i];
    return {};
}
