#pragma once
// Installation of the sample stencils and templates shipped in the main
// bundle into the user's Application Support folders, and the one-time
// migration of the stencils and templates of the two previous major versions.
//
// The application controller owns one installer over the standard folders;
// tests make their own over folders of their own.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Value.h"

namespace fnd {
class Bundle;
}
class ZFPreferenceWrapper;

class ZDResourceInstaller {
public:
    // The version of the resources this build ships.
    static constexpr int ResourcesVersion = 9;

    static constexpr const char* InstalledResourcesVersionKey = "InstalledResourcesVersion";
    static constexpr const char* InstalledResourcesDateKey = "InstalledResourcesDate";
    static constexpr const char* HasMigratedStencilsAndTemplatesKey = "HasMigratedStencilsAndTemplates";

    // Bundle folders, string tables and extensions of the two resource kinds.
    static constexpr const char* TemplatesBundleFolder = "Templates";
    static constexpr const char* StencilsBundleFolder = "InternalStencils";
    static constexpr const char* TemplateNamesTable = "TemplateNames";
    static constexpr const char* StencilNamesTable = "StencilNames";
    static constexpr const char* TemplateExtension = "dvtemplate";
    static constexpr const char* StencilExtension = "dvstencil";

    struct Folders {
        std::string templates;  // user templates folder
        std::string stencils;   // user stencils folder
        // The folder below which previous versions kept their Application
        // Support folders (the migration looks for them there).
        std::string previousVersionsRoot;
    };

    // bundle: where the shipped resources lie; preferences: where the version,
    // date and migration flag are kept (not owned; must outlive the installer).
    ZDResourceInstaller(std::shared_ptr<fnd::Bundle> bundle, ZFPreferenceWrapper& preferences, Folders folders);

    // The standard folders: $XDG_DATA_HOME/The Zorv Group/ZorvDravel/{Templates,Stencils}.
    static Folders standardFolders();

    const Folders& folders() const { return folders_; }

    // Installs "InternalStencils" then "Templates".
    void restoreAllSampleDocumentsValidatingInstalledVersion(bool validate);
    void restoreAllSampleDocumentsValidatingInstalledVersion(bool validate,
                                                             const std::vector<std::string>& resourceFolders);
    void restoreAllSampleDocumentsInResourceFolder(const std::string& bundleFolder);
    // 1 templates, 2 stencils; other codes do nothing.
    void restoreAllSampleDocumentsOfType(int resourceType);
    // Stencils, then templates, regardless of the installed version.
    void restoreAllSampleDocuments();

    // Copies every item of the bundle folder with the extension into the user
    // folder under its localized name. Answers whether every item was copied.
    bool installResources(const std::string& userFolder, const std::string& bundleFolder,
                          const std::string& stringTable, const std::string& extension,
                          const fnd::Value& lastInstallDate);

    // The one-time migration (the flag is set before anything is copied).
    void migrateResourcesFromPreviousVersions();
    // Migrates the "Stencils" and "Templates" subfolders of one old
    // Application Support folder; stock folders of the old version go into
    // stockFolderName below the user folder.
    void migrateResourcesFromURL(const std::string& oldFolder, const std::string& stockFolderName);

    // The first free name in folder for the item: its own name, else
    // "name (n)" for a directory and "name (n).ext" otherwise.
    static std::string uniqueURLInResourceFolder(const std::string& folder, const std::string& resource,
                                                 bool directory);

    // The previous versions' Application Support folders, in migration order,
    // each with the stock folder name its stock folders go into.
    std::vector<std::pair<std::string, std::string>> previousVersionFolders() const;

private:
    // The date of the last complete installation, when one is recorded.
    fnd::Value lastInstallDate() const;
    // Installs the bundle folders in order against one last-install date and
    // records the version and date when every item was copied.
    void installFolders(const std::vector<std::string>& resourceFolders, const fnd::Value& lastInstall);
    std::string localized(const std::string& key, const std::string& table) const;

    std::shared_ptr<fnd::Bundle> bundle_;
    ZFPreferenceWrapper* prefs_;
    Folders folders_;
};
