#pragma once
// ZDKessavaleView: the rules of an online result's row in the detail pane:
// its height for a width (133 points, more for a long description), and the
// safe storing of a downloaded stencil: each download goes into a private
// temporary folder of its own under a checked name ("/" becomes ":"; an
// empty name, "." or "..", or one with control characters is refused).

#include <memory>
#include <string>

#include "foundation/Result.h"

class ZLItem;
struct ZLFileWrapper;

namespace ZDKessavaleView {

inline constexpr double BaseHeight = 133;
inline constexpr double DescriptionRoom = 80;
inline constexpr double TextInset = 80 + 24;

// 133 + (h - 80) when the description needs h > 80 points at width - 104.
double heightForDescriptionHeight(double h);
double heightForWidth(double width, const ZLItem& item);
// The name a downloaded file is stored under, or an error.
fnd::Result<std::string> safeFileName(const std::string& preferred);
// Writes the file into a new private folder; answers its path.
fnd::Result<std::string> storeDownload(const ZLFileWrapper& file);

}  // namespace ZDKessavaleView
