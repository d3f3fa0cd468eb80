#pragma once
// ZAToolbarWindowController: a window controller whose window gets a toolbar
// made from a configuration.
//
// The configuration named toolbarConfigurationName() is a dictionary
// registered with registerToolbarConfiguration, or the property list
// "<name>.toolbar.plist" of the main bundle's resources:
//   "allowedItemIdentifiers"     array of identifiers (the default ones when missing)
//   "defaultItemIdentifiers"     array of identifiers
//   "selectableItemIdentifiers"  array of identifiers (optional)
//   "items"                      dictionary: identifier -> item configuration (see ZAToolbarItem)
//   "displayMode"                "iconAndLabel", "iconOnly" or "labelOnly" (optional)
// The toolbar has identifier toolbarIdentifier() (the configuration's name
// by default) and its items are made by toolbarItemClass(). It is attached
// in windowDidLoad (subclasses overriding windowDidLoad call the base first).

#include <functional>
#include <memory>
#include <string>

#include "foundation/Value.h"
#include "kit/Toolbar.h"
#include "kit/WindowController.h"

class ZAToolbarItem;

class ZAToolbarWindowController : public kit::WindowController, public kit::ToolbarDelegate {
public:
    using ToolbarItemFactory = std::function<std::shared_ptr<ZAToolbarItem>(const std::string& identifier)>;

    ZAToolbarWindowController();
    ~ZAToolbarWindowController() override;

    virtual std::string toolbarConfigurationName() const { return {}; }
    virtual std::string toolbarIdentifier() const { return toolbarConfigurationName(); }
    // How the items are made (ZAToolbarItem by default).
    virtual ToolbarItemFactory toolbarItemClass() const;

    static void registerToolbarConfiguration(const std::string& name, fnd::Value configuration);
    // The configuration of name (registered, else the bundle's file; null when none).
    static fnd::Value toolbarConfigurationNamed(const std::string& name);

    kit::Toolbar* toolbar() const { return toolbar_.get(); }

    // ---- window controller (windowTitleForDocumentDisplayName, close and
    // shouldCloseDocument are kit::WindowController's)
    // Attaches the document and validates the toolbar for it.
    void setDocument(kit::Document* document) override;

    // ---- toolbar delegate (from the configuration)
    std::vector<std::string> toolbarAllowedItemIdentifiers(kit::Toolbar&) override;
    std::vector<std::string> toolbarDefaultItemIdentifiers(kit::Toolbar&) override;
    std::vector<std::string> toolbarSelectableItemIdentifiers(kit::Toolbar&) override;
    std::shared_ptr<kit::ToolbarItem> toolbarItemForItemIdentifier(kit::Toolbar&, const std::string& identifier,
                                                                   bool willBeInserted) override;

protected:
    void windowDidLoad() override;

private:
    std::vector<std::string> identifiers(const char* key) const;
    fnd::Value configuration_;
    std::shared_ptr<kit::Toolbar> toolbar_;
};
