#pragma once
// ZFBundledClass: a class that lives in a bundle's module and is loaded the
// first time it is asked for. The record is made at start-up from a bundle
// description's item (class name, bundle, item description) without loading
// anything; bundledClass() loads the bundle once and answers the class.

#include <memory>
#include <string>

#include "foundation/ClassRegistry.h"
#include "foundation/Value.h"

namespace fnd {
class Bundle;
}

class ZFBundledClass {
public:
    static std::shared_ptr<ZFBundledClass> createBundledClassWithName(const std::string& className,
                                                                      std::shared_ptr<fnd::Bundle> bundle,
                                                                      const fnd::Value& description);

    const std::string& className() const { return className_; }
    const std::shared_ptr<fnd::Bundle>& bundle() const { return bundle_; }
    const fnd::Value& description() const { return description_; }

    // Loads the bundle on first use and answers the registered class, or
    // nullptr (with a logged diagnostic) when the bundle cannot be loaded or
    // does not register the class.
    std::shared_ptr<const fnd::RegisteredClass> bundledClass();
    bool isLoaded() const { return resolved_ != nullptr; }

    ZFBundledClass(std::string className, std::shared_ptr<fnd::Bundle> bundle, fnd::Value description);

private:
    std::string className_;
    std::shared_ptr<fnd::Bundle> bundle_;
    fnd::Value description_;
    std::shared_ptr<const fnd::RegisteredClass> resolved_;
};
