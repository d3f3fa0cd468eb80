/*
 * Keeps the checked-in resources in step with the code that generates them. One test writes them
 * afresh into a temporary home and compares each listed path byte for byte with its copy under
 * ZD_SOURCE_DIR. The other reads six of the checked-in files through DocumentReader and expects
 * one canvas with a fixed number of graphics, so a change to a generated drawing may need new
 * counts here too.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/DocumentReader.h"
#include "app/ZDShippedResources.h"

namespace fs = std::filesystem;

namespace {

TEST(ShippedResources, RegeneratingChangesNothing) {
    apptest::TempHome home;
    const fs::path out = home.root() / "resources";
    ASSERT_TRUE(ZDWriteShippedResources(out.string()));
    const fs::path shipped = fs::path(ZD_SOURCE_DIR) / "resources";
    for (const auto& p : ZDShippedResourcePaths()) {
        ASSERT_TRUE(fs::exists(shipped / p)) << p << " is not in resources/: run generate_resources";
        const std::string now = apptest::readFile(out / p), kept = apptest::readFile(shipped / p);
        if (now == kept) continue;
        // Ends at the first differing byte, or at the shorter length when one content is a prefix
        // of the other: "abc" against "abd" gives 2.
        std::size_t at = 0;
        while (at < now.size() && at < kept.size() && now[at] == kept[at]) ++at;
        // Does not end the loop, so one run names every outdated file.
        ADD_FAILURE() << p << " differs from what the model writes now (from byte " << at
                      << "): run generate_resources <repository>/resources and commit the result";
    }
}

TEST(ShippedResources, EveryFileReadsBackWithItsGraphics) {
    const fs::path shipped = fs::path(ZD_SOURCE_DIR) / "resources";
    const struct {
        const char* path;
        std::size_t graphics;
    } cases[] = {{"Templates/UX and UI/Blank.dvtemplate", 0}, {"Templates/Diagrams/Diagram.dvtemplate", 5},
                 {"Templates/Diagrams/Flowchart.dvtemplate", 7}, {"InternalStencils/Basic Shapes.dvstencil", 14},
                 {"InternalStencils/Flowchart.dvstencil", 10},   {"InternalStencils/Connectors.dvstencil", 8}};
    for (const auto& c : cases) {
        auto reader = DocumentReader::readDocumentAtPath((shipped / c.path).string());
        ASSERT_TRUE(reader.ok()) << c.path << ": " << reader.error().message();
        auto canvases = (*reader)->canvases();
        ASSERT_EQ(canvases.size(), 1u) << c.path;
        EXPECT_EQ(canvases[0].graphicCount, c.graphics) << c.path;
    }
}

}  // namespace
