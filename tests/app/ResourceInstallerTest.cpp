/*
 * Checks how shipped stencils and templates are copied from the bundle into the user's folders,
 * what happens to copies already there, and how resources of earlier versions are brought over.
 * The installer keeps its state in the user defaults: a version number that makes a later launch
 * skip the work, and a date that separates copies edited since the last install from untouched
 * ones. Most replacement tests therefore install once, set that date back an hour, give the files
 * times on either side of it and then restore.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "ZorvFoundation/ZFPreference.h"
#include "ZorvFoundation/ZFUtilities.h"
#include "app/ZDResourceInstaller.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"

namespace fs = std::filesystem;
using apptest::readFile;
using apptest::writeFile;

namespace {

// The seconds are cut to a whole number, so a fraction of a second has to be passed separately as
// nanoseconds. Both the access and the modification time are set.
void setModificationTime(const fs::path& p, double unixTime, long nanoseconds = 0) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(unixTime);
    times[0].tv_nsec = times[1].tv_nsec = nanoseconds;
    // The folder argument matters only for relative paths. The call must come after the file is
    // written, since writing sets the time to now.
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

class ResourceInstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        bundleDir = home.root() / "Bundle";
        // Shipped resources: a stencil in a folder, a stencil package, a
        // template, a hidden file and a file of another kind.
        writeFile(bundleDir / "InternalStencils/Basic/Shapes.dvstencil", "shapes v2");
        // A package is a folder whose name carries the stencil extension. The file inside has that
        // extension too, to show that the installer does not look for items within a package.
        writeFile(bundleDir / "InternalStencils/Flow.dvstencil/data.plist", "flow package");
        writeFile(bundleDir / "InternalStencils/Flow.dvstencil/inner.dvstencil", "inside a package");
        writeFile(bundleDir / "InternalStencils/.Hidden.dvstencil", "hidden");
        writeFile(bundleDir / "InternalStencils/Readme.txt", "not a stencil");
        writeFile(bundleDir / "Templates/UX and UI/Blank.dvtemplate", "blank");
        // The tables translate folder and file names separately: Basic/Shapes.dvstencil is
        // installed as Grundformen/Formen.dvstencil. Flow and Blank have no entry and keep their
        // names.
        writeFile(bundleDir / "StencilNames.strings", "\"Basic\" = \"Grundformen\";\n\"Shapes\" = \"Formen\";\n");
        writeFile(bundleDir / "TemplateNames.strings", "\"UX and UI\" = \"Oberflaechen\";\n");
        bundle = fnd::Bundle::bundleWithPath(bundleDir.string());
        // Fatal, because the installer built below is given this bundle.
        ASSERT_TRUE(bundle);
        folders = {(home.data() / "ZD/Templates").string(), (home.data() / "ZD/Stencils").string(),
                   (home.root() / "old").string()};
        // The wrapper works on the same defaults object, so the tests can read what the installer
        // stored, and change it, directly through defaults.
        prefs = std::make_unique<ZFPreferenceWrapper>(defaults);
        installer = std::make_unique<ZDResourceInstaller>(bundle, *prefs, folders);
    }

    fs::path stencils() const { return folders.stencils; }
    fs::path templates() const { return folders.templates; }

    // Destruction runs from the bottom up: the installer goes before the preferences, defaults and
    // bundle it was built with, and the home folder is removed last.
    apptest::TempHome home;
    fs::path bundleDir;
    std::shared_ptr<fnd::Bundle> bundle;
    fnd::UserDefaults defaults{""};
    std::unique_ptr<ZFPreferenceWrapper> prefs;
    ZDResourceInstaller::Folders folders;
    std::unique_ptr<ZDResourceInstaller> installer;
};

// Starts with no user folders and no stored version, so every shipped item that qualifies is
// copied.
TEST_F(ResourceInstallerTest, FirstLaunchInstallsEveryItemUnderItsLocalizedName) {
    installer->restoreAllSampleDocumentsValidatingInstalledVersion(true);

    EXPECT_EQ(readFile(stencils() / "Grundformen/Formen.dvstencil"), "shapes v2");
    // A package is copied whole and its contents are not installed on their own.
    EXPECT_EQ(readFile(stencils() / "Flow.dvstencil/data.plist"), "flow package");
    EXPECT_FALSE(fs::exists(stencils() / "Flow.dvstencil/inner.dvstencil/data.plist"));
    EXPECT_TRUE(fs::exists(stencils() / "Flow.dvstencil/inner.dvstencil"));
    // The stencil inside the package did not also land at the top of the stencils folder.
    EXPECT_FALSE(fs::exists(stencils() / "inner.dvstencil"));
    EXPECT_FALSE(fs::exists(stencils() / ".Hidden.dvstencil"));
    EXPECT_FALSE(fs::exists(stencils() / "Readme.txt"));
    EXPECT_EQ(readFile(templates() / "Oberflaechen/Blank.dvtemplate"), "blank");

    // Written when the install has gone through. The failing case further down shows that it is
    // otherwise left alone.
    EXPECT_EQ(defaults.integerForKey(ZDResourceInstaller::InstalledResourcesVersionKey), 9);
    fnd::Date date;
    // The date is stored as text, and the restore tests write it back in the same XML form.
    EXPECT_TRUE(ZFDateFromXMLString(defaults.stringForKey(ZDResourceInstaller::InstalledResourcesDateKey), date));
}

TEST_F(ResourceInstallerTest, SecondLaunchCopiesNothingAndRestoringReinstalls) {
    installer->restoreAllSampleDocumentsValidatingInstalledVersion(true);
    // Deleting one file but not its folder is a choice of the user's that the next launch
    // respects, because the stored version is already current.
    fs::remove(stencils() / "Grundformen/Formen.dvstencil");

    installer->restoreAllSampleDocumentsValidatingInstalledVersion(true);
    EXPECT_FALSE(fs::exists(stencils() / "Grundformen/Formen.dvstencil"));

    // The resource browser's restore ignores the version.
    installer->restoreAllSampleDocumentsOfType(2);
    EXPECT_TRUE(fs::exists(stencils() / "Grundformen/Formen.dvstencil"));
    // Type codes other than 1 and 2 do nothing.
    fs::remove_all(templates());
    // With the templates folder gone, any copying would bring it back, so its absence shows that
    // nothing was done.
    installer->restoreAllSampleDocumentsOfType(3);
    EXPECT_FALSE(fs::exists(templates()));
}

// Unlike a single deleted file, a whole missing folder makes the installer forget its version and
// install both kinds again.
TEST_F(ResourceInstallerTest, DeletedUserFolderResetsTheVersionAndInstallsAgain) {
    installer->restoreAllSampleDocumentsValidatingInstalledVersion(true);
    fs::remove_all(templates());
    // The stencils that are still there go through the replace road.
    installer->restoreAllSampleDocumentsValidatingInstalledVersion(true);
    EXPECT_EQ(readFile(templates() / "Oberflaechen/Blank.dvtemplate"), "blank");
    // This copy was there before the second run and has its shipped contents after it.
    EXPECT_EQ(readFile(stencils() / "Grundformen/Formen.dvstencil"), "shapes v2");
    EXPECT_EQ(defaults.integerForKey(ZDResourceInstaller::InstalledResourcesVersionKey), 9);
}

// The two roads for an existing copy: changed 60 seconds after the last install it is the user's
// work and is moved aside, dated 60 seconds before it counts as the old shipped file and goes to
// the Trash.
TEST_F(ResourceInstallerTest, ChangedCopyIsKeptAsideAndUnchangedCopyGoesToTheTrash) {
    installer->restoreAllSampleDocumentsValidatingInstalledVersion(true);
    // Sets the last install back an hour. The files were copied a moment ago, and without this
    // there would be no room for times on both sides of the date that are also in the past.
    const double lastInstall = fnd::Date::now().unixTime() - 3600;
    defaults.setString(ZDResourceInstaller::InstalledResourcesDateKey,
                       ZFXMLDateString(fnd::Date::fromUnixTime(lastInstall)));

    const fs::path changed = stencils() / "Grundformen/Formen.dvstencil";
    writeFile(changed, "user's edits");
    // After the write above, which gave the file the current time.
    setModificationTime(changed, lastInstall + 60);
    const fs::path unchanged = templates() / "Oberflaechen/Blank.dvtemplate";
    // Other contents than the shipped ones, so that the replaced file and the one in the Trash can
    // be told apart.
    writeFile(unchanged, "old blank");
    setModificationTime(unchanged, lastInstall - 60);

    installer->restoreAllSampleDocuments();

    // The user's copy moved to the stencils folder under the untranslated name.
    EXPECT_EQ(readFile(stencils() / "Shapes.dvstencil"), "user's edits");
    // The place that became free holds the shipped version again.
    EXPECT_EQ(readFile(changed), "shapes v2");
    // The unchanged copy is in the Trash with its record, and replaced.
    EXPECT_EQ(readFile(unchanged), "blank");
    EXPECT_EQ(readFile(home.data() / "Trash/files/Blank.dvtemplate"), "old blank");
    // The Trash keeps a record beside each file, and its path is absolute.
    EXPECT_NE(readFile(home.data() / "Trash/info/Blank.dvtemplate.trashinfo").find("Path=/"), std::string::npos);
}

// Flow has no translation and lies at the top, so setting it aside would give
// Stencils/Flow.dvstencil, the very path it already has. The edited copy stays there and the
// shipped one is not installed over it.
TEST_F(ResourceInstallerTest, UntranslatedTopLevelItemChangedByTheUserStays) {
    installer->restoreAllSampleDocumentsValidatingInstalledVersion(true);
    const double lastInstall = fnd::Date::now().unixTime() - 3600;
    defaults.setString(ZDResourceInstaller::InstalledResourcesDateKey,
                       ZFXMLDateString(fnd::Date::fromUnixTime(lastInstall)));
    const fs::path flow = stencils() / "Flow.dvstencil/data.plist";
    writeFile(flow, "user's flow");
    // The time is put on the package folder, the item that is installed as a whole. Rewriting a
    // file inside does not by itself give the folder a new time.
    setModificationTime(stencils() / "Flow.dvstencil", lastInstall + 60);

    installer->restoreAllSampleDocuments();
    EXPECT_EQ(readFile(flow), "user's flow");
}

// Guards the comparison against rounding: with a stored date of 1000 seconds and a file time of
// 1000.9, the file is not newer in the sense meant here.
TEST_F(ResourceInstallerTest, CopyMadeWithinTheSecondOfTheInstallIsUnchanged) {
    installer->restoreAllSampleDocumentsValidatingInstalledVersion(true);
    // The date is kept in whole seconds; the copy's time has a fraction.
    const double lastInstall = std::floor(fnd::Date::now().unixTime()) - 3600;
    defaults.setString(ZDResourceInstaller::InstalledResourcesDateKey,
                       ZFXMLDateString(fnd::Date::fromUnixTime(lastInstall)));
    const fs::path copy = stencils() / "Grundformen/Formen.dvstencil";
    setModificationTime(copy, lastInstall, 900'000'000);

    installer->restoreAllSampleDocuments();
    // Taking the fraction for an edit would have put a copy here. The file went to the Trash
    // instead.
    EXPECT_FALSE(fs::exists(stencils() / "Shapes.dvstencil"));
    EXPECT_EQ(readFile(home.data() / "Trash/files/Formen.dvstencil"), "shapes v2");
    EXPECT_EQ(readFile(copy), "shapes v2");
}

TEST_F(ResourceInstallerTest, SecondSetAsideKeepsTheFirstEditedCopy) {
    installer->restoreAllSampleDocumentsValidatingInstalledVersion(true);
    const fs::path copy = stencils() / "Grundformen/Formen.dvstencil";
    const double lastInstall = fnd::Date::now().unixTime() - 3600;
    // Both rounds edit the same installed copy. The first is set aside as Shapes; in the second
    // that name is taken, so the copy becomes Shapes (1) and the earlier edits survive.
    for (const char* edits : {"first edits", "second edits"}) {
        // Restored in each round, because the install at the end of the round before renewed the
        // date and the edit would look older than it.
        defaults.setString(ZDResourceInstaller::InstalledResourcesDateKey,
                           ZFXMLDateString(fnd::Date::fromUnixTime(lastInstall)));
        writeFile(copy, edits);
        setModificationTime(copy, lastInstall + 60);
        installer->restoreAllSampleDocuments();
    }
    EXPECT_EQ(readFile(stencils() / "Shapes.dvstencil"), "first edits");
    EXPECT_EQ(readFile(stencils() / "Shapes (1).dvstencil"), "second edits");
    // After two rounds the installed place holds the shipped file, not either of the edits.
    EXPECT_EQ(readFile(copy), "shapes v2");
}

// Depends on the order of the two kinds within one restore, which is why it goes through the call
// that restores both.
TEST_F(ResourceInstallerTest, RestoringBothKindsSetsAsideAnEditedTemplate) {
    installer->restoreAllSampleDocumentsValidatingInstalledVersion(true);
    const double lastInstall = fnd::Date::now().unixTime() - 3600;
    defaults.setString(ZDResourceInstaller::InstalledResourcesDateKey,
                       ZFXMLDateString(fnd::Date::fromUnixTime(lastInstall)));
    const fs::path edited = templates() / "Oberflaechen/Blank.dvtemplate";
    writeFile(edited, "user's template");
    setModificationTime(edited, lastInstall + 60);

    // The stencils are installed first and renew the date; the template is
    // still judged against the date the restore started with.
    installer->restoreAllSampleDocuments();
    EXPECT_EQ(readFile(templates() / "Blank.dvtemplate"), "user's template");
    EXPECT_FALSE(fs::exists(home.data() / "Trash/files/Blank.dvtemplate"));
    EXPECT_EQ(readFile(edited), "blank");
}

// One item that cannot be copied does not stop the rest, but the version and date stay unset so
// that the next launch tries again.
TEST_F(ResourceInstallerTest, FailedCopyIsLoggedAndLeavesTheVersionForTheNextLaunch) {
    // A file where the localized folder should be makes the copy fail.
    writeFile(stencils() / "Grundformen", "in the way");
    fs::create_directories(templates());
    // Has to exist before the install, to catch the warnings logged during it.
    fnd::LogCapture log;
    installer->restoreAllSampleDocumentsValidatingInstalledVersion(true);

    EXPECT_TRUE(log.contains("Warning: Unable to install file://"));
    EXPECT_TRUE(log.contains("Formen.dvstencil"));
    // The other items were still installed.
    EXPECT_TRUE(fs::exists(stencils() / "Flow.dvstencil"));
    EXPECT_TRUE(fs::exists(templates() / "Oberflaechen/Blank.dvtemplate"));
    // 0 is what the defaults return for a key that was not written.
    EXPECT_EQ(defaults.integerForKey(ZDResourceInstaller::InstalledResourcesVersionKey), 0);
    EXPECT_EQ(defaults.stringForKey(ZDResourceInstaller::InstalledResourcesDateKey), "");
}

// The folder names are passed in here, one of them unknown. The unknown one leaves a backtrace
// record, and the other is installed as usual.
TEST_F(ResourceInstallerTest, UnknownBundleFolderIsSkippedWithABacktrace) {
    // Compared as a difference, since other code may have left records before this test.
    const auto before = fnd::backtraceRecordCount();
    fnd::LogCapture log;
    installer->restoreAllSampleDocumentsValidatingInstalledVersion(false, {"Bogus", "Templates"});
    EXPECT_EQ(fnd::backtraceRecordCount(), before + 1);
    EXPECT_TRUE(fs::exists(templates() / "Oberflaechen/Blank.dvtemplate"));
    // A skipped name does not count as a failed install: the version is stored.
    EXPECT_EQ(defaults.integerForKey(ZDResourceInstaller::InstalledResourcesVersionKey), 9);
}

// Adds nothing to the fixture and just gives the migration tests a suite name of their own.
class MigrationTest : public ResourceInstallerTest {};

// Stock folders of an earlier version go together into one subfolder, while the user's own items
// go directly into the current folder under a free name.
TEST_F(MigrationTest, StockAndUserFoldersAndTakenNames) {
    // Each entry pairs a folder of an earlier version with the name of the subfolder that receives
    // its stock resources.
    const auto old = installer->previousVersionFolders();
    ASSERT_EQ(old.size(), 3u);
    const fs::path first = old[0].first;
    // Maps is treated as stock and Mine as the user's. That decides where each one lands below.
    writeFile(first / "Stencils/Maps/World.dvstencil", "world");
    writeFile(first / "Stencils/Mine/Own.dvstencil", "own");
    writeFile(first / "Stencils/Flow.dvstencil", "old flow");
    writeFile(first / "Stencils/.DS_Store", "hidden");
    writeFile(first / "Templates/Metric Units/A4.dvtemplate", "a4");
    // Names already taken in the user's stencils folder.
    writeFile(stencils() / "Flow.dvstencil", "current flow");
    writeFile(stencils() / "Mine/Other.dvstencil", "other");

    installer->migrateResourcesFromPreviousVersions();

    const fs::path stock = stencils() / old[0].second;
    EXPECT_EQ(readFile(stock / "Maps/World.dvstencil"), "world");
    // The folder is numbered as a whole and not merged with the existing Mine.
    EXPECT_EQ(readFile(stencils() / "Mine (1)/Own.dvstencil"), "own");
    // For a file the number goes before the extension, and the current Flow is left as it was.
    EXPECT_EQ(readFile(stencils() / "Flow (1).dvstencil"), "old flow");
    EXPECT_EQ(readFile(stencils() / "Flow.dvstencil"), "current flow");
    EXPECT_FALSE(fs::exists(stencils() / ".DS_Store"));
    EXPECT_EQ(readFile(templates() / old[0].second / "Metric Units/A4.dvtemplate"), "a4");
    EXPECT_TRUE(defaults.boolForKey(ZDResourceInstaller::HasMigratedStencilsAndTemplatesKey));
}

// The flag records that the migration ran, not that it found something. An empty first run also
// leaves the stencils folder uncreated.
TEST_F(MigrationTest, RunsOnceEvenWhenTheFirstRunFoundNothing) {
    installer->migrateResourcesFromPreviousVersions();
    EXPECT_TRUE(defaults.boolForKey(ZDResourceInstaller::HasMigratedStencilsAndTemplatesKey));
    EXPECT_FALSE(fs::exists(stencils()));

    // Placed where a migration would look, so that its absence below shows the second call stopped
    // at the flag.
    writeFile(fs::path(installer->previousVersionFolders()[2].first) / "Stencils/Late.dvstencil", "late");
    installer->migrateResourcesFromPreviousVersions();
    EXPECT_FALSE(fs::exists(stencils() / "Late.dvstencil"));
}

// The function is static and needs no installer, just a folder to look for names in.
TEST(UniqueResourceName, DirectoryAndFileForms) {
    apptest::TempHome home;
    const fs::path f = home.root() / "f";
    // Only the last part of the source path is used, and while the name is free it is returned
    // without a number. The folder does not exist yet.
    EXPECT_EQ(ZDResourceInstaller::uniqueURLInResourceFolder(f.string(), "/x/Flow.dvstencil", false),
              (f / "Flow.dvstencil").string());
    // Takes the plain name and the first number, so the next answer for a file is number 2. For a
    // directory the numbered form is Flow (1), without the extension, and that name is still free
    // although Flow (1).dvstencil is not.
    writeFile(f / "Flow.dvstencil", "");
    writeFile(f / "Flow (1).dvstencil", "");
    EXPECT_EQ(ZDResourceInstaller::uniqueURLInResourceFolder(f.string(), "/x/Flow.dvstencil", false),
              (f / "Flow (2).dvstencil").string());
    // A directory drops its extension in the numbered form.
    EXPECT_EQ(ZDResourceInstaller::uniqueURLInResourceFolder(f.string(), "/x/Flow.dvstencil", true),
              (f / "Flow (1)").string());
}

}  // namespace
