// The help pages as the program's page window shows them: the links of each
// page's navigation bar read as separate words, not as one run of text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kit/PageWindow.h"
#include "kit/Window.h"

namespace fs = std::filesystem;

namespace {

// Gives an empty string for a file that cannot be opened; the test below then finds no navigation
// bar in it and skips it.
std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(HelpPages, NavigationLinksAreSeparatedOnEveryPage) {
    const fs::path help = fs::path(ZD_SOURCE_DIR) / "resources/Help";
    kit::PageWindow& window = kit::PageWindow::named("HelpPagesTest");
    int navigations = 0;
    for (const auto& entry : fs::recursive_directory_iterator(help)) {
        if (entry.path().extension() != ".html") continue;
        const std::string html = readAll(entry.path());
        std::smatch nav;
        // A dot does not match a line break in this regex grammar, hence [\s\S]; the lazy *? stops
        // at the first closing tag.
        if (!std::regex_search(html, nav, std::regex("<nav>([\\s\\S]*?)</nav>"))) continue;
        ++navigations;
        SCOPED_TRACE(entry.path().filename().string());
        std::vector<std::string> titles;
        // The regex iterators point into this string, so it has to be a named copy that outlives
        // the loop.
        const std::string inside = nav[1];
        const std::regex link("<a [^>]*>([^<]*)</a>");
        for (auto it = std::sregex_iterator(inside.begin(), inside.end(), link); it != std::sregex_iterator(); ++it)
            titles.push_back((*it)[1]);
        ASSERT_GE(titles.size(), 2u);
        window.showPage(entry.path().string());
        const std::string shown = window.shownText();
        // Checks neighbours pairwise: titles A, B, C must not show as "AB" or "BC". The lookup of
        // the title alone comes first, since a missing title would let the second check pass for
        // nothing.
        for (std::size_t k = 0; k + 1 < titles.size(); ++k) {
            ASSERT_NE(shown.find(titles[k]), std::string::npos) << shown;
            EXPECT_EQ(shown.find(titles[k] + titles[k + 1]), std::string::npos)
                << "\"" << titles[k] << "\" runs into \"" << titles[k + 1] << "\"";
        }
    }
    // Without this the test would pass on a folder where no page has a navigation bar.
    EXPECT_GT(navigations, 0);
    window.window().close();
}

}  // namespace
