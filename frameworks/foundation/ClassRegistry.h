#pragma once
// The class registry: class names mapped to factories, so that code can make
// an instance of a class it never linked (a plug-in's import filter) by name.
//
// A factory is registered with the base class callers will use it as; make<Base>()
// answers an instance only when asked for that same base, so a wrong name can
// never hand out an object of an unrelated type.
//
// Plug-in modules fill the registry when their bundle is loaded, either through
// the exported entry point
//
//     extern "C" void zd_register_classes(fnd::ClassRegistry& registry) {
//         registry.add<ZDDotFilter, ZDImportFilter>("ZDDotFilter");
//     }
//
// or with ZD_REGISTER_CLASS(ZDDotFilter, ZDImportFilter) at namespace scope in
// any .cpp file of the module (static initialisation, run by dlopen). The entry
// point is the sturdier road: it also works when the host does not export its
// symbols to plug-ins.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace fnd {

class Bundle;
class ClassRegistry;

// The name of the C entry point a module may export; called once, after dlopen.
inline constexpr const char* ClassRegistrationEntryPoint = "zd_register_classes";
using ClassRegistrationFunction = void (*)(ClassRegistry&);

class RegisteredClass {
public:
    using Factory = std::function<std::shared_ptr<void>()>;

    RegisteredClass(std::string name, std::string baseType, Factory factory, std::weak_ptr<Bundle> bundle)
        : name_(std::move(name)), baseType_(std::move(baseType)), factory_(std::move(factory)),
          bundle_(std::move(bundle)) {}

    const std::string& name() const { return name_; }
    // The mangled name of the base class the factory makes instances as.
    const std::string& baseType() const { return baseType_; }
    // The bundle whose loading registered the class; none for built-in classes.
    std::shared_ptr<Bundle> bundle() const { return bundle_.lock(); }

    template <class Base>
    bool makes() const {
        return baseType_ == typeid(Base).name();
    }

    // A new instance, or nullptr when the class was registered with another base
    // or its factory failed (an exception from a factory is logged, never passed on).
    template <class Base>
    std::shared_ptr<Base> make() const {
        if (!makes<Base>()) {
            logWrongBase(typeid(Base).name());
            return nullptr;
        }
        return std::static_pointer_cast<Base>(makeUntyped());
    }

    std::shared_ptr<void> makeUntyped() const;

private:
    void logWrongBase(const char* wanted) const;
    std::string name_;
    std::string baseType_;
    Factory factory_;
    std::weak_ptr<Bundle> bundle_;
};

class ClassRegistry {
public:
    // The process's registry.
    static ClassRegistry& shared();

    // Registers (or replaces) a class. Registered while a bundle is loading, the
    // class records that bundle.
    void add(std::string name, std::string baseType, RegisteredClass::Factory factory);

    template <class T, class Base = T>
    void add(std::string name) {
        static_assert(std::is_base_of_v<Base, T>, "T must derive from Base");
        add(std::move(name), typeid(Base).name(),
            [] { return std::shared_ptr<void>(std::static_pointer_cast<Base>(std::make_shared<T>())); });
    }

    // The class with the name, or nullptr.
    std::shared_ptr<const RegisteredClass> lookup(std::string_view name) const;
    bool contains(std::string_view name) const { return lookup(name) != nullptr; }
    std::vector<std::string> classNames() const;

    // A new instance of the named class as Base, or nullptr.
    template <class Base>
    std::shared_ptr<Base> make(std::string_view name) const {
        auto c = lookup(name);
        return c ? c->make<Base>() : nullptr;
    }

    // Used by Bundle::load: classes registered meanwhile belong to this bundle.
    class LoadingScope {
    public:
        LoadingScope(ClassRegistry& r, std::weak_ptr<Bundle> b);
        ~LoadingScope();
        LoadingScope(const LoadingScope&) = delete;
        LoadingScope& operator=(const LoadingScope&) = delete;

    private:
        ClassRegistry& registry_;
        std::weak_ptr<Bundle> previous_;
    };

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const RegisteredClass>, std::less<>> classes_;
    std::weak_ptr<Bundle> loading_;
};

namespace detail {
template <class T, class Base>
struct ClassRegistrar {
    explicit ClassRegistrar(const char* name) { ClassRegistry::shared().add<T, Base>(name); }
};
}  // namespace detail

}  // namespace fnd

#define ZD_CLASS_REGISTRAR_CAT2(a, b) a##b
#define ZD_CLASS_REGISTRAR_CAT(a, b) ZD_CLASS_REGISTRAR_CAT2(a, b)
// Registers Class, made as Base, under its own name during static initialisation.
#define ZD_REGISTER_CLASS(Class, Base)                                                       \
    static const ::fnd::detail::ClassRegistrar<Class, Base> ZD_CLASS_REGISTRAR_CAT(         \
        zdClassRegistrar_, __COUNTER__)(#Class)
