/*
 * Pairs a private pango cairo font map with an unhinted context made from it, which a Use installs
 * as its thread's measuring context.
 */
#include "draw/FontMap.h"

#include <pango/pangocairo.h>

#include "draw/FontPrivate.h"

namespace draw {

struct FontMap::Impl {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
};

FontMap::FontMap() : impl_(std::make_unique<Impl>()) {
    impl_->map = pango_cairo_font_map_new();
    impl_->context = pango_font_map_create_context(impl_->map);
    configureUnhintedContext(impl_->context);
}

FontMap::~FontMap() {
    // Layouts made with the context hold their own references to it.
    g_object_unref(impl_->context);
    g_object_unref(impl_->map);
}

void FontMap::handOverToThisThread(std::unique_ptr<FontMap> map) {
    if (!map) return;
    adoptMeasuringPangoContext(map->impl_->context);
}

FontMap::Use::Use(FontMap& map) : previous_(exchangeMeasuringPangoContext(map.impl_->context)) {}

// Puts back the context found at construction, so nested uses must end in the reverse of the order
// they began.
FontMap::Use::~Use() { exchangeMeasuringPangoContext(static_cast<PangoContext*>(previous_)); }

}  // namespace draw
