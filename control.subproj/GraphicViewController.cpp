/*
 * Runs the canvas pane of a document window: it builds the scroll view, the status bar with its
 * zoom controls and the floating style widget, and keeps them in step with the view model. User
 * actions change the view model, whose notifications come back here and refresh the zoom box, fit
 * button, scrollers and selection summary. A new view model drops the old observations, then
 * brings a new canvas view; a null one empties the canvas view already there. Views are owned by
 * the view tree and held here as plain pointers, and callbacks that can run late check a weak
 * reference to alive_. Presentation mode sends the same notifications down another path, which
 * zooms to slides and shows tips in the shared tip window.
 */
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/ZDTractionBar.h"
#include "control.subproj/ZDWindowChrome.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "canvas/GraphicView.h"
#include "control.subproj/AccessibleGraphic.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/core/ZDStringFormat.h"
#include "draw/AttributedString.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "inspectors.subproj/controls/ZDDraggableButton.h"
#include "inspectors.subproj/controls/ZDStyleMatrix.h"
#include "control.subproj/ZDZoomFormatter.h"
#include "kit/Alert.h"
#include "kit/Button.h"
#include "kit/ComboBox.h"
#include "kit/Document.h"
#include "kit/ImageRegistry.h"
#include "kit/PaletteColors.h"
#include "kit/RulerView.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

// ---- status bar

StatusBarView::StatusBarView(const draw::Rect& frame) : kit::View(frame) {
    setAutoresizingMask(WidthSizable);
    // The bar and its text are drawn in the palette's colours: a light/dark
    // switch redraws them, and the Zoom to Fit picture (a bitmap of line art)
    // is drawn anew in the ink that shows on the bar.
    colorsToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kit::SystemColorsDidChangeNotification, nullptr, [this](const fnd::Notification&) {
            setNeedsDisplay(true);
            if (fit_) fit_->setImage(fitInWindowPicture());
        });
}

StatusBarView::~StatusBarView() = default;

// The view is not flipped, so the largest y is the top edge: in a bar 20 high the line fills y 19
// to 20, where the bar meets the canvas.
draw::Rect StatusBarView::separatorFrame() const {
    const draw::Rect b = bounds();
    return {b.origin.x, b.origin.y + b.size.height - 1, b.size.width, 1};
}

void StatusBarView::setLeftText(std::string text) {
    // The summary is set again on many notifications, so an equal text returns before it costs a
    // redraw.
    if (text == left_) return;
    left_ = std::move(text);
    setNeedsDisplay(true);
}

void StatusBarView::setRightText(std::string text) {
    if (text == right_) return;
    right_ = std::move(text);
    setNeedsDisplay(true);
}

// The background is filled in the dirty part, while the separator and both texts are drawn whole
// at places worked out from the bounds.
void StatusBarView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    context.fillRect(dirty, kit::paletteColor(kit::PaletteRole::Window).withAlpha(0.92));
    // The same hairline as the sidebars' bars.
    const auto separator = draw::Color::named("inspectorHeaderSeparator");
    // The named colour may be absent; the system's tertiary label colour then stands in.
    context.fillRect(separatorFrame(), separator ? *separator : draw::Color::tertiaryLabelColor());
    draw::TextAttributes attrs = draw::AttributedString::defaultAttributes();
    attrs.font = draw::Font::systemFont(11);
    attrs.foregroundColor = kit::paletteColor(kit::PaletteRole::WindowText);
    // Text is laid out top down: draw it in a flipped space.
    const double h = bounds().size.height;
    // Translating by the height and then scaling y by -1 maps a flipped y to h - y, so y 0 is the
    // bar's top. The saved state keeps this mapping away from whatever is drawn next.
    context.saveGState();
    context.translate(0, h);
    context.scale(1, -1);
    if (!left_.empty()) {
        draw::TextLayout l(draw::AttributedString(left_, attrs));
        // Centred by the measured height, then one lower, since y grows downwards here: a text 14
        // high in a bar 22 high starts 4 + 1 = 5 below the top.
        context.drawTextLayout(l, {10, (h - l.usedSize().height) / 2 + 1});
    }
    if (!right_.empty()) {
        draw::TextLayout r(draw::AttributedString(right_, attrs));
        // The right text ends 10 before the bar's right end: 80 wide in a bar of 600, it starts at
        // 510.
        context.drawTextLayout(r, {bounds().size.width - r.usedSize().width - 10, (h - r.usedSize().height) / 2 + 1});
    }
    context.restoreGState();
}

// ---- the canvas area's view: scroll view above the status bar

namespace {

// The zoom box. An edit that ends untaken (a refused text left as it stood)
// shows the zoom as it is then: it may have changed while the box held the
// text, and the box shows no zoom of its own while the user types.
class ZoomComboBox : public kit::ComboBox {
public:
    using kit::ComboBox::ComboBox;
    // Set by loadView(). It puts the controller's comboValue_ back into the box.
    std::function<void()> showCurrentZoom;
    bool taken = false;  // the ending edit's text became the box's value
protected:
    // The base class ends the edit first; the controller's controlTextDidEndEditing() marks a
    // taken text through the flag below. The exchange reads and clears the flag in one step, so
    // one taken edit cannot vouch for the next.
    void didEndEditing(int movement) override {
        kit::ComboBox::didEndEditing(movement);
        if (!std::exchange(taken, false) && showCurrentZoom) showCurrentZoom();
    }
};

// Places the pane's parts by hand whenever its frame changes. The pointers at the end do not own
// the views and are null until loadView() has made them all, so each is tested before use.
class CanvasAreaView : public kit::View {
public:
    explicit CanvasAreaView(const draw::Rect& frame) : kit::View(frame) { setAutoresizingMask(WidthSizable | HeightSizable); }
    void setFrame(const draw::Rect& frame) override {
        kit::View::setFrame(frame);
        layout();
    }
    // A hidden status bar gives its strip to the scroll view, which then starts at y 0. Whoever
    // hides or shows the bar must call this, as hideStatusBar() and showStatusBar() do.
    void layout() {
        const draw::Rect b = bounds();
        double bar = statusBar && !statusBar->isHidden() ? StatusBarView::Height : 0;
        // The bar gets its frame even while hidden, so it has the right width when it is shown
        // again.
        if (statusBar) statusBar->setFrame({0, 0, b.size.width, StatusBarView::Height});
        if (scroll) scroll->setFrame({0, bar, b.size.width, std::max(0.0, b.size.height - bar)});
        // The zoom box and the fit switch at the right end, the selection summary at the left.
        const double w = b.size.width;
        // Counted from the right end, with 0 as the floor for a narrow pane. At a width of 600 the
        // fit button starts at 570, the zoom box at 600 - 30 - 96 - 4 = 470, and the selection
        // summary runs from 6 to 460, clear of the box.
        if (fit) fit->setFrame({std::max(0.0, w - 30), 2, 26, 18});
        if (zoom) zoom->setFrame({std::max(0.0, w - 30 - ZoomBoxWidth - 4), 1, ZoomBoxWidth, 20});
        if (selection) selection->setFrame({6, 2, std::max(0.0, w - ZoomBoxWidth - 50), 18});
        placeStyles();
    }
    static constexpr double ZoomBoxWidth = 96;
    // The style widget floats over the canvas's bottom right corner.
    void placeStyles() {
        // This is also called alone, when a new widget changes the host's size without a change of
        // the pane's frame.
        if (!styles) return;
        const draw::Rect b = bounds();
        const double bar = statusBar && !statusBar->isHidden() ? StatusBarView::Height : 0;
        const draw::Size s = styles->frame().size;
        // The origin is the lower left corner, so the widget sits one margin above the bar, or
        // above the pane's edge when the bar is hidden. A widget 100 wide in a pane of 600 starts
        // at 600 - 100 - 8 = 492.
        styles->setFrameOrigin({std::max(0.0, b.size.width - s.width - StyleMargin), bar + StyleMargin});
    }
    static constexpr double StyleMargin = 8;
    kit::View* styles = nullptr;
    kit::View* scroll = nullptr;
    kit::View* statusBar = nullptr;
    kit::View* selection = nullptr;
    kit::View* zoom = nullptr;
    kit::View* fit = nullptr;
};

}  // namespace

GraphicViewController::GraphicViewController() = default;

// The tip window is shared by the whole application and outlives this controller. If the tip is
// ours, it is hidden and its owner cleared, or it would keep a pointer to a dead object; a tip of
// another owner stays as it is. The observations go first, since their callbacks use this object.
GraphicViewController::~GraphicViewController() {
    *alive_ = false;
    stopObservingViewModel();
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    if (tip.owner() == this) {
        tip.hideMouseTipForOwner(this);
        tip.setOwner(nullptr);
    }
}

// Each part is handed to its parent, which owns it, and the plain pointer that comes back is kept
// for later use. The area learns of the parts at the end, when all exist, and is then laid out
// once; the frames given before that are provisional.
std::unique_ptr<kit::View> GraphicViewController::loadView() {
    auto area = std::make_unique<CanvasAreaView>(draw::Rect{0, 0, 600, 500});
    auto scroll = std::make_unique<ZoomScrollView>(draw::Rect{0, StatusBarView::Height, 600, 500 - StatusBarView::Height});
    auto bar = std::make_unique<StatusBarView>(draw::Rect{0, 0, 600, StatusBarView::Height});
    scrollView_ = area->addSubview(std::move(scroll));
    statusBar_ = area->addSubview(std::move(bar));

    // The grip at the bar's left end moves the sidebar's divider (a double click closes or opens it).
    sidebarTractionBar_ = statusBar_->addSubview(std::make_unique<ZDTractionBar>(draw::Rect{0, 0, 6, StatusBarView::Height}));
    sidebarTractionBar_->setToolTip(ZDLocalized("Drag to resize the sidebar; double-click to close or open it"));

    // The summary is also a handle of the window: a drag on it moves the window.
    auto selection = std::make_unique<ZDDraggableButton>(draw::Rect{6, 2, 200, 18}, "");
    selection->setControlSize(kit::ControlSize::Small);
    selection->setBordered(false);
    // Unlike the zoom box and the fit button, this button gets no target here, and this class adds
    // no entry for the action to its table.
    selection->setAction(kit::Selector("scrollSelectionToVisible:"));  // shows the selection
    selection->setToolTip(ZDLocalized("Scroll the selection into view"));
    // Hidden until updateSelectionButtonText() has a text for it.
    selection->setHidden(true);
    selectionButton_ = statusBar_->addSubview(std::move(selection));

    auto zoom = std::make_unique<ZoomComboBox>(draw::Rect{0, 1, CanvasAreaView::ZoomBoxWidth, 20});
    // The box may end an edit while the controller is going away, hence the weak reference. A new
    // edit that has already begun is left alone, so the user's typing is not overwritten.
    zoom->showCurrentZoom = [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock() && zoomComboBox_ && !zoomComboBox_->isEditing()) zoomComboBox_->setDoubleValue(comboValue_);
    };
    zoom->setFormatter(std::make_shared<ZDZoomFormatter>());
    zoom->setTarget(this);
    zoom->setAction(kit::Selector("zoomComboBoxTextChange:"));
    // As delegate the controller hears of texts the formatter refuses and of edits that end with a
    // taken text.
    zoom->setDelegate(this);
    zoom->setToolTip(ZDLocalized("Zoom"));
    zoomComboBox_ = statusBar_->addSubview(std::move(zoom));

    auto fit = kit::Button::imageButton(draw::Rect{0, 2, 26, 18}, fitInWindowPicture());
    // The button keeps an on or off state, which fitInWindowButtonAction() reads to learn what was
    // asked for.
    fit->setButtonType(kit::ButtonType::PushOnPushOff);
    fit->setTarget(this);
    fit->setAction(kit::Selector("fitInWindowButtonAction:"));
    fit->setToolTip(ZDLocalized("Zoom to Fit"));
    fitInWindowButton_ = statusBar_->addSubview(std::move(fit));
    // The bar needs the button to renew its picture when the system colours change.
    statusBar_->setFitButton(fitInWindowButton_);

    // The canvas area's style widget, for when the inspector sidebar (which
    // has its own) is hidden.
    auto styles = std::make_unique<kit::View>(draw::Rect{0, 0, 0, 0});
    // Added after the scroll view it floats over, and without a size: hostStyleWidget() gives it
    // the size of the widget's view.
    styleWidgetHost_ = area->addSubview(std::move(styles));
    area->styles = styleWidgetHost_;
    area->scroll = scrollView_;
    area->statusBar = statusBar_;
    area->selection = selectionButton_;
    area->zoom = zoomComboBox_;
    area->fit = fitInWindowButton_;
    area->layout();
    // A widget may have been set before the view was loaded; then just its view is put in place.
    // Otherwise a standard one is made, and setAlternateStyleWidget() hosts it.
    if (!alternateStyleWidget_) setAlternateStyleWidget(ZDStyleWidgetController::styleWidgetController());
    else hostStyleWidget();
    return area;
}

void GraphicViewController::hostStyleWidget() {
    // The widget and the host can arrive in either order. Whichever comes first finds the other
    // missing and returns, and the second call does the work.
    if (!styleWidgetHost_ || !alternateStyleWidget_) return;
    while (!styleWidgetHost_->subviews().empty()) styleWidgetHost_->subviews().back()->removeFromSuperview();
    // Ownership of the view passes from the widget to the host. If the widget has no view to give,
    // the host stays empty.
    std::unique_ptr<kit::View> view = alternateStyleWidget_->takeView();
    if (!view) return;
    view->setFrameOrigin({0, 0});
    // The host takes the view's size before it is placed, because placeStyles() counts back from
    // the right edge by the host's width.
    styleWidgetHost_->setFrameSize(view->frame().size);
    styleWidgetHost_->addSubview(std::move(view));
    if (auto* area = dynamic_cast<CanvasAreaView*>(styleWidgetHost_->superview())) area->placeStyles();
}

std::shared_ptr<const draw::Image> fitInWindowPicture() {
    // The ink is chosen when the picture is rendered, light on a dark appearance, so a picture
    // made earlier does not follow a switch: the status bar asks for a new one.
    kit::Image::RenderOptions o;
    o.size = {16, 16};
    o.scale = 2.0;
    o.lightInk = kit::appearanceIsDark();
    return kit::ImageRegistry::shared().render("ZoomToFit", o);
}

const kit::ActionTable& GraphicViewController::actionTable() const {
    // Built once, on the first call, on top of the base class's table. The names must match the
    // selectors given to the controls in loadView(), colon included.
    static const kit::ActionTable table = kit::ActionTable::of<GraphicViewController>(
        ZDPaneController::actionTable(), {{"zoomUp:", &GraphicViewController::zoomUp},
                                          {"zoomDown:", &GraphicViewController::zoomDown},
                                          {"zoomComboBoxTextChange:", &GraphicViewController::zoomComboBoxTextChange},
                                          {"fitInWindowButtonAction:", &GraphicViewController::fitInWindowButtonAction}});
    return table;
}

// ---- set-up and observation

void GraphicViewController::setViewModel(DravelViewModel* vm) {
    // Setting the same view model again must not rebuild the canvas view, which would lose its
    // scroll position and any edit in progress.
    if (vm == viewModel()) return;
    // The old observations go before the base class swaps the view model, so no late notice of the
    // old one is handled as if it came from the new. This also drops the clip view observation,
    // which setupNewGraphicViewForModel() adds again.
    stopObservingViewModel();
    ZDPaneController::setViewModel(vm);
    startObservingViewModel(vm);
    if (!vm && graphicView_) {
        // The document went: its canvas view stays, showing nothing, for the
        // event it may be handling (a tool's gesture in which the document
        // closed) goes on in it.
        graphicView_->setViewModel(nullptr);
        graphicView_->setGraphModel(nullptr);
    } else {
        setupNewGraphicViewForModel(vm);
    }
    // Run for a null view model too, so that the style widget and the zoom list do not go on
    // showing the old document's state.
    updateStyleMatrix();
    updateZoomComboBox(true);
}

namespace {

// What the canvas view's commands ask of its window beyond its interfaces.
GraphicView::WindowServices windowServicesFor(DravelWindowController* wc, GraphicView* view) {
    // The closures hold plain pointers to the canvas view and the window controller, so they must
    // not be called after either has gone.
    GraphicView::WindowServices services;
    services.accessibleGraphic = [view](const std::shared_ptr<Graphic>& graphic) -> kit::AccessibilityElementRef {
        return std::make_shared<AccessibleGraphic>(view, graphic);
    };
    // Without a window controller accessibility still works; the services that need the window are
    // left unset.
    if (!wc) return services;
    services.links = wc;
    services.documentCanvasViews = [wc] {
        std::vector<GraphicView*> views;
        if (kit::Document* document = wc->document())
            for (const auto& controller : document->windowControllers())
                if (auto* other = dynamic_cast<DravelWindowController*>(controller.get()))
                    views.push_back(other->graphicView());
        return views;
    };
    services.addToFavorites = [wc](const std::shared_ptr<Graphic>& graphic) {
        ZDModeController* mc = wc->modeController();
        // An empty title means that the graphic has no favourites entry to make, and nothing is
        // added.
        if (mc && graphic && !mc->favoritesEntryTitleForGraphic(graphic).empty()) mc->addGraphicToFavorites(*graphic);
    };
    services.favoritesEntryTitle = [wc](const std::shared_ptr<Graphic>& graphic) -> std::string {
        ZDModeController* mc = wc->modeController();
        return mc ? mc->favoritesEntryTitleForGraphic(graphic) : std::string();
    };
    services.chooseTool = [wc](kit::MenuItem* item) {
        if (ZDModeController* mc = wc->modeController()) mc->selectToolByMenuItem(item);
    };
    services.useAsLineToolPrototype = [wc](std::shared_ptr<Graphic> prototype) {
        ZDModeController* mc = wc->modeController();
        auto* tool = mc ? dynamic_cast<ZDGraphicTool*>(mc->toolWithLabel("Line")) : nullptr;
        // Also covers a missing mode controller, since the tool is null then as well; past this
        // point both exist.
        if (!tool) return;
        // The prototype is in place before the tool becomes current, so the tool starts out with
        // the new one.
        tool->setPrototype(std::move(prototype));
        mc->setCurrentTool(tool, true);
    };
    services.scriptCommandRunning = [] { return DravelWindowController::isScriptCommandRunning(); };
    return services;
}

}  // namespace

void GraphicViewController::setupNewGraphicViewForModel(DravelViewModel* vm) {
    // Called for its effect: it makes sure that the view is loaded, since scrollView_ is used
    // below without a test.
    view();
    auto gv = std::make_unique<GraphicView>();
    // Taken before the scroll view becomes the owner. Setting the document view replaces the
    // earlier canvas view, so graphicView_ is moved to the new one straight after.
    GraphicView* raw = gv.get();
    scrollView_->setHasHorizontalRuler(true);
    scrollView_->setHasVerticalRuler(true);
    scrollView_->setPageScroll(0);
    scrollView_->setDocumentView(std::move(gv));
    graphicView_ = raw;
    raw->setDocumentWindow(windowController_, windowController_);
    raw->setWindowServices(windowServicesFor(windowController_, raw));
    // The view model goes in before the zoom steps, the rulers and the zoom, which are all
    // settings for showing it. It may be null: the rulers are then off and the zoom is left at the
    // view's own.
    raw->setViewModel(vm);
    raw->setZoomSteps(zoomValues());
    raw->setRulersVisible(vm && vm->rulersVisible());
    scrollView_->setRulersVisible(vm && vm->rulersVisible());
    if (vm) raw->setZoom(vm->zoomLevel());
    updateZoomSettings();
    // The rulers' corner hands its presses to the canvas view shown now.
    if (!dynamic_cast<ZDZoomCornerView*>(scrollView_->cornerView()))
        scrollView_->setCornerView(std::make_unique<ZDZoomCornerView>(draw::Rect{0, 0, 16, 16}));
    // The corner view is reused when the canvas view is replaced, so its client must be set each
    // time, or it would keep pointing at the old view. The test above makes the cast valid.
    static_cast<ZDZoomCornerView*>(scrollView_->cornerView())->setClient(raw);
    scrollView_->tile();
    // A scroll moves the clip view's bounds; so does a zoom that scrolls back.
    observers_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(
        kit::ViewBoundsDidChangeNotification, scrollView_->contentView(),
        [this](const fnd::Notification&) { recordVisibleRect(); }));
    // Brings the canvas view, the style widget and the recorded visible rectangle up to date with
    // the scroll view just tiled.
    updateForResize();
    raw->registerForDragTypes();
    updateSelectionButtonText();
}

void GraphicViewController::startObservingViewModel(DravelViewModel* vm) {
    // Clearing the view model needs no observers; the old ones are gone by then.
    if (!vm) return;
    auto& c = fnd::NotificationCenter::defaultCenter();
    // Notices that the view model posts itself are filtered by sender at registration. Those from
    // selections, graphics, canvas views and mode controllers are taken from any sender and
    // checked in the handler, because which selection or canvas counts changes with the current
    // canvas.
    observers_.push_back(c.addObserver(ZoomLevelDidChangeNotification, vm, [this](const fnd::Notification& n) { zoomChanged(n); }));
    observers_.push_back(c.addObserver(CurrentModelDidChangeNotification, vm,
                                       [this](const fnd::Notification& n) { currentModelChanged(n); }));
    observers_.push_back(c.addObserver(CurrentModelWillChangeNotification, vm,
                                       [this](const fnd::Notification& n) { currentModelWillChange(n); }));
    observers_.push_back(c.addObserver(GraphicSelectionDidChangeNotification, nullptr,
                                       [this](const fnd::Notification& n) { selectionChanged(n); }));
    // The summary counts the canvas's graphics, which change without a selection change.
    observers_.push_back(c.addObserver(GraphicsDidChangeNotification, nullptr, [this](const fnd::Notification& n) {
        // Asked for anew on each notice, so the test is made against the canvas that is current
        // now. While presenting, the count is left alone; exitPresentationMode() brings it up to
        // date.
        DravelViewModel* vm = viewModel();
        if (vm && !presentationMode_ && GraphicsDidChangeNotificationAffectsModel(n, vm->currentModel().get()))
            updateSelectionButtonText();
    }));
    // Inside an open group the summary counts its members.
    observers_.push_back(c.addObserver(GraphicViewOpenGroupDidChangeNotification, nullptr, [this](const fnd::Notification& n) {
        // Other canvas views post this too, so the sender is compared with the one shown here.
        if (graphicView_ && n.object == graphicView_ && !presentationMode_) updateSelectionButtonText();
    }));
    // An inspecting tool's name stands in the summary while it is current: a
    // change of tool that leaves the selection as it was changes the text too.
    observers_.push_back(c.addObserver(ZDModeControllerCurrentToolDidChangeNotification, nullptr,
                                       [this](const fnd::Notification& n) {
                                           DravelViewModel* vm = viewModel();
                                           // The notice's sender is the mode controller itself.
                                           const auto* modes =
                                               vm ? dynamic_cast<const ZDModeController*>(vm->modeController().get()) : nullptr;
                                           // The sender may be another window's mode controller,
                                           // so it is compared with the one of this view model.
                                           if (modes && n.object == modes && !presentationMode_) updateSelectionButtonText();
                                       }));
    observers_.push_back(c.addObserver(InspectorIsShowingDidChangeNotification, vm,
                                       [this](const fnd::Notification&) { adjustStyleWidgetsForFloating(); }));
}

// Dropping the tokens ends the observations, the one on the clip view's bounds included, as it is
// kept in the same list.
void GraphicViewController::stopObservingViewModel() { observers_.clear(); }

void GraphicViewController::currentModelWillChange(const fnd::Notification& n) {
    if (n.object != viewModel() || !graphicView_) return;
    // The view model still has the old canvas as current here, so the scroll position is stored
    // with the canvas being left. currentModelChanged() reads it back when that canvas is shown
    // again.
    viewModel()->setScrollRect(graphicView_->visibleRect());
}

void GraphicViewController::currentModelChanged(const fnd::Notification& n) {
    DravelViewModel* vm = viewModel();
    // The canvas view can be missing if the notice arrives before one has been set up.
    if (n.object != vm || !graphicView_) return;
    if (presentationMode_) {
        if (ignoreChanges_) return;
        hidePresentationModeToolTip();
        // The changes of fit and zoom that follow would each raise a zoom tip through
        // zoomChanged(), so tips are held back until the slide is in place.
        disableZoomTip_ = true;
        // Fit is switched off first, as the zoom set next is worked out for the canvas's graphics
        // instead.
        if (vm->fitInWindow()) vm->setFitInWindow(false);
        zoomCanvasToFitOnCanvasGraphics();
        disableZoomTip_ = false;
        return;
    }
    updateZoomSettings();
    updateZoomComboBox(true);
    // The steps and the zoom go to the view before anything is scrolled, since the visible
    // rectangle depends on the zoom.
    graphicView_->setZoomSteps(zoomValues());
    graphicView_->setZoom(vm->zoomLevel());
    updateForResize();
    draw::Rect stored = vm->scrollRect();
    // A rectangle of four zeros means that no position has been stored for this canvas, so it is
    // placed by its autosizing rules. Any other rectangle is shown as it was left.
    if (stored.origin.x == 0 && stored.origin.y == 0 && stored.size.width == 0 && stored.size.height == 0)
        scrollCanvasToVisible();
    else
        graphicView_->snapRectToVisible(stored);
    graphicView_->setForceRulerViewUpdate(true);
    updateSelectionButtonText();
}

void GraphicViewController::selectionChanged(const fnd::Notification& n) {
    DravelViewModel* vm = viewModel();
    // Selections of other canvases and windows post the same notice, so the sender must be the
    // current one.
    if (!vm || n.object != vm->currentSelection().get()) return;
    if (presentationMode_) {
        // While presenting, a selection names the slide to show, and the status bar and style
        // widget wait until the end. ignoreChanges_ suppresses even the move to the slide.
        if (!ignoreChanges_) focusOnSelectedGraphics();
        return;
    }
    updateSelectionButtonText();
    updateStyleMatrix();
}

// Places the canvas for a first showing. The target has the size of the visible part; the rest of
// the work is to choose its origin, per axis, from the autosizing bits.
void GraphicViewController::scrollCanvasToVisible() {
    GraphicView* gv = graphicView_;
    if (!gv) return;
    draw::Rect v = gv->visibleRect();
    draw::Rect d = gv->canvasDrawingRectWithoutInfiniteCanvasPadding();
    ZDModel* m = gv->graphModel();
    int flags = m ? m->autosizingBehavior() : 0;
    // A canvas that grows in every direction has no corner of its own: it
    // starts where its graphics do (with the autosizing margin), not at the
    // whole page its rounding added above or left of them.
    if (m && (flags & 15) == 15 && !m->graphics().empty()) {
        const double margin = m->autosizingMargin();
        const draw::Rect content =
            draw::insetRect(m->integralDrawingBoundsOfGraphics(), -margin, -margin);
        // Cut to the canvas's own rectangle, so the margin cannot lead outside it. If the two do
        // not meet, the whole canvas rectangle is kept.
        const draw::Rect inside = draw::intersectionRect(d, content);
        if (!inside.isEmpty()) d = inside;
        // A graph still being laid out moves when its layout applies: it is
        // placed again then, once.
        auto manager = LayoutManager::layoutManagerForModel(*m);
        if (LayoutManager::layoutOperationInQueue(*m) || manager->isLayingOut()) {
            // The count is taken now so that the observer can tell a layout that was applied from
            // one that ended without effect. The weak reference keeps the observer from prolonging
            // the manager's life.
            const unsigned long applied = manager->layoutsApplied();
            std::weak_ptr<LayoutManager> weak = manager;
            layoutScroll_ = fnd::NotificationCenter::defaultCenter().addObserver(
                ZDModelLayoutStatusChangeNotification, m, [this, weak, applied](const fnd::Notification&) {
                    auto lm = weak.lock();
                    // Notices that arrive while the layout is still running leave the observer
                    // waiting for the next one.
                    if (!lm || lm->isLayingOut()) return;
                    const bool moved = lm->layoutsApplied() > applied;
                    // The observation ends before the canvas is placed again, because that call
                    // may start a new one for a further layout; clearing it afterwards would throw
                    // the new one away.
                    layoutScroll_ = {};
                    if (moved) scrollCanvasToVisible();
                });
        }
    }
    draw::Rect target{d.origin, v.size};
    // A canvas larger than the visible part both ways is shown from its origin. Otherwise each
    // axis is decided on its own.
    if (!(d.size.width > v.size.width && d.size.height > v.size.height)) {
        // Too wide, or held by bit 2: start at the canvas's origin. Bit 8 lines up the far edges,
        // and neither bit centres. A canvas 400 wide at x 0 in a visible width of 600 gives 0, 400
        // - 600 = -200, or -100.
        if (d.size.width > v.size.width) target.origin.x = d.origin.x;
        else if (flags & 2) target.origin.x = d.origin.x;
        else if (flags & 8) target.origin.x = d.origin.x + d.size.width - v.size.width;
        else target.origin.x = d.origin.x + (d.size.width - v.size.width) / 2;
        // The same choice for the height, with bit 4 for the origin and bit 1 for the far edge.
        // Where both bits of an axis are set, the origin wins.
        if (d.size.height > v.size.height) target.origin.y = d.origin.y;
        else if (flags & 4) target.origin.y = d.origin.y;
        else if (flags & 1) target.origin.y = d.origin.y + d.size.height - v.size.height;
        else target.origin.y = d.origin.y + (d.size.height - v.size.height) / 2;
    }
    gv->snapRectToVisible(target);
}

void GraphicViewController::updateForResize() {
    // The canvas view adapts first, so that the visible rectangle recorded at the end is the one
    // after the resize.
    if (graphicView_) graphicView_->updateForResize();
    adjustStyleWidgetsForFloating();
    recordVisibleRect();
}

void GraphicViewController::recordVisibleRect() {
    // During a change of view model the canvas view may still show the old one, or none; its
    // rectangle must not be stored in the new one.
    if (DravelViewModel* vm = viewModel(); vm && graphicView_ && graphicView_->viewModel() == vm)
        vm->setVisibleRect(graphicView_->visibleRect());
}

void GraphicViewController::setAlternateStyleWidget(std::unique_ptr<ZDStyleWidgetController> widget) {
    // The old widget is told to stop while it and its view still exist. Passing null removes the
    // widget and leaves the host empty.
    if (alternateStyleWidget_) alternateStyleWidget_->invalidate();
    // The old widget's view goes before the widget does.
    if (styleWidgetHost_)
        while (!styleWidgetHost_->subviews().empty()) styleWidgetHost_->subviews().back()->removeFromSuperview();
    alternateStyleWidget_ = std::move(widget);
    if (!alternateStyleWidget_) return;
    hostStyleWidget();
    // The widget shows what this window's view model has selected.
    std::weak_ptr<bool> alive = alive_;
    // The widget asks for the graphics each time it needs them. Without a controller, a view model
    // or a selection it gets an empty list.
    alternateStyleWidget_->setGraphicsProvider([this, alive]() -> ZDStyleWidgetController::Graphics {
        if (!alive.lock() || !viewModel() || !viewModel()->currentSelection()) return {};
        return viewModel()->currentSelection()->selectedGraphics();
    });
    // Visibility is settled first, because updateStyleMatrix() passes over a hidden matrix.
    adjustStyleWidgetsForFloating();
    updateStyleMatrix();
}

void GraphicViewController::adjustStyleWidgetsForFloating() {
    ZDStyleWidgetController* w = alternateStyleWidget_.get();
    if (!w) return;
    // While presenting the window shows the canvas alone.
    const bool hide = presentationMode_ || (viewModel() && viewModel()->isShowingInspectorSidebar());
    if (kit::View* m = w->stylesMatrixView()) m->setHidden(hide);
    if (kit::View* m = w->allStylesMatrixView()) m->setHidden(hide);
    // Without its matrices the widget has nothing to offer over the canvas.
    if (styleWidgetHost_) styleWidgetHost_->setHidden(hide || !viewModel());
}

void GraphicViewController::updateStyleMatrix() {
    ZDStyleWidgetController* w = alternateStyleWidget_.get();
    // A hidden matrix is not refreshed, which saves work on each selection change while the
    // sidebar is open.
    if (w && w->stylesMatrixView() && !w->stylesMatrixView()->isHidden()) w->updateGraphics();
}

void GraphicViewController::invalidate() {
    // Ends the pane's work while its objects still exist: the style widget stops, the rulers are
    // detached from the scroll view and an edit in the canvas is closed.
    invalid_ = true;
    if (alternateStyleWidget_) alternateStyleWidget_->invalidate();
    adjustStyleWidgetsForFloating();
    if (scrollView_) {
        scrollView_->setVerticalRulerView(nullptr);
        scrollView_->setHorizontalRulerView(nullptr);
    }
    if (graphicView_) graphicView_->endEditing();
}

// ---- selection summary

void GraphicViewController::updateSelectionButtonText() {
    DravelViewModel* vm = viewModel();
    std::string text;
    // An inspecting tool's name takes the place of the count for as long as the tool is current.
    if (ZDTool* tool = vm ? vm->currentTool() : nullptr; tool && tool->isInspecting())
        text = ZDFormat(ZDLocalized("%@ tool"), {tool->localizedLabel()});
    else
        text = selectionButtonTextForGraphics();
    if (text != selectionButtonTitle_) selectionButtonTitle_ = text;
    // An empty text, which is what comes back without a current canvas, hides the button. The
    // title and this flag are kept even when the button has not been made yet.
    selectionButtonHidden_ = text.empty();
    if (selectionButton_) {
        if (selectionButton_->title() != text) selectionButton_->setTitle(text);
        selectionButton_->setHidden(selectionButtonHidden_);
    }
}

std::string GraphicViewController::selectionButtonTextForGraphics() const {
    DravelViewModel* vm = viewModel();
    ZDModel* m = vm ? vm->currentModel().get() : nullptr;
    if (!m) return {};
    long total = 0;
    long selected = 0;
    // With a group of 5 members open and 2 of them selected, the text reads "2 of 5 objects
    // selected", however many graphics the canvas has.
    if (Group* open = graphicView_ ? graphicView_->openGroup() : nullptr) {
        // Inside an open group the count is of its members.
        total = static_cast<long>(open->graphics().size());
        if (ZDSelection* sel = vm->currentSelection().get()) selected = static_cast<long>(sel->count());
    } else {
        // Graphics on hidden layers are left out of the total.
        for (auto& l : m->combinedLayers())
            if (l->isVisible()) total += static_cast<long>(l->graphicCount());
        selected = static_cast<long>(const_cast<DravelViewModel*>(vm)->selectionForModel(m)->count());
    }
    // The noun follows the total, not the number selected: "1 of 3 objects selected", but "1 of 1
    // object selected".
    std::string noun = ZDLocalized(total == 1 ? "object" : "objects");
    if (selected > 0)
        return ZDFormat(ZDLocalized("%ld of %ld %@ selected"), {std::to_string(selected), std::to_string(total), noun});
    return ZDLocalized("Canvas selected");
}

// Canvases come before layers when both are given, and the result is the bare noun without a
// count. Two empty lists give an empty text.
std::string GraphicViewController::selectionButtonTextForCanvasesAndLayers(const std::vector<ZDModel*>& canvases,
                                                                          const std::vector<ZDLayer*>& layers) {
    if (!canvases.empty()) return ZDLocalized(canvases.size() == 1 ? "canvas" : "canvases");
    if (!layers.empty()) return ZDLocalized(layers.size() == 1 ? "layer" : "layers");
    return {};
}


// ---- rulers, inspectables, read-only

void GraphicViewController::setRulersShouldBeVisible(bool on) {
    if (!graphicView_) return;
    graphicView_->setRulersVisible(on);
    scrollView_->setRulersVisible(on);
    // Rulers take room from the canvas, so a fitted canvas has to be fitted again to the space now
    // left.
    if (viewModel() && viewModel()->fitInWindow()) scrollView_->zoomToFitInWindow();
}

// False as well before the view has been loaded.
bool GraphicViewController::rulersVisible() const { return scrollView_ && scrollView_->rulersVisible(); }

std::vector<std::shared_ptr<Graphic>> GraphicViewController::inspectableGraphics() const {
    return viewModel() ? viewModel()->inspectableGraphics() : std::vector<std::shared_ptr<Graphic>>{};
}

void GraphicViewController::setUpForReadOnly(bool) {
    DravelViewModel* vm = viewModel();
    if (!vm || !graphicView_) return;
    graphicView_->checkCanvasSize();
    // Keeps the rule of updateZoomSettings(): a fitted canvas has no scrollers. An unfitted one
    // gets them back, together with its own zoom.
    if (vm->fitInWindow()) {
        scrollView_->setHasHorizontalScroller(false);
        scrollView_->setHasVerticalScroller(false);
        vm->setFitInWindow(true);
    } else {
        scrollView_->setHasHorizontalScroller(true);
        scrollView_->setHasVerticalScroller(true);
        vm->setFitInWindow(false);
        scrollView_->setZoom(vm->zoomLevel());
    }
    fnd::NotificationCenter::defaultCenter().post(ActiveToolPreferencesDidChangeNotification, nullptr);
}

// ---- zoom

const std::vector<double>& GraphicViewController::defaultZoomValues() {
    // In rising order, as factors: 1.0 is 100%.
    static const std::vector<double> values = {0.05, 0.1,  0.25, 0.3333, 0.5,  0.75, 1.0,  1.5, 2.0,
                                               4.0,  8.0,  12.0, 16.0,   24.0, 32.0, 48.0, 64.0};
    return values;
}

std::vector<double> GraphicViewController::zoomValues() const {
    std::vector<double> values = defaultZoomValues();
    if (DravelViewModel* vm = viewModel(); vm && vm->currentModel()) {
        double custom = vm->customZoomLevel();
        // The comparison is exact. A custom zoom of 1.0 is already a step and is not listed twice,
        // while 0.333 is added beside 0.3333.
        if (std::find(values.begin(), values.end(), custom) == values.end()) values.push_back(custom);
    }
    // The added value went to the end; zoomUp() and zoomDown() search by halves and need rising
    // order.
    std::sort(values.begin(), values.end());
    return values;
}

void GraphicViewController::updateZoomComboBox(bool showCurrentZoom) {
    comboItems_ = zoomValues();
    // With showCurrentZoom false the list is renewed but comboValue_ stays, as after the user has
    // entered a zoom. The list and value are kept even when there is no box.
    if (showCurrentZoom && viewModel()) comboValue_ = viewModel()->zoomLevel();
    if (graphicView_) graphicView_->setZoomSteps(comboItems_);
    if (!zoomComboBox_) return;
    // The list is rebuilt whole, because the custom zoom can differ from canvas to canvas.
    zoomComboBox_->removeAllItems();
    for (double z : comboItems_) zoomComboBox_->addItemWithObjectValue(fnd::Value(z));
    zoomComboBox_->setNumberOfVisibleItems(long(comboItems_.size()));
    // The box shows the value unless the user is typing into it.
    if (showCurrentZoom && !zoomComboBox_->isEditing()) zoomComboBox_->setDoubleValue(comboValue_);
}

void GraphicViewController::setZoomComboBoxValue(double v) {
    // The value is remembered even while the user is typing; the box shows it when an edit ends
    // without being taken.
    comboValue_ = v;
    if (zoomComboBox_ && !zoomComboBox_->isEditing()) zoomComboBox_->setDoubleValue(v);
}

void GraphicViewController::setFitInWindowButtonState(bool on) {
    // Kept apart from the button so that fitInWindowButtonAction() has a state to use when it is
    // called by something else.
    fitButtonOn_ = on;
    if (fitInWindowButton_) fitInWindowButton_->setState(on ? kit::ControlState::On : kit::ControlState::Off);
}

bool GraphicViewController::controlDidFailToFormatString(kit::Control& control, const std::string&,
                                                         const std::string& errorDescription) {
    // Other controls get no alert from here.
    if (&control != zoomComboBox_) return false;
    kit::Alert alert;
    alert.setMessageText(errorDescription);
    alert.addButtonWithTitle(ZDLocalized("OK"));
    // The box keeps the text for the user to correct: once the alert is
    // answered it has the focus with the text selected, so typing replaces it.
    std::weak_ptr<bool> alive = alive_;
    // The sheet is answered later, when the controller or the box may be gone, hence the tests
    // inside. The text is selected only if the box could take the focus.
    alert.beginSheetModalForWindow(control.window(), [this, alive](kit::ModalResponse) {
        if (!alive.lock() || !zoomComboBox_) return;
        if (kit::Window* w = zoomComboBox_->window(); w && w->makeFirstResponder(zoomComboBox_))
            zoomComboBox_->selectText();
    });
    return false;
}

void GraphicViewController::controlTextDidEndEditing(kit::TextField& field, int) {
    // The cast holds because loadView() makes the box as a ZoomComboBox. Without this mark the box
    // would put the previous zoom back over the one just entered.
    if (&field == zoomComboBox_) static_cast<ZoomComboBox&>(field).taken = true;
}

void GraphicViewController::updateZoomSettings() {
    DravelViewModel* vm = viewModel();
    // Without a current canvas the pane counts as not fitted, so the scrollers are there and the
    // button is off.
    bool fit = vm && vm->currentModel() && vm->fitInWindow();
    if (scrollView_) {
        scrollView_->setHasHorizontalScroller(!fit);
        scrollView_->setHasVerticalScroller(!fit);
    }
    setFitInWindowButtonState(fit);
}

void GraphicViewController::zoomChanged(const fnd::Notification&) {
    // A zoom changes how much of the canvas is visible, even where nothing has scrolled.
    recordVisibleRect();
    updateZoomComboBox(true);
    updateZoomSettings();
    // The tip is for zooms the user makes while presenting; moves between slides set
    // disableZoomTip_ to keep it away.
    if (presentationMode_ && !disableZoomTip_) showZoomToolTip();
}

std::vector<ZDModel*> GraphicViewController::targetCanvases() const {
    std::vector<ZDModel*> out;
    // Canvases selected in the sidebar are all zoomed together. With none selected the canvas
    // shown is the target, and without that the list is empty and callers do nothing.
    if (windowController_)
        if (auto* cc = windowController_->canvasController()) out = cc->canvasOutlineView()->selectedCanvases();
    if (out.empty() && graphicView_ && graphicView_->graphModel()) out.push_back(graphicView_->graphModel());
    return out;
}

void GraphicViewController::zoomComboBoxTextChange(kit::Object* sender) {
    DravelViewModel* vm = viewModel();
    if (!vm) return;
    // Any other sender, null included, uses the value remembered last.
    if (sender && sender == zoomComboBox_) comboValue_ = zoomComboBox_->doubleValue();
    double z = comboValue_;
    // A zoom that is no number, infinite or not above zero is refused.
    if (!std::isfinite(z) || z <= 0) {
        // Puts the canvas's real zoom back into the box.
        updateZoomComboBox(true);
        return;
    }
    for (ZDModel* m : targetCanvases()) {
        // Fit is switched off before the zoom is set, as a fitted canvas takes its zoom from the
        // window size instead.
        vm->setFitInWindow(false, m);
        vm->setZoomLevel(z, m);
    }
    // The view takes the current canvas's zoom, which need not be one of the targets and may have
    // kept its own.
    if (graphicView_) graphicView_->setZoom(vm->zoomLevel());
    updateZoomComboBox(false);
    // The focus goes back to the canvas, so that the next keys act on the graphics and not on the
    // box.
    if (graphicView_ && graphicView_->window()) graphicView_->window()->makeFirstResponder(graphicView_);
    if (windowController_) windowController_->zoomChanged(this);
}

void GraphicViewController::zoomUp(kit::Object*) {
    DravelViewModel* vm = viewModel();
    if (!vm) return;
    // Fit ends for the current canvas, and each target then steps from its own zoom, not from a
    // shared one.
    vm->setFitInWindow(false);
    auto values = zoomValues();
    for (ZDModel* m : targetCanvases()) {
        double z = vm->zoomLevelForModel(m);
        // Finds the first step strictly greater. With the default steps 1.0 goes to 1.5 and an
        // in-between 0.6 goes to 0.75; at the top step there is none and the zoom stays.
        auto it = std::upper_bound(values.begin(), values.end(), z);
        if (it != values.end()) vm->setZoomLevel(*it, m);
    }
    if (graphicView_) graphicView_->setZoom(vm->zoomLevel());
}

void GraphicViewController::zoomDown(kit::Object*) {
    DravelViewModel* vm = viewModel();
    if (!vm) return;
    vm->setFitInWindow(false);
    auto values = zoomValues();
    for (ZDModel* m : targetCanvases()) {
        double z = vm->zoomLevelForModel(m);
        // Finds the first step not below the zoom, so the one before it is strictly smaller. With
        // the default steps 1.0 goes to 0.75 and 0.6 goes to 0.5; at or below the lowest step the
        // zoom stays.
        auto it = std::lower_bound(values.begin(), values.end(), z);
        if (it != values.begin()) vm->setZoomLevel(*(it - 1), m);
    }
    if (graphicView_) graphicView_->setZoom(vm->zoomLevel());
}

void GraphicViewController::fitInWindowButtonAction(kit::Object* sender) {
    DravelViewModel* vm = viewModel();
    if (!vm) return;
    // A click has already changed the button's state, so that state is the wish. For another
    // sender fitButtonOn_ holds it.
    if (sender && sender == fitInWindowButton_) fitButtonOn_ = fitInWindowButton_->state() == kit::ControlState::On;
    for (ZDModel* m : targetCanvases()) vm->setFitInWindow(fitButtonOn_, m);
    // The scrollers are shown or removed before the canvas view adapts to the space.
    updateZoomSettings();
    if (graphicView_) graphicView_->updateForResize();
}

// Gives one entry per canvas: title, zoom, custom zoom. A fitted canvas stores 0 in place of its
// zoom, so one titled "A" with a custom zoom of 1.5 becomes ("A", 0, 1.5). reloadZoomValues()
// reads this form.
fnd::Value GraphicViewController::zoomPropertyList() const {
    fnd::Array list;
    DravelViewModel* vm = viewModel();
    if (!vm || !vm->portfolio()) return fnd::Value(std::move(list));
    for (auto& m : vm->portfolio()->models()) {
        double z = vm->fitInWindowForModel(m.get()) ? 0.0 : vm->zoomLevelForModel(m.get());
        list.push_back(fnd::array({fnd::Value(m->sheetTitle()), fnd::Value(z), fnd::Value(vm->customZoomLevelForModel(m.get()))}));
    }
    return fnd::Value(std::move(list));
}

void GraphicViewController::reloadZoomValues(const fnd::Value& list) {
    if (!list.isArray()) return;
    DravelViewModel* vm = viewModel();
    if (vm && vm->portfolio()) {
        for (auto& entry : list.arrayValue()) {
            // A malformed entry is passed over and the others still count.
            if (!entry.isArray() || entry.size() < 3 || !entry[0].isString()) continue;
            for (auto& m : vm->portfolio()->models()) {
                // Canvases are matched by title, and an entry goes to the first one that bears it.
                // An entry for a title no longer there changes nothing.
                if (m->sheetTitle() != entry[0].stringValue()) continue;
                double z = entry[1].realValue(1.0);
                double custom = entry[2].realValue(1.0);
                // 0 means fitted; a zoom that is not finite or below zero is damage: 1 instead.
                if (!std::isfinite(z) || z < 0) {
                    fnd::logf("A stored zoom of canvas \"%s\" is not usable (%g); 100%% is used instead.",
                              m->sheetTitle().c_str(), z);
                    z = 1.0;
                }
                // Zero has no special meaning for a custom zoom, so it is refused here, unlike
                // above.
                if (!std::isfinite(custom) || custom <= 0) {
                    fnd::logf("A stored custom zoom of canvas \"%s\" is not usable (%g); 100%% is used instead.",
                              m->sheetTitle().c_str(), custom);
                    custom = 1.0;
                }
                // A stored 0 turns fit on and is also set as the zoom level, which is why the
                // value given to the view at the end is raised to at least ZDMinZoom.
                vm->setFitInWindow(z == 0, m.get());
                vm->setZoomLevel(z, m.get());
                vm->setCustomZoomLevel(custom, m.get());
                break;
            }
        }
    }
    updateZoomSettings();
    updateZoomComboBox(false);
    if (graphicView_ && vm) graphicView_->setZoom(std::max(vm->zoomLevel(), static_cast<double>(ZDMinZoom)));
}

double GraphicViewController::zoomValue() const { return viewModel() ? viewModel()->zoomLevel() : 1.0; }

std::string GraphicViewController::setZoomValue(const fnd::Value& value) {
    // Null stands for 100%, and so does a value that holds no number.
    double z = value.isNull() ? 1.0 : value.realValue(1.0);
    std::string error;
    // The message and the storing are decided apart. A zoom of 0 gives the message and is not
    // stored; one above both 1e9 and ZDMaxZoom gives the message and is stored all the same.
    if (!value.isNull() && (!std::isfinite(z) || z <= 0 || (z > 1e9 && z > ZDMaxZoom)))
        error = ZDZoomOutOfRangeMessage(false);
    // A zoom that is not finite or not above zero is refused; a huge one is
    // stored (the canvas view clamps it when it shows it).
    if (viewModel() && std::isfinite(z) && z > 0) viewModel()->setZoomLevel(z);
    return error;
}

void GraphicViewController::zoomCanvasToFit() {
    if (!graphicView_) return;
    // The order matters: the visible size that scrollCanvasToVisible() works with is right only
    // after the new zoom and the resize.
    graphicView_->setZoom(graphicView_->zoomLevelToFit());
    updateForResize();
    scrollCanvasToVisible();
}

// ---- presentation mode

void GraphicViewController::setPresentationMode(bool on) {
    // Set before the work, because the steps below, such as adjustStyleWidgetsForFloating(), read
    // the flag.
    presentationMode_ = on;
    if (on) enterPresentationMode();
    else exitPresentationMode();
}

void GraphicViewController::enterPresentationMode() {
    DravelViewModel* vm = viewModel();
    if (vm) vm->deselectAllGraphics();
    if (graphicView_) graphicView_->resetOpenGroups(nullptr);
    hideStatusBar();
    // Remembered before the rulers are hidden, so that leaving can restore them.
    wasShowingRulers_ = rulersVisible();
    // Fit goes off before the rulers do, or hiding them would fit the canvas again.
    if (vm && vm->fitInWindow()) vm->setFitInWindow(false);
    setRulersShouldBeVisible(false);
    // The slide takes the whole pane: scrollers only over it, while scrolling.
    if (scrollView_) {
        // The style is saved before it is replaced; exitPresentationMode() puts it back.
        scrollerStyle_ = scrollView_->scrollerStyle();
        scrollView_->setScrollerStyle(kit::ScrollView::ScrollerStyleOverlay);
    }
    adjustStyleWidgetsForFloating();
}

void GraphicViewController::exitPresentationMode() {
    if (wasShowingRulers_) setRulersShouldBeVisible(true);
    if (scrollView_) {
        scrollView_->setScrollerStyle(scrollerStyle_);
        // Focusing on a slide locks scrolling, and the lock must not outlast the presentation.
        scrollView_->setDisableScrolling(false);
    }
    adjustStyleWidgetsForFloating();
    // The selection changed unseen while presenting (cleared on entry, moved
    // through the slides): the status bar and the tray show it as it is now.
    updateSelectionButtonText();
    updateStyleMatrix();
}

long GraphicViewController::scrollerStyle() const {
    return scrollView_ ? scrollView_->scrollerStyle() : kit::ScrollView::ScrollerStyleOverlay;
}

void GraphicViewController::focusOnSelectedGraphics() {
    DravelViewModel* vm = viewModel();
    // Nothing selected means no slide to focus on, so the whole canvas is shown.
    if (!vm || !vm->currentSelection() || vm->currentSelection()->isEmpty()) {
        zoomCanvasToFitOnCanvasGraphics();
        return;
    }
    focusOnGraphics(vm->currentSelection()->selectedGraphics());
}

void GraphicViewController::focusOnGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    if (graphics.empty() || !graphicView_) return;
    GraphicView* gv = graphicView_;
    // Setting the zoom would otherwise scroll back to what was visible before. The flag is held
    // until the new position has been set.
    gv->setDoNotScrollToCurrentVisibleRect(true);
    disableZoomTip_ = true;
    draw::Rect b = ZDModel::integralDrawingBoundsForGraphics(graphics);
    // Converted to window coordinates, the visible area has a size that does not depend on the
    // present zoom, so dividing by the graphics' size gives the new zoom directly.
    draw::Rect w = gv->convertRectToView(gv->visibleRect(), nullptr);
    if (viewModel() && viewModel()->fitInWindow()) viewModel()->setFitInWindow(false);
    // The smaller ratio lets both sides fit: graphics of 400 by 200 in an area of 1200 by 900 give
    // 3 and 4.5, so 3. A side of zero length gives infinity and leaves the choice to the other.
    double zx = b.size.width > 0 ? w.size.width / b.size.width : std::numeric_limits<double>::infinity();
    double zy = b.size.height > 0 ? w.size.height / b.size.height : std::numeric_limits<double>::infinity();
    double z = std::min(zx, zy);
    // Infinite only if the graphics have neither width nor height; the largest zoom is used then.
    gv->setZoom(std::isinf(z) ? ZDMaxZoom : z);
    // Measured again after the zoom, then the spare room is shared evenly. In the example above
    // 400 by 300 is visible, so the origin moves back by (300 - 200) / 2 = 50 in y.
    draw::Rect v = gv->visibleRect();
    if (v.size.width > b.size.width) b.origin.x -= (v.size.width - b.size.width) / 2;
    if (v.size.height > b.size.height) b.origin.y -= (v.size.height - b.size.height) / 2;
    gv->snapRectToVisible({b.origin, v.size});
    disableZoomTip_ = false;
    gv->setDoNotScrollToCurrentVisibleRect(false);
    // The slide stays put until the whole canvas is shown again or the presentation ends.
    if (scrollView_) scrollView_->setDisableScrolling(true);
}

void GraphicViewController::zoomCanvasToFitOnCanvasGraphics() {
    GraphicView* gv = graphicView_;
    if (!gv) return;
    gv->setDoNotScrollToCurrentVisibleRect(true);
    gv->setZoom(gv->zoomLevelToFitOnCanvasGraphics());
    updateForResize();
    ZDModel* m = gv->graphModel();
    draw::Rect r = m ? m->finiteCanvasRect() : draw::Rect{};
    if (kit::View* clip = gv->superview()) {
        // In the clip view's coordinates the canvas already has its zoomed size, so it can be
        // compared with the clip's bounds.
        draw::Rect rc = gv->convertRectToView(r, clip);
        draw::Rect c = clip->bounds();
        // Spare room is split evenly: a canvas 800 wide in a clip 1000 wide starts 100 further
        // back. A larger canvas is shown from its origin.
        if (c.size.width > rc.size.width) rc.origin.x -= (c.size.width - rc.size.width) / 2;
        if (c.size.height > rc.size.height) rc.origin.y -= (c.size.height - rc.size.height) / 2;
        if (auto* cv = dynamic_cast<kit::ClipView*>(clip)) cv->scrollToPoint(rc.origin);
    }
    gv->setDoNotScrollToCurrentVisibleRect(false);
    // Lifts the lock that focusOnGraphics() sets.
    if (scrollView_) scrollView_->setDisableScrolling(false);
}

namespace {

// Both presentation tips: the large style, shown at once at an edge of a
// strip of the canvas view's window, hidden 3 seconds later. Earlier hides
// stay scheduled, so the hide of an older tip also takes a newer one away.
constexpr double TipDuration = 3.0;
constexpr double TipStripHeight = 20;

// Shows one of the tips in the strip of the window and schedules its hide.
void showPresentationTip(GraphicViewController& owner, const std::weak_ptr<bool>& alive, const std::string& title,
                         const draw::Rect& strip, draw::RectEdge edge) {
    // The window is shared, so the style is set on each showing and the owner recorded after it;
    // hiding and mouseTipText() go by that owner.
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    tip.setStyle(1);
    tip.showMouseTipWithTitle(title, strip, 0, edge, 0);
    tip.setOwner(&owner);
    // Fires once. The controller may have gone within the 3 seconds, so the reference to it is
    // used only while the weak one can still be locked.
    fnd::RunLoop::main().scheduleTimer(TipDuration, false, [&owner, alive](fnd::Timer&) {
        if (alive.lock()) owner.hidePresentationModeToolTip();
    });
}

}  // namespace

void GraphicViewController::showPresentationModeToolTip() {
    // Without a window the strip starts from an empty rectangle at the origin.
    kit::Window* w = graphicView_ ? graphicView_->window() : nullptr;
    draw::Rect f = w ? w->frame() : draw::Rect{};
    // The strip begins at half the window's height: for a window 800 high at y 0 it covers y 400
    // to 420.
    showPresentationTip(*this, alive_, ZDLocalized("\u2191 \u2193 Canvases, \u2190 \u2192 Artboards"),
                        {f.origin.x, f.origin.y + f.size.height * 0.5, f.size.width, TipStripHeight}, draw::RectEdge::MaxY);
}

void GraphicViewController::showZoomToolTip() {
    kit::Window* w = graphicView_ ? graphicView_->window() : nullptr;
    draw::Rect f = w ? w->frame() : draw::Rect{};
    // The tiny amount added before rounding down makes up for binary fractions: 0.29 times 100
    // comes out just below 29 and would show as 28%. A zoom that is not finite or not above zero
    // shows as 0%.
    const double zoom = viewModel() ? viewModel()->zoomLevel() : 1.0;
    // Whole percents, rounded down (33% for 0.3333); bounded for any number.
    const double percent = std::isfinite(zoom) && zoom > 0 ? std::min(std::floor(zoom * 100 + 1e-9), 1e9) : 0;
    // The strip lies 20 above the window's lower edge, away from the tip for the arrow keys, which
    // sits at mid-height.
    showPresentationTip(*this, alive_, ZDFormat("%ld%%", {std::to_string(static_cast<long>(percent))}),
                        {f.origin.x, f.origin.y + TipStripHeight, f.size.width, TipStripHeight}, draw::RectEdge::MinY);
}

void GraphicViewController::hidePresentationModeToolTip() {
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    // Called by the timer and on a change of canvas while presenting. The style is then taken back
    // from the presentation's to -1.
    tip.hideMouseTipForOwner(this);
    tip.setStyle(-1);
}

std::string GraphicViewController::mouseTipText() const {
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    // The shared window may be showing another owner's tip, or keep an old text while hidden; both
    // give an empty text.
    return tip.owner() == this && tip.isVisible() ? tip.text() : std::string();
}

// ---- status bar

bool GraphicViewController::isShowingStatusBar() const { return statusBar_ && !statusBar_->isHidden(); }

void GraphicViewController::hideStatusBar() {
    if (!statusBar_) return;
    statusBar_->setHidden(true);
    // Hiding the bar does not move its neighbours, so the area is laid out again and the scroll
    // view takes over the strip.
    if (auto* area = dynamic_cast<CanvasAreaView*>(statusBar_->superview())) area->layout();
}

void GraphicViewController::showStatusBar() {
    if (!statusBar_) return;
    statusBar_->setHidden(false);
    // The scroll view gives the strip back, and the style widget moves up above the bar.
    if (auto* area = dynamic_cast<CanvasAreaView*>(statusBar_->superview())) area->layout();
}

void GraphicViewController::toggleStatusBar() {
    // Before the view is loaded the bar counts as not showing, and the call to show it then
    // returns without effect.
    if (isShowingStatusBar()) hideStatusBar();
    else showStatusBar();
}
