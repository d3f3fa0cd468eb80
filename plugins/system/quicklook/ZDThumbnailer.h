#pragma once
// Thumbnails and previews of documents for the desktop: the first canvas
// drawn into a PNG that fits a square of a given size, and a PDF with a page
// per canvas, each the size of its canvas. Both draw with drawModel, as the
// application does, through DravelShapes alone (no Qt, no display).

#include <string>

#include "foundation/Result.h"
#include "foundation/Value.h"

class DocumentReader;
class ZDModel;

// The scale that fits a canvas of the given size into size x size pixels.
double ZDThumbnailScale(double width, double height, int size);
// The PNG bytes of the first canvas fitted into size x size pixels.
fnd::Result<fnd::Bytes> ZDThumbnailPNG(const DocumentReader& document, int size);
// The PNG bytes of one canvas drawn at scale (what the thumbnail draws).
fnd::Result<fnd::Bytes> ZDCanvasPNG(const ZDModel& canvas, double scale);
// Writes the preview PDF: one page per canvas in document order.
fnd::Status ZDWritePreviewPDF(const DocumentReader& document, const std::string& path);
