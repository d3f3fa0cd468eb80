/*
 * Shows the graphics of the current canvas, or of all canvases, as a grid of bins below a canvas
 * pop-up and a matrix of style toggles. Notifications and user actions do not rebuild the grid
 * themselves: they set flags or record graphics in the helper and queue an update, which runs
 * later if the controller is still valid and its view sits in a window. That update hands the
 * helper the full list of graphics (a big update) or lets it look again at what was recorded (a
 * little one). The helper answers through its delegate calls, which refill or refresh the cells.
 * The view pointers are borrowed from the view tree and become null when the root view is
 * destroyed, so code that may run later tests them first.
 */
#include "sidebar/selection/ZDSelectionViewController.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "ZorvFoundation/ZFPreference.h"
#include "ZorvFoundation/ZFQueueSelectorOnce.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "kit/Menu.h"
#include "kit/PaletteColors.h"
#include "kit/PopUpButton.h"
#include "kit/ScrollView.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "sidebar/selection/ZDFilterMatrix.h"
#include "sidebar/selection/ZDSidebarBars.h"

namespace {
// The filter matrix starts at 32 and has three rows of FilterCellHeight: 32 + 3 * 18 = 86. A tenth
// filter tag would add a row and need a taller header.
constexpr double HeaderHeight = 86;
constexpr double FilterCellHeight = 18;
constexpr int FilterColumns = 3;
// The filter buttons' width: three fit a sidebar of 200 points.
constexpr double FilterCellWidth = 62;
// Shapes, lines, their fill, stroke and shadow, and line types and ends set
// graphics apart until the user chooses otherwise.
constexpr long DefaultFilter = 1 | 2 | 4 | 32 | 64 | 128;
}  // namespace

// ---- ZDSelectionBackgroundView --------------------------------------------------------

void ZDSelectionBackgroundView::setFrame(const draw::Rect& frame) {
    kit::View::setFrame(frame);
    kit::View* header = nullptr;
    // The header is recognised only as the first subview that is not a scroll view, so it must be
    // added before the empty-selection label, as loadView does.
    for (auto& v : subviews())
        if (!dynamic_cast<kit::ScrollView*>(v.get())) {
            header = v.get();
            break;
        }
    const double h = frame.size.height, w = frame.size.width;
    // Three points stay free between header and grid: with a header of 86 in a view of 400, top is
    // 89 and the scroll view gets 311.
    const double top = header ? header->frame().size.height + 3 : 0;
    // The header keeps its height and sticks to the upper edge (y = 314 for a view of 400). In a
    // view shorter than the header, y stops at 0 instead of going negative.
    if (header) header->setFrame({0, std::max(0.0, h - header->frame().size.height), w, header->frame().size.height});
    for (auto& v : subviews()) {
        auto* scroll = dynamic_cast<kit::ScrollView*>(v.get());
        if (!scroll) continue;
        // With no room below the header the grid is hidden, so it is not given a zero or negative
        // height. It is shown again as soon as a resize leaves room.
        if (top >= h) {
            scroll->setHidden(true);
        } else {
            scroll->setFrame({scroll->frame().origin.x, 0, w, h - top});
            scroll->setHidden(false);
        }
    }
    // Runs after the children have their new frames, because the listener measures the scroll
    // view's content width.
    if (onFrameChange) onFrameChange();
}

// ---- ZDSelectionViewController ----------------------------------------------------------

ZDSelectionViewController::ZDSelectionViewController() : title_(fnd::localizedString("Selection")) {
    // The default adds up to 231, which leaves font (8), image (16) and text (256) out of the
    // comparison.
    filterStylesPreference_ =
        ZFPreference::preferenceForKey(SelectionFilterPreferenceKey, fnd::Value(static_cast<long long>(DefaultFilter)));
    helper_.setSlabHelperDelegate(this);
    // The provider holds the preference itself, not the controller, and reads it at each call, so
    // a changed filter reaches the next update without being passed to the helper.
    helper_.setFilterProvider([pref = filterStylesPreference_] { return static_cast<long>(pref->integerValue()); });
}

ZDSelectionViewController::~ZDSelectionViewController() {
    invalidate();
    if (root_) {
        // The root view's callbacks capture this controller. They are cut here because the view
        // may be destroyed or resized after the controller is gone.
        root_->onDestroy = nullptr;
        root_->onFrameChange = nullptr;
    }
    // invalidate() drops the observers only on its first call, so this also covers those that
    // loadView registered after an earlier invalidate().
    tokens_.clear();
    cancelQueuedSelectors(this);
}

// May be called repeatedly: the bins are emptied each time, while observers and queued updates are
// dropped only the first time. Once invalid_ is set, queueUpdate() does nothing, so late
// notifications cannot fill the bins again.
void ZDSelectionViewController::invalidate() {
    helper_.clear();
    if (selectionMatrix_)
        for (GraphicCell* c : selectionMatrix_->cells()) c->setBin(nullptr);
    lastSelections_.clear();
    if (!invalid_) {
        invalid_ = true;
        tokens_.clear();
        cancelQueuedSelectors(this);
    }
}

// The order must match the titles array in loadView, which is read with the same index. 192 is 64
// | 128, so the line ends button carries the line type bit as well.
const std::vector<long>& ZDSelectionViewController::filterTags() {
    static const std::vector<long> tags{1, 2, 4, 8, 16, 32, 64, 192, 256};
    return tags;
}

// A tag added to filterTags() needs its own case here, or its button gets the general text.
std::string ZDSelectionViewController::toolTipForFilterTag(long tag) {
    switch (tag) {
        case 1: return fnd::localizedString("Differentiate by fill style");
        case 2: return fnd::localizedString("Differentiate by stroke style");
        case 4: return fnd::localizedString("Differentiate by shadow style");
        case 8: return fnd::localizedString("Differentiate by font style");
        case 16: return fnd::localizedString("Differentiate by image");
        case 32: return fnd::localizedString("Differentiate by shape style");
        case 64: return fnd::localizedString("Differentiate by line type");
        case 192: return fnd::localizedString("Differentiate by line ending");
        case 256: return fnd::localizedString("Differentiate by text style");
        default: return fnd::localizedString("Filter");
    }
}

// The names must match the selectors that loadView gives the pop-up and the filter matrix. The
// base class's table is passed along so that its actions stay reachable.
const kit::ActionTable& ZDSelectionViewController::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDSelectionViewController>(
        ZDPaneController::actionTable(), {{"updateCurrentCanvas:", &ZDSelectionViewController::updateCurrentCanvas},
                                          {"filterMatrixAction:", &ZDSelectionViewController::filterMatrixAction}});
    return table;
}

// Builds the view tree and keeps plain pointers into it. The views belong to their parents and the
// root to the caller, so these members are valid only until onDestroy runs.
std::unique_ptr<kit::View> ZDSelectionViewController::loadView() {
    const double width = 260, height = 400;
    auto root = std::make_unique<ZDSelectionBackgroundView>(draw::Rect{0, 0, width, height});
    root_ = root.get();

    // The header: the canvas pop-up over the filter matrix.
    auto header = ZDStyleSelectionFilter::make({0, height - HeaderHeight, width, HeaderHeight});
    header->setAutoresizesSubviews(true);
    auto popUp = std::make_unique<kit::PopUpButton>(draw::Rect{6, 4, width - 12, 24});
    popUp->setAutoresizingMask(kit::View::WidthSizable);
    popUp->setTarget(this);
    popUp->setAction(kit::Selector("updateCurrentCanvas:"));
    modelNamesButton_ = header->addSubview(std::move(popUp));

    static const char* titles[] = {"Fill", "Stroke", "Shadow", "Font", "Image", "Shape", "Line Type", "Line Ends", "Text"};
    auto prototype = std::make_shared<kit::ButtonCell>("", kit::ButtonType::PushOnPushOff);
    // Rounds up to whole rows: nine tags give (9 + 2) / 3 = 3 rows, ten would give 4.
    const int rows = static_cast<int>((filterTags().size() + FilterColumns - 1) / FilterColumns);
    auto filter = std::make_unique<ZDFilterMatrix>(draw::Rect{6, 32, width - 12, rows * FilterCellHeight});
    filter->setPrototype(prototype);
    filter->renewRows(rows, FilterColumns);
    filter->setCellSize({FilterCellWidth, FilterCellHeight});
    filter->setIntercellSpacing({-2, 0});
    filter->setTarget(this);
    filter->setAction(kit::Selector("filterMatrixAction:"));
    const long value = static_cast<long>(filterStylesPreference_->integerValue());
    auto cells = filter->cells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Rounding up can leave more cells than tags. The spare ones are disabled and get no tag
        // or title.
        if (i >= filterTags().size()) {
            cells[i]->setEnabled(false);
            continue;
        }
        const long tag = filterTags()[i];
        cells[i]->setTag(tag);
        cells[i]->setTitle(fnd::localizedString(titles[i]));
        cells[i]->setState((value & tag) ? kit::ControlState::On : kit::ControlState::Off);
        int r = 0, c = 0;
        filter->getRow(r, c, cells[i]);
        // The tool tip area is taken from the cell's frame, so cell size and spacing have to be
        // set before this loop.
        filter->addToolTipRect(filter->cellFrameAtRow(r, c), toolTipForFilterTag(tag));
    }
    filterMatrix_ = header->addSubview(std::move(filter));
    root->addSubview(std::move(header));

    // The grid in its scroll view.
    auto scroll = std::make_unique<kit::ScrollView>(draw::Rect{0, 0, width, height - HeaderHeight - 3});
    scroll->setHasVerticalScroller(true);
    scroll->setHasHorizontalScroller(true);
    auto grid = std::make_unique<GraphicMatrix>(draw::Rect{0, 0, width, 0});
    grid->setSelectionInspector(this);
    grid->setDocumentWindow(handedWindow());
    grid->setCellSize(GraphicCell::cellSize());
    // The pointer is taken before the move below, after which grid is empty.
    selectionMatrix_ = grid.get();
    scroll->setDocumentView(std::move(grid));
    scrollView_ = root->addSubview(std::move(scroll));

    auto empty = kit::TextField::labelWithString({10, (height - HeaderHeight) / 2, width - 20, 20},
                                                 fnd::localizedString("No Selection"));
    empty->setAutoresizingMask(kit::View::WidthSizable);
    // Hidden until an update has finished; showEmptyTitleIfNeeded() then decides from the number
    // of bins.
    empty->setHidden(true);
    emptySelectionTitle_ = root->addSubview(std::move(empty));

    // Cells as wide as whole cells fill the visible width.
    const double visible = scrollView_->contentView()->bounds().size.width;
    const double cw = GraphicCell::cellSize().width;
    // Shares the leftover width among the columns. With 260 visible and cells of 80, n is 3 and
    // the spare 20 widens each cell to trunc(86.67) = 86. Rounding down keeps three cells within
    // 260, so updateSelectionMatrixSize() arrives at three columns too. A width below one cell
    // leaves the size alone.
    const int n = static_cast<int>(visible / cw);
    if (n >= 1)
        selectionMatrix_->setCellSize({std::trunc(cw + (visible - cw * n) / n), GraphicCell::cellSize().height});
    updateSelectionMatrixSize();
    updateFilterMatrixSize();
    root->onFrameChange = [this] { scrollViewFrameChanged(); };
    // The view may go away before the controller (with its window).
    root->onDestroy = [this] {
        // Frame changes, notifications and queued updates test these pointers, so clearing them
        // keeps the controller from reaching into destroyed views.
        root_ = nullptr;
        selectionMatrix_ = nullptr;
        scrollView_ = nullptr;
        filterMatrix_ = nullptr;
        modelNamesButton_ = nullptr;
        emptySelectionTitle_ = nullptr;
    };
    observe();
    // While this is set, updateModelNames() chooses the current canvas and does not take index 0
    // for the user's choice of all canvases.
    firstDisplay_ = true;
    return root;
}

// The observers are registered for any sender. Graphic changes are therefore checked with
// isOurDocument() before they are used; the other notifications only set a flag, queue an update
// or refresh the pop-up.
void ZDSelectionViewController::observe() {
    auto& center = fnd::NotificationCenter::defaultCenter();
    auto add = [&](const char* name, std::function<void(const fnd::Notification&)> fn) {
        tokens_.push_back(center.addObserver(name, nullptr, std::move(fn)));
    };
    add(GraphicsDidChangeNotification, [this](const fnd::Notification& n) {
        if (isOurDocument(n.object)) graphicsDidChange(n);
    });
    add(ModelRemovedGraphicsNotification, [this](const fnd::Notification& n) {
        if (isOurDocument(n.object)) graphicsDidChange(n);
    });
    add(LayerDidChangeInModelNotification, [this](const fnd::Notification&) {
        // A layer change asks for a full rebuild, whereas a selection change below only asks for
        // the selected members to be counted again.
        helper_.setHasChangedInABigWay(true);
        setNeedsUpdate();
    });
    add(GraphicSelectionDidChangeNotification, [this](const fnd::Notification&) {
        helper_.setSelectionChanged(true);
        setNeedsUpdate();
    });
    add(ModelDidChangeNotification, [this](const fnd::Notification&) { updateModelNames(); });
    add(DocumentDidChangeNotification, [this](const fnd::Notification&) { updateModelNames(); });
}

// The sender is only compared by address with the portfolio and its canvases, not dereferenced.
// Without a portfolio or a sender the answer is false.
bool ZDSelectionViewController::isOurDocument(const void* object) const {
    DravelViewModel* vm = handedWindow() ? handedWindow()->viewModel() : nullptr;
    ZDPortfolio* portfolio = vm ? vm->portfolio() : nullptr;
    if (!portfolio || !object) return false;
    if (object == portfolio) return true;
    for (auto& m : portfolio->models())
        if (m.get() == object) return true;
    return false;
}

kit::View* ZDSelectionViewController::slabContentView() const { return scrollView_ ? scrollView_->superview() : nullptr; }

// Answers the window only while the loaded view sits in one. Queued updates use this test, so a
// detached view is not updated; handedWindow() alone would not tell.
ZDDocumentWindow* ZDSelectionViewController::documentWindow() const {
    return isViewLoaded() && root_ && root_->window() ? handedWindow() : nullptr;
}

// ---- hosting ----------------------------------------------------------------------

void ZDSelectionViewController::viewWillAppear() {
    view();
    setNeedsUpdate();
}

void ZDSelectionViewController::viewDidAppear() {
    view();
    // Must come before firstDisplay_ is cleared, so that the first filling of the pop-up lands on
    // the current canvas.
    updateModelNames();
    firstDisplay_ = false;
}

void ZDSelectionViewController::viewDidDisappear() {
    // The bins are rebuilt when the view shows again.
    clearBins();
}

// ---- updates ----------------------------------------------------------------------------

void ZDSelectionViewController::setNeedsUpdate() { queueUpdate(); }

void ZDSelectionViewController::queueUpdate() {
    if (invalid_) return;
    std::weak_ptr<bool> alive = alive_;
    queueSelectorOnce(this, "_updateIfValid", [this, alive] {
        // The weak pointer is tested first: if the controller is gone, reading invalid_ would
        // already touch freed memory.
        if (!alive.lock() || invalid_) return;
        if (documentWindow()) update();
    });
}

// Emptying lastSelections_ is what forces the rebuild later: as soon as a canvas is covered again,
// reallyReallyUpdate() does not find its selection there and does a big update.
void ZDSelectionViewController::clearBins() {
    lastSelections_.clear();
    helper_.clear();
    if (selectionMatrix_) {
        for (GraphicCell* c : selectionMatrix_->cells()) c->setBin(nullptr);
        selectionMatrix_->setNeedsDisplay(true);
    }
}

// Bins are kept only for a grid that can be seen: in a visible window, not hidden, with some
// height and at least 5 points wide. Otherwise they are cleared, and a later update that finds the
// grid visible builds them anew.
void ZDSelectionViewController::update() {
    ZDDocumentWindow* wc = documentWindow();
    const bool seen = wc && scrollView_ && scrollView_->window() && scrollView_->window()->isVisible() &&
                      !scrollView_->isHiddenOrHasHiddenAncestor() && scrollView_->frame().size.height != 0 &&
                      scrollView_->frame().size.width >= 5;
    if (seen) {
        reallyReallyUpdate();
        return;
    }
    clearBins();
}

void ZDSelectionViewController::reallyReallyUpdate() {
    // The helper may be re-entered while it works, for instance from its filter provider. A second
    // update then waits in the queue instead of changing bins that are being built.
    if (helper_.updateUnderWay()) {
        queueUpdate();
        return;
    }
    ZDDocumentWindow* wc = handedWindow();
    DravelViewModel* vm = wc ? wc->viewModel() : nullptr;
    std::vector<std::shared_ptr<ZDSelection>> selections;
    const std::vector<ZDModel*> models = modelsForSelectionMatrix();
    if (vm)
        for (ZDModel* m : models) {
            auto sel = vm->selectionForModel(m);
            // Another covered canvas brings a selection that was not there at the last big update,
            // and its graphics are in no bin yet, so a little update would not be enough.
            if (std::find(lastSelections_.begin(), lastSelections_.end(), sel) == lastSelections_.end())
                helper_.setHasChangedInABigWay(true);
            selections.push_back(sel);
        }
    // Catches a shrinking set: going from three canvases to one, the remaining selection is found
    // above and only the count (1 against 3) shows the change.
    if (selections.size() != lastSelections_.size()) helper_.setHasChangedInABigWay(true);
    if (!helper_.hasChangedInABigWay()) {
        ++littleUpdates_;
        helper_.littleUpdate(selections);
        return;
    }
    ++bigUpdates_;
    lastSelections_ = selections;
    // Removes the cells bound to the old bins before the helper replaces these.
    // selectedBinsReload() makes new cells afterwards.
    if (selectionMatrix_) selectionMatrix_->renewRows(0, selectionMatrix_->numberOfColumns());
    std::vector<std::shared_ptr<Graphic>> graphics;
    // Canvas order, then order within the canvas. It matters because a bin keeps its members in
    // the order added and takes the first as its sample.
    for (ZDModel* m : models)
        for (auto& g : m->graphics()) graphics.push_back(g);
    helper_.bigUpdate(graphics, selections);
}

void ZDSelectionViewController::rebuildSelectionMatrix() {
    if (!selectionMatrix_) return;
    for (GraphicCell* c : selectionMatrix_->cells()) c->resetState();
    updateSelectionMatrixSize();
    // Fetched again after the resize, since renewing rows may change which cells exist. All are
    // emptied first because the last row may have spares: seven bins in three columns make nine
    // cells, two of them without a bin.
    auto cells = selectionMatrix_->cells();
    for (GraphicCell* c : cells) c->setBin(nullptr);
    const auto& bins = helper_.selectionBins();
    for (std::size_t i = 0; i < bins.size() && i < cells.size(); ++i) {
        cells[i]->setBin(bins[i]);
        cells[i]->resetState();
    }
    selectionMatrix_->setNeedsDisplay(true);
}

void ZDSelectionViewController::updateSelectionMatrixSize() {
    if (!selectionMatrix_ || !scrollView_) return;
    const std::size_t bins = helper_.selectionBins().size();
    const double w = selectionMatrix_->cellSize().width;
    double W = scrollView_->contentView()->bounds().size.width;
    // At least two columns are kept, even when the grid becomes wider than the visible part. With
    // cells of 86 and 100 visible, W becomes 172 and seven bins take (7 + 1) / 2 = 4 rows; with
    // 260 visible they take three rows of three.
    if (W < 2 * w) W = 2 * w;
    const int columns = std::max(1, static_cast<int>(std::floor(W / w)));
    const int rows = static_cast<int>((bins + std::size_t(columns) - 1) / std::size_t(columns));
    selectionMatrix_->renewRows(rows, columns);
    selectionMatrix_->sizeToCells();
    draw::Size size = selectionMatrix_->frame().size;
    size.width = W;
    // Stretched to the visible height, so that a grid with few rows still covers the whole scroll
    // area.
    size.height = std::max(size.height, scrollView_->contentView()->bounds().size.height);
    selectionMatrix_->setFrameSize(size);
    selectionMatrix_->setNeedsDisplay(true);
}

// Spreads the columns over the width, within -6 to 1 points. For three cells of 62, a width of 248
// gives floor(20.67) = 20, cut to 1; 188 gives 0; 170 gives floor(-5.33) = -6. No columns or a
// width that is not finite gives the tightest spacing.
double ZDSelectionViewController::filterSpacing(double contentWidth, int columns, double cellWidth) {
    if (columns <= 0 || !std::isfinite(contentWidth)) return -6;
    return std::clamp(std::floor(contentWidth / columns - cellWidth), -6.0, 1.0);
}

void ZDSelectionViewController::updateFilterMatrixSize() {
    if (!filterMatrix_ || filterMatrix_->numberOfColumns() == 0) return;
    // The 12 points are the margins of 6 on either side that loadView gives the matrix.
    const double content = filterMatrix_->superview() ? filterMatrix_->superview()->bounds().size.width - 12
                                                      : filterMatrix_->frame().size.width;
    const double spacing = filterSpacing(content, filterMatrix_->numberOfColumns(), filterMatrix_->cellSize().width);
    const draw::Size current = filterMatrix_->intercellSpacing();
    if (spacing != current.width) filterMatrix_->setIntercellSpacing({spacing, current.height});
}

void ZDSelectionViewController::scrollViewFrameChanged() {
    updateFilterMatrixSize();
    updateSelectionMatrixSize();
    // The new size can also make the grid too small to be seen or visible again; the queued
    // update() then clears or rebuilds the bins.
    setNeedsUpdate();
}

void ZDSelectionViewController::showEmptyTitleIfNeeded() {
    if (emptySelectionTitle_) emptySelectionTitle_->setHidden(!helper_.selectionBins().empty());
}

void ZDSelectionViewController::selectedBinsUpdate(const ZDSelectionBinList&, const ZDSelectionBinList&,
                                                   const ZDSelectionBinList& added,
                                                   const ZDSelectionBinList& removed) {
    // Bins made or dropped shift the places of others, so the cells are assigned anew. Otherwise
    // each cell keeps its bin and only its state and drawing are refreshed, for example after a
    // change of selection.
    if (!added.empty() || !removed.empty()) {
        rebuildSelectionMatrix();
    } else if (selectionMatrix_) {
        for (GraphicCell* c : selectionMatrix_->cells()) c->resetState();
        selectionMatrix_->setNeedsDisplay(true);
    }
    showEmptyTitleIfNeeded();
}

void ZDSelectionViewController::selectedBinsReload() {
    rebuildSelectionMatrix();
    showEmptyTitleIfNeeded();
}

// Takes one identity under GraphicKey, several under GraphicsKey, or both, and turns them into
// graphics for the helper. An update is queued only if the helper recorded something.
void ZDSelectionViewController::graphicsDidChange(const fnd::Notification& n) {
    std::vector<const void*> ids;
    if (n.info(GraphicKey).isInteger())
        ids.push_back(reinterpret_cast<const void*>(static_cast<std::intptr_t>(n.info(GraphicKey).integerValue())));
    for (auto& v : n.info(GraphicsKey).arrayValue())
        ids.push_back(reinterpret_cast<const void*>(static_cast<std::intptr_t>(v.integerValue())));
    if (ids.empty()) return;
    // Graphics binned last time are known by identity; the others are looked
    // up among the covered canvases' graphics (an identity alone may name a
    // graphic that is gone, so it is never used as a pointer).
    std::vector<std::shared_ptr<Graphic>> graphics;
    std::unordered_set<const void*> unknown;
    for (const void* id : ids) {
        if (auto g = helper_.binnedGraphic(id))
            graphics.push_back(g);
        else
            unknown.insert(id);
    }
    const bool known = !graphics.empty();
    // A graphic the bins do not hold yet that now lies at the top level of a
    // visible, unlocked layer of a covered canvas is new to them (added, or
    // back after an undo): it gets a bin at the next update.
    std::vector<std::shared_ptr<Graphic>> added;
    // With lastSelections_ empty there are no bins to add to, and the next update over any canvas
    // is a big one that collects these graphics anyway.
    if (!unknown.empty() && !lastSelections_.empty())
        for (ZDModel* m : modelsForSelectionMatrix())
            for (auto& g : m->graphics())
                if (unknown.count(g.get()) && (!g->layer() || (g->layer()->isVisible() && !g->layer()->isLocked())))
                    added.push_back(g);
    // graphicsChange() records the list only if one of its graphics is already binned, so new
    // graphics can ride along with a known one. With new graphics alone it would record nothing,
    // hence graphicsAdded().
    if (known) {
        graphics.insert(graphics.end(), added.begin(), added.end());
        if (helper_.graphicsChange(graphics)) setNeedsUpdate();
    } else if (helper_.graphicsAdded(added)) {
        setNeedsUpdate();
    }
}

void ZDSelectionViewController::updateModelNames() {
    if (!root_ || !root_->superview() || !modelNamesButton_) return;
    ZDDocumentWindow* wc = handedWindow();
    DravelViewModel* vm = wc ? wc->viewModel() : nullptr;
    // Read before the entries are removed, as the choice would be lost with them.
    const long previous = modelNamesButton_->indexOfSelectedItem();
    ZDModel* current = wc ? wc->currentModel() : nullptr;
    modelNamesButton_->removeAllItems();
    modelNamesButton_->addItemWithTitle(fnd::localizedString("All Canvases"));
    // The separator takes index 1, so canvas i stands at index i + 2. updateCurrentCanvas()
    // subtracts the same 2, and index 0 means all canvases there and in
    // modelsForSelectionMatrix().
    modelNamesButton_->menu()->addItem(kit::MenuItem::separatorItem());
    // Stays 0 if the window has no current canvas, so the pop-up then shows the entry for all
    // canvases.
    long currentIndex = 0;
    if (vm && vm->portfolio()) {
        long i = 2;
        for (auto& m : vm->portfolio()->models()) {
            modelNamesButton_->menu()->addItem(std::make_shared<kit::MenuItem>(m->sheetTitle()));
            if (m.get() == current) currentIndex = i;
            ++i;
        }
    }
    // A choice of all canvases survives the refilling of the menu. No update is queued here in
    // that case, since the pop-up's choice is unchanged.
    if (!firstDisplay_ && previous == 0) {
        modelNamesButton_->selectItemAtIndex(0);
        return;
    }
    modelNamesButton_->selectItemAtIndex(currentIndex);
    setNeedsUpdate();
}

// ---- actions ----------------------------------------------------------------------------

void ZDSelectionViewController::updateCurrentCanvas(kit::Object*) {
    if (!modelNamesButton_) return;
    const long index = modelNamesButton_->indexOfSelectedItem();
    if (index == 0) {
        // Choosing all canvases leaves the displayed canvas as it is; the update finds the wider
        // choice through modelsForSelectionMatrix().
        setNeedsUpdate();
        return;
    }
    ZDDocumentWindow* wc = handedWindow();
    DravelViewModel* vm = wc ? wc->viewModel() : nullptr;
    // An index below 2 is the separator or no choice at all. Rejecting it also keeps index - 2
    // from wrapping round in the unsigned cast below.
    if (!vm || !vm->portfolio() || index < 2) return;
    const auto& models = vm->portfolio()->models();
    // Index 3 displays models[1]. The bound matters if the portfolio has lost canvases since the
    // menu was filled.
    if (static_cast<std::size_t>(index - 2) < models.size()) wc->displayModel(models[std::size_t(index - 2)].get());
    setNeedsUpdate();
}

void ZDSelectionViewController::filterMatrixAction(kit::Object*) {
    // A new filter can split or join any bin, so looking again at the changed graphics alone would
    // not do.
    helper_.setHasChangedInABigWay(true);
    long value = 0;
    if (filterMatrix_)
        for (kit::ButtonCell* c : filterMatrix_->cells())
            if (c->state() != kit::ControlState::Off) value |= c->tag();
    filterStylesPreference_->setIntegerValue(value);
    setNeedsUpdate();
}

// Lists the canvases an update covers, as pointers owned by the portfolio and meant for immediate
// use. Without a current canvas the list is empty even if all canvases are chosen; before the
// pop-up exists it holds just the current one.
std::vector<ZDModel*> ZDSelectionViewController::modelsForSelectionMatrix() {
    ZDDocumentWindow* wc = handedWindow();
    ZDModel* current = wc ? wc->currentModel() : nullptr;
    if (!current) return {};
    if (modelNamesButton_ && modelNamesButton_->indexOfSelectedItem() == 0 && current->portfolio()) {
        std::vector<ZDModel*> all;
        for (auto& m : current->portfolio()->models()) all.push_back(m.get());
        return all;
    }
    return {current};
}

void ZDSelectionViewController::switchModelsIfNeeded() {
    if (handedWindow()) handedWindow()->switchModelsIfNeeded();
}
