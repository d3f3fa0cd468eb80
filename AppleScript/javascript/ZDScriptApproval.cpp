#include "AppleScript/javascript/ZDScriptApproval.h"

#include <glib.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"

namespace fs = std::filesystem;

namespace {

ZDScriptApproval::Prompt gPrompt;
std::string gFallbackPath;
bool gAttributesDisabled = false;

std::set<std::string>& sessionApprovals() {
    static std::set<std::string> s;  // "path\ndigest"
    return s;
}

std::string L(const char* key) { return fnd::localizedString(key, {}, nullptr, key); }

std::string canonical(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// The attribute's digests; false when the file system keeps no user attributes.
bool readAttribute(const std::string& path, std::vector<std::string>& out) {
    if (gAttributesDisabled) return false;
    const ssize_t size = getxattr(path.c_str(), ZDScriptApproval::AttributeName, nullptr, 0);
    if (size < 0) return errno == ENODATA;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t read = getxattr(path.c_str(), ZDScriptApproval::AttributeName, value.data(), value.size());
    if (read < 0) return false;
    value.resize(static_cast<std::size_t>(read));
    out = splitLines(value);
    return true;
}

bool writeAttribute(const std::string& path, const std::vector<std::string>& digests) {
    if (gAttributesDisabled) return false;
    std::string value;
    for (const auto& d : digests) value += d + "\n";
    return setxattr(path.c_str(), ZDScriptApproval::AttributeName, value.data(), value.size(), 0) == 0;
}

// The files whose attribute this program wrote, beside the store, so that
// forgetting every approval reaches them too.
std::string attributeFilesPath() {
    return (fs::path(ZDScriptApproval::fallbackStorePath()).parent_path() / "ScriptApprovalFiles.plist").string();
}

std::vector<std::string> attributeFiles() {
    std::vector<std::string> out;
    auto r = fnd::readPropertyListFile(attributeFilesPath());
    if (r && r->isArray())
        for (const auto& v : r->arrayValue())
            if (v.isString()) out.push_back(v.stringValue());
    return out;
}

void writeAttributeFiles(const std::vector<std::string>& files) {
    fnd::Array a;
    for (const auto& f : files) a.push_back(fnd::Value(f));
    std::error_code ec;
    fs::create_directories(fs::path(attributeFilesPath()).parent_path(), ec);
    (void)fnd::writePropertyListFile(fnd::Value(std::move(a)), attributeFilesPath());
}

fnd::Value readStore() {
    auto r = fnd::readPropertyListFile(ZDScriptApproval::fallbackStorePath());
    return r && r->isDictionary() ? *r : fnd::Value(fnd::Dictionary{});
}

std::vector<std::string> storeDigests(const std::string& path) {
    std::vector<std::string> out;
    const fnd::Value store = readStore();
    for (const auto& v : store[path].arrayValue())
        if (v.isString()) out.push_back(v.stringValue());
    return out;
}

fnd::Status writeStore(const fnd::Value& store) {
    std::error_code ec;
    fs::create_directories(fs::path(ZDScriptApproval::fallbackStorePath()).parent_path(), ec);
    return fnd::writePropertyListFile(store, ZDScriptApproval::fallbackStorePath());
}

fnd::Status writeStoreDigests(const std::string& path, const std::vector<std::string>& digests) {
    fnd::Value store = readStore();
    fnd::Array a;
    for (const auto& d : digests) a.push_back(fnd::Value(d));
    store.set(path, fnd::Value(std::move(a)));
    return writeStore(store);
}

ZDScriptApproval::Answer askUser(const std::string& script, const std::string& source) {
    if (gPrompt) return gPrompt(script, source);
    kit::Alert alert;
    alert.setAlertStyle(kit::AlertStyle::Warning);
    alert.setMessageText(L("Run this script?"));
    std::string shown = script.size() > 2000 ? script.substr(0, 2000) + "\u2026" : script;
    alert.setInformativeText(L("It comes from ") + source + ":\n\n" + shown);
    const kit::ModalResponse cancel = alert.addButtonWithTitle(L("Cancel"));
    const kit::ModalResponse once = alert.addButtonWithTitle(L("Run Once"));
    const kit::ModalResponse always = alert.addButtonWithTitle(L("Always for This Document"));
    // Return must never run it.
    alert.setDefaultButtonResponse(cancel);
    const kit::ModalResponse r = alert.runModal();
    if (r == always) return ZDScriptApproval::Answer::AlwaysForDocument;
    if (r == once) return ZDScriptApproval::Answer::RunOnce;
    return ZDScriptApproval::Answer::Cancel;
}

}  // namespace

std::string ZDScriptApproval::digest(const std::string& script) {
    gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(script.data()),
                                             script.size());
    std::string out = hex ? hex : "";
    g_free(hex);
    return out;
}

std::string ZDScriptApproval::fallbackStorePath() {
    if (!gFallbackPath.empty()) return gFallbackPath;
    std::string base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.local/share";
    else base = "/tmp";
    return base + "/The Zorv Group/ZorvDravel/ScriptApprovals.plist";
}

void ZDScriptApproval::setFallbackStorePath(const std::string& path) { gFallbackPath = path; }
void ZDScriptApproval::setPromptHandler(Prompt prompt) { gPrompt = std::move(prompt); }
void ZDScriptApproval::setUserAttributesDisabled(bool disabled) { gAttributesDisabled = disabled; }
void ZDScriptApproval::resetSession() { sessionApprovals().clear(); }

std::vector<std::string> ZDScriptApproval::storedDigests(const std::string& documentPath) {
    if (documentPath.empty()) return {};
    const std::string path = canonical(documentPath);
    std::vector<std::string> out;
    if (readAttribute(path, out) && !out.empty()) return out;
    return storeDigests(path);
}

bool ZDScriptApproval::isApproved(const std::string& script, const std::string& documentPath) {
    const std::string d = digest(script);
    const std::string path = documentPath.empty() ? std::string() : canonical(documentPath);
    if (sessionApprovals().count(path + "\n" + d)) return true;
    auto stored = storedDigests(documentPath);
    return std::find(stored.begin(), stored.end(), d) != stored.end();
}

void ZDScriptApproval::approveForDocument(const std::string& script, const std::string& documentPath) {
    const std::string d = digest(script);
    const std::string path = documentPath.empty() ? std::string() : canonical(documentPath);
    sessionApprovals().insert(path + "\n" + d);
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return;
    std::vector<std::string> digests;
    if (readAttribute(path, digests)) {
        if (std::find(digests.begin(), digests.end(), d) == digests.end()) digests.push_back(d);
        if (writeAttribute(path, digests)) {
            noteAttributeWritten(path);
            return;
        }
    }
    // No user attributes here: the store keyed by path.
    digests = storeDigests(path);
    if (std::find(digests.begin(), digests.end(), d) == digests.end()) digests.push_back(d);
    (void)writeStoreDigests(path, digests);
}

bool ZDScriptApproval::allowsScriptActions() {
    return fnd::UserDefaults::standardUserDefaults().boolForKey(AllowScriptActionsKey);
}

void ZDScriptApproval::setAllowsScriptActions(bool allowed) {
    fnd::UserDefaults::standardUserDefaults().setBool(AllowScriptActionsKey, allowed);
}

std::vector<std::string> ZDScriptApproval::fallbackDigests(const std::string& path) {
    if (path.empty()) return {};
    return storeDigests(canonical(path));
}

bool ZDScriptApproval::setFallbackDigests(const std::string& path, const std::vector<std::string>& digests,
                                          fnd::Error* error) {
    if (path.empty()) return true;
    fnd::Status status = writeStoreDigests(canonical(path), digests);
    if (status.ok()) return true;
    if (error) *error = status.error();
    return false;
}

void ZDScriptApproval::noteAttributeWritten(const std::string& path) {
    if (path.empty()) return;
    const std::string file = canonical(path);
    std::vector<std::string> files = attributeFiles();
    if (std::find(files.begin(), files.end(), file) != files.end()) return;
    files.push_back(file);
    writeAttributeFiles(files);
}

void ZDScriptApproval::forgetTrustedScripts() {
    resetSession();
    if (!gAttributesDisabled)
        for (const auto& file : attributeFiles()) (void)removexattr(file.c_str(), AttributeName);
    std::error_code ec;
    fs::remove(attributeFilesPath(), ec);
    fs::remove(fallbackStorePath(), ec);
}

bool ZDScriptApproval::mayRunScript(const std::string& script, ZDScriptOrigin origin, const std::string& documentPath,
                                    const std::string& source) {
    switch (origin) {
        case ZDScriptOrigin::Console:
        case ZDScriptOrigin::PlugIn: return true;
        case ZDScriptOrigin::ActionInspector:
            approveForDocument(script, documentPath);
            return true;
        case ZDScriptOrigin::Document:
        case ZDScriptOrigin::Stencil:
            // Turned off in the preferences: graphics' scripts neither run nor ask.
            if (!allowsScriptActions()) return false;
            break;
        case ZDScriptOrigin::URL: break;
    }
    if (isApproved(script, documentPath)) return true;
    switch (askUser(script, source)) {
        case Answer::Cancel: return false;
        case Answer::RunOnce:
            sessionApprovals().insert((documentPath.empty() ? std::string() : canonical(documentPath)) + "\n" +
                                      digest(script));
            return true;
        case Answer::AlwaysForDocument:
            approveForDocument(script, documentPath);
            return true;
    }
    return false;
}
