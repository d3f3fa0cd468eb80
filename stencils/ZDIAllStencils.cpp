/*
 * Builds and runs the stencil browser: a bar of search fields and buttons over a split view with
 * the source list in one pane and the shapes of the chosen stencils in the other. A selection in
 * the list passes through the navigation controller's handler to the detail controller and the
 * menus, while typed text goes from the fields straight to the controller that searches or
 * filters. The view is built on first use and either side may be destroyed first, so the browser
 * and its root view hold plain pointers to each other that the dying one clears. Menu items carry
 * the paths they were built for and come back through the action table by selector name. Downloads
 * and drops end in files on disk, after which the list or the detail pane is refreshed.
 */
#include "stencils/ZDIAllStencils.h"

#include "ZorvInspector/ZIInspectorWindow.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "draw/Context.h"
#include "foundation/Error.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "kit/Application.h"
#include "kit/DocumentController.h"
#include "kit/Event.h"
#include "kit/ImageRegistry.h"
#include "kit/OpenPanel.h"
#include "kit/PaletteColors.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/SplitView.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"
#include "kit/Workspace.h"
#include "stencils/ZDAbstractStencilView.h"
#include "stencils/ZDFloatingStencilWindowController.h"
#include "stencils/ZDIStencilPresenter.h"
#include "stencils/ZDKessavaleView.h"
#include "stencils/ZDStencilBarButton.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilDetailView.h"
#include "stencils/ZDStencilNavigationController.h"
#include "stencils/ZDStencilRecents.h"
#include "stencils/ZDStencilResources.h"
#include "stencils/ZDStencilSourceListView.h"
#include "stencils/ZDStencilText.h"
#include "ZorvLibrary/ZLLibrary.h"
#include "stencils/ZDStencilColors.h"

namespace fs = std::filesystem;

namespace {
// detachStencils stores 1 under this key once the user has torn the browser off.
constexpr const char* StencilBrowserDisplayPreferenceKey = "StencilBrowserDisplayPreference";

kit::Selector sel(const char* name) { return kit::Selector(name); }
}  // namespace

// The browser's root view: the bar over the split view.
class ZDIAllStencils::BrowserView : public kit::View {
public:
    explicit BrowserView(const draw::Rect& frame) : kit::View(frame) {}
    // A host may release the view before the browser.
    ~BrowserView() override {
        // The browser's destructor clears owner, so null means the browser went first and has
        // nothing left to be told.
        if (!owner) return;
        // The style widget's view goes with this view: the widget first.
        owner->styleWidget_.reset();
        // The accessors test view_ before they use it, so clearing it keeps them off the destroyed
        // view.
        owner->view_ = nullptr;
    }
    // The browser as a whole takes the focus: its keys go to the source
    // list. A key the list has no use for comes back up through here and
    // goes on up the chain, once; so does any key from inside the browser
    // (the list, the detail pane): it never goes back down.
    bool acceptsFirstResponder() const override { return true; }
    // Only a key that arrives while this view itself is the first responder is handed to the list;
    // the rest take the ordinary route up the chain.
    void keyDown(const kit::Event& e) override {
        if (navigation && !handingDown && window() && window()->firstResponder() == this) {
            // An unused key bubbles back here while this view is still the first responder.
            // Without the flag it would be handed down again, without end.
            handingDown = true;
            navigation->listView().keyDown(e);
            handingDown = false;
            return;
        }
        kit::View::keyDown(e);
    }
    // The old size is ignored: layout works everything out from the current bounds, so it can be
    // run at any time.
    void resizeSubviewsWithOldSize(draw::Size) override {
        layout();
        // A host too narrow for the panes side by side (a sidebar) stacks
        // them, the first time it gets a size.
        if (!sized && bounds().size.width > 0 && owner) {
            // Set before the toggle and not cleared again, so a later resize does not undo the
            // orientation the user has chosen.
            sized = true;
            if (bounds().size.width < 440 && owner->isSideBySide()) owner->toggleSplitViewOrientation(1);
        }
    }
    // The bar holds the two fields beside the buttons when both get a useful
    // width; a narrower browser (a sidebar) gives the fields a row of their
    // own, and each field its own row when two would still be too narrow.
    static constexpr double MinimumFieldWidth = 110;
    // A field's height of 22 plus a gap of 4.
    static constexpr double RowHeight = 26;
    // Works out how many rows the bar needs from the width and the buttons now visible. With four
    // buttons of 28 they take 4 * 32 = 128, so one row needs 14 + 128 + 224 = 366 points. From 236
    // (12 + 224) up to that the fields share a row above the buttons, and below 236 there are
    // three rows.
    int barRows() const {
        const double width = bounds().size.width;
        double buttons = 0;
        for (kit::View* v : std::initializer_list<kit::View*>{detach, options, gear, orientation, collapse})
            if (v && !v->isHidden()) buttons += v->frame().size.width + 4;
        if (width - 14 - buttons >= 2 * MinimumFieldWidth + 4) return 1;
        if (width - 12 >= 2 * MinimumFieldWidth + 4) return 2;
        return 3;
    }
    // One row takes BarHeight and a further row adds RowHeight. Drawing and hit testing use this
    // same value, so they follow the row count too.
    double barHeight() const { return BarHeight + (barRows() - 1) * RowHeight; }
    // Places everything from the top down: the bar, then the split view, then the style area at
    // the bottom. It must run again whenever a button or the style area is hidden or shown, since
    // hidden ones take no room.
    void layout() {
        const draw::Size s = bounds().size;
        const int rows = barRows();
        const double bar = barHeight();
        // The y axis points up, so the first row has the largest y. With three rows it lies 56
        // above the bar's lower edge, the filter's row at 30 and the buttons' at 4.
        const double top = s.height - bar + 4 + (rows - 1) * RowHeight;  // the first row
        const double buttonRow = s.height - bar + 4;                      // the last row
        double right = s.width - 6;
        // Buttons are set from the right edge leftwards, so the first in this list ends up
        // rightmost. What is left of right afterwards is the room for the fields in a one-row bar.
        for (kit::View* v : std::initializer_list<kit::View*>{detach, options, gear, orientation, collapse}) {
            if (!v || v->isHidden()) continue;
            right -= v->frame().size.width;
            v->setFrame({right, buttonRow, v->frame().size.width, 22});
            right -= 4;
        }
        if (rows == 1) {
            // This is the same width barRows tested: the 6 already taken off right plus these 8
            // make its 14.
            const double fields = std::max(0.0, right - 8);
            // The search field takes 45 percent and the filter the rest less a gap of 4: of 224
            // points the search gets 100 and the filter 120. Rounding down keeps the edges on
            // whole points.
            if (search) search->setFrame({6, top, std::floor(fields * 0.45), 22});
            if (filter) filter->setFrame({6 + std::floor(fields * 0.45) + 4, top, fields - std::floor(fields * 0.45) - 4, 22});
        } else if (rows == 2) {
            const double fields = std::max(0.0, s.width - 12);
            const double half = std::floor((fields - 4) / 2);
            if (search) search->setFrame({6, top, half, 22});
            if (filter) filter->setFrame({6 + half + 4, top, fields - half - 4, 22});
        } else {
            const double fields = std::max(0.0, s.width - 12);
            if (search) search->setFrame({6, top, fields, 22});
            if (filter) filter->setFrame({6, top - RowHeight, fields, 22});
        }
        // Must come after the filter field has its new frame, whose width decides whether the
        // placeholder fits.
        fitFilterPlaceholder();
        double bottom = 0;
        if (styleArea && !styleArea->isHidden()) {
            // A browser too short for the whole area gives it what the bar leaves, down to
            // nothing.
            bottom = std::min(StyleWidgetAreaHeight, std::max(0.0, s.height - bar));
            styleArea->setFrame({0, 0, s.width, bottom});
            // The widget centred in the area.
            for (const auto& v : styleArea->subviews()) {
                const draw::Rect f = v->frame();
                // Centred across only. The widget's top edge stays at the area's top, so a
                // shortened area cuts off its lower end, and one wider than the browser keeps its
                // left edge in sight.
                v->setFrameOrigin({std::max(0.0, std::floor((s.width - f.size.width) / 2)), bottom - f.size.height});
            }
        }
        // The split view gets what the bar and the style area leave, held at zero because a small
        // host could otherwise give it a negative height.
        if (split) split->setFrame({0, bottom, s.width, std::max(0.0, s.height - bar - bottom)});
    }
    // A placeholder that does not fit the filter field shows as none, not cut
    // off; the whole one comes back once the field is wide enough.
    void fitFilterPlaceholder() {
        if (!filter) return;
        // The full text is kept the first time through, before the field's own placeholder may be
        // blanked below. After that the field can no longer be asked for it.
        if (stencilFilterPreferredPlaceholderText.empty() && !filter->placeholderString().empty())
            stencilFilterPreferredPlaceholderText = filter->placeholderString();
        if (stencilFilterPreferredPlaceholderText.empty()) return;
        // Measured with a throwaway label and kept, as layout runs on each resize while the text
        // stays the same.
        if (preferredPlaceholderWidth < 0)
            preferredPlaceholderWidth =
                kit::TextField::labelWithString({}, stencilFilterPreferredPlaceholderText)->fittingSize().width + 15;
        const std::string shown =
            preferredPlaceholderWidth > filter->frame().size.width ? std::string() : stencilFilterPreferredPlaceholderText;
        // The field is touched only when the text changes, not on each step of a live resize.
        if (filter->placeholderString() != shown) filter->setPlaceholderString(shown);
    }
    std::string stencilFilterPreferredPlaceholderText;
    double preferredPlaceholderWidth = -1;  // measured once
    // A click on the bar's free part of a popover's browser tears it off
    // (unless the user turned that off).
    void mouseDown(const kit::Event& e) override {
        // The event's point is in window coordinates and the bar's position is known in this
        // view's, so it is converted first.
        const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
        // popover_ is null outside a popover, and a click then does nothing. Detaching closes the
        // popover that holds this view, so nothing here may be used after the call.
        if (owner && owner->popover_ && p.y >= bounds().size.height - barHeight() && owner->popoverShouldDetach())
            owner->detachStencils();
    }
    // Paints the bar's background, cut to the part that needs redrawing. The panes below paint
    // themselves.
    void drawRect(const draw::Rect& dirty, draw::Context& context) override {
        const double bar = barHeight();
        context.fillRect(draw::intersectionRect(dirty, {0, bounds().size.height - bar, bounds().size.width, bar}),
                         zdstencil::shade(0.1));
    }
    // Borrowed pointers: the view tree owns these views, and the split view owns the two panes.
    // They are null until loadView has made the view in question, hence the tests in layout.
    kit::TextField* search = nullptr;
    kit::TextField* filter = nullptr;
    ZDStencilBarButton* gear = nullptr;
    ZDStencilBarButton* options = nullptr;
    ZDStencilBarButton* detach = nullptr;
    ZDStencilBarButton* orientation = nullptr;
    ZDStencilBarButton* collapse = nullptr;
    kit::SplitView* split = nullptr;
    kit::View* styleArea = nullptr;
    ZDStencilSourceListPane* navigation = nullptr;
    ZDStencilDetailPane* detail = nullptr;
    // The browser, not owned. Null once it has been destroyed, which callbacks in this view have
    // to allow for.
    ZDIAllStencils* owner = nullptr;
    // Set at the first layout with a real width; it makes the automatic stacking a one-time
    // decision.
    bool sized = false;
    bool handingDown = false;  // a key of the browser's is with the source list
};

// Makes the controllers and wires them together without building a view, so a browser can be
// configured before it is shown. The handlers capture this, which works because the browser owns
// the controllers they are set on.
ZDIAllStencils::ZDIAllStencils()
    : stencils_(ZDStencilLibrary::installedStencils()),
      navigation_(std::make_unique<ZDStencilNavigationController>()),
      detail_(std::make_unique<ZDStencilDetailController>()),
      recents_(std::make_unique<ZDStencilRecents>()) {
    library_ = std::make_unique<ZLLibrarySearch>();
    // One selection can mix installed stencils and online results, and the detail controller gets
    // both lists. The paths are also kept for the menus, which are made anew because their items
    // hold copies of the list.
    navigation_->setSelectionHandler([this](const std::vector<std::string>& stencils, const auto& online) {
        detail_->selectStencils(stencils);
        detail_->selectOnlineItems(online);
        menuStencils_ = stencils;
        updateMenus();
    });
    navigation_->setOnlineSearch([this](const std::string& term) {
        // Results come back through a callback, so the list is filled in when they arrive and not
        // when the search starts.
        library_->searchTerm(term, [this](const std::vector<std::shared_ptr<ZLItem>>& items) {
            // The items arrive as a const reference, so a copy is sorted.
            auto sorted = items;
            // Sorted by the folded name; items whose names fold alike stay in the order the search
            // returned them.
            std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
                return zdstencil::foldedForSearch(a->name()) < zdstencil::foldedForSearch(b->name());
            });
            navigation_->setOnlineResults(sorted, false);
        });
    });
    detail_->setDownloadHandler([this](const ZLFileWrapper& file) { didDownloadStencil(file); });
    // A saved Recents file keeps its path, so the detail pane has to be told to read it again.
    recents_->setDidSaveHandler([this](const std::string& path) { detail_->reloadStencil(path); });
    // Observes this browser's own detail controller, so a selection made in another browser window
    // is not reported here.
    selectionToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        StencilSelectionDidChangeNotification, detail_.get(), [this](const fnd::Notification&) { stencilSelectionDidChange(); });
    // The gear menu's pictures are bitmaps in the palette's ink: a light/dark
    // switch makes the menu anew.
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, kit::SystemColorsDidChangeNotification, nullptr, [this](const fnd::Notification&) { updateMenus(); });
}

namespace {
// Held inside a function, so it exists from its first use even if another file's start-up code
// sets it. One updater serves every browser; the style widget factory and the download store
// further down are kept the same way.
ZDIAllStencils::StyleWidgetUpdater& styleWidgetUpdater() {
    static ZDIAllStencils::StyleWidgetUpdater updater;
    return updater;
}
}  // namespace

void ZDIAllStencils::setStyleWidgetUpdater(StyleWidgetUpdater updater) { styleWidgetUpdater() = std::move(updater); }

namespace {
ZDIAllStencils::StyleWidgetFactory& styleWidgetFactory() {
    static ZDIAllStencils::StyleWidgetFactory factory;
    return factory;
}
}  // namespace

// Takes effect in browsers set up as inspectors afterwards. One that already has a style widget
// keeps it.
void ZDIAllStencils::setStyleWidgetFactory(StyleWidgetFactory factory) { styleWidgetFactory() = std::move(factory); }

// Returns the area the style widget sits in, building the browser's view if need be. The area
// exists even while it is hidden.
kit::View* ZDIAllStencils::styleWidgetView() {
    if (!view_) view();
    return view_ ? view_->styleArea : nullptr;
}

bool ZDIAllStencils::isStyleWidgetAreaShown() {
    kit::View* area = styleWidgetView();
    return area && !area->isHidden();
}

// Hands the selected shapes to this browser's own style widget while its area is shown, and
// otherwise to the shared updater if one is set. They are never both told. The window is null
// while the browser is not in one.
void ZDIAllStencils::stencilSelectionDidChange() {
    kit::Window* window = view_ ? view_->window() : nullptr;
    // styleWidget_ goes away with the view, so testing it first keeps isStyleWidgetAreaShown from
    // building a view just to answer.
    if (styleWidget_ && isStyleWidgetAreaShown()) styleWidget_->updateGraphics(detail_->selectedGraphics(), window);
    else if (styleWidgetUpdater()) styleWidgetUpdater()(detail_->selectedGraphics(), window);
}

// Leaves the notification centre before anything else, even when there is no view, since the
// colour change handler captures this.
ZDIAllStencils::~ZDIAllStencils() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (!view_) return;
    // The view outlives the browser (its host keeps it): nothing in it may call back.
    view_->owner = nullptr;
    if (view_->split) view_->split->setDelegate(nullptr);
    if (view_->search) view_->search->setDelegate(nullptr);
    if (view_->filter) view_->filter->setDelegate(nullptr);
    // The items of these menus have the browser as their target, so the menus have to go with it.
    if (view_->gear) view_->gear->setContextMenu(nullptr);
    if (view_->options) view_->options->setContextMenu(nullptr);
    for (ZDStencilBarButton* b : {view_->detach, view_->orientation})
        if (b) b->setActionHandler(nullptr);
    if (view_->detail) view_->detail->detailView().setDropOutsideHandler(nullptr);
    if (view_->navigation) {
        view_->navigation->listView().setMenuProvider(nullptr);
        view_->navigation->listView().setDoubleClickHandler(nullptr);
    }
}

std::unique_ptr<kit::View> ZDIAllStencils::loadView() {
    const draw::Rect frame{0, 0, PreferredWidth, PreferredHeight};
    auto root = std::make_unique<BrowserView>(frame);
    // Set before the parts are built. updateMenus and the split view's delegate methods run during
    // the build, and with view_ still null they would do nothing or ask for the view again.
    view_ = root.get();
    root->owner = this;
    root->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);

    // Search fields: Escape clears what was typed, and with it the search or the filter.
    auto search = std::make_unique<kit::SearchField>(draw::Rect{0, 0, 160, 22});
    search->setPlaceholderString(fnd::localizedString("Search Stencils"));
    search->setDelegate(this);
    // The pointer is taken before the move, because addSubview takes over ownership and leaves the
    // local one null. The other parts below follow the same order.
    root->search = search.get();
    root->addSubview(std::move(search));

    auto filter = std::make_unique<kit::SearchField>(draw::Rect{0, 0, 160, 22});
    filter->setPlaceholderString(fnd::localizedString("Filter Shapes"));
    filter->setDelegate(this);
    root->filter = filter.get();
    root->addSubview(std::move(filter));

    auto orientation = std::make_unique<ZDStencilBarButton>(draw::Rect{0, 0, 28, 22}, "⊟",
                                                            fnd::localizedString("Side by Side or Stacked"));
    // vertical_ is read at the click, not when the handler is made. Segment 0 means side by side
    // and 1 stacked, so the button always asks for the other one.
    orientation->setActionHandler([this] { toggleSplitViewOrientation(vertical_ ? 1 : 0); });
    // Hidden until setupAsInspector asks for it.
    orientation->setHidden(true);
    root->orientation = orientation.get();
    root->addSubview(std::move(orientation));

    // Shows or hides the source list; its picture follows the orientation.
    auto collapse = std::make_unique<ZDStencilBarButton>(draw::Rect{0, 0, 28, 22}, "◧",
                                                         fnd::localizedString("Show or Hide the Stencil List"));
    collapse->setImageName(collapseToggleImageName());
    collapse->setActionHandler([this] { toggleSplitViewCollapsed(); });
    root->collapse = collapse.get();
    root->addSubview(std::move(collapse));

    auto gear = std::make_unique<ZDStencilBarButton>(draw::Rect{0, 0, 28, 22}, "⚙", fnd::localizedString("Stencil Actions"));
    // No action handler is set: the gear and the options button get their menus from updateMenus
    // at the end.
    root->gear = gear.get();
    root->addSubview(std::move(gear));

    auto options = std::make_unique<ZDStencilBarButton>(draw::Rect{0, 0, 28, 22}, "☰", fnd::localizedString("View Options"));
    root->options = options.get();
    root->addSubview(std::move(options));

    auto detach = std::make_unique<ZDStencilBarButton>(draw::Rect{0, 0, 28, 22}, "⇱",
                                                       fnd::localizedString("Open in a Floating Window"));
    detach->setActionHandler([this] { detachStencils(); });
    root->detach = detach.get();
    root->addSubview(std::move(detach));

    auto split = std::make_unique<kit::SplitView>(draw::Rect{0, 0, frame.size.width, frame.size.height - BarHeight});
    split->setVertical(true);
    split->setDividerStyle(kit::SplitViewDividerStyle::Thin);
    split->setDelegate(this);
    const double h = frame.size.height - BarHeight;
    auto nav = std::make_unique<ZDStencilSourceListPane>(draw::Rect{0, 0, DefaultSplitPosition, h}, *navigation_);
    root->navigation = nav.get();
    auto detailPane = std::make_unique<ZDStencilDetailPane>(
        draw::Rect{0, 0, frame.size.width - DefaultSplitPosition - 1, h}, *detail_);
    root->detail = detailPane.get();
    // Shapes dropped outside a stencil go into Recents.
    root->detail->detailView().setDropOutsideHandler(
        [this](kit::Pasteboard& pb) { updateRecentsStencilWithGraphicsOnPasteboard(pb); });
    // Built when the list asks for it, so it acts on the selection of that moment.
    root->navigation->listView().setMenuProvider([this] { return actionMenu(menuStencils_, false); });
    // This menu acts on the one stencil it was opened for, whatever is selected in the list.
    root->detail->detailView().setStencilMenuProvider(
        [this](const std::string& path) { return actionMenu({path}, false); });
    root->detail->detailView().setOpenStencilHandler([this](const std::string& path) { openStencilInWindow(path); });
    // The row number may be -1 or past the end, so it is checked before use. Rows that expand,
    // such as groups, are not opened in a window.
    root->navigation->listView().setDoubleClickHandler([this](long row) {
        // In an inspector window a double click opens nothing.
        if (view_ && ZIInspectorWindow::isInspectorWindow(view_->window())) return;
        const auto& rows = navigation_->rows();
        if (row >= 0 && row < static_cast<long>(rows.size()) && !rows[static_cast<std::size_t>(row)].item->isExpandable())
            openStencilInWindow(rows[static_cast<std::size_t>(row)].item->path);
    });
    // split is moved into the view tree below, so the rest of the build works through this plain
    // pointer.
    kit::SplitView* s = split.get();
    s->addPane(std::move(nav));
    s->addPane(std::move(detailPane));
    s->setCanCollapse(s->paneAt(0), true);
    s->setCanCollapse(s->paneAt(1), true);
    root->split = s;
    root->addSubview(std::move(split));
    auto styleArea = std::make_unique<kit::View>(draw::Rect{0, 0, frame.size.width, StyleWidgetAreaHeight});
    // Hidden, and so ignored by layout, until setupAsInspector shows it.
    styleArea->setHidden(true);
    root->styleArea = root->addSubview(std::move(styleArea));
    // Comes before the divider is placed: positions are measured along the split view, which has
    // its final frame only after this.
    root->layout();
    s->setPosition(DefaultSplitPosition, 0);
    // The first appearance reads the source list.
    if (!navigation_->hasLoaded()) navigation_->reload();
    // Needs the gear and options buttons in place, and gives them their first menus.
    updateMenus();
    return root;
}

// ---- views ------------------------------------------------------------------------------

ZDStencilSourceListView* ZDIAllStencils::sourceListView() {
    // Asking for a part of the view builds the view on first use, here and in the accessors below.
    // view_ is tested again afterwards because the caller gets null, not a crash, if there is
    // still none.
    if (!view_) view();
    return view_ && view_->navigation ? &view_->navigation->listView() : nullptr;
}
ZDStencilDetailView* ZDIAllStencils::detailView() {
    if (!view_) view();
    return view_ && view_->detail ? &view_->detail->detailView() : nullptr;
}
kit::SplitView* ZDIAllStencils::splitView() {
    if (!view_) view();
    return view_ ? view_->split : nullptr;
}
kit::TextField* ZDIAllStencils::stencilSearchField() {
    if (!view_) view();
    return view_ ? view_->search : nullptr;
}
kit::TextField* ZDIAllStencils::stencilFilterField() {
    if (!view_) view();
    return view_ ? view_->filter : nullptr;
}
ZDStencilBarButton* ZDIAllStencils::collapseButton() {
    if (!view_) view();
    return view_ ? view_->collapse : nullptr;
}
ZDStencilBarButton* ZDIAllStencils::orientationButton() {
    if (!view_) view();
    return view_ ? view_->orientation : nullptr;
}
ZDStencilBarButton* ZDIAllStencils::gearButton() {
    if (!view_) view();
    return view_ ? view_->gear : nullptr;
}
ZDStencilBarButton* ZDIAllStencils::viewOptionsButton() {
    if (!view_) view();
    return view_ ? view_->options : nullptr;
}
ZDStencilBarButton* ZDIAllStencils::detachButton() {
    if (!view_) view();
    return view_ ? view_->detach : nullptr;
}

void ZDIAllStencils::reloadStencils() {
    stencils_ = ZDStencilLibrary::installedStencils();
    // The selection is handed back as archived keys before the reload, because row numbers need
    // not survive a rebuilt list. loadConfiguration uses the same order.
    navigation_->setSelectedStencils(navigation_->selectedStencilsArchive());
    navigation_->reload();
}

// Goes straight to the detail controller: the list's selection and the stencils the menus act on
// stay as they were. An empty path leaves the current display alone.
void ZDIAllStencils::showStencil(const std::string& path) {
    if (path.empty()) return;
    detail_->selectStencils({path});
}

void ZDIAllStencils::setSearchString(const std::string& term) {
    navigation_->setSearchString(term);
    // The field is written only when it differs, so a term that came from the field is not put
    // back over what the user is typing.
    if (view_ && view_->search && view_->search->stringValue() != term) view_->search->setStringValue(term);
}

void ZDIAllStencils::setFilterString(const std::string& filter) {
    detail_->setFilterString(filter);
    if (view_ && view_->filter && view_->filter->stringValue() != filter) view_->filter->setStringValue(filter);
}

// Both fields share this delegate and are told apart by address. The text goes directly to the
// controllers, as the field already shows it.
void ZDIAllStencils::controlTextDidChange(kit::TextField& field) {
    if (view_ && &field == view_->search) navigation_->setSearchString(field.stringValue());
    if (view_ && &field == view_->filter) detail_->setFilterString(field.stringValue());
}

// Applies the field's final text once more, whichever way the editing ended.
void ZDIAllStencils::controlTextDidEndEditing(kit::TextField& field, int) { controlTextDidChange(field); }

// ---- split view -------------------------------------------------------------------------

double ZDIAllStencils::extent() const {
    // The length along which the divider moves: the width side by side, the height when stacked.
    // Without a view it is 0, and none is built for it.
    if (!view_ || !view_->split) return 0;
    const draw::Size s = view_->split->bounds().size;
    return vertical_ ? s.width : s.height;
}

double ZDIAllStencils::splitPosition() {
    kit::SplitView* s = splitView();
    return s ? s->positionOfDividerAtIndex(0) : 0;
}

void ZDIAllStencils::setSplitPosition(double position) {
    if (kit::SplitView* s = splitView()) s->setPosition(position, 0);
}

bool ZDIAllStencils::isNavigationCollapsed() {
    kit::SplitView* s = splitView();
    // Moving the divider to 0 counts as collapsed whether or not the split view marks the pane so;
    // the half point allows for rounding.
    return s && (s->isSubviewCollapsed(s->paneAt(0)) || s->thicknessOfPane(0) <= 0.5);
}

// Unlike toggleSplitViewCollapsed, this does not remember where the divider was.
void ZDIAllStencils::collapseNavigation() { setSplitPosition(0); }

// Segment 0 puts the panes side by side, 1 stacks them; asking for the present arrangement changes
// nothing. The divider gets a new position, since one measured along the width means nothing along
// the height.
void ZDIAllStencils::toggleSplitViewOrientation(int segment) {
    kit::SplitView* s = splitView();
    if (!s || (vertical_ && segment == 0) || (!vertical_ && segment == 1)) return;
    // Along the split view, not the whole browser (its bar and style area are not the panes').
    const draw::Size size = view_->split ? view_->split->bounds().size : view_->bounds().size;
    // vertical_ still holds the old arrangement here, so this is half of the length the divider is
    // about to move along. A split view of 600 by 400 going from side by side to stacked gives
    // 200.
    const double half = (vertical_ ? size.height : size.width) / 2;
    // Must change before the divider moves, because the limits in the delegate methods are picked
    // by it.
    vertical_ = segment == 0;
    s->setVertical(vertical_);
    s->adjustSubviews();
    // Side by side in less than 440 points the list starts closed, leaving the whole width to the
    // shapes: 600 wide puts the divider at 300, 400 wide at 0.
    setSplitPosition(!vertical_ ? half : (size.width < 440 ? 0 : half));
    if (view_->orientation) view_->orientation->setGlyph(vertical_ ? "⊟" : "◫");
    if (view_->collapse) view_->collapse->setImageName(collapseToggleImageName());
    // The two arrangements need different room, so the host is told after each change.
    updateHostMinimumSize();
}

std::string ZDIAllStencils::collapseToggleImageName() const {
    return vertical_ ? "HorizontalToggleStencilSidebarTemplate" : "VerticalToggleStencilSidebarTemplate";
}

// The 440 wide side by side is the same limit below which the browser stacks itself or closes the
// list.
draw::Size ZDIAllStencils::hostMinimumSize() const { return vertical_ ? draw::Size{440, 300} : draw::Size{296, 440}; }

void ZDIAllStencils::updateHostMinimumSize() {
    if (hostMinimumSizeHandler_) hostMinimumSizeHandler_(hostMinimumSize());
}

void ZDIAllStencils::toggleSplitViewCollapsed() {
    if (!isNavigationCollapsed()) {
        // Read before the divider moves, so the next click can bring the list back to the same
        // size.
        uncollapsedPosition_ = splitPosition();
        setSplitPosition(0);
        return;
    }
    // The list may have been closed by other means, with no position remembered. It then opens at
    // half: 300 in an extent of 600.
    double position = uncollapsedPosition_;
    if (position <= 0) position = extent() / 2;
    // Index 0 holds the limit for side by side and 1 the one for stacked, as in the delegate
    // methods below. The list never reopens thinner than its minimum.
    setSplitPosition(std::max(position, MinimumNavigation[vertical_ ? 0 : 1]));
}

double ZDIAllStencils::splitViewConstrainMinCoordinate(kit::SplitView&, double proposed, long) {
    return std::max(proposed, MinimumNavigation[vertical_ ? 0 : 1]);
}

double ZDIAllStencils::splitViewConstrainMaxCoordinate(kit::SplitView& split, double proposed, long) {
    // The furthest the divider may go and still leave the detail pane its minimum. If that were
    // 200, an extent of 600 with a divider of 1 would stop it at 399.
    return std::min(proposed, extent() - split.dividerThickness() - MinimumDetail[vertical_ ? 0 : 1]);
}

double ZDIAllStencils::splitViewConstrainSplitPosition(kit::SplitView&, double proposed, long) {
    // Whole points keep the edges of both panes from falling between pixels.
    return std::round(proposed);
}

// Closes the list when a shrinking split view no longer has room for both panes. It leaves things
// alone when the list is already closed, and when the detail pane has no thickness, as the list
// then has the room to itself. Growing again does not reopen the list.
bool ZDIAllStencils::splitViewResizeSubviewsWithOldSize(kit::SplitView& split, draw::Size) {
    // Too small for both panes: the navigation pane goes.
    if (extent() <= split.dividerThickness() + TooSmallBeyondDivider[vertical_ ? 0 : 1] && !isNavigationCollapsed() &&
        split.thicknessOfPane(1) > 0)
        split.setPosition(0, 0);
    return false;
}

void ZDIAllStencils::hideDetachButton() {
    if (!view_) view();
    if (view_->detach) view_->detach->setHidden(true);
    // Hiding alone leaves a gap; the layout moves the other buttons over and counts the bar's rows
    // again.
    view_->layout();
}

// Adapts the browser to an inspector: no detach button, and with showsOrientation also the
// orientation button and the style area. It may be called again; the style widget is made once and
// kept while its area is hidden.
void ZDIAllStencils::setupAsInspector(bool showsOrientation) {
    if (!view_) view();
    if (view_->detach) view_->detach->setHidden(true);
    if (view_->orientation) view_->orientation->setHidden(!showsOrientation);
    if (view_->styleArea) {
        view_->styleArea->setHidden(!showsOrientation);
        if (showsOrientation && !styleWidget_ && styleWidgetFactory()) styleWidget_ = styleWidgetFactory()(*view_->styleArea);
    }
    // Runs after the hidden states are set, because layout skips hidden views and counts rows
    // without them.
    view_->layout();
    // The widget may be new, and the selection may have been made before it existed, so it is
    // filled at once.
    if (showsOrientation) stencilSelectionDidChange();
}

// ---- configuration ----------------------------------------------------------------------

fnd::Value ZDIAllStencils::configuration() {
    fnd::Dictionary d;
    d["filterString"] = fnd::Value(detail_->filterString());
    d["searchString"] = fnd::Value(navigation_->searchString());
    fnd::Array keys;
    for (const auto& k : navigation_->selectedStencilsArchive()) keys.push_back(fnd::Value(k));
    d["selectedStencils"] = fnd::Value(keys);
    // A browser whose view was never built reports the default position, so saving a configuration
    // does not build one.
    d["splitPosition"] = fnd::Value(isViewLoaded() ? splitPosition() : DefaultSplitPosition);
    d["splitterOrientation"] = fnd::Value(vertical_);
    return fnd::Value(d);
}

void ZDIAllStencils::loadConfiguration(const fnd::Value& c) {
    // Built first because setSearchString and setFilterString write into the fields only when the
    // view exists.
    view();
    // A configuration without an orientation means side by side.
    const bool vertical = c["splitterOrientation"].isNull() ? true : c["splitterOrientation"].boolValue(true);
    // Has to come before the split position is restored, as changing the orientation moves the
    // divider.
    if (vertical != vertical_) toggleSplitViewOrientation(vertical ? 0 : 1);
    setSearchString(c["searchString"].stringValue());
    setFilterString(c["filterString"].stringValue());
    std::vector<std::string> keys;
    // Entries that are not strings are skipped, and the rest of the selection is still restored.
    for (const fnd::Value& k : c["selectedStencils"].arrayValue())
        if (k.isString()) keys.push_back(k.stringValue());
    navigation_->setSelectedStencils(keys);
    navigation_->reload();
    // Last, so nothing above moves the divider again.
    setSplitPosition(c["splitPosition"].isNull() ? DefaultSplitPosition : c["splitPosition"].realValue(DefaultSplitPosition));
}

// ---- menus and actions ------------------------------------------------------------------

std::shared_ptr<kit::Menu> ZDIAllStencils::actionMenu(const std::vector<std::string>& stencils, bool withGearImage) {
    auto menu = std::make_shared<kit::Menu>(fnd::localizedString("Stencil Actions"));
    if (withGearImage) menu->addItem("⚙", {});
    // Each item gets its own copy of the paths, so it acts on the stencils the menu was built for
    // even if the selection changes while it is open.
    auto add = [&](const char* title, const char* action, bool needsStencils) {
        kit::MenuItem* item = menu->addItem(fnd::localizedString(title), sel(action));
        item->setTarget(this);
        item->setRepresentedObject(stencils);
        // Items that need a stencil are greyed out for an empty list; New Stencil works without
        // one.
        item->setEnabled(!needsStencils || !stencils.empty());
    };
    // Visio stencils are not edited in place: only a copy of them is.
    std::vector<std::string> editable;
    for (const std::string& s : stencils)
        if (!ZDIStencilPresenter::isVisioStencil(s)) editable.push_back(s);
    if (!editable.empty()) {
        add("Edit Stencil", "editResources:", true);
        // add stored the full list, so it is replaced by the editable part. With one ordinary and
        // one Visio stencil, Edit Stencil opens the first while Edit a Copy handles both; with
        // Visio stencils alone, Edit Stencil is left out.
        menu->items().back()->setRepresentedObject(editable);
    }
    add("Edit a Copy", "editACopy:", true);
    add("Show in File Manager", "showInFileManager:", true);
    menu->addItem(kit::MenuItem::separatorItem());
    add("Open in New Window", "showInWindow:", true);
    menu->addItem(kit::MenuItem::separatorItem());
    add("New Stencil", "newStencil:", false);
    menu->addItem(kit::MenuItem::separatorItem());
    kit::MenuItem* link = menu->addItem(fnd::localizedString("Link Folder…"), sel("linkStencilFolder:"));
    link->setTarget(this);
    // A template picture: drawn in the menu's text colour, light on a dark menu.
    kit::Image::RenderOptions linkPicture;
    linkPicture.size = {16, 16};
    linkPicture.tint = kit::paletteColor(kit::PaletteRole::WindowText);
    link->setImage(kit::ImageRegistry::shared().render("ZUIAddLinkedFolderTemplate", linkPicture));
    // Taken from the rows selected in the list, not from the stencils passed in, because a linked
    // folder is a group row and not a stencil.
    const std::vector<std::string> linked = selectedLinkedFolders();
    kit::MenuItem* unlink = menu->addItem(fnd::localizedString("Remove Linked Folder"), sel("unlinkStencilFolder:"));
    unlink->setTarget(this);
    unlink->setRepresentedObject(linked);
    unlink->setEnabled(!linked.empty());
    return menu;
}

std::vector<std::string> ZDIAllStencils::selectedLinkedFolders() const {
    std::vector<std::string> out;
    const auto& rows = navigation_->rows();
    for (long r : navigation_->selectedRows())
        if (r >= 0 && r < static_cast<long>(rows.size())) {
            // Only a group that is itself marked as linked counts, with a path that can be given
            // back to unlinkFolder.
            const ZDStencilSourceItem& item = *rows[static_cast<std::size_t>(r)].item;
            if (item.kind == ZDStencilSourceItem::Group && item.isLinkedFolder && !item.path.empty())
                out.push_back(item.path);
        }
    return out;
}

void ZDIAllStencils::linkStencilFolder(kit::Object*) {
    auto panel = kit::OpenPanel::openPanel();
    panel->setCanChooseFiles(false);
    panel->setCanChooseDirectories(true);
    panel->setAllowsMultipleSelection(true);
    panel->setTitle(fnd::localizedString("Link Stencil Folder"));
    // The panel is captured by value so that it can still be asked for its folders when the sheet
    // ends. The later step gets a copy of the list and nothing of the browser, which may be closed
    // by then.
    panel->beginSheetModalForWindow(view_ ? view_->window() : nullptr, [panel](kit::ModalResponse response) {
        if (response != kit::ModalResponseOK) return;
        // After the panel has gone: a refusal is shown in an alert of its own.
        kit::performLater([folders = panel->URLs()] { linkStencilFolders(folders); });
    });
}

// Tries every folder: one that is refused gets its own error with the reason, and the loop goes on
// to the next.
void ZDIAllStencils::linkStencilFolders(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        std::string reason;
        if (ZDStencilResources::shared().linkFolder(folder, &reason)) continue;
        // The placeholder is replaced by the folder's last name, so /home/Shapes shows as Shapes.
        // A translation without the placeholder is shown as it stands.
        std::string message = fnd::localizedString("The folder \u201c%@\u201d could not be linked.");
        if (auto at = message.find("%@"); at != std::string::npos)
            message.replace(at, 2, fs::path(folder).filename().string());
        kit::DocumentController::shared().presentError(fnd::Error("ZDStencilErrorDomain", 1, message, reason));
    }
}

void ZDIAllStencils::unlinkStencilFolder(kit::Object* sender) {
    // The current selection is used when the sender brings no list. The pointer form of any_cast
    // gives null for another type instead of throwing.
    std::vector<std::string> folders = selectedLinkedFolders();
    if (auto* item = dynamic_cast<kit::MenuItem*>(sender))
        if (auto* list = std::any_cast<std::vector<std::string>>(&item->representedObject())) folders = *list;
    for (const std::string& folder : folders) ZDStencilResources::shared().unlinkFolder(folder);
}

std::shared_ptr<kit::Menu> ZDIAllStencils::viewOptionsMenu() {
    auto menu = std::make_shared<kit::Menu>(fnd::localizedString("Stencil View Options"));
    // An entry without an action is a disabled heading. The tag is the value the action reads
    // back, and validateMenuItem compares it with the current setting to place the tick.
    auto add = [&](const char* title, const char* action, long tag, int indent) {
        kit::MenuItem* item = menu->addItem(fnd::localizedString(title), action ? sel(action) : kit::Selector());
        if (action) item->setTarget(this);
        else item->setEnabled(false);
        item->setTag(tag);
        item->setIndentationLevel(indent);
        return item;
    };
    add("Show As", nullptr, 0, 0);
    // These tags are passed on as the detail controller's view mode, so they must stay in step
    // with its values.
    add("Grid", "changeStencilViewMode:", 0, 1);
    add("List", "changeStencilViewMode:", 1, 1);
    add("Palette", "changeStencilViewMode:", 2, 1);
    menu->addItem(kit::MenuItem::separatorItem());
    add("Background", nullptr, 0, 0);
    // The tags are the detail controller's colour values, which do not follow the order shown:
    // White is 2 and Black is 1.
    add("Stencil Canvas", "changeStencilBackgroundColor:", 0, 1);
    add("White", "changeStencilBackgroundColor:", 2, 1);
    add("Black", "changeStencilBackgroundColor:", 1, 1);
    // The palette mode has no sort order, row or layer entries. The menu's contents depend on the
    // mode, so changing it calls for a new menu.
    if (detail_->stencilViewMode() != ZDStencilDetailController::StencilPaletteViewMode) {
        menu->addItem(kit::MenuItem::separatorItem());
        add(detail_->stencilViewMode() == ZDStencilDetailController::StencilWellViewMode ? "Reverse Grid Order"
                                                                                          : "Reverse List Order",
            "toggleGraphicSortOrder:", 0, 0);
        if (detail_->stencilViewMode() == ZDStencilDetailController::StencilListViewMode) {
            menu->addItem(kit::MenuItem::separatorItem());
            add("Row Height", nullptr, 0, 0);
            add("Compact", "changeStencilListRowHeight:", 1, 1);
            add("Maximum", "changeStencilListRowHeight:", 0, 1);
            menu->addItem(kit::MenuItem::separatorItem());
            add("Visible Metadata", nullptr, 0, 0);
            // These tags index the table in listShowKey, so the two orders must be changed
            // together.
            add("Object Name", "changeStencilListShow:", 0, 1);
            add("Dimensions", "changeStencilListShow:", 1, 1);
            add("Notes", "changeStencilListShow:", 2, 1);
            add("Custom Data", "changeStencilListShow:", 3, 1);
        }
        menu->addItem(kit::MenuItem::separatorItem());
        add("Show objects on non-printing layers", "changeStencilListShowNonPrinting:", 0, 0);
    }
    return menu;
}

// Replaces both menus outright, since their entries depend on the selection and the view mode.
// Without a view there is nothing to do, as loadView calls this when it has built one.
void ZDIAllStencils::updateMenus() {
    if (!view_) return;
    if (view_->gear) view_->gear->setContextMenu(actionMenu(menuStencils_, false));
    if (view_->options) view_->options->setContextMenu(viewOptionsMenu());
}

// The list an item carries comes first, even if it is empty. The selection stands in for a sender
// that is not a menu item or carries no list.
std::vector<std::string> ZDIAllStencils::menuStencils(kit::Object* sender) const {
    if (auto* item = dynamic_cast<kit::MenuItem*>(sender))
        if (auto* list = std::any_cast<std::vector<std::string>>(&item->representedObject())) return *list;
    return menuStencils_;
}

bool ZDIAllStencils::validateMenuItem(kit::MenuItem& item) {
    // Sets ticks by action name and leaves other items as they are. For the row height, tag 1 is
    // ticked when the compact preference is on and tag 0 when it is off: with compact off, tag 0
    // compares false with false and is ticked.
    const std::string name(item.action().name());
    if (name == "changeStencilViewMode:")
        item.setState(item.tag() == detail_->stencilViewMode() ? kit::ControlState::On : kit::ControlState::Off);
    else if (name == "changeStencilBackgroundColor:")
        item.setState(item.tag() == detail_->stencilBackgroundColor() ? kit::ControlState::On : kit::ControlState::Off);
    else if (name == "toggleGraphicSortOrder:")
        item.setState(detail_->displaysReversedZOrder() ? kit::ControlState::On : kit::ControlState::Off);
    else if (name == "changeStencilListRowHeight:")
        item.setState((item.tag() == 1) == detail_->listPreference(ZDStencilListViewCompactPreference) ? kit::ControlState::On
                                                                                                    : kit::ControlState::Off);
    else if (name == "changeStencilListShow:")
        item.setState(detail_->listPreference(listShowKey(item.tag())) ? kit::ControlState::On : kit::ControlState::Off);
    else if (name == "changeStencilListShowNonPrinting:")
        item.setState(detail_->showsNonPrintingGraphics() ? kit::ControlState::On : kit::ControlState::Off);
    // Validation changes ticks only; whether an item can be chosen was settled when the menu was
    // built.
    return item.isEnabled();
}

// Opens each stencil as a document. The completion captures nothing of the browser, so it can
// report an error even after the browser has gone.
void ZDIAllStencils::editResources(kit::Object* sender) {
    for (const std::string& path : menuStencils(sender))
        kit::DocumentController::shared().openDocumentWithContentsOfURL(
            path, true, [](std::shared_ptr<kit::Document>, bool, std::optional<fnd::Error> error) {
                if (error) kit::DocumentController::shared().presentError(*error);
            });
}

void ZDIAllStencils::editACopy(kit::Object* sender) {
    // The document controller makes the untitled copy (copyAndEditPalette:).
    for (const std::string& path : menuStencils(sender)) {
        // The action reads its path from a menu item, one path at a time, so a temporary item
        // brings it. It lives just for the call.
        kit::MenuItem carrier;
        carrier.setRepresentedObject(path);
        kit::Application::shared().sendAction(sel("copyAndEditPalette:"), nullptr, &carrier);
    }
}

void ZDIAllStencils::showInFileManager(kit::Object* sender) {
    const auto paths = menuStencils(sender);
    // All paths go in one call, so the file manager is asked once; an empty selection does not
    // bring it up.
    if (!paths.empty()) kit::Workspace::shared().activateFileViewerSelectingURLs(paths);
}

void ZDIAllStencils::showInWindow(kit::Object* sender) {
    for (const std::string& path : menuStencils(sender)) openStencilInWindow(path);
}

void ZDIAllStencils::newStencil(kit::Object* sender) {
    kit::Application::shared().sendAction(sel("newPalette:"), nullptr, sender);
}

void ZDIAllStencils::openStencilInWindow(const std::string& path) {
    if (path.empty()) return;
    // Used when the browser is not in a window; otherwise the new one is placed relative to it.
    draw::Point at{100, 600};
    if (view_ && view_->window()) {
        const draw::Rect f = view_->window()->frame();
        // The origin is at the bottom left, so the top edge is y plus height. A frame at (200,
        // 100) of 600 by 500 gives (230, 570), a little in and down, so the new window does not
        // hide the old one's corner.
        at = {f.origin.x + 30, f.origin.y + f.size.height - 30};
    }
    ZDInspectorRegistry::inspectorRegistryForMainWindow()->addFloatingStencil(path, at, true, true);
}

void ZDIAllStencils::detachStencils() {
    draw::Point at{100, 600};
    if (view_ && view_->window()) {
        const draw::Rect f = view_->window()->frame();
        // The top left corner itself, not shifted: the torn-off window takes the place of the
        // browser it came from.
        at = {f.origin.x, f.origin.y + f.size.height};
    }
    ZDFloatingStencilWindow* w = ZDInspectorRegistry::inspectorRegistryForMainWindow()->openStencilBrowserWindowAtPoint(at);
    // Copies search, filter, selection and divider to the new window. This is done before the
    // popover closes, while this browser's view is still there to be read.
    if (w && w->stencilBrowser()) w->stencilBrowser()->loadConfiguration(configuration());
    // popoverDidClose clears popover_ when the popover reports that it has closed.
    if (popover_) popover_->performClose(nullptr);
    fnd::UserDefaults::standardUserDefaults().setInteger(StencilBrowserDisplayPreferenceKey, 1);
}

void ZDIAllStencils::detachStencilsAction(kit::Object*) { detachStencils(); }

void ZDIAllStencils::toggleSplitViewOrientationAction(kit::Object*) { toggleSplitViewOrientation(vertical_ ? 1 : 0); }

void ZDIAllStencils::toggleSplitViewCollapsedAction(kit::Object*) { toggleSplitViewCollapsed(); }

void ZDIAllStencils::changeStencilViewMode(kit::Object* sender) {
    if (auto* item = dynamic_cast<kit::MenuItem*>(sender)) detail_->setStencilViewMode(static_cast<int>(item->tag()));
    // The options menu has different entries in each mode, so a new tick is not enough.
    updateMenus();
}

// No new menu is needed: the entries stay the same and validateMenuItem moves the tick.
void ZDIAllStencils::changeStencilBackgroundColor(kit::Object* sender) {
    if (auto* item = dynamic_cast<kit::MenuItem*>(sender)) detail_->setStencilBackgroundColor(static_cast<int>(item->tag()));
}

void ZDIAllStencils::toggleGraphicSortOrder(kit::Object*) { detail_->toggleGraphicSortOrder(); }

const char* ZDIAllStencils::listShowKey(long tag) {
    static const char* const keys[] = {ZDStencilListViewShowNamePreference, ZDStencilListViewShowDimensionsPreference,
                                       ZDStencilListViewShowNotesPreference, ZDStencilListViewShowMetadataPreference};
    // A tag outside the table takes the nearest entry: -1 gives the name key and 7 the custom data
    // key.
    return keys[std::clamp(tag, 0L, 3L)];
}

// Sets the preference from the tag, so choosing the ticked height again changes nothing, unlike
// the metadata entries below, which switch over at each choice.
void ZDIAllStencils::changeStencilListRowHeight(kit::Object* sender) {
    if (auto* item = dynamic_cast<kit::MenuItem*>(sender))
        detail_->setListPreference(ZDStencilListViewCompactPreference, item->tag() == 1);
}

void ZDIAllStencils::changeStencilListShow(kit::Object* sender) {
    if (auto* item = dynamic_cast<kit::MenuItem*>(sender)) {
        const char* key = listShowKey(item->tag());
        detail_->setListPreference(key, !detail_->listPreference(key));
    }
}

void ZDIAllStencils::changeStencilListShowNonPrinting(kit::Object*) {
    detail_->setShowsNonPrintingGraphics(!detail_->showsNonPrintingGraphics());
}

const kit::ActionTable& ZDIAllStencils::actionTable() const {
    // Built once and shared by all browsers, on top of the base class's table so that inherited
    // actions still work. A name here must match the string given to sel when the menu is built,
    // including the colon.
    static const kit::ActionTable table = kit::ActionTable::of<ZDIAllStencils>(
        kit::ViewController::actionTable(),
        {{"editResources:", &ZDIAllStencils::editResources},
         {"editACopy:", &ZDIAllStencils::editACopy},
         {"showInFileManager:", &ZDIAllStencils::showInFileManager},
         {"showInWindow:", &ZDIAllStencils::showInWindow},
         {"newStencil:", &ZDIAllStencils::newStencil},
         {"linkStencilFolder:", &ZDIAllStencils::linkStencilFolder},
         {"unlinkStencilFolder:", &ZDIAllStencils::unlinkStencilFolder},
         {"detachStencils:", &ZDIAllStencils::detachStencilsAction},
         {"toggleSplitViewOrientation:", &ZDIAllStencils::toggleSplitViewOrientationAction},
         {"toggleSplitViewCollapsed:", &ZDIAllStencils::toggleSplitViewCollapsedAction},
         {"changeStencilViewMode:", &ZDIAllStencils::changeStencilViewMode},
         {"changeStencilBackgroundColor:", &ZDIAllStencils::changeStencilBackgroundColor},
         {"toggleGraphicSortOrder:", &ZDIAllStencils::toggleGraphicSortOrder},
         {"changeStencilListShowNonPrinting:", &ZDIAllStencils::changeStencilListShowNonPrinting},
         {"changeStencilListRowHeight:", &ZDIAllStencils::changeStencilListRowHeight},
         {"changeStencilListShow:", &ZDIAllStencils::changeStencilListShow}});
    return table;
}

// ---- downloads and Recents --------------------------------------------------------------

namespace {
ZDIAllStencils::DownloadedStencilStore& downloadedStencilStore() {
    static ZDIAllStencils::DownloadedStencilStore store;
    return store;
}
}  // namespace

void ZDIAllStencils::setDownloadedStencilStore(DownloadedStencilStore store) { downloadedStencilStore() = std::move(store); }

// Stores a download and shows it. A store that was set decides where the file goes; otherwise it
// is written to a temporary place and copied into the user's stencils folder. A failure is
// reported in the detail pane and leaves the selection alone.
void ZDIAllStencils::didDownloadStencil(const ZLFileWrapper& file) {
    // Stays empty when the copy fails, which ends the method below without a second message.
    std::string stored;
    if (downloadedStencilStore()) {
        auto result = downloadedStencilStore()(file);
        if (!result.ok()) {
            detail_->presentError(result.error());
            return;
        }
        stored = result.value();
        // The browsers and their searches learn of the new file now.
        ZDStencilResources::shared().updateFolders();
    } else {
        auto staged = ZDKessavaleView::storeDownload(file);
        if (!staged.ok()) {
            detail_->presentError(staged.error());
            return;
        }
        // moveStencilToContainer reports its own error. The temporary folder is removed in either
        // case, and not before the copy is finished.
        if (auto copy = moveStencilToContainer(staged.value())) stored = *copy;
        std::error_code ec;
        fs::remove_all(fs::path(staged.value()).parent_path(), ec);  // the download's private folder
    }
    std::error_code ec;
    // Guards against a store that reports success without leaving a file at that path.
    if (stored.empty() || !fs::exists(stored, ec)) return;
    navigation_->selectStencilAtPath(stored);
    // The path is also given to the detail pane directly, so the new stencil is shown whether or
    // not the list has a row for it.
    showStencil(stored);
}

// Copies the stencil into the user's folder and returns the new path, or nothing after showing an
// error. The source is left in place; didDownloadStencil removes it.
std::optional<std::string> ZDIAllStencils::moveStencilToContainer(const std::string& path) {
    const fs::path source(path);
    const fs::path folder = ZDStencilResources::shared().userStencilsFolder();
    std::error_code ec;
    // A failure here is not reported at once, as the copy below then fails too and brings the
    // message.
    fs::create_directories(folder, ec);
    // Starts with the source's own name. If Arrows.stencil is taken, the loop tries "Arrows
    // 2.stencil", then "Arrows 3.stencil", keeping the extension at the end.
    fs::path dest = folder / source.filename();
    // A stencil of that name stays: the copy gets a number.
    for (int n = 2; fs::exists(dest, ec); ++n)
        dest = folder / (source.stem().string() + " " + std::to_string(n) + source.extension().string());
    // Recursive because a stencil can be a folder with files inside as well as a single file.
    fs::copy(source, dest, fs::copy_options::recursive, ec);
    if (ec) {
        // Clears away a half-made copy. The loop chose a name that was not in use, so no existing
        // stencil is removed.
        fs::remove_all(dest);
        fnd::Error error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError,
                         fnd::localizedString("The stencil could not be copied into your stencils folder."),
                         ec.message());
        detail_->presentError(error);
        return std::nullopt;
    }
    // Done before returning, so the folder lists know the file when the caller selects it.
    ZDStencilResources::shared().updateFolders();
    return dest.string();
}

void ZDIAllStencils::updateRecentsStencilWithGraphicsOnPasteboard(kit::Pasteboard& pasteboard) {
    // Read before the update, which may create the Recents file. Only its first appearance adds
    // something to the list; later saves reach the detail pane through the did-save handler.
    const bool hadRecents = !navigation_->recentsStencilURL().empty();
    if (recents_->updateWithGraphicsOnPasteboard(pasteboard) && !hadRecents) reloadStencils();
}

// ---- popover ----------------------------------------------------------------------------

bool ZDIAllStencils::popoverShouldDetach() const {
    const fnd::UserDefaults& d = fnd::UserDefaults::standardUserDefaults();
    // The value is fetched as an object first to tell a key that was never set, which means yes,
    // from one set to no.
    const fnd::Value v = d.objectForKey(StencilsCanDetachWithHeaderClickKey);
    return v.isNull() ? true : d.boolForKey(StencilsCanDetachWithHeaderClickKey);
}

void ZDIAllStencils::popoverWillShow(kit::Popover&) {
    // A browser that is already side by side keeps its divider where it was.
    if (vertical_) return;
    view();
    // Measured first and applied after the toggle, which puts the divider at its own default. A
    // browser 600 wide gives the list 200 instead of 300.
    const double third = view_->bounds().size.width / 3;
    toggleSplitViewOrientation(0);
    setSplitPosition(third);
}

void ZDIAllStencils::popoverDidClose(kit::Popover& popover) {
    // Compared by address, so the closing of another popover does not clear the current one.
    if (popover_ == &popover) popover_ = nullptr;
}
