#pragma once
// kit::Workspace: the desktop's services: opening URLs and files with their
// handlers, revealing files in the file manager, the trash, and composing
// mail (xdg-email). Programs are started with argument lists, never through
// a shell. kit::testing::setWorkspaceRecorder captures the calls instead.

#include <functional>
#include <string>
#include <vector>

#include "draw/Image.h"
#include "foundation/Result.h"

namespace kit {

class Workspace {
public:
    static Workspace& shared();

    bool openURL(const std::string& url);
    // Hands url to the desktop's opener (xdg-open) and calls done on the main
    // thread once the opener has answered: false when it could not open the
    // address (no handler for it, no opener at all). Never blocks.
    void openURL(const std::string& url, std::function<void(bool opened)> done);
    bool openFile(const std::string& path);
    // Shows the files selected in the file manager (their folder when that is not possible).
    void activateFileViewerSelectingURLs(const std::vector<std::string>& paths);
    // Moves each path to the user's trash ($XDG_DATA_HOME/Trash); answers
    // where each went (in order). A path on another file system than the
    // trash is copied into it, then removed. Stops at the first failure,
    // which it answers.
    fnd::Result<std::vector<std::string>> recycleURLs(const std::vector<std::string>& paths);
    // The user's trash folder (its "files" and "info" folders are inside).
    static std::string trashFolder();
    // A new message in the user's mail program.
    bool composeMail(const std::vector<std::string>& to, const std::string& subject, const std::string& body,
                     const std::vector<std::string>& attachments);
    // The same, calling done once the mail program has answered: false when
    // no message could be composed. Never blocks.
    void composeMail(const std::vector<std::string>& to, const std::string& subject, const std::string& body,
                     const std::vector<std::string>& attachments, std::function<void(bool composed)> done);

    // The desktop's icon for a file, by its MIME type, from the icon theme, at
    // a size in pixels; null when the theme has none.
    static draw::Image::Ptr iconForFile(const std::string& path, int pixelSize);
    // The program's own icon at a size in pixels: the theme's under the desktop
    // file name, else the one installed beside the resources; null when neither.
    static draw::Image::Ptr applicationIcon(int pixelSize);

    // The program and arguments composeMail starts.
    static std::vector<std::string> mailCommand(const std::vector<std::string>& to, const std::string& subject,
                                                const std::string& body, const std::vector<std::string>& attachments);
};

namespace testing {
// Receives (operation, arguments) instead of the desktop: "openURL", "openFile",
// "reveal", "composeMail" (the program and its arguments). Trash moves still
// happen (they are files under $XDG_DATA_HOME). Null restores the desktop.
void setWorkspaceRecorder(std::function<void(const std::string& operation, const std::vector<std::string>& arguments)> recorder);
// Runs these programs in place of xdg-open and xdg-email for the calls that
// wait for an answer (also when running headless); "" restores the desktop's.
void setDesktopPrograms(std::string opener, std::string mailer);
}  // namespace testing

}  // namespace kit
