#pragma once
// ZDStencilLibrary: the stencils installed for the user: those the
// application ships (the "InternalStencils" folder of its resources) and
// those in the user's Stencils folder (Application Support). A stencil is a
// ".dvstencil" file or package, or a Visio stencil (.vss, .vssx, .vssm, .vsx;
// the Visio plug-in reads them); folders below a stencil folder are searched
// too (the user may sort stencils into groups).

#include <string>
#include <vector>

struct ZDStencilItem {
    std::string name;    // the file name without its extension
    std::string path;
    std::string source;  // the folder it was found in (one of stencilFolders())
    bool isInternal = false;
};

class ZDStencilLibrary {
public:
    static constexpr const char* StencilExtension = "dvstencil";
    static constexpr const char* InternalStencilsFolder = "InternalStencils";

    // The shipped stencils' folder of the main bundle.
    static std::string internalStencilsFolder();
    // "$XDG_DATA_HOME/The Zorv Group/ZorvDravel/Stencils" (~/.local/share when unset).
    static std::string userStencilsFolder();
    // The folders searched, shipped ones first; tests may replace them
    // (an empty list puts the standard folders back).
    static std::vector<std::string> stencilFolders();
    static void setStencilFolders(std::vector<std::string> folders);

    // The stencils of the folders: by folder, each folder's by name (case
    // folded). A shipped stencil that the user has a copy of under the same
    // file name is listed once, as the user's. Unreadable folders are skipped.
    static std::vector<ZDStencilItem> installedStencils();
};
