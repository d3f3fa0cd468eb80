#pragma once
// ZDImportFilter: the base class of every import filter. A filter lives in an
// import plug-in, is registered by the file types its plug-in's description
// lists, and is made fresh for each import. The application sends
// setFileType() first, then one of the two entry operations.
//
// Both entries run the same steps, reporting to the shared ZDImportStatus
// from beginOpeningFilename to done:
//   1. setupForURL: check or pre-read the file; an error stops the import;
//   2. settingsAreComplete: when it answers false the filter's panel is
//      loaded (loadNib), filled (updateUI) and shown through the panel
//      presenter the application installed; closing it without going on
//      cancels the import. A script's command that allows no interaction
//      gets no panel: takeSettingsWithoutPanel gives the settings the panel
//      would open with, as if Import were pressed at once;
//   3. readFromFileWithError: the import itself. When Cancel was chosen
//      meanwhile (ZDImportStatus::cancel) the import ends with the
//      user-cancelled error, whatever the step answered.
// An exception thrown by a step becomes an error (errorFromException); none
// leaves the filter.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Result.h"
#include "foundation/Value.h"

namespace fnd {
class Bundle;
class UndoManager;
}
class GraphDocument;
class Graphic;
class LineGraphic;
class ZDModel;
class ZDPortfolio;

// The import settings a script's open or import command hands the imports
// it starts (the CommandScope's arguments): what the import goes into (a
// dictionary: "canvas" with the canvas's index and "canvasID" with its unique
// ID, else "document") and whether the import may ask the user (boolean).
inline constexpr const char* ZDTargetImportSetting = "ZDTargetImportSetting";
inline constexpr const char* ZDAllowInteractionImportSetting = "ZDAllowInteractionImportSetting";

class ZDImportFilter {
public:
    ZDImportFilter();
    virtual ~ZDImportFilter();
    ZDImportFilter(const ZDImportFilter&) = delete;
    ZDImportFilter& operator=(const ZDImportFilter&) = delete;

    // The type identifier the filter was chosen for; sent once, before anything else.
    virtual void setFileType(std::string type);
    const std::string& fileType() const { return fileType_; }

    // Reads the file into an existing document (not owned; may be null for a
    // filter that only fills `model`). The base class's reading step reads
    // nothing and fails.
    virtual fnd::Status readFromLocation(const std::string& path, GraphDocument* document);
    // Makes a complete new document from the file: a document from the
    // document factory, filled by readFromLocation. Fails without a factory.
    virtual fnd::Result<std::shared_ptr<GraphDocument>> makeDocumentFromLocation(const std::string& path);

    // The contents of a file read without a document, the import's steps or
    // its status (the stencil browser shows foreign stencils this way):
    // prepareToReadContents runs on the main thread (the filter's resources),
    // then readContentsOfLocation may run on a worker. The base class reads
    // nothing and answers an error.
    virtual void prepareToReadContents() {}
    virtual fnd::Result<std::shared_ptr<ZDPortfolio>> readContentsOfLocation(const std::string& path);

    // Makes the empty documents of makeDocumentFromLocation (installed by the
    // document layer or the application).
    using DocumentFactory = std::function<std::shared_ptr<GraphDocument>()>;
    static void setDocumentFactory(DocumentFactory factory);
    // Shows the filter's modal panel; answers whether the user chose to go on.
    using PanelPresenter = std::function<bool(ZDImportFilter& filter)>;
    static void setPanelPresenter(PanelPresenter presenter);

    // The import settings of a scripting command: settings with the filter's
    // options copied from the command's arguments (a dictionary of argument
    // name to value). Subclasses call the base class first, then copyArgument
    // per option; the base class copies nothing.
    virtual fnd::Value copySettings(fnd::Value settings, const fnd::Value& commandArguments) const;
    // Stores the argument named name, when the arguments hold one, in
    // settings under key; otherwise leaves settings unchanged.
    static void copyArgument(const fnd::Value& commandArguments, std::string_view name, std::string key,
                             fnd::Value& settings);
    // The last step of every import into a canvas, whether the canvas is a
    // new document's (File > Open) or one a script imports into: the canvas
    // grows (by whole pages when measured in pages) to hold what is on it
    // now, never shrinking. With an undo manager the growth is undone with
    // the import. Answers whether the canvas changed.
    static bool growCanvasToHoldImport(ZDModel& canvas, fnd::UndoManager* undoManager);
    // While alive, the imports this thread starts are a scripting command's:
    // each filter's settings become copySettings(settings, arguments) before
    // its steps run. Scopes nest; the innermost one counts.
    class CommandScope {
    public:
        explicit CommandScope(fnd::Value commandArguments);
        ~CommandScope();
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

    private:
        fnd::Value arguments_;
        CommandScope* outer_;
        friend class ZDImportFilter;
    };
    // The bundle whose module holds the filter's class (its resources,
    // strings and panel), or null for a filter linked into the program.
    std::shared_ptr<fnd::Bundle> bundle() const;

    // ---- state of the import, for the steps --------------------------------------------------
    // The file and type being imported (set when an entry operation starts).
    const std::string& fileToBeOpened() const { return fileToBeOpened_; }
    const std::string& typeToBeOpened() const { return fileType_; }
    GraphDocument* document() const { return document_; }
    // The canvas being filled.
    const std::shared_ptr<ZDModel>& model() const { return model_; }
    void setModel(std::shared_ptr<ZDModel> model) { model_ = std::move(model); }
    // The import's options (a dictionary; from a script or the panel).
    const fnd::Value& settings() const { return settings_; }
    void setSettings(fnd::Value settings) { settings_ = std::move(settings); }
    // What the import targets (a filter without panel chooses 1).
    int targetChoice() const { return targetChoice_; }
    void setTargetChoice(int choice) { targetChoice_ = choice; }
    bool haveOfferedPanel() const { return haveOfferedPanel_; }
    // False while a scripting command running this import allows no
    // interaction (ZDAllowInteractionImportSetting false): no panel is shown.
    bool isInteractionAllowed() const { return interactionAllowed_; }
    // Runs the panel loadNib made, modally; answers whether the user chose to
    // go on. The base class has no panel and answers false. Panel presenters
    // call it.
    virtual bool runPanel();

    // ---- collecting graphics -------------------------------------------------------------------
    void addLine(std::shared_ptr<Graphic> line);
    void addOther(std::shared_ptr<Graphic> graphic);
    const std::vector<std::shared_ptr<Graphic>>& allLines() const { return lines_; }
    const std::vector<std::shared_ptr<Graphic>>& allOthers() const { return others_; }
    // Adds the collected graphics to `model` (not undoable), in drawing order:
    // the first collected at the back, the lines in front of the others. The
    // lists are emptied. Nothing happens without a model.
    void addLinesAndOthersToModel();
    // Attaches the line's tail to the first graphic and its head to the
    // second (not undoable); a null graphic leaves that end free.
    void connectLine(LineGraphic& line, Graphic* tailGraphic, Graphic* headGraphic);

    // An error describing an exception met while importing fileToBeOpened.
    fnd::Error errorFromException(const std::exception& exception) const;

protected:
    // ---- the steps (subclasses call the base class first) ------------------------------------
    virtual fnd::Status setupForURL(const std::string& path, const fnd::Value& settings);
    // The base class answers true: the import runs without a panel.
    virtual bool settingsAreComplete();
    // Loads the filter's panel; the base class has none and answers false.
    virtual bool loadNib();
    virtual void updateUI();
    // Takes the settings the filter's panel opens with, as if the user went
    // on at once; answers whether the import can go on. The base class has
    // none to take and answers false.
    virtual bool takeSettingsWithoutPanel();
    virtual fnd::Status readFromFileWithError();

private:
    fnd::Status runSteps();
    // The settings of the scripting command running this import, if any.
    void takeCommandSettings();

    std::string fileType_;
    std::string fileToBeOpened_;
    GraphDocument* document_ = nullptr;
    std::shared_ptr<ZDModel> model_;
    fnd::Value settings_;
    int targetChoice_ = 0;
    bool haveOfferedPanel_ = false;
    bool interactionAllowed_ = true;
    std::vector<std::shared_ptr<Graphic>> lines_, others_;
};
