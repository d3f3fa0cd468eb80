#pragma once
// ZDStencilNavigationController: the browser's source list. Without a search
// term it lists the Recents stencil (when the user has one) and the stencil
// folders with their stencils; with a term, the stencils the search found
// ("Search Results") and the online results ("Kessavale"). Selecting rows
// shows their stencils in the detail pane; the collapsed folders
// ("CollapsedFolders") and the selected rows ("SelectedStencils") are kept in
// the user defaults and restored on the next reload.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/ObserverToken.h"

namespace fnd {
class UserDefaults;
}
class ZDSearchSourceList;
class ZLItem;

struct ZDStencilSourceItem {
    enum Kind { Recents, Group, SearchResults, OnlineResults, Stencil, OnlineItem };
    Kind kind = Stencil;
    std::string title;
    std::string path;  // a stencil's file; a folder group's folder
    std::vector<ZDStencilSourceItem> children;
    std::shared_ptr<ZLItem> onlineItem;  // OnlineItem
    bool isLinkedFolder = false;         // a Group of a folder the user linked
    bool isExpandable() const { return kind == Group || kind == SearchResults || kind == OnlineResults; }
    // What the saved selection names the row by: a stencil's path, a folder's
    // path, a group's name, an online result's identifier ("" for the online
    // results row).
    std::string persistentKey() const;
};

class ZDStencilNavigationController {
public:
    static constexpr const char* CollapsedFoldersKey = "CollapsedFolders";
    static constexpr const char* SelectedStencilsKey = "SelectedStencils";
    static constexpr double RowHeight = 24;

    struct Row {
        const ZDStencilSourceItem* item;
        int depth;
    };

    // defaults null: the standard user defaults.
    explicit ZDStencilNavigationController(fnd::UserDefaults* defaults = nullptr);
    ~ZDStencilNavigationController();

    // Told with the stencils (paths) and online items of the selection.
    void setSelectionHandler(std::function<void(const std::vector<std::string>&,
                                                const std::vector<std::shared_ptr<ZLItem>>&)> fn) {
        onSelect_ = std::move(fn);
    }
    // Expires when the controller goes (views that outlive it check it).
    std::weak_ptr<bool> lifetime() const { return alive_; }
    // Told when the rows changed.
    void setRowsDidChangeHandler(std::function<void()> fn) { changed_ = std::move(fn); }

    // Reads the folders again, restores expansion and the saved selection.
    void reload();
    // The stencil folders changed: one reload, keeping the selection, before
    // the next display, however many changes come in the turn.
    void stencilsHaveChanged();
    bool isReloadScheduled() const { return reloadScheduled_; }
    bool hasLoaded() const { return loaded_; }
    const std::vector<ZDStencilSourceItem>& topLevelItems() const { return items_; }
    const std::vector<Row>& rows() const { return rows_; }

    bool isExpanded(const ZDStencilSourceItem& item) const;
    void setExpanded(long row, bool expanded);

    // Selection by rows.
    const std::vector<long>& selectedRows() const { return selected_; }
    void selectRows(std::vector<long> rows);
    // The persistent keys of the selected rows, and selecting by them.
    std::vector<std::string> selectedStencilsArchive() const;
    void selectStencilsFromArchive(const std::vector<std::string>& keys);
    // Selects the row of the stencil at path; when no row shows it yet (the
    // search results come later), the first rebuild that shows it selects it,
    // unless the user selected rows meanwhile.
    void selectStencilAtPath(const std::string& path);
    // The archive restored at the next reload.
    void setSelectedStencils(std::vector<std::string> keys) { pendingSelection_ = std::move(keys); }

    // The search term: rows become the search results and the online results.
    const std::string& searchString() const { return search_; }
    void setSearchString(std::string term);
    ZDSearchSourceList* searchSourceList() const { return search_list_.get(); }
    // The online results of the current term (set by the online search).
    void setOnlineResults(std::vector<std::shared_ptr<ZLItem>> items, bool running);
    bool isOnlineSearchRunning() const { return onlineRunning_; }
    // Starts the online search of a term (the browser installs it).
    void setOnlineSearch(std::function<void(const std::string&)> fn) { onlineSearch_ = std::move(fn); }

    // The Recents stencil's path ("" when the user has none yet).
    const std::string& recentsStencilURL() const { return recents_; }
    // The file name of the Recents stencil ("Recents.dvstencil", localized).
    static std::string recentsFileName();

private:
    void rebuildItems();
    void rebuildRows();
    void rebuildKeepingSelection(const std::vector<std::string>& selection);
    void storeExpansion();
    void selectionChanged();
    fnd::UserDefaults& defaults() const;

    fnd::UserDefaults* defaults_;
    std::vector<ZDStencilSourceItem> items_;
    std::vector<Row> rows_;
    std::vector<long> selected_;
    std::vector<std::string> pendingSelection_;
    std::string wantedStencil_;  // selected once a row shows it
    std::set<std::string> collapsed_;  // by title
    std::string search_;
    std::string recents_;
    std::unique_ptr<ZDSearchSourceList> search_list_;
    std::vector<std::shared_ptr<ZLItem>> online_;
    bool onlineRunning_ = false;
    bool loaded_ = false;
    bool ignoreSelectionChanges_ = false;
    fnd::ObserverToken foldersToken_, searchToken_;
    std::function<void(const std::vector<std::string>&, const std::vector<std::shared_ptr<ZLItem>>&)> onSelect_;
    std::function<void()> changed_;
    std::function<void(const std::string&)> onlineSearch_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool reloadScheduled_ = false;
};
