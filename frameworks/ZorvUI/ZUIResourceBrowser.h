#pragma once
// The resource browser: the user's and the application's templates and
// stencils, grouped by folder, with their previews and an information pane.
// The application answers what counts as a template or a stencil, where
// the folders are, how resources are named, described, previewed and opened
// through a ZUIResourceBrowserDelegate; the manager keeps the folders and
// their groups, the controller shows them in a window.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "draw/Image.h"
#include "foundation/Value.h"

namespace fnd {
class Bundle;
class UserDefaults;
}  // namespace fnd
namespace kit {
class PopUpButton;
class TextField;
class Window;
}
class ZDModel;

inline constexpr int ZUIResourceTypeTemplate = 1;
inline constexpr int ZUIResourceTypeStencil = 2;

// User defaults of the browser: whether New starts from the default
// template (otherwise the browser opens), and the default template's path.
inline constexpr const char* ZUIResourceBrowserUseDocumentTemplateKey = "ZUIResourceBrowserUseDocumentTemplate";
inline constexpr const char* ZUIResourceBrowserDefaultTemplateURLKey = "ZUIResourceBrowserDefaultTemplateURL";
inline constexpr const char* ZUIResourceBrowserNewDocumentTemplateChangeNotification = "NewDocumentTemplateChange";
// The resources last used, most recent first, one array of paths per type.
inline constexpr const char* ZUIResourceManagerRecentTemplatesKey = "ZUIResourceManagerRecentTemplates";
inline constexpr const char* ZUIResourceManagerRecentStencilsKey = "ZUIResourceManagerRecentStencils";
// The folders the user linked: an array of their paths ("~" allowed).
inline constexpr const char* ZUIResourceManagerLinkedFoldersKey = "ResourceFolders";
// Posted (object: the manager) when the manager has read its folders again.
inline constexpr const char* ZUIResourceManagerFoldersDidUpdateNotification = "ZDResourceManagerFoldersDidUpdate";

// Keys of an item's extra values, shown in the information pane.
inline constexpr const char* ZUIResourceBrowserItemAutolayout = "ZUIResourceBrowserItemAutolayout";
inline constexpr const char* ZUIResourceBrowserItemSize = "ZUIResourceBrowserItemSize";
inline constexpr const char* ZUIResourceBrowserItemUnits = "ZUIResourceBrowserItemUnits";
inline constexpr const char* ZUIResourceBrowserItemSnapToGrid = "ZUIResourceBrowserItemSnapToGrid";
inline constexpr const char* ZUIResourceBrowserItemNotes = "ZUIResourceBrowserItemNotes";

// A named group of resources (a folder), in display order.
struct ZUIResourceGroup {
    ZUIResourceGroup() = default;
    ZUIResourceGroup(std::string n, std::vector<std::string> u) : name(std::move(n)), urls(std::move(u)) {}
    std::string name;
    std::vector<std::string> urls;
    // A folder the user linked; folderURL is that folder.
    bool isAdditionalResourceFolder = false;
    std::string folderURL;
    bool operator==(const ZUIResourceGroup&) const = default;
};

// One resource as the browser shows it.
struct ZUIResourceBrowserItem {
    std::string url;
    std::string title;
    int resourceType = 0;
    // The name of the group it is listed in.
    std::string group;
    // Set by the delegate's inspectForResource (keys above); null until then.
    fnd::Value extraValues;
};

class ZUIResourceBrowserDelegate {
public:
    virtual ~ZUIResourceBrowserDelegate() = default;
    // The types of a resource type, and the application's own among them.
    virtual std::vector<std::string> UTIsForResourceType(int type) const = 0;
    virtual std::vector<std::string> nativeUTIsForResourceType(int type) const { return UTIsForResourceType(type); }
    // The user's folder of a resource type (empty: none).
    virtual std::string URLForResourceType(int type) const = 0;
    // Folder names of the application's own resources in its bundle.
    virtual std::string applicationTemplatesName() const { return "Templates"; }
    virtual std::string applicationStencilsName() const { return "Stencils"; }
    virtual bool utiConformsToTemplateUTI(const std::string&) const { return false; }
    // The name shown for a resource or group of the type.
    virtual std::string localizedNameForResource(const std::string& name, int /*type*/) const { return name; }
    virtual bool allowMultiselection() const { return false; }
    virtual bool wantsDocumentsInRecentsInsteadOfOther() const { return false; }
    virtual bool supportsClearStyle() const { return false; }
    virtual std::vector<std::string> recentDocumentURLs() const { return {}; }

    virtual void newDocumentFromTemplate(const std::string& /*url*/) {}
    virtual void newTemplate() {}
    virtual void newPalette() {}
    // Fills the item's extra values for the information pane.
    virtual void inspectForResource(ZUIResourceBrowserItem& /*item*/, const std::string& /*url*/) {}
    // Opens a resource; defaultAction is the browser's own (a new document
    // from a template).
    virtual void openResource(const std::string& /*url*/, int /*type*/, const std::function<void()>& defaultAction) {
        defaultAction();
    }
    // Makes the template the diagram style of the canvas (the style chooser).
    virtual void applyTemplate(const std::string& /*url*/, ZDModel* /*model*/) {}
    // Keeps the templates usable as diagram styles.
    virtual std::vector<ZUIResourceGroup> filterTemplateStyleResources(const std::vector<ZUIResourceGroup>& groups) {
        return groups;
    }
    // A picture of the resource fitted into size, or null.
    virtual draw::Image::Ptr previewImageForResource(const std::string& /*url*/, draw::Size /*size*/) { return nullptr; }
    // The resource folders changed on disk (the application then asks the
    // manager to read them again).
    virtual void resourceFoldersChanged() {}
    // Installs the application's shipped samples again: of one resource
    // type, or both kinds.
    virtual void restoreAllSampleDocumentsOfType(int /*type*/) {}
    virtual void restoreAllSampleDocuments() {}
    // The resource's descriptive metadata: a dictionary that may hold its
    // subject ("kMDItemSubject") and description ("kMDItemDescription");
    // null when it has none to offer. The information pane shows both and
    // hands the user's edits to updateSpotlightMetadata.
    virtual fnd::Value spotlightMetadataForResourceAtURL(const std::string& /*url*/) { return {}; }
    virtual void updateSpotlightMetadata(const fnd::Value& /*metadata*/, const std::string& /*url*/) {}
};

class ZUIResourceManager {
public:
    // The delegate is not owned; bundle null: the main bundle.
    explicit ZUIResourceManager(ZUIResourceBrowserDelegate& delegate, std::shared_ptr<fnd::Bundle> bundle = nullptr);
    ~ZUIResourceManager();

    ZUIResourceBrowserDelegate& delegate() const { return delegate_; }
    // Reads the folders the first time.
    void completeSetup();
    // Reads the folders again and posts the notification.
    void updateFolders();

    // The folders of a type: the user's, then the application's.
    std::vector<std::string> foldersForResourceType(int type) const;
    // Groups of a type: resources directly in a folder form a group named
    // after the type ("Templates", "Stencils"), each subfolder one of its
    // own. A resource the user's folder holds hides the application's copy
    // of the same group and file name.
    const std::vector<ZUIResourceGroup>& groupsForResourceType(int type);
    // Folders the user linked, each listed as a group of its own (named
    // after the folder) holding the resources in it and its subfolders.
    // All that are stored, in the order linked (tilde expanded).
    std::vector<std::string> linkedFolders() const;
    // Those that are there now: a folder gone (deleted, on a disk not
    // mounted) is left out but stays linked, and comes back with its folder.
    std::vector<std::string> bookmarkedResourceLocations() const;
    // Links a folder and reads the folders again. Refused (false, with the
    // reason) when it is no folder, a resource package, or already listed
    // (one of the folders, inside one, or linked).
    bool addLinkedFolder(const std::string& path, std::string* error = nullptr);
    // Unlinks a folder (its files stay) and reads the folders again; false
    // when it was not linked.
    bool removeLinkedFolder(const std::string& path);
    // A linked folder moved: it stays linked at its new place.
    void linkedFolderMoved(const std::string& from, const std::string& to);
    // The groups of the linked folders for a type (scanned now): stencil
    // folders are listed even when empty, template folders only with templates.
    std::vector<ZUIResourceGroup> linkedFolderGroups(int type) const;
    // Bounds of a linked folder's scan: its depth and the entries looked at.
    static constexpr int LinkedFolderDepth = 4;
    static constexpr std::size_t LinkedFolderEntryLimit = 20000;

    // The type of resource a file is (0: none).
    int resourceTypeOfURL(const std::string& path) const;
    // The user's template (the first in path order) whose file name or shown name is title.
    std::string templateWithTitle(const std::string& title);
    // Whether the path lies in one of the folders.
    bool isResourceInKnownResourceLocation(const std::string& path) const;

    // Where the recently used resources are kept (null: the standard defaults).
    void setUserDefaults(fnd::UserDefaults* defaults) { defaults_ = defaults; }
    fnd::UserDefaults& userDefaults() const;
    // The resources used lately, most recent first: the ones chosen in a
    // browser, then (when the delegate wants documents there) the delegate's
    // recent documents of the type; only existing files, at most
    // RecentResourcesLimit.
    static constexpr std::size_t RecentResourcesLimit = 10;
    std::vector<std::string> recentResourcesForResourceType(int type) const;
    // Puts the resource first among the recently used of its type.
    void noteRecentResource(const std::string& path, int type);
    // The name of the Recents group (shown first in a browser).
    static constexpr const char* RecentsGroupName = "Recents";

private:
    std::vector<ZUIResourceGroup> scan(int type) const;
    void setLinkedFolders(const std::vector<std::string>& folders);
    ZUIResourceBrowserDelegate& delegate_;
    std::shared_ptr<fnd::Bundle> bundle_;
    fnd::UserDefaults* defaults_ = nullptr;
    std::map<int, std::vector<ZUIResourceGroup>> groups_;
    bool setUp_ = false;
};

class ZUIResourceGridView;

class ZUIResourceBrowserController {
public:
    enum class Mode {
        Browser,                 // templates and stencils; opens what is chosen
        DefaultTemplateChooser,  // templates only; the choice becomes the default template
        TemplateStyleChooser,    // templates usable as diagram styles; the choice is applied to the models
    };

    ZUIResourceBrowserController(ZUIResourceManager& manager, fnd::UserDefaults& defaults, Mode mode = Mode::Browser);
    // The chooser of the default template (used when the default template is missing).
    static std::unique_ptr<ZUIResourceBrowserController> initAsDefaultTemplateChooserUsingDelegate(
        ZUIResourceManager& manager, fnd::UserDefaults& defaults);
    // The chooser of a diagram style for the canvases: the chosen template is
    // applied to each by the delegate. The folder last chosen from is kept
    // under defaultFolderPreferenceKey; autosaveExpansionKey names the
    // chooser's saved group state.
    static std::unique_ptr<ZUIResourceBrowserController> initAsTemplateStyleChooserForModels(
        ZUIResourceManager& manager, fnd::UserDefaults& defaults, std::vector<std::weak_ptr<ZDModel>> models,
        std::string defaultFolderPreferenceKey, std::string autosaveExpansionKey);
    ~ZUIResourceBrowserController();

    // The class settings, stored in the user defaults.
    static bool useDocumentTemplatePreference(const fnd::UserDefaults& defaults);
    static void setUseDocumentTemplatePreference(fnd::UserDefaults& defaults, bool on);
    static std::string defaultTemplateURL(const fnd::UserDefaults& defaults);
    static void setDefaultTemplateURL(fnd::UserDefaults& defaults, const std::string& path);

    Mode mode() const { return mode_; }
    // The canvases a style chooser applies to (those still alive).
    std::vector<ZDModel*> models() const;
    const std::string& defaultFolderPreferenceKey() const { return folderKey_; }
    const std::string& autosaveExpansionKey() const { return expansionKey_; }
    // The window, made on first use.
    kit::Window& window();
    bool isWindowLoaded() const { return window_ != nullptr; }
    // Reads the folders, selects the default template and shows the window.
    void showWindow();
    // Reads the folders and shows the window as a sheet of parent; didEnd
    // runs when the sheet ends (chosen or cancelled).
    void beginSheetModalForWindow(kit::Window& parent, std::function<void()> didEnd);
    // Orders the window out; a window shown as a sheet ends its sheet.
    void close();

    int resourceType() const { return type_; }
    void setResourceType(int type);
    const std::vector<ZUIResourceBrowserItem>& items() const { return items_; }
    const std::vector<ZUIResourceGroup>& groups() const { return groups_; }
    // Selection by item index; the information pane follows.
    const std::vector<std::size_t>& selection() const { return selection_; }
    void selectItemAt(std::size_t index, bool extend = false);
    bool selectItemWithURL(const std::string& path);
    // Reveals (selects and scrolls to) a stored resource after reading the folders again.
    void revealItemWithFileURL(const std::string& path);
    std::vector<std::string> selectedURLs() const;
    const ZUIResourceBrowserItem* selectedItem() const;
    // Choose (the default button, or a double click): templates make new
    // documents (in the chooser, the first becomes the default template,
    // and a chooser shown as a sheet makes no document);
    // a style chooser applies the first to its canvases; other resources
    // are opened by the delegate. The chosen become the most recent. Closes
    // the window (ending its sheet when it is one) as the last thing it does.
    void chooseSelection();
    // The "use for new documents" check box: New then starts from the
    // selected template without asking.
    void setUsesSelectionForNewDocuments(bool on);
    // Whether a group shows its resources (all do until folded away). With
    // an autosave expansion key the folded groups are kept under that key.
    bool isGroupExpanded(const std::string& group) const;
    void setGroupExpanded(const std::string& group, bool expanded);
    // The "Restore Samples" pull-down of the browser (none in the choosers):
    // templates, stencils or both kinds installed again from the
    // application, then the folders read again.
    kit::PopUpButton* restoreSamplesButton() const;
    // The information pane's subject and description of the selected
    // resource (the browser's own resources that it can write: editable;
    // others: empty and off). Return or leaving a field stores both.
    kit::TextField* subjectField() const;
    kit::TextField* descriptionField() const;
    // The information pane's lines ("Size: …"), for the selected item.
    std::vector<std::pair<std::string, std::string>> informationLines() const;

private:
    void reload();
    void buildWindow();
    void updateInformationPane();
    void updateMetadataFields();
    void storeMetadata();
    ZUIResourceManager& manager_;
    fnd::UserDefaults& defaults_;
    Mode mode_;
    std::vector<std::weak_ptr<ZDModel>> models_;
    std::string folderKey_, expansionKey_;
    std::vector<std::string> collapsedGroups_;  // without an expansion key
    int type_ = ZUIResourceTypeTemplate;
    std::vector<ZUIResourceGroup> groups_;
    std::vector<ZUIResourceBrowserItem> items_;
    std::vector<std::size_t> selection_;
    std::unique_ptr<kit::Window> window_;
    std::map<std::string, std::pair<std::filesystem::file_time_type, draw::Image::Ptr>> previews_;
    struct Views;
    std::unique_ptr<Views> views_;
};
