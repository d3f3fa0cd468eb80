#pragma once
// Internal: which running instance owns an autosaved copy. Instances of the
// program with the same settings folder (one per display) share one autosave
// folder; a copy belongs to the instance that wrote or reopened it, through a
// lock the system drops when that process ends, however it ends. Only kit's
// .cpp files include this.

#include <string>

namespace kit::autosaveclaims {

// Takes the copy for this process: true when this process holds it now
// (also when it held it already), false when another live process does.
bool claim(const std::string& copy);
// Gives the copy up; removing also deletes its lock file (the copy is gone).
void release(const std::string& copy, bool removing);
// True when another live process holds the copy.
bool heldElsewhere(const std::string& copy);

}  // namespace kit::autosaveclaims
