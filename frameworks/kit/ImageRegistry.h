#pragma once
// kit::ImageRegistry: the application's images by name.
//
// Names resolve to images registered from code (registerImage) or, the first
// time they are asked for, to an SVG file "<name>.svg" in the Images folder
// of the main bundle's resources (or of a folder added with
// addSearchDirectory). A file whose name ends in "Template" is a template
// image. An unknown name answers null, never a blank image.
//
// render() answers bitmaps of an image at a size in points and a device
// scale, cached per name, size, scale and tint. Where an image names a
// freedesktop icon (themeIconName), the desktop's icon theme is asked first;
// the image's own drawing answers when the theme has no such icon (a bare
// machine may have no theme at all). Used from the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Color.h"
#include "draw/Geometry.h"
#include "kit/Image.h"

namespace draw {
class Image;
}

namespace kit {

class ImageRegistry {
public:
    static ImageRegistry& shared();

    // Registers (or replaces) an image under its name; drops its cached renderings.
    void registerImage(std::shared_ptr<Image> image);
    void unregisterImage(const std::string& name);
    // The image of name, loading "<name>.svg" from the search folders when
    // needed; null when there is none.
    std::shared_ptr<const Image> imageNamed(const std::string& name);
    bool hasImageNamed(const std::string& name) { return imageNamed(name) != nullptr; }
    // Names the freedesktop icon the theme is asked for first when the
    // named image is rendered (false when there is no such image).
    bool setThemeIconName(const std::string& imageName, std::string iconName);
    // Folders searched for "<name>.svg" after the main bundle's Images folder.
    void addSearchDirectory(std::string path);
    // The names of the images loaded or registered so far.
    std::vector<std::string> knownNames() const;

    // A bitmap of the named image (see Image::RenderOptions), cached; null
    // for an unknown name.
    std::shared_ptr<const draw::Image> render(const std::string& name, const Image::RenderOptions& options);
    std::shared_ptr<const draw::Image> render(const std::string& name, draw::Size size = {}, double scale = 1.0) {
        Image::RenderOptions o;
        o.size = size;
        o.scale = scale;
        return render(name, o);
    }
    std::size_t cachedRenderingCount() const;
    void clearCache();

    // The icon theme looked in: by default the desktop's; a name and search
    // folders replace it (an empty name turns the theme off). Clears the cache.
    void setIconTheme(const std::string& themeName, const std::vector<std::string>& searchPaths = {});
    // Whether the current icon theme has an icon of that freedesktop name.
    bool themeHasIcon(const std::string& iconName) const;

private:
    ImageRegistry();
    ~ImageRegistry();
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace kit
