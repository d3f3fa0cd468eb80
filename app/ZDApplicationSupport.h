#pragma once
// Where the application keeps the user's files on this desktop:
//   $XDG_DATA_HOME/The Zorv Group/ZorvDravel        Application Support (stencils, templates)
//   $XDG_STATE_HOME/zorvdravel/crashes              crash reports
// and moving files to the user's Trash (the freedesktop.org trash folder).

#include <string>

#include "foundation/Result.h"

namespace zd {

// $XDG_DATA_HOME, else ~/.local/share.
std::string dataHome();
// $XDG_STATE_HOME, else ~/.local/state.
std::string stateHome();
// ~ expanded with $HOME for a path that starts with "~" or "~/".
std::string expandTilde(const std::string& path);

// "<data home>/The Zorv Group/ZorvDravel".
std::string applicationSupportFolder();
std::string userTemplatesFolder();
std::string userStencilsFolder();
// "<state home>/zorvdravel/crashes".
std::string crashReportsFolder();

// Moves the file or folder into $XDG_DATA_HOME/Trash/files with its
// .trashinfo record, under a free name. Answers the path it now has.
fnd::Result<std::string> moveItemToTrash(const std::string& path);

}  // namespace zd
