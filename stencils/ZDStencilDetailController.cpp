/*
 * Turns the selected stencil files and online items into one flat list of stacked rows, and
 * answers layout, selection, arrow key, drop and script questions from that list. Changes of
 * files, filter, mode, order or width end in rebuild, which cuts the rows anew, looks up the
 * selected graphic again and calls the changed handler, so a row index holds only until the next
 * rebuild. Files load through presenters that move from loading_ to presenters_ when they finish.
 * Callbacks that arrive later test a weak reference to alive_ before they touch the controller.
 */
#include "stencils/ZDStencilDetailController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelDocument/GraphDocument.h"
#include "draw/AttributedString.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "kit/DocumentController.h"
#include "stencils/ZDAbstractStencilView.h"
#include "stencils/ZDStencilDetailView.h"
#include "stencils/ZDStencilMetadataPopover.h"
#include "DravelScale/ZDScale.h"
#include "stencils/ZDStencilPaletteLayout.h"
#include "stencils/ZDStencilResources.h"
#include "stencils/ZDKessavaleView.h"
#include "ZorvLibrary/ZLLibrary.h"
#include "stencils/ZDStencilScriptActions.h"

namespace fs = std::filesystem;

namespace {

// A name's position is the mode number held in mode_, and the name itself is what the preferences
// store. Reordering or renaming entries changes what stored preferences mean; the background names
// below work the same way.
const char* const ModeNames[] = {"grid", "list", "palette"};
const char* const BackgroundNames[] = {"file", "black", "white"};

// An unknown name gives 0, so an unreadable preference falls back to "grid" or "file".
int enumerated(const std::string& name, const char* const* names, int count) {
    for (int i = 0; i < count; ++i)
        if (name == names[i]) return i;
    return 0;
}

}  // namespace

ZDStencilDetailController::ZDStencilDetailController(fnd::UserDefaults* defaults) : defaults_(defaults) {
    // The parameter hides the method of the same name, hence this->. The method also replaces a
    // null pointer with the standard defaults.
    fnd::UserDefaults& d = this->defaults();
    mode_ = enumerated(d.stringForKey(StencilViewModePreference), ModeNames, 3);
    background_ = enumerated(d.stringForKey(StencilBackgroundColorPreference), BackgroundNames, 3);
    reversed_ = d.boolForKey(StencilListReversedOrderPreference);
}

// The flag is cleared before anything is invalidated, so a callback set off by the calls below
// already finds the controller gone. Afterwards the weak references have expired and stop later
// ones. Presenters still loading need invalidating as much as those shown.
ZDStencilDetailController::~ZDStencilDetailController() {
    *alive_ = false;
    if (widthTimer_) widthTimer_->invalidate();
    for (auto& p : presenters_) p->invalidate();
    for (auto& p : loading_) p->invalidate();
}

fnd::UserDefaults& ZDStencilDetailController::defaults() const {
    return defaults_ ? *defaults_ : fnd::UserDefaults::standardUserDefaults();
}

// ---- what is shown ----------------------------------------------------------------------

void ZDStencilDetailController::selectStencils(std::vector<std::string> paths) {
    // The comparison includes the order: the same files in another order are laid out again.
    if (paths == selected_) return;
    selected_ = std::move(paths);
    std::vector<Item> items;
    std::vector<std::shared_ptr<ZDIStencilPresenter>> kept;
    for (const std::string& path : selected_) {
        // A stencil already shown keeps its presenter.
        auto it = std::find_if(presenters_.begin(), presenters_.end(),
                               [&](const auto& p) { return p->fileURL() == path; });
        if (it != presenters_.end()) {
            items.push_back({path, *it});
            kept.push_back(*it);
            continue;
        }
        items.push_back({path, nullptr});
        // The item stays a placeholder until presenterLoaded finds this presenter in loading_. A
        // file still loading when the selection changes is loaded a second time; the first to
        // finish takes the placeholder and the other is invalidated.
        loading_.push_back(makePresenter(path));
    }
    for (auto& p : presenters_)
        if (std::find(kept.begin(), kept.end(), p) == kept.end()) p->invalidate();
    presenters_ = std::move(kept);
    // Loads of stencils no longer selected are dropped when they finish.
    items_ = std::move(items);
    // Must come before rebuild, which would otherwise find the selected graphic again in a stencil
    // that is still shown and keep it selected.
    clearSelection();
    rebuild(true);
}

// Both handlers capture this as a bare pointer, so they go through the weak reference first: a
// load or a file change can be reported after the pane has closed.
std::shared_ptr<ZDIStencilPresenter> ZDStencilDetailController::makePresenter(const std::string& path) {
    std::weak_ptr<bool> alive = alive_;
    auto presenter = ZDIStencilPresenter::presenterWithFileURL(path, [this, alive](ZDIStencilPresenter& p) {
        if (alive.lock() && *alive.lock()) presenterLoaded(p);
    });
    presenter->setChangeHandler([this, alive](ZDIStencilPresenter& p, ZDIStencilPresenter::FileChange c,
                                              const std::string& to) {
        if (alive.lock() && *alive.lock()) fileChanged(p, c, to);
    });
    return presenter;
}

void ZDStencilDetailController::fileChanged(ZDIStencilPresenter& presenter, ZDIStencilPresenter::FileChange change,
                                            const std::string& newPath) {
    using FileChange = ZDIStencilPresenter::FileChange;
    // Taken as a copy, because setFileURL below changes the presenter's path while the old one is
    // still needed to find the matching entries.
    const std::string old = presenter.fileURL();
    if (change == FileChange::Contents) {
        reloadStencil(old);
        return;
    }
    if (change == FileChange::Moved && ZDStencilResources::shared().isResourceInKnownResourceLocation(newPath)) {
        // Still among the stencils: shown under its new name.
        presenter.setFileURL(newPath);
        for (auto& item : items_)
            if (item.path == old) item.path = newPath;
        // The selection takes the new name too, so selecting the renamed file later counts as the
        // same selection and loads nothing.
        for (auto& p : selected_)
            if (p == old) p = newPath;
        rebuild(false);
        return;
    }
    // Deleted, or moved away: the header stays, the canvases go.
    auto it = std::find_if(presenters_.begin(), presenters_.end(), [&](const auto& p) { return p.get() == &presenter; });
    // A presenter still loading is not in this list, so its deletion or move away changes nothing
    // here.
    if (it == presenters_.end()) return;
    std::shared_ptr<ZDIStencilPresenter> keep = *it;
    // items_ still holds the presenter, which is why the header row stays. Once out of
    // presenters_, the file is missing from stencilURLs, and selecting it again after another
    // selection loads it afresh.
    presenters_.erase(it);
    keep->fileWasDeleted();
    clearSelection();
    rebuild(true);
}

void ZDStencilDetailController::presenterLoaded(ZDIStencilPresenter& loaded) {
    auto it = std::find_if(loading_.begin(), loading_.end(), [&](const auto& p) { return p.get() == &loaded; });
    if (it == loading_.end()) return;
    // This reference keeps the presenter alive once it is erased from loading_, which may have
    // held the last one.
    std::shared_ptr<ZDIStencilPresenter> presenter = *it;
    loading_.erase(it);
    // The placeholder of this file, if the selection still has one.
    auto item = std::find_if(items_.begin(), items_.end(),
                             [&](const Item& i) { return !i.presenter && i.path == presenter->fileURL(); });
    if (item == items_.end()) {
        presenter->invalidate();
        return;
    }
    item->presenter = presenter;
    presenters_.push_back(presenter);
    // The filtered lists of the other stencils are still right, so the cache is kept.
    rebuild(false);
}

void ZDStencilDetailController::selectOnlineItems(std::vector<std::shared_ptr<ZLItem>> items) {
    if (items == online_) return;
    online_ = std::move(items);
    // The state of items that stay selected is carried over, so a running download keeps its
    // progress and its disabled button; the state of the others is dropped.
    std::map<const ZLItem*, OnlineState> kept;
    for (const auto& i : online_)
        if (auto it = onlineStates_.find(i.get()); it != onlineStates_.end()) kept[i.get()] = it->second;
    onlineStates_ = std::move(kept);
    rebuild(false);
}

void ZDStencilDetailController::downloadOnlineItem(const std::shared_ptr<ZLItem>& item) {
    if (!item) return;
    OnlineState& state = onlineState(*item);
    // A second request during a download is ignored, so one item has one download at a time.
    if (state.downloading) return;
    state.downloading = true;
    state.progress = 0;
    if (changed_) changed_();
    std::weak_ptr<bool> alive = alive_;
    // The callbacks hold the item weakly, so a download does not by itself keep alive an item that
    // nobody else holds.
    std::weak_ptr<ZLItem> weakItem = item;
    item->valuesForAttributes(
        {ZLItemAttributeData},
        [this, alive, weakItem](const std::string&, const ZLValue& value) {
            if (!alive.lock() || !*alive.lock()) return;
            auto it = weakItem.lock();
            if (!it) return;
            // Looked up again instead of capturing the reference from above: selectOnlineItems
            // replaces the map, which would leave that reference dangling.
            OnlineState& st = onlineState(*it);
            st.downloading = false;  // the button works again, also after a failure
            if (changed_) changed_();
            // No data means failure. The cause, when there is one, is attached under a general
            // message, and the downloaded handler is not called.
            if (!value.data) {
                fnd::Error e(fnd::PlatformErrorDomain, 2, fnd::localizedString("Could not download the stencil"),
                             fnd::localizedString("Error downloading the stencil"));
                if (value.error) e.withUnderlying(*value.error);
                presentError(e);
                return;
            }
            if (downloaded_) downloaded_(*value.data);
        },
        [this, alive, weakItem](double f) {
            if (!alive.lock() || !*alive.lock()) return;
            if (auto it = weakItem.lock()) {
                onlineState(*it).progress = f;
                if (changed_) changed_();
            }
        });
}

bool ZDStencilDetailController::isLoading() const {
    // A pane with nothing selected is not loading. A shown stencil counts as loading while it is
    // being read again.
    return std::any_of(items_.begin(), items_.end(),
                       [](const Item& i) { return !i.presenter || i.presenter->isReadingAgain(); });
}

void ZDStencilDetailController::reloadStencil(const std::string& path) {
    std::weak_ptr<bool> alive = alive_;
    for (auto& item : items_) {
        if (item.path != path || !item.presenter) continue;
        // The shown canvases stay until the new reading is in: a file that
        // cannot be read now keeps them.
        item.presenter->readAgain([this, alive](ZDIStencilPresenter&, bool replaced) {
            if (!alive.lock() || !*alive.lock()) return;
            // A new reading brings new models, so the rows and the cached lists, which are keyed
            // by model address, must both go. Without one the rows still hold, and the handler is
            // called only so the view can stop showing the stencil as loading.
            if (replaced) {
                rebuild(true);
            } else if (changed_) {
                changed_();
            }
        });
    }
}

std::vector<std::string> ZDStencilDetailController::stencilURLs() const {
    std::vector<std::string> out;
    // Only loaded stencils are listed; placeholders are left out.
    for (const auto& p : presenters_) out.push_back(p->fileURL());
    return out;
}

// ---- filter and modes -------------------------------------------------------------------

void ZDStencilDetailController::setFilterString(std::string filter) {
    if (filter == filter_) return;
    filter_ = std::move(filter);
    // Cleared first, or rebuild would carry the old graphic over into the newly filtered rows.
    clearSelection();
    rebuild(true);
}

void ZDStencilDetailController::setStencilViewMode(int mode) {
    // Numbers outside the three modes are ignored, which also keeps the index into ModeNames
    // valid.
    if (mode < 0 || mode > 2 || mode == mode_) return;
    mode_ = mode;
    // Written only when it differs, so a mode that already matches the stored preference causes no
    // further write.
    if (defaults().stringForKey(StencilViewModePreference) != ModeNames[mode])
        defaults().setString(StencilViewModePreference, ModeNames[mode]);
    clearSelection();
    rebuild(true);
}

void ZDStencilDetailController::setStencilBackgroundColor(int color) {
    if (color < 0 || color > 2) return;
    background_ = color;
    defaults().setString(StencilBackgroundColorPreference, BackgroundNames[color]);
    // The background changes neither the rows nor their heights, so no rebuild is needed.
    if (changed_) changed_();
}

void ZDStencilDetailController::toggleGraphicSortOrder() {
    reversed_ = !reversed_;
    defaults().setBool(StencilListReversedOrderPreference, reversed_);
    clearSelection();
    // The cached lists already have the order applied, so they must be thrown away for the new
    // order to show.
    rebuild(true);
}

bool ZDStencilDetailController::showsNonPrintingGraphics() const {
    return defaults().boolForKey(ZDStencilListViewShowNonPrintingPreference);
}

void ZDStencilDetailController::setShowsNonPrintingGraphics(bool on) {
    defaults().setBool(ZDStencilListViewShowNonPrintingPreference, on);
    clearSelection();
    // The cached lists were cut with the old setting and have to be filtered again.
    rebuild(true);
}

bool ZDStencilDetailController::listPreference(const char* key) const {
    const fnd::Value v = defaults().objectForKey(key);
    // A key that was never stored counts as on. objectForKey is what tells this case apart from a
    // stored "off".
    return v.isNull() ? true : defaults().boolForKey(key);
}

void ZDStencilDetailController::setListPreference(const char* key, bool on) {
    defaults().setBool(key, on);
    // These preferences change how tall list rows are, not which graphics are listed, so the cache
    // stays.
    rebuild(false);
}

double ZDStencilDetailController::listRowHeight(const Graphic& g) const {
    // Compact rows, and graphics with neither notes nor data, have the fixed height, so no text is
    // laid out for them.
    if (listPreference(ZDStencilListViewCompactPreference)) return ListRowHeight;
    const bool hasData = g.userData().isDictionary() && !g.userData().dictionaryValue().empty();
    if (!g.notes() && !hasData) return ListRowHeight;
    // Black serves for measuring, since the colour does not affect the size.
    const draw::AttributedString text = listNotesText(g, draw::Color::blackColor());
    // The text gets what is left beside the picture and the gaps: a pane 300 wide leaves 206
    // points. The minimum of 1 keeps the layout width positive in a very narrow pane.
    const double t = text.length() == 0 ? 0 : draw::TextLayout(text, std::max(1.0, width_ - 70 - 8 - 8 - 8)).usedSize().height;
    // Room for the name and the margins is added to the text. Text 40 points tall with the name
    // and one line of dimensions shown makes 40 + 29 + 20 = 89, used when it exceeds
    // ListRowHeight.
    double h = t + (listPreference(ZDStencilListViewShowNamePreference) ? 29 : 9);
    if (listPreference(ZDStencilListViewShowDimensionsPreference)) {
        h += 20;
        // In a narrow pane the height text takes a line of its own.
        if (dimensionLayout(g, listTextColumnWidth(width_)).stacked) h += DimensionLineHeight;
    }
    return h > ListRowHeight ? std::ceil(h) : ListRowHeight;
}

draw::AttributedString ZDStencilDetailController::metadataText(const Graphic& g, const draw::Color& textColor) {
    draw::AttributedString out;
    draw::TextAttributes key = draw::AttributedString::defaultAttributes();
    key.font = draw::Font::systemFont(ListTextFontSize);
    key.foregroundColor = draw::Color::grayColor();
    draw::TextAttributes value = key;
    value.foregroundColor = textColor;
    for (const auto& [k, v] : ZDStencilMetadataPopover::contentForGraphic(g).data) {
        // The line break goes before each entry but the first, so a graphic without data gives an
        // empty text, which listNotesText tests for.
        if (out.length() > 0) out.append(draw::AttributedString("\n", value));
        out.append(draw::AttributedString(k + ": ", key));
        out.append(draw::AttributedString(v, value));
    }
    return out;
}

// listRowHeight measures this text, so whatever is added here makes the rows taller as well. Parts
// switched off in the preferences are left out of both.
draw::AttributedString ZDStencilDetailController::listNotesText(const Graphic& g, const draw::Color& textColor) const {
    draw::AttributedString out;
    draw::TextAttributes plain = draw::AttributedString::defaultAttributes();
    plain.font = draw::Font::systemFont(ListTextFontSize);
    plain.foregroundColor = textColor;
    if (g.notes() && listPreference(ZDStencilListViewShowNotesPreference))
        out.append(draw::AttributedString(g.notes()->string(), plain));
    if (listPreference(ZDStencilListViewShowMetadataPreference)) {
        const draw::AttributedString data = metadataText(g, textColor);
        if (data.length() > 0) {
            out.append(draw::AttributedString("\n", plain));
            out.append(data);
        }
    }
    return out;
}

draw::AttributedString ZDStencilDetailController::dimensionText(const Graphic& g, bool height, const draw::Color& textColor) {
    const double v = height ? g.geometricBounds().size.height : g.geometricBounds().size.width;
    std::string number;
    if (ZDModel* model = g.model(); model && model->displayScale()) number = model->displayScale()->unitStringForValue(v, true);
    // Points are the fallback when the graphic has no model, the model has no scale, or the scale
    // returns an empty text.
    if (number.empty()) number = fnd::formatReal(v) + " pt";
    draw::TextAttributes label = draw::AttributedString::defaultAttributes();
    label.font = draw::Font::systemFont(ListTextFontSize);
    label.foregroundColor = draw::Color::grayColor();
    draw::TextAttributes value = label;
    value.foregroundColor = textColor;
    draw::AttributedString out(fnd::localizedString(height ? "h:" : "w:"), label);
    out.append(draw::AttributedString(" ", value));
    out.append(draw::AttributedString(number, value));
    return out;
}

ZDStencilDetailController::DimensionLayout ZDStencilDetailController::dimensionLayout(const Graphic& g, double available) {
    const draw::Color black = draw::Color::blackColor();
    // Widths are rounded up, so a fraction of a point cannot make the text wider than the room
    // reserved for it.
    const double w = std::ceil(draw::TextLayout::sizeToFit(dimensionText(g, false, black)).width);
    const double h = std::ceil(draw::TextLayout::sizeToFit(dimensionText(g, true, black)).width);
    DimensionLayout out;
    const double gap = 12;
    // The height text starts halfway across, or further right when the width text needs the space.
    // With 200 available and texts of 60 and 50, it starts at 100, and 150 fits. With 120
    // available and texts of 70 and 50, it would start at 82 and end at 132, so the two are
    // stacked and each gets the full 120.
    const double at = std::max(available / 2, w + gap);
    if (at + h <= available) {
        out.heightOrigin = {at, 0};
        out.widthRoom = at - 4;
        out.heightRoom = available - at;
    } else {
        out.heightOrigin = {0, DimensionLineHeight};
        out.widthRoom = std::max(0.0, available);
        out.heightRoom = out.widthRoom;
        out.stacked = true;
    }
    return out;
}

// The black and white settings override the canvas. Otherwise its own colour is used, and no value
// means that there is no canvas or that it has no colour.
std::optional<draw::Color> ZDStencilDetailController::currentBackgroundColor(const ZDModel* model) const {
    switch (background_) {
        case 1: return draw::Color::blackColor();
        case 2: return draw::Color::whiteColor();
        default: return model ? model->backgroundColor() : std::nullopt;
    }
}

// The result is cached per model with the filter, layer visibility and order all applied. A change
// to any of these has to go through rebuild(true) before it shows.
std::vector<std::shared_ptr<Graphic>> ZDStencilDetailController::filteredGraphics(ZDModel& model) {
    auto cached = filteredCache_.find(&model);
    if (cached != filteredCache_.end()) return cached->second;
    const auto& all = model.graphics();
    std::vector<std::shared_ptr<Graphic>> candidates =
        filter_.empty() ? all : ZDAbstractStencilView::filterGraphics(all, filter_, &model);
    const bool nonPrinting = showsNonPrintingGraphics();
    std::vector<std::shared_ptr<Graphic>> out;
    for (const auto& g : candidates) {
        const ZDLayer* layer = g->layer();
        // A graphic without a layer is kept here, unlike in ZDStencilCollectionView, which leaves
        // it out.
        if (layer && (!layer->isVisible() || (!nonPrinting && !layer->isPrintable()))) continue;
        out.push_back(g);
    }
    // The canvas lists its graphics front first; the pane shows them in the
    // order they were drawn unless reversed (last-drawn first).
    if (!reversed_) std::reverse(out.begin(), out.end());
    filteredCache_[&model] = out;
    return out;
}

// The pointers stay owned by the presenter's portfolio. A presenter without a portfolio shows a
// header and no canvases.
std::vector<ZDModel*> ZDStencilDetailController::displayedModels(ZDIStencilPresenter& presenter) {
    std::vector<ZDModel*> out;
    if (!presenter.portfolio()) return out;
    for (const auto& m : presenter.portfolio()->models()) {
        // In list mode a filter lists only the canvases it leaves graphics in.
        if (mode_ == StencilListViewMode && !filter_.empty() && filteredGraphics(*m).empty()) continue;
        out.push_back(m.get());
    }
    return out;
}

// ---- rows -------------------------------------------------------------------------------

std::string ZDStencilDetailController::warningBarHint() {
    return fnd::localizedString("Click to review the AppleScript actions.");
}

// Measures the warning bar for a given width, so that it grows when its texts wrap. rebuild takes
// the row height from here.
ZDStencilDetailController::WarningBarLayout ZDStencilDetailController::warningBarLayout(double width,
                                                                                      const std::string& title) {
    auto heightOf = [](const std::string& text, double size, bool bold, double w) {
        draw::TextAttributes a = draw::AttributedString::defaultAttributes();
        a.font = bold ? draw::Font::boldSystemFont(size) : draw::Font::systemFont(size);
        return draw::TextLayout(draw::AttributedString(text, a), w).usedSize().height;
    };
    WarningBarLayout l;
    l.textWidth = std::max(1.0, width - 24);
    // The warning sign is measured along with the title, because it takes up room on the line and
    // can move the wrap.
    l.titleHeight = std::ceil(heightOf("\u26A0 " + title, 12, true, l.textWidth));
    l.hintTop = l.titleTop + l.titleHeight + 8;
    l.hintHeight = std::ceil(heightOf(warningBarHint(), 11, false, l.textWidth));
    // Title and hint are stacked with 8 points between them and 14 below. A title 30 tall and a
    // hint 14 tall end at titleTop + 66; WarningHeight is the least the bar gets.
    l.height = std::max(WarningHeight, l.hintTop + l.hintHeight + 14);
    return l;
}

void ZDStencilDetailController::setWidth(double width) {
    // The flag lets the first call through even when the width equals the initial value, since the
    // rows have not been cut for a real width yet.
    if (width == width_ && widthSet_) return;
    // Stored at once, although the rows keep the layout of the earlier width until the timer
    // fires.
    width_ = width;
    if (!widthSet_) {
        widthSet_ = true;
        rebuild(false);
        return;
    }
    // Coalesced: the rows are cut again once the width stopped changing.
    if (widthTimer_) widthTimer_->invalidate();
    std::weak_ptr<bool> alive = alive_;
    widthTimer_ = fnd::RunLoop::main().scheduleTimer(WidthChangeDelay, false, [this, alive](fnd::Timer&) {
        if (!alive.lock() || !*alive.lock()) return;
        widthTimer_.reset();
        rebuild(false);
    });
}

void ZDStencilDetailController::rebuild(bool clearCaches) {
    // The cache is keyed by model address, so it has to be cleared whenever models may have been
    // replaced or released: a new model could otherwise be given an old one's list.
    if (clearCaches) filteredCache_.clear();
    ++rebuilds_;
    // The selected graphic stays selected when it is still listed.
    std::shared_ptr<Graphic> selected;
    // Read before the rows are cleared, because the selection is known only through a row index.
    // The shared pointer keeps the graphic alive meanwhile.
    if (auto s = selectedGraphics(); !s.empty()) selected = s.front();
    rows_.clear();
    double y = 0;
    // Stacks a row directly under the previous one: heights 30, 20 and 50 give y = 0, 30 and 50,
    // and the next row starts at 100. totalHeight and rowAtY rely on there being no gaps.
    auto add = [&](Row r) {
        r.y = y;
        y += r.height;
        rows_.push_back(std::move(r));
    };
    for (const Item& item : items_) {
        if (!item.presenter) {
            Row r;
            r.kind = Row::Placeholder;
            r.title = fs::path(item.path).filename().string();
            r.height = HeaderHeight;
            add(std::move(r));
            continue;
        }
        Row h;
        h.kind = Row::Header;
        h.presenter = item.presenter;
        h.title = item.presenter->displayName();
        h.height = HeaderHeight;
        add(std::move(h));
        if (item.presenter->needsScriptWarning()) {
            // Only the bar until the user accepts or removes the scripts.
            Row w;
            w.kind = Row::Warning;
            w.presenter = item.presenter;
            w.title = fnd::localizedString("This stencil has AppleScript actions.");
            w.height = warningBarLayout(width_, w.title).height;
            add(std::move(w));
            continue;
        }
        for (ZDModel* model : displayedModels(*item.presenter)) {
            Row c;
            c.kind = Row::CanvasHeader;
            c.presenter = item.presenter;
            c.model = model;
            c.title = model->sheetTitle();
            c.height = CanvasHeaderHeight;
            add(std::move(c));
            // A collapsed canvas keeps its header row and nothing else, so it can be opened again.
            if (!isCanvasExpanded(model)) continue;
            if (mode_ == StencilPaletteViewMode) {
                Row p;
                p.kind = Row::Palette;
                p.presenter = item.presenter;
                p.model = model;
                // In palette mode the whole canvas is a single row; the layout works out its
                // height from the width.
                p.height = ZDStencilPaletteLayout::heightForWidth(*model, width_, 0);
                add(std::move(p));
                continue;
            }
            const auto graphics = filteredGraphics(*model);
            if (mode_ == StencilListViewMode) {
                for (const auto& g : graphics) {
                    Row l;
                    l.kind = Row::ListGraphic;
                    l.presenter = item.presenter;
                    l.model = model;
                    l.graphic = g;
                    l.height = listRowHeight(*g);
                    add(std::move(l));
                }
                continue;
            }
            const long perRow = ZDStencilGridRowView::numberGraphicsInRowWithWidth(width_);
            const long count = ZDStencilGridRowView::numberRowsWithGraphics(graphics.size(), width_);
            for (long i = 0; i < count; ++i) {
                Row g;
                g.kind = Row::Grid;
                g.presenter = item.presenter;
                g.model = model;
                g.grid = std::make_shared<ZDStencilGridRowView>();
                g.grid->tileImageViewsWithWidth(width_);
                const auto first = graphics.begin() + i * perRow;
                // The last row is cut to what is left: with 10 graphics and 4 per row, row 2
                // starts at 8 and ends at min(12, 10) = 10.
                const auto last = graphics.begin() + std::min<long>((i + 1) * perRow, static_cast<long>(graphics.size()));
                g.grid->setGraphics({first, last});
                g.height = ZDStencilGridRowView::StencilGridRowViewItemSize;
                // Only the last grid row of a canvas draws the separator, so the rows of one
                // canvas read as a single block.
                g.drawSeparator = i == count - 1;
                add(std::move(g));
            }
        }
    }
    for (const auto& item : online_) {
        // Online rows come after the stencils and have no presenter, which is why the drop and
        // script methods refuse them.
        Row o;
        o.kind = Row::Online;
        o.onlineItem = item;
        o.title = item->name();
        o.height = ZDKessavaleView::heightForWidth(width_, *item);
        add(std::move(o));
    }
    // The old indexes refer to rows that no longer exist. With them reset, selectedGraphics is
    // empty, so finding the graphic again through selectGraphicAt posts the selection notification
    // once more.
    selRow_ = selCell_ = -1;
    if (selected)
        for (std::size_t r = 0; r < rows_.size() && selRow_ < 0; ++r) {
            const Row& row = rows_[r];
            // The outer loop stops once a row has been selected. Palette rows take no part, since
            // they hold no selectable graphic here.
            if (row.kind == Row::ListGraphic && row.graphic == selected) selectGraphicAt(static_cast<long>(r), 0);
            if (row.kind == Row::Grid)
                for (std::size_t c = 0; c < row.grid->graphics().size(); ++c)
                    if (row.grid->graphics()[c] == selected) selectGraphicAt(static_cast<long>(r), static_cast<long>(c));
        }
    // Called last, so the handler sees the finished rows and the restored selection.
    if (changed_) changed_();
}

double ZDStencilDetailController::totalHeight() const {
    // The rows are stacked without gaps, so the bottom of the last one is the height of all.
    return rows_.empty() ? 0 : rows_.back().y + rows_.back().height;
}

long ZDStencilDetailController::rowAtY(double y) const {
    // The top edge belongs to a row and the bottom edge to the next. With heights 30 and 20, y =
    // 30 is in row 1 and y = 50 is past the end and gives -1.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (y >= rows_[i].y && y < rows_[i].y + rows_[i].height) return static_cast<long>(i);
    return -1;
}

void ZDStencilDetailController::setCanvasExpanded(const ZDModel* model, bool expanded) {
    if (expanded == isCanvasExpanded(model)) return;
    // Only collapsed canvases are recorded, so a canvas seen for the first time starts out
    // expanded.
    if (expanded) collapsed_.erase(model);
    else collapsed_.insert(model);
    rebuild(false);
}

// ---- selection --------------------------------------------------------------------------

void ZDStencilDetailController::selectGraphicAt(long row, long cell) {
    // The graphics are compared and not the indexes, so selecting the same graphic again, or
    // clearing an empty selection, posts nothing.
    const std::vector<std::shared_ptr<Graphic>> before = selectedGraphics();
    // A grid row keeps a selected index of its own. Without this reset the old row would go on
    // showing its selection beside the new one.
    if (selRow_ >= 0 && selRow_ < static_cast<long>(rows_.size()) && rows_[selRow_].grid)
        rows_[selRow_].grid->setSelectedGraphicIndex(-1);
    // A row or cell that cannot be selected leaves the selection empty; clearSelection uses this
    // by passing -1 for both.
    selRow_ = selCell_ = -1;
    if (row >= 0 && row < static_cast<long>(rows_.size())) {
        Row& r = rows_[static_cast<std::size_t>(row)];
        if (r.kind == Row::ListGraphic) {
            selRow_ = row;
            selCell_ = 0;
        } else if (r.kind == Row::Grid && r.grid->validGraphicSelectionWithIndex(cell)) {
            r.grid->setSelectedGraphicIndex(cell);
            selRow_ = row;
            selCell_ = cell;
        }
    }
    if (selectedGraphics() != before)
        fnd::NotificationCenter::defaultCenter().post(StencilSelectionDidChangeNotification, this);
}

void ZDStencilDetailController::clearSelection() { selectGraphicAt(-1, -1); }

std::vector<std::shared_ptr<Graphic>> ZDStencilDetailController::selectedGraphics() const {
    if (selRow_ < 0 || selRow_ >= static_cast<long>(rows_.size())) return {};
    const Row& r = rows_[static_cast<std::size_t>(selRow_)];
    if (r.kind == Row::ListGraphic) return {r.graphic};
    if (r.kind == Row::Grid) return r.grid->selectedGraphics();
    return {};
}

namespace {
// Finds the nearest row of the given kind in one direction, or -1. Headers in between are skipped,
// so the arrow keys cross from one canvas or stencil into the next: from a grid row 2 followed by
// a canvas header and another grid row, the result is 4.
long step(const std::vector<ZDStencilDetailController::Row>& rows, long from, int dir,
          ZDStencilDetailController::Row::Kind kind) {
    for (long r = from + dir; r >= 0 && r < static_cast<long>(rows.size()); r += dir) {
        if (rows[static_cast<std::size_t>(r)].kind == kind) return r;
    }
    return -1;
}
}  // namespace

bool ZDStencilDetailController::moveSelectionRight() {
    if (selRow_ < 0) return false;
    Row& r = rows_[static_cast<std::size_t>(selRow_)];
    if (r.kind == Row::Grid && r.grid->selectNextGraphic()) {
        // The grid row has moved its own index, so the controller's copy must follow; moving up or
        // down uses it as the column.
        selCell_ = r.grid->selectedGraphicIndex();
        return true;
    }
    // On to the first cell of the next row.
    const long next = step(rows_, selRow_, 1, r.kind);
    if (next < 0) return false;
    selectGraphicAt(next, 0);
    return true;
}

bool ZDStencilDetailController::moveSelectionLeft() {
    if (selRow_ < 0) return false;
    Row& r = rows_[static_cast<std::size_t>(selRow_)];
    if (r.kind == Row::Grid && r.grid->selectPreviousGraphic()) {
        selCell_ = r.grid->selectedGraphicIndex();
        return true;
    }
    const long prev = step(rows_, selRow_, -1, r.kind);
    if (prev < 0) return false;
    const Row& p = rows_[static_cast<std::size_t>(prev)];
    // Moving left enters the previous grid row at its last cell, which is index 3 in a row of
    // four. A list row has the single cell 0.
    selectGraphicAt(prev, p.kind == Row::Grid ? static_cast<long>(p.grid->graphics().size()) - 1 : 0);
    return true;
}

bool ZDStencilDetailController::moveSelectionDown() {
    if (selRow_ < 0) return false;
    const Row& r = rows_[static_cast<std::size_t>(selRow_)];
    // Only rows of the same kind count. False means there was nowhere to go and the selection is
    // unchanged.
    const long next = step(rows_, selRow_, 1, r.kind);
    if (next < 0) return false;
    const Row& n = rows_[static_cast<std::size_t>(next)];
    // Down only onto a cell that holds a graphic.
    if (n.kind == Row::Grid && !n.grid->validGraphicSelectionWithIndex(selCell_)) return false;
    selectGraphicAt(next, selCell_);
    return true;
}

bool ZDStencilDetailController::moveSelectionUp() {
    if (selRow_ < 0) return false;
    const Row& r = rows_[static_cast<std::size_t>(selRow_)];
    const long prev = step(rows_, selRow_, -1, r.kind);
    if (prev < 0) return false;
    selectGraphicAt(prev, selCell_);
    return true;
}

// ---- drops ------------------------------------------------------------------------------

bool ZDStencilDetailController::canAcceptDropOnRow(long row) const {
    if (row < 0 || row >= static_cast<long>(rows_.size())) return false;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    // Placeholders and online rows have no presenter and are refused here along with stencils that
    // cannot be written.
    if (!r.presenter || !r.presenter->isWritable()) return false;
    // A row without a canvas, such as the stencil header, accepts a drop only if the stencil has a
    // canvas, because addGraphicsToRow then uses the first one.
    return r.model || (r.presenter->portfolio() && !r.presenter->portfolio()->models().empty());
}

long ZDStencilDetailController::dropTargetCanvasRow(long row) const {
    // Maps the row under the pointer to the canvas header that stands for it. With a header in row
    // 0, a canvas header in row 1 and grid rows 2 and 3, rows 0, 2 and 3 all give 1. A row with no
    // such header gives itself, and an index outside the list gives -1.
    if (row < 0 || row >= static_cast<long>(rows_.size())) return -1;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    switch (r.kind) {
        case Row::Header:
            // The presenters are compared so that the header of a stencil without canvas rows is
            // never mapped to a canvas of another stencil.
            if (row + 1 < static_cast<long>(rows_.size()) && rows_[row + 1].kind == Row::CanvasHeader &&
                rows_[row + 1].presenter == r.presenter)
                return row + 1;
            return row;
        case Row::Grid:
        case Row::ListGraphic:
        case Row::Palette:
            for (long i = row - 1; i >= 0; --i)
                if (rows_[i].kind == Row::CanvasHeader) return rows_[i].model == r.model ? i : row;
            return row;
        default:
            return row;
    }
}

std::vector<long> ZDStencilDetailController::childRowsOfCanvasRow(long row) const {
    std::vector<long> children;
    if (row < 0 || row >= static_cast<long>(rows_.size()) || rows_[row].kind != Row::CanvasHeader) return children;
    for (long i = row + 1; i < static_cast<long>(rows_.size()); ++i) {
        const Row& r = rows_[static_cast<std::size_t>(i)];
        // A canvas's rows directly follow its header, so the first row of another kind or model
        // ends the search. A collapsed canvas has none.
        if ((r.kind != Row::Grid && r.kind != Row::ListGraphic && r.kind != Row::Palette) || r.model != rows_[row].model)
            break;
        children.push_back(i);
    }
    return children;
}

void ZDStencilDetailController::dropTargetUpdated(ZDStencilDetailOutlineRowView& rowView) {
    ZDStencilDetailView* outline = rowView.myOutlineView();
    if (!outline) return;
    // The header's state is passed on to the rows of its canvas, so the outline appears and
    // disappears as one. Rows without a view at the moment are skipped.
    for (long child : childRowsOfCanvasRow(rowView.row()))
        if (ZDStencilDetailOutlineRowView* v = outline->rowViewAtRow(child))
            v->setTargetForDropOperation(rowView.isTargetForDropOperation());
}

StencilRowDropTargetOutline ZDStencilDetailController::dropTargetOutlineType(
    const ZDStencilDetailOutlineRowView& rowView) const {
    const long row = rowView.row();
    if (row < 0 || row >= static_cast<long>(rows_.size())) return StencilRowDropTargetOutlineNone;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    switch (r.kind) {
        case Row::Header:
            return StencilRowDropTargetOutlineNone;
        case Row::CanvasHeader:
            // An expanded canvas shares its outline with the rows below, so its header draws only
            // the top. A collapsed one has no such rows and draws the whole box.
            return isCanvasExpanded(r.model) ? StencilRowDropTargetOutlineTop : StencilRowDropTargetOutlineAll;
        case Row::Grid:
        case Row::ListGraphic:
            return StencilRowDropTargetOutlineSides;
        default:
            return StencilRowDropTargetOutlineBottom;
    }
}

fnd::Status ZDStencilDetailController::addGraphicsToRow(long row, const std::vector<std::shared_ptr<Graphic>>& graphics) {
    // Validated while dragging (canAcceptDropOnRow); here only a loaded
    // native stencil outside the shipped ones is changed.
    const bool changeable = row >= 0 && row < static_cast<long>(rows_.size()) && rows_[row].presenter &&
                            rows_[row].presenter->portfolio() && !rows_[row].presenter->portfolio()->models().empty() &&
                            !ZDIStencilPresenter::isInReadOnlyLocation(rows_[row].presenter->fileURL());
    if (!changeable)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteNoPermissionError,
                          fnd::localizedString("This stencil cannot be changed."));
    const Row& r = rows_[static_cast<std::size_t>(row)];
    std::shared_ptr<ZDIStencilPresenter> presenter = r.presenter;
    // The presenter and the model are copied out of the row because rebuild below replaces the
    // rows and leaves r dangling. A row without a canvas stands for the stencil's first one.
    ZDModel* model = r.model ? r.model : presenter->portfolio()->models().front().get();
    // An empty drop succeeds without an undo step or a save.
    if (graphics.empty()) return {};
    // The first visible, unlocked, printing layer takes them, so they show
    // in the pane; a canvas without one gets a new layer at the back first.
    ZDLayer* layer = nullptr;
    for (const auto& l : model->layers())
        if (l->isVisible() && !l->isLocked() && l->isPrintable()) {
            layer = l.get();
            break;
        }
    fnd::UndoManager& undo = presenter->undoManager();
    // A new layer and the inserted graphics form one group, so a single undo takes back the whole
    // drop.
    undo.beginUndoGrouping();
    if (!layer) layer = model->addLayerAtCombinedIndex(0, &undo).get();
    // Inserting at the front in reverse keeps the dropped order: for A, B, C the insertions are C,
    // B, A, which leaves A, B, C ahead of what the layer held before.
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) layer->insertGraphic(*it, 0, &undo);
    undo.setActionName(fnd::localizedString("Dropped Graphic", "UndoStrings"));
    undo.endUndoGrouping();
    // The cached list of this canvas lacks the new graphics, so it has to be cleared.
    rebuild(true);
    // A failed save is logged and returned, but nothing is rolled back: the graphics stay in the
    // canvas and can still be undone.
    fnd::Status saved = presenter->save();
    if (!saved.ok()) fnd::logLine("Could not save the stencil " + presenter->fileURL());
    return saved;
}

fnd::Status ZDStencilDetailController::acceptScriptsOfRow(long row) {
    if (row < 0 || row >= static_cast<long>(rows_.size()) || !rows_[static_cast<std::size_t>(row)].presenter)
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, "No stencil.");
    // The shared pointer keeps the presenter usable even if the rows are rebuilt during the calls
    // below.
    auto presenter = rows_[static_cast<std::size_t>(row)].presenter;
    const std::string path = presenter->fileURL();
    // The acceptance is recorded with the digests of the scripts this presenter holds. If that
    // fails, the stencil is neither read again nor opened.
    fnd::Status s = ZDStencilScriptActions::acceptScripts(path, presenter->scriptDigests());
    if (!s.ok()) return s;
    // Reading the file again lets rebuild ask anew whether the warning bar is needed.
    reloadStencil(path);
    std::weak_ptr<bool> alive = alive_;
    kit::DocumentController::shared().openDocumentWithContentsOfURL(
        path, true, [this, alive](std::shared_ptr<kit::Document> document, bool, std::optional<fnd::Error> error) {
            if (error) {
                // The document may finish opening after the pane is gone; the document controller
                // then shows the error, so it is not lost.
                if (alive.lock()) presentError(*error);
                else kit::DocumentController::shared().presentError(*error);
                return;
            }
            // The cast gives null for a missing document or one of another kind, and such a
            // document is left as it is.
            auto* graph = dynamic_cast<GraphDocument*>(document.get());
            // Part of opening, not an edit: the stencil opens unchanged.
            if (graph && graph->portfolio()) graph->portfolio()->setLinksVisible(true, nullptr);
        });
    return s;
}

fnd::Status ZDStencilDetailController::removeScriptsOfRow(long row) {
    if (row < 0 || row >= static_cast<long>(rows_.size()) || !rows_[static_cast<std::size_t>(row)].presenter ||
        !rows_[static_cast<std::size_t>(row)].presenter->portfolio())
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, "No stencil.");
    auto presenter = rows_[static_cast<std::size_t>(row)].presenter;
    // This changes the portfolio in memory; the file follows only when the save below succeeds.
    ZDStencilScriptActions::removeScriptActions(*presenter->portfolio(), presenter->fileURL());
    fnd::Status s = presenter->save();
    // The file is read again after a failed save too, so that the pane goes back to what the file
    // holds. The caller still gets the status of the save.
    reloadStencil(presenter->fileURL());
    return s;
}

void ZDStencilDetailController::presentError(const fnd::Error& e) const {
    // The handler set by the owner comes first; without one the document controller shows the
    // error.
    if (error_) error_(e);
    else kit::DocumentController::shared().presentError(e);
}
