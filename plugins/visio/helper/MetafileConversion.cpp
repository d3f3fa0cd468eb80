#include "MetafileConversion.h"

#include <cairo-pdf.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdlib>

bool convertEnhancedMetafile(const std::string& emf, const std::string& outputPath, std::string& reason) {
    // An EMF starts with its header record (type 1) and the " EMF" signature at byte 40.
    if (emf.size() < 88 || emf[0] != 1 || emf.compare(40, 4, " EMF") != 0) {
        reason = "the picture is not an enhanced metafile";
        return false;
    }
    generatorOptions options{};
    char ns[] = "";
    options.nameSpace = ns;
    options.emfplus = true;
    options.svgDelimiter = true;
    char* svg = nullptr;
    std::size_t svgLength = 0;
    std::string input = emf;
    if (!emf2svg(input.data(), input.size(), &svg, &svgLength, &options) || !svg) {
        std::free(svg);
        reason = "the metafile's records cannot be read";
        return false;
    }
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg), svgLength, &error);
    std::free(svg);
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
