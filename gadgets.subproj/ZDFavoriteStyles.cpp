/*
 * Works out the folder and file names under which tools keep favourite images, and reads the
 * number back from such a name; it builds strings and leaves the disk alone.
 */
#include "gadgets.subproj/ZDFavoriteStyles.h"

#include <cctype>
#include <cstdlib>

#include "DravelShapes/ImageReference.h"
#include "foundation/UserDefaults.h"

namespace favoritestyles {

namespace {
std::string homeFolder() {
    const char* h = std::getenv("HOME");
    return h ? h : "";
}
}  // namespace

std::string defaultDirectory() {
    std::string base;
    // A variable that is set but empty counts as unset.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
    else base = homeFolder() + "/.local/share";
    return base + "/The Zorv Group/ZorvDravel/Favorite Styles";
}

std::string directory() {
    std::string d = fnd::UserDefaults::standardUserDefaults().stringForKey(DirectoryDefaultsKey);
    if (d.empty()) return defaultDirectory();
    // With a home of /home/u, "~/Styles" becomes "/home/u/Styles"; "~other" is left as written.
    if (d == "~" || d.rfind("~/", 0) == 0) d = homeFolder() + d.substr(1);
    return d;
}

std::string folderForLabel(const std::string& label) { return directory() + "/" + label; }

std::string fileNameForReference(const ImageReference& reference) {
    const std::string ext = reference.extension().empty() ? "tiff" : reference.extension();
    return std::to_string(reference.identifier()) + "." + ext;
}

// "12.png" gives 12. Too large a number gives 0, which loadFavorites skips just like a name
// without digits.
unsigned long numberOfFileName(const std::string& name) {
    unsigned long n = 0;
    for (char c : name) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        if (n > 1'000'000'000UL) return 0;  // no reference numbers that large
        n = n * 10 + static_cast<unsigned long>(c - '0');
    }
    return n;
}

}  // namespace favoritestyles
