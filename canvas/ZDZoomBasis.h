#pragma once
// How a zoom of 100 % maps to a screen, by a canvas's zoom basis
// (zoomWYSIWYG): 1 true size on the screen (1 / its points per inch over 72),
// 2 one device pixel per point (the backing scale), else 1. A canvas view's
// pixels per point are the zoom level divided by it.

class ZDModel;
namespace kit {
class Screen;
}

double ZDBaseZoomFactor(const ZDModel* canvas, const kit::Screen& screen);
