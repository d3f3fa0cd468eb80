/*
 * Turns one size row of an export into the numbers and texts the sheet needs: a scale factor, a
 * file-name suffix and the descriptions for its columns. ExportSize forwards each question through
 * std::visit to the row it holds, so both row types must offer the same methods. A stored suffix
 * wins over the computed one, even when it is empty.
 */
#include "export/ExportSizes.h"

#include <algorithm>
#include <cmath>

std::string exportNumberString(double wholeNumber) {
    if (!std::isfinite(wholeNumber)) return "-";
    const double t = std::trunc(wholeNumber);
    // Below 2^53, about 9.007e15, a double holds whole numbers exactly, and the cast to long long
    // cannot overflow.
    if (std::fabs(t) > 9.0e15) return "-";
    return std::to_string(static_cast<long long>(t));
}

namespace {
// The scale as a whole percentage, computed in single precision and cut toward zero.
long long percentOf(float scale) {
    const float p = scale * 100.0f;
    if (!std::isfinite(p) || std::fabs(p) > 9.0e15f) return 0;
    return static_cast<long long>(std::trunc(p));
}
}  // namespace

std::string ScaledExport::suffix() const {
    if (storedSuffix) return *storedSuffix;
    const long long p = percentOf(scale);
    // A scale of 2 gives 200 percent and so "@2x"; 1.5 gives 150 and 1 gives 100, and both leave
    // the name bare.
    if (p <= 100 || p % 100 != 0) return {};
    std::string text(1, '@');
    text.append(exportNumberString(static_cast<double>(p / 100))).append(1, 'x');
    return text;
}

std::optional<std::string> ScaledExport::scaleDescription() const {
    return exportNumberString(static_cast<double>(percentOf(scale)));
}

float FitToSizeExport::scaleValue() const {
    if (!size || !baseSize) return 1.0f;
    // A base side of 0 would divide by zero; the negated tests also catch NaN.
    if (!(baseSize->width > 0) || !(baseSize->height > 0) || !(size->width > 0) || !(size->height > 0)) return 1.0f;
    // The smaller ratio keeps the whole area inside the target: 400 by 400 into 200 by 100 gives
    // min(0.5, 0.25) = 0.25.
    return static_cast<float>(std::min(size->width / baseSize->width, size->height / baseSize->height));
}

std::string FitToSizeExport::suffix() const {
    if (storedSuffix) return *storedSuffix;
    if (!size) return {};
    std::string text(1, '@');
    text.append(exportNumberString(size->width)).append(1, 'x').append(exportNumberString(size->height));
    return text;
}

std::optional<std::string> FitToSizeExport::widthDescription() const {
    if (!size) return std::string();
    return exportNumberString(size->width) + "px";
}

std::optional<std::string> FitToSizeExport::heightDescription() const {
    if (!size) return std::string();
    return exportNumberString(size->height) + "px";
}

float ExportSize::scale() const {
    return std::visit([](const auto& r) { return r.scaleValue(); }, row_);
}
std::string ExportSize::suffix() const {
    return std::visit([](const auto& r) { return r.suffix(); }, row_);
}
std::optional<std::string> ExportSize::scaleDescription() const {
    return std::visit([](const auto& r) { return r.scaleDescription(); }, row_);
}
std::optional<std::string> ExportSize::widthDescription() const {
    return std::visit([](const auto& r) { return r.widthDescription(); }, row_);
}
std::optional<std::string> ExportSize::heightDescription() const {
    return std::visit([](const auto& r) { return r.heightDescription(); }, row_);
}
