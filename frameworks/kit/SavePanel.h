#pragma once
// kit::SavePanel: asks for a place to save a file (a Qt file dialog on
// screen; kit::testing::setSavePanelResponder answers it in tests).
//
// Allowed file types are type identifiers ("public.png") or bare extensions
// ("png"); each is one entry of the panel's type pop-up, in order. The
// selected entry decides the extension of the chosen name:
//   - a name with the selected entry's extension is kept;
//   - a name with another entry's extension keeps it and chooses that entry,
//     unless the user picked the entry in the pop-up during this run: then
//     the picked entry's extension replaces it;
//   - any other name gets the selected entry's preferred extension.
// chosenFileTypeIndex() tells the entry of the answer. Selecting an entry
// changes the extension in the name field, as the pop-up does on screen.
//
// An accessory view is shown under the file list: its kit controls (the views
// backed by Qt widgets) are placed in the dialog, which is Qt's own file
// dialog rather than the desktop's so that it can hold them.
//
// The panel's state is shared with a sheet in progress; keep the panel to
// read URL() in the completion.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/Application.h"

namespace kit {

class View;
class Window;

class SavePanel {
public:
    static std::shared_ptr<SavePanel> savePanel();
    virtual ~SavePanel();
    SavePanel(const SavePanel&) = delete;
    SavePanel& operator=(const SavePanel&) = delete;

    virtual bool isOpenPanel() const { return false; }

    const std::string& title() const;
    void setTitle(std::string t);
    const std::string& message() const;
    void setMessage(std::string m);
    const std::string& prompt() const;  // the default button's title
    void setPrompt(std::string p);
    // The label before the name field ("Save As:" when empty).
    const std::string& nameFieldLabel() const;
    void setNameFieldLabel(std::string label);

    const std::vector<std::string>& allowedFileTypes() const;
    void setAllowedFileTypes(std::vector<std::string> types);
    bool allowsOtherFileTypes() const;
    void setAllowsOtherFileTypes(bool on);
    // A first entry of the pop-up with this title that shows every entry's
    // files together; the dialog starts on it. Empty (the default): none.
    const std::string& combinedEntryTitle() const;
    void setCombinedEntryTitle(std::string title);
    // The extensions the allowed types stand for (lower case, without dots).
    std::vector<std::string> allowedExtensions() const;
    // Whether an open panel opens the folder at path as a document rather than
    // browsing into it: its extension names a package type the application
    // declares, or an allowed package type.
    bool opensFolderAsDocument(const std::string& path) const;

    // ---- the type pop-up: one entry per allowed file type
    // The extensions of entry index (lower case, without dots; the preferred first).
    std::vector<std::string> extensionsOfFileTypeAtIndex(std::size_t index) const;
    // What the entry shows: the type's description and its extensions,
    // "PDF Document (*.pdf)".
    std::string titleOfFileTypeAtIndex(std::size_t index) const;
    // The entry whose type identifier is typeOrExtension or whose extensions
    // hold it; none when no entry does.
    std::optional<std::size_t> indexOfFileType(const std::string& typeOrExtension) const;
    std::size_t selectedFileTypeIndex() const;
    // Selects entry index (ignored when out of range). A name field whose
    // extension is one of the entries' takes the new entry's preferred one.
    void selectFileTypeAtIndex(std::size_t index);
    // The entry of the last OK answer (see above).
    std::size_t chosenFileTypeIndex() const;

    const std::string& directory() const;  // the folder the panel starts in
    void setDirectory(std::string folder);
    const std::string& nameFieldStringValue() const;
    void setNameFieldStringValue(std::string name);
    bool canCreateDirectories() const;
    void setCanCreateDirectories(bool on);
    // The answer names a folder the program writes whole: a typed name of an
    // existing folder is the answer once the user agrees to replace it,
    // not a folder to browse into.
    bool savesFolder() const;
    void setSavesFolder(bool on);

    View* accessoryView() const;
    void setAccessoryView(std::unique_ptr<View> view);

    // Shows the panel; ModalResponseOK with URL() set, or ModalResponseCancel.
    ModalResponse runModal();
    // As a sheet on window (modal when null); completion gets the response.
    void beginSheetModalForWindow(Window* window, std::function<void(ModalResponse)> completion);

    // The chosen path (empty before an OK answer).
    const std::string& URL() const;
    // A save panel's answer as the user typed it, before the entry's
    // extension was added ("Copy.pdf" where URL() is "Copy.pdf.dravel").
    const std::string& typedURL() const;
    // The chosen paths (one for a save panel).
    const std::vector<std::string>& URLs() const;

    struct Impl;
    Impl& impl() const { return *d_; }

protected:
    friend struct SavePanelAccess;  // the Qt dialog's handlers, which outlive the caller's panel
    explicit SavePanel(bool open);
    explicit SavePanel(std::shared_ptr<Impl> d) : d_(std::move(d)) {}
    std::shared_ptr<Impl> d_;
};

}  // namespace kit
