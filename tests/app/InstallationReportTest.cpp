// The report of what a copy of the program finds of its installation.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "ZorvFoundation/ZFBundleRegistry.h"
#include "app/ZDAbstractDocument.h"
#include "app/ZDInstallationReport.h"
#include "foundation/Bundle.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a private copy of the resources and an empty plug-in folder, so a test can
// delete or add files without touching the source tree. The bundle path, the bundle registry and
// the import filters are process-wide, so both SetUp and TearDown reset them.
class InstallationReport : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart and the counter keeps successive set-ups within
        // one process apart.
        static int serial = 0;
        root_ = fs::temp_directory_path() /
                ("zd-report-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::create_directories(root_ / "plug-ins");
        fs::copy(fs::path(ZD_SOURCE_DIR) / "resources", root_ / "resources", fs::copy_options::recursive);
        fnd::Bundle::setMainBundlePath((root_ / "resources").string());
        ZFBundleRegistry::resetForTesting();
        ZDAbstractDocument::resetImportFiltersForTesting();
        ZDAbstractDocument::registerWithBundleRegistry();
        ZFBundleRegistry::setPluginFolders({(root_ / "plug-ins").string()});
    }

    void TearDown() override {
        fnd::Bundle::setMainBundlePath({});
        ZFBundleRegistry::resetForTesting();
        ZDAbstractDocument::resetImportFiltersForTesting();
        // With an error code, a folder that cannot be removed does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Runs the report; its lines in `lines`, its answer returned.
    bool run() {
        // Bundles are registered here and not in SetUp, so that a plug-in the test has just put
        // into the folder is seen.
        ZFBundleRegistry::registerAllBundles();
        std::FILE* f = std::tmpfile();
        const bool ok = ZDWriteInstallationReport(f);
        // The same stream is written and then read, which needs a reposition in between.
        std::rewind(f);
        lines.clear();
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, f)) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            lines.push_back(line);
        }
        std::fclose(f);
        return ok;
    }

    // Compares whole lines, so a trailing tab in an expected line counts: it stands for an empty
    // last field.
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    std::string resources() const { return (root_ / "resources").string(); }

    fs::path root_;
    std::vector<std::string> lines;
};

TEST_F(InstallationReport, NamesEveryLookupAndWhereItWasFound) {
    fs::copy(ZD_TEST_PLUGIN_BUNDLE, root_ / "plug-ins" / "TestImport.zdplugin", fs::copy_options::recursive);
    EXPECT_TRUE(run());
    EXPECT_EQ(lines.front(), "resources\t" + resources());
    EXPECT_TRUE(has("resource\tfound\tdefaults\t" + resources() + "/Defaults.plist"));
    EXPECT_TRUE(has("resource\tfound\tfallback template\t" + resources() + "/Templates/UX and UI/Blank.dvtemplate"));
    EXPECT_TRUE(has("resource\tfound\tstencils\t" + resources() + "/InternalStencils"));
    EXPECT_TRUE(has("plug-in-folder\t" + (root_ / "plug-ins").string()));
    EXPECT_TRUE(has("plug-in\tloaded\t" + (root_ / "plug-ins" / "TestImport.zdplugin").string() + "\t"));
    EXPECT_TRUE(has("filter\tmade\tcom.zorvworks.foreign-types.graphviz-dot\tZDTestAlphaFilter"));
    // A class the plug-in lists but does not provide shows, without failing the installation.
    EXPECT_TRUE(has("filter\tmissing\tcom.example.missing-class\tZDTestMissingFilter"));
}

TEST_F(InstallationReport, MissingResourcesFailIt) {
    struct Case {
        const char* remove;  // below the resources folder
        const char* name;
    };
    const Case cases[] = {
        {"Help/index.html", "help"},
        {"Defaults.plist", "defaults"},
        {"InternalStencils", "stencils"},
        {"Images", "images"},
        {"Templates/UX and UI/Blank.dvtemplate", "fallback template"},
    };
    // Each case starts from a complete copy, so exactly one resource is missing at a time. The
    // first TearDown discards the set-up the framework made, and the framework's own TearDown
    // cleans up after the last case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remove);
        TearDown();
        SetUp();
        fs::remove_all(root_ / "resources" / c.remove);
        EXPECT_FALSE(run());
        EXPECT_TRUE(has(std::string("resource\tmissing\t") + c.name + "\t"));
        // A resource that is still there must be reported as found, so the report may not stop at
        // the first one missing.
        EXPECT_TRUE(has("resource\tfound\tkeyboard shortcuts\t" + resources() + "/Keyboard Shortcuts.dravel"));
    }
}

TEST_F(InstallationReport, APlugInThatDoesNotLoadFailsIt) {
    const fs::path bundle = root_ / "plug-ins" / "Broken.zdplugin";
    fs::create_directories(bundle);
    // The property list names an executable that is never created, which is why loading fails. The
    // temporary stream closes at the end of the statement, so the file is complete before the
    // report runs.
    std::ofstream(bundle / "Info.plist") << "{ BundleIdentifier = \"com.example.broken\"; BundleExecutable = \"Broken.so\";"
                                            " BundleItems = { ZDAbstractDocument = { ZDBrokenFilter = { types = ("
                                            " \"com.example.broken-type\" ); }; }; }; }";
    EXPECT_FALSE(run());
    bool failed = false;
    // The prefix "plug-in", tab, "failed", tab is 15 characters and the tab after the path is one
    // more. A line longer than the path plus 16 therefore has some text in its reason field.
    for (const auto& l : lines)
        if (l.rfind("plug-in\tfailed\t" + bundle.string() + "\t", 0) == 0 && l.size() > bundle.string().size() + 16)
            failed = true;
    EXPECT_TRUE(failed) << "no failure line with a reason";
    EXPECT_TRUE(has("filter\tmissing\tcom.example.broken-type\tZDBrokenFilter"));
}

}  // namespace
