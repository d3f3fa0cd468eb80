/*
 * Resolves names to images and turns them into bitmaps, keeping both so that repeated requests are
 * cheap. A lookup goes through the loaded images, then the names known to fail, then the search
 * folders; a rendering starts with that lookup and goes on to the bitmap cache. Changing an image
 * or its theme icon name through the registry drops that name's bitmaps, and changing the theme
 * drops them all, because the cache cannot notice either by itself. The Qt icon engine at the end
 * holds a name and comes back to the shared registry for each pixmap.
 */
#include "kit/ImageRegistry.h"


#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStringList>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include "draw/Image.h"
#include "foundation/Bundle.h"
#include "kit/ControlSupport.h"
#include "kit/ImageQt.h"
#include "kit/SystemColors.h"

namespace kit {

namespace {

// Sizes and scales to a hundredth: 31.999 and 32 are one rendering.
long hundredths(double v) { return std::lround(v * 100.0); }

// Two requests with equal keys share one bitmap, so an option that changes the pixels has to be
// told apart here. Sizes and scale are in hundredths, colour parts in thousandths: a red of 0.5 is
// stored as 500.
struct CacheKey {
    std::string name;
    long width, height, scale;
    bool useTheme, tinted;
    long r, g, b, a;
    bool operator<(const CacheKey& o) const {
        // The comparison has to cover the same fields on both sides in the same order, or the map
        // would lose entries or mix them up.
        return std::tie(name, width, height, scale, useTheme, tinted, r, g, b, a) <
               std::tie(o.name, o.width, o.height, o.scale, o.useTheme, o.tinted, o.r, o.g, o.b, o.a);
    }
};

// An empty file counts as a failure, so the caller moves on to the next folder.
bool readFile(const std::string& path, fnd::Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// A name is in images or in missing, not in both: registering erases the missing mark, and a
// failed load sets it after images was found to lack the name.
struct ImageRegistry::Impl {
    std::map<std::string, std::shared_ptr<Image>> images;
    std::map<std::string, bool> missing;  // names looked for and not found
    std::vector<std::string> searchDirs;
    std::map<CacheKey, std::shared_ptr<const draw::Image>> cache;
    bool themeEnabled = true;

    // The order is the precedence: the main bundle's folder comes first, then the added ones in
    // the order they were added. It is worked out anew for each load, so a folder added later
    // counts at once.
    std::vector<std::string> directories() const {
        std::vector<std::string> dirs;
        if (auto bundle = fnd::Bundle::mainBundle()) dirs.push_back(bundle->resourcePath() + "/Images");
        dirs.insert(dirs.end(), searchDirs.begin(), searchDirs.end());
        return dirs;
    }

    std::shared_ptr<Image> load(const std::string& name) {
        // Names are plain file names: nothing that climbs out of the folders.
        if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
            name == "." || name == "..")
            return nullptr;
        // The first folder with a usable file wins. A file that cannot be read or does not give a
        // valid image is passed over, so a good one in a later folder can still answer.
        for (const std::string& dir : directories()) {
            std::string path = dir + "/" + name + ".svg";
            fnd::Bytes svg;
            if (!std::filesystem::is_regular_file(path) || !readFile(path, svg)) continue;
            auto img = Image::fromSVG(name, std::move(svg));
            if (!img->isValid()) continue;
            img->setTemplate(endsWith(name, "Template"));
            return img;
        }
        return nullptr;
    }

    void dropCached(const std::string& name) {
        // The key sorts by name first, but the walk visits the whole cache; erase returns the next
        // entry, which keeps the iterator usable after a removal.
        for (auto it = cache.begin(); it != cache.end();) {
            if (it->first.name == name) it = cache.erase(it);
            else ++it;
        }
    }
};

ImageRegistry& ImageRegistry::shared() {
    // Lives for the process: renderings hold no Qt state.
    static auto* r = new ImageRegistry();
    return *r;
}

ImageRegistry::ImageRegistry() : d_(std::make_unique<Impl>()) {}
ImageRegistry::~ImageRegistry() = default;

void ImageRegistry::registerImage(std::shared_ptr<Image> image) {
    // An image without a name could not be looked up, so it is ignored just like null.
    if (!image || image->name().empty()) return;
    // Bitmaps of an earlier image under this name would otherwise still answer for the new one.
    d_->dropCached(image->name());
    d_->missing.erase(image->name());
    d_->images[image->name()] = std::move(image);
}

void ImageRegistry::unregisterImage(const std::string& name) {
    d_->dropCached(name);
    d_->images.erase(name);
    // Forgetting a failed lookup as well lets the next request search the folders again; a name
    // that has a file there comes back as the file's image.
    d_->missing.erase(name);
}

std::shared_ptr<const Image> ImageRegistry::imageNamed(const std::string& name) {
    if (auto it = d_->images.find(name); it != d_->images.end()) return it->second;
    // Remembered failures keep a name without a file from touching the disk at each request. A
    // file that appears later stays unseen until addSearchDirectory, registerImage or
    // unregisterImage clears the mark.
    if (d_->missing.count(name)) return nullptr;
    auto img = d_->load(name);
    if (!img) {
        d_->missing[name] = true;
        return nullptr;
    }
    d_->images[name] = img;
    return img;
}

bool ImageRegistry::setThemeIconName(const std::string& imageName, std::string iconName) {
    // Loads the image from its file if it is not in the map yet. The result is const, so the
    // changeable image is then taken from the map.
    imageNamed(imageName);
    auto it = d_->images.find(imageName);
    if (it == d_->images.end()) return false;
    it->second->setThemeIconName(std::move(iconName));
    d_->dropCached(imageName);
    return true;
}

void ImageRegistry::addSearchDirectory(std::string path) {
    d_->searchDirs.push_back(std::move(path));
    // Names that failed before may exist in the new folder. Images already loaded stay as they
    // are, even if the folder has a file of the same name.
    d_->missing.clear();
}

std::vector<std::string> ImageRegistry::knownNames() const {
    std::vector<std::string> out;
    for (auto& [name, img] : d_->images) out.push_back(name);
    return out;
}

std::shared_ptr<const draw::Image> ImageRegistry::render(const std::string& name, const Image::RenderOptions& options) {
    auto image = imageNamed(name);
    // Written as a negated comparison so that a NaN scale is refused along with zero and negative
    // ones.
    if (!image || !(options.scale > 0)) return nullptr;
    Image::RenderOptions o = options;
    // One side that is not positive discards both: a request for 32 x 0 gets the image's own size.
    // This comes before the key is built, so asking for no size and asking for the own size share
    // an entry.
    if (o.size.width <= 0 || o.size.height <= 0) o.size = image->size();
    o.useTheme = o.useTheme && d_->themeEnabled;
    // Without a tint the colour parts are zero and the last field tells light ink (-1) from normal
    // ink (0). A size of 31.999 and one of 32 both give 3200.
    CacheKey key{name, hundredths(o.size.width), hundredths(o.size.height), hundredths(o.scale), o.useTheme,
                 bool(o.tint), 0, 0, 0, o.lightInk ? -1L : 0L};
    if (o.tint) {
        double r, g, b, a;
        o.tint->getRGBA(r, g, b, a);
        key.r = std::lround(r * 1000);
        key.g = std::lround(g * 1000);
        key.b = std::lround(b * 1000);
        key.a = std::lround(a * 1000);
    }
    if (auto it = d_->cache.find(key); it != d_->cache.end()) return it->second;
    auto out = image->render(o);
    // A failed rendering is not kept, so the next request tries again.
    if (out) d_->cache[key] = out;
    return out;
}

std::size_t ImageRegistry::cachedRenderingCount() const { return d_->cache.size(); }
void ImageRegistry::clearCache() { d_->cache.clear(); }

void ImageRegistry::setIconTheme(const std::string& themeName, const std::vector<std::string>& searchPaths) {
    controls::ensureQt();
    // The key does not say which theme a bitmap came from, so older ones would pass for the new
    // theme's icons.
    d_->cache.clear();
    d_->themeEnabled = !themeName.empty();
    // An empty list leaves Qt's present search paths in place.
    if (!searchPaths.empty()) {
        QStringList paths;
        for (auto& p : searchPaths) paths << controls::qs(p);
        QIcon::setThemeSearchPaths(paths);
    }
    QIcon::setThemeName(controls::qs(themeName));
}

bool ImageRegistry::themeHasIcon(const std::string& iconName) const {
    controls::ensureQt();
    return d_->themeEnabled && !iconName.empty() && QIcon::hasThemeIcon(controls::qs(iconName));
}

// ---- Qt icons of registry images --------------------------------------------------------

namespace images {

namespace {

// Draws a registry image at the size and device scale Qt asks for, so a
// toolbar on a 2x screen gets 2x pixels instead of a scaled-up 1x bitmap.
class RegistryIconEngine final : public QIconEngine {
public:
    // Keeps the name instead of the image, so an icon already handed out shows a newly registered
    // image the next time it is drawn.
    explicit RegistryIconEngine(std::string name) : name_(std::move(name)) {}
    QIconEngine* clone() const override { return new RegistryIconEngine(name_); }
    QString key() const override { return QStringLiteral("kit-registry"); }
    QString iconName() override { return controls::qs(name_); }
    bool isNull() override { return !ImageRegistry::shared().imageNamed(name_); }

    // Asked for 24 x 24 at scale 2, this renders 48 x 48 pixels and marks the pixmap with ratio 2,
    // so it still covers 24 x 24 units. A null pixmap comes back when nothing could be rendered.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        Image::RenderOptions o;
        o.size = draw::Size(size.width(), size.height());
        o.scale = double(scale);
        // Line art stays visible on a dark bar: ours, or a dark desktop palette.
        o.lightInk = appearanceIsDark();
        auto img = ImageRegistry::shared().render(name_, o);
        if (!img) return {};
        QPixmap pm = QPixmap::fromImage(toQImageAtScale(*img));
        pm.setDevicePixelRatio(scale);
        if (mode == QIcon::Disabled) {
            // Disabled items fade, as the platform's do.
            QPixmap faded(pm.size());
            // Set before the painter opens, so that both pixmaps share one ratio and the copy
            // lands pixel on pixel.
            faded.setDevicePixelRatio(scale);
            faded.fill(Qt::transparent);
            QPainter p(&faded);
            p.setOpacity(0.35);
            p.drawPixmap(0, 0, pm);
            return faded;
        }
        return pm;
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The painter's device gives the pixel density; without a device, one pixel per unit is
        // assumed.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, dpr));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

private:
    std::string name_;
};

}  // namespace

QIcon iconNamed(const std::string& name) {
    if (name.empty() || !ImageRegistry::shared().imageNamed(name)) return {};
    // The QIcon takes ownership of the engine.
    return QIcon(new RegistryIconEngine(name));
}

}  // namespace images

}  // namespace kit
