// The region an export shows (ZDExportSettings.h).

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"

draw::Rect ZDExportSettings::exportRegionForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                     const ZDModel& model) const {
    draw::Rect region;
    // Both sides must be positive: a region 100 wide and 0 high is ignored, and the area type
    // decides.
    if (exportRegion_.size.width > 0 && exportRegion_.size.height > 0) {
        region = exportRegion_;
    } else if ((areaType_ == ZDExportAreaSelection || areaType_ == ZDExportAreaAllObjects) && !graphics.empty()) {
        region = ZDModel::integralDrawingBoundsForGraphics(graphics);
    } else {
        region = model.finiteCanvasRect();
    }
    if (borderSpace_) {
        // The border goes on every side, also around an explicit region: 10 turns (0, 0, 100, 50)
        // into (-10, -10, 120, 70). The amount is rounded to single precision first.
        const double b = static_cast<float>(borderAmount_);
        region = {region.origin.x - b, region.origin.y - b, region.size.width + 2 * b, region.size.height + 2 * b};
    }
    return region;
}
