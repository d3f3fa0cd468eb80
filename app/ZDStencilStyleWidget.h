#pragma once
// ZDStencilStyleWidget: the style widget of a stencil browser's own style
// widget area (floating stencil windows, the sidebar's stencil tabs): a
// ZDStyleWidgetController of its own whose view the area hosts, showing the
// styles of the shapes selected in the browser while the area is on screen.

#include <memory>
#include <vector>

#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "stencils/ZDIAllStencils.h"

class ZDStencilStyleWidget : public ZDIAllStencils::StyleWidget {
public:
    explicit ZDStencilStyleWidget(kit::View& area);
    void updateGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, kit::Window* window) override;
    ZDStyleWidgetController& controller() { return controller_; }

    // Makes every browser's style widget one of these.
    static void install();
    static void uninstall();

private:
    ZDStyleWidgetController controller_;
};
