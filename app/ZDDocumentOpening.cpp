/*
 * Turns a path or file type into the decisions needed to open it, through free functions that keep
 * no document state. A type is looked up first, and both the route and the way of making a
 * document follow from it. When neither a filter nor the native reader is chosen, the choice
 * carries a finished error, marked so that the later rewording step passes it through unchanged.
 * Path clean-up is purely textual, except for the /Network/ lookup, which asks the file system.
 */
#include "app/ZDDocumentOpening.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "DravelShapes/NativeFormat.h"
#include "app/ZDAbstractDocument.h"
#include "foundation/Bundle.h"
#include "foundation/FileTypes.h"

namespace fs = std::filesystem;

namespace zd {

namespace {

// The key is the English text itself, so it doubles as the fallback when there is no main bundle.
std::string localized(const char* key) {
    auto bundle = fnd::Bundle::mainBundle();
    return bundle ? bundle->localizedString(key, key) : key;
}

// Replaces only the first placeholder, so a text with two needs two nested calls, the inner one
// supplying the earlier value. A format without a placeholder comes back unchanged.
std::string fill(std::string format, const std::string& value) {
    if (auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, value);
    return format;
}

}  // namespace

// A failed lookup is flattened to an empty string and its error is dropped; callers test for empty
// rather than for a status.
std::string typeForContentsOfURL(const std::string& path) {
    if (path.empty()) return {};
    auto type = fnd::typeForFile(path, true);
    return type.ok() ? *type : std::string();
}

// Works on the text alone, so symbolic links are not resolved and the file need not exist.
// "/a/./b//../c/" becomes "/a/c/" and then "/a/c".
std::string standardizedPath(const std::string& path) {
    if (path.empty()) return path;
    fs::path p = fs::path(path).lexically_normal();
    std::string s = p.string();
    // The size check keeps the root "/" from becoming an empty path.
    if (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string pathResolvingNetworkAutomount(const std::string& path, const std::string& automountRoot) {
    const std::string standard = standardizedPath(path);
    // A prefix test: "/Network/x" passes, "/Network" alone does not.
    if (standard.rfind("/Network/", 0) != 0) return standard;
    // The root goes in front of the whole path, so with "/automount" the file "/Network/srv/a" is
    // looked for at "/automount/Network/srv/a".
    const std::string candidate = automountRoot + standard;
    struct stat a, b;
    if (::stat(candidate.c_str(), &b) != 0) return standard;
    if (::stat(standard.c_str(), &a) != 0) return standard;
    // An inode number is unique only within one device, so both must match before the two names
    // count as one file.
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return candidate;
    return standard;
}

bool isXcodeProjectType(const std::string& type) {
    return fnd::typeConformsTo(type, fnd::TypeXcodeProject) || fnd::typeConformsTo(type, fnd::TypeXcodeProjectOther);
}

OpenDecision decideOpenRoute(const std::string& path) {
    OpenDecision d;
    d.type = typeForContentsOfURL(path);
    if (d.type.empty()) return d;
    // Volume, shortcut and folder types are compared for equality, while Xcode projects are
    // matched by conformance. A type that merely conforms to the folder type therefore passes the
    // folder branch and reaches the project test at the end.
    if (d.type == fnd::TypeVolume) {
        d.route = OpenRoute::Volume;
        return d;
    }
    if (d.type == fnd::TypeShortcuts) {
        d.route = OpenRoute::ShortcutSet;
        return d;
    }
    if (d.type == fnd::TypeFolder) {
        // The error code overloads keep an unreadable folder from throwing out of the iteration.
        // An error ends the listing, and the children gathered so far are still examined.
        std::error_code ec;
        std::vector<fs::path> children;
        for (auto it = fs::directory_iterator(path, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            children.push_back(it->path());
        // Directory iteration has no defined order; sorting makes the project list the same each
        // time.
        std::sort(children.begin(), children.end());
        for (const auto& child : children)
            if (isXcodeProjectType(typeForContentsOfURL(child.string()))) d.xcodeProjects.push_back(child.string());
        // Only direct children were examined. A folder without a project keeps the ordinary route,
        // with its type filled in.
        if (!d.xcodeProjects.empty()) d.route = OpenRoute::FolderWithXcodeProjects;
        return d;
    }
    if (isXcodeProjectType(d.type)) d.route = OpenRoute::XcodeProjectFile;
    return d;
}

FolderAlertTexts xcodeFolderAlertTexts() {
    return {localized("This folder contains an Xcode project."),
            localized("You can choose to have ZorvDravel diagram either the project or the folder's file hierarchy."),
            {localized("Import Folder Hierarchy"), localized("Import Xcode Project"), localized("Cancel")}};
}

std::string xcodeProjectFileAlertMessage() {
    // The way in on this desktop: the project's folder, opened as a diagram,
    // offers to diagram the project.
    return localized(
        "This Xcode project can be diagrammed by choosing its containing folder with File \u25B8 Open Folder as "
        "Diagram\u2026 and then Import Xcode Project.");
}

DocumentMakerChoice chooseDocumentMaker(const std::string& type, const std::string& path) {
    DocumentMakerChoice c;
    // Native drawings and packages leave here, before the filter lookup, so no import filter can
    // claim them.
    if (fnd::typeConformsTo(type, fnd::TypeDravel) || fnd::typeConformsTo(type, fnd::TypeDravelPackage)) return c;
    std::optional<ZDAbstractDocument::ImportPlugInFailure> failure;
    if (auto filter = ZDAbstractDocument::importFilterForType(type, path, &failure)) {
        c.maker = DocumentMaker::ImportFilter;
        c.filter = std::move(filter);
        return c;
    }
    // Reached only without a filter. A plug-in that failed to load takes precedence over the type
    // check below and gives the more specific message. An empty type or a native one with no
    // failure falls through both branches and keeps the native reader.
    if (failure) {
        c.maker = DocumentMaker::Unopenable;
        c.error = fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError,
                             fill(fill(localized("The document \"%@\" could not be opened because the %@ import plug-in "
                                                 "could not be loaded."),
                                       fs::path(path).filename().string()),
                                  failure->plugInName));
        c.error.recoverySuggestion = failure->reason;
        // This mark makes rewordedOpenError return the error as it is, which preserves the wording
        // chosen here.
        c.error.userInfo[WordedOpenErrorKey] = fnd::Value(true);
    } else if (!type.empty() && !isNativeDocumentType(type)) {
        c.maker = DocumentMaker::Unopenable;
        c.error = fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadUnknownError,
                             localized("ZorvDravel cannot open files of this type."));
        c.error.userInfo[WordedOpenErrorKey] = fnd::Value(true);
    }
    return c;
}

namespace {

// Whether the failure, or one it stems from, is a document that names a newer
// format version than this build reads.
bool namesNewerFormat(const fnd::Error& error) {
    for (const fnd::Error* e = &error; e; e = e->underlying.get())
        if (e->userInfo.count(NewerFormatVersionErrorKey)) return true;
    return false;
}

}  // namespace

fnd::Error rewordedOpenError(const fnd::Error& platformError, const std::string& standardized) {
    if (platformError.userInfo.count(WordedOpenErrorKey)) return platformError;
    // Working on a copy keeps the domain, code, user info and underlying error; only the
    // description and, if empty, the reason change.
    fnd::Error e = platformError;
    // A damaged, truncated or hostile file is not blamed on a newer version.
    std::string format = namesNewerFormat(platformError)
                             ? localized("The document \"%@\" could not be opened. If this document was created by a "
                                         "newer version of ZorvDravel, it may use a format that this version of "
                                         "ZorvDravel does not understand.")
                             : localized("The document \"%@\" could not be opened.");
    const std::string name = fs::path(standardized).filename().string();
    if (auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, name);
    // The new wording drops the old one: the reason stays (the system's, for
    // a file that is not there or cannot be read, is on the error it stems from).
    for (const fnd::Error* u = platformError.underlying.get(); u && e.failureReason.empty(); u = u->underlying.get())
        e.failureReason = u->failureReason;
    e.localizedDescription = format;
    return e;
}

const std::vector<std::string>& additionalOpenPanelExtensions() {
    static const std::vector<std::string> extensions = {"dot", "gv", "pdf", "vss", "vdx",  "vsd", "vsdx", "vsx",
                                                        "vssx", "vtx", "vst", "vstx", "tyline"};
    return extensions;
}

}  // namespace zd
