#pragma once
// ZAColorPalette: named tables of colours read from property lists.
//
// A palette file is a dictionary of keys to colours; a colour is a string
// "#rrggbb" / "#rrggbbaa", or an array of 3 or 4 numbers from 0 to 1 (red,
// green, blue, alpha). Palettes are registered by name (from a file, or a
// dictionary in code); colorForKey answers nothing for an unknown key or an
// unreadable colour.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "draw/Color.h"
#include "foundation/Result.h"
#include "foundation/Value.h"

class ZAColorPalette {
public:
    explicit ZAColorPalette(std::string name = {});
    // Reads a palette property list (errors for unreadable files and bad entries).
    static fnd::Result<std::shared_ptr<ZAColorPalette>> paletteWithContentsOfFile(const std::string& path, std::string name);
    static std::shared_ptr<ZAColorPalette> paletteWithDictionary(const fnd::Value& dictionary, std::string name);
    // The palette of name: registered, else "<name>.colors.plist" of the main bundle's resources.
    static std::shared_ptr<ZAColorPalette> paletteNamed(const std::string& name);
    static void registerPalette(std::shared_ptr<ZAColorPalette> palette);

    const std::string& name() const { return name_; }
    std::optional<draw::Color> colorForKey(const std::string& key) const;
    void setColor(const draw::Color& color, const std::string& key) { colors_[key] = color; }
    const std::map<std::string, draw::Color>& colors() const { return colors_; }

    // A colour from its property-list form, or nothing.
    static std::optional<draw::Color> colorFromPropertyList(const fnd::Value& v);

private:
    std::string name_;
    std::map<std::string, draw::Color> colors_;
};
