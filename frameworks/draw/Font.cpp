/*
 * Turns a family name, PostScript name, weight and slant into a Font, and measures text in it. A
 * lookup tries the faces installed through fontconfig first, then a table of common families with
 * substitutes, and last a font under the requested name drawn with whatever family fontconfig
 * matches. Measuring goes through a Pango context belonging to the calling thread, with results
 * cached per thread at a reference size and scaled. The scaled fonts that text uses are also held
 * in one process-wide set; a TextWork marks the time a thread uses them, and the set is emptied
 * when no thread is inside one.
 */
#include "draw/Font.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <tuple>
#include <unordered_set>

#include "draw/FontPrivate.h"
#include <unordered_map>
#include "draw/Utf16.h"

namespace draw {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for the bytes of a non-ASCII name.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && lower(a) == lower(b);
}

// Rounds to the nearest hundred, halves upward, then limits to 100..900, so 449 gives 400, 450
// gives 500 and 0 gives 100. The weight tables and the cached faces rely on whole hundreds.
int clampWeight(int weight) {
    int w = static_cast<int>(std::lround(weight / 100.0)) * 100;
    return std::clamp(w, 100, 900);
}

// --- Common names and their metric-compatible substitutes -------------------

// A family of the common desktop fonts that documents name, with how its
// PostScript names are formed ("Arial-BoldItalicMT", "Times-Roman",
// "Helvetica-Oblique") and the installed families that stand in for it.
struct KnownFamily {
    const char* name;
    const char* psPrefix;     // before "-" in the PostScript names of the faces
    const char* regularPS;    // PostScript name of the regular face
    const char* italicWord;   // "Italic" or "Oblique"
    const char* psSuffix;     // appended to non-regular names ("MT")
    // Must not be empty, since nearestWeight() starts from the first entry.
    std::vector<int> weights; // weights the family has
    // In order of preference: resolveFamily() takes the first one that is installed.
    std::vector<const char*> substitutes;
    bool fixedPitch;
};

// The tables below are never destroyed: drawing workers may still look fonts
// up while the program exits.
const std::vector<KnownFamily>& knownFamilies() {
    // The static is a reference to a heap object, so no destructor runs at exit. Pointers to its
    // entries stay valid for the life of the process.
    static const std::vector<KnownFamily>& families = *new const std::vector<KnownFamily>{
        {"Helvetica", "Helvetica", "Helvetica", "Oblique", "", {300, 400, 700},
         {"Nimbus Sans", "Liberation Sans", "DejaVu Sans"}, false},
        {"Helvetica Neue", "HelveticaNeue", "HelveticaNeue", "Italic", "", {100, 200, 300, 400, 500, 700},
         {"Nimbus Sans", "Liberation Sans", "DejaVu Sans"}, false},
        {"Arial", "Arial", "ArialMT", "Italic", "MT", {400, 700},
         {"Liberation Sans", "Nimbus Sans", "DejaVu Sans"}, false},
        {"Times", "Times", "Times-Roman", "Italic", "", {400, 700},
         {"Nimbus Roman", "Liberation Serif", "DejaVu Serif"}, false},
        {"Times New Roman", "TimesNewRomanPS", "TimesNewRomanPSMT", "Italic", "MT", {400, 700},
         {"Liberation Serif", "Nimbus Roman", "DejaVu Serif"}, false},
        {"Courier", "Courier", "Courier", "Oblique", "", {400, 700},
         {"Nimbus Mono PS", "Liberation Mono", "DejaVu Sans Mono"}, true},
        {"Courier New", "CourierNewPS", "CourierNewPSMT", "Italic", "MT", {400, 700},
         {"Liberation Mono", "Nimbus Mono PS", "DejaVu Sans Mono"}, true},
        {"Lucida Grande", "LucidaGrande", "LucidaGrande", "Italic", "", {400, 700},
         {"DejaVu Sans", "Liberation Sans"}, false},
        {"Geneva", "Geneva", "Geneva", "Italic", "", {400},
         {"DejaVu Sans", "Liberation Sans"}, false},
        {"Verdana", "Verdana", "Verdana", "Italic", "", {400, 700},
         {"DejaVu Sans", "Liberation Sans"}, false},
        {"Menlo", "Menlo", "Menlo-Regular", "Italic", "", {400, 700},
         {"DejaVu Sans Mono", "Liberation Mono"}, true},
        {"Monaco", "Monaco", "Monaco", "Italic", "", {400},
         {"DejaVu Sans Mono", "Liberation Mono"}, true},
        {"Symbol", "Symbol", "Symbol", "Italic", "", {400},
         {"Standard Symbols PS"}, false},
        {"Palatino", "Palatino", "Palatino-Roman", "Italic", "", {400, 700},
         {"P052", "DejaVu Serif"}, false},
        {"New Century Schoolbook", "NewCenturySchlbk", "NewCenturySchlbk-Roman", "Italic", "", {400, 700},
         {"C059", "DejaVu Serif"}, false},
        {"Zapf Dingbats", "ZapfDingbats", "ZapfDingbats", "Italic", "", {400},
         {"D050000L"}, false},
    };
    return families;
}

const KnownFamily* knownFamilyNamed(std::string_view family) {
    for (const auto& k : knownFamilies())
        if (equalsIgnoringCase(k.name, family)) return &k;
    return nullptr;
}

// One weight and the word that names it. Regular (400) has no entry, so weightWordFor() returns
// null for it and the callers leave the weight word out of the name.
struct WeightWord {
    int weight;
    const char* ps;    // as in PostScript names
    const char* face;  // as in face names
};
const WeightWord kWeightWords[] = {
    {100, "Thin", "Thin"},       {200, "UltraLight", "UltraLight"}, {300, "Light", "Light"},
    {500, "Medium", "Medium"},   {600, "Semibold", "Semibold"},     {700, "Bold", "Bold"},
    {800, "Heavy", "Heavy"},     {900, "Black", "Black"},
};

const WeightWord* weightWordFor(int weight) {
    for (const auto& w : kWeightWords)
        if (w.weight == weight) return &w;
    return nullptr;
}

// The weight a PostScript or face name's style part stands for, and whether
// it is italic. Unknown words count as regular.
void parseStyleWords(std::string style, int& weight, bool& italic) {
    std::string l = lower(style);
    italic = false;
    // The slant word is cut out before the weight is looked for, so "BoldItalic" becomes "bold"
    // with italic set.
    for (const char* word : {"italic", "oblique"}) {
        auto pos = l.find(word);
        if (pos != std::string::npos) {
            italic = true;
            l.erase(pos, std::string_view(word).size());
        }
    }
    // Spaces go so that a face name such as "Extra Bold" matches the same entry as the PostScript
    // spelling "ExtraBold".
    l.erase(std::remove(l.begin(), l.end(), ' '), l.end());
    // The first entry found anywhere in the style wins, so longer words must stand before the
    // words they contain. With "light" ahead of "ultralight", "UltraLight" would come out as 300
    // in place of 200, and "bold" has to stay behind "semibold" and "extrabold".
    static const std::pair<const char*, int> words[] = {
        {"thin", 100},     {"hairline", 100}, {"ultralight", 200}, {"extralight", 200},
        {"light", 300},    {"medium", 500},   {"semibold", 600},   {"demibold", 600},
        {"demi", 600},     {"extrabold", 800}, {"ultrabold", 800}, {"heavy", 800},
        {"black", 900},    {"bold", 700},
    };
    weight = FontWeightRegular;
    for (const auto& [word, w] : words) {
        if (l.find(word) != std::string::npos) {
            weight = w;
            break;
        }
    }
}

// Joins the weight word and the slant word with a space: 700 italic with "Oblique" gives "Bold
// Oblique", 400 italic gives just the slant word, and 400 upright leaves nothing, which becomes
// "Regular".
std::string faceNameFor(int weight, bool italic, std::string_view italicWord) {
    const WeightWord* w = weightWordFor(weight);
    std::string face = w ? w->face : "";
    if (italic) face += (face.empty() ? "" : " ") + std::string(italicWord);
    return face.empty() ? "Regular" : face;
}

std::string knownPostScriptName(const KnownFamily& k, int weight, bool italic) {
    // The regular name follows no common pattern ("Times-Roman", "ArialMT"), so it is stored
    // whole. The others are built from parts: "Arial", "-", "BoldItalic" and "MT" make
    // "Arial-BoldItalicMT".
    if (weight == FontWeightRegular && !italic) return k.regularPS;
    const WeightWord* w = weightWordFor(weight);
    std::string style = w ? w->ps : "";
    if (italic) style += k.italicWord;
    return std::string(k.psPrefix) + "-" + style + k.psSuffix;
}

// Picks the closest weight the family has. On a tie a request above regular moves to the heavier
// one: 600 from {100, 200, 300, 400, 500, 700} is 100 away from both 500 and 700 and gives 700.
// Other ties keep the weight met first.
int nearestWeight(const std::vector<int>& weights, int weight) {
    int best = weights.front();
    for (int w : weights)
        if (std::abs(w - weight) < std::abs(best - weight) ||
            (std::abs(w - weight) == std::abs(best - weight) && w > best && weight > FontWeightRegular))
            best = w;
    return best;
}

// --- Installed faces, from fontconfig --------------------------------------

struct InstalledFace {
    std::vector<std::string> families;  // first is the primary name
    std::string style;
    std::string postScriptName;
    // On the scale of clampWeight(), not fontconfig's own.
    int weight = FontWeightRegular;
    // On fontconfig's scale, where 100 is normal and smaller is narrower.
    int width = 100;
    bool italic = false;
    bool fixedPitch = false;
};

// The string found belongs to the pattern, so it is copied here and stays usable after the pattern
// is destroyed. A missing property gives an empty string, which callers take as "not there".
std::string fcString(FcPattern* p, const char* object, int index = 0) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, object, index, &s) == FcResultMatch && s)
        return reinterpret_cast<const char*>(s);
    return {};
}

InstalledFace faceFromPattern(FcPattern* p) {
    InstalledFace f;
    // A face can carry several family names; the index runs until fontconfig has no more.
    for (int i = 0;; ++i) {
        std::string fam = fcString(p, FC_FAMILY, i);
        if (fam.empty()) break;
        f.families.push_back(fam);
    }
    f.style = fcString(p, FC_STYLE);
    f.postScriptName = fcString(p, FC_POSTSCRIPT_NAME);
    // A property that is missing or not a number leaves the field at its default, as v is used
    // only after a match.
    int v = 0;
    if (FcPatternGetInteger(p, FC_WEIGHT, 0, &v) == FcResultMatch)
        f.weight = clampWeight(FcWeightToOpenType(v));
    if (FcPatternGetInteger(p, FC_WIDTH, 0, &v) == FcResultMatch) f.width = v;
    // Italic and oblique both count as italic.
    if (FcPatternGetInteger(p, FC_SLANT, 0, &v) == FcResultMatch) f.italic = v != FC_SLANT_ROMAN;
    if (FcPatternGetInteger(p, FC_SPACING, 0, &v) == FcResultMatch) f.fixedPitch = v >= FC_MONO;
    return f;
}

// Asks fontconfig once, at the first call, and keeps the answer for the process. The list does not
// change afterwards, so pointers to its elements can be kept, and threads can read it without a
// lock. Fonts installed later are not seen until the program runs again.
const std::vector<InstalledFace>& installedFaces() {
    static const std::vector<InstalledFace>& faces = *new const std::vector<InstalledFace>([] {
        std::vector<InstalledFace> out;
        FcInit();
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_WIDTH,
                                           FC_SLANT, FC_SPACING, nullptr);
        // An empty pattern matches every font; the object set names the properties to be filled
        // in. A property read in faceFromPattern() must also be listed here or it will be missing.
        FcFontSet* set = FcFontList(nullptr, pattern, os);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                InstalledFace f = faceFromPattern(set->fonts[i]);
                // Faces without a family name are dropped, which the sort below needs as it reads
                // families[0].
                if (!f.families.empty()) out.push_back(std::move(f));
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(os);
        FcPatternDestroy(pattern);
        // A stable order: by primary family, then weight, upright first.
        std::sort(out.begin(), out.end(), [](const InstalledFace& a, const InstalledFace& b) {
            // Width is compared before weight, and the PostScript name settles what is left, so
            // the order does not depend on the one fontconfig returns. bestFace() keeps the
            // earlier of two equal faces, so this order also decides its ties.
            return std::tie(a.families[0], a.width, a.weight, a.italic, a.postScriptName) <
                   std::tie(b.families[0], b.width, b.weight, b.italic, b.postScriptName);
        });
        return out;
    }());
    return faces;
}

bool faceHasFamily(const InstalledFace& f, std::string_view family) {
    for (const auto& fam : f.families)
        if (equalsIgnoringCase(fam, family)) return true;
    return false;
}

// The installed spelling of a family name, or empty.
std::string installedFamilyName(std::string_view family) {
    // Returns the name that matched, which need not be the face's primary one.
    for (const auto& f : installedFaces())
        for (const auto& fam : f.families)
            if (equalsIgnoringCase(fam, family)) return fam;
    return {};
}

// The pointers go into the list of installedFaces() and keep its order. The result is empty when
// the family is not installed.
std::vector<const InstalledFace*> facesOfFamily(std::string_view family) {
    std::vector<const InstalledFace*> out;
    for (const auto& f : installedFaces())
        if (faceHasFamily(f, family)) out.push_back(&f);
    return out;
}

// Looks for the exact spelling in the whole list before ignoring case, so a face whose name
// differs only in case cannot hide the exact one. An empty name would match a face that has no
// PostScript name; withName() turns empty names away first.
const InstalledFace* faceWithPostScriptName(std::string_view name) {
    for (const auto& f : installedFaces())
        if (f.postScriptName == name) return &f;
    for (const auto& f : installedFaces())
        if (equalsIgnoringCase(f.postScriptName, name)) return &f;
    return nullptr;
}

// The face of the list closest to the weight and slant: normal width first,
// then slant, then weight.
const InstalledFace* bestFace(const std::vector<const InstalledFace*>& faces, int weight, bool italic) {
    const InstalledFace* best = nullptr;
    auto score = [&](const InstalledFace* f) {
        // The factors rank the criteria: one unit of width (10000) outweighs a wrong slant (5000),
        // which outweighs the largest weight difference (800). The last term breaks ties towards
        // bolder: asked for 600, a 500 face scores 101 and a 700 face 100, so the 700 face wins.
        return std::abs(f->width - 100) * 10000 + (f->italic != italic ? 5000 : 0) + std::abs(f->weight - weight) +
               (f->weight < weight && weight > FontWeightRegular ? 1 : 0);
    };
    for (const InstalledFace* f : faces)
        if (!best || score(f) < score(best)) best = f;
    return best;
}

std::string fontconfigMatchFamily(std::string_view family) {
    FcInit();
    FcPattern* p = FcPatternCreate();
    std::string fam(family);
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(fam.c_str()));
    // FcFontMatch expects both substitutions to have been applied to the pattern: the first brings
    // in the configured aliases, the second fills in defaults for what was left unset.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, p, &result);
    std::string out;
    if (match) {
        out = fcString(match, FC_FAMILY);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(p);
    return out.empty() ? "DejaVu Sans" : out;
}

// Gives the family that text is really drawn with: the installed one of that name, else the first
// installed substitute of a known family, else fontconfig's match. It does not return an empty
// name. Answers are cached by lower-case name and kept for the process.
std::string resolveFamily(std::string_view family) {
    static std::mutex& mutex = *new std::mutex;
    static std::map<std::string, std::string>& cache = *new std::map<std::string, std::string>;
    std::string key = lower(family);
    {
        // The lock is released while the name is resolved, so a slow fontconfig match does not
        // hold up other threads. Two threads may then resolve the same name at once; they reach
        // the same answer and emplace() keeps the first.
        std::lock_guard lock(mutex);
        auto it = cache.find(key);
        if (it != cache.end()) return it->second;
    }
    std::string resolved = installedFamilyName(family);
    if (resolved.empty()) {
        if (const KnownFamily* k = knownFamilyNamed(family)) {
            for (const char* sub : k->substitutes) {
                resolved = installedFamilyName(sub);
                if (!resolved.empty()) break;
            }
        }
    }
    if (resolved.empty()) resolved = fontconfigMatchFamily(family);
    std::lock_guard lock(mutex);
    cache.emplace(key, resolved);
    return resolved;
}

}  // namespace

// --- Construction ----------------------------------------------------------

struct FontMaker {
    static Font fromInstalled(const InstalledFace& f, double size) {
        Font font;
        // Uses the face's primary name even when it was found by another of its names. Being
        // installed, it needs no resolving.
        font.family_ = f.families.front();
        font.face_ = f.style.empty() ? faceNameFor(f.weight, f.italic, "Italic") : f.style;
        font.postScriptName_ = f.postScriptName.empty() ? font.family_ : f.postScriptName;
        font.resolvedFamily_ = font.family_;
        font.size_ = size;
        font.weight_ = f.weight;
        font.width_ = f.width;
        font.italic_ = f.italic;
        return font;
    }
    // Keeps the name of the known family although a substitute draws it, and limits the weight to
    // those the family has. Asked for "Helvetica" at 600, the nearest of {300, 400, 700} is 700,
    // so the font is called "Helvetica-Bold" with the face "Bold".
    static Font fromKnown(const KnownFamily& k, double size, int weight, bool italic) {
        Font font;
        int w = nearestWeight(k.weights, clampWeight(weight));
        font.family_ = k.name;
        font.face_ = faceNameFor(w, italic, k.italicWord);
        font.postScriptName_ = knownPostScriptName(k, w, italic);
        font.resolvedFamily_ = resolveFamily(k.name);
        font.size_ = size;
        font.weight_ = w;
        font.italic_ = italic;
        return font;
    }
    // Makes up names for a family found nowhere, so that the request is kept: "Foo Bar" at 700
    // italic becomes "FooBar-BoldItalic", and regular upright is plain "FooBar". Just the drawing
    // falls back, through resolvedFamily_.
    static Font fromUnknown(std::string_view family, double size, int weight, bool italic) {
        Font font;
        int w = clampWeight(weight);
        font.family_ = std::string(family);
        font.face_ = faceNameFor(w, italic, "Italic");
        std::string ps;
        for (char c : family)
            if (c != ' ') ps += c;
        if (w != FontWeightRegular || italic) {
            const WeightWord* word = weightWordFor(w);
            ps += "-" + std::string(word ? word->ps : "") + (italic ? "Italic" : "");
        }
        font.postScriptName_ = ps;
        font.resolvedFamily_ = resolveFamily(family);
        font.size_ = size;
        font.weight_ = w;
        font.italic_ = italic;
        return font;
    }
    static void setPostScriptName(Font& font, std::string name) { font.postScriptName_ = std::move(name); }
};

Font::Font()
    : family_("Helvetica"), face_("Regular"), postScriptName_("Helvetica"),
      resolvedFamily_(resolveFamily("Helvetica")) {}

// Does not fail: an installed family gives its closest face, a known one a font with a substitute
// behind it, and any other name a font made from the request. The weight and slant of the result
// can therefore differ from those asked for.
Font Font::withFamily(std::string_view family, double pointSize, int weight, bool italic) {
    if (family.empty()) family = "Helvetica";
    auto faces = facesOfFamily(family);
    if (!faces.empty()) {
        // bestFace() returns null just for an empty list, which the test above rules out.
        Font f = FontMaker::fromInstalled(*bestFace(faces, clampWeight(weight), italic), pointSize);
        return f;
    }
    if (const KnownFamily* k = knownFamilyNamed(family))
        return FontMaker::fromKnown(*k, pointSize, weight, italic);
    return FontMaker::fromUnknown(family, pointSize, weight, italic);
}

std::optional<Font> Font::withName(std::string_view name, double pointSize) {
    if (name.empty()) return std::nullopt;
    // Installed faces come first, so a real face is preferred to the table's description of a
    // family of that name.
    if (const InstalledFace* f = faceWithPostScriptName(name)) return FontMaker::fromInstalled(*f, pointSize);
    // A PostScript name of one of the common families.
    for (const auto& k : knownFamilies()) {
        if (equalsIgnoringCase(name, k.regularPS) ||
            (!std::string_view(k.psSuffix).empty() && equalsIgnoringCase(name, std::string(k.psPrefix) + k.psSuffix)))
            return FontMaker::fromKnown(k, pointSize, FontWeightRegular, false);
        // The dash is part of the comparison, so "HelveticaNeue-Bold" is not taken for a face of
        // "Helvetica".
        std::string prefix = std::string(k.psPrefix) + "-";
        if (name.size() > prefix.size() && equalsIgnoringCase(name.substr(0, prefix.size()), prefix)) {
            std::string style(name.substr(prefix.size()));
            std::string suffix = k.psSuffix;
            // The suffix is removed before the style is read: "Arial-BoldItalicMT" leaves
            // "BoldItalicMT", then "BoldItalic", which gives 700 and italic. Style words that are
            // not recognised end up as the regular face.
            if (!suffix.empty() && style.size() > suffix.size() &&
                equalsIgnoringCase(std::string_view(style).substr(style.size() - suffix.size()), suffix))
                style.erase(style.size() - suffix.size());
            int weight;
            bool italic;
            parseStyleWords(style, weight, italic);
            return FontMaker::fromKnown(k, pointSize, weight, italic);
        }
    }
    // A family name.
    if (!installedFamilyName(name).empty() || knownFamilyNamed(name)) return withFamily(name, pointSize);
    return std::nullopt;
}

// For names that must give some font. What withName() cannot find is split at its first dash into
// a family and style words, so "Foo-BoldItalic" becomes family "Foo" at 700 italic.
Font Font::withNameOrFallback(std::string_view name, double pointSize) {
    if (auto f = withName(name, pointSize)) return *f;
    if (name.empty()) return withFamily("Helvetica", pointSize);
    std::string_view family = name;
    int weight = FontWeightRegular;
    bool italic = false;
    auto dash = name.find('-');
    // A dash at the very start leaves no family before it, so such a name is used whole.
    if (dash != std::string_view::npos && dash > 0) {
        family = name.substr(0, dash);
        parseStyleWords(std::string(name.substr(dash + 1)), weight, italic);
    }
    Font f = FontMaker::fromUnknown(family, pointSize, weight, italic);
    // The name built from the parts may be spelled differently, so the requested one is put back
    // and survives being stored again.
    FontMaker::setPostScriptName(f, std::string(name));
    return f;
}

// These four go through withFamily(), so each still gives a usable font when the family it names
// is not installed.
Font Font::systemFont(double pointSize) { return withFamily("DejaVu Sans", pointSize); }
Font Font::boldSystemFont(double pointSize) { return withFamily("DejaVu Sans", pointSize, FontWeightBold); }
Font Font::userFont(double pointSize) { return withFamily("Helvetica", pointSize); }
Font Font::userFixedPitchFont(double pointSize) { return withFamily("Courier", pointSize); }

// Lists primary names of installed families. Families known just from the table are left out,
// although withFamily() accepts them.
std::vector<std::string> Font::availableFamilies() {
    std::vector<std::string> out;
    for (const auto& f : installedFaces()) out.push_back(f.families.front());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<FontMember> Font::availableMembersOfFamily(std::string_view family) {
    std::vector<FontMember> out;
    auto faces = facesOfFamily(family);
    if (!faces.empty()) {
        for (const InstalledFace* f : faces) {
            // The size plays no part; a font is made to get the same names that a lookup would
            // give.
            Font font = FontMaker::fromInstalled(*f, 12);
            out.push_back({font.postScriptName(), font.faceName(), f->weight, f->italic});
        }
        // facesOfFamily keeps fontconfig's sorted order (width, weight, slant).
        return out;
    }
    if (const KnownFamily* k = knownFamilyNamed(family)) {
        // With nothing installed, the members are the table's weights, each upright and italic,
        // with the names fromKnown() would give them. The two symbol families have no italic. An
        // unknown family gives an empty list.
        for (int w : k->weights)
            for (bool italic : {false, true}) {
                if (std::string_view(k->name) == "Symbol" || std::string_view(k->name) == "Zapf Dingbats") {
                    if (italic) continue;
                }
                out.push_back({knownPostScriptName(*k, w, italic), faceNameFor(w, italic, k->italicWord), w, italic});
            }
    }
    return out;
}

std::string Font::resolvedFamilyFor(std::string_view family) { return resolveFamily(family); }

// Maps the hundreds to a different scale by index: 400 is index 3 and gives 5, 700 is index 6 and
// gives 9. The index is clamped, so a weight out of range takes an end of the table. The steps are
// uneven (7 is not used), so this cannot be replaced by a formula on the weight.
int Font::managerWeight() const {
    static const int table[] = {2, 3, 4, 5, 6, 8, 9, 10, 11};
    return table[std::clamp(weight_ / 100 - 1, 0, 8)];
}

bool Font::isFixedPitch() const {
    // A known family answers from the table, whatever its substitute is like. Otherwise one
    // fixed-pitch face in the resolved family is enough.
    if (const KnownFamily* k = knownFamilyNamed(family_)) return k->fixedPitch;
    for (const InstalledFace* f : facesOfFamily(resolvedFamily_))
        if (f->fixedPitch) return true;
    return false;
}

// Changes the size without a new lookup, so the face and its names stay exactly as they were.
Font Font::withSize(double pointSize) const {
    Font f = *this;
    f.size_ = pointSize;
    return f;
}

Font Font::withWeight(int weight) const {
    weight = clampWeight(weight);
    // Returning early keeps the very face; a new lookup by family could settle on another of the
    // same weight. The lookup below may still give a weight other than the one asked for: a table
    // family with {400, 700} answers 500 with 400.
    if (weight == weight_) return *this;
    return withFamily(family_, size_, weight, italic_);
}

Font Font::withBold(bool bold) const {
    if (bold == isBold()) return *this;
    // Turning bold off goes to regular, not to a weight the font had before it was made bold.
    return withFamily(family_, size_, bold ? FontWeightBold : FontWeightRegular, italic_);
}

Font Font::withItalic(bool italic) const {
    if (italic == italic_) return *this;
    return withFamily(family_, size_, weight_, italic);
}

Font Font::withFamilyName(std::string_view family) const { return withFamily(family, size_, weight_, italic_); }

Font Font::withFace(std::string_view postScriptName) const {
    if (auto f = withName(postScriptName, size_)) return *f;
    return *this;
}

// resolvedFamily_ is not compared, as it is worked out from family_ wherever a font is made. Sizes
// must be exactly equal.
bool Font::operator==(const Font& o) const {
    return family_ == o.family_ && face_ == o.face_ && postScriptName_ == o.postScriptName_ && size_ == o.size_ &&
           weight_ == o.weight_ && width_ == o.width_ && italic_ == o.italic_;
}

std::string Font::description() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %gpt", size_);
    return postScriptName_ + buf;
}

// --- Pango ------------------------------------------------------------------

void configureUnhintedContext(PangoContext* context) {
    cairo_font_options_t* options = cairo_font_options_create();
    // Without hinted metrics or rounded positions, advances grow in proportion to the size. The
    // caches below depend on this: they measure at 100 points and multiply.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // At 72 dots per inch one unit of the layout is one point.
    pango_cairo_context_set_resolution(context, 72.0);
    pango_context_set_round_glyph_positions(context, FALSE);
}

namespace {
// The context of the FontMap in use on this thread, if any.
thread_local PangoContext* usedContext = nullptr;
}  // namespace

// Sets the context that measuring uses on this thread and returns the one before, so the caller
// can put it back; null goes back to the thread's own. No reference is taken, so the caller must
// keep the context alive while it is set.
PangoContext* exchangeMeasuringPangoContext(PangoContext* context) {
    PangoContext* previous = usedContext;
    usedContext = context;
    return previous;
}

PangoContext* measuringPangoContext() {
    if (usedContext) return usedContext;
    // Each thread gets a font map of its own, made at first need, because a Pango font map must
    // not be used by several threads at once. The returned context is borrowed; whoever keeps it
    // past the thread's end needs a reference.
    struct Holder {
        PangoFontMap* map = nullptr;
        PangoContext* context = nullptr;
        Holder() {
            map = pango_cairo_font_map_new();
            context = pango_font_map_create_context(map);
            configureUnhintedContext(context);
        }
        ~Holder() {
            g_object_unref(context);
            g_object_unref(map);
        }
    };
    thread_local Holder holder;
    return holder.context;
}

namespace {
// The contexts of the font maps handed over to this thread, each with a
// reference. Never freed: layouts may outlive the thread's end.
thread_local std::vector<PangoContext*>* handedOver = nullptr;
}  // namespace

void adoptMeasuringPangoContext(PangoContext* context) {
    if (!handedOver) handedOver = new std::vector<PangoContext*>;
    // Maps no layout uses any more (only this list holds their context) go.
    std::erase_if(*handedOver, [](PangoContext* c) {
        // A count of one means that the list holds the last reference, so no layout can still
        // reach the context. It is read atomically because references may be dropped on other
        // threads.
        if (g_atomic_int_get(&G_OBJECT(c)->ref_count) != 1) return false;
        g_object_unref(c);
        return true;
    });
    handedOver->push_back(static_cast<PangoContext*>(g_object_ref(context)));
}

// Tells whether a layout made with this context can be used on the calling thread as it is. While
// another context is exchanged in, that one alone qualifies; otherwise the thread's own and those
// handed over to it do.
bool isMeasuringPangoContextHere(const PangoContext* context) {
    if (context == measuringPangoContext()) return true;
    if (usedContext || !handedOver) return false;
    return std::find(handedOver->begin(), handedOver->end(), context) != handedOver->end();
}

// --- Kept fonts -------------------------------------------------------------

namespace {

// The process-wide set of scaled fonts held alive. cairo hands out a live scaled font again when
// the same face, matrices and options are asked for, so a reference here saves building it anew.
// Where both locks are needed, work is taken before mutex.
struct KeptFonts {
    // Held shared while a thread lays out or draws text, alone to let go.
    std::shared_mutex work;
    std::mutex mutex;  // guards fonts
    // Holds one reference for each entry, taken in keepScaledFont() and dropped when ~TextWork()
    // empties the set.
    std::unordered_set<cairo_scaled_font_t*> fonts;
    // Counts the times kept fonts were let go (threads then forget what they knew).
    std::atomic<unsigned> generation{0};
    // Set once the set has outgrown the limit. It asks for the set to be emptied at the next
    // chance, so the limit can be exceeded for a while.
    std::atomic<bool> full{false};

    static KeptFonts& shared() {
        static KeptFonts* kept = new KeptFonts;
        return *kept;
    }
};

// The faces and sizes of several documents, each drawn at a few scales.
std::atomic<std::size_t> keptFontLimit{4096};

// A font of a layout drawn with a transform on a kind of target.
struct DrawnKey {
    cairo_scaled_font_t* font;
    double xx, yx, xy, yy;
    int surfaceType;
    unsigned long options;
    bool operator==(const DrawnKey& o) const {
        return font == o.font && xx == o.xx && yx == o.yx && xy == o.xy && yy == o.yy && surfaceType == o.surfaceType &&
               options == o.options;
    }
};
struct DrawnKeyHash {
    std::size_t operator()(const DrawnKey& k) const {
        std::size_t h = std::hash<const void*>()(k.font);
        for (double d : {k.xx, k.yx, k.xy, k.yy}) h = h * 1000003u ^ std::hash<double>()(d);
        return h * 31u ^ static_cast<std::size_t>(k.surfaceType) ^ (k.options << 7);
    }
};

// What this thread knows to be kept, so that it asks no lock again.
struct KnownFonts {
    int depth = 0;  // TextWork nesting
    unsigned generation = 0;
    std::unordered_set<cairo_scaled_font_t*> fonts;
    std::unordered_set<DrawnKey, DrawnKeyHash> drawn;
    std::unordered_set<guint> emptyLines;  // descriptions (by hash) whose font is kept

    // Forgets what this thread knew once the kept fonts have been let go. Without this, a new font
    // at the address of a freed one would be taken for kept. Call it inside a TextWork: the
    // generation changes only under the exclusive work lock, so it then holds still until the work
    // ends.
    void refresh() {
        const unsigned g = KeptFonts::shared().generation.load(std::memory_order_acquire);
        if (g == generation) return;
        generation = g;
        fonts.clear();
        drawn.clear();
        emptyLines.clear();
    }
};
// A thread's own, made at its first use. Its holder ends with the thread's
// other objects, but texts held by static objects are let go after those, as
// the program ends (and a thread's own object made before its holder ends
// after it): a thread that asks once its holder has gone is given one that
// lasts as long as the process (a few empty sets, once for such a thread).
thread_local KnownFonts* knownHere = nullptr;  // trivially destroyed: readable to the thread's very end
thread_local bool knownHolderGone = false;
struct KnownFontsHolder {
    ~KnownFontsHolder() {
        delete knownHere;
        knownHere = nullptr;
        knownHolderGone = true;
    }
};

void keepForTheProcess(KnownFonts* k) {
    static auto* mutex = new std::mutex;  // neither ends before the process
    static auto* kept = new std::vector<KnownFonts*>;
    // Threads can come here at the same time as they end, and the list is shared by them.
    std::lock_guard<std::mutex> lock(*mutex);
    kept->push_back(k);
}

KnownFonts& known() {
    if (!knownHere) {
        knownHere = new KnownFonts;
        if (knownHolderGone) {
            keepForTheProcess(knownHere);
        } else {
            // Made on the thread's first call, so that its destructor frees the object at the
            // thread's end and marks the holder as gone. Later calls on that thread then take the
            // branch above.
            static thread_local KnownFontsHolder holder;
            (void)holder;
        }
    }
    return *knownHere;
}

// Keeps font, which the caller holds.
void keepScaledFont(cairo_scaled_font_t* font) {
    // Fonts in an error state are not kept, so callers may pass the result of a cairo call without
    // checking it.
    if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return;
    KeptFonts& k = KeptFonts::shared();
    std::lock_guard<std::mutex> lock(k.mutex);
    // The reference is taken just for a new entry, which keeps it at one per font however often
    // the font is met.
    if (!k.fonts.insert(font).second) return;
    cairo_scaled_font_reference(font);
    if (k.fonts.size() > keptFontLimit.load(std::memory_order_relaxed)) k.full.store(true, std::memory_order_relaxed);
}

// The result is borrowed from the Pango font and lives only as long as something holds it. It is
// null for a font that does not come from Pango's cairo backend.
cairo_scaled_font_t* scaledFontOf(PangoFont* font) {
    if (!font || !PANGO_IS_CAIRO_FONT(font)) return nullptr;
    return pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
}

void keepPangoFont(PangoFont* font) {
    cairo_scaled_font_t* scaled = scaledFontOf(font);
    // The thread's own set is asked first, so a font already known costs no lock. The caller must
    // be in a TextWork and have called refresh(), or the set may be out of date.
    if (!scaled || !known().fonts.insert(scaled).second) return;
    keepScaledFont(scaled);
}

}  // namespace

TextWork::TextWork() {
    // Only the outermost TextWork of a thread locks. The functions here nest them freely, and
    // locking a shared_mutex twice on one thread is undefined.
    if (known().depth++ == 0) KeptFonts::shared().work.lock_shared();
}

TextWork::~TextWork() {
    if (--known().depth > 0) return;
    KeptFonts& k = KeptFonts::shared();
    k.work.unlock_shared();
    // try_lock() does not wait: if another thread is still at work, the set stays full and the end
    // of a later TextWork tries again.
    if (!k.full.load(std::memory_order_relaxed) || !k.work.try_lock()) return;
    // No thread lays out or draws text now: none takes these up meanwhile.
    std::unordered_set<cairo_scaled_font_t*> fonts;
    {
        // The exclusive work lock is not enough here, as isKeptScaledFont() and
        // keptScaledFontCount() read the set under mutex alone.
        std::lock_guard<std::mutex> lock(k.mutex);
        fonts.swap(k.fonts);
        k.full.store(false, std::memory_order_relaxed);
        // Pairs with the acquire in refresh(): a thread that starts text work afterwards sees the
        // new number and drops its old pointers.
        k.generation.fetch_add(1, std::memory_order_release);
    }
    // Drops the set's references outside mutex. A font that a layout still holds lives on through
    // that layout's own reference.
    for (cairo_scaled_font_t* font : fonts) cairo_scaled_font_destroy(font);
    k.work.unlock();
}

// Takes over the caller's references. Each font is put in the kept set before its reference is
// dropped, so the drop is not the last one and the font is there for the next layout that wants
// it.
void releaseScaledFonts(const std::vector<cairo_scaled_font_t*>& fonts) {
    if (fonts.empty()) return;
    TextWork work;
    KnownFonts& mine = known();
    mine.refresh();
    for (cairo_scaled_font_t* font : fonts) {
        if (mine.fonts.insert(font).second) keepScaledFont(font);
        cairo_scaled_font_destroy(font);
    }
}

void keepFontsOfLine(PangoLayoutLine* line, PangoContext* context, const PangoFontDescription* description,
                     std::vector<cairo_scaled_font_t*>* fonts) {
    if (!line) return;
    TextWork work;
    KnownFonts& mine = known();
    mine.refresh();
    // A line without runs has no glyphs but still takes its height from a font. That font is
    // loaded from the description, or from the context's when none is given, and the thread
    // remembers the description's hash to do this once per generation.
    if (!line->runs) {
        if (!context) return;
        if (!description) description = pango_context_get_font_description(context);
        if (!description || !mine.emptyLines.insert(pango_font_description_hash(description)).second) return;
        if (PangoFont* font = pango_context_load_font(context, description)) {
            keepPangoFont(font);
            // The loaded font is the caller's to release; the scaled font behind it stays alive
            // through the kept set.
            g_object_unref(font);
        }
        return;
    }
    PangoFont* last = nullptr;
    for (GSList* r = line->runs; r; r = r->next) {
        PangoFont* font = static_cast<PangoGlyphItem*>(r->data)->item->analysis.font;
        // Neighbouring runs often share a font, and this skips them without a set lookup.
        if (font == last) continue;
        last = font;
        cairo_scaled_font_t* scaled = scaledFontOf(font);
        if (!scaled || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) continue;
        if (mine.fonts.insert(scaled).second) keepScaledFont(scaled);
        // Collects each font once. No reference is taken for these entries, so a caller that
        // stores them must add its own.
        if (fonts && std::find(fonts->begin(), fonts->end(), scaled) == fonts->end()) fonts->push_back(scaled);
    }
}

namespace {

// The target's font options, by their hash, for the last target met on this thread.
unsigned long targetOptionsHash(cairo_surface_t* target, cairo_surface_type_t type) {
    thread_local cairo_surface_t* lastTarget = nullptr;
    thread_local cairo_surface_type_t lastType = CAIRO_SURFACE_TYPE_IMAGE;
    thread_local unsigned long lastHash = 0;
    if (target != lastTarget || type != lastType) {
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_surface_get_font_options(target, options);
        lastHash = cairo_font_options_hash(options);
        cairo_font_options_destroy(options);
        lastTarget = target;
        lastType = type;
    }
    return lastHash;
}

}  // namespace

// Keeps the scaled fonts cairo will look up when it draws a layout with these fonts on the current
// target. The caller must hold the fonts. drawnFonts remembers the last transform, target and
// generation, so drawing the layout again in the same way returns early.
void keepFontsDrawnOn(cairo_t* cr, const std::vector<cairo_scaled_font_t*>& fonts, DrawnFonts& drawnFonts) {
    if (!cr || fonts.empty()) return;
    TextWork work;
    KnownFonts& mine = known();
    mine.refresh();
    // cairo draws a run with the font of its face, size and options for the
    // transform to the target's pixels and with the target's font options
    // under the font's own.
    cairo_surface_t* target = cairo_get_group_target(cr);
    cairo_matrix_t ctm, device, toPixels;
    cairo_get_matrix(cr, &ctm);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(target, &sx, &sy);
    cairo_matrix_init_scale(&device, sx, sy);
    // cairo applies the first matrix first, so this is the user transform followed by the target's
    // device scale: a zoom of 2 on a target with scale 2 gives xx = 4.
    cairo_matrix_multiply(&toPixels, &ctm, &device);
    const cairo_surface_type_t type = cairo_surface_get_type(target);
    const unsigned long targetHash = targetOptionsHash(target, type);
    const DrawnFonts now{toPixels.xx, toPixels.yx, toPixels.xy, toPixels.yy, static_cast<int>(type), targetHash,
                         mine.generation, true};
    if (drawnFonts == now) return;
    cairo_font_options_t* targetOptions = nullptr;
    for (cairo_scaled_font_t* font : fonts) {
        // The layout's own, again if kept fonts were let go since it was laid out.
        if (mine.fonts.insert(font).second) keepScaledFont(font);
        DrawnKey key{font, toPixels.xx, toPixels.yx, toPixels.xy, toPixels.yy, static_cast<int>(type), targetHash};
        if (!mine.drawn.insert(key).second) continue;
        // Fetched at the first font that is new to this thread, so a call that finds them all
        // known does not create it.
        if (!targetOptions) {
            targetOptions = cairo_font_options_create();
            cairo_surface_get_font_options(target, targetOptions);
        }
        cairo_font_options_t* options = cairo_font_options_copy(targetOptions);
        cairo_font_options_t* own = cairo_font_options_create();
        cairo_scaled_font_get_font_options(font, own);
        // The font's own settings replace the target's where they are not the default. The order
        // matters: merged the other way round, the options would differ from those cairo draws
        // with and the font kept would not be the one it looks up.
        cairo_font_options_merge(options, own);
        cairo_matrix_t fontMatrix;
        cairo_scaled_font_get_font_matrix(font, &fontMatrix);
        cairo_scaled_font_t* drawn =
            cairo_scaled_font_create(cairo_scaled_font_get_font_face(font), &fontMatrix, &toPixels, options);
        // keepScaledFont() adds its own reference, so the one from the create call is dropped
        // right after. A failed font is ignored there.
        keepScaledFont(drawn);
        cairo_scaled_font_destroy(drawn);
        cairo_font_options_destroy(own);
        cairo_font_options_destroy(options);
    }
    if (targetOptions) cairo_font_options_destroy(targetOptions);
    drawnFonts = now;
}

bool isKeptScaledFont(cairo_scaled_font_t* font) {
    KeptFonts& k = KeptFonts::shared();
    std::lock_guard<std::mutex> lock(k.mutex);
    return k.fonts.count(font) != 0;
}

// Returns the limit that was in force. A lower limit releases nothing by itself; it is compared
// when the next new font is added.
std::size_t exchangeKeptScaledFontLimit(std::size_t limit) { return keptFontLimit.exchange(limit); }

std::size_t keptScaledFontCount() {
    KeptFonts& k = KeptFonts::shared();
    std::lock_guard<std::mutex> lock(k.mutex);
    return k.fonts.size();
}

// The caller owns the result and frees it with pango_font_description_free().
PangoFontDescription* FontAccess::newDescription(const Font& font) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, font.resolvedFamily_.c_str());
    pango_font_description_set_weight(d, static_cast<PangoWeight>(font.weight_));
    pango_font_description_set_style(d, font.italic_ ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    PangoStretch stretch = PANGO_STRETCH_NORMAL;
    // The narrow limits are tested from the narrowest up and the wide ones from the widest down,
    // so the first hit is the closest class. A width of 80 is semi-condensed and 115
    // semi-expanded; 88 to 112 match nothing and stay normal.
    if (font.width_ <= 50) stretch = PANGO_STRETCH_ULTRA_CONDENSED;
    else if (font.width_ <= 63) stretch = PANGO_STRETCH_EXTRA_CONDENSED;
    else if (font.width_ <= 75) stretch = PANGO_STRETCH_CONDENSED;
    else if (font.width_ <= 87) stretch = PANGO_STRETCH_SEMI_CONDENSED;
    else if (font.width_ >= 200) stretch = PANGO_STRETCH_ULTRA_EXPANDED;
    else if (font.width_ >= 150) stretch = PANGO_STRETCH_EXTRA_EXPANDED;
    else if (font.width_ >= 125) stretch = PANGO_STRETCH_EXPANDED;
    else if (font.width_ >= 113) stretch = PANGO_STRETCH_SEMI_EXPANDED;
    pango_font_description_set_stretch(d, stretch);
    // At 72 dpi one device unit is one point.
    pango_font_description_set_absolute_size(d, std::max(font.size_, 0.0) * PANGO_SCALE);
    return d;
}

// The cache owns the description. Use it at once on this thread and do not free it: a later call
// may empty the cache. The key holds the fields newDescription() reads, so fonts that differ just
// in their names share an entry.
const PangoFontDescription* FontAccess::sharedDescription(const Font& font) {
    // Documents use few fonts; most texts use the one of the text before.
    struct Entry {
        std::string family;
        double size;
        int weight, width;
        bool italic;
        PangoFontDescription* description;
    };
    struct Cache {
        std::vector<Entry> entries;
        std::size_t last = 0;
        ~Cache() { clear(); }
        void clear() {
            for (Entry& e : entries) pango_font_description_free(e.description);
            entries.clear();
            last = 0;
        }
    };
    thread_local Cache cache;
    auto matches = [&](const Entry& e) {
        return e.size == font.size_ && e.weight == font.weight_ && e.width == font.width_ && e.italic == font.italic_ &&
               e.family == font.resolvedFamily_;
    };
    if (cache.last < cache.entries.size() && matches(cache.entries[cache.last])) return cache.entries[cache.last].description;
    for (std::size_t i = 0; i < cache.entries.size(); ++i)
        if (matches(cache.entries[i])) {
            cache.last = i;
            return cache.entries[i].description;
        }
    // The whole cache goes at 256 entries, which invalidates the pointers returned before.
    if (cache.entries.size() >= 256) cache.clear();
    cache.entries.push_back({font.resolvedFamily_, font.size_, font.weight_, font.width_, font.italic_, newDescription(font)});
    cache.last = cache.entries.size() - 1;
    return cache.entries.back().description;
}

namespace {

// Metrics of a face at 1 point, measured once per face and thread.
struct UnitMetrics {
    double ascender, descender, leading, capHeight, xHeight, underlinePosition, underlineThickness;
};

// Measuring at a large size and dividing makes the rounding to Pango's units count for less than
// it would at 1 point.
constexpr double kReferenceSize = 100.0;

void keepFontsOfLayout(PangoLayout* layout) {
    for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next)
        keepFontsOfLine(static_cast<PangoLayoutLine*>(l->data), pango_layout_get_context(layout),
                        pango_layout_get_font_description(layout), nullptr);
}

// The height of the text's ink above the baseline, in points. Both values are counted down from
// the layout's top in Pango units: a baseline of 97280 and ink starting at 23552 differ by 73728,
// which is 72 points.
double inkTop(PangoContext* ctx, PangoFontDescription* desc, const char* text) {
    PangoLayout* layout = pango_layout_new(ctx);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text, -1);
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    double baseline = pango_layout_get_baseline(layout);
    keepFontsOfLayout(layout);
    g_object_unref(layout);
    return (baseline - ink.y) / PANGO_SCALE;
}

const UnitMetrics& unitMetrics(const Font& font) {
    thread_local std::map<std::string, UnitMetrics> cache;
    // Setting the reference size makes the key the same for each size of a face, so a face is
    // measured once. References into a std::map survive later insertions, so the result stays
    // valid on this thread.
    Font ref = font.withSize(kReferenceSize);
    PangoFontDescription* desc = FontAccess::newDescription(ref);
    char* key = pango_font_description_to_string(desc);
    std::string k = key;
    g_free(key);
    auto it = cache.find(k);
    if (it == cache.end()) {
        // Held over the whole measurement; the TextWork objects inside inkTop() then just raise
        // the nesting depth.
        TextWork work;
        PangoContext* ctx = measuringPangoContext();
        PangoFontMetrics* m = pango_context_get_metrics(ctx, desc, nullptr);
        // The font the metrics are of.
        if (PangoFont* font = pango_context_load_font(ctx, desc)) {
            known().refresh();
            keepPangoFont(font);
            g_object_unref(font);
        }
        UnitMetrics u{};
        double ascent = double(pango_font_metrics_get_ascent(m)) / PANGO_SCALE;
        double descent = double(pango_font_metrics_get_descent(m)) / PANGO_SCALE;
        double height = double(pango_font_metrics_get_height(m)) / PANGO_SCALE;
        u.ascender = ascent / kReferenceSize;
        u.descender = -descent / kReferenceSize;
        // Pango reports a height of 0 when it is not known. With an ascent of 93 and a descent of
        // 24 that would give -117, which becomes a leading of 0.
        u.leading = std::max(0.0, height - ascent - descent) / kReferenceSize;
        u.underlinePosition = double(pango_font_metrics_get_underline_position(m)) / PANGO_SCALE / kReferenceSize;
        u.underlineThickness = double(pango_font_metrics_get_underline_thickness(m)) / PANGO_SCALE / kReferenceSize;
        pango_font_metrics_unref(m);
        u.capHeight = inkTop(ctx, desc, "H") / kReferenceSize;
        u.xHeight = inkTop(ctx, desc, "x") / kReferenceSize;
        it = cache.emplace(k, u).first;
    }
    pango_font_description_free(desc);
    return it->second;
}

}  // namespace

double Font::ascender() const { return unitMetrics(*this).ascender * size_; }
double Font::descender() const { return unitMetrics(*this).descender * size_; }
double Font::leading() const { return unitMetrics(*this).leading * size_; }
// The descender is negative, so subtracting it adds: 10.8 - (-2.4) + 0 is 13.2.
double Font::lineHeight() const { return ascender() - descender() + leading(); }
double Font::capHeight() const { return unitMetrics(*this).capHeight * size_; }
double Font::xHeight() const { return unitMetrics(*this).xHeight * size_; }
double Font::underlinePosition() const { return unitMetrics(*this).underlinePosition * size_; }
double Font::underlineThickness() const { return unitMetrics(*this).underlineThickness * size_; }

// Adds up the advances of single characters, without kerning, ligatures or other shaping, so it
// can differ from widthOfString(). In return a character already measured on this thread needs no
// layout.
double Font::estimatedWidthOfCharacters(std::u16string_view utf16) const {
    // Advances at 100 points by face, then by character.
    struct Face {
        std::string family;
        int weight, width;
        bool italic;
        std::unordered_map<char32_t, double> advances;
        // The first characters, looked up most, by index (negative: not yet measured).
        std::array<double, 0x180> latin;
    };
    thread_local std::vector<Face> faces;
    thread_local std::size_t last = 0;
    auto same = [&](const Face& f) {
        return f.weight == weight_ && f.width == width_ && f.italic == italic_ && f.family == resolvedFamily_;
    };
    // The face of the previous call is tried first, then the others, and a new entry is added when
    // none fits.
    if (last >= faces.size() || !same(faces[last])) {
        last = faces.size();
        for (std::size_t i = 0; i < faces.size(); ++i)
            if (same(faces[i])) last = i;
        if (last == faces.size()) {
            // Resetting last along with the list keeps it the index of the entry pushed next.
            if (faces.size() >= 64) faces.clear(), last = 0;
            faces.push_back({resolvedFamily_, weight_, width_, italic_, {}, {}});
            faces.back().latin.fill(-1);
        }
    }
    // This reference stays valid through the loop because measuring does not touch the list of
    // faces.
    Face& face = faces[last];
    auto& advances = face.advances;
    auto measure = [&](char32_t c) {
        char buf[8];
        int n = g_unichar_to_utf8(static_cast<gunichar>(c), buf);
        return withSize(kReferenceSize).widthOfString(std::string_view(buf, static_cast<std::size_t>(n))) / kReferenceSize;
    };
    double total = 0;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (utf16::isHighSurrogate(utf16[i]) && i + 1 < utf16.size() && utf16::isLowSurrogate(utf16[i + 1])) {
            // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. A
            // surrogate without its partner is looked up as a character by itself.
            c = 0x10000 + ((char32_t(utf16[i]) - 0xD800) << 10) + (char32_t(utf16[i + 1]) - 0xDC00);
            ++i;
        }
        if (c < face.latin.size()) {
            double& a = face.latin[c];
            // A negative value marks a character not measured yet. Zero would not do, as it is a
            // real advance for combining marks.
            if (a < 0) a = measure(c);
            total += a;
            continue;
        }
        auto it = advances.find(c);
        if (it == advances.end()) {
            // Limits the memory per face; characters dropped here are measured again when they
            // next occur.
            if (advances.size() >= 4096) advances.clear();
            it = advances.emplace(c, measure(c)).first;
        }
        total += it->second;
    }
    return total * size_;
}

double Font::widthOfString(std::string_view utf8) const {
    if (utf8.empty()) return 0;
    TextWork work;
    PangoLayout* layout = pango_layout_new(measuringPangoContext());
    PangoFontDescription* desc = FontAccess::newDescription(*this);
    pango_layout_set_font_description(layout, desc);
    // Pango is given the text re-encoded through UTF-16, not the caller's bytes.
    std::string valid = utf16::toUtf8(utf16::fromUtf8(utf8));
    pango_layout_set_text(layout, valid.data(), static_cast<int>(valid.size()));
    PangoRectangle logical;
    // The logical rectangle is used and not the ink, so spaces at the ends count towards the
    // width. Text with line breaks gives the width of its widest line.
    pango_layout_get_extents(layout, nullptr, &logical);
    // Must come before the layout is released, while its lines still hold the fonts.
    keepFontsOfLayout(layout);
    pango_font_description_free(desc);
    g_object_unref(layout);
    return double(logical.width) / PANGO_SCALE;
}

}  // namespace draw
