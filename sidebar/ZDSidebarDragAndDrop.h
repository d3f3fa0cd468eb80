#pragma once
// The sidebar's drag types (private types of kit's pasteboard) and the
// payload of a row drag: the document it came from and what it names.

#include <optional>
#include <string>
#include <vector>

inline constexpr const char* ZDPageOrderPboardType = "com.zorvworks.ZorvDravel.ZDPageOrderPboardType";
inline constexpr const char* ZDLayerOrderPboardType = "com.zorvworks.ZorvDravel.ZDLayerOrderPboardType";
inline constexpr const char* ZDGraphicOrderPboardType = "com.zorvworks.ZorvDravel.ZDGraphicOrderPboardType";

// "<document>\n<canvas id>[:<id>]\n..." : canvases by their identifiers,
// layers as canvas and layer identity, graphics as canvas and graphic identifiers.
struct ZDSidebarDragPayload {
    long long document = 0;
    std::vector<std::pair<long long, long long>> entries;  // (canvas, layer or graphic; 0 for a canvas)
    std::string encode() const;
    // Nothing when the text is not a payload.
    static std::optional<ZDSidebarDragPayload> decode(const std::string& text);
};
