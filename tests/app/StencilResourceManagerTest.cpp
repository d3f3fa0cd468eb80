// The stencils use the application's one resource manager: a folder linked
// from the stencil browser is the application manager's linked folder, and
// the stencils fall back to a manager of their own once the application
// controller is gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AppTestSupport.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvUI/ZUIResourceBrowser.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDApplicationController.h"
#include "kit/Application.h"
#include "ZorvLibrary/ZLLibrary.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilResources.h"

namespace fs = std::filesystem;

namespace {

void writeStencil(const fs::path& path) {
    ZDPortfolio p;
    auto canvas = p.addModelWithUndoManager(nullptr);
    canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 20, 20}), nullptr);
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(writePortfolio(p, path.string(), {}).ok());
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(StencilResourceManager, StencilsShareTheApplicationsManager) {
    apptest::TempHome home;
    kit::Application::shared();
    const fs::path linked = home.root() / "Linked Shapes";
    writeStencil(linked / "Pipes.dvstencil");
    {
        auto controller = ZDMakeApplicationController();
        ZUIResourceManager& manager = controller->resourceManager();
        std::string error;
        ASSERT_TRUE(ZDStencilResources::shared().linkFolder(linked.string(), &error)) << error;
        EXPECT_TRUE(contains(manager.linkedFolders(), linked.string()));
        EXPECT_TRUE(contains(ZDStencilResources::shared().bookmarkedResourceLocations(), linked.string()));
        // The stencil groups are the manager's.
        const auto groups = ZDStencilResources::shared().stencils();
        const auto own = manager.groupsForResourceType(ZUIResourceTypeStencil);
        ASSERT_EQ(groups.size(), own.size());
        for (std::size_t i = 0; i < groups.size(); ++i) EXPECT_EQ(groups[i].name, own[i].name);
        EXPECT_EQ(ZDStencilResources::shared().stencilURLWithFilename("Pipes.dvstencil"), (linked / "Pipes.dvstencil").string());
        // Unlinked through the stencils: gone from the application's list.
        EXPECT_TRUE(ZDStencilResources::shared().unlinkFolder(linked.string()));
        EXPECT_FALSE(contains(manager.linkedFolders(), linked.string()));
    }
    // The controller gone, the stencils answer from a manager of their own.
    EXPECT_FALSE(contains(ZDStencilResources::shared().bookmarkedResourceLocations(), linked.string()));
    (void)ZDStencilResources::shared().stencils();
}

TEST(StencilResourceManager, ABrowsersDownloadIsStoredByTheApplicationAndShown) {
    apptest::TempHome home;
    kit::Application::shared();
    auto controller = ZDMakeApplicationController();
    ZUIResourceManager& manager = controller->resourceManager();
    writeStencil(home.root() / "served.dvstencil");
    std::ifstream in(home.root() / "served.dvstencil", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const fs::path folder = controller->stencilsURL();
    writeStencil(folder / "Net:Gear.dvstencil");  // the name is taken
    controller->resourceBrowser().showWindow();
    {
        ZDIAllStencils browser;
        browser.didDownloadStencil({"Net/Gear.dvstencil", bytes});
        const fs::path stored = folder / "Net:Gear 2.dvstencil";
        ASSERT_TRUE(fs::exists(stored));
        // The application's folders know it at once, and the browser shows it.
        bool listed = false;
        for (const auto& group : manager.groupsForResourceType(ZUIResourceTypeStencil))
            listed = listed || contains(group.urls, stored.string());
        EXPECT_TRUE(listed);
        EXPECT_TRUE(contains(browser.detailController().selectedStencils(), stored.string()));
        EXPECT_EQ(controller->resourceBrowser().selectedURLs(), std::vector<std::string>{stored.string()})
            << "the resource browser reveals it";
    }
    controller->resourceBrowser().close();
}

}  // namespace
