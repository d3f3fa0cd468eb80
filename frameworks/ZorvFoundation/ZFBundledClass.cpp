/*
 * Separates knowing about a class from loading it. Creation just stores the name, bundle and
 * description; bundledClass() loads the bundle first and then looks the name up in the shared
 * class registry.
 */
#include "ZorvFoundation/ZFBundledClass.h"

#include "foundation/Bundle.h"
#include "foundation/Log.h"

ZFBundledClass::ZFBundledClass(std::string className, std::shared_ptr<fnd::Bundle> bundle, fnd::Value description)
    : className_(std::move(className)), bundle_(std::move(bundle)), description_(std::move(description)) {}

std::shared_ptr<ZFBundledClass> ZFBundledClass::createBundledClassWithName(const std::string& className,
                                                                           std::shared_ptr<fnd::Bundle> bundle,
                                                                           const fnd::Value& description) {
    return std::make_shared<ZFBundledClass>(className, std::move(bundle), description);
}

std::shared_ptr<const fnd::RegisteredClass> ZFBundledClass::bundledClass() {
    // Success alone is remembered. After a failure resolved_ stays null, so the next call tries
    // the load and the lookup again, and logs again if they fail.
    if (resolved_) return resolved_;
    // A record without a bundle goes straight to the registry, for classes the application itself
    // registers.
    if (bundle_) {
        fnd::Status loaded = bundle_->load();
        if (!loaded) {
            fnd::logf("Could not load class %s: the bundle %s did not load: %s", className_.c_str(),
                      bundle_->bundlePath().c_str(), loaded.error().message().c_str());
            return nullptr;
        }
    }
    resolved_ = fnd::ClassRegistry::shared().lookup(className_);
    if (!resolved_)
        fnd::logf("Could not load class %s: %s does not register it", className_.c_str(),
                  bundle_ ? bundle_->bundlePath().c_str() : "the application");
    return resolved_;
}
