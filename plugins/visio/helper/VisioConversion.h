#pragma once
// The conversion the helper zd-visio-convert runs: libvisio parses a Visio
// file and a painter writes what it draws as Visio 2003 XML (pages, or for a
// stencil masters, with their shapes as local cells).

#include <string>

namespace librevenge {
class RVNGInputStream;
}

// Fills xml and answers true, or answers false with the reason.
bool convertVisioDocument(librevenge::RVNGInputStream& input, bool stencil, std::string& xml, std::string& reason);
