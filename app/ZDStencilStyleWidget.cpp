/*
 * Hands the controller's view over to the hosting area at construction, then passes the browser's
 * selection on to the controller only while the controller reports that it is showing.
 */
#include "app/ZDStencilStyleWidget.h"

#include "kit/View.h"

ZDStencilStyleWidget::ZDStencilStyleWidget(kit::View& area) {
    // When takeView() gives null, nothing is added to the area.
    if (auto view = controller_.takeView()) area.addSubview(std::move(view));
}

void ZDStencilStyleWidget::updateGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, kit::Window*) {
    // Hidden or off screen, nothing is classified.
    if (controller_.isShowing()) controller_.setGraphics(graphics);
}

void ZDStencilStyleWidget::install() {
    ZDIAllStencils::setStyleWidgetFactory(
        [](kit::View& area) -> std::unique_ptr<ZDIAllStencils::StyleWidget> { return std::make_unique<ZDStencilStyleWidget>(area); });
}

void ZDStencilStyleWidget::uninstall() { ZDIAllStencils::setStyleWidgetFactory(nullptr); }
