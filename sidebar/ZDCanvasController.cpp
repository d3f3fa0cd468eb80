#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDOutliningSidebarLogicProvider.h"

#include "sidebar/SidebarLogicProvider.h"

#include <algorithm>
#include <any>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "control.subproj/core/ZDWindowCommands.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "gadgets.subproj/ZDTool.h"
#include "foundation/UserDefaults.h"
#include "draw/Context.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/PaletteColors.h"
#include "kit/ScrollView.h"
#include "kit/SystemColors.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "sidebar/ZDSidebarCellViews.h"
#include "sidebar/ZDSidebarControls.h"
#include "sidebar/ZDSidebarImages.h"
#include "sidebar/selection/ZDSelectionViewController.h"
#include "sidebar/selection/ZDSidebarBars.h"
#include "stencils/ZDIAllStencils.h"
#include "ZorvAppKit/ZAOutlineViewExtensions.h"
#include "ZorvBase/ZBAssertions.h"
#include "ZorvFoundation/ZFPreference.h"
#include "ZorvFoundation/ZFQueueSelectorOnce.h"

ZDCanvasController::ZDCanvasController()
    : smallIcons_(fnd::UserDefaults::standardUserDefaults().boolForKey("ZDAlwaysUseSmallIcons")) {}

// Calling invalidate() first drops the notification observer and the queued selectors, both of
// which refer to this object and must not outlive it.
ZDCanvasController::~ZDCanvasController() {
    invalidate();
    // The outline's cells may still ask for images while the views go.
    if (renderer_) renderer_->cancelAll();
}

namespace {

// Escape takes back the query only: the canvas keeps its selection and any
// text being edited, as the search last left them. In the empty field it
// gives the keys back to the canvas (its text editor while a text is edited).
class SidebarSearchField : public kit::SearchField {
public:
    using kit::SearchField::SearchField;
    // Where the keys go back to from the empty field.
    std::function<kit::Responder*()> canvasResponder;
    void performCommand(kit::Selector sel) override {
        if (sel.name() == "cancelOperation:" && !stringValue().empty()) {
            const bool continuous = isContinuous();
            setContinuous(false);  // no search for the emptied field
            replaceEditedText({});
            setContinuous(continuous);
            return;
        }
        if (sel.name() == "cancelOperation:" && window() && canvasResponder)
            if (kit::Responder* canvas = canvasResponder()) {
                window()->makeFirstResponder(canvas);
                return;
            }
        kit::SearchField::performCommand(sel);
    }
};

// The sidebar: the header bar along its top (while it shows), and below it
// the outline's scroll view or the view that lies over it.
class SidebarPane : public kit::View {
public:
    using kit::View::View;
    bool isFlipped() const override { return true; }
    void resizeSubviewsWithOldSize(draw::Size) override { layoutSubviews(); }
    void layoutSubviews() {
        const double w = bounds().size.width, h = bounds().size.height;
        const double top = header_ && !header_->isHidden() ? ZDCanvasController::HeaderHeight : 0;
        const double bar = statusBar_ && !statusBar_->isHidden() ? ZDCanvasController::StatusBarHeight : 0;
        for (const auto& v : subviews()) {
            if (v.get() == header_) v->setFrame({0, 0, w, ZDCanvasController::HeaderHeight});
            else if (v.get() == statusBar_) v->setFrame({0, std::max(0.0, h - ZDCanvasController::StatusBarHeight), w, ZDCanvasController::StatusBarHeight});
            else v->setFrame({0, top, w, std::max(0.0, h - top - bar)});
        }
        if (layoutHeader_) layoutHeader_();
    }
    std::function<void()> layoutHeader_;
    kit::View* header_ = nullptr;
    kit::View* statusBar_ = nullptr;
};

// The status bar: a hairline along its top over the sidebar's background.
class SidebarStatusBar : public kit::View {
public:
    using kit::View::View;
    bool isFlipped() const override { return true; }
    void drawRect(const draw::Rect&, draw::Context& context) override {
        const draw::Rect b = bounds();
        context.fillRect(b, kit::paletteColor(kit::PaletteRole::Window));
        context.fillRect({b.origin.x, b.origin.y, b.size.width, 1}, kit::paletteColor(kit::PaletteRole::Mid));
    }
};

}  // namespace

std::unique_ptr<kit::View> ZDCanvasController::loadView() {
    // The pane holds the header and the outline in a scroll view; the
    // Stencils and Selection views lie over the outline.
    auto pane = std::make_unique<SidebarPane>(draw::Rect{0, 0, 200, 400});
    pane->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);
    auto* scroll = pane->addSubview(std::make_unique<kit::ScrollView>(pane->bounds()));
    scroll->setHasVerticalScroller(true);
    auto v = std::make_unique<ZDCanvasOutlineView>(this);
    outline_ = v.get();
    outline_->setDisclosureDelegate(this);
    scroll->setDocumentView(std::move(v));
    auto header = ZDCanvasOutlineHeader::make({0, 0, 200, HeaderHeight});
    // The title fills the row above the header's first line.
    auto title = kit::TextField::labelWithString({8, 8, 184, 17}, titleForCurrentViewType());
    title->setAutoresizingMask(kit::View::WidthSizable);
    headerTitle_ = header->addSubview(std::move(title));
    header->setAutoresizesSubviews(true);
    // One tab button per view type, at the right of the title.
    struct Tab {
        const char* image;
        const char* name;
    };
    static const Tab tabs[5] = {{"SidebarLayersTab", "Layers"},
                                {"SidebarGuidesTab", "Guides"},
                                {"SidebarOutlineTab", "Outline"},
                                {"SidebarSelectionTab", "Selection"},
                                {"SidebarStencilsTab", "Stencils"}};
    for (int type = 0; type < 5; ++type) {
        auto tab = std::make_unique<kit::Button>(draw::Rect{0, TabButtonTop, TabButtonSize, TabButtonSize}, std::string(),
                                                 kit::ButtonType::PushOnPushOff);
        tab->setImage(kit::ImageRegistry::shared().render(tabs[type].image, {16, 16}, 1.0));
        tab->setImagePosition(kit::ImagePosition::ImageOnly);
        tab->setImageSize({16, 16});
        tab->setBordered(false);
        tab->setTag(type);
        tab->setTarget(this);
        tab->setAction(kit::Selector("viewTypeAction:"));
        const std::string name = fnd::localizedString(tabs[type].name, {}, nullptr, tabs[type].name);
        tab->setToolTip(name);
        tab->setAccessibilityTitle(name);
        tabButtons_[type] = header->addSubview(std::move(tab));
    }
    header_ = pane->addSubview(std::move(header));
    pane->header_ = header_;
    pane->layoutHeader_ = [this] { layoutHeader(); };
    // The stencil tab follows where the stencils are shown, also while the window is open.
    {
        auto preference = ZFPreference::preferenceForKey("StencilBrowserDisplayPreference");
        tabButtons_[4]->setHidden(preference->integerValue() != 3);
        stencilPreferenceToken_ = ZFPreference::addObserverForPreference(
            preference, [this](ZFPreference& p) { showStencilTabPreferenceChange(static_cast<long>(p.integerValue())); });
    }
    updateTabButtonStates();
    auto bar = std::make_unique<SidebarStatusBar>(draw::Rect{0, 400 - StatusBarHeight, 200, StatusBarHeight});
    auto button = std::make_unique<ZDContextButtonCell>(draw::Rect{4, 2, 36, 22});
    button->setImageName("SidebarContextButton");
    button->setToolTip(fnd::localizedString("Actions for the selected rows", {}, nullptr, "Actions for the selected rows"));
    button->setMenuProvider([this] { return menuForContextControl(); });
    contextButton_ = bar->addSubview(std::move(button));
    // Beside it, the search field: it selects the matching graphics of the
    // chosen canvases as the user types, as the toolbar's field does.
    auto field = std::make_unique<SidebarSearchField>(draw::Rect{44, 2, 200 - 48, 22});
    field->canvasResponder = [this]() -> kit::Responder* {
        GraphicView* view = handedWindow() ? handedWindow()->graphicView() : nullptr;
        if (!view) return nullptr;
        return view->editorView() ? static_cast<kit::Responder*>(view->editorView()) : view;
    };
    field->setPlaceholderString(fnd::localizedString("Search", {}, nullptr, "Search"));
    field->setAccessibilityTitle(fnd::localizedString("Search the canvases", {}, nullptr, "Search the canvases"));
    field->setToolTip(fnd::localizedString("Selects the graphics whose text, notes, data or name contain this",
                                           {}, nullptr, "Selects the graphics whose text, notes, data or name contain this"));
    field->setAutoresizingMask(kit::View::WidthSizable);
    field->setTarget(this);
    field->setAction(kit::Selector("searchFieldAction:"));
    searchField_ = bar->addSubview(std::move(field));
    bar->setAutoresizesSubviews(true);
    statusBar_ = pane->addSubview(std::move(bar));
    pane->statusBar_ = statusBar_;
    pane->setAutoresizesSubviews(true);
    pane->layoutSubviews();
    pane_ = pane.get();
    return pane;
}

ZDCanvasOutlineHeader* ZDCanvasController::canvasOutlineHeader() {
    view();
    return header_;
}

kit::View* ZDCanvasController::statusBar() {
    view();
    return statusBar_;
}

ZDContextButtonCell* ZDCanvasController::contextButton() {
    view();
    return contextButton_;
}

std::shared_ptr<kit::Menu> ZDCanvasController::menuForContextControl() {
    ZDCanvasOutlineView* o = canvasOutlineView();
    return menuForRows(o->selectedRowIndexes(), -1, true);
}

kit::SearchField* ZDCanvasController::searchField() {
    view();
    return searchField_;
}

void ZDCanvasController::searchFieldAction(kit::Object* sender) {
    if (ZDWindowCommands* commands = windowCommands()) commands->startSearchAction(sender);
}

kit::Button* ZDCanvasController::tabButton(int type) {
    if (type < 0 || type > 4) return nullptr;
    view();
    return tabButtons_[type];
}

void ZDCanvasController::viewTypeAction(kit::Object* sender) {
    auto* control = dynamic_cast<kit::Control*>(sender);
    if (!control) return;
    setViewType(static_cast<int>(control->tag()));
    // A click on the tab already on flipped it off: it stays on.
    updateTabButtonStates();
}

void ZDCanvasController::updateTabButtonStates() {
    for (int type = 0; type < 5; ++type)
        if (tabButtons_[type])
            tabButtons_[type]->setState(type == viewType_ ? kit::ControlState::On : kit::ControlState::Off);
}

void ZDCanvasController::systemColorsChanged(const fnd::Notification&) {
    for (kit::Button* button : tabButtons_)
        if (button) button->setNeedsDisplay(true);
}

void ZDCanvasController::showStencilTabPreferenceChange(long value) {
    if (invalid_) return;
    if (tabButtons_[4]) tabButtons_[4]->setHidden(value != 3);
    if (value == 3 && viewType_ != 4) setViewType(4);
    else if (value != 3 && viewType_ == 4) setViewType(0);
    layoutHeader();
}

// The title at the left of the header's top row, the shown tab buttons at its right.
void ZDCanvasController::layoutHeader() {
    if (!header_) return;
    const double w = header_->bounds().size.width;
    int shown = 0;
    for (kit::Button* button : tabButtons_)
        if (button && !button->isHidden()) ++shown;
    double x = std::max(8.0, w - 6 - shown * (TabButtonSize + TabButtonSpacing) + TabButtonSpacing);
    const double titleRight = x - 6;
    for (kit::Button* button : tabButtons_) {
        if (!button || button->isHidden()) continue;
        button->setFrame({x, TabButtonTop, TabButtonSize, TabButtonSize});
        x += TabButtonSize + TabButtonSpacing;
    }
    if (headerTitle_) {
        draw::Rect f = headerTitle_->frame();
        f.size.width = std::max(0.0, titleRight - f.origin.x);
        headerTitle_->setFrame(f);
    }
}

void ZDCanvasController::updateHeader() {
    if (!header_) return;
    header_->setHidden(presentationMode_);
    if (statusBar_) statusBar_->setHidden(!statusBarShown_ || viewType_ == 4 || presentationMode_);
    // The Selection view's rows have no menu.
    if (contextButton_) contextButton_->setEnabled(viewType_ <= 2);
    if (headerTitle_) headerTitle_->setStringValue(titleForCurrentViewType());
    static_cast<SidebarPane*>(pane_)->layoutSubviews();
}

ZDCanvasOutlineView* ZDCanvasController::canvasOutlineView() {
    view();
    return outline_;
}

ZDPortfolio* ZDCanvasController::portfolio() const {
    DravelViewModel* vm = viewModel();
    return vm ? vm->portfolio() : nullptr;
}

// Without a view model the sidebar counts as read-only; otherwise either the view model or its
// portfolio can make it so.
bool ZDCanvasController::isReadOnly() const {
    DravelViewModel* vm = viewModel();
    return !vm || vm->isReadOnly() || (vm->portfolio() && vm->portfolio()->readOnly());
}

// The old observation ends before the base class takes the new view model, and a new one begins
// only if the controller has not been invalidated. The calls to canvasOutlineView() load the view
// if it is not there yet.
void ZDCanvasController::setViewModel(DravelViewModel* viewModel) {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    observing_ = false;
    ZDPaneController::setViewModel(viewModel);
    if (selection_) selection_->setViewModel(viewModel);
    if (viewModel && !invalid_) observe();
    updatingSelection_ = true;
    // The selection is emptied before the reload so that no items of the previous document stay
    // selected.
    canvasOutlineView()->selectItems({}, {});
    canvasOutlineView()->reloadData();
    updatingSelection_ = false;
}

void ZDCanvasController::invalidate() {
    invalid_ = true;
    stencilPreferenceToken_.reset();
    if (selection_) selection_->invalidate();
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    observing_ = false;
    cancelQueuedSelectors(this);
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    preparingToReload_ = false;
    preparingToReloadSelection_ = false;
    passWaitingForWindow_ = false;
    itemsToReload_.clear();
    if (renderer_) renderer_->cancelAll();
}

void ZDCanvasController::setUseSmallIcons(bool on) {
    if (on == smallIcons_) return;
    smallIcons_ = on;
    // The rows change height: the same rows stay selected.
    updatingSelection_ = true;
    ZDCanvasOutlineView* o = canvasOutlineView();
    const std::vector<kit::OutlineItem> selected = ::selectedItems(*o);
    o->reloadData();
    ::setSelectedItems(*o, selected);
    o->setNeedsDisplay(true);
    updatingSelection_ = false;
}

std::string ZDCanvasController::titleForCurrentViewType() const {
    // The order matches the view type numbers: 0 is Layers and 4 is Stencils.
    static const char* titles[] = {"Layers", "Guides", "Outline", "Selection", "Stencils"};
    if (viewType_ < 0 || viewType_ > 4) return {};
    return fnd::localizedString(titles[viewType_], {}, nullptr, titles[viewType_]);
}

void ZDCanvasController::setViewType(int type) {
    if (type < 0 || type > 4) return;
    // The keys go nowhere they were going before: a text being edited on the
    // canvas is ended, and no view of the window keeps the focus (the row
    // or browser that had it may leave the window now). A window still
    // being set up, not yet on screen, keeps the focus it was given.
    if (isViewLoaded())
        if (kit::Window* w = view()->window(); w && w->isVisible()) {
            if (GraphicView* gv = handedWindow() ? handedWindow()->graphicView() : nullptr) gv->endEditing();
            w->makeFirstResponder(nullptr);
        }
    // Expanded rows come back when the view type does; the view type shown
    // again keeps the rows open as they are.
    if (outline_) expansionByViewType_[viewType_] = expansionKeys();
    viewType_ = type;
    updateTabButtonStates();
    const auto saved = expansionByViewType_.find(type);
    const std::vector<std::string> keys = saved != expansionByViewType_.end() ? saved->second
                                                                              : std::vector<std::string>{};
    ZDCanvasOutlineView* outline = canvasOutlineView();
    kit::View* pane = pane_;
    // The Stencils view lies over the outline while it shows.
    if (type == 4 && !stencilView_) {
        if (!stencils_) {
            stencils_ = std::make_shared<ZDIAllStencils>();
            // In the sidebar the browser stays where it is: no button to detach it.
            stencils_->hideDetachButton();
        }
        std::unique_ptr<kit::View> v = hiddenStencilView_ ? std::move(hiddenStencilView_) : stencils_->takeView();
        if (!v) v = std::make_unique<kit::View>();
        v->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);
        stencilView_ = pane->addSubview(std::move(v));
    } else if (type != 4 && stencilView_) {
        hiddenStencilView_ = stencilView_->removeFromSuperview();
        stencilView_ = nullptr;
    }
    // The Selection view lies over the outline the same way.
    if (type == 3 && !selectionView_) {
        if (!selection_) {
            selection_ = std::make_unique<ZDSelectionViewController>();
            if (ZDDocumentWindow* window = handedWindow()) selection_->setDocumentWindow(*window);
            selection_->setViewModel(viewModel());
        }
        std::unique_ptr<kit::View> v = hiddenSelectionView_ ? std::move(hiddenSelectionView_) : selection_->takeView();
        if (!v) v = std::make_unique<kit::View>();
        v->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);
        selection_->viewWillAppear();
        selectionView_ = pane->addSubview(std::move(v));
        selection_->viewDidAppear();
    } else if (type != 3 && selectionView_) {
        hiddenSelectionView_ = selectionView_->removeFromSuperview();
        selectionView_ = nullptr;
        selection_->viewDidDisappear();
    }
    // The outline under a view laid over it is out of sight: hidden, so that
    // neither clicks nor the desktop's accessibility reach it there.
    if (kit::View* scroll = outline->enclosingScrollView()) scroll->setHidden(stencilView_ || selectionView_);
    pane->setAutoresizesSubviews(true);
    updateHeader();  // places the view laid over the outline below the header too
    outline->placeholders_.clear();
    if (type <= 2) {
        updatingSelection_ = true;
        ignoreItemExpandNotification_ = true;
        outline->reloadData();
        restoreExpansionKeys(keys);
        ignoreItemExpandNotification_ = false;
        updatingSelection_ = false;
        updateInterfaceForSelection();
    }
    outline->setNeedsDisplay(true);
}

// True when the Stencils view is showing in the key window and the first responder is that view or
// lies inside it.
bool ZDCanvasController::stencilBrowserHasFocus() const {
    if (viewType_ != 4 || !stencils_ || !stencilView_) return false;
    kit::Window* w = stencilView_->window();
    if (!w || !w->isKeyWindow()) return false;
    // The first responder need not be a view, so a failed cast counts as no focus.
    auto* focused = dynamic_cast<kit::View*>(w->firstResponder());
    return focused && (focused == stencilView_ || focused->isDescendantOf(stencilView_));
}

void ZDCanvasController::setPresentationMode(bool on) {
    presentationMode_ = on;
    if (on) setViewType(0);
    canvasOutlineView();
    updateHeader();
    // The rows start from the current canvas's.
    updatingSelection_ = true;
    ZDCanvasOutlineView* o = canvasOutlineView();
    o->reloadData();
    if (DravelViewModel* vm = viewModel(); vm && vm->currentModel()) ::setSelectedItem(*o, vm->currentModel().get());
    updatingSelection_ = false;
}

void ZDCanvasController::toggleStatusBar() {
    statusBarShown_ = !statusBarShown_ && viewType_ != 4;
    updateHeader();
}

std::vector<Graphic*> ZDCanvasController::focusedSelectedTopicGraphics() {
    ZDCanvasOutlineView* outline = canvasOutlineView();
    if (!outline || !outline->hasFocus()) return {};
    const auto items = ::selectedItems(*outline);
    if (items.empty() || outline->kindOfItem(items.front()) != ZDSidebarItemKind::Topic) return {};
    std::vector<Graphic*> topics;
    for (kit::OutlineItem item : items) {
        if (outline->kindOfItem(item) != ZDSidebarItemKind::Topic || !outline->isLiveItem(item)) continue;
        Graphic* g = outline->graphicOfItem(item);
        if (g && std::find(topics.begin(), topics.end(), g) == topics.end()) topics.push_back(g);
    }
    return topics;
}

// The Layers and Outline views report their selected canvases. With none selected, or in another
// view, the current canvas stands in, and the result is empty if there is none.
std::vector<ZDModel*> ZDCanvasController::selectedCanvases() {
    if (viewType_ == 0 || viewType_ == 2) {
        auto selected = canvasOutlineView()->selectedCanvases();
        if (!selected.empty()) return selected;
    }
    if (viewModel() && viewModel()->currentModel()) return {viewModel()->currentModel().get()};
    return {};
}

bool ZDCanvasController::hasOnlyCanvasSelected() {
    ZDCanvasOutlineView* o = canvasOutlineView();
    for (kit::OutlineItem item : ::selectedItems(*o))
        if (o->kindOfItem(item) != ZDSidebarItemKind::Canvas) return true;
    return false;
}

bool ZDCanvasController::areWeVisible() const {
    if (!outline_ || !outline_->window()) return false;
    const draw::Rect r = outline_->visibleRect();
    return r.size.width != 0 && r.size.height != 0;
}

void ZDCanvasController::willAddModel() {
    addingModel_ = true;
    if (!areWeVisible()) return;
    ignoreItemExpandNotification_ = true;
    updatingSelection_ = true;
}

void ZDCanvasController::letGoOfSelectionUntilTheNewRowOpens() {
    // The rows selected before stand for nothing while the new one opens:
    // the window's panes and commands take the current canvas and its
    // active layer (the new ones) until the new row is selected.
    const bool was = updatingSelection_;
    updatingSelection_ = true;
    canvasOutlineView()->deselectAll();
    updatingSelection_ = was;
    if (ZDDocumentWindow* window = documentWindow()) window->updateInspectorSidebar();
}

void ZDCanvasController::askWindowToInspectAgain() {
    // Rows selected while the sidebar kept to itself (a new row opened), or
    // rows of several canvases: the window reads what is inspected again,
    // with these rows among the selected ones.
    if (ZDDocumentWindow* window = documentWindow()) window->updateInspectorSidebar();
}

void ZDCanvasController::scheduleDelayedEdit(long row) {
    fnd::RunLoop& loop = fnd::RunLoop::main();
    // A later addition takes the place of the one still waiting.
    loop.cancelPreviousPerformRequests(this);
    letGoOfSelectionUntilTheNewRowOpens();
    justAddedLayerOrCanvas_ = true;
    loop.perform(this, "delayedEdit:", {}, kit::OutlineView::InsertionAnimationDuration, [this, row] { delayedEdit(row); });
}

void ZDCanvasController::didAddModel(ZDModel* model, bool expandNewModel) {
    addingModel_ = false;
    ++addModelCalls_;
    if (areWeVisible()) {
        ZDCanvasOutlineView* o = canvasOutlineView();
        ZDPortfolio* p = model ? model->portfolio() : nullptr;
        const long index = p ? p->indexOfModel(model) : -1;
        const bool inPlace = index >= 0 && index <= o->numberOfRows();
        o->reloadData();
        // The new row opens into place; it is selected (and maybe renamed)
        // once it has opened.
        if (inPlace) o->insertItems({index}, nullptr, true);
        if (model && o->rowForItem(model) >= 0) {
            if (expandNewModel) ::expandItemAndChildren(*o, model);
            else o->collapseItem(model);
        }
        if (inPlace && o->rowForItem(model) >= 0) scheduleDelayedEdit(o->rowForItem(model));
    }
    ignoreItemExpandNotification_ = false;
    updatingSelection_ = false;
}

void ZDCanvasController::didAddModel(ZDModel* model) { didAddModel(model, true); }

void ZDCanvasController::didAddModel(ZDModel* model, ZDModel* fromModel) {
    ZDCanvasOutlineView* o = outline_;
    didAddModel(model, !fromModel || !o || o->isItemExpanded(fromModel));
}

void ZDCanvasController::didAddModels(const std::vector<ZDModel*>& models) {
    addingModel_ = false;
    ++addModelCalls_;
    if (areWeVisible()) {
        ZDCanvasOutlineView* o = canvasOutlineView();
        kit::IndexSet rows;
        for (ZDModel* model : models)
            if (ZDPortfolio* p = model ? model->portfolio() : nullptr; p && p->indexOfModel(model) >= 0)
                rows.insert(p->indexOfModel(model));
        o->reloadData();
        if (!rows.empty()) o->insertItems(rows, nullptr, true);
        fnd::RunLoop& loop = fnd::RunLoop::main();
        loop.cancelPreviousPerformRequests(this);
        letGoOfSelectionUntilTheNewRowOpens();
        justAddedLayerOrCanvas_ = true;
        const long row = !models.empty() && models.front() ? o->rowForItem(models.front()) : -1;
        loop.perform(this, "delayedSelection:", {}, kit::OutlineView::InsertionAnimationDuration,
                     [this, row] { delayedSelection(row); });
    }
    ignoreItemExpandNotification_ = false;
    updatingSelection_ = false;
}

void ZDCanvasController::didAddLayer(ZDLayer* layer) {
    ++addLayerCalls_;
    if (!layer || !areWeVisible() || viewType_ != 0) return;
    ZDCanvasOutlineView* o = canvasOutlineView();
    // A shared layer shows under every canvas that shares it: there the
    // first clone of the same master stands for it.
    std::vector<ZDLayer*> shown;
    if (auto* clone = dynamic_cast<ZDLayerClone*>(layer); clone && clone->masterModel()) {
        for (ZDModel* m : clone->masterModel()->dependentModels())
            for (const auto& c : m->sharedLayers())
                if (c->masterModel() == clone->masterModel()) {
                    shown.push_back(c.get());
                    break;
                }
    } else {
        shown.push_back(layer);
    }
    o->reloadData();
    for (ZDLayer* l : shown) {
        ZDModel* m = l->model();
        if (!m || o->rowForItem(m) < 0) continue;
        if (o->isItemExpanded(m)) {
            if (const long index = m->indexOfLayer(l); index >= 0) o->insertItems({index}, m, true);
        } else {
            o->expandItem(m);
        }
        o->expandItem(l);
    }
    // A layer made while a tool is held down only shows; so do layers
    // shown under several canvases.
    DravelViewModel* vm = viewModel();
    ZDTool* tool = vm ? vm->currentTool() : nullptr;
    if ((tool && tool->isTemporary()) || shown.size() > 1) return;
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    // The canvas view that adds a layer for its own graphics keeps them selected.
    if (ZDDocumentWindow* window = documentWindow())
        if (GraphicView* gv = window->graphicView(); gv && gv->justAddedLayer()) return;
    if (shown.empty()) return;
    if (const long row = o->rowForItem(shown.front()); row >= 0) scheduleDelayedEdit(row);
}

void ZDCanvasController::delayedEdit(long row) {
    ZDCanvasOutlineView* o = canvasOutlineView();
    if (row < 0 || row >= o->numberOfRows()) return;
    updatingSelection_ = true;
    o->selectRowIndexes({row}, false);
    if (auto* cell = dynamic_cast<ZDGenericCanvasCellView*>(o->viewAtColumn(0, row, false))) {
        // The user may have asked for new canvases and layers to be named at
        // once; otherwise a row just added is only selected.
        if (fnd::UserDefaults::standardUserDefaults().boolForKey("RenameCanvasAndLayerUponCreation")) cell->edit();
        else if (justAddedLayerOrCanvas_) justAddedLayerOrCanvas_ = false;
        else cell->edit();
    }
    updatingSelection_ = false;
    askWindowToInspectAgain();
}

void ZDCanvasController::delayedSelection(long row) {
    ZDCanvasOutlineView* o = canvasOutlineView();
    // Selected as a click selects it: the window reads what is inspected again.
    if (row >= 0 && row < o->numberOfRows()) o->selectRowIndexes({row}, false);
}

// ---- images ----------------------------------------------------------------------

ZDSidebarImageRenderer& ZDCanvasController::imageRenderer() {
    // Built on first use, which is why the teardown code checks renderer_ for null.
    if (!renderer_) renderer_ = std::make_unique<ZDSidebarImageRenderer>();
    return *renderer_;
}

int ZDCanvasController::imageScale() const {
    // Until the outline is in a window, a backing scale of 1.0 is assumed.
    kit::Window* w = outline_ ? outline_->window() : nullptr;
    return ZDWholeImageScale(w ? w->backingScaleFactor() : 1.0);
}

unsigned long ZDCanvasController::canvasGeneration(const ZDModel* canvas) const {
    // Looked up with find so that asking adds no entry; a canvas without one is at generation 0.
    auto it = generations_.find(canvas);
    return it == generations_.end() ? 0 : it->second;
}

// A null canvas refreshes the layer cells of all canvases. Rows out of sight are left alone, and
// rows without a layer cell drop out at the cast.
void ZDCanvasController::refreshLayerCells(ZDModel* canvas) {
    if (!outline_) return;
    auto [first, count] = outline_->rowsInRect(outline_->visibleRect());
    for (long row = first; row < first + count; ++row)
        if (auto* cell = dynamic_cast<ZDListObjectCellView*>(outline_->viewAtColumn(0, row, false)))
            if (!canvas || (cell->layer() && cell->layer()->model() == canvas)) cell->update();
}

void ZDCanvasController::refreshVisibleCells() {
    if (!outline_) return;
    auto [first, count] = outline_->rowsInRect(outline_->visibleRect());
    for (long row = first; row < first + count; ++row)
        if (auto* cell = dynamic_cast<ZDGenericCanvasCellView*>(outline_->viewAtColumn(0, row, false))) cell->update();
}

// ---- expansion state ----------------------------------------------------------------

std::vector<std::string> ZDCanvasController::expansionKeys() {
    std::vector<std::string> keys;
    ZDCanvasOutlineView* o = canvasOutlineView();
    for (long row = 0; row < o->numberOfRows(); ++row) {
        kit::OutlineItem item = o->itemAtRow(row);
        if (!o->isItemExpanded(item)) continue;
        ZDModel* m = o->canvasOfItem(item);
        if (!m) continue;
        const std::string id = std::to_string(m->uniqueID());
        switch (o->kindOfItem(item)) {
        case ZDSidebarItemKind::Canvas:
            keys.push_back("c" + id);
            break;
        case ZDSidebarItemKind::Layer:
            // By its name, which stays when layers come, go or move (none without a name).
            if (const ZDLayer* layer = kit::itemAs<ZDLayer>(item); layer && !layer->name().empty())
                keys.push_back("n" + id + ":" + layer->name());
            break;
        case ZDSidebarItemKind::Graphic:
        case ZDSidebarItemKind::SharedLayerGraphic:
        case ZDSidebarItemKind::Topic:
            keys.push_back("g" + id + ":" + std::to_string(o->graphicOfItem(item)->uniqueID()));
            break;
        default:
            break;
        }
    }
    return keys;
}

void ZDCanvasController::restoreExpansionKeys(const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    ZDCanvasOutlineView* o = canvasOutlineView();
    const std::set<std::string> want(keys.begin(), keys.end());
    // Canvases first (their keys are saved for collapsed ones too: absent means collapsed).
    for (ZDModel* m : o->canvases()) {
        const std::string id = std::to_string(m->uniqueID());
        if (want.count("c" + id)) o->expandItem(m);
        else o->collapseItem(m);
    }
    // Then rows below, top down, so the rows of inner items exist when they are reached.
    std::set<std::string> namedLayersDone;
    for (long row = 0; row < o->numberOfRows(); ++row) {
        kit::OutlineItem item = o->itemAtRow(row);
        ZDModel* m = o->canvasOfItem(item);
        if (!m) continue;
        const std::string id = std::to_string(m->uniqueID());
        if (o->kindOfItem(item) == ZDSidebarItemKind::Layer) {
            const ZDLayer* layer = kit::itemAs<ZDLayer>(item);
            // Layers of one name share a key: the first of them opens. A key
            // by the layer's place is what earlier window information holds.
            const std::string named = layer && !layer->name().empty() ? "n" + id + ":" + layer->name() : std::string();
            const bool byName = !named.empty() && want.count(named) && namedLayersDone.insert(named).second;
            if (byName || want.count("l" + id + ":" + std::to_string(m->indexOfLayer(layer)))) o->expandItem(item);
        } else if (Graphic* g = o->graphicOfItem(item)) {
            if (want.count("g" + id + ":" + std::to_string(g->uniqueID()))) o->expandItem(item);
        }
    }
}

void ZDCanvasController::itemDidExpand(kit::OutlineItem) {
    // Expansions made by the controller's own reloads and key replay are ignored, leaving those
    // that come from elsewhere, such as the user.
    if (ignoreItemExpandNotification_ || updatingSelection_ || !viewModel()) return;
    // Rows of selected graphics came into sight: they show the selection.
    if (viewModel()->currentSelection() && !viewModel()->currentSelection()->isEmpty()) restoreSelectionFromGraphicView();
}

bool ZDCanvasController::currentSelectionHasAncestor(kit::OutlineItem item) {
    DravelViewModel* vm = viewModel();
    ZDCanvasOutlineView* o = canvasOutlineView();
    if (!vm || !vm->currentSelection() || !item) return false;
    const ZDSidebarItemKind kind = o->kindOfItem(item);
    for (const auto& g : vm->currentSelection()->selectedGraphics()) {
        switch (kind) {
        case ZDSidebarItemKind::Canvas:
            if (g->model() == item) return true;
            break;
        case ZDSidebarItemKind::Layer:
            if (g->layer() == item) return true;
            break;
        case ZDSidebarItemKind::Graphic:
            for (const Group* up = g->group(); up; up = up->group())
                if (up == item) return true;
            break;
        default:
            return false;
        }
    }
    return false;
}

// ---- disclosure triangles ----------------------------------------------------------

bool ZDCanvasController::didHitDisclosureButtonForItem(ZDCanvasOutlineView&, kit::OutlineItem item,
                                                       std::uint64_t modifiers) {
    const bool option = (modifiers & kit::EventModifierFlags::Option) != 0;
    const bool command = (modifiers & kit::EventModifierFlags::Command) != 0;
    return toggleExpansionForItem(item, option, option, isLayersViewType() && (option || command));
}

bool ZDCanvasController::toggleExpansionForItem(kit::OutlineItem item, bool forceItemExpanded, bool expandAllChildren,
                                                bool collapseSiblingLevel) {
    ZDCanvasOutlineView* o = canvasOutlineView();
    if (!item) return false;
    if (collapseSiblingLevel) {
        std::vector<kit::OutlineItem> siblings;
        switch (o->kindOfItem(item)) {
        case ZDSidebarItemKind::Canvas:
            for (ZDModel* m : o->canvases()) siblings.push_back(m);
            break;
        case ZDSidebarItemKind::Layer:
            if (ZDModel* m = o->canvasOfItem(item))
                for (const auto& l : m->combinedLayers()) siblings.push_back(l.get());
            break;
        default:
            NOTREACHED();  // only canvases and layers have a sibling level to close
            break;
        }
        for (kit::OutlineItem sibling : siblings)
            if (sibling != item && o->isItemExpanded(sibling)) o->collapseItem(sibling);
    }
    if (o->isItemExpanded(item)) {
        if (forceItemExpanded) return true;
        o->collapseItem(item, expandAllChildren);
        return false;
    }
    o->expandItem(item, expandAllChildren);
    return o->isItemExpanded(item);
}

void ZDCanvasController::expandAllBelow(kit::Object* sender) {
    auto* menuItem = dynamic_cast<kit::MenuItem*>(sender);
    if (!menuItem) return;
    auto* const* item = std::any_cast<kit::OutlineItem>(&menuItem->representedObject());
    ZDCanvasOutlineView* o = canvasOutlineView();
    // The row may have gone since the menu opened. Only canvases and layers
    // have a sibling level to close.
    if (!item || !*item || o->rowForItem(*item) < 0 || !o->isLiveItem(*item)) return;
    const ZDSidebarItemKind kind = o->kindOfItem(*item);
    toggleExpansionForItem(*item, true, true,
                           isLayersViewType() && (kind == ZDSidebarItemKind::Canvas || kind == ZDSidebarItemKind::Layer));
}
