#pragma once
// ZDControlsGallery: a window showing one of every inspector control (unit
// and number fields with steppers, the dials and drag wells, the colour
// wheel, the canvas selection view, style chits and the style shelf, the
// text views and pop-ups) over sample values, with a switch between the
// light and the dark palette. Help > Controls Gallery opens it; it is for
// looking at the controls together (and for screenshots at 1x and 2x).

#include <memory>

#include "kit/Responder.h"

class ZDModel;
class ZDPortfolio;
namespace kit {
class Window;
}

class ZDControlsGallery : public kit::Responder {
public:
    ZDControlsGallery();
    ~ZDControlsGallery() override;
    static ZDControlsGallery& shared();

    kit::Window& window();
    void showControlsGallery(kit::Object* sender);
    void toggleDarkAppearance(kit::Object* sender);
    const kit::ActionTable& actionTable() const override;

private:
    void build();
    std::unique_ptr<kit::Window> window_;
    std::unique_ptr<ZDPortfolio> portfolio_;
    std::shared_ptr<ZDModel> canvas_;
};
