#pragma once
// The desktop palette's colours for views that draw themselves (inspector
// headers, tab rows): read at drawing time, so a light or dark palette (the
// desktop's or kit's own, SystemColors.h) shows at the next redraw.

#include "draw/Color.h"

namespace kit {

enum class PaletteRole {
    Window,           // the window background
    WindowText,       // labels on it
    Base,             // backgrounds of lists and fields
    Text,             // text on them
    Button,           // a push button's face
    ButtonText,
    Mid,              // separators and frames
    Highlight,        // the accent (selection)
    PlaceholderText,  // secondary labels
};

draw::Color paletteColor(PaletteRole role);

}  // namespace kit
