/*
 * Keeps the objects in a list, in the order added, beside a hash set of identities that finds
 * repeats without walking that list.
 */
#include "ZorvInspector/ZIInspectionSet.h"

#include <algorithm>
#include <atomic>

namespace {
std::uint64_t nextInspectionIdentifier() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}
}  // namespace

ZIInspectionSet::ZIInspectionSet() : identifier_(nextInspectionIdentifier()) {}

bool ZIInspectionSet::addObject(int kind, const void* identity, std::any object) {
    // The null test comes first, so null never enters seen_; insert then tests and records the
    // identity in one step.
    if (!identity || !seen_.insert(identity).second) return false;
    entries_.push_back({kind, identity, std::move(object)});
    return true;
}

void ZIInspectionSet::addRepeatableObject(int kind, std::any object) {
    entries_.push_back({kind, nullptr, std::move(object)});
}

std::size_t ZIInspectionSet::countOfKind(int kind) const {
    return std::size_t(std::count_if(entries_.begin(), entries_.end(), [kind](const Entry& e) { return e.kind == kind; }));
}
