#pragma once
// The stencils and templates the application ships, made with the model's
// own code so they stay valid as the format grows: the blank template (the
// fallback of every new drawing), a diagram template with automatic layout,
// a flowchart template, the starter files of new stencils, templates and
// diagram styles, and stencils of basic shapes, flowchart symbols and
// connectors. The generator program writes them into resources/; a test
// writes them again into a temporary folder and compares.

#include <string>
#include <vector>

#include "foundation/Result.h"

// The files written, relative to the resources folder.
std::vector<std::string> ZDShippedResourcePaths();

// Writes every shipped resource below root (made when missing). The files are
// the same, byte for byte, each time: their dates are fixed.
fnd::Status ZDWriteShippedResources(const std::string& root);
