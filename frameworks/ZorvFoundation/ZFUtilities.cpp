/*
 * Forwards scratch file naming and XML date conversion straight to the fnd functions, adding no
 * checks or state, so results and failures are theirs.
 */
#include "ZorvFoundation/ZFUtilities.h"

#include "foundation/PropertyList.h"
#include "foundation/ScratchFiles.h"

fnd::Result<std::string> ZFScratchFileName(std::string_view base, std::string_view extension) {
    return fnd::scratchFileName(base, extension);
}

std::string ZFXMLDateString(fnd::Date date) { return fnd::xmlDateString(date); }

bool ZFDateFromXMLString(std::string_view s, fnd::Date& out) { return fnd::dateFromXMLString(s, out); }
