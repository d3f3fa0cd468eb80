/*
 * Decides which stencil actions count as code, remembers the ones the user accepted, and runs an
 * action clicked in a palette. scriptOfLink turns a link into a text entry, and acceptance is kept
 * as SHA-256 digests of such entries. acceptScripts puts them, signed, in an extended attribute of
 * the stencil file, or in the approval store by path where the file system has no such attributes;
 * acceptedDigests reads them back. A click goes from performPaletteAction to
 * PaletteLinkController, which asks mayRunStencilScript before code runs. The entries built there
 * must equal those of scriptOfLink letter for letter, or the digests differ.
 */
#include "stencils/ZDStencilScriptActions.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <glib.h>

#include "AppleScript/javascript/ZDScriptApproval.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/LinkWindowController.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "kit/Workspace.h"

namespace fs = std::filesystem;

namespace {

// The default store: digests by path in the user defaults.
class DefaultsApprovalStore : public ZDStencilScriptApprovalStore {
public:
    static constexpr const char* Key = "ZDStencilScriptApprovals";
    std::vector<std::string> approvedDigestsForPath(const std::string& path) override {
        std::vector<std::string> out;
        const fnd::Dictionary all = fnd::UserDefaults::standardUserDefaults().dictionaryForKey(Key);
        auto it = all.find(path);
        // Values that are not strings are skipped, and a path without an entry gives an empty
        // list, which approves nothing.
        if (it != all.end())
            for (const fnd::Value& v : it->second.arrayValue())
                if (v.isString()) out.push_back(v.stringValue());
        return out;
    }
    bool setApprovedDigestsForPath(const std::string& path, const std::vector<std::string>& digests,
                                   fnd::Error*) override {
        // The approvals of all paths share one dictionary, so it is read, changed for this path
        // and stored whole; the path's earlier digests are replaced, not added to.
        fnd::Dictionary all = fnd::UserDefaults::standardUserDefaults().dictionaryForKey(Key);
        fnd::Array list;
        for (const auto& d : digests) list.push_back(fnd::Value(d));
        all[path] = fnd::Value(list);
        fnd::UserDefaults::standardUserDefaults().setObject(Key, fnd::Value(all));
        return true;
    }
};

// The store is not owned: whoever installs one keeps it alive until another, or null, is
// installed.
ZDStencilScriptApprovalStore*& installedStore() {
    static ZDStencilScriptApprovalStore* store = nullptr;
    return store;
}

// Tells whether opening the file would run it: a .desktop launcher in any letter case, even one
// that does not exist, or a regular file with an execute bit for anyone. Directories carry execute
// bits too, hence the S_ISREG test. stat follows symbolic links, so a link to a program counts.
bool opensAProgram(const std::string& path) {
    if (path.empty()) return false;
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".desktop") return true;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

// The entry for a link that runs code, or nothing for other links. The prefix keeps the kinds
// apart, so a script and a file path of the same text have different digests. Changing a format
// here changes the digests, and earlier acceptances no longer match.
std::optional<std::string> scriptOfLink(const Link& link, const std::string& folder) {
    switch (link.linkType()) {
        case Link::ScriptLink: return "script:" + link.script();
        case Link::ScriptSourceLink: return "script:" + link.scriptSource();
        case Link::PluginLink: return "plugin:" + link.javascriptPluginReference() + "\n" + link.javascriptAction();
        case Link::FileLink: {
            // A relative file is resolved against the stencil's folder, so the same link in a
            // stencil elsewhere can give another entry.
            const std::string path = link.fileReference().resolvedPathRelativeTo(folder);
            if (opensAProgram(path)) return "file:" + path;
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

// The two codes are equal on Linux but may differ on other systems.
bool isUnsupported(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

bool gNoUserAttributes = false;

// With a size of 0 getxattr stores nothing and answers the attribute's length; callers use that to
// size a buffer or to test that the attribute is there.
ssize_t readAttribute(const std::string& path, void* value, std::size_t size) {
    // Fails as a file system without user attributes does, errno included, so callers take their
    // fallback path.
    if (gNoUserAttributes) {
        errno = ENOTSUP;
        return -1;
    }
    return ::getxattr(path.c_str(), ZDStencilScriptActions::AcceptanceAttribute, value, size);
}

int writeAttribute(const std::string& path, const std::string& value) {
    if (gNoUserAttributes) {
        errno = ENOTSUP;
        return -1;
    }
    // Flag 0 creates the attribute or replaces its whole value; nothing is merged.
    return ::setxattr(path.c_str(), ZDStencilScriptActions::AcceptanceAttribute, value.data(), value.size(), 0);
}

}  // namespace

ZDScriptApprovalStencilStore& ZDScriptApprovalStencilStore::shared() {
    static ZDScriptApprovalStencilStore* store = new ZDScriptApprovalStencilStore;
    return *store;
}

// Keeps nothing itself: both methods pass on to the fallback digests of ZDScriptApproval.
std::vector<std::string> ZDScriptApprovalStencilStore::approvedDigestsForPath(const std::string& path) {
    return ZDScriptApproval::fallbackDigests(path);
}

bool ZDScriptApprovalStencilStore::setApprovedDigestsForPath(const std::string& path,
                                                             const std::vector<std::string>& digests,
                                                             fnd::Error* error) {
    return ZDScriptApproval::setFallbackDigests(path, digests, error);
}

ZDStencilScriptApprovalStore& ZDStencilScriptApprovalStore::shared() {
    static DefaultsApprovalStore* fallback = new DefaultsApprovalStore;
    // Looked up on each call, so installing null brings the user defaults store back.
    return installedStore() ? *installedStore() : *fallback;
}

void ZDStencilScriptApprovalStore::setShared(ZDStencilScriptApprovalStore* store) { installedStore() = store; }

namespace ZDStencilScriptActions {

// Collects from graphics with such a link whether locked or not, and keeps duplicates, which
// digestsOfScripts removes.
std::vector<std::string> scriptsOfPortfolio(const ZDPortfolio& portfolio, const std::string& stencilPath) {
    std::vector<std::string> out;
    const std::string folder = fs::path(stencilPath).parent_path().string();
    for (const auto& model : portfolio.models())
        for (Graphic* g : model->allGraphics())
            if (g && g->link())
                if (auto s = scriptOfLink(*g->link(), folder)) out.push_back(*s);
    return out;
}

std::string sha256Hex(const std::string& text) {
    // GLib answers a newly allocated hex string that must be released with g_free; a null answer
    // becomes an empty string.
    gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()), text.size());
    std::string out(hex ? hex : "");
    g_free(hex);
    return out;
}

std::vector<std::string> digestsOfScripts(const std::vector<std::string>& scripts) {
    std::vector<std::string> out;
    for (const auto& s : scripts) out.push_back(sha256Hex(s));
    // Sorted so that unique, which joins neighbours only, removes every duplicate: ten graphics
    // with one script give one digest, and the order of the graphics does not matter.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<std::string> acceptedDigests(const std::string& path) {
    std::vector<std::string> out;
    const ssize_t size = readAttribute(path, nullptr, 0);
    if (size < 0) {
        // Only a file system without attributes leads to the store. A file that merely lacks the
        // attribute has no acceptance, whatever the store holds for its path.
        if (isUnsupported(errno)) return ZDStencilScriptApprovalStore::shared().approvedDigestsForPath(path);
        return out;
    }
    std::string value(static_cast<std::size_t>(size), '\0');
    // The attribute may change between the two reads: if it grew, this read fails and nothing is
    // accepted; if it shrank, the value is cut to what was read.
    const ssize_t got = readAttribute(path, value.data(), value.size());
    if (got < 0) return out;
    value.resize(static_cast<std::size_t>(got));
    // Only what this user's program signed for this file counts: a marker
    // byte, bare digests or a copy's attribute accept nothing.
    return ZDScriptApproval::verifiedDigests(path, value);
}

bool areScriptsAccepted(const std::string& path, const std::vector<std::string>& digests) {
    // A stencil without scripts needs no acceptance, so its file is not even read.
    if (digests.empty()) return true;
    const std::vector<std::string> accepted = acceptedDigests(path);
    // Each digest must be among the accepted ones, while extra accepted ones do no harm: with a, b
    // and c accepted, a and c pass, but a and d do not.
    return std::all_of(digests.begin(), digests.end(), [&](const std::string& d) {
        return std::find(accepted.begin(), accepted.end(), d) != accepted.end();
    });
}

// Replaces the file's earlier acceptance, so digests must hold everything that is to stay
// accepted.
fnd::Status acceptScripts(const std::string& path, const std::vector<std::string>& digests) {
    fnd::Error signingError;
    const std::string value = ZDScriptApproval::signedAttributeValue(path, digests, &signingError);
    // An empty value means that signing failed; nothing has been written by then.
    if (value.empty()) return signingError;
    if (writeAttribute(path, value) == 0) {
        ZDScriptApproval::noteAttributeWritten(path);
        return {};
    }
    // Copied at once, because later calls may overwrite errno.
    const int err = errno;
    if (isUnsupported(err)) {
        fnd::Error e;
        if (ZDStencilScriptApprovalStore::shared().setApprovedDigestsForPath(path, digests, &e)) return {};
        return e;
    }
    return fnd::Error::posix(err, path);
}

// What to hand to restoreAcceptance after the stencil file has been replaced, since an attribute
// belongs to the file and not to its path.
std::optional<std::vector<std::string>> savedAcceptance(const std::string& path) {
    // This also ends the call where attributes are unsupported: the store goes by path, so there
    // is nothing to carry over to a new file.
    if (readAttribute(path, nullptr, 0) < 0) return std::nullopt;
    std::vector<std::string> digests = acceptedDigests(path);
    // An attribute that verifies to no digests counts as none, so restoring does not sign an empty
    // list.
    if (digests.empty()) return std::nullopt;
    return digests;
}

void restoreAcceptance(const std::string& path, const std::vector<std::string>& digests) {
    // Signed again: the new file is another one to the signature.
    const std::string value = ZDScriptApproval::signedAttributeValue(path, digests);
    // A failure is not reported; the scripts of the new file then simply have no acceptance in it.
    if (!value.empty()) writeAttribute(path, value);
}

void setUserAttributesUnsupportedForTesting(bool on) { gNoUserAttributes = on; }

// Uses the same test as scriptsOfPortfolio, so exactly the links listed there are removed; web
// links and links to plain documents stay.
std::size_t removeScriptActions(ZDPortfolio& portfolio, const std::string& stencilPath) {
    std::size_t removed = 0;
    const std::string folder = fs::path(stencilPath).parent_path().string();
    for (const auto& model : portfolio.models())
        for (Graphic* g : model->allGraphics())
            if (g && g->link() && scriptOfLink(*g->link(), folder)) {
                // The undo manager of the portfolio is passed along with the change.
                g->setLink(nullptr, portfolio.undoManager());
                ++removed;
            }
    return removed;
}

// ---- actions clicked in a palette

namespace {

// Empty until setFrontWindowProvider is called; performPaletteAction then works with an empty
// FrontWindow.
std::function<FrontWindow()>& frontWindowProvider() {
    static std::function<FrontWindow()> provider;
    return provider;
}

std::string L(const char* key) { return fnd::localizedString(key, {}, nullptr, key); }

// Runs a stencil graphic's action: what needs no approval goes to the front
// window; scripts, plug-in actions and programs pass the policy first.
class PaletteLinkController : public LinkWindowController {
public:
    PaletteLinkController(FrontWindow front, std::string stencilPath)
        : front_(std::move(front)), path_(std::move(stencilPath)) {}

    void setActivatedLinkGraphic(Graphic* graphic) override {
        // Without a front window there is nothing to act on, so this and the similar methods below
        // do nothing.
        if (front_.controller) front_.controller->setActivatedLinkGraphic(graphic);
    }
    void performJump(const DocumentJump& jump) override {
        if (front_.controller) front_.controller->performJump(jump);
    }
    void performHideShowLayers(const LayersActionLink& layers) override {
        if (front_.controller) front_.controller->performHideShowLayers(layers);
    }
    void displayError(const fnd::Dictionary& errorInfo) override {
        if (front_.controller) front_.controller->displayError(errorInfo);
    }
    void invokeJavascriptAction(const std::string& action, const std::string& plugIn) override {
        // The window is tested first, so the user is not asked about an action that could not run.
        // The entry has the form scriptOfLink gives a plug-in link.
        if (!front_.controller || !mayRunStencilScript("plugin:" + plugIn + "\n" + action, path_)) return;
        front_.controller->invokeJavascriptAction(action, plugIn);
    }
    // Answers an error dictionary when the script fails or no scripting environment is there, and
    // nothing when it ran. A refusal answers nothing too, so it is not reported as an error.
    std::optional<fnd::Dictionary> runLinkScript(const std::string& source) override {
        if (!mayRunStencilScript("script:" + source, path_)) return std::nullopt;
        if (!front_.environment)
            return fnd::Dictionary{{ScriptErrorMessageKey, fnd::Value(L("JavaScript automation is not available."))}};
        if (auto failure = front_.environment->runScriptAction(source, "action"))
            return fnd::Dictionary{{ScriptErrorMessageKey, fnd::Value(failure->localizedDescription)}};
        return std::nullopt;
    }
    void openLinkURL(const std::string& url) override {
        if (front_.controller) front_.controller->openLinkURL(url);
    }
    void openLinkFile(const std::string& path) override {
        // Opening a program or a desktop launcher runs it: it counts as a script.
        if (opensAProgram(path)) {
            // A program goes straight to the workspace once allowed; after a refusal the file is
            // not opened in any other way.
            if (mayRunStencilScript("file:" + path, path_)) kit::Workspace::shared().openFile(path);
            return;
        }
        if (front_.controller) front_.controller->openLinkFile(path);
        else kit::Workspace::shared().openFile(path);
    }
    // Relative files resolve against the stencil's folder.
    std::string linkBaseURL() const override { return path_; }

private:
    FrontWindow front_;
    std::string path_;
};

}  // namespace

void setFrontWindowProvider(std::function<FrontWindow()> provider) { frontWindowProvider() = std::move(provider); }

bool mayRunStencilScript(const std::string& entry, const std::string& stencilPath) {
    // The general setting comes first, so switching script actions off also stops scripts accepted
    // earlier.
    if (!ZDScriptApproval::allowsScriptActions()) return false;
    // Only this entry's digest has to be accepted, not those of the stencil's other scripts.
    // Without a path there is no file to hold an acceptance, so the decision goes to mayRunScript.
    if (!stencilPath.empty() && areScriptsAccepted(stencilPath, digestsOfScripts({entry}))) return true;
    const std::string source = stencilPath.empty() ? L("a stencil") : stencilPath;
    return ZDScriptApproval::mayRunScript(entry, ZDScriptOrigin::Stencil, stencilPath, source);
}

// Runs the link of a locked graphic, the same condition linkGraphicUnderPoint uses for hovering; a
// click on an unlocked one does nothing here.
void performPaletteAction(const std::shared_ptr<Graphic>& graphic, const std::string& stencilPath) {
    if (!graphic || !graphic->isLocked() || !graphic->link()) return;
    // The link stays alive while it runs, even if its script replaces it.
    std::shared_ptr<const Link> link = graphic->link();
    // Made anew for each click, so the action goes to the window that is in front at that moment.
    PaletteLinkController controller(frontWindowProvider() ? frontWindowProvider()() : FrontWindow{}, stencilPath);
    ZDPerformLink(*link, graphic.get(), controller);
}

}  // namespace ZDStencilScriptActions
