#pragma once
// ZIInspectionSet: the objects one inspector update shows, in insertion
// order. Each object has a kind (the application's numbering) and an
// identity; an object added twice is kept once, at its first place. Objects
// without identity (selected knobs) are kept every time. Every set carries an
// inspectionIdentifier of its own, so that an inspector can tell a new
// update from the one it has already shown.

#include <any>
#include <cstdint>
#include <unordered_set>
#include <vector>

class ZIInspectionSet {
public:
    struct Entry {
        int kind;
        const void* identity;  // null for objects that repeat freely
        std::any object;
    };

    ZIInspectionSet();
    ZIInspectionSet(const ZIInspectionSet&) = default;
    ZIInspectionSet& operator=(const ZIInspectionSet&) = default;
    ZIInspectionSet(ZIInspectionSet&&) = default;
    ZIInspectionSet& operator=(ZIInspectionSet&&) = default;

    // Adds the object unless one of the same identity is in the set; answers
    // whether it was added. A null identity is refused.
    bool addObject(int kind, const void* identity, std::any object);
    // Adds the object without looking for repeats.
    void addRepeatableObject(int kind, std::any object);

    const std::vector<Entry>& allObjects() const { return entries_; }
    std::size_t count() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    bool containsIdentity(const void* identity) const { return identity && seen_.count(identity) != 0; }
    std::size_t countOfKind(int kind) const;

    std::uint64_t inspectionIdentifier() const { return identifier_; }

private:
    std::vector<Entry> entries_;
    std::unordered_set<const void*> seen_;
    std::uint64_t identifier_;
};
