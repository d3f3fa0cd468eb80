// Which folders an open panel opens as documents instead of browsing into them.

#include <gtest/gtest.h>

#include "foundation/FileTypes.h"
#include "kit/OpenPanel.h"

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
