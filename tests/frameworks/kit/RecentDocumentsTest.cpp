// The Open Recent menu of the document controller: the desktop's limit on
// the number kept, the items it makes, and a chosen file that is gone.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "KitTestEnvironment.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/DocumentController.h"
#include "kit/Menu.h"
#include "kit/TestHooks.h"

namespace fs = std::filesystem;
using namespace kit;

namespace {

// Each test works in a directory of its own, named from the process id and the test name, so runs
// side by side do not share files. Alerts are answered at once and kept as text in alerts instead
// of waiting for a user.
class RecentDocuments : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        dir = fs::temp_directory_path() / ("kitrecent-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "config");
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // The old value is copied before setenv, which may overwrite what getenv points to.
        // hadConfig tells a variable set to nothing from one that was not set, so TearDown can
        // restore either state.
        savedConfig = old ? old : "";
        hadConfig = old != nullptr;
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        defaults = std::make_unique<fnd::UserDefaults>("");
        DocumentController::setShared(std::make_unique<DocumentController>());
        // The fixture keeps ownership of the defaults and hands over a raw pointer. TearDown
        // therefore replaces this controller while the defaults member is still alive.
        controller().setUserDefaults(defaults.get());
        kit::testing::setAlertResponder([this](const Alert& a) {
            alerts.push_back(a.messageText() + " | " + a.informativeText());
            return long(AlertFirstButtonReturn);
        });
    }
    void TearDown() override {
        // The responder captures this fixture, so it has to go before the fixture does.
        kit::testing::setAlertResponder(nullptr);
        app->processEvents();
        DocumentController::setShared(std::make_unique<DocumentController>());
        if (hadConfig) ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(dir);
        KitTest::TearDown();
    }
    DocumentController& controller() { return DocumentController::shared(); }
    // Opening the stream truncates the file, so it holds just the text of the latest call.
    void gtkSetting(const std::string& text) {
        fs::create_directories(dir / "config" / "gtk-3.0");
        std::ofstream(dir / "config" / "gtk-3.0" / "settings.ini") << "[Settings]\n" << text << "\n";
    }
    std::string touch(const std::string& relative) {
        fs::path p = dir / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        return p.string();
    }

    fs::path dir;
    std::string savedConfig;
    bool hadConfig = false;
    std::unique_ptr<fnd::UserDefaults> defaults;
    std::vector<std::string> alerts;
};

TEST_F(RecentDocuments, TheDesktopSettingLimitsTheList) {
    // Zero is a real limit and leaves the list empty. A missing file, a negative number, a word or
    // an unrelated key falls back to 10.
    struct Case {
        const char* setting;
        int limit;
    } cases[] = {{nullptr, 10}, {"gtk-recent-files-limit = 3", 3}, {"gtk-recent-files-limit=0", 0},
                 {"gtk-recent-files-limit = -1", 10}, {"gtk-recent-files-limit = many", 10},
                 {"gtk-theme-name = Adwaita", 10}};
    for (const Case& c : cases) {
        // Without this the settings file of the case before would still be there for a case that
        // expects another limit.
        fs::remove_all(dir / "config" / "gtk-3.0");
        if (c.setting) gtkSetting(c.setting);
        controller().clearRecentDocuments(nullptr);
        EXPECT_EQ(controller().maximumRecentDocumentCount(), c.limit) << (c.setting ? c.setting : "none");
        // Twelve distinct names exceed the largest limit, 10, so the size shows that the list was
        // cut. The files are not created: a path can be noted without existing.
        for (int i = 0; i < 12; ++i) {
            std::string name = std::to_string(i);
            name.insert(0, 1, 'f');
            controller().noteNewRecentDocumentURL((dir / name).string());
        }
        EXPECT_EQ(controller().recentDocumentURLs().size(), std::size_t(c.limit)) << (c.setting ? c.setting : "none");
    }
}

TEST_F(RecentDocuments, TheMenuListsTheDocumentsThenClearMenu) {
    const std::string a = touch("one/Plan.dravel"), b = touch("two/Plan.dravel"), c = touch("Notes.dravel");
    for (const auto& p : {a, b, c}) controller().noteNewRecentDocumentURL(p);
    Menu menu("Open Recent");
    // This item must vanish in the update: three documents, a separator and the clearing item make
    // exactly five.
    menu.addItem("stale", Selector("openRecentDocument:"));
    controller().updateRecentDocumentsMenu(menu);
    ASSERT_EQ(menu.numberOfItems(), 5u);
    // The last document noted comes first, so a, b, c are listed as c, b, a.
    EXPECT_EQ(menu.itemAt(0)->title(), "Notes.dravel");
    EXPECT_EQ(menu.itemAt(1)->title(), "Plan.dravel \u2014 two");  // alike names show their folder
    EXPECT_EQ(menu.itemAt(2)->title(), "Plan.dravel \u2014 one");
    // The title is shortened for display; the item carries the full path, which tells the two
    // plans apart.
    EXPECT_EQ(std::any_cast<std::string>(menu.itemAt(2)->representedObject()), a);
    EXPECT_TRUE(menu.itemAt(3)->isSeparatorItem());
    EXPECT_EQ(menu.itemAt(4)->action(), Selector("clearRecentDocuments:"));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(menu.itemAt(i)->action(), Selector("openRecentDocument:"));

    controller().clearRecentDocuments(nullptr);
    controller().updateRecentDocumentsMenu(menu);
    // With no documents the separator goes too, and just the clearing item is left.
    ASSERT_EQ(menu.numberOfItems(), 1u);
    EXPECT_FALSE(Menu::validateItem(*menu.itemAt(0)));  // nothing to clear
}

TEST_F(RecentDocuments, AMissingFileIsDroppedWithAMessage) {
    const std::string kept = touch("Kept.dravel"), gone = touch("Gone.dravel");
    controller().noteNewRecentDocumentURL(kept);
    controller().noteNewRecentDocumentURL(gone);
    // The file goes after it was noted, so the menu still lists it, and its absence comes to light
    // when the item is chosen.
    fs::remove(gone);
    Menu menu("Open Recent");
    controller().updateRecentDocumentsMenu(menu);
    ASSERT_EQ(menu.itemAt(0)->title(), "Gone.dravel");
    ASSERT_TRUE(menu.itemAt(0)->performAction());
    // Running the pending events first lets the count hold whether the alert comes during the
    // action or after it.
    app->processEvents();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Gone.dravel"), std::string::npos);
    EXPECT_NE(alerts[0].find("removed from Open Recent"), std::string::npos);
    EXPECT_EQ(controller().recentDocumentURLs(), std::vector<std::string>{kept});
}

}  // namespace
