#pragma once
// kit::Document: one open document: its file, type, change count and undo
// manager, its window controllers, and the save, autosave, revert and close
// flows.
//
// Subclasses read and write through readFromURL / writeToURL (or the data
// forms readFromData / dataOfType). Saving always goes through
// writeSafelyToURL: the new contents are written beside the target and moved
// over it only when complete, so a failed save leaves the previous file (or
// package folder) as it was.
//
// Change count: updateChangeCount(ChangeDone) adds one, ChangeUndone takes
// one off, ChangeRedone adds one, ChangeCleared (after a save or revert)
// resets to zero; the document is edited while the count is not zero (so
// undoing past a save edits it again). ChangeAutosaved only records that the
// autosaved copy is current. The document's undo manager drives this by
// itself: each closed top-level undo group is a change done, each undo or redo
// a change undone or redone.
//
// Ownership: documents are held as std::shared_ptr (by the document
// controller); a document owns its window controllers, which own their windows.
// A window controller's document() is a non-owning back pointer.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/Result.h"
#include "foundation/Value.h"
#include "kit/Responder.h"

namespace fnd {
class UndoManager;
}

namespace kit {

class SavePanel;
class Window;
class WindowController;

struct AutosaveInSteps;  // an autosave being written over turns

// A write made a part at a time on the main thread, between turns of the run
// loop, so that input is handled while it runs (the autosave's; see
// Document::writeInStepsToURL). Destroying it before it is done gives it up:
// it leaves nothing at its path and nothing running.
class SteppedWrite {
public:
    enum class Progress {
        More,     // call step again at a later turn
        Waiting,  // the rest is another thread's: step again once wake is called
        Done,     // complete: result() tells how it went
        Stale,    // the document changed while being read: given up, so no file mixes two states
    };
    virtual ~SteppedWrite();
    // Does a part of the write taking about budget seconds of the main thread
    // (at least one unit of it, however small the budget).
    virtual Progress step(double budget) = 0;
    // After Done: the write's result, as writeToURL would answer it.
    virtual fnd::Status result() = 0;
};

enum class SaveOperation : int { Save = 0, SaveAs = 1, SaveTo = 2, AutosaveElsewhere = 3, AutosaveInPlace = 4 };

enum DocumentChangeType : unsigned {
    ChangeDone = 0,
    ChangeUndone = 1,
    ChangeCleared = 2,
    ChangeReadOtherContents = 3,
    ChangeAutosaved = 4,
    ChangeRedone = 5,
    ChangeDiscardable = 256,  // combined with Done/Undone/Redone: the change need not be autosaved
};

class Document : public Responder, public std::enable_shared_from_this<Document> {
public:
    Document();
    ~Document() override;

    // ---- identity
    const std::string& fileURL() const;  // an absolute path; empty while untitled
    virtual void setFileURL(std::string path);
    const std::string& fileType() const;  // a type identifier
    void setFileType(std::string type);
    // The file name without its extension; "Untitled", "Untitled 2" ... for
    // untitled documents (numbered when first asked). Subclasses may name
    // themselves otherwise.
    virtual std::string displayName() const;
    std::optional<fnd::Date> fileModificationDate() const;
    virtual void setFileModificationDate(std::optional<fnd::Date> date);
    // Remembers the modification time and size of the file at fileURL as
    // they are now: the file as the document read or wrote it. Done by the
    // document controller after opening and by saving and reverting.
    void noteFileOnDisk();
    // For a document reopened from the autosaved copy at autosavedCopy: what
    // it knew of its file when that copy was written, kept in the copy's
    // record, so that a file another program wrote while this one was not
    // running is still asked about at the next save. A record that does not
    // say (or a file the document never noted) counts as changed.
    void noteFileOnDiskFromAutosaveRecord(const std::string& autosavedCopy);
    // Whether the file at fileURL is no longer the one the document last read
    // or wrote (another program changed or replaced it). False when nothing
    // was noted for that file, or when it is gone.
    bool fileChangedOnDisk() const;
    // Sent to every open document when the application is about to become
    // active; answers whether the document looked. A document takes no
    // notice by default.
    virtual bool checkForExternalFileUpdates() { return false; }
    // Where the last autosave elsewhere went (empty when none).
    const std::string& autosavedContentsFileURL() const;
    // A document reopened from an autosaved copy keeps autosaving there.
    void setAutosavedContentsFileURL(std::string path);
    // Removes the autosaved copy and its record (a normal quit: what the
    // user did not save was given up).
    void removeAutosavedContents();

    // ---- changes
    bool isDocumentEdited() const;
    long changeCount() const;
    void updateChangeCount(unsigned change);
    bool hasUnautosavedChanges() const;
    // Saves and autosaves begun so far: an edit that goes on adding to a step
    // registered before one of them must register a step of its own, so what
    // it changes after the save is counted as a change.
    long savesBegun() const;
    fnd::UndoManager* undoManager() const;

    // ---- window controllers
    const std::vector<std::unique_ptr<WindowController>>& windowControllers() const;
    // Makes the document's window controllers (none here); the document
    // controller calls it before showWindows when displaying.
    virtual void makeWindowControllers();
    void addWindowController(std::unique_ptr<WindowController> controller);
    // Takes the controller off the document (its window is closed); it is
    // destroyed in a later turn, so this may be called from its window's callbacks.
    void removeWindowController(WindowController* controller);
    virtual void showWindows();
    // The window on which the document's sheets are shown: the first
    // controller's window, or null.
    virtual Window* windowForSheet() const;
    void synchronizeWindowTitlesWithDocumentName();

    // ---- reading and writing (override one form of each)
    // The default reads the file and calls readFromData.
    virtual fnd::Status readFromURL(const std::string& path, const std::string& type);
    virtual fnd::Status readFromData(const std::string& data, const std::string& type);
    // The default writes dataOfType to path.
    virtual fnd::Status writeToURL(const std::string& path, const std::string& type, SaveOperation operation,
                                   const std::string& originalContentsPath);
    // The same write made in parts across turns (what writeToURL would write
    // of the document as it is now), for an autosave that may wait; wake, which
    // any thread may call, asks for the next step after step answered
    // Waiting. Null (the default) when the document writes only at once.
    virtual std::unique_ptr<SteppedWrite> writeInStepsToURL(const std::string& path, const std::string& type,
                                                            SaveOperation operation,
                                                            const std::string& originalContentsPath,
                                                            std::function<void()> wake);
    virtual fnd::Result<std::string> dataOfType(const std::string& type);
    // Writes to a temporary place in the target's folder, then moves the
    // result over path (a package folder: the old one aside, the new one in,
    // the old one removed). Any failure leaves what was at path untouched.
    virtual fnd::Status writeSafelyToURL(const std::string& path, const std::string& type, SaveOperation operation);
    virtual std::string fileNameExtensionForType(const std::string& type, SaveOperation operation) const;
    // Types offered by the save panel (the document's type by default).
    virtual std::vector<std::string> writableTypesForSaveOperation(SaveOperation operation) const;

    // ---- saving
    // Writes and, when it worked, updates the document for the operation
    // (Save and Save As: file, type, change count cleared; autosaves: the
    // autosave state). completion gets the error, or none.
    void saveToURL(const std::string& path, const std::string& type, SaveOperation operation,
                   std::function<void(std::optional<fnd::Error>)> completion);
    // Save: to the file, or through the save panel when untitled. When
    // another program changed the file since the document read or wrote it,
    // asks first: "Save Anyway" writes over it, "Revert" reads it again
    // (asking first when the document is edited), "Cancel" (the default)
    // writes nothing.
    void saveDocumentWithCompletion(std::function<void(bool didSave)> completion);
    // The save panel (a sheet on the document's window) and the save. The
    // panel's type pop-up offers writableTypesForSaveOperation, starting at
    // the document's type; the chosen entry's type is the type written.
    void runModalSavePanelForSaveOperation(SaveOperation operation, std::function<void(bool didSave)> completion);
    // Set-up of the panel before it is shown; false cancels the save.
    virtual bool prepareSavePanel(SavePanel& panel);
    // The save panel's answer before anything is written: proceed gets the
    // path to write, or none to write nothing. typedPath is the name as the
    // user typed it. By default the panel's path is written.
    virtual void confirmSavePanelURL(const std::string& typedPath, const std::string& path, const std::string& type,
                                     SaveOperation operation, std::function<void(std::optional<std::string>)> proceed);
    virtual bool shouldRunSavePanelWithAccessoryView() const { return true; }
    // The save operation whose panel or write is in progress (Save when none).
    SaveOperation saveOperationInProgress() const;
    // The type of the entry the user chose in the last save panel's type
    // pop-up (one entry per writable type); the save was written in it.
    const std::string& fileTypeFromLastRunSavePanel() const;

    // ---- autosave
    virtual bool autosavesInPlace() const { return false; }
    // Saves unautosaved changes: in place when autosavesInPlace and the
    // document has a file that no other program changed since, else into the
    // autosave folder, where a record
    // beside the copy (autosaveRecordPath) names the document's file and type
    // so that the copy can be reopened after a crash. The copy and its record
    // go when the document is saved or closed.
    // An implicitly cancellable autosave of a document that writes in steps
    // (writeInStepsToURL) is written over later turns and completes then; a
    // change to the document while it is read begins it again a moment later
    // (the copy before stays until a complete one replaces it). Saving,
    // reverting, closing or another autosave gives it up (its completion gets
    // a user-cancelled error).
    void autosaveWithImplicitCancellability(bool implicitlyCancellable,
                                            std::function<void(std::optional<fnd::Error>)> completion);
    // Whether an autosave is being written over turns now.
    bool isAutosavingInSteps() const;
    // Gives up an autosave being written over turns (nothing of it is left).
    void abandonAutosaveInSteps();
    // Schedules an autosave after the document controller's autosaving delay.
    void scheduleAutosaving();
    // The folder of autosaved copies: "Autosave Information" in the
    // application's data folder under $XDG_DATA_HOME.
    static std::string autosaveFolder();
    // The record kept beside an autosaved copy.
    static std::string autosaveRecordPath(const std::string& autosavedCopy);

    // Puts back what an interrupted save left beside path: when nothing is at
    // path but a scratch folder of a save holds the complete previous
    // contents, they are moved back; the scratch folders are then removed.
    // Answers whether previous contents were put back.
    static bool recoverInterruptedSave(const std::string& path);

    // ---- revert
    virtual fnd::Status revertToContentsOfURL(const std::string& path, const std::string& type);

    // ---- closing
    // Asks, when edited, "save changes?" (Save / Cancel / Don't Save), also
    // for a document that autosaves: nothing is written over its file
    // without the user's word. completion(true) when the document may close.
    virtual void canCloseDocument(std::function<void(bool shouldClose)> completion);
    // Closes the windows and leaves the document controller; the autosaved
    // copy, if any, is removed (the user has saved or discarded the changes).
    virtual void close();

    // ---- errors
    virtual fnd::Error willPresentError(const fnd::Error& error) { return error; }
    // An alert with the error (run modally); user-cancelled errors show nothing.
    void presentError(const fnd::Error& error);
    void presentErrorModalForWindow(const fnd::Error& error, Window* window, std::function<void()> completion = {});

    // ---- actions
    void saveDocument(Object* sender);
    void saveDocumentAs(Object* sender);
    void saveDocumentTo(Object* sender);
    void revertDocumentToSaved(Object* sender);
    const ActionTable& actionTable() const override;
    bool validateUserInterfaceItem(const UserInterfaceItem& item) override;

    struct Impl;
    Impl& impl() const { return *d_; }

private:
    // savedChangeCount: the change count of the state written.
    void finishSave(const std::string& path, const std::string& type, SaveOperation op, long savedChangeCount);
    bool beginAutosaveInSteps(const std::string& path, const std::string& type, SaveOperation op, bool newName,
                              std::function<void(std::optional<fnd::Error>)> completion);
    void stepAutosave();
    // The run's next step on the next turn, unless it was given up meanwhile.
    void stepAutosaveOnNextTurn(std::weak_ptr<AutosaveInSteps> run);
    void askBeforeSavingOverChangedFile(std::function<void(bool didSave)> completion);
    void saveOverFile(std::function<void(bool didSave)> completion);
    void revertAskingFirst(bool ask, std::function<void()> completion);
    std::unique_ptr<Impl> d_;
};

}  // namespace kit

namespace kit::testing {

// Called before each file-system step of a safe save ("scratch", "write",
// "permissions", "rename", "exchange", "aside", "move in", "cleanup"). Null
// removes it.
void setSaveStepObserver(std::function<void(const char* step)> observer);
// Makes safe saves of folders take the road of file systems without an
// atomic exchange (move the old aside, move the new in).
void setSaveExchangeUnavailable(bool unavailable);
// The main-thread time each step of an autosave written over turns takes
// (3 ms unless set; 0: one unit of work a step). Negative puts back the usual.
void setAutosaveStepBudget(double seconds);
// How long after a change gave up an autosave written over turns it is
// begun again (1 s unless set). Negative puts back the usual.
void setAutosaveRetryDelay(double seconds);

}  // namespace kit::testing
