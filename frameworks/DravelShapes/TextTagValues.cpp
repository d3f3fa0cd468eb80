// The values of the text tags the model knows itself: the canvas, its layer,
// the graphic, the date and time. The program's resolver (TextArea::
// setTagResolver) is asked first; the document's file is its to answer.

#include <cmath>
#include <cstdio>
#include <ctime>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/TextTag.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "DravelShapes/ZDPortfolio.h"

namespace {

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", std::round(v * 100) / 100);
    return buf;
}

std::string now(const char* format) {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    std::size_t n = std::strftime(buf, sizeof buf, format, &local);
    return std::string(buf, n);
}

}  // namespace

bool TextTag::modelValue(const TextArea& area, const std::string& name, std::string& value) {
    const SolidGraphic* g = area.graphic();
    if (name == "Date") return value = now("%x"), true;
    if (name == "Time") return value = now("%X"), true;
    if (!g) return false;
    if (name == "Graphic Name") return value = g->graphicName(), true;
    if (name == "Width") return value = number(g->bounds().width()), true;
    if (name == "Height") return value = number(g->bounds().height()), true;
    if (name == "Layer Name") {
        if (ZDLayer* layer = g->layer()) return value = layer->name(), true;
        return false;
    }
    // A shared layer's graphic shown in another canvas reads as that canvas's.
    ZDModel* model = ZDDisplayModelOfGraphic(*g);
    if (!model) return false;
    if (name == "Canvas Title") return value = model->sheetTitle(), true;
    ZDPortfolio* portfolio = model->portfolio();
    if (!portfolio) return false;
    const auto& models = portfolio->models();
    if (name == "Canvas Count") return value = std::to_string(models.size()), true;
    if (name == "Canvas Number") {
        for (std::size_t i = 0; i < models.size(); ++i)
            if (models[i].get() == model) return value = std::to_string(i + 1), true;
    }
    return false;
}
