#pragma once
// ZDDocumentController: the application's document controller. It opens
// files with the application's own rules before the desktop layer's road
// (volumes, keyboard-shortcut sets, folders holding Xcode projects, Xcode
// project files, URLs already being opened), rewords open failures, makes
// untitled documents from the default template and runs the document
// commands (format change, move to Trash).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/DocumentController.h"

class ZDAbstractDocument;
class ZUIResourceBrowserController;
class DravelWindowController;

class ZDDocumentController : public kit::DocumentController {
public:
    ZDDocumentController();
    ~ZDDocumentController() override;

    // The shared controller when it is a ZDDocumentController.
    static ZDDocumentController* sharedController();

    void openDocumentWithContentsOfURL(const std::string& path, bool display, OpenCompletion completion) override;
    fnd::Result<std::shared_ptr<kit::Document>> makeDocumentWithContentsOfURL(const std::string& path,
                                                                             const std::string& type) override;
    fnd::Result<std::string> typeForContentsOfURL(const std::string& path) override;
    // A reopened stencil is open for editing and writable.
    fnd::Result<std::shared_ptr<kit::Document>> makeDocumentForURL(const std::string& documentPath,
                                                                  const std::string& contentsPath,
                                                                  const std::string& type) override;
    fnd::Result<std::shared_ptr<kit::Document>> makeUntitledDocumentOfType(const std::string& type) override;
    // The Open panel also offers the extensions the import filters read.
    long runModalOpenPanel(kit::OpenPanel& panel, const std::vector<std::string>& types) override;
    // Opens without display add nothing to the recent documents.
    void noteNewRecentDocument(kit::Document& document) override;
    // The Open command; does nothing while an Open panel is already up.
    // File > Open Folder as Diagram...: a folder chosen in an open panel.
    void openFolder(kit::Object* sender);
    void openDocument(kit::Object* sender);
    bool isRunningOpenPanel() const { return runningOpenPanel_; }

    // A new drawing from the template (the platform's New without one); shown.
    void newDocumentFromTemplate(const std::string& templatePath);

    // A new stencil, template or diagram style from the starter files of the
    // main bundle ("StencilTemplate.dvstencil", "NewTemplate.dvtemplate",
    // "DiagramStyleTemplate.dvtemplate"), open for editing.
    void newPalette(kit::Object* sender = nullptr);
    void newTemplate(kit::Object* sender = nullptr);
    void newDiagramStyle(kit::Object* sender = nullptr);
    // An editable untitled copy of the stencil file (the file is not touched).
    void copyAndEditPalette(const std::string& stencilPath);

    // The document whose first window is frontmost, or null.
    ZDAbstractDocument* topmostDocument() const;
    // The document window of the current document (the main window when it
    // shows that document, else its first), else of the topmost one.
    static DravelWindowController* mainWindowController();

    // The chooser of the default template, shown when neither the default
    // nor the fallback template can be read (non-owning; the application
    // controller's unless set).
    ZUIResourceBrowserController* templatePicker() const { return templatePicker_; }
    void setTemplatePicker(ZUIResourceBrowserController* picker) { templatePicker_ = picker; }
    void showTemplatePicker();

    // The default template the untitled documents start from (the application
    // controller answers it with its fallback).
    static void setDefaultTemplateProvider(std::function<std::string()> provider);
    // Imports keyboard-shortcut set files (the preferences subsystem installs it).
    static void setShortcutImporter(std::function<void(const std::vector<std::string>& paths)> importer);

    bool isOpening(const std::string& path) const;
    bool doNotAddToRecent() const { return doNotAddToRecent_; }

    // ---- commands
    void changeDocumentFormat(kit::Object* sender);
    // The format change of the File menu's items for one document (tags 0..4):
    // the file saved last is copied to the Trash first, the change follows
    // in a later turn as one undo step.
    void changeDocumentFormatOfDocument(ZDAbstractDocument* doc, long tag);
    void moveTopDocumentToTrash(kit::Object* sender);
    // Asks, then upgrades a document of an old format (0 or 1) to format 3.
    void upgradeDocumentFormat(kit::Object* sender);
    // Copies the file (or package) into the Trash; the file stays.
    static fnd::Status copyFileToTrash(const std::string& path);
    // Outline templates of old versions are not read: always false, no error.
    bool openOutlineTemplate(const std::string& path, fnd::Error* error);
    const kit::ActionTable& actionTable() const override;
    bool validateUserInterfaceItem(const kit::UserInterfaceItem& item) override;
    // Expands every row of the canvas sidebar of each of the document's windows.
    static void expandCanvasOutlines(ZDAbstractDocument& doc);

private:
    bool validateUpgradeItem(const kit::UserInterfaceItem& item);
    // Canvases take the template as outline style (only those naming a style, when asked).
    static void useTemplateAsOutlineStyle(ZDAbstractDocument& doc, const std::string& templatePath, bool onlyNamedStyles);
    // A window frame stored in the template is cascaded from.
    static void cascadeFromTemplateFrame(ZDAbstractDocument& doc);
    void openOnPlatformRoad(const std::string& path, bool display, OpenCompletion completion);

    std::vector<std::string> openingURLs_;
    bool doNotAddToRecent_ = false;
    bool runningOpenPanel_ = false;
    ZUIResourceBrowserController* templatePicker_ = nullptr;
};
