#pragma once
// ZDIStencil: the configuration of a stencil tab of the inspector area: a
// tab showing given stencils in a detail pane of its own. A stencil dropped
// on the tab strip arrives as its file path; its tab's identifier is the
// stencil inspector identifier followed by "." and the stencil's name with
// every character but spaces and tabs percent-encoded (so "/" never reaches
// the identifier); an identifier already in use gets ".2", ".3" ...

#include <string>
#include <vector>

#include "foundation/Value.h"

namespace ZDIStencil {

inline constexpr const char* StencilInspectorIdentifier = "com.zorvworks.ZorvDravel.stencil";
inline constexpr const char* StencilInspectorDragType = "com.zorvworks.zorvdravel.stencil.URL";

// "My Shapes" gives "%4D%79 %53%68%61%70%65%73".
std::string encodedName(const std::string& name);
// The identifier of a tab for the stencils (the bare identifier for none),
// free among those in use.
std::string identifierForStencils(const std::vector<std::string>& paths, const std::vector<std::string>& inUse);
// The tab's configuration: identifier, class, tabImage, bundle, visible,
// filterString (empty for a dropped stencil) and zdistencilurls.
fnd::Value configurationForStencils(const std::vector<std::string>& paths, const std::vector<std::string>& inUse,
                                    const std::string& filterString = {});
// The stencils of a configuration (paths; entries that are not strings skipped).
std::vector<std::string> stencilsOfConfiguration(const fnd::Value& configuration);

}  // namespace ZDIStencil
