/*
 * Records a backtrace when called off the main thread; on it, does nothing.
 */
#include "DravelShapes/ZDMainThread.h"

#include <string>

#include "foundation/Log.h"
#include "foundation/RunLoop.h"

void ZDAssertMainThread(const char* what) {
    if (fnd::RunLoop::isMainThread()) return;
    fnd::recordBacktrace(std::string("a live ") + what + " was touched off the main thread", 2);
}
