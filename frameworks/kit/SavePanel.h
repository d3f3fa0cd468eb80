#pragma once
// kit::SavePanel: asks for a place to save a file (a Qt file dialog on
// screen; kit::testing::setSavePanelResponder answers it in tests).
//
// Allowed file types are type identifiers ("public.png") or bare extensions
// ("png"). When some are set, a chosen name whose extension is none of them
// gets the first type's preferred extension. The panel's state is shared with
// a sheet in progress; keep the panel to read URL() in the completion.

#include <functional>
#include <memory>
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

    const std::vector<std::string>& allowedFileTypes() const;
    void setAllowedFileTypes(std::vector<std::string> types);
    bool allowsOtherFileTypes() const;
    void setAllowsOtherFileTypes(bool on);
    // The extensions the allowed types stand for (lower case, without dots).
    std::vector<std::string> allowedExtensions() const;

    const std::string& directory() const;  // the folder the panel starts in
    void setDirectory(std::string folder);
    const std::string& nameFieldStringValue() const;
    void setNameFieldStringValue(std::string name);
    bool canCreateDirectories() const;
    void setCanCreateDirectories(bool on);

    View* accessoryView() const;
    void setAccessoryView(std::unique_ptr<View> view);

    // Shows the panel; ModalResponseOK with URL() set, or ModalResponseCancel.
    ModalResponse runModal();
    // As a sheet on window (modal when null); completion gets the response.
    void beginSheetModalForWindow(Window* window, std::function<void(ModalResponse)> completion);

    // The chosen path (empty before an OK answer).
    const std::string& URL() const;
    // The chosen paths (one for a save panel).
    const std::vector<std::string>& URLs() const;

    struct Impl;
    Impl& impl() const { return *d_; }

protected:
    explicit SavePanel(bool open);
    explicit SavePanel(std::shared_ptr<Impl> d) : d_(std::move(d)) {}
    std::shared_ptr<Impl> d_;
};

}  // namespace kit
