/*
 * Checks a settings store with two layers: values the application has set, which are saved to a
 * property list file, and registered defaults, which answer when nothing is set. Tests of saving
 * use a path in a temporary directory and read back through a second UserDefaults object or the
 * plain file reader, so a value must really have passed through the disk. Others cover type
 * conversion, change observers and values the file format cannot hold. The location test needs no
 * fixture but alters process environment variables, which it must put back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"

using namespace fnd;
namespace fs = std::filesystem;

namespace {

struct DefaultsFixture : ::testing::Test {
    fs::path dir;
    std::string file;
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "defaults-XXXXXX").string();
        // mkdtemp replaces the trailing X characters in place, so it needs a writable buffer, and
        // dir can be taken from it only afterwards. A failure here keeps the test body from
        // running.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // The "sub" directory is not created here, so a successful save also shows that the store
        // creates missing parent directories.
        file = (dir / "sub" / "com.zorvworks.zorvdravel.plist").string();
    }
    // Runs after the locals of the test body are gone, so a store that saves in its destructor
    // still finds the directory.
    void TearDown() override { fs::remove_all(dir); }
};

}  // namespace

TEST_F(DefaultsFixture, ApplicationDomainWinsOverRegistration) {
    UserDefaults d(file);
    d.registerDefaults(dict({{"Sticky Behavior", 1}, {"GuidesColor", "blue"}}));
    EXPECT_EQ(d.integerForKey("Sticky Behavior"), 1);
    d.setInteger("Sticky Behavior", 2);
    EXPECT_EQ(d.integerForKey("Sticky Behavior"), 2);
    // Looks past the stored 2 to the registered layer, which setting a value leaves untouched.
    EXPECT_EQ(d.registeredDefault("Sticky Behavior").integerValue(), 1);
    d.removeObjectForKey("Sticky Behavior");
    EXPECT_EQ(d.integerForKey("Sticky Behavior"), 1);
    EXPECT_FALSE(d.hasApplicationValue("Sticky Behavior"));
    EXPECT_TRUE(d.objectForKey("Missing").isNull());
    d.setObject("GuidesColor", Value());  // null removes
    EXPECT_EQ(d.stringForKey("GuidesColor"), "blue");
}

// Strings are parsed on reading, so "42.75" gives 42 as an integer and 42.75 as a double. The real
// 2.5 is cut to 2, and true counts as 1. A type with no sensible conversion gives an empty result:
// a list read as a string, or a map read as an array.
TEST_F(DefaultsFixture, TypedGettersConvertLikeThePlatform) {
    UserDefaults d("");
    d.setObject("yes", "YES");
    d.setObject("true", "true");
    d.setObject("one", "1");
    d.setObject("no", "NO");
    d.setObject("num", "42.75");
    d.setObject("real", 2.5);
    d.setObject("int", 7);
    d.setObject("flag", true);
    d.setObject("list", array({1, "a"}));
    d.setObject("map", dict({{"k", 1}}));
    EXPECT_TRUE(d.boolForKey("yes"));
    EXPECT_TRUE(d.boolForKey("true"));
    EXPECT_TRUE(d.boolForKey("one"));
    EXPECT_FALSE(d.boolForKey("no"));
    EXPECT_FALSE(d.boolForKey("missing"));
    EXPECT_EQ(d.integerForKey("num"), 42);
    EXPECT_DOUBLE_EQ(d.doubleForKey("num"), 42.75);
    EXPECT_EQ(d.integerForKey("real"), 2);
    EXPECT_DOUBLE_EQ(d.doubleForKey("int"), 7);
    EXPECT_EQ(d.integerForKey("flag"), 1);
    EXPECT_EQ(d.stringForKey("int"), "7");
    EXPECT_EQ(d.stringForKey("list"), "");
    EXPECT_EQ(d.arrayForKey("list").size(), 2u);
    EXPECT_TRUE(d.arrayForKey("map").empty());
    EXPECT_EQ(d.dictionaryForKey("map").at("k").integerValue(), 1);
}

TEST_F(DefaultsFixture, PersistsAtomicallyAndReadsBack) {
    {
        UserDefaults d(file);
        d.registerDefaults(dict({{"registered", 5}}));
        // Nested containers, one of them empty, must survive the round trip as well as plain
        // scalars.
        d.setObject("Style Shelf", array({dict({{"GraphicType", "Shape"}}), dict({})}));
        d.setDouble("LMGraphVizLayoutDelay", 0.25);
        EXPECT_TRUE(d.hasUnsavedChanges());
        ASSERT_TRUE(d.synchronize().ok());
        EXPECT_FALSE(d.hasUnsavedChanges());
        // No temporary files are left beside it.
        int files = 0;
        // An atomic save writes elsewhere and then renames, so a leftover would show up as a
        // second entry in this directory.
        for ([[maybe_unused]] auto& e : fs::directory_iterator(fs::path(file).parent_path())) ++files;
        EXPECT_EQ(files, 1);
    }
    // Read without a UserDefaults object, so that a registered default cannot stand in for a value
    // missing from the file.
    auto onDisk = readPropertyListFile(file);
    ASSERT_TRUE(onDisk.ok());
    EXPECT_FALSE(onDisk->contains("registered"));  // the registration domain is not saved
    EXPECT_TRUE(onDisk->contains("Style Shelf"));

    UserDefaults again(file);
    EXPECT_DOUBLE_EQ(again.doubleForKey("LMGraphVizLayoutDelay"), 0.25);
    EXPECT_EQ(again.arrayForKey("Style Shelf")[0]["GraphicType"].stringValue(), "Shape");
}

// Each temporary dies at the end of its statement. The first has to write without a call to
// synchronize, and the second can know the value only from the file.
TEST_F(DefaultsFixture, DestructorWritesUnsavedChanges) {
    { UserDefaults(file).setBool("ExpandedTools", true); }
    EXPECT_TRUE(UserDefaults(file).boolForKey("ExpandedTools"));
}

TEST_F(DefaultsFixture, UnreadableFileIsMovedAsideNotOverwritten) {
    // An output stream does not create directories, so the parent must exist before the broken
    // file can be written.
    fs::create_directories(fs::path(file).parent_path());
    { std::ofstream(file) << "<plist><dict><key>broken"; }
    LogCapture log;
    // A failed load is reported through lastStatus while the object stays usable. After the next
    // successful save the damaged file is found under the longer name and the new one in its
    // place.
    UserDefaults d(file);
    EXPECT_FALSE(d.lastStatus().ok());
    d.setBool("x", true);
    ASSERT_TRUE(d.synchronize().ok());
    EXPECT_TRUE(fs::exists(file + ".unreadable"));
    EXPECT_TRUE(UserDefaults(file).boolForKey("x"));
}

// What counts is the value a reader would get, not which layer holds it. For GuidesColor it goes
// from nothing to blue, red and then green, which makes three calls although six statements touch
// the key.
TEST_F(DefaultsFixture, ObserversSeeEffectiveChangesOnly) {
    UserDefaults d("");
    std::vector<std::string> seen, any;
    // The callback reads the store again, so it must run after the change is in place; otherwise
    // it would record the previous color.
    auto t = d.addObserver("GuidesColor", [&](const std::string& k) { seen.push_back(k + "=" + d.stringForKey(k)); });
    auto t2 = d.addObserver("", [&](const std::string& k) { any.push_back(k); });
    d.registerDefaults(dict({{"GuidesColor", "blue"}}));  // effective value appears
    d.setString("GuidesColor", "red");
    d.setString("GuidesColor", "red");                    // same value: nobody called
    d.registerDefaults(dict({{"GuidesColor", "green"}})); // shadowed by the stored value
    d.removeObjectForKey("GuidesColor");                  // back to the (new) default
    d.setString("GuidesColor", "green");                  // stored, but the effective value is unchanged
    d.setString("Other", "x");
    EXPECT_EQ(seen, (std::vector<std::string>{"GuidesColor=blue", "GuidesColor=red", "GuidesColor=green"}));
    EXPECT_EQ(any, (std::vector<std::string>{"GuidesColor", "GuidesColor", "GuidesColor", "Other"}));
    // Dropping the returned object ends the subscription, so the change to black adds no fourth
    // entry.
    t.reset();
    d.setString("GuidesColor", "black");
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(DefaultsFixture, ChangesPostTheDidChangeNotification) {
    UserDefaults d("");
    std::string key;
    // The shared center is used here, and passing &d limits the observer to changes of this one
    // store.
    auto t = NotificationCenter::defaultCenter().addObserver(UserDefaultsDidChangeNotification, &d,
                                                            [&](const Notification& n) { key = n.info("key").stringValue(); });
    d.setInteger("Dravel Tool Line Selection", 3);
    EXPECT_EQ(key, "Dravel Tool Line Selection");
}

TEST(UserDefaultsLocation, FollowsXDGConfigHome) {
    // The text is copied because a later setenv may invalidate the pointer from getenv. An empty
    // optional stands for a variable that was not set at all, which restore has to unset again.
    auto saved = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    };
    // Both values must be saved before the first setenv, or the originals would be lost.
    auto xdg = saved("XDG_CONFIG_HOME"), home = saved("HOME");
    setenv("XDG_CONFIG_HOME", "/tmp/zd-config", 1);
    EXPECT_EQ(UserDefaults::standardLocation(), "/tmp/zd-config/zorvdravel/com.zorvworks.zorvdravel.plist");
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);  // not absolute: ignored, as the XDG rules say
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(UserDefaults::standardLocation(), "/home/someone/.config/zorvdravel/com.zorvworks.zorvdravel.plist");
    // The checks above use EXPECT, which does not return early, so the environment is restored
    // even when a comparison fails.
    restore("XDG_CONFIG_HOME", xdg);
    restore("HOME", home);
}

TEST_F(DefaultsFixture, AValueTheFileCannotHoldIsRefusedAloneAndTheRestIsSaved) {
    LogCapture log;
    {
        UserDefaults d(file);
        d.setObject("Name", Value("caf\xE9"));  // not UTF-8
        // One bad string inside a container makes the whole entry refused, including its valid
        // "ok" member.
        d.setObject("Nested", dict({{"ok", 1}, {"bad", Value("\xFF")}}));
        // The literal is split because a hex escape would otherwise take the b as another digit.
        // The explicit length 3 covers a, the control byte and b.
        d.setObject("Control", Value(std::string("a\x01" "b", 3)));  // written as U+FFFD
        d.setInteger("Zoom", 3);
        // Refusal happens when the value is set, not when the file is written, so one bad entry
        // cannot make the later saves fail.
        EXPECT_TRUE(d.objectForKey("Name").isNull());
        EXPECT_TRUE(d.objectForKey("Nested").isNull());
        ASSERT_TRUE(d.synchronize().ok());
        d.setInteger("Zoom", 4);  // later changes still save
        ASSERT_TRUE(d.synchronize().ok());
    }
    EXPECT_TRUE(log.contains("“Name” is not kept"));
    EXPECT_TRUE(log.contains("“Nested” is not kept"));
    UserDefaults back(file);
    EXPECT_EQ(back.integerForKey("Zoom"), 4);
    // The single control byte comes back as the three UTF-8 bytes of U+FFFD, so the string grows
    // from 3 bytes to 5.
    EXPECT_EQ(back.stringForKey("Control"), "a\xEF\xBF\xBD" "b");
}

// Converting a double outside the range of the integer type is undefined in C++, so such values
// must be limited before the cast. "1e300" becomes the largest value, "-3.7" is cut toward zero to
// -3, and text that is no number gives 0.
TEST_F(DefaultsFixture, IntegersReadFromStringsAreClampedNotCast) {
    UserDefaults d(file);
    const std::vector<std::pair<const char*, std::int64_t>> cases = {
        {"12", 12}, {"-3.7", -3}, {"1e300", INT64_MAX}, {"-1e300", INT64_MIN}, {"nan", 0}, {"words", 0}};
    for (const auto& [text, expected] : cases) {
        d.setObject("Setting", Value(text));
        EXPECT_EQ(d.integerForKey("Setting"), expected) << text;
    }
}
