/*
 * Tests making objects by class name and reading bundles from folders. The class test works on the
 * process-wide registry and does not take out the names it adds. The bundle tests share a fixture
 * that gives each test its own temporary folder: a test builds a bundle there with make and write,
 * opens it through Bundle::bundleWithPath and checks what it answers. Where a log line matters, a
 * LogCapture is set up before the call that should leave it.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/Bundle.h"
#include "foundation/ClassRegistry.h"
#include "foundation/Log.h"

namespace fs = std::filesystem;
using namespace fnd;

namespace {

struct Shape {
    virtual ~Shape() = default;
    virtual std::string name() const = 0;
};
struct Circle : Shape {
    std::string name() const override { return "circle"; }
};
// Has no tie to Circle, so asking for a Circle as this type has to be refused, not cast.
struct Unrelated {
    virtual ~Unrelated() = default;
};
// The constructor throws, so no object ever exists and name() cannot be reached.
struct Exploding : Shape {
    Exploding() { throw std::runtime_error("boom"); }
    std::string name() const override { return "never"; }
};

}  // namespace

// Stands outside the test bodies, so the first test finds "Circle" without adding it.
ZD_REGISTER_CLASS(Circle, Shape);

namespace {

TEST(ClassRegistry, StaticRegistrationAndTypedMaking) {
    auto& r = ClassRegistry::shared();
    ASSERT_TRUE(r.contains("Circle"));
    auto a = r.make<Shape>("Circle");
    auto b = r.make<Shape>("Circle");
    ASSERT_TRUE(a && b);
    // Each call to make builds a new object; the registry does not hand out one shared instance.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->name(), "circle");
    // The class comes from the test program itself, so its entry names no bundle.
    EXPECT_FALSE(r.lookup("Circle")->bundle());

    LogCapture log;
    // Asked as the wrong base class: nothing, and a line that says why.
    EXPECT_FALSE(r.make<Unrelated>("Circle"));
    EXPECT_TRUE(log.contains("Circle"));
    EXPECT_FALSE(r.make<Shape>("NoSuchClass"));

    // A factory that throws answers nothing; the exception stays inside.
    r.add<Exploding, Shape>("Exploding");
    EXPECT_FALSE(r.make<Shape>("Exploding"));
    EXPECT_TRUE(log.contains("boom"));

    // Registering a name again replaces the class.
    r.add("Replaceable", typeid(Shape).name(), [] { return std::shared_ptr<void>(std::make_shared<Circle>()); });
    // Exploding makes the replacement visible: the Circle factory would have answered an object,
    // so a null result shows that the second entry is in use.
    r.add<Exploding, Shape>("Replaceable");
    EXPECT_FALSE(r.make<Shape>("Replaceable"));
}

class BundleOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates parallel runs and the serial separates tests within one run.
        // Paths must not repeat, because bundleWithPath answers one object per folder.
        static int serial = 0;
        dir_ = fs::temp_directory_path() /
               ("zd-bundle-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // An empty info writes no Info.plist, which gives a bundle folder without a description. The
    // temporary stream closes at the end of its statement, so the text is on disk before a bundle
    // reads it.
    fs::path make(const std::string& name, const std::string& info) {
        fs::path p = dir_ / name;
        fs::create_directories(p);
        if (!info.empty()) std::ofstream(p / "Info.plist") << info;
        return p;
    }
    void write(const fs::path& p, const std::string& text) {
        // An ofstream does not create folders, so the parents of a path such as
        // resources/Icons/star.png have to come first.
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    fs::path dir_;
};

TEST_F(BundleOnDisk, DescriptionAndResources) {
    fs::path p = make("Sample.zdplugin", R"({ BundleIdentifier = "com.example.Sample"; Extra = (1, 2); })");
    write(p / "resources" / "Colors.plist", "{ }");
    // Written before "a", so the order checked below cannot come from the order of creation.
    write(p / "resources" / "b.dravel-shortcuts", "x");
    write(p / "resources" / "a.dravel-shortcuts", "x");
    write(p / "resources" / "Icons" / "star.png", "x");

    auto bundle = Bundle::bundleWithPath(p.string());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle, Bundle::bundleWithPath(p.string() + "/"));  // one object per folder
    EXPECT_EQ(bundle->bundleIdentifier(), "com.example.Sample");
    // The description holds no name, so it comes from the folder: "Sample.zdplugin" gives
    // "Sample".
    EXPECT_EQ(bundle->name(), "Sample");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("Extra").size(), 2u);
    EXPECT_EQ(Bundle::bundleWithIdentifier("com.example.Sample"), bundle);
    EXPECT_FALSE(Bundle::bundleWithIdentifier("com.example.None"));

    EXPECT_EQ(bundle->resourcePath(), (p / "resources").string());
    EXPECT_EQ(bundle->pathForResource("Colors", "plist"), (p / "resources" / "Colors.plist").string());
    EXPECT_EQ(bundle->pathForResource("Colors.plist"), (p / "resources" / "Colors.plist").string());
    EXPECT_EQ(bundle->pathForResource("star", "png", "Icons"), (p / "resources" / "Icons" / "star.png").string());
    EXPECT_EQ(bundle->pathForResource("Missing", "plist"), "");
    const auto sets = bundle->pathsForResourcesOfType("dravel-shortcuts");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(fs::path(sets[0]).filename(), "a.dravel-shortcuts");

    // Nothing to load: loading succeeds without a module.
    EXPECT_TRUE(bundle->load());
    EXPECT_TRUE(bundle->isLoaded());
    // The description names no executable, so load has nothing to open and the count stays at 0.
    EXPECT_EQ(bundle->moduleOpenCount(), 0);
}

TEST_F(BundleOnDisk, FolderWithoutResourcesSubfolderHoldsItsResources) {
    fs::path p = make("Main", "");
    write(p / "Strings.strings", "x");
    auto bundle = Bundle::bundleWithPath(p.string());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->resourcePath(), p.string());
    EXPECT_EQ(bundle->bundleIdentifier(), "");
    EXPECT_NE(bundle->pathForResource("Strings", "strings"), "");
    // A missing path and, below, a plain file both answer null: a bundle has to be a folder.
    EXPECT_FALSE(Bundle::bundleWithPath((dir_ / "none").string()));
    write(dir_ / "plainfile", "x");
    EXPECT_FALSE(Bundle::bundleWithPath((dir_ / "plainfile").string()));
}

TEST_F(BundleOnDisk, UnreadableDescriptionIsLoggedAndEmpty) {
    LogCapture log;
    auto bundle = Bundle::bundleWithPath(make("Bad.zdplugin", "{ unterminated = ").string());
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->infoDictionary().isDictionary());
    EXPECT_TRUE(bundle->infoDictionary().empty());
    EXPECT_TRUE(log.contains("Bad.zdplugin"));
}

TEST_F(BundleOnDisk, ModuleThatFailsToLoadIsTriedOnce) {
    fs::path p = make("Broken.zdplugin", R"({ BundleExecutable = "Broken.so"; })");
    // The two bundles fail in different ways: this file exists but is no shared library, while
    // Missing.so is not there at all.
    write(p / "Broken.so", "garbage");
    auto broken = Bundle::bundleWithPath(p.string());
    fs::path q = make("Missing.zdplugin", R"({ BundleExecutable = "Missing.so"; })");
    auto missing = Bundle::bundleWithPath(q.string());

    LogCapture log;
    for (const auto& bundle : {broken, missing}) {
        // The second round must answer the same error from memory. After two calls the open count
        // is still 1.
        for (int i = 0; i < 2; ++i) {
            Status s = bundle->load();
            ASSERT_FALSE(s);
            EXPECT_TRUE(s.error().is(PlatformErrorDomain, ExecutableLoadError));
            EXPECT_FALSE(s.error().failureReason.empty());
        }
        EXPECT_FALSE(bundle->isLoaded());
        EXPECT_EQ(bundle->moduleOpenCount(), 1);
        EXPECT_EQ(bundle->functionPointerForName("zd_register_classes"), nullptr);
    }
    // Four calls to load leave two lines, one for each bundle.
    EXPECT_EQ(log.count("Could not load the bundle"), 2u);
}

TEST_F(BundleOnDisk, MainBundleCanBeSetForTests) {
    fs::path p = make("resources", R"({ BundleIdentifier = "com.example.MainForTest"; })");
    Bundle::setMainBundlePath(p.string());
    // Compared in canonical form, since the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(Bundle::mainBundle()->bundlePath(), fs::weakly_canonical(p).string());
    EXPECT_EQ(Bundle::bundleWithIdentifier("com.example.MainForTest"), Bundle::mainBundle());
    Bundle::setMainBundlePath("");
    EXPECT_TRUE(Bundle::mainBundle());
}

}  // namespace
