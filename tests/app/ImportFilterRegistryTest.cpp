// The import-filter table of the document class, driven through the bundle
// registry with a real plug-in module (tests/app/plugin).

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "DravelShapes/ZDImportFilter.h"
#include "ZorvFoundation/ZFBundleRegistry.h"
#include "app/ZDAbstractDocument.h"
#include "foundation/Bundle.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"

namespace fs = std::filesystem;

namespace {

// The calls the test plug-in's filter received, as it reports them.
std::string historyOf(const std::shared_ptr<ZDImportFilter>& filter) {
    // The read is meant to fail, because the filter hands back its call list as the error's
    // description. A success becomes a text that matches none of the expected histories.
    fnd::Status s = filter->readFromLocation("/nowhere/file", nullptr);
    return s ? std::string("(succeeded)") : s.error().localizedDescription;
}

// Gives each test a private plug-in folder and freshly reset registries. SetUp only copies the
// bundle and hooks the document class to the bundle registry; a test calls registerPlugins itself,
// so it can add bundles to the folder first or look at the state before a lookup.
class ImportFilterRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own copy of the plug-in bundle, so it starts with
        // an unloaded module whatever ran before in this process.
        static int serial = 0;
        // The process id keeps test programs running side by side apart, and the serial keeps the
        // tests within one process apart.
        root_ = fs::temp_directory_path() /
                ("zd-import-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::create_directories(root_ / "plugins");
        fs::copy(ZD_TEST_PLUGIN_BUNDLE, root_ / "plugins" / "TestImport.zdplugin", fs::copy_options::recursive);

        // Both tables are emptied before the document class is hooked up, and the hook has to be
        // in place before registerPlugins walks the folder, as the items found there are delivered
        // to it.
        ZFBundleRegistry::resetForTesting();
        ZDAbstractDocument::resetImportFiltersForTesting();
        ZDAbstractDocument::registerWithBundleRegistry();
    }

    void TearDown() override {
        ZFBundleRegistry::resetForTesting();
        ZDAbstractDocument::resetImportFiltersForTesting();
        // With an error code remove_all does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    std::string pluginPath() const { return (root_ / "plugins" / "TestImport.zdplugin").string(); }
    std::string modulePath() const { return pluginPath() + "/ZDTestImportPlugin.so"; }

    // Registers what lies in the plug-in folder and returns the test bundle's object, which tests
    // use to count module openings or to register further items under the same bundle.
    std::shared_ptr<fnd::Bundle> registerPlugins() {
        ZFBundleRegistry::registerBundlesInFolder((root_ / "plugins").string());
        return fnd::Bundle::bundleWithPath(pluginPath());
    }

    // RTLD_NOLOAD gives a handle only if the module is already in the process, so asking does not
    // load it. A handle obtained this way adds a reference, which dlclose gives back.
    bool moduleIsOpen() const {
        void* h = ::dlopen(modulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (h) ::dlclose(h);
        return h != nullptr;
    }

    fs::path root_;
};

TEST_F(ImportFilterRegistry, RegistrationLoadsNothingAndTheModuleOpensOnceForManyLookups) {
    auto bundle = registerPlugins();
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(bundle->isLoaded());
    EXPECT_FALSE(moduleIsOpen());

    auto first = ZDAbstractDocument::importFilterForType(fnd::TypeGraphvizDot, "/tmp/a.dot");
    auto second = ZDAbstractDocument::importFilterForType(fnd::TypeGraphvizDot, "/tmp/a.dot");
    auto third = ZDAbstractDocument::importFilterForType(fnd::TypeVisioStencil);  // another item, same bundle
    ASSERT_TRUE(first && second && third);
    // Each lookup makes a new filter, even for the same type and path; only the module is shared.
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(moduleIsOpen());
    EXPECT_EQ(bundle->moduleOpenCount(), 1);

    // The counters live in the plug-in module, so they are fetched by name and cast back to their
    // signature, an int function without arguments.
    auto registrations = reinterpret_cast<int (*)()>(bundle->functionPointerForName("zd_test_plugin_registration_count"));
    auto instances = reinterpret_cast<int (*)()>(bundle->functionPointerForName("zd_test_plugin_instance_count"));
    ASSERT_TRUE(registrations && instances);
    EXPECT_EQ(registrations(), 1);
    // One instance for each of the three lookups above, against a single registration of the
    // module's classes.
    EXPECT_EQ(instances(), 3);
}

TEST_F(ImportFilterRegistry, FilterIsToldItsTypeBeforeAnythingElse) {
    registerPlugins();
    auto filter = ZDAbstractDocument::importFilterForType(fnd::TypeGraphvizDot, "/tmp/graph.gv");
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->fileType(), fnd::TypeGraphvizDot);
    // The history is compared whole, so any extra or reordered call shows. The closing
    // readFromLocation is the call historyOf itself makes.
    EXPECT_EQ(historyOf(filter),
              "ZDTestAlphaFilter:init;setFileType(com.zorvworks.foreign-types.graphviz-dot);readFromLocation");
}

// Entries are keyed by type, and a later registration replaces the filter for the types it lists
// and no others. The histories begin with the class name, so comparing the first 16 or 17
// characters, the lengths of the two names, tells which filter was made.
TEST_F(ImportFilterRegistry, LastRegistrationOfATypeWins) {
    auto bundle = registerPlugins();
    // The plug-in lists the shared type under both items; Beta is delivered last.
    EXPECT_EQ(historyOf(ZDAbstractDocument::importFilterForType("com.example.shared-type")).substr(0, 16),
              "ZDTestBetaFilter");

    // Registering again decides by order, not by name.
    const fnd::Value shared = fnd::dict({{"types", fnd::array({"com.example.shared-type"})}});
    ZDAbstractDocument::registerItemName("ZDTestAlphaFilter", bundle, shared);
    EXPECT_EQ(historyOf(ZDAbstractDocument::importFilterForType("com.example.shared-type")).substr(0, 17),
              "ZDTestAlphaFilter");
    // The other types of the earlier registration keep their filter.
    EXPECT_EQ(historyOf(ZDAbstractDocument::importFilterForType(fnd::TypeVisioStencil)).substr(0, 16),
              "ZDTestBetaFilter");
}

// The plug-in links the framework library the program links, so the import
// filter base class has one definition in the process. A plug-in that carried
// its own copy would find the base class's constructor in itself first.
TEST_F(ImportFilterRegistry, PlugInFindsTheFrameworksCodeInTheProgramsLibrary) {
    registerPlugins();
    // This lookup brings the module into the process; the RTLD_NOLOAD call below would otherwise
    // return null.
    ASSERT_TRUE(ZDAbstractDocument::importFilterForType(fnd::TypeGraphvizDot, "/tmp/a.dot"));
    void* module = ::dlopen(modulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(module);
    // C2 names the base-object constructor, the one a derived filter's constructor calls. dlsym on
    // a handle searches the module first and then the libraries it depends on.
    void* fromPlugIn = ::dlsym(module, "_ZN14ZDImportFilterC2Ev");  // ZDImportFilter::ZDImportFilter()
    ::dlclose(module);
    Dl_info plugIn{};
    Dl_info host{};
    ASSERT_TRUE(fromPlugIn && ::dladdr(fromPlugIn, &plugIn));
    // A static member function has a plain address, so dladdr can name the library in which the
    // program finds the class.
    ASSERT_TRUE(::dladdr(reinterpret_cast<void*>(&ZDImportFilter::setDocumentFactory), &host));
    // The first check rules out a copy inside the plug-in; the second requires both addresses to
    // come from the same library file.
    EXPECT_NE(fs::path(plugIn.dli_fname).filename(), fs::path(modulePath()).filename());
    EXPECT_STREQ(plugIn.dli_fname, host.dli_fname);
}

// The extension is matched without regard to case and also in a file URL, unlike the type strings,
// which must match exactly.
TEST_F(ImportFilterRegistry, UnregisteredTypeFallsBackOnTheExtensionsType) {
    registerPlugins();
    // The caller's type has no entry; the extension's type does. The filter's
    // file type is the extension's type, not the one passed.
    for (const char* path : {"/tmp/graph.dot", "/tmp/GRAPH.DOT", "file:///tmp/graph.gv"}) {
        auto filter = ZDAbstractDocument::importFilterForType("public.plain-text", path);
        ASSERT_TRUE(filter) << path;
        EXPECT_EQ(filter->fileType(), fnd::TypeGraphvizDot) << path;
    }
    // ".vss" is claimed by other applications too; the application's own type wins.
    auto stencil = ZDAbstractDocument::importFilterForType("com.example.other", "/tmp/shapes.vss");
    ASSERT_TRUE(stencil);
    EXPECT_EQ(stencil->fileType(), fnd::TypeVisioStencil);
}

// An extension that leads to no entry is an ordinary miss: no filter, no backtrace record, no log
// line. A path without any extension is treated differently, as a later test shows.
TEST_F(ImportFilterRegistry, NoFilterWithoutAnEntryForTypeOrExtension) {
    registerPlugins();
    fnd::LogCapture log;
    const std::size_t before = fnd::backtraceRecordCount();
    EXPECT_FALSE(ZDAbstractDocument::importFilterForType("com.example.unknown", "/tmp/file.unknownext"));
    EXPECT_FALSE(ZDAbstractDocument::importFilterForType("com.example.unknown", "/tmp/picture.png"));
    EXPECT_EQ(fnd::backtraceRecordCount(), before);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ImportFilterRegistry, KeysAreExactStringsWithoutConformance) {
    auto bundle = registerPlugins();
    ZDAbstractDocument::registerItemName("ZDTestAlphaFilter", bundle,
                                         fnd::dict({{"types", fnd::array({fnd::TypePackage})}}));
    // Makes sure the next check means something: the type does conform to the registered one, so a
    // lookup by conformance would have found the filter.
    ASSERT_TRUE(fnd::typeConformsTo(fnd::TypeDravelPackage, fnd::TypePackage));
    EXPECT_FALSE(ZDAbstractDocument::importFilterForType(fnd::TypeDravelPackage, "/tmp/a.unknownext"));
    EXPECT_FALSE(ZDAbstractDocument::importFilterForType("COM.ZORVWORKS.FOREIGN-TYPES.GRAPHVIZ-DOT", "/tmp/a.x"));
    // The entry itself is there, so the misses above come from the exact comparison and not from a
    // failed registration.
    EXPECT_TRUE(ZDAbstractDocument::importFilterForType(fnd::TypePackage));
}

TEST_F(ImportFilterRegistry, VectorScriptTypesWithoutExtensionGetTheVisioStencilFilter) {
    registerPlugins();
    const std::size_t before = fnd::backtraceRecordCount();
    // Neither type has an entry and neither path has an extension, yet the lookup ends at the
    // stencil type. The filter is told that type and not the one passed in.
    for (const char* type : {"com.barebones.bbedit.vectorscript-source", "net.nemetschek.vectorworks.vectorscript"}) {
        for (const char* path : {"", "/tmp/shapes"}) {
            auto filter = ZDAbstractDocument::importFilterForType(type, path);
            ASSERT_TRUE(filter) << type << " " << path;
            EXPECT_EQ(filter->fileType(), fnd::TypeVisioStencil);
            EXPECT_EQ(historyOf(filter).substr(0, 16), "ZDTestBetaFilter");
        }
    }
    EXPECT_EQ(fnd::backtraceRecordCount(), before);
}

TEST_F(ImportFilterRegistry, VectorScriptTypeWithoutAStencilFilterGetsNone) {
    // Nothing registered for the Visio stencil type.
    auto bundle = registerPlugins();
    // Drops the entries the plug-in delivered, then puts back the Graphviz one alone, so the
    // detour from the script type to the stencil type finds nothing.
    ZDAbstractDocument::resetImportFiltersForTesting();
    ZDAbstractDocument::registerItemName("ZDTestAlphaFilter", bundle,
                                         fnd::dict({{"types", fnd::array({fnd::TypeGraphvizDot})}}));
    EXPECT_FALSE(ZDAbstractDocument::importFilterForType("net.nemetschek.vectorworks.vectorscript"));
}

TEST_F(ImportFilterRegistry, TypeWithoutEntryAndWithoutExtensionRecordsNotReached) {
    registerPlugins();
    fnd::LogCapture log;
    // None of these paths has an extension: a leading dot marks a hidden file, and in
    // "/tmp/dir.dot/name" the dot belongs to the folder. Taking "dot" from that folder would
    // wrongly give the Graphviz filter.
    for (const char* path : {"", "/tmp/noextension", "/tmp/.hidden", "/tmp/dir.dot/name"}) {
        // Counted anew for each path, so each lookup must add exactly one record.
        const std::size_t before = fnd::backtraceRecordCount();
        EXPECT_FALSE(ZDAbstractDocument::importFilterForType("com.example.unknown", path)) << path;
        EXPECT_EQ(fnd::backtraceRecordCount(), before + 1) << path;
        EXPECT_EQ(fnd::lastBacktraceRecord().message, "NOTREACHED");
    }
    EXPECT_TRUE(log.contains("NOTREACHED"));
}

TEST_F(ImportFilterRegistry, ClassThatCannotBeMadeGivesNoFilterAndALogLine) {
    registerPlugins();
    fnd::LogCapture log;
    const std::size_t before = fnd::backtraceRecordCount();
    // Listed by the description, never registered by the module.
    EXPECT_FALSE(ZDAbstractDocument::importFilterForType("com.example.missing-class"));
    EXPECT_TRUE(log.contains("ZDTestMissingFilter"));
    // Registered by the module, but not as an import filter.
    EXPECT_FALSE(ZDAbstractDocument::importFilterForType("com.example.not-a-filter"));
    EXPECT_TRUE(log.contains("ZDTestNotAFilter"));
    // Both failures are reported as log lines only; the backtrace records stay for the case that
    // should not be reached.
    EXPECT_EQ(fnd::backtraceRecordCount(), before);
    // The module's good filters still work.
    EXPECT_TRUE(ZDAbstractDocument::importFilterForType(fnd::TypeGraphvizDot));
}

TEST_F(ImportFilterRegistry, BundleWhoseModuleDoesNotLoadGivesNoFilter) {
    const fs::path broken = root_ / "plugins" / "Broken.zdplugin";
    fs::create_directories(broken);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before registerPlugins reads the folder.
    std::ofstream(broken / "Info.plist") << R"({
        BundleIdentifier = "com.example.Broken";
        BundleExecutable = "Broken.so";
        BundleItems = { ZDAbstractDocument = { ZDTestAlphaFilter = { types = ( "com.example.broken" ); }; }; };
    })";
    std::ofstream(broken / "Broken.so") << "not a shared object";
    registerPlugins();

    auto bundle = fnd::Bundle::bundleWithPath(broken.string());
    ASSERT_TRUE(bundle);
    fnd::LogCapture log;
    // The lookup is made twice on purpose: the opening count of 1 below shows that the failed
    // attempt is counted and not repeated.
    EXPECT_FALSE(ZDAbstractDocument::importFilterForType("com.example.broken"));
    EXPECT_FALSE(ZDAbstractDocument::importFilterForType("com.example.broken"));
    EXPECT_TRUE(log.contains("com.example.broken"));
    EXPECT_EQ(bundle->moduleOpenCount(), 1);

    // Asking the bundle directly still reports the failure, with its error domain, code and
    // reason, although the lookups only returned no filter.
    fnd::Status loaded = bundle->load();
    ASSERT_FALSE(loaded);
    EXPECT_TRUE(loaded.error().is(fnd::PlatformErrorDomain, fnd::ExecutableLoadError));
    EXPECT_FALSE(loaded.error().failureReason.empty());
}

TEST_F(ImportFilterRegistry, DescriptionWithoutTypesRegistersNothing) {
    auto bundle = registerPlugins();
    ZDAbstractDocument::resetImportFiltersForTesting();
    // Without a "types" key there is nothing to enter, and the "name" value does not become a
    // type: the lookup of "x" below finds nothing.
    ZDAbstractDocument::registerItemName("ZDTestAlphaFilter", bundle, fnd::dict({{"name", "x"}}));
    // The number in the list is passed over and the string after it is still registered.
    ZDAbstractDocument::registerItemName("ZDTestAlphaFilter", bundle,
                                         fnd::dict({{"types", fnd::array({1, fnd::TypeGraphvizDot})}}));
    EXPECT_FALSE(ZDAbstractDocument::importFilterForType("x", "/tmp/a.unknownext"));
    EXPECT_TRUE(ZDAbstractDocument::importFilterForType(fnd::TypeGraphvizDot));
}

// Uses the base class directly, without registry or plug-in. A filter that overrides neither entry
// operation therefore fails: the read gives an error that names the file, and making a document
// gives nothing.
TEST(ImportFilterBase, EntryOperationsFailByDefault) {
    ZDImportFilter filter;
    filter.setFileType(fnd::TypePDF);
    EXPECT_EQ(filter.fileType(), fnd::TypePDF);
    fnd::Status read = filter.readFromLocation("/tmp/x.pdf", nullptr);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().localizedDescription.find("x.pdf"), std::string::npos);
    EXPECT_FALSE(filter.makeDocumentFromLocation("/tmp/x.pdf"));
}

}  // namespace

#include "ZorvBase/ZBLoadAction.h"

namespace {

// The fixture hooks up the document class by hand; here running the load actions must do it, and
// before registerAllBundles delivers the items. The test has no fixture, so it resets both tables
// itself before and after.
TEST(ImportFilterStartUp, LoadActionsHookTheTableToTheBundleRegistry) {
    // Start-up as the process runs it: load actions, then the walk of the plug-in folders.
    ZFBundleRegistry::resetForTesting();
    ZDAbstractDocument::resetImportFiltersForTesting();
    ZBRunLoadActions();
    // The registry wants the folder that holds bundles, not a bundle, hence the parent path. The
    // bundle is used where it was built, not copied.
    ZFBundleRegistry::setPluginFolders({fs::path(ZD_TEST_PLUGIN_BUNDLE).parent_path().string()});
    ZFBundleRegistry::registerAllBundles();
    auto filter = ZDAbstractDocument::importFilterForType(fnd::TypeGraphvizDot);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->fileType(), fnd::TypeGraphvizDot);
    ZFBundleRegistry::resetForTesting();
    ZDAbstractDocument::resetImportFiltersForTesting();
}

}  // namespace
