/*
 * Answers printing questions from a model's page settings and combined layers without changing the
 * model.
 */
#include "DravelShapes/ZDPrintPages.h"

#include <algorithm>

#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"

bool ZDHasPrintableLayer(const ZDModel& model) {
    for (const auto& layer : model.combinedLayers())
        if (layer && layer->isPrintable()) return true;
    return false;
}

int ZDPrintingPages(const ZDModel& model) {
    if (!model.canvasSizeIsMeasuredInPages() || model.printCanvasOnOnePage()) return 1;
    // With 3 pages across and 0 down this gives max(1, 3) * max(1, 0) = 3.
    return std::max(1, model.horizontalPages()) * std::max(1, model.verticalPages());
}

bool ZDOrientationRotatedFromPaper(const ZDModel& model, bool paperIsLandscape) {
    return (model.pageOrientation() == 1) != paperIsLandscape;
}
