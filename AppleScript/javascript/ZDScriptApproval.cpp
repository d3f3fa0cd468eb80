/*
 * Decides whether a script may run and remembers the user's answers. mayRunScript looks at the
 * script's origin, then at isApproved, and calls askUser only when neither settles it. An approval
 * is the SHA-256 of the script text tied to a document path. It lives in a session set and, when
 * lasting, in a signed extended attribute on the document or, where that cannot be written, in a
 * property list keyed by path. The key, the store and the list of marked files share one folder,
 * so all move with fallbackStorePath().
 */
#include "AppleScript/javascript/ZDScriptApproval.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include "foundation/PropertyList.h"
#include "foundation/Result.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"

namespace fs = std::filesystem;

namespace {

// These overrides hold for the whole process: an empty prompt means the built-in alert, an empty
// path the default location.
ZDScriptApproval::Prompt gPrompt;
std::string gFallbackPath;
bool gAttributesDisabled = false;

// The digest is hex and holds no newline, so the last newline always separates the two parts. A
// document without a path is entered under an empty path.
std::set<std::string>& sessionApprovals() {
    static std::set<std::string> s;  // "path\ndigest"
    return s;
}

std::string L(const char* key) { return fnd::localizedString(key, {}, nullptr, key); }

// Keys for the session set, the store and the file list pass through here, so a symbolic link and
// its target share approvals. weakly_canonical also takes a path whose last parts do not exist; on
// an error the path stays as given.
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

// ---- the signed attribute
//
// Anyone who makes a file can give it any attribute, and copies (cp -a,
// tar --xattrs) carry it along. So the value is signed: an HMAC-SHA256, with
// a key only this user can read, over the digests and the identity of the
// file it was written on (device and inode, which a move keeps and a copy
// does not):
//     "ZDSA1 " <signature> "\n" followed by one digest a line.
// Any other value (a bare list of digests, the one-byte mark of older
// versions, another user's signature, a copy's) approves nothing.

constexpr const char* SignaturePrefix = "ZDSA1 ";
// readKey() accepts a file of exactly this size. Changing it makes existing keys unreadable, and
// with them every attribute signed before.
constexpr std::size_t KeySize = 32;

std::string keyPath() {
    return (fs::path(ZDScriptApproval::fallbackStorePath()).parent_path() / "ScriptApprovalKey").string();
}

// The key, while it is this user's alone: a regular file of ours, not a
// link, that nobody else may read or write.
std::optional<std::string> readKey() {
    // The checks below use the open descriptor, not the path, so the file examined is the very
    // file read. O_NOFOLLOW makes the open fail when the last component is a link.
    const int fd = ::open(keyPath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::string key(KeySize, '\0');
    // The && order matters: nothing is read until type, owner, mode and size hold. The mask 077
    // covers the group and other bits, so 0600 and 0400 pass while 0640 fails.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                    (st.st_mode & 077) == 0 && st.st_size == off_t(KeySize) &&
                    ::read(fd, key.data(), KeySize) == ssize_t(KeySize);
    ::close(fd);
    if (!ok) return std::nullopt;
    return key;
}

// The key, made (0600) when there is none this user can trust.
fnd::Result<std::string> keyForSigning() {
    // A usable key is kept, since a new one would invalidate every attribute signed with it.
    if (auto key = readKey()) return *key;
    const std::string path = keyPath();
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::string key(KeySize, '\0');
    // getrandom() may be interrupted or return fewer bytes than asked; the loop goes on from got,
    // so 20 bytes first leaves 12 to fetch.
    for (std::size_t got = 0; got < KeySize;) {
        const ssize_t n = ::getrandom(key.data() + got, KeySize - got, 0);
        if (n < 0 && errno != EINTR) return fnd::Error::posix(errno, path);
        if (n > 0) got += std::size_t(n);
    }
    // The key goes to a temporary file in the same folder, is synced and then renamed into place,
    // so readKey() finds either the former file or a complete new one.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());  // mode 0600
    if (fd < 0) return fnd::Error::posix(errno, path);
    const bool written = ::write(fd, key.data(), KeySize) == ssize_t(KeySize) && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        return fnd::Error::posix(err, path);
    }
    // A key that is not ours alone gives way to the new one.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        // Saved before unlink(), which may change errno.
        const int renameErr = errno;
        ::unlink(temp.c_str());
        return fnd::Error::posix(renameErr, path);
    }
    return key;
}

// Device 2049 and inode 131 give "2049:131". Editing a file in place keeps this identity;
// replacing it with a new file changes it, and the old signature then no longer verifies.
std::optional<std::string> identityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// The message layout is part of the stored format: another heading, digest order or newline makes
// existing attributes fail to verify. Signing and verifying both come through here, so they cannot
// drift apart.
std::string signature(const std::string& key, const std::string& identity, const std::vector<std::string>& digests) {
    std::string message = "ZorvDravel script approval\n" + identity + "\n";
    for (const auto& d : digests) message += d + "\n";
    GHmac* hmac = g_hmac_new(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(key.data()), key.size());
    g_hmac_update(hmac, reinterpret_cast<const guchar*>(message.data()), gssize(message.size()));
    // The string belongs to hmac, so it is copied before the unref frees it.
    std::string out = g_hmac_get_string(hmac);
    g_hmac_unref(hmac);
    return out;
}

// 64 characters are the 32 bytes of a SHA-256 in hex. Only lower case passes, which is what
// digest() produces.
bool isDigest(const std::string& s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool sameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;  // every byte compared, whatever differs first
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The flag tells two empty answers apart: ENODATA means the attribute is merely absent, while
// another error means attributes cannot be used here and the caller should turn to the store. The
// value may change between the two calls: a shorter one is trimmed by the resize, and one too
// large for the buffer fails and counts as unsupported.
std::optional<std::string> readRawAttribute(const std::string& path, bool* supported) {
    *supported = !gAttributesDisabled;
    if (gAttributesDisabled) return std::nullopt;
    const ssize_t size = getxattr(path.c_str(), ZDScriptApproval::AttributeName, nullptr, 0);
    if (size < 0) {
        *supported = errno == ENODATA;
        return std::nullopt;
    }
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t read = getxattr(path.c_str(), ZDScriptApproval::AttributeName, value.data(), value.size());
    if (read < 0) {
        *supported = false;
        return std::nullopt;
    }
    value.resize(static_cast<std::size_t>(read));
    return value;
}

// The attribute's verified digests; false when the file system keeps no user attributes.
bool readAttribute(const std::string& path, std::vector<std::string>& out) {
    // With no attribute, out is left as it was; with one that does not verify, out becomes empty.
    // Both cases answer true, because an attribute can still be written.
    bool supported = false;
    if (auto value = readRawAttribute(path, &supported)) out = ZDScriptApproval::verifiedDigests(path, *value);
    return supported;
}

bool writeAttribute(const std::string& path, const std::vector<std::string>& digests) {
    if (gAttributesDisabled) return false;
    const std::string value = ZDScriptApproval::signedAttributeValue(path, digests);
    // An empty value means that signing failed, for want of the file's identity or of a key.
    // Writing it would replace an attribute that may still verify.
    if (value.empty()) return false;
    return setxattr(path.c_str(), ZDScriptApproval::AttributeName, value.data(), value.size(), 0) == 0;
}

// Files in the data folder that only this user may read or write: made 0600
// before their first contents (the writer keeps the mode it finds).
void makePrivate(const std::string& path) {
    // The mode passed to open() counts only when the file is created, so fchmod() follows to
    // tighten one that already exists. There is no O_TRUNC: existing contents stay until the
    // writer replaces them.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    ::close(fd);
}

// The files whose attribute this program wrote, beside the store, so that
// forgetting every approval reaches them too.
std::string attributeFilesPath() {
    return (fs::path(ZDScriptApproval::fallbackStorePath()).parent_path() / "ScriptApprovalFiles.plist").string();
}

// A missing or malformed list reads as empty.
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
    makePrivate(attributeFilesPath());
    (void)fnd::writePropertyListFile(fnd::Value(std::move(a)), attributeFilesPath());
}

fnd::Value readStore() {
    auto r = fnd::readPropertyListFile(ZDScriptApproval::fallbackStorePath());
    // A missing store, or one that is not a dictionary, reads as an empty dictionary, so callers
    // need no first-run case.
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
    makePrivate(ZDScriptApproval::fallbackStorePath());
    return fnd::writePropertyListFile(store, ZDScriptApproval::fallbackStorePath());
}

// Replaces the path's whole list and keeps the other paths' entries. To add a digest, read the
// list with storeDigests() first.
fnd::Status writeStoreDigests(const std::string& path, const std::vector<std::string>& digests) {
    fnd::Value store = readStore();
    fnd::Array a;
    for (const auto& d : digests) a.push_back(fnd::Value(d));
    store.set(path, fnd::Value(std::move(a)));
    return writeStore(store);
}

ZDScriptApproval::Answer askUser(const std::string& script, const std::string& source) {
    // An installed handler replaces the alert entirely, and its answer is taken as it is.
    if (gPrompt) return gPrompt(script, source);
    kit::Alert alert;
    alert.setAlertStyle(kit::AlertStyle::Warning);
    alert.setMessageText(L("Run this script?"));
    alert.setInformativeText(L("It comes from ") + source + ":");
    // The whole script, to read before running it.
    alert.setAccessoryText(script);
    const kit::ModalResponse cancel = alert.addButtonWithTitle(L("Cancel"));
    const kit::ModalResponse once = alert.addButtonWithTitle(L("Run Once"));
    const kit::ModalResponse always = alert.addButtonWithTitle(L("Always for This Document"));
    // Return must never run it.
    alert.setDefaultButtonResponse(cancel);
    // Any response other than the two running buttons counts as Cancel.
    const kit::ModalResponse r = alert.runModal();
    if (r == always) return ZDScriptApproval::Answer::AlwaysForDocument;
    if (r == once) return ZDScriptApproval::Answer::RunOnce;
    return ZDScriptApproval::Answer::Cancel;
}

}  // namespace

// The hash covers the exact bytes, so one changed space makes a different script that needs its
// own approval.
std::string ZDScriptApproval::digest(const std::string& script) {
    gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(script.data()),
                                             script.size());
    std::string out = hex ? hex : "";
    g_free(hex);
    return out;
}

std::string ZDScriptApproval::signedAttributeValue(const std::string& path, const std::vector<std::string>& digests,
                                                   fnd::Error* error) {
    // The file must already exist, because its device and inode go into the signature.
    const auto identity = identityOf(canonical(path));
    if (!identity) {
        if (error) *error = fnd::Error::posix(errno, path);
        return {};
    }
    auto key = keyForSigning();
    if (!key) {
        if (error) *error = key.error();
        return {};
    }
    std::string value = SignaturePrefix + signature(*key, *identity, digests) + "\n";
    for (const auto& d : digests) value += d + "\n";
    return value;
}

std::vector<std::string> ZDScriptApproval::verifiedDigests(const std::string& path, const std::string& value) {
    std::vector<std::string> lines = splitLines(value);
    const std::string prefix = SignaturePrefix;
    if (lines.empty() || lines.front().compare(0, prefix.size(), prefix) != 0) return {};
    const std::string claimed = lines.front().substr(prefix.size());
    // With the signature line gone, lines holds just the digests in stored order, which is the
    // order they were signed in.
    lines.erase(lines.begin());
    if (!std::all_of(lines.begin(), lines.end(), isDigest)) return {};
    // readKey() is used here, not keyForSigning(): checking a value must not create a key, and
    // without a key nothing verifies.
    const auto key = readKey();
    const auto identity = identityOf(canonical(path));
    if (!key || !identity || !sameText(claimed, signature(*key, *identity, lines))) return {};
    return lines;
}

std::string ZDScriptApproval::fallbackStorePath() {
    // An empty variable counts as unset: with XDG_DATA_HOME empty and HOME=/home/u the base is
    // /home/u/.local/share.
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
// Clears the session's approvals only; those in attributes and in the store remain.
void ZDScriptApproval::resetSession() { sessionApprovals().clear(); }

std::vector<std::string> ZDScriptApproval::storedDigests(const std::string& documentPath) {
    if (documentPath.empty()) return {};
    const std::string path = canonical(documentPath);
    std::vector<std::string> out;
    // The store is consulted only when the attribute yields no verified digest; the two lists are
    // not merged.
    if (readAttribute(path, out) && !out.empty()) return out;
    return storeDigests(path);
}

bool ZDScriptApproval::isApproved(const std::string& script, const std::string& documentPath) {
    const std::string d = digest(script);
    const std::string path = documentPath.empty() ? std::string() : canonical(documentPath);
    // The session set comes first and spares reading the file. For a document without a path it is
    // the only source, as storedDigests() answers nothing.
    if (sessionApprovals().count(path + "\n" + d)) return true;
    auto stored = storedDigests(documentPath);
    return std::find(stored.begin(), stored.end(), d) != stored.end();
}

void ZDScriptApproval::approveForDocument(const std::string& script, const std::string& documentPath) {
    const std::string d = digest(script);
    const std::string path = documentPath.empty() ? std::string() : canonical(documentPath);
    // Entered in the session before anything is saved, so the script may run now even if no
    // lasting record can be written. A document without a file stops after this step.
    sessionApprovals().insert(path + "\n" + d);
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return;
    std::vector<std::string> digests;
    // An attribute that does not verify gives an empty list here, so the write below replaces it
    // with a freshly signed one holding only this digest.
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

// Call this before the document's file is replaced and hand the result to keepApprovals()
// afterwards. The new file has another inode, so the digests must be signed again for it.
std::vector<std::string> ZDScriptApproval::approvalsToKeep(const std::string& documentPath) {
    if (documentPath.empty()) return {};
    std::vector<std::string> digests;
    readAttribute(canonical(documentPath), digests);  // the fallback store is keyed by path and stays
    return digests;
}

void ZDScriptApproval::keepApprovals(const std::string& documentPath, const std::vector<std::string>& digests) {
    if (documentPath.empty() || digests.empty()) return;
    const std::string path = canonical(documentPath);
    std::vector<std::string> now;
    readAttribute(path, now);
    // Merged without duplicates: a present list {a} and kept digests {a, b} give {a, b}.
    for (const auto& d : digests)
        if (std::find(now.begin(), now.end(), d) == now.end()) now.push_back(d);
    if (writeAttribute(path, now)) noteAttributeWritten(path);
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

// The given list replaces the stored one instead of adding to it. An empty path has nothing to
// store and counts as success.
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
    // A file already listed needs no second entry, and the list is not rewritten.
    if (std::find(files.begin(), files.end(), file) != files.end()) return;
    files.push_back(file);
    writeAttributeFiles(files);
}

void ZDScriptApproval::forgetTrustedScripts() {
    resetSession();
    // The list of files must be walked before it is deleted below. Failures are ignored, since a
    // listed file may have been moved or deleted.
    if (!gAttributesDisabled)
        for (const auto& file : attributeFiles()) (void)removexattr(file.c_str(), AttributeName);
    std::error_code ec;
    fs::remove(attributeFilesPath(), ec);
    fs::remove(fallbackStorePath(), ec);
    // Without its key no attribute written before verifies, wherever the file went.
    fs::remove(keyPath(), ec);
}

bool ZDScriptApproval::mayRunScript(const std::string& script, ZDScriptOrigin origin, const std::string& documentPath,
                                    const std::string& source) {
    switch (origin) {
        // These origins run without a digest check and leave no approval behind.
        case ZDScriptOrigin::Console:
        case ZDScriptOrigin::PlugIn: return true;
        case ZDScriptOrigin::ActionInspector:
            // No question is asked, and the approval is recorded, so the same script later passes
            // isApproved() when it comes from the document itself.
            approveForDocument(script, documentPath);
            return true;
        case ZDScriptOrigin::Document:
        case ZDScriptOrigin::Stencil:
            // Turned off in the preferences: graphics' scripts neither run nor ask.
            if (!allowsScriptActions()) return false;
            break;
        // The script actions preference does not apply to this origin, but an approval is still
        // required.
        case ZDScriptOrigin::URL: break;
    }
    if (isApproved(script, documentPath)) return true;
    switch (askUser(script, source)) {
        case Answer::Cancel: return false;
        case Answer::RunOnce:
            // Kept in the session set alone, so nothing is written to disk. The same script in the
            // same document then runs without asking until resetSession().
            sessionApprovals().insert((documentPath.empty() ? std::string() : canonical(documentPath)) + "\n" +
                                      digest(script));
            return true;
        case Answer::AlwaysForDocument:
            approveForDocument(script, documentPath);
            return true;
    }
    // Reached only if a prompt handler returns a value outside the enumeration, which is refused.
    return false;
}
