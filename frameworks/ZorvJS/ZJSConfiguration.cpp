/*
 * Holds what Runtime::configure reads to set up a runtime: the modules, the checker factory and
 * the registrations in the order add received them. It takes from runtimeClasses the declaration
 * of a registered class that is not yet known. The base check is the rule ProxyObject::validTarget
 * applies when the factory makes a plain CompatibleObjectsChecker.
 */
#include "ZorvJS/ZJSConfiguration.h"

namespace zjs {

CompatibleObjectsChecker::~CompatibleObjectsChecker() = default;

bool CompatibleObjectsChecker::check(const std::vector<const ClassMembers*>& chain,
                                     const std::shared_ptr<void>& target) const {
    if (!target) return false;
    // Null entries and classes without a validity test are passed over, so an empty chain accepts
    // any target that is not null.
    for (const ClassMembers* c : chain)
        if (c && c->isValid && !c->isValid(target)) return false;
    return true;
}

Configuration::Configuration(std::vector<std::shared_ptr<const Module>> modules, CheckerFactory checkers)
    : modules_(std::move(modules)), checkers_(std::move(checkers)) {}

void Configuration::add(std::string objectType, Kind kind, std::string scriptName) {
    classes_.push_back({std::move(objectType), kind, std::move(scriptName)});
}

namespace {

Property itemText(const char* name, std::string ActionItem::*field) {
    Property p;
    p.name = name;
    p.type = TypeInfo::string();
    // The cast is unchecked: an object wrapped under either item class must really be an
    // ActionItem.
    p.get = [field](Invocation& inv) { return kit::JSValue(inv.receiver<ActionItem>().*field); };
    return p;  // read-only
}

ClassMembers actionItemClass(const char* objectType) {
    ClassMembers c;
    c.objectType = objectType;
    c.properties = {itemText("title", &ActionItem::title), itemText("plugIn", &ActionItem::plugIn),
                    itemText("action", &ActionItem::action)};
    return c;
}

}  // namespace

const std::vector<ClassMembers>& Configuration::runtimeClasses() {
    // Built once, on the first call; configure copies entries out, so a script name set there
    // never reaches this table.
    static const std::vector<ClassMembers> classes = [] {
        std::vector<ClassMembers> out;
        ClassMembers document;
        document.objectType = DocumentProxyClass;
        out.push_back(std::move(document));
        out.push_back(actionItemClass(ToolbarItemProxyClass));
        out.push_back(actionItemClass(MenuItemProxyClass));
        return out;
    }();
    return classes;
}

}  // namespace zjs
