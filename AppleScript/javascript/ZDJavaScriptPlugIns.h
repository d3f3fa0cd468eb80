#pragma once
// ZDJavaScriptPlugIns: the installed JavaScript plug-ins and their actions.
// A plug-in folder holds one folder per plug-in, named by the plug-in's
// identifier, with one file "<action identifier>.js" per action. An action's
// file is the body of a function that receives the `selection` it acts on.
// An optional manifest.json in the folder gives titles:
//   {"title": "Plug-in title", "actions": {"<action identifier>": "Action title"}}

#include <map>
#include <string>
#include <vector>

struct ZDJavaScriptPlugInAction {
    std::string identifier;
    std::string source;
    // The file it came from ("" for a plug-in registered from code).
    std::string path;
};

class ZDJavaScriptPlugIns {
public:
    static ZDJavaScriptPlugIns& shared();

    // Adds or replaces a plug-in.
    void registerPlugIn(const std::string& identifier, std::vector<ZDJavaScriptPlugInAction> actions);
    void removeAllPlugIns() {
        plugIns_.clear();
        titles_.clear();
        actionTitles_.clear();
    }
    // Registers every plug-in of the folder; answers how many it found. A
    // missing folder has none; unreadable action files are logged and skipped.
    int loadPlugInsInFolder(const std::string& folder);

    // None when the plug-in or its action is not installed.
    const ZDJavaScriptPlugInAction* action(const std::string& plugIn, const std::string& action) const;
    std::vector<std::string> plugInIdentifiers() const;
    std::vector<std::string> actionIdentifiers(const std::string& plugIn) const;
    // The manifest's titles, else the identifiers.
    std::string plugInTitle(const std::string& plugIn) const;
    std::string actionTitle(const std::string& plugIn, const std::string& action) const;
    void setPlugInTitle(const std::string& plugIn, const std::string& title) { titles_[plugIn] = title; }

private:
    std::map<std::string, std::vector<ZDJavaScriptPlugInAction>> plugIns_;
    std::map<std::string, std::string> titles_;
    std::map<std::pair<std::string, std::string>, std::string> actionTitles_;
};
