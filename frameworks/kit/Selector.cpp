#include "kit/Selector.h"

#include <mutex>
#include <unordered_set>

namespace kit {

namespace {
struct Interned {
    std::mutex mutex;
    std::unordered_set<std::string> names;  // node-based: element addresses are stable
};
Interned& interned() {
    static Interned* table = new Interned;  // never destroyed: selectors may outlive static destruction
    return *table;
}
const std::string& emptyName() {
    static const std::string* e = new std::string;
    return *e;
}
}  // namespace

Selector::Selector(std::string_view name) {
    if (name.empty()) return;
    auto& t = interned();
    std::lock_guard lock(t.mutex);
    name_ = &*t.names.emplace(name).first;
}

const std::string& Selector::name() const noexcept { return name_ ? *name_ : emptyName(); }

}  // namespace kit
