/*
 * Reports use of a document from a thread that does not own it; a null portfolio passes silently,
 * and the caller continues either way.
 */
#include "DravelShapes/ZDDocumentThread.h"

#include <string>

#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Log.h"

void ZDAssertDocumentThread(const ZDPortfolio* portfolio, const char* what) {
    if (!portfolio || portfolio->isOwnedByCurrentThread()) return;
    fnd::recordBacktrace(std::string("a ") + what +
                             " of a document was touched off its document's thread (the main thread for open documents)",
                         2);
}
