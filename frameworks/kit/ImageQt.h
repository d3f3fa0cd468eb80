#pragma once
// Internal to kit: registry images on the Qt side. Only kit's .cpp files
// include this; Qt's types are only named here.

#include <memory>
#include <string>

#include "draw/Geometry.h"

class QIcon;
class QImage;

namespace draw {
class Image;
}

namespace kit::images {

// The icon theme's icon of a freedesktop name at size points and scale, or null.
std::shared_ptr<const draw::Image> themeIcon(const std::string& iconName, draw::Size size, double scale);
// A bitmap's pixels as a Qt image of the same pixel size (no rasterising).
QImage toQImageAtScale(const draw::Image& image);
// An icon that draws the named registry image at whatever size and device
// scale Qt asks for (the theme's icon first, where the image names one).
QIcon iconNamed(const std::string& name);

}  // namespace kit::images
