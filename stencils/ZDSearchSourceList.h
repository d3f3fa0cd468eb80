#pragma once
// ZDSearchSourceList: the stencils a search term finds, in two ways at once:
// by the display names of all known stencils, and by our index of the
// contents of the stencils in the user's stencil folder, the linked folders
// and the application's stencils (graphics' names and texts, notes, custom
// data, canvas titles; Visio XML stencils through their plug-in, binary
// Visio stencils by name only, since their reads need the plug-in's helper
// process). Both fold
// case and diacritics ("resume" finds "Résumé"). The contents are read on a
// worker; the results come on the main thread, each file once, as one
// "Search Results" group, and ZDResourceSearchResultsDidUpdateNotification
// is posted. A newer term drops the results of an older one.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZorvUI/ZUIResourceBrowser.h"
#include "stencils/ZDIStencilPresenter.h"

inline constexpr const char* ZDResourceSearchResultsDidUpdateNotification = "ZDResourceSearchResultsDidUpdate";

// The group the source list shows the matches in.
struct ZDSearchResultsResourceGroup : ZUIResourceGroup {};

class ZDSearchSourceList {
public:
    ZDSearchSourceList();
    ~ZDSearchSourceList();

    const std::string& searchString() const { return term_; }
    // The same term again does nothing; an empty one stops the search and
    // clears the results (without a notification).
    void setSearchString(std::string term);
    bool isSearchValid() const { return !term_.empty(); }
    // The same term searched again (the stencils changed).
    void refresh() { startSearch(); }
    // While the contents are being searched.
    bool isActive() const { return active_; }
    // Nothing, or one group holding the matches.
    const std::optional<ZDSearchResultsResourceGroup>& searchResults() const { return results_; }

    // The stencils whose display name contains the term.
    static std::vector<std::string> allStencilsMatchingString(const std::string& term);
    // The folders whose stencils' contents are searched.
    static std::vector<std::string> searchScopes();
    // The searchable text of a stencil file (folded), read by the reader; cached by modification time.
    static std::string indexedTextOfFile(const std::string& path);
    // The same for a Visio XML stencil through its plug-in's read (run on
    // the worker); without a read, only what the index already holds.
    static std::string indexedTextOfVisioStencil(const std::string& path, const ZDIStencilPresenter::ContentsRead& read);

private:
    void startSearch();
    void finishSearch(const std::vector<std::string>& found);
    // A file of the application's stencil folders whose installed copy is in the user's folder.
    static bool isShadowedShippedStencil(const std::string& path);
    std::string term_;
    bool active_ = false;
    long generation_ = 0;
    std::vector<std::string> nameMatches_;
    std::optional<ZDSearchResultsResourceGroup> results_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
