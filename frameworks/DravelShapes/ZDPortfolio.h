#pragma once
// ZDPortfolio: the contents of one document: its canvases in order, its
// master canvases (the shared layers), the images its graphics share, the
// document's display switches, metadata and export settings.
//
// Notifications: DocumentDidChangeNotification (canvases added, removed or
// reordered, with the previous lists under "GraphDocument: Previous Models"
// and "GraphDocument: Previous Master Models", arrays of canvas identities as
// integers), GraphicsDidChangeNotification and GraphicsInvalidationNotification
// (one per changed canvas per run-loop turn, or per accumulation bracket;
// outside a turn, at once, but at the end of an undo or redo of the
// portfolio's undo manager for the changes it makes). disallowNotifications/allowNotifications (nested)
// silence the model's notifications while a document is built or read.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "DravelShapes/ZDExportSettings.h"
#include "draw/Geometry.h"
#include "draw/Image.h"
#include "foundation/ObserverToken.h"
#include "foundation/Result.h"
#include "foundation/Value.h"

class Graphic;
class ImageReference;
class ZDModel;
struct ZDGraphicsListPlace;
class PropertyListExportContext;
class PropertyListImportContext;
struct ZDStreamedRead;

namespace fnd {
class UndoManager;
struct Notification;
}

// The integer a notification carries for an object's identity.
long long identityValue(const void* object);
// Names the graphics in a notification's information: one under
// GraphicKey, any other number as a list under GraphicsKey.
void setNotifiedGraphics(fnd::Value& info, const std::vector<Graphic*>& graphics);

// Whether a GraphicsDidChangeNotification concerns the canvas: its own
// graphics changed, or those of a shared layer it shows (a notice naming no
// canvas concerns every canvas).
bool GraphicsDidChangeNotificationAffectsModel(const fnd::Notification& notification, const ZDModel* model);

class ZDPortfolio {
public:
    // An empty portfolio (readers fill it).
    ZDPortfolio();
    ~ZDPortfolio();
    // The contents of a new document: one canvas with one layer, active.
    static std::shared_ptr<ZDPortfolio> newPortfolio();
    // The name a file is uploaded to the online stencil library under: at
    // most 255 bytes of UTF-8 (the longest file name either end can store),
    // the extension kept and the name before it shortened without splitting
    // a character. zipExtension: the file goes zipped, so ".zip" ends it.
    static std::string truncatedFilenameForUploadingToKessavale(const std::string& filename, bool zipExtension);
    // The thread the document and its canvases and graphics belong to: the
    // one that made it (the main thread for every open document). A worker
    // that reads a document for another thread hands it over: the receiving
    // thread calls moveToCurrentThread once the worker is done with it.
    bool isOwnedByCurrentThread() const { return owningThread_ == std::this_thread::get_id(); }
    void moveToCurrentThread() { owningThread_ = std::this_thread::get_id(); }
    ZDPortfolio(const ZDPortfolio&) = delete;
    ZDPortfolio& operator=(const ZDPortfolio&) = delete;

    // The document's undo manager (non-owning; set by the document).
    fnd::UndoManager* undoManager() const { return undoManager_; }
    void setUndoManager(fnd::UndoManager* undoManager);

    // ---- canvases ------------------------------------------------------------------
    const std::vector<std::shared_ptr<ZDModel>>& models() const { return models_; }
    const std::vector<std::shared_ptr<ZDModel>>& masterModels() const { return masters_; }
    long indexOfModel(const ZDModel* model) const;
    ZDModel* activeModel() const { return activeModel_; }
    void setActiveModel(ZDModel* model) { activeModel_ = model; }

    // A new canvas (one layer, a unique title) at index; one undoable change.
    std::shared_ptr<ZDModel> addModelAtIndex(std::size_t index, fnd::UndoManager* undoManager);
    std::shared_ptr<ZDModel> addModelWithUndoManager(fnd::UndoManager* undoManager);
    void insertModel(const std::shared_ptr<ZDModel>& model, std::size_t index, fnd::UndoManager* undoManager);
    // count new canvases (one layer each) titled as addModelAtIndex titles
    // canvases added one after another at the end, not yet in the document:
    // a reader fills them, then inserts them with insertModels.
    std::vector<std::shared_ptr<ZDModel>> modelsToAdd(std::size_t count) const;
    // Inserts canvases at index in their order (those already here and nulls
    // are left out): one undoable change and one notice, whatever their number.
    void insertModels(const std::vector<std::shared_ptr<ZDModel>>& models, std::size_t index,
                      fnd::UndoManager* undoManager);
    // A copy of the canvas at index.
    std::shared_ptr<ZDModel> duplicateModel(ZDModel* model, std::size_t index, fnd::UndoManager* undoManager);
    // Removes canvases and master canvases (a removed master disappears from
    // the canvases showing it); one undoable change.
    void deleteModels(const std::vector<ZDModel*>& models, const std::vector<ZDModel*>& masterModels,
                      fnd::UndoManager* undoManager);
    void moveModel(ZDModel* model, std::size_t toIndex, fnd::UndoManager* undoManager);
    // A new, empty master canvas.
    std::shared_ptr<ZDModel> addMasterModelWithUndoManager(fnd::UndoManager* undoManager);
    void insertMasterModel(const std::shared_ptr<ZDModel>& master, std::size_t index, fnd::UndoManager* undoManager);
    std::shared_ptr<ZDModel> masterModelWithUniqueID(long uid) const;
    // Renames a canvas whose title another canvas already has.
    void checkSheetTitleForInsertedModel(ZDModel* model);
    std::string uniqueSheetTitle(const std::string& base, const ZDModel* except = nullptr) const;
    // A document-wide identifier for a canvas or a graphic.
    long nextUniqueID() { return ++lastUniqueID_; }
    void noteUniqueID(long uid) {
        if (uid > lastUniqueID_) lastUniqueID_ = uid;
    }

    // ---- display switches (undoable; post DocumentDidChangeNotification) ------------
    bool magnetsVisible() const { return flag(MagnetsVisible); }
    void setMagnetsVisible(bool on, fnd::UndoManager* undoManager) { setFlag(MagnetsVisible, on, undoManager); }
    bool linksVisible() const { return flag(LinksVisible); }
    void setLinksVisible(bool on, fnd::UndoManager* undoManager) { setFlag(LinksVisible, on, undoManager); }
    bool notesVisible() const { return flag(NotesVisible); }
    void setNotesVisible(bool on, fnd::UndoManager* undoManager) { setFlag(NotesVisible, on, undoManager); }
    bool originVisible() const { return flag(OriginVisible); }
    void setOriginVisible(bool on, fnd::UndoManager* undoManager) { setFlag(OriginVisible, on, undoManager); }
    bool movementHandleVisible() const { return flag(MovementHandle); }
    void setMovementHandleVisible(bool on, fnd::UndoManager* undoManager) { setFlag(MovementHandle, on, undoManager); }
    bool showGuides() const { return flag(ShowGuides); }
    void setShowGuides(bool on, fnd::UndoManager* undoManager) { setFlag(ShowGuides, on, undoManager); }
    bool lockGuides() const { return flag(GuidesLocked); }
    bool guidesLocked() const { return flag(GuidesLocked); }
    void setGuidesLocked(bool on, fnd::UndoManager* undoManager) { setFlag(GuidesLocked, on, undoManager); }
    bool smartGuidesEnabled() const { return flag(SmartGuides); }
    void setSmartGuidesEnabled(bool on, fnd::UndoManager* undoManager) { setFlag(SmartGuides, on, undoManager); }
    // Guides showing equal gaps while a graphic is dragged.
    bool distanceGuidesEnabled() const { return flag(DistanceGuides); }
    void setDistanceGuidesEnabled(bool on, fnd::UndoManager* undoManager) { setFlag(DistanceGuides, on, undoManager); }
    bool pageBreaksVisible() const { return flag(PageBreaks); }
    bool showPageBreaks() const { return flag(PageBreaks); }
    void setPageBreaksVisible(bool on, fnd::UndoManager* undoManager) { setFlag(PageBreaks, on, undoManager); }

    // ---- metadata, images, settings --------------------------------------------------
    const fnd::Value& userData() const { return userData_; }
    void setUserData(fnd::Value data, fnd::UndoManager* undoManager);
    // The images graphics share, by identifier. Adding a reference whose bytes
    // equal one held answers the one held; a new one gets an identifier.
    std::shared_ptr<ImageReference> addImageReference(const std::shared_ptr<ImageReference>& reference);
    std::shared_ptr<ImageReference> imageReferenceForIdentifier(long identifier) const;
    std::vector<std::shared_ptr<ImageReference>> imageReferences() const;
    // An image read from a file (or made in memory: no file) held by the
    // document: the file's own bytes are kept when they decode. As an alias
    // the reference also names the file it stands for (it is a linked
    // image, never merged with an embedded one of the same bytes). Null
    // for no image.
    std::shared_ptr<ImageReference> addImage(const draw::Image::Ptr& image, const std::string& file, bool asAlias);
    // Whether a graphic of a canvas or shared canvas shows the image.
    bool isImageReferenceUsed(const ImageReference& reference) const;
    // Drops an image no graphic shows any more (undoable: undo holds it again).
    void removeImageReferenceIfUnused(const std::shared_ptr<ImageReference>& reference, fnd::UndoManager* undoManager);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    // Translated texts of the document's own strings, key to text, saved
    // with the document (LocalizationsKey). Added as a string table ("key" =
    // "text";); a key added again takes the new text; undoable with um.
    // False, with the reason, for text that is no string table: then nothing
    // is added. A document made from a template starts without them.
    bool addLocalizations(std::string_view stringsText, std::string* problem = nullptr, fnd::UndoManager* um = nullptr);
    const std::map<std::string, std::string>& localizations() const { return localizations_; }
    void setLocalizations(std::map<std::string, std::string> table, fnd::UndoManager* um);
    void clearLocalizations() { localizations_.clear(); }
    // Never null.
    const std::shared_ptr<ZDExportSettings>& exportSettings() const { return exportSettings_; }
    void setExportSettings(std::shared_ptr<ZDExportSettings> settings);

    // ---- notifications -----------------------------------------------------------------
    void disallowNotifications() { ++notificationsDisallowed_; }
    void allowNotifications() {
        if (notificationsDisallowed_ > 0) --notificationsDisallowed_;
    }
    bool notificationsAllowed() const { return notificationsDisallowed_ == 0; }
    // Graphic changes are gathered per canvas and posted together: at the end
    // of the run-loop turn they happen in, at the end of an accumulation
    // bracket, or at once when neither is open. Each changed canvas gets one
    // GraphicsInvalidationNotification and one GraphicsDidChangeNotification
    // (user info: ModelKey, GraphicKey or GraphicsKey, ChangeCodeKey,
    // ChangedKeysKey, AffectedModelsKey).
    // While on, changes are held; switching it off posts them (at the end
    // of the turn when inside one), and then also one
    // AccumulatedGraphicChangeNotification for each graphic changed while
    // it was on (object: the graphic).
    void setIsAccumulatingGraphicChanges(bool on);
    bool isAccumulatingGraphicChanges() const { return accumulating_; }
    // Called by the canvases: graphics of model changed (change codes of
    // Graphic::didChange, OR-ed), damaging rects (canvas points);
    // alsoShownIn are the other canvases that show model's layers.
    void noteGraphicsChange(ZDModel* model, const std::vector<Graphic*>& graphics, const std::vector<draw::Rect>& rects,
                            int changeCode, const std::vector<ZDModel*>& alsoShownIn = {});
    // The same for one graphic and its two rects (where it was, where it is),
    // without lists made for them: a move of thousands tells each.
    void noteGraphicChange(ZDModel* model, Graphic* graphic, const draw::Rect& before, const draw::Rect& after,
                           int changeCode, const std::vector<ZDModel*>& alsoShownIn);
    // Property keys named in the notices of the changes made while the
    // bracket is open (the property layer opens one per key it sets; nested).
    void beginPropertyChange(std::string_view key);
    void endPropertyChange();
    // Posts what is gathered now (the end of a turn calls it).
    void flushGraphicChanges();
    bool hasPendingGraphicChanges() const { return !pending_.empty(); }
    void postDocumentDidChange(const std::vector<std::shared_ptr<ZDModel>>& previousModels,
                               const std::vector<std::shared_ptr<ZDModel>>& previousMasters);

    // ---- archiving ------------------------------------------------------------------------
    // The document's property list: canvases, masters, images (with their
    // bytes), switches, user data, export settings (FORMAT.md, "Documents").
    fnd::Value propertyListRepresentation() const;
    // The same list made as it is written: plist is the whole list but for
    // each canvas's "GraphicsList", an empty stand-in whose entries
    // `graphics` hands over one by one (master: of "MasterSheets", else of
    // "Sheets"), as the whole list holds them. The graphics must not change
    // in between. imagesAsListed answers, after, whether the graphics used no
    // image the list lacks. graphicsFrom hands the same entries from a place
    // on, for a walk made in parts (ZDModel::graphicsPropertyLists); an index
    // past the list answers false with nothing handed.
    struct PropertyListInPieces {
        using Element = std::function<bool(const fnd::Value&)>;
        fnd::Value plist;
        std::function<bool(bool master, std::size_t index, const Element& element)> graphics;
        std::function<bool(bool master, std::size_t index, ZDGraphicsListPlace& at, const Element& element)>
            graphicsFrom;
        std::function<bool()> imagesAsListed;
    };
    PropertyListInPieces propertyListInPieces() const;
    // Replaces the contents with a document property list. Damaged parts give
    // an error naming what is damaged (name: the file's name for messages);
    // the contents are then incomplete, so callers read into a fresh portfolio.
    fnd::Status loadPropertyListRepresentation(const fnd::Value& plist, const std::string& name = "Untitled");
    // The same for a read whose graphics were made while the file streamed
    // in (ZDStreamedRead.h): its context, and the canvases made ahead.
    fnd::Status loadStreamedPropertyListRepresentation(const fnd::Value& plist, const std::string& name, ZDStreamedRead& read);
    // What the last successful load could not read and left out or replaced
    // (one line each, in the order met), until cleared: whoever shows the
    // document tells the user.
    const std::vector<std::string>& readProblems() const { return readProblems_; }
    void clearReadProblems() { readProblems_.clear(); }

    // Keys of the document property list.
    static constexpr const char* ModelsKey = "Sheets";
    static constexpr const char* MasterModelsKey = "MasterSheets";
    static constexpr const char* UserDataKey = "UserData";
    static constexpr const char* LocalizationsKey = "Localizations";
    static constexpr const char* DisplaySettingsKey = "DisplaySettings";
    static constexpr const char* VersionKey = "Version";

private:
    fnd::Value propertyList(PropertyListExportContext& context, bool inPieces) const;
    fnd::Status loadPropertyList(const fnd::Value& plist, const std::string& name, ZDStreamedRead* streamed);
    enum Flag : unsigned {
        MagnetsVisible = 1u << 0, LinksVisible = 1u << 1, NotesVisible = 1u << 2, OriginVisible = 1u << 3,
        MovementHandle = 1u << 4, ShowGuides = 1u << 5, GuidesLocked = 1u << 6, SmartGuides = 1u << 7,
        PageBreaks = 1u << 8, DistanceGuides = 1u << 9,
    };
    bool flag(Flag f) const { return (flags_ & f) != 0; }
    void setFlag(Flag f, bool on, fnd::UndoManager* undoManager);
    void attachModel(const std::shared_ptr<ZDModel>& model);
    // The two steps every change of the canvas lists is made of; each
    // registers the other as its undo, holding only what it moves, so a
    // change costs what it changes (and one notice, which names the lists
    // before it). Placed entries are in ascending order of index, each index
    // counted in the list as it is after the change.
    struct Placed {
        std::size_t index;
        std::shared_ptr<ZDModel> model;
    };
    void placeModels(std::vector<Placed> models, std::vector<Placed> masters, fnd::UndoManager* undoManager);
    void takeModels(const std::vector<ZDModel*>& models, const std::vector<ZDModel*>& masters,
                    fnd::UndoManager* undoManager);
    fnd::Value previousListsForNotice() const;
    void postDocumentDidChange(fnd::Value previousLists);

    fnd::UndoManager* undoManager_ = nullptr;
    std::vector<std::shared_ptr<ZDModel>> models_;
    std::vector<std::shared_ptr<ZDModel>> masters_;
    ZDModel* activeModel_ = nullptr;
    unsigned flags_ = ShowGuides | SmartGuides | DistanceGuides;
    fnd::Value userData_;
    std::thread::id owningThread_ = std::this_thread::get_id();
    std::map<long, std::shared_ptr<ImageReference>> images_;
    long lastImageID_ = 0;
    long lastUniqueID_ = 0;
    bool readOnly_ = false;
    std::shared_ptr<ZDExportSettings> exportSettings_;
    std::map<std::string, std::string> localizations_;
    int notificationsDisallowed_ = 0;
    bool accumulating_ = false;
    struct Pending {
        ZDModel* model = nullptr;
        std::vector<Graphic*> graphics;
        std::vector<draw::Rect> rects;
        std::vector<ZDModel*> shownIn;
        std::vector<std::string> keys;
        int changeCode = 0;
        // The graphics changed while changes were accumulated.
        std::vector<Graphic*> accumulated;
    };
    Pending& pendingFor(ZDModel* model);
    // What both notes of a change add besides the graphics and rects.
    void noteAlso(Pending& p, int changeCode, const std::vector<ZDModel*>& alsoShownIn);
    void scheduleFlush();
    std::vector<Pending> pending_;
    std::vector<std::string> propertyKeys_;
    std::vector<std::string> readProblems_;
    fnd::ObserverToken turnObserver_;
    // The end of an undo's or a redo's replay on undoManager_, which posts
    // the changes it gathered.
    fnd::ObserverToken undoEndObserver_;
};
