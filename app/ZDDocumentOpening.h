#pragma once
// The decisions the document controller takes when it opens a file, kept
// apart from the document machinery so they can be tested alone:
//   - which road a URL takes (a volume, a keyboard-shortcut set, a folder
//     holding Xcode projects, an Xcode project file, or the ordinary road),
//   - how a document object is made for a type (the native reader, an
//     import filter found by type or extension, or the native reader for
//     resource types without a filter),
//   - the path of a file under /Network/ reached through /automount,
//   - the reworded failure of an open.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Error.h"

class ZDImportFilter;

namespace zd {

enum class OpenRoute {
    Platform,            // the ordinary road
    Volume,              // refused with a file-read error (code 256)
    ShortcutSet,         // imported into the keyboard shortcuts, no document
    FolderWithXcodeProjects,  // the three-button alert decides
    XcodeProjectFile,    // explained with an alert, then cancelled
};

struct OpenDecision {
    OpenRoute route = OpenRoute::Platform;
    std::string type;                        // the file's type, empty when unknown
    std::vector<std::string> xcodeProjects;  // for FolderWithXcodeProjects, in listing order
};

// The type of a file's contents, or "" for an empty path or an unknown file.
std::string typeForContentsOfURL(const std::string& path);

// The /automount counterpart of a path below /Network/ when it exists and is
// the same file (same device and inode); otherwise the standardised path.
std::string pathResolvingNetworkAutomount(const std::string& path, const std::string& automountRoot = "/automount");
// The path with "." and ".." components and repeated slashes removed.
std::string standardizedPath(const std::string& path);

OpenDecision decideOpenRoute(const std::string& path);

bool isXcodeProjectType(const std::string& type);

// The folder alert: message, informative text and the three buttons in order.
struct FolderAlertTexts {
    std::string message, informative;
    std::vector<std::string> buttons;
};
FolderAlertTexts xcodeFolderAlertTexts();
std::string xcodeProjectFileAlertMessage();

enum class DocumentMaker { Native, ImportFilter };
struct DocumentMakerChoice {
    DocumentMaker maker = DocumentMaker::Native;
    std::shared_ptr<ZDImportFilter> filter;  // for ImportFilter
};
// Drawings are read natively; other types go to the filter of their type or,
// failing that, of the file's extension; types without one are read natively
// (stencils, templates and diagram styles).
DocumentMakerChoice chooseDocumentMaker(const std::string& type, const std::string& path);

// The failure of an open as the user sees it: the platform's domain, code and
// information, with the description naming the file; it suggests a newer
// version of the program only when the file names a newer format version.
fnd::Error rewordedOpenError(const fnd::Error& platformError, const std::string& standardizedPath);

// The filename extensions added to the Open panel's allowed types.
const std::vector<std::string>& additionalOpenPanelExtensions();

}  // namespace zd
