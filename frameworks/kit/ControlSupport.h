#pragma once
// Internal helpers of the controls between kit's own values and Qt's (only
// kit's .cpp files use them). Qt's types are only named here; the .cpp files
// that call these include the Qt headers they use.

#include <memory>
#include <string>

class QAction;
class QColor;
class QIcon;
class QImage;
class QString;
class QWidget;

namespace draw {
class Color;
class Image;
}

namespace kit {
enum class ControlState;
}

namespace kit::controls {

QString qs(const std::string& s);
std::string ss(const QString& s);

QColor toQColor(const draw::Color& c);
draw::Color fromQColor(const QColor& c);

// The image's pixels as a Qt image (a copy; a PDF page is rasterised at
// scale pixels per point).
QImage toQImage(const draw::Image& image, double scale = 1.0);
// A vector image's icon holds a pixmap per common screen ratio, so Qt shows
// the one made for the screen.
QIcon toQIcon(const std::shared_ptr<const draw::Image>& image);

// Makes Qt's application object when needed, then the widget.
void ensureQt();

// Native widgets of controls that kit tracks itself (buttons, sliders,
// steppers, segmented controls) let the mouse through to the window's content
// widget, so the press arrives as a kit event and is tracked from the queue.
void letMouseThrough(QWidget* w);

// Shows a menu item's state on its Qt action: a check mark when on, a dash
// when mixed, nothing when off.
void showMenuItemState(QAction* action, ControlState state);

}  // namespace kit::controls
