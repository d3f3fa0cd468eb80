#pragma once
// Bitmaps too large for one image (more pixels than draw::Image holds) are
// drawn in bands of whole rows, each band encoded as soon as it is drawn:
// PNG, JPEG, TIFF (LZW strips; BigTIFF past 4 GB) and BMP (top-down rows)
// write rows, so only a bitmap past the format's own limit (or wider than
// one band can be) fails. GIF takes its palette from the whole picture: its
// bands are drawn twice, to count the colours and to write the rows.

#include <functional>
#include <optional>

#include "foundation/Value.h"

namespace draw {
class Context;
}

struct ZDBandOptions {
    double dpi = 72;
    bool opaque = false;        // flattened onto white, no alpha written
    double jpegQuality = 0.75;  // 0..1
    int bandRows = 0;           // 0: chosen by the width
    // The rows around each band drawn with it: those from which a shadow
    // may fall into the band and those a fill that filters what lies
    // beneath it reads (ZDBandReach). At most as many as keep the bitmap
    // of a band and its margins within 2^26 pixels (or the band's own rows).
    int marginRows = 0;
    bool interlaced = false;    // PNG: Adam7 (the bands are drawn once for each of its seven passes)
    bool dither = false;        // GIF: colours diffused into the palette (Floyd-Steinberg)
    // Asked before each band: true gives up (none is answered), so that a
    // picture of many bands no longer wanted stops within a band.
    std::function<bool()> cancelled;
};

// Whether a bitmap of the pixel size needs bands.
bool ZDBitmapNeedsBands(int width, int height);

enum class ZDBandFormat { PNG, JPEG, TIFF, BMP, GIF };

// Encodes a width x height bitmap in the format. drawBand gets a context
// set up as for the whole bitmap (its device space the whole picture's, at
// scale pixels per point, flipped: y down) that holds the rows from
// firstRow on of a band and its margin rows; it draws the whole picture
// (what falls outside those rows is clipped), so each band's rows are those
// of the picture drawn whole (a picture of more than 32,767 rows, more than
// a cairo surface holds, is drawn in blocks of 16,384 rows, each moved to
// the top of the device space by a translation of the context). None
// (logging why) when the size is past the format's limit or encoding fails.
std::optional<fnd::Bytes> ZDEncodeInBands(int width, int height, double scale, ZDBandFormat format,
                                          const ZDBandOptions& options,
                                          const std::function<void(draw::Context& context, int firstRow)>& drawBand);
