// File icons from the desktop's icon theme, by the file's MIME type.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPixmap>

#include "foundation/Bundle.h"
#include "kit/Workspace.h"

namespace kit {

namespace {

draw::Image::Ptr imageOfIcon(const QIcon& icon, int pixelSize) {
    if (icon.isNull()) return nullptr;
    QImage image = icon.pixmap(pixelSize, pixelSize).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return nullptr;
    // Twice the points' resolution: a 32-point shape shows a 64-pixel icon sharply.
    double dpi = 72.0 * pixelSize / 32.0;
    auto made = draw::Image::fromBitmap(image.width(), image.height(), static_cast<int>(image.bytesPerLine()), image.constBits(), dpi, dpi, true);
    return made ? *made : nullptr;
}

// The hicolor tree shipped with the program: installed, share/icons/hicolor
// sits beside the resources (share/zorvdravel); in the source tree,
// packaging/icons/hicolor sits beside resources/.
QIcon shippedIcon(const QString& name) {
    QIcon icon;
    auto bundle = fnd::Bundle::mainBundle();
    if (!bundle) return icon;
    QDir parent(QString::fromStdString(bundle->bundlePath()));
    if (!parent.cdUp()) return icon;
    for (const QString& tree : {QStringLiteral("icons/hicolor"), QStringLiteral("packaging/icons/hicolor")}) {
        QDir dir(parent.filePath(tree));
        if (!dir.exists()) continue;
        for (const QString& size : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString file = dir.filePath(size + "/apps/" + name + (size == "scalable" ? ".svg" : ".png"));
            if (QFileInfo(file).isFile()) icon.addFile(file);
        }
        if (!icon.isNull()) break;
    }
    return icon;
}

}  // namespace

draw::Image::Ptr Workspace::iconForFile(const std::string& path, int pixelSize) {
    if (pixelSize <= 0 || pixelSize > 1024) return nullptr;
    QMimeDatabase mimes;
    QMimeType type = mimes.mimeTypeForFile(QString::fromStdString(path));
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    return imageOfIcon(icon, pixelSize);
}

draw::Image::Ptr Workspace::applicationIcon(int pixelSize) {
    if (pixelSize <= 0 || pixelSize > 1024) return nullptr;
    QString name = QGuiApplication::desktopFileName();
    if (name.isEmpty()) name = QStringLiteral("com.zorvworks.zorvdravel");
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull()) icon = shippedIcon(name);
    return imageOfIcon(icon, pixelSize);
}

}  // namespace kit
