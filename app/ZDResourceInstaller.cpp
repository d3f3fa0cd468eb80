/*
 * Installs the stencils and templates shipped in the application bundle into the user's folders,
 * and brings over those kept by earlier versions. Restoring reads the date of the last install,
 * copies each bundled document under its translated name, and compares dates to tell an edited
 * copy from an untouched one. The installed version and date in the preferences are renewed only
 * when all requested folders succeeded, and they steer the next run. Migration is a separate path,
 * run once behind its own preference, which copies beside existing items under numbered names
 * instead of replacing them.
 */
#include "app/ZDResourceInstaller.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "ZorvBase/ZBAssertions.h"
#include "ZorvFoundation/ZFPreference.h"
#include "ZorvFoundation/ZFUtilities.h"
#include "app/ZDApplicationSupport.h"
#include "foundation/Bundle.h"
#include "foundation/Error.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"

namespace fs = std::filesystem;

namespace {

// Settings of the migration: where the two editions of the previous major
// version and the version before it kept their Application Support folders,
// below the data home, and the folder their stock folders are gathered in.
constexpr const char* PreviousVersionFirstEditionContainer = "com.zorvworks.zorvdravel6";
constexpr const char* PreviousVersionSecondEditionContainer = "com.zorvworks.zorvdravel6-pro";
constexpr const char* PreviousVersionStockFolder = "ZorvDravel 6";
constexpr const char* OlderVersionFolder = "ZorvDravel 5";
constexpr const char* OlderVersionStockFolder = "ZorvDravel 5";

// Migration compares old folder names with these lists, both as written here and translated, to
// tell stock folders from the user's own.
const std::vector<std::string> StencilStockFolders = {"Common", "Maps", "Science", "Software", "Space Planning"};
const std::vector<std::string> TemplateStockFolders = {"Automatic Layout", "Imperial Units", "Metric Units",
                                                       "Software Design", "Space Planning"};

bool existsNoFollow(const fs::path& p) {
    std::error_code ec;
    // Looking at the link itself makes a symbolic link with a missing target count as present, so
    // its name is treated as taken.
    return fs::exists(fs::symlink_status(p, ec));
}

// A package is a directory that is handled as one document. When its type cannot be found it
// counts as an ordinary folder.
bool isPackage(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_directory(p, ec)) return false;
    auto type = fnd::typeForFile(p.string(), true);
    return type.ok() && fnd::typeConformsTo(*type, fnd::TypePackage);
}

bool isHidden(const fs::path& p) {
    auto name = p.filename().string();
    return !name.empty() && name[0] == '.';
}

// Copies a file, package or folder; fails with the platform's file-exists
// error when something is at the destination already.
fnd::Status copyItem(const fs::path& from, const fs::path& to) {
    if (existsNoFollow(to))
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteFileExistsError,
                          fnd::stringWithFormat("\"%s\" couldn't be copied because an item with the same name already exists.",
                                                to.filename().c_str()));
    std::error_code ec;
    // Symbolic links are copied as links, not as the files they point to.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        // The cleanup reports into its own code, because ec must still hold the reason for the
        // failed copy on return. Nothing was at the destination before, so only the partial copy
        // is removed.
        std::error_code ignored;
        fs::remove_all(to, ignored);
        return fnd::Error::posix(ec.value(), to.string());
    }
    return {};
}

bool isFileExistsError(const fnd::Error& e) {
    // The file-exists error may be wrapped in another one, so the chain of underlying errors is
    // searched to its end.
    for (const fnd::Error* x = &e; x; x = x->underlying.get())
        if (x->is(fnd::PlatformErrorDomain, fnd::FileWriteFileExistsError)) return true;
    return false;
}

fnd::Date modificationDate(const fs::path& p) {
    struct stat st;
    // When the file cannot be examined the result is a default date.
    if (::stat(p.c_str(), &st) != 0) return {};
    return fnd::Date::fromUnixTime(static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec * 1e-9);
}

}  // namespace

// The preferences are kept by address and must outlive the installer. The bundle may be null:
// names then stay untranslated and there is nothing to install.
ZDResourceInstaller::ZDResourceInstaller(std::shared_ptr<fnd::Bundle> bundle, ZFPreferenceWrapper& preferences,
                                         Folders folders)
    : bundle_(std::move(bundle)), prefs_(&preferences), folders_(std::move(folders)) {
    // Any version of 8 or less makes the first validated launch install.
    prefs_->preferenceForKey(InstalledResourcesVersionKey, fnd::Value(0));
    prefs_->preferenceForKey(HasMigratedStencilsAndTemplatesKey, fnd::Value(false));
}

ZDResourceInstaller::Folders ZDResourceInstaller::standardFolders() {
    return {zd::userTemplatesFolder(), zd::userStencilsFolder(), zd::dataHome()};
}

std::string ZDResourceInstaller::localized(const std::string& key, const std::string& table) const {
    return bundle_ ? bundle_->localizedString(key, key, table) : key;
}

void ZDResourceInstaller::restoreAllSampleDocumentsValidatingInstalledVersion(bool validate) {
    restoreAllSampleDocumentsValidatingInstalledVersion(validate, {StencilsBundleFolder, TemplatesBundleFolder});
}

void ZDResourceInstaller::restoreAllSampleDocumentsValidatingInstalledVersion(
    bool validate, const std::vector<std::string>& resourceFolders) {
    std::error_code ec;
    // A missing folder resets the version to its default of 0: with 9 stored and the stencils
    // folder deleted, the test below sees 0 and installs again.
    if (!fs::is_directory(folders_.stencils, ec) || !fs::is_directory(folders_.templates, ec))
        prefs_->restoreDefaultValue(InstalledResourcesVersionKey);
    // Only a validating call can stop here; an explicit restore goes on whatever version is
    // stored.
    if (validate && prefs_->integerForKey(InstalledResourcesVersionKey) > 8) return;

    // The date is read before the call because installFolders writes a new one at its end.
    installFolders(resourceFolders, lastInstallDate());
}

fnd::Value ZDResourceInstaller::lastInstallDate() const {
    fnd::Date date;
    // A missing or unreadable date gives an empty value, which installResources takes to mean that
    // no copy can be shown to be edited.
    if (ZFDateFromXMLString(prefs_->stringForKey(InstalledResourcesDateKey), date)) return fnd::Value(date);
    return {};
}

void ZDResourceInstaller::installFolders(const std::vector<std::string>& resourceFolders,
                                         const fnd::Value& lastInstall) {
    bool allInstalled = true;
    for (const auto& folder : resourceFolders) {
        bool ok;
        if (folder == StencilsBundleFolder)
            ok = installResources(folders_.stencils, folder, StencilNamesTable, StencilExtension, lastInstall);
        else if (folder == TemplatesBundleFolder)
            ok = installResources(folders_.templates, folder, TemplateNamesTable, TemplateExtension, lastInstall);
        else {
            // An unknown folder name is skipped and does not count as a failed install.
            NOTREACHED();
            continue;
        }
        // The install has already run at this point, so a failure in one folder does not keep the
        // next from being tried.
        allInstalled = allInstalled && ok;
    }
    // After a failure the old version and date stay, so a validated launch that found a version of
    // 8 or less tries again next time.
    if (allInstalled) {
        prefs_->setInteger(InstalledResourcesVersionKey, ResourcesVersion);
        prefs_->setString(InstalledResourcesDateKey, ZFXMLDateString(fnd::Date::now()));
    }
}

void ZDResourceInstaller::restoreAllSampleDocumentsInResourceFolder(const std::string& bundleFolder) {
    restoreAllSampleDocumentsValidatingInstalledVersion(false, {bundleFolder});
}

void ZDResourceInstaller::restoreAllSampleDocumentsOfType(int resourceType) {
    // 1 stands for templates and 2 for stencils; other values do nothing.
    if (resourceType == 1) restoreAllSampleDocumentsInResourceFolder(TemplatesBundleFolder);
    else if (resourceType == 2) restoreAllSampleDocumentsInResourceFolder(StencilsBundleFolder);
}

void ZDResourceInstaller::restoreAllSampleDocuments() {
    // One restore, one reading of the date: installing the stencils renews
    // it, and the templates must still be judged against the old one.
    restoreAllSampleDocumentsValidatingInstalledVersion(false, {StencilsBundleFolder, TemplatesBundleFolder});
}

// Returns false when the user folder cannot be made or an item fails to copy for a reason other
// than an existing file. Having no bundle or no such folder in it counts as success.
bool ZDResourceInstaller::installResources(const std::string& userFolder, const std::string& bundleFolder,
                                           const std::string& stringTable, const std::string& extension,
                                           const fnd::Value& lastInstallDate) {
    std::error_code ec;
    fs::create_directories(userFolder, ec);
    if (ec) {
        fnd::logf("Error installing resources: %s", fnd::Error::posix(ec.value(), userFolder).message().c_str());
        return false;
    }
    if (!bundle_) return true;
    const fs::path source = fs::path(bundle_->resourcePath()) / bundleFolder;
    if (!fs::is_directory(source, ec)) return true;

    // Gather first, so that what is copied never joins the walk.
    std::vector<fs::path> items;
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        if (isHidden(p)) {
            // Skipping the entry alone would still let the walk enter a hidden folder, so
            // recursion is stopped as well.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        // The walk stays out of a package, so files inside it are not installed one by one; the
        // package itself can still be collected below.
        if (isPackage(p)) it.disable_recursion_pending();
        if (p.has_extension() && p.extension().string() == "." + extension) items.push_back(p);
    }
    // Sorting makes the order of copying independent of the order in which the file system lists
    // entries.
    std::sort(items.begin(), items.end());

    bool ok = true;
    for (const auto& item : items) {
        fs::path relative = fs::relative(item, source, ec);
        fs::path destination = userFolder;
        std::vector<fs::path> parts(relative.begin(), relative.end());
        // Each folder name is translated on its own and the last part is left out: for
        // "Maps/Flow.dvstencil" only "Maps" passes here, and "Flow" is translated below before the
        // extension is put back. Writing i + 1 on the left avoids the wrap-around of size() - 1
        // for an empty path.
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) destination /= localized(parts[i].string(), stringTable);
        const std::string base = item.stem().string();
        destination /= localized(base, stringTable) + "." + extension;

        fs::create_directories(destination.parent_path(), ec);
        auto copied = copyItem(item, destination);
        // The first attempt doubles as the test for an existing copy; what follows clears the
        // place and copies again.
        if (!copied && isFileExistsError(copied.error())) {
            // The date is stored in whole seconds: compare at that precision,
            // or every copy made in the second of the install looks edited.
            fnd::Date modified = modificationDate(destination);
            // With an install date of 100, a copy modified at 100.7 rounds down to 100 and counts
            // as untouched, so it goes to the trash. One modified at 105.2 counts as edited and is
            // kept.
            if (lastInstallDate.isDate() &&
                std::floor(modified.unixTime()) > std::floor(lastInstallDate.dateValue().unixTime())) {
                // The user changed the installed copy: keep it under the
                // untranslated name (where it already lies under that name it
                // stays), never over an edited copy set aside before.
                fs::path aside = fs::path(userFolder) / item.filename();
                // When the names are equal the edited copy stays where it is; the copy below then
                // finds the place taken, and its ignored result leaves ok unchanged.
                if (aside != destination) {
                    aside = uniqueURLInResourceFolder(userFolder, item.string(), false);
                    // Renaming frees the destination for the fresh copy.
                    fs::rename(destination, aside, ec);
                }
            } else {
                (void)zd::moveItemToTrash(destination.string());
            }
            (void)copyItem(item, destination);
        } else if (!copied) {
            fnd::logf("Warning: Unable to install %s: %s", ("file://" + fs::absolute(destination, ec).string()).c_str(),
                      copied.error().message().c_str());
            // The remaining items are still tried, but the false result keeps the version and date
            // from being renewed.
            ok = false;
        }
    }
    return ok;
}

std::vector<std::pair<std::string, std::string>> ZDResourceInstaller::previousVersionFolders() const {
    const fs::path root = folders_.previousVersionsRoot;
    const fs::path inContainer = fs::path("The Zorv Group") / "ZorvDravel";
    // The order decides who keeps the plain name: an item from a later folder that clashes with
    // one already copied gets a number.
    return {
        {(root / PreviousVersionFirstEditionContainer / inContainer).string(), PreviousVersionStockFolder},
        {(root / PreviousVersionSecondEditionContainer / inContainer).string(), PreviousVersionStockFolder},
        {(root / "The Zorv Group" / OlderVersionFolder).string(), OlderVersionStockFolder},
    };
}

void ZDResourceInstaller::migrateResourcesFromPreviousVersions() {
    if (prefs_->boolForKey(HasMigratedStencilsAndTemplatesKey)) return;
    // Set before the copying starts, so the migration is attempted once even when some of the
    // copies fail.
    prefs_->setBool(HasMigratedStencilsAndTemplatesKey, true);
    for (const auto& [folder, stock] : previousVersionFolders()) migrateResourcesFromURL(folder, stock);
}

void ZDResourceInstaller::migrateResourcesFromURL(const std::string& oldFolder, const std::string& stockFolderName) {
    // Handles one kind of resource. A return inside it ends only that kind, so trouble with the
    // stencils does not stop the templates.
    auto migrate = [&](const std::string& subfolder, const std::string& userFolder,
                       const std::vector<std::string>& stock, const char* errorText) {
        std::vector<std::string> localizedStock;
        for (const auto& name : stock) localizedStock.push_back(localized(name, StencilNamesTable));
        std::error_code ec;
        const fs::path from = fs::path(oldFolder) / subfolder;
        // An earlier version that was not used has no such folder, which is no error.
        if (!fs::is_directory(from, ec)) return;
        fs::create_directories(userFolder, ec);
        if (ec) {
            fnd::logf("%s: %s", errorText, fnd::Error::posix(ec.value(), userFolder).message().c_str());
            return;
        }
        const fs::path stockDestination = fs::path(userFolder) / stockFolderName;
        std::vector<fs::path> entries;
        for (auto it = fs::directory_iterator(from, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (!isHidden(it->path())) entries.push_back(it->path());
        // Sorted, so that the numbers given to clashing names do not depend on the listing order.
        std::sort(entries.begin(), entries.end());
        for (const auto& entry : entries) {
            const std::string name = entry.filename().string();
            // Packages are directories too but are documents, so they take the other branch and
            // are copied like files into the user folder.
            if (fs::is_directory(entry, ec) && !isPackage(entry)) {
                fs::path destinationFolder = userFolder;
                // A stock folder "Maps" from version 6 lands in "ZorvDravel 6/Maps", while a
                // folder "My Shapes" goes straight into the user folder.
                if (std::find(stock.begin(), stock.end(), name) != stock.end() ||
                    std::find(localizedStock.begin(), localizedStock.end(), name) != localizedStock.end()) {
                    // Made only when a stock folder turns up, so no empty gathering folder is left
                    // behind.
                    fs::create_directories(stockDestination, ec);
                    destinationFolder = stockDestination;
                }
                (void)copyItem(entry, uniqueURLInResourceFolder(destinationFolder.string(), entry.string(), true));
            } else {
                (void)copyItem(entry, uniqueURLInResourceFolder(userFolder, entry.string(), false));
            }
        }
    };
    migrate("Stencils", folders_.stencils, StencilStockFolders, "Error migrating stencils");
    migrate("Templates", folders_.templates, TemplateStockFolders, "Error migrating templates");
}

// Only the last part of resource is used. The name is free when checked but nothing is created, so
// the caller should use it at once.
std::string ZDResourceInstaller::uniqueURLInResourceFolder(const std::string& folder, const std::string& resource,
                                                           bool directory) {
    fs::path name = fs::path(resource).filename();
    fs::path candidate = fs::path(folder) / name;
    if (!existsNoFollow(candidate)) return candidate.string();
    // A directory becomes "Maps (1)"; a file keeps its extension: "Flow (1).dvstencil".
    const std::string base = name.stem().string();
    const std::string ext = directory ? std::string() : name.extension().string();
    // Counts up to the first free name: with "Flow.dvstencil" and "Flow (1).dvstencil" taken, the
    // result is "Flow (2).dvstencil".
    for (int n = 1;; ++n) {
        candidate = fs::path(folder) / fnd::stringWithFormat("%s (%d)%s", base.c_str(), n, ext.c_str());
        if (!existsNoFollow(candidate)) return candidate.string();
    }
}
