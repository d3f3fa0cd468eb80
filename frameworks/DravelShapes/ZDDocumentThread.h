#pragma once
// A document's canvases and graphics belong to the thread that owns the
// document (ZDPortfolio::isOwnedByCurrentThread): the main thread for every
// open document; a document a worker reads for itself (a stencil on its
// queue) belongs to that worker until it is handed over. Other threads draw
// copies through ZDRenderSnapshot. Touching a document's objects from another
// thread is a fault: it is recorded with a backtrace (fnd::recordBacktrace)
// and execution goes on.

class ZDPortfolio;

// Records the fault when portfolio is not null and the calling thread does
// not own it; `what` names what was touched.
void ZDAssertDocumentThread(const ZDPortfolio* portfolio, const char* what);
