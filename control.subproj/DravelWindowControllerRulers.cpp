// The ruler inspector: a horizontal group of inspector panes in the
// accessory area of the canvas view's horizontal ruler (View > Rulers).
//
// The controller owns the group; its view lives in a 300 by 30 point flipped
// accessory view that each new canvas view gets and hands to its ruler, which
// owns it from then on and stretches it across its whole width; the group's
// view follows that width, and its panes show as far as they fit. A ruler that goes takes the accessory along and the
// group's view with it; the group then makes its view again the next time it
// is placed.
#include <memory>

#include "ZorvAppKit/ZAFlippedView.h"
#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"

namespace {
// The accessory gives the ruler bar's view back to its group when it goes
// first (a ruler dropped with its canvas view, a window taken down), so the
// group never keeps a view that is gone. When the group goes first it takes
// its lent view out of the accessory itself, and so the view is no longer
// among the accessory's subviews here.
class RulerAccessoryView : public ZAFlippedView {
public:
    using ZAFlippedView::ZAFlippedView;
    void lend(ZDContainingInspector* inspector, kit::View* view) {
        inspector_ = inspector;
        lent_ = view;
    }
    ~RulerAccessoryView() override {
        if (!inspector_ || !lent_) return;
        bool still = false;
        for (const auto& s : subviews()) still = still || s.get() == lent_;
        if (still) inspector_->giveBackView(lent_->removeFromSuperview());
    }

private:
    ZDContainingInspector* inspector_ = nullptr;
    kit::View* lent_ = nullptr;
};
}  // namespace

ZDContainingInspector* DravelWindowController::rulerInspector() const { return d_->rulerInspector.get(); }

kit::View* DravelWindowController::rulerAccessoryView() const {
    GraphicView* gv = graphicView();
    return gv ? gv->rulerAccessoryView() : nullptr;
}

void DravelWindowController::makeRulerInspector() {
    if (d_->rulerInspector && !d_->rulerInspector->hasInvalidated()) return;
    d_->rulerInspector.reset();
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    const fnd::Value configuration = registry ? registry->rulerGroupConfiguration() : fnd::Value();
    if (configuration.isNull()) return;
    d_->rulerInspector = ZDContainingInspector::fromDictionary(configuration, true);
}

void DravelWindowController::installRulerAccessory() {
    GraphicView* gv = graphicView();
    if (!gv) return;
    makeRulerInspector();
    gv->setRulerAccessoryView(std::make_unique<RulerAccessoryView>(draw::Rect{0, 0, 300, 30}));
    reloadRulerInspectors();
}

void DravelWindowController::reloadRulerInspectors() {
    ZDContainingInspector* inspector = d_->rulerInspector.get();
    kit::View* accessory = rulerAccessoryView();
    if (!inspector || inspector->hasInvalidated() || !accessory) return;
    kit::View* view = inspector->view();
    if (!view) return;
    if (view->superview() != accessory) {
        // Out of an accessory view a former canvas view had, or out of the group's own keeping.
        std::unique_ptr<kit::View> owned = view->superview() ? view->removeFromSuperview() : inspector->takeView();
        if (!owned) return;
        accessory->addSubview(std::move(owned));
        if (auto* lending = dynamic_cast<RulerAccessoryView*>(accessory)) lending->lend(inspector, view);
    }
    view->setFrame(accessory->bounds());
    view->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);
    accessory->setAutoresizesSubviews(true);
    inspector->layoutInspectorViews();
    // The panes of the text being edited stay as they are until the editing ends.
    GraphicView* gv = graphicView();
    if (gv && gv->editorView()) return;
    if (ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow()) {
        const fnd::Value configuration = registry->rulerGroupConfiguration();
        if (configuration.isDictionary()) inspector->loadConfiguration(configuration);
    }
}

void DravelWindowController::rulerInspectorInfoChanged(const fnd::Notification&) { reloadRulerInspectors(); }

bool DravelWindowController::isRulerInspectorShown() const {
    ZDContainingInspector* inspector = d_->rulerInspector.get();
    if (!inspector || !inspector->isViewLoaded()) return false;
    kit::View* view = inspector->view();
    // Only the group placed in this window's live accessory counts.
    kit::View* accessory = rulerAccessoryView();
    return accessory && view->superview() == accessory && view->window() && !view->isHiddenOrHasHiddenAncestor();
}

void DravelWindowController::updateRulerInspectorsForGraphics(const ZDShownObjectSet& objects) {
    if (!isRulerInspectorShown()) return;
    d_->rulerInspector->inspectObjects(objects);
    d_->rulerInspector->setNeedsUpdate();
}
