#pragma once
// ZAPreferenceClientRecord: what the preferences window knows of a pane
// before the pane is made: its identifier (the toolbar item's), the class
// that implements it, its titles and image, its place in the toolbar and
// the defaults keys it edits.
//
// Records come from the application (registerClientRecord, or a dictionary)
// and from plug-ins: an item of kind "ZAPreferenceClient" in a bundle's
// description, named by the pane's class name:
//     BundleItems = { ZAPreferenceClient = { ZDPresentationPreferences = {
//         identifier = "..."; title = "Presentation"; icon = "PresentationPrefs";
//         ordering = 50; defaultsDictionary = { Key = value; ... }; defaultsArray = ( OtherKey ); }; }; };
// A plug-in's class is loaded (its bundle opened) only when the pane is
// first shown.
//
// Description keys: "identifier" (the class name when missing), "class",
// "title", "shortTitle" (the toolbar label when given), "icon" (an image
// resource of the pane's bundle, .png), "ordering" (smaller first),
// "defaultsDictionary" (keys with the defaults registered for them),
// "defaultsArray" (further keys the pane edits whose defaults are
// registered elsewhere).

#include <memory>
#include <string>
#include <vector>

#include "foundation/Value.h"

namespace fnd {
class Bundle;
}
class ZFBundledClass;
class ZAPreferenceClient;

struct ZAPreferenceClientRecord {
    std::string identifier;
    std::string className;
    std::string title;
    std::string shortTitle;
    std::string imageName;
    long ordering = 0;
    fnd::Value defaultsDictionary;             // dictionary of key -> registered default
    std::vector<std::string> defaultsArray;    // keys edited whose defaults are registered elsewhere
    std::shared_ptr<fnd::Bundle> bundle;       // the pane's bundle; null for the application's own panes
    std::shared_ptr<ZFBundledClass> bundledClass;  // a plug-in's class, loaded on first use

    // A record from a description dictionary; className is the class when the
    // description names none.
    static ZAPreferenceClientRecord recordWithDescription(const fnd::Value& description, std::string className = {},
                                                          std::shared_ptr<fnd::Bundle> bundle = {});

    // Every key the pane edits: those of defaultsDictionary, then defaultsArray.
    std::vector<std::string> defaultsKeys() const;
    // The toolbar label: the short title, else the title, else the identifier.
    std::string label() const;
    // Registers defaultsDictionary in the standard user defaults.
    void registerDefaults() const;
    // A new pane of the record's class (loading a plug-in's bundle the first
    // time), or null with a logged reason.
    std::shared_ptr<ZAPreferenceClient> makeClient() const;
};
