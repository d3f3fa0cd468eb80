/*
 * Holds the clicked graphic in one process-wide instance through a weak pointer, without
 * prolonging its life.
 */
#include "AppleScript/javascript/ZDApplication.h"

#include "DravelShapes/Graphic.h"

ZDApplication& ZDApplication::shared() {
    static ZDApplication application;
    return application;
}

void ZDApplication::setClickedGraphic(Graphic* graphic) {
    clickedGraphic_ = graphic ? graphic->weak_from_this() : std::weak_ptr<Graphic>();
}
