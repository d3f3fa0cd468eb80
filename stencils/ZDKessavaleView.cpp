/*
 * Works out how tall an online result's row must be for its description, and stores a downloaded
 * stencil on disk. storeDownload takes its name from safeFileName, so a refused name ends it
 * before a folder is made. Failures come back as errors in the result.
 */
#include "stencils/ZDKessavaleView.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ZorvLibrary/ZLLibrary.h"
#include "draw/AttributedString.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/Strings.h"

namespace fs = std::filesystem;

namespace ZDKessavaleView {

// The base height already has room for 80 points of text: 80 or less gives 133, and 120 gives 133
// + 40 = 173.
double heightForDescriptionHeight(double h) { return h > DescriptionRoom ? BaseHeight + (h - DescriptionRoom) : BaseHeight; }

double heightForWidth(double width, const ZLItem& item) {
    if (!item.description() || item.description()->empty()) return BaseHeight;
    draw::TextAttributes a = draw::AttributedString::defaultAttributes();
    a.font = draw::Font::systemFont(13);
    // A row 304 wide lays its text out at 200; the floor of 1 keeps a narrow row from giving a
    // zero or negative width.
    draw::TextLayout layout(draw::AttributedString(*item.description(), a), std::max(1.0, width - TextInset));
    return heightForDescriptionHeight(layout.usedSize().height);
}

fnd::Result<std::string> safeFileName(const std::string& preferred) {
    auto refuse = [&](const std::string& why) {
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteInvalidFileNameError,
                          fnd::localizedString("The downloaded stencil has an unusable name."), why);
    };
    if (preferred.empty()) return refuse("The name is empty.");
    // Without the cast, bytes of non-ASCII letters would be negative where char is signed and be
    // refused as control characters.
    if (std::any_of(preferred.begin(), preferred.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return refuse("The name holds control characters.");
    std::string name = preferred;
    // With no slash left, the name is a single path component; the period test below also refuses
    // "." and "..".
    std::replace(name.begin(), name.end(), '/', ':');
    // A name starting with "." would land as a hidden file the stencil list never shows.
    if (name.front() == '.') return refuse("The name \"" + name + "\" starts with a period.");
    return name;
}

fnd::Result<std::string> storeDownload(const ZLFileWrapper& file) {
    auto name = safeFileName(file.preferredFilename);
    if (!name.ok()) return name.error();
    std::string folder = (fs::temp_directory_path() / "zd-stencil-download-XXXXXX").string();
    // mkdtemp replaces the X's in place, so folder holds the real path afterwards.
    if (!::mkdtemp(folder.data())) return fnd::Error::posix(errno, folder);
    const fs::path path = fs::path(folder) / name.value();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.contents.data(), static_cast<std::streamsize>(file.contents.size()));
    out.close();
    // Tested after close, since a failed flush may show only then.
    if (!out) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError,
                          fnd::localizedString("The downloaded stencil could not be written."), path.string());
    }
    return path.string();
}

}  // namespace ZDKessavaleView
