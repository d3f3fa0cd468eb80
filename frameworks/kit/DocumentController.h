#pragma once
// kit::DocumentController: the shared list of open documents, the document
// classes by type, opening (with the open panel), untitled documents, recent
// documents and the review of unsaved documents when quitting.
//
// Opening completes asynchronously: openDocumentWithContentsOfURL calls its
// completion in a later turn of the main run loop, with the document (null on
// failure), whether it was already open, and the error.
//
// Recent documents are kept in the user defaults under "RecentDocuments"
// (paths, most recent first, at most maximumRecentDocumentCount()).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/Result.h"
#include "kit/Responder.h"

namespace fnd {
class UserDefaults;
}

namespace kit {

class Document;
class Menu;
class OpenPanel;
class Window;

class DocumentController : public Responder {
public:
    using DocumentFactory = std::function<std::shared_ptr<Document>()>;
    using OpenCompletion =
        std::function<void(std::shared_ptr<Document> document, bool documentWasAlreadyOpen, std::optional<fnd::Error> error)>;

    DocumentController();
    ~DocumentController() override;

    // The shared controller (a plain DocumentController unless one was set).
    static DocumentController& shared();
    // Makes controller the shared one (the application's subclass, at launch).
    static void setShared(std::unique_ptr<DocumentController> controller);

    // ---- documents
    const std::vector<std::shared_ptr<Document>>& documents() const;
    virtual void addDocument(std::shared_ptr<Document> document);
    virtual void removeDocument(Document* document);
    // The document of the main window (the front document), or null.
    Document* currentDocument() const;
    // Whether the document is one of the open documents (not closed).
    bool hasDocument(const Document* document) const;
    Document* documentForURL(const std::string& path) const;
    Document* documentForWindow(const Window* window) const;
    bool hasEditedDocuments() const;

    // ---- types
    void registerDocumentClass(const std::string& type, DocumentFactory factory);
    const std::vector<std::string>& documentTypes() const;
    // The first registered type unless set.
    std::string defaultType() const;
    void setDefaultType(std::string type);
    // The factory for type, or for the first registered type it conforms to.
    virtual DocumentFactory documentClassForType(const std::string& type) const;
    virtual fnd::Result<std::string> typeForContentsOfURL(const std::string& path);

    // ---- opening and making
    virtual void openDocumentWithContentsOfURL(const std::string& path, bool display, OpenCompletion completion);
    virtual fnd::Result<std::shared_ptr<Document>> makeDocumentWithContentsOfURL(const std::string& path,
                                                                                 const std::string& type);
    // A document for the file at documentPath (empty: untitled) read from
    // the contents at contentsPath (an autosaved copy); not yet added.
    virtual fnd::Result<std::shared_ptr<Document>> makeDocumentForURL(const std::string& documentPath,
                                                                     const std::string& contentsPath,
                                                                     const std::string& type);
    // A new untitled document, not yet added.
    virtual fnd::Result<std::shared_ptr<Document>> makeUntitledDocumentOfType(const std::string& type);
    // An untitled document of the default type, added and (when display) shown.
    virtual fnd::Result<std::shared_ptr<Document>> openUntitledDocumentAndDisplay(bool display);
    // Runs the open panel for the readable types; the chosen paths (empty: cancelled).
    virtual std::vector<std::string> URLsFromRunningOpenPanel();
    virtual long runModalOpenPanel(OpenPanel& panel, const std::vector<std::string>& types);

    // ---- recent documents
    std::vector<std::string> recentDocumentURLs() const;
    void noteNewRecentDocumentURL(const std::string& path);
    // Called for a document the open road has just opened; adds its file to
    // the recent documents (subclasses may decline).
    virtual void noteNewRecentDocument(Document& document);
    // The desktop's limit (gtk-recent-files-limit in the GTK settings of
    // the user's configuration), 10 when it sets none.
    int maximumRecentDocumentCount() const;
    // Rebuilds menu as the Open Recent menu: an item per recent document
    // (its file name; the folder too where two names are alike), then
    // "Clear Menu".
    void updateRecentDocumentsMenu(Menu& menu);
    // The Open Recent item's action: opens the path the item carries. A
    // file that no longer exists is dropped from the list, with a message.
    void openRecentDocument(Object* sender);
    void removeRecentDocumentURL(const std::string& path);
    // The defaults holding the list (the standard defaults unless set; tests set their own).
    void setUserDefaults(fnd::UserDefaults* defaults);

    // ---- closing
    // Asks each document in turn to close; completion(true) when all closed.
    void closeAllDocuments(std::function<void(bool allClosed)> completion);
    // Before quitting: true at once when nothing is edited, else closes all
    // documents, asking about each edited one; false when one was kept.
    void reviewUnsavedDocuments(std::function<void(bool shouldTerminate)> completion);

    // ---- autosave
    // Seconds after a change before an autosave (0: no timed autosave).
    double autosavingDelay() const;
    void setAutosavingDelay(double seconds);
    // The autosaved copies left in the autosave folder by a run that did not
    // end normally (a crash, a kill): each with the file it belongs to (empty
    // for an untitled document) and its type.
    struct AutosavedCopy {
        std::string contentsPath, documentPath, type;
    };
    std::vector<AutosavedCopy> autosavedCopies() const;
    // Opens every autosaved copy again as an edited document (of its file,
    // or untitled), shown when display; a copy that cannot be read is left
    // where it is. Answers the documents reopened.
    std::vector<std::shared_ptr<Document>> reopenAutosavedDocuments(bool display);

    // ---- errors
    virtual void presentError(const fnd::Error& error);

    // ---- actions
    void newDocument(Object* sender);
    void openDocument(Object* sender);
    void clearRecentDocuments(Object* sender);
    const ActionTable& actionTable() const override;
    bool validateUserInterfaceItem(const UserInterfaceItem& item) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace kit
