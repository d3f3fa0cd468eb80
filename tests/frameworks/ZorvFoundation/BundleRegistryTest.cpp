/*
 * Checks that plug-in bundles found in folders hand the items they describe to callbacks
 * registered by kind, that classes are loaded from bundles on demand, and that file types, dates
 * and scratch names come out right. The fixture writes small bundles to a temporary folder, lets
 * the registry walk it and collects each delivery in a list. The registry is shared by the whole
 * process, so it is reset before and after each of these tests.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "ZorvFoundation/ZFBundleRegistry.h"
#include "ZorvFoundation/ZFBundledClass.h"
#include "ZorvFoundation/ZFFileTypes.h"
#include "ZorvFoundation/ZFUtilities.h"
#include "foundation/Bundle.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"

namespace fs = std::filesystem;

namespace {

struct Tool {
    virtual ~Tool() = default;
};
struct ZFTestBuiltInTool : Tool {};

}  // namespace

// Makes the class available under its name as text, which is how the bundled class records below
// look it up.
ZD_REGISTER_CLASS(ZFTestBuiltInTool, Tool);

namespace {

// Fixture with a folder of its own for plug-ins and a list of what the registry delivered. The
// list keeps the order of arrival, which the tests rely on.
class PluginFolder : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        // The process number keeps parallel runs apart, and the counter keeps tests within one run
        // apart.
        dir_ = fs::temp_directory_path() /
               ("zd-registry-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::create_directories(dir_);
        ZFBundleRegistry::resetForTesting();
    }
    void TearDown() override {
        // The callbacks made by recorder() point to this fixture, so the registry has to let go of
        // them before the fixture is destroyed.
        ZFBundleRegistry::resetForTesting();
        fs::remove_all(dir_);
    }
    // Writes a folder holding just an Info.plist with the given text and returns its path. The
    // text is not checked, so tests can pass broken descriptions too.
    fs::path bundle(const std::string& name, const std::string& info) {
        fs::create_directories(dir_ / name);
        std::ofstream(dir_ / name / "Info.plist") << info;
        return dir_ / name;
    }

    struct Delivery {
        std::string kind, item, bundle;
        fnd::Value description;
    };
    // Returns a callback that adds each item to deliveries_ under the given kind. A missing bundle
    // is noted as an empty name instead of being dereferenced.
    ZFBundleRegistry::Callback recorder(const std::string& kind) {
        return [this, kind](const std::string& item, const std::shared_ptr<fnd::Bundle>& b, const fnd::Value& d) {
            deliveries_.push_back({kind, item, b ? b->name() : "", d});
        };
    }

    fs::path dir_;
    std::vector<Delivery> deliveries_;
};

TEST_F(PluginFolder, ItemsReachTheirKindsOnceInAStableOrder) {
    // B is created before A, and Beta is written before Alpha. The expected order is Alpha, Beta,
    // Zeta, so it follows the names of bundles and items, not the order of creation.
    bundle("B.zdplugin", R"({ BundleItems = { Filters = { Zeta = { types = ( "t.z" ); }; }; }; })");
    bundle("A.zdplugin", R"({ BundleItems = {
        Filters = { Beta = { types = ( "t.b" ); }; Alpha = { types = ( "t.a" ); }; };
        Inspectors = { Grid = { group = 1; }; };
        Unclaimed = { Nobody = { }; };
    }; })");
    bundle("NotABundle", R"({ BundleItems = { Filters = { Hidden = { }; }; }; })");
    std::ofstream(dir_ / "File.zdplugin") << "not a folder";

    ZFBundleRegistry::registerItemKind("Filters", recorder("Filters"));
    ZFBundleRegistry::registerBundlesInFolder(dir_.string());
    // Grid and Nobody have no callback yet, NotABundle lacks the zdplugin extension and
    // File.zdplugin is not a folder, which leaves three filters.
    ASSERT_EQ(deliveries_.size(), 3u);
    EXPECT_EQ(deliveries_[0].item, "Alpha");
    EXPECT_EQ(deliveries_[0].bundle, "A");
    EXPECT_EQ(deliveries_[0].description["types"][0].stringValue(), "t.a");
    EXPECT_EQ(deliveries_[1].item, "Beta");
    EXPECT_EQ(deliveries_[2].item, "Zeta");
    EXPECT_EQ(deliveries_[2].bundle, "B");

    // A kind registered after the walk receives what was found for it.
    ZFBundleRegistry::registerItemKind("Inspectors", recorder("Inspectors"));
    ASSERT_EQ(deliveries_.size(), 4u);
    EXPECT_EQ(deliveries_[3].kind, "Inspectors");
    // In this property list format an unquoted 1 is read as text, hence the comparison with a
    // string.
    EXPECT_EQ(deliveries_[3].description["group"].stringValue(), "1");

    // Walking again delivers nothing twice; no module was loaded.
    ZFBundleRegistry::registerBundlesInFolder(dir_.string());
    EXPECT_EQ(deliveries_.size(), 4u);
    EXPECT_EQ(ZFBundleRegistry::registeredBundles().size(), 2u);
    // Descriptions are read from Info.plist alone. Opening a module is left until one of its
    // classes is needed.
    for (const auto& b : ZFBundleRegistry::registeredBundles()) EXPECT_EQ(b->moduleOpenCount(), 0);
}

TEST_F(PluginFolder, MalformedDescriptionsAreLoggedAndSkipped) {
    bundle("Bad.zdplugin", R"({ BundleItems = ( "not", "a", "dictionary" ); })");
    // Two faults in one bundle: Filters is an array where a dictionary is expected, and the item
    // under Other is text.
    bundle("Worse.zdplugin", R"({ BundleItems = { Filters = ( ); Other = { Item = "text"; }; }; })");
    bundle("Broken.zdplugin", "{ BundleItems = { ");
    bundle("Good.zdplugin", R"({ BundleItems = { Filters = { Fine = { }; }; }; })");
    // The first folder does not exist. The walk has to pass over it and still reach the second.
    ZFBundleRegistry::setPluginFolders({(dir_ / "missing").string(), dir_.string()});
    ZFBundleRegistry::registerItemKind("Filters", recorder("Filters"));
    ZFBundleRegistry::registerItemKind("Other", recorder("Other"));
    fnd::LogCapture log;
    ZFBundleRegistry::registerAllBundles();
    // Only the item from Good arrives. A bad bundle costs its own items and does not stop the
    // others, and the log names each bad one by its folder.
    ASSERT_EQ(deliveries_.size(), 1u);
    EXPECT_EQ(deliveries_[0].item, "Fine");
    EXPECT_TRUE(log.contains("Bad.zdplugin"));
    EXPECT_TRUE(log.contains("Worse.zdplugin"));
    EXPECT_TRUE(log.contains("Broken.zdplugin"));
}

TEST_F(PluginFolder, BundledClassLoadsItsBundleOnFirstUse) {
    auto plain = fnd::Bundle::bundleWithPath(bundle("Plain.zdplugin", "{ }").string());
    // Creating the record only stores the name, bundle and description. The first call to
    // bundledClass loads the bundle and looks up the class, and a second call gives the same class
    // again.
    auto record = ZFBundledClass::createBundledClassWithName("ZFTestBuiltInTool", plain, fnd::dict({{"k", 1}}));
    EXPECT_EQ(record->className(), "ZFTestBuiltInTool");
    EXPECT_EQ(record->description()["k"].intValue(), 1);
    EXPECT_FALSE(record->isLoaded());
    auto cls = record->bundledClass();
    ASSERT_TRUE(cls);
    EXPECT_TRUE(plain->isLoaded());
    EXPECT_TRUE(cls->make<Tool>());
    EXPECT_EQ(record->bundledClass(), cls);

    fnd::LogCapture log;
    // An unknown class name is accepted here and shows up only when the class is asked for, as an
    // empty result and a log entry.
    auto missing = ZFBundledClass::createBundledClassWithName("ZFTestNoSuchTool", plain, fnd::Value());
    EXPECT_FALSE(missing->bundledClass());
    EXPECT_TRUE(log.contains("ZFTestNoSuchTool"));

    fs::path brokenPath = bundle("Broken.zdplugin", R"({ BundleExecutable = "Broken.so"; })");
    // The file exists but is no shared library, so opening it fails.
    std::ofstream(brokenPath / "Broken.so") << "garbage";
    auto broken = fnd::Bundle::bundleWithPath(brokenPath.string());
    // Even a class that exists elsewhere is not answered from a bundle that did not load.
    auto fromBroken = ZFBundledClass::createBundledClassWithName("ZFTestBuiltInTool", broken, fnd::Value());
    EXPECT_FALSE(fromBroken->bundledClass());
    EXPECT_FALSE(fromBroken->bundledClass());
    // Two requests, but one attempt to open the module: the failure is remembered and not tried
    // again.
    EXPECT_EQ(broken->moduleOpenCount(), 1);
    EXPECT_TRUE(log.contains("Broken.zdplugin"));
}

TEST(ZFFileTypes, NativeTypesWin) {
    EXPECT_EQ(ZFUTIForFileExtensionPreferringNative("vss"), fnd::TypeVisioStencil);
    EXPECT_EQ(ZFUTIForFileExtensionPreferringNative("xcodeproj"), fnd::TypeXcodeProject);
    EXPECT_EQ(ZFUTIForFileExtensionPreferringNative("png"), fnd::TypePNG);
    EXPECT_EQ(ZFUTIForFileExtensionPreferringNative("nosuchext"), "");

    const fs::path dir = fs::temp_directory_path() / ("zd-zfuti-" + std::to_string(::getpid()));
    // These two are folders, since such documents are packages. They must be typed by their
    // extension and not as plain directories.
    fs::create_directories(dir / "Project.xcodeproj");
    fs::create_directories(dir / "Drawing.dravel");
    std::ofstream(dir / "shapes.vss") << "";
    EXPECT_EQ(ZFUTIForFileURLPreferringNative((dir / "Project.xcodeproj").string()), fnd::TypeXcodeProject);
    EXPECT_EQ(ZFUTIForFileURLPreferringNative((dir / "Drawing.dravel").string()), fnd::TypeDravelPackage);
    // Both a plain path and a file URL are accepted.
    EXPECT_EQ(ZFUTIForFileURLPreferringNative("file://" + (dir / "shapes.vss").string()), fnd::TypeVisioStencil);
    // A file that is not there is typed by its extension.
    EXPECT_EQ(ZFUTIForFileURLPreferringNative((dir / "gone.dvstencil").string()), fnd::TypeStencil);
    EXPECT_EQ(ZFUTIForFileURLPreferringNative((dir / "gone").string()), "");
    fs::remove_all(dir);
}

TEST(ZFUtilities, XMLDatesAndScratchNames) {
    const fnd::Date d = fnd::Date::fromUnixTime(1798227298);  // 2026-12-25T19:34:58Z
    const std::string s = ZFXMLDateString(d);
    EXPECT_EQ(s, "2026-12-25T19:34:58Z");
    fnd::Date back;
    ASSERT_TRUE(ZFDateFromXMLString(s, back));
    EXPECT_EQ(back, d);
    // Text that is not a date is refused through the return value, so callers must check it before
    // using the date.
    EXPECT_FALSE(ZFDateFromXMLString("yesterday", back));

    auto a = ZFScratchFileName("Preview", "png");
    auto b = ZFScratchFileName("Preview", "png");
    ASSERT_TRUE(a && b);
    // Equal arguments must still give different names, so two previews made in a row do not
    // overwrite each other.
    EXPECT_NE(*a, *b);
}

}  // namespace
