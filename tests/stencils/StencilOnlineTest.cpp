/*
 * Checks the stencil browser's online search, from the row helpers up to a full download. The
 * first tests call the row's static functions for height, file name and storage directly. The
 * fixture then runs a local HTTP server, puts its address in the user defaults and points the
 * stencil library at temporary folders, so that a browser made in a test searches that server.
 * Results pass from the server to the source list and on to the detail pane, and a finished
 * download lands in the user folder. The defaults, folders and alert responder outlive a test, so
 * the fixture undoes them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "StencilTestSupport.h"
#include "ZorvLibrary/ZLLibrary.h"
#include "frameworks/ZorvLibrary/LocalHTTPServer.h"
#include "kit/Alert.h"
#include "kit/TestHooks.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDKessavaleView.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilLibrary.h"
#include "stencils/ZDStencilNavigationController.h"

using namespace stenciltest;
using Row = ZDStencilDetailController::Row;

namespace {

TEST(KessavaleRow, HeightsFollowTheDescription) {
    // These values fit a minimum of 133 and a margin of 53 around the description: 80 + 53 = 133
    // just reaches the minimum, while 100 + 53 = 153 goes past it.
    EXPECT_EQ(ZDKessavaleView::heightForDescriptionHeight(0), 133);
    EXPECT_EQ(ZDKessavaleView::heightForDescriptionHeight(80), 133);
    EXPECT_EQ(ZDKessavaleView::heightForDescriptionHeight(100), 153);
    ZLItem none("1", "Gear", std::nullopt, "", "", "");
    EXPECT_EQ(ZDKessavaleView::heightForWidth(200, none), 133);
    EXPECT_EQ(ZDKessavaleView::heightForWidth(900, none), 133);
    std::string longText;
    for (int i = 0; i < 60; ++i) longText += "switches and routers ";
    ZLItem wordy("2", "Gear", longText, "", "", "");
    EXPECT_GT(ZDKessavaleView::heightForWidth(300, wordy), 133);
    // A narrower row wraps the same text into at least as many lines, so its height may be equal
    // but never smaller.
    EXPECT_GE(ZDKessavaleView::heightForWidth(300, wordy), ZDKessavaleView::heightForWidth(600, wordy));
}

TEST(KessavaleRow, DownloadedNamesAreChecked) {
    // A "/" becomes ":", which turns the whole name into one path component, and the leading dot
    // is judged on the result: "a/../b" passes, "../../escape" does not. The last case gives its
    // length, 5, because a plain literal would end at the NUL and test the name "nul" instead.
    struct Case {
        std::string name;
        bool ok;
        std::string stored;
    } cases[] = {{"Gear.dvstencil", true, "Gear.dvstencil"},
                 {"net/gear.dvstencil", true, "net:gear.dvstencil"},
                 // A name that would start with "." lands as a hidden file: refused.
                 {"../../etc/passwd", false, ""},
                 {"../../escape.dvstencil", false, ""},
                 {".hidden.dvstencil", false, ""},
                 {"/lead.dvstencil", true, ":lead.dvstencil"},
                 {"a/../b.dvstencil", true, "a:..:b.dvstencil"},
                 {"..", false, ""},
                 {".", false, ""},
                 {"", false, ""},
                 {"bad\nname.dvstencil", false, ""},
                 {std::string("nul\0x", 5), false, ""}};
    for (const Case& c : cases) {
        auto r = ZDKessavaleView::safeFileName(c.name);
        EXPECT_EQ(r.ok(), c.ok) << c.name;
        if (r.ok()) { EXPECT_EQ(r.value(), c.stored); }
        else EXPECT_EQ(r.error().localizedDescription, "The downloaded stencil has an unusable name.") << c.name;
    }
    // Each download has its own folder.
    auto a = ZDKessavaleView::storeDownload({"x/y.dvstencil", "one"});
    // The same name with other contents: reading "one" back from the first path below shows that
    // the second download did not overwrite it.
    auto b = ZDKessavaleView::storeDownload({"x/y.dvstencil", "two"});
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    EXPECT_NE(fs::path(a.value()).parent_path(), fs::path(b.value()).parent_path());
    EXPECT_EQ(fs::path(a.value()).filename(), "x:y.dvstencil");
    std::ifstream in(a.value());
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "one");
    // No fixture cleans up after this test, so it removes both download folders itself.
    fs::remove_all(fs::path(a.value()).parent_path());
    fs::remove_all(fs::path(b.value()).parent_path());
}

class OnlineBrowserTest : public StencilTest {
protected:
    void SetUp() override {
        StencilTest::SetUp();
        user = root / "Stencils";
        fs::create_directories(user);
        ZDStencilLibrary::setStencilFolders({(root / "shipped").string(), user.string()});
        // A real stencil file as the service's download.
        writeStencil(root / "served.dvstencil", {{"Served", {{"Router"}}}});
        // Read as binary so that the served bytes equal the file's. The file lies outside both
        // stencil folders, which keeps it out of the library's own stencils.
        std::ifstream in(root / "served.dvstencil", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        served = ss.str();
        fnd::UserDefaults::standardUserDefaults().setString(ZLLibraryServiceURLKey, server.base());
    }
    void TearDown() override {
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(ZLLibraryServiceURLKey);
        kit::testing::setAlertResponder(nullptr);
        ZDStencilLibrary::setStencilFolders({});
        StencilTest::TearDown();
    }
    testhttp::LocalHTTPServer server;
    fs::path user;
    std::string served;
};

TEST_F(OnlineBrowserTest, OnlineResultsDownloadIntoTheUserFolderAndShow) {
    server.on("/search?q=gear", {200, R"({"results": [
        {"id": "a", "name": "Gear", "description": "Routers", "data": "/files/a", "filename": "Net/Gear.dvstencil"},
        {"id": "b", "name": "Broken", "data": "/files/b", "filename": "Broken.dvstencil"}]})"});
    // Nothing is registered for "/files/b", which is what makes the download of "Broken" fail.
    server.on("/files/a", {200, served, "application/octet-stream", 0, 3});
    ZDIAllStencils browser;
    browser.view()->setFrameSize({700, 500});
    ZDStencilNavigationController& nav = browser.navigationController();
    browser.setSearchString("gear");
    ASSERT_TRUE(runUntil([&] { return !nav.isOnlineSearchRunning(); }));
    long marker = -1;
    for (std::size_t i = 0; i < nav.rows().size(); ++i)
        if (nav.rows()[i].item->kind == ZDStencilSourceItem::OnlineResults) marker = static_cast<long>(i);
    // Stops here if no online row was found, before -1 is cast to an unsigned index.
    ASSERT_GE(marker, 0);
    ASSERT_EQ(nav.rows()[static_cast<std::size_t>(marker)].item->children.size(), 2u);
    // Selecting the online rows shows them in the detail pane.
    nav.selectRows({marker + 1, marker + 2});
    ZDStencilDetailController& detail = browser.detailController();
    ASSERT_EQ(detail.rows().size(), 2u);
    EXPECT_EQ(detail.rows()[0].kind, Row::Online);
    EXPECT_EQ(detail.rows()[1].height, 133);
    // The broken one fails: shown, and its button works again.
    int alerts = 0;
    kit::testing::setAlertResponder([&](const kit::Alert&) {
        ++alerts;
        return 1000L;
    });
    // Picks the items by name, so the test does not depend on the order of the rows.
    auto broken = detail.rows()[0].onlineItem->name() == "Broken" ? detail.rows()[0].onlineItem : detail.rows()[1].onlineItem;
    detail.downloadOnlineItem(broken);
    // The flag is set as soon as the call returns; the failure arrives only while runUntil waits.
    EXPECT_TRUE(detail.onlineState(*broken).downloading);
    ASSERT_TRUE(runUntil([&] { return alerts == 1; }));
    EXPECT_FALSE(detail.onlineState(*broken).downloading);
    // The good one lands in the user folder, with ":" for "/", and is shown.
    auto gear = broken == detail.rows()[0].onlineItem ? detail.rows()[1].onlineItem : detail.rows()[0].onlineItem;
    detail.downloadOnlineItem(gear);
    // Two waits, because the file can exist before the detail pane has selected and loaded it.
    ASSERT_TRUE(runUntil([&] { return fs::exists(user / "Net:Gear.dvstencil"); }));
    ASSERT_TRUE(runUntil([&] { return !detail.selectedStencils().empty() && !detail.isLoading(); }));
    EXPECT_EQ(detail.selectedStencils().front(), (user / "Net:Gear.dvstencil").string());
    EXPECT_EQ(alerts, 1);
    // The search runs again and lists the local copy, which the source list selects.
    const std::string local = (user / "Net:Gear.dvstencil").string();
    // Gives an empty path unless exactly one row is selected, so the wait below cannot end on a
    // multiple selection. The rows are read afresh on each call because the repeated search
    // changes them.
    auto selectedPath = [&] {
        const auto& sel = nav.selectedRows();
        return sel.size() == 1 ? nav.rows()[static_cast<std::size_t>(sel[0])].item->path : std::string();
    };
    ASSERT_TRUE(runUntil([&] { return selectedPath() == local; })) << "the source list still shows the online result";
    const ZDStencilSourceItem& results = nav.topLevelItems().front();
    ASSERT_EQ(results.kind, ZDStencilSourceItem::SearchResults);
    EXPECT_TRUE(std::any_of(results.children.begin(), results.children.end(),
                            [&](const ZDStencilSourceItem& c) { return c.path == local; }));
    EXPECT_EQ(detail.selectedStencils(), std::vector<std::string>{local});
}

TEST_F(OnlineBrowserTest, WithoutAServiceTheKessavaleRowStaysEmpty) {
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(ZLLibraryServiceURLKey);
    ZDIAllStencils browser;
    browser.setSearchString("gear");
    ZDStencilNavigationController& nav = browser.navigationController();
    // Checked without waiting: with no service address, setSearchString must not start an online
    // search at all.
    EXPECT_FALSE(nav.isOnlineSearchRunning());
    ASSERT_FALSE(nav.rows().empty());
    const auto& last = nav.topLevelItems().back();
    EXPECT_EQ(last.kind, ZDStencilSourceItem::OnlineResults);
    EXPECT_TRUE(last.children.empty());
    // The fixture's server is still running, so an empty request list shows that nothing was sent
    // to it.
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
