#pragma once
// Live model objects (graphics on a canvas, canvases of a document) belong to
// the main thread; workers draw copies of them through ZDRenderSnapshot.
// Touching a live object from another thread is a fault: it is recorded with
// a backtrace (fnd::recordBacktrace) and execution goes on.

// Records the fault when the calling thread is not the main thread; `what`
// names what was touched.
void ZDAssertMainThread(const char* what);
