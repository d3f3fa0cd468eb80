#pragma once
// ZDResourceSaveSheet: the sheet that saves a stencil, template or diagram
// style into one of the known resource folders (the user's Stencils or
// Templates folder, its subfolders, and the folders the user linked under
// the default "ResourceFolders"), asking only for a name and a folder.
//
// Save variant (an untitled resource): Save / Don't Save / Cancel.
// Move variant (a resource opened from elsewhere): Move and Edit (the file
// is saved into the folder and the original removed once that save worked) /
// Edit Original / Edit in Place. Opening hides the middle button.
//
// An existing file of the chosen name is replaced only after the user
// agrees, and through the document's safe save: the old file stays until
// the new one is complete.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/Responder.h"

namespace kit {
class Button;
class PopUpButton;
class TextField;
class Window;
}
class ZDAbstractDocument;

class ZDResourceSaveSheet : public kit::Responder {
public:
    // continuation(cancelled) runs once, when the sheet's choice is carried out.
    ZDResourceSaveSheet(ZDAbstractDocument& document, bool opening, std::function<void(bool cancelled)> continuation);
    ~ZDResourceSaveSheet() override;

    // Whether path lies in one of the known resource folders.
    static bool isResourceInKnownResourceLocation(const std::string& path);
    // The linked folders of "ResourceFolders" (paths; entries that are not
    // existing folders are left out).
    static std::vector<std::string> linkedResourceFolders();

    bool isMoveVariant() const { return move_; }
    kit::Window* window() const { return window_.get(); }
    kit::TextField* nameField() const { return name_; }
    kit::TextField* titleField() const { return title_; }
    kit::TextField* paneLabel() const { return paneLabel_; }
    kit::PopUpButton* folderPopUp() const { return folders_; }
    kit::Button* saveButton() const { return save_; }
    kit::Button* cancelButton() const { return cancel_; }
    kit::Button* abortButton() const { return abort_; }

    // Shows the sheet on the document's window (kept without one, for tests).
    void show();

    void predeterminedSaveLocationSave(kit::Object* sender);
    void cancelPredeterminedSaveLocationSave(kit::Object* sender);
    void abortPredeterminedSaveLocationSave(kit::Object* sender);
    const kit::ActionTable& actionTable() const override;

private:
    void build(bool opening);
    void fillFolders();
    void finish(bool cancelled);
    void endSheet();
    void saveTo(const std::string& destination);

    ZDAbstractDocument* document_;
    std::function<void(bool)> continuation_;
    std::unique_ptr<kit::Window> window_;
    kit::TextField* name_ = nullptr;
    kit::TextField* title_ = nullptr;
    kit::TextField* paneLabel_ = nullptr;
    kit::PopUpButton* folders_ = nullptr;
    kit::Button* save_ = nullptr;
    kit::Button* cancel_ = nullptr;
    kit::Button* abort_ = nullptr;
    bool move_ = false;
    bool shown_ = false;
};
