/*
 * Sorts the handed-over arguments into four kinds, with whatever is neither option nor link
 * counting as a file, and joins one clause for each kind present.
 */
#include "app/ZDHandOver.h"

#include "kit/SingleInstance.h"

std::string ZDHandOverMessage(const std::vector<std::string>& handedOver) {
    // Flags, not counts: two files and a link give one files clause, then the links clause.
    bool files = false, links = false, newWindow = false, open = false;
    for (const auto& a : handedOver) {
        if (a == kit::NewWindowOption) newWindow = true;
        else if (a == kit::OpenOption) open = true;
        else if (kit::isApplicationURL(a)) links = true;
        else files = true;
    }
    // Each says what the running instance did with what it was given.
    std::string message = "ZorvDravel is already running on this display";
    if (files) message += "; the files were opened there";
    if (links) message += "; the links were followed there";
    if (newWindow) message += "; a new window was opened there";
    if (open) message += "; the Open dialog was shown there";
    return message + ".";
}
