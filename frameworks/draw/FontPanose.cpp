// A font's PANOSE-1 classification, read from the OS/2 table of the face
// fontconfig picks for its family, weight and slant. Answers are cached per
// face request; a private FreeType library keeps this usable on any thread.

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <map>
#include <mutex>
#include <tuple>

#include "draw/Font.h"

namespace draw {

namespace {

// Opens and closes its own FreeType library on each call, so no FreeType state is shared between
// threads. A library or face that fails to open gives an empty string.
std::string panoseOfFile(const char* file, int index) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return {};
    std::string text;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file, index, &face) == 0) {
        // FreeType reports a missing OS/2 table either as null or as version 0xFFFF, so both are
        // tested before the bytes are read.
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
            bool any = false;
            for (int i = 0; i < 10; ++i) {
                if (os2->panose[i]) any = true;
                if (i) text.push_back(' ');
                text.append(std::to_string(int(os2->panose[i])));
            }
            // Ten zeros carry no classification, so they become the same empty answer as a missing
            // table.
            if (!any) text.clear();
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return text;
}

}  // namespace

std::string Font::panose1String() const {
    static std::mutex lock;
    static std::map<std::tuple<std::string, int, bool>, std::string> cache;
    const std::string family = resolvedFamily().empty() ? familyName() : resolvedFamily();
    const auto key = std::make_tuple(family, weight(), isItalic());
    {
        // The lock covers just the lookup and is released before the slow matching and file
        // reading. Two threads may therefore work out the same key at once; emplace then keeps the
        // first entry.
        std::lock_guard<std::mutex> guard(lock);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
    }
    std::string text;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Font weights here are the platform's 100..900 scale.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight()));
    FcPatternAddInteger(pattern, FC_SLANT, isItalic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch expects a pattern that has been through both substitutions, config rules first
    // and defaults second.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        int index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // The file string belongs to match, so the face is read before match is destroyed. The
        // index picks the face inside a collection file and stays 0 when absent.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            text = panoseOfFile(reinterpret_cast<const char*>(file), index);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    std::lock_guard<std::mutex> guard(lock);
    // Empty answers are stored too, so a face without a classification is not opened again.
    cache.emplace(key, text);
    return text;
}

}  // namespace draw
