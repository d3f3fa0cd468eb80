/*
 * Decides whether a canvas can be restyled: a style file is enough, while a bare name counts only
 * if the installed lookup resolves it.
 */
#include "DravelShapes/ZDApplicationServices.h"

#include "DravelShapes/ZDModel.h"

bool ZDApplicationServices::canvasHasDiagramStyle(const ZDModel& canvas) const {
    if (!canvas.outlineStyleURL().empty()) return true;
    const std::string& name = canvas.outlineStyleName();
    return !name.empty() && templateWithTitle && !templateWithTitle(name).empty();
}

ZDApplicationServices& ZDApplicationServices::shared() {
    static ZDApplicationServices services;
    return services;
}
