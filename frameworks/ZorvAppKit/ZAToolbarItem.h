#pragma once
// ZAToolbarItem: a toolbar item made from a configuration dictionary:
//   "label", "paletteLabel", "toolTip"  strings
//   "image"                             an image name (a resource of the main bundle, .png)
//   "action"                            a selector name ("newDocument:")
//   "tag"                               an integer
// Missing keys leave the item's defaults; the palette label defaults to the label.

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

private:
    fnd::Value configuration_;
};
