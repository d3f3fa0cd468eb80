/*
 * Builds the widget's views and keeps its chits in step with the selection. A selection change
 * reaches updateGraphics, which may wait out a script burst; update then queues one
 * performQueuedUpdate for the next turn, and that hands the chosen graphics to setGraphics. There
 * snapshots go to the shared worker, whose answer comes back as cells for
 * updateStylesMatrixWithCells. The view starts in view_ and moves out once, to a host through
 * takeView or to the panel, while root_ goes on pointing at it.
 */
#include "inspectors.subproj/ZDStyleWidgetController.h"

#include <algorithm>

#include "AppleScript/ZDScriptCommand.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDModel.h"
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"
#include "inspectors.subproj/ZDStyleChitClassifier.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/TableGroup.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "inspectors.subproj/controls/ZDStyleCell.h"
#include "inspectors.subproj/controls/ZDStyleMatrix.h"
#include "inspectors.subproj/controls/ZDStyleShelf.h"
#include "kit/Screen.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace {

// The box inside is 12 smaller each way, 224 by 98, and the rows must fit in it: the nine chits of
// 22 end at 6 + 198 = 204, the eight shelf slots of 24 at 198.
constexpr double Width = 236, Height = 110;
constexpr int ShelfSlots = 8;

// The largest scale of all screens, so chits are sharp on whichever one the widget shows; never
// below 1, even with no screens listed.
double largestScreenScale() {
    double scale = 1;
    for (const auto& s : kit::Screen::screens()) scale = std::max(scale, s.backingScaleFactor());
    return scale;
}

// The canvas background graphic (which belongs to no layer) of its canvas.
bool isCanvasBackground(const Graphic& g) {
    // The flag alone is not enough when the graphic has a model: it must also be the very graphic
    // the model uses as its background. Without a model the flag decides.
    if (!g.isCanvasBackgroundGraphic()) return false;
    ZDModel* model = g.model();
    return !model || model->canvasBackgroundGraphic().get() == &g;
}

}  // namespace

ZDStyleWidgetController::ZDStyleWidgetController() {
    // Read once per widget, at construction, and set for all cells together.
    ZDStyleCell::setScreenScale(largestScreenScale());
    view_ = std::make_unique<kit::View>(draw::Rect{0, 0, Width, Height});
    root_ = view_.get();
    auto box = std::make_unique<ZDStyleBox>(draw::Rect{6, 6, Width - 12, Height - 12});
    // Flipped content: rows from the top.
    allStyles_ = box->addSubview(std::make_unique<ZDStyleMatrix>(draw::Rect{6, 6, 22, 22}, true));
    // Nine places, one for each code in ZDStyleChitOrder, so a full set of aspects fits without
    // widening the row.
    styles_ = box->addSubview(std::make_unique<ZDStyleMatrix>(draw::Rect{6, 32, 22.0 * 9, 22}, true));
    shelf_ = box->addSubview(std::make_unique<ZDStyleShelfMatrix>(draw::Rect{6, 62, 24.0 * ShelfSlots, 24}, 1, ShelfSlots));
    allStyles_->setToolTip(fnd::localizedString("All styles of the selection"));
    styles_->setToolTip(fnd::localizedString("The styles of the selection"));
    shelf_->setToolTip(fnd::localizedString("Drop styles here to keep them"));
    // The matrices replace their tool tips with their cells'; their names stay.
    allStyles_->setAccessibilityTitle(allStyles_->toolTip());
    // Taken from the tool tip while it still holds the row's own name, before any chits are set.
    styles_->setAccessibilityTitle(styles_->toolTip());
    shelf_->setAccessibilityTitle(shelf_->toolTip());
    // Only ownership moves; the raw pointers to the matrices stay valid as long as the view tree
    // does.
    view_->addSubview(std::move(box));
}

ZDStyleWidgetController::~ZDStyleWidgetController() {
    // The timer and the observers call back through a plain this, so they have to go before the
    // members do. Work already queued is stopped differently: its weak reference to alive_ expires
    // with this object.
    invalidate();
    *alive_ = false;
}

void ZDStyleWidgetController::invalidate() {
    selectionToken_ = {};
    viewSelectionToken_ = {};
    if (deferredUpdateTimer_) deferredUpdateTimer_->invalidate();
    deferredUpdateTimer_.reset();
}

// Created on first call and never deleted, so its destructor does not run at exit.
ZDStyleWidgetController& ZDStyleWidgetController::shared() {
    static ZDStyleWidgetController* widget = new ZDStyleWidgetController();
    return *widget;
}

std::vector<unsigned> ZDStyleWidgetController::kindsForGraphic(const Graphic& g) {
    // Answers as setGraphics does, which skips plain groups too.
    if (dynamic_cast<const Group*>(&g) && !dynamic_cast<const TableGroup*>(&g)) return {};
    const std::vector<ZDStyleChitSnapshot> one{ZDStyleChitSnapshot::of(g)};
    // Runs at once on the calling thread, not on the worker. The only graphic is its own
    // representative, so every aspect it offers is kept.
    const ZDStyleChitClassification c = ZDClassifyStyleChits(one, isCanvasBackground(g));
    std::vector<unsigned> kinds;
    if (c.allStyles) kinds.push_back(ZDStyleKind::All);
    kinds.insert(kinds.end(), c.kinds.begin(), c.kinds.end());
    return kinds;
}

fnd::OperationQueue& ZDStyleWidgetController::cellStyleOperationQueue() {
    // Made on first use and kept for the process's life.
    static fnd::OperationQueue* queue = new fnd::OperationQueue("style chits");
    return *queue;
}

// Null once the view has left, whether to an earlier caller or to the panel.
std::unique_ptr<kit::View> ZDStyleWidgetController::takeView() {
    if (!view_ || panel_) return nullptr;
    hosted_ = true;
    return std::move(view_);
}

// Three independent ways to count as shown: the test switch, a visible panel, or a host whose
// window is visible with the view not hidden in it.
bool ZDStyleWidgetController::isShowing() const {
    if (showingForTesting_ || (panel_ && panel_->isVisible())) return true;
    if (!hosted_ || !root_) return false;
    kit::Window* window = root_->window();
    return window && window->isVisible() && !root_->isHiddenOrHasHiddenAncestor();
}

void ZDStyleWidgetController::updateGraphics() {
    if (!isShowing()) return;
    // A script command 0.05 s ago leaves 0.15 s to wait; one 0.3 s ago gives -0.1, and the refresh
    // is asked for at once.
    const double wait = 0.2 - ZDScriptCommand::timeSinceLastScriptCommand();
    // Each request replaces the one still waiting, so a burst leaves a single timer, counted from
    // the latest command.
    if (deferredUpdateTimer_) deferredUpdateTimer_->invalidate();
    deferredUpdateTimer_.reset();
    if (wait > 0) {
        // A script's burst of changes refreshes once, after its last command.
        deferredUpdateTimer_ = fnd::RunLoop::main().scheduleTimer(wait, false, [this](fnd::Timer&) {
            deferredUpdateTimer_.reset();
            // Goes through update and not straight to the work, so the widget is checked again for
            // being shown and joins any refresh already queued.
            update();
        });
        return;
    }
    update();
}

void ZDStyleWidgetController::update() {
    if (!isShowing() || updateQueued_) return;
    // Further requests in this turn return above until the queued block clears the flag.
    updateQueued_ = true;
    fnd::RunLoop::main().performOnNextTurn([this, alive = std::weak_ptr<bool>(alive_)] {
        // The widget may be gone by the next turn; this must be checked before any member is
        // touched.
        if (alive.expired()) return;
        // Cleared before the work, so a request made while it runs queues another refresh instead
        // of being lost.
        updateQueued_ = false;
        performQueuedUpdate();
    });
}

void ZDStyleWidgetController::performQueuedUpdate() {
    // With no provider set the list is empty, and the background is tried as for an empty
    // selection.
    Graphics graphics = provider_ ? provider_() : Graphics{};
    if (graphics.empty()) {
        // Nothing selected: the canvas background, if the canvas has one;
        // else the chits stay as they are.
        std::shared_ptr<Graphic> background = backgroundProvider_ ? backgroundProvider_() : nullptr;
        if (!background) return;
        graphics.push_back(std::move(background));
    }
    setGraphics(graphics);
}

void ZDStyleWidgetController::setGraphics(const Graphics& graphics) {
    // The chit selection goes at once, though the chits themselves stay until the new answer
    // arrives.
    styles_->deselectAllChits();
    allStyles_->deselectAllChits();
    // Graphics but plain groups; tables only while nothing else came first.
    Graphics kept;
    // Counts the tables kept; while it equals kept.size(), nothing but tables has been kept.
    // Table, table, shape keeps all three, while shape, table or table, shape, table empties the
    // row.
    std::size_t tables = 0;
    for (const auto& g : graphics) {
        if (!g) continue;
        const bool table = dynamic_cast<const TableGroup*>(g.get()) != nullptr;
        // Skipped groups do not enter kept, so a table after a plain group still counts as coming
        // first.
        if (!table && dynamic_cast<const Group*>(g.get())) continue;
        if (!table) {
            kept.push_back(g);
        } else if (tables == kept.size()) {
            kept.push_back(g);
            ++tables;
        } else {
            // One late table discards everything gathered, and the rest of the list is not looked
            // at.
            kept.clear();
            break;
        }
    }
    if (kept.empty()) {
        updateStylesMatrixWithCells({});
        return;
    }
    std::shared_ptr<Graphic> representative = kept.front();
    // Settled here because it reads the graphic and its model, which the worker must not touch.
    const bool background = isCanvasBackground(*representative);
    // What the comparisons read, taken now: the worker never sees the graphics.
    // Graphics of more than one kind share no chit; their empty answer still
    // comes back in its turn, after the requests before it.
    auto snapshots = std::make_shared<std::vector<ZDStyleChitSnapshot>>();
    // Reads only the type, so a mixed selection is recognised before any styles are gathered.
    const auto kind = ZDStyleChitSnapshot::kindOf(*representative);
    const bool oneKind = std::all_of(kept.begin(), kept.end(),
                                     [&](const auto& g) { return ZDStyleChitSnapshot::kindOf(*g) == kind; });
    // Otherwise the list stays empty, and the classifier answers an empty list with no chits.
    if (oneKind) {
        snapshots->reserve(kept.size());
        for (const auto& g : kept) snapshots->push_back(ZDStyleChitSnapshot::of(*g));
    }
    // Shared by both blocks below: the worker fills it, and the completion reads it afterwards.
    auto result = std::make_shared<ZDStyleChitClassification>();
    ++classifications_;
    // The completion holds the representative itself, not its snapshot: the cells are made from
    // the live graphic, which is kept alive until then.
    cellStyleOperationQueue().addOperation(
        [snapshots, result, background](const fnd::Operation&) { *result = ZDClassifyStyleChits(*snapshots, background); },
        [this, alive = std::weak_ptr<bool>(alive_), result, representative](bool cancelled) {
            // A cancelled request leaves the chits as they are; alive is tested before this is
            // used.
            if (cancelled || alive.expired()) return;
            std::vector<std::shared_ptr<ZDStyleCell>> cells;
            auto add = [&](unsigned code) {
                auto cell = std::make_shared<ZDStyleCell>();
                cell->setCellStyle(code, representative);
                cells.push_back(std::move(cell));
            };
            // Must be added first: updateStylesMatrixWithCells looks for the all-styles cell only
            // at the front.
            if (result->allStyles) add(ZDStyleKind::All);
            for (unsigned code : result->kinds) add(code);
            updateStylesMatrixWithCells(std::move(cells));
        });
}

// Both rows are always replaced together, so an empty list clears them. With nine columns and
// three aspect cells, six empty ones are added; a list longer than the row is kept whole.
void ZDStyleWidgetController::updateStylesMatrixWithCells(std::vector<std::shared_ptr<ZDStyleCell>> cells) {
    // Unused places: no graphic, no kinds, nothing drawn, no click, no tip.
    auto empty = [] {
        auto cell = std::make_shared<ZDStyleCell>();
        cell->setCellStyle(0, nullptr);
        cell->setTransparent(true);
        return cell;
    };
    std::vector<std::shared_ptr<ZDStyleCell>> all;
    if (!cells.empty() && cells.front()->cellStyle() == ZDStyleKind::All) {
        all.push_back(cells.front());
        // Taken out so that the all-styles chit does not appear again in the second row.
        cells.erase(cells.begin());
    } else {
        all.push_back(empty());
    }
    all.front()->setTitleAsTooltip(true);
    // The row keeps its length: cells past the list stay, empty.
    const std::size_t columns = std::max(cells.size(), std::size_t(styles_->numberOfColumns()));
    while (cells.size() < columns) cells.push_back(empty());
    for (auto& c : cells) c->setTitleAsTooltip(true);
    allStyles_->setChits(std::move(all));
    styles_->setChits(std::move(cells));
}

// May be called again: the new tokens replace the old ones. It does not refresh by itself; the
// first refresh comes with a selection change or an explicit request.
void ZDStyleWidgetController::setGraphicsProvider(std::function<Graphics()> provider) {
    provider_ = std::move(provider);
    auto update = [this](const fnd::Notification&) { updateGraphics(); };
    auto& center = fnd::NotificationCenter::defaultCenter();
    selectionToken_ = center.addObserver(GraphicSelectionDidChangeNotification, nullptr, update);
    viewSelectionToken_ = center.addObserver(SelectionDidChangeNotification, nullptr, update);
}

// Asked only when the selection is empty, at the time of the refresh; setting it changes no chits.
void ZDStyleWidgetController::setBackgroundProvider(std::function<std::shared_ptr<Graphic>()> provider) {
    backgroundProvider_ = std::move(provider);
}

kit::Window& ZDStyleWidgetController::panel() {
    if (!panel_) {
        const draw::Rect screen = kit::Screen::mainScreenVisibleFrame();
        // Near the corner where x and y are largest: for a visible frame reaching 1440 by 900 the
        // origin is 1440 - 236 - 40 = 1164 and 900 - 110 - 80 = 710.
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
    // The panel has to be visible before the refresh is asked for, since updateGraphics does
    // nothing while the widget is not shown. Changes missed while it was closed are caught up
    // here.
    w.orderFront(nullptr);
    updateGraphics();
}

const kit::ActionTable& ZDStyleWidgetController::actionTable() const {
    // Built once for the class and chained to the Responder's table, so inherited actions still
    // resolve.
    static const kit::ActionTable table = kit::ActionTable::of<ZDStyleWidgetController>(
        kit::Responder::actionTable(), {{"toggleStyleTray:", &ZDStyleWidgetController::toggleStyleTray}});
    return table;
}
