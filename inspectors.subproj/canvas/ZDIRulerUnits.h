#pragma once
// ZDIRulerUnits: the ruler units pane of the canvas tab: the units and the
// drawing scale of the selected canvases (run by a ZDScaleUIController) and
// the canvas origin, shown relative to the top left of the finite canvas.
// Canvases of read-only documents are left out.

#include <memory>

#include "inspectors.subproj/canvas/ZDCanvasPaneSupport.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"

class UnitTextField;
class ZDScaleUIController;

class ZDIRulerUnits : public ZDDisclosableInspector {
public:
    explicit ZDIRulerUnits(const fnd::Value& dictionary);
    ~ZDIRulerUnits() override;
    std::string nibName() const override { return "RulerUnits-6"; }
    void update() override;
    std::string displayName() const override { return zdpane::title(*this, "Ruler Units"); }
    static void registerPane();

    void updateRulerOrigin();
    // The action of both origin fields.
    void setCanvasOrigin(kit::Object* sender);
    ZDScaleUIController* scaleController() const { return scaleController_.get(); }

    UnitTextField* canvasOriginXTextField = nullptr;
    UnitTextField* canvasOriginYTextField = nullptr;
    kit::TextField* canvasOriginXLabel = nullptr;
    kit::TextField* canvasOriginYLabel = nullptr;
    kit::TextField* unitsLabel = nullptr;
    kit::TextField* scaleLabel = nullptr;
    kit::TextField* originTextField = nullptr;

private:
    std::unique_ptr<kit::View> makeBody();
    std::unique_ptr<ZDScaleUIController> scaleController_;
    ZDPaneActions actions_;
    fnd::ObserverToken unitObserver_;
};
