#pragma once
// ZDDiagramFilter: opens Diagram! documents (packages holding a
// "DiagramText" description) as drawings: symbols become shapes, lines
// become lines connected to the symbols at their ends and bent through their
// vertices, groups become groups; the canvas's graphics keep the order of
// the Diagram! layer numbers. Rich text comes as inline RTF groups; images
// are image files of the package or archived bitmaps (ZDImageUnarchiver).
// Colours are indexes into the package's colour list ("Colors.clr",
// ZDColorListUnarchiver); without one they are left at the defaults, and an
// index past its end stops the import. DiagramText is read up to 64 MB.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DravelShapes/ZDImportFilter.h"
#include "draw/AttributedString.h"
#include "draw/Geometry.h"

class Graphic;
class GraphDocument;
class ZDPortfolio;

// The reader's diagnostic level, 0 at load: at 0 only failures are logged;
// at any other value also every line skipped as unknown; at 2 also every
// control word, record, attribute word and line end found. A developer sets
// it (from a debugger or a host); the lines go to the program's log.
extern "C" int ZDDebugD2;

inline constexpr const char* Diagram2DocumentType = "Lighthouse Diagram2 File Format";
inline constexpr const char* Diagram2PaletteType = "Lighthouse Diagram2 Palette Format";

class ZDDiagramFilter : public ZDImportFilter {
public:
    ZDDiagramFilter();
    ~ZDDiagramFilter() override;

    struct Hooks {
        std::function<std::shared_ptr<ZDPortfolio>(GraphDocument&)> portfolioOfDocument;
    };
    static Hooks& hooks();

    static constexpr std::size_t MaximumTextSize = 64u << 20;

    fnd::Status readFromFileWithError() override;
    // Reads a DiagramText into `model()`; package is where image files are looked for.
    fnd::Status importText(const std::string& text, const std::string& package);

    // One rich-text value from the text at pos (an RTF group to its matching
    // brace, a backslash escaping the next character, then the line end);
    // nothing when the text ends inside the group or the RTF cannot be read.
    static std::optional<draw::AttributedString> attributedStringFromRTF(const std::string& text, std::size_t& pos);

    struct Thing {
        int type = 0;  // 0 vertex, 1 symbol, 2 line, 3 group
        std::shared_ptr<Graphic> graphic;
        draw::Point point;
    };
    const std::map<unsigned long long, Thing>& things() const { return things_; }
    // The colour list of the import (set by readFromFileWithError; tests set it).
    void setColorList(std::optional<std::vector<draw::Color>> colors) { colorList_ = std::move(colors); }

private:
    class Reader;
    std::shared_ptr<ZDPortfolio> documentPortfolio() const;
    std::map<unsigned long long, Thing> things_;
    std::optional<std::vector<draw::Color>> colorList_;
};
