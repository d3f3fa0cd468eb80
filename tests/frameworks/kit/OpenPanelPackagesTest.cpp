// Which folders an open panel opens as documents instead of browsing into them.

#include <gtest/gtest.h>

#include "foundation/FileTypes.h"
#include "kit/OpenPanel.h"

#include <string>
#include <vector>

TEST(OpenPanelPackages, FoldersOfPackageTypesOpenAsDocuments) {
    auto panel = kit::OpenPanel::openPanel();
    panel->setAllowedFileTypes({fnd::TypeEOModel, "dot"});
    struct Case {
        const char* path;
        bool opens;
    } cases[] = {
        {"/d/Shop.eomodeld", true},        // an allowed package type
        {"/d/Shop.EOMODELD/", true},       // any case, a trailing slash
        {"/d/Sample.diagram2", true},      // a package type the application declares
        {"/d/Graphs.dot", false},          // allowed, but no package type: browsed into
        {"/d/Sources", false},             // no extension
        {"/d/Photos.unknownext", false},   // no known type
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(panel->opensFolderAsDocument(c.path), c.opens) << c.path;
}

// A folder type (not a package) that the panel was asked to open, as a
// framework an import reads, opens as a document; without it, it is browsed.
TEST(OpenPanelPackages, FoldersOfAnAllowedFolderTypeOpenAsDocuments) {
    struct Case {
        std::vector<std::string> allowed;
        const char* path;
        bool opens;
    } cases[] = {
        {{fnd::TypeFramework}, "/d/Foo.framework", true},
        {{fnd::TypeEOModel, fnd::TypeFramework}, "/d/Foo.FRAMEWORK/", true},
        {{"framework"}, "/d/Foo.framework", true},
        {{fnd::TypeEOModel}, "/d/Foo.framework", false},  // not asked for: browsed into
        {{fnd::TypeFramework}, "/d/Sources", false},
        {{fnd::TypeFramework, fnd::TypeDirectory}, "/d/Sources", false},  // plain folders never
    };
    for (const auto& c : cases) {
        auto panel = kit::OpenPanel::openPanel();
        panel->setAllowedFileTypes(c.allowed);
        EXPECT_EQ(panel->opensFolderAsDocument(c.path), c.opens) << c.path;
    }
}
