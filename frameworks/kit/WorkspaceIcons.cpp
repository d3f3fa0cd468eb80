// File icons from the desktop's icon theme, by the file's MIME type.

#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>

#include "kit/Workspace.h"

namespace kit {

draw::Image::Ptr Workspace::iconForFile(const std::string& path, int pixelSize) {
    if (pixelSize <= 0 || pixelSize > 1024) return nullptr;
    QMimeDatabase mimes;
    QMimeType type = mimes.mimeTypeForFile(QString::fromStdString(path));
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) return nullptr;
    QImage image = icon.pixmap(pixelSize, pixelSize).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return nullptr;
    // Twice the points' resolution: a 32-point shape shows a 64-pixel icon sharply.
    double dpi = 72.0 * pixelSize / 32.0;
    auto made = draw::Image::fromBitmap(image.width(), image.height(), static_cast<int>(image.bytesPerLine()), image.constBits(), dpi, dpi, true);
    return made ? *made : nullptr;
}

}  // namespace kit
