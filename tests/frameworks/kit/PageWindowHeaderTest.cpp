// A page window's header (About's tag line and thanks) belongs to the page it
// was set for: a link followed to another page shows that page alone, and a
// link within the page keeps it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "KitTestEnvironment.h"
#include "kit/PageWindow.h"
#include "kit/Window.h"

namespace fs = std::filesystem;

namespace {

using PageWindowHeader = kittest::KitTest;

void writePage(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "<!DOCTYPE html><html><head><title>" << path.stem().string() << "</title></head><body>"
                        << body << "</body></html>";
}

TEST_F(PageWindowHeader, AFollowedLinkToAnotherPageShowsThatPageAlone) {
    const fs::path dir = fs::temp_directory_path() / ("zd-page-header-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    writePage(dir / "about.html", "<p>About text</p><p id=\"more\">More</p><a href=\"help.html\">Help</a>");
    writePage(dir / "help.html", "<p>Help text</p>");
    kit::PageWindow& window = kit::PageWindow::named("HeaderTest");
    struct Case {
        const char* link;
        bool headerStays;
        const char* pageText;
    };
    const Case cases[] = {
        {"#more", true, "About text"},      // within the page
        {"help.html", false, "Help text"},  // another page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        window.setHeaderHTML("<p><i>Tag line</i></p><p>Thanks to someone.</p>");
        window.showPage((dir / "about.html").string());
        ASSERT_NE(window.shownText().find("Thanks to someone."), std::string::npos);
        window.followLink(c.link);
        const std::string text = window.shownText();
        EXPECT_NE(text.find(c.pageText), std::string::npos) << text;
        EXPECT_EQ(text.find("Thanks to someone.") != std::string::npos, c.headerStays) << text;
        EXPECT_EQ(window.headerHTML().empty(), !c.headerStays);
    }
    window.window().close();
    fs::remove_all(dir);
}

}  // namespace
