#pragma once
// DPOutlinerImport: loads Tessary outline documents (plain XML files,
// packages, zipped packages; compressed or not) into the outline dictionary,
// and builds it on a canvas: one shape per item, styled by the prototype the
// outline style tree gives for the item's place, one line from each parent
// to each child, texts filled from the columns through the mapping of
// template texts to column identifiers, number and duration columns rolled
// up from children into parents (sum, average, minimum, maximum), and notes.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TYOutline.h"
#include "ZorvFoundation/ZFDocumentEncryptionSettings.h"
#include "foundation/Result.h"

class Graphic;
class LineGraphic;
class ZDModel;
class ZDPortfolio;
class ZDStyleTree;

// A column's running summary: a value, or for averages a sum and a count.
struct TYSummary {
    double value = 0;
    double count = 0;  // > 0: value is a sum over count items (averages)
    bool isPair() const { return count > 0; }
};
using TYSummaries = std::map<std::string, TYSummary>;

class DPOutlinerImport : public ZFCMSKeySource {
public:
    DPOutlinerImport();
    ~DPOutlinerImport() override;

    // ---- strings (table "TessaryImport") -------------------------------------------------
    static std::string localizedString(const std::string& key);
    static std::string localizedAsIsString() { return localizedString("<as is>"); }
    static std::string localizedNotesString() { return localizedString("<notes>"); }
    static std::string localizedEncryptedDocumentErrorDescription() { return localizedString("Unable to open document."); }
    static std::string localizedEncryptedDocumentErrorReason() { return localizedString("This document is encrypted."); }
    static std::string localizedVagueErrorDescriptionWithFilename(const std::string& filename);
    // Why an encrypted document does not open, naming its file: no password
    // can open it here.
    static std::string localizedPasswordProtectedDocumentExplanation(const std::string& filename);
    // "The document "name" requires a password to open."
    static std::string localizedEncryptedPasswordRequest(const std::string& filename);
    // The template of imports that name none (none when it cannot be found).
    static std::optional<std::string> defaultOutlinerImportTemplateURL();

    // ---- loading ---------------------------------------------------------------------------
    // Loads the file of the type (a Tessary type identifier): true with the
    // outline, or true with none when the file holds no readable XML.
    fnd::Status loadOutline(const std::string& path, const std::string& type);
    const std::optional<TYOutline>& outlineDictionary() const { return outline_; }
    void setOutlineDictionary(std::optional<TYOutline> outline) { outline_ = std::move(outline); }
    ZFCMSKeySource* encryptedKeySource() const { return keySource_; }
    void setEncryptedKeySource(ZFCMSKeySource* source) { keySource_ = source; }
    const std::string& fileURL() const { return fileURL_; }
    // Asks the user for the document's password (always on the main thread;
    // another thread waits for the answer): the typed password, or none with
    // the user-cancelled error.
    std::optional<std::string> promptForPassword(int count, const std::optional<std::string>& hint,
                                                 fnd::Error* error) override;
    // Whether a decryption may ask (a script's import that allows no interaction may not).
    bool isUserInteractionAllowed() const override { return interactionAllowed_; }
    void setUserInteractionAllowed(bool on) { interactionAllowed_ = on; }
    // The window that asks (the plug-in installs it): title, icon file and
    // hint in, the typed password out (none when cancelled). The reader has
    // no windows of its own.
    using PasswordPrompter = std::function<std::optional<std::string>(
        const std::string& title, const std::string& iconFile, const std::optional<std::string>& hint)>;
    static void setPasswordPrompter(PasswordPrompter prompter);

    // ---- building --------------------------------------------------------------------------
    const std::shared_ptr<ZDModel>& model() const { return model_; }
    void setModel(std::shared_ptr<ZDModel> model) { model_ = std::move(model); }
    const std::shared_ptr<ZDStyleTree>& prototypeStyleTree() const { return styleTree_; }
    void setPrototypeStyleTree(std::shared_ptr<ZDStyleTree> tree) { styleTree_ = std::move(tree); }

    std::vector<std::string>& validColumns() { return validColumns_; }
    std::map<std::string, std::string>& validColumnTitles() { return validColumnTitles_; }
    std::string outlineColumnIdentifier, notesColumnIdentifier;
    std::vector<std::string>& styleFields() { return styleFields_; }
    // Template text -> column identifier (or title) wished by earlier settings.
    std::map<std::string, std::string>& mappingDictionaryHints() { return hints_; }
    // Template text -> column identifier: the mapping that fills texts.
    std::map<std::string, std::string>& mappingDictionary() { return mapping_; }

    // Builds the outline and adds the graphics to the canvas (one undoable step).
    void loadOutlineDictionary(const TYOutline& outline);
    // The graphics made, newest first.
    const std::vector<std::shared_ptr<Graphic>>& allLines() const { return lines_; }
    const std::vector<std::shared_ptr<Graphic>>& allOthers() const { return others_; }
    // Grows a canvas laid out by place (layout type 0) for the new graphics.
    void growCanvasForNewGraphics();

    // The text of a column for an item's values, and its part in the parent's summary.
    std::string readColumnText(const std::vector<draw::AttributedString>& cols, const std::string& columnIdentifier,
                               const TYSummary* childSummary, TYSummaries* runningSummary);
    // The text of one value; the summary value may become the item's own number.
    std::string readColumnTextFromValue(const draw::AttributedString& value, const TYColumn& column,
                                        std::optional<double>& summaryValue);
    // A number written with a positive number format ("#,##0.00", "0%", "$0.0").
    static std::string formatNumber(const std::string& format, double value);

    // A new portfolio holding the document's outline on its one canvas; null with the error.
    static fnd::Result<std::shared_ptr<ZDPortfolio>> portfolioFromOutlinerDocument(
        const std::string& path, ZFCMSKeySource* keySource = nullptr);

private:
    std::shared_ptr<Graphic> addShapeForItem(const TYItem& item, std::vector<std::size_t>& indexes,
                                             TYSummaries* summaryValues);
    std::shared_ptr<Graphic> prototypeCopy(const std::vector<std::size_t>& indexes, bool line);

    std::optional<TYOutline> outline_;
    ZFCMSKeySource* keySource_ = nullptr;  // not owned
    bool interactionAllowed_ = true;
    std::string fileURL_;
    long version_ = 0;
    const std::vector<TYColumn>* columns_ = nullptr;
    long noteColumnIndex_ = -1;
    std::shared_ptr<ZDModel> model_;
    std::shared_ptr<ZDStyleTree> styleTree_;
    std::vector<std::shared_ptr<Graphic>> lines_, others_;
    std::vector<std::string> validColumns_;
    std::map<std::string, std::string> validColumnTitles_;
    std::vector<std::string> styleFields_;
    std::map<std::string, std::string> hints_, mapping_;
};
