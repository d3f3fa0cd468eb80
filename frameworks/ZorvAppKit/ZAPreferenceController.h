#pragma once
// ZAPreferenceController: the preferences window and its panes.
//
// The window has a toolbar with one selectable item per pane record, in the
// records' order (ordering, then identifier). Choosing an item shows that
// pane: the pane is made on first use, its view replaces the current one as
// the window's content and the window takes the view's size (keeping its
// top edge where it was); the window's title becomes the pane's title. The
// identifier of the pane shown last is remembered in the user default
// selectedClientDefaultsKey() ("ZAPreferencesSelectedClient" followed by
// the controller's default key suffix), and the window opens on it the next
// time (on the first pane when it is unknown).
//
// Records: the application registers its panes with registerClientRecord
// (or gives the list to the constructor); plug-ins describe theirs in their
// bundle description under the item kind "ZAPreferenceClient", delivered
// through the bundle registry once registerBundleItemKind() ran. A record's
// registered defaults (defaultsDictionary) are registered when the record is.
//
// One controller per process answers sharedPreferenceController(); it is
// made on first use by the installed maker (an application installs one
// that makes its own subclass), else as a plain ZAPreferenceController.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZorvAppKit/ZAPreferenceClientRecord.h"
#include "kit/Toolbar.h"
#include "kit/WindowController.h"

class ZAPreferenceClient;

class ZAPreferenceController : public kit::WindowController, public kit::ToolbarDelegate {
public:
    static constexpr const char* ToolbarIdentifier = "ZAPreferencesToolbar";
    static constexpr const char* SelectedClientDefaultsKeyPrefix = "ZAPreferencesSelectedClient";
    static constexpr const char* BundleItemKind = "ZAPreferenceClient";

    ZAPreferenceController();
    ZAPreferenceController(std::vector<ZAPreferenceClientRecord> clientRecords, std::string defaultKeySuffix);
    ~ZAPreferenceController() override;

    // ---- the shared controller
    using Maker = std::function<std::unique_ptr<ZAPreferenceController>()>;
    static ZAPreferenceController& sharedPreferenceController();
    static bool hasSharedPreferenceController();
    static void setSharedPreferenceControllerMaker(Maker maker);
    // Destroys the shared controller (tests).
    static void resetSharedPreferenceController();

    // ---- registered records (application and plug-ins)
    static void registerClientRecord(ZAPreferenceClientRecord record);
    // A plug-in's pane from its bundle description (the bundle registry's callback).
    static void registerItemName(const std::string& className, const std::shared_ptr<fnd::Bundle>& bundle,
                                 const fnd::Value& description);
    // Lets the bundle registry deliver plug-ins' panes (again: no change).
    static void registerBundleItemKind();
    static std::vector<ZAPreferenceClientRecord> registeredClientRecords();
    static void removeAllRegisteredClientRecords();  // tests

    // ---- this window's panes
    const std::vector<ZAPreferenceClientRecord>& clientRecords() const { return records_; }
    const std::string& defaultKeySuffix() const { return suffix_; }
    std::string selectedClientDefaultsKey() const;
    // The pane of identifier, made on first use; null when unknown or its class cannot be made.
    ZAPreferenceClient* clientWithIdentifier(const std::string& identifier);
    ZAPreferenceClient* currentClient() const { return current_; }
    // Shows the pane of identifier; false (nothing changes) when it cannot be shown.
    bool setCurrentClientByIdentifier(const std::string& identifier);

    // Shows the window on the remembered pane.
    void showPreferencesPanel(kit::Object* sender);
    // Rebuilds the toolbar and the pane list from the registered records
    // (panes already made are kept) and shows the current pane again.
    void resetInterface();

    // Called by a pane when it changed values; the default does nothing more
    // than refresh the toolbar's validation.
    virtual void clientValuesHaveChanged(ZAPreferenceClient& client);

    kit::Toolbar* toolbar() const { return toolbar_.get(); }

    // Restore Defaults (the action "restoreDefaults:", a menu item while the
    // window is key): asks in a sheet, then returns the shown pane's values
    // to their defaults. Enabled while one of them differs.
    void restoreDefaults(kit::Object* sender);
    bool validateMenuItem(kit::MenuItem& item) override;

    // ---- toolbar delegate
    std::vector<std::string> toolbarAllowedItemIdentifiers(kit::Toolbar&) override;
    std::vector<std::string> toolbarDefaultItemIdentifiers(kit::Toolbar&) override;
    std::vector<std::string> toolbarSelectableItemIdentifiers(kit::Toolbar&) override;
    std::shared_ptr<kit::ToolbarItem> toolbarItemForItemIdentifier(kit::Toolbar&, const std::string& identifier,
                                                                   bool willBeInserted) override;

    const kit::ActionTable& actionTable() const override;

protected:
    std::unique_ptr<kit::Window> makeWindow() override;
    void windowDidLoad() override;
    void windowDidResize(kit::Window& window) override;

private:
    void showPreferencesPanelAction(kit::Object* sender) { showPreferencesPanel(sender); }
    void selectClientAction(kit::Object* sender);
    const ZAPreferenceClientRecord* recordWithIdentifier(const std::string& identifier) const;
    void sortRecords();
    void detachCurrentView();
    void fitCurrentPane();

    std::vector<ZAPreferenceClientRecord> records_;
    std::string suffix_;
    std::vector<std::pair<std::string, std::shared_ptr<ZAPreferenceClient>>> clients_;
    ZAPreferenceClient* current_ = nullptr;  // one of clients_
    std::shared_ptr<kit::Toolbar> toolbar_;
    draw::Size paneSize_;  // the current pane's own size
    bool fitting_ = false;
};
