#pragma once
// ZDStyleWidgetController: the style widget, the chits of the selection's
// styles (one per kind of the first selected graphic) beside an all-styles
// chit per selected graphic, over the style tray with the style shelf. It
// lives in the Styles panel (Window > Style Tray). Clicking a chit twice
// shows its inspectors; dragging one onto graphics applies its styles.

#include <functional>
#include <memory>
#include <vector>

#include "foundation/ObserverToken.h"
#include "kit/Responder.h"

class Graphic;
class ZDStyleCell;
class ZDStyleMatrix;
class ZDStyleShelfMatrix;
namespace kit {
class View;
class Window;
}

class ZDStyleWidgetController : public kit::Responder {
public:
    using Graphics = std::vector<std::shared_ptr<Graphic>>;
    ZDStyleWidgetController();
    ~ZDStyleWidgetController() override;
    static std::unique_ptr<ZDStyleWidgetController> styleWidgetController() {
        return std::make_unique<ZDStyleWidgetController>();
    }

    kit::View* view() const { return root_; }
    ZDStyleMatrix* stylesMatrixView() const { return styles_; }
    ZDStyleMatrix* allStylesMatrixView() const { return allStyles_; }
    ZDStyleShelfMatrix* shelf() const { return shelf_; }

    // The kinds the widget shows for a graphic, in order.
    static std::vector<unsigned> kindsForGraphic(const Graphic& graphic);
    // Rebuilds the chits for the graphics (the first's kinds; an all-styles
    // chit of each, at most MaxAllStyleChits).
    void updateGraphics(const Graphics& graphics);
    static constexpr std::size_t MaxAllStyleChits = 8;

    // Who answers the selected graphics; the widget follows selection changes.
    void setGraphicsProvider(std::function<Graphics()> provider);
    void invalidate();

    // The Styles panel (made on first use) and the menu action that toggles it.
    kit::Window& panel();
    void toggleStyleTray(kit::Object* sender);
    const kit::ActionTable& actionTable() const override;
    static ZDStyleWidgetController& shared();

private:
    std::unique_ptr<kit::View> view_;
    kit::View* root_ = nullptr;
    std::unique_ptr<kit::Window> panel_;
    ZDStyleMatrix* styles_ = nullptr;
    ZDStyleMatrix* allStyles_ = nullptr;
    ZDStyleShelfMatrix* shelf_ = nullptr;
    std::function<Graphics()> provider_;
    fnd::ObserverToken selectionToken_, viewSelectionToken_;
};
