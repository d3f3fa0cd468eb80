#pragma once
// ZAColorSpaceManager: the colour profiles a document carries, kept as the
// property lists they were stored with (one dictionary per profile) so a
// document writes back every profile it read.

#include "foundation/Value.h"

class ZAColorSpaceManager {
public:
    // One dictionary per profile, in the order they were added or loaded.
    const fnd::Array& propertyListRepresentations() const { return profiles_; }
    // Replaces the profiles by the dictionaries of list (anything else in it,
    // or a list that is not an array, adds nothing).
    void loadPropertyListRepresentations(const fnd::Value& list);
    void addProfile(fnd::Value profile);

private:
    fnd::Array profiles_;
};
