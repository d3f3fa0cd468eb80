#pragma once
// ZDStencilResources: the stencil side of the application's resource manager
// (ZorvUI's ZUIResourceManager): the stencil folders as groups, the stencil
// of a file name, whether a file lies in a known stencil folder, and the
// notice that the folders changed. The application installs its manager at
// start-up; without one (tests, tools) a manager of our own over
// ZDStencilLibrary's folders answers.

#include <functional>
#include <string>
#include <vector>

#include "ZorvUI/ZUIResourceBrowser.h"

namespace fnd {
class UserDefaults;
}

class ZDStencilResources {
public:
    // Posted (object: null) when the stencil folders or their contents changed.
    static constexpr const char* StencilsDidUpdate = "ZDStencilsDidUpdate";

    static ZDStencilResources& shared();
    static void setResourceManagerSource(std::function<ZUIResourceManager*()> source);

    // One group per stencil folder in display order (re-read by updateFolders,
    // which a change in a stencil folder made outside the program calls).
    std::vector<ZUIResourceGroup> stencils();
    // The stencil of that file name (with extension) in the known folders, or "".
    std::string stencilURLWithFilename(const std::string& filename);
    bool isResourceInKnownResourceLocation(const std::string& path);
    // Folders the user linked that are there now (the manager's list); each
    // is watched: one deleted leaves the list, one moved stays linked at its
    // new place.
    std::vector<std::string> bookmarkedResourceLocations();
    // Links a folder or unlinks one (its files stay); the browsers reload.
    // A refused link answers false with the reason in error.
    bool linkFolder(const std::string& path, std::string* error = nullptr);
    bool unlinkFolder(const std::string& path);
    // Where the manager of our own (no application manager installed) keeps
    // the linked folders (null: the standard defaults); tests keep theirs apart.
    void setUserDefaults(fnd::UserDefaults* defaults);
    // The folders whose stencils' contents are searched: the user's, the
    // linked ones, then the application's (each once).
    std::vector<std::string> contentSearchFolders();
    // The user's stencil folder.
    std::string userStencilsFolder() const;
    // Reads the folders again and posts StencilsDidUpdate.
    void updateFolders();

    // The name shown for a stencil file (its "StencilNames" entry, else the
    // file name without extension).
    static std::string displayNameForStencil(const std::string& path);

private:
    ZUIResourceManager& manager();
    void watchLinkedFolders(const std::vector<std::string>& folders);
    // The stencil folders (the user's, the linked ones, the application's,
    // and the group folders in them) are watched: a stencil added, removed
    // or renamed there by another program reads the folders again.
    void watchStencilFolders();
};
