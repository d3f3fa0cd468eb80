/*
 * Hands a block to the main run loop's queue for the next display, going through the main thread
 * first when called from another one.
 */
#include "ZorvAppKit/ZABeforeAnyDisplay.h"

#include "foundation/RunLoop.h"

namespace ZAWindow {

void beforeAnyDisplayIfNeededPerformBlock(std::function<void()> block) {
    if (!block) return;
    auto& loop = fnd::RunLoop::main();
    if (fnd::RunLoop::isMainThread()) {
        loop.performBeforeNextDisplay(std::move(block));
        return;
    }
    loop.postToMain([b = std::move(block)]() mutable { fnd::RunLoop::main().performBeforeNextDisplay(std::move(b)); });
}

}  // namespace ZAWindow
