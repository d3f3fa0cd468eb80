#pragma once
// The stencils and templates the application ships, made with the model's
// own code so they stay valid as the format grows: the blank template (the
// fallback of every new drawing), a diagram template with automatic layout,
// a flowchart template, the starter files of new stencils, templates and
// diagram styles, stencils of basic shapes, flowchart symbols and
// connectors, and the card of keyboard shortcuts, whose keys are read from
// the main menu so that the card says what the menu shows. The generator
// program writes them into resources/; a test writes them again into a
// temporary folder and compares.

#include <string>
#include <vector>

#include "foundation/Result.h"

namespace kit {
class Menu;
}

// The files written, relative to the resources folder.
std::vector<std::string> ZDShippedResourcePaths();

// Writes every shipped resource below root (made when missing). The files are
// the same, byte for byte, each time: their dates are fixed. The keys on the
// shortcuts card come from mainMenu (the program's, as ZDMakeMainMenu makes
// it); a command the card names that the menu gives no key fails the writing.
fnd::Status ZDWriteShippedResources(const std::string& root, const kit::Menu& mainMenu);
