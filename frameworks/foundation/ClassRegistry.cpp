/*
 * Keeps factories by class name and makes instances from them. Lookups hand out shared entries, so
 * a factory runs after the registry's lock is released and may use the registry itself.
 */
#include "foundation/ClassRegistry.h"

#include <exception>
#include <utility>

#include "foundation/Log.h"

namespace fnd {

std::shared_ptr<void> RegisteredClass::makeUntyped() const {
    if (!factory_) return nullptr;
    try {
        return factory_();
    } catch (const std::exception& e) {
        logf("Making an instance of class %s failed: %s", name_.c_str(), e.what());
    } catch (...) {
        logf("Making an instance of class %s failed with an unknown exception", name_.c_str());
    }
    return nullptr;
}

void RegisteredClass::logWrongBase(const char* wanted) const {
    logf("Class %s is registered as %s, not as the requested %s", name_.c_str(), baseType_.c_str(), wanted);
}

ClassRegistry& ClassRegistry::shared() {
    // Built on first use, so registrars running during static initialisation find it ready.
    static ClassRegistry r;
    return r;
}

void ClassRegistry::add(std::string name, std::string baseType, RegisteredClass::Factory factory) {
    std::lock_guard lock(mutex_);
    // The entry copies name, which is then moved into the key. Replacing a class leaves the old
    // entry alive for callers still holding it.
    auto c = std::make_shared<const RegisteredClass>(name, std::move(baseType), std::move(factory), loading_);
    classes_[std::move(name)] = std::move(c);
}

std::shared_ptr<const RegisteredClass> ClassRegistry::lookup(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second;
}

std::vector<std::string> ClassRegistry::classNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> r;
    for (const auto& [k, v] : classes_) r.push_back(k);
    return r;
}

ClassRegistry::LoadingScope::LoadingScope(ClassRegistry& r, std::weak_ptr<Bundle> b) : registry_(r) {
    std::lock_guard lock(r.mutex_);
    // The lock covers just the exchange: add() takes the same non-recursive mutex during the
    // scope's life. Saving the previous bundle lets scopes nest, provided they end in reverse
    // order.
    previous_ = std::exchange(r.loading_, std::move(b));
}

ClassRegistry::LoadingScope::~LoadingScope() {
    std::lock_guard lock(registry_.mutex_);
    registry_.loading_ = std::move(previous_);
}

}  // namespace fnd
