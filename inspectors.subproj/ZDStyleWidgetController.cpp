#include "inspectors.subproj/ZDStyleWidgetController.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/TableGroup.h"
#include "control.subproj/DravelViewModel.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "inspectors.subproj/controls/ZDStyleCell.h"
#include "inspectors.subproj/controls/ZDStyleMatrix.h"
#include "inspectors.subproj/controls/ZDStyleShelf.h"
#include "kit/Screen.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace {

constexpr double Width = 236, Height = 110;
constexpr int ShelfSlots = 8;

double largestScreenScale() {
    double scale = 1;
    for (const auto& s : kit::Screen::screens()) scale = std::max(scale, s.backingScaleFactor());
    return scale;
}

}  // namespace

ZDStyleWidgetController::ZDStyleWidgetController() {
    ZDStyleCell::setScreenScale(largestScreenScale());
    view_ = std::make_unique<kit::View>(draw::Rect{0, 0, Width, Height});
    root_ = view_.get();
    auto box = std::make_unique<ZDStyleBox>(draw::Rect{6, 6, Width - 12, Height - 12});
    // Flipped content: rows from the top.
    allStyles_ = box->addSubview(std::make_unique<ZDStyleMatrix>(draw::Rect{6, 6, 22.0 * MaxAllStyleChits, 22}, true));
    styles_ = box->addSubview(std::make_unique<ZDStyleMatrix>(draw::Rect{6, 32, 22.0 * 9, 22}, true));
    shelf_ = box->addSubview(std::make_unique<ZDStyleShelfMatrix>(draw::Rect{6, 62, 24.0 * ShelfSlots, 24}, 1, ShelfSlots));
    allStyles_->setToolTip(fnd::localizedString("All styles of each selected graphic"));
    styles_->setToolTip(fnd::localizedString("The styles of the selection"));
    shelf_->setToolTip(fnd::localizedString("Drop styles here to keep them"));
    view_->addSubview(std::move(box));
}

ZDStyleWidgetController::~ZDStyleWidgetController() { invalidate(); }

void ZDStyleWidgetController::invalidate() {
    selectionToken_ = {};
    viewSelectionToken_ = {};
}

ZDStyleWidgetController& ZDStyleWidgetController::shared() {
    static ZDStyleWidgetController* widget = new ZDStyleWidgetController();
    return *widget;
}

std::vector<unsigned> ZDStyleWidgetController::kindsForGraphic(const Graphic& g) {
    using namespace ZDStyleKind;
    if (dynamic_cast<const TableGroup*>(&g)) return {All};
    if (g.isLineGraphic()) return {Stroke, LineType, Arrows, Shadow};
    if (g.isSolidGraphic()) return {Fill, Stroke, Shadow, Font, Image, ZDStyleKind::Shape, TextPlacement};
    return {};
}

void ZDStyleWidgetController::updateGraphics(const Graphics& graphics) {
    std::vector<std::shared_ptr<ZDStyleCell>> kinds, all;
    for (const auto& g : graphics) {
        if (!g) continue;
        if (all.size() < MaxAllStyleChits && !kindsForGraphic(*g).empty()) {
            auto chit = std::make_shared<ZDStyleCell>();
            chit->setCellStyle(ZDStyleKind::All, g);
            all.push_back(chit);
        }
        if (kinds.empty())
            for (unsigned k : kindsForGraphic(*g)) {
                auto chit = std::make_shared<ZDStyleCell>();
                chit->setCellStyle(k, g);
                kinds.push_back(chit);
            }
    }
    styles_->setChits(std::move(kinds));
    allStyles_->setChits(std::move(all));
}

void ZDStyleWidgetController::setGraphicsProvider(std::function<Graphics()> provider) {
    provider_ = std::move(provider);
    auto update = [this](const fnd::Notification&) {
        if (provider_ && panel_ && panel_->isVisible()) updateGraphics(provider_());
    };
    auto& center = fnd::NotificationCenter::defaultCenter();
    selectionToken_ = center.addObserver(GraphicSelectionDidChangeNotification, nullptr, update);
    viewSelectionToken_ = center.addObserver(SelectionDidChangeNotification, nullptr, update);
}

kit::Window& ZDStyleWidgetController::panel() {
    if (!panel_) {
        const draw::Rect screen = kit::Screen::mainScreenVisibleFrame();
        const draw::Rect frame{screen.maxX() - Width - 40, screen.maxY() - Height - 80, Width, Height};
        panel_ = std::make_unique<kit::Window>(frame, kit::WindowStyle::Titled | kit::WindowStyle::Closable |
                                                          kit::WindowStyle::UtilityWindow);
        panel_->setTitle(fnd::localizedString("Styles"));
        panel_->setLevel(kit::WindowLevel::Floating);
        // The panel shows the widget's view from now on.
        if (view_) panel_->setContentView(std::move(view_));
    }
    return *panel_;
}

void ZDStyleWidgetController::toggleStyleTray(kit::Object*) {
    kit::Window& w = panel();
    if (w.isVisible()) {
        w.orderOut(nullptr);
        return;
    }
    if (provider_) updateGraphics(provider_());
    w.orderFront(nullptr);
}

const kit::ActionTable& ZDStyleWidgetController::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDStyleWidgetController>(
        kit::Responder::actionTable(), {{"toggleStyleTray:", &ZDStyleWidgetController::toggleStyleTray}});
    return table;
}
