/*
 * Builds images that are painted on demand: each factory hands kit::Image::fromDrawing a closure
 * that holds its source pictures by shared pointer and reads the context's scale only when
 * drawing. One closure chooses among bitmaps sorted by width; the other paints a page and lays the
 * rendered content over it.
 */
#include "ZorvAppKit/ZAImage.h"

#include <algorithm>
#include <cmath>

#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Image.h"
#include "kit/Image.h"

std::shared_ptr<kit::Image> ZAImage::imageWithRepresentations(std::string name, draw::Size size,
                                                              std::vector<std::shared_ptr<const draw::Image>> bitmaps) {
    // Nulls go first, because the sort below dereferences each pointer.
    std::erase(bitmaps, nullptr);
    std::sort(bitmaps.begin(), bitmaps.end(), [](const auto& a, const auto& b) { return a->pixelWidth() < b->pixelWidth(); });
    return kit::Image::fromDrawing(std::move(name), size, [bitmaps](draw::Context& context, const draw::Rect& rect) {
        if (bitmaps.empty()) return;
        // Width in device pixels, rounded to the nearest: 16 points at scale 2 need 32, so among
        // widths 16, 32 and 128 the search stops at 32. It relies on the ascending sort.
        const double needed = std::floor(rect.size.width * context.userToDeviceScale() + 0.5);
        auto best = std::find_if(bitmaps.begin(), bitmaps.end(), [&](const auto& b) { return b->pixelWidth() >= needed; });
        const auto& bitmap = best == bitmaps.end() ? bitmaps.back() : *best;
        context.drawImage(*bitmap, rect);
    });
}

draw::Rect ZAImage::documentIconPageRect(double side) {
    // The content box of a 128-pixel icon (25, 11, 79 square) lies inside.
    const double s = side / 128;
    // At side 32 everything is a quarter: 4.5, 0.75, 23 by 30.
    return {18 * s, 3 * s, 92 * s, 120 * s};
}

std::shared_ptr<kit::Image> ZAImage::documentIconWithContent(std::shared_ptr<kit::Image> content) {
    const draw::Size size = content ? content->size() : draw::Size{32, 32};
    return kit::Image::fromDrawing(
        (content ? content->name() : std::string()) + " document icon", size,
        [content](draw::Context& context, const draw::Rect& rect) {
            const draw::Rect unit = documentIconPageRect(rect.size.width);
            // The page is computed for a square of the image's width, so vertical values are
            // rescaled by height over width to fit an oblong image.
            const draw::Rect page{rect.origin.x + unit.origin.x, rect.origin.y + unit.origin.y * rect.size.height / rect.size.width,
                                  unit.size.width, unit.size.height * rect.size.height / rect.size.width};
            const double fold = page.size.width * 0.24;
            const double left = page.origin.x, bottom = page.origin.y;
            const double right = left + page.size.width, top = bottom + page.size.height;
            draw::BezierPath sheet = draw::BezierPath::polygon(
                {{left, bottom}, {right, bottom}, {right, top - fold}, {right - fold, top}, {left, top}}, true);
            // At least one device pixel, so the outline does not thin away in small icons.
            const double line = std::max(1.0 / context.userToDeviceScale(), rect.size.width / 128);
            sheet.setLineWidth(line);
            context.fill(sheet, draw::Color::calibratedRGB(1, 1, 1, 1));
            context.stroke(sheet, draw::Color::calibratedRGB(0.55, 0.55, 0.55, 1));
            draw::BezierPath corner =
                draw::BezierPath::polygon({{right - fold, top}, {right - fold, top - fold}, {right, top - fold}}, true);
            corner.setLineWidth(line);
            context.fill(corner, draw::Color::calibratedRGB(0.88, 0.88, 0.88, 1));
            context.stroke(corner, draw::Color::calibratedRGB(0.55, 0.55, 0.55, 1));
            // Null content leaves a blank page, 32 points square.
            if (!content) return;
            kit::Image::RenderOptions options;
            options.size = rect.size;
            options.scale = context.userToDeviceScale();
            options.useTheme = false;
            if (auto drawn = content->render(options)) context.drawImage(*drawn, rect);
        });
}
