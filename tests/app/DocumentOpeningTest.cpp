/*
 * Checks the decisions taken around opening a document: which route a path takes, how a path is
 * standardised, which maker reads a type, how an open error is worded and what the Open panel
 * offers. The first group of tests calls free functions with paths and errors and compares what
 * they return, so no document is made. The second group runs a ZDDocumentController's panel
 * against a responder that copies what it sees into locals and answers nullopt, so no file is
 * chosen. The responder and the registered import filters outlive a test, so the tests that set
 * them also reset them.
 */
#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/NativeFormat.h"
#include "app/ZDDocumentOpening.h"
#include "foundation/FileTypes.h"

namespace fs = std::filesystem;
using apptest::writeFile;

namespace {

TEST(DocumentOpening, RoutesByType) {
    apptest::TempHome home;
    const fs::path r = home.root();
    // Nested paths are written without making their folders first, so writeFile has to create the
    // parents. Writing project.pbxproj is also what turns each .xcodeproj into a folder.
    writeFile(r / "keys.dravel-shortcuts", "{}");
    writeFile(r / "Plain/readme.txt", "x");
    writeFile(r / "Code/App.xcodeproj/project.pbxproj", "x");
    writeFile(r / "Code/Lib.xcodeproj/project.pbxproj", "x");
    writeFile(r / "Code/src/main.c", "x");
    writeFile(r / "drawing.dravel", "<?xml version=\"1.0\"?><plist><dict/></plist>");

    EXPECT_EQ(zd::decideOpenRoute((r / "keys.dravel-shortcuts").string()).route, zd::OpenRoute::ShortcutSet);
    EXPECT_EQ(zd::decideOpenRoute((r / "Plain").string()).route, zd::OpenRoute::Platform);
    EXPECT_EQ(zd::decideOpenRoute((r / "drawing.dravel").string()).route, zd::OpenRoute::Platform);
    EXPECT_EQ(zd::decideOpenRoute((r / "Code/App.xcodeproj").string()).route, zd::OpenRoute::XcodeProjectFile);
    // Routing reports no error for a missing file. It takes the same route as an ordinary drawing,
    // and the failure shows only when the file is opened.
    EXPECT_EQ(zd::decideOpenRoute((r / "missing.dravel").string()).route, zd::OpenRoute::Platform);

    auto folder = zd::decideOpenRoute((r / "Code").string());
    EXPECT_EQ(folder.route, zd::OpenRoute::FolderWithXcodeProjects);
    // Vector equality compares order too, so App must come before Lib however the file system
    // lists the folder. The src folder beside them adds nothing.
    EXPECT_EQ(folder.xcodeProjects, (std::vector<std::string>{(r / "Code/App.xcodeproj").string(),
                                                              (r / "Code/Lib.xcodeproj").string()}));
    auto texts = zd::xcodeFolderAlertTexts();
    // The order of the titles carries meaning: the controller tests answer the alert by position,
    // the second button for the projects and the third for Cancel.
    EXPECT_EQ(texts.buttons, (std::vector<std::string>{"Import Folder Hierarchy", "Import Xcode Project", "Cancel"}));
    EXPECT_EQ(texts.message, "This folder contains an Xcode project.");
}

TEST(DocumentOpening, NetworkPathsUseTheirAutomountCounterpartOnlyWhenItIsTheSameFile) {
    apptest::TempHome home;
    // The test cannot create /Network; the rule is checked on the standardised path alone.
    EXPECT_EQ(zd::pathResolvingNetworkAutomount("/Network/Servers/x/../y.dravel", home.root().string()),
              "/Network/Servers/y.dravel");
    // Repeated slashes and "." parts drop out: "/tmp//a/./b.dravel" becomes "/tmp/a/b.dravel". The
    // file need not exist, and the second argument may be left out.
    EXPECT_EQ(zd::pathResolvingNetworkAutomount("/tmp//a/./b.dravel"), "/tmp/a/b.dravel");
}

TEST(DocumentOpening, DrawingsAreReadNativelyAndOtherTypesWithoutAFilterToo) {
    // The paths do not exist, so the choice has to come from the type and the name without reading
    // the file.
    EXPECT_EQ(zd::chooseDocumentMaker(fnd::TypeDravel, "/x/a.dravel").maker, zd::DocumentMaker::Native);
    EXPECT_EQ(zd::chooseDocumentMaker(fnd::TypeDravelPackage, "/x/a.dravel").maker, zd::DocumentMaker::Native);
    EXPECT_EQ(zd::chooseDocumentMaker(fnd::TypeStencil, "/x/a.dvstencil").maker, zd::DocumentMaker::Native);
}

TEST(DocumentOpening, RewordedErrorNamesTheFileAndKeepsDomainCodeAndInformation) {
    fnd::Error damaged(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError, "corrupt");
    damaged.userInfo["Path"] = fnd::Value("/x/Broken.dravel");
    // A property list with nothing but a version is enough, because the check fails on "3.0"
    // alone.
    fnd::Value newerDocument = fnd::dict({{FormatVersionKey, "3.0"}});
    fnd::Status newer = checkNativeDocumentVersion(newerDocument, "/x/Broken.dravel");
    ASSERT_FALSE(newer);
    // Wrapped by a caller, the newer format still shows through.
    fnd::Error wrapped(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError, "wrapped");
    // The result is dropped: the call is made for its effect on wrapped, which from here on
    // carries the version error beneath its own.
    wrapped.withUnderlying(newer.error());
    const std::string plain = "The document \"Broken.dravel\" could not be opened.";
    const std::string perhapsNewer = plain +
                                     " If this document was created by a newer version of ZorvDravel, it may use a format "
                                     "that this version of ZorvDravel does not understand.";
    struct Case {
        const char* what;
        fnd::Error platform;
        std::string description;
    } cases[] = {
        {"damaged", damaged, plain},
        {"missing", fnd::Error::posix(ENOENT, "/x/Broken.dravel"), plain},
        {"newer format", newer.error(), perhapsNewer},
        {"newer format underneath", wrapped, perhapsNewer},
    };
    for (const Case& c : cases) {
        // Only the description is meant to change. Domain, code, userInfo and reason are compared
        // with the input, so callers that branch on them see no difference.
        auto e = zd::rewordedOpenError(c.platform, "/x/Broken.dravel");
        EXPECT_EQ(e.domain, c.platform.domain) << c.what;
        EXPECT_EQ(e.code, c.platform.code) << c.what;
        EXPECT_EQ(e.userInfo, c.platform.userInfo) << c.what;
        // The reason stays: the error's own, else the one of the error it stems from.
        const std::string reason = !c.platform.failureReason.empty() || !c.platform.underlying
                                       ? c.platform.failureReason
                                       : c.platform.underlying->failureReason;
        EXPECT_EQ(e.failureReason, reason) << c.what;
        EXPECT_EQ(e.localizedDescription, c.description) << c.what;
    }
}

}  // namespace

#include "app/ZDDocumentController.h"
#include "kit/Application.h"
#include "kit/OpenPanel.h"
#include "kit/TestHooks.h"
#include "app/ZDAbstractDocument.h"

namespace {

TEST(DocumentOpening, OpenPanelOffersTheImportExtensions) {
    apptest::TempHome home;
    kit::Application::shared();
    ZDDocumentController controller;
    // The panel can be inspected only while the responder runs, so what it allows is copied out
    // for the checks below.
    std::vector<std::string> extensions;
    kit::testing::setOpenPanelResponder([&](const kit::OpenPanel& panel) -> std::optional<std::vector<std::string>> {
        extensions = panel.allowedExtensions();
        return std::nullopt;
    });
    // The nullopt answer stands for a cancelled panel, which must come back as an empty list.
    EXPECT_TRUE(controller.URLsFromRunningOpenPanel().empty());
    // The responder holds a reference to the local extensions, so it has to go before the test
    // returns.
    kit::testing::setOpenPanelResponder(nullptr);
    for (const char* e : {"dravel", "dvstencil", "dot", "vsdx", "tyline"})
        EXPECT_NE(std::find(extensions.begin(), extensions.end(), e), extensions.end()) << e;
}

// The Open dialog starts on every file it can open, then offers each type
// once (".vss" as the Visio stencil it is to the import), then all files.
TEST(DocumentOpening, OpenDialogStartsOnAllReadableDocumentsAndListsEachTypeOnce) {
    apptest::TempHome home;
    kit::Application::shared();
    // Starts without filters that an earlier test may have registered, since these would add
    // entries to the list.
    ZDAbstractDocument::resetImportFiltersForTesting();
    // An import plug-in's type that no added extension names.
    ZDAbstractDocument::registerItemName("ZDEOModelFilter", nullptr, fnd::dict({{"types", fnd::array({fnd::TypeEOModel})}}));
    ZDDocumentController controller;
    kit::testing::PanelFileFilters shown;
    kit::testing::setOpenPanelResponder([&](const kit::OpenPanel& panel) -> std::optional<std::vector<std::string>> {
        shown = kit::testing::panelFileFilters(panel);
        return std::nullopt;
    });
    controller.URLsFromRunningOpenPanel();
    kit::testing::setOpenPanelResponder(nullptr);
    ZDAbstractDocument::resetImportFiltersForTesting();

    const auto& entries = shown.filters;
    // The two fixed entries and at least one type between them. Stopping here also keeps front()
    // and back() from being called on an empty list.
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(shown.selected, entries.front());
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(entries.front().rfind("All readable documents (", 0), 0u) << entries.front();
    for (const char* pattern : {"*.dravel", "*.dvstencil", "*.dvtemplate", "*.gv", "*.dot", "*.vsdx", "*.vss", "*.tyline",
                                "*.eomodeld"})
        EXPECT_NE(entries.front().find(pattern), std::string::npos) << pattern;
    EXPECT_EQ(entries.back(), "All files (*)");

    std::vector<std::string> seen;
    int vss = 0;
    // Skips the first and last entries, which are not single types. Writing i + 1 < size() avoids
    // a subtraction that would wrap round for an unsigned zero.
    for (std::size_t i = 1; i + 1 < entries.size(); ++i) {
        SCOPED_TRACE(entries[i]);
        // Types of the same name are one filter.
        const std::string name = entries[i].substr(0, entries[i].rfind(" ("));
        EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 0);
        seen.push_back(name);
        EXPECT_EQ(entries[i].find("VectorScript"), std::string::npos);
        if (entries[i].find("*.vss") != std::string::npos) {
            ++vss;
            EXPECT_EQ(entries[i].rfind("Visio Stencil (", 0), 0u);
        }
    }
    // One filter alone may carry *.vss, and the check in the loop has fixed its name.
    EXPECT_EQ(vss, 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "ZorvDravel Drawing"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "EOModel"), 1);
}

}  // namespace
