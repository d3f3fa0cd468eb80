/*
 * Keeps one shared timestamp; each noted command overwrites the last.
 */
#include "AppleScript/ZDScriptCommand.h"

#include "foundation/RunLoop.h"

namespace {
// Before any command, now minus this gives about 1e300, still finite.
double lastScriptCommandDate = -1e300;
}  // namespace

void ZDScriptCommand::noteScriptCommand() { lastScriptCommandDate = fnd::RunLoop::main().now(); }

double ZDScriptCommand::timeSinceLastScriptCommand() { return fnd::RunLoop::main().now() - lastScriptCommandDate; }
