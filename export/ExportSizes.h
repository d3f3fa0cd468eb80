#pragma once
// The size rows of an export: each rendition of the exported area is either
// scaled by a factor (ScaledExport) or fitted to a pixel size
// (FitToSizeExport), and named apart by a file-name suffix.

#include <optional>
#include <string>
#include <variant>

#include "draw/Geometry.h"

enum class ExportSizingType { Scaled, FitToSize };

// The shared number format of the export panes: a whole number as plain
// digits ("-" when there is none to show).
std::string exportNumberString(double wholeNumber);

struct ScaledExport {
    float scale = 1.0f;
    std::optional<std::string> storedSuffix;

    float scaleValue() const { return scale; }
    // The stored suffix, else "@Nx" for a whole multiple of 100 % above 100 %.
    std::string suffix() const;
    std::optional<std::string> scaleDescription() const;
    std::optional<std::string> widthDescription() const { return std::string(); }
    std::optional<std::string> heightDescription() const { return std::string(); }
};

struct FitToSizeExport {
    std::optional<std::string> storedSuffix;
    std::optional<draw::Size> baseSize;  // the exported area
    std::optional<draw::Size> size;      // the target, in pixels

    // The smaller of the two ratios of size to base size (1 without both).
    float scaleValue() const;
    std::string suffix() const;
    std::optional<std::string> scaleDescription() const { return std::nullopt; }
    std::optional<std::string> widthDescription() const;
    std::optional<std::string> heightDescription() const;
};

// One row of either kind.
class ExportSize {
public:
    ExportSize(ScaledExport row) : row_(std::move(row)) {}
    ExportSize(FitToSizeExport row) : row_(std::move(row)) {}

    ExportSizingType sizingType() const {
        return std::holds_alternative<ScaledExport>(row_) ? ExportSizingType::Scaled : ExportSizingType::FitToSize;
    }
    float scale() const;
    std::string suffix() const;
    std::optional<std::string> scaleDescription() const;
    std::optional<std::string> widthDescription() const;
    std::optional<std::string> heightDescription() const;
    const ScaledExport* scaled() const { return std::get_if<ScaledExport>(&row_); }
    const FitToSizeExport* fitToSize() const { return std::get_if<FitToSizeExport>(&row_); }

private:
    std::variant<ScaledExport, FitToSizeExport> row_;
};
