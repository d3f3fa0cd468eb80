/*
 * Fills a toolbar item from a dictionary and lets a delegate decide whether it is enabled.
 */
#include "ZorvAppKit/ZAToolbarItem.h"

#include "draw/Image.h"
#include "foundation/Bundle.h"

ZAToolbarItem::ZAToolbarItem(std::string identifier) : kit::ToolbarItem(std::move(identifier)) {}

// A key that is absent or of the wrong type is skipped, so a second configuration leaves such
// settings from the first in place, although configuration_ itself is replaced.
void ZAToolbarItem::setConfiguration(const fnd::Value& c) {
    configuration_ = c;
    if (c["label"].isString()) setLabel(c["label"].stringValue());
    if (c["paletteLabel"].isString()) setPaletteLabel(c["paletteLabel"].stringValue());
    if (c["toolTip"].isString()) setToolTip(c["toolTip"].stringValue());
    if (c["action"].isString()) setAction(kit::Selector(c["action"].stringValue()));
    if (c["tag"].isNumber()) setTag(long(c["tag"].integerValue()));
    if (c["image"].isString()) {
        if (auto bundle = fnd::Bundle::mainBundle()) {
            std::string path = bundle->pathForResource(c["image"].stringValue(), "png");
            if (!path.empty())
                if (auto img = draw::Image::fromFile(path)) setImage(img.value());
        }
    }
}

void ZAToolbarItem::validate() {
    // The delegate is asked only for an item that autovalidates and has an action; otherwise the
    // base class decides.
    if (!delegate_ || !autovalidates() || !action()) {
        kit::ToolbarItem::validate();
        return;
    }
    setEnabled(delegate_->validateToolbarItem(*this));
}
