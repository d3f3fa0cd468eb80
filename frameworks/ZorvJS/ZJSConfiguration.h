#pragma once
// What a runtime is made of: the modules whose classes it declares, a
// factory of the checkers that judge whether an object is still fit for the
// member about to run on it, and the classes the application registers, in
// order, each as a direct object or a proxy, with the name scripts see it
// by (none: the runtime's default, the class's own name).
//
// The runtime's own classes are declared here too: the application
// object, documents of any kind, and the automation menu's and the
// toolbar's action items, which scripts see only as far as identifying
// them goes (title, plug-in and action, read-only).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZorvJS/ZJSRuntime.h"

namespace zjs {

// The runtime's own class names.
inline constexpr const char* ApplicationClass = "Application";
inline constexpr const char* DocumentProxyClass = "NSDocumentProxy";
inline constexpr const char* ToolbarItemProxyClass = "ToolbarItemProxy";
inline constexpr const char* MenuItemProxyClass = "MenuItemProxy";

// Judges whether an object may still act as its class (a closed document, a
// deleted graphic may not). The base check asks each class of the chain,
// the class first, for its own validity test.
class CompatibleObjectsChecker {
public:
    virtual ~CompatibleObjectsChecker();
    virtual bool check(const std::vector<const ClassMembers*>& chain, const std::shared_ptr<void>& target) const;
};

// An action menu item or action toolbar item as scripts see it.
struct ActionItem {
    std::string title;
    std::string plugIn;  // the plug-in's identifier
    std::string action;  // the action's identifier within it
};

class Configuration {
public:
    enum class Kind { DirectObject, Proxy };
    struct Registration {
        std::string objectType;
        Kind kind;
        std::string scriptName;  // "" for the runtime's default
    };
    using CheckerFactory = std::function<std::shared_ptr<CompatibleObjectsChecker>()>;

    Configuration(std::vector<std::shared_ptr<const Module>> modules, CheckerFactory checkers);

    const std::vector<std::shared_ptr<const Module>>& modules() const { return modules_; }
    // A checker from the factory; none without one.
    std::shared_ptr<CompatibleObjectsChecker> makeChecker() const { return checkers_ ? checkers_() : nullptr; }
    const CheckerFactory& checkerFactory() const { return checkers_; }

    // Registers a class of a module or of the runtime's own, after those added before.
    void add(std::string objectType, Kind kind, std::string scriptName = {});
    const std::vector<Registration>& classes() const { return classes_; }

    // The declarations of the runtime's own proxy classes (documents, tool
    // bar and menu items); the application object's members come from the
    // application's module.
    static const std::vector<ClassMembers>& runtimeClasses();

private:
    std::vector<std::shared_ptr<const Module>> modules_;
    CheckerFactory checkers_;
    std::vector<Registration> classes_;
};

}  // namespace zjs
