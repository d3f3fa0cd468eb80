#pragma once
// beforeAnyDisplayIfNeededPerformBlock: runs block once on the main thread
// before the next display pass of the windows (from any thread).

#include <functional>

namespace ZAWindow {
void beforeAnyDisplayIfNeededPerformBlock(std::function<void()> block);
}
