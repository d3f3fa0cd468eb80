#pragma once
// The inspector configuration dictionaries: the shipped lists in the
// application's resources, the pane identifiers other code uses for the
// panes they name, and the readers the tab strips and groups share.

#include <string>
#include <vector>

#include "foundation/Value.h"

namespace ZDInspectorConfiguration {

// The "ZIInspectors" list of the bundle's configuration list name
// ("RulerInspectors", "EmbeddedInspectors", "FloatingTabless"); empty when
// the file is missing or unreadable.
fnd::Array shippedConfigurations(const std::string& name);

// The identifier a pane goes by in the tabs for one that other code names
// differently ("...ImageInspector" is the image placement pane); others as given.
std::string canonicalPaneIdentifier(const std::string& identifier);

// The tab a saved layout names by an older name ("Style" is the Object tab);
// others as given.
std::string canonicalTabIdentifier(const std::string& identifier);

// Whether the pane class is built; panes of others are left out of their group.
bool isBuiltPaneClass(const std::string& className);

// "YES"/"NO" strings, booleans and numbers; def otherwise.
bool flag(const fnd::Value& v, bool def);
inline fnd::Value flagValue(bool on) { return fnd::Value(on ? "YES" : "NO"); }

}  // namespace ZDInspectorConfiguration
