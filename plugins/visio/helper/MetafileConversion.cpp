#include "MetafileConversion.h"

#include <cairo-pdf.h>
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::uint32_t le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

void put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 255);
}

void append32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 255);
}

// Draws an SVG document onto a PDF page of its own size.
bool pdfFromSVG(const char* svg, std::size_t svgLength, const std::string& outputPath, std::string& reason) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg), svgLength, &error);
    if (!handle) {
        reason = std::string("the metafile's drawing cannot be read: ") + (error ? error->message : "");
        if (error) g_error_free(error);
        return false;
    }
    gdouble width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) || !(width > 0) || !(height > 0) ||
        !std::isfinite(width) || !std::isfinite(height) || width > 100000 || height > 100000) {
        RsvgRectangle ink{}, logical{};
        if (rsvg_handle_get_geometry_for_element(handle, nullptr, &ink, &logical, nullptr)) {
            width = logical.width;
            height = logical.height;
        }
    }
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height) || width > 100000 ||
        height > 100000) {
        g_object_unref(handle);
        reason = "the metafile has no size";
        return false;
    }
    cairo_surface_t* surface = cairo_pdf_surface_create(outputPath.c_str(), width, height);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, width, height};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    if (!drawn || !ok) {
        reason = std::string("the metafile cannot be drawn") + (error ? std::string(": ") + error->message : "");
        if (error) g_error_free(error);
        return false;
    }
    return true;
}

// The SVG device's output stream: libwmf's memory stream.
struct WMFPlayer {
    wmfAPI* api = nullptr;
    ~WMFPlayer() {
        if (api) wmf_api_destroy(api);
    }
};

}  // namespace

bool isEnhancedMetafile(const std::string& b) {
    // The header record (type 1) with the " EMF" signature at byte 40.
    return b.size() >= 88 && le32(b, 0) == 1 && b.compare(40, 4, " EMF") == 0;
}

bool isWindowsMetafile(const std::string& b) {
    // A placeable header's key, or a plain header: type 1 (memory) or 2
    // (disk), nine 16-bit words long, version 0x100 or 0x300.
    if (b.size() >= 22 + 18 && le32(b, 0) == 0x9AC6CDD7u) return true;
    if (b.size() < 18) return false;
    const std::uint16_t type = le16(b, 0), words = le16(b, 2), version = le16(b, 4);
    return (type == 1 || type == 2) && words == 9 && (version == 0x100 || version == 0x300);
}

namespace {

// libemf2svg trusts the header's sizes and offsets: every record must lie
// inside the file, the description inside the header, and the records must
// end with the end-of-file record.
bool enhancedMetafileRecordsFit(const std::string& b) {
    const std::uint64_t total = le32(b, 48), headerSize = le32(b, 4);
    if (total > b.size() || headerSize < 88 || headerSize > total) return false;
    const std::uint64_t descriptionLength = static_cast<std::uint64_t>(le32(b, 64)) * 2, descriptionAt = le32(b, 68);
    if (descriptionLength > 0 && (descriptionAt < 88 || descriptionAt + descriptionLength > headerSize)) return false;
    std::uint64_t at = 0;
    while (at + 8 <= total) {
        const std::uint32_t type = le32(b, at), size = le32(b, at + 4);
        if (size < 8 || size % 4 != 0 || at + size > total) return false;
        if (type == 14) return true;  // end of file
        at += size;
    }
    return false;
}

}  // namespace

bool convertEnhancedMetafile(const std::string& emf, const std::string& outputPath, std::string& reason) {
    if (!isEnhancedMetafile(emf)) {
        reason = "the picture is not an enhanced metafile";
        return false;
    }
    if (!enhancedMetafileRecordsFit(emf)) {
        reason = "the metafile's records do not fit the file";
        return false;
    }
    // A device context starts with the white stock brush, but libemf2svg's
    // starts with a black one: a picture that fills before selecting a brush
    // would fill black. Selecting the stock brush right after the header
    // gives it the context's real start.
    const std::uint32_t total = le32(emf, 48), headerSize = le32(emf, 4), records = le32(emf, 52);
    if (total > UINT32_MAX - 12 || records == UINT32_MAX) {
        reason = "the metafile is too large";
        return false;
    }
    std::string input = emf.substr(0, headerSize);
    put32(input, 48, total + 12);
    put32(input, 52, records + 1);
    append32(input, 37);           // select object
    append32(input, 12);           // record size
    append32(input, 0x80000000u);  // stock object 0: the white brush
    input.append(emf, headerSize, total - headerSize);
    generatorOptions options{};
    char ns[] = "";
    options.nameSpace = ns;
    options.emfplus = true;
    options.svgDelimiter = true;
    char* svg = nullptr;
    std::size_t svgLength = 0;
    if (!emf2svg(input.data(), input.size(), &svg, &svgLength, &options) || !svg) {
        std::free(svg);
        reason = "the metafile's records cannot be read";
        return false;
    }
    const bool ok = pdfFromSVG(svg, svgLength, outputPath, reason);
    std::free(svg);
    return ok;
}

bool convertWindowsMetafile(const std::string& wmf, const std::string& outputPath, std::string& reason) {
    if (!isWindowsMetafile(wmf)) {
        reason = "the picture is not a Windows metafile";
        return false;
    }
    if (wmf.size() > static_cast<std::size_t>(1) << 30) {
        reason = "the metafile is too large";
        return false;
    }
    // libwmf allocates its record buffer by the header's largest record:
    // a record cannot be longer than the file.
    const std::size_t header = le32(wmf, 0) == 0x9AC6CDD7u ? 22 : 0;
    const std::uint64_t largestRecord = static_cast<std::uint64_t>(le32(wmf, header + 12)) * 2;
    if (largestRecord > wmf.size() - header) {
        reason = "the metafile's header does not fit its records";
        return false;
    }
    WMFPlayer player;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&player.api, flags, &options) != wmf_E_None || !player.api) {
        player.api = nullptr;
        reason = "the metafile reader cannot start";
        return false;
    }
    std::vector<unsigned char> input(wmf.begin(), wmf.end());
    if (wmf_mem_open(player.api, input.data(), static_cast<long>(input.size())) != wmf_E_None) {
        reason = "the metafile cannot be opened";
        return false;
    }
    wmfD_Rect bbox{};
    float width = 0, height = 0;
    if (wmf_scan(player.api, 0, &bbox) != wmf_E_None || wmf_size(player.api, &width, &height) != wmf_E_None) {
        wmf_mem_close(player.api);
        reason = "the metafile's records cannot be read";
        return false;
    }
    // The picture's size in points (1/72 inch) as libwmf measures it; a
    // metafile with none takes its bounding box.
    unsigned int w = 0, h = 0;
    if (wmf_display_size(player.api, &w, &h, 72, 72) != wmf_E_None || w == 0 || h == 0) {
        w = static_cast<unsigned>(std::lround(std::fabs(bbox.BR.x - bbox.TL.x)));
        h = static_cast<unsigned>(std::lround(std::fabs(bbox.BR.y - bbox.TL.y)));
    }
    // libwmf's box is the drawing's own extent; a placeable header names the
    // picture's frame, which keeps the margins around the drawing (points,
    // from the frame's top left).
    if (header != 0) {
        const auto s16 = [&](std::size_t at) { return static_cast<std::int16_t>(le16(wmf, at)); };
        const double left = s16(6), top = s16(8), right = s16(10), bottom = s16(12), inch = le16(wmf, 14);
        if (inch > 0 && right > left && bottom > top) {
            const double frameWidth = (right - left) * 72 / inch, frameHeight = (bottom - top) * 72 / inch;
            bbox.TL.x = 0;
            bbox.TL.y = 0;
            bbox.BR.x = static_cast<float>(frameWidth);
            bbox.BR.y = static_cast<float>(frameHeight);
            w = static_cast<unsigned>(std::max(1L, std::lround(frameWidth)));
            h = static_cast<unsigned>(std::max(1L, std::lround(frameHeight)));
        }
    }
    if (w == 0 || h == 0 || w > 100000 || h > 100000) {
        wmf_mem_close(player.api);
        reason = "the metafile has no size";
        return false;
    }
    wmf_svg_t* device = WMF_SVG_GetData(player.api);
    device->out = wmf_stream_create(player.api, nullptr);
    if (!device->out) {
        wmf_mem_close(player.api);
        reason = "the metafile reader has no memory";
        return false;
    }
    device->bbox = bbox;
    device->width = w;
    device->height = h;
    device->Description = nullptr;
    const wmf_error_t played = wmf_play(player.api, 0, &bbox);
    char* svg = nullptr;
    unsigned long svgLength = 0;
    wmf_stream_destroy(player.api, device->out, &svg, &svgLength);
    device->out = nullptr;
    wmf_mem_close(player.api);
    if (played != wmf_E_None || !svg || svgLength == 0) {
        if (svg) wmf_free(player.api, svg);
        reason = "the metafile's records cannot be drawn";
        return false;
    }
    const bool ok = pdfFromSVG(svg, svgLength, outputPath, reason);
    wmf_free(player.api, svg);
    return ok;
}

bool convertMetafile(const std::string& bytes, const std::string& outputPath, std::string& reason) {
    if (isEnhancedMetafile(bytes)) return convertEnhancedMetafile(bytes, outputPath, reason);
    if (isWindowsMetafile(bytes)) return convertWindowsMetafile(bytes, outputPath, reason);
    reason = "the picture is no metafile";
    return false;
}
