#pragma once
// ZAToolbarItem: a toolbar item made from a configuration dictionary:
//   "label", "paletteLabel", "toolTip"  strings
//   "image"                             an image name (a resource of the main bundle, .png)
//   "action"                            a selector name ("newDocument:")
//   "tag"                               an integer
// Missing keys leave the item's defaults; the palette label defaults to the label.
//
// An item with a delegate is validated by it alone (the delegate's
// validateToolbarItem), not by the target its action finds.

#include <memory>
#include <string>

#include "foundation/Value.h"
#include "kit/Toolbar.h"

class ZAToolbarItem : public kit::ToolbarItem {
public:
    explicit ZAToolbarItem(std::string identifier);
    const fnd::Value& configuration() const { return configuration_; }
    // Applies a configuration (see above).
    virtual void setConfiguration(const fnd::Value& configuration);

    kit::ToolbarItemValidation* delegate() const { return delegate_; }
    void setDelegate(kit::ToolbarItemValidation* delegate) { delegate_ = delegate; }  // non-owning
    void validate() override;

private:
    fnd::Value configuration_;
    kit::ToolbarItemValidation* delegate_ = nullptr;
};
