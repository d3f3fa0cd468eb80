#pragma once
// ZDToolManager: the one ordered list of tool objects that every window
// shares, built from the user default "Tool Ordering" (class names in
// palette order). Tool classes are made by name from a registry; a rebuild
// keeps the object of a class that was already there, so its hot key and
// flags survive a reordering.

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Posted when the tools' preferences change: by the tool manager (as
// object) after a rebuild, and with no sender for the active window's tools.
inline constexpr const char* ActiveToolPreferencesDidChangeNotification = "ActiveToolPreferencesDidChangeNotification";

class ZDTool;

class ZDToolManager {
public:
    using Factory = std::function<std::unique_ptr<ZDTool>()>;

    static ZDToolManager& sharedToolManager();

    // Registers a tool class under its name (the built-in tools are registered
    // before the manager first builds its list).
    static void registerToolClass(const std::string& className, Factory factory);
    static bool isToolClass(const std::string& className);
    // Registers the factory defaults of "Tool Ordering" and "Sticky Behavior".
    static void registerDefaults();
    // The factory palette order.
    static std::vector<std::string> defaultToolOrdering();
    // The hot key the keyboard shortcuts give a tool label by default (0: none).
    static char32_t factoryHotKey(const std::string& label);

    // The live list (the same vector object for the life of the manager).
    const std::vector<std::shared_ptr<ZDTool>>& allTools() const { return allTools_; }
    const std::vector<std::shared_ptr<ZDTool>>& toolbarTools() const { return allTools_; }
    // The tools that are not palette dividers, in list order.
    std::vector<ZDTool*> floatingTools() const;
    // The tool of a typed character: a hot key, else a digit's position
    // (1 to 9, 0 for the tenth) among the tools that are not dividers.
    ZDTool* toolForChar(char32_t c) const;
    // The class name the tool was made from (empty for a tool not in the list).
    std::string classNameOfTool(const ZDTool* tool) const;
    // The first tool of class T or a subclass, or null.
    template <class T>
    T* firstToolOfClass() const {
        for (const auto& t : allTools_)
            if (auto* c = dynamic_cast<T*>(t.get())) return c;
        return nullptr;
    }
    // Optionally restores the default ordering, rebuilds the list and posts
    // ActiveToolPreferencesDidChangeNotification with the
    // manager as object.
    void reloadTools(bool restoreDefault);

private:
    ZDToolManager();
    void build(bool logUnknown);

    std::vector<std::shared_ptr<ZDTool>> allTools_;
    std::vector<std::string> classNames_;  // parallel to allTools_
};

inline constexpr const char* ToolOrderingPreferenceKey = "Tool Ordering";
inline constexpr const char* StickyBehaviorPreferenceKey = "Sticky Behavior";
inline constexpr const char* ExpandedToolsPreferenceKey = "ExpandedTools";
