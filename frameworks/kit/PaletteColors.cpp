/*
 * Translates a kit palette role into Qt's and answers that colour of the application's current
 * palette as device RGB with alpha, keeping nothing between calls.
 */
#include "kit/PaletteColors.h"

#include <QApplication>
#include <QPalette>

namespace kit {

draw::Color paletteColor(PaletteRole role) {
    QPalette::ColorRole r = QPalette::Window;
    switch (role) {
    case PaletteRole::Window: r = QPalette::Window; break;
    case PaletteRole::WindowText: r = QPalette::WindowText; break;
    case PaletteRole::Base: r = QPalette::Base; break;
    case PaletteRole::Text: r = QPalette::Text; break;
    case PaletteRole::Button: r = QPalette::Button; break;
    case PaletteRole::ButtonText: r = QPalette::ButtonText; break;
    case PaletteRole::Mid: r = QPalette::Mid; break;
    case PaletteRole::Highlight: r = QPalette::Highlight; break;
    case PaletteRole::PlaceholderText: r = QPalette::PlaceholderText; break;
    }
    // The Active group is asked for whichever window has the focus, so a view's colours stay the
    // same when its window goes inactive.
    const QColor c = QApplication::palette().color(QPalette::Active, r);
    return draw::Color::deviceRGB(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

}  // namespace kit
