#pragma once
// The conversion the helper zd-visio-convert runs: libvisio parses a Visio
// file and a painter writes what it draws as Visio 2003 XML (pages, or for a
// stencil masters, with their shapes as local cells).

#include <functional>
#include <string>

namespace librevenge {
class RVNGInputStream;
class RVNGDrawingInterface;
}

// Fills xml and answers true, or answers false with the reason.
bool convertVisioDocument(librevenge::RVNGInputStream& input, bool stencil, std::string& xml, std::string& reason);

// The document the painter writes for the drawing calls made by calls.
std::string visioXMLForDrawingCalls(bool stencil, const std::function<void(librevenge::RVNGDrawingInterface&)>& calls);
