/*
 * Both ways in apply the same filter: only dictionaries enter the ordered list.
 */
#include "ZorvAppKit/ZAColorSpaceManager.h"

void ZAColorSpaceManager::loadPropertyListRepresentations(const fnd::Value& list) {
    // Cleared before the check, so a non-array leaves no profiles.
    profiles_.clear();
    if (!list.isArray()) return;
    for (const fnd::Value& entry : list.arrayValue())
        if (entry.isDictionary()) profiles_.push_back(entry);
}

void ZAColorSpaceManager::addProfile(fnd::Value profile) {
    if (profile.isDictionary()) profiles_.push_back(std::move(profile));
}
