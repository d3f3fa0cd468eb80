/*
 * Reads named colours from property lists and keeps palettes in a table shared by the whole
 * process. A lookup by name tries that table first, then loads a resource of the main bundle and
 * registers the result. Files are checked strictly before they are turned into a palette, while a
 * dictionary given directly is read leniently.
 */
#include "ZorvAppKit/ZAColorPalette.h"

#include <cctype>
#include <mutex>

#include "foundation/Bundle.h"
#include "foundation/Error.h"
#include "foundation/PropertyList.h"

namespace {
std::map<std::string, std::shared_ptr<ZAColorPalette>>& palettes() {
    static std::map<std::string, std::shared_ptr<ZAColorPalette>> p;
    return p;
}
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // The cast matters because tolower is undefined for negative char values.
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

ZAColorPalette::ZAColorPalette(std::string name) : name_(std::move(name)) {}

// Accepts a string of # and six or eight hex digits, or a list of three or four numbers from 0 to
// 1. Alpha is opaque when left out. Anything else gives no colour.
std::optional<draw::Color> ZAColorPalette::colorFromPropertyList(const fnd::Value& v) {
    if (v.isString()) {
        const std::string& s = v.stringValue();
        if (s.size() != 7 && s.size() != 9) return std::nullopt;
        if (s[0] != '#') return std::nullopt;
        int c[4] = {0, 0, 0, 255};
        // Index i is the offset of a digit pair after the #, and i / 2 its component: "#FF8000"
        // gives 255, 128, 0 and keeps alpha 255.
        for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
            int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c[i / 2] = hi * 16 + lo;
        }
        return draw::Color::fromRGB255(c[0], c[1], c[2], c[3]);
    }
    if (v.isArray() && (v.size() == 3 || v.size() == 4)) {
        double c[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!v[i].isNumber()) return std::nullopt;
            c[i] = v[i].realValue();
            if (c[i] < 0 || c[i] > 1) return std::nullopt;
        }
        return draw::Color::calibratedRGB(c[0], c[1], c[2], c[3]);
    }
    return std::nullopt;
}

// Entries that cannot be read as a colour are left out without an error.
std::shared_ptr<ZAColorPalette> ZAColorPalette::paletteWithDictionary(const fnd::Value& dictionary, std::string name) {
    auto p = std::make_shared<ZAColorPalette>(std::move(name));
    for (auto& [key, value] : dictionary.dictionaryValue())
        if (auto c = colorFromPropertyList(value)) p->colors_[key] = *c;
    return p;
}

fnd::Result<std::shared_ptr<ZAColorPalette>> ZAColorPalette::paletteWithContentsOfFile(const std::string& path,
                                                                                      std::string name) {
    auto plist = fnd::readPropertyListFile(path);
    if (!plist) return plist.error();
    if (!plist->isDictionary())
        return fnd::Error("ZAColorPaletteErrorDomain", 1, "The colour palette \"" + name + "\" is not a dictionary.");
    // One unreadable colour fails the whole file, so the lenient reading below has nothing to
    // drop.
    for (auto& [key, value] : plist->dictionaryValue())
        if (!colorFromPropertyList(value))
            return fnd::Error("ZAColorPaletteErrorDomain", 2,
                              "The colour \"" + key + "\" of the palette \"" + name + "\" cannot be read.");
    return paletteWithDictionary(*plist, std::move(name));
}

void ZAColorPalette::registerPalette(std::shared_ptr<ZAColorPalette> palette) {
    // A palette registered under a name already in use replaces the earlier one; null is ignored.
    if (palette) palettes()[palette->name()] = std::move(palette);
}

std::shared_ptr<ZAColorPalette> ZAColorPalette::paletteNamed(const std::string& name) {
    if (auto it = palettes().find(name); it != palettes().end()) return it->second;
    auto bundle = fnd::Bundle::mainBundle();
    if (!bundle) return nullptr;
    // For the name "Warm" this asks for the resource "Warm.colors" of type plist.
    std::string path = bundle->pathForResource(name + ".colors", "plist");
    if (path.empty()) return nullptr;
    auto p = paletteWithContentsOfFile(path, name);
    // A failed load is reported as null without its error and is not remembered, so the next
    // request tries the file again.
    if (!p) return nullptr;
    registerPalette(p.value());
    return p.value();
}

std::optional<draw::Color> ZAColorPalette::colorForKey(const std::string& key) const {
    auto it = colors_.find(key);
    if (it == colors_.end()) return std::nullopt;
    return it->second;
}
