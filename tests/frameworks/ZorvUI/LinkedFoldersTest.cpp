// Folders the user links to the resource manager: each a group of its own,
// refused when it is no folder or already listed, left out while gone and
// back with its folder, unlinked on request.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ZorvUI/ZUIResourceBrowser.h"
#include "foundation/Bundle.h"
#include "foundation/FileTypes.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

// Tells the manager which file types belong to a resource type and where the user's folder for it
// lies. The fixture sets the folder before the manager is made.
struct Delegate : ZUIResourceBrowserDelegate {
    fs::path user;
    std::vector<std::string> UTIsForResourceType(int type) const override {
        if (type == ZUIResourceTypeTemplate) return {fnd::TypeTemplate};
        // Stencils come as plain files and as packages, which are folders on disk. Both types are
        // needed for a package to be listed as a stencil.
        if (type == ZUIResourceTypeStencil) return {fnd::TypeStencil, fnd::TypeStencilPackage};
        return {};
    }
    std::string URLForResourceType(int type) const override {
        return type == ZUIResourceTypeTemplate ? (user / "Templates").string() : (user / "Stencils").string();
    }
};

// Makes the parent folders as needed, so touching a file is also how the tests create the folder
// they link. The stream is a temporary, so the file is written and closed when the statement ends.
void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

class LinkedFolders : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zdlinked-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs the writable local
        // string. Each test gets a new folder of its own, which TearDown removes.
        root = ::mkdtemp(tmpl.data());
        delegate.user = root / "user";
        fs::create_directories(delegate.user / "Stencils");
        fs::create_directories(root / "bundle");
        bundle = fnd::Bundle::bundleWithPath((root / "bundle").string());
        manager = std::make_unique<ZUIResourceManager>(delegate, bundle);
        // The list of linked folders is kept in defaults. Using the fixture's own object keeps the
        // tests from changing the standard defaults.
        manager->setUserDefaults(&defaults);
    }
    void TearDown() override { fs::remove_all(root); }
    // Finds a stencil group by its folder path, or returns null when the folder has no group,
    // which the tests read as left out. They look the group up again after each change and do not
    // keep the pointer.
    const ZUIResourceGroup* group(const std::string& folder) {
        for (const auto& g : manager->groupsForResourceType(ZUIResourceTypeStencil))
            if (g.folderURL == folder) return &g;
        return nullptr;
    }
    fs::path root;
    Delegate delegate;
    std::shared_ptr<fnd::Bundle> bundle;
    // Declared before manager, which is given its address, so that it is destroyed after the
    // manager.
    fnd::UserDefaults defaults{""};
    std::unique_ptr<ZUIResourceManager> manager;
};

TEST_F(LinkedFolders, ALinkedFolderIsAGroupOfItsStencilsMarkedAsLinked) {
    const fs::path shared = root / "Team Shapes";
    touch(shared / "Network.dvstencil");
    touch(shared / "Racks" / "Servers.dvstencil");
    // The file itself has a plain name. It must still be missing from the group, because the scan
    // does not enter hidden folders.
    touch(shared / ".hidden" / "Secret.dvstencil");
    touch(shared / ".Dot.dvstencil");
    touch(shared / "notes.txt");
    fs::create_directories(shared / "Pack.dvstencil");  // a package is one stencil, not a folder to enter
    touch(shared / "Pack.dvstencil" / "data.plist");
    touch(delegate.user / "Stencils" / "Mine.dvstencil");

    int posted = 0;
    // Passing the manager as the object limits the count to notifications from this one. One added
    // folder must post exactly once.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        ZUIResourceManagerFoldersDidUpdateNotification, manager.get(), [&](const fnd::Notification&) { ++posted; });
    std::string error;
    ASSERT_TRUE(manager->addLinkedFolder(shared.string(), &error)) << error;
    EXPECT_EQ(posted, 1);

    const auto& groups = manager->groupsForResourceType(ZUIResourceTypeStencil);
    ASSERT_EQ(groups.size(), 2u);
    // The user's own folder comes first and linked folders follow, with a flag to tell them apart.
    EXPECT_EQ(groups[0].name, "Stencils");
    EXPECT_FALSE(groups[0].isAdditionalResourceFolder);
    const ZUIResourceGroup& linked = groups[1];
    EXPECT_EQ(linked.name, "Team Shapes");
    EXPECT_TRUE(linked.isAdditionalResourceFolder);
    EXPECT_EQ(linked.folderURL, shared.string());
    // The list is flat and in path order, with the file from the "Racks" subfolder in the same
    // group. "data.plist" is not listed because it is part of the package.
    EXPECT_EQ(linked.urls, (std::vector<std::string>{(shared / "Network.dvstencil").string(),
                                                      (shared / "Pack.dvstencil").string(),
                                                      (shared / "Racks" / "Servers.dvstencil").string()}));
    // Its stencils are in a known place; the folder is kept in the defaults.
    EXPECT_TRUE(manager->isResourceInKnownResourceLocation((shared / "Racks" / "Servers.dvstencil").string()));
    EXPECT_EQ(defaults.arrayForKey(ZUIResourceManagerLinkedFoldersKey).size(), 1u);
    // No templates in it: the template list has no group for it.
    for (const auto& g : manager->groupsForResourceType(ZUIResourceTypeTemplate)) EXPECT_FALSE(g.isAdditionalResourceFolder);
    // An empty linked folder still shows (so it can be unlinked).
    fs::create_directories(root / "Empty");
    ASSERT_TRUE(manager->addLinkedFolder((root / "Empty").string()));
    // Linked folders are an exception here: this one has a group although it holds no stencil.
    ASSERT_NE(group((root / "Empty").string()), nullptr);
    EXPECT_TRUE(group((root / "Empty").string())->urls.empty());
}

TEST_F(LinkedFolders, FoldersThatAreNoneOrAlreadyListedAreRefused) {
    const fs::path linked = root / "Linked";
    fs::create_directories(linked / "Inner");
    touch(root / "file.txt");
    fs::create_directories(root / "Pack.dvstencil");
    fs::create_directories(delegate.user / "Stencils" / "Group");
    // This is the one accepted folder. The last rows of the table depend on it, since they are the
    // folder itself, one inside it and one that holds it.
    ASSERT_TRUE(manager->addLinkedFolder(linked.string()));
    const struct {
        fs::path path;
        const char* why;
    } refused[] = {
        {root / "missing", "does not exist"},
        {root / "file.txt", "a file"},
        {root / "Pack.dvstencil", "a stencil package"},
        {delegate.user / "Stencils", "the user's folder"},
        {delegate.user / "Stencils" / "Group", "inside the user's folder"},
        {linked, "linked already"},
        {linked / "Inner", "inside a linked folder"},
        {root, "holds a linked folder"},
        {"", "empty"},
    };
    for (const auto& c : refused) {
        // A new string for each row, so a message from the row before cannot pass for this one's.
        std::string error;
        EXPECT_FALSE(manager->addLinkedFolder(c.path.string(), &error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
    // None of the refused calls may have changed the list, not even the one for a parent that
    // would take in the linked folder.
    EXPECT_EQ(manager->linkedFolders(), (std::vector<std::string>{linked.string()}));
}

TEST_F(LinkedFolders, AFolderGoneIsLeftOutButStaysLinkedAndAMovedOneIsFollowed) {
    const fs::path linked = root / "Shapes";
    touch(linked / "A.dvstencil");
    ASSERT_TRUE(manager->addLinkedFolder(linked.string()));
    // Renaming the folder away stands for a disk that is no longer mounted: the stored path leads
    // nowhere for a while.
    fs::rename(linked, root / "Away");
    manager->updateFolders();
    EXPECT_EQ(group(linked.string()), nullptr);
    // The two lists differ on purpose. This one holds the folders that can be reached now, while
    // linkedFolders holds what the user linked, so that the folder can come back.
    EXPECT_TRUE(manager->bookmarkedResourceLocations().empty());
    EXPECT_EQ(manager->linkedFolders(), (std::vector<std::string>{linked.string()}));
    // Back again (a disk mounted again): listed again.
    fs::rename(root / "Away", linked);
    manager->updateFolders();
    ASSERT_NE(group(linked.string()), nullptr);
    // Moved and told so: linked at the new place.
    fs::rename(linked, root / "Moved");
    // Replaces the old path with the new one and reads the folder again by itself, so no call to
    // updateFolders is needed here.
    manager->linkedFolderMoved(linked.string(), (root / "Moved").string());
    ASSERT_NE(group((root / "Moved").string()), nullptr);
    EXPECT_EQ(group((root / "Moved").string())->urls, (std::vector<std::string>{(root / "Moved" / "A.dvstencil").string()}));
}

TEST_F(LinkedFolders, UnlinkingKeepsTheFilesAndTildeEntriesAreExpanded) {
    const fs::path linked = root / "Shapes";
    touch(linked / "A.dvstencil");
    ASSERT_TRUE(manager->addLinkedFolder(linked.string()));
    // A folder that is not linked gives false, and the linked one is left alone.
    EXPECT_FALSE(manager->removeLinkedFolder((root / "Other").string()));
    EXPECT_TRUE(manager->removeLinkedFolder(linked.string()));
    EXPECT_EQ(group(linked.string()), nullptr);
    EXPECT_TRUE(manager->linkedFolders().empty());
    EXPECT_TRUE(fs::exists(linked / "A.dvstencil"));

    // Entries written by hand: "~" is the home folder, repeats count once, non-strings are skipped.
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    defaults.setObject(ZUIResourceManagerLinkedFoldersKey,
                       fnd::Value(fnd::Array{fnd::Value("~/Linked Shapes"), fnd::Value("~/Linked Shapes"), fnd::Value(3.0)}));
    // Three entries give one path: the number is skipped, the repeat is dropped and "~" is
    // replaced by the value of HOME.
    EXPECT_EQ(manager->linkedFolders(), (std::vector<std::string>{std::string(home) + "/Linked Shapes"}));
}

TEST_F(LinkedFolders, TheScanOfALinkedFolderIsBoundedInDepth) {
    const fs::path linked = root / "Deep";
    fs::path p = linked;
    // Builds a chain of nested folders with one stencil on each level, two levels deeper than the
    // scan goes.
    for (int i = 0; i < ZUIResourceManager::LinkedFolderDepth + 2; ++i) {
        touch(p / ("Level" + std::to_string(i) + ".dvstencil"));
        p /= "sub";
    }
    ASSERT_TRUE(manager->addLinkedFolder(linked.string()));
    ASSERT_NE(group(linked.string()), nullptr);
    // The linked folder itself counts as the first level. With a depth of N, Level0 to Level(N-1)
    // are found and the last two files are not.
    EXPECT_EQ(group(linked.string())->urls.size(), static_cast<std::size_t>(ZUIResourceManager::LinkedFolderDepth));
}

}  // namespace
