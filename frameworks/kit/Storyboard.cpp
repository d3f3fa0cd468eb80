/*
 * Keeps a process-wide table from a (storyboard, identifier) pair to the factory that builds its
 * controller. Each access takes the table's mutex, and instantiateController copies the factory
 * out under the lock, then runs the copy after releasing it.
 */
#include "kit/Storyboard.h"

#include <map>
#include <mutex>
#include <utility>

namespace kit {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, Storyboard::Factory, std::less<>> factories;
};

Registry& registry() {
    // Built on the first call, so code that registers from a static initialiser of another source
    // file finds the table ready whatever the order of initialisation.
    static Registry r;
    return r;
}

}  // namespace

void Storyboard::registerController(std::string_view storyboard, std::string_view identifier, Factory factory) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.factories[{std::string(storyboard), std::string(identifier)}] = std::move(factory);
}

bool Storyboard::hasController(std::string_view storyboard, std::string_view identifier) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.factories.count({std::string(storyboard), std::string(identifier)}) != 0;
}

std::unique_ptr<Responder> Storyboard::instantiateController(std::string_view storyboard,
                                                             std::string_view identifier) {
    Factory factory;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.factories.find({std::string(storyboard), std::string(identifier)});
        if (it == r.factories.end()) return nullptr;
        factory = it->second;
    }
    // Called outside the lock: a factory may register or build others.
    return factory ? factory() : nullptr;
}

}  // namespace kit
