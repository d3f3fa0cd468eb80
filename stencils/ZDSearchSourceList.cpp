/*
 * Answers a search term in two stages: matches on display names go into results_ at once, and
 * matches on contents join them when the search queue has walked the scope folders. The walk reads
 * native stencils itself but only notes Visio XML stencils the index lacks; its completion queues
 * a second operation for those, if there are reads for them. finishSearch then merges everything
 * and posts the notification. The text index is shared by all instances and guarded by a mutex,
 * while generation_ and alive_ tell a late completion that its result is no longer wanted.
 */
#include "stencils/ZDSearchSourceList.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Bundle.h"
#include "foundation/NotificationCenter.h"
#include "foundation/OperationQueue.h"
#include "foundation/Strings.h"
#include "stencils/ZDIStencilPresenter.h"
#include "stencils/ZDStencilResources.h"
#include "stencils/ZDStencilText.h"

namespace fs = std::filesystem;

namespace {

fnd::OperationQueue& searchQueue() {
    // A search still reading at exit stops with every queue, before the statics go.
    static auto* queue = new fnd::OperationQueue("com.zorvworks.ZorvDravel.StencilSearch");
    return *queue;
}

// text is already folded, so a search folds only its term. An entry counts only while modified
// equals the file's current time; empty text is a valid entry too.
struct IndexEntry {
    fs::file_time_type modified;
    std::string text;
};
// The mutex and the map are created on first use and never destroyed, so a worker still running at
// exit cannot touch a dead static.
std::mutex& indexLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::map<std::string, IndexEntry>& index() {
    static auto* m = new std::map<std::string, IndexEntry>;
    return *m;
}

// The extension is compared in lower case, so "Plan.DVSTENCIL" counts. The cast to unsigned char
// keeps tolower defined for bytes above 127.
bool isStencilFile(const fs::path& p) {
    std::string e = p.extension().string();
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e == ".dvstencil";
}

// Walks nested values depth first. Keys are searchable as well: {"Owner": "Ann"} adds "Owner Ann"
// and a newline. A value that is no string, dictionary or array adds nothing beyond its key.
void appendValueText(const fnd::Value& v, std::string& out) {
    if (v.isString()) out += v.stringValue() + "\n";
    else if (v.isDictionary())
        for (const auto& [k, x] : v.dictionaryValue()) {
            out += k + " ";
            appendValueText(x, out);
        }
    else if (v.isArray())
        for (const auto& x : v.arrayValue()) appendValueText(x, out);
}

// Each piece ends with a newline so that neighbours do not run together: "Plan" followed by "Tree"
// must not become "PlanTree". Folding happens once, over the whole text.
std::string textOfPortfolio(const ZDPortfolio& portfolio) {
    std::string text;
    for (const auto& m : portfolio.models()) {
        text += m->sheetTitle() + "\n";
        for (Graphic* g : m->allGraphics()) {
            text += g->graphicName() + "\n";
            std::vector<TextArea*> areas;
            g->addEditableText(areas);
            for (TextArea* t : areas)
                if (t) text += t->editableContents().string() + "\n";
            if (g->notes()) text += g->notes()->string() + "\n";
            appendValueText(g->userData(), text);
        }
    }
    return zdstencil::foldedForSearch(text);
}

// A failed read and a thrown exception both give empty text, which the caller indexes like any
// other.
std::string readText(const std::string& path) {
    ZDPortfolio portfolio;
    try {
        if (!readPortfolio(portfolio, path).ok()) return {};
    } catch (const std::exception&) {
        return {};
    }
    return textOfPortfolio(portfolio);
}

// The indexed text of a file while the index has it at this modification time.
std::optional<std::string> cachedText(const std::string& path, fs::file_time_type modified) {
    // The lock covers only the lookup, not the reading of files. The text is returned as a copy
    // because another thread may replace the entry once the lock is released.
    std::lock_guard<std::mutex> lock(indexLock());
    auto it = index().find(path);
    if (it != index().end() && it->second.modified == modified) return it->second.text;
    return std::nullopt;
}

void storeText(const std::string& path, fs::file_time_type modified, const std::string& text) {
    std::lock_guard<std::mutex> lock(indexLock());
    index()[path] = {modified, text};
}

// The error_code form does not throw; for a file that cannot be queried it gives
// file_time_type::min(), which is then compared and stored like any other time.
fs::file_time_type modificationTime(const std::string& path) {
    std::error_code ec;
    return fs::last_write_time(path, ec);
}

}  // namespace

ZDSearchSourceList::ZDSearchSourceList() = default;

// Completions hold only a weak pointer to this flag, so they can see that the object is gone
// before they use it.
ZDSearchSourceList::~ZDSearchSourceList() { *alive_ = false; }

void ZDSearchSourceList::setSearchString(std::string term) {
    if (term == term_) return;
    term_ = std::move(term);
    startSearch();
}

std::vector<std::string> ZDSearchSourceList::allStencilsMatchingString(const std::string& term) {
    std::vector<std::string> out;
    if (term.empty()) return out;
    auto bundle = fnd::Bundle::mainBundle();
    for (const auto& group : ZDStencilResources::shared().stencils())
        for (const std::string& url : group.urls) {
            // The "StencilNames" entry, else the file name with its extension.
            const std::string file = fs::path(url).filename().string();
            const std::string name = bundle ? bundle->localizedString(file, file, "StencilNames") : file;
            // A stencil listed in several groups is taken once, at its first place.
            if (zdstencil::containsFolded(name, term) && std::find(out.begin(), out.end(), url) == out.end())
                out.push_back(url);
        }
    return out;
}

std::vector<std::string> ZDSearchSourceList::searchScopes() { return ZDStencilResources::shared().contentSearchFolders(); }

std::string ZDSearchSourceList::indexedTextOfFile(const std::string& path) {
    // The time is taken before the reading. If the file changes meanwhile, the text is stored
    // under the older time and the next call reads again; taken afterwards, stale text would pass
    // as current.
    const auto modified = modificationTime(path);
    if (auto text = cachedText(path, modified)) return *text;
    std::string text = readText(path);
    storeText(path, modified, text);
    return text;
}

std::string ZDSearchSourceList::indexedTextOfVisioStencil(const std::string& path,
                                                          const ZDIStencilPresenter::ContentsRead& read) {
    const auto modified = modificationTime(path);
    if (auto text = cachedText(path, modified)) return *text;
    // Nothing is stored here, so a later call that does bring a read can still fill the index.
    if (!read) return {};
    std::string text;
    try {
        auto contents = read();
        if (contents.ok() && contents.value()) text = textOfPortfolio(*contents.value());
    } catch (const std::exception&) {
        // An unreadable stencil has no text; it is still found by name.
    }
    // A failed read is stored as empty text, so the plug-in is not asked again until the file's
    // time changes.
    storeText(path, modified, text);
    return text;
}

void ZDSearchSourceList::startSearch() {
    // Raised even for an empty term, so that a search under way is dropped: if it began as
    // generation 4, its completion now finds 5 and returns.
    ++generation_;
    nameMatches_.clear();
    if (!isSearchValid()) {
        active_ = false;
        results_.reset();
        return;
    }
    nameMatches_ = allStencilsMatchingString(term_);
    active_ = true;
    // The worker gets copies of all it needs and never touches this object, which may be gone
    // before the walk ends.
    const long generation = generation_;
    const std::string folded = zdstencil::foldedForSearch(term_);
    const std::vector<std::string> scopes = searchScopes();
    auto found = std::make_shared<std::vector<std::string>>();
    // Visio XML stencils the index has not read yet: their plug-in's reads
    // are asked on the main thread, then run on the worker.
    auto visio = std::make_shared<std::vector<std::string>>();
    std::weak_ptr<bool> alive = alive_;
    searchQueue().addOperation(
        [scopes, folded, found, visio](const fnd::Operation& op) {
            for (const std::string& scope : scopes) {
                std::error_code ec;
                // With the error_code forms a missing folder does not throw; it ends the loop for
                // this scope and the next scope is walked.
                for (auto it = fs::recursive_directory_iterator(scope, fs::directory_options::skip_permission_denied, ec);
                     !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                    if (op.isCancelled()) return;
                    const std::string path = it->path().string();
                    if (ZDIStencilPresenter::isVisioXMLStencil(path)) {
                        if (it->is_directory(ec)) continue;
                        if (auto text = cachedText(path, modificationTime(path))) {
                            if (zdstencil::matchesLikePattern(*text, folded)) found->push_back(path);
                        } else {
                            visio->push_back(path);
                        }
                        continue;
                    }
                    if (!isStencilFile(it->path())) continue;
                    // A stencil may be a folder; it is then read as one stencil and the walk does
                    // not descend into it.
                    if (it->is_directory(ec)) it.disable_recursion_pending();
                    if (zdstencil::matchesLikePattern(indexedTextOfFile(path), folded)) found->push_back(path);
                }
            }
        },
        [this, alive, generation, found, visio, folded](bool cancelled) {
            // The order of the tests matters: generation_ may be read only once the object is
            // known to be alive.
            auto a = alive.lock();
            if (!a || !*a || generation != generation_) return;  // a newer term took over
            std::vector<std::pair<std::string, ZDIStencilPresenter::ContentsRead>> reads;
            // A cancelled walk asks for no plug-in reads but still goes on to finishSearch, so
            // active_ does not stay true.
            if (!cancelled)
                for (const std::string& path : *visio)
                    if (auto read = ZDIStencilPresenter::foreignReadOf(path)) reads.emplace_back(path, std::move(read));
            if (reads.empty()) {
                finishSearch(*found);
                return;
            }
            searchQueue().addOperation(
                [reads, folded, found](const fnd::Operation& op) {
                    for (const auto& [path, read] : reads) {
                        if (op.isCancelled()) return;
                        if (zdstencil::matchesLikePattern(indexedTextOfVisioStencil(path, read), folded)) found->push_back(path);
                    }
                },
                [this, alive, generation, found](bool) {
                    // Checked again, since the term may have changed or the object gone during the
                    // second operation.
                    auto a = alive.lock();
                    if (!a || !*a || generation != generation_) return;
                    finishSearch(*found);
                });
        });
    // The name matches show at once.
    ZDSearchResultsResourceGroup group;
    group.name = fnd::localizedString("Search Results");
    group.urls = nameMatches_;
    results_ = std::move(group);
}

bool ZDSearchSourceList::isShadowedShippedStencil(const std::string& path) {
    // The installer copies the shipped stencils into the user's folder, and
    // the library lists that copy in place of the shipped one: a shipped file
    // found by its contents is the same stencil as the user's copy.
    const std::string user = ZDStencilResources::shared().userStencilsFolder();
    if (user.empty()) return false;
    const std::vector<std::string> linked = ZDStencilResources::shared().bookmarkedResourceLocations();
    // Compares path parts, without asking the disk. For the folder "/a/b", "/a/b/x" gives "x" and
    // is inside; "/a/bc/x" gives "../bc/x" and is not, though a plain prefix test would accept it.
    auto under = [](const fs::path& file, const std::string& folder) {
        const fs::path f = fs::path(folder).lexically_normal();
        const fs::path rel = file.lexically_normal().lexically_relative(f);
        return !rel.empty() && *rel.begin() != "..";
    };
    const fs::path file(path);
    // The user's and linked folders are search scopes too, so they are ruled out before the scopes
    // are tested; what remains is a shipped file.
    if (under(file, user) || std::any_of(linked.begin(), linked.end(), [&](const std::string& l) { return under(file, l); }))
        return false;
    const std::vector<std::string> scopes = searchScopes();
    if (std::none_of(scopes.begin(), scopes.end(), [&](const std::string& s) { return under(file, s); })) return false;
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    const std::string name = lower(file.filename().string());
    std::error_code ec;
    // Only the top level of the user's folder is compared, by file name without regard to case. A
    // folder that cannot be opened hides nothing.
    for (auto it = fs::directory_iterator(user, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (lower(it->path().filename().string()) == name) return true;
    return false;
}

void ZDSearchSourceList::finishSearch(const std::vector<std::string>& found) {
    active_ = false;
    ZDSearchResultsResourceGroup group;
    group.name = fnd::localizedString("Search Results");
    group.urls = nameMatches_;
    auto same = [](const std::string& a, const std::string& b) {
        return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
    };
    // Name matches keep their place and content matches follow. Testing against the growing list
    // also removes repeats within found, as when two scopes overlap; "/a/./b" and "/a/b" count as
    // the same file.
    for (const std::string& p : found)
        if (!isShadowedShippedStencil(p) &&
            std::none_of(group.urls.begin(), group.urls.end(), [&](const std::string& u) { return same(u, p); }))
            group.urls.push_back(p);
    results_ = std::move(group);
    // Posted last, so that observers already see the new results and an inactive search.
    fnd::NotificationCenter::defaultCenter().post(ZDResourceSearchResultsDidUpdateNotification, this);
}
