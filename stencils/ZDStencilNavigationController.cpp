/*
 * Keeps the rows of a stencil source list and reports which stencils are selected. rebuildItems
 * makes a tree from the shared resources, or from the search results while a search term is set,
 * and rebuildRows flattens it into rows that point into that tree. The selection is held as row
 * numbers, which a rebuild makes meaningless, so callers take persistent keys first and
 * rebuildKeepingSelection finds their rows again. selectionChanged turns the selected rows into
 * paths and online items, stores the keys and calls onSelect_.
 */
#include "stencils/ZDStencilNavigationController.h"

#include <algorithm>
#include <filesystem>

#include "foundation/Bundle.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "stencils/ZDSearchSourceList.h"
#include "stencils/ZDStencilResources.h"
#include "stencils/ZDStencilText.h"
#include "ZorvLibrary/ZLLibrary.h"

namespace fs = std::filesystem;

// Identifies a row across rebuilds and in the stored selection. A row with an empty key, such as
// the OnlineResults heading, cannot be selected again after a rebuild.
std::string ZDStencilSourceItem::persistentKey() const {
    switch (kind) {
        case Recents:
        case Stencil: return path;
        case Group: return path.empty() ? title : path;
        case SearchResults: return title;
        case OnlineItem: return onlineItem ? onlineItem->itemIdentifier() : std::string();
        case OnlineResults: return {};
    }
    return {};
}

// The stored selection only waits in pendingSelection_, since there are no rows to match before
// reload. this-> is needed because the parameter hides the method defaults().
ZDStencilNavigationController::ZDStencilNavigationController(fnd::UserDefaults* defaults) : defaults_(defaults) {
    for (const fnd::Value& v : this->defaults().arrayForKey(CollapsedFoldersKey))
        if (v.isString()) collapsed_.insert(v.stringValue());
    for (const fnd::Value& v : this->defaults().arrayForKey(SelectedStencilsKey))
        if (v.isString()) pendingSelection_.push_back(v.stringValue());
    foldersToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        ZDStencilResources::StencilsDidUpdate, nullptr, [this](const fnd::Notification&) { stencilsHaveChanged(); });
}

ZDStencilNavigationController::~ZDStencilNavigationController() = default;

void ZDStencilNavigationController::stencilsHaveChanged() {
    // Several changes in one turn (a folder of files copied) reload once,
    // before the next display.
    if (reloadScheduled_) return;
    reloadScheduled_ = true;
    // The queued block may run after the controller is destroyed; the weak pointer tells it so
    // before it touches a member.
    std::weak_ptr<bool> alive = alive_;
    fnd::RunLoop::main().performBeforeNextDisplay([this, alive] {
        if (alive.expired()) return;
        reloadScheduled_ = false;
        if (!loaded_) return;
        // Taken while selected_ still matches the old rows; reload looks for these keys in the new
        // ones.
        pendingSelection_ = selectedStencilsArchive();
        reload();
        // What the search finds changed with the stencils.
        if (search_list_ && !search_.empty()) search_list_->refresh();
    });
}

fnd::UserDefaults& ZDStencilNavigationController::defaults() const {
    return defaults_ ? *defaults_ : fnd::UserDefaults::standardUserDefaults();
}

std::string ZDStencilNavigationController::recentsFileName() {
    auto bundle = fnd::Bundle::mainBundle();
    const std::string name = bundle ? bundle->localizedString("Recents", "Recents", "StencilNames") : "Recents";
    // An empty translation falls back to the plain name, so the result is never a bare extension.
    return (name.empty() ? std::string("Recents") : name) + ".dvstencil";
}

void ZDStencilNavigationController::rebuildItems() {
    // Leaves the pointers in rows_ dangling until rebuildRows runs, so the selected keys must be
    // taken before this call.
    items_.clear();
    ZDStencilResources& resources = ZDStencilResources::shared();
    auto sortedStencils = [&](const std::vector<std::string>& urls) {
        std::vector<ZDStencilSourceItem> out;
        for (const std::string& url : urls) {
            if (!recents_.empty() && url == recents_) continue;  // Recents has its own row
            ZDStencilSourceItem s;
            s.kind = ZDStencilSourceItem::Stencil;
            s.title = ZDStencilResources::displayNameForStencil(url);
            s.path = url;
            out.push_back(std::move(s));
        }
        // Sorted by folded file name, not by the title shown; files with equal names keep the
        // order they came in.
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return zdstencil::foldedForSearch(fs::path(a.path).filename().string()) <
                   zdstencil::foldedForSearch(fs::path(b.path).filename().string());
        });
        return out;
    };
    if (search_.empty()) {
        // Looked up before the groups are made, because sortedStencils leaves recents_ out of
        // them.
        recents_ = resources.stencilURLWithFilename(recentsFileName());
        if (!recents_.empty()) {
            ZDStencilSourceItem r;
            r.kind = ZDStencilSourceItem::Recents;
            r.title = fs::path(recents_).stem().string();
            r.path = recents_;
            items_.push_back(std::move(r));
        }
        for (const ZUIResourceGroup& group : resources.stencils()) {
            ZDStencilSourceItem g;
            g.kind = ZDStencilSourceItem::Group;
            g.title = group.name;
            g.path = group.folderURL;
            g.isLinkedFolder = group.isAdditionalResourceFolder;
            g.children = sortedStencils(group.urls);
            items_.push_back(std::move(g));
        }
    } else {
        ZDStencilSourceItem s;
        s.kind = ZDStencilSourceItem::SearchResults;
        s.title = fnd::localizedString("Search Results");
        if (search_list_ && search_list_->searchResults()) s.children = sortedStencils(search_list_->searchResults()->urls);
        items_.push_back(std::move(s));
        ZDStencilSourceItem k;
        k.kind = ZDStencilSourceItem::OnlineResults;
        k.title = "Kessavale";
        for (const auto& item : online_) {
            ZDStencilSourceItem o;
            o.kind = ZDStencilSourceItem::OnlineItem;
            o.onlineItem = item;
            k.children.push_back(std::move(o));
        }
        items_.push_back(std::move(k));
    }
}

bool ZDStencilNavigationController::isExpanded(const ZDStencilSourceItem& item) const {
    if (!item.isExpandable()) return false;
    // The leading control character keeps the state of a search heading apart from that of a
    // folder with the same title. setExpanded must build the same key.
    if (item.kind != ZDStencilSourceItem::Group) return !collapsed_.count("\x01" + item.title);
    return !collapsed_.count(item.title);
}

void ZDStencilNavigationController::rebuildRows() {
    rows_.clear();
    for (const auto& item : items_) {
        rows_.push_back({&item, 0});
        if (isExpanded(item))
            for (const auto& child : item.children) rows_.push_back({&child, 1});
    }
}

// The rows again from the sources, with the given stencils selected again
// (not reported as a user's change) and the view told.
void ZDStencilNavigationController::rebuildKeepingSelection(const std::vector<std::string>& selection) {
    rebuildItems();
    rebuildRows();
    // With the flag set, selectStencilsFromArchive only sets selected_. selection may be
    // pendingSelection_ itself (from reload), which selectionChanged would overwrite.
    ignoreSelectionChanges_ = true;
    selectStencilsFromArchive(selection);
    ignoreSelectionChanges_ = false;
    if (changed_) changed_();
    if (!wantedStencil_.empty()) {
        // A copy, because selectStencilAtPath clears wantedStencil_ before it compares its
        // argument, which would then be empty.
        const std::string wanted = wantedStencil_;
        selectStencilAtPath(wanted);
    }
}

void ZDStencilNavigationController::selectStencilAtPath(const std::string& path) {
    wantedStencil_.clear();
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const ZDStencilSourceItem& item = *rows_[r].item;
        if ((item.kind == ZDStencilSourceItem::Stencil || item.kind == ZDStencilSourceItem::Recents) && item.path == path) {
            selected_ = {static_cast<long>(r)};
            selectionChanged();
            if (changed_) changed_();
            return;
        }
    }
    // No row shows the stencil now, perhaps because its folder is collapsed.
    // rebuildKeepingSelection tries the path again until it is found or selectRows clears it.
    wantedStencil_ = path;
}

void ZDStencilNavigationController::reload() {
    // Until this is set, selectionChanged leaves the stored keys alone, so that an early call
    // cannot overwrite them before they are restored.
    loaded_ = true;
    rebuildKeepingSelection(pendingSelection_);
    // Reports the selection that the rebuild restored silently, and narrows the stored keys to
    // those found: with A and B stored and only B listed, B remains.
    selectionChanged();
}

void ZDStencilNavigationController::setExpanded(long row, bool expanded) {
    if (row < 0 || row >= static_cast<long>(rows_.size())) return;
    const ZDStencilSourceItem& item = *rows_[static_cast<std::size_t>(row)].item;
    if (!item.isExpandable() || isExpanded(item) == expanded) return;
    // Rows below the folder shift, so the selection goes through keys: when a folder with three
    // children closes, a stencil selected below it at row 6 is found again at row 3. Selected
    // children of the closed folder lose their rows and drop out without a call of onSelect_.
    const std::vector<std::string> keep = selectedStencilsArchive();
    const std::string key = item.kind == ZDStencilSourceItem::Group ? item.title : "\x01" + item.title;
    if (expanded) collapsed_.erase(key);
    else collapsed_.insert(key);
    // Kept only while browsing: collapsing during a search changes nothing stored.
    if (search_.empty()) storeExpansion();
    rebuildRows();
    ignoreSelectionChanges_ = true;
    selectStencilsFromArchive(keep);
    ignoreSelectionChanges_ = false;
    if (changed_) changed_();
}

// Writes the collapsed groups found in items_. During a search items_ holds no groups, so a call
// then would store an empty list.
void ZDStencilNavigationController::storeExpansion() {
    fnd::Array names;
    for (const auto& item : items_)
        if (item.kind == ZDStencilSourceItem::Group && collapsed_.count(item.title)) names.push_back(fnd::Value(item.title));
    defaults().setObject(CollapsedFoldersKey, fnd::Value(names));
}

void ZDStencilNavigationController::selectRows(std::vector<long> rows) {
    // Out-of-range rows go because later code indexes rows_ unchecked. unique removes only
    // neighbours, so the sort comes first: with four rows, 5, 2, 2, -1 becomes 2.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](long r) { return r < 0 || r >= static_cast<long>(rows_.size()); }),
               rows.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    selected_ = std::move(rows);
    wantedStencil_.clear();  // the user's choice wins
    selectionChanged();
}

std::vector<std::string> ZDStencilNavigationController::selectedStencilsArchive() const {
    std::vector<std::string> keys;
    for (long r : selected_) {
        std::string key = rows_[static_cast<std::size_t>(r)].item->persistentKey();
        if (!key.empty()) keys.push_back(std::move(key));
    }
    return keys;
}

void ZDStencilNavigationController::selectStencilsFromArchive(const std::vector<std::string>& keys) {
    std::vector<long> rows;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const std::string key = rows_[r].item->persistentKey();
        if (!key.empty() && std::find(keys.begin(), keys.end(), key) != keys.end()) rows.push_back(static_cast<long>(r));
    }
    selected_ = std::move(rows);
    if (!ignoreSelectionChanges_) selectionChanged();
}

void ZDStencilNavigationController::selectionChanged() {
    if (ignoreSelectionChanges_) return;
    std::vector<std::string> stencils;
    std::vector<std::shared_ptr<ZLItem>> online;
    // A folder and a stencil inside it can both be selected; the path is still passed on once. A
    // folder of A and B, with B selected too, gives A, B.
    auto addPath = [&](const std::string& p) {
        if (std::find(stencils.begin(), stencils.end(), p) == stencils.end()) stencils.push_back(p);
    };
    for (long r : selected_) {
        const ZDStencilSourceItem& item = *rows_[static_cast<std::size_t>(r)].item;
        switch (item.kind) {
            case ZDStencilSourceItem::Recents:
            case ZDStencilSourceItem::Stencil: addPath(item.path); break;
            case ZDStencilSourceItem::Group:
            case ZDStencilSourceItem::SearchResults:
                // A folder shows all of its stencils, Recents included.
                if (item.kind == ZDStencilSourceItem::Group) {
                    // Read from the resources and not from the item's children, because those
                    // leave out Recents.
                    for (const auto& g : ZDStencilResources::shared().stencils())
                        if (g.name == item.title)
                            for (const auto& u : g.urls) addPath(u);
                } else {
                    for (const auto& c : item.children) addPath(c.path);
                }
                break;
            case ZDStencilSourceItem::OnlineItem:
                if (item.onlineItem && std::find(online.begin(), online.end(), item.onlineItem) == online.end())
                    online.push_back(item.onlineItem);
                break;
            case ZDStencilSourceItem::OnlineResults: break;
        }
    }
    if (loaded_) {
        pendingSelection_ = selectedStencilsArchive();
        fnd::Array keys;
        for (const auto& k : pendingSelection_) keys.push_back(fnd::Value(k));
        defaults().setObject(SelectedStencilsKey, fnd::Value(keys));
    }
    if (onSelect_) onSelect_(stencils, online);
}

void ZDStencilNavigationController::setSearchString(std::string term) {
    if (term == search_) return;
    // Taken before the search starts, since an update from it rebuilds the rows and could lose
    // keys that the last rebuild should look for.
    const std::vector<std::string> keep = selectedStencilsArchive();
    search_ = std::move(term);
    online_.clear();
    onlineRunning_ = !search_.empty();
    if (!search_.empty() && !search_list_) {
        // Made for the first non-empty term and then reused; the observer is tied to this one
        // list.
        search_list_ = std::make_unique<ZDSearchSourceList>();
        searchToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
            ZDResourceSearchResultsDidUpdateNotification, search_list_.get(), [this](const fnd::Notification&) {
                rebuildKeepingSelection(selectedStencilsArchive());
            });
    }
    if (search_list_) search_list_->setSearchString(search_);
    if (!search_.empty() && onlineSearch_) onlineSearch_(search_);
    rebuildKeepingSelection(keep);
}

void ZDStencilNavigationController::setOnlineResults(std::vector<std::shared_ptr<ZLItem>> items, bool running) {
    // Results that arrive after the search was cleared are held but not listed, as rebuildItems
    // reads online_ only during a search; the next change of term drops them.
    online_ = std::move(items);
    onlineRunning_ = running;
    rebuildKeepingSelection(selectedStencilsArchive());
}
