// The plug-in's filters read a stencil's contents without a document (the
// stencil browser's road): masters onto the first canvas, named after them,
// on a worker thread; damaged and missing files answer errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDImportFilter.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Bundle.h"
#include "foundation/ClassRegistry.h"
#include "foundation/FileTypes.h"

namespace fs = std::filesystem;

namespace {

std::shared_ptr<ZDImportFilter> filterNamed(const char* name, const char* type) {
    auto bundle = fnd::Bundle::bundleWithPath(ZD_VISIO_PLUGIN_BUNDLE);
    if (!bundle || !bundle->load()) return nullptr;
    std::shared_ptr<ZDImportFilter> filter = fnd::ClassRegistry::shared().make<ZDImportFilter>(name);
    if (!filter) return nullptr;
    filter->setFileType(type);
    filter->prepareToReadContents();  // on the main thread, as the browser does
    return filter;
}

// The read on a worker thread, as the stencil presenters run it.
fnd::Result<std::shared_ptr<ZDPortfolio>> readOnWorker(ZDImportFilter& filter, const std::string& path) {
    std::optional<fnd::Result<std::shared_ptr<ZDPortfolio>>> result;
    std::thread worker([&] { result = filter.readContentsOfLocation(path); });
    worker.join();
    return *result;
}

TEST(VisioStencilContents, AnXMLStencilsMastersLandOnTheFirstCanvasByName) {
    auto filter = filterNamed("ZDVisioXMLFilter", fnd::TypeVisioXMLStencil);
    ASSERT_TRUE(filter);
    auto contents = readOnWorker(*filter, std::string(ZD_VISIO_TEST_DATA) + "/shapes.vsx");
    ASSERT_TRUE(contents.ok()) << contents.error().message();
    ASSERT_TRUE(contents.value());
    ASSERT_EQ(contents.value()->models().size(), 1u);
    std::vector<std::string> names;
    for (const auto& g : contents.value()->models()[0]->graphics()) names.push_back(g->graphicName());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Round", "Square"}));
}

TEST(VisioStencilContents, DamagedAndMissingFilesAreErrors) {
    auto filter = filterNamed("ZDVisioXMLFilter", fnd::TypeVisioXMLStencil);
    ASSERT_TRUE(filter);
    const struct {
        std::string path;
        const char* what;
    } cases[] = {
        {std::string(ZD_VISIO_TEST_DATA) + "/garbage.vdx", "not XML"},
        {std::string(ZD_VISIO_TEST_DATA) + "/truncated.vdx", "cut short"},
        {testing::TempDir() + "absent.vsx", "missing"},
    };
    for (const auto& c : cases) {
        auto contents = readOnWorker(*filter, c.path);
        EXPECT_FALSE(contents.ok()) << c.what;
    }
    // The binary filter refuses what is no Visio file, through its helper, without hanging.
    auto binary = filterNamed("ZDVisioBinaryFilter", fnd::TypeVisioStencil);
    ASSERT_TRUE(binary);
    const std::string junk = testing::TempDir() + "junk.vss";
    { std::ofstream(junk) << "not a compound file"; }
    EXPECT_FALSE(readOnWorker(*binary, junk).ok());
    fs::remove(junk);
}

}  // namespace
