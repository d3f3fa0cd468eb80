// The menu titles of the live-link edit command.

#include <string>

#include "foundation/Strings.h"
#include "kit/LiveLink.h"

namespace kit {

namespace {

// Both the plain titles and the format below are looked up here, so a translation has to sit under
// the exact English text.
std::string title(const char* key) { return fnd::localizedString(key, "LiveLink"); }

}  // namespace

// Fills the application's name into the translated format: with the name "Draw", "Edit in %@"
// becomes "Edit in Draw". A name that is empty or not a string gives the title for no item.
std::string LiveLinkService::editMenuTitle(const fnd::Value& data) {
    const fnd::Value& name = data[LiveLinkApplicationNameKey];
    if (!name.isString() || name.stringValue().empty()) return editNoneMenuTitle();
    std::string format = title("Edit in %@");
    const auto at = format.find("%@");
    // A translation without the placeholder is used as it stands.
    if (at == std::string::npos) return format;
    return format.replace(at, 2, name.stringValue());
}

std::string LiveLinkService::editMultipleMenuTitle() { return title("Edit Multiple Linked Items"); }

std::string LiveLinkService::editNoneMenuTitle() { return title("Edit Linked Item"); }

}  // namespace kit
