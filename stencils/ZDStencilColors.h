#pragma once
// The stencil browser's greys, taken from the palette at drawing time so the
// browser follows the light and the dark appearance: shade(t) lies the
// fraction t of the way from the list background to the list text (on the
// light palette, white to black, shade(t) is the grey 1 - t).

#include "draw/Color.h"
#include "kit/PaletteColors.h"

namespace zdstencil {

inline draw::Color shade(double t) {
    const draw::Color base = kit::paletteColor(kit::PaletteRole::Base);
    return base.blended(t, kit::paletteColor(kit::PaletteRole::Text)).value_or(base);
}

}  // namespace zdstencil
