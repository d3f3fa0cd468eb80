/*
 * Checks how localized strings are found in `.strings` files, which each test writes to a
 * temporary directory before looking keys up through a plug-in bundle or the main bundle. A table
 * that has been looked up stays cached until `flushStringTables`, so the fixture flushes before
 * and after each test to keep tables from leaking between them.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/Strings.h"

namespace fs = std::filesystem;
using namespace fnd;

namespace {

class StringTables : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates test runs that go on at the same time, and the counter
        // separates tests within one process.
        static int serial = 0;
        dir_ = fs::temp_directory_path() /
               ("zd-strings-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::create_directories(dir_ / "Plugin.zdplugin" / "resources");
        fs::create_directories(dir_ / "main");
        flushStringTables();
    }
    void TearDown() override {
        // The main bundle path outlives the fixture, so it's replaced before the directory it may
        // name is removed.
        Bundle::setMainBundlePath("");
        flushStringTables();
        fs::remove_all(dir_);
    }
    // The temporary stream is closed at the end of the statement, so a lookup that follows reads
    // the complete text. Writing to an existing path replaces its content.
    void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    fs::path dir_;
};

TEST_F(StringTables, LookupByTableAndKeyWithFallbacks) {
    // The file itself contains `\"` inside the second key, which the parser turns into plain
    // quotes. "List" has an array as its value.
    write(dir_ / "Plugin.zdplugin" / "resources" / "UndoStrings.strings",
          "/* Undo action names */\n\"Move\" = \"Move Graphics\";\n\"Quoted \\\"key\\\"\" = \"Zitat\";\n"
          "\"List\" = ( \"a\", \"b\" );\n");
    write(dir_ / "Plugin.zdplugin" / "resources" / "Localizable.strings", "\"Cancel\" = \"Abort\";");
    auto bundle = Bundle::bundleWithPath((dir_ / "Plugin.zdplugin").string());
    ASSERT_TRUE(bundle);

    EXPECT_EQ(localizedString("Move", "UndoStrings", bundle.get()), "Move Graphics");
    EXPECT_EQ(localizedString("Quoted \"key\"", "UndoStrings", bundle.get()), "Zitat");
    // The member function takes key, value and table, a different order from the free function.
    EXPECT_EQ(bundle->localizedString("Move", "", "UndoStrings"), "Move Graphics");
    // Missing key: the given value, else the key itself.
    EXPECT_EQ(localizedString("Resize", "UndoStrings", bundle.get()), "Resize");
    EXPECT_EQ(localizedString("Resize", "UndoStrings", bundle.get(), "Resize Graphics"), "Resize Graphics");
    // A value that is not a string is not used.
    EXPECT_EQ(localizedString("List", "UndoStrings", bundle.get()), "List");
    // Missing table, and the default table.
    EXPECT_EQ(localizedString("Move", "NoSuchTable", bundle.get()), "Move");
    EXPECT_EQ(localizedString("Cancel", "", bundle.get()), "Abort");
}

TEST_F(StringTables, TablesAreReadOnce) {
    const fs::path table = dir_ / "Plugin.zdplugin" / "resources" / "Once.strings";
    write(table, "\"a\" = \"first\";");
    auto bundle = Bundle::bundleWithPath((dir_ / "Plugin.zdplugin").string());
    EXPECT_EQ(localizedString("a", "Once", bundle.get()), "first");
    write(table, "\"a\" = \"second\";");
    // The file has changed on disk, but the cached table still answers until the flush below.
    EXPECT_EQ(localizedString("a", "Once", bundle.get()), "first");
    flushStringTables();
    EXPECT_EQ(localizedString("a", "Once", bundle.get()), "second");
}

TEST_F(StringTables, MalformedTableIsLoggedOnceAndFallsBackOnKeys) {
    // The first table lacks a closing quote. The second is well formed but holds an array at the
    // top level, where keys can't be looked up.
    write(dir_ / "Plugin.zdplugin" / "resources" / "Broken.strings", "\"a\" = \"unterminated;");
    write(dir_ / "Plugin.zdplugin" / "resources" / "Array.strings", "( \"a\", \"b\" )");
    auto bundle = Bundle::bundleWithPath((dir_ / "Plugin.zdplugin").string());
    LogCapture log;
    EXPECT_EQ(localizedString("a", "Broken", bundle.get()), "a");
    // The repeated lookup must not log again, so a failed read has to be remembered as well; the
    // count for this file stays at 1.
    EXPECT_EQ(localizedString("a", "Broken", bundle.get()), "a");
    EXPECT_EQ(localizedString("a", "Array", bundle.get()), "a");
    EXPECT_EQ(log.count("Broken.strings"), 1u);
    EXPECT_EQ(log.count("Array.strings"), 1u);
}

TEST_F(StringTables, MainBundleByDefault) {
    write(dir_ / "main" / "Localizable.strings", "\"OK\" = \"Okay\";");
    // Here the table lies directly in the bundle directory, with no `resources` folder.
    Bundle::setMainBundlePath((dir_ / "main").string());
    EXPECT_EQ(localizedString("OK"), "Okay");
    EXPECT_EQ(localizedString("Other"), "Other");
}

}  // namespace
