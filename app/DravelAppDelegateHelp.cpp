// The help button of the application's alerts: the message of the day, and
// the page the alert's help anchor names.

#include "app/DravelAppDelegate.h"

bool DravelAppDelegate::alertShowHelp(kit::Alert&) {
    showMessageOfTheDay(nullptr);
    return false;
}

std::string DravelAppDelegate::helpPageForAnchor(const std::string& anchor) const {
    if (!anchor.empty()) {
        const std::string page = anchor.ends_with(".html") ? anchor : anchor + ".html";
        // helpPagePath accepts only plain pages inside the help folder.
        if (!helpPagePath(page).empty()) return page;
    }
    return "index.html";
}
