/*
 * Runs one floating inspector window: it owns the tab strip's model and connects it to the view
 * and window that makeContentView is called for. Layout and hover changes flow from the strip to
 * the view and the title. Moves and resizes are gathered by a delayed call that posts the strip's
 * configuration change once the window rests. The strip outlives the view's use of it, so the
 * destructor unhooks both before the members go.
 */
#include "inspectors.subproj/framework/ZDInspectorController.h"

#include "ZorvInspector/ZIMatrix.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "inspectors.subproj/framework/ZDInspectorConfiguration.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspectorView.h"
#include "kit/View.h"
#include "kit/Window.h"

ZDInspectorController::ZDInspectorController(std::unique_ptr<ZDTabbedInspector> inspector)
    : inspector_(std::move(inspector)) {
    // A null argument becomes a strip without tabs, so the methods can use inspector_ without
    // testing it.
    if (!inspector_) inspector_ = std::make_unique<ZDTabbedInspector>(std::vector<std::string>{});
    setMenuName(inspector_->displayName());
}

ZDInspectorController::ZDInspectorController(std::string menuName, std::vector<std::string> tabIdentifiers)
    : inspector_(std::make_unique<ZDTabbedInspector>(std::move(tabIdentifiers))) {
    setWorkspaceMenuName(std::move(menuName));
}

void ZDInspectorController::setWorkspaceMenuName(std::string name) {
    // Copied first, moved second; the other way round the workspace name would be left with a
    // moved-from string.
    workspaceMenuName_ = name;
    setMenuName(std::move(name));
}

ZDInspectorController::~ZDInspectorController() {
    // The delayed call of makeContentView captures this, so it must not fire after the controller
    // is gone.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    // The window (the base's) outlives the strip: unhook the view first.
    if (inspector_) inspector_->onLayout = nullptr;
    if (tabView_) tabView_->setTabbedInspector(nullptr);
}

std::string ZDInspectorController::inspectorIdentifier() const { return inspector_->identifier(); }

std::string ZDInspectorController::windowTitle() const {
    ZIMatrix* buttons = tabView_ ? tabView_->buttonMatrix() : nullptr;
    // The column under the pointer counts only while the strip shows its buttons; -1 stands for no
    // column.
    return inspector_->windowTitle(buttons && tabView_->showsButtons() ? buttons->hoveredColumn() : -1);
}

fnd::Value ZDInspectorController::configuration() const {
    fnd::Value d = inspector_->configuration();
    d.set("visible", ZDInspectorConfiguration::flagValue(isVisible()));
    // Tested first so that reading the configuration does not ask for a window not yet made.
    // Without one, "height" and "frame" are left out.
    if (isWindowLoaded()) {
        const draw::Rect f = const_cast<ZDInspectorController*>(this)->window()->frame();
        d.set("height", (long long)f.size.height);
        d.set("frame", fnd::stringFromRect({{f.origin.x, f.origin.y}, {f.size.width, f.size.height}}));
    }
    return d;
}

std::unique_ptr<kit::View> ZDInspectorController::makeContentView(const draw::Rect& bounds) {
    auto v = std::make_unique<ZDTabbedInspectorView>(bounds, inspector_.get());
    // Kept as a plain pointer: ownership passes to the caller with the return value.
    tabView_ = v.get();
    inspector_->onLayout = [this] {
        if (tabView_) tabView_->reloadTabs();
        // The title follows the tabs, except while a pane is dragged over them.
        if (!inspector_->isActiveDrag()) updateWindowTitle();
    };
    v->buttonMatrix()->onHoverChange = [this] { updateWindowTitle(); };
    // The window is made when this runs: its moves and resizes are stored
    // once each has ended.
    auto settled = [this](const fnd::Notification&) {
        fnd::RunLoop& loop = fnd::RunLoop::main();
        // Each notice cancels the one before. With notices 0.1 s apart nothing is posted during
        // the drag, and one post follows 0.3 s after the last.
        loop.cancelPreviousPerformRequests(this, "windowFrameDidSettle", nullptr);
        loop.perform(this, "windowFrameDidSettle", nullptr, FrameSettleDelay, [this] {
            // A strip invalidated in the meantime, as when the registry rebuilds its windows, must
            // not report an outdated frame.
            if (inspector_ && !inspector_->isInvalid()) inspector_->postConfigurationChangeNotification();
        });
    };
    auto& center = fnd::NotificationCenter::defaultCenter();
    // The header row has a look of its own while the window is key.
    auto redrawHeader = [this](const fnd::Notification&) {
        if (tabView_) tabView_->setNeedsDisplay(true);
    };
    keyToken_ = center.addObserver(kit::WindowDidBecomeKeyNotification, window(), redrawHeader);
    resignToken_ = center.addObserver(kit::WindowDidResignKeyNotification, window(), redrawHeader);
    resizeToken_ = center.addObserver(kit::WindowDidResizeNotification, window(), settled);
    moveToken_ = center.addObserver(kit::WindowDidMoveNotification, window(), settled);
    return v;
}

void ZDInspectorController::setNeedsUpdate() {
    // Counted even while no window exists; an update does not cause one to be made.
    ++updates_;
    if (isWindowLoaded()) window()->setViewsNeedDisplay(true);
}
