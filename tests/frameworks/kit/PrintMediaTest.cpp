// The paper as the print command names it, and the job's arguments.

#include <gtest/gtest.h>

#include <algorithm>

#include "kit/PrintInfo.h"
#include "kit/PrintOperation.h"

// Sizes are in points, and a size that matches no known paper becomes a custom name with whole
// numbers: 300.4 by 200.6 gives 300x201. Turning the sheet to landscape must not change its name.
TEST(PrintMedia, PapersHaveTheirCUPSNames) {
    struct Case {
        draw::Size size;
        kit::PrintOrientation orientation;
        std::string media;
    } cases[] = {
        {{612, 792}, kit::PrintOrientation::Portrait, "Letter"},
        {{612, 792}, kit::PrintOrientation::Landscape, "Letter"},
        {{595.28, 841.89}, kit::PrintOrientation::Portrait, "A4"},
        {{612, 1008}, kit::PrintOrientation::Portrait, "Legal"},
        {{498.9, 708.66}, kit::PrintOrientation::Portrait, "ISOB5"},
        {{300.4, 200.6}, kit::PrintOrientation::Portrait, "Custom.300x201"},
    };
    for (const Case& c : cases) {
        kit::PrintInfo info;
        info.setPaperSize(c.size);
        info.setOrientation(c.orientation);
        EXPECT_EQ(info.cupsMediaName(), c.media);
    }
}

namespace {
struct NoPages : kit::PrintPagesProvider {
    int numberOfPages(const kit::PrintInfo&) override { return 1; }
    // The page simply fills the paper. Nothing is drawn, because the test below asks for the
    // arguments without running the operation.
    draw::Size pageSize(int, const kit::PrintInfo& info) override { return info.paperSize(); }
    void drawPage(int, draw::Context&, const kit::PrintInfo&) override {}
};
}  // namespace

TEST(PrintMedia, TheJobCarriesItsTitleAndPaper) {
    kit::PrintInfo info;
    info.setPaperName("A4");
    kit::PrintOperation op(std::make_shared<NoPages>(), info);
    auto args = op.submitArguments("/tmp/x.pdf");
    EXPECT_EQ(std::find(args.begin(), args.end(), "-t"), args.end());  // no title unless set
    op.setJobTitle("Plan – 2");
    args = op.submitArguments("/tmp/x.pdf");
    // The whole vector is compared, so order counts: each option is followed directly by its
    // value, and the file comes last. One copy is stated even though none was set.
    EXPECT_EQ(args, (std::vector<std::string>{"lp", "-n", "1", "-t", "Plan – 2", "-o", "media=A4", "/tmp/x.pdf"}));
}
