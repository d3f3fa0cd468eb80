/*
 * Reads and writes two export preferences straight through the standard user defaults on each
 * call, keeping no copy of its own.
 */
#include "export/ExportPreferences.h"

#include <array>
#include <cstddef>

#include "foundation/UserDefaults.h"

namespace {

// A name's index is the value epsPreview returns, so the order must match the header's numbers.
constexpr std::array<const char*, 4> kEPSNames = {"none", "DOS_TIFF", "DOS_WMF", "EPSI"};

fnd::UserDefaults& D() { return fnd::UserDefaults::standardUserDefaults(); }

}  // namespace

namespace ExportPreferences {

float compressionFactor() { return float(D().doubleForKey("JPEGCompression")); }

std::optional<float> storedCompressionFactor() {
    // An absent or non-numeric entry has to give nullopt here, since compressionFactor alone
    // returns a plain float that cannot say so.
    if (!D().objectForKey("JPEGCompression").isNumber()) return std::nullopt;
    return compressionFactor();
}

void setCompressionFactor(float f) { D().setDouble("JPEGCompression", double(f)); }

int epsPreview() {
    const fnd::Value v = D().objectForKey("EPSPreview");
    if (v.isString())
        for (std::size_t i = 0; i < kEPSNames.size(); ++i)
            if (v.stringValue() == kEPSNames[i]) return int(i);
    if (v.isNumber() && v.integerValue() >= 0 && v.integerValue() < long(kEPSNames.size()))
        return int(v.integerValue());
    return 0;
}

void setEPSPreview(int value) {
    if (value < 0 || value >= int(kEPSNames.size())) return;
    D().setString("EPSPreview", kEPSNames[std::size_t(value)]);
}

}  // namespace ExportPreferences
