#pragma once
// ZAImage: pictures made of other pictures.
//
// imageWithRepresentations: an image of a size in points that holds bitmaps
// of several pixel sizes and draws, at each size and screen scale, the
// smallest one with enough pixels (the largest when none has).
//
// documentIconWithContent: a document's icon of the content's size: a white
// page with a folded top-right corner, the content drawn over it (content
// made for the icon keeps its drawing inside the page).

#include <memory>
#include <string>
#include <vector>

#include "draw/Geometry.h"

namespace draw {
class Image;
}
namespace kit {
class Image;
}

class ZAImage {
public:
    static std::shared_ptr<kit::Image> imageWithRepresentations(std::string name, draw::Size size,
                                                                std::vector<std::shared_ptr<const draw::Image>> bitmaps);
    static std::shared_ptr<kit::Image> documentIconWithContent(std::shared_ptr<kit::Image> content);
    // The page of a document icon in a square of side points.
    static draw::Rect documentIconPageRect(double side);
};
