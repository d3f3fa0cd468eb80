#pragma once
// ZDDravelDocument: the application's document: every drawing, stencil,
// template and diagram style open in a window is one. Besides its base it
// collects the problems met while loading, to be shown once its window is up.
//
// Live links (ZDDravelDocumentLiveLinks.cpp): as a client the document sends
// an embedded image back to the application that made it for editing and
// takes the edit when it returns, undoably; as a server (a document the
// live-link helper opened for another application's drawing) saving sends
// the drawing back instead of writing a file.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ZDAbstractDocument.h"
#include "foundation/Error.h"
#include "DravelShapes/ImageReference.h"
#include "DravelDocument/ZDDocumentDialogPresentationCoordinator.h"
#include "helpers.subproj/LinkBackHelper.h"

class ZAColorSpaceManager;
class ZDScriptingEnvironment;

class ZDDravelDocument : public ZDAbstractDocument,
                         public kit::LiveLinkDelegate,
                         public LiveLinkServerDocument,
                         public ZDDocumentDialogProvider {
public:
    ZDDravelDocument();
    ~ZDDravelDocument() override;

    // An untitled document with one empty canvas.
    static std::shared_ptr<ZDDravelDocument> makeEmptyDocument(const std::string& type);

    // ---- live links: client
    // The open link editing the reference in another application, or null.
    std::shared_ptr<kit::LiveLink> activeLinkBackForImageReference(const ImageReference* reference) const;
    // Asks the application that made the image to edit it (this application
    // for images made by any version of it); true when it was asked.
    bool editLinkBackForImageReference(const std::shared_ptr<ImageReference>& reference);
    // "editLinkBackForImageReference:" from the image pane (a ZDLinkBackRequest
    // for an image of one of this document's canvases).
    void editLinkBackRequest(kit::Object* sender);
    void liveLinkDidClose(kit::LiveLink& link) override;
    void liveLinkDidReceiveEdit(kit::LiveLink& link) override;
    // Bracket a replacement of the reference's contents: the first registers
    // its undo, the second redraws what shows it and, on undo or redo, ends
    // the reference's edit session.
    void referenceWillChange(const std::shared_ptr<ImageReference>& reference);
    void referenceDidChange(const std::shared_ptr<ImageReference>& reference);

    // ---- live links: server
    const std::shared_ptr<kit::LiveLink>& linkBack() const override { return linkBack_; }
    void setLinkBack(std::shared_ptr<kit::LiveLink> link) override;
    void remoteConnectionDidClose(kit::LiveLink& link) override;
    // Sends the drawing of the first canvas back to the client; the document
    // is unchanged afterwards, with no undo history.
    void sendLinkEdit() override;
    // A linked document is named after the link.
    std::string displayName() const override;
    // A new file name, and each new modification date, redraw the text tags
    // that show the file's information.
    void setFileURL(std::string path) override;
    void setFileModificationDate(std::optional<fnd::Date> date) override;
    // Ends the document's links, then closes.
    void close() override;
    // A linked document with changes sends them and may close at once.
    void canCloseDocument(std::function<void(bool shouldClose)> completion) override;
    // A linked document sends its drawing instead of saving.
    void saveDocument(kit::Object* sender);
    void saveDocumentAs(kit::Object* sender);
    const kit::ActionTable& actionTable() const override;

private:
    std::shared_ptr<kit::LiveLink> linkBack_;

public:

    // Problems reported while loading, in report order.
    const std::vector<fnd::Error>& loadWarnings() const { return loadWarnings_; }
    void possiblyCreateLoadWarning(const std::vector<fnd::Error>& warnings) override;
    // The text of the load-warning sheet: its title and one line per warning.
    std::string loadWarningTitle() const;
    std::string loadWarningText() const;
    // Prepares the load-warning sheet shown with the window (nothing without warnings).
    void createLoadWarning();
    bool hasPendingLoadWarning() const { return loadWarningPending_; }
    // The dialogs the document window shows once it is set up: the
    // load-warning sheet when one is prepared (taken once).
    std::vector<Dialog> takePendingDialogs() override;

    // ---- colour profiles, stored under "ColorProfiles" when there are any
    ZAColorSpaceManager* colorSpaceManager() const { return colorSpaceManager_.get(); }
    fnd::Value documentPropertyListRepresentation() const override;
    fnd::Status loadPropertyListRepresentation(const fnd::Value& plist,
                                               PropertyListImportContext* context = nullptr) override;

    // Shows the windows (their set-up shows the pending dialogs: once, an
    // alert listing what the file held that could not be read, then the
    // load-warning sheet). An import marked for layout first gets its shapes
    // spread out on the first canvas (each 1 point right of and 2 below the
    // one before), then that canvas laid out, once.
    void showWindows() override;
    // Lays out a canvas for the import layout (the layout code installs it).
    static void setImportLayout(std::function<void(ZDModel& canvas)> layout);
    // True when one of the document windows has been loaded.
    bool shouldReopenAtNextLaunch() const;

    // ---- scripting
    // The portfolio's JavaScript environment, made on first request; none
    // while automation is off or without a portfolio.
    std::shared_ptr<ZDScriptingEnvironment> scriptingEnvironment() const;

    // ---- undo steps that bring back the canvas a change was made on
    // Registers an undo that shows the front window's current canvas again.
    void prepareUndoToDisplayTheActiveDocument();
    void reallyUndoableSetModel(ZDModel* model);
    void undoableSetModel(ZDModel* model);

private:
    std::vector<fnd::Error> loadWarnings_;
    bool loadWarningPending_ = false;
    std::unique_ptr<ZAColorSpaceManager> colorSpaceManager_;
};
