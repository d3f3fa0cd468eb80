// The folder import: which files a walk draws within the limits, the tree of
// icons and lines it makes, and the panel's limits.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "DravelShapes/Connection.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/FileTypes.h"
#include "draw/Targets.h"
#include "plugins/import/folder/FolderReader/ZDFolderFilter.h"

namespace fs = std::filesystem;

namespace {

// root/
//   a.txt  b.txt  .secret  icon\r  notes (listed in .hidden)  Drawing.dravel/ (a package)
//   sub/ x.txt y.txt
//   big/ 1 2 3 4 5 6 7 8
struct Tree {
    // The process id keeps test processes that run side by side apart, but two Tree objects alive
    // in one process would share this folder, and the first destroyed would delete it for both.
    fs::path root = fs::temp_directory_path() / ("zd-folder-" + std::to_string(::getpid()));
    Tree() {
        // Clears what an earlier run with the same process id may have left; a stray file would
        // change the counts the tests expect.
        fs::remove_all(root);
        fs::create_directories(root / "sub");
        fs::create_directories(root / "big");
        // The nested folder and its file z would add to the walk's levels if the package were
        // opened like a plain folder.
        fs::create_directories(root / "Drawing.dravel" / "inside");
        // The folders must exist by now, since an ofstream does not create them. Of these names
        // .secret, icon\r and notes must not turn up in a walk.
        for (const char* f : {"a.txt", "b.txt", ".secret", "icon\r", "notes", "sub/x.txt", "sub/y.txt", "Drawing.dravel/inside/z"})
            std::ofstream(root / f) << "x";
        for (int i = 1; i <= 8; ++i) std::ofstream(root / "big" / std::to_string(i)) << i;
        // One name to a line. It is this entry that keeps notes out of the walk; the .hidden file
        // itself is not drawn either.
        std::ofstream(root / ".hidden") << "notes\n";
    }
    // Runs too when a failed ASSERT returns from the test early, so the folder does not stay
    // behind.
    ~Tree() { fs::remove_all(root); }
    // Paths are taken relative to the parent of root, so each starts with root's own folder name,
    // as in "zd-folder-123/a.txt" for process 123.
    std::vector<std::string> names(const std::vector<std::string>& paths) const {
        std::vector<std::string> out;
        for (const auto& p : paths) out.push_back(fs::relative(p, root.parent_path()).string());
        return out;
    }
};

// Reduces each level to its number of entries: a level of one folder followed by its five entries
// gives {1, 5}.
std::vector<std::size_t> sizes(const std::vector<std::vector<std::string>>& levels) {
    std::vector<std::size_t> out;
    for (const auto& l : levels) out.push_back(l.size());
    return out;
}

// The walk returns one list of paths per level, with the starting folder as level 0. Its count
// argument works both ways: the limit goes in, and the number of files kept comes out.
TEST(FolderImport, TheWalkKeepsToItsLimits) {
    Tree t;
    const std::string root = t.root.string();
    const struct {
        std::int64_t count, depth;
        std::vector<std::size_t> levels;
        // The sum of the levels; for the last case 1 + 5 + 10 = 16, where the 10 are two files in
        // sub and eight in big.
        std::int64_t kept;
    } cases[] = {
        {1, 4, {1}, 1},            // the folder alone
        {200, 2, {1, 5}, 6},       // the folder and its entries
        {6, 4, {1, 5}, 6},         // the next level (10 entries) would pass the count: left out whole
        {200, 4, {1, 5, 10}, 16},  // the package is not opened
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, because the walk overwrites it with the number it kept.
        std::int64_t count = c.count;
        auto levels = ZDFolderFilter::fileArraysFromFile(root, count, c.depth);
        EXPECT_EQ(sizes(levels), c.levels) << c.count << "/" << c.depth;
        EXPECT_EQ(count, c.kept) << c.count << "/" << c.depth;
    }
    std::int64_t count = 200;
    auto levels = ZDFolderFilter::fileArraysFromFile(root, count, 2);
    std::string base = t.root.filename().string();
    // The order matters here: Drawing.dravel stands before a.txt, so the expected sorting puts
    // capitals before small letters.
    EXPECT_EQ(t.names(levels[1]), (std::vector<std::string>{base + "/Drawing.dravel", base + "/a.txt", base + "/b.txt",
                                                             base + "/big", base + "/sub"}));
    // A plain file is drawn alone.
    count = 200;
    // The count was set back to 200 just above, because the previous walk had left its own result
    // of 6 in it.
    EXPECT_EQ(sizes(ZDFolderFilter::fileArraysFromFile((t.root / "a.txt").string(), count, 4)), (std::vector<std::size_t>{1}));
}

TEST(FolderImport, EachFileIsAnIconLinkedToItAndFoldersLineToTheirEntries) {
    Tree t;
    // The limits belong to the class, not to one filter, and carry over from test to test. A test
    // that depends on them has to set them before it imports.
    ZDFolderFilter::maxFileTextFieldAction(200);
    ZDFolderFilter::maxDepthTextFieldAction(3);
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDFolderFilter filter;
    filter.setFileType(fnd::TypeFolder);
    filter.setModel(portfolio->addModelAtIndex(0, nullptr));
    // The folder sub and its two files make 3, which is the returned number of files drawn, not of
    // graphics: the two lines are left out of it.
    EXPECT_EQ(filter.importFolder((t.root / "sub").string(), false), 3u);
    std::vector<ShapedGraphic*> shapes;
    std::vector<LineGraphic*> lines;
    // Icons and lines lie mixed in one layer, so the casts sort them. The raw pointers stay valid
    // as long as the portfolio holds the canvas.
    for (const auto& g : filter.model()->layers()[0]->graphics()) {
        if (auto* s = dynamic_cast<ShapedGraphic*>(g.get())) shapes.push_back(s);
        if (auto* l = dynamic_cast<LineGraphic*>(g.get())) lines.push_back(l);
    }
    ASSERT_EQ(shapes.size(), 3u);
    ASSERT_EQ(lines.size(), 2u);
    std::set<std::string> names;
    for (ShapedGraphic* s : shapes) {
        names.insert(s->textArea()->contents().string());
        EXPECT_EQ(s->geometricBounds().size, (draw::Size{32, 32}));
        EXPECT_TRUE(s->imageFill());
        EXPECT_FALSE(s->strokeStyle()->draws());
        EXPECT_EQ(s->magnets(), (std::vector<draw::Point>{{0.5, 0}, {-0.5, 0}}));
        ASSERT_TRUE(s->link());
        // With start position 0, rfind can match only at the beginning, so this tests for a
        // prefix.
        EXPECT_EQ(s->link()->url().rfind("file://" + t.root.string(), 0), 0u) << s->link()->url();
    }
    EXPECT_EQ(names, (std::set<std::string>{"sub", "x.txt", "y.txt"}));
    for (LineGraphic* l : lines) {
        // The tail is the folder and the head its entry; the arrow checks below depend on that
        // direction.
        EXPECT_EQ(l->tailGraphic()->textArea()->contents().string(), "sub");
        EXPECT_EQ(l->lineStyle()->lineType(), 2);
        EXPECT_EQ(l->lineStyle()->headArrow()->type(), 1);
        EXPECT_EQ(l->lineStyle()->tailArrow()->type(), 3);
    }
    EXPECT_EQ(filter.model()->layoutInfo().hierarchicalOrientation, 0);
    EXPECT_EQ(filter.model()->layoutInfo().layoutType, 1);
}

// Laid out on a canvas of one small page that does not size itself, the
// tree still lies on the canvas: the canvas grows to hold it.
TEST(FolderImport, TheLaidOutTreeLiesOnTheCanvas) {
    Tree t;
    ZDFolderFilter::maxFileTextFieldAction(200);
    ZDFolderFilter::maxDepthTextFieldAction(3);
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDFolderFilter filter;
    filter.setFileType(fnd::TypeFolder);
    auto canvas = portfolio->addModelAtIndex(0, nullptr);
    canvas->setPageSize({200, 150}, nullptr);
    canvas->setHorizontalPages(1, 1, nullptr);
    ASSERT_EQ(canvas->autosizingBehavior(), 0);
    filter.setModel(canvas);
    // The whole tree has 16 files. Its deepest level alone holds ten icons, each 32 high, so
    // stacked without overlap they need at least 320 and cannot fit the page height of 150.
    EXPECT_GT(filter.importFolder(t.root.string(), true), 10u);
    draw::Rect drawn;
    // Lets the first frame start the union, so that the default rectangle is never joined into it.
    bool any = false;
    for (const auto& g : canvas->graphics()) {
        drawn = any ? draw::unionRect(drawn, g->frame()) : g->frame();
        any = true;
    }
    ASSERT_TRUE(any);
    // Read only after the import, since the canvas may have grown during it.
    const draw::Rect page = canvas->finiteCanvasRect();
    EXPECT_GT(drawn.height(), 150) << "the tree is taller than one page";
    EXPECT_TRUE(draw::containsRect(page, drawn))
        << page.minX() << "," << page.minY() << " " << page.width() << "x" << page.height() << " holds "
        << drawn.minX() << "," << drawn.minY() << " " << drawn.width() << "x" << drawn.height();
    EXPECT_EQ(canvas->layoutInfo().layoutType, 1);
}

// The name below the icon is drawn whole: it lies outside the icon's outline
// and is wider than the icon, so neither may cut it.
TEST(FolderImport, LabelsShowWholeBelowTheirIcons) {
    Tree t;
    std::ofstream(t.root / "sub" / "a-rather-long-file-name.txt") << "x";
    ZDFolderFilter::maxFileTextFieldAction(200);
    ZDFolderFilter::maxDepthTextFieldAction(3);
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDFolderFilter filter;
    filter.setFileType(fnd::TypeFolder);
    filter.setModel(portfolio->addModelAtIndex(0, nullptr));
    filter.importFolder((t.root / "sub").string(), false);
    ShapedGraphic* longName = nullptr;
    // The icon is found by its text, so the test does not depend on the order in which the
    // graphics were added.
    for (const auto& g : filter.model()->graphics())
        if (auto* s = dynamic_cast<ShapedGraphic*>(g.get()); s && s->textArea()->contents().string() == "a-rather-long-file-name.txt")
            longName = s;
    ASSERT_TRUE(longName);
    EXPECT_EQ(longName->textFlow(), 0) << "text flow 0: the name may run past its icon";
    // Drawn alone, on white.
    longName->setBounds({{100, 10}, {32, 32}}, nullptr);
    draw::BitmapOptions o;
    o.flipped = true;
    // The white ground matters to the count below, which takes dark pixels for ink.
    o.background = draw::Color::whiteColor();
    auto target = draw::BitmapTarget::create({240, 80}, o);
    ASSERT_TRUE(target.ok());
    ZDDrawingViewProperties props;
    props.isScreen = false;
    longName->drawWithViewSettings((*target)->context(), props);
    // Counts the dark pixels in a band of columns, from y 30 down to the target's edge at 80. A
    // pixel counts only if all three channels are below 160, so faint edges and light colours do
    // not.
    auto inked = [&](double x0, double x1) {
        int n = 0;
        for (double y = 30; y < 80; y += 1)
            for (double x = x0; x < x1; x += 1) {
                draw::Rgba8 c = (*target)->colorAtPoint({x, y});
                n += c.r < 160 && c.g < 160 && c.b < 160;
            }
        return n;
    };
    // The icon covers x 100 to 132. Both bands stay one unit clear of it, so its own edge cannot
    // be taken for text.
    EXPECT_GT(inked(0, 99), 0) << "the name reaches left past the icon";
    EXPECT_GT(inked(133, 240), 0) << "the name reaches right past the icon";
    // The graphic's drawn area holds the whole name, so the canvas grows to
    // it and redraws it.
    const draw::Rect drawn = longName->drawingBounds();
    // The text rectangle has to go through the graphic's transform before it can be compared with
    // the drawn area.
    const draw::Rect text = longName->transform().transformRect(longName->textArea()->usedTextRect());
    EXPECT_GT(text.width(), 64) << "wider than the icon";
    EXPECT_TRUE(draw::containsRect(drawn, text));
}

// Laid out left to right, each tree line runs from its folder's right side to
// its entry's left side: it never turns back, and it leaves and enters the
// icons across, not through their top or bottom.
TEST(FolderImport, TreeLinesRunStraightAcrossWithoutLoops) {
    Tree t;
    // Enough entries that the engine bends some lines on their way.
    for (int i = 1; i <= 6; ++i) std::ofstream(t.root / "sub" / ("more-" + std::to_string(i))) << i;
    for (int i = 10; i < 30; ++i) std::ofstream(t.root / ("file-" + std::to_string(i))) << i;
    ZDFolderFilter::maxFileTextFieldAction(200);
    ZDFolderFilter::maxDepthTextFieldAction(3);
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDFolderFilter filter;
    filter.setFileType(fnd::TypeFolder);
    auto canvas = portfolio->addModelAtIndex(0, nullptr);
    filter.setModel(canvas);
    ASSERT_GT(filter.importFolder(t.root.string(), true), 20u);
    int lines = 0;
    for (const auto& g : canvas->graphics()) {
        auto* l = dynamic_cast<LineGraphic*>(g.get());
        if (!l) continue;
        ++lines;
        const auto route = l->routedPoints();
        // The checks below read the second and the second-last point, so a shorter route must stop
        // the test here.
        ASSERT_GE(route.size(), 2u);
        // These are the bounds of the icons alone; the names, which may be wider, do not shift the
        // expected end points.
        const draw::Rect tail = l->tailGraphic()->geometricBounds(), head = l->headGraphic()->geometricBounds();
        std::string where = l->tailGraphic()->textArea()->contents().string() + " to " +
                            l->headGraphic()->textArea()->contents().string();
        EXPECT_NEAR(route.front().x, tail.maxX(), 1) << where;
        EXPECT_NEAR(route.front().y, tail.midY(), 1) << where;
        EXPECT_NEAR(route.back().x, head.minX(), 1) << where;
        EXPECT_NEAR(route.back().y, head.midY(), 1) << where;
        for (std::size_t i = 1; i < route.size(); ++i) {
            // Half a unit of slack absorbs rounding; a larger step to the left counts as turning
            // back.
            EXPECT_GE(route[i].x, route[i - 1].x - 0.5) << where << ": the line turns back at corner " << i;
            const bool across = std::fabs(route[i].y - route[i - 1].y) < 0.5, upright = std::fabs(route[i].x - route[i - 1].x) < 0.5;
            EXPECT_TRUE(across || upright) << where << ": segment " << i << " is not orthogonal";
        }
        // On a route of just two points this and the next check look at the same segment.
        EXPECT_LT(std::fabs(route[1].y - route[0].y), 0.5) << where << ": leaves its folder across";
        EXPECT_LT(std::fabs(route.back().y - route[route.size() - 2].y), 0.5) << where << ": enters its entry across";
    }
    // A tree has one line fewer than it has files: the 16 of the plain tree, 6 added to sub and 20
    // added to root make 42 files, hence 41 lines.
    EXPECT_EQ(lines, 41);
}

// Values are clamped, files to 1 through 10000 and depth to 2 through 1000: typing 0 gives 1 and
// 2, typing 20000 gives 10000 and 1000. Each action returns the clamped value and also stores it
// for the getter. The last case leaves 1 and 2 in force after the test.
TEST(FolderImport, ThePanelsFieldsAreLimited) {
    const struct {
        std::int64_t typed, files, depth;
    } cases[] = {{0, 1, 2}, {2, 2, 2}, {3, 3, 3}, {20000, 10000, 1000}, {-5, 1, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(ZDFolderFilter::maxFileTextFieldAction(c.typed), c.files) << c.typed;
        EXPECT_EQ(ZDFolderFilter::maximumFileCount(), c.files);
        EXPECT_EQ(ZDFolderFilter::maxDepthTextFieldAction(c.typed), c.depth) << c.typed;
        EXPECT_EQ(ZDFolderFilter::maximumFileDepth(), c.depth);
    }
}

TEST(FolderImport, TheOptionsPanelIsAlwaysOfferedAndMissingFoldersFail) {
    Tree t;
    int offered = 0;
    ZDFolderFilter::hooks().loadPanel = [&](ZDFolderFilter&) { return true; };
    // Counts the call and answers true in one expression, so the import goes ahead.
    ZDImportFilter::setPanelPresenter([&](ZDImportFilter&) { return ++offered > 0; });
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDFolderFilter filter;
    filter.setFileType(fnd::TypeFolder);
    filter.setModel(portfolio->addModelAtIndex(0, nullptr));
    EXPECT_TRUE(filter.readFromLocation(t.root.string(), nullptr));
    EXPECT_EQ(offered, 1);
    ZDFolderFilter missing;
    missing.setFileType(fnd::TypeFolder);
    missing.setModel(portfolio->models()[0]);
    EXPECT_FALSE(missing.readFromLocation((t.root / "nothing here").string(), nullptr));
    ZDFolderFilter remote;
    remote.setFileType(fnd::TypeFolder);
    remote.setModel(portfolio->models()[0]);
    auto st = remote.readFromLocation("http://example.com/folder", nullptr);
    // Stops here if the import succeeded, since there would be no error to read below.
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().localizedDescription, "Cannot import from a URL which is not a \"file:\" URL");
    // The presenter and the hooks are shared by all filters, and the presenter refers to the local
    // counter, so neither may outlive this test.
    ZDImportFilter::setPanelPresenter(nullptr);
    ZDFolderFilter::hooks() = {};
}

}  // namespace
